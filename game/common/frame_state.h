// What any code of a frame may read or set of the frame loop (game/flow/main_loop.h): the frame's start time and pace,
// and the full-screen flash requested during the frame, which the loop draws over everything and then clears.
#pragma once

#include <cstdint>

extern int frame_start_ms;  // millisecond count at the start of the current frame
// The frame loop's pace: a frame lasts this many milliseconds.
inline constexpr int frame_ms = 17;
// Kinds of full-screen flash: black for hero 0 and white for hero 1, white, white at the scene's step frames as
// alpha, yellow.
enum FlashKind : int { flash_none = 0, flash_hero = 1, flash_white = 2, flash_fading_white = 3, flash_yellow = 4 };
extern std::uint16_t flash_request;  // a FlashKind requested this frame; cleared after drawing

/*
 * Storage for the frame's start time and its pending full-screen flash request.
 */
#include "game/common/frame_state.h"

int frame_start_ms;
std::uint16_t flash_request;

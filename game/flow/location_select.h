// The location select (game mode 10): the hub between stages, with the six places, the stage list, the automatic
// save written before a stage is built, and the game menu opened over it.
#pragma once

// The six places of the hub, in the order the cursor runs through them (screen_cursor[1]).
enum Place : int { place_castle, place_cathedral, place_shop, place_status, place_save, place_title, place_count };

// What the screen keeps in screen_cursor: the menu level, the place, the highlight's direction and the stage entry.
inline constexpr int cursor_level = 0;
inline constexpr int cursor_place = 1;
inline constexpr int cursor_highlight_falling = 3;
inline constexpr int cursor_stage = 5;
// The menu levels (screen_cursor[cursor_level]): the places, the stage list, and leaving the screen.
inline constexpr int level_places = 0;
inline constexpr int level_stages = 1;
inline constexpr int level_leaving = 3;

void location_select_screen(int pad);

// Stages offered in the stage list for the current hero and stage flags: 5, 6 or 7 entries.
int offered_stage_entries();

// Captions: a short banner at the top of the screen announcing what the hero obtained or learned, or that SP is
// too low. Any code raises one by writing caption_code and caption_start (the frame's start time); draw_caption
// shows it until its time is up, then clears the code or chains the follow-up skill caption.
#pragma once

// Caption codes: a base plus the thing's index for the things obtained, one code each for the rest.
inline constexpr int key_item_caption_base = 1000;   // + key item 0..4
inline constexpr int gemstone_caption_base = 2000;   // + gemstone 0..5
inline constexpr int sword_caption_base = 3000;      // + sword 0..2
inline constexpr int accessory_caption_base = 4000;  // + accessory caption 0..8
inline constexpr int last_accessory_caption = 4008;
inline constexpr int sacred_treasure_caption_code = 9000;
inline constexpr int gemstone_power_caption_code = 9001;
inline constexpr int hero0_skill_caption_base = 9002;  // + stage - 1, stages 1..5
inline constexpr int last_hero0_skill_caption = 9006;
inline constexpr int hero1_skill_caption_base = 9010;
inline constexpr int last_hero1_skill_caption = 9015;
inline constexpr int sp_low_caption_code = 9999;

// Captions of the save files' own: a save that could not be written, a save file that is there but cannot be read.
inline constexpr int save_failed_caption_code = 9991;
inline constexpr int save_unreadable_caption_code = 9990;

// How long a caption code shows, in milliseconds.
int caption_duration(int code);
// The caption's text, or null when the code has none (nothing is shown for it and the code is cleared). Built
// texts live in one buffer that the next call replaces.
const char* caption_text(int code);

// Draws the current caption and retires it when its time is up.
void draw_caption();

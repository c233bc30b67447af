/*
 * Storage for the game mode and the shared screen globals; the three picture handles start at -1,
 * none.
 */
#include "game/common/mode_state.h"

int game_mode;
int screen_phase;
std::uint8_t key_latch;
int frame_counter;
int fade_counter;
int glow_counter;
int phase_counter;
int menu_counter_a;
int menu_counter_b;
int menu_counter_c;
int screen_cursor[7];
int scene_timer;
int screen_pic_a = -1;
int screen_pic_b = -1;
int screen_pic_c = -1;
int stage_phase;

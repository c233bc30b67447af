// The game-mode machine: one screen per frame chosen by game_mode (game/common/mode_state.h), and the modes the
// machine handles itself (title, first frame, sound loading, resources missing).
#pragma once

// Values of the main loop that live across frames.
enum TitleEntryIndex : int { title_new_game = 0, title_load, title_sound_room, title_options, title_quit };
extern int title_cursor;  // a TitleEntryIndex
extern int title_fade;    // 0..252
extern int exit_fade;
extern bool quit_requested;  // set by the title's quit entry; the loop ends before the next frame

// Runs the screen of game_mode for one frame with the frame's pad word; other values run nothing.
void run_game_mode(int pad);

void title_screen(int pad);
void first_frame_mode();
void sound_loading_mode();
void resources_missing_screen();

// Draws a pulsing highlight: the part drawn k times additively (k rising 0..20 and falling over 40 frames of
// `counter`), then steps the counter.
void draw_pulsing_part(int& counter, int x, int y, int src_x, int src_y, int width, int height, int handle);

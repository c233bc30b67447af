// The dialogue box: the typewriter text window with its speaker tag and the two sliding portraits, driven by the scene
// state block (game/common/scene_state.h) that every story screen, the shop and the cathedral share.
#pragma once

// States of the dialogue window and of the portraits (SceneState::window_state and portrait_state).
enum SlideState : int { slide_in = 0, slide_shown = 1, slide_out = 2, slide_hidden = 3 };
// Typing phases of the dialogue box (SceneState::phase).
enum TypingPhase : int { typing_line1 = 1, typing_line2 = 2, row_complete = 3 };

extern int right_portrait_sheet;  // the other party's portrait sheet, loaded by the screen holding the conversation

// One frame of the conversation of `event`: maps the pad word, types, draws the tag and both lines, handles MAIN.
void dialogue_box(int event, int pad);
// One frame of the portraits (of story_event) and of the dialogue window, moved by their states.
void draw_portraits();
// The three steps of a conversation in a scene. Open: window and portraits slide in; the step moves on when both are
// shown (true on that frame). Talk: one frame of the conversation of `event` over the portraits. Close: window and
// portraits slide out; true on the frame both are hidden (the caller moves the step on).
bool open_scene_step();
void talk_scene_step(int event, int pad);
bool close_scene_step();
// Moves the running scene to its next step, with the step's frame count back at 0.
void next_scene_step();
// A rectangle over the whole screen in the colour, blended by alpha; the blend mode is none again afterwards.
void draw_screen_box(int r, int g, int b, int alpha);
// Puts scene_state into its idle form: window and portraits hidden and parked, the conversation to start afresh.
void reset_scene_state();

// Number of whole characters' bytes among the first `limit` bytes of a CP932 text of `length` bytes: a double-byte
// character that would be cut in half is left out.
int cp932_whole_prefix(const char* text, int length, int limit);

/*
 * Runs three option screens: sound volumes, button assignment, and an input test that names the
 * held actions. Sound options and button assignment share screen_pic_a..c, use menu_counter_b as
 * the row and use fade_counter as the highlight's pulse. Each switch between the two frees and
 * reloads pictures b and c, and leaving for the title frees all three. Button assignment edits
 * button_map_edit, copied from button_map on its first frame, and writes it back with
 * save_settings only from its save row.
 */
#include "game/flow/option_screens.h"

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/resources.h"
#include "game/common/screen_helpers.h"
#include "game/flow/settings.h"

namespace {

// Sound options rows.
constexpr int row_music = 0;
constexpr int row_effects = 1;
constexpr int row_buttons = 2;
constexpr int row_back = 4;
// Button assignment rows: 0..7 the actions, 9 back.
constexpr int row_last_action = 7;
constexpr int row_save = 9;
// A volume moves by this much a press.
constexpr int volume_step = 10;

// Digit cells of the options sheet: 20 x 19, plain and highlighted columns.
constexpr int digit_plain_x = 547;
constexpr int digit_lit_x = 583;
constexpr int digit_w = 20;
constexpr int digit_h = 19;

// Digit cells stand in a column from y 275, one 19-pixel cell for each digit 0..9, in the column
// at src_x.
void draw_digit(int x, int y, int src_x, int digit) {
  DrawGraphPart(x, y, src_x, 275 + digit_h * digit, digit_w, digit_h, screen_pic_c, 1, 0);
}

// A volume 0..100 right-aligned at x 430: "100", "d0" or "0".
void draw_volume(int value, int y, int src_x) {
  // For example, 100 draws 1 and 0 at x 390 and 410, and 70 draws 7 at 410; every value then gets
  // its final 0 at 430.
  if (value >= max_volume) {
    draw_digit(390, y, src_x, 1);
    draw_digit(410, y, src_x, 0);
  } else if (value >= 10) {
    draw_digit(410, y, src_x, value / 10);
  }
  draw_digit(430, y, src_x, 0);
}

// One step of a volume: right goes up by 10 and wraps 100 -> 0, left goes down by 10 and wraps 0 -> 100.
int step_volume(int value, bool up) {
  if (up) return value >= max_volume ? 0 : value + volume_step;
  return value <= 0 ? max_volume : value - volume_step;
}

// Setting -1 lets a later free or load see that no picture is held.
void free_screen_pic(int& handle) {
  if (handle != -1) DeleteGraphic(handle, 0);
  handle = -1;
}

// The options no longer need their pictures once the title runs again.
void leave_sound_options() {
  game_mode = mode_title;
  menu_counter_b = 0;
  screen_phase = 0;
  free_screen_pic(screen_pic_a);
  free_screen_pic(screen_pic_b);
  free_screen_pic(screen_pic_c);
}

// The setting goes to the engine's 0..255 scale as it stands, except that a left step wrapping 0 -> 100 applies 255.
// A new effect volume reaches the cursor and decide sounds at once, the other effects when the options are left by
// their back row.
void change_volume(bool up) {
  int& volume = menu_counter_b == row_music ? bgm_volume : se_volume;
  volume = step_volume(volume, up);
  // For example, music at 0 stepped left becomes 100 and the engine gets 255; music at 90 stepped
  // right becomes 100 and the engine gets 100.
  const int applied = !up && volume == max_volume ? full_level : volume;
  if (menu_counter_b == row_music) {
    SetMusicVolume(applied);
  } else {
    SetSoundHandleVolume(applied, sound_table[se_cursor]);
    SetSoundHandleVolume(applied, sound_table[se_decide]);
  }
  play_se(se_cursor);
}

// The pad button (1..8) whose action in button_map_edit is `action`, or 0.
int button_of_action(int action) {
  // Buttons are scanned upward, so if two buttons carry the action, the lower number is the one
  // shown.
  for (int b = 1; b <= pad_button_count; ++b) {
    if (button_map_edit[b] == action) return b;
  }
  return 0;
}

void draw_button_number(int action, int src_x) {
  const int b = button_of_action(action);
  if (b == 0) return;
  // The row's y follows the action, and the source y 294 + 19 * (b - 1) is digit b's cell in the
  // column draw_digit uses.
  DrawGraphPart(410, 114 + digit_h * (action - 1), src_x, 294 + digit_h * (b - 1), digit_w, digit_h, screen_pic_c, 1,
                0);
}

// Runs run_colour_initializer before main, as the start-up code runs the game's static initializers.
struct ColourInitializer {
  ColourInitializer() { run_colour_initializer(); }
};
// Built during this file's static initialization, so white_colour is set before main runs.
const ColourInitializer colour_initializer;

}  // namespace

int white_colour;

void init_white_colour() { white_colour = white_value(); }

void run_colour_initializer() { init_white_colour(); }

// Every loaded sound handle gets se_volume; -1 marks an empty slot.
void apply_se_volume() {
  for (int handle : sound_table) {
    if (handle != -1) SetSoundHandleVolume(se_volume, handle);
  }
}

void sound_options_screen(int pad) {
  DrawGraphAt(0, 0, screen_pic_a, 0);
  DrawGraphAt(0, 0, screen_pic_b, 1);
  draw_volume(bgm_volume, 132, digit_plain_x);
  draw_volume(se_volume, 151, digit_plain_x);

  const int row = menu_counter_b;
  // The lit row is the same region of screen_pic_c added at low strength, repeated
  // pulse_times(fade_counter) times; step_pulse then advances the pulse.
  for (int i = pulse_times(fade_counter); i > 0; --i) {
    SetBlendMode(blend_add, 32);
    DrawGraphPart(144, 132 + 19 * row, 144, 132 + 19 * row, 356, 19, screen_pic_c, 1, 0);
    if (row == row_music) draw_volume(bgm_volume, 132, digit_lit_x);
    if (row == row_effects) draw_volume(se_volume, 151, digit_lit_x);
  }
  SetBlendMode(blend_none, full_level);
  step_pulse(fade_counter);

  const bool main = action_held(action_main);
  const bool back = action_held(action_jump);
  const bool up = (pad & pad_up) != 0;
  const bool down = (pad & pad_down) != 0;
  const bool right = (pad & pad_right) != 0;
  const bool left = (pad & pad_left) != 0;

  if (main) {
    // Main sets key_latch on every row, but does nothing else on the two volume rows.
    key_latch = 1;
    if (row == row_buttons) {
      play_se(se_decide);
      game_mode = mode_button_assignment;
      free_screen_pic(screen_pic_b);
      free_screen_pic(screen_pic_c);
      screen_pic_b = LoadGraphicFile("gsx/system/key.png");
      screen_pic_c = LoadGraphicFile("gsx/system/key2.png");
      menu_counter_b = screen_phase = scene_timer = fade_counter = 0;
    } else if (row == row_back) {
      play_se(se_decide);
      save_settings();
      apply_se_volume();
      leave_sound_options();
    }
  } else if (back) {
    leave_sound_options();
  } else if (up || down || right || left) {
    if (!latch_keys(true)) return;
    if (up) {
      play_se(se_cursor);
      // Row 3 is skipped: up from 0 wraps to back (4), up from back goes to buttons (2), and down
      // mirrors this.
      menu_counter_b = row == 0 ? row_back : row == row_back ? row_buttons : row - 1;
    } else if (down) {
      menu_counter_b = row == row_back ? 0 : row == row_buttons ? row_back : row + 1;
      play_se(se_cursor);
    } else if (row == row_music || row == row_effects) {
      change_volume(right);
    } else {
      play_se(se_cursor);
    }
  } else {
    key_latch = 0;
  }
}

void button_config_screen(int pad) {
  DrawGraphAt(0, 0, screen_pic_a, 0);
  DrawGraphAt(0, 0, screen_pic_b, 0);
  if (screen_phase == 0) {
    for (int b = 1; b <= pad_button_count; ++b) button_map_edit[b] = button_map[b];
    screen_phase = 1;
    // On the first frame the live map is copied and the screen waits half a second while pumping
    // messages.
    WaitPumpingMessagesEntry(500);
  }
  for (int a = 1; a <= action_count; ++a) draw_button_number(a, digit_plain_x);

  const int row = menu_counter_b;
  // The highlight pulses only while scene_timer is zero.
  if (scene_timer == 0) {
    for (int i = pulse_times(fade_counter); i > 0; --i) {
      SetBlendMode(blend_add, 32);
      DrawGraphPart(143, 113 + 19 * row, 143, 113 + 19 * row, 340, 19, screen_pic_c, 1, 0);
      if (row <= row_last_action) draw_button_number(row + 1, digit_lit_x);
    }
    SetBlendMode(blend_none, full_level);
    step_pulse(fade_counter);
  }

  map_buttons(pad);

  // Reads raw pad bits, not mapped actions, so assignment works on the physical button; the
  // lowest-numbered held button wins.
  int held_button = 0;
  for (int b = 1; b <= pad_button_count && held_button == 0; ++b) {
    if ((pad & pad_button(b)) != 0) held_button = b;
  }
  const bool up = (pad & pad_up) != 0;
  const bool down = (pad & pad_down) != 0;

  // Main on the save row writes the edit map back, saves it and reopens sound options with their
  // pictures. On the other rows, a held pad button goes to assign_button instead.
  if (row == row_save && action_held(action_main)) {
    play_se(se_decide);
    menu_counter_b = 0;
    game_mode = mode_sound_options;
    for (int b = 1; b <= pad_button_count; ++b) button_map[b] = button_map_edit[b];
    save_settings();
    free_screen_pic(screen_pic_b);
    free_screen_pic(screen_pic_c);
    screen_pic_b = LoadGraphicFile("gsx/system/op.png");
    screen_pic_c = LoadGraphicFile("gsx/system/op2.png");
  } else if (up || down) {
    if (!latch_keys(true)) return;
    play_se(se_cursor);
    if (up) {
      // Row 8 is skipped: up from 0 wraps to save (9), up from save goes to the last action (7),
      // and down mirrors this.
      menu_counter_b = row == 0 ? row_save : row == row_save ? row_last_action : row - 1;
    } else {
      menu_counter_b = row == row_save ? 0 : row == row_last_action ? row_save : row + 1;
    }
  } else if (held_button != 0) {
    if (!latch_keys(true, row <= row_last_action)) return;
    assign_button(held_button);
  } else {
    key_latch = 0;
  }
}

void input_test_screen(int pad) {
  // Names of actions 1..8, in action order.
  static constexpr const char* names[8] = {"MAIN", "JUMP", "DASH", "SKILL", "MAIN_CHANGE", "PAUSE", "Q_R", "Q_L"};
  map_buttons(pad);
  const int white = white_value();
  for (int a = 1; a <= action_count; ++a) {
    // Every held action's name is drawn at the same point, (50, 50).
    if (action_held(a)) DrawTextFormatted(50, 50, white, "%s", names[a - 1]);
  }
}

/*
 * Plays the two endings and the staff roll as step machines over scene_state.step. Each call runs
 * one frame of the current step: it draws that step's layers, moves its counters and calls
 * next_step when a time or fade runs out. The steps share scene_state's step_frames and tick,
 * scene_timer, and the globals frame_counter, fade_counter, glow_counter and phase_counter, so
 * each step must leave them where the next one expects them. Both endings end by freeing the
 * ending graphics and switching to the title mode.
 */
#include "game/flow/ending_screens.h"

#include <initializer_list>

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/screen_helpers.h"
#include "game/common/stage_state.h"
#include "game/enemy/hazard_pool.h"
#include "game/flow/dialogue_box.h"
#include "game/flow/hero_select.h"
#include "game/flow/logo_screen.h"
#include "game/flow/settings.h"

namespace {

// A reference to the global scene_state, bound once at static initialisation.
SceneState& s = scene_state;

// Opaque white fill; the overload with an alpha blends white over what is already drawn.
void white_screen() { DrawRectangle(0, 0, screen_w, screen_h, white_value(), 1); }
void white_screen(int alpha) { draw_screen_box(full_level, full_level, full_level, alpha); }

int clamp_alpha(int a) { return a < 0 ? 0 : (a > full_level ? full_level : a); }

// An alpha of 0 or less draws nothing. Below full_level the draw is blended and the mode is reset
// to none afterwards; at full_level it is drawn opaque.
void cell(int x, int y, int sx, int sy, int w, int h, int handle, int alpha) {
  if (alpha <= 0) return;
  if (alpha < full_level) SetBlendMode(blend_alpha, alpha);
  DrawGraphPart(x, y, sx, sy, w, h, handle, 1, 0);
  if (alpha < full_level) SetBlendMode(blend_none, full_level);
}

void picture(int handle, int alpha) {
  if (alpha <= 0) return;
  if (alpha < full_level) SetBlendMode(blend_alpha, alpha);
  DrawGraphAt(0, 0, handle, 0);
  if (alpha < full_level) SetBlendMode(blend_none, full_level);
}

// Also clears tick and scene_timer, which most steps use as their own counters. frame_counter is
// not cleared, so a fade held in it carries over into the next step.
void next_step() {
  next_scene_step();
  s.tick = 0;
  scene_timer = 0;
}

void rise_to_255(int& value, int by) {
  value += by;
  if (value > full_level) value = full_level;
}

// Each graphic still loaded, meaning not -1, is freed and then set to -1, so a second call frees
// nothing again.
void leave_to_title() {
  for (int* handle : {&ending_sheet, &ending_backgrounds[0], &ending_backgrounds[1], &ending_backgrounds[2],
                      &ending_backgrounds[3], &staff_sheet}) {
    if (*handle != -1) DeleteGraphic(*handle, 0);
    *handle = -1;
  }
  frame_counter = 2;
  screen_phase = 0;
  StopMusicFile();
  game_mode = mode_title;
}

void reset_staff_counters() { frame_counter = fade_counter = glow_counter = phase_counter = 0; }

// ---- First ending ------------------------------------------------------------------------------------------------
int background(int n) { return ending_backgrounds[n - 1]; }

void title_lines(int first_alpha, int second_alpha) {
  cell(202, 150, 17, 9, 236, 31, ending_sheet, first_alpha);
  cell(145, 250, 17, 47, 349, 29, ending_sheet, second_alpha);
}

void ending_picture(int alpha) { cell(290, 140, 320, 145, 320, 335, ending_sheet, alpha); }
void text_block(int alpha) { cell(300, 150, 17, 113, 300, 350, ending_sheet, alpha); }
void last_picture(int alpha) { cell(260, 170, 14, 557, 200, 254, ending_sheet, alpha); }

// Cross-fade from background `from` to `to`; true when done.
bool cross_fade(int from, int to) {
  // scene_timer rises 2 a frame from 0, so the old picture fades out as the new one fades in. It
  // reaches 254 after 127 frames, and that ends the fade.
  white_screen();
  scene_timer += 2;
  picture(background(from), full_level - scene_timer);
  picture(background(to), scene_timer);
  return scene_timer >= 254;
}

int random_between(int low, int span) { return low + GetRandomUpTo(span); }

// Falling decorations over the pictures, through the hazard pool.
void decoration(int kind, int x, int y) { spawn_hazard(kind, 0, x, y, 1); }

// Drawn into locals, x before y: within one argument list the order of the draws would be the compiler's.
void fifties_decoration() {
  // Spawns one kind-50 decoration each time step_frames is a multiple of 50.
  if (s.step_frames % 50 != 0) return;
  const int x = random_between(100, 550);
  const int y = random_between(-150, 100);
  decoration(50, x, y);
}

// Rows of the staff sheet holding the closing message: the one after the first clear and the one after both.
constexpr int first_clear_message_y = 1000;
constexpr int full_clear_message_y = 1100;
// A clear_level above 1 picks the message shown after both clears.
int closing_message_y() { return clear_level > 1 ? full_clear_message_y : first_clear_message_y; }

// The closing title and message fading in over white, then the wait for MAIN held.
void closing_cells(int message_y, int alpha) {
  cell(120, 100, 0, 133, 400, 67, staff_sheet, alpha);
  cell(120, 300, 0, message_y, 400, 100, staff_sheet, alpha);
}

void closing_wait(int message_y) {
  white_screen();
  // step_frames also serves as the alpha. It rises 1 a frame up to full_level, and only after that
  // does holding MAIN move on.
  const bool shown = s.step_frames >= full_level;
  if (!shown) ++s.step_frames;
  closing_cells(message_y, s.step_frames);
  if (shown && action_held(action_main)) next_step();
}

void first_ending_step() {
  switch (s.step) {
    case 1:
      white_screen();
      if (++s.step_frames >= 201) next_step();
      break;
    case 2:
      white_screen();
      rise_to_255(scene_timer, 1);
      title_lines(scene_timer, 0);
      if (++s.step_frames >= 301) next_step();
      break;
    case 3:
      white_screen();
      rise_to_255(scene_timer, 1);
      title_lines(full_level, scene_timer);
      // step_frames gains 2 a frame from 0, so passing 600 takes 301 frames. rise_to_255 holds the
      // second line's alpha at full_level.
      s.step_frames += 2;
      if (s.step_frames > 600) next_step();
      break;
    case 4:
      white_screen();
      title_lines(full_level, full_level);
      ++s.tick;
      // tick rises 1 a frame, so the titles are whited out over full_level frames.
      white_screen(s.tick);
      if (s.tick >= full_level) next_step();
      break;
    case 5:
      picture(background(2), full_level);
      frame_counter -= fade_step;
      white_screen(clamp_alpha(frame_counter));
      if (frame_counter <= fade_step) next_step();
      break;
    case 6:
      picture(background(2), full_level);
      ++s.step_frames;
      // The picture appears at frame 174 with alpha 2 × 174 - 346 = 2 and reaches 254 at frame
      // 300.
      if (s.step_frames >= 174) ending_picture(clamp_alpha(2 * s.step_frames - 346));
      if (s.step_frames >= 301) {
        next_step();
        play_bgm("bgm/ending_g.mp3", play_loop);
      }
      break;
    case 7: {
      picture(background(2), full_level);
      ending_picture(full_level);
      // tick counts the text lines already shown. They are drawn as one strip, 16 pixels a line,
      // and the next 13-pixel line fades in as scene_timer rises 2 a frame. At 240, after 120
      // frames, that line is counted; after 18 lines the step ends.
      const int lines = s.tick;
      if (lines > 0) cell(300, 150, 17, 113, 300, 16 * lines, ending_sheet, full_level);
      scene_timer += 2;
      cell(300, 150 + 16 * lines, 17, 113 + 16 * lines, 300, 13, ending_sheet, clamp_alpha(scene_timer));
      if (scene_timer >= 240) {
        scene_timer = 0;
        if (++s.tick >= 18) next_step();
      }
      break;
    }
    case 8:
      picture(background(2), full_level);
      ending_picture(full_level);
      text_block(full_level);
      if (++s.step_frames >= 151) {
        next_step();
        frame_counter = 0;
      }
      break;
    case 9:
      picture(background(2), full_level);
      scene_timer += 2;
      ending_picture(full_level - scene_timer);
      text_block(full_level - scene_timer);
      if (scene_timer >= 254) {
        next_step();
        // Readies the staff roll: g_x, g_y and every roll counter go back to 0.
        g_x = g_y = 0;
        reset_staff_counters();
      }
      break;
    case 10:
      picture(background(2), full_level);
      if (staff_roll(2, 0)) next_step();
      break;
    case 11:
    case 13:
    case 15: {
      static constexpr int from[] = {2, 3, 4};
      static constexpr int to[] = {3, 4, 1};
      // Steps 11, 13 and 15 give k 0, 1 and 2, which fade backgrounds 2 to 3, 3 to 4 and 4 to 1.
      const int k = (s.step - 11) / 2;
      if (cross_fade(from[k], to[k])) next_step();
      break;
    }
    case 12:
      picture(background(3), full_level);
      if (++s.step_frames % 100 == 0) {
        // Every 100th frame spawns one decoration of kind 48 or 47 at random. The roll's rows for
        // this background start at sheet y 200.
        const int kind = GetRandomUpTo(1) == 0 ? 48 : 47;
        const int x = random_between(200, 450);
        const int y = random_between(-150, 100);
        decoration(kind, x, y);
      }
      if (staff_roll(3, 200)) next_step();
      break;
    case 14:
      picture(background(4), full_level);
      if (++s.step_frames % 20 == 0) decoration(49, GetRandomUpTo(620), -50);
      if (staff_roll(4, 500)) next_step();
      break;
    case 16:
      picture(background(1), full_level);
      ++s.step_frames;
      fifties_decoration();
      if (staff_roll(1, 900)) next_step();
      break;
    case 17:
      picture(background(1), full_level);
      ++s.step_frames;
      fifties_decoration();
      if (s.step_frames >= 151) next_step();
      break;
    case 18:
      picture(background(1), full_level);
      s.step_frames += 2;
      last_picture(clamp_alpha(s.step_frames));
      fifties_decoration();
      if (s.step_frames >= 254) {
        next_step();
        s.step_frames = 1;
      }
      break;
    case 19:
      picture(background(1), full_level);
      last_picture(full_level);
      fifties_decoration();
      if (++s.step_frames > 150) next_step();  // from 1: 150 frames
      break;
    case 20:
      picture(background(1), full_level);
      last_picture(full_level);
      s.step_frames += 2;
      white_screen(clamp_alpha(s.step_frames));
      if (s.step_frames >= 254) {
        next_step();
        s.step_frames = 1;
      }
      break;
    case 21:
      white_screen();
      if (++s.step_frames > 200) next_step();  // from 1: 200 frames
      break;
    case 22: closing_wait(closing_message_y()); break;
    case 23:
      white_screen();
      ++s.step_frames;
      closing_cells(closing_message_y(), full_level - s.step_frames);
      // The closing cells fade out as step_frames rises, and the game returns to the title once it
      // reaches full_level.
      if (s.step_frames >= full_level) leave_to_title();
      break;
    default: break;
  }
}

// ---- Second ending -----------------------------------------------------------------------------------------------
void standing_hero() {
  DrawGraphPart(mx - 50, my, 600, 0, 120, 108, hero_body[0], 1, 0);
  DrawGraphPart(mx - 50, my, 600, 0, 120, 108, hero_body[1], 1, 0);
}

void walking_hero() {
  draw_menu_hero(1);
  if (++frame_counter >= walk_cycle_frames) frame_counter = 0;
  mx -= scene_walk_speed;
}

}  // namespace

// Each entry is one sheet row at y = base_y + 100 × glow_counter, drawn from screen y 370 and
// rising one pixel a frame while it fades. It fades in at +5 a frame to 250 (50 frames), holds for
// 201 frames, then fades out at -5 from full_level until below 6 (50 frames), ending 100 pixels
// higher. Returns true on the frame the last entry ends, with glow_counter back at 0. The counters
// must be zero beforehand (reset_staff_counters).
bool staff_roll(int entries, int base_y) {
  const int y = base_y + 100 * glow_counter;
  switch (phase_counter) {
    case 0:
      frame_counter += 5;
      ++fade_counter;
      cell(240, 370 - fade_counter, 0, y, 400, 100, staff_sheet, clamp_alpha(frame_counter));
      if (frame_counter >= 250) {
        phase_counter = 1;
        frame_counter = 0;
      }
      break;
    case 1:
      cell(240, 370 - fade_counter, 0, y, 400, 100, staff_sheet, full_level);
      if (++frame_counter > 200) {
        phase_counter = 2;
        frame_counter = full_level;
      }
      break;
    default:
      frame_counter -= 5;
      ++fade_counter;
      cell(240, 370 - fade_counter, 0, y, 400, 100, staff_sheet, clamp_alpha(frame_counter));
      if (frame_counter < 6) {
        phase_counter = 0;
        frame_counter = 0;
        fade_counter = 0;
        if (++glow_counter >= entries) {
          glow_counter = 0;
          return true;
        }
      }
      break;
  }
  return false;
}

void first_ending_screen(int) {
  first_ending_step();
  // update_hazards runs after the step's drawing, so the decorations spawned this frame are
  // handled in the same frame.
  update_hazards();
}

void second_ending_screen(int pad) {
  // Steps 1 to 10 draw the first ending background under everything; steps 11 to 16 draw the whole
  // ending sheet as the picture.
  if (s.step >= 1 && s.step <= 10) {
    picture(ending_backgrounds[0], full_level);
  } else if (s.step >= 11 && s.step <= 16) {
    picture(ending_sheet, full_level);
  }
  switch (s.step) {
    case 1:
      white_screen();
      if (++s.step_frames >= 201) {
        next_step();
        frame_counter = full_level;
      }
      break;
    case 2:
      frame_counter -= fade_step;
      white_screen(clamp_alpha(frame_counter));
      if (frame_counter <= fade_step) {
        // The hero enters at x 650 and walks left by scene_walk_speed a frame until it is past
        // 400.
        mx = 650;
        my = 300;
        next_step();
      }
      break;
    case 3:
      walking_hero();
      if (mx < 400) next_step();
      break;
    case 4:
      standing_hero();
      if (++s.step_frames >= 151) next_step();
      break;
    case 5:
      standing_hero();
      // open_scene_step has already moved the step on by the time it returns true. tick and
      // scene_timer are cleared here for the talk.
      if (open_scene_step()) {
        s.tick = 0;
        scene_timer = 0;
      }
      break;
    case 6:
      standing_hero();
      // This step has no exit of its own: dialogue_box advances the step when the conversation
      // reaches its page end.
      talk_scene_step(story_event, pad);
      break;
    case 7:
      standing_hero();
      if (close_scene_step()) next_step();
      break;
    case 8:
      standing_hero();
      if (++s.step_frames >= 101) {
        next_step();
        play_bgm("bgm/ending_l.mp3", play_loop);
      }
      break;
    case 9:
      walking_hero();
      if (mx < -200) next_step();  // the fade's alpha counts on from the walk's cycle counter
      break;
    case 10:
      // frame_counter starts from the walk's value, which is below walk_cycle_frames, and rises by
      // fade_step a frame until it reaches 252.
      frame_counter += fade_step;
      white_screen(clamp_alpha(frame_counter));
      if (frame_counter >= 252) {
        frame_counter = full_level;
        next_step();
      }
      break;
    case 11:
      white_screen();
      if (++s.step_frames >= 101) next_step();
      break;
    case 12:
      frame_counter -= fade_step;
      white_screen(clamp_alpha(frame_counter));
      if (frame_counter <= fade_step) {
        reset_staff_counters();
        next_step();
      }
      break;
    case 13:
      // Ten staff rows, starting at sheet y 0.
      if (staff_roll(10, 0)) next_step();
      break;
    case 14:
      s.step_frames += 2;
      white_screen(clamp_alpha(s.step_frames));
      if (s.step_frames >= 254) next_step();
      break;
    case 15: closing_wait(full_clear_message_y); break;
    case 16:
      white_screen();
      s.step_frames += 2;
      closing_cells(full_clear_message_y, clamp_alpha(full_level - s.step_frames));
      if (s.step_frames >= 254) leave_to_title();
      break;
    default: break;
  }
}

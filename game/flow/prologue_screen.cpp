/*
 * Plays the prologue over screen picture b as a step machine driven by scene_state.step. The steps
 * are a black hold, a fade from black, a pause, four text strips faded in one by one from the
 * system sheet, a hold, a wait for the main action, and a fade to black. That last fade starts the
 * second menu music and switches to the location select. frame_counter carries the first fade;
 * step_frames times the other steps.
 */
#include "game/flow/prologue_screen.h"

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/screen_helpers.h"
#include "game/flow/dialogue_box.h"
#include "game/flow/logo_screen.h"

namespace {

// strip k (0..3) at strip.src_y + 26 k of the menu image
struct TextStrip {
  int x, width, height, src_x, src_y;
};
// Each strip is 410 by 26 pixels, taken from x 20, y 510 + 26 k of the sheet and drawn at x 115.
constexpr TextStrip strip{115, 410, 26, 20, 510};

void black_box(int alpha) {
  SetBlendMode(blend_alpha, alpha);
  DrawRectangle(0, 0, screen_w, screen_h, MakeColorValue(0, 0, 0), 1);
  SetBlendMode(blend_none, full_level);
}

// Strips 0 .. count - 1 drawn opaque as one cell from y 150; the fourth stands apart at y 256, 28 pixels below the
// third.
void draw_strips(int count) {
  const int sheet = menu_pics[menu_pic_system_sheet];
  // The first three strips lie back to back both on the sheet and on screen (y 150, 176, 202), so
  // one part of height 26 times block covers them; for example count 3 draws a 78-pixel block.
  const int block = count < 4 ? count : 3;
  if (block > 0) {
    DrawGraphPart(strip.x, 150, strip.src_x, strip.src_y, strip.width, strip.height * block, sheet, 1, 0);
  }
  // The fourth strip's source is src_y + 78 = 588, while its screen row is set apart at 256.
  if (count == 4) DrawGraphPart(strip.x, 256, strip.src_x, strip.src_y + 78, strip.width, strip.height, sheet, 1, 0);
}

void fade_strip(int k, int y, int alpha) {
  SetBlendMode(blend_alpha, alpha);
  DrawGraphPart(strip.x, y, strip.src_x, strip.src_y + strip.height * k, strip.width, strip.height,
                menu_pics[menu_pic_system_sheet], 1, 0);
  SetBlendMode(blend_none, full_level);
}

// Steps 4..7: strip k fades in under the opaque ones above it.
void strip_step(int k, int y) {
  draw_strips(k);
  scene_state.step_frames += 2;
  fade_strip(k, y, scene_state.step_frames);
  if (scene_state.step_frames >= 254) next_scene_step();
}

}  // namespace

void prologue_screen(int) {
  SceneState& s = scene_state;
  DrawGraphAt(0, 0, screen_pic_b, 0);
  switch (s.step) {
    case 1:
      black_box(full_level);
      // Frame_counter is primed at full level here so that step 2 fades the black box down from
      // opaque.
      if (++s.step_frames > 100) {
        next_scene_step();
        frame_counter = full_level;
      }
      break;
    case 2:
      frame_counter -= fade_step;
      black_box(frame_counter);
      // Once the alpha falls below 3 it is clamped to 0 and the fade ends.
      if (frame_counter < 3) {
        frame_counter = 0;
        next_scene_step();
      }
      break;
    case 3:
      if (++s.step_frames > 100) {
        next_scene_step();
        frame_counter = full_level;
      }
      break;
    case 4: strip_step(0, 150); break;
    case 5: strip_step(1, 176); break;
    case 6: strip_step(2, 202); break;
    case 7: strip_step(3, 256); break;
    case 8:
      draw_strips(4);
      s.step_frames += 2;
      if (s.step_frames >= 150) next_scene_step();
      break;
    case 9:
      draw_strips(4);
      if (action_held(action_main)) next_scene_step();
      break;
    case 10:
      draw_strips(4);
      s.step_frames += fade_step;
      black_box(s.step_frames);
      // When the closing black reaches 253, the menu music starts and the game mode changes, so
      // this step runs no further frames.
      if (s.step_frames >= 253) {
        next_scene_step();
        frame_counter = 0;
        play_bgm("bgm/menu2.mp3", play_loop);
        game_mode = mode_location_select;
      }
      break;
    default: break;
  }
}

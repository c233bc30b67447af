/*
 * Shows the logo on white. A white cover fades away, the logo holds, then white fades back in and
 * the title mode starts; play_bgm also lives here.
 */
#include "game/flow/logo_screen.h"

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/resources.h"
#include "game/common/screen_helpers.h"
#include "game/flow/settings.h"

namespace {

void white_box(int alpha) {
  SetBlendMode(blend_alpha, alpha);
  DrawRectangle(0, 0, screen_w, screen_h, white_value(), 1);
  SetBlendMode(blend_none, full_level);
}

}  // namespace

// frame_counter is the phase (0 fade in, 1 hold, 2 fade out), fade_counter its step counter.
void logo_screen(int) {
  DrawRectangle(0, 0, screen_w, screen_h, white_value(), 1);
  DrawGraphPart(120, 180, 0, 133, 400, 67, logo_pic, 1, 0);
  // Phase 0 lifts the white cover by one alpha step a frame until fade_counter reaches full_level.
  if (frame_counter == 0) {
    white_box(full_level - fade_counter);
    if (++fade_counter >= full_level) {
      fade_counter = 0;
      frame_counter = 1;
      return;
    }
  } else if (frame_counter == 1) {
    if (++fade_counter >= 150) {
      fade_counter = 0;
      frame_counter = 2;
      return;
    }
  } else {
    white_box(fade_counter);
    // fade_counter climbs by 2 from 0 to 252 over 126 frames, then the title starts.
    if (fade_counter + 2 < 254) {
      fade_counter += 2;
    } else {
      frame_counter = 0;
      fade_counter = 0;
      game_mode = mode_title;
    }
    return;
  }
  // Main skips to the fade-out from phases 0 and 1. Phase 2, and the frame on which a phase
  // changes, return before this test.
  if (action_held(action_main)) {
    frame_counter = 2;
    fade_counter = 0;
  }
}

void play_bgm(const char* path, int play_type) {
  PlayMusicFile(path, play_type);
  SetMusicVolume(bgm_volume);  // the 0..100 setting on the engine's 0..255 scale as it stands
}

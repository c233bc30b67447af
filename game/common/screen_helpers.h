// Small pieces every menu and story screen uses, and the stage's fades: the menu key latch and the named values of
// the engine's draw and sound calls (blend modes are in game/common/game_constants.h).
#pragma once

#include "engine/core/public_api.h"
#include "game/common/mode_state.h"

// The top of the engine's 0..255 levels: alpha, brightness, colour channels and volume. The screens' fade counters
// run to it.
inline constexpr int full_level = 255;

// A fade from or to black or white moves its counter this much a frame.
inline constexpr int fade_step = 3;
// A figure walking across a scene: eight cells of four frames, three pixels a frame.
inline constexpr int walk_cycle_frames = 32;
inline constexpr int scene_walk_speed = 3;
// The stage whose running water loops while it is played.
inline constexpr int water_stage = 3;

// A pulsing highlight: drawn additively pulse_times(counter) times a frame, rising 0..20 and falling back over the
// pulse_period steps of its counter.
inline constexpr int pulse_period = 40;
inline int pulse_times(int counter) { return counter < pulse_period / 2 ? counter : pulse_period - counter; }
inline void step_pulse(int& counter) {
  if (++counter >= pulse_period) counter = 0;
}

// Opaque white in the screen's colour format.
inline int white_value() { return MakeColorValue(full_level, full_level, full_level); }

// The menu key latch: a menu acts once on the frame a watched key goes down and not again until every watched key is
// up. `any_down` says whether a watched key is down this frame; a screen that is not `ready` for input keeps the latch
// as it is. True on the frame the menu acts.
inline bool latch_keys(bool any_down, bool ready = true) {
  if (!any_down) {
    key_latch = 0;
    return false;
  }
  if (!ready || key_latch != 0) return false;
  key_latch = 1;
  return true;
}

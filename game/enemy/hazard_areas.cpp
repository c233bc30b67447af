// Hazard kinds that do not fly as projectiles: attack areas (drawn or invisible), the column of light, the beams,
// the stage's crushing block and light pillars, and the drifting objects of the first ending.
#include <utility>

#include "engine/core/public_api.h"
#include "game/common/frame_state.h"
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/enemy_sounds.h"
#include "game/enemy/hazard_kinds.h"
#include "game/enemy/hazard_pool.h"
#include "game/enemy/kind_tuning.h"
#include "game/player/effects.h"
#include "game/stage/gimmicks.h"

namespace hazard_kinds {

using enemy_detail::abs_i;
using enemy_detail::degrees_to_radians;
using enemy_detail::draw_cell;
using enemy_detail::draw_cell_blend;
namespace {

// The debug outline of a hazard's contact box (kinds that test contact only some of the time draw it always).
void outline(const HazardRecord& h) {
  if (debug_boxes == 0) return;
  const HazardBoxRow& b = hazard_box_row(h.type);
  enemy_detail::outline_box(enemy_detail::screen_box(h.x, h.y, b.left, b.top, b.right, b.bottom));
}

// The enemy record a hazard belongs to, or null when `param` does not name a record of that kind.
const EnemyRecord* parent_of(const HazardRecord& h, int kind) {
  if (h.param < 0 || h.param >= enemy_pool_size || enemy_pool[h.param].type != kind) return nullptr;
  return &enemy_pool[h.param];
}

// The two scrolling layers of a light pillar: heights h1 and h2 of a strip of the pillar sheet, fifteen times.
// Each strip is mirrored at random, about one time in two.
constexpr int pillar_strip = 480, pillar_bottom = 405, pillar_layer_count = 15, mirror_odds = 4;
void pillar_layers(int sx, int src_x, int width, int h1, int h2) {
  const int sheet = effect_sheets[sheet_tr_all_07];
  for (int k = 0; k < pillar_layer_count; ++k) {
    for (int h : {h1, h2}) {
      draw_cell(sx, pillar_bottom - h, src_x, 0, width, h, sheet, GetRandomUpTo(10) > mirror_odds);
      draw_cell(sx, pillar_bottom - pillar_strip - h, src_x, 0, width, pillar_strip, sheet,
                GetRandomUpTo(10) > mirror_odds);
    }
  }
}

// The pillars' scroll offsets wrap at the strip's height.
void wrap_479(int& v) {
  if (v >= pillar_strip) v = 0;
}

}  // namespace

void burst(int i, HazardRecord& h) {
  if (h.state != hazard_live) return;
  // Five cells of five frames, drawn and then added five times at 48.
  constexpr int w = 133, hgt = 128, frames_per_cell = 5, layers = 5, strength = 48, last = 24;
  const int cx = w * (h.anim_counter / frames_per_cell);
  const int sheet = effect_sheets[sheet_all_02];
  draw_cell(hx(h), hy(h), cx, 0, w, hgt, sheet, h.direction);
  SetBlendMode(blend_add, strength);
  for (int k = 0; k < layers; ++k) draw_cell(hx(h), hy(h), cx, 0, w, hgt, sheet, h.direction);
  SetBlendMode(blend_none, alpha_opaque);
  if (++h.anim_counter > last) free_record(h);
  check_hazard_contact(i);
}

void magic_circle(int i, HazardRecord& h) {
  if (h.state != hazard_live) return;
  // Two circles turning 30 degrees a frame against each other, fading by 4 for 60 frames; it hurts for the
  // first 40. Every other frame a blue ring grows around it.
  constexpr int spin = 30, fade = 4, size = 192, blue = 128, circle_picture = 12, last = 60, hurting = 40;
  h.counter_a += spin;
  if (h.counter_a >= full_turn) h.counter_a = 0;
  h.counter_b -= spin;  // unwrapped: it reaches -1830 in the circle's 61 frames
  SetBlendMode(blend_add, alpha_opaque - fade * h.anim_frame);
  if (h.anim_frame % 2 == 0) {
    const int t = h.anim_frame;
    SetBrightnessRGB(blue, blue, bright_full);
    for (int k = 0; k < 2; ++k) {
      DrawGraphStretched(hx(h) - t, hy(h) - t, hx(h) + size + t, hy(h) + size + t, gallery_pics[0], 1);
    }
    SetBrightnessRGB(bright_full, bright_full, bright_full);
  }
  const int centre_x = hx(h) + size / 2, centre_y = hy(h) + size / 2;
  DrawGraphRotated(centre_x, centre_y, 1.0, h.counter_a * degrees_to_radians, gallery_pics[circle_picture], 1, 0);
  DrawGraphRotated(centre_x, centre_y, 1.0, h.counter_b * degrees_to_radians, gallery_pics[circle_picture], 1, 0);
  SetBlendMode(blend_none, alpha_opaque);
  if (++h.anim_frame > last) free_record(h);
  if (h.anim_frame < hurting) check_hazard_contact(i);
}

void hidden_box(int i, HazardRecord& h) {
  if (h.state != hazard_live) return;
  if (h.type != hazard_hidden_box) outline(h);  // kind 19 shows its box only through the contact test
  int& frames = h.type == hazard_hidden_box ? h.anim_frame : h.anim_counter;
  const int last = h.type == hazard_hidden_box     ? hidden_box_frames
                   : h.type == hazard_hidden_box_2 ? hidden_box_2_frames
                                                   : hidden_box_other_frames;
  if (++frames >= last) {
    free_record(h);
    return;
  }
  check_hazard_contact(i);
}

void fading_box(int i, HazardRecord& h) {
  if (h.state != hazard_live) return;
  outline(h);
  // It fades by 10 and hurts once below 200.
  constexpr int fade = 10, hurting_below = 200;
  h.alpha -= fade;
  if (h.alpha <= fade) {
    free_record(h);
    return;
  }
  if (h.alpha < hurting_below) check_hazard_contact(i);
}

void held_beam(int i, HazardRecord& h) {
  if (h.state != hazard_live) return;
  outline(h);
  const EnemyRecord* parent = parent_of(h, enemy_slammer);
  if (parent == nullptr) {
    free_record(h);
    return;
  }
  h.y = parent->y;
  const int px = parent->x - g_x;
  const int py = parent->y + g_y;
  constexpr int fade = 10;
  auto beam = [&](int x, int mirror) {
    draw_cell_blend(blend_alpha, h.alpha, x, py - 20, 497, 457, 143, 183, effect_sheets[sheet_tr_all_05], mirror);
  };
  for (int k = 0; k < 2; ++k) {
    if (h.direction == 0) {
      beam(px - 40, 0);
    } else {
      beam(px + 90, 1);
    }
  }
  h.alpha -= fade;
  if (h.alpha <= fade) free_record(h);
  check_hazard_contact(i);
}

void left_beam(int i, HazardRecord& h) {
  if (h.state != hazard_live) return;
  outline(h);
  for (int k = 0; k < 2; ++k) {
    draw_cell_blend(blend_alpha, h.alpha, hx(h), hy(h), 497, 457, 143, 183, effect_sheets[sheet_tr_all_05],
                    h.direction);
  }
  constexpr int fade = 20;
  h.alpha -= fade;
  if (h.alpha <= fade) free_record(h);
  check_hazard_contact(i);
}

void light_column(int i, HazardRecord& h) {
  if (h.state != hazard_live) return;
  const EnemyRecord* boss = parent_of(h, enemy_hovering_caster);
  if (boss == nullptr) {
    free_record(h);
    return;
  }
  // 120 frames: the column with a flicker, a white ring growing 30 pixels a frame round the boss, the boss's
  // summoning cells in a 32-frame cycle, and flashes every fourth and seventh frame.
  constexpr int strength = 48, ring_growth = 30, cycle = 32, last = 120;
  const int sheet = effect_sheets[sheet_tr_all_01];
  draw_cell_blend(blend_alpha, alpha_opaque, hx(h) + h.vx, hy(h), 165, 221, 261, 250, sheet, 0);
  if (h.anim_counter % 2 == 1) draw_cell_blend(blend_add, strength, hx(h) + h.vx, hy(h), 165, 221, 261, 250, sheet, 0);
  const int bx = boss->x - g_x;
  const int by = boss->y + g_y;
  const int ring = ring_growth * h.anim_counter;
  DrawEllipse(bx + 40, by + 60, ring, ring, MakeColorValue(bright_full, bright_full, bright_full), 0);
  draw_cell_blend(blend_alpha, alpha_opaque, hx(h) + 40 + h.vx, hy(h), 439, 196, 174, 284, sheet, 0);
  const int cx = h.anim_frame <= 7 ? 240 : (h.anim_frame >= 16 && h.anim_frame <= 23) ? 400 : 320;
  draw_cell(bx, by, cx, 240, 80, 120, enemy_images[enemy_hovering_caster], boss->facing);
  if (++h.anim_frame >= cycle) h.anim_frame = 0;
  constexpr int flash_a = 4, flash_b = 7;
  if (h.anim_counter % flash_a == 0 || h.anim_counter % flash_b == 0) flash_request = 1;
  if (++h.anim_counter >= last) free_record(h);
  check_hazard_contact(i);
}

void wide_beam(int i, HazardRecord& h) {
  if (h.state != hazard_live) return;
  outline(h);
  // A random pick of the beam's three strips (1300 x 150) each frame, the muzzle glow flickering, fading by 3.
  constexpr int strips = 3, length = 1300, strip_h = 150, glow = 130, glow_layers = 5, fade = 3;
  h.angle = GetRandomUpTo(strips);
  constexpr bool rows[strips + 1][strips] = {
      {true, true, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  const int sheet = effect_sheets[sheet_tr_all_06];
  SetBlendMode(blend_add, h.alpha);
  for (int pass = 0; pass < 2; ++pass) {
    for (int r = 0; r < strips; ++r) {
      if (rows[h.angle][r]) draw_cell(hx(h) - length, hy(h), 0, strip_h * r, length, strip_h, sheet, 0);
    }
  }
  const int glow_x = h.anim_frame % 2 == 0 ? 1 : 138;
  const int at_x = h.direction == 0 ? hx(h) - 50 : hx(h) - length - 30;
  for (int k = 0; k < glow_layers; ++k) draw_cell(at_x, hy(h) + 15, glow_x, 458, glow, glow, sheet, 0);
  SetBlendMode(blend_none, alpha_opaque);
  ++h.anim_frame;
  h.alpha -= fade;
  if (h.alpha <= fade) free_record(h);
  check_hazard_contact(i);
}

bool crushing_block_sees(const HazardRecord& h, int hero_x, int hero_y) {
  // Within 180 across and 300 up or down.
  constexpr int sight_x = 180, sight_y = 300;
  return abs_i(h.x - hero_x + 55) < sight_x && abs_i(h.y - hero_y) < sight_y;
}

int crushing_block_floor(const HazardRecord& h, int from) { return obstacle(h, 13, 155, 40, 90, from); }

int crushing_block_drop(HazardRecord& h) {
  ++h.fall_speed;
  int floors = 0;
  for (int g = crushing_block_floor(h); g >= 0; g = crushing_block_floor(h, g + 1)) {
    if (h.fall_speed > 1) {
      play_se(enemy_se::heavy_impact);
      play_se(enemy_se::heavy_hit);
    }
    h.fall_speed = 0;
    ++floors;
  }
  h.y += h.fall_speed;
  return floors;
}

void crushing_block(int i, HazardRecord& h) {
  if (h.state != hazard_live) return;
  // Its chains: two columns of two 276-pixel links; it drops when the hero comes near, rests 100 frames after landing
  // and rises 2 pixels a frame.
  constexpr int link = 276, chain_w = 6, rest = 100;
  const int sheet = field_images[field_s_03];
  for (int dx : {30, 135}) {
    for (int dy : {30 - link, 30 - 2 * link}) DrawGraphPart(hx(h) + dx, hy(h) + dy, 0, 0, chain_w, link, sheet, 0, 1);
  }
  draw_cell(hx(h), hy(h), 236, 284, 174, 90, sheet, h.direction);
  if (h.anim_frame == 0) {
    if (crushing_block_sees(h, player_world_x(), player_world_y())) {
      h.anim_frame = 1;
      h.anim_counter = 0;
      h.toggle = h.y;
    }
  } else if (h.anim_frame == 1) {
    h.anim_counter += crushing_block_drop(h);
    if (h.anim_counter >= rest) {
      h.anim_counter = 0;
      h.anim_frame = 2;
    }
  } else {
    h.y -= 2;
    if (h.y < h.toggle) h.anim_frame = 0;
  }
  check_hazard_contact(i);
}

void pillar_decoration(int, HazardRecord& h) {
  if (h.state != hazard_live) return;
  // A faint pillar of ten layers at 8 with its scrolling strips, between four background tiles.
  constexpr int layers = 10, strength = 8, width = 127, tile = 128, tile_h = 120, scroll_a = 10, scroll_b = 5;
  SetBlendMode(blend_add, strength);
  for (int k = 0; k < layers; ++k) {
    draw_cell(hx(h), hy(h) - 170, 512, 0, width, 484, effect_sheets[sheet_tr_all_07], 0);
  }
  pillar_layers(hx(h), 386, width, h.anim_counter, h.vx);
  SetBlendMode(blend_none, alpha_opaque);
  for (int dy : {-97, -217}) {
    const int tile_x = dy == -97 ? 4 * tile : 2 * tile, tile_y = dy == -97 ? tile_h : 0;
    draw_cell(hx(h) - 30, hy(h) + dy, tile_x, tile_y, tile, tile_h, stage_background, 0);
    draw_cell(hx(h) + 98, hy(h) + dy, tile_x, tile_y, tile, tile_h, stage_background, 0);
  }
  ++h.anim_frame;
  h.anim_counter += scroll_a;
  h.vx += scroll_b;
  wrap_479(h.anim_counter);
  wrap_479(h.vx);
}

void great_pillar(int i, HazardRecord& h) {
  if (h.state != hazard_live) return;
  outline(h);
  // The pillar burns for 80 frames with bubbles and streaks every fifth frame, then fades one step every fifth
  // frame; it is freed after 15 steps and hurts for its first 110 frames.
  constexpr int strength = 16, layers = 10, base_layers = 5, scroll_a = 20, scroll_b = 10, spread = 90;
  constexpr int burning = 80, every = 5, fade_steps = 14, hurting = 110;
  const int sheet = effect_sheets[sheet_tr_all_07];
  const int blend = strength - h.counter_c;
  SetBlendMode(blend_add, blend);
  for (int k = 0; k < layers; ++k) draw_cell(hx(h), hy(h) - 240, 189, 0, 187, 484, sheet, 0);
  pillar_layers(hx(h), 0, 186, h.anim_counter, h.vx);
  SetBlendMode(blend_none, alpha_opaque);
  h.anim_counter += scroll_a;
  h.vx += scroll_b;
  wrap_479(h.anim_counter);
  wrap_479(h.vx);
  if (h.anim_frame <= burning && h.anim_frame % every == 0) {
    for (const auto& [dy, effect] : {std::pair{200, effect_bubble}, std::pair{160, effect_rising_streak}}) {
      const int r = GetRandomUpTo(spread);
      const int dx = GetRandomUpTo(1) == 0 ? r : -r;
      spawn_effect(h.x + 80 + dx, h.y + dy, effect);
    }
  }
  SetBlendMode(blend_add, blend * 2);
  for (int k = 0; k < base_layers; ++k) {
    if (h.vy < 2) draw_cell(hx(h) - 45, hy(h) + 19, 64, 554, 278, 214, sheet, 0);
    else draw_cell(hx(h) - 111, hy(h) + 19, 345, 554, 385, 214, sheet, 0);
  }
  SetBlendMode(blend_none, alpha_opaque);
  if (++h.vy > 2) h.vy = 0;
  ++h.anim_frame;
  if (h.anim_frame > burning && h.anim_frame % every == 0) ++h.counter_c;
  if (h.counter_c > fade_steps) {
    free_record(h);
    return;
  }
  if (h.anim_frame < hurting) check_hazard_contact(i);
}

void ending_object(int, HazardRecord& h) {
  if (h.state != hazard_live) return;
  // The first two kinds sway on a sine (phase in rise_speed, 5 degrees a frame); all sink 2 pixels a frame, fading
  // with depth, and are freed below 500.
  constexpr int first_phase = 350, sway_step = 5, sway_scale = 200, bottom = 500, cycle = 9;
  if (h.counter_a == 0) {
    h.counter_a = 1;
    h.rise_speed = GetRandomUpTo(first_phase);
  }
  const bool sways = h.type == hazard_ending_object || h.type == hazard_ending_object_2;
  if (sways) {
    h.rise_speed += sway_step;
    if (h.rise_speed > full_turn) h.rise_speed = 0;  // 360 itself is read as 0 by sin_deg
    h.x += enemy_detail::sin_deg(h.rise_speed) / sway_scale - 1;
  }
  int alpha = alpha_opaque - h.y / 2;
  alpha = alpha < 0 ? 0 : alpha > alpha_opaque ? alpha_opaque : alpha;
  const int mirror = sways && enemy_detail::sin_deg(h.rise_speed) / sway_scale < 1 ? 1 : 0;
  auto cell = [&](int cx, int cy, int w, int hgt, int m) {
    draw_cell_blend(blend_alpha, alpha, hx(h), hy(h), cx, cy, w, hgt, ending_sheet, m);
  };
  switch (h.type) {
    case hazard_ending_object: cell(593, 4, 30, 36, mirror); break;
    case hazard_ending_object_2: cell(555, 4, 30, 36, mirror); break;
    case hazard_ending_object_3: cell(501, 10, 30, 30, 0); break;
    default:
      if (h.anim_frame <= 2) cell(427, 13, 25, 33, 0);
      else if (h.anim_frame <= 5) cell(463, 14, 30, 30, 1);
      else cell(389, 13, 28, 33, 1);
      if (++h.anim_frame >= cycle) h.anim_frame = 0;
      h.x -= 1;
      break;
  }
  h.y += 2;
  if (h.y > bottom) free_record(h);
}

}  // namespace hazard_kinds

// Hazard kinds that move under gravity and react to the solid gimmicks: thrown stones and their dust, the bouncing
// skull, falling drops, ghost fires, tumbling and bouncing debris, the ceiling spikes and slabs, the flame blob.
#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_sounds.h"
#include "game/enemy/hazard_kinds.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/effects.h"
#include "game/player/particles.h"
#include "game/stage/stage_object.h"

namespace hazard_kinds {

using enemy_detail::abs_i;
using enemy_detail::degrees_to_radians;
using enemy_detail::draw_cell;
using enemy_detail::draw_cell_blend;
namespace {

// The gimmick tests: the small hazards' floor box and side box, the stone's box, the ceiling traps' floor box.
constexpr TestBox floor_box{12, 27, 7, 41}, side_box{4, 36, 8, 26};
constexpr TestBox stone_box{12, 30, 3, 20}, trap_floor_box{12, 27, 20, 41};
// Freed once this far below the screen's top.
constexpr int fallen_out = 700;

void play_if_audible(const HazardRecord& h, int slot) {
  if (hazard_audible(h.x, h.y)) play_se(slot);
}

// The explosion a falling hazard ends in, 20 pixels up and left of its position.
void burst(const HazardRecord& h) { spawn_effect(h.x - 20, h.y - 20, effect_explosion); }

// Puts the record on top of gimmick g.
void snap_onto(HazardRecord& h, int g) { h.y = gimmicks[g].y - abs_i(gimmicks[g].box_y0 - 40); }

// The ghost fire's two cells.
void draw_flame(const HazardRecord& h, int x, int y, bool first, int alpha) {
  struct FlameCell {
    int x, y, w, h;
  };
  constexpr FlameCell first_cell{416, 352, 34, 34}, second_cell{517, 350, 34, 36};
  const FlameCell& c = first ? first_cell : second_cell;
  const int sheet = enemy_images[enemy_caster];
  if (alpha >= alpha_opaque) {
    draw_cell(x, y, c.x, c.y, c.w, c.h, sheet, h.direction);
  } else {
    draw_cell_blend(blend_alpha, alpha, x, y, c.x, c.y, c.w, c.h, sheet, h.direction);
  }
}

// The end of a ceiling spike or slab on the ground or on the player.
void trap_lands(HazardRecord& h) {
  if (h.type == hazard_ceiling_spike) {
    burst(h);
  } else {
    spawn_particle_group(debris_stones, h.x, h.y, h.direction);
  }
  play_se(enemy_se::ep1);
  free_record(h);
}

}  // namespace

void toss(HazardRecord& h, int spin) {
  constexpr int min_rise = 5, more_rise = 3;
  if (h.anim_counter == 0) h.counter_b = GetRandomUpTo(more_rise) + min_rise;
  h.counter_a += spin;
  if (h.counter_a >= full_turn) h.counter_a = 0;
  ++h.anim_counter;
  if (h.toggle == 0) {
    h.y -= h.counter_b;
    h.y += h.fall_speed;
    ++h.fall_speed;
  }
  h.toggle ^= 1;
}

void stone(int i, HazardRecord& h) {
  const int sheet = enemy_images[enemy_jumper];
  constexpr int speed = 5, dust_offset = 30;
  if (h.state == hazard_live) {
    draw_cell(hx(h), hy(h), 205, 137, 19, 20, sheet, 0);
    h.y -= h.rise_speed;
    h.y += h.fall_speed;
    h.x += speed * side(h);
    if (h.toggle == 1) ++h.fall_speed;
    h.toggle ^= 1;
    for (int g = obstacle(h, stone_box); g >= 0; g = obstacle(h, stone_box, g + 1)) {
      h.state = hazard_breaking;
      h.alpha = alpha_opaque;
      spawn_hazard(hazard_dust, h.direction != 0 ? 1 : 0, h.x - dust_offset, h.y - dust_offset, 1);
    }
    check_hazard_contact(i);
    if (h.touched != 0 && h.state == hazard_live) {
      h.state = hazard_breaking;
      h.alpha = alpha_opaque;
      h.fall_speed = 0;
    }
  } else if (h.state == hazard_breaking) {
    h.alpha -= 2;
    draw_cell_blend(blend_alpha, h.alpha, hx(h) - 10, hy(h), 229, 135, 30, 25, sheet, 0);
    h.y += h.fall_speed;
    if (h.toggle == 1) ++h.fall_speed;
    h.toggle ^= 1;
    if (obstacle(h, stone_box) >= 0) h.fall_speed = 0;
    if (h.alpha <= 1) free_record(h);
  }
}

void dust(int, HazardRecord& h) {
  if (h.state != hazard_live) {
    free_record(h);
    return;
  }
  // Two puffs spreading a pixel every fifth step of the fade.
  constexpr int spread_every = 5, lower = 15;
  if (h.alpha == alpha_opaque) h.vx = 0;
  if (h.alpha % spread_every == 0) ++h.vx;
  h.alpha -= 2;
  const int sheet = effect_sheets[sheet_all_01];
  draw_cell_blend(blend_alpha, h.alpha, hx(h) + h.vx, hy(h), 0, 307, 80, 60, sheet, 0);
  draw_cell_blend(blend_alpha, h.alpha, hx(h) - h.vx, hy(h) + lower, 0, 307, 80, 60, sheet, 1);
  if (h.alpha < 2) free_record(h);
  h.toggle ^= 1;
}

void skull(int i, HazardRecord& h) {
  if (h.state == hazard_breaking) {
    spawn_particle_group(debris_hanging_shooter, h.x, h.y, h.direction);
    free_record(h);
    return;
  }
  if (h.state != hazard_live) return;
  // A glow fades off it for 20 frames before it leaps; it bounces along and bursts after 200 frames.
  constexpr int size = 40, column = 440, glow_alpha = 201, glow_fade = 10, leap = 20, speed = 5, life = 200;
  const int sheet = enemy_images[enemy_hanging_shooter];
  draw_cell(hx(h), hy(h), column, 0, size, size, sheet, 0);
  if (h.anim_frame <= leap) {
    draw_cell_blend(blend_alpha, glow_alpha - glow_fade * h.anim_frame, hx(h), hy(h), column, size, size, size, sheet,
                    0);
  } else {
    h.y -= h.rise_speed;
    h.y += h.fall_speed;
    h.x += speed * side(h);
    if (h.toggle == 1) ++h.fall_speed;
  }
  if (++h.anim_frame == leap) play_if_audible(h, enemy_se::drop);
  h.toggle ^= 1;
  // Freed with a puff after 200 frames; the wall and floor tests of that frame still run.
  if (++h.counter_a > life) {
    burst(h);
    free_record(h);
  }
  if (obstacle(h, side_box) >= 0) {
    h.direction = h.direction != 0 ? 0 : 1;
    play_if_audible(h, enemy_se::ir);
  }
  for (int g = obstacle(h, floor_box); g >= 0; g = obstacle(h, floor_box, g + 1)) {
    h.fall_speed = 0;
    if (h.rise_speed > 1) {
      h.rise_speed -= 2;
      play_if_audible(h, enemy_se::ir);
      snap_onto(h, g);
      check_hazard_contact(i);
      return;
    }
  }
  check_hazard_contact(i);
}

void drop(int i, HazardRecord& h) {
  if (h.state != hazard_live) {
    free_record(h);
    return;
  }
  draw_cell(hx(h), hy(h), 49, 462, 20, 20, effect_sheets[sheet_all_01], 1);
  if (h.toggle == 1) ++h.fall_speed;
  h.x += side(h);
  h.y += h.fall_speed;
  h.toggle ^= 1;
  for (int g = obstacle(h, floor_box); g >= 0; g = obstacle(h, floor_box, g + 1)) {
    free_record(h);
    play_if_audible(h, enemy_se::ep1);
    burst(h);
  }
  if (hy(h) > fallen_out) free_record(h);
  check_hazard_contact(i);
}

void ghost_fire(int i, HazardRecord& h) {
  if (h.state != hazard_live) {
    free_record(h);
    return;
  }
  if (h.param == 1) {
    // Aimed: flies at the hero for 60 frames, hangs, turns at frame 99 and flies back until frame 160.
    constexpr int speed = 5, out = 60, turn = 99, life = 160, cycle = 20;
    if (h.phase == 0) {
      aim_at_player(h, speed);
      h.phase = 1;
      check_hazard_contact(i);
      return;
    }
    draw_flame(h, hx(h), hy(h), h.anim_frame < cycle / 2, alpha_opaque);
    ++h.counter_c;
    if (h.counter_c < out) {
      h.x += h.vx;
      h.y += h.vy;
    } else if (h.counter_c == turn) {
      h.direction = h.direction != 0 ? 0 : 1;
    } else if (h.counter_c > turn) {
      h.x -= h.vx;
      h.y -= h.vy;
    }
    h.counter_a ^= 1;
    if (++h.anim_frame >= cycle) h.anim_frame = 0;
    if (h.counter_c >= life) free_record(h);
    check_hazard_contact(i);
    return;
  }
  // Bouncing: the flame and its three earlier places at rising alphas; freed after 150 frames.
  constexpr int cycle = 16, life = 150;
  constexpr int trail_alpha_3 = 32, trail_alpha_2 = 64, trail_alpha_1 = 128;
  const bool first = h.anim_frame < cycle / 2;
  draw_flame(h, h.prev3_x - g_x, h.prev3_y + g_y, first, trail_alpha_3);
  draw_flame(h, h.prev2_x - g_x, h.prev2_y + g_y, first, trail_alpha_2);
  draw_flame(h, h.prev1_x - g_x, h.prev1_y + g_y, first, trail_alpha_1);
  draw_flame(h, hx(h), hy(h), first, alpha_opaque);
  if (++h.anim_frame >= cycle) h.anim_frame = 0;
  ++h.anim_counter;
  shift_trail(h);
  h.x += 2 * side(h);
  h.counter_a ^= 1;
  if (h.counter_a == 0) {
    ++h.fall_speed;
    h.y -= h.rise_speed;
    h.y += h.fall_speed;
  }
  if (obstacle(h, side_box) >= 0) h.direction = h.direction != 0 ? 0 : 1;
  const int g = obstacle(h, floor_box);
  if (g >= 0) {
    h.fall_speed = 0;
    if (h.rise_speed > 1) snap_onto(h, g);
  }
  if (h.anim_counter >= life) free_record(h);
  check_hazard_contact(i);
}

void fire_drop(int i, HazardRecord& h) {
  if (h.state != hazard_live) {
    free_record(h);
    return;
  }
  constexpr int strength = 125, cycle = 8, drift = 4;
  const int x = h.type == hazard_fire_drop ? hx(h) : hx(h) - 24;
  const int y = h.type == hazard_fire_drop ? hy(h) : hy(h) - 30;
  const int sheet = effect_sheets[sheet_tr_all_01];
  SetBlendMode(blend_add, strength);
  draw_cell(x, y, 579, 44, 61, 60, sheet, 0);
  if (h.anim_counter % 2 == 1) draw_cell(x, y, 579, 44, 61, 60, sheet, 0);  // flicker
  SetBlendMode(blend_none, alpha_opaque);
  if (++h.anim_counter >= cycle) h.anim_counter = 0;
  if (h.type == hazard_fire_drop_drifting) h.x += drift * side(h);
  if (h.counter_a == 0) {
    ++h.fall_speed;
    h.y += h.fall_speed;
  }
  h.counter_a ^= 1;
  for (int g = obstacle(h, floor_box); g >= 0; g = obstacle(h, floor_box, g + 1)) {
    free_record(h);
    burst(h);
  }
  if (off_box(h)) free_record(h);
  check_hazard_contact(i);
}

void tumbling_debris(int, HazardRecord& h) {
  // Spinning 30 degrees a frame until it lands, then fading by 4.
  constexpr int shard_picture = 11, debris_picture = 7, spin = 30, fade = 4;
  constexpr TestBox landing_box{20, 80, 60, 85};
  const bool shard = h.type == hazard_debris_shard;
  const int image = gallery_pics[shard ? shard_picture : debris_picture];
  if (h.state == hazard_live) {
    DrawGraphRotated(hx(h) + 50, hy(h), 1.0, h.counter_a * degrees_to_radians, image, 1, 0);
    toss(h, spin);
    for (int g = obstacle(h, landing_box); g >= 0; g = obstacle(h, landing_box, g + 1)) {
      h.state = hazard_breaking;
      play_se(shard ? enemy_se::heavy_impact : enemy_se::sab1);
    }
  }
  if (h.state == hazard_breaking) {
    draw_cell_blend(blend_alpha, h.alpha, hx(h), hy(h), 0, 0, shard ? 89 : 100, shard ? 75 : 70, image, h.direction);
    h.alpha -= fade;
    if (h.alpha <= fade) free_record(h);
  }
}

void bouncing_debris(int, HazardRecord& h) {
  if (h.state != hazard_live) {
    free_record(h);
    return;
  }
  // Spinning 6 degrees a frame; it flies sideways by its rise less 4, fading by 4.
  constexpr int first_picture = 9, second_picture = 10, spin = 6, sideways = 4, fade = 4, gone = 5;
  const int picture = h.type == hazard_bouncing_debris ? first_picture : second_picture;
  SetBlendMode(blend_alpha, h.alpha);
  DrawGraphRotated(hx(h), hy(h), 1.0, h.counter_a * degrees_to_radians, gallery_pics[picture], 1, 0);
  SetBlendMode(blend_none, alpha_opaque);
  toss(h, spin);
  h.x += h.direction == 0 ? sideways - h.counter_b : h.counter_b - sideways;
  if (obstacle(h, 0, 36, 0, 36) >= 0) h.fall_speed = 0;
  h.alpha -= fade;
  if (h.alpha <= gone) free_record(h);
}

bool ceiling_trap_sees(const HazardRecord& h, int hero_x, int hero_y) {
  // Below it, within 250 across and 480 down.
  constexpr int sight_x = 250, sight_y = 480;
  return abs_i(h.x - hero_x + 55) < sight_x && hero_y > h.y && abs_i(h.y - hero_y) < sight_y;
}

void ceiling_trap_fall(HazardRecord& h) {
  h.y += h.fall_speed;
  h.counter_a ^= 1;
  if (h.counter_a == 1) ++h.fall_speed;
}

int ceiling_trap_floor(const HazardRecord& h, int from) { return obstacle(h, trap_floor_box, from); }

void ceiling_trap(int i, HazardRecord& h) {
  if (h.state == hazard_breaking) {
    trap_lands(h);
    return;
  }
  if (h.state != hazard_live) return;
  const bool spike = h.type == hazard_ceiling_spike;
  auto draw_at = [&h, spike](int x) {
    constexpr int spike_picture = 40;  // the enemy pictures' slot after the last kind
    if (spike) draw_cell(x, hy(h), 10, 12, 36, 58, enemy_images[spike_picture], h.direction);
    else draw_cell(x, hy(h), 473, 270, 167, 40, field_images[field_s_03], h.direction);
  };
  // It shakes for 30 frames once the hero passes below it, then falls.
  constexpr int shake = 3, shake_cycle = 10, shaking = 30;
  if (h.anim_frame == 0) {
    draw_at(hx(h));
    if (ceiling_trap_sees(h, player_world_x(), player_world_y())) {
      h.anim_frame = 1;
      h.anim_counter = 0;
    }
  } else if (h.anim_frame == 1) {
    draw_at(h.counter_a < shake_cycle / 2 ? hx(h) + shake : hx(h) - shake);
    if (++h.counter_a >= shake_cycle) h.counter_a = 0;
    if (++h.anim_counter >= shaking) {
      h.counter_a = 0;
      h.anim_frame = 2;
    }
  } else {
    draw_at(hx(h));
    ceiling_trap_fall(h);
    // Every solid gimmick it lands on breaks it once more (effect and sound each).
    bool landed = false;
    for (int g = ceiling_trap_floor(h); g >= 0; g = ceiling_trap_floor(h, g + 1)) {
      trap_lands(h);
      landed = true;
    }
    if (!landed && hy(h) > fallen_out) free_record(h);
  }
  check_hazard_contact(i);
}

void flame_blob(int i, HazardRecord& h) {
  if (h.state != hazard_live) {
    free_record(h);
    return;
  }
  // Green, four cells of ten frames, fading by 2 a frame.
  constexpr int green_tint = 128, size = 120, frames_per_cell = 10, cells = 4, speed = 4, gone = 5;
  constexpr TestBox feet_box{46, 63, 63, 89};
  const int alpha = alpha_opaque - 2 * h.anim_frame;
  SetBrightnessRGB(green_tint, bright_full, green_tint);
  draw_cell_blend(blend_alpha, alpha, hx(h), hy(h), size * (h.anim_counter / frames_per_cell), 0, size, size,
                  enemy_images[enemy_glow_runner], h.direction);
  SetBrightnessRGB(bright_full, bright_full, bright_full);
  ++h.anim_frame;
  if (++h.anim_counter >= frames_per_cell * cells) h.anim_counter = 0;
  h.y += h.fall_speed;
  ++h.fall_speed;
  h.x += speed * side(h);
  if (alpha_opaque - 2 * h.anim_frame < gone) free_record(h);
  if (obstacle(h, feet_box) >= 0) h.fall_speed = 0;
  check_hazard_contact(i);
}

}  // namespace hazard_kinds

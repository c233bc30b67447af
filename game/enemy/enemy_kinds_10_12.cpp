// Enemy kinds 10 to 12: the vertical hopper, the small flier and the burst caster.
#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_contact.h"
#include "game/enemy/enemy_kinds.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/effects.h"

namespace enemy_kinds {

namespace {

constexpr int glow_sheet = sheet_tr_all_03;

// The vertical hopper rests 100 frames between jumps and fires an aimed orb at the top of a jump when the hero is
// within 350 pixels; dead, it fades by 10 once it lies on the floor.
struct HopperTuning {
  CellSize cell;
  int rest, blink, sight, dead_frames, fade;
};
constexpr HopperTuning k10{{85, 85}, 100, 20, 350, 30, 10};

// The small flier beats its wings in a 20-frame cycle; below the hero and within 250 pixels across it dives at it.
// A param of `patrolling` or more patrols: speed in its last digit, turning after param pixels.
struct FlierTuning {
  CellSize cell;
  int beat, sight, dive_steps, far, dying_frames, patrolling;
};
constexpr FlierTuning k11{{60, 50}, 20, 250, 5, 500, 45, 11};

// The burst caster waits 30 x param frames, then casts for 100: a glow growing for 50 frames, a ring of stars, and
// the ring's flash fading after it.
struct CasterTuning {
  CellSize cell;
  int wait, star_step, cast_end, glow_strength, dying_frames, fade;
};
constexpr CasterTuning k12{{120, 120}, 30, 50, 100, 50, 70, 5};

}  // namespace

void vertical_hopper(int i, EnemyRecord& e) {
  const int w = k10.cell.w;
  e.toggle ^= 1;
  if (e.state == enemy_active) {
    if (e.mode == 0) {
      draw(e, k10.cell, e.step % k10.blink < k10.blink / 2 ? 0 : w, 0, e.facing);
      if (++e.step > k10.rest) {
        e.step = 0;
        e.mode = 1;
      }
      e.facing = ex(e) <= mx ? 1 : 0;
    } else {
      e.facing = mx < ex(e) ? 0 : 1;
      // The top of the jump has its own cell.
      draw(e, k10.cell, abs_i(e.jump_power - e.fall) < 5 ? 3 * w : 2 * w, 0, e.facing);
      if (e.fall == e.jump_power && sight_x(e, 75) < k10.sight && dist_y(e) < k10.sight) {
        spawn_hazard(hazard_aimed_orb, 0, e.x, e.y + 20, 1);
      }
      if (e.toggle == 1) ++e.fall;
      e.y += e.fall - e.jump_power;
      if (feet_obstacle(e) >= 0) {
        e.fall = 0;
        e.mode = 0;
      }
    }
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    if (e.timer == 0) e.fall = 0;
    e.y += e.fall;
    ++e.fall;
    if (obstacle(e, 30, 63, 35, 90) >= 0) e.fall = 0;
    ++e.timer;
    if (e.timer < k10.dead_frames) {
      draw(e, k10.cell, 4 * w, 0, e.facing);
    } else {
      if (e.alpha > k10.fade && e.fall == 0) e.alpha -= k10.fade;
      draw_alpha(e, e.alpha, k10.cell, 5 * w, 0, e.facing);
      if (e.alpha <= k10.fade) e.state = enemy_defeated;
    }
  }
}

void small_flier(int i, EnemyRecord& e) {
  const int w = k11.cell.w;
  if (e.state == enemy_active) {
    if (e.mode == 0) {
      if (e.param < k11.patrolling) e.facing = mx < ex(e) + 20 ? 0 : 1;
      // Wings up for five frames, down for five from the middle of the beat, level between.
      const int beat = e.timer2;
      const int half = k11.beat / 2;
      if (beat < half / 2) {
        draw(e, k11.cell, 0, 0, e.facing, 0, 2);
      } else if (beat >= half && beat < half + half / 2) {
        draw(e, k11.cell, 2 * w, 0, e.facing);
      } else {
        draw(e, k11.cell, w, 0, e.facing, 0, 1);
      }
      ++e.timer;
      if (++e.timer2 >= k11.beat) {
        e.timer2 = 0;
        e.timer = 0;
      }
      if (e.param >= k11.patrolling) {
        const int speed = (e.param % 100) % 10;
        e.x += e.facing == 1 ? speed : -speed;
        e.vx += speed;
        if (e.vx > e.param) {
          e.vx = 0;
          e.facing ^= 1;
        }
      } else if (sight_x(e, 55) < k11.sight && ey(e) < my - 30) {
        e.mode = 1;
        e.timer = 0;
        const enemy_detail::Step s = enemy_detail::aimed_step(mx - ex(e), my - ey(e), k11.dive_steps);
        e.vx = s.vx;
        e.vy = s.vy;
      }
    } else {
      draw(e, k11.cell, 3 * w, 0, e.facing);
      e.x += e.vx;
      e.y += e.vy;
      if (dist_x(e) > k11.far || dist_y(e) > k11.far) e.state = enemy_defeated;
    }
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    draw(e, k11.cell, cell_by(e.timer, {14, 29}, {180, 240}, 300), 0, e.facing);
    ++e.timer;
    e.y += 1;
    if (e.timer >= k11.dying_frames) e.state = enemy_defeated;
  }
}

void burst_caster(int, EnemyRecord& e) {
  const int w = k12.cell.w, h = k12.cell.h;
  if (e.state == enemy_active) {
    if (e.mode == 0) {
      if (e.timer < k12.wait) draw(e, k12.cell, cell_by(e.timer, {9, 19}, {0, 120}, 240), 0, e.facing);
      ++e.timer;
      if (++e.step > k12.wait * e.param) {
        e.step = 0;
        e.timer = 0;
        if (in_window(e, -200, 400, 350)) e.mode = 1;
      }
      e.facing = mx + hero_mid_x < ex(e) + w / 2 ? 0 : 1;
    } else {
      // The glow: one more layer every five steps up to step 50, one fewer after.
      constexpr int steps_per_layer = 5, glow_size = 192;
      const int layers = e.step < k12.star_step ? e.step / steps_per_layer
                                                : 2 * k12.star_step / steps_per_layer - e.step / steps_per_layer;
      SetBlendMode(blend_add, k12.glow_strength);
      for (int k = 0; k < layers; ++k) {
        enemy_detail::draw_cell(ex(e) - 30, ey(e) - 40, 0, 0, glow_size, glow_size, effect_sheets[glow_sheet],
                                e.facing);
      }
      SetBlendMode(blend_none, alpha_opaque);
      // Casting cells of five frames, looping over the last four.
      constexpr int loop_end = 25, loop_start = 5;
      draw(e, k12.cell, cell_by(e.timer, {4, 9, 14, 19}, {0, 120, 240, 360}, 240), h, e.facing);
      if (++e.timer >= loop_end) e.timer = loop_start;
      if (e.step > k12.star_step) {
        const int t = e.step / 2;
        SetBlendMode(blend_alpha, alpha_opaque - 2 * e.step);
        for (int k = 0; k < 2; ++k) {
          DrawGraphStretched(ex(e) - t - 30, ey(e) - t - 50, ex(e) + 142 + t, ey(e) + t + 142, gallery_pics[0], 1);
        }
        SetBlendMode(blend_none, alpha_opaque);
      }
      // Four stars on the odd directions (1, 3, 5, 7) or the even ones, in turn.
      constexpr int last_direction = 8;
      if (++e.step == k12.star_step) {
        e.counter ^= 1;
        for (int d = e.counter == 1 ? 1 : 2; d <= last_direction; d += 2) {
          spawn_hazard(hazard_star, d, e.x + 30, e.y + 30, 1);
        }
      }
      if (e.step > k12.cast_end) {
        e.step = 0;
        e.mode = 0;
        e.timer = 0;
      }
    }
  } else if (e.state == enemy_dying) {
    // Seven ten-frame cells (a row of five, then two), the last one fading from frame 30.
    constexpr int frames_per_cell = 10, cells_per_row = 5, fade_from = 30;
    if (e.timer == 0) spawn_effect(e.x, e.y, effect_glow_column);
    if (e.timer >= fade_from) draw_alpha(e, e.alpha, k12.cell, 2 * w, 3 * h, e.facing);
    if (e.timer < k12.dying_frames) {
      const int k = e.timer / frames_per_cell;
      draw(e, k12.cell, k < cells_per_row ? w * k : w * (k - cells_per_row), k < cells_per_row ? 2 * h : 3 * h,
           e.facing);
    }
    if (++e.timer >= fade_from) e.alpha -= k12.fade;
    fade_end(e, k12.fade);
  }
}

}  // namespace enemy_kinds

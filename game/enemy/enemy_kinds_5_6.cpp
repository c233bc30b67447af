// Enemy kinds 5 and 6: the small and the large translucent floaters.
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_contact.h"
#include "game/enemy/enemy_kinds.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"

namespace enemy_kinds {

namespace {

using enemy_detail::cos_deg;
using enemy_detail::sin_deg;

// Both floaters are translucent, 70 and 140 pixels square, cycling over 28 frames.
constexpr int floater_alpha = 200, weave_alpha = 180, floater_cycle = 28;
// The fifth argument of draw_alpha picks the sheet row: row 0 holds the standing cells, one cell
// height down the moving cells, and further rows the dying cells.
constexpr CellSize small_cell{70, 70}, large_cell{140, 140};
// A wave of 5 degrees a frame, scaled down by 200; the second wave starts half a turn on.
constexpr int wave_step = 5, wave_scale = 200, half_turn = full_turn / 2;
// The mode of a floater gathering itself before it darts or shoots, for 30 frames.
constexpr int gathering = 99, gather_frames = 30;

// Kinds 5 and 6 keep their wave angle in jump_power.
void advance_wave(EnemyRecord& e) {
  e.jump_power += wave_step;
  // This resets to 0 instead of subtracting full_turn, so the angle stays in [0, full_turn) when
  // it starts at 0 or half_turn.
  if (e.jump_power >= full_turn) e.jump_power = 0;
}

// Standing cells are always drawn facing 0; moving cells come from the second row and face
// e.facing.
void small_cycle(const EnemyRecord& e, bool moving) {
  if (moving) {
    draw_alpha(e, floater_alpha, small_cell, cell_by(e.timer, {6, 13, 20}, {70, 140, 210}, 140), small_cell.h,
               e.facing);
  } else {
    draw_alpha(e, floater_alpha, small_cell, cell_by(e.timer, {6, 13, 20}, {0, 70, 140}, 70), 0, 0);
  }
}

void large_cycle(const EnemyRecord& e, bool moving, int alpha = floater_alpha) {
  if (moving) {
    draw_alpha(e, alpha, large_cell, cell_by(e.timer, {6, 13, 20}, {140, 280, 420}, 280), large_cell.h, e.facing);
  } else {
    draw_alpha(e, alpha, large_cell, cell_by(e.timer, {6, 13, 20}, {0, 140, 280}, 140), 0, 0);
  }
}

// Returns false when the record freed itself.
// Params: 1 circles and darts at a near hero, 2 and 3 wave toward a hero within 550, 4 rises, 5 and 6 sway up or
// down.
bool small_floater_moves(EnemyRecord& e) {
  constexpr int circle_radius = 3, sight = 250, far_sight = 550, dart_steps = 5, wave_speed = 4, off_top = -200;
  constexpr int rising = 4, swaying = 5, swaying_late = 6;
  switch (e.param) {
    case 1:
      if (e.mode == 0) {
        enemy_detail::circle_step(e.angle, circle_radius, e.vx, e.vy);
        e.x += e.vx;
        e.y += e.vy;
        small_cycle(e, false);
        // The floater wakes only when the hero is within 250 on both axes.
        if (sight_x(e, 35) < sight && dist_y(e) < sight) {
          e.mode = gathering;
          // This facing holds only while gathering; it is set again when the dart is aimed.
          e.facing = mx < ex(e) ? 0 : 1;
        }
      } else if (e.mode == gathering) {
        // While gathering, the first moving cell is drawn, always facing 0.
        draw_alpha(e, floater_alpha, small_cell, 0, small_cell.h, 0);
        if (++e.step >= gather_frames) {
          // The dart's velocity is fixed from the hero's position at the end of the gather. Mode 1
          // then flies straight with no more steering.
          const enemy_detail::Step s = enemy_detail::aimed_step(mx - ex(e), my - ey(e), dart_steps);
          e.vx = s.vx;
          e.vy = s.vy;
          e.facing = ex(e) <= mx ? 1 : 0;
          e.mode = 1;
        }
      } else {
        e.x += e.vx;
        e.y += e.vy;
        small_cycle(e, true);
      }
      // Params 1 to 3 return before the off-top test, so only the park distance in small_floater
      // ever removes them.
      return true;
    case 2:
    case 3:
      if (e.mode == 0) {
        small_cycle(e, false);
        if (sight_x(e, 35) < far_sight && dist_y(e) < sight) {
          e.mode = 1;
          e.fall = 0;
          // Param 3 starts half a turn on from param 2, so a pair of them bob in opposite phase.
          e.jump_power = e.param == 2 ? 0 : half_turn;
          e.facing = mx < ex(e) ? 0 : 1;
        }
      } else {
        advance_wave(e);
        e.y += cos_deg(e.jump_power) / wave_scale;
        small_cycle(e, true);
        e.x += e.facing == 1 ? wave_speed : -wave_speed;
      }
      return true;
    case rising:
      small_cycle(e, false);
      e.y -= 2;
      break;
    case swaying:
    case swaying_late:
      if (e.counter == 0) {
        e.counter = 1;
        // The counter marks the first frame, so param 6 is shifted half a turn just once and its
        // sway mirrors param 5.
        if (e.param == swaying_late) e.jump_power = half_turn;
      }
      advance_wave(e);
      e.x += sin_deg(e.jump_power) / wave_scale;
      small_cycle(e, true);
      // Facing 0 rises and facing 1 sinks by 2 pixels a frame. Only the risers can pass off_top.
      e.y += e.facing == 0 ? -2 : 2;
      break;
    // Unknown params neither move nor draw.
    default: return true;
  }
  if (ey(e) < off_top) {
    e.state = enemy_free;
    // Returning false makes small_floater skip the timer, park and contact steps for a record
    // already freed.
    return false;
  }
  return true;
}

// A slow wave at step 50 of a 140-step round, high and low in turn; it calms once the hero is 250 away.
void large_shoot(EnemyRecord& e) {
  constexpr int round = 140, shot = 50, sight = 250;
  ++e.step;
  // The step runs from 1 to 140, so the last step of the round draws nothing.
  if (e.step < round) {
    const int cx = cell_by(e.step, {9, 44, 49}, {0, 140, 280}, 420);
    draw_alpha(e, floater_alpha, large_cell, cx, 2 * large_cell.h, e.facing);
  }
  if (e.step == shot) {
    const int x = e.facing == 0 ? e.x - 60 : e.x + 100;
    spawn_hazard(hazard_slow_wave, e.facing, x, e.flag == 0 ? e.y + 20 : e.y + 70, 1);
    // The flag alternates the shot height between y + 20 and y + 70.
    e.flag ^= 1;
  }
  if (e.step >= round) {
    e.step = 0;
    e.facing = ex(e) + 40 <= mx ? 1 : 0;
    // Dropping to mode 0 returns it to the standing wait, where it can wake again.
    if (sight_x(e, 75) >= sight || dist_y(e) >= sight) e.mode = 0;
  }
}

void large_weave(EnemyRecord& e) {
  constexpr int cycle = 39, speed = 3, wave_height = 4;
  ++e.step;
  // The counter flips each frame, so the wave advances on every other frame, half as fast as on
  // the small floater.
  if (e.counter == 0) {
    advance_wave(e);
    // The two integer divisions each truncate, so small cosines move it by 0.
    e.y += (cos_deg(e.jump_power) / 100) / wave_height;
  }
  e.counter ^= 1;
  draw_alpha(e, weave_alpha, large_cell, cell_by(e.step, {9, 19, 29}, {140, 280, 420}, 280), large_cell.h, e.facing);
  if (e.step >= cycle) e.step = 0;
  e.x += e.facing == 1 ? speed : -speed;
  if (dist_x(e) > park_far_x || dist_y(e) > park_far_y) e.state = enemy_defeated;
}

}  // namespace

void small_floater(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    // This early return leaves a freed record untouched.
    if (!small_floater_moves(e)) return;
    if (++e.timer >= floater_cycle) e.timer = 0;
    // A record marked defeated here still has its contact checked this frame.
    if (dist_x(e) > park_far_x || dist_y(e) > park_far_y) e.state = enemy_defeated;
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    // Drawn at alpha as it was before this frame's step.
    const int shown = e.alpha;
    e.alpha -= 2;
    constexpr int pop_cycle = 15, spirit_loop_end = 30, spirit_loop_start = 10;
    if (hero == 0) {
      draw_alpha(e, shown, small_cell, cell_by(e.timer, {4, 9}, {70, 140}, 210), 2 * small_cell.h, 0);
      e.y -= 1;
      // The timer runs 0, 2, … 14; at 16 it resets, so the loop is eight frames long.
      e.timer += 2;
      if (e.timer >= pop_cycle) e.timer = 0;
    } else {
      draw_alpha(e, shown, small_cell, cell_by(e.timer, {4, 9, 14, 19, 24}, {0, 70, 140, 210, 280}, 210),
                 3 * small_cell.h, 0);
      e.y -= 1;
      // After the first pass the timer loops over 10..29, so the cells before timer 10 play only
      // once.
      if (++e.timer >= spirit_loop_end) e.timer = spirit_loop_start;
    }
    fade_end(e, 1);
  }
}

void large_floater(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    // Params 10..19 drift left, 20 and up right, their last digit 2 rising and 3 sinking.
    constexpr int drifting_left = 10, drifting_right = 20, rising = 2, sinking = 3, gone_top = -250, gone_bottom = 850;
    constexpr int near_sight = 250, far_sight = 600;
    // Drifting params are tested first, so their mode is never read.
    if (e.param >= drifting_left) {
      const bool right = e.param >= drifting_right;
      large_cycle(e, true);
      if (++e.timer >= floater_cycle) e.timer = 0;
      e.facing = right ? 1 : 0;
      e.x += right ? 2 : -2;
      // For example, 12 and 22 rise, 13 and 23 sink, and 25 leaves a remainder of 5 and moves
      // level.
      const int drift = right ? e.param % drifting_right : e.param % drifting_left;
      if (drift == rising) e.y -= 1;
      if (drift == sinking) e.y += 1;
      if (ey(e) < gone_top || ey(e) > gone_bottom) {
        e.state = enemy_free;
        // A freed drifter returns before the contact check.
        return;
      }
    } else if (e.mode == 0) {
      large_cycle(e, false);
      // Params below 10 other than 1 and 2 get range 0 and never wake.
      const int range = e.param == 1 ? near_sight : e.param == 2 ? far_sight : 0;
      if (range > 0 && sight_x(e, 75) < range && dist_y(e) < near_sight) {
        // Param 1 gathers and then shoots; param 2 starts weaving at once.
        e.mode = e.param == 1 ? gathering : 1;
        // Resetting the angle starts the weave at angle 0.
        e.jump_power = 0;
        e.facing = mx < ex(e) + 40 ? 0 : 1;
      }
    } else if (e.mode == gathering) {
      draw_alpha(e, weave_alpha, large_cell, 0, large_cell.h, e.facing);
      if (++e.step >= gather_frames) {
        e.mode = 1;
        // The step resets so that large_shoot's round and large_weave's cycle start at step 1.
        e.step = 0;
      }
    } else if (e.param == 1) {
      large_shoot(e);
    } else {
      large_weave(e);
    }
    // Here the timer advances only in mode 0, and it wraps one frame earlier than floater_cycle.
    if (e.mode == 0 && ++e.timer >= floater_cycle - 1) e.timer = 0;
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    constexpr int pop_cycle = 15;
    // The dying cells are always drawn facing 1.
    draw_alpha(e, e.alpha, large_cell, cell_by(e.timer, {4, 9}, {140, 280}, 420), 3 * large_cell.h, 1);
    e.alpha -= 2;
    e.y -= 1;
    if (++e.timer >= pop_cycle) e.timer = 0;
    fade_end(e, 1);
  }
}

}  // namespace enemy_kinds

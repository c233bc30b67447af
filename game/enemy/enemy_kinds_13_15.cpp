// Enemy kinds 13 to 15: the armoured walker, and the two standing shooters (the hanging one and the one with an
// arm).
#include "game/common/game_constants.h"
#include "game/common/hero_facing.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_contact.h"
#include "game/enemy/enemy_kinds.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/particles.h"

namespace enemy_kinds {

namespace {

// ---- Kind 13 -----------------------------------------------------------------------------------------------------
// Kind 13 patrols (param 1: turning every 100 pixels, casting a circling ghost at frame 40 of its swing) or stands
// (its param the wait) sending a blade wave after 130 frames of gathering glow.
enum K13Mode : int { k13_standing, k13_patrolling, k13_casting, k13_gathering };
struct K13Tuning {
  CellSize cell;
  int cycle, patrol_leg, cast, cast_end, glow_from, glow_to, blade, gather_end, dying_fall, dying_frames;
};
constexpr K13Tuning k13{{130, 150}, 40, 100, 40, 42, 36, 99, 130, 200, 41, 49};

void k13_walk_cycle(EnemyRecord& e) {
  draw(e, k13.cell, cell_by(e.timer, {9, 19, 29}, {0, 130, 260}, 130), 0, e.facing);
  if (++e.timer >= k13.cycle) e.timer = 0;
}
void k13_attack_cell(const EnemyRecord& e) {
  draw(e, k13.cell, cell_by(e.timer, {6, 13, 20}, {0, 130, 260}, 390), k13.cell.h, e.facing);
}

void k13_active(int i, EnemyRecord& e) {
  switch (e.mode) {
    case k13_standing:
      k13_walk_cycle(e);
      if (e.param == 1) {
        if (e.timer == 0 && in_window(e, -440, 560)) {
          e.mode = k13_patrolling;
          e.facing = mx + hero_mid_x < ex(e) + 60 ? 0 : 1;
        }
      } else {
        e.facing = mx + hero_mid_x < ex(e) + k13.cell.w / 2 ? 0 : 1;
        if (++e.step >= e.param) {
          e.step = 0;
          e.mode = k13_gathering;
        }
      }
      break;
    case k13_patrolling:
      k13_walk_cycle(e);
      e.x += dir(e);
      if (++e.vx > k13.patrol_leg) {
        e.vx = 0;
        e.timer = 0;
        e.mode = k13_casting;
      }
      if (obstacle(e, 13, 108, 66, 87) >= 0) e.facing ^= 1;
      break;
    case k13_casting:
      k13_attack_cell(e);
      ++e.timer;
      if (e.timer == k13.cast) spawn_hazard(hazard_circling_ghost, e.facing, e.x + 30, e.y + 30, i);
      if (e.timer >= k13.cast_end) {
        e.timer = 0;
        e.mode = k13_patrolling;
      }
      break;
    case k13_gathering:
      k13_attack_cell(e);
      ++e.timer;
      if (e.timer >= k13.glow_from && e.timer <= k13.glow_to) {
        spawn_particle(e.facing == 0 ? e.x + 20 : e.x + 110, e.y + 70, particle_at_point);
      }
      if (e.timer == k13.blade) {
        spawn_hazard(hazard_blade_wave, e.facing, e.facing == 0 ? e.x : e.x + 60, e.y + 50, 1);
      }
      if (e.timer >= k13.gather_end) {
        e.timer = 0;
        e.mode = k13_standing;
      }
      break;
    default: break;
  }
  check_enemy_contact(i);
}

// ---- Kind 14 -----------------------------------------------------------------------------------------------------
// Kind 14 watches in a 40-frame cycle; a hero within 400 x 250 makes it throw a skull at frame 20 of a 120-frame
// throw. Dying, hero 0 sees it slump and fade by 1; hero 1 sees it shatter and fade by 3.
struct K14Tuning {
  CellSize cell;
  int cycle, sight_x, sight_y, throw_frame, throw_pose, throw_end, slump, fall, shatter_fade;
};
constexpr K14Tuning k14{{120, 150}, 40, 400, 250, 20, 80, 120, 20, 50, 3};

void k14_draw(const EnemyRecord& e, int cx, int cy, int shift) { draw(e, k14.cell, cx, cy, e.facing, shift); }
void k14_draw_alpha(const EnemyRecord& e, int alpha, int cx, int cy, int shift) {
  draw_alpha(e, alpha, k14.cell, cx, cy, e.facing, shift);
}
int k14_watch_cell(int t) { return cell_by(t, {10, 20, 30}, {0, 120, 240}, 120); }

void k14_active(int i, EnemyRecord& e) {
  const int shift = e.facing == 1 ? 25 : 0;
  if (e.mode == 0) {
    k14_draw(e, k14_watch_cell(e.timer), 0, shift);
    if (++e.timer >= k14.cycle) e.timer = 0;
    e.facing = ex(e) + 40 <= mx ? 1 : 0;
    if (sight_x(e, 75) < k14.sight_x && dist_y(e) < k14.sight_y) {
      e.mode = 1;
      e.timer = 0;
    }
  } else {
    const int t = e.timer;
    if (t <= k14.throw_pose) {
      k14_draw(e, cell_by(t, {10, 20, 40, 50}, {0, 120, 240, 360}, 480), k14.cell.h, shift);
    } else {
      k14_draw(e, k14_watch_cell(t - k14.throw_pose), 0, shift);  // 81..90 as watching's 1..10, and so on
    }
    if (t == k14.throw_frame) spawn_hazard(hazard_skull, e.facing, e.x + 60, e.y - 5, 1);
    if (++e.timer >= k14.throw_end) {
      e.mode = 0;
      e.timer = 0;
    }
  }
  check_enemy_contact(i);
}

void k14_dying(EnemyRecord& e) {
  const int shift = e.facing == 1 ? 20 : 0;
  const int row = 2 * k14.cell.h, last_x = 4 * k14.cell.w;
  if (hero == 0) {
    if (e.timer == 0) e.counter = alpha_opaque;
    if (e.timer <= k14.slump) {
      k14_draw(e, 0, row, shift);
    } else {
      k14_draw_alpha(e, e.counter, last_x, 0, shift);
      if (e.timer <= k14.fall) {
        k14_draw(e, cell_by(e.timer, {30, 40}, {120, 240}, 360), row, shift);
      } else {
        k14_draw_alpha(e, e.alpha, last_x, row, shift);
        if (e.alpha < 1) {
          e.state = enemy_defeated;
        } else {
          e.alpha -= 1;
        }
      }
    }
    if (e.counter > 0) --e.counter;
    ++e.timer;
    return;
  }
  if (e.timer == 0) spawn_hazard(hazard_bouncing_debris_2, facing_left == 1 ? 0 : 1, e.x + 50, e.y + 10, 1);
  ++e.timer;
  k14_draw_alpha(e, e.alpha, last_x, 0, shift);
  e.alpha -= k14.shatter_fade;
  if (e.alpha < k14.shatter_fade) e.state = enemy_defeated;
}

// ---- Kind 15 -----------------------------------------------------------------------------------------------------
// Kind 15 watches in a 50-frame cycle; a hero in its window makes it draw (10 frames), aim (30) and loose an arrow
// at frame 41 of a 60-frame shot, then watch a cycle before it may shoot again.
enum K15Mode : int { k15_watching, k15_shooting, k15_resting };
struct K15Tuning {
  CellSize cell;
  int cycle, draw, aim, loose, shot_end;
};
constexpr K15Tuning k15{{120, 150}, 50, 10, 40, 41, 60};

void k15_watch_cell(const EnemyRecord& e) {
  draw(e, k15.cell, cell_by(e.timer, {10, 20, 30, 40}, {0, 120, 240, 360}, 480), 0, e.facing);
}

void k15_active(int i, EnemyRecord& e) {
  if (e.mode == 0) {
    k15_watch_cell(e);
    if (++e.timer >= k15.cycle) e.timer = 0;
    e.facing = mx + 35 < ex(e) + k15.cell.w / 2 ? 0 : 1;
    if (in_window(e, -220, 340)) {
      e.mode = k15_shooting;
      e.timer = 0;
    }
  } else if (e.mode == k15_shooting) {
    const int t = e.timer;
    const int sheet = enemy_images[e.type];
    const CellSize c = k15.cell;
    if (t <= k15.draw) {
      draw(e, c, 0, c.h, e.facing);
      enemy_detail::draw_cell(ex(e) + (e.facing == 0 ? -20 : 55), ey(e) + 25, 365, 214, 90, 43, sheet, e.facing);
    } else if (t <= k15.aim) {
      draw(e, c, c.w, c.h, e.facing);
      enemy_detail::draw_cell(ex(e) + (e.facing == 0 ? -35 : 30), ey(e) + 50, 364, 162, 126, 15, sheet, e.facing);
    } else {
      draw(e, c, 2 * c.w, c.h, e.facing);
    }
    if (t == k15.loose) spawn_hazard(hazard_arrow, e.facing, e.facing == 0 ? e.x - 35 : e.x + 60, e.y + 50, 1);
    if (++e.timer >= k15.shot_end) {
      e.timer = 0;
      e.mode = k15_resting;
    }
  } else {
    k15_watch_cell(e);
    if (++e.timer >= k15.cycle) {
      e.timer = 0;
      e.mode = k15_watching;
    }
  }
  check_enemy_contact(i);
}

void k15_dying(EnemyRecord& e) {
  // Two rows of five cells of seven frames, then the last cell fades by 4; it groans at frame 30.
  constexpr int first_row_end = 35, second_row_end = 63, fade = 4, groan = 30;
  const int t = e.timer;
  const CellSize c = k15.cell;
  if (t <= first_row_end) {
    draw(e, c, cell_by(t, {7, 14, 21, 28}, {0, 120, 240, 360}, 480), 2 * c.h, e.facing);
  } else if (t <= second_row_end) {
    draw(e, c, cell_by(t, {42, 49, 56}, {0, 120, 240}, 360), 3 * c.h, e.facing);
  } else {
    draw_alpha(e, e.alpha, c, 4 * c.w, 3 * c.h, e.facing);
    e.alpha -= fade;
  }
  ++e.timer;
  if (e.alpha <= fade) e.state = enemy_defeated;
  if (e.timer == groan) play_se(se_mb_rt);
}

}  // namespace

void armoured_walker(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k13_active(i, e);
  } else if (e.state == enemy_dying) {
    constexpr int frames_per_cell = 7;
    const CellSize c = k13.cell;
    if (e.timer <= k13.dying_fall) {
      draw(e, c, c.w * (e.timer / frames_per_cell), 2 * c.h, e.facing);
    } else {
      draw(e, c, 5 * c.w, c.h, e.facing);
    }
    if (++e.timer >= k13.dying_frames) e.state = enemy_defeated;
  }
  // In every state (dying, defeated, even freed): far from the hero it goes home with full HP.
  if (dist_x(e) > park_near_x || dist_y(e) > park_near_y) {
    e.state = enemy_defeated;
    reset_enemy(i);
  }
}

void hanging_shooter(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k14_active(i, e);
  } else if (e.state == enemy_dying) {
    k14_dying(e);
  }
}

void arm_shooter(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k15_active(i, e);
  } else if (e.state == enemy_dying) {
    k15_dying(e);
  } else if (e.state == enemy_free) {
    return;  // a freed record is out of play
  }
  // Gravity in every state the record is in play, parked too.
  e.y += e.fall;
  ++e.fall;
  if (body_obstacle(e) >= 0) e.fall = 0;
}

}  // namespace enemy_kinds

// Enemy kinds 7 to 9: the floor leaper, the thrower with its held item and the caster.
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/enemy/enemy_contact.h"
#include "game/enemy/enemy_kinds.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"

namespace enemy_kinds {

namespace {

// The leaper crouches in a cycle of 80 frames (then 130), and leaps along its floor while the hero stands on it
// (36..46 pixels above the leaper), turning after `param` leaps.
struct LeaperTuning {
  CellSize cell;
  int crouch, short_cycle, long_cycle, speed, floor_near, floor_far, floor_far_landing, dying_still;
};
constexpr LeaperTuning k7{{70, 70}, 50, 80, 130, 4, 36, 46, 44, 29};

// The thrower holds its item in four 12-frame steps and throws a fire drop every 100 frames at a hero within 300.
constexpr CellSize held_item_cell{40, 40};
struct ThrowerTuning {
  CellSize cell;
  int step, cycle, pace, reload, sight_x, sight_y, fade_from, fade, gone;
};
constexpr ThrowerTuning k8{{60, 80}, 12, 48, 150, 100, 300, 480, 61, 5, 10};

// The caster: a 40-frame stand; after 50 frames it casts a ghost fire at a hero within 350 (param 1) or drifts
// toward one within 550 casting every 200 frames.
struct CasterTuning {
  CellSize cell;
  int cycle, ready, sight, far_sight, cast, rest_cycle, rest, drift, drift_cast, step_wrap;
};
constexpr CasterTuning k9{{100, 150}, 40, 51, 350, 550, 60, 30, 160, 200, 150, 30000};
enum CasterMode : int { caster_standing, caster_casting, caster_resting, caster_drifting };

// Kind 9's standing cycle; advances the timer.
void caster_stand(EnemyRecord& e) {
  draw(e, k9.cell, cell_by(e.timer, {9, 19, 29}, {0, 100, 200}, 100), 0, e.facing);
  if (++e.timer >= k9.cycle) e.timer = 0;
}

}  // namespace

void leaper(int i, EnemyRecord& e) {
  const int w = k7.cell.w;
  e.toggle ^= 1;
  if (e.state == enemy_active) {
    if (e.mode == 0) {
      e.y += e.fall;
      // Crouched for 50 frames (100 in the long cycle), then a ten-frame spring (the long cycle's a longer one).
      constexpr int spring_cell = 5;
      if (e.timer <= k7.crouch * (e.counter + 1)) {
        draw(e, k7.cell, 0, 0, e.facing);
      } else if (e.counter == 0) {
        if (e.timer <= 59) draw(e, k7.cell, spring_cell * w, k7.cell.h, e.facing);
        else draw(e, k7.cell, w, 0, e.facing);
      } else {
        if (e.timer <= 114) draw(e, k7.cell, spring_cell * w, k7.cell.h, e.facing);
        else draw(e, k7.cell, w, 0, e.facing);
      }
      ++e.timer;
      if (e.counter == 0) ++e.fall;  // gravity pulls only in the short cycle
      if (e.counter == 0 && e.timer >= k7.short_cycle) {
        e.timer = 0;
        e.counter = 1;
      } else if (e.counter == 1 && e.timer >= k7.long_cycle) {
        e.timer = 0;
        e.counter = 0;
      }
      if (dist_y(e) >= k7.floor_near && dist_y(e) <= k7.floor_far) e.mode = 1;
    } else {
      if (e.fall != 0) e.x += e.facing == 1 ? k7.speed : -k7.speed;
      if (e.toggle == 1) {
        e.y -= e.jump_power;
        ++e.fall;
        e.y += e.fall;
      }
      if (e.timer == 2) ++e.counter2;
      draw(e, k7.cell, cell_by(e.timer, {4, 9, 14, 19, 24, 29}, {0, 70, 140, 210, 280, 210}, 140), 0, e.facing);
      ++e.timer;
    }
    if (feet_obstacle(e) >= 0) {
      e.fall = 0;
      if (e.mode == 1) {
        e.timer = 0;
        if (dist_y(e) < k7.floor_near || dist_y(e) > k7.floor_far_landing) {
          e.mode = 0;
        } else if (e.counter2 == e.param) {
          e.facing ^= 1;
          e.counter2 = 0;
        }
      }
    }
    if (dist_x(e) > park_near_x || dist_y(e) > park_near_y) {
      park_and_reset(i, e);
    } else {
      check_enemy_contact(i);
    }
  } else if (e.state == enemy_dying) {
    constexpr int second_hero_cell = 18;
    const int last = (hero == 1 && e.timer >= second_hero_cell) ? 4 * w : 3 * w;
    draw_alpha(e, e.alpha, k7.cell, cell_by(e.timer, {4, 9, 14}, {0, 70, 140}, last), k7.cell.h, e.facing);
    if (e.toggle == 1) {
      ++e.fall;
      ++e.timer;
    }
    if (obstacle(e, 27, 63, 27, 59) >= 0) e.fall = 0;
    e.y += e.fall;
    if (e.timer > k7.dying_still) e.alpha -= 2;
    if (e.alpha <= 1) {
      e.state = enemy_defeated;
      e.facing = 0;
    }
  }
}

void thrower(int i, EnemyRecord& e) {
  const int w = k8.cell.w, h = k8.cell.h;
  if (e.state == enemy_active) {
    const int phase = e.timer / k8.step;  // 0..3
    constexpr int last_phase = 3;
    draw(e, k8.cell, phase == last_phase ? w : w * phase, 0, e.facing, 0, phase == last_phase ? -1 : 0);
    if (e.param == 2) {
      e.x += e.mode == 0 ? -1 : 1;
      if (++e.vx > k8.pace) {
        e.vx = 0;
        e.facing = e.mode == 0 ? 1 : 0;
        e.mode ^= 1;
      }
    }
    // The held item leans with the steps, on the side the thrower faces.
    constexpr int lean[4] = {0, 1, 2, 1};
    constexpr int item_x = 180, item_dy = 20, item_left = -30, item_right = 50;
    if (e.facing == 0) {
      draw(e, held_item_cell, item_x, h, 0, item_left + lean[phase], item_dy - lean[phase]);
    } else {
      draw(e, held_item_cell, item_x, h, 1, item_right - lean[phase], item_dy - lean[phase]);
    }
    if (++e.timer >= k8.cycle) e.timer = 0;
    if (e.counter < k8.reload) ++e.counter;
    if (e.counter == k8.reload && sight_x(e, 75) < k8.sight_x && dist_y(e) < k8.sight_y) {
      spawn_hazard(hazard_fire_drop, e.facing, e.facing == 0 ? e.x - 30 : e.x + w, e.y + 20, 1);
      e.counter = 0;
    }
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    const int cx = cell_by(e.timer, {19, 39}, {0, 60}, 120);
    if (e.timer >= k8.fade_from) {
      e.y += 1;
      draw_alpha(e, e.alpha, k8.cell, cx, h, e.facing);  // at alpha as it was before this frame's step
      e.alpha -= k8.fade;
    } else {
      draw(e, k8.cell, cx, h, e.facing);
    }
    ++e.timer;
    if (e.alpha < k8.gone) e.state = enemy_defeated;
  }
}

void caster(int i, EnemyRecord& e) {
  const int w = k9.cell.w;
  if (e.state == enemy_active) {
    switch (e.mode) {
      case caster_standing:
        caster_stand(e);
        if (++e.step > k9.step_wrap) e.step = 0;
        e.facing = mx + hero_mid_x < ex(e) + 80 ? 0 : 1;
        if (e.step >= k9.ready) {
          if (e.param == 1) {
            if (sight_x(e, 75) < k9.sight && dist_y(e) < k9.sight) {
              e.mode = caster_casting;
              e.timer = 0;
            }
          } else if (sight_x(e, 75) < k9.far_sight && dist_y(e) < k9.sight) {
            e.mode = caster_drifting;
            e.timer = 0;
            e.step = 0;
          }
        }
        break;
      case caster_casting:
        draw(e, k9.cell, cell_by(e.timer, {9, 19, 29}, {300, 400, 500}, 600), 0, e.facing);
        if (++e.timer >= k9.cast) {
          e.timer = 0;
          e.mode = caster_resting;
          e.step = 0;
          spawn_hazard(hazard_ghost_fire, e.facing, e.x + 20, e.y + 50, 1);
        }
        break;
      case caster_resting:
        draw(e, k9.cell, cell_by(e.timer, {9, 19}, {0, 100}, 200), 2 * k9.cell.h, e.facing);
        if (++e.timer >= k9.rest_cycle) e.timer = 0;
        if (++e.step >= k9.rest) {
          e.mode = caster_standing;
          e.timer = 0;
          e.step = 0;
        }
        break;
      case caster_drifting: {
        // It bobs a pixel every five steps (up for the first half of the cycle) and drifts a pixel every other frame.
        constexpr int bob_every = 5, far = 500;
        caster_stand(e);
        if (++e.step >= k9.drift) e.step = 0;
        if (e.step == k9.drift_cast) spawn_hazard(hazard_ghost_fire, e.facing, e.x + 20, e.y + 50, 2);
        if (e.step % bob_every == 0) e.y += e.step < k9.drift / 2 ? -1 : 1;
        if (e.timer % 2 == 0) e.x += e.facing == 1 ? 1 : -1;
        if (dist_x(e) > far || dist_y(e) > far) {
          park_and_reset(i, e);
          return;
        }
        break;
      }
      default: break;
    }
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    constexpr int frames_per_cell = 8, dying_frames = 48;
    draw(e, k9.cell, w * (e.timer / frames_per_cell), k9.cell.h, e.facing);
    if (++e.timer >= dying_frames) e.state = enemy_defeated;
  }
}

}  // namespace enemy_kinds

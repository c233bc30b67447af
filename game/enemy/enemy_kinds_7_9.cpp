// Enemy kinds 7 to 9: the floor leaper, the thrower with its held item and the caster.
#include "game/enemy/enemy_kinds.h"
#include "game/player/player_globals.h"
#include "game/game_constants.h"

namespace enemy_kinds {

namespace {

// The leaper crouches in a cycle of 80 frames (then 130), and leaps along its floor while the hero stands on it
// (36..46 pixels above the leaper), turning after `param` leaps.
constexpr CellSize leaper_cell{70, 70};
constexpr int leaper_crouch = 50, leaper_short_cycle = 80, leaper_long_cycle = 130, leaper_speed = 4;
constexpr int leaper_floor_near = 36, leaper_floor_far = 46, leaper_floor_far_landing = 44, leaper_dying_still = 29;

// The thrower holds its item in four 12-frame steps and throws a fire drop every 100 frames at a hero within 300.
constexpr CellSize thrower_cell{60, 80};
constexpr CellSize held_item_cell{40, 40};
constexpr int thrower_step = 12, thrower_cycle = 48, thrower_pace = 150, thrower_reload = 100;
constexpr int thrower_sight_x = 300, thrower_sight_y = 480, thrower_fade_from = 61, thrower_fade = 5, thrower_gone = 10;

// The caster: a 40-frame stand; after 50 frames it casts a ghost fire at a hero within 350 (param 1) or drifts
// toward one within 550 casting every 200 frames.
constexpr CellSize caster_cell{100, 150};
constexpr int caster_cycle = 40, caster_ready = 51, caster_sight = 350, caster_far_sight = 550;
constexpr int caster_cast = 60, caster_rest_cycle = 30, caster_rest = 160, caster_drift = 200, caster_drift_cast = 150;
constexpr int caster_step_wrap = 30000;
enum CasterMode : int { caster_standing, caster_casting, caster_resting, caster_drifting };

// Kind 9's standing cycle; advances the timer.
void caster_stand(EnemyRecord& e) {
  draw(e, caster_cell, cell_by(e.timer, {9, 19, 29}, {0, 100, 200}, 100), 0, e.facing);
  if (++e.timer >= caster_cycle) e.timer = 0;
}

}  // namespace

void leaper(int i, EnemyRecord& e) {
  const int w = leaper_cell.w;
  e.toggle ^= 1;
  if (e.state == enemy_active) {
    if (e.mode == 0) {
      e.y += e.fall;
      // Crouched for 50 frames (100 in the long cycle), then a ten-frame spring (the long cycle's a longer one).
      constexpr int spring_cell = 5;
      if (e.timer <= leaper_crouch * (e.counter + 1)) {
        draw(e, leaper_cell, 0, 0, e.facing);
      } else if (e.counter == 0) {
        if (e.timer <= 59) draw(e, leaper_cell, spring_cell * w, leaper_cell.h, e.facing);
        else draw(e, leaper_cell, w, 0, e.facing);
      } else {
        if (e.timer <= 114) draw(e, leaper_cell, spring_cell * w, leaper_cell.h, e.facing);
        else draw(e, leaper_cell, w, 0, e.facing);
      }
      ++e.timer;
      ++e.fall;
      if (e.counter == 0 && e.timer >= leaper_short_cycle) {
        e.timer = 0;
        e.counter = 1;
      } else if (e.counter == 1 && e.timer >= leaper_long_cycle) {
        e.timer = 0;
        e.counter = 0;
      }
      if (dist_y(e) >= leaper_floor_near && dist_y(e) <= leaper_floor_far) e.mode = 1;
    } else {
      if (e.fall != 0) e.x += e.facing == 1 ? leaper_speed : -leaper_speed;
      if (e.toggle == 1) {
        e.y -= e.jump_power;
        ++e.fall;
        e.y += e.fall;
      }
      if (e.timer == 2) ++e.counter2;
      draw(e, leaper_cell, cell_by(e.timer, {4, 9, 14, 19, 24, 29}, {0, 70, 140, 210, 280, 210}, 140), 0, e.facing);
      ++e.timer;
    }
    if (obstacle(e, 27, 63, 27, 58) >= 0) {
      e.fall = 0;
      if (e.mode == 1) {
        e.timer = 0;
        if (dist_y(e) < leaper_floor_near || dist_y(e) > leaper_floor_far_landing) {
          e.mode = 0;
        } else if (e.counter2 == e.param) {
          e.facing ^= 1;
          e.counter2 = 0;
        }
      }
    }
    constexpr int far_x = 800, far_y = 600;
    if (dist_x(e) > far_x || dist_y(e) > far_y) {
      park_and_reset(i, e);
    } else {
      check_enemy_contact(i);
    }
  } else if (e.state == enemy_dying) {
    constexpr int second_hero_cell = 18;
    const int last = (hero == 1 && e.timer >= second_hero_cell) ? 4 * w : 3 * w;
    draw_alpha(e, e.alpha, leaper_cell, cell_by(e.timer, {4, 9, 14}, {0, 70, 140}, last), leaper_cell.h, e.facing);
    if (e.toggle == 1) {
      ++e.fall;
      ++e.timer;
    }
    if (obstacle(e, 27, 63, 27, 59) >= 0) e.fall = 0;
    e.y += e.fall;
    if (e.timer > leaper_dying_still) e.alpha -= 2;
    if (e.alpha <= 1) {
      e.state = enemy_defeated;
      e.facing = 0;
    }
  }
}

void thrower(int i, EnemyRecord& e) {
  const int w = thrower_cell.w, h = thrower_cell.h;
  if (e.state == enemy_active) {
    const int phase = e.timer / thrower_step;  // 0..3
    constexpr int last_phase = 3;
    draw(e, thrower_cell, phase == last_phase ? w : w * phase, 0, e.facing, 0, phase == last_phase ? -1 : 0);
    if (e.param == 2) {
      e.x += e.mode == 0 ? -1 : 1;
      if (++e.vx > thrower_pace) {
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
    if (++e.timer >= thrower_cycle) e.timer = 0;
    if (e.counter < thrower_reload) ++e.counter;
    if (e.counter == thrower_reload && sight_x(e, 75) < thrower_sight_x && dist_y(e) < thrower_sight_y) {
      spawn_hazard(hazard_fire_drop, e.facing, e.facing == 0 ? e.x - 30 : e.x + w, e.y + 20, 1);
      e.counter = 0;
    }
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    const int cx = cell_by(e.timer, {19, 39}, {0, 60}, 120);
    if (e.timer >= thrower_fade_from) {
      e.y += 1;
      draw_alpha(e, e.alpha, thrower_cell, cx, h, e.facing);  // at alpha as it was before this frame's step
      e.alpha -= thrower_fade;
    } else {
      draw(e, thrower_cell, cx, h, e.facing);
    }
    ++e.timer;
    if (e.alpha < thrower_gone) e.state = enemy_defeated;
  }
}

void caster(int i, EnemyRecord& e) {
  const int w = caster_cell.w;
  if (e.state == enemy_active) {
    switch (e.mode) {
      case caster_standing:
        caster_stand(e);
        if (++e.step > caster_step_wrap) e.step = 0;
        e.facing = mx + 30 < ex(e) + 80 ? 0 : 1;
        if (e.step >= caster_ready) {
          if (e.param == 1) {
            if (sight_x(e, 75) < caster_sight && dist_y(e) < caster_sight) {
              e.mode = caster_casting;
              e.timer = 0;
            }
          } else if (sight_x(e, 75) < caster_far_sight && dist_y(e) < caster_sight) {
            e.mode = caster_drifting;
            e.timer = 0;
            e.step = 0;
          }
        }
        break;
      case caster_casting:
        draw(e, caster_cell, cell_by(e.timer, {9, 19, 29}, {300, 400, 500}, 600), 0, e.facing);
        if (++e.timer >= caster_cast) {
          e.timer = 0;
          e.mode = caster_resting;
          e.step = 0;
          spawn_hazard(hazard_ghost_fire, e.facing, e.x + 20, e.y + 50, 1);
        }
        break;
      case caster_resting:
        draw(e, caster_cell, cell_by(e.timer, {9, 19}, {0, 100}, 200), 2 * caster_cell.h, e.facing);
        if (++e.timer >= caster_rest_cycle) e.timer = 0;
        if (++e.step >= caster_rest) {
          e.mode = caster_standing;
          e.timer = 0;
          e.step = 0;
        }
        break;
      case caster_drifting: {
        // It bobs a pixel every five steps (up for the first half of the cycle) and drifts a pixel every other frame.
        constexpr int bob_every = 5, far = 500;
        caster_stand(e);
        if (++e.step >= caster_drift) e.step = 0;
        if (e.step == caster_drift_cast) spawn_hazard(hazard_ghost_fire, e.facing, e.x + 20, e.y + 50, 2);
        if (e.step % bob_every == 0) e.y += e.step < caster_drift / 2 ? -1 : 1;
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
    draw(e, caster_cell, w * (e.timer / frames_per_cell), caster_cell.h, e.facing);
    if (++e.timer >= dying_frames) e.state = enemy_defeated;
  }
}

}  // namespace enemy_kinds

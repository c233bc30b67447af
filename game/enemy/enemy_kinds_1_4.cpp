// Enemy kinds 1 to 4: the hopper, the waking flyer, the jumper that throws and the heavy walker.
#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_contact.h"
#include "game/enemy/enemy_kinds.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"

namespace enemy_kinds {

namespace {

// Gravity of the falling kinds: fall is added every frame and grows on alternate frames.
void fall_step(EnemyRecord& e) {
  e.y += e.fall;
  if (e.toggle == 1) ++e.fall;
  e.toggle ^= 1;
}

// The hopper: 90 x 60 cells; it stands, hops left ten times, stands, hops right ten times, stands again.
struct HopperTuning {
  CellSize cell;
  int cycle, hop_left, hop_right, rest_end, hops, rise, dying_frames;
};
constexpr HopperTuning k1{{90, 60}, 32, 100, 301, 399, 10, 25, 70};

// The jumper: 100 x 67 cells, a 32-frame walk; it wakes within 350 x 250, and throws stones in a 131-step spell.
struct JumperTuning {
  CellSize cell;
  int cycle, wake_x, near, throw_step, turn_step, spell_end, dying_frames;
};
constexpr JumperTuning k3{{100, 67}, 32, 350, 250, 70, 30, 131, 80};

// The heavy walker: 120 x 180 cells, a 40-frame walk; it wakes within 350 and casts a magic circle.
struct HeavyTuning {
  CellSize cell;
  int cycle, wake_x, bob_cycle, cast_ready, cast_frame, cast_end, dying_frames;
};
constexpr HeavyTuning k4{{120, 180}, 40, 350, 200, 40, 45, 84, 50};

// Parked once this far across from the hero: the kinds that leave the view, the others at the far range.
constexpr int view_far_x = screen_w;

int walk_cell(int timer) { return cell_by(timer, {7, 15, 23}, {0, 100, 200}, 100); }

// Kind 1: one hop frame toward `dir` (-1 left, +1 right).
void hop(EnemyRecord& e, int dir) {
  e.x += dir;
  if (e.toggle == 0) {
    e.y += e.fall - e.jump_power;
    ++e.fall;
  }
  draw(e, k1.cell, e.y < e.home_y - k1.rise ? 90 : 270, 0, dir > 0 ? 1 : 0);
  if (e.y > e.local_y) {
    ++e.counter;
    e.fall = 0;
  }
}

void hopper_stand(EnemyRecord& e, int mirror) {
  draw(e, k1.cell, cell_by(e.timer, {7, 15, 23}, {0, 90, 180}, 90), 0, mirror);
  ++e.step;
}

}  // namespace

void hopper(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    e.toggle ^= 1;
    if (e.step >= 0 && e.step < k1.hop_left) hopper_stand(e, 0);
    if (e.step == k1.hop_left) {
      hop(e, -1);
      if (e.counter >= k1.hops) e.step = k1.hop_left + 1;
    }
    if (e.step > k1.hop_left && e.step < k1.hop_right) hopper_stand(e, 0);
    if (e.step == k1.hop_right) {
      hop(e, 1);
      if (e.counter >= 2 * k1.hops) e.step = k1.hop_right + 1;
    }
    if (e.step > k1.hop_right && e.step <= k1.rest_end) {
      hopper_stand(e, 1);
      if (e.step > k1.rest_end) e.step = e.counter = e.fall = 0;
    }
    if (++e.timer >= k1.cycle) e.timer = 0;
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    // The blend takes alpha as it was before this frame's step.
    if (e.timer < k1.dying_frames) {
      const int cx = cell_by(e.timer, {14, 29}, {360, 450}, 540);
      const int cy = (e.timer >= 30 && e.step <= k1.hop_left + 1) ? 60 : 0;
      draw_alpha(e, e.alpha, k1.cell, cx, cy, 0);
    }
    e.alpha -= 2;
    ++e.timer;
    fade_end(e, 1);
  }
}

// The flyer waits until the hero is near, then flies at its speed (param) dropping three drops a pass; a param of
// 10 or more makes it rise by param % 10 instead.
void flyer(int i, EnemyRecord& e) {
  constexpr CellSize cell_size{30, 30};
  constexpr int cycle = 10, rising = 10, wake_x = 450, wake_y = 250, drop_x = 300, drop_gap = 30, pass = 200;
  constexpr int dying_fade = 7, gone_alpha = 8, off_top = -200;
  const int cell = e.timer < cycle / 2 ? 0 : cell_size.w;
  if (e.state == enemy_active) {
    if (++e.timer >= cycle) e.timer = 0;
    if (e.param >= rising) {
      e.y -= e.param % rising;
      draw(e, cell_size, cell, 0, 0);
      check_enemy_contact(i);
      if (ex(e) < off_top) e.state = enemy_free;
      return;
    }
    if (e.mode == 0) {
      if (dist_x(e) < wake_x && dist_y(e) < wake_y) {
        e.mode = 1;
        e.facing = ex(e) <= mx ? 1 : 0;
      }
      return;
    }
    e.x += e.facing == 1 ? e.param : -e.param;
    draw(e, cell_size, cell, 0, e.facing);
    if (dist_x(e) < drop_x && e.counter == 0) e.counter = 1;
    if (e.counter == 1) {
      ++e.step;
      if (e.step == drop_gap || e.step == 2 * drop_gap || e.step == 3 * drop_gap) {
        spawn_hazard(hazard_drop, e.facing, e.x, e.y + 20, 1);
      }
      if (e.step >= pass) e.step = e.counter = 0;
    }
    if (dist_x(e) > view_far_x) e.state = enemy_defeated;
    if (obstacle(e, 11, 33, 12, 32) >= 0) e.facing ^= 1;
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    e.alpha -= dying_fade;
    draw_alpha(e, e.alpha < 0 ? 0 : e.alpha, cell_size, 2 * cell_size.w, 0, e.facing);
    e.y += e.fall - e.jump_power;
    e.counter ^= 1;
    if (e.counter == 1) ++e.fall;
    if (e.alpha < gone_alpha) e.state = enemy_defeated;
  }
}

void jumper(int i, EnemyRecord& e) {
  auto face_player = [&e] { e.facing = mx <= ex(e) ? 0 : 1; };
  const int h = k3.cell.h;
  if (e.state == enemy_active) {
    switch (e.mode) {
      case 0:
        face_player();
        draw(e, k3.cell, 0, 0, e.facing);
        if (dist_x(e) < k3.wake_x && dist_y(e) < k3.near) e.mode = 1;
        break;
      case 1:
        e.y -= e.jump_power;
        e.x += e.facing == 1 ? 2 : -2;
        draw(e, k3.cell, e.y < e.counter - 30 ? 100 : 300, 0, e.facing);
        break;
      case 2:
        ++e.step;
        if (e.step == k3.turn_step && dist_x(e) < k3.near) {
          e.step = 0;
          e.mode = 0;
          e.counter = e.y;
        }
        face_player();
        draw(e, k3.cell, walk_cell(e.timer), 0, e.facing);
        if (dist_x(e) > 50 && dist_x(e) < 150 && dist_y(e) < k3.near) {
          e.mode = 3;
          e.step = 0;
        }
        break;
      case 3:
        face_player();
        if (e.step <= 40 || (e.step >= 101 && e.step <= 130)) {
          draw(e, k3.cell, walk_cell(e.timer), 0, e.facing);
        } else if (e.step <= 55) {
          draw(e, k3.cell, 300, h, e.facing);
        } else if (e.step <= k3.throw_step) {
          draw(e, k3.cell, 0, 2 * h, e.facing);
        } else if (e.step <= 100) {
          draw(e, k3.cell, 100, 2 * h, e.facing);
        }
        if (e.step == k3.throw_step) {
          if (mx <= ex(e)) {
            spawn_hazard(hazard_stone, 0, e.x + 10, e.y + 20, 1);
          } else {
            spawn_hazard(hazard_stone, 1, e.x + 60, e.y + 20, 1);
          }
        }
        if (++e.step >= k3.spell_end) {
          e.mode = 0;
          e.step = 0;
        }
        break;
      default: break;
    }
    fall_step(e);
    if (++e.timer >= k3.cycle) e.timer = 0;
    if (dist_x(e) > park_far_x || dist_y(e) > park_far_y) e.state = enemy_defeated;
    for (int g = obstacle(e, 32, 68, 22, 54); g >= 0; g = obstacle(e, 32, 68, 22, 54, g + 1)) e.facing ^= 1;
    if (feet_obstacle(e) >= 0) {
      e.fall = 0;
      if (e.mode == 1) {
        e.mode = 2;
        e.timer = 0;
      }
    }
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    if (e.timer < k3.dying_frames) {
      draw_alpha(e, e.alpha, k3.cell, cell_by(e.timer, {14, 29}, {0, 100}, 200), h, e.facing);
    }
    e.alpha -= 2;
    ++e.timer;
    fall_step(e);
    if (obstacle(e, 27, 63, 27, 59) >= 0) e.fall = 0;
    fade_end(e, 1);
  }
}

void heavy_walker(int i, EnemyRecord& e) {
  const int w = k4.cell.w;
  if (e.state == enemy_active) {
    if (e.mode == 0) {
      if (dist_x(e) < k4.wake_x) {
        e.mode = 1;
        e.facing = ex(e) <= mx ? 1 : 0;
      }
    } else if (e.mode == 1) {
      if (++e.timer >= k4.cycle) e.timer = 0;
      draw(e, k4.cell, cell_by(e.timer, {9, 19, 29}, {0, 120, 240}, 120), 0, e.facing);
      // It bobs a pixel every ten steps: up for the first half of the cycle, down for the second.
      if (e.step % 10 == 0) e.y += e.step < k4.bob_cycle / 2 ? -1 : 1;
      if (++e.step >= k4.bob_cycle) e.step = 0;
      if (e.facing == 0) {
        e.x -= 1;
        if (e.counter >= k4.cast_ready && ex(e) - 80 < mx + 35 && mx < ex(e)) {
          e.mode = 2;
          e.timer = 0;
        }
      } else {
        e.x += 1;
        if (e.counter >= k4.cast_ready && ex(e) + w < mx + 35 && mx < ex(e) + 200) {
          e.mode = 2;
          e.timer = 0;
        }
      }
      if (dist_x(e) > view_far_x) e.state = enemy_defeated;
      if (body_obstacle(e) >= 0) e.facing ^= 1;
      if (e.counter < k4.cast_ready) ++e.counter;
    } else if (e.mode == 2) {
      draw(e, k4.cell, cell_by(e.timer, {4, 9, 14, 49, 84}, {0, 120, 240, 360, 0}, 0), k4.cell.h, e.facing);
      if (e.timer == k4.cast_frame) {
        spawn_hazard(hazard_magic_circle, e.facing, e.facing == 1 ? e.x + 60 : e.x - 140, e.y, 1);
      }
      if (++e.timer > k4.cast_end) {
        e.mode = 1;
        e.timer = 0;
        e.counter = 0;
      }
    }
    if (dist_x(e) > park_far_x || dist_y(e) > park_far_y) e.state = enemy_defeated;
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    if (e.timer == 0) e.vy = e.y;
    fall_step(e);
    if (obstacle(e, 27, 63, 27, 190) >= 0) e.fall = 0;
    SetBlendMode(blend_alpha, e.alpha);
    const int sheet = enemy_images[e.type];
    const int h = k4.cell.h;
    auto cell = [&](int y, int cx, int cy) { enemy_detail::draw_cell(ex(e), y, cx, cy, w, h, sheet, e.facing); };
    // Hero 0 sees it crumble in ten five-frame pictures (two rows of six); hero 1 sees its spirit rise from it.
    if (hero == 0) {
      if (e.timer < k4.dying_frames) {
        const int k = e.timer / 5;
        cell(ey(e), k < 6 ? w * k : w * (k - 6), k < 6 ? 2 * h : 3 * h);
      } else {
        cell(ey(e), 4 * w, 3 * h);
      }
    } else {
      cell(ey(e), 4 * w, 0);
      if (e.timer < k4.dying_frames) cell(e.vy + g_y, w * (e.timer / 10), 4 * h);
    }
    SetBlendMode(blend_none, alpha_opaque);
    if (e.timer >= k4.dying_frames) e.alpha -= 2;
    ++e.timer;
    fade_end(e, 1);
  }
}

}  // namespace enemy_kinds

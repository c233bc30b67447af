// The kinds without gravity: the inertia flyer and diver of kind 17, the splitting caster and flyer of kind 24, the
// crawler of kind 21 and the ambusher, spitter and bobber of kind 22.
#include <cmath>

#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_contact.h"
#include "game/enemy/enemy_kinds.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/particles.h"

namespace enemy_kinds {

namespace {

// The flyers' fixed wall box.
constexpr int wall_l = 46, wall_t = 63, wall_r = 63, wall_b = 95;
bool flyer_wall(int x, int y) { return enemy_detail::any_obstacle(x + wall_l, x + wall_r, y + wall_t, y + wall_b); }

// A wall reverses the flyer's facing and its speed; then contact.
void bounce_and_contact(int i, EnemyRecord& e) {
  if (flyer_wall(e.x, e.y)) {
    e.facing ^= 1;
    e.vx = -e.vx;
  }
  check_enemy_contact(i);
}

// ---- Kind 17 -----------------------------------------------------------------------------------------------------
// It wakes within 400 x 350 and gains a pixel of speed (up to 5) every sixth frame toward the hero; a param of 10
// or more makes it dive from the top: down by param % 10 until y 380, then at the hero.
struct K17Tuning {
  CellSize cell;
  int sight_x, sight_y, top_speed, speed_every, far, diving, dive_from, cycle, dying_still, fade;
};
constexpr K17Tuning k17{{50, 50}, 400, 350, 5, 6, 800, 10, 380, 40, 45, 10};

void k17_hover(int i, EnemyRecord& e) {
  if (e.mode == 0) {
    if (sight_x(e, 75) < k17.sight_x && dist_y(e) < k17.sight_y) {
      e.mode = 1;
      e.timer = 0;
    }
  } else {
    const bool left = mx + hero_mid_x < ex(e) + 30;
    if (left && e.vx > -k17.top_speed && e.counter == 0) {
      e.vx -= 1;
    } else if (!left && e.vx < k17.top_speed && e.counter == 0) {
      e.vx += 1;
    }
    e.facing = e.vx < 1 ? 0 : 1;
    if (dist_x(e) > k17.far) {
      e.state = enemy_defeated;
      reset_enemy(i);
    }
  }
  if (++e.counter >= k17.speed_every) e.counter = 0;
  e.x += e.vx;
  bounce_and_contact(i, e);
}

void k17_dive(int i, EnemyRecord& e) {
  if (e.toggle == 0) {
    e.y += e.param % k17.diving;
    if (e.y > k17.dive_from) {
      const int dx = mx - e.x;
      const int dy = my - e.y;
      const int d = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
      const int k = d / 10 > 0 ? d / 10 : 1;  // a player within 10 pixels: aim with a divisor of 1
      e.vx = (2 * dx + 60) / k;
      e.vy = (2 * dy + 60) / k;
      e.facing = mx + hero_mid_x < e.x + 25 ? 0 : 1;
      e.toggle = 1;
    }
  }
  if (e.toggle == 1) {
    e.x += e.vx;
    e.y += e.vy;
  }
  constexpr int gone_left = -250, gone_right = 850, gone_top = -250, gone_bottom = 700;
  if (e.x < gone_left || e.x > gone_right || e.y < gone_top || e.y > gone_bottom) e.state = enemy_free;
  check_enemy_contact(i);
}

// ---- Kind 24 -----------------------------------------------------------------------------------------------------
// Kind 24 casts rising skulls three times a round for five rounds (param 1), or flies at the hero (param 2),
// gaining 2 pixels of speed every sixth frame up to 8 and turning to the hero every 200 pixels.
enum K24Mode : int { k24_waiting, k24_casting, k24_unused, k24_flying };
struct K24Tuning {
  CellSize cell;
  int cycle, rounds, skull_gap, fly_cycle, top_speed, turn_after, speed_every, far, fly_row;
};
constexpr K24Tuning k24{{100, 80}, 40, 5, 10, 24, 8, 200, 6, 800, 320};

void k24_active(int i, EnemyRecord& e) {
  if (e.mode == 0) {
    draw(e, k24.cell, cell_by(e.timer, {9, 19, 29}, {0, 100, 200}, 100), e.param == 1 ? 0 : k24.fly_row, e.facing);
    if (++e.timer >= k24.cycle) e.timer = 0;
    if (in_window(e, -200, 300)) {
      if (e.param == 1) {
        e.mode = k24_casting;
        e.timer = e.step = 0;
      } else if (e.param == 2) {
        e.mode = k24_flying;
        e.timer = e.step = 0;
        e.facing = mx + hero_mid_x < ex(e) + 50 ? 0 : 1;
      }
    }
    check_enemy_contact(i);
  } else if (e.mode == k24_casting) {
    draw(e, k24.cell, cell_by(e.timer, {9, 19, 29}, {300, 400, 500}, 400), 0, e.facing);
    if (++e.timer >= k24.cycle) {
      e.timer = 0;
      ++e.step;
    }
    // Three skulls in the second round's first 30 frames, their params 1, 2 and 3.
    if (e.step == 1 && e.timer % k24.skull_gap == 0 && e.timer > 0 && e.timer < k24.cycle) {
      spawn_hazard(hazard_rising_skull, mx < ex(e) + 30 ? 1 : 0, e.x + 35, e.y, e.timer / k24.skull_gap);
    }
    if (e.step >= k24.rounds) {
      e.mode = k24_waiting;
      e.timer = 0;
    }
    check_enemy_contact(i);
  } else if (e.mode == k24_flying) {
    draw(e, k24.cell, cell_by(e.timer, {5, 11, 17}, {0, 100, 200}, 100), k24.fly_row, e.facing);
    if (++e.timer >= k24.fly_cycle) e.timer = 0;
    if (e.facing == 0 && e.vx > -k24.top_speed && e.counter == 0) e.vx -= 2;
    if (e.facing == 1 && e.vx < k24.top_speed && e.counter == 0) e.vx += 2;
    if (e.flag >= k24.turn_after) {
      e.facing = ex(e) + k24.cell.w / 2 <= mx + hero_mid_x ? 1 : 0;
      e.flag = 0;
    }
    if (dist_x(e) > k24.far) {
      e.state = enemy_defeated;
      reset_enemy(i);
    }
    if (++e.counter >= k24.speed_every) e.counter = 0;
    e.x += e.vx;
    e.flag += abs_i(e.vx);
    bounce_and_contact(i, e);
  }
}

// The caster's two halves slide apart for 16 frames, then fall, each on every other frame with its own speed.
void k24_split(EnemyRecord& e) {
  if (e.timer == 0) {
    e.vx = e.x;
    e.vy = e.y;
    e.fall = 0;
    e.step = 0;
  }
  if (flyer_wall(e.x, e.y)) e.fall = 0;
  if (flyer_wall(e.vx, e.vy)) e.step = 0;
  constexpr int sliding = 16, fade = 5;
  if (e.timer < sliding) {
    ++e.timer;
    e.x -= 2;
    e.vx += 2;
  } else {
    e.alpha -= fade;
    if (e.counter == 0) {
      ++e.fall;
      ++e.step;
      e.y += e.fall;
      e.vy += e.step;
    }
    e.counter ^= 1;
  }
  const CellSize c = k24.cell;
  draw_alpha(e, e.alpha, c, c.w, c.h, e.facing);
  enemy_detail::draw_cell_blend(blend_alpha, e.alpha, e.vx - g_x, e.vy + g_y, 2 * c.w, c.h, c.w, c.h,
                                enemy_images[e.type], e.facing);
  fade_end(e, fade);
}

// ---- Kind 21 -----------------------------------------------------------------------------------------------------
// The crawler crawls at 3 (param 1) or in lunges: from 10 pixels a frame down to 1, then a rest of 20 frames.
struct K21Tuning {
  CellSize cell;
  int speed, lunge, rest, cycle, sight_x, sight_y;
};
constexpr K21Tuning k21{{130, 58}, 3, 10, 20, 30, 300, 400};

void k21_crawl(EnemyRecord& e) {
  if (e.param == 1) {
    e.x += k21.speed * dir(e);
  } else {
    e.vx = k21.lunge - e.step;
    if (e.step == k21.lunge - 1) {
      if (e.counter < k21.rest) {
        ++e.counter;
      } else {
        e.step = 0;
        e.counter = 0;
      }
    } else if (e.toggle == 1) {
      ++e.step;
    }
    e.x += e.vx * dir(e);
  }
  e.toggle ^= 1;
  if (++e.timer >= k21.cycle) e.timer = 0;
  if (box_obstacle(e, 30, 15, 100, 40) >= 0) {
    e.facing ^= 1;
    e.x += k21.speed * dir(e);
  }
}

// ---- Kind 22 -----------------------------------------------------------------------------------------------------
// Kind 22 rises from its line: the ambusher when the hero comes within 100 and for 80 frames, the spitter every
// 100 frames spitting a drifting fire drop, the bobber on a sine.
struct K22Tuning {
  CellSize cell;
  int cycle, ambush_x, ambush_rest, spit_every, hear_x, spit_frame, spit_end, bob_cycle, bob_wave, bob_height;
};
constexpr K22Tuning k22{{60, 80}, 20, 100, 80, 100, 400, 40, 70, 16, 180, 4};
constexpr int k22_rise_x = 5 * 60, k22_fall_x = 6 * 60;

// Rising from the line: up by the jump power less the fall, which grows every other frame.
void k22_rise(EnemyRecord& e, int mirror) {
  e.y -= e.jump_power;
  e.y += e.fall;
  draw(e, k22.cell, e.timer <= k22.cycle / 2 ? k22_rise_x : k22_fall_x, 0, mirror);
  if (e.toggle == 1) ++e.fall;
  e.toggle ^= 1;
  if (++e.timer >= k22.cycle) e.timer = 0;
}

void k22_ambush(EnemyRecord& e) {
  if (e.mode == 0) {
    if (dist_x(e) < k22.ambush_x) {
      e.facing = mx + hero_mid_x < ex(e) + 30 ? 0 : 1;
      e.mode = 1;
      play_se(se_mb_e05);
    }
  } else if (e.mode == 1) {
    k22_rise(e, 0);
    if (e.y >= e.home_y) {
      e.mode = 2;
      e.step = 0;
    }
  } else if (++e.step >= k22.ambush_rest) {
    e.mode = 0;
    e.fall = 0;
    e.y = e.home_y;
  }
}

void k22_spit(EnemyRecord& e) {
  switch (e.mode) {
    case 0:
      if (++e.step >= k22.spit_every) {
        e.facing = mx + hero_mid_x < ex(e) + 30 ? 0 : 1;
        e.step = 0;
        e.mode = 1;
        if (dist_x(e) < k22.hear_x) play_se(se_mb_e05);
      }
      break;
    case 1:
      k22_rise(e, e.facing);
      if (e.fall >= e.jump_power) {
        e.mode = 2;
        e.step = 0;
      }
      break;
    case 2:
      draw(e, k22.cell, cell_by(e.step, {4, 9, 14, 19, 24, 39}, {0, 60, 0, 60, 120, 180}, 240), 0, e.facing);
      ++e.step;
      if (e.step == k22.spit_frame) spawn_hazard(hazard_fire_drop_drifting, e.facing, e.x, e.y + 20, 1);
      if (e.step == k22.spit_end) {
        e.step = 0;
        e.mode = 3;
        e.fall = 0;
      }
      break;
    default:
      e.y += e.fall;
      draw(e, k22.cell, e.timer < k22.cycle / 2 ? k22_rise_x : k22_fall_x, 0, e.facing);
      if (++e.timer >= k22.cycle) e.timer = 0;
      if (e.toggle == 1) {
        e.toggle = 0;
        ++e.fall;
      } else {
        e.toggle = 1;
      }
      if (e.y > e.home_y) {
        e.mode = 0;
        e.step = 0;
        e.fall = 0;
      }
      break;
  }
}

void k22_bob(EnemyRecord& e) {
  draw(e, k22.cell, e.step < k22.bob_cycle / 2 ? 0 : k22.cell.w, 0, e.facing);
  if (++e.step >= k22.bob_cycle) e.step = 0;
  if (++e.timer >= k22.bob_wave) e.timer = 0;
  e.y += k22.bob_height * enemy_detail::sin_deg(2 * e.timer) / 1000;
  e.facing = ex(e) + 30 <= mx + hero_mid_x ? 1 : 0;
}

}  // namespace

void inertia_flyer(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    draw(e, k17.cell, cell_by(e.timer, {10, 20, 30}, {0, 50, 100}, 50), 0, e.facing);
    if (++e.timer >= k17.cycle) e.timer = 0;
    if (e.param < k17.diving) {
      k17_hover(i, e);
    } else {
      k17_dive(i, e);
    }
  } else if (e.state == enemy_dying) {
    const int cx = cell_by(e.timer, {10, 20, 30}, {150, 200, 250});
    if (cx >= 0) draw_alpha(e, e.alpha, k17.cell, cx, 0, e.facing);
    if (++e.timer > k17.dying_still) e.alpha -= k17.fade;
    fade_end(e, k17.fade);
  }
}

void splitting_caster(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k24_active(i, e);
  } else if (e.state == enemy_dying) {
    if (e.param == 1) {
      k24_split(e);
    } else {
      spawn_particle_group(debris_splitting_caster, e.x, e.y, e.facing);
      e.state = enemy_defeated;
    }
  }
}

void crawler(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    draw(e, k21.cell, cell_by(e.timer, {10, 20}, {0, 130}, 260), 0, e.facing);
    if (e.mode == 0) {
      if (dist_x(e) < k21.sight_x && dist_y(e) < k21.sight_y) {
        e.mode = 1;
        e.facing = ex(e) + k21.cell.w / 2 <= mx + hero_mid_x ? 1 : 0;
      }
    } else {
      k21_crawl(e);
    }
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    // Two rows of four five-frame cells, then it rises and fades by 10.
    constexpr int half = 20, fall = 40, fade = 10;
    const int t = e.timer;
    const int column = t <= half ? cell_by(t, {5, 10, 15}, {0, 1, 2}, 3) : cell_by(t, {25, 30, 35}, {0, 1, 2}, 3);
    draw_alpha(e, e.alpha, k21.cell, k21.cell.w * column, t <= half ? k21.cell.h : 2 * k21.cell.h, e.facing);
    if (++e.timer >= fall) {
      e.y -= 1;
      if (e.alpha <= fade) {
        e.alpha = 0;
        e.state = enemy_defeated;
      } else {
        e.alpha -= fade;
      }
    }
  }
}

void ambusher(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    if (e.param == 1) {
      k22_ambush(e);
    } else if (e.param == 2) {
      k22_spit(e);
    } else if (e.param == 3) {
      k22_bob(e);
    }
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    constexpr int sound = 45, dying_frames = 50;
    const int cx = cell_by(e.timer, {6, 13, 20, 27, 34, 41, 48}, {0, 60, 0, 60, 120, 180, 240});
    if (cx >= 0) draw(e, k22.cell, cx, k22.cell.h, 0);
    ++e.timer;
    if (e.timer == sound) play_se(se_mb_e06);
    if (e.timer >= dying_frames) e.state = enemy_defeated;
  }
}

}  // namespace enemy_kinds

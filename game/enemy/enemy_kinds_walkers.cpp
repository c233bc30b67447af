// The heavy walkers on solid ground: the patrolling melee walkers of kinds 16, 20 and 23, the scripted heavy walker
// of kind 18 that also acts in a story scene, and the leaping slammer of kind 19.
#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/hero_facing.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_contact.h"
#include "game/enemy/enemy_kinds.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"

namespace enemy_kinds {

namespace {

// The common fade of a dying walker: alpha down by 4 until it is below 5.
constexpr int fade_step = 4, faded = 5;

// facing 0 when the player stands left of the record's point c, else 1.
void face(EnemyRecord& e, int c) { e.facing = mx + 35 < ex(e) + c ? 0 : 1; }
void gravity(EnemyRecord& e) {
  e.y += e.fall;
  ++e.fall;
}
// Far from the player: parked at once, and back home with full HP when `reset`.
bool too_far(int i, EnemyRecord& e, int across, int down, bool reset) {
  if (dist_x(e) <= across && dist_y(e) <= down) return false;
  e.state = enemy_defeated;
  if (reset) reset_enemy(i);
  return true;
}

// ---- Kind 16 -----------------------------------------------------------------------------------------------------
struct K16Tuning {
  CellSize cell, swing_cell;
  int cycle, speed, turn_after, swing, swing_end;
};
constexpr K16Tuning k16{{120, 150}, {180, 150}, 42, 3, 150, 30, 80};

void k16_walk_cell(EnemyRecord& e, int row) {
  draw(e, k16.cell, cell_by(e.timer, {7, 14, 21, 28, 35}, {0, 120, 240, 360, 480}, 600), row, e.facing);
  if (++e.timer >= k16.cycle) e.timer = 0;
}

void k16_active(EnemyRecord& e) {
  if (e.mode == 0) {
    k16_walk_cell(e, 0);
    const bool seen = e.param == 1 ? in_window(e, -220, 340) : in_window(e, -70, 190);
    if (seen) {
      face(e, 60);
      e.timer = 0;
      e.mode = e.param == 1 ? 1 : 2;
    }
  } else if (e.mode == 1) {
    k16_walk_cell(e, k16.cell.h);
    e.x += k16.speed * dir(e);
    e.vx += k16.speed;
    if (e.vx > k16.turn_after) {
      e.vx = 0;
      if (in_window(e, -220, 340)) {
        e.facing = ex(e) + 80 <= mx + 35 ? 1 : 0;
      } else {
        e.mode = 0;
      }
    }
    if (in_window(e, -70, 190)) {
      e.mode = 2;
      e.timer = 0;
    }
    if (box_obstacle(e, 20, 70, 100, 100) >= 0) e.facing ^= 1;
  } else if (e.mode == 2) {
    const int t = e.timer;
    if (t <= k16.swing) {
      draw(e, k16.cell, t <= 10 ? 720 : 840, k16.cell.h, e.facing);
    } else {
      const int cx = cell_by(t, {38, 46, 54, 62}, {0, 180, 360, 540}, 720);
      const int o = e.facing == 0 ? -90 : 35;
      draw(e, k16.swing_cell, cx, 3 * k16.cell.h, e.facing, o);
      draw(e, k16.swing_cell, cx, 2 * k16.cell.h, e.facing, o);
    }
    ++e.timer;
    if (e.timer == k16.swing) {
      play_se(se_mb_e04);
      spawn_hazard(hazard_hidden_box_3, e.facing, e.facing == 1 ? e.x + 103 : e.x - 60, e.y + 100, 1);
    }
    if (e.timer == k16.swing_end) {
      e.timer = 0;
      e.mode = 1;
      e.facing = ex(e) + 60 <= mx + 35 ? 1 : 0;
    }
  }
}

// ---- Kind 20 -----------------------------------------------------------------------------------------------------
struct K20Tuning {
  CellSize cell, swing_cell;
  int cycle, run_cycle, speed, turn_after, strike, strike_end, dying_frames;
};
constexpr K20Tuning k20{{100, 150}, {180, 150}, 40, 64, 6, 150, 16, 50, 120};

int k20_walk_x(int t) {
  return cell_by(t, {8, 16, 24, 32, 40, 48, 56, 63}, {0, 100, 200, 300, 400, 500, 600, 700}, 800);
}

void k20_active(EnemyRecord& e) {
  if (e.mode == 0) {
    draw(e, k20.cell, cell_by(e.timer, {10, 20, 30}, {0, 100, 200}, 300), 0, e.facing);
    if (++e.timer >= k20.cycle) e.timer = 0;
    if (in_window(e, -265, 435)) {
      e.mode = 1;
      face(e, 50);
      e.timer = 0;
    }
  } else if (e.mode == 1) {
    draw(e, k20.cell, k20_walk_x(e.timer), k20.cell.h, e.facing);
    if (++e.timer >= k20.run_cycle) e.timer = 0;
    e.x += k20.speed * dir(e);
    e.vx += k20.speed;
    if (box_obstacle(e, 7, 58, 74, 103) >= 0) e.facing ^= 1;
    if (e.vx >= k20.turn_after) {
      face(e, 50);
      e.vx = 0;
    }
    if (in_window(e, -60, 180)) {
      e.mode = 2;
      e.timer = 0;
    }
  } else if (e.mode == 2) {
    const int t = e.timer;
    if (t < k20.strike) {
      draw(e, k20.cell, cell_by(t, {5, 10}, {400, 500}, 600), 0, e.facing);
    } else if (t <= k20.strike_end) {
      draw(e, k20.swing_cell, cell_by(t, {22, 29, 36, 43}, {0, 180, 360, 540}, 720), 2 * k20.cell.h, e.facing,
           e.facing == 0 ? -80 : 0);
    } else {
      draw(e, k20.cell, t <= 57 ? 700 : 800, 0, e.facing);
    }
    if (t == k20.strike) {
      play_se(se_mb_u1);
      spawn_hazard(hazard_hidden_box_2, e.facing, e.facing == 1 ? e.x + 80 : e.x - 60, e.y + 40, 1);
    }
    if (t == k20.strike_end) play_se(se_mb_u2);
    if (++e.timer >= k20.run_cycle) {
      e.mode = 0;
      e.timer = 0;
    }
  }
}

void k20_dying(EnemyRecord& e) {
  const int t = e.timer;
  if (t == 0) spawn_hazard(hazard_bouncing_debris, facing_left == 1 ? 0 : 1, e.x + 25, e.y + 10, 1);
  if (t <= 72) {
    // The walk's cells stretched over 0..64 (the last band 57..64), then cell 800.
    draw(e, k20.cell, cell_by(t, {8, 16, 24, 32, 40, 48, 56, 64}, {0, 100, 200, 300, 400, 500, 600, 700}, 800),
         3 * k20.cell.h, e.facing);
  } else {
    draw(e, k20.cell, cell_by(t, {80, 88, 96, 104, 112}, {0, 100, 200, 300, 400}, 500), 600, e.facing);
  }
  if (++e.timer >= k20.dying_frames) e.state = enemy_defeated;
}

// ---- Kind 23 -----------------------------------------------------------------------------------------------------
// Kind 23 sees the hero within 450 x 200, runs at it and strikes from 50 pixels, with a glow of five layers.
struct K23Tuning {
  CellSize cell;
  int cycle, sight_x, sight_y, reach, speed, strike, strike_end, glow_layers, glow_strength;
};
constexpr K23Tuning k23{{120, 120}, 40, 450, 200, 50, 6, 20, 60, 5, 64};
enum K23Mode : int { k23_waiting, k23_running, k23_striking, k23_resting };

void k23_wait_cell(EnemyRecord& e) {
  draw(e, k23.cell, cell_by(e.timer, {9, 19, 29}, {0, 120, 240}, 120), 120, e.facing);
}

void k23_active(EnemyRecord& e) {
  switch (e.mode) {
    case k23_waiting:
      k23_wait_cell(e);
      if (++e.timer >= k23.cycle) e.timer = 0;
      if (sight_x(e, 65) < k23.sight_x && dist_y(e) < k23.sight_y) {
        e.facing = mx < ex(e) + 30 ? 0 : 1;
        e.mode = k23_running;
        e.timer = 0;
      }
      break;
    case k23_running:
      draw(e, k23.cell, cell_by(e.timer, {9, 19, 29}, {0, 120, 240}, 360), 0, e.facing);
      if (++e.timer >= k23.cycle) e.timer = 0;
      e.x += k23.speed * dir(e);
      if (sight_x(e, 30) < k23.reach && dist_y(e) < k23.sight_y) {
        e.mode = k23_striking;
        e.timer = 0;
      } else if (sight_x(e, 65) > k23.sight_x || dist_y(e) > k23.sight_y) {
        e.mode = k23_waiting;
        e.timer = 0;
      }
      break;
    case k23_striking: {
      const CellSize c = k23.cell;
      draw(e, c, e.timer < k23.strike ? 3 * c.w : 4 * c.w, c.h, e.facing);
      if (e.timer > k23.strike) {
        const int cx = cell_by(e.timer, {29, 34, 39, 44}, {0, 120, 240, 360});
        for (int k = 0; cx >= 0 && k < k23.glow_layers; ++k) {
          enemy_detail::draw_cell_blend(blend_add, k23.glow_strength, ex(e), ey(e), cx, 2 * c.h, c.w, c.h,
                                        enemy_images[e.type], e.facing);
        }
      }
      if (e.timer == k23.strike) {
        spawn_hazard(hazard_hidden_box, e.facing, e.facing == 1 ? e.x + 25 : e.x - 50, e.y - 75, 1);
      }
      if (++e.timer >= k23.strike_end) {
        e.timer = 0;
        e.step = 0;
        e.mode = k23_resting;
      }
      break;
    }
    case k23_resting:
      k23_wait_cell(e);
      if (++e.timer >= k23.cycle) {
        e.timer = 0;
        if (++e.step >= 2) {
          e.step = 0;
          e.mode = k23_waiting;
        }
      }
      break;
    default: break;
  }
}

// ---- Kind 18 -----------------------------------------------------------------------------------------------------
struct K18Tuning {
  CellSize cell;
  int walk_scene_step, cycle, scene_walk, turn_after, strike, strike_end;
};
constexpr K18Tuning k18{{200, 200}, 4, 40, 250, 100, 17, 57};
enum K18Mode : int { k18_standing, k18_walking, k18_striking, k18_resting };

void k18_stand(EnemyRecord& e, int mirror) {
  const int t = e.timer;
  if (t <= 10) {
    draw(e, k18.cell, 0, 0, mirror);
  } else {
    draw(e, k18.cell, cell_by(t, {20, 30}, {0, 200}, 0), 2 * k18.cell.h, mirror);
  }
  if (++e.timer >= k18.cycle) e.timer = 0;
}
void k18_walk(EnemyRecord& e, int mirror) {
  draw(e, k18.cell, cell_by(e.timer, {10, 20, 30}, {0, 200, 400}, 600), 0, mirror);
  if (e.timer == 1) play_se(se_mb_e07);
  if (++e.timer >= k18.cycle) e.timer = 0;
}

void k18_active(int i, EnemyRecord& e) {
  if (e.mode == k18_standing && PlayerState == player_story_scene) {
    if (scene_state.step != k18.walk_scene_step) {
      k18_stand(e, 1);
    } else {
      k18_walk(e, 1);
      e.x += 1;
      if (++e.vx > k18.scene_walk) {
        scene_state.step += 1;
        e.timer = GetRandomUpTo(30);
      }
    }
    check_enemy_contact(i);
    return;
  }
  const int middle = k18.cell.w / 2;
  if (e.mode == k18_standing) {
    k18_stand(e, e.facing);
    const bool seen = e.param == 1 ? in_window(e, -200, 400) : sight_x(e, 115) < 170 && abs_i(ey(e) - my + 80) < 250;
    if (seen) {
      e.mode = e.param == 1 ? k18_walking : k18_striking;
      face(e, middle);
      e.timer = 0;
    }
  }
  if (e.mode == k18_walking) {
    k18_walk(e, e.facing);
    e.x += 2 * dir(e);
    e.vx += 2;
    if (e.vx > k18.turn_after) {
      e.vx = 0;
      e.facing = ex(e) + middle <= mx + 35 ? 1 : 0;
    }
    if (in_window(e, 10, 190)) {
      e.mode = k18_striking;
      e.timer = 0;
    }
    if (box_obstacle(e, 59, 112, 142, 135) >= 0) e.facing ^= 1;
  }
  if (e.mode == k18_striking) {
    const int t = e.timer;
    if (t <= 12) {
      draw(e, k18.cell, 0, 0, e.facing);
    } else if (t <= 42) {
      draw(e, k18.cell, cell_by(t, {18, 24, 30, 36}, {0, 200, 400, 600}, 800), k18.cell.h, e.facing);
    } else {
      draw(e, k18.cell, cell_by(t, {46, 50}, {400, 600}, 800), 2 * k18.cell.h, e.facing);
    }
    if (t == k18.strike) {
      play_se(se_mb_sab2);
      spawn_hazard(hazard_fading_box, e.facing, e.facing == 0 ? e.x + 5 : e.x + 120, e.y, 1);
    }
    if (++e.timer >= k18.strike_end) {
      e.timer = 0;
      e.mode = k18_resting;
    }
  }
  if (e.mode == k18_resting) {
    k18_stand(e, e.facing);
    if (e.timer == 0) {  // the stand cycle has just wrapped
      e.mode = k18_walking;
      face(e, middle);
    }
  }
  check_enemy_contact(i);
}

void k18_dying(EnemyRecord& e) {
  const int shift = e.facing == 0 ? 35 : -35;
  const int row = 3 * k18.cell.h;
  if (e.timer <= k18.cycle) {
    draw(e, k18.cell, cell_by(e.timer, {10, 20, 30}, {0, 200, 400}, 600), row, e.facing, shift);
  } else {
    draw_alpha(e, e.alpha, k18.cell, 4 * k18.cell.w, row, e.facing, shift);
    e.alpha -= fade_step;
  }
  if (e.timer == 0) {
    spawn_hazard(hazard_tumbling_debris, 0, e.x + 50, e.y + 50, 1);
    play_se(se_k_z3);
  }
  ++e.timer;
  if (e.alpha < faded) e.state = enemy_defeated;
}

// ---- Kind 19 -----------------------------------------------------------------------------------------------------
// Kind 19 waits, walks, then either leaps and slams a beam down from above (param 1) or strikes from the ground.
enum K19Mode : int { k19_waiting, k19_walking, k19_leaping, k19_slamming, k19_landing, k19_resting, k19_striking = 10 };
// Its timings (the ground strike: crouch, hop, land, then the strike's sound and its wave or beam) and its square
// cell's size.
struct K19Tuning {
  int cycle, walk_cycle, turn_after, rise, slam, land, leave_ground, crouch, hop, strike_sound, strike, strike_end,
      size;
};
constexpr K19Tuning k19{40, 56, 64, 10, 10, 15, 20, 15, 20, 55, 60, 80, 170};
constexpr CellSize k19_cell{k19.size, k19.size};
// Its cells by column and row of the sheet.
constexpr int k19_col_3 = 3 * k19.size, k19_col_4 = 4 * k19.size, k19_col_5 = 5 * k19.size;
constexpr int k19_row_3 = 3 * k19.size, k19_row_4 = 4 * k19.size;

void k19_wait_cell(EnemyRecord& e) {
  draw(e, k19_cell, cell_by(e.timer, {10, 20, 30}, {0, 170, 340}, 170), 0, e.facing);
  if (++e.timer >= k19.cycle) e.timer = 0;
}

void k19_active(int i, EnemyRecord& e) {
  switch (e.mode) {
    case k19_waiting:
      k19_wait_cell(e);
      if (in_window(e, -265, 435)) {
        e.mode = e.param == 1 || e.param == 2 ? k19_walking : k19_striking;
        e.facing = ex(e) + 80 <= mx + 35 ? 1 : 0;
        e.timer = 0;
      }
      break;
    case k19_walking: {
      // Two rows of four seven-frame cells.
      const int t = e.timer;
      const int half = k19.walk_cycle / 2;
      const int column = t <= half ? cell_by(t, {7, 14, 21}, {0, 1, 2}, 3) : cell_by(t, {35, 42, 49}, {0, 1, 2}, 3);
      draw(e, k19_cell, k19.size * column, t <= half ? k19.size : 2 * k19.size, e.facing);
      if (++e.timer >= k19.walk_cycle) e.timer = 0;
      e.x += 2 * dir(e);
      e.vx += 2;
      if (e.vx > k19.turn_after) {
        e.vx = 0;
        e.facing = ex(e) + 80 <= mx + 35 ? 1 : 0;
      }
      if (in_window(e, -45, 215)) {
        e.mode = e.param == 1 ? k19_leaping : k19_striking;
        e.timer = 0;
      }
      if (box_obstacle(e, 30, 80, 140, 105) >= 0) e.facing ^= 1;
      break;
    }
    case k19_leaping:
      draw(e, k19_cell, cell_by(e.timer, {10, 15}, {0, 170}, 340), k19_row_3, e.facing);
      ++e.timer;
      if (e.timer > k19.rise) e.y -= e.jump_power;
      if (e.fall >= e.jump_power && e.timer > k19.rise) {
        e.timer = 0;
        e.mode = k19_slamming;
      }
      break;
    case k19_slamming:
      e.fall = 0;
      draw(e, k19_cell, k19_col_3, k19_row_3, e.facing);
      if (++e.timer >= k19.slam) {
        e.mode = k19_landing;
        e.timer = 0;
        e.fall = 3;
        play_se(se_mb_dp1);
        spawn_hazard(hazard_held_beam, e.facing, e.facing == 0 ? e.x - 60 : e.x + 75, e.y, i);
      }
      break;
    case k19_landing:
      draw(e, k19_cell, k19_col_4, k19_row_3, e.facing);
      if (e.fall == 0 && ++e.timer >= k19.land) {
        e.timer = 0;
        e.mode = k19_resting;
      }
      break;
    case k19_resting:
      k19_wait_cell(e);
      if (e.timer == 0) e.mode = k19_waiting;  // the wait cycle has just wrapped
      break;
    case k19_striking: {
      const int t = e.timer;
      if (t <= k19.crouch) {
        draw(e, k19_cell, 0, k19_row_3, e.facing, 0, 5);
      } else if (t <= k19.hop) {
        draw(e, k19_cell, k19_col_3, 0, e.facing, 0, -25);
      } else {
        draw(e, k19_cell, t <= k19.strike_sound ? k19_col_4 : k19_col_5, 0, e.facing);
      }
      ++e.timer;
      if (e.timer == k19.strike_sound) play_se(se_mb_dp1);
      if (e.timer == k19.strike) {
        if (e.param == 3) {
          spawn_hazard(hazard_fire_wave, e.facing, e.facing == 0 ? e.x - 40 : e.x + 85, e.y, 1);
        } else {
          spawn_hazard(hazard_left_beam, e.facing, e.facing == 0 ? e.x - 60 : e.x + 75, e.y, 1);
        }
      }
      if (e.timer == k19.strike_end) {
        e.timer = 0;
        e.mode = k19_resting;
      }
      break;
    }
    default: break;
  }
  check_enemy_contact(i);
}

void k19_tail(EnemyRecord& e) {
  e.y += e.fall;
  // The crouch before a leap keeps fall at 0 (also on the frames of a record that died crouching).
  if (!(e.mode == k19_leaping && e.timer < k19.rise)) ++e.fall;
  const bool leaping = e.state == enemy_active && e.mode == k19_leaping;
  if (dist_x(e) > park_far_x) e.state = enemy_defeated;
  if (body_obstacle(e) < 0) return;
  // A leap leaves the ground during its first 20 frames; a later hit of the leap turns it into the hang at once.
  if (leaping && e.timer <= k19.leave_ground) return;
  e.fall = 0;
  if (leaping) e.mode = k19_slamming;
}

}  // namespace

void swinging_walker(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k16_active(e);
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    const int t = e.timer;
    constexpr int fall = 48;
    const int row = 4 * k16.cell.h;
    if (t <= fall) {
      draw(e, k16.cell, cell_by(t, {8, 16, 24, 30, 36, 42}, {0, 120, 240, 360, 480, 600}, 720), row, e.facing);
    } else {
      draw_alpha(e, e.alpha, k16.cell, 7 * k16.cell.w, row, e.facing);
      e.alpha -= fade_step;
    }
    ++e.timer;
    if (e.alpha < faded) e.state = enemy_defeated;
  } else if (e.state == enemy_free) {
    return;  // a freed record is out of play: the far test must not send it home, to be brought back
  }
  // Gravity in every state the record is in play: a parked record that falls 600 pixels below the hero is sent home
  // again, so it never falls without end.
  gravity(e);
  too_far(i, e, park_near_x, park_near_y, true);
  if (body_obstacle(e) >= 0) e.fall = 0;
}

void runner(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k20_active(e);
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    k20_dying(e);
  } else if (e.state == enemy_free) {
    return;  // a freed record is out of play: the far test must not park it, to be brought back
  }
  // The tail in every state the record is in play, parked too (parked again when far, never sent home).
  constexpr int max_fall = 5;
  e.y += e.fall;
  if (e.fall < max_fall) ++e.fall;
  too_far(i, e, park_far_x, park_far_y, false);
  if (body_obstacle(e) >= 0) e.fall = 0;
}

void glow_runner(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k23_active(e);
    gravity(e);
    if (feet_obstacle(e) >= 0) e.fall = 0;
    if (box_obstacle(e, 35, 42, 73, 62) >= 0) {
      e.facing ^= 1;
      e.x += k23.speed * dir(e);
    }
    if (dist_x(e) > park_near_x || dist_y(e) > park_near_y) {
      park_and_reset(i, e);
    } else {
      check_enemy_contact(i);
    }
  } else if (e.state == enemy_dying) {
    // Glows in two cells of ten frames, fading by 5 after 50 frames.
    constexpr int cycle = 20, glow = 50, glow_fade = 5;
    draw_alpha(e, e.alpha, k23.cell, e.timer < cycle / 2 ? 4 * k23.cell.w : 5 * k23.cell.w, 0, e.facing);
    if (++e.timer >= cycle) e.timer = 0;
    if (++e.step > glow) e.alpha -= glow_fade;
    fade_end(e, glow_fade);
  }
}

void scripted_walker(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k18_active(i, e);
  } else if (e.state == enemy_dying) {
    k18_dying(e);
  } else if (e.state == enemy_free) {
    return;  // out of play, as kind 16
  }
  // Gravity in every state the record is in play, as kind 16.
  gravity(e);
  too_far(i, e, park_near_x, park_near_y, true);
  if (body_obstacle(e) >= 0) e.fall = 0;
}

void slammer(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k19_active(i, e);
  } else if (e.state == enemy_dying) {
    const int t = e.timer;
    constexpr int crumble = 15, fall = 40;
    if (t <= fall) {
      draw(e, k19_cell, t <= crumble ? 0 : k19.size, k19_row_4, e.facing);
    } else {
      draw_alpha(e, e.alpha, k19_cell, 2 * k19.size, k19_row_4, e.facing);
      e.alpha -= fade_step;
    }
    ++e.timer;
    if (e.alpha < faded) e.state = enemy_defeated;
  } else {
    // A parked record stays where it is: it is never sent home while parked, so one parked over a pit would fall
    // until its y overflows.
    return;
  }
  k19_tail(e);
}

}  // namespace enemy_kinds

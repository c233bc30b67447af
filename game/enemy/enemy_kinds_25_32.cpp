// Enemy kinds 25 and 28 to 32: the charging walker, the hovering card caster, the leaping ambusher, the diving
// flyer, the great walker whose second defeat ends the stage or brings out its orb, and the walker with two escorts.
#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_contact.h"
#include "game/enemy/enemy_kinds.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/enemy/kind_tuning.h"
#include "game/player/particles.h"

namespace enemy_kinds {

namespace {

// The first row's cells 0, 1, 2, 1, `frames` each, on the timer wrapping at 4 x frames.
void cycle4(EnemyRecord& e, CellSize cell, int frames, int& timer) {
  // The timer wraps at steps × frames, so k runs 0 to 3 and both 1 and 3 pick the middle cell;
  // with frames 10, a timer of 35 gives k 3 and the cell at x = cell.w.
  constexpr int steps = 4;
  const int k = timer / frames;
  draw(e, cell, k == 0 ? 0 : k == 2 ? 2 * cell.w : cell.w, 0, e.facing);
  if (++timer >= steps * frames) timer = 0;
}

// The walkers' wall test: the body box widened by 20 on each side and shortened by 40 at top and bottom.
bool wall_ahead(const EnemyRecord& e) {
  constexpr int wider = 20, shorter = 40;
  const EnemyBoxRow& b = enemy_box_row(e.type);
  return box_obstacle(e, b.left - wider, b.top + shorter, b.right + wider, b.bottom - shorter) >= 0;
}

// Walks `speed` pixels a frame, turning to the player after every `span` pixels (with the kind's own facing test:
// facing 0 when mx + hero_dx < x - g_x + face_offset) and at walls.
void patrol_toward_player(EnemyRecord& e, int speed, int span, int hero_dx, int face_offset) {
  e.x += speed * dir(e);
  // vx holds the pixels walked since the last turn, not a speed: at speed 2 and span 100 it passes
  // 100 after 51 frames, and only then is the hero looked at again.
  e.vx += speed;
  if (e.vx > span) {
    e.vx = 0;
    e.facing = mx + hero_dx < ex(e) + face_offset ? 0 : 1;
  }
  // The wall test runs after the facing choice, so a wall can flip a facing that was just turned
  // toward the hero.
  if (wall_ahead(e)) e.facing ^= 1;
}

// ---- Kind 25 -----------------------------------------------------------------------------------------------------
constexpr CellSize k25_cell{60, 60};

bool k25_ground(const EnemyRecord& e) { return feet_obstacle(e) >= 0; }

void k25_active(int i, EnemyRecord& e) {
  if (e.mode == 0) {
    // Idle: timer frames 0 to 29 show cells 120, 180 and 240 of the top row, ten frames each, and
    // frames 30 to 39 show the cell at 0 in the second row.
    draw(e, k25_cell, e.timer <= 29 ? 120 + 60 * (e.timer / 10) : 0, e.timer <= 29 ? 0 : 60, e.facing);
    if (++e.timer >= 40) e.timer = 0;
    // Once woken it never returns to mode 0; mode 1 charges at 5 pixels a frame until it is more
    // than 800 across from the hero.
    if (sight_x(e, 120) < 350 && dist_y(e) < 200) {
      e.mode = 1;
      e.timer = e.step = 0;
      e.facing = mx < ex(e) + 30 ? 0 : 1;
    }
  } else {
    draw(e, k25_cell, e.timer <= 9 ? 0 : 60, 0, e.facing);
    if (++e.timer >= 20) e.timer = 0;
    e.x += 5 * dir(e);
    if (dist_x(e) > 800) e.state = enemy_defeated;
  }
  // Gravity acts on every other frame: fall is added and grows only while counter is 0, and
  // counter toggles each frame.
  if (e.counter == 0) {
    e.y += e.fall;
    ++e.fall;
  }
  e.counter ^= 1;
  // On a hit it turns and steps 5 pixels the new way at once; in mode 1 this undoes the frame's
  // 5-pixel charge.
  if (obstacle(e, 35, 73, 40, 42) >= 0) {
    e.facing ^= 1;
    e.x += 5 * dir(e);
  }
  if (k25_ground(e)) e.fall = 0;
  check_enemy_contact(i);
}

void k25_dying(EnemyRecord& e) {
  // The first dying frame sets fall to 1 and starts a hop: y moves by fall minus jump_power, so it
  // rises until fall passes jump_power, with fall growing on alternate frames.
  if (e.timer++ == 0) e.fall = 1;
  if (e.fall != 0) {
    e.y += e.fall - e.jump_power;
    if (e.counter == 0) ++e.fall;
    e.counter ^= 1;
  } else {
    e.alpha -= 5;
  }
  // The cell at 120 shows once it falls faster than jump_power + 1 or has landed; with jump_power
  // 8, fall 10 gives 8 - 10 = -2 and picks it.
  const bool landed_cell = e.jump_power - e.fall < -1 || e.fall == 0;
  draw_alpha(e, e.alpha, k25_cell, landed_cell ? 120 : 60, 60, e.facing);
  // Ground counts only once fall exceeds jump_power, on the way down; the alpha fade above starts
  // only after this sets fall to 0.
  if (e.fall > e.jump_power && k25_ground(e)) e.fall = 0;
  fade_end(e, 5);
}

// ---- Kind 28 -----------------------------------------------------------------------------------------------------
constexpr CellSize k28_cell{150, 210};

// One cast pattern: the first count entries of frames are the timer values that throw, q is
// spawn_hazard's last argument, and end is the timer value that returns the caster to idle.
struct CardVolley {
  int frames[6];
  int count;
  int q;
  int end;
};
constexpr CardVolley card_volleys[4] = {
    {{30, 50}, 2, 5, 70},
    {{30, 40, 50, 60, 70, 80}, 6, 8, 100},
    {{30, 55, 80}, 3, 3, 110},
    {{30, 50}, 2, 10, 70},
};
// Checked at compile time: each pattern's first throw must fall on card_caster_tuning.first_card.
static_assert([] {
  for (const CardVolley& v : card_volleys) {
    if (v.frames[0] != card_caster_tuning.first_card) return false;
  }
  return true;
}());

void k28_active(int i, EnemyRecord& e) {
  if (e.mode == 0) {
    draw(e, k28_cell, cell_by(e.timer, {10, 20, 30}, {0, 150, 300}, 150), 0, e.facing);
    if (++e.timer >= 40) e.timer = 0;
    // flag counts idle frames up to volley_ready; casting also needs the hero inside in_window's
    // span, and choosing a pattern clears flag so the wait starts over.
    if (e.flag < card_caster_tuning.volley_ready) ++e.flag;
    e.facing = mx + 35 < ex(e) + 50 ? 0 : 1;
    if (e.flag == card_caster_tuning.volley_ready && in_window(e, -225, 375)) {
      const int r = GetRandomUpTo(16);
      // Each mode picks its row of card_volleys through (mode - 1) & 3: r up to 2 gives 1, 3 to 6
      // gives 2, 7 to 9 gives 3, anything higher gives 4.
      e.mode = r <= 2 ? 1 : r <= 6 ? 2 : r <= 9 ? 3 : 4;
      e.timer = 0;
      e.flag = 0;
    }
  } else {
    draw(e, k28_cell, e.timer <= 20 ? 450 : 600, 0, e.facing);
    const CardVolley& v = card_volleys[(e.mode - 1) & 3];
    for (int k = 0; k < v.count; ++k) {
      if (e.timer != v.frames[k]) continue;
      const int x = e.facing == 1 ? e.x + 100 : e.x;
      // Pattern 4 throws three cards on each of its frames, with q 10, 11 and 12, instead of the
      // one card with the pattern's q.
      if (e.mode == 4) {
        for (int q = 10; q <= 12; ++q) spawn_hazard(hazard_card, e.facing, x, e.y + 90, q);
      } else {
        spawn_hazard(hazard_card, e.facing, x, e.y + 90, v.q);
      }
    }
    if (++e.timer >= v.end) {
      e.mode = 0;
      e.timer = 0;
    }
  }
  // The bob is balanced: steps 10 to 100 lift it a pixel ten times, steps 110 to 200 lower it ten
  // times, then step wraps to 0.
  if (++e.step % 10 == 0) e.y += e.step <= 100 ? -1 : 1;
  if (e.step >= 200) e.step = 0;
  if (body_obstacle(e) >= 0) e.fall = 0;
  check_enemy_contact(i);
}

// ---- Kinds 29 and 30: the dying burst ----------------------------------------------------------------------------
void burst_death(EnemyRecord& e, int group) {
  // The particles are spawned once, on the first dying frame; the record then stays dying for 100
  // frames before it is defeated.
  if (e.timer == 0) spawn_particle_group(group, e.x, e.y, e.facing);
  if (++e.timer >= 100) e.state = enemy_defeated;
}

// ---- Kind 29 -----------------------------------------------------------------------------------------------------

// Kind 29 paces `param` pixels each way; a hero within 200 ahead and 150 up or down makes it crouch 15 frames
// and leap, then rush at 6 once it lands after frame 20.
struct K29Tuning {
  CellSize cell;
  int frames, sight_x, sight_y, crouch, rush, far;
};
constexpr K29Tuning k29{{60, 60}, 10, 200, 150, 15, 6, 900};

void k29_active(EnemyRecord& e) {
  const int w = k29.cell.w;
  if (e.mode == 0) {
    cycle4(e, k29.cell, k29.frames, e.timer);
    e.x += dir(e);
    // vx counts the one-pixel frames walked, so it turns after param + 1 pixels.
    if (++e.vx > e.param) {
      e.vx = 0;
      e.facing ^= 1;
    }
    // Facing left it needs d from 1 to 199 and facing right from -199 to -1, so a hero behind it
    // is not seen.
    const int d = e.x - mx - g_x + 55;
    const bool ahead = e.facing == 0 ? d >= 1 && d < k29.sight_x : d > -k29.sight_x && d <= -1;
    if (abs_i(e.y - my + 80 + g_y) < k29.sight_y && ahead) {
      e.mode = 1;
      e.timer = 0;
      // The leap's facing compares ex + 80 with mx + 35, a different point from the sight test's.
      e.facing = ex(e) + 80 <= mx + 35 ? 1 : 0;
    }
  } else if (e.mode == 1) {
    if (e.timer < k29.crouch) {
      draw(e, k29.cell, 3 * w, 0, e.facing);
    } else {
      draw(e, k29.cell, 4 * w, 0, e.facing);
      // After 15 crouching frames it rises by jump_power each frame; the fall added in
      // leaping_ambusher slows that rise until it lands.
      e.y -= e.jump_power;
    }
    ++e.timer;
  } else {
    draw(e, k29.cell, 5 * w, 0, e.facing);
    e.x += k29.rush * dir(e);
  }
}

// ---- Kind 30 -----------------------------------------------------------------------------------------------------
// Kind 30 beats its wings in five-frame cells; a param above 10 patrols (speed in its last digit, turning after
// param pixels), else it dives at a hero below it within 250 across.
struct K30Tuning {
  CellSize cell;
  int frames, patrolling, sight, dive_steps, far;
};
constexpr K30Tuning k30{{60, 50}, 5, 11, 250, 5, 500};

void k30_active(EnemyRecord& e) {
  if (e.mode == 0) {
    if (e.param < k30.patrolling) e.facing = mx < ex(e) + 20 ? 0 : 1;
    cycle4(e, k30.cell, k30.frames, e.timer2);
    if (e.param >= k30.patrolling) {
      // With param 23 the speed is 3 and vx passes 23 after 8 frames, so it turns every 24 pixels.
      const int speed = e.param % 10;
      e.x += speed * dir(e);
      e.vx += speed;
      if (e.vx > e.param) {
        e.vx = 0;
        e.facing ^= 1;
      }
    } else if (sight_x(e, 55) < k30.sight && ey(e) < my - 30) {
      e.mode = 1;
      // vx and vy become the dive's per-frame motion, taken from aimed_step over the hero's
      // offsets and dive_steps; divers never use vx as patrol distance, since patrolling needs
      // param 11 or more.
      const enemy_detail::Step s = enemy_detail::aimed_step(mx + g_x - e.x, my - e.y - g_y, k30.dive_steps);
      e.vx = s.vx;
      e.vy = s.vy;
    }
  } else {
    draw(e, k30.cell, 3 * k30.cell.w, 0, e.facing);
    e.x += e.vx;
    e.y += e.vy;
    if (dist_x(e) > k30.far || dist_y(e) > k30.far) e.state = enemy_defeated;
  }
}

// ---- Kind 31 -----------------------------------------------------------------------------------------------------

constexpr int great_walker_clear_count = 2;
// Kind 31 idles in a 40-frame cycle, roaring every third; it walks at the hero within 200..400 across and swings
// within reach. Dying, it falls through 19 cells of eight frames.
// Its modes and timings are in kind_tuning.h; `cleared_frame` is frame_counter once the stage is cleared without its
// orb.
struct K31Tuning {
  CellSize cell, wide_cell;
  int frames, big_frames, big_cells, dying_cells, cells_per_row, cleared_frame;
};
constexpr K31Tuning k31{{198, 293}, {350, 293}, 10, 8, 7, 19, 4, 1000};
constexpr GreatWalkerTuning walker = great_walker_tuning;

void k31_big_cell(const EnemyRecord& e, int cx, int cy) {
  // The wide cell is 152 pixels wider than the 198 one, and the two offsets, 54 and 98, add up to
  // that 152.
  draw(e, k31.wide_cell, cx, cy, e.facing, e.facing == 0 ? -54 : -98);
}

void k31_active(EnemyRecord& e) {
  switch (e.mode) {
    case great_walker_idling:
      cycle4(e, k31.cell, k31.frames, e.timer);
      e.facing = mx < ex(e) + 70 ? 0 : 1;
      // Each wrap of the 40-frame cycle counts; the third (the count standing at 2) roars.
      if (e.timer == 0) {
        if (e.counter == 2) {
          e.counter = 0;
          e.mode = great_walker_roaring;
          if (in_span(e, -500, 700)) play_se(se_mb_um);
        } else {
          ++e.counter;
        }
      }
      // This test runs after the roar test, so a hero inside the window sends it walking even on a
      // frame that chose to roar.
      if (in_window(e, -200, 400, 300)) e.mode = great_walker_walking;
      break;
    case great_walker_roaring:
      draw(e, k31.cell, 4 * k31.cell.w + k31.cell.w * (e.timer / k31.frames), 0, e.facing);
      if (++e.timer >= walker.roar) {
        e.timer = 0;
        e.mode = great_walker_idling;
      }
      break;
    case great_walker_walking: {
      constexpr int turn_after = 100, hero_dx = 0, face_offset = 70;
      draw(e, k31.cell, k31.cell.w * (e.timer / k31.frames), k31.cell.h, e.facing);
      if (++e.timer >= walker.walk_cycle) e.timer = 0;
      patrol_toward_player(e, 2, turn_after, hero_dx, face_offset);
      if (in_window(e, -60, 260)) {
        e.mode = great_walker_swinging;
        e.timer = 0;
      }
      break;
    }
    case great_walker_swinging: {
      // Seven wide cells (a row of four, then three), then the idle cells back.
      const int t = e.timer;
      const int big = k31.big_frames * k31.big_cells;
      // Frames 0 to 55 show the seven wide cells, 8 frames each: t 40 gives k 5, drawn at x 350 in
      // the row at 3 × 293 = 879.
      if (t < big) {
        const int k = t / k31.big_frames;
        k31_big_cell(e, k31.wide_cell.w * (k % k31.cells_per_row),
                     k < k31.cells_per_row ? 2 * k31.cell.h : 3 * k31.cell.h);
      } else {
        draw(e, k31.cell, k31.cell.w * ((t - big) / k31.big_frames), 0, e.facing);
      }
      if (t == walker.swing) {
        play_se(se_mb_bk);
        spawn_hazard(hazard_hidden_box_4, e.facing, e.x + (e.facing == 1 ? walker.wave_right_dx : walker.wave_left_dx),
                     e.y + walker.wave_dy, 1);
      }
      if (++e.timer >= walker.swing_end) {
        e.timer = 0;
        e.mode = great_walker_idling;
      }
      break;
    }
    default: break;
  }
}

void k31_dying(EnemyRecord& e) {
  const int k = e.timer / k31.big_frames;  // 19 cells: four rows of four, then three
  if (k < k31.dying_cells) {
    k31_big_cell(e, k31.wide_cell.w * (k % k31.cells_per_row), 4 * k31.cell.h + k31.cell.h * (k / k31.cells_per_row));
  }
  // The 19 cells take 152 frames; the record is defeated on the frame the timer passes 152.
  if (++e.timer <= k31.big_frames * k31.dying_cells) return;
  e.state = enemy_defeated;
  // Only the defeat that brings boss_phase_a to exactly 2 acts: it brings out the orb, with param
  // stage - 1, when the stage is 0 to 10 and its flag is 0, and otherwise sets frame_counter to
  // 1000.
  if (++boss_phase_a != great_walker_clear_count) return;
  constexpr int stage_count = 11;
  if (stage >= 0 && stage < stage_count && stage_flags[stage] == 0) {
    spawn_enemy(enemy_skill_orb, stage - 1, 17, 3, 100, 230);
  } else {
    frame_counter = k31.cleared_frame;
  }
}

// ---- Kind 32 -----------------------------------------------------------------------------------------------------
constexpr CellSize k32_cell{60, 60};

void k32_active(int i, EnemyRecord& e) {
  constexpr int frames = 10, turn_after = 150, hero_dx = 35, face_offset = 30;
  cycle4(e, k32_cell, frames, e.timer);
  if (e.mode == 0) {
    // A param of 1 keeps it in mode 0, still animating, for good.
    if (e.param != 1 && in_window(e, -420, 510)) {
      e.mode = 1;
      e.facing = mx + 35 < ex(e) + 30 ? 0 : 1;
      e.timer = 0;
      // Both escorts get the walker's pool index i as their last argument; one starts 50 left and
      // 40 lower, the other 70 right.
      spawn_hazard(hazard_escort, e.facing, e.x - 50, e.y + 40, i);
      spawn_hazard(hazard_escort, e.facing, e.x + 70, e.y, i);
    }
  } else {
    patrol_toward_player(e, 2, turn_after, hero_dx, face_offset);
  }
}

}  // namespace

void charging_walker(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k25_active(i, e);
  } else if (e.state == enemy_dying) {
    k25_dying(e);
  }
}

void card_caster(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k28_active(i, e);
  } else if (e.state == enemy_dying) {
    constexpr int falling = 35, fade = 5, last_cell = 5;
    const CellSize c = k28_cell;
    // For 36 frames it shows cells 0 to 4 of the second row, switching at timers 7, 14, 21 and 28
    // (timer 20 gives x 300); after that it fades by 5 a frame on cell 5.
    if (e.timer <= falling) {
      draw(e, c, c.w * cell_by(e.timer, {7, 14, 21, 28}, {0, 1, 2, 3}, 4), c.h, e.facing);
    } else {
      e.alpha -= fade;
      draw_alpha(e, e.alpha, c, last_cell * c.w, c.h, e.facing);
    }
    ++e.timer;
    fade_end(e, fade);
  }
}

void leaping_ambusher(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k29_active(e);
    e.y += e.fall;
    ++e.fall;
    if (body_obstacle(e) >= 0) {
      e.fall = 0;
      constexpr int airborne = 20;
      // Requiring a timer past 20 keeps the floor under it during the crouch and the first rising
      // frames from counting as a landing.
      if (e.mode == 1 && e.timer > airborne) e.mode = 2;
    }
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    burst_death(e, debris_leaping_ambusher);
  }
  // This sits outside the state test, so a dying ambusher also ends once it is more than 900
  // across from the hero.
  if (e.state != enemy_free && abs_i(e.x - mx - g_x) > k29.far) e.state = enemy_defeated;
}

void diving_flyer(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k30_active(e);
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    burst_death(e, debris_diving_flyer);
  }
}

void great_walker(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k31_active(e);
    check_enemy_contact(i);
  } else if (e.state == enemy_dying) {
    k31_dying(e);
  }
}

void escorted_walker(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    k32_active(i, e);
    // Far from the hero it goes to park_and_reset and skips the contact check.
    if (abs_i(e.x - mx - g_x) > 1000) {
      park_and_reset(i, e);
    } else {
      check_enemy_contact(i);
    }
  } else if (e.state == enemy_dying) {
    SetBlendMode(1, e.alpha);
    // The dying cells are 70 × 70 in the row at y 60: cell timer / 8 for the first 40 frames, then
    // cell 5, while it sinks a pixel a frame.
    enemy_detail::draw_cell(ex(e), ey(e), 70 * (e.timer < 40 ? e.timer / 8 : 5), 60, 70, 70, enemy_images[e.type],
                            e.facing);
    SetBlendMode(0, alpha_opaque);
    ++e.timer;
    e.y += 1;
    // At 15 a frame, an alpha of 255 reaches 15 after 16 frames and 0 on the 17th, which ends it.
    e.alpha -= 15;
    if (e.alpha < 15) e.state = enemy_defeated;
  }
}

}  // namespace enemy_kinds

// The bosses: kind 26, the hovering caster of the first hero's boss room; kind 33, the giant with beams of the
// second hero's boss room; kind 27, the charging brawler fought inside a story scene. Each shows the boss gauge while
// it fights and hands the game back (the room step, the player state, the scene step) when its fall ends.
#include "engine/core/public_api.h"
#include "game/common/frame_state.h"
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_contact.h"
#include "game/enemy/enemy_kinds.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/enemy/kind_tuning.h"
#include "game/flow/logo_screen.h"
#include "game/player/effects.h"

namespace enemy_kinds {

namespace {

constexpr int trail_sheet = sheet_tr_all_04;
constexpr int marker_sheet = sheet_tr_all_07;
constexpr int collapse_sheet_slot = 41;
constexpr int room_handed_back = 2;  // boss_phase_b once a boss room's boss has fallen
constexpr int fall_scene_step = 9;   // the story scene's step after boss 27 falls

void fight_end(int i) {
  check_enemy_contact(i);
  draw_boss_gauge(i);
}

// ---- Kind 26 -----------------------------------------------------------------------------------------------------
// Its cell, a 40-frame walk cycle, the hero's distance that wakes it, its paces; it rises until its world y is
// above `top`.
struct B26Tuning {
  int w, h, cycle, wake_x, pace_steps, top;
};
constexpr B26Tuning b26{80, 120, 40, 450, 20, 611};
// Its modes: waiting for the hero, choosing, then one of six moves until it chooses again.
enum B26Mode : int {
  b26_waiting,
  b26_choosing,
  b26_raining,
  b26_volleying,
  b26_summoning,
  b26_striking,
  b26_pacing,
  b26_wandering
};

void b26_face(EnemyRecord& e) { e.facing = ex(e) + 40 <= mx + hero_mid_x ? 1 : 0; }
void b26_cell(const EnemyRecord& e, int cx, int cy) { draw(e, cx, cy, b26.w, b26.h, e.facing); }
void b26_walk(EnemyRecord& e) {
  b26_cell(e, cell_by(e.timer, {9, 19, 29}, {0, 80, 160}, 80), 0);
  if (++e.timer >= b26.cycle) e.timer = 0;
}
// Rises 2 pixels a frame; true once above the top line.
bool b26_rise(EnemyRecord& e) {
  if (e.y >= b26.top) {
    e.y -= 2;
    return false;
  }
  return true;
}
// Sinks 2 pixels a frame; true once back at its spawn height on the screen.
bool b26_sink(EnemyRecord& e) {
  if (ey(e) < e.local_y) {
    e.y += 2;
    return false;
  }
  return true;
}
void b26_to_choice(EnemyRecord& e) {
  e.mode = b26_choosing;
  e.timer = 0;
  e.step = 0;
}

void b26_rain(EnemyRecord& e) {
  if (e.step == 0) {
    b26_walk(e);
    if (b26_rise(e)) {
      e.step = 1;
      e.timer = 0;
    }
  } else if (e.step == 1) {
    // Three aimed orbs 40 frames apart from the top, then down after 160 frames.
    constexpr int orb_gap = 40, orbs = 3, hover = 160;
    b26_cell(e, 4 * b26.w, 0);
    ++e.timer;
    if (e.timer % orb_gap == 0 && e.timer <= orbs * orb_gap) spawn_hazard(hazard_aimed_orb, 0, e.x, e.y + 20, 1);
    if (e.timer >= hover) {
      e.timer = 0;
      e.step = 2;
    }
    b26_face(e);
  } else {
    b26_walk(e);
    if (b26_sink(e)) b26_to_choice(e);
  }
}

// Fireballs every 20 frames (four times in ten) or every 25 until frame 100.
void b26_volley(EnemyRecord& e) {
  constexpr int fast_odds = 3, fast_gap = 20, slow_gap = 25, last_shot = 100, end = 140;
  if (e.timer == 0) e.step = GetRandomUpTo(10) <= fast_odds ? 1 : 2;
  b26_cell(e, 3 * b26.w, 0);
  ++e.timer;
  const int t = e.timer;
  const bool shot = t % (e.step == 1 ? fast_gap : slow_gap) == 0 && t <= last_shot;
  if (shot) spawn_hazard(hazard_fireball, e.facing, e.x, e.y + 20, 1);
  if (e.timer >= end) {
    e.mode = b26_choosing;
    e.timer = 0;
    if (e.step == 2) e.step = 0;
  }
}

// Rises (or, one time in two, stays down dancing for 80 frames), calls a light column and holds it for 200 frames;
// the risen boss sinks and paces afterwards, the other chooses again.
void b26_summon(int i, EnemyRecord& e) {
  constexpr int rise_odds = 4, dance = 80, column = 200, cycle = 32, row = 2 * b26.h;
  switch (e.step) {
    case 0:
      if (GetRandomUpTo(10) <= rise_odds) {
        e.counter = 0;
        e.step = 1;
      } else {
        e.counter = 1;
        e.step = 2;
      }
      e.counter2 = 0;
      break;
    case 1:
      b26_cell(e, cell_by(e.timer, {14, 29}, {0, 80}, 160), row);
      ++e.timer;
      if (b26_rise(e)) {
        e.step = 3;
        e.timer = 0;
      }
      break;
    case 2:
      b26_cell(e, cell_by(e.timer, {7, 15, 23}, {160, 480, 560}, 480), row);
      if (++e.timer >= cycle) e.timer = 0;
      if (++e.counter2 >= dance) {
        e.step = 3;
        e.timer = 0;
        e.counter2 = 0;
      }
      break;
    case 3:
      b26_cell(e, cell_by(e.timer, {7, 15, 23}, {240, 320, 400}, 320), row);
      if (++e.timer >= cycle) e.timer = 0;
      if (++e.counter2 == 1) spawn_hazard(hazard_light_column, 0, e.x - 85, e.y - 100, i);
      if (e.counter2 >= column) {
        e.counter2 = 0;
        e.timer = 0;
        if (e.counter == 0) {
          e.step = 4;
        } else {
          e.step = 0;
          e.mode = b26_choosing;
        }
      }
      break;
    default:
      b26_cell(e, 2 * b26.w, row);
      if (b26_sink(e)) {
        e.timer = 0;
        e.step = 0;
        e.mode = b26_pacing;
      }
      break;
  }
}

// Walks up to the hero, then winds up and lets a burst go behind it at frame 40.
void b26_strike(EnemyRecord& e) {
  constexpr int speed = 3, burst = 40, hold = 50, hold_end = 84, rest = 95, end = 135;
  if (e.step == 0) {
    b26_walk(e);
    e.x += mx + hero_mid_x < ex(e) + 40 ? -speed : speed;
    if (ex(e) - 50 < mx + 40 && mx + 40 < ex(e) + 170 && dist_y(e) < 250) {
      e.step = 1;
      e.timer = 0;
    }
    return;
  }
  const int t = e.timer;
  if (t >= hold && t <= hold_end) {
    b26_cell(e, 7 * b26.w, 0);
  } else if (t >= rest) {
    b26_cell(e, 0, 0);
  } else {
    b26_cell(e, cell_by(t, {4, 9, 14, 19, 34, 39, 44, 49}, {0, 80, 160, 240, 320, 400, 480, 560}, 560), b26.h);
  }
  if (t == burst) spawn_hazard(hazard_burst, 1 - e.facing, e.facing == 1 ? e.x + 30 : e.x - 100, e.y, 1);
  if (++e.timer >= end) b26_to_choice(e);
}

// Walks for 50..200 steps, turning to the hero every 50 pixels.
void b26_wander(EnemyRecord& e) {
  constexpr int speed = 3, min_steps = 50, more_steps = 150, turn_after = 50;
  if (e.counter == 0) e.counter = GetRandomUpTo(more_steps) + min_steps;
  b26_walk(e);
  e.x += e.facing == 1 ? speed : -speed;
  e.vx += speed;
  if (e.vx >= turn_after) {
    e.vx = 0;
    b26_face(e);
  }
  if (++e.step >= e.counter) b26_to_choice(e);
}

// The fall: it shakes while it sinks to the floor (frame 500 at the latest), crumbles through eight cells of ten
// frames, then, from frame 1000, fades.
constexpr CellSize b26_fall_cell{120, 150};
constexpr int b26_landed = 500, b26_crumbled = 580, b26_fading = 1000;

int b26_collapse_cell_x(int t) {
  if (t <= b26_landed) return t % 10 < 5 ? 0 : b26_fall_cell.w;
  return cell_by(t, {509, 519, 529, 539, 549, 559, 569, 579}, {240, 360, 480, 0, 120, 240, 360, 480}, -1);
}

void b26_collapse(EnemyRecord& e) {
  constexpr int first_row = 360, second_row = 510, dx = -20, sink_from = 50;
  PlayerState = player_stage_clear;
  if (e.timer == 0) play_se(se_mb_dp2);
  const int t = e.timer;
  if (t > b26_fading) {
    draw_alpha(e, e.alpha, b26_fall_cell, 4 * b26_fall_cell.w, second_row, e.facing, dx);
  } else if (const int cx = b26_collapse_cell_x(t); cx >= 0) {
    draw(e, b26_fall_cell, cx, t <= 529 ? first_row : second_row, e.facing, dx);
  }
  ++e.timer;
  if (e.timer > sink_from && e.timer < b26_landed) {
    ++e.y;
    if (obstacle(e, 27, 63, 27, 110) >= 0) e.timer = b26_landed;
  }
  if (e.timer > b26_crumbled && e.timer < b26_fading) e.timer = b26_fading;
  if (e.timer <= b26_fading) return;
  e.alpha -= 2;
  if (e.alpha < 2) {
    boss_phase_b = room_handed_back;
    e.state = enemy_free;
    PlayerState = player_free;
  }
}

// ---- Kind 33 -----------------------------------------------------------------------------------------------------
constexpr int b33_w = 350, b33_h = 272;
// Its modes (GiantMode): waiting for the hero, choosing, then one of five moves until it idles again.

void b33_face(EnemyRecord& e) { e.facing = mx + 35 < ex(e) + 175 ? 0 : 1; }
void b33_cell(const EnemyRecord& e, int cx, int cy) { draw(e, cx, cy, b33_w, b33_h, e.facing); }
void b33_idle(EnemyRecord& e) {
  constexpr int cycle = 48;
  b33_cell(e, cell_by(e.timer, {11, 23, 35}, {0, 350, 700}, 350), 0);
  if (++e.timer >= cycle) e.timer = 0;
}
void b33_to_idle(EnemyRecord& e) {
  e.timer = 0;
  e.step = 0;
  e.mode = giant_choosing;
}

// After 100 idle frames: walk (3 in 11), beams from above (2 in 11), the wide beam (3 in 11) or flames (3 in 11).
void b33_choose(EnemyRecord& e) {
  constexpr int idle = 100;
  b33_idle(e);
  if (++e.step < idle) return;
  b33_face(e);
  e.step = 0;
  e.timer = 0;
  e.angle = GetRandomUpTo(10);
  e.mode = e.angle <= 2   ? giant_walking
           : e.angle <= 4 ? giant_striking
           : e.angle <= 7 ? giant_beaming
                          : giant_volleying;
}

// Walks in eight ten-frame cells (two rows of four), turning to the hero every 70 pixels, until the hero is in reach.
void b33_walk(EnemyRecord& e) {
  constexpr int frames_per_cell = 10, cells_per_row = 4, cycle = 80, turn_after = 70;
  constexpr int first_row = 3 * b33_h, second_row = 4 * b33_h;
  const int k = e.timer / frames_per_cell;
  b33_cell(e, b33_w * (k % cells_per_row), k < cells_per_row ? first_row : second_row);
  if (++e.timer >= cycle) e.timer = 0;
  e.x += e.facing == 1 ? 2 : -2;
  e.vx += 2;
  if (e.vx > turn_after) {
    e.vx = 0;
    e.facing = ex(e) + b33_w / 2 <= mx + 35 ? 1 : 0;
  }
  if (in_span(e, 55, 295)) {
    e.mode = giant_swinging;
    e.timer = 0;
    e.step = 0;
  }
}

// The cell of its casting pose.
constexpr int b33_cast_x = 3 * b33_w;

void b33_swing(EnemyRecord& e) {
  constexpr int end = 70;
  constexpr GiantTuning g = giant_tuning;
  const int t = e.timer;
  if (t <= 49) {
    b33_cell(e, cell_by(t, {9, 39}, {0, 350}, 700), b33_h);
  } else if (t <= 53) {
    b33_cell(e, b33_cast_x, b33_h);
  } else {
    b33_cell(e, cell_by(t, {57, 61, 65}, {0, 350, 700}, 1050), 2 * b33_h);
  }
  if (t == g.swing_strike) {
    play_se(se_mb_bk);
    spawn_hazard(hazard_fading_box_2, e.facing, e.x + (e.facing == 1 ? g.swing_right_dx : g.swing_left_dx),
                 e.y + g.swing_dy, 0);
  }
  if (++e.timer >= end) b33_to_idle(e);
}

// Marks the hero's place with a shrinking glow for 80 frames, then brings a pillar down there.
void b33_strike(EnemyRecord& e) {
  constexpr int mark = 80, end = 280, pillar_height = -500, glow_strength = 12;
  b33_cell(e, b33_cast_x, 0);
  if (e.timer == 0) e.counter2 = mx - 80 + g_x;
  ++e.timer;
  if (e.timer < mark) {
    for (int k = 0; k < mark - e.step; ++k) {
      enemy_detail::draw_cell_blend(blend_add, glow_strength, e.counter2 - g_x - 3, 387, 3, 518, 227, 28,
                                    effect_sheets[marker_sheet], 0);
    }
    ++e.step;
  }
  if (e.timer == mark) {
    play_se(se_mb_lov);
    spawn_hazard(hazard_great_pillar, e.facing, e.counter2, e.y, pillar_height);
  }
  if (e.timer > end) b33_to_idle(e);
}

// The wide beam at frame 50, with two flashes.
void b33_beam(EnemyRecord& e) {
  constexpr int beam = 50, second_flash = 55, end = 150;
  b33_cell(e, b33_cast_x, 0);
  ++e.timer;
  if (e.timer == beam || e.timer == second_flash) flash_request = 1;
  if (e.timer == beam) {
    spawn_hazard(hazard_wide_beam, e.facing, e.facing == 1 ? e.x + 1520 : e.x + 100, e.y + 50, 0);
    play_se(se_mb_bl);
  }
  if (e.timer > end) b33_to_idle(e);
}

// Flame blobs in one of three rhythms, chosen by a roll of 0..10.
void b33_volley(EnemyRecord& e) {
  if (e.timer == 0) e.step = GetRandomUpTo(10);
  b33_cell(e, b33_cast_x, 0);
  const int t = ++e.timer;
  bool shot = false;
  int last = 0;
  if (e.step <= 2) {  // three blobs 30 frames apart from frame 40
    shot = t == 40 || t == 70 || t == 100;
    last = 120;
  } else if (e.step <= 6) {  // four blobs 50 frames apart
    constexpr int gap = 50, blobs = 4;
    shot = t % gap == 0 && t <= blobs * gap;
    last = 220;
  } else {  // five blobs 35 frames apart
    constexpr int gap = 35, blobs = 5;
    shot = t % gap == 0 && t <= blobs * gap;
    last = 200;
  }
  if (shot) spawn_hazard(hazard_flame_blob, e.facing, e.facing == 1 ? e.x + 250 : e.x + 100, e.y + 50, 0);
  if (t > last) {
    if (e.step >= 7) e.step = 0;
    e.timer = 0;
    e.mode = 1;
  }
}

void b33_collapse(EnemyRecord& e) {
  if (e.timer == 0) {
    StopMusicFile();
    e.step = 0;
    play_se(se_mb_dp2);
    spawn_hazard(hazard_debris_shard, 0, e.x + 50, e.y + 50, 1);
    PlayerState = player_stage_clear;
  }
  // Four rows of five eight-frame cells, then the last cell fades.
  constexpr int frames_per_cell = 8, cells_per_row = 5, crumble = 160, fade_step = 4, gone = 5;
  const int sheet = enemy_images[collapse_sheet_slot];
  if (e.timer < crumble) {
    const int row = e.timer / (frames_per_cell * cells_per_row);
    enemy_detail::draw_cell(ex(e), ey(e), b33_w * (e.step - cells_per_row * row), b33_h * row, b33_w, b33_h, sheet,
                            e.facing);
  } else {
    enemy_detail::draw_cell_blend(blend_alpha, e.alpha, ex(e), ey(e), 4 * b33_w, 3 * b33_h, b33_w, b33_h, sheet,
                                  e.facing);
    e.alpha -= fade_step;
  }
  if (++e.timer % frames_per_cell == 0) ++e.step;
  if (e.alpha < gone) {
    e.state = enemy_free;
    PlayerState = player_free;
    boss_phase_b = room_handed_back;
    play_bgm("bgm/stage_7.mp3", 3);
  }
}

// ---- Kind 27 -----------------------------------------------------------------------------------------------------
struct B27Tuning {
  int size, left_edge, right_edge, cycle, dash_speed;
};
constexpr B27Tuning b27{150, 30, 470, 32, 8};
// Its modes: starting, choosing, then one of six moves until it chooses again.
enum B27Mode : int {
  b27_starting,
  b27_choosing,
  b27_walking,
  b27_thrusting,
  b27_thrusting_twice,
  b27_pulling,
  b27_charging,
  b27_leaping
};

void b27_cell(const EnemyRecord& e, int cx, int cy, int dx = 0, int dy = 0) {
  draw(e, cx, cy, b27.size, b27.size, e.facing, dx, dy);
}
// The walking cycle on a counter wrapping at 32.
void b27_walk(const EnemyRecord& e, int& counter) {
  b27_cell(e, cell_by(counter, {7, 15, 23}, {0, 150, 300}, 150), 0);
  if (++counter >= b27.cycle) counter = 0;
}
void b27_to_choice(EnemyRecord& e) {
  e.timer = 0;
  e.step = 0;
  e.mode = b27_choosing;
}
// 8 pixels a frame toward the facing side; at the edge of the arena it turns and true is returned.
bool b27_dash(EnemyRecord& e) {
  if (e.facing == 0) {
    e.x -= b27.dash_speed;
    if (e.x < b27.left_edge) {
      e.facing = 1;
      return true;
    }
  } else {
    e.x += b27.dash_speed;
    if (e.x > b27.right_edge) {
      e.facing = 0;
      return true;
    }
  }
  return false;
}

// A roll of 0..100 picks the move: the highest roll at or below each limit.
void b27_choose(EnemyRecord& e) {
  struct Pick {
    int up_to, mode;
  };
  constexpr Pick picks[] = {
      {4, b27_walking}, {24, b27_thrusting}, {39, b27_thrusting_twice}, {59, b27_pulling}, {79, b27_charging}};
  const int r = GetRandomUpTo(100);
  e.step = r;
  for (const Pick& p : picks) {
    if (r <= p.up_to) {
      e.mode = p.mode;
      return;
    }
  }
  play_se(se_mb_rjump);
  spawn_effect(e.x, e.y + 20, effect_flash_row);
  e.mode = b27_leaping;
}

// One bolt (or two) thrust out at frame 70, then walking until frame 150.
void b27_thrust(EnemyRecord& e) {
  constexpr int thrust = 70, pose_end = 100, end = 150;
  const int t = e.timer;
  if (t < pose_end) {
    b27_cell(e, cell_by(t, {14, 39, 54, 69}, {0, 150, 300, 450}, 600), 2 * b27.size);
  } else {
    b27_walk(e, e.step);
  }
  if (t == thrust) {
    play_se(se_mb_nf);
    const int hx = e.facing == 1 ? e.x + b27.size : e.x - 50;
    if (e.mode == b27_thrusting) {
      spawn_hazard(hazard_bolt, e.facing, hx, e.y + 70, 1);
    } else {
      spawn_hazard(hazard_bolt_2, e.facing, hx, e.y + 60, 1);
      spawn_hazard(hazard_bolt_3, e.facing, hx, e.y + 50, 1);
    }
  }
  if (++e.timer >= end) b27_to_choice(e);
}

// Walks for 50 steps, then shakes and pulls the hero toward itself by 4 pixels a frame until step 200.
void b27_pull(EnemyRecord& e) {
  constexpr int walk = 50, end = 200, pull = 4, dy = 15;
  if (e.step < walk) {
    b27_walk(e, e.timer);
  } else {
    b27_cell(e, 0, b27.size, e.step % 2 == 0 ? -2 : 2, dy);
    mx += mx + hero_mid_x < ex(e) + b27.size / 2 ? pull : -pull;
  }
  if (++e.step > end) b27_to_choice(e);
}

// Winds up, then from frame 37 dashes across the arena with its trail (from frame 40) until it reaches the edge.
void b27_charge(EnemyRecord& e) {
  constexpr int dash = 37, trail = 40, dy = 15, trail_layers = 5, trail_strength = 64;
  constexpr CellSize trail_cell{250, 150};
  const int t = e.timer;
  b27_cell(e, cell_by(t, {11, 29, 39}, {0, 150, 300}, 450), b27.size, -2, dy);
  if (t == trail) play_se(se_mb_bn);
  if (t >= trail) {
    const int x = ex(e) - (e.facing == 0 ? 45 : 60);
    const int y = ey(e) - 20;
    const int cy = t % 2 == 0 ? 0 : trail_cell.h;
    const int sheet = effect_sheets[trail_sheet];
    enemy_detail::draw_cell(x, y, 0, cy, trail_cell.w, trail_cell.h, sheet, e.facing);
    for (int k = 0; k < trail_layers; ++k) {
      enemy_detail::draw_cell_blend(blend_add, trail_strength, x, y, 0, cy, trail_cell.w, trail_cell.h, sheet,
                                    e.facing);
    }
  }
  if (++e.timer >= dash && b27_dash(e)) b27_to_choice(e);
}

void b27_leap(EnemyRecord& e) {
  b27_cell(e, 3 * b27.size, 0, -2);
  const bool turned = b27_dash(e);
  e.y += e.fall - e.jump_power;
  e.counter ^= 1;
  if (e.counter == 0) ++e.fall;
  if (turned) {
    e.y = e.home_y;
    e.fall = 0;
    b27_to_choice(e);
  }
}

// Falls through twelve cells (two of 20 frames, ten of 10), then fades until frame 300.
void b27_defeat(EnemyRecord& e) {
  constexpr int fall = 140, end = 300, fade_step = 3, cells_per_row = 6;
  PlayerState = player_stage_clear;
  const int t = e.timer;
  if (t < fall) {
    const int k = t < 40 ? t / 20 : t / 10 - 2;  // 0..11: six cells a row
    b27_cell(e, b27.size * (k % cells_per_row), k < cells_per_row ? 3 * b27.size : 4 * b27.size, -2);
  } else {
    draw_alpha(e, e.alpha, 5 * b27.size, 2 * b27.size, b27.size, b27.size, e.facing, -2);
  }
  if (t >= fall && e.alpha > 2) e.alpha -= fade_step;
  if (++e.timer >= end) {
    e.state = enemy_defeated;
    PlayerState = player_story_scene;
    StopMusicFile();
    scene_state.step = fall_scene_step;
  }
}

}  // namespace

void hovering_caster(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    switch (e.mode) {
      case b26_waiting:
        if (dist_x(e) < b26.wake_x) e.mode = b26_choosing;
        break;
      case b26_choosing:
        b26_cell(e, 0, 0);
        {
          // A roll of 0..12: two in thirteen for each of the first four moves, three for pacing, two for wandering.
          const int r = GetRandomUpTo(12);
          e.mode = r <= 1    ? b26_raining
                   : r <= 3  ? b26_volleying
                   : r <= 5  ? b26_summoning
                   : r <= 7  ? b26_striking
                   : r <= 10 ? b26_pacing
                             : b26_wandering;
        }
        e.timer = e.step = e.counter = 0;
        b26_face(e);
        break;
      case b26_raining: b26_rain(e); break;
      case b26_volleying: b26_volley(e); break;
      case b26_summoning: b26_summon(i, e); break;
      case b26_striking: b26_strike(e); break;
      case b26_pacing:
        b26_walk(e);
        if (++e.step >= b26.pace_steps) b26_to_choice(e);
        break;
      case b26_wandering: b26_wander(e); break;
      default: break;
    }
    fight_end(i);
  } else if (e.state == enemy_dying) {
    b26_collapse(e);
  }
}

void giant(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    switch (e.mode) {
      case giant_waiting:
        b33_idle(e);
        if (in_span(e, -420, 510)) e.mode = giant_choosing;
        break;
      case giant_choosing: b33_choose(e); break;
      case giant_walking: b33_walk(e); break;
      case giant_swinging: b33_swing(e); break;
      case giant_striking: b33_strike(e); break;
      case giant_beaming: b33_beam(e); break;
      case giant_volleying: b33_volley(e); break;
      default: break;
    }
    fight_end(i);
  } else if (e.state == enemy_dying) {
    b33_collapse(e);
  } else {
    return;
  }
  e.y += e.fall;
  ++e.fall;
  if (body_obstacle(e) >= 0) e.fall = 0;
}

void brawler(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    constexpr int walk_steps = 50;
    switch (e.mode) {
      case b27_starting: e.mode = b27_choosing; break;
      case b27_choosing: b27_choose(e); break;
      case b27_walking:
        b27_walk(e, e.timer);
        if (++e.step >= walk_steps) b27_to_choice(e);
        break;
      case b27_thrusting:
      case b27_thrusting_twice: b27_thrust(e); break;
      case b27_pulling: b27_pull(e); break;
      case b27_charging: b27_charge(e); break;
      case b27_leaping: b27_leap(e); break;
      default: break;
    }
    fight_end(i);
  } else if (e.state == enemy_dying) {
    b27_defeat(e);
  }
}

}  // namespace enemy_kinds

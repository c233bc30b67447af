/*
 * Runs the pool of dropped items: money, recovery items, upgrades, stage goals, skill gems and
 * equipment. spawn_pickup claims the first free record and launches it upward with a random
 * sideways speed. update_pickups then, for each active record, moves and draws it, ages it,
 * collects it when it overlaps the hero outside a story scene, and finally applies gravity or a
 * landing. Where a kind sits in the kind order decides, through the range tests below, whether it
 * expires, falls or glows and what collecting it changes. Kinds from the first gem on do not fall:
 * they bob, or follow story event 17's scene steps.
 */
#include "game/player/pickups.h"

#include "engine/core/public_api.h"
#include "game/common/frame_state.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_common.h"
#include "game/player/effects.h"

Pickup pickups[pickup_pool_size];
int pickup_count;

namespace {

// The story event whose scene steps 14..16 move, glint and light up the skill gems.
struct GemScene {
  int scene_event, drift_step, halo_step, last_step;
};
constexpr GemScene gem_scene{17, 14, 15, 16};
// The icons of the recovery items and the gems: 24-pixel cells in rows of the item sheet.
// A pickup lives 700 updates and blinks through its last 150; it rises at 4 with a sideways speed of -3..3.
struct PickupTuning {
  int icon_size, recovery_row, gem_row, pickup_life, blink_from, rise_speed, max_dx;
};
constexpr PickupTuning tuning{24, 72, 96, 700, 150, 4, 3};

struct PickupCell {
  int sheet;  // item_icons, or an effect sheet index
  int x, y, w, h;
  int lift;  // drawn this much higher
};
constexpr int item_sheet = -1;

constexpr int money_amounts[9] = {10, 50, 150, 300, 70, 70, 250, 350, 500};
constexpr PickupCell money_cells[9] = {
    {item_sheet, 0, 0, 13, 13, 0},  {item_sheet, 0, 0, 13, 13, 0},  {item_sheet, 0, 0, 13, 13, 0},
    {item_sheet, 0, 0, 13, 13, 0},  {item_sheet, 14, 0, 13, 14, 0}, {item_sheet, 29, 0, 15, 14, 0},
    {item_sheet, 46, 0, 13, 15, 0}, {item_sheet, 60, 0, 13, 17, 0}, {item_sheet, 74, 0, 18, 16, 0},
};

bool is_money(int kind) { return kind >= pickup_money_first && kind <= pickup_money_last; }
// Kinds below the HP upgrade blink near the end and vanish when their life runs out; the rest
// stay, with life held at 0.
bool expires(int kind) { return kind < pickup_hp_up; }
bool is_goal(int kind) { return kind >= pickup_goal_a && kind <= pickup_goal_last; }
bool is_recovery_range(int kind) { return kind >= pickup_heal_10 && kind <= pickup_goal_last; }

// The index-th icon of a row of the item sheet.
PickupCell icon(int index, int row) {
  const int size = tuning.icon_size;
  return {item_sheet, size * index, row, size, size, 0};
}

// The order matters because the last two lines are catch-alls: any kind from the first gem on uses
// the gem row by its offset, and whatever remains uses the recovery row by its offset from
// pickup_heal_10.
PickupCell icon_cell(int kind) {
  if (is_money(kind)) return money_cells[kind - 1];
  if (kind == pickup_goal_a) return {sheet_all_01, 638, 449, 40, 28, 5};
  if (kind == pickup_goal_b) return {sheet_all_01, 683, 455, 33, 21, 5};
  if (kind == pickup_equipment_6) return {item_sheet, 58, 181, 34, 31, 0};
  if (kind == pickup_equipment_10) return {item_sheet, 104, 185, 20, 26, 0};
  if (kind == pickup_equipment_11) return {item_sheet, 135, 188, 22, 22, 0};
  if (kind >= pickup_gem_first) return icon(kind - pickup_gem_first, tuning.gem_row);
  return icon(kind - pickup_heal_10, tuning.recovery_row);
}

void draw_cell(const Pickup& p, const PickupCell& c) {
  // item_sheet (-1) picks the item icon sheet, and any other value indexes effect_sheets; lift
  // raises the goal icons 5 pixels.
  const int handle = c.sheet == item_sheet ? item_icons : effect_sheets[c.sheet];
  DrawGraphPart(p.x - g_x, p.y + g_y - c.lift, c.x, c.y, c.w, c.h, handle, 1, 0);
}

void raise_caption(int code) {
  caption_code = code;
  caption_start = frame_start_ms;
}

bool in_gem_scene() { return story_event == gem_scene.scene_event; }

// Story event 17, steps 14..16: the gems drift apart, glint and, later, stand in a halo.
void gem_scene_motion(Pickup& p) {
  const int step = scene_state.step;
  constexpr int drift_every = 5, drifting_gems = 5, glint_strength = 125;
  // Every fifth frame of step 14, the first five gems move by their table offsets while the rest
  // stay.
  if (step == gem_scene.drift_step && scene_state.step_frames % drift_every == 0) {
    static constexpr int drift[drifting_gems][2] = {{-1, -2}, {-2, -4}, {-3, -2}, {-1, 0}, {-3, 0}};
    if (p.kind >= pickup_gem_first && p.kind < pickup_gem_first + drifting_gems) {
      p.x += drift[p.kind - pickup_gem_first][0];
      p.y += drift[p.kind - pickup_gem_first][1];
    }
  }
  if (step < gem_scene.drift_step || step > gem_scene.last_step) return;
  const int sx = p.x - g_x, sy = p.y + g_y;
  SetBlendMode(blend_add, glint_strength);
  // Two additive passes when glow_step is 1 and one otherwise, so the glint flashes once per
  // eight-step cycle.
  for (int i = p.glow_step == 1 ? 2 : 1; i > 0; --i) {
    DrawGraphPart(sx - 24, sy - 30, 579, 44, 61, 60, effect_sheets[sheet_tr_all_01], 1, 0);
  }
  if (step >= gem_scene.halo_step) {
    // The halo: pale yellow, faint, a little brighter on the glint's second step.
    constexpr int yellow = 196, halo = 16, extra_halo = 8;
    SetBrightnessRGB(bright_full, bright_full, yellow);
    SetBlendMode(blend_alpha, halo);
    DrawGraphPart(sx - 154, sy - 150, 367, 13, 310, 317, effect_sheets[sheet_tr_all_04], 1, 0);
    if (p.glow_step == 1) {
      SetBlendMode(blend_alpha, extra_halo);
      DrawGraphPart(sx - 154, sy - 150, 367, 13, 310, 317, effect_sheets[sheet_tr_all_04], 1, 0);
    }
    SetBrightnessRGB(bright_full, bright_full, bright_full);
  }
  SetBlendMode(blend_none, alpha_opaque);
  constexpr int glint_cycle = 8;
  // The cycle advances only in steps 14..16, since outside them the function has already returned.
  p.glow_step = p.glow_step + 1 >= glint_cycle ? 0 : p.glow_step + 1;
}

// The icon drifts a pixel every 10 updates, 5 up then 5 down.
void bob(Pickup& p) {
  constexpr int every = 10, steps = 5;
  // One pixel per 10 updates and 5 pixels each way, so a full up-and-down cycle takes 100 updates.
  if (++p.bob_count < every) return;
  p.bob_count = 0;
  ++p.bob_steps;
  p.y += p.bob_dir == 0 ? -1 : 1;
  if (p.bob_steps >= steps) {
    p.bob_steps = 0;
    p.bob_dir = 1 - p.bob_dir;
  }
}

// A glint or sparkle over a pickup, 10 pixels up and left of it.
void glint_at(const Pickup& p, int type) { spawn_effect(p.x - 10, p.y - 10, type); }

void move(Pickup& p) {
  if (p.kind < pickup_gem_first) {
    // Falling kinds add vy less the bounce from their last landing. Only expiring kinds use dx,
    // and goal A instead drifts 1 to the right while in flight.
    p.y += p.vy - p.bounce;
    if (p.vy != 0) {
      if (expires(p.kind)) {
        p.x += p.dx;
      } else if (p.kind == pickup_goal_a) {
        p.x += 1;
      }
      // A glint trails the item on updates when vy is even and nonzero.
      if (p.vy % 2 == 0) glint_at(p, effect_glint);
    }
  } else if (in_gem_scene()) {
    gem_scene_motion(p);
  } else {
    bob(p);
  }
}

void draw(const Pickup& p) {
  // In its last 150 updates an expiring pickup skips drawing when life is even, so it blinks every
  // other update.
  if (p.life < tuning.blink_from && expires(p.kind) && p.life % 2 == 0) return;
  // Kinds before the money range, or between money and pickup_heal_10, are never drawn.
  if (p.kind < pickup_money_first || (p.kind > pickup_money_last && p.kind < pickup_heal_10)) return;
  const PickupCell cell = icon_cell(p.kind);
  // Money glows in ten faint layers, the recovery items in three strong ones.
  constexpr int money_layers = 10, money_glow = 24, item_layers = 3, item_glow = 128;
  if (is_money(p.kind)) {
    SetBlendMode(blend_add, money_glow);
    for (int i = 0; i < money_layers; ++i) draw_cell(p, cell);
    SetBlendMode(blend_none, alpha_opaque);
  } else if (p.kind == pickup_goal_a || p.kind == pickup_goal_b || p.kind >= pickup_gem_first) {
    draw_cell(p, cell);
  } else {
    draw_cell(p, cell);
    SetBlendMode(blend_add, item_glow);
    for (int i = 0; i < item_layers; ++i) draw_cell(p, cell);
    SetBlendMode(blend_none, alpha_opaque);
  }
  constexpr int first_sparkle = 80, second_sparkle = 110;
  const int f = scene_state.step_frames;
  // On frames 80 and 110 of step 16 the goals sparkle, and goal A also chimes.
  if (in_gem_scene() && scene_state.step == gem_scene.last_step && (f == first_sparkle || f == second_sparkle)) {
    if (p.kind == pickup_goal_a) {
      glint_at(p, effect_sparkle);
      play_se(se_chime_2);
    } else if (p.kind == pickup_goal_b) {
      glint_at(p, effect_sparkle_2);
    }
  }
}

// The stage goal and the upgrades mark the current stage; the flag arrays are indexed only within their bounds.
void set_stage_flag() {
  if (stage >= 0 && stage < static_cast<int>(sizeof stage_flags)) stage_flags[stage] = 1;
}

void collect_recovery(int kind) {
  // Only the fixed heals double; full heal, refill, continues and upgrades ignore the accessory.
  const int m = accessory == accessory_double_pickup ? 2 : 1;
  switch (kind) {
    case pickup_heal_10: hp += 10 * m; break;
    case pickup_heal_20: hp += 20 * m; break;
    case pickup_heal_40: hp += 40 * m; break;
    case pickup_heal_full: hp = max_hp; break;
    case pickup_sp_10: sp += 10 * m; break;
    case pickup_sp_20: sp += 20 * m; break;
    case pickup_sp_40: sp += 40 * m; break;
    case pickup_continue:
      if (continues < max_continues) ++continues;
      break;
    case pickup_refill:
      hp = max_hp;
      sp = max_sp;
      // Returns past the clamps, which are not needed here since both values are set to their
      // maxima.
      return;
    case pickup_hp_up:
      // The upgrade flag is recorded only for stages 1..upgrade_stages, but the maximum and the
      // current value rise on every stage.
      if (stage >= 1 && stage <= upgrade_stages) hp_up[stage - 1] = 1;
      max_hp += upgrade_step;
      hp += upgrade_step;
      break;
    case pickup_sp_up:
      if (stage >= 1 && stage <= upgrade_stages) sp_up[stage - 1] = 1;
      max_sp += upgrade_step;
      sp += upgrade_step;
      break;
    default:
      if (is_goal(kind)) {
        set_stage_flag();
        // A goal on stage 6 also switches the player to the second stage-clear state and restarts
        // frame_counter.
        if (stage == 6) {
          PlayerState = player_stage_clear_2;
          frame_counter = 0;
        }
      }
      break;
  }
  // Clamped after every case: a 40 heal at 90 of 100 HP leaves 100.
  if (hp > max_hp) hp = max_hp;
  if (sp > max_sp) sp = max_sp;
}

void collect_treasure(const Pickup& p) {
  int code = 0;
  if (p.kind <= pickup_gem_last) {
    set_stage_flag();
    if (p.kind == pickup_gem_first) accessory_owned[accessory_quick_charge] = 1;
    // Stage 3's gem teaches skill 5; an index outside learned's row is skipped.
    const int skill = stage + 2;  // the skill the stage's gem teaches hero 0
    if (skill >= 0 && skill < static_cast<int>(sizeof learned[0] / sizeof learned[0][0])) learned[0][skill] = 1;
    code = 9000;
  } else if (p.kind == pickup_equipment_6) {
    accessory_owned[accessory_darts] = 1;
    code = 4007;
  } else if (p.kind == pickup_equipment_10) {
    accessory_owned[accessory_blood_pact] = 1;
    code = 4003;
  } else if (p.kind == pickup_equipment_11) {
    accessory_owned[accessory_sp_strike] = 1;
    code = 4008;
  }
  // Four small glints land at random within a 20-pixel square that starts 10 up and left of the
  // pickup.
  play_se(se_gem);
  for (int i = 0; i < 4; ++i) {
    const int dx = GetRandomUpTo(20);  // drawn x before y
    const int dy = GetRandomUpTo(20);
    spawn_effect(p.x - 10 + dx, p.y - 10 + dy, effect_glint_small_2);
  }
  // Gems raise caption 9000, and the three equipment kinds raise 4007, 4003 or 4008; other kinds
  // raise none.
  if (code != 0) raise_caption(code);
}

void collect(Pickup& p) {
  // Freed before its effects so later updates skip it; the rest of this update still runs on the
  // record.
  p.active = 0;
  if (p.kind < pickup_heal_10) {
    money += pickup_money(p.kind);
    play_se(se_item_get_2);
    raise_caption(p.kind);
  } else if (is_recovery_range(p.kind)) {
    collect_recovery(p.kind);
    play_se(se_item_get_3);
  } else {
    collect_treasure(p);
  }
}

bool touches_hero(const Pickup& p) {
  // Tests the pickup's 24-pixel box in screen pixels against a 40 by 100 hero box starting 5 to
  // the right of mx.
  const int left = p.x - g_x, top = p.y + g_y;
  constexpr int hero_left = 5, hero_right = 45, hero_h = 100;
  return enemy_detail::boxes_meet(left, left + tuning.icon_size, top, top + tuning.icon_size, mx + hero_left,
                                  mx + hero_right, my, my + hero_h);
}

void land(Pickup& p) {
  // A landing at 3 or more bounces back up by a third and sounds when on the screen.
  constexpr int bounce_share = 3, off_left = -40, off_right = 680, off_top = -40, off_bottom = 520;
  // A landing at vy 9 sets bounce 3. With vy back at 0, the item rises 3 per update, less as
  // gravity rebuilds vy every other update, until it lands again slower; below 3 it stays down.
  if (p.vy < bounce_share) {
    p.bounce = 0;
  } else {
    p.bounce = p.vy / bounce_share;
    const int sx = p.x - g_x, sy = p.y + g_y;
    // Sounds only inside x -40..680 and y -40..520 on screen; money plays two sounds, goals none,
    // and other kinds one.
    if (sx > off_left && sx < off_right && sy > off_top && sy < off_bottom) {
      if (is_money(p.kind)) play_se(se_je);
      if (p.kind != pickup_goal_a && p.kind != pickup_goal_b) play_se(se_item_bound);
    }
  }
  p.vy = 0;
}

void update(Pickup& p) {
  // landed is recomputed every update from the 20-pixel foot box tested below.
  p.landed = 0;
  move(p);
  draw(p);
  // Expiring kinds are freed at 0 life. Others stay with life pinned at 0, where the gravity step
  // below, which needs odd life, no longer runs.
  if (--p.life < 1) {
    if (expires(p.kind)) {
      p.active = 0;
    } else {
      p.life = 0;
    }
  }
  // A pickup that ran out of life in this update can still be taken in it.
  if (touches_hero(p) && PlayerState != player_story_scene) collect(p);
  constexpr int foot = 20;
  if (enemy_detail::any_obstacle(p.x, p.x + foot, p.y, p.y + foot)) p.landed = 1;
  if (p.landed == 0) {
    // Gravity adds 1 only on odd life, so a climb starting at vy -4 stops after about 8 updates.
    if (p.life % 2 == 1) ++p.vy;
  } else {
    land(p);
  }
}

}  // namespace

int pickup_money(int kind) { return is_money(kind) ? money_amounts[kind - 1] : 0; }

void spawn_pickup(int x, int y, int kind) {
  for (Pickup& p : pickups) {
    if (p.active != 0) continue;
    // Reset so that the bob, glow, bounce and landing state of the slot's last pickup do not carry
    // over.
    p = Pickup{};
    constexpr int spawn_dx = 25, spawn_dy = 5;
    p.x = x + spawn_dx;
    p.y = y - spawn_dy;
    p.active = 1;
    p.kind = kind;
    p.life = tuning.pickup_life;
    p.vy = -tuning.rise_speed;
    // dx is 3 minus a roll of up to 6.
    p.dx = tuning.max_dx - GetRandomUpTo(2 * tuning.max_dx);
    // Counts spawns; collecting or expiring here never lowers it.
    ++pickup_count;
    return;
  }
}

void update_pickups() {
  for (Pickup& p : pickups) {
    if (p.active == 1) update(p);
  }
}

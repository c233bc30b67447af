/*
 * Runs the player's skill visuals and projectiles: the casting effect, aura and sparkles around
 * the hero, plus four projectile kinds (a fan of bolts, one bomb, darts and one wave) kept in
 * fixed global pools or single instances. Each spawn function claims a free slot, and each update
 * function, called once a frame, draws, moves and tests its projectiles against breakable gimmicks
 * and enemies, then frees the slot when the projectile is spent. Projectile hits go through
 * projectile_hit, which counts kills in kill_1. damage_enemy serves the sweeping skills instead
 * and picks the kill counter by hero and weapon.
 */
#include "game/player/skill_effects.h"

#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/player/combat.h"
#include "game/player/effects.h"
#include "game/player/skills.h"
#include "game/stage/stage_object.h"

// A pooled slot is free while its in_use is 0, and spawns take the first free slot; the bomb and
// the wave are single, so only one of each can fly.
Sparkle sparkles[sparkle_pool_size];
SkillBoltSet skill_bolts[bolt_set_pool_size];
SkillBomb skill_bomb;
SkillDart skill_darts[dart_pool_size];
SkillWave skill_wave;

namespace {

constexpr int ring_picture = 8;  // gallery_pics: "gsx/smg/08.png"

constexpr EffectKind effect_impact = effect_puff;
// The puff of a projectile's hit, centred on the projectile.
void skill_impact_at(int x, int y) {
  constexpr int half_puff = 35;
  spawn_effect(x - half_puff, y - half_puff, effect_impact);
}
constexpr int bolt_damage = 8;
constexpr int bomb_damage = 12;
constexpr int dart_damage = 10;

void draw_cell(int x, int y, int cx, int cy, int w, int h, int image, int mirrored) {
  DrawGraphPart(x, y, cx, cy, w, h, image, 1, mirrored);
}

// A projectile off the screen: more than 680 right of or 40 left of its left edge.
constexpr int skill_off_right = 680, skill_off_left = -40;
// x is a world coordinate and g_x the scroll, so with g_x 1000 a shot at x 1700 is 700 right of
// the edge and counts as gone.
bool skill_off_screen(int x) { return x - g_x > skill_off_right || x - g_x < skill_off_left; }

// The 30 x 20 box of a bolt, the bomb and a dart.
constexpr int shot_w = 30, shot_h = 20;
HitBox shot_box(int x, int y) { return {x, y, x + shot_w, y + shot_h}; }

// Returns the lowest index below enemy_loop_end whose enemy a skill can hit and whose box meets
// `box`, or -1 when none does.
int first_enemy_in(const HitBox& box) {
  for (int i = 0; i < enemy_loop_end(); ++i) {
    if (skill_can_hit(enemy_pool[i]) && boxes_meet(box, enemy_hit_box(enemy_pool[i]))) return i;
  }
  return -1;
}

// A kill: the kind's death sound, the dying state from its first frame, a kill counted (when `counter` is given) and
// the loot.
void kill_enemy(EnemyRecord& e, std::int32_t* counter) {
  // Only types inside the death-sound table get a sound; any other type still dies and drops loot.
  if (e.type >= 0 && e.type < enemy_kind_count) PlaySoundHandle(enemy_death_sounds[e.type], 1, 1);
  e.state = enemy_dying;
  e.timer = 0;
  if (counter != nullptr) *counter += 1;
  drop_loot(e.type, e.x, e.y);
}

// A projectile's hit: the flash, the damage, and a kill when 1 HP or less is left.
void projectile_hit(EnemyRecord& e, int damage) {
  e.flash = 1;
  e.hp -= damage;
  // A bolt of 8 kills an enemy at 9 HP (1 left) but not one at 10 (2 left).
  if (e.hp <= 1) kill_enemy(e, &kill_1);
}

// The price of skill `id` given back when its projectile cannot be spawned: what was paid, so that pressing again
// never raises SP.
void refund(int id) { sp += skill_cost(id); }

constexpr int start_right = 55, start_left = 20;
// Right-facing shots start 55 ahead, left-facing ones 20 behind: from x 100 they start at 155 or
// 80.
int start_x(int x, int dir) { return dir == 1 ? x + start_right : x - start_left; }

// Zeroing anim and sub_counter makes bomb_explodes play its sound on the next update; the blast
// boxes and explosion cells are measured from the origin moved 42 up and left.
void explode(SkillBomb& b) {
  b.exploding = 1;
  b.anim = 0;
  b.sub_counter = 0;
  b.x -= 42;
  b.y -= 42;
}

bool breakable_at(const StageObject& g, const HitBox& box) {
  return g.in_use == 1 && g.solid != 0 && g.breakable != 0 && boxes_meet(box, gimmick_hit_box(g));
}

}  // namespace

// Returns the lowest index of a gimmick that is in use, solid, breakable and meets `box`, or -1.
int breakable_gimmick_at(const HitBox& box) {
  for (int i = 0; i < gimmick_pool_size; ++i) {
    if (breakable_at(gimmicks[i], box)) return i;
  }
  return -1;
}

// Unlike breakable_gimmick_at, damages every matching gimmick rather than the first.
void damage_gimmicks_in(const HitBox& box, int amount) {
  for (int i = 0; i < gimmick_pool_size; ++i) {
    if (breakable_at(gimmicks[i], box)) damage_gimmick(i, amount);
  }
}

// ---- Casting effect, aura and sparkles ----

void draw_skill_effect() {
  // Must run once a frame: skill_effect counts down here, and only reaching 0 resets skill_id to
  // skill_none.
  switch (skill_id) {
    case skill_heal: {
      const int x = skill_pos_x - g_x;
      const int y = skill_pos_y + g_y;
      const int glow = effect_sheets[sheet_tr_all_02];
      SetBlendMode(blend_add, alpha_opaque);
      draw_cell(x, y, 0, 0, 130, 110, glow, 0);
      SetBlendMode(blend_add, 128);
      // The glow thickens and thins as skill_effect counts down: 40 gives 10 layers, 25 gives 25,
      // 10 gives 10.
      const int layers = skill_effect < 25 ? skill_effect : 50 - skill_effect;
      for (int i = 0; i < layers; ++i) draw_cell(x, y, 0, 0, 130, 110, glow, 0);
      SetBlendMode(blend_none, alpha_opaque);
      break;
    }
    case skill_power:
    case skill_aura:
    case skill_reach:
      // A new sparkle every fifth count, if a slot is free.
      if (skill_effect % 5 == 0) spawn_sparkle();
      update_sparkles();
      break;
    case skill_haste:
    case skill_haste_2:
      draw_cell(mx - 8, my + skill_effect + 15, 0, 216, 74, 20, effect_sheets[sheet_all_01], 0);
      break;
    default: break;
  }
  skill_effect -= 1;
  if (skill_effect <= 0) {
    skill_effect = 0;
    skill_id = skill_none;
  }
}

void draw_skill_aura() {
  const int c = skill_effect;
  if (skill_id == skill_power) {
    SetBlendMode(blend_add, 2 * c + 100);
    // The cell column steps with the countdown: c 50 to 44 uses column 0, 40 uses column 1 at
    // alpha 180, and anything below 23 uses column 4.
    const int column = c >= 44 ? 0 : c >= 37 ? 1 : c >= 30 ? 2 : c >= 23 ? 3 : 4;
    draw_cell(mx - 32, my + c - 80, 120 * column, 0, 120, 120, effect_sheets[sheet_aura], 0);
    SetBlendMode(blend_none, alpha_opaque);
  } else if (skill_id == skill_aura) {
    SetBlendMode(blend_add, 48);
    const int m = c % 10;
    // The cell cycles with c % 10: 0 to 3 picks x 265, 4 to 6 picks 201, 7 to 9 picks 137.
    const int cell_x = m < 4 ? 265 : m < 7 ? 201 : 137;
    const int sheet = effect_sheets[sheet_tr_all_04];
    for (int i = 0; i < c / 5 + 5; ++i) draw_cell(mx, my + c - 110, cell_x, 484, 53, 104, sheet, 0);
    for (int i = 0; i < c / 10 + 2; ++i) {
      // The ring's width is 392 - 4c, so it widens as c falls: 192 at c 50 and 352 at c 10.
      DrawGraphStretched(mx + 2 * c - 170, my + 2 * c - 150, mx - 2 * c + 222, my - 2 * c + 242,
                         gallery_pics[ring_picture], 1);
    }
    SetBlendMode(blend_none, alpha_opaque);
  }
}

void spawn_sparkle() {
  for (Sparkle& s : sparkles) {
    if (s.in_use != 0) continue;
    // Value-initialising the whole sparkle restarts its age from the last use.
    s = Sparkle{};
    // Somewhere in a 50 x 30 area over the hero, at alpha 155, starting 5 pixels down.
    constexpr int left = 15, top = 20, spread_x = 50, spread_y = 30, alpha = 155, first_drop = 5;
    s.x = mx - left + GetRandomUpTo(spread_x);
    s.y = my - top + GetRandomUpTo(spread_y);
    s.in_use = 1;
    s.alpha = s.trail_alpha = alpha;
    s.drop = first_drop;
    // Only one sparkle per call; with every slot taken, nothing is spawned.
    return;
  }
}

void update_sparkles() {
  // A sparkle and up to four fading copies trailing above it; both fade by 3 an update.
  constexpr int trail = 4, fade = 3, column = 220, size = 32;
  constexpr int trail_ages[trail] = {4, 8, 12, 16};
  constexpr int trail_offsets[trail] = {5, 10, 15, 25};
  const int sheet = effect_sheets[sheet_tr_all_01];
  for (Sparkle& s : sparkles) {
    if (s.in_use == 0) continue;
    SetBlendMode(blend_add, s.alpha);
    draw_cell(s.x, s.y + s.drop, column, 0, size, size, sheet, 0);
    s.alpha -= fade;
    for (int k = 0; k < trail; ++k) {
      // Trail copy k appears once the age reaches trail_ages[k]; at age 9, copies 5 and 10 pixels
      // down are drawn.
      if (s.age < trail_ages[k]) break;
      SetBlendMode(blend_add, s.trail_alpha > 0 ? s.trail_alpha : 0);
      draw_cell(s.x, s.y + s.drop + trail_offsets[k], column, 0, size, size, sheet, 0);
      // The copies share one trail_alpha, so it falls by 3 for each copy drawn, and it is drawn at
      // no less than 0.
      s.trail_alpha -= fade;
    }
    SetBlendMode(blend_none, alpha_opaque);
    s.drop += 1;
    s.age += 1;
    // From 155 falling by 3, alpha reaches 2 after 51 updates and the slot is freed.
    if (s.alpha < fade) s.in_use = 0;
  }
}

void clear_sparkles() {
  for (Sparkle& s : sparkles) s.in_use = 0;
}

// ---- Fan of bolts ----

void spawn_skill_shot_a(int x, int y, int dir) {
  for (SkillBoltSet& set : skill_bolts) {
    if (set.in_use != 0) continue;
    // The pose and sound happen only when a set is free.
    shot_pose = 1;
    play_se(se_bolt);
    set.in_use = 1;
    set.direction = dir;
    set.anim = 0;
    for (int k = 0; k < bolts_per_fan; ++k) {
      set.alive[k] = 1;
      set.x[k] = start_x(x, dir);
      set.y[k] = y;
    }
    return;
  }
  // With every set in flight, the skill's price goes back to SP.
  refund(skill_throw);
}

void update_skill_shots_a() {
  // The vertical drift of each bolt, fanning the set out two pixels per update at the edges.
  constexpr int drift[bolts_per_fan] = {0, -1, 1, -2, 2};
  for (SkillBoltSet& set : skill_bolts) {
    if (set.in_use == 0) continue;
    // Two 32 x 23 cells of five updates; the bolts fly at 10.
    constexpr int cycle = 10, first_x = 100, second_x = 132, row = 119, w = 32, h = 23, speed = 10;
    const int cell_x = set.anim >= cycle / 2 ? second_x : first_x;
    for (int k = 0; k < bolts_per_fan; ++k) {
      if (set.alive[k] != 0) {
        draw_cell(set.x[k] - g_x, set.y[k] + g_y, cell_x, row, w, h, effect_sheets[sheet_all_01], set.direction);
      }
    }
    // anim runs 0 to 9, so each cell shows for five updates.
    set.anim = set.anim + 1 >= cycle ? 0 : set.anim + 1;
    for (int k = 0; k < bolts_per_fan; ++k) {
      set.x[k] += set.direction == 1 ? speed : -speed;
      set.y[k] += drift[k];
    }
    bool any_alive = false;
    for (int k = 0; k < bolts_per_fan; ++k) {
      if (set.alive[k] == 0) continue;
      const HitBox box = shot_box(set.x[k], set.y[k]);
      // A gimmick is tested first, and each bolt stops at the first thing it hits.
      if (const int g = breakable_gimmick_at(box); g >= 0) {
        set.alive[k] = 0;
        skill_impact_at(set.x[k], set.y[k]);
        damage_gimmick(g, bolt_damage);
      } else if (const int i = first_enemy_in(box); i >= 0) {
        set.alive[k] = 0;
        skill_impact_at(set.x[k], set.y[k]);
        projectile_hit(enemy_pool[i], bolt_damage);
      } else if (skill_off_screen(set.x[k])) {
        set.alive[k] = 0;
      }
      any_alive = any_alive || set.alive[k] != 0;
    }
    // A set is freed only when none of its bolts is left.
    if (!any_alive) set.in_use = 0;
  }
}

// ---- Bomb ----

void spawn_skill_shot_b(int x, int y, int dir, int up) {
  SkillBomb& b = skill_bomb;
  // A bomb already out refunds the new throw instead of replacing it.
  if (b.in_use != 0) {
    refund(skill_bomb_throw);
    return;
  }
  shot_pose = 1;
  play_se(se_bomb);
  b = SkillBomb{};
  b.y = y;
  b.in_use = 1;
  b.direction = dir;
  b.up = up;
  // vy is used only for an upward throw.
  b.vy = -8;
  b.x = start_x(x, dir);
}

// Returns true only when a flying bomb is switched to its explosion.
bool detonate_skill_bomb() {
  if (skill_bomb.in_use == 0 || skill_bomb.exploding != 0) return false;
  explode(skill_bomb);
  return true;
}

namespace {

// The bomb: three cells of seven frames (26 x 28 from column 260) added at 200, flying at 6.
constexpr int bomb_cycle = 20, bomb_frames_per_cell = 7, bomb_column = 260, bomb_w = 26, bomb_h = 28;
constexpr int bomb_strength = 200, bomb_speed = 6;

void bomb_flies(SkillBomb& b) {
  // anim runs 0 to 19, and anim / 7 picks cells 0, 1 and 2.
  b.anim = b.anim + 1 >= bomb_cycle ? 0 : b.anim + 1;
  SetBlendMode(blend_add, bomb_strength);
  draw_cell(b.x - g_x, b.y + g_y, bomb_column + bomb_w * (b.anim / bomb_frames_per_cell), 0, bomb_w, bomb_h,
            effect_sheets[sheet_tr_all_01], 0);
  SetBlendMode(blend_none, alpha_opaque);
  if (b.up != 0) {
    b.y += b.vy;
    // vy grows every second update, so from -8 the bomb stops rising after 16 updates.
    b.half_rate ^= 1;
    if (b.half_rate == 0) b.vy += 1;
  }
  b.x += b.direction == 1 ? bomb_speed : -bomb_speed;
  if (skill_off_screen(b.x)) {
    b.in_use = 0;
    return;
  }
  const HitBox box = shot_box(b.x, b.y);
  // Contact only starts the explosion; the damage comes from bomb_explodes.
  if (breakable_gimmick_at(box) >= 0 || first_enemy_in(box) >= 0) explode(b);
}

void bomb_explodes(SkillBomb& b) {
  // Ten explosion frames of two updates, each drawn with the four before it: 104-pixel cells, five a row.
  constexpr int strength = 125, trail = 5, cell = 104, per_row = 5, frames = 10;
  if (b.anim == 0 && b.sub_counter == 0) play_se(se_explosion);
  SetBlendMode(blend_add, strength);
  // Frame anim and up to four before it are drawn: at anim 2, frames 2, 1 and 0.
  for (int k = 0; k < trail && k <= b.anim; ++k) {
    const int f = b.anim - k;
    // Frame f sits at column f % 5 and row f / 5; frame 7 is at (208, 104).
    draw_cell(b.x - g_x, b.y + g_y, cell * (f % per_row), cell * (f / per_row), cell, cell,
              effect_sheets[sheet_explosion], 0);
  }
  SetBlendMode(blend_none, alpha_opaque);
  constexpr HitBox gimmick_blast{0, 15, 90, 90}, wide_blast{0, 10, 100, 100}, core_blast{0, 30, 74, 74};
  auto at = [&b](const HitBox& r) { return HitBox{b.x + r.left, b.y + r.top, b.x + r.right, b.y + r.bottom}; };
  // Gimmicks in the blast take damage on every explosion update, not once.
  damage_gimmicks_in(at(gimmick_blast), bomb_damage);
  // The blast is wide at first, then shrinks to its core; the enemy's box is taken narrower from the left with it.
  const bool wide = b.anim < 2;
  const HitBox blast = at(wide ? wide_blast : core_blast);
  constexpr int wide_trim = 10, core_trim = 30;
  b.hit = 0;
  // b.hit ends the loop after the first enemy hit, so one enemy at most is damaged per update.
  for (int i = 0; i < enemy_loop_end() && b.hit == 0; ++i) {
    EnemyRecord& e = enemy_pool[i];
    if (!skill_can_hit(e)) continue;
    HitBox target = enemy_hit_box(e);
    target.left += wide ? wide_trim : core_trim;
    if (!boxes_meet(blast, target)) continue;
    b.hit = 1;
    projectile_hit(e, bomb_damage);
  }
  b.sub_counter ^= 1;
  // anim advances every second update, so the explosion lasts 20 updates before the bomb is freed
  // at frame 10.
  if (b.sub_counter == 0) b.anim += 1;
  if (b.anim >= frames) b.in_use = 0;
}

}  // namespace

void update_skill_shots_b() {
  SkillBomb& b = skill_bomb;
  if (b.in_use == 0) return;
  if (b.exploding == 0) {
    bomb_flies(b);
  } else {
    bomb_explodes(b);
  }
}

// ---- Darts ----

void spawn_skill_shot_c(int x, int y, int dir) {
  // When every dart slot is taken, the shot is dropped without a refund.
  for (SkillDart& d : skill_darts) {
    if (d.in_use != 0) continue;
    play_se(se_dart);
    d.y = y;
    d.in_use = 1;
    d.direction = dir;
    d.x = start_x(x, dir);
    return;
  }
}

void update_skill_shots_c() {
  const int sheet = effect_sheets[sheet_all_01];
  for (SkillDart& d : skill_darts) {
    if (d.in_use == 0) continue;
    draw_cell(d.x - g_x, d.y + g_y, 100, 119, 32, 23, sheet, d.direction);
    SetBlendMode(blend_add, 30);
    // Ten added copies at 30 brighten the dart drawn plainly above.
    for (int k = 0; k < 10; ++k) draw_cell(d.x - g_x, d.y + g_y, 100, 119, 32, 23, sheet, d.direction);
    SetBlendMode(blend_none, alpha_opaque);
    d.x += d.direction == 1 ? 10 : -10;
    if (skill_off_screen(d.x)) {
      d.in_use = 0;
      continue;
    }
    const HitBox box = shot_box(d.x, d.y);
    // A gimmick hit still lets the same dart hit enemies in this update.
    if (const int g = breakable_gimmick_at(box); g >= 0) {
      d.in_use = 0;
      skill_impact_at(d.x, d.y);
      damage_gimmick(g, dart_damage);
    }
    // Every enemy the dart meets in this frame is hit, even after the first has stopped it.
    const int damage = buff_kind == roulette_weak_shots && Mimic_c > 0 ? dart_damage / 2 : dart_damage;
    for (int i = 0; i < enemy_loop_end(); ++i) {
      EnemyRecord& e = enemy_pool[i];
      if (!skill_can_hit(e) || !boxes_meet(box, enemy_hit_box(e))) continue;
      skill_impact_at(d.x, d.y);
      d.in_use = 0;
      projectile_hit(e, damage);
    }
  }
}

// ---- Wave ----

void spawn_skill_shot_d(int x, int y, int dir) {
  SkillWave& w = skill_wave;
  // A second wave while one is out is ignored.
  if (w.in_use != 0) return;
  constexpr int above = 60;
  play_se(se_wave);
  w.x = x;
  w.y = y - above;
  w.in_use = 1;
  w.direction = dir;
  w.age = 0;
}

void update_skill_shots_d() {
  SkillWave& w = skill_wave;
  if (w.in_use == 0) return;
  // Two cells in turn added at 200, for 20 updates.
  constexpr int strength = 200, life = 20;
  w.age += 1;
  SetBlendMode(blend_add, strength);
  const int sheet = effect_sheets[sheet_tr_all_03];
  // Even ages draw the first cell 50 down, odd ages the second 60 down.
  if (w.age % 2 == 0) {
    draw_cell(w.x - g_x, w.y + g_y + 50, 0, 220, 150, 138, sheet, w.direction);
  } else {
    draw_cell(w.x - g_x, w.y + g_y + 60, 150, 220, 158, 126, sheet, w.direction);
  }
  SetBlendMode(blend_none, alpha_opaque);
  w.x += w.direction == 1 ? 2 : -2;
  // Over its 20 updates the wave moves 40 pixels.
  if (w.age >= life) w.in_use = 0;
}

// ---- Damage of the sweeping skills ----

void damage_enemy(int index, int amount, int kind) {
  // An out-of-range index is ignored before any sound or damage.
  if (index < 0 || index >= enemy_pool_size) return;
  switch (kind) {
    case skill_sweep:
    case skill_blast: play_se(se_mace_hit); break;
    case skill_rising_cut:
    case skill_upper_cut:
    case skill_dive: play_se(se_k_z2); break;
    case skill_dash_shot: play_se(se_k_zc); break;
    default: break;
  }
  EnemyRecord& e = enemy_pool[index];
  e.hit_flag = 1;
  int d = amount;
  // The bonuses below are taken from the base amount: 100 with a paid strike, buff_a and
  // accessory_keen deals 200 + 20 + 25 = 245.
  if (accessory == accessory_sp_strike && sp > 10) {
    sp -= 10;
    d = 2 * amount;
  }
  if (buff_flags[buff_a] != 0) d += amount / 5;
  if (accessory == accessory_keen) d += amount / 4;
  // Hero 0 counts its skill kills as mace kills; hero 1 by the sword it carries.
  std::int32_t no_counter = 0;
  std::int32_t* const sword_counters[4] = {&kill_1, &kill_2, &kill_3, &kill_4};
  // With hero 1 and weapon 4 or more, the kill goes to a local counter and is not kept.
  std::int32_t& counter = hero == 0 ? kill_2 : weapon < 4 ? *sword_counters[weapon] : no_counter;
  apply_enemy_damage(e, d, ArmourHit::first, counter);
}

/*
 * Runs the hero's close attacks each frame: melee_hit_gimmicks reads attack_timer for the mace,
 * and melee_hit_enemies reads PlayerState and attack_count for the two sword cuts. Each builds a
 * box in screen pixels from mx and my, shifts it into the world by g_x and g_y, then damages what
 * it meets. An enemy's hit_flag is set on its first hit and tested before every hit, so while the
 * flag stays set one swing strikes that enemy once. Enemy damage is a base value, doubled on a
 * critical, then passed to apply_enemy_damage with the kill counter to bump.
 */
#include "game/player/melee.h"

#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/combat.h"
#include "game/player/effects.h"

namespace {

// A box given in screen pixels around the hero, moved into the world.
HitBox hero_box(int left, int top, int right, int bottom) { return {left + g_x, top - g_y, right + g_x, bottom - g_y}; }

// The critical burst beside the hero (its effect plays the critical or the strong-hit sound).
void critical_burst(int effect_type) {
  const int world_x = mx + g_x;
  const int world_y = my - g_y;
  spawn_effect(world_x - (facing_right() ? 25 : 85), world_y - 40, effect_type);
}

// Weapons 0..2 have their own counters, and every other value shares kill_4, the counter
// sword_base_damage reads for the last sword.
std::int32_t& sword_kill_counter() {
  switch (weapon) {
    case 0: return kill_1;
    case 1: return kill_2;
    case 2: return kill_3;
    default: return kill_4;
  }
}

// A box in front of the hero: x edges from mx facing right and facing left, y edges from my.
struct FrontBox {
  int right_x0, right_x1, left_x0, left_x1, top, bottom;
  // Reach stretches only the far edge: with mx 300, mace_box spans x 350..405 facing right and
  // 255..310 facing left.
  HitBox at(int reach) const {
    return facing_right() ? hero_box(mx + right_x0, my + top, mx + right_x1 + reach, my + bottom)
                          : hero_box(mx + left_x0 - reach, my + top, mx + left_x1, my + bottom);
  }
};
constexpr FrontBox mace_box{50, 105, -45, 10, 5, 90};
constexpr FrontBox first_cut_box{50, 100, -40, 10, 5, 70};
constexpr FrontBox first_cut_crouching_box{50, 100, -40, 10, 40, 90};
constexpr FrontBox second_cut_box{50, 135, -75, 10, 10, 100};

constexpr int mace_damage = 40;
// The desperation accessory's mace damage while the HP left is below a share (percent) of the maximum.
struct DesperateMace {
  int below_percent, damage;
};
// Rows are tried from the lowest share, so the first one above the hero's share wins: 15 HP of 100
// is 15 percent, not below 10 but below 20, so the damage is 70.
constexpr DesperateMace desperate_mace[] = {{10, 80}, {20, 70}, {30, 60}, {40, 50}, {50, 45}};

// The last sword's second cut multiplies its damage by the kills made with it: 100, 400 and 1000 kills raise it.
struct SwordTuning {
  int damage, sp_strike_damage, sp_strike_cost, last_sword, last_sword_kills_2x, last_sword_kills_3x,
      last_sword_kills_4x;
};
constexpr SwordTuning sword{500, 1000, 10, 3, 100, 400, 1000};

constexpr int buff_a_mace_bonus = 8;
constexpr int swift_mace_bonus = 10;

}  // namespace

int mace_base_damage() {
  if (accessory != accessory_desperation || max_hp <= 0) return mace_damage;
  // The widening keeps hp * 100 from overflowing, and the max_hp guard above keeps it from
  // dividing by zero.
  const long long p = static_cast<long long>(hp) * 100 / max_hp;
  for (const DesperateMace& row : desperate_mace) {
    if (p < row.below_percent) return row.damage;
  }
  return mace_damage;
}

int sword_base_damage(int state) {
  int damage = sword.damage;
  // Needs strictly more than 10 SP, and spends them on each enemy the cut hits, not once per cut.
  if (accessory == accessory_sp_strike && sp > sword.sp_strike_cost) {
    sp -= sword.sp_strike_cost;
    damage = sword.sp_strike_damage;
  }
  if (state == player_attack_2 && weapon == sword.last_sword && kill_4 >= sword.last_sword_kills_2x) {
    // With 150 kills the damage doubles to 1000; from 400 kills it triples and from 1000 it
    // quadruples, applied on top of the SP strike's 1000 if that was paid.
    damage *= kill_4 < sword.last_sword_kills_3x ? 2 : kill_4 < sword.last_sword_kills_4x ? 3 : 4;
  }
  return damage;
}

void melee_hit_gimmicks() {
  if (attack_timer < melee_frames.mace_first_frame) return;
  const HitBox box = mace_box.at(0);
  // Only the first solid gimmick found takes a hit, always the flat 40.
  const int g = solid_gimmick_at(box);
  if (g >= 0) damage_gimmick(g, mace_damage);
  for (int i = 0; i < enemy_loop_end(); ++i) {
    EnemyRecord& e = enemy_pool[i];
    if (e.hit_flag != 0 || !hero_can_hit(e) || !boxes_meet(box, enemy_hit_box(e))) continue;
    play_se(se_mace_hit);
    e.hit_flag = 1;
    int damage = mace_base_damage();
    if (roll_critical()) {
      critical_burst(effect_critical);
      damage *= 2;
    }
    // Bonuses come after the doubling and are not doubled: a critical on base 40 with both bonuses
    // is 80 + 8 + 10 = 98.
    if (buff_flags[buff_a] != 0) damage += buff_a_mace_bonus;
    if (accessory == accessory_swift) damage += swift_mace_bonus;
    apply_enemy_damage(e, damage, ArmourHit::second, kill_2);
  }
}

void melee_hit_enemies() {
  const int state = PlayerState;
  if (state != player_attack_1 && state != player_attack_2) return;
  // The reach buff and the swords' own lengths lengthen (or shorten) the box.
  const int reach = buff_flags[buff_f] != 0 ? 30 : weapon == 2 ? -10 : weapon == 1 ? 10 : 0;
  const int last_frame =
      state == player_attack_1 ? melee_frames.first_cut_last_frame : melee_frames.second_cut_last_frame;
  if (attack_count < melee_frames.cut_first_frame || attack_count > last_frame) return;
  const FrontBox& front = state == player_attack_2 ? second_cut_box
                          : crouching != 0         ? first_cut_crouching_box
                                                   : first_cut_box;
  const HitBox box = front.at(reach);
  // Each search starts past the last index found, so every solid gimmick in the box takes 500 once
  // this frame.
  for (int g = solid_gimmick_at(box); g >= 0; g = solid_gimmick_at(box, g + 1)) damage_gimmick(g, sword.damage);
  for (HazardRecord& h : hazard_pool) {
    if (h.state != hazard_live || h.breakable == 0 || !boxes_meet(box, hazard_hit_box(h))) continue;
    play_se(se_k_z1);
    strike_down_hazard(h);
    // Only the first live breakable projectile in the box is struck per frame.
    break;
  }
  for (int i = 0; i < enemy_loop_end(); ++i) {
    EnemyRecord& e = enemy_pool[i];
    if (e.hit_flag != 0 || !hero_can_hit(e) || !boxes_meet(box, enemy_hit_box(e))) continue;
    if (e.type == enemy_slammer) {
      if (mirror == 0) {
        spawn_effect(e.x + 70, e.y + 20, effect_blood);
      } else {
        spawn_effect(e.x + 20, e.y + 20, effect_blood_mirrored);
      }
    }
    e.hit_flag = 1;
    int damage = sword_base_damage(state);
    spawn_enemy_hit_effect(e.type, e.x, e.y, state == player_attack_1 ? 1 : 2);
    // The critical's burst carries its own sound, so the plain hit sound plays only on the other
    // branch.
    if (roll_critical()) {
      critical_burst(effect_ring_burst);
      damage *= 2;
    } else {
      play_se(se_k_z1);
    }
    const bool died = apply_enemy_damage(e, damage, state == player_attack_1 ? ArmourHit::first : ArmourHit::second,
                                         sword_kill_counter());
    if (died && accessory == accessory_sp_drain && sp < max_sp) sp += 2;
  }
}

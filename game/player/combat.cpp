/*
 * Implements the damage rules of combat.h on the enemy, hazard and gimmick records. A landed hit
 * goes through apply_enemy_damage, which on a kill sets the dying state and calls drop_loot.
 * drop_loot draws the table roll, then the extra roll, and spawns each pickup it gets. Gimmicks
 * are found with solid_gimmick_at and broken with damage_gimmick, both working on the shared
 * gimmick pool. The accessory global changes the critical and drop odds, and mirror picks which
 * side the slash picture faces.
 */
#include "game/player/combat.h"

#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/effects.h"
#include "game/player/particles.h"
#include "game/player/pickups.h"
#include "game/stage/stage_object.h"

namespace {

// The two armour-hit sounds are the same file in two slots, so that both can sound at once.
constexpr int armour_hit_slot[2] = {se_mb_ardm, se_mb_ardm_b};

struct DropRow {
  int chance;  // out of the roll's range
  int pickup;
};
// Drop chance and pickup kind by enemy kind 0..40.
constexpr int drop_table_rows = 41;
// Indexed by enemy kind. A chance of 0 never passes, since the roll must come out below it.
// Example: kind 23 is {30, 7}, so a table roll of 0..29 leaves pickup 7.
constexpr DropRow drop_table[drop_table_rows] = {
    {0, 0},  {10, 1}, {10, 1}, {10, 1}, {10, 3}, {10, 1}, {10, 2}, {10, 6}, {10, 2}, {10, 3}, {10, 2},
    {10, 1}, {10, 2}, {10, 4}, {10, 3}, {10, 4}, {10, 4}, {10, 3}, {10, 4}, {15, 9}, {15, 8}, {10, 5},
    {10, 5}, {30, 7}, {20, 3}, {30, 2}, {0, 0},  {0, 0},  {20, 3}, {20, 1}, {10, 1}, {0, 0},  {10, 1},
    {0, 0},  {0, 0},  {0, 0},  {0, 0},  {0, 0},  {0, 0},  {0, 0},  {0, 0},
};

struct SlashOffset {
  int dx, dy;
};
// Where the sword's slash picture sits on an enemy, by kind 0..33; kinds without a place of their own (0, 1, 25 to 27
// and 34 up) use the common middle one.
constexpr SlashOffset default_slash{-40, -40};
constexpr SlashOffset slash_offsets[34] = {
    default_slash, default_slash, {-90, -90}, {-70, -70}, {-20, 0},      {-80, -80},    {-30, -30},
    {-70, -60},    {-60, -60},    {-40, -20}, {-75, -55}, {-50, -70},    {-30, -30},    {-40, -20},
    {-30, -35},    {-30, -50},    {-30, -50}, {-70, -70}, {-10, -10},    {-30, -30},    {-40, -40},
    {-40, -40},    {-40, -50},    {-50, -50}, {-60, -60}, default_slash, default_slash, default_slash,
    {-30, -20},    {-70, -70},    {-70, -70}, {0, 50},    {-40, -40},    {70, 65},
};

}  // namespace

HitBox enemy_hit_box(const EnemyRecord& e) {
  const EnemyBoxRow& row = enemy_box_row(e.type);
  return {e.x + row.left, e.y + row.top, e.x + row.right, e.y + row.bottom};
}

HitBox gimmick_hit_box(const StageObject& g) {
  return {g.x + g.box_x0, g.y + g.box_y0, g.x + g.box_x1, g.y + g.box_y1};
}

HitBox hazard_hit_box(const HazardRecord& h) {
  const HazardBoxRow& row = hazard_box_row(h.type);
  return {h.x + row.left, h.y + row.top, h.x + row.right, h.y + row.bottom};
}

bool skill_can_hit(const EnemyRecord& e) { return e.state == enemy_active && e.type < enemy_coin_small; }

bool hero_can_hit(const EnemyRecord& e) {
  return skill_can_hit(e) && e.type != enemy_item && e.type != enemy_skill_orb;
}

// A negative `from` starts at 0; passing a found index plus 1 resumes the search after it.
int solid_gimmick_at(const HitBox& box, int from) {
  for (int i = from < 0 ? 0 : from; i < gimmick_pool_size; ++i) {
    const StageObject& g = gimmicks[i];
    if (g.solid != 0 && g.in_use == 1 && boxes_meet(box, gimmick_hit_box(g))) return i;
  }
  return -1;
}

// The test is at or below the limit: with CRI 5 and the keen accessory the limit is 15, and a roll
// of exactly 15 is still critical.
bool roll_critical() {
  constexpr int percent = 100, keen_bonus = 10;
  const int r = GetRandomUpTo(percent);
  return r <= CRI + (accessory == accessory_keen ? keen_bonus : 0);
}

// The flash and the armour sound come before the HP test, so a killing blow shows and sounds them
// too. The counter is taken by reference so the caller names which tally the kill adds to. Kinds
// outside the sound table skip only the death sound; the kill still counts and drops loot.
bool apply_enemy_damage(EnemyRecord& e, int damage, ArmourHit armour, std::int32_t& kill_counter) {
  e.flash = 1;
  e.hp -= damage;
  if (e.type == enemy_arm_shooter || e.type == enemy_swinging_walker)
    play_se(armour_hit_slot[armour == ArmourHit::first ? 0 : 1]);
  if (e.hp >= 1) return false;
  if (e.type >= 0 && e.type < enemy_kind_count) PlaySoundHandle(enemy_death_sounds[e.type], 1, 1);
  e.state = enemy_dying;
  e.timer = 0;
  kill_counter += 1;
  drop_loot(e.type, e.x, e.y);
  return true;
}

void strike_down_hazard(HazardRecord& h) {
  h.state = hazard_breaking;
  h.anim_counter = 0;
  h.anim_frame = 0;
  h.fall_speed = 0;
}

void spawn_enemy_hit_effect(int kind, int x, int y, int side) {
  // Kinds outside 0..33 take the common middle place. When mirror is nonzero the left-hand
  // variants are used and the picture moves 30 pixels further left.
  const SlashOffset o = kind >= 0 && kind < 34 ? slash_offsets[kind] : default_slash;
  const int left = mirror != 0 ? 1 : 0;
  const int type = side == 1 ? (left != 0 ? effect_cut_left : effect_cut_right)
                             : (left != 0 ? effect_cut_low_left : effect_cut_low_right);
  constexpr int left_shift = 30;
  spawn_effect(x + o.dx - (left != 0 ? left_shift : 0), y + o.dy, type);
}

void damage_gimmick(int index, int amount) {
  if (index < 0 || index >= gimmick_pool_size) return;
  StageObject& g = gimmicks[index];
  if (g.breakable == 0) return;
  g.hit_points -= amount;
  if (g.hit_points >= 1) return;
  // Reaching 0 or less clears in_use, which also takes the gimmick out of solid_gimmick_at's
  // search.
  g.in_use = 0;
  spawn_particle_group(debris_block, g.x, g.y, 0);
  play_se(se_box);
}

int roll_table_pickup(int kind) {
  constexpr int percent = 100, fortune_percent = 70;
  const DropRow row = kind >= 0 && kind < drop_table_rows ? drop_table[kind] : DropRow{0, 0};
  // The fortune accessory narrows the roll, not the chance: a chance of 10 passes on 0..9 out of
  // 0..70 instead of out of 0..100.
  const int n = GetRandomUpTo(accessory == accessory_fortune ? fortune_percent : percent);
  return n < row.chance ? row.pickup : 0;
}

int roll_extra_pickup() {
  // A roll of 0..100: the pickup of the first row whose limit lies above it, else none.
  struct ExtraDrop {
    int below, pickup;
  };
  // The limits are cumulative: m of 0..7 gives heal 10, 8..13 SP 10, 14..17 heal 20, 18..20 SP 20,
  // 21..22 a continue, and 23 up nothing. So m = 15 gives heal 20.
  constexpr ExtraDrop extra_drops[] = {
      {8, pickup_heal_10}, {14, pickup_sp_10}, {18, pickup_heal_20}, {21, pickup_sp_20}, {23, pickup_continue}};
  const int m = GetRandomUpTo(100);
  for (const ExtraDrop& d : extra_drops) {
    if (m < d.below) return d.pickup;
  }
  return 0;
}

void drop_loot(int kind, int x, int y) {
  // These kinds return before any roll, so their kills draw nothing from the random generator.
  if (kind == enemy_hovering_caster || kind == enemy_brawler || kind == enemy_giant || kind == enemy_chest) return;
  if (const int table = roll_table_pickup(kind); table != 0) spawn_pickup(x, y, table);
  if (const int extra = roll_extra_pickup(); extra != 0) spawn_pickup(x, y, extra);
}

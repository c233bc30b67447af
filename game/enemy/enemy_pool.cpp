/*
 * Holds the enemy pool and the per-kind tables, and the routines that hand records out and put
 * them back. Every kind lookup maps a kind outside 0..39 to row 0, so a bad type reads the empty
 * row and never reads past a table. spawn_enemy fills a free record and raises enemy_count, and
 * start_over clears its behaviour fields. The home position, max_hp and base_jump_power are saved
 * after that, so reset_enemy can restore them later. Of the routines here, only free_all_enemies
 * lowers enemy_count.
 */
#include "game/enemy/enemy_pool.h"

#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/player/skills.h"

// As a global it starts zero-filled, so every record begins as enemy_free (0) before any clear.
EnemyRecord enemy_pool[enemy_pool_size];
// Only spawn_enemy raises it and only free_all_enemies resets it, so a record that dies or is
// collected still counts.
int enemy_count;
std::uint16_t collect_flags[5];

// Hit points and jump power by kind.
const EnemyTypeRow enemy_type_table[enemy_kind_count] = {
    {0, 0, {}},    {30, 7, {}},  {20, 6, {}},   {30, 6, {}},   {120, 0, {}},  {20, 0, {}},    {60, 0, {}},
    {50, 8, {}},   {50, 0, {}},  {70, 0, {}},   {100, 14, {}}, {10, 0, {}},   {70, 0, {}},    {1000, 0, {}},
    {70, 0, {}},   {350, 0, {}}, {1000, 0, {}}, {80, 0, {}},   {1000, 0, {}}, {1500, 18, {}}, {1000, 0, {}},
    {40, 6, {}},   {30, 20, {}}, {90, 0, {}},   {1000, 0, {}}, {100, 5, {}},  {1600, 0, {}},  {1200, 14, {}},
    {1000, 0, {}}, {500, 7, {}}, {500, 0, {}},  {4000, 0, {}}, {1000, 0, {}}, {20000, 0, {}}, {0, 0, {}},
    {0, 0, {}},    {50, 0, {}},  {9999, 0, {}}, {0, 0, {}},    {0, 0, {}},
};

// Hit box (left, top, right, bottom) and contact damage by kind.
const EnemyBoxRow enemy_box_table[enemy_kind_count] = {
    {0, 0, 0, 0, 0},        {28, 25, 60, 52, 10},    {11, 12, 33, 32, 20},   {32, 27, 68, 59, 20},
    {47, 16, 91, 171, 20},  {23, 21, 48, 48, 15},    {48, 40, 100, 100, 20}, {21, 13, 52, 41, 20},
    {14, 13, 44, 75, 15},   {15, 18, 82, 126, 20},   {30, 35, 55, 65, 20},   {13, 13, 49, 31, 10},
    {38, 26, 91, 94, 20},   {33, 26, 88, 127, 20},   {55, 41, 80, 133, 20},  {44, 33, 76, 134, 15},
    {40, 30, 80, 140, 25},  {13, 7, 35, 45, 25},     {79, 72, 122, 175, 30}, {50, 40, 120, 145, 35},
    {27, 18, 54, 143, 20},  {20, 18, 102, 40, 10},   {22, 13, 39, 66, 15},   {43, 39, 66, 84, 20},
    {33, 19, 70, 65, 30},   {15, 25, 46, 46, 20},    {29, 14, 52, 104, 20},  {44, 35, 98, 143, 25},
    {47, 43, 102, 189, 30}, {18, 24, 41, 42, 20},    {13, 13, 49, 31, 10},   {52, 95, 148, 272, 40},
    {12, 14, 35, 50, 25},   {142, 93, 209, 233, 50}, {3, 2, 16, 61, 0},      {1, 1, 19, 19, 0},
    {5, 6, 44, 56, 0},      {6, 1, 17, 26, 0},       {1, 1, 19, 16, 0},      {5, 10, 41, 30, 0},
};

// How each kind stands. Kind 10 stands still between its leaps, which end on its floor box; kind 24 stands only as
// the caster (param 1), kind 9 stands while it is not drifting; kinds 4 and 28 bob up to 10 pixels over where they
// stand.
const EnemyRestRow enemy_rest_table[enemy_kind_count] = {
    {EnemyRest::airborne, any_param, {}},               // 0
    {EnemyRest::in_place, any_param, {}},               // 1
    {EnemyRest::airborne, any_param, {}},               // 2
    {EnemyRest::on_feet, any_param, {27, 27, 63, 59}},  // 3
    {EnemyRest::in_place, any_param, {}},               // 4
    {EnemyRest::airborne, any_param, {}},               // 5
    {EnemyRest::airborne, any_param, {}},               // 6
    {EnemyRest::on_feet, any_param, {27, 27, 63, 58}},  // 7
    {EnemyRest::in_place, any_param, {}},               // 8
    {EnemyRest::in_place, any_param, {}},               // 9
    {EnemyRest::on_feet, any_param, {30, 35, 63, 70}},  // 10
    {EnemyRest::airborne, any_param, {}},               // 11
    {EnemyRest::in_place, any_param, {}},               // 12
    {EnemyRest::in_place, any_param, {}},               // 13
    {EnemyRest::in_place, any_param, {}},               // 14
    {EnemyRest::on_body, any_param, {}},                // 15
    {EnemyRest::on_body, any_param, {}},                // 16
    {EnemyRest::airborne, any_param, {}},               // 17
    {EnemyRest::on_body, any_param, {}},                // 18
    {EnemyRest::on_body, any_param, {}},                // 19
    {EnemyRest::on_body, any_param, {}},                // 20
    {EnemyRest::in_place, any_param, {}},               // 21
    {EnemyRest::airborne, any_param, {}},               // 22
    {EnemyRest::on_feet, any_param, {46, 63, 63, 89}},  // 23
    {EnemyRest::in_place, 1, {}},                       // 24
    {EnemyRest::on_feet, any_param, {46, 60, 63, 63}},  // 25
    {EnemyRest::airborne, any_param, {}},               // 26
    {EnemyRest::in_place, any_param, {}},               // 27
    {EnemyRest::in_place, any_param, {}},               // 28
    {EnemyRest::on_body, any_param, {}},                // 29
    {EnemyRest::airborne, any_param, {}},               // 30
    {EnemyRest::in_place, any_param, {}},               // 31
    {EnemyRest::in_place, any_param, {}},               // 32
    {EnemyRest::on_body, any_param, {}},                // 33
    {EnemyRest::airborne, any_param, {}},               // 34
    {EnemyRest::airborne, any_param, {}},               // 35
    {EnemyRest::in_place, any_param, {}},               // 36
    {EnemyRest::airborne, any_param, {}},               // 37
    {EnemyRest::airborne, any_param, {}},               // 38
    {EnemyRest::airborne, any_param, {}},               // 39
};

const EnemyRestRow& enemy_rest_row(int kind) {
  // For example, kind 40 or -1 both return row 0, which is airborne.
  return enemy_rest_table[kind >= 0 && kind < enemy_kind_count ? kind : 0];
}

bool enemy_stands(int kind, int param) {
  const EnemyRestRow& row = enemy_rest_row(kind);
  // For example, kind 24 with param 1 stands but with param 2 does not; kind 10 stands with any
  // param; kind 2 never stands.
  return row.rest != EnemyRest::airborne && (row.param == any_param || row.param == param);
}

EnemyFeet enemy_standing_box(int kind) {
  // For example, kind 3 gives its floor box {27, 27, 63, 59} rather than its hit box {32, 27, 68,
  // 59}.
  if (enemy_rest_row(kind).rest == EnemyRest::on_feet) return enemy_rest_row(kind).feet;
  const EnemyBoxRow& b = enemy_box_row(kind);
  // Every other rest, airborne included, gives the hit box with the damage column dropped.
  return {b.left, b.top, b.right, b.bottom};
}

const EnemyTypeRow& enemy_type_row(int kind) {
  return enemy_type_table[kind >= 0 && kind < enemy_kind_count ? kind : 0];
}

const EnemyBoxRow& enemy_box_row(int kind) { return enemy_box_table[kind >= 0 && kind < enemy_kind_count ? kind : 0]; }

namespace {

// The fields that spawning and resetting both set.
void start_over(EnemyRecord& e) {
  e.alpha = alpha_opaque;
  e.fall = 0;
  // Reset also takes jump_power from the table, not from base_jump_power.
  e.jump_power = enemy_type_row(e.type).jump_power;
  e.toggle = e.counter = e.counter2 = e.timer = 0;
  // Drawn from GetRandomUpTo(10), so two records spawned in the same frame need not share a
  // timer2.
  e.timer2 = GetRandomUpTo(10);
  e.step = e.flag = e.mode = e.angle = e.flash = e.facing = 0;
  e.vx = e.vy = 0;
  // The fields set before this call (position, type, hp, state) are left to the caller.
  e.spawned = 1;
  e.hit_flag = 0;
}

}  // namespace

void spawn_enemy(int type, int param, int room_x, int room_y, int x, int y) {
  for (EnemyRecord& e : enemy_pool) {
    // Takes the lowest free index. When every record is taken the loop ends without touching
    // enemy_count.
    if (e.state != enemy_free) continue;
    e.type = type;
    e.param = param;
    // The room column times screen_w plus the offset; for example, room 2 with x 40 gives 2 *
    // screen_w + 40.
    e.x = room_x * screen_w + x;
    e.y = room_y * screen_h + y;
    ++enemy_count;
    e.local_x = x;
    e.local_y = y;
    e.state = enemy_active;
    e.hp = enemy_type_row(type).hp;
    // The copy of base_jump_power must come after this call, since jump_power is only set here.
    start_over(e);
    e.home_x = e.x;
    e.home_y = e.y;
    // max_hp and home are the values reset_enemy brings back.
    e.max_hp = e.hp;
    e.base_jump_power = e.jump_power;
    return;
  }
}

void reset_enemy(int index) {
  // Any out-of-range index is ignored.
  if (index < 0 || index >= enemy_pool_size) return;
  EnemyRecord& e = enemy_pool[index];
  e.x = e.home_x;
  e.y = e.home_y;
  e.hp = e.max_hp;
  // enemy_count and param are left as they are.
  start_over(e);
}

void clear_enemy_hit_flags() {
  // Records at or past enemy_loop_end() keep their flag.
  for (int i = 0; i < enemy_loop_end(); ++i) enemy_pool[i].hit_flag = 0;
}

void cancel_skill() {
  // Clears the id, the active flag, the effect and the step together.
  skill_id = skill_none;
  skill_active = 0;
  skill_effect = 0;
  skill_step = 0;
}

void do_nothing() {}

void free_all_enemies() {
  // Collected and finished records are freed too, and enemy_count goes back to 0, so the next
  // spawn starts from index 0.
  for (EnemyRecord& e : enemy_pool) e.state = enemy_free;
  enemy_count = 0;
}

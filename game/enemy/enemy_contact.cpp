/*
 * Resolves touches between the hero and pooled enemy records, and draws a boss health gauge.
 * check_enemy_contact builds the record's screen box from its kind's box row and tests it against
 * the hero's contact box. On a touch it collects an item or coin, lets a spirit barrier absorb the
 * hit, or applies damage scaled by accessory and weapon. respawn_far_enemies returns defeated
 * records to play once the hero is over 600 pixels from their home x.
 */
#include "game/enemy/enemy_contact.h"

#include "engine/core/public_api.h"
#include "game/common/frame_state.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/enemy_sounds.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/player_update.h"

using namespace enemy_detail;

ScreenBox enemy_contact_box() {
  // In the fall scene a fixed box relative to mx, my replaces the stance-dependent one.
  if (game_mode == mode_fall_scene) return {mx + 22, mx + 70, my + 60, my + 115};
  return hazard_contact_box();
}

ScreenBox hazard_contact_box() {
  // Crouching or dashing moves the top edge down to crouched_top.
  const int top = my + ((crouching != 0 || dashing != 0) ? hero_contact.crouched_top : hero_contact.top);
  return {mx + hero_contact.left, mx + hero_contact.right, top, my + hero_contact.bottom};
}

bool guard_takes_hit() {
  // A barrier absorbs one whole hit: it is cleared and the hero gets 31 hurt frames, during which
  // check_enemy_contact ignores every touch.
  if (spirit_barrier == 0) return false;
  spirit_barrier = 0;
  hurt_count = 31;
  hurt = 1;
  return true;
}

void damage_player(int damage) {
  int amount = damage;
  if (accessory == accessory_guard) {
    // Integer division: damage 12 gives 12 - 2 = 10, while any damage under 5 is not reduced.
    amount = damage - damage / 5;
  } else if (weapon == 2 && kill_3 < 400) {
    // Weapon 2 with kill_3 under 400 takes half again: 10 becomes 15.
    amount = damage + damage / 2;
  }
  hp -= amount;
  if (hp < 0) hp = 0;
  hurt = 1;
  // With the buff flag set the hero stays free with 31 hurt frames, or dies if hp reached 0;
  // without it the skill is cancelled, and hp may reach 0 with no state change here.
  if (buff_flags[buff_c] != 0) {
    hurt_count = 31;
    PlayerState = player_free;
    if (hp <= 0) {
      hurt_count = 1;
      PlayerState = player_dead;
      skill_step = 0;
    }
  } else {
    cancel_skill();
    tea = 0;
  }
}

namespace {

// Skill entry of the second hero's row that the skill item of each stage teaches (stages 1..6).
constexpr int orb_skill_entry[7] = {-1, 4, 5, 7, 2, 6, 3};

void collect_item(EnemyRecord& e) {
  play_se(enemy_se::gem);
  e.state = enemy_collected;
  if (e.type == enemy_skill_orb) {
    if (stage >= 0 && stage < static_cast<int>(sizeof stage_flags)) stage_flags[stage] = 1;
    if (stage == 6) frame_counter = 1000;
    caption_code = 9001;
    caption_start = frame_start_ms;
    // Stage 3, for example, sets learned[1][7].
    if (stage >= 1 && stage <= 6) learned[1][orb_skill_entry[stage]] = 1;
  } else if (e.param >= 0 && e.param < 5) {
    collect_flags[e.param] = 1;
  }
}

void collect_coin(EnemyRecord& e) {
  play_se(enemy_se::coin);
  play_se(enemy_se::coin_ring);
  e.state = enemy_collected;
  const int value = e.type == enemy_coin_small   ? coin_small_value
                    : e.type == enemy_coin_large ? coin_large_value
                                                 : money_bag_value;
  // Under the triple-money roulette with Mimic_c at least 1, each pickup counts three times its
  // value.
  money += (buff_kind == roulette_triple_money && Mimic_c >= 1) ? 3 * value : value;
}

}  // namespace

void check_enemy_contact(int index) {
  if (index < 0 || index >= enemy_pool_size) return;
  EnemyRecord& e = enemy_pool[index];
  const EnemyBoxRow& box = enemy_box_row(e.type);
  const ScreenBox b = screen_box(e.x, e.y, box.left, box.top, box.right, box.bottom);
  if (debug_boxes != 0) outline_box(b);
  // While hurt is set nothing is collected and no damage is taken, so the hurt frames also block
  // pickups.
  if (!boxes_meet(enemy_contact_box(), b) || hurt != 0) return;
  switch (e.type) {
    case enemy_item:
    case enemy_skill_orb: collect_item(e); return;
    case enemy_coin_small:
    case enemy_coin_large:
    case enemy_money_bag: collect_coin(e); return;
    default: break;
  }
  // The barrier is tested only after the collectible cases, so picking up an item never spends it.
  if (guard_takes_hit()) return;
  ++hits_taken;
  play_se(enemy_se::damage);
  damage_player(box.damage);
  // A hit also zeroes the hero's attack timer, count and latch.
  attack_timer = 0;
  attack_count = 0;
  main_latch = 0;
}

void respawn_far_enemies() {
  // World x of the hero, since screen x is world x minus g_x.
  const int player_x = mx + g_x;
  for (int i = 0; i < enemy_pool_size; ++i) {
    EnemyRecord& e = enemy_pool[i];
    if (e.state != enemy_defeated) continue;
    const int d = e.home_x - player_x;
    // A home_x 601 pixels from the hero respawns; one at exactly 600 stays defeated.
    if (d > 600 || d < -600) {
      reset_enemy(i);
      // Set after reset_enemy, so the record ends active whatever the reset leaves in state.
      e.state = enemy_active;
    }
  }
}

void apply_hit_flash(int index) {
  if (index < 0 || index >= enemy_pool_size) return;
  EnemyRecord& e = enemy_pool[index];
  // flash counts up from its set value and is cleared on reaching 5: a flash set to 1 tints four
  // frames. update_enemies restores full brightness after each handler.
  if (e.flash == 0) return;
  SetBrightnessRGB(158, 158, bright_full);
  if (++e.flash >= 5) e.flash = 0;
}

void draw_boss_gauge(int index) {
  if (index < 0 || index >= enemy_pool_size) return;
  const EnemyRecord& e = enemy_pool[index];
  SetBrightnessRGB(bright_full, bright_full, bright_full);
  DrawRectangle(600, 250, 610, 50, MakeColorValue(50, 50, 50), 1);
  // hp 30 of max 120 gives 25; a max_hp of 0 gives an empty gauge.
  const int pct = e.max_hp > 0 ? e.hp * 100 / e.max_hp : 0;
  constexpr int shades[7][3] = {{232, 0, 0},     {255, 55, 55}, {255, 117, 117}, {255, 187, 187},
                                {255, 117, 117}, {255, 55, 55}, {232, 0, 0}};
  for (int k = 0; k < 7; ++k) {
    // Each column runs from y 250 up to (125 - pct) * 2: full health reaches y 50, 25 percent y
    // 200, and 0 percent draws nothing.
    DrawLineSegment(601 + k, 250, 601 + k, (125 - pct) * 2, MakeColorValue(shades[k][0], shades[k][1], shades[k][2]));
  }
  for (int k = 0; k <= 12; ++k) {
    // Thirteen white strips, their alpha rising from 50 to 98 by 4.
    SetBlendMode(1, 50 + 4 * k);
    DrawRectangle(598 + k, 50, 599 + k, 250, MakeColorValue(255, 255, 255), 1);
  }
  SetBlendMode(0, alpha_opaque);
  DrawGraphPart(593, 41, 583, 18, 23, 21, menu_pics[menu_pic_menu_01], 1, 0);
  DrawGraphPart(592, 242, 580, 44, 26, 26, menu_pics[menu_pic_menu_01], 1, 0);
}

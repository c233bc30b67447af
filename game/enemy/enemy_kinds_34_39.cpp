// Enemy kinds 34 to 39: the collectible item, the skill orb, the chest and the money pieces.
#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_contact.h"
#include "game/enemy/enemy_kinds.h"
#include "game/enemy/enemy_pool.h"
#include "game/player/effects.h"
#include "game/stage/stage_object.h"

namespace enemy_kinds {

namespace {

constexpr int halo_sheet = sheet_tr_all_01;
// The glow swells over 20 frames and ebbs over 20; the halo and the orb's translucency.
constexpr int glow_cycle = 40, item_glow = 15, other_glow = 20, halo_strength = 168, orb_alpha = 168;

int clamp_i(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The picture of a collectible kind at the record's place, under the current draw state.
void draw_picture(const EnemyRecord& e) {
  const int x = ex(e);
  const int y = ey(e);
  switch (e.type) {
    case enemy_item:
      enemy_detail::draw_cell(x, y, 23 * clamp_i(e.param, 1, 6) - 23, 174, 23, 62, item_icons, e.facing);
      break;
    case enemy_skill_orb:
      enemy_detail::draw_cell(x, y, 24 * clamp_i(e.param, 0, 5), 120, 24, 24, item_icons, e.facing);
      break;
    case enemy_coin_small: enemy_detail::draw_cell(x, y, 0, 0, 24, 30, enemy_images[enemy_coin_small], e.facing); break;
    case enemy_coin_large:
      enemy_detail::draw_cell(x, y, 24, 0, 24, 30, enemy_images[enemy_coin_small], e.facing);
      break;
    default: enemy_detail::draw_cell(x, y, 1, 32, 52, 40, enemy_images[enemy_coin_small], e.facing); break;
  }
}

void glow(EnemyRecord& e) {
  const int n = e.step < glow_cycle / 2 ? e.step : glow_cycle - e.step;
  const int g = e.type == enemy_item ? item_glow : other_glow;
  for (int k = 0; k < n; ++k) {
    SetBlendMode(blend_add, g);
    draw_picture(e);
    SetBlendMode(blend_none, alpha_opaque);
  }
  if (++e.step >= glow_cycle) e.step = 0;
}

void halo(EnemyRecord& e) {
  SetBlendMode(blend_add, halo_strength);
  const int copies = e.flag == 1 ? 2 : 1;
  for (int k = 0; k < copies; ++k) {
    enemy_detail::draw_cell(ex(e) - 16, ey(e) - 17, 579, 108, 61, 60, effect_sheets[halo_sheet], 0);
  }
  e.flag ^= 1;
  SetBlendMode(0, 0);
}

// The skill orb's bob and its motion in the story scene.
void orb_moves(EnemyRecord& e) {
  // A pixel every ten frames, five up then five down; in the scene the six orbs spread (step 7) and rise (step 8).
  constexpr int bob_every = 10, bob_steps = 5, orbs = 6, spread_step = 7, rise_step = 8;
  if (++e.timer >= bob_every) {
    e.timer = 0;
    e.y += e.vy == 0 ? -1 : 1;
    if (++e.vx >= bob_steps) {
      e.vx = 0;
      e.vy ^= 1;
    }
  }
  if (scene_state.step == spread_step) {
    e.counter ^= 1;
    if (e.counter == 1) {
      constexpr int moves[orbs][2] = {{0, -4}, {-2, -3}, {2, -3}, {-2, -2}, {2, -2}, {0, -1}};
      if (e.param >= 0 && e.param < orbs) {
        e.x += moves[e.param][0];
        e.y += moves[e.param][1];
      }
    }
  } else if (scene_state.step == rise_step) {
    e.y -= 2;
  }
}

}  // namespace

void collectible(int i, EnemyRecord& e) {
  if (e.state == enemy_active) {
    if (e.type == enemy_item) {
      draw_picture(e);
      SetBlendMode(0, alpha_opaque);
    } else {
      SetBlendMode(blend_alpha, orb_alpha);
      draw_picture(e);
      SetBlendMode(0, alpha_opaque);
    }
    glow(e);
    if (e.type == enemy_item || e.type == enemy_skill_orb) halo(e);
    if (e.type == enemy_skill_orb) {
      orb_moves(e);
      constexpr int orb_scene_event = 18;  // the orbs are out of reach while it runs
      if (story_event != orb_scene_event) check_enemy_contact(i);
    } else {
      check_enemy_contact(i);
    }
  } else if (e.state == enemy_collected) {
    SetBlendMode(1, e.alpha);
    draw_picture(e);
    SetBlendMode(0, alpha_opaque);
    // Fading by 10 from 255, it glints at alphas 205, 155, 105 and 55.
    constexpr int fade = 10, glint_every = 50, glint_offset = 5, spread = 20, step_cycle = 3;
    if (e.alpha % glint_every == glint_offset && e.alpha <= alpha_opaque - glint_every && e.alpha >= glint_every) {
      const int dy = GetRandomUpTo(spread);
      const int dx = GetRandomUpTo(spread);
      const bool small = e.type == enemy_coin_small || e.type == enemy_money_bag;
      spawn_effect(e.x - 10 + dx, e.y - 10 + dy, small ? effect_glint_small : effect_glint_small_2);
    }
    if (++e.step >= step_cycle) e.step = 0;
    e.alpha -= fade;
    if (e.alpha <= fade) e.state = enemy_finished;
  }
}

void chest(int, EnemyRecord& e) {
  constexpr CellSize chest_cell{52, 60};
  constexpr int opening = 30;
  if (e.state == enemy_active) {
    draw(e, chest_cell, 0, 0, 0);
    return;
  }
  if (e.state == enemy_free) return;
  draw(e, chest_cell, cell_by(e.timer, {6, 13, 20}, {52, 104, 156}, 208), 0, 0);
  if (e.timer < opening) ++e.timer;
  if (e.counter == 0) {
    for (int g = 0; g < gimmick_count && g < gimmick_pool_size; ++g) {
      if (gimmicks[g].sub == e.param) {
        gimmicks[g].door_state = door_state_rising;
        e.counter = 1;
        break;
      }
    }
  }
}

}  // namespace enemy_kinds

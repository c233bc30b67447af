/*
 * Runs a fixed pool of short-lived drawn effects. spawn_effect claims the first inactive record
 * and resets its counters. update_effects advances each active record's age and half age, then
 * run_effect draws it by type, and each type clears active itself once its last frame is past.
 * Stored positions are world pixels, turned to screen by subtracting g_x across and adding g_y
 * down, while the slashes, the aura and the fire spirits anchor to the hero at (mx, my). Most
 * drawing goes through stacked, which draws a cell several times under a blend and then restores
 * no blend, so an effect fades by drawing fewer copies each update.
 */
#include "game/player/effects.h"

#include <array>
#include <cmath>

#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"

EffectRecord effects[effect_pool_size];

namespace {

// One entry per degree, scaled by 1000 and rounded: sin[30] is 500 and cos[0] is 1000.
struct TrigTables {
  std::int16_t sin[full_turn];
  std::int16_t cos[full_turn];
};

const TrigTables& trig() {
  // Built once, on the first call, so the table references at the end of the file bind to filled
  // tables.
  static const TrigTables tables = [] {
    TrigTables t{};
    for (int d = 0; d < full_turn; ++d) {
      const double r = d * 3.14159265358979323846 / 180.0;
      t.sin[d] = static_cast<std::int16_t>(std::lround(1000.0 * std::sin(r)));
      t.cos[d] = static_cast<std::int16_t>(std::lround(1000.0 * std::cos(r)));
    }
    return t;
  }();
  return tables;
}

struct Cell {
  int x, y, w, h;
};

int sheet(int index) { return effect_sheets[index]; }

// Draws `cell` n times at screen (x, y) under the blend already set (n of 0 or less draws nothing).
void stack(int n, int image, int x, int y, Cell cell, int mirrored) {
  for (int i = 0; i < n; ++i) DrawGraphPart(x, y, cell.x, cell.y, cell.w, cell.h, image, 1, mirrored);
}

// Leaves the blend at none afterwards, so callers need not restore it. Under additive blend, each
// extra copy brightens the cell.
void stacked(int blend, int param, int n, int image, int x, int y, Cell cell, int mirrored) {
  SetBlendMode(blend, param);
  stack(n, image, x, y, cell, mirrored);
  SetBlendMode(blend_none, 0);
}

int sx(const EffectRecord& e) { return e.x - g_x; }
int sy(const EffectRecord& e) { return e.y + g_y; }
int facing_left() { return mirror != 0 ? 1 : 0; }

// The burst grid: 4 x 4 cells of 160 pixels, one an update; effects built on it end after its last frame.
constexpr int burst_columns = 4, burst_cell = 160, burst_frames = 16;

// Frame f (0..15) of the 4 x 4 burst grid; nothing from 16 on.
void burst(int blend, int param, int n, int x, int y, int f) {
  // Frame f sits at column f % 4, row f / 4: f = 6 is the cell at (320, 160).
  if (f >= burst_frames) return;
  const Cell cell{burst_cell * (f % burst_columns), burst_cell * (f / burst_columns), burst_cell, burst_cell};
  stacked(blend, param, n, projectile_sheets[proj_burst], x, y, cell, 0);
}

// Weapons 2 and 1 are always tinted, weapon 0 only when tint_zero holds. The caller must set the
// brightness back to full afterwards.
void tint_by_weapon(int w0r, int w0g, int w0b, bool tint_zero) {
  if (weapon == 2) {
    SetBrightnessRGB(bright_full, tint_zero ? 96 : 108, tint_zero ? 96 : 108);
  } else if (weapon == 1) {
    SetBrightnessRGB(bright_full, bright_full, tint_zero ? 128 : 96);
  } else if (weapon == 0 && tint_zero) {
    SetBrightnessRGB(w0r, w0g, w0b);
  }
}

void ring_and_burst(EffectRecord& e) {
  // The ring grows by 10 an update from 20 and fades from 255, over the burst.
  constexpr int phase_step = 5, first_grow = 20, ring_size = 152, ring_fade_end = 85, ring_fade = 3;
  constexpr int tint = 192, burst_strength = 168;
  // Update n has age n and phase 5n, so the alpha (85 - 5n) * 3 runs 240, 225, ... and reaches 0
  // at age 17, the update that frees the effect.
  e.phase += phase_step;
  const int grow = 2 * e.phase + first_grow;
  tint_by_weapon(tint, tint, bright_full, true);
  SetBlendMode(blend_alpha, (ring_fade_end - e.phase) * ring_fade);
  for (int i = 0; i < 2; ++i) {
    DrawGraphStretched(sx(e) - grow, sy(e) - grow, sx(e) + ring_size + grow, sy(e) + ring_size + grow, gallery_pics[0],
                       1);
  }
  burst(blend_alpha, burst_strength, 1, sx(e), sy(e), e.age);
  SetBrightnessRGB(bright_full, bright_full, bright_full);
  if (e.age > burst_frames) e.active = 0;
}

// A glint or sparkle that fades by `fade` per update under additive blend at its alpha.
void fading_glint(EffectRecord& e, int image, int x, int y, Cell cell, int mirrored, int draws, int fade,
                  int free_at_or_below) {
  // Example: a small glint starting at 160 and fading 10 an update is drawn at 160, 150, ... 20,
  // and is freed when its alpha reaches 10, after 15 updates.
  stacked(blend_add, e.alpha, draws, image, x, y, cell, mirrored);
  e.alpha -= fade;
  if (e.alpha <= free_at_or_below) e.active = 0;
}

// Hero-anchored slash of types 16 to 18: the cell at (mx + dx, my + dy), fading over 16 updates.
void hero_slash(EffectRecord& e, Cell cell, int dx_left, int dx_right, int dy) {
  constexpr int strength = 36, frames = 16;
  // The number of copies is 16 minus age, so the slash dims each update and draws nothing by age
  // 16. It is placed from mx and my rather than from the record, so it follows the hero.
  stacked(blend_add, strength, frames - e.age, sheet(sheet_tr_all_04), mx + (facing_left() ? dx_left : dx_right),
          my + dy, cell, facing_left());
  if (e.age > frames) e.active = 0;
}

void staged_aura(EffectRecord& e) {
  for (int k = 0; k < 10; ++k) {
    const int length = k == 8 ? 30 : 20;
    // Stage k starts at age 5k and lasts `length` updates, drawing length minus its count copies.
    // stage_count[k] is that stage's own frame counter.
    if (e.age < 5 * k || e.stage_count[k] >= length) continue;
    Cell cell{};
    int x = mx - 81, y = my - 46, param = 36;
    if (k <= 3) {
      cell = Cell{120 * k, 0, 120, 108};
      x = mx - 31;
      y = my;
    } else if (k <= 6) {
      cell = Cell{200 * (k - 4), 108, 200, 200};
    } else if (k == 7) {
      cell = Cell{0, 308, 200, 200};
    } else if (k == 8) {
      cell = Cell{200, 308, 200, 200};
      param = 18;
    } else {
      cell = Cell{400, 308, 200, 100};
      param = 18;
    }
    stacked(blend_add, param, length - e.stage_count[k], sheet(sheet_tr_all_05), x, y, cell, 0);
    e.stage_count[k] += 1;
  }
  // Only stage 9's count ends the effect: it starts at age 45 and reaches 20 at age 64.
  if (e.stage_count[9] >= 20) e.active = 0;
}

void staged_strike(EffectRecord& e) {
  for (int k = 0; k < 7; ++k) {
    // Seven columns of the strike sheet, column k starting at age 3k and lasting 10 updates. The
    // stored x and y are drawn without the world-to-screen shift.
    if (e.age < 3 * k || e.stage_count[k] >= 10) continue;
    stacked(blend_add, 12, 10 - e.stage_count[k], sheet(sheet_strike), e.x, e.y, Cell{114 * k, 113, 114, 238},
            facing_left());
    e.stage_count[k] += 1;
  }
  if (e.stage_count[6] >= 10) e.active = 0;
}

void fire_spirit(EffectRecord& e) {
  // The first update spreads the three spirit types a third of a turn apart, in type order.
  if (e.phase == 0) {
    constexpr int spirits = 3;
    e.angle = (e.type - effect_fire_spirit) * (full_turn / spirits);
    e.phase = 1;
  }
  // From anim 52 on, the spirit circles, moving 3 pixels along its angle each update. For example,
  // angle 30 gives steps of +2 in x (866 * 3 / 1000) and +1 in y (500 * 3 / 1000), and the angle
  // then turns 3 degrees.
  if (e.anim >= 52) {
    e.radius = 3;
    e.step_x = cos_table[e.angle] * 3 / 1000;
    e.step_y = sin_table[e.angle] * e.radius / 1000;
    e.angle += 3;
    if (e.angle >= full_turn) e.angle = 0;
    e.x += e.step_x;
    e.y += e.step_y;
  }
  // anim 0..39 walks row 0 at four updates a cell. From 40 it moves to row 1, and the loop 52..75
  // repeats cells 3..8 of that row.
  const Cell cell = e.anim < 40 ? Cell{54 * (e.anim / 4), 0, 54, 54} : Cell{54 * ((e.anim - 40) / 4), 54, 54, 54};
  static constexpr int dx[3] = {-10, 30, -45};
  static constexpr int dy[3] = {-22, 35, 35};
  const int k = e.type - effect_fire_spirit;
  // e.x and e.y act here as an offset from the hero, plus a fixed place for each spirit.
  stacked(blend_alpha, 180, 1, projectile_sheets[proj_oni], e.x + mx + dx[k], e.y + my + dy[k], cell, 0);
  e.anim += 1;
  if (e.anim == 76) e.anim = 52;
  // Once looping, a cleared spirit_barrier ends the spirit with its sound.
  if (e.anim >= 52 && spirit_barrier == 0) {
    e.active = 0;
    play_se(se_k_oni2);
  }
}

// The explosion's cells: ten a row.
constexpr int explosion_frames = 10;

void run_effect(EffectRecord& e) {
  const int x = sx(e), y = sy(e);
  switch (e.type) {
    case effect_explosion: {
      // Two rows of ten 64-pixel cells.
      constexpr int cell = 64;
      const Cell c = e.age < explosion_frames ? Cell{cell * e.age, 0, cell, cell}
                                              : Cell{cell * (e.age - explosion_frames), cell, cell, cell};
      stacked(blend_none, 0, 1, sheet(sheet_ex01), x, y, c, 0);
      if (e.age > 2 * explosion_frames) e.active = 0;
      break;
    }
    case effect_puff: {
      // half_age rises every second update, so each puff cell shows for two updates.
      const Cell cell{90 * e.half_age, 131, 90, 90};
      stacked(blend_none, 0, 1, sheet(sheet_all_02), x, y, cell, 0);
      stacked(blend_add, 48, 10, sheet(sheet_all_02), x, y, cell, 0);
      if (e.half_age > 7) e.active = 0;
      break;
    }
    case effect_flash_pair:
      SetBlendMode(blend_add, 13);
      if (e.age > 0) stack(10 - e.age, sheet(sheet_tr_all_04), x, y, Cell{0, 780, 110, 120}, 1);
      if (e.age > 5) stack(10 - e.age, sheet(sheet_tr_all_04), x, y, Cell{110, 780, 110, 120}, 1);
      SetBlendMode(blend_none, 0);
      if (e.age >= 10) e.active = 0;
      break;
    case effect_critical:
      burst(blend_add, 24, 30 - e.age, x, y, e.age);
      if (e.age > burst_frames) e.active = 0;
      break;
    case effect_dash_trail_left:
    case effect_dash_trail_right:
      SetBlendMode(blend_add, 10);
      for (int i = 0; i < 30 - e.age; ++i) {
        if (e.type == effect_dash_trail_left) {
          DrawGraphAt(x, y, projectile_sheets[proj_ds], 1);
        } else {
          DrawGraphMirrored(x, y, projectile_sheets[proj_ds], 1);
        }
      }
      SetBlendMode(blend_none, 0);
      // The trail drifts one pixel an update towards its side, while its copies drop from 30 minus
      // age.
      e.x += e.type == effect_dash_trail_left ? -1 : 1;
      if (e.age > 30) e.active = 0;
      break;
    case effect_spark:
    case effect_spark_mirrored:
      stacked(blend_add, 15, 15 - e.age, sheet(sheet_tr_all_04), x, y, Cell{0, 710, 58, 58},
              e.type == effect_spark_mirrored ? 1 : 0);
      if (e.age > 14) e.active = 0;
      break;
    case effect_flash_row:
      SetBlendMode(blend_add, 10);
      for (int i = 0; i < 4; ++i) {
        if (e.age > 2 * i) stack(15 - e.age, sheet(sheet_tr_all_04), x, y, Cell{110 * i, 780, 110, 120}, 1);
      }
      SetBlendMode(blend_none, 0);
      if (e.age > 14) e.active = 0;
      break;
    case effect_cut_right:
    case effect_cut_left:
    case effect_cut_low_right:
    case effect_cut_low_left:
      tint_by_weapon(bright_full, bright_full, bright_full, false);
      stacked(blend_add, 32, 16 - e.age, sheet(sheet_tr_all_03), x, y, Cell{429, 281, 211, 200},
              e.type == effect_cut_left || e.type == effect_cut_low_right ? 1 : 0);
      SetBrightnessRGB(bright_full, bright_full, bright_full);
      if (e.age > burst_frames) e.active = 0;
      break;
    case effect_ring_burst:
    case effect_ring_burst_2: ring_and_burst(e); break;
    case effect_sword_slash: {
      // A walking attack sits at -10, a crouch at 2, and anything else at -20. The first two also
      // pull the slash closer to the hero.
      const int dy = walk_attack != 0 ? -10 : crouching != 0 ? 2 : -20;
      const bool close = walk_attack != 0 || crouching != 0;
      hero_slash(e, Cell{450, 752, 141, 142}, close ? -70 : -65, close ? -10 : -15, dy);
      break;
    }
    case effect_sword_slash_wide: hero_slash(e, Cell{628, 731, 173, 150}, -100, -10, -40); break;
    case effect_swing_slash: hero_slash(e, Cell{500, 606, 86, 144}, -40, 15, -30); break;
    case effect_aura: staged_aura(e); break;
    case effect_glint:
      fading_glint(e, sheet(sheet_tr_all_01), x - 24, y - 20, Cell{579, 108, 61, 60}, 0, e.odd == 1 ? 2 : 1, 20, 20);
      break;
    case effect_glint_small:
    case effect_glint_small_2:
      // spawn_effect sets each new record's alpha to alpha_opaque, and fading only lowers it, so
      // that value marks the first update, where the small glints start dimmer at 160.
      if (e.alpha == alpha_opaque) e.alpha = 160;
      fading_glint(e, sheet(sheet_tr_all_01), x - 24, y - 20,
                   Cell{579, e.type == effect_glint_small ? 44 : 108, 61, 60}, 0, e.odd == 1 ? 2 : 1, 10, 10);
      break;
    case effect_fire_spirit:
    case effect_fire_spirit_2:
    case effect_fire_spirit_3: fire_spirit(e); break;
    case effect_swirl:
      if (e.age < 20) {
        stacked(blend_none, 0, 1, projectile_sheets[proj_km], x, y,
                Cell{128 * (e.age % 5), 128 * (e.age / 5), 128, 128}, 0);
      }
      if (e.age > 20) e.active = 0;
      break;
    case effect_glow_column: {
      // phase cycles 0..23, showing each of three columns for 8 updates, while the blend strength
      // of 64 minus age fades the effect out.
      const int column = e.phase < 8 ? 0 : e.phase < 16 ? 120 : 240;
      stacked(blend_add, 64 - e.age, 8, sheet(sheet_tr_all_05), x, y, Cell{column, 520, 120, 120}, 0);
      e.phase += 1;
      if (e.phase == 24) e.phase = 0;
      if (e.age > 50) e.active = 0;
      break;
    }
    case effect_blood:
    case effect_blood_mirrored:
      if (e.age < 21) {
        stacked(blend_add, 96, 5, projectile_sheets[proj_blood], x - 24, y - 20, Cell{100 * (e.age / 3), 0, 100, 160},
                e.type == effect_blood_mirrored ? 1 : 0);
      }
      if (e.age == 21) e.active = 0;
      break;
    case effect_shard:
    case effect_shard_mirrored:
      fading_glint(e, enemy_images[enemy_card_caster], x, y, Cell{840, 0, 30, 12},
                   e.type == effect_shard_mirrored ? 1 : 0, 1, 20, 20);
      break;
    case effect_bubble:
      // Age 1 is the first update, where the sway angle is chosen at random. The sway is at most 5
      // pixels across (1000 / 200).
      if (e.age == 1) e.angle = GetRandomUpTo(355);
      e.angle += 5;
      if (e.angle >= full_turn) e.angle = 0;
      e.x += sin_table[e.angle] / 200;
      e.y -= 3;
      // Drawn from sx and sy again, since x and y were taken before this update's move.
      fading_glint(e, sheet(sheet_tr_all_01), sx(e), sy(e), Cell{607, 0, 33, 33}, 0, 1, 4, 5);
      break;
    case effect_rising_streak:
      stacked(blend_add, 32, 5, sheet(sheet_tr_all_07), x, y, Cell{8, 567, 19, 109}, 0);
      e.y -= 20;
      if (e.y < -200) e.active = 0;
      break;
    case effect_blue_burst:
      SetBrightnessRGB(32, 32, bright_full);
      burst(blend_add, 128, 30 - e.age, x - 40, y - 60, e.age);
      SetBrightnessRGB(bright_full, bright_full, bright_full);
      if (e.age > burst_frames) e.active = 0;
      break;
    case effect_sparkle:
    case effect_sparkle_2:
      fading_glint(e, sheet(sheet_all_01), x, y,
                   e.type == effect_sparkle ? Cell{719, 447, 28, 30} : Cell{755, 455, 42, 20}, 0, 5, 10, 9);
      break;
    case effect_strike_column: staged_strike(e); break;
    default: break;  // types 4 and 21 and any other stay without effect
  }
}

}  // namespace

const std::int16_t (&sin_table)[full_turn] = trig().sin;
const std::int16_t (&cos_table)[full_turn] = trig().cos;

void spawn_effect(int x, int y, int type) {
  for (EffectRecord& e : effects) {
    // Takes the first free slot. With every slot active, the effect is dropped and its spawn sound
    // does not play.
    if (e.active != 0) continue;
    e.active = 1;
    e.type = type;
    // The stored x is moved 10 pixels right of the requested point.
    e.x = x + 10;
    e.y = y;
    e.phase = e.anim = e.age = e.half_age = e.odd = 0;
    for (std::int32_t& c : e.stage_count) c = 0;
    e.alpha = alpha_opaque;
    if (type == effect_critical) play_se(se_critical);
    if (type == effect_ring_burst) play_se(se_k_zc0);
    return;
  }
}

void update_effects() {
  for (EffectRecord& e : effects) {
    if (e.active != 1) continue;
    // Age rises before drawing, so the first update shows age 1. Through the odd toggle, half_age
    // follows 1, 1, 2, 2, 3 as age goes 1 to 5.
    e.age += 1;
    if (e.odd == 0) e.half_age += 1;
    e.odd = 1 - e.odd;
    run_effect(e);
  }
}

/*
 * Draws the hero's body for the current frame by choosing one pose from the player state and its
 * counters, and starts the death once HP is gone. draw_hero_sprite sets the shared mirror flag,
 * then draw_pose tries the poses in a fixed priority: blink skip, stage-clear victory, death, hit
 * reaction, crouch, ladder, tea idle, melee, sword, skill casting, jump, shot release, and finally
 * stand, walk or dash. Each pose maps a counter to a sheet cell through step() and draws it at
 * anchors derived from the screen position mx, my. Some poses also play sounds, spawn effects, or
 * write shared state such as melee_frame, skill_step, the tea overlay fields, tea and PlayerState.
 * A sword cell is drawn with the same rectangle as its body cell, because the weapon sheets share
 * the body sheets' layout.
 */
#include "game/player/hero_sprite.h"

#include <initializer_list>

#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/player/effects.h"
#include "game/player/skills.h"

namespace {

// Sentinel that step() returns for a negative input or for a value past the last limit when no
// trailing value exists; callers skip drawing when they get it.
constexpr int nothing = -1;

// The value of the first step whose limit lies above v; `values` has one entry more than `limits` for the frames
// after the last limit, or as many entries when nothing follows (then the result is `nothing`).
int step(int v, std::initializer_list<int> limits, std::initializer_list<int> values) {
  // Example: step(12, {5, 10}, {0, 57, 114}) passes both limits and returns 114, while step(3,
  // ...) returns 0; any negative counter yields nothing.
  if (v < 0) return nothing;
  auto value = values.begin();
  for (int limit : limits) {
    if (v < limit) return *value;
    ++value;
  }
  // After the loop, value points one past the last matched entry, so a trailing value is used for
  // every v at or above the last limit.
  return value != values.end() ? *value : nothing;
}

struct BodyCell {
  int x, y, w, h;
};

// The body sheets (hero_body, 1-based; the sword sheets of hero_weapon share the numbering).
enum BodySheet : int { body_basic = 1, body_combat, body_extra, body_costume };

// Every cell is one row high; hero 0's cells are narrow, hero 1's wide, its lunging strikes wider still, and the
// dash and death cells square.
// Narrow cells stand at the hero, wide ones 31 pixels left of it; both usually 2 pixels above its y.
struct CellShapes {
  int row_h, narrow_w, wide_w, lunge_w, square_w, wide_shift;
};
// Row r of any sheet starts at y = 108 r, so row 5 begins at 540 and row 4 at 432.
constexpr CellShapes shape{108, 57, 120, 140, 108, 31};
BodyCell narrow_cell(int x, int row) { return {x, row * shape.row_h, shape.narrow_w, shape.row_h}; }
BodyCell wide_cell(int x, int row) { return {x, row * shape.row_h, shape.wide_w, shape.row_h}; }
BodyCell lunge_cell(int x, int row) { return {x, row * shape.row_h, shape.lunge_w, shape.row_h}; }
BodyCell square_cell(int x, int row) { return {x, row * shape.row_h, shape.square_w, shape.row_h}; }

// Wide cells are drawn this far left of the hero so their wider picture stays centred on the
// narrow anchor.
int wide_x() { return mx - shape.wide_shift; }
int body_y() { return my - 2; }
// The lunging cells stand 3 pixels left of the hero and 12 above it; mirrored, 76 pixels further left.
int lunge_x(int mirrored) { return mx - 3 + (mirrored != 0 ? -76 : 0); }
int lunge_y() { return my - 12; }
// The skill cells that stand a pixel further left than the wide anchor.
int skill_x() { return wide_x() - 1; }

// Doubles as the mirrored flag passed to DrawGraphPart: 1 when the hero faces left.
int left() { return facing_right() ? 0 : 1; }
bool alternate_costume() { return hero == 1 && accessory == accessory_costume; }
// Hero 1's body sheet in the poses its alternate costume redraws.
int costume_or(int sheet) { return alternate_costume() ? body_costume : sheet; }
bool shooting_pose() { return shot_pose != 0 || release_pose != 0; }
// Maps either walking direction's pose to 1..walk_poses; for example pose_left + 3 gives 3. A
// result of 0 means the hero is not walking.
int walk_value() {
  if (pose >= 1 && pose <= walk_poses) return pose;
  if (pose > pose_left && pose <= pose_left + walk_poses) return pose - pose_left;
  return 0;
}
// mx, my are screen positions, so the camera offsets g_x and g_y convert them into the coordinates
// spawn_effect stores.
void effect_at_screen(int x, int y, int type) { spawn_effect(x + g_x, y - g_y, type); }

// A cell of body sheet 1..4 at screen (x, y), transparent.
void body(int sheet, BodyCell c, int x, int y, int mirrored) {
  // The sheet enums start at 1, hence the index sheet - 1 into the picture arrays.
  DrawGraphPart(x, y, c.x, c.y, c.w, c.h, hero_body[sheet - 1], 1, mirrored);
}
void draw_sword(int sheet, BodyCell c, int x, int y, int mirrored) {
  DrawGraphPart(x, y, c.x, c.y, c.w, c.h, hero_weapon[sheet - 1], 1, mirrored);
}
// A body cell with the sword cell of the same place laid over it.
void armed(int sheet, int sword_sheet, BodyCell c, int x, int y, int mirrored) {
  body(sheet, c, x, y, mirrored);
  draw_sword(sword_sheet, c, x, y, mirrored);
}
// The usual anchors: narrow cells at the hero, wide cells at wide_x().
void narrow(int sheet, int cx, int row, int mirrored) { body(sheet, narrow_cell(cx, row), mx, body_y(), mirrored); }
void wide(int sheet, int cx, int row, int mirrored) { body(sheet, wide_cell(cx, row), wide_x(), body_y(), mirrored); }

// Driven by frame_counter. Hero 0 stands before frame 451, is turned from 451 to 479, cheers from
// 480 to 489, then turns back. Hero 1 stands before 446 and then steps through body_extra row 5.
void victory_pose() {
  const int f = frame_counter;
  if (hero == 0) {
    // Stands, turns, then cheers (with its sound) for ten frames before turning back.
    constexpr int cheer = 480;
    if (f == cheer) play_se(se_wi);
    if (f < 451) {
      body(body_basic, narrow_cell(399, 0), mx, my, 0);
    } else if (f >= cheer && f < cheer + 10) {
      body(body_combat, narrow_cell(342, 4), mx, my, 0);
    } else {
      body(body_combat, narrow_cell(285, 4), mx, my, 0);
    }
    return;
  }
  if (f == 470) effect_at_screen(wide_x(), my, effect_aura);
  if (f < 446) {
    body(body_basic, wide_cell(360, 0), wide_x(), my, 0);
    return;
  }
  // Example: f = 483 is below 486 but not below 481, so the column is 360 and dx is -51; from 531
  // on, column 840 of row 4 holds.
  const int column = step(f, {471, 476, 481, 486, 491, 496, 501, 531}, {0, 120, 240, 360, 480, 600, 720, 840, 840});
  const int dx = step(f, {481, 491}, {-31, -51, -53});
  body(body_extra, wide_cell(column, f >= 531 ? 4 : 5), mx + dx, my, 0);
}

// skill_step serves as the death counter here; draw_hero_sprite zeroes it when the death starts,
// so the first death frame sees 1.
void death_pose() {
  skill_step += 1;
  const int c = skill_step;
  // Facing right, the falling cell stands 50 pixels left of the hero.
  const int fall_x = left() != 0 ? mx : mx - 50;
  if (hero == 0) {
    // Hero 0 uses columns 0, 108 and 216 until counts 20, 30 and 35, then stays on 324.
    const int column = step(c, {21, 31, 36}, {0, 108, 216, 324});
    body(body_combat, square_cell(column, 1), fall_x, my, left());
    return;
  }
  const int column = step(c, {21, 36}, {360, 480, 600});
  // From count 21 on, hero 1's fall is anchored 20 pixels left of the hero in both facings.
  body(body_combat, wide_cell(column, 5), c < 21 ? fall_x : mx - 20, my, left());
}

void hit_reaction() {
  // hurt_count 1..10 gives 0, 11..20 gives 1 and 21..30 gives 2; for hero 0 only the middle third
  // uses the 663 cell.
  const int k = step(hurt_count, {11, 21}, {0, 1, 2});
  if (hero == 0) {
    narrow(body_combat, k == 1 ? 663 : 606, 0, left());
  } else if (alternate_costume()) {
    wide(body_costume, 560 + shape.wide_w * k, 0, left());
  } else {
    wide(body_combat, shape.wide_w * k, 5, left());
  }
}

// The tea idle from tea 2010 on: the body's cells, and a second sprite beside it that fades in and out.
void tea_idle() {
  // draw_pose calls this only when tea > 2000, so counts 2001..2009 show body column 0 with no
  // side sprite.
  const int t = tea;
  constexpr int fade_in = 2200, fade_in_end = 2299, fade_out = 2940, fade_out_end = 2989;
  constexpr int fade_step = 5;
  if (t >= 2010 && t < fade_in) {
    tea_overlay_alpha = 0;
    // The side sprite sits 30 pixels toward the way the hero faces; both settings are renewed
    // every frame until the fade begins.
    tea_overlay_offset = left() != 0 ? -30 : 30;
  }
  // Fading in over 2200..2299 adds 5 a frame only while alpha is below 251, so it stops at 255
  // after 51 frames. Fading out over 2940..2989 then subtracts 250, ending at 5.
  if (t >= fade_in && t <= fade_in_end && tea_overlay_alpha < 251) tea_overlay_alpha += fade_step;
  if (t >= fade_out && t <= fade_out_end) tea_overlay_alpha -= fade_step;
  const int body_column = step(t, {2010, 2200, 2420, 2430, 2500, 2515, 2550, 2590, 2650, 2750, 2770, 3050},
                               {0, 57, 114, 171, 228, 285, 342, 285, 342, 399, 456, 513, 0});
  narrow(body_extra, body_column, 0, left());
  const int side = step(t, {2200, 2300, 2320, 2420, 2860, 2880, 2900, 2920, 2940, 2990},
                        {nothing, 0, 57, 114, 456, 342, 399, 342, 399, 285, nothing});
  if (side != nothing) {
    // Outside the two fade windows the side sprite is drawn opaque, whatever alpha holds.
    const bool fade = (t >= fade_in && t <= fade_in_end) || (t >= fade_out && t <= fade_out_end);
    if (fade) SetBlendMode(blend_alpha, tea_overlay_alpha);
    body(body_extra, narrow_cell(side, 1), mx + tea_overlay_offset, body_y(), left());
    if (fade) SetBlendMode(blend_none, alpha_opaque);
  }
  // Resetting tea ends the idle, because draw_pose only enters it while tea exceeds 2000.
  if (t == 3059) tea = 0;
}

// melee_count a drives seven steps of three frames each. Once a reaches 21 the function returns
// before drawing anything.
void melee_pose() {
  const int a = melee_count;
  // Seven three-frame steps; the swing sounds at the third.
  constexpr int frames_per_step = 3, steps = 7;
  if (a == 2 * frames_per_step) {
    play_se(se_swing);
    effect_at_screen(mx, my, effect_swing_slash);
  }
  if (a >= frames_per_step * steps) return;
  const int k = a / frames_per_step;
  // Publishes the current step as 1..7 in the shared melee_frame.
  melee_frame = k + 1;
  const int x = left() != 0 ? mx - 28 : mx - 32;
  // In the air, steps 0 and 1 come from body_combat row 2 and the later steps from body_extra row
  // 2, starting again at column 0.
  if (jumping != 0 || falling != 0) {
    if (k < 2) {
      body(body_combat, wide_cell(shape.wide_w * k, 2), x, body_y(), left());
    } else {
      body(body_extra, wide_cell(shape.wide_w * (k - 2), 2), x, body_y(), left());
    }
  } else {
    // On the ground, the seventh step swaps in column 600 of row 1.
    body(body_combat, k == steps - 1 ? wide_cell(600, 1) : wide_cell(shape.wide_w * k, 2), x, body_y(), left());
  }
}

// Hero 1's sword: four-frame steps of the swing cells, the sound of the blade near the end.
void sword_swing() {
  constexpr int frames_per_step = 4;
  const int s = attack_count;
  const int m = left();
  // The opening sound plays on attack_count 1 and differs for the second attack.
  if (s == 1) play_se(PlayerState == player_attack_2 ? se_mb_dp1 : se_swing);
  // While walking, the legs come from the walk cells of row 3 and the swinging upper body is laid
  // over them; after frame 32 only the legs remain.
  if (walk_attack != 0) {
    constexpr int blade_sound = 24, steps = 8;
    if (s == blade_sound) play_se(se_k_sn2);
    const int v = walk_value();
    if (v != 0) body(body_extra, wide_cell(shape.wide_w * (v - 1), 3), wide_x(), body_y(), m);
    if (s >= frames_per_step * steps) return;
    const BodyCell c = wide_cell(shape.wide_w * (s / frames_per_step), 2);
    body(body_extra, c, wide_x(), body_y(), m);
    if (s < 2 * frames_per_step || s >= blade_sound) {
      draw_sword(body_extra, c, wide_x(), body_y(), m);
    } else {
      // The blade's own wider cells while it sweeps; the last is a pixel narrower.
      const int k = s / frames_per_step - 2;
      const BodyCell blade{240 + shape.lunge_w * k, 2 * shape.row_h, k == 3 ? shape.lunge_w - 1 : shape.lunge_w,
                           shape.row_h};
      draw_sword(body_extra, blade, m != 0 ? mx - 51 : wide_x(), body_y(), m);
    }
    return;
  }
  if (crouching != 0) {
    if (s == 24) play_se(se_k_sn2);
    // The eight values match the eight limits, so from s = 32 on the result is nothing and the
    // crouch swing ends; frames 8..23 shift 10 pixels toward the facing side.
    const int column = step(s, {4, 8, 12, 16, 20, 24, 28, 32}, {0, 120, 240, 360, 480, 600, 120, 0});
    if (column == nothing) return;
    const int shift = s >= 8 && s < 24 ? (m != 0 ? -10 : 10) : 0;
    armed(body_combat, body_combat, wide_cell(column, 2), wide_x() + shift, body_y(), m);
    return;
  }
  constexpr int last_frame = 28;
  if (s >= last_frame) return;
  // The second attack lunges through five 140-pixel cells, one per four frames up to frame 19,
  // then recovers on column 600 for frames 20..23 and column 0 for frames 24..27.
  if (PlayerState == player_attack_2) {
    constexpr int lunge_end = 20;
    if (s == lunge_end) play_se(se_k_sn2);
    if (s < lunge_end) {
      armed(body_combat, body_combat, lunge_cell(shape.lunge_w * (s / frames_per_step), 1), lunge_x(m), lunge_y(), m);
    } else {
      armed(body_combat, body_combat, wide_cell(s < 24 ? 600 : 0, 0), wide_x(), body_y(), m);
    }
    return;
  }
  constexpr int blade_sound = 24, swing_end = 20;
  if (s == blade_sound) play_se(se_k_sn2);
  if (s < frames_per_step) {
    armed(body_combat, body_combat, wide_cell(0, 0), wide_x(), body_y(), m);
  } else if (s < swing_end) {
    // Frames 4..19 give k = 0..3, that is columns 120..480, shifted 10 pixels toward the facing
    // side.
    const int k = s / frames_per_step - 1;
    const int x = wide_x() + (m != 0 ? -10 : 10);
    // The costume body cells start at x 324 of row 1, while the sword is still drawn from
    // body_combat with the same rectangle.
    if (alternate_costume()) {
      const BodyCell c = wide_cell(324 + shape.wide_w * k, 1);
      body(body_costume, c, x, body_y(), m);
      draw_sword(body_combat, c, x, body_y(), m);
    } else {
      armed(body_combat, body_combat, wide_cell(shape.wide_w + shape.wide_w * k, 0), x, body_y(), m);
    }
  } else {
    armed(body_combat, body_combat, wide_cell(s < blade_sound ? 600 : 0, 0), wide_x(), body_y(), m);
  }
}

// The casting pose of the running skill; false when the skill has no pose at this count.
bool casting_pose() {
  const int c = skill_step;
  const int m = left();
  switch (skill_id) {
    case skill_sweep: {
      body(body_combat, wide_cell(step(c, {15, 20, 25, 30, 35}, {0, 120, 240, 360, 480, 600}), 3), skill_x(), body_y(),
           m);
      // The charge glow: 4 x 2 cells of 186 pixels, two frames each, drawn ten times over.
      constexpr int glow_cell = 186, glow_frames = 16;
      if (c < glow_frames) {
        SetBlendMode(blend_add, 64);
        // Example: c = 5 picks column 186 × (2 % 4) = 372 of row 0; counts 8..15 use the second
        // glow row at y 186.
        const BodyCell glow{glow_cell * ((c / 2) % 4), c < glow_frames / 2 ? 0 : glow_cell, glow_cell, glow_cell};
        // Under additive blending each of the ten passes adds light again, so the glow builds up
        // brighter than a single draw.
        for (int i = 0; i < 10; ++i) {
          DrawGraphPart(mx - 63, my - 45, glow.x, glow.y, glow.w, glow.h, effect_sheets[sheet_charge_01], 1, 0);
        }
        SetBlendMode(blend_none, alpha_opaque);
      }
      return true;
    }
    case skill_bomb_throw: narrow(body_basic, 456, 0, m); return true;
    case skill_blast: {
      // From count 70 the blast still claims the frame but draws nothing.
      if (c >= 70) return true;
      const int k = step(c, {5, 10, 15, 25, 30, 35}, {0, 1, 2, 3, 4, 5, 6});
      // These are the wide cells of row 5 (y 540), followed by column 600 of row 4 (y 432).
      const BodyCell cells[7] = {{0, 540, 120, 108},   {120, 540, 120, 108}, {240, 540, 120, 108}, {360, 540, 120, 108},
                                 {480, 540, 120, 108}, {600, 540, 120, 108}, {600, 432, 120, 108}};
      body(body_combat, cells[k], skill_x(), body_y(), m);
      return true;
    }
    case skill_ring: {
      const int column = step(c, {10, 20, 30, 40, 50, 60, 70}, {0, 57, 114, 171, 228, 171, 228});
      // From count 70 the ring pose gives up the frame.
      if (column == nothing) return false;
      body(body_combat, narrow_cell(column, 4), mx, body_y(), m);
      // The ring: five-frame steps from 31 to 59, 128-pixel cells, a row of five a sheet row.
      constexpr int ring_start = 30, ring_end = 59, ring_cell = 128, frames_per_cell = 5;
      if (c > ring_start && c <= ring_end) {
        // Example: c = 43 gives k = 2, so the source is x 128 × (13 − 10) = 384 and y 256.
        const int k = (c - ring_start) / frames_per_cell;
        SetBlendMode(blend_alpha, 128);
        DrawGraphPart(mx - 40, my - 15, ring_cell * (c - ring_start - frames_per_cell * k), ring_cell * k, ring_cell,
                      ring_cell, projectile_sheets[proj_bk], 1, 0);
        SetBlendMode(blend_none, alpha_opaque);
      }
      return true;
    }
    case skill_rising_cut: {
      // Counts below 15 and 42..49 show the standing swing cells, using column 600 for 42..45.
      // Counts 15..41 lunge through columns 0 to 420, and count 50 on draws nothing.
      constexpr int rise = 15, fall = 42, end = 50;
      if (c == rise) play_se(se_k_za);
      if (c == fall) play_se(se_k_sn2);
      if (c >= end) return true;
      if (c < rise || c >= fall) {
        armed(body_combat, body_combat, wide_cell(c >= fall && c < fall + 4 ? 600 : 0, 0), wide_x(), body_y(), m);
        return true;
      }
      // The costume choice picks the row for both the body and the sword, which share this cell.
      const BodyCell cell = lunge_cell(step(c, {19, 23, 27}, {0, 140, 280, 420}), alternate_costume() ? 0 : 6);
      body(costume_or(body_combat), cell, lunge_x(m), lunge_y(), m);
      draw_sword(body_combat, cell, lunge_x(m), lunge_y(), m);
      return true;
    }
    case skill_upper_cut: {
      constexpr int rise = 4, cut = 8, fall = 28, end = 36;
      if (c == rise) play_se(se_k_za);
      if (c == fall) play_se(se_k_sn2);
      if (c < cut) {
        armed(body_extra, body_extra, wide_cell(0, 1), wide_x(), body_y(), m);
      } else if (c < fall) {
        const int k = step(c, {12, 16, 20}, {0, 1, 2, 3});
        // With the costume, only the body uses lunge row 4 at 140 k. The sword keeps row 1
        // starting at x 120.
        const BodyCell costume = lunge_cell(shape.lunge_w * k, 4);
        const BodyCell cell = lunge_cell(shape.wide_w + shape.lunge_w * k, 1);
        body(costume_or(body_extra), alternate_costume() ? costume : cell, lunge_x(m), lunge_y(), m);
        draw_sword(body_extra, cell, lunge_x(m), lunge_y(), m);
      } else if (c < end) {
        armed(body_combat, body_combat, wide_cell(c < fall + 4 ? 600 : 0, 0), wide_x(), body_y(), m);
      } else {
        // From count 36 on, the pose falls through to the other poses.
        return false;
      }
      return true;
    }
    case skill_dash_shot: {
      constexpr int frames_per_step = 4, steps = 6;
      if (c == 20) play_se(se_k_sn2);
      if (c >= frames_per_step * steps) return false;
      const int k = c / frames_per_step;
      // Steps 2 and 3 repeat body column 280 while the sword still advances 140 pixels a step.
      constexpr int body_columns[steps] = {0, 140, 280, 280, 420, 560};
      const int x = wide_x() + (m != 0 ? -40 : 30);
      body(costume_or(body_extra), lunge_cell(body_columns[k], alternate_costume() ? 2 : 0), x, my - 11, m);
      draw_sword(body_extra, lunge_cell(shape.lunge_w * k, 0), x, my - 11, m);
      return true;
    }
    case skill_dive: {
      // From count 40 on, the dive claims the frame without drawing.
      if (c >= 40) return true;
      const BodyCell cell = wide_cell(step(c, {8, 16, 24, 32}, {0, 120, 240, 360, 240}), 4);
      // The costume moves only the body to row 5; the sword cell stays in row 4.
      body(costume_or(body_extra), wide_cell(cell.x, alternate_costume() ? 5 : 4), wide_x(), body_y(), m);
      draw_sword(body_extra, cell, wide_x(), body_y(), m);
      return true;
    }
    case skill_dart_shot:
      if (hero == 0) {
        narrow(body_combat, step(c, {5, 10}, {0, 57, 114}), 0, m);
      } else if (alternate_costume() && c >= 5 && c < 20) {
        // Costume counts 5..19 give (c − 5) / 5 = 0..2, that is columns 480, 600 and 720 of row 5.
        body(body_costume, wide_cell(480 + shape.wide_w * ((c - 5) / 5), 5), skill_x(), body_y(), m);
      } else {
        body(body_combat, wide_cell(step(c, {5, 10, 15, 20}, {0, 120, 240, 360, 480}), 4), skill_x(), body_y(), m);
      }
      return true;
    default: return false;
  }
}

void jump_pose() {
  const int j = jump_anim;
  const int m = left();
  // The kick pose shows while kick_push is 1..5, and it spawns a spark every such frame while
  // rising.
  const bool kick_pose = kick_push != 0 && kick_push <= 5;
  int column = 0;
  if (jumping != 0 && rising != 0 && kick_pose) {
    effect_at_screen(m != 0 ? mx - 10 : mx, my + 40, m != 0 ? effect_spark_mirrored : effect_spark);
    column = hero == 0 ? 456 : 840;
  } else if (jumping != 0 && rising != 0) {
    column = step(j, {10, 20}, {0, 1, 2});
    // Rising steps by jump_anim, 0..2, scaled by the hero's cell width, giving column 240 for hero
    // 1 at jump_anim 20 and above.
    column *= hero == 0 ? shape.narrow_w : shape.wide_w;
  } else if (jumping != 0) {
    column = hero == 0 ? step(j, {15, 25, 30}, {171, 228, 285, 342}) : step(j, {15, 25, 30}, {360, 480, 600, 720});
  } else {
    column = hero == 0 ? step(j, {5, 10}, {228, 285, 342}) : step(j, {5, 10}, {480, 600, 720});
  }
  if (hero == 0) {
    // Hero 0 takes row 4 while shooting and row 3 otherwise.
    narrow(body_basic, column, shooting_pose() ? 4 : 3, m);
  } else {
    const BodyCell c = wide_cell(column, 3);
    body(costume_or(body_basic), c, wide_x(), body_y(), m);
    draw_sword(body_basic, c, wide_x(), body_y(), m);
  }
}

// Hero 0's shot release: the arm's cells, the muzzle flash by step, and the burst of the first frames.
void attack_pose() {
  const int p = release_pose;
  const int m = left();
  if (walk_attack != 0 && walk_value() != 0) {
    narrow(body_basic, shape.narrow_w * (walk_value() - 1), 2, m);
    return;
  }
  // Arm columns follow release_pose: 456 for 0..1, 513 for 2..3 and 570 for 4..10 at row y 432;
  // later counts use y 539, and from 31 on no arm cell is drawn.
  const int column = step(p, {2, 4, 11, 21, 31}, {456, 513, 570, 513, 570});
  if (column != nothing) body(body_basic, {column, p < 11 ? 432 : 539, shape.narrow_w, shape.row_h}, mx, body_y(), m);
  // The muzzle flash changes every three counts; from 20 on, k is nothing and the flash stops.
  const int k = step(p, {5, 8, 11, 14, 17, 20}, {0, 1, 2, 3, 4, 5});
  if (k != nothing) {
    constexpr int source_x[6] = {0, 35, 89, 160, 231, 302};
    constexpr int width[6] = {34, 54, 71, 71, 71, 45};
    const int x = m == 0 ? (k == 0 ? mx + 20 : mx) : (k == 0 ? mx + 15 : k == 5 ? mx + 20 : mx - 5);
    DrawGraphPart(x, my - 15, source_x[k], 17, width[k], 95, effect_sheets[sheet_all_01], 1, m);
  }
  // The burst covers only the first six counts and is mirrored with the hero.
  if (p < 6) DrawGraphPart(m != 0 ? mx - 100 : mx - 50, my - 100, 0, 0, 215, 230, effect_sheets[sheet_tr_all_01], 1, m);
}

void dash_dust() {
  // Three dust puffs, at dash counts 1, 6 and 11.
  if (dash == 1 || dash == 6 || dash == 11) effect_at_screen(mx - 60, my + 50, effect_dash_trail_left);
}

void stand_walk_dash() {
  const int m = left();
  const int v = walk_value();
  // The dash cells and their dust take the walk cells' place: a dash held against a wall, which leaves a standing
  // facing value, shows the hero standing.
  if (dashing != 0 && v != 0) {
    dash_dust();
    if (hero == 0) {
      // Hero 0's square dash cells change at dash counts 2 and 4, and the anchor moves from 20 to
      // 30 pixels left.
      const int column = step(dash, {2, 4}, {282, 390, 498});
      body(body_combat, square_cell(column, 0), dash < 2 ? mx - 20 : mx - 30, body_y(), m);
      return;
    }
    const int k = step(dash, {2, 6, 10, 14, 18, 22}, {0, 1, 2, 3, 4, 5, 6});
    constexpr int columns[7] = {0, 108, 216, 324, 216, 108, 216};
    constexpr int costume_columns[7] = {0, 0, 108, 216, 108, 0, 0};
    if (alternate_costume()) {
      body(body_costume, square_cell(costume_columns[k], 1), mx - 20, body_y(), m);
    } else {
      body(body_combat, square_cell(columns[k], 3), mx - 20, body_y(), m);
    }
    // The sword takes wide row 3, column 0 for the first two counts and 120 after that.
    draw_sword(body_combat, wide_cell(dash < 2 ? 0 : shape.wide_w, 3), m != 0 ? mx - 30 : mx - 20, body_y(), m);
    return;
  }
  if (hero == 0) {
    if (v != 0) {
      narrow(body_basic, shape.narrow_w * (v - 1), shot_pose != 0 ? 2 : 1, m);
    } else if (shot_pose != 0) {
      narrow(body_basic, 456, 0, m);
    } else {
      // idle_anim 0..9, 10..19 and 20..29 give 171, 228 and 285; from 30 on, 228 holds.
      narrow(body_basic, step(idle_anim, {10, 20, 30}, {171, 228, 285, 228}), 0, m);
    }
    return;
  }
  if (v != 0) {
    armed(body_basic, body_basic, wide_cell(shape.wide_w * (v - 1), 1), wide_x(), body_y(), m);
  } else {
    wide(body_basic, step(idle_anim, {15, 30, 45}, {0, 120, 240, 120}), 0, m);
  }
}

void ladder_pose() {
  const int l = ladder;
  // Ladder poses are never mirrored. ladder_move 1 and 2 run their columns in opposite orders, and
  // any other value plays the k steps, drawing nothing while ladder is negative.
  if (ladder_move == 1) {
    if (hero == 0) {
      narrow(body_basic, step(l, {7, 14, 21, 28}, {456, 399, 342, 285, 228}), 5, 0);
    } else {
      wide(body_basic, step(l, {10, 20, 30, 40}, {360, 360, 240, 120, 0}), 6, 0);
    }
  } else if (ladder_move == 2) {
    if (hero == 0) {
      narrow(body_basic, step(l, {10, 20, 30, 40}, {228, 285, 342, 399, 456}), 5, 0);
    } else if (alternate_costume() && l >= 0 && l < 10) {
      wide(body_costume, 804, 1, 0);
    } else {
      wide(body_basic, step(l, {10, 20, 30, 40}, {0, 120, 240, 360, 360}), 6, 0);
    }
  } else {
    const int k = step(l, {5, 10, 15, 21, 26}, {0, 1, 2, 3, 4, 5});
    if (k == nothing) return;
    if (hero == 0) {
      narrow(body_extra, shape.narrow_w * k, 3, 0);
    } else {
      wide(body_basic, shape.wide_w * k, 5, 0);
    }
  }
}

// The order of these checks decides which pose wins. For example, a crouch outside the sword
// attacks shows before a ladder or tea pose, and casting_pose may still hand the frame to the jump
// or standing poses.
void draw_pose() {
  const bool dying = PlayerState == player_dead;
  // Hit reaction frames 1..30; the blinking after them skips every other frame.
  constexpr int reaction_frames = 30;
  // After the 30 reaction frames, the odd counts 31, 33 and so on skip drawing entirely, which
  // makes the hero blink; a dying hero never blinks.
  if (!dying && hurt_count >= reaction_frames && hurt_count % 2 == 1) return;
  if (PlayerState == player_stage_clear_2) return victory_pose();
  if (dying) return death_pose();
  if (hurt_count >= 1 && hurt_count <= reaction_frames) return hit_reaction();
  // Crouching sword attacks are excluded because sword_swing has its own crouch cells.
  if (crouching != 0 && PlayerState != player_attack_1 && PlayerState != player_attack_2) {
    if (hero == 0) {
      narrow(body_basic, shooting_pose() ? 570 : 513, 0, left());
    } else {
      wide(body_basic, 840, 0, left());
    }
    return;
  }
  if (on_ladder != 0) return ladder_pose();
  if (tea > 2000) return tea_idle();
  if (PlayerState == player_melee) return melee_pose();
  if (PlayerState == player_attack_1 || PlayerState == player_attack_2) return sword_swing();
  if (PlayerState == player_skill && casting_pose()) return;
  if (jumping != 0 || falling != 0) return jump_pose();
  if (hero == 0 && release_pose != 0) return attack_pose();
  stand_walk_dash();
}

}  // namespace

void draw_hero_sprite() {
  // The shared mirror flag is set before any pose is drawn.
  mirror = left();
  draw_pose();
  // The death starts once no HP is left and no hit reaction frames are pending, whatever started the hit.
  if (hp < 1 && PlayerState != player_dead && !(hurt != 0 && hurt_count < 30)) {
    PlayerState = player_dead;
    // Zeroing skill_step lets death_pose count its frames from 1.
    skill_step = 0;
  }
}

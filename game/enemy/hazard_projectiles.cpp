// Hazard kinds that fly without gravity: straight bolts, waves and arrows, shots aimed once at the player, the
// eight-direction star, the circling ghost, the card with its trail and the creature walking beside its parent.
// Also the pieces that every hazard kind shares.
#include <cmath>

#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_kinds.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/effects.h"
#include "game/player/particles.h"

namespace hazard_kinds {

using enemy_detail::abs_i;
using enemy_detail::degrees_to_radians;
using enemy_detail::draw_cell;

namespace {

// The screen edges past which a flying hazard is freed.
constexpr int off_left = -100, off_right = 740, off_right_wide = 750, off_top = -100, off_bottom = 580;
// The glow of a breaking orb, star or blade: 40 frames, fading by 6 a frame.
constexpr int glow_frames = 40, glow_fade = 6;
// Indices into gallery_pics: the picture glow_break stretches, and the orb and ring pictures
// aimed_orb draws.
constexpr int glow_picture = 6, orb_picture = 4, orb_ring_picture = 5;  // gallery_pics

// counter_a holds an angle in degrees (converted with degrees_to_radians when drawn); reaching
// full_turn sets it back to 0 rather than subtracting, so any overshoot past full_turn is dropped.
void spin_angle(HazardRecord& h, int step) {
  h.counter_a += step;
  if (h.counter_a >= full_turn) h.counter_a = 0;
}

// Draws a cell at each of the three earlier positions with alphas 32, 64 and 128 (oldest first).
void draw_trail(const HazardRecord& h, int cx, int cy, int w, int hgt, int sheet, int mirror) {
  // Oldest first, so the faintest cell is drawn first and each newer, stronger one lands on top of
  // it.
  const int xs[3] = {h.prev3_x, h.prev2_x, h.prev1_x};
  const int ys[3] = {h.prev3_y, h.prev2_y, h.prev1_y};
  constexpr int trail = 3;
  const int alphas[trail] = {32, 64, 128};
  for (int k = 0; k < trail; ++k) {
    // The stored positions are world coordinates, turned into screen positions here as hx and hy
    // do for the current one.
    enemy_detail::draw_cell_blend(1, alphas[k], enemy_detail::screen_x(xs[k]), enemy_detail::screen_y(ys[k]), cx, cy, w,
                                  hgt, sheet, mirror);
  }
}

}  // namespace

// Only the state changes; every other field keeps its value.
void free_record(HazardRecord& h) { h.state = hazard_free; }

// Pushes the current position in as prev1 and drops prev3. Called before this frame's move, prev1
// ends up as the position the previous frame left.
void shift_trail(HazardRecord& h) {
  h.prev3_x = h.prev2_x;
  h.prev3_y = h.prev2_y;
  h.prev2_x = h.prev1_x;
  h.prev2_y = h.prev1_y;
  h.prev1_x = h.x;
  h.prev1_y = h.y;
}

// World to screen: x minus g_x, y plus g_y. For example h.x 500 with g_x 320 is drawn at screen x
// 180.
int hx(const HazardRecord& h) { return h.x - g_x; }
int hy(const HazardRecord& h) { return h.y + g_y; }

// All three tests use screen positions. off_horizontal (right edge 750) and off_sides (right edge
// 740) ignore y, so a hazard can leave through the top or bottom without being freed by them.
// off_box also frees above -100 and below 580.
bool off_horizontal(const HazardRecord& h) { return hx(h) < off_left || hx(h) > off_right_wide; }
bool off_sides(const HazardRecord& h) { return hx(h) < off_left || hx(h) > off_right; }
bool off_box(const HazardRecord& h) { return off_sides(h) || hy(h) < off_top || hy(h) > off_bottom; }

// Passes next_obstacle the box h.x+a..h.x+b by h.y+c..h.y+d, with `from` passed straight through.
int obstacle(const HazardRecord& h, int a, int b, int c, int d, int from) {
  return enemy_detail::next_obstacle(from, h.x + a, h.x + b, h.y + c, h.y + d);
}

// The inverse of hx and hy: the player's screen position mx, my turned back into world
// coordinates.
int player_world_x() { return mx + g_x; }
int player_world_y() { return my - g_y; }

// Sets a fixed velocity of about `divisor` pixels a frame toward a point 30 pixels right of and
// below the player's world position. The hazard does not steer afterwards. Example: dx 120, dy 160
// gives dist 200; with divisor 4, n is 50, so vx = 150/50 = 3 and vy = 190/50 = 3 (integer
// division truncates).
void aim_at_player(HazardRecord& h, int divisor) {
  const int dx = player_world_x() - h.x;
  const int dy = player_world_y() - h.y;
  const int dist = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  const int n = dist / divisor;
  if (n == 0) {  // on top of the player: drop straight down at the kind's speed
    h.vx = 0;
    h.vy = divisor;
    return;
  }
  h.vx = (dx + 30) / n;
  h.vy = (dy + 30) / n;
}

// Each call is one frame of the break. anim_frame is incremented first, so t counts frames. The
// picture grows by t/2 on every side, `inset` pushes the top-left corner further out, and `extent`
// is the size at t 0. At t 10 with inset 0 the box runs from hx-5 to hx+extent+5.
void glow_break(HazardRecord& h, int r, int g, int b, int inset, int extent, bool additive_pass) {
  const int t = ++h.anim_frame;
  const int x1 = hx(h) - t / 2 - inset;
  const int y1 = hy(h) - t / 2 - inset;
  const int x2 = hx(h) + extent + t / 2;
  const int y2 = hy(h) + extent + t / 2;
  constexpr int additive_strength = 128;
  SetBrightnessRGB(r, g, b);
  // Alpha falls by glow_fade each frame, so at t 40 it is alpha_opaque minus 240.
  SetBlendMode(blend_alpha, alpha_opaque - glow_fade * t);
  DrawGraphStretched(x1, y1, x2, y2, gallery_pics[glow_picture], 1);
  if (additive_pass) {
    SetBlendMode(blend_add, additive_strength);
    DrawGraphStretched(x1, y1, x2, y2, gallery_pics[glow_picture], 1);
  }
  // Blend mode and brightness are restored, so the hazards and sprites drawn after this one are
  // not tinted or faded.
  SetBlendMode(blend_none, alpha_opaque);
  SetBrightnessRGB(bright_full, bright_full, bright_full);
  // Freed only after the 40th frame has been drawn.
  if (t >= glow_frames) free_record(h);
}

// Any state other than live frees the record at once, breaking included, so this kind shows no
// break.
void slow_wave(int i, HazardRecord& h) {
  if (h.state != hazard_live) {
    free_record(h);  // broken: nothing to show
    return;
  }
  // Ten layers of the wave and of its fainter echo 20 pixels behind (added going left, blended going right).
  const int sheet = effect_sheets[sheet_tr_all_05];
  // The same cell is drawn ten times over, so the faint alphas (7 and 20) build up into a stronger
  // picture.
  constexpr int layers = 10, echo = 7, strength = 20, echo_dx = 20;
  auto wave = [&](int mode, int param, int x, int mirror) {
    enemy_detail::draw_cell_blend(mode, param, x, hy(h), 347, 498, 130, 100, sheet, mirror);
  };
  for (int k = 0; k < layers; ++k) {
    if (h.direction == 0) {
      wave(blend_add, echo, hx(h) + echo_dx, 1);
      wave(blend_add, strength, hx(h), 1);
    } else {
      wave(blend_alpha, echo, hx(h) - echo_dx, 0);
      wave(blend_alpha, strength, hx(h), 0);
    }
  }
  // Moves 2 pixels a frame in the direction side(h) gives. check_hazard_contact still runs on the
  // frame the record is freed.
  h.x += 2 * side(h);
  if (off_horizontal(h)) free_record(h);
  check_hazard_contact(i);
}

// The first live frame (phase 0) only aims, with no draw and no move. After that the orb keeps the
// velocity set on that frame.
void aimed_orb(int i, HazardRecord& h) {
  if (h.state == hazard_breaking) {
    constexpr int glow_size = 96;
    glow_break(h, bright_full, bright_full, bright_full, 0, glow_size, false);
    return;
  }
  // States other than live and breaking are left as they are, not freed.
  if (h.state != hazard_live) return;
  constexpr int speed = 4, spin = 8, centre = 46, cycle = 10;
  if (h.phase == 0) {
    aim_at_player(h, speed);
    h.phase = 1;
    return;
  }
  // Two rings turning against each other around the orb.
  const int ring = gallery_pics[orb_ring_picture], orb = gallery_pics[orb_picture];
  constexpr int ring_alpha = 64, back_ring_alpha = 48, orb_alpha = 128, orb_glow = 32;
  SetBlendMode(blend_alpha, ring_alpha);
  // Both rings turn about a point 46 pixels right of and below the orb's corner. The second ring
  // uses full_turn minus the angle, so it turns the opposite way.
  DrawGraphRotated(hx(h) + centre, hy(h) + centre, 1.0, h.counter_a * degrees_to_radians, ring, 1, 0);
  SetBlendMode(blend_alpha, back_ring_alpha);
  DrawGraphRotated(hx(h) + centre, hy(h) + centre, 1.0, (full_turn - h.counter_a) * degrees_to_radians, ring, 1, 0);
  SetBlendMode(blend_alpha, orb_alpha);
  DrawGraphAt(hx(h), hy(h), orb, 1);
  SetBlendMode(blend_add, orb_glow);
  DrawGraphAt(hx(h), hy(h), orb, 1);
  SetBlendMode(blend_none, alpha_opaque);
  spin_angle(h, spin);
  h.x += h.vx;
  h.y += h.vy;
  // anim_counter runs 0..10 here; this kind draws nothing from it.
  if (++h.anim_counter > cycle) h.anim_counter = 0;
  if (off_horizontal(h)) free_record(h);
  check_hazard_contact(i);
}

// Non-live states free at once, as in slow_wave.
void fireball(int i, HazardRecord& h) {
  if (h.state != hazard_live) {
    free_record(h);
    return;
  }
  // Three cells of 68 rows from row 259, five layers added at 48.
  constexpr int row_0 = 259, row_h = 68, layers = 5, strength = 48, speed = 7, cycle = 11;
  int src_y;
  // Direction 0 shows rows 0,0,0,1,1,1,2,2,2,1,1,1 over anim_counter 0..11. The other direction
  // shows row 1 for counter 0..4 and row 0 for 5..11.
  if (h.direction == 0) {
    src_y = h.anim_counter <= 2   ? row_0
            : h.anim_counter <= 5 ? row_0 + row_h
            : h.anim_counter <= 8 ? row_0 + 2 * row_h
                                  : row_0 + row_h;
  } else {
    src_y = h.anim_counter <= 4 ? row_0 + row_h : row_0;
  }
  SetBlendMode(blend_add, strength);
  for (int k = 0; k < layers; ++k) {
    draw_cell(hx(h), hy(h), 91, src_y, 102, row_h, effect_sheets[sheet_all_01], h.direction == 0);
  }
  SetBlendMode(blend_none, alpha_opaque);
  h.x += speed * side(h);
  // Resets only once the counter passes 11, so the cycle is 12 frames long.
  if (++h.anim_counter > cycle) h.anim_counter = 0;
  if (off_horizontal(h)) free_record(h);
  check_hazard_contact(i);
}

// The break glow has blue cut to 128, an inset of 40 and a base size of 56, with the extra
// additive pass.
void star(int i, HazardRecord& h) {
  if (h.state == hazard_breaking) {
    constexpr int yellow = 128, inset = 40, glow_size = 56;
    glow_break(h, bright_full, bright_full, yellow, inset, glow_size, true);
    return;
  }
  if (h.state != hazard_live) return;
  // Two pictures of five frames, five layers added at 64, spinning; it flies in one of eight directions (1 up,
  // then clockwise).
  constexpr int cycle = 10, layers = 5, strength = 64, spin = 8, directions = 8;
  // toggle 0..4 shows gallery_pics[1] and toggle 5..9 shows gallery_pics[2].
  const int image = gallery_pics[h.toggle < cycle / 2 ? 1 : 2];
  SetBlendMode(blend_add, strength);
  for (int k = 0; k < layers; ++k) {
    DrawGraphRotated(hx(h), hy(h), 1.0, h.counter_a * degrees_to_radians, image, 1, 0);
  }
  SetBlendMode(blend_none, alpha_opaque);
  spin_angle(h, spin);
  if (++h.toggle >= cycle) h.toggle = 0;
  // Row 0 is a placeholder, so `direction` can index the table directly. Diagonal steps of 4 on
  // each axis keep the speed close to the straight steps of 5.
  constexpr int moves[directions + 1][2] = {{0, 0}, {0, -5}, {4, -4}, {5, 0},  {4, 4},
                                            {0, 5}, {-4, 4}, {-5, 0}, {-4, -4}};
  // A direction outside 1..8 leaves the star spinning in place until it breaks.
  if (h.direction >= 1 && h.direction <= directions) {
    h.x += moves[h.direction][0];
    h.y += moves[h.direction][1];
  }
  // The whole box is checked, because stars also fly up and down.
  if (off_box(h)) free_record(h);
  check_hazard_contact(i);
}

void bolt(int i, HazardRecord& h) {
  if (h.state != hazard_live) {
    free_record(h);
    return;
  }
  // Three bolts: straight and fast, straight, and a slower one rising.
  constexpr int fast = 10, slow = 8, rise = 3;
  const int sheet = enemy_images[enemy_brawler];
  // Any type other than hazard_bolt and hazard_bolt_2 takes the rising branch.
  if (h.type == hazard_bolt) {
    draw_cell(hx(h), hy(h), 842, 0, 60, 20, sheet, h.direction);
    h.x += fast * side(h);
    if (off_box(h)) free_record(h);
  } else if (h.type == hazard_bolt_2) {
    draw_cell(hx(h), hy(h), 857, 23, 60, 15, sheet, h.direction);
    h.x += fast * side(h);
    if (off_box(h)) free_record(h);
  } else {
    draw_cell(hx(h), hy(h), 859, 46, 60, 23, sheet, h.direction);
    h.x += slow * side(h);
    // y falls by 3 a frame, so on screen the bolt climbs while it flies sideways.
    h.y -= rise;
    if (off_box(h)) free_record(h);
  }
  check_hazard_contact(i);
}

// The skull rises for 40 frames, waits 40, then flies at the hero; broken, its two halves part and fall.
void rising_skull(int i, HazardRecord& h) {
  const int sheet = enemy_images[enemy_splitting_caster];
  constexpr int size = 40, cycle = 40, rise = 40, whole_frames = 7, halves_fade = 5, gone = 6, speed = 5;
  constexpr int row_flying = 4 * size, row_rising = 5 * size;
  if (h.state == hazard_breaking) {
    // The random split velocities are chosen only while anim_frame is 0. toggle is reused as the
    // second half's world x.
    if (h.anim_frame == 0) {
      const int r1 = GetRandomUpTo(3);
      const int r2 = GetRandomUpTo(3);
      const int r3 = GetRandomUpTo(3);
      h.vx = r2 - r1;
      h.vy = r3 - r1;
      h.toggle = h.x;
    }
    ++h.anim_frame;
    // The whole skull is shown while anim_frame is 7 or less; after that the two halves are drawn.
    if (h.anim_frame <= whole_frames) {
      draw_cell(hx(h), hy(h), 3 * size, row_flying, size, size, sheet, h.direction);
    } else {
      // anim_counter does not advance while breaking, so the row chosen here stays the same for
      // the whole fall.
      const int src_y = h.anim_counter < cycle / 4 ? row_flying : row_rising;
      enemy_detail::draw_cell_blend(blend_alpha, h.alpha, hx(h), hy(h), 4 * size, src_y, size, size, sheet,
                                    h.direction);
      enemy_detail::draw_cell_blend(blend_alpha, h.alpha, h.toggle - g_x, hy(h), 5 * size, src_y, size, size, sheet,
                                    h.direction);
      h.x += h.vx;
      // The second half moves sideways by vy. Both halves share y and fall_speed, and fall_speed
      // grows by 1 every 6 frames.
      h.toggle += h.vy;
      h.y += h.fall_speed;
      if (h.anim_frame % 6 == 0) ++h.fall_speed;
      h.alpha -= halves_fade;
      // Freed once the shared alpha, reduced by 5 each frame, drops below 6.
      if (h.alpha < gone) free_record(h);
    }
    return;
  }
  if (h.state != hazard_live) return;
  // Columns 0, 1, 2, 1 for ten frames each.
  const int k = h.anim_counter / (cycle / 4);
  const int cx = size * (k >= 3 ? 1 : k);
  // Phase 0 climbs 2 pixels a frame. Param 1 also drifts left and param 3 drifts right. Phase 1
  // begins once anim_frame reaches 40.
  if (h.phase == 0) {
    draw_cell(hx(h), hy(h), cx, row_rising, size, size, sheet, h.direction);
    h.y -= 2;
    if (h.param == 1) h.x -= 2;
    if (h.param == 3) h.x += 2;
    if (++h.anim_frame >= rise) h.phase = 1;
    if (++h.anim_counter >= cycle) h.anim_counter = 0;
  } else if (h.phase == 1) {
    draw_cell(hx(h), hy(h), cx, row_rising, size, size, sheet, h.direction);
    // Phase 1 waits until anim_counter finishes its cycle, then aims once and switches to the
    // flying row.
    if (++h.anim_counter >= cycle) {
      h.anim_counter = 0;
      aim_at_player(h, speed);
      h.phase = 2;
    }
  } else {
    draw_cell(hx(h), hy(h), cx, row_flying, size, size, sheet, h.direction);
    h.x += h.vx;
    h.y += h.vy;
    if (++h.anim_counter >= cycle) h.anim_counter = 0;
    if (off_horizontal(h)) free_record(h);
  }
  check_hazard_contact(i);
}

// Breaking spawns one blue burst and frees the record on the same frame.
void fire_wave(int i, HazardRecord& h) {
  if (h.state == hazard_breaking) {
    spawn_effect(h.x - 20, h.y + 50, effect_blue_burst);
    free_record(h);
    return;
  }
  if (h.state != hazard_live) return;
  // Three cells of 100 x 170 from column 500, five layers each drawn and added at 48.
  constexpr int column_0 = 500, w = 100, hgt = 170, layers = 5, strength = 48, speed = 4, cycle = 8;
  // anim_counter 0..2, 3..5 and 6..8 pick the three columns. The reset after 8 makes the cycle 9
  // frames long.
  const int src_x = h.anim_counter <= 2 ? column_0 : h.anim_counter <= 5 ? column_0 + w : column_0 + 2 * w;
  const int mirror = h.direction != 0 ? 1 : 0;
  const int sheet = effect_sheets[sheet_all_01];
  for (int k = 0; k < layers; ++k) {
    // Each layer is drawn plainly and then added again at 48, both 5 pixels left of hx.
    draw_cell(hx(h) - 5, hy(h), src_x, 0, w, hgt, sheet, mirror);
    enemy_detail::draw_cell_blend(blend_add, strength, hx(h) - 5, hy(h), src_x, 0, w, hgt, sheet, mirror);
  }
  h.x += speed * side(h);
  if (++h.anim_counter > cycle) h.anim_counter = 0;
  if (off_horizontal(h)) free_record(h);
  check_hazard_contact(i);
}

void circling_ghost(int i, HazardRecord& h) {
  if (h.state == hazard_breaking) {
    spawn_particle_group(debris_armoured_walker, h.x, h.y, h.direction);
    free_record(h);
    return;
  }
  if (h.state != hazard_live) return;
  // Flies 80 pixels out, then circles (radius step 6) for 200 frames; three cells of eight frames.
  constexpr int size = 40, row = 450, out = 80, radius = 6, circling = 200, frames_per_cell = 8, cells = 3;
  const int sheet = enemy_images[enemy_armoured_walker];
  const int cx = size * (h.anim_counter / frames_per_cell);
  // The trail is recorded from the first frame, but it is only drawn while circling, so it is
  // already full when circling starts.
  shift_trail(h);
  if (h.phase == 0) {
    draw_cell(hx(h), hy(h), cx, row, size, size, sheet, h.direction);
    h.x += 2 * side(h);
    // In phase 0, vx counts the pixels flown (2 each frame) rather than being a velocity: 40
    // frames give 80 pixels.
    h.vx += 2;
    if (h.vx >= out) {
      h.phase = 1;
      h.anim_counter = 0;
      // From here vx and vy, as circle_step leaves them, are added to the position as the
      // velocity.
      h.vx = 0;
    }
  } else {
    enemy_detail::circle_step(h.angle, radius, h.vx, h.vy);
    h.x += h.vx;
    h.y += h.vy;
    draw_trail(h, cx, row, size, size, sheet, h.direction);
    draw_cell(hx(h), hy(h), cx, row, size, size, sheet, h.direction);
    // anim_frame counts the circling frames; the ghost is freed when it reaches 200.
    if (++h.anim_frame >= circling) free_record(h);
  }
  // anim_counter 0..23 selects cells 0, 1 and 2 for 8 frames each.
  if (++h.anim_counter >= frames_per_cell * cells) h.anim_counter = 0;
  check_hazard_contact(i);
}

void blade_wave(int i, HazardRecord& h) {
  if (h.state == hazard_breaking) {
    constexpr int red = 128, glow_size = 96;
    // The break glow is red: green and blue are cut to 128.
    glow_break(h, bright_full, red, red, 0, glow_size, true);
    return;
  }
  if (h.state != hazard_live) return;
  // Red: the blade and its three earlier places added at 128, twice every third frame with a flash behind it.
  constexpr int tint = 32, strength = 128, flash = 64, speed = 8, flash_every = 3, places = 4;
  const int sheet = effect_sheets[sheet_all_01];
  SetBrightnessRGB(bright_full, tint, tint);
  // On each frame where anim_counter is a multiple of 3, the four places are drawn twice and the
  // flash is added.
  const int passes = h.anim_counter % flash_every == 0 ? 2 : 1;
  for (int p = 0; p < passes; ++p) {
    const int xs[places] = {h.prev3_x, h.prev2_x, h.prev1_x, h.x};
    const int ys[places] = {h.prev3_y, h.prev2_y, h.prev1_y, h.y};
    for (int k = 0; k < places; ++k) {
      enemy_detail::draw_cell_blend(blend_add, strength, xs[k] - g_x, ys[k] + g_y, 0, 119, 66, 36, sheet, h.direction);
    }
  }
  if (passes == 2) {
    enemy_detail::draw_cell_blend(blend_alpha, flash, hx(h) - 150, hy(h) - 120, 367, 13, 310, 317,
                                  effect_sheets[sheet_tr_all_04], 0);
  }
  SetBrightnessRGB(bright_full, bright_full, bright_full);
  ++h.anim_counter;
  // shift_trail runs after drawing and before the move, so the next frame's trail includes this
  // frame's position.
  shift_trail(h);
  h.x += speed * side(h);
  if (off_sides(h)) free_record(h);
  check_hazard_contact(i);
}

void arrow(int i, HazardRecord& h) {
  if (h.state == hazard_breaking) {
    spawn_particle_group(debris_arm_shooter, h.x, h.y, h.direction);
    free_record(h);
    return;
  }
  if (h.state != hazard_live) return;
  constexpr int speed = 30;
  draw_cell(hx(h), hy(h), 364, 162, 126, 15, enemy_images[enemy_arm_shooter], h.direction);
  // Moves 30 pixels a frame and is freed only past the side edges.
  h.x += speed * side(h);
  if (off_sides(h)) free_record(h);
  check_hazard_contact(i);
}

void escort(int i, HazardRecord& h) {
  const int sheet = enemy_images[enemy_flyer];
  // The flyer's 30-pixel cells: two wing beats of five frames, the third cell fading.
  constexpr int size = 30, beat = 5, fade = 5, gone = 6, jitter = 4;
  if (h.state == hazard_breaking) {
    spawn_particle_group(debris_flyer, h.x, h.y, h.direction);
    free_record(h);
    return;
  }
  // A fading escort shows the third cell, sinks 1 pixel a frame and loses 5 alpha a frame until it
  // is freed below 6.
  if (h.state == hazard_fading) {
    // at the alpha before this frame's step
    enemy_detail::draw_cell_blend(blend_alpha, h.alpha, hx(h), hy(h), 2 * size, 0, size, size, sheet, 0);
    h.alpha -= fade;
    h.y += 1;
    if (h.alpha < gone) free_record(h);
    return;
  }
  if (h.state != hazard_live) return;
  // toggle and counter_a are reused as a fresh random offset each frame. The offset shakes only
  // the drawing; the position is not changed.
  h.toggle = GetRandomUpTo(jitter) - 2;
  h.counter_a = GetRandomUpTo(jitter) - 2;
  // Cell 0 is shown while anim_counter is below 5, cell 1 for 5..9.
  draw_cell(hx(h) + h.toggle, hy(h) + h.counter_a, h.anim_counter < beat ? 0 : size, 0, size, size, sheet, h.direction);
  // The parent must still be the walker that brought it; otherwise it fades like after the parent's defeat.
  const bool parent_ok = h.param >= 0 && h.param < enemy_pool_size && enemy_pool[h.param].type == enemy_escorted_walker;
  // param is the parent's index in enemy_pool. The escort takes the parent's facing, and that
  // facing decides side(h) below.
  if (parent_ok) h.direction = enemy_pool[h.param].facing;
  if (++h.anim_counter >= 2 * beat) h.anim_counter = 0;
  h.x += 2 * side(h);
  // The range check is evaluated first, so enemy_pool is never indexed with a bad param. The
  // switch to fading happens after this frame's move, so the fade starts on the next frame.
  if (!parent_ok || enemy_pool[h.param].state == enemy_defeated) h.state = hazard_fading;
  check_hazard_contact(i);
}

void card(int i, HazardRecord& h) {
  if (h.state == hazard_breaking) {
    spawn_particle_group(debris_card_caster, h.x, h.y, h.direction);
    free_record(h);
    return;
  }
  if (h.state != hazard_live) return;
  // A shard is spawned on each even anim_counter. The counter runs 0..9, so that is five shards
  // every ten frames. A mirrored card spawns its shard 20 pixels to the left.
  if (h.anim_counter % 2 == 0) {
    if (h.direction == 0) {
      spawn_effect(h.x, h.y, effect_shard);
    } else {
      spawn_effect(h.x - 20, h.y, effect_shard_mirrored);
    }
  }
  // Params 0..9 fly straight at that speed, 10 at 5, 11 and 12 slower and rising or sinking.
  constexpr int cycle = 10, fast = 10, rising = 11, sinking = 12, fast_speed = 5, slanted_speed = 4, slant = 3;
  draw_cell(hx(h), hy(h), 871, 0, 29, 12, enemy_images[enemy_card_caster], h.direction);
  if (++h.anim_counter >= cycle) h.anim_counter = 0;
  // Params 0..9 fly at param pixels a frame, so param 0 does not move sideways. A param above 12
  // or below 0 does not move at all.
  if (h.param >= 0 && h.param < fast) {
    h.x += h.param * side(h);
  } else if (h.param == fast) {
    h.x += fast_speed * side(h);
  } else if (h.param == rising || h.param == sinking) {
    h.x += slanted_speed * side(h);
    h.y += h.param == rising ? -slant : slant;
  }
  if (off_sides(h)) free_record(h);
  check_hazard_contact(i);
}

}  // namespace hazard_kinds

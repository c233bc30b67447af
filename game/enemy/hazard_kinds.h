// The per-kind handlers of update_hazards, one function per kind (or per group of kinds that share a behaviour).
#pragma once

#include "game/common/game_constants.h"
#include "game/enemy/hazard_pool.h"

namespace hazard_kinds {

using Handler = void (*)(int index, HazardRecord& h);

// Straight, aimed and circling projectiles.
void slow_wave(int i, HazardRecord& h);       // 3
void aimed_orb(int i, HazardRecord& h);       // 5
void fireball(int i, HazardRecord& h);        // 7
void star(int i, HazardRecord& h);            // 13
void bolt(int i, HazardRecord& h);            // 16, 17, 18
void rising_skull(int i, HazardRecord& h);    // 20
void fire_wave(int i, HazardRecord& h);       // 23
void circling_ghost(int i, HazardRecord& h);  // 26
void blade_wave(int i, HazardRecord& h);      // 27
void arrow(int i, HazardRecord& h);           // 28
void escort(int i, HazardRecord& h);          // 34
void card(int i, HazardRecord& h);            // 37
// Thrown, bouncing and falling objects.
void stone(int i, HazardRecord& h);            // 1
void dust(int i, HazardRecord& h);             // 2
void skull(int i, HazardRecord& h);            // 9
void drop(int i, HazardRecord& h);             // 10
void ghost_fire(int i, HazardRecord& h);       // 12
void fire_drop(int i, HazardRecord& h);        // 14, 15
void tumbling_debris(int i, HazardRecord& h);  // 25, 45
void bouncing_debris(int i, HazardRecord& h);  // 29, 35
void ceiling_trap(int i, HazardRecord& h);     // 39, 41
void flame_blob(int i, HazardRecord& h);       // 42
// Attack areas, beams, stage hazards and ending objects.
void burst(int i, HazardRecord& h);              // 6
void light_column(int i, HazardRecord& h);       // 8
void magic_circle(int i, HazardRecord& h);       // 11
void hidden_box(int i, HazardRecord& h);         // 19, 30, 31, 32
void held_beam(int i, HazardRecord& h);          // 21
void left_beam(int i, HazardRecord& h);          // 22
void fading_box(int i, HazardRecord& h);         // 36, 44
void wide_beam(int i, HazardRecord& h);          // 38
void crushing_block(int i, HazardRecord& h);     // 40
void great_pillar(int i, HazardRecord& h);       // 43
void pillar_decoration(int i, HazardRecord& h);  // 46
void ending_object(int i, HazardRecord& h);      // 47..50

// The waiting stage hazards' own tests, which their handlers run and the level data's checks call. The hero is
// given by its world position (player_world_x, player_world_y).
// The kinds the stage builder leaves waiting overhead until the hero comes: ceiling spikes and slabs (39, 41), the
// crushing block (40).
inline bool waits_overhead(int type) {
  return type == hazard_ceiling_spike || type == hazard_crushing_block || type == hazard_ceiling_trap;
}
// Kinds 39 and 41 leave their wait when the hero is below them and near.
bool ceiling_trap_sees(const HazardRecord& h, int hero_x, int hero_y);
// One frame of their fall: a pixel a frame faster every second frame.
void ceiling_trap_fall(HazardRecord& h);
// The first solid gimmick from index `from` that their floor box meets (each one met ends the fall), or -1.
int ceiling_trap_floor(const HazardRecord& h, int from = 0);
// Kind 40 drops when the hero comes near, above or below.
bool crushing_block_sees(const HazardRecord& h, int hero_x, int hero_y);
// The first solid gimmick from index `from` that its floor box meets, or -1.
int crushing_block_floor(const HazardRecord& h, int from = 0);
// One frame of its drop: a pixel a frame faster, stopped (with the impact sounds when it came down fast) by every
// gimmick its floor box meets. Returns how many it rests on, 0 while it falls.
int crushing_block_drop(HazardRecord& h);

// Shared pieces.
// Sheets by their index in field_images.
inline constexpr int field_s_03 = 3;  // "gsx/fld/s_03.png"
// -1 for a hazard moving left (direction 0), +1 for one moving right.
inline int side(const HazardRecord& h) { return h.direction == 0 ? -1 : 1; }
// The tumbling and bouncing debris: a random rise on the first frame, the spin, and a gravity step every second
// frame.
void toss(HazardRecord& h, int spin);
void free_record(HazardRecord& h);
// Records the position into the after-image trail (prev3 <- prev2 <- prev1 <- current).
void shift_trail(HazardRecord& h);
// Screen position.
int hx(const HazardRecord& h);
int hy(const HazardRecord& h);
// Off-screen ends.
bool off_horizontal(const HazardRecord& h);  // sx < -100 or sx > 750
bool off_box(const HazardRecord& h);         // sx < -100, sx > 740, sy < -100 or sy > 580
bool off_sides(const HazardRecord& h);       // sx < -100 or sx > 740
// The hazard box x + a .. x + b, y + c .. y + d against the solid gimmicks: the first hit from `from`, or -1.
int obstacle(const HazardRecord& h, int a, int b, int c, int d, int from = 0);
// A gimmick test box: x offsets x0..x1 and y offsets y0..y1 from the record.
struct TestBox {
  int x0, x1, y0, y1;
};
inline int obstacle(const HazardRecord& h, const TestBox& b, int from = 0) {
  return obstacle(h, b.x0, b.x1, b.y0, b.y1, from);
}
// The player's world position.
int player_world_x();
int player_world_y();
// Aims (vx, vy) at the player: n = distance / divisor; within `divisor` pixels it drops straight down instead.
void aim_at_player(HazardRecord& h, int divisor);
// The shrinking-glow break-up of kinds 5, 13 and 27: t = anim_frame + 1; freed at 40.
void glow_break(HazardRecord& h, int r, int g, int b, int inset, int extent, bool additive_pass);

}  // namespace hazard_kinds

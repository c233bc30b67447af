// The hazard kinds against their rows: how far each moves, when it ends (off the screen, by time, on the ground),
// the frames on which it hurts, what it leaves behind (a cloud, a puff, a particle group, a trail), what wakes the
// stage's traps and the gimmick boxes of the falling kinds (scene_rows.h).
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/api_lock.h"
#include "engine/graphics/screen_buffer.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "tests/game_enemy/enemy_fixture.h"
#include "tests/game_enemy/scene_rows.h"

namespace scene {
namespace {

using enemy_test::Enemies;

// The player standing in the middle of a hazard's contact box.
void PlayerInBox(HazardRecord& h) {
  const HazardBoxRow& b = hazard_box_row(h.type);
  PlayerAt(h, (b.left + b.right) / 2 - 29, (b.top + b.bottom) / 2 - 51);
}
// The hazard placed at a screen position.
void AtScreen(HazardRecord& h, int sx, int sy) {
  h.x = sx + g_x;
  h.y = sy - g_y;
}
// A parent enemy record of `kind` for the hazards that follow one (its index is the hazard's param).
void Parent(HazardRecord& h, int kind) {
  spawn_enemy(kind, 1, 0, 0, 0, 0);
  enemy_pool[0].x = h.x;
  enemy_pool[0].y = h.y;
  h.param = 0;
}
int Phase(const HazardRecord& h) { return h.anim_frame; }
int Rise(const HazardRecord& h) { return h.rise_speed; }

// Kind 43's sparks: on every fifth frame of its first 81, (34) at x + 80 +- 90, y + 200 and (35) at y + 160.
std::vector<Event> PillarSparks() {
  std::vector<Event> sparks;
  for (int f = 1; f <= 81; f += 5) {
    sparks.push_back({f, effect, 34, 0, 80 - 90, 200, 0, at_end, 180});
    sparks.push_back({f, effect, 35, 0, 80 - 90, 160, 0, at_end, 180});
  }
  return sparks;
}
// Kind 37's trail on every second frame: (32) at x, y going left, (33) at x - 20, y going right, before it moves.
std::vector<Event> CardTrail(int frames, int direction) {
  std::vector<Event> trail;
  for (int f = 1; f <= frames; f += 2) {
    trail.push_back({f, effect, direction == 0 ? 32 : 33, 0, direction == 0 ? 0 : -20, 0, 0, at_start});
  }
  return trail;
}

const std::vector<HazardScene> kScenes = {
    // Kind 3 moves 2 a frame; freed past the horizontal ends (sx < -100, sx > 750).
    {"kind 3 left", 3, 0, 1, Nothing, 10, {}, -20, 0, 0},
    {"kind 3 right", 3, 1, 1, Nothing, 10, {}, 20, 0, 0},
    {"kind 3 off the left", 3, 0, 1, [](HazardRecord& h) { AtScreen(h, -99, 200); }, 1, {}, any, any, 1},
    {"kind 3 at the left end", 3, 0, 1, [](HazardRecord& h) { AtScreen(h, -98, 200); }, 1, {}, any, any, 0},
    {"kind 3 off the right", 3, 1, 1, [](HazardRecord& h) { AtScreen(h, 749, 200); }, 1, {}, any, any, 1},
    {"kind 3 at the right end", 3, 1, 1, [](HazardRecord& h) { AtScreen(h, 748, 200); }, 1, {}, any, any, 0},
    // Kind 5 aims on its first frame (4 a frame toward the player's point + 30), then flies.
    {"kind 5 aims and flies", 5, 0, 1, [](HazardRecord& h) { PlayerAt(h, 200, 0); }, 6, {}, 5 * (230 / 50), 0},
    // Kind 7 moves 7 a frame.
    {"kind 7 left", 7, 0, 1, Nothing, 10, {}, -70, 0, 0},
    {"kind 7 right", 7, 1, 1, Nothing, 10, {}, 70, 0, 0},
    {"kind 7 off the right", 7, 1, 1, [](HazardRecord& h) { AtScreen(h, 744, 200); }, 1, {}, any, any, 1},
    {"kind 7 at the right end", 7, 1, 1, [](HazardRecord& h) { AtScreen(h, 743, 200); }, 1, {}, any, any, 0},
    // Kind 13 moves by its compass direction; freed past the box ends (sx < -100, sx > 740, sy < -100, sy > 580).
    {"kind 13 still", 13, 0, 1, Nothing, 3, {}, 0, 0, 0},
    {"kind 13 up", 13, 1, 1, Nothing, 3, {}, 0, -15},
    {"kind 13 up right", 13, 2, 1, Nothing, 3, {}, 12, -12},
    {"kind 13 right", 13, 3, 1, Nothing, 3, {}, 15, 0},
    {"kind 13 down right", 13, 4, 1, Nothing, 3, {}, 12, 12},
    {"kind 13 down", 13, 5, 1, Nothing, 3, {}, 0, 15},
    {"kind 13 down left", 13, 6, 1, Nothing, 3, {}, -12, 12},
    {"kind 13 left", 13, 7, 1, Nothing, 3, {}, -15, 0},
    {"kind 13 up left", 13, 8, 1, Nothing, 3, {}, -12, -12},
    {"kind 13 off the bottom", 13, 5, 1, [](HazardRecord& h) { AtScreen(h, 300, 576); }, 1, {}, any, any, 1},
    {"kind 13 at the bottom", 13, 5, 1, [](HazardRecord& h) { AtScreen(h, 300, 575); }, 1, {}, any, any, 0},
    {"kind 13 off the right", 13, 3, 1, [](HazardRecord& h) { AtScreen(h, 736, 200); }, 1, {}, any, any, 1},
    {"kind 13 at the right", 13, 3, 1, [](HazardRecord& h) { AtScreen(h, 735, 200); }, 1, {}, any, any, 0},
    {"kind 13 off the top", 13, 1, 1, [](HazardRecord& h) { AtScreen(h, 300, -96); }, 1, {}, any, any, 1},
    {"kind 13 at the top", 13, 1, 1, [](HazardRecord& h) { AtScreen(h, 300, -95); }, 1, {}, any, any, 0},
    // The bolts: 16 and 17 at 10 a frame, 18 at 8 rising 3.
    {"kind 16", 16, 0, 1, Nothing, 5, {}, -50, 0, 0},
    {"kind 17", 17, 1, 1, Nothing, 5, {}, 50, 0, 0},
    {"kind 18", 18, 0, 1, Nothing, 5, {}, -40, -15, 0},
    {"kind 16 off the right", 16, 1, 1, [](HazardRecord& h) { AtScreen(h, 731, 200); }, 1, {}, any, any, 1},
    {"kind 16 at the right", 16, 1, 1, [](HazardRecord& h) { AtScreen(h, 730, 200); }, 1, {}, any, any, 0},
    // Kind 20 rises 2 (and drifts 2 by its param) for 40 frames, waits 40, then flies at the player.
    {"kind 20 rises left", 20, 0, 1, Nothing, 80, {}, -80, -80, 0},
    {"kind 20 rises", 20, 0, 2, Nothing, 80, {}, 0, -80, 0},
    {"kind 20 rises right", 20, 0, 3, Nothing, 80, {}, 80, -80, 0},
    {"kind 20 dives", 20, 0, 2,
     [](HazardRecord& h) {
       h.phase = 1;
       h.anim_counter = 39;
       PlayerAt(h, 200, 0);
     },
     3, {}, 2 * (230 / 40), 0},
    // Kind 23 moves 4 a frame; broken it leaves effect 36 at x - 20, y + 50.
    {"kind 23", 23, 1, 1, Nothing, 10, {}, 40, 0, 0},
    {"kind 23 broken", 23, 1, 1, [](HazardRecord& h) { h.state = hazard_breaking; }, 1,
     {{1, effect, 36, 0, -20, 50, 0, at_end}}, any, any, 1},
    // Kind 26 flies out 2 a frame for 40 frames, then circles for 200; broken, particle group 4.
    {"kind 26 flies out", 26, 0, 1, Nothing, 40, {}, -80, 0, 0},
    {"kind 26 circles 200 frames", 26, 1, 1, Nothing, 240, {}, any, any, 240},
    {"kind 26 broken", 26, 1, 1, [](HazardRecord& h) { h.state = hazard_breaking; }, 1,
     {{1, group, 4, 1, 0, 0, 0, at_end}}, any, any, 1},
    // Kind 27 moves 8 a frame, kind 28 30 a frame; both freed past sx < -100 or sx > 740; 28 broken, group 9.
    {"kind 27", 27, 0, 1, Nothing, 5, {}, -40, 0, 0},
    {"kind 27 off the right", 27, 1, 1, [](HazardRecord& h) { AtScreen(h, 733, 200); }, 1, {}, any, any, 1},
    {"kind 27 at the right", 27, 1, 1, [](HazardRecord& h) { AtScreen(h, 732, 200); }, 1, {}, any, any, 0},
    {"kind 28", 28, 1, 1, Nothing, 3, {}, 90, 0, 0},
    {"kind 28 off the left", 28, 0, 1, [](HazardRecord& h) { AtScreen(h, -71, 200); }, 1, {}, any, any, 1},
    {"kind 28 at the left", 28, 0, 1, [](HazardRecord& h) { AtScreen(h, -70, 200); }, 1, {}, any, any, 0},
    {"kind 28 broken", 28, 0, 1, [](HazardRecord& h) { h.state = hazard_breaking; }, 1,
     {{1, group, 9, 0, 0, 0, 0, at_end}}, any, any, 1},
    // Kind 34 walks 2 a frame beside its parent, looking its way; fades (5 a frame, sinking 1) once the parent is
    // defeated; broken, group 7.
    {"kind 34 walks", 34, 1, 0, [](HazardRecord& h) { Parent(h, 32); }, 5, {}, -10, 0, 0},
    {"kind 34 turns with its parent", 34, 0, 0,
     [](HazardRecord& h) {
       Parent(h, 32);
       enemy_pool[0].facing = 1;
     },
     5, {}, 10, 0, 0},
    {"kind 34 fades", 34, 0, 0,
     [](HazardRecord& h) {
       Parent(h, 32);
       enemy_pool[0].state = enemy_defeated;
     },
     51, {}, -2, 50, 51},
    {"kind 34 broken", 34, 1, 0,
     [](HazardRecord& h) {
       Parent(h, 32);
       h.state = hazard_breaking;
     },
     1, {{1, group, 7, 1, 0, 0, 0, at_end}}, any, any, 1},
    // Kind 37: a trail effect every second frame before it moves, param pixels a frame (10: 5; 11: 4 rising 3;
    // 12: 4 sinking 3); broken, group 8.
    {"kind 37 at param 3", 37, 0, 3, Nothing, 5, CardTrail(5, 0), -15, 0, 0},
    {"kind 37 at param 10", 37, 1, 10, Nothing, 5, CardTrail(5, 1), 25, 0, 0},
    {"kind 37 at param 11", 37, 0, 11, Nothing, 2, CardTrail(2, 0), -8, -6, 0},
    {"kind 37 at param 12", 37, 1, 12, Nothing, 2, CardTrail(2, 1), 8, 6, 0},
    {"kind 37 broken", 37, 1, 5, [](HazardRecord& h) { h.state = hazard_breaking; }, 1,
     {{1, group, 8, 1, 0, 0, 0, at_end}}, any, any, 1},
    // Kind 1: rises 8 less its fall (one more every second frame), 5 across; landing it lies down and leaves a cloud
    // (2, its direction, x - 30, y - 30, 1); touching the player it lies down; lying, it fades by 2.
    {"kind 1 flies", 1, 0, 1, Nothing, 4, {}, -20, -8 - 7 - 7 - 6, 0},
    {"kind 1 lands", 1, 1, 1, [](HazardRecord& h) { Solid(h.x + 20, h.x + 60, h.y, h.y + 40); }, 1,
     {{1, hazard, 2, 1, -30, -30, 1}}, any, any, 0},
    {"kind 1 hits", 1, 0, 1, PlayerInBox, 1, {}, any, any, 0, 1, 1},
    {"kind 1 lies on the ground", 1, 0, 1,
     [](HazardRecord& h) {
       h.state = hazard_breaking;
       Solid(h.x, h.x + 40, h.y + 15, h.y + 40);
     },
     4, {}, 0, 0, 0},
    {"kind 1 lies and fades", 1, 0, 1, [](HazardRecord& h) { h.state = hazard_breaking; }, 127, {}, any, any, 127},
    // Kind 2 fades by 2: freed below 2.
    {"kind 2 fades", 2, 0, 1, Nothing, 127, {}, 0, 0, 127},
    // Kind 9 materialises for 21 frames, bounces along 5 a frame, and after 200 frames is freed with a puff at
    // x - 20, y - 20.
    {"kind 9 materialises", 9, 0, 1, Nothing, 21, {}, 0, 0, 0},
    {"kind 9 leaps", 9, 0, 1, Nothing, 22, {}, -5, -8, 0},
    {"kind 9 bursts after 200", 9, 1, 1, Nothing, 201, {{201, effect, 1, 0, -20, -20, 0, at_end}}, any, any, 201},
    // Kind 10 falls (one more every second frame) drifting 1; on the ground it is freed with a puff at x - 20,
    // y - 20; freed below sy 700.
    {"kind 10 falls", 10, 0, 1, Nothing, 5, {}, -5, 1 + 1 + 2 + 2 + 3, 0},
    {"kind 10 lands", 10, 1, 1, [](HazardRecord& h) { Solid(h.x, h.x + 40, h.y + 30, h.y + 60); }, 1,
     {{1, effect, 1, 0, -20, -20, 0, at_end}}, any, any, 1},
    {"kind 10 below 700", 10, 0, 1, [](HazardRecord& h) { AtScreen(h, 300, 700); }, 1, {}, any, any, 1},
    {"kind 10 at 700", 10, 0, 1, [](HazardRecord& h) { AtScreen(h, 300, 699); }, 1, {}, any, any, 0},
    // Kind 12 aimed (param 1): aims on its first frame (5 a frame), flies until 60, hangs until 99, flies back,
    // freed at 160; hopping (other params): 2 across, freed after 150.
    {"kind 12 flies out", 12, 0, 1, [](HazardRecord& h) { PlayerAt(h, 200, 0); }, 60, {}, 59 * (230 / 40), 0},
    {"kind 12 hangs", 12, 0, 1, [](HazardRecord& h) { PlayerAt(h, 200, 0); }, 100, {}, 59 * (230 / 40), 0},
    {"kind 12 flies back", 12, 0, 1, [](HazardRecord& h) { PlayerAt(h, 200, 0); }, 161, {}, -2 * (230 / 40), 0, 161},
    {"kind 12 hops", 12, 0, 2, Nothing, 150, {}, -300, any, 150},
    // Kind 15 drifts 4 a frame and falls (one more on every second frame); on the ground it is freed with a puff.
    {"kind 15 falls", 15, 1, 1, Nothing, 4, {}, 16, 1 + 2, 0},
    {"kind 15 lands", 15, 0, 1, [](HazardRecord& h) { Solid(h.x, h.x + 40, h.y + 30, h.y + 60); }, 1,
     {{1, effect, 1, 0, -20, -20, 0, at_end}}, any, any, 1},
    // Kinds 25 and 45 do not move across; shattered, they fade by 4 and are freed below 5. Kinds 29 and 35 fade by
    // 4 and are freed at 5 or less.
    {"kind 25 tumbles", 25, 0, 1, Nothing, 10, {}, 0, any, 0},
    {"kind 25 fades", 25, 0, 1, [](HazardRecord& h) { h.state = hazard_breaking; }, 63, {}, any, any, 63},
    {"kind 29 fades", 29, 0, 1, Nothing, 63, {}, any, any, 63},
    {"kind 35 fades", 35, 1, 1, Nothing, 62, {}, any, any, 0},
    // Kind 39 shakes 30 frames once woken, then falls; on the ground it is freed with a puff (kind 41: group 6).
    {"kind 39 shakes 30 frames", 39, 0, 1,
     [](HazardRecord& h) {
       h.anim_frame = 1;
       PlayerAt(h, 0, -300);
     },
     30, {}, 0, 0, 0, any, any, Phase, 2},
    {"kind 39 shakes 30 frames, not 29", 39, 0, 1,
     [](HazardRecord& h) {
       h.anim_frame = 1;
       PlayerAt(h, 0, -300);
     },
     29, {}, 0, 0, 0, any, any, Phase, 1},
    {"kind 39 lands", 39, 0, 1,
     [](HazardRecord& h) {
       h.anim_frame = 2;
       Solid(h.x, h.x + 40, h.y + 30, h.y + 60);
       PlayerAt(h, 0, -300);
     },
     1, {{1, effect, 1, 0, -20, -20, 0, at_end}}, any, any, 1},
    {"kind 41 lands", 41, 1, 1,
     [](HazardRecord& h) {
       h.anim_frame = 2;
       Solid(h.x, h.x + 40, h.y + 30, h.y + 60);
       PlayerAt(h, 0, -300);
     },
     1, {{1, group, 6, 1, 0, 0, 0, at_end}}, any, any, 1},
    // Kind 42 falls (one more every frame) drifting 4; freed once 255 - 2 x its age is below 5.
    {"kind 42 falls", 42, 1, 0, Nothing, 4, {}, 16, 0 + 1 + 2 + 3, 0},
    {"kind 42 fades", 42, 0, 0, Nothing, 126, {}, any, any, 126},
    // Attack areas: kind 6 hurts 24 frames (freed after 25); 11 hurts while its age is below 40, freed past 60;
    // 19 hurts 25 frames, freed on the 26th; 30 freed on its 35th; 31 and 32 on their 20th; 36 and 44 hurt from
    // the sixth frame, freed below alpha 11; 22 hurts until alpha 20 or less; 38 until alpha below 4.
    {"kind 6", 6, 0, 1, PlayerInBox, 30, {}, 0, 0, 25, 1, 24},
    {"kind 11", 11, 0, 1, PlayerInBox, 70, {}, 0, 0, 61, 1, 39},
    {"kind 19", 19, 0, 1, PlayerInBox, 30, {}, 0, 0, 26, 1, 25},
    {"kind 30", 30, 0, 1, PlayerInBox, 40, {}, 0, 0, 35, 1, 34},
    {"kind 31", 31, 0, 1, PlayerInBox, 40, {}, 0, 0, 20, 1, 19},
    {"kind 32", 32, 0, 1, PlayerInBox, 40, {}, 0, 0, 20, 1, 19},
    {"kind 36", 36, 0, 1, PlayerInBox, 40, {}, 0, 0, 25, 6, 24},
    {"kind 44", 44, 0, 1, PlayerInBox, 40, {}, 0, 0, 25, 6, 24},
    {"kind 22", 22, 0, 1, PlayerInBox, 20, {}, 0, 0, 12, 1, 11},
    {"kind 38", 38, 0, 1, PlayerInBox, 100, {}, 0, 0, 84, 1, 83},
    // Kind 21 follows its parent's y (not its x) and hurts until alpha 10 or less.
    {"kind 21", 21, 0, 1,
     [](HazardRecord& h) {
       Parent(h, 19);
       enemy_pool[0].y += 30;
       PlayerInBox(h);
     },
     30, {}, 0, 30, 25, 1, 24},
    // Kind 8 hurts while it lives, freed past 119.
    {"kind 8", 8, 0, 1,
     [](HazardRecord& h) {
       Parent(h, 26);
       PlayerInBox(h);
     },
     130, {}, 0, 0, 120, 1, 119},
    // Kind 43 hurts while its age is below 110, sparks over its first 81 frames, fades from frame 85 and is freed
    // after 15 steps.
    {"kind 43", 43, 0, -500, PlayerInBox, 160, PillarSparks(), 0, 0, 155, 1, 109},
    // The ending objects sink 2 a frame (kind 50 drifting 1 left) and are freed past y 500.
    {"kind 49 sinks", 49, 0, 1, [](HazardRecord& h) { h.y = 400; }, 50, {}, 0, 100, 0},
    {"kind 49 below 500", 49, 0, 1, [](HazardRecord& h) { h.y = 400; }, 51, {}, 0, any, 51},
    {"kind 50 drifts", 50, 0, 1, [](HazardRecord& h) { h.y = 0; }, 10, {}, -10, 20, 0},
};

const std::vector<HazardSight> kSights = {
    // Kinds 39 and 41 wake while |x - (mx + g_x) + 55| <= 249 and the player is 1 .. 479 below.
    {"kind 39 wakes", 39, 0, 1, Nothing, Near(55, 250), Window{{{1, 0}, {479, 480}}, 100}, Phase},
    {"kind 41 wakes", 41, 0, 1, Nothing, Near(55, 250), Window{{{1, 0}, {479, 480}}, 100}, Phase},
    // Kind 40 drops while |x - (mx + g_x) + 55| < 180 and |sy - my| < 300.
    {"kind 40 drops", 40, 0, 1, Nothing, Near(55, 180), Near(0, 300), Phase},
};

const std::vector<HazardBox> kBoxes = {
    {"kind 1", 1, 0, 1, Nothing, XY(12, 30, 3, 20), HState},
    {"kind 9 walls", 9, 0, 1, [](HazardRecord& h) { h.anim_frame = 30; }, XY(4, 36, 8, 26), HDirection},
    {"kind 9 floor", 9, 0, 1, [](HazardRecord& h) { h.anim_frame = 30; }, XY(12, 27, 7, 41), Rise},
    {"kind 9 walls on its freed frame", 9, 0, 1,
     [](HazardRecord& h) {
       h.anim_frame = 30;
       h.counter_a = 200;
     },
     XY(4, 36, 8, 26), HDirection},
    {"kind 9 floor on its freed frame", 9, 0, 1,
     [](HazardRecord& h) {
       h.anim_frame = 30;
       h.counter_a = 200;
     },
     XY(12, 27, 7, 41), Rise},
    {"kind 10", 10, 0, 1, Nothing, XY(12, 27, 7, 41), HState},
    {"kind 12 walls", 12, 0, 2, Nothing, XY(4, 36, 8, 26), HDirection},
    {"kind 12 floor", 12, 0, 2, [](HazardRecord& h) { h.counter_a = 1; }, XY(12, 27, 7, 41), HFall},
    {"kind 14", 14, 0, 1, Nothing, XY(12, 27, 7, 41), HState},
    {"kind 15", 15, 0, 1, Nothing, XY(12, 27, 7, 41), HState},
    {"kind 25", 25, 0, 1, Nothing, XY(20, 80, 60, 85), HState},
    {"kind 45", 45, 0, 1, Nothing, XY(20, 80, 60, 85), HState},
    {"kind 29", 29, 0, 1, [](HazardRecord& h) { h.toggle = 0; }, XY(0, 36, 0, 36), HFall},
    {"kind 35", 35, 1, 1, [](HazardRecord& h) { h.toggle = 0; }, XY(0, 36, 0, 36), HFall},
    {"kind 39", 39, 0, 1, [](HazardRecord& h) { h.anim_frame = 2; }, XY(12, 27, 20, 41), HState},
    {"kind 41", 41, 0, 1, [](HazardRecord& h) { h.anim_frame = 2; }, XY(12, 27, 20, 41), HState},
    {"kind 40", 40, 0, 1, [](HazardRecord& h) { h.anim_frame = 1; }, XY(13, 155, 40, 90), HFall, true},
    {"kind 42", 42, 0, 0, Nothing, XY(46, 63, 63, 89), HFall},
};

TEST_F(Enemies, HazardsDoWhatTheirRowsSay) {
  for (const HazardScene& s : kScenes) RunRow(s);
}

TEST_F(Enemies, TrapsWakeAtTheirWindowsEdges) {
  for (const HazardSight& s : kSights) RunRow(s);
}

TEST_F(Enemies, HazardsMeetGimmicksWithTheirBoxes) {
  for (const HazardBox& s : kBoxes) RunRow(s);
}

TEST_F(Enemies, TheMagicCirclesSecondAngleRunsDownUnwrapped) {
  HazardRecord& h = scene::SpawnHazard(11, 0, 1);
  HazardFrames(13);
  EXPECT_EQ(h.counter_a, 30) << "the first wraps at 360";
  EXPECT_EQ(h.counter_b, -390);
}

// Red pixels on the screen where a hazard's box outline lies, after one frame with the debug boxes on.
bool OutlineDrawn(const HazardRecord& h) {
  const HazardBoxRow& b = hazard_box_row(h.type);
  SelectDrawTarget(-2);
  DrawRectangle(0, 0, 640, 480, MakeColorValue(0, 0, 0), 1);
  debug_boxes = 1;
  update_hazards();
  debug_boxes = 0;
  ApiLockGuard lock;  // draws held back land first
  const platform::dd::Surface* back = GetBackSurface();
  std::uint32_t v;
  const int px = h.x - g_x + b.left, py = h.y + g_y + (b.top + b.bottom) / 2;
  std::memcpy(&v, back->Pixels() + static_cast<std::ptrdiff_t>(py) * back->Pitch() + px * 4, 4);
  return ((v >> 16) & 0xFF) == 0xFF && (v & 0xFFFF) == 0;
}

TEST_F(Enemies, HiddenBoxesOutlineTheirBoxesOnTheirLastFrameOnlyWhereTheyDrawTheirOwn) {
  // Kind 19 shows its box only through the contact test, which its last frame does not reach; kinds 30 to 32 draw
  // it themselves every frame.
  struct Case {
    int kind, last_frame;
    bool outlined;
  };
  for (const Case& c : {Case{19, 26, false}, Case{30, 35, true}, Case{31, 20, true}}) {
    HazardRecord& h = scene::SpawnHazard(c.kind, 0, 1);
    h.x = g_x + 300;
    h.y = 100 - g_y;
    HazardFrames(c.last_frame - 2);
    EXPECT_TRUE(OutlineDrawn(h)) << c.kind << " lives on frame " << c.last_frame - 1;
    EXPECT_EQ(OutlineDrawn(h), c.outlined) << c.kind << " on its last frame";
    EXPECT_EQ(h.state, hazard_free);
  }
}

}  // namespace
}  // namespace scene

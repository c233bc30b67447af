// Enemy kinds 1 to 13 against their rows: what each fires (frame, kind, direction, offsets, parameter), how fast it
// moves, the edges of its sight windows and leaving limits, and its wall and floor boxes. Each row is a scene run
// from a set state (scene_rows.h); the numbers are the behaviour's own, each row says where they come from.
#include <gtest/gtest.h>

#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "tests/game_enemy/enemy_fixture.h"
#include "tests/game_enemy/scene_rows.h"

namespace scene {
namespace kind_rows_1_13_test {

using enemy_test::Enemies;

// The kind-13 charge: a mote every frame from frame 36 to 99, at x + 20 (facing 0) or x + 110, y + 70.
std::vector<Event> ChargeMotes(int dx) {
  std::vector<Event> motes;
  for (int f = 36; f <= 99; ++f) motes.push_back({f, particle, 13, 0, dx, 70, 0, at_end});
  return motes;
}
std::vector<Event> With(std::vector<Event> a, const std::vector<Event>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<KindScene> kScenes = {
    // Kind 1: stands for steps 0..99, hops left a pixel a frame at step 100, right at step 301.
    {"kind 1 stands", 1, 0, [](EnemyRecord& e) { e.local_y = e.y + 500; }, 20, {}, 0},
    {"kind 1 hops left", 1, 0,
     [](EnemyRecord& e) {
       e.step = 100;
       e.local_y = e.y + 500;
     },
     5, {}, -5},
    {"kind 1 hops right", 1, 0,
     [](EnemyRecord& e) {
       e.step = 301;
       e.counter = 10;
       e.local_y = e.y + 500;
     },
     5, {}, 5},
    // Kind 2 flying at its parameter: within 300 the pass starts, drops at steps 30, 60, 90: (10, facing, x, y + 20, 1).
    {"kind 2 drops left", 2, 3,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -200, 0);
     },
     95,
     {{30, hazard, 10, 0, 0, 20, 1}, {60, hazard, 10, 0, 0, 20, 1}, {90, hazard, 10, 0, 0, 20, 1}},
     -3 * 95},
    {"kind 2 drops right", 2, 2,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.facing = 1;
       PlayerAt(e, 200, 0);
     },
     95,
     {{30, hazard, 10, 1, 0, 20, 1}, {60, hazard, 10, 1, 0, 20, 1}, {90, hazard, 10, 1, 0, 20, 1}},
     2 * 95},
    // Parameter 10 or more: rises by param % 10; freed once x - g_x < -200.
    {"kind 2 rises", 2, 13, [](EnemyRecord&) {}, 10, {}, 0, -30, enemy_active},
    {"kind 2 rising at -200 stays", 2, 13, [](EnemyRecord& e) { e.x = g_x - 200; }, 1, {}, any, any, enemy_active},
    {"kind 2 rising at -201 is freed", 2, 13, [](EnemyRecord& e) { e.x = g_x - 201; }, 1, {}, any, any, enemy_free},
    // Kind 3 shooting: at step 70 (1, 0, x + 10, y + 20, 1) with the player left, (1, 1, x + 60, y + 20, 1) right;
    // mode 0 at 131.
    {"kind 3 throws left", 3, 1,
     [](EnemyRecord& e) {
       Floor(e, 59);
       e.mode = 3;
       PlayerAt(e, -100, 0);
     },
     131, {{71, hazard, 1, 0, 10, 20, 1}}, 0, 0, enemy_active, 0},
    {"kind 3 throws right", 3, 1,
     [](EnemyRecord& e) {
       Floor(e, 59);
       e.mode = 3;
       PlayerAt(e, 100, 0);
     },
     131, {{71, hazard, 1, 1, 60, 20, 1}}, 0, 0, enemy_active, 0},
    // Its jump: up by jump_power (6) and 2 across each frame.
    {"kind 3 jumps", 3, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.facing = 1;
       e.counter = e.y;
       PlayerAt(e, 100, 0);
     },
     1, {}, 2, -6},
    // Kind 4 swinging: at timer 45 (11, facing, x - 140 or x + 60, y, 1); walks again after 84.
    {"kind 4 swings left", 4, 0,
     [](EnemyRecord& e) {
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     85, {{46, hazard, 11, 0, -140, 0, 1}}, 0, 0, enemy_active, 1},
    {"kind 4 swings right", 4, 0,
     [](EnemyRecord& e) {
       e.mode = 2;
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     85, {{46, hazard, 11, 1, 60, 0, 1}}, 0, 0, enemy_active, 1},
    {"kind 4 walks a pixel a frame", 4, 0,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.facing = 1;
       PlayerAt(e, -300, 0);
     },
     30, {}, 30},
    // Kind 5, parameter 1: 30 frames after noticing it takes the aimed step (player 200 left: (-170 / 40, 30 / 40)).
    {"kind 5 darts", 5, 1,
     [](EnemyRecord& e) {
       e.mode = 99;
       PlayerAt(e, -200, 0);
     },
     35, {}, -4 * 5, 0, enemy_active, 1},
    {"kind 5 gathers for 30 frames", 5, 1,
     [](EnemyRecord& e) {
       e.mode = 99;
       PlayerAt(e, -200, 0);
     },
     29, {}, 0, 0, enemy_active, 99},
    // Parameters 2 and 3 weave 4 a frame, y += cos(wave) / 200 with the wave 5 on a frame from 0 (or 180).
    {"kind 5 weaves", 5, 2,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -300, 0);
     },
     10, {}, -40, 4 * 7 + 3 * 3},
    {"kind 5 rises", 5, 4, [](EnemyRecord& e) { PlayerAt(e, 100, 0); }, 10, {}, 0, -20, enemy_active},
    {"kind 5 rising to -201 is freed", 5, 4,
     [](EnemyRecord& e) {
       e.y = -199 - g_y;
       PlayerAt(e, 100, 0);
     },
     1, {}, any, any, enemy_free},
    {"kind 5 rising to -200 stays", 5, 4,
     [](EnemyRecord& e) {
       e.y = -198 - g_y;
       PlayerAt(e, 100, 0);
     },
     1, {}, any, any, enemy_active},
    // Kind 6 shooting: at step 50 (3, facing, x - 60 or x + 100, y + 20, then y + 70, 1), a round of 140 steps.
    {"kind 6 shoots left", 6, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     190, {{50, hazard, 3, 0, -60, 20, 1}, {190, hazard, 3, 0, -60, 70, 1}}, 0, 0, enemy_active, 1},
    {"kind 6 shoots right", 6, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     190, {{50, hazard, 3, 1, 100, 20, 1}, {190, hazard, 3, 1, 100, 70, 1}}, 0, 0, enemy_active, 1},
    {"kind 6 gathers for 30 frames", 6, 1,
     [](EnemyRecord& e) {
       e.mode = 99;
       PlayerAt(e, -100, 0);
     },
     30, {}, 0, 0, enemy_active, 1},
    {"kind 6 gathers for 30 frames, not 29", 6, 1,
     [](EnemyRecord& e) {
       e.mode = 99;
       PlayerAt(e, -100, 0);
     },
     29, {}, 0, 0, enemy_active, 99},
    {"kind 6 weaves 3 a frame", 6, 2,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -400, 0);
     },
     10, {}, -30},
    {"kind 6 crosses left, rising", 6, 12, [](EnemyRecord&) {}, 10, {}, -20, -10},
    {"kind 6 crosses right, sinking", 6, 23, [](EnemyRecord&) {}, 10, {}, 20, 10},
    {"kind 6 rising to -251 is freed", 6, 12, [](EnemyRecord& e) { e.y = -250 - g_y; }, 1, {}, any, any, enemy_free},
    {"kind 6 rising to -250 stays", 6, 12, [](EnemyRecord& e) { e.y = -249 - g_y; }, 1, {}, any, any, enemy_active},
    {"kind 6 sinking to 851 is freed", 6, 13, [](EnemyRecord& e) { e.y = 850 - g_y; }, 1, {}, any, any, enemy_free},
    {"kind 6 sinking to 850 stays", 6, 13, [](EnemyRecord& e) { e.y = 849 - g_y; }, 1, {}, any, any, enemy_active},
    // Kind 7: fall grows by 1 a frame in the crouch's short cycle (counter 0) only.
    {"kind 7 falls in its short cycle", 7, 1, [](EnemyRecord& e) { PlayerAt(e, 100, -200); }, 10, {}, 0, 45},
    {"kind 7 hangs in its long cycle", 7, 1,
     [](EnemyRecord& e) {
       e.counter = 1;
       PlayerAt(e, 100, -200);
     },
     10, {}, 0, 0},
    // Its leap: 4 across while fall is not 0.
    {"kind 7 leaps", 7, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.fall = 3;
       e.facing = 1;
       PlayerAt(e, 100, 40);
     },
     1, {}, 4},
    // Kind 8: the cooldown reaches 100 on frame 100: (14, facing, x - 30 or x + 60, y + 20, 1).
    {"kind 8 throws left", 8, 1, [](EnemyRecord& e) { PlayerAt(e, -100, 0); }, 150,
     {{100, hazard, 14, 0, -30, 20, 1}}, 0},
    {"kind 8 throws right", 8, 1,
     [](EnemyRecord& e) {
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     150, {{100, hazard, 14, 1, 60, 20, 1}}, 0},
    // Parameter 2 paces a pixel a frame and turns once it has gone more than 150.
    {"kind 8 paces", 8, 2, [](EnemyRecord&) {}, 155, {}, -151 + 4, 0, enemy_active, 1},
    // Kind 9 casting (parameter 1): at 60 (12, facing, x + 20, y + 50, 1); after the cast 160 steps.
    {"kind 9 casts left", 9, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     60, {{60, hazard, 12, 0, 20, 50, 1}}, 0, 0, enemy_active, 2},
    {"kind 9 casts right", 9, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     60, {{60, hazard, 12, 1, 20, 50, 1}}, 0, 0, enemy_active, 2},
    {"kind 9 rests 160", 9, 1,
     [](EnemyRecord& e) {
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     160, {}, 0, 0, enemy_active, 0},
    {"kind 9 rests 160, not 159", 9, 1,
     [](EnemyRecord& e) {
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     159, {}, 0, 0, enemy_active, 2},
    {"kind 9 waits until step 51", 9, 1,
     [](EnemyRecord& e) {
       e.step = 49;
       PlayerAt(e, -100, 0);
     },
     1, {}, 0, 0, enemy_active, 0},
    {"kind 9 casts from step 51", 9, 1,
     [](EnemyRecord& e) {
       e.step = 50;
       PlayerAt(e, -100, 0);
     },
     1, {}, 0, 0, enemy_active, 1},
    // Floating (other parameters): at step 150 (12, facing, x + 20, y + 50, 2).
    {"kind 9 floats and casts", 9, 2,
     [](EnemyRecord& e) {
       e.mode = 3;
       PlayerAt(e, -100, 0);
     },
     150, {{150, hazard, 12, 0, 20, 50, 2}}},
    // Kind 10: fires at the top of a leap (fall = jump_power 14): (5, 0, x, y + 20, 1).
    {"kind 10 fires at the top", 10, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.fall = 14;
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     1, {{1, hazard, 5, 0, 0, 20, 1}}},
    {"kind 10 does not fire below the top", 10, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.fall = 13;
       PlayerAt(e, 100, 0);
     },
     1, {}},
    {"kind 10 crouches 100 steps", 10, 1, [](EnemyRecord& e) { PlayerAt(e, 100, 0); }, 100, {}, 0, 0, enemy_active, 0},
    {"kind 10 leaps after 100 steps", 10, 1, [](EnemyRecord& e) { PlayerAt(e, 100, 0); }, 101, {}, 0, any,
     enemy_active, 1},
    // Kind 11 diving at the player 100 below: the aimed step (30 / 20, 130 / 20) from its second frame.
    {"kind 11 dives", 11, 1, [](EnemyRecord& e) { PlayerAt(e, 0, 100); }, 6, {}, 5, 30, enemy_active, 1},
    // Patrolling (parameter 13): 3 a frame, turning once it has gone more than 13.
    {"kind 11 patrols", 11, 13, [](EnemyRecord&) {}, 8, {}, -15 + 9, 0},
    // Kind 12 casting: at step 50 four stars (13, d, x + 30, y + 30, 1), d odd then even in turn; idle after 100.
    {"kind 12 casts the odd stars", 12, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     101,
     {{50, hazard, 13, 1, 30, 30, 1},
      {50, hazard, 13, 3, 30, 30, 1},
      {50, hazard, 13, 5, 30, 30, 1},
      {50, hazard, 13, 7, 30, 30, 1}},
     0, 0, enemy_active, 0},
    {"kind 12 casts the even stars", 12, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.counter = 1;
       PlayerAt(e, -100, 0);
     },
     101,
     {{50, hazard, 13, 2, 30, 30, 1},
      {50, hazard, 13, 4, 30, 30, 1},
      {50, hazard, 13, 6, 30, 30, 1},
      {50, hazard, 13, 8, 30, 30, 1}},
     0, 0, enemy_active, 0},
    {"kind 12 waits 30 x param", 12, 2, [](EnemyRecord& e) { PlayerAt(e, -100, 0); }, 60, {}, 0, 0, enemy_active, 0},
    {"kind 12 looks after 30 x param", 12, 2, [](EnemyRecord& e) { PlayerAt(e, -100, 0); }, 61, {}, 0, 0,
     enemy_active, 1},
    {"kind 12 dies with effect 29", 12, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 1,
     {{1, effect, 29, 0, 0, 0, 0, at_end}}},
    // Kind 13 patrolling: a pixel a frame, throwing after more than 100 steps: at 40 (26, facing, x + 30, y + 30,
    // own index), walking again at 42.
    {"kind 13 patrols 101 steps", 13, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     101, {}, -101, 0, enemy_active, 2},
    {"kind 13 throws left", 13, 1,
     [](EnemyRecord& e) {
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     42, {{40, hazard, 26, 0, 30, 30, own}}, 0, 0, enemy_active, 1},
    {"kind 13 throws right", 13, 1,
     [](EnemyRecord& e) {
       e.mode = 2;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     42, {{40, hazard, 26, 1, 30, 30, own}}, 0, 0, enemy_active, 1},
    // Standing (other parameters): charges after `param` steps; motes 36..99, at 130 (27, facing, x or x + 60,
    // y + 50, 1), standing again at 200.
    {"kind 13 stands param steps", 13, 50, [](EnemyRecord& e) { PlayerAt(e, -100, 0); }, 49, {}, 0, 0, enemy_active,
     0},
    {"kind 13 charges after param steps", 13, 50, [](EnemyRecord& e) { PlayerAt(e, -100, 0); }, 50, {}, 0, 0,
     enemy_active, 3},
    {"kind 13 charges left", 13, 50,
     [](EnemyRecord& e) {
       e.mode = 3;
       PlayerAt(e, -100, 0);
     },
     200, With(ChargeMotes(20), {{130, hazard, 27, 0, 0, 50, 1}}), 0, 0, enemy_active, 0},
    {"kind 13 charges right", 13, 50,
     [](EnemyRecord& e) {
       e.mode = 3;
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     200, With(ChargeMotes(110), {{130, hazard, 27, 1, 60, 50, 1}}), 0, 0, enemy_active, 0},
};

const std::vector<KindSight> kSights = {
    // Kind 2 wakes within 450 across and 250 up or down, facing 1 when x - g_x <= mx; starts its pass within 300;
    // leaves beyond 640.
    {"kind 2 wakes", 2, 3, [](EnemyRecord&) {}, Near(0, 450), Near(0, 250)},
    {"kind 2 faces", 2, 3, [](EnemyRecord&) {}, Window{{{0, -1}}, 0}, Level(), Facing},
    {"kind 2 starts its pass", 2, 0, [](EnemyRecord& e) { e.mode = 1; }, Near(0, 300), Level(),
     [](const EnemyRecord& e) { return e.counter; }},
    {"kind 2 leaves", 2, 0, [](EnemyRecord& e) { e.mode = 1; }, Beyond(0, 640), Level(), State},
    // Kind 3 wakes within 350 x 250; landed, at step 30 it waits again within 250; shoots within 50..150 x 250;
    // leaves beyond 900 x 700.
    {"kind 3 wakes", 3, 1, [](EnemyRecord&) {}, Near(0, 350), Near(0, 250)},
    {"kind 3 waits again at step 30", 3, 1,
     [](EnemyRecord& e) {
       e.mode = 2;
       e.step = 29;
     },
     Near(0, 250), Level()},
    {"kind 3 shoots", 3, 1, [](EnemyRecord& e) { e.mode = 2; },
     Window{{{51, 50}, {149, 150}, {-51, -50}, {-149, -150}}, 100}, Near(0, 250)},
    {"kind 3 leaves", 3, 1, [](EnemyRecord&) {}, Beyond(0, 900), Beyond(0, 700), State},
    // Kind 4 wakes within 350, facing 1 when x - g_x <= mx; walking (after its step of 1), it swings within
    // x - g_x - 80 < mx + 35, mx < x - g_x (facing 0) or x - g_x + 120 < mx + 35, mx < x - g_x + 200 (facing 1);
    // leaves beyond 640 while walking, beyond 900 x 700 always.
    {"kind 4 wakes", 4, 0, [](EnemyRecord&) {}, Near(0, 350), Level()},
    {"kind 4 faces", 4, 0, [](EnemyRecord&) {}, Window{{{0, -1}}, 0}, Level(), Facing},
    {"kind 4 swings left", 4, 0,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.counter = 40;
     },
     Between(-80 - 35 - 1, 0 - 1, 0), Level()},
    {"kind 4 swings right", 4, 0,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.counter = 40;
       e.facing = 1;
     },
     Between(120 - 35 + 1, 200 + 1, 0), Level()},
    {"kind 4 leaves while walking", 4, 0, [](EnemyRecord& e) { e.mode = 1; }, Beyond(-1, 640), Level(), State},
    {"kind 4 leaves", 4, 0, [](EnemyRecord&) {}, Beyond(0, 900), Beyond(0, 700), State},
    // Kind 5 (parameter 1, circling down 3 at angle 90) notices within |x - g_x - mx + 35| < 250, 250; parameters
    // 2 and 3 within 550 x 250; every kind 5 leaves beyond 900 x 700.
    {"kind 5 notices", 5, 1, [](EnemyRecord& e) { e.angle = 90; }, Near(35, 250), Near(3, 250)},
    {"kind 5 weaves toward", 5, 2, [](EnemyRecord&) {}, Near(35, 550), Near(0, 250)},
    {"kind 5 leaves", 5, 1, [](EnemyRecord& e) { e.mode = 1; }, Beyond(0, 900), Beyond(0, 700), State},
    // Kind 6 (parameter 1) notices within |x - g_x - mx + 75| < 250, 250; parameter 2 within 600 x 250; after a
    // round it faces 1 when x - g_x + 40 <= mx and calms beyond 249 x 249; weaving it leaves beyond 900 x 700.
    {"kind 6 notices", 6, 1, [](EnemyRecord&) {}, Near(75, 250), Near(0, 250)},
    {"kind 6 weaves toward", 6, 2, [](EnemyRecord&) {}, Near(75, 600), Near(0, 250)},
    {"kind 6 turns after a round", 6, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.step = 139;
     },
     Window{{{40, 39}}, 40}, Level(), Facing},
    {"kind 6 calms after a round", 6, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.step = 139;
     },
     Beyond(75, 249), Beyond(0, 249)},
    // (weaving, it has stepped 3 left and 2 down first: cos 5 / 100 / 4)
    {"kind 6 leaves", 6, 2, [](EnemyRecord& e) { e.mode = 1; }, Beyond(-3, 900), Beyond(2, 700), State},
    // Kind 7 leaps while the player is 36..46 above or below; goes home beyond 800 x 600.
    {"kind 7 leaps", 7, 1, [](EnemyRecord&) {}, Level(100), Window{{{36, 35}, {46, 47}, {-36, -35}, {-46, -47}}, 40}},
    {"kind 7 goes home", 7, 1, [](EnemyRecord&) {}, Beyond(0, 800), Beyond(0, 600), State},
    // Kind 8 throws with its cooldown full within |x - g_x - mx + 75| < 300 and 480.
    {"kind 8 throws", 8, 1, [](EnemyRecord& e) { e.counter = 99; }, Near(75, 300), Near(0, 480),
     [](const EnemyRecord&) { return hazard_pool[0].state; }},
    // Kind 9 faces 0 while mx + 30 < x - g_x + 80; from step 51 casts within |... + 75| < 350 x 350 (parameter 1)
    // or floats within 550 x 350; floating it goes home beyond 500 x 500.
    {"kind 9 faces", 9, 1, [](EnemyRecord&) {}, Window{{{50, 49}}, 50}, Level(), Facing},
    {"kind 9 casts", 9, 1, [](EnemyRecord& e) { e.step = 50; }, Near(75, 350), Near(0, 350)},
    {"kind 9 floats", 9, 2, [](EnemyRecord& e) { e.step = 50; }, Near(75, 550), Near(0, 350)},
    {"kind 9 goes home", 9, 2,
     [](EnemyRecord& e) {
       e.mode = 3;
       e.step = 1;
     },
     Beyond(0, 500), Beyond(0, 500), State},
    // Kind 10 fires at the top within |... + 75| < 350 x 350; faces 1 when x - g_x <= mx.
    {"kind 10 fires", 10, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.fall = 14;
     },
     Near(75, 350), Near(0, 350), [](const EnemyRecord&) { return hazard_pool[0].state; }},
    {"kind 10 faces", 10, 1, [](EnemyRecord&) {}, Window{{{0, -1}}, 0}, Level(), Facing},
    // Kind 11 dives within |x - g_x - mx + 55| < 250 at a player more than 30 below; faces 0 while
    // mx < x - g_x + 20; diving it leaves beyond 500 x 500.
    {"kind 11 dives", 11, 1, [](EnemyRecord&) {}, Near(55, 250), Window{{{31, 30}}, 31}},
    {"kind 11 faces", 11, 1, [](EnemyRecord&) {}, Window{{{20, 19}}, 20}, Level(), Facing},
    {"kind 11 leaves", 11, 1, [](EnemyRecord& e) { e.mode = 1; }, Beyond(0, 500), Beyond(0, 500), State},
    // Kind 12 casts when x - g_x - 200 < mx + 30 < x - g_x + 400 and 350 at the end of its wait; faces 0 while
    // mx + 30 < x - g_x + 60.
    {"kind 12 casts", 12, 1, [](EnemyRecord& e) { e.step = 30; }, Between(-200, 400, 30), Near(0, 350)},
    {"kind 12 faces", 12, 1, [](EnemyRecord&) {}, Window{{{30, 29}}, 30}, Level(), Facing},
    // Kind 13 (parameter 1) notices at the wrap of its cycle within x - g_x - 440 < mx + 30 < x - g_x + 560 and
    // 250, facing 0 while mx + 30 < x - g_x + 60; standing ones face 0 while mx + 30 < x - g_x + 65; in every
    // state beyond 800 x 600 it goes home.
    {"kind 13 notices", 13, 1, [](EnemyRecord& e) { e.timer = 39; }, Between(-440, 560, 30), Near(0, 250)},
    {"kind 13 faces noticing", 13, 1, [](EnemyRecord& e) { e.timer = 39; }, Window{{{30, 29}}, 30}, Level(), Facing},
    {"kind 13 faces standing", 13, 50, [](EnemyRecord&) {}, Window{{{35, 34}}, 35}, Level(), Facing},
    {"kind 13 goes home", 13, 1, [](EnemyRecord&) {}, Beyond(0, 800), Beyond(0, 600), State},
    {"kind 13 goes home dying", 13, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, Beyond(0, 800), Beyond(0, 600),
     State},
    {"kind 13 goes home freed", 13, 1, [](EnemyRecord& e) { e.state = enemy_free; }, Beyond(0, 800), Beyond(0, 600),
     State},
    {"kind 13 goes home defeated", 13, 1,
     [](EnemyRecord& e) {
       e.state = enemy_defeated;
       e.x += 30;
     },
     Beyond(0, 800), Beyond(0, 600), [](const EnemyRecord& e) { return e.x; }},
};

const std::vector<KindBox> kBoxes = {
    {"kind 2 wall", 2, 0,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, 100, 0);
     },
     XY(11, 33, 12, 32), Facing},
    {"kind 3 wall", 3, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.counter = e.y;
       PlayerAt(e, 100, 0);
     },
     XY(32, 68, 22, 54), Facing},
    {"kind 3 floor", 3, 1,
     [](EnemyRecord& e) {
       e.mode = 3;
       e.fall = 3;
       PlayerAt(e, 100, 0);
     },
     XY(27, 63, 27, 59), Fall},
    {"kind 4 wall", 4, 0,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -300, 0);
     },
     XY(47, 91, 16, 171), Facing},
    {"kind 4 floor dying", 4, 0,
     [](EnemyRecord& e) {
       e.state = enemy_dying;
       e.fall = 3;
     },
     XY(27, 63, 27, 190), Fall},
    {"kind 7 floor", 7, 1, [](EnemyRecord& e) { PlayerAt(e, 100, 0); }, XY(27, 63, 27, 58), Fall},
    {"kind 7 floor dying", 7, 1,
     [](EnemyRecord& e) {
       e.state = enemy_dying;
       e.fall = 3;
     },
     XY(27, 63, 27, 59), Fall, true},
    {"kind 10 floor", 10, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.fall = 3;
       PlayerAt(e, 100, 0);
     },
     XY(30, 63, 35, 70), Fall},
    {"kind 10 floor dying", 10, 1,
     [](EnemyRecord& e) {
       e.state = enemy_dying;
       e.timer = 5;
       e.fall = 3;
     },
     XY(30, 63, 35, 90), Fall},
    {"kind 13 wall", 13, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     XY(13, 108, 66, 87), Facing},
};

TEST_F(Enemies, Kinds1To13DoWhatTheirRowsSay) {
  for (const KindScene& s : kScenes) RunRow(s);
}

TEST_F(Enemies, Kinds1To13SeeAndLeaveAtTheirWindowsEdges) {
  for (const KindSight& s : kSights) RunRow(s);
}

TEST_F(Enemies, Kinds1To13MeetGimmicksWithTheirBoxes) {
  for (const KindBox& s : kBoxes) RunRow(s);
}

}  // namespace kind_rows_1_13_test
}  // namespace scene

// Enemy kinds 25 to 39 (the bosses among them) against their rows: what each fires (frame, kind, direction,
// offsets, parameter), how fast it moves, the edges of its sight windows and leaving limits, its wall and floor
// boxes, and the pickups' sparkles (scene_rows.h).
#include <gtest/gtest.h>

#include "game/enemy/enemy_pool.h"
#include "tests/game_enemy/enemy_fixture.h"
#include "tests/game_enemy/scene_rows.h"

namespace scene {
namespace kind_rows_25_39_test {

using enemy_test::Enemies;

int Step(const EnemyRecord& e) { return e.step; }
int Timer(const EnemyRecord& e) { return e.timer; }

// Kind 28's cards: (37, facing, x or x + 100, y + 90, q) at the given timers (the frame after each).
std::vector<Event> Cards(std::initializer_list<int> timers, std::initializer_list<int> qs, int facing) {
  std::vector<Event> cards;
  for (int t : timers) {
    for (int q : qs) cards.push_back({t + 1, hazard, 37, facing, facing == 1 ? 100 : 0, 90, q});
  }
  return cards;
}
// Boss 33's flame blobs (42, facing, x + 100 or x + 250, y + 50, 0) on the given frames.
std::vector<Event> Blobs(std::initializer_list<int> frames) {
  std::vector<Event> blobs;
  for (int f : frames) blobs.push_back({f, hazard, 42, 0, 100, 50, 0});
  return blobs;
}
// A collected pickup sparkles at alpha 205, 155, 105 and 55: effect e at x - 10 .. x + 10, y - 10 .. y + 10.
std::vector<Event> Sparkles(int e) {
  std::vector<Event> sparkles;
  for (int f : {6, 11, 16, 21}) sparkles.push_back({f, effect, e, 0, -10, -10, 0, at_end, 20});
  return sparkles;
}

const std::vector<KindScene> kScenes = {
    // Kind 25 charges 5 a frame; its wall probe turns it and moves it 5 back.
    {"kind 25 charges", 25, 1,
     [](EnemyRecord& e) {
       Floor(e, 63);
       e.mode = 1;
       PlayerAt(e, -500, 0);
     },
     10, {}, -50, 0},
    {"kind 25 turns at a wall", 25, 1,
     [](EnemyRecord& e) {
       Solid(e.x + 50, e.x + 60, e.y + 35, e.y + 45);
       PlayerAt(e, -600, 0);
     },
     1, {}, 5},
    // Kind 28's volleys: mode 1 at timers 30 and 50 (q 5) until 70; mode 2 every 10 from 30 to 80 (q 8) until
    // 100; mode 3 at 30, 55, 80 (q 3) until 110; mode 4 at 30 and 50, three cards (q 10, 11, 12), until 70.
    {"kind 28 volley 1", 28, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     70, Cards({30, 50}, {5}, 0), any, any, enemy_active, 0},
    {"kind 28 volley 2", 28, 1,
     [](EnemyRecord& e) {
       e.mode = 2;
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     100, Cards({30, 40, 50, 60, 70, 80}, {8}, 1), any, any, enemy_active, 0},
    {"kind 28 volley 3", 28, 1,
     [](EnemyRecord& e) {
       e.mode = 3;
       PlayerAt(e, -100, 0);
     },
     110, Cards({30, 55, 80}, {3}, 0), any, any, enemy_active, 0},
    {"kind 28 volley 4", 28, 1,
     [](EnemyRecord& e) {
       e.mode = 4;
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     70, Cards({30, 50}, {10, 11, 12}, 1), any, any, enemy_active, 0},
    {"kind 28 volley 3 is still on at 109", 28, 1,
     [](EnemyRecord& e) {
       e.mode = 3;
       PlayerAt(e, -100, 0);
     },
     109, Cards({30, 55, 80}, {3}, 0), any, any, enemy_active, 3},
    // It hovers: y - 1 every tenth step up to step 100.
    {"kind 28 bobs", 28, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 100, {}, 0, -10},
    {"kind 28 readies a volley in 50 frames", 28, 1, [](EnemyRecord& e) { PlayerAt(e, -100, 0); }, 49, {}, any, any,
     enemy_active, 0},
    // Kind 29 paces 1 a frame, rushes 6 a frame; dying it bursts (group 2) and is parked after 100 frames.
    {"kind 29 paces", 29, 50, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 10, {}, -10},
    {"kind 29 rushes", 29, 50,
     [](EnemyRecord& e) {
       Floor(e, 42);
       e.mode = 2;
       e.facing = 1;
       PlayerAt(e, -600, 0);
     },
     10, {}, 60},
    {"kind 29 bursts", 29, 50,
     [](EnemyRecord& e) {
       e.state = enemy_dying;
       e.facing = 1;
       PlayerAt(e, -600, 0);
     },
     100, {{1, group, 2, 1, 0, 0, 0, at_end}}, 0, 0, enemy_defeated},
    {"kind 29 bursts, parked after 100", 29, 50,
     [](EnemyRecord& e) {
       e.state = enemy_dying;
       PlayerAt(e, -600, 0);
     },
     99, {{1, group, 2, 0, 0, 0, 0, at_end}}, 0, 0, enemy_dying},
    // Kind 30 dives along (dx + 30) / (d / 5), (dy + 30) / (d / 5): the player 100 below, (1, 6) a frame.
    {"kind 30 dives", 30, 1, [](EnemyRecord& e) { PlayerAt(e, 0, 100); }, 6, {}, 5, 30, enemy_active, 1},
    {"kind 30 patrols", 30, 13, [](EnemyRecord&) {}, 8, {}, -15 + 9, 0},
    {"kind 30 bursts", 30, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 100, {{1, group, 3, 0, 0, 0, 0, at_end}},
     0, 0, enemy_defeated},
    // Kind 31 swings: at timer 30 (32, facing, x - 50 or x + 123, y + 80, 1), idling at 80; walks 2 a frame; roars
    // on the third wrap of its 40-frame idling, for 30 frames.
    {"kind 31 swings left", 31, 1,
     [](EnemyRecord& e) {
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     80, {{31, hazard, 32, 0, -50, 80, 1}}, 0, 0, enemy_active, 0},
    {"kind 31 swings right", 31, 1,
     [](EnemyRecord& e) {
       e.mode = 2;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     79, {{31, hazard, 32, 1, 123, 80, 1}}, 0, 0, enemy_active, 2},
    {"kind 31 walks", 31, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -600, 0);
     },
     10, {}, -20},
    {"kind 31 roars on its third wrap", 31, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 120, {}, 0, 0,
     enemy_active, 3},
    {"kind 31 idles until its third wrap", 31, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 119, {}, 0, 0,
     enemy_active, 0},
    {"kind 31 roars 30 frames", 31, 1,
     [](EnemyRecord& e) {
       e.mode = 3;
       PlayerAt(e, -600, 0);
     },
     30, {}, 0, 0, enemy_active, 0},
    {"kind 31 falls through 19 cells", 31, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 152, {}, 0, 0,
     enemy_dying},
    {"kind 31 is down after frame 152", 31, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 153, {}, 0, 0,
     enemy_defeated},
    // Kind 32 wakes with its escorts (34, facing, x - 50, y + 40, own) and (34, facing, x + 70, y, own), unless its
    // parameter is 1; it walks 2 a frame.
    {"kind 32 wakes left", 32, 2, [](EnemyRecord& e) { PlayerAt(e, -100, 0); }, 1,
     {{1, hazard, 34, 0, -50, 40, own}, {1, hazard, 34, 0, 70, 0, own}}, 0, 0, enemy_active, 1},
    {"kind 32 wakes right", 32, 2, [](EnemyRecord& e) { PlayerAt(e, 100, 0); }, 1,
     {{1, hazard, 34, 1, -50, 40, own}, {1, hazard, 34, 1, 70, 0, own}}, 0, 0, enemy_active, 1},
    {"kind 32 with parameter 1 never wakes", 32, 1, [](EnemyRecord& e) { PlayerAt(e, -100, 0); }, 20, {}, 0, 0,
     enemy_active, 0},
    {"kind 32 walks", 32, 2,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -600, 0);
     },
     10, {}, -20},
    {"kind 32 fades 15 a frame", 32, 2, [](EnemyRecord& e) { e.state = enemy_dying; }, 17, {}, 0, 17, enemy_defeated},
    {"kind 32 fades 15 a frame, not done at 16", 32, 2, [](EnemyRecord& e) { e.state = enemy_dying; }, 16, {}, 0, 16,
     enemy_dying},
    // Boss 26 raining from the top: when its timer becomes 40, 80, 120 (5, 0, x, y + 20, 1).
    {"boss 26 rains", 26, 0,
     [](EnemyRecord& e) {
       e.y = 500;
       e.mode = 2;
       e.step = 1;
       PlayerAt(e, -100, 0);
     },
     160,
     {{40, hazard, 5, 0, 0, 20, 1}, {80, hazard, 5, 0, 0, 20, 1}, {120, hazard, 5, 0, 0, 20, 1}},
     0, 0, enemy_active, 2},
    // Its volley (7, facing, x, y + 20, 1) when the timer becomes 20, 40, .. 100 (step 1) or 25, .. 100 (step 2);
    // choosing again at 140 (from timer 1 here, past the roll).
    {"boss 26 volleys fast", 26, 0,
     [](EnemyRecord& e) {
       e.mode = 3;
       e.timer = 1;
       e.step = 1;
       PlayerAt(e, -100, 0);
     },
     139,
     {{19, hazard, 7, 0, 0, 20, 1},
      {39, hazard, 7, 0, 0, 20, 1},
      {59, hazard, 7, 0, 0, 20, 1},
      {79, hazard, 7, 0, 0, 20, 1},
      {99, hazard, 7, 0, 0, 20, 1}},
     0, 0, enemy_active, 1},
    {"boss 26 volleys slowly", 26, 0,
     [](EnemyRecord& e) {
       e.mode = 3;
       e.timer = 1;
       e.step = 2;
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     138,
     {{24, hazard, 7, 1, 0, 20, 1}, {49, hazard, 7, 1, 0, 20, 1}, {74, hazard, 7, 1, 0, 20, 1},
      {99, hazard, 7, 1, 0, 20, 1}},
     0, 0, enemy_active, 3},
    // Summoning: on the first count (8, 0, x - 85, y - 100, its own index).
    {"boss 26 summons", 26, 0,
     [](EnemyRecord& e) {
       e.mode = 4;
       e.step = 3;
       PlayerAt(e, -100, 0);
     },
     2, {{1, hazard, 8, 0, -85, -100, own}}},
    // Striking: at timer 40 (6, 1 - facing, x - 100 or x + 30, y, 1); choosing again at 135.
    {"boss 26 strikes left", 26, 0,
     [](EnemyRecord& e) {
       e.mode = 5;
       e.step = 1;
       PlayerAt(e, -100, 0);
     },
     135, {{41, hazard, 6, 1, -100, 0, 1}}, 0, 0, enemy_active, 1},
    {"boss 26 strikes right", 26, 0,
     [](EnemyRecord& e) {
       e.mode = 5;
       e.step = 1;
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     134, {{41, hazard, 6, 0, 30, 0, 1}}, 0, 0, enemy_active, 5},
    {"boss 26 approaches 3 a frame", 26, 0,
     [](EnemyRecord& e) {
       e.mode = 5;
       PlayerAt(e, -400, 0);
     },
     10, {}, -30},
    {"boss 26 wanders 3 a frame", 26, 0,
     [](EnemyRecord& e) {
       e.mode = 7;
       e.counter = 100;
       PlayerAt(e, -400, 0);
     },
     10, {}, -30},
    // Boss 33 swinging: at timer 40 (44, facing, x + 35 or x + 200, y + 100, 0); idling at 70.
    {"boss 33 swings left", 33, 1,
     [](EnemyRecord& e) {
       Floor(e, 233);
       e.mode = 3;
       PlayerAt(e, -100, 0);
     },
     70, {{41, hazard, 44, 0, 35, 100, 0}}, 0, 0, enemy_active, 1},
    {"boss 33 swings right", 33, 1,
     [](EnemyRecord& e) {
       Floor(e, 233);
       e.mode = 3;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     69, {{41, hazard, 44, 1, 200, 100, 0}}, 0, 0, enemy_active, 3},
    // Striking where the player stood on its first frame: at timer 80 (43, facing, mx - 80 + g_x, y, -500).
    {"boss 33 strikes", 33, 1,
     [](EnemyRecord& e) {
       Floor(e, 233);
       e.mode = 5;
       PlayerAt(e, 150, 0);
     },
     281, {{80, hazard, 43, 0, 150 - 80, 0, -500}}, 0, 0, enemy_active, 1},
    {"boss 33 strikes until 280", 33, 1,
     [](EnemyRecord& e) {
       Floor(e, 233);
       e.mode = 5;
       e.facing = 1;
       PlayerAt(e, -150, 0);
     },
     280, {{80, hazard, 43, 1, -150 - 80, 0, -500}}, 0, 0, enemy_active, 5},
    // The long beam: at timer 50 (38, facing, x + 100 or x + 1520, y + 50, 0); idling after 150.
    {"boss 33 beams left", 33, 1,
     [](EnemyRecord& e) {
       Floor(e, 233);
       e.mode = 6;
       PlayerAt(e, -100, 0);
     },
     151, {{50, hazard, 38, 0, 100, 50, 0}}, 0, 0, enemy_active, 1},
    {"boss 33 beams right", 33, 1,
     [](EnemyRecord& e) {
       Floor(e, 233);
       e.mode = 6;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     150, {{50, hazard, 38, 1, 1520, 50, 0}}, 0, 0, enemy_active, 6},
    // Volleys (from timer 1, past the roll): variant 0..2 at timers 40, 70, 100, ending after 120; 3..6 at 50,
    // 100, 150, 200, ending after 220; 7..10 at 35, 70, 105, 140, 175, ending after 200.
    {"boss 33 volley 0..2", 33, 1,
     [](EnemyRecord& e) {
       Floor(e, 233);
       e.mode = 7;
       e.timer = 1;
       e.step = 2;
       PlayerAt(e, -100, 0);
     },
     120, Blobs({39, 69, 99}), 0, 0, enemy_active, 1},
    {"boss 33 volley 3..6", 33, 1,
     [](EnemyRecord& e) {
       Floor(e, 233);
       e.mode = 7;
       e.timer = 1;
       e.step = 3;
       PlayerAt(e, -100, 0);
     },
     219, Blobs({49, 99, 149, 199}), 0, 0, enemy_active, 7},
    {"boss 33 volley 7..10", 33, 1,
     [](EnemyRecord& e) {
       Floor(e, 233);
       e.mode = 7;
       e.timer = 1;
       e.step = 10;
       PlayerAt(e, -100, 0);
     },
     200, Blobs({34, 69, 104, 139, 174}), 0, 0, enemy_active, 1},
    {"boss 33 flames right", 33, 1,
     [](EnemyRecord& e) {
       Floor(e, 233);
       e.mode = 7;
       e.timer = 1;
       e.step = 0;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     40, {{39, hazard, 42, 1, 250, 50, 0}}},
    {"boss 33 walks", 33, 1,
     [](EnemyRecord& e) {
       Floor(e, 233);
       e.mode = 2;
       PlayerAt(e, -600, 0);
     },
     10, {}, -20},
    // Its collapse: on the first frame (45, 0, x + 50, y + 50, 1).
    {"boss 33 collapses", 33, 1,
     [](EnemyRecord& e) {
       Floor(e, 233);
       e.state = enemy_dying;
     },
     2, {{1, hazard, 45, 0, 50, 50, 1}}},
    // Boss 27 thrusting: at timer 70 one bolt (16, facing, x - 50 or x + 150, y + 70, 1), or two (17, .., y + 60)
    // and (18, .., y + 50); choosing again at 150.
    {"boss 27 thrusts left", 27, 0,
     [](EnemyRecord& e) {
       e.mode = 3;
       PlayerAt(e, -100, 0);
     },
     150, {{71, hazard, 16, 0, -50, 70, 1}}, 0, 0, enemy_active, 1},
    {"boss 27 thrusts right twice", 27, 0,
     [](EnemyRecord& e) {
       e.mode = 4;
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     149, {{71, hazard, 17, 1, 150, 60, 1}, {71, hazard, 18, 1, 150, 50, 1}}, 0, 0, enemy_active, 4},
    // Charging: 8 a frame from timer 37, within world x 30..470.
    {"boss 27 charges", 27, 0,
     [](EnemyRecord& e) {
       e.x = 300;
       e.mode = 6;
       PlayerAt(e, -100, 0);
     },
     40, {}, -4 * 8},
    {"boss 27 turns at the left edge", 27, 0,
     [](EnemyRecord& e) {
       e.x = 37;
       e.mode = 6;
       e.timer = 36;
       PlayerAt(e, -100, 0);
     },
     1, {}, -8, 0, enemy_active, 1},
    {"boss 27 charges on at the left edge", 27, 0,
     [](EnemyRecord& e) {
       e.x = 38;
       e.mode = 6;
       e.timer = 36;
       PlayerAt(e, -100, 0);
     },
     1, {}, -8, 0, enemy_active, 6},
    {"boss 27 idles 50 steps", 27, 0,
     [](EnemyRecord& e) {
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     50, {}, 0, 0, enemy_active, 1},
    // Collected pickups sparkle four times and are done after 25 frames.
    {"kind 37 sparkles", 37, 1, [](EnemyRecord& e) { e.state = enemy_collected; }, 25, Sparkles(22), 0, 0,
     enemy_finished},
    {"kind 38 sparkles", 38, 1, [](EnemyRecord& e) { e.state = enemy_collected; }, 24, Sparkles(23), 0, 0,
     enemy_collected},
    {"kind 39 sparkles", 39, 1, [](EnemyRecord& e) { e.state = enemy_collected; }, 25, Sparkles(22)},
    {"kind 34 sparkles", 34, 1, [](EnemyRecord& e) { e.state = enemy_collected; }, 25, Sparkles(23)},
    {"kind 35 sparkles", 35, 1, [](EnemyRecord& e) { e.state = enemy_collected; }, 25, Sparkles(23)},
    // The orb bobs a pixel every 10 frames, five up, five down.
    {"kind 35 bobs up", 35, 1, [](EnemyRecord&) {}, 50, {}, 0, -5},
    {"kind 35 bobs back", 35, 1, [](EnemyRecord&) {}, 100, {}, 0, 0},
};

const std::vector<KindSight> kSights = {
    // Kind 25 charges within |x - g_x - mx + 120| < 350 and 200, facing 0 while mx < x - g_x + 30; charging (after
    // its step of 5) it is parked beyond 800.
    {"kind 25 charges", 25, 1, [](EnemyRecord&) {}, Near(120, 350), Near(0, 200)},
    {"kind 25 faces", 25, 1, [](EnemyRecord&) {}, Window{{{30, 29}}, 30}, Level(), Facing},
    {"kind 25 parks", 25, 1, [](EnemyRecord& e) { e.mode = 1; }, Beyond(-5, 800), Level(), State},
    // Kind 28 casts at a full count within x - g_x - 225 < mx + 30 < x - g_x + 375 and 250; faces 0 while
    // mx + 35 < x - g_x + 50.
    {"kind 28 casts", 28, 1, [](EnemyRecord& e) { e.flag = 49; }, Between(-225, 375, 30), Near(0, 250)},
    {"kind 28 faces", 28, 1, [](EnemyRecord&) {}, Window{{{15, 14}}, 15}, Level(), Facing},
    // Kind 29 (after its pace of 1) springs when d = x - mx - g_x + 55 is in 1..199 looking left (-199..-1 looking
    // right) and |y - my + 80 + g_y| < 150, facing 1 when x - g_x + 80 <= mx + 35; parked beyond 900 in any state.
    {"kind 29 springs left", 29, 50, [](EnemyRecord&) {}, Window{{{54 - 1, 55 - 1}, {-144 - 1, -145 - 1}}, 0},
     Near(80, 150)},
    {"kind 29 springs right", 29, 50, [](EnemyRecord& e) { e.facing = 1; },
     Window{{{56 + 1, 55 + 1}, {254 + 1, 255 + 1}}, 100}, Near(80, 150)},
    {"kind 29 faces springing", 29, 50, [](EnemyRecord&) {}, Window{{{45 - 1, 44 - 1}}, 44}, Level(80), Facing},
    {"kind 29 parks", 29, 50, [](EnemyRecord& e) { e.state = enemy_dying; }, Beyond(0, 900), Level(), State},
    // Kind 30 faces 0 while mx < x - g_x + 20; dives within |x - mx - g_x + 55| < 250 at a player more than 30
    // below; diving it is parked beyond 500 either way.
    {"kind 30 faces", 30, 1, [](EnemyRecord&) {}, Window{{{20, 19}}, 20}, Level(), Facing},
    {"kind 30 dives", 30, 1, [](EnemyRecord&) {}, Near(55, 250), Window{{{31, 30}}, 31}},
    {"kind 30 parks", 30, 1, [](EnemyRecord& e) { e.mode = 1; }, Beyond(0, 500), Beyond(0, 500), State},
    // Kind 31 faces 0 while mx < x - g_x + 70; walks within x - g_x - 200 < mx + 30 < x - g_x + 400 and 300;
    // walking (after its step of 2) swings within -60 .. 260 and 250, and faces with its own test after 100.
    {"kind 31 faces", 31, 1, [](EnemyRecord&) {}, Window{{{70, 69}}, 70}, Level(), Facing},
    {"kind 31 walks", 31, 1, [](EnemyRecord&) {}, Between(-200, 400, 30), Near(0, 300)},
    {"kind 31 swings", 31, 1, [](EnemyRecord& e) { e.mode = 1; }, Between(-60 - 2, 260 - 2, 30), Near(0, 250)},
    {"kind 31 faces walking", 31, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.vx = 99;
     },
     Window{{{70 - 2, 69 - 2}}, 68}, Level(), Facing},
    // Kind 32 wakes within x - g_x - 420 < mx + 30 < x - g_x + 510 and 250, facing 0 while mx + 35 < x - g_x + 30;
    // walking it faces again after 150; parked and sent home beyond 1000.
    {"kind 32 wakes", 32, 2, [](EnemyRecord&) {}, Between(-420, 510, 30), Near(0, 250)},
    {"kind 32 faces", 32, 2, [](EnemyRecord&) {}, Window{{{-5, -6}}, -5}, Level(), Facing},
    {"kind 32 faces walking", 32, 2,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.vx = 149;
     },
     Window{{{-5 - 2, -6 - 2}}, -7}, Level(), Facing},
    {"kind 32 goes home", 32, 1, [](EnemyRecord&) {}, Beyond(0, 1000), Level(), State},
    // Boss 26 wakes within 450; turns to the player (1 when x - g_x + 40 <= mx + 30) as it chooses; approaching (3
    // toward the player first) it strikes within x - g_x - 50 < mx + 40 < x - g_x + 170 and 250.
    {"boss 26 wakes", 26, 0, [](EnemyRecord&) {}, Near(0, 450), Level()},
    {"boss 26 faces", 26, 0, [](EnemyRecord& e) { e.mode = 1; }, Window{{{10, 9}}, 10}, Level(), Facing},
    {"boss 26 strikes", 26, 0, [](EnemyRecord& e) { e.mode = 5; }, Window{{{-92, -93}, {132, 133}}, 40}, Near(0, 250),
     Step},
    // Boss 33 wakes within x - g_x - 420 < mx + 30 < x - g_x + 510; faces 0 while mx + 35 < x - g_x + 175 as it
    // chooses; walking (after its step of 2) it swings within 55 .. 295.
    {"boss 33 wakes", 33, 1, [](EnemyRecord&) {}, Between(-420, 510, 30), Level()},
    {"boss 33 faces", 33, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.step = 99;
     },
     Window{{{140, 139}}, 140}, Level(), Facing},
    {"boss 33 swings", 33, 1, [](EnemyRecord& e) { e.mode = 2; }, Between(55 - 2, 295 - 2, 30), Level()},
};

// The rolls: the Part's GetRandomUpTo(n) and what each outcome leads to.
const std::vector<KindRoll> kRolls = {
    // Kind 28 at a full count: GetRandomUpTo(16), mode 1 for 0..2, 2 for 3..6, 3 for 7..9, 4 for 10..16.
    {"kind 28 picks its volley", 28, 1,
     [](EnemyRecord& e) {
       e.flag = 49;
       PlayerAt(e, -100, 0);
     },
     16, [](int r) { return r <= 2   ? 1
                            : r <= 6 ? 2
                            : r <= 9 ? 3
                                     : 4; }, Mode},
    // Boss 26 choosing: GetRandomUpTo(12), mode 2 for 0..1, 3 for 2..3, 4 for 4..5, 5 for 6..7, 6 for 8..10, 7 for
    // 11..12; its volley GetRandomUpTo(10), step 1 for 0..3 else 2; its summon GetRandomUpTo(10), step 1 for 0..4
    // else 2; its wander GetRandomUpTo(150) + 50 frames.
    {"boss 26 chooses", 26, 0,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     12, [](int r) { return r <= 1    ? 2
                            : r <= 3  ? 3
                            : r <= 5  ? 4
                            : r <= 7  ? 5
                            : r <= 10 ? 6
                                      : 7; }, Mode},
    {"boss 26 picks its volley", 26, 0,
     [](EnemyRecord& e) {
       e.mode = 3;
       PlayerAt(e, -100, 0);
     },
     10, [](int r) { return r <= 3 ? 1 : 2; }, Step},
    {"boss 26 rises or dances", 26, 0,
     [](EnemyRecord& e) {
       e.mode = 4;
       PlayerAt(e, -100, 0);
     },
     10, [](int r) { return r <= 4 ? 1 : 2; }, Step},
    {"boss 26 wanders 50 to 200 frames", 26, 0,
     [](EnemyRecord& e) {
       e.mode = 7;
       PlayerAt(e, -100, 0);
     },
     150, [](int r) { return r + 50; }, [](const EnemyRecord& e) { return e.counter; }},
    // Boss 33 after 100 idle steps: GetRandomUpTo(10), mode 2 for 0..2, 5 for 3..4, 6 for 5..7, 7 for 8..10; its
    // volley variant GetRandomUpTo(10).
    {"boss 33 chooses", 33, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.step = 99;
       PlayerAt(e, -100, 0);
     },
     10, [](int r) { return r <= 2   ? 2
                            : r <= 4 ? 5
                            : r <= 7 ? 6
                                     : 7; }, Mode},
    {"boss 33 picks its volley", 33, 1,
     [](EnemyRecord& e) {
       e.mode = 7;
       PlayerAt(e, -100, 0);
     },
     10, [](int r) { return r; }, Step},
    // Boss 27: GetRandomUpTo(100), mode 2 for 0..4, 3 for 5..24, 4 for 25..39, 5 for 40..59, 6 for 60..79, 7 for
    // 80..100.
    {"boss 27 chooses", 27, 0,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     100, [](int r) { return r <= 4    ? 2
                             : r <= 24 ? 3
                             : r <= 39 ? 4
                             : r <= 59 ? 5
                             : r <= 79 ? 6
                                       : 7; }, Mode},
};

const std::vector<KindBox> kBoxes = {
    {"kind 25 wall", 25, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, XY(35, 73, 40, 42), Facing},
    {"kind 25 ground", 25, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, XY(46, 63, 60, 63), Fall},
    {"kind 28 body", 28, 1,
     [](EnemyRecord& e) {
       e.fall = 3;
       PlayerAt(e, -600, 0);
     },
     LTRB(47, 43, 102, 189), Fall},
    {"kind 29 body", 29, 50,
     [](EnemyRecord& e) {
       e.mode = 2;
       PlayerAt(e, -600, 0);
     },
     LTRB(18, 24, 41, 42), Fall},
    {"kind 31 wall", 31, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -600, 0);
     },
     LTRB(52 - 20, 95 + 40, 148 + 20, 272 - 40), Facing},
    {"boss 26 sinking", 26, 0,
     [](EnemyRecord& e) {
       e.state = enemy_dying;
       e.timer = 100;
     },
     XY(27, 63, 27, 110), Timer},
    {"boss 33 body", 33, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, LTRB(142, 93, 209, 233), Fall},
};

TEST_F(Enemies, Kinds25To39DoWhatTheirRowsSay) {
  for (const KindScene& s : kScenes) RunRow(s);
}

TEST_F(Enemies, Kinds25To39SeeAndLeaveAtTheirWindowsEdges) {
  for (const KindSight& s : kSights) RunRow(s);
}

TEST_F(Enemies, Kinds28To33ChooseByTheirRolls) {
  for (const KindRoll& s : kRolls) RunRow(s);
}

TEST_F(Enemies, Kinds25To39MeetGimmicksWithTheirBoxes) {
  for (const KindBox& s : kBoxes) RunRow(s);
}

}  // namespace kind_rows_25_39_test
}  // namespace scene

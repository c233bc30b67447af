// Enemy and hazard kinds against rows of the cells they show and the paths they take: which cell of the sheet each
// animation shows on the frames either side of every band edge (and where it is drawn), the frame a sequence ends on,
// the bob of the floating bodies and the path of a leap (scene_rows.h).
#include <gtest/gtest.h>

#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "tests/game_enemy/enemy_fixture.h"
#include "tests/game_enemy/scene_rows.h"

namespace scene {
namespace {

using enemy_test::Enemies;

constexpr int none = -1;  // no cell drawn

// Cells of one row of a sheet at frames given as (frame, cell x) pairs.
std::vector<Cell> Row(int cy, std::initializer_list<std::pair<int, int>> frames, int nth = 0) {
  std::vector<Cell> out;
  for (const auto& [f, cx] : frames) out.push_back({f, cx, cx == none ? none : cy, any, any, nth});
  return out;
}
std::vector<Cell> Plus(std::vector<Cell> a, const std::vector<Cell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<KindScene> kCells1To13 = {
    // Kind 1 standing: cells 0, 90, 180, 90 at 8 frames each.
    {"kind 1 stands", 1, 0, [](EnemyRecord& e) { e.local_y = e.y + 500; }, 33, {}, 0, 0, any, any, {},
     Row(0, {{8, 0}, {9, 90}, {16, 90}, {17, 180}, {24, 180}, {25, 90}, {32, 90}, {33, 0}})},
    // Dying: 0..14 (360, 0), 15..29 (450, 0), 30..69 (540, 60) while step <= 101, else (540, 0); none from 70.
    {"kind 1 dies early in its cycle", 1, 0, [](EnemyRecord& e) { e.state = enemy_dying; }, 71, {}, any, any, any,
     any, {},
     Plus(Row(0, {{15, 360}, {16, 450}, {30, 450}}), Row(60, {{31, 540}, {70, 540}, {71, none}}))},
    {"kind 1 dies late in its cycle", 1, 0,
     [](EnemyRecord& e) {
       e.state = enemy_dying;
       e.step = 102;
     },
     31, {}, any, any, any, any, {}, Row(0, {{30, 450}, {31, 540}})},
    // Kind 2 flying: cells 0 and 30 alternate every 5 frames.
    {"kind 2 flaps", 2, 3,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -600, 0);
     },
     11, {}, -33, 0, any, any, {}, Row(0, {{5, 0}, {6, 30}, {10, 30}, {11, 0}})},
    // Kind 3 shooting by step: 0..40 walking, 41..55 (300, 67), 56..70 (0, 134), 71..100 (100, 134), 101..130
    // walking (cells 0, 100, 200, 100 at 8 frames each).
    {"kind 3 shoots", 3, 1,
     [](EnemyRecord& e) {
       Floor(e, 59);
       e.mode = 3;
       PlayerAt(e, -100, 0);
     },
     102, {{71, hazard, 1, 0, 10, 20, 1}}, 0, 0, any, any, {},
     {{41, 100, 0}, {42, 300, 67}, {56, 300, 67}, {57, 0, 134}, {71, 0, 134}, {72, 100, 134}, {101, 100, 134},
      {102, 0, 0}}},
    // Kind 4 walking: the timer stepped (wrapping at 40), then row 0, cell 0 for 0..9, 240 for 20..29, 120
    // otherwise; the body bobs a pixel every tenth frame, up for 100 frames and down for 100.
    {"kind 4 walks and bobs", 4, 0,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.facing = 1;
       PlayerAt(e, -300, 0);
     },
     200, {}, 200, 0, enemy_active, 1, {{50, 50, -5}, {100, 100, -10}, {150, 150, -5}, {200, 200, 0}},
     Row(0, {{9, 0}, {10, 120}, {19, 120}, {20, 240}, {29, 240}, {30, 120}, {39, 120}, {40, 0}})},
    // Swinging, row 180: 0..4 cell 0, 5..9 120, 10..14 240, 15..49 360, 50..84 0.
    {"kind 4 swings", 4, 0,
     [](EnemyRecord& e) {
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     85, {{46, hazard, 11, 0, -140, 0, 1}}, 0, 0, enemy_active, 1, {},
     Row(180, {{5, 0}, {6, 120}, {10, 120}, {11, 240}, {15, 240}, {16, 360}, {50, 360}, {51, 0}, {85, 0}})},
    // Kind 5 dying, hero 0: row 140, cells 70, 140, 210 for timer 0..4, 5..9, 10..14, the timer stepping by 2 and
    // back to 0 above 14; it rises a pixel a frame.
    {"kind 5 fades, hero 0", 5, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 9, {}, 0, -9, any, any, {},
     Row(140, {{3, 70}, {4, 140}, {5, 140}, {6, 210}, {8, 210}, {9, 70}})},
    // Hero 1: row 210, cells 0, 70, 140, 210, 280, 210 by 5 frames, the timer back to 10 at 30.
    {"kind 5 fades, hero 1", 5, 1,
     [](EnemyRecord& e) {
       hero = 1;
       e.state = enemy_dying;
     },
     31, {}, 0, -31, any, any, {},
     Row(210, {{5, 0}, {6, 70}, {11, 140}, {16, 210}, {21, 280}, {26, 210}, {30, 210}, {31, 140}})},
    // Kind 6 shooting by step after its raise: 1..9 (0, 280), 10..44 (140, 280), 45..49 (280, 280), 50..139
    // (420, 280), none from 140.
    {"kind 6 shoots", 6, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     140, {{50, hazard, 3, 0, -60, 20, 1}}, 0, 0, any, any, {},
     Row(280, {{9, 0}, {10, 140}, {44, 140}, {45, 280}, {49, 280}, {50, 420}, {139, 420}, {140, none}})},
    // Dying: row 420, cell 140 for 0..4, 280 for 5..9, 420 from 10, the timer back to 0 above 14; rises a pixel.
    {"kind 6 fades", 6, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 16, {}, 0, -16, any, any, {},
     Row(420, {{5, 140}, {6, 280}, {10, 280}, {11, 420}, {15, 420}, {16, 140}})},
    // Kind 8: body 0..11 (0, 0), 12..23 (60, 0), 24..35 (120, 0), 36..47 (60, 0) a pixel higher; the item (180, 80)
    // at (-30, 20), (-29, 19), (-28, 18), (-29, 19).
    {"kind 8 holds its item", 8, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 49, {}, 0, 0, any, any, {},
     {{12, 0, 0, 0, 0},
      {13, 60, 0, 0, 0},
      {24, 60, 0},
      {25, 120, 0, 0, 0},
      {36, 120, 0},
      {37, 60, 0, 0, -1},
      {48, 60, 0, 0, -1},
      {49, 0, 0, 0, 0},
      {12, 180, 80, -30, 20, 1},
      {13, 180, 80, -29, 19, 1},
      {25, 180, 80, -28, 18, 1},
      {37, 180, 80, -29, 19, 1}}},
    {"kind 8 holds its item, facing right", 8, 1,
     [](EnemyRecord& e) {
       e.facing = 1;
       PlayerAt(e, 600, 0);
     },
     25, {}, 0, 0, any, any, {}, {{1, 180, 80, 50, 20, 1}, {13, 180, 80, 49, 19, 1}, {25, 180, 80, 48, 18, 1}}},
    // Dying: from timer 61 down a pixel and alpha -5 a frame, state 3 below 10; row 80 cells 0, 60, 120 by 20.
    {"kind 8 sinks and fades", 8, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 111, {}, 0, 50, enemy_defeated,
     any, {{61, 0, 0}, {62, 0, 1}},
     Row(80, {{20, 0}, {21, 60}, {40, 60}, {41, 120}})},
    {"kind 8 sinks and fades, not in 110 frames", 8, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 110, {}, 0,
     49, enemy_dying},
    // Kind 9 casting: row 0 cells 300, 400, 500 at 10 frames each, 600 from 30; after the cast row 300 cells 0,
    // 100, 200 at 10 frames each.
    {"kind 9 casts", 9, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     91, {{60, hazard, 12, 0, 20, 50, 1}}, 0, 0, enemy_active, 2, {},
     Plus(Row(0, {{10, 300}, {11, 400}, {20, 400}, {21, 500}, {30, 500}, {31, 600}, {60, 600}}),
          Row(300, {{61, 0}, {70, 0}, {71, 100}, {81, 200}, {90, 200}, {91, 0}}))},
    // Floating: the step raised first, then up a pixel on the steps 5, 10, .. 95 and 0, down on 100, 105, .. 195;
    // a pixel across on every frame whose timer is even; standing cycle 0, 100, 200, 100 at 10 frames each.
    {"kind 9 floats and bobs", 9, 2,
     [](EnemyRecord& e) {
       e.mode = 3;
       PlayerAt(e, -300, 0);
     },
     200, {{150, hazard, 12, 0, 20, 50, 2}}, -100, 0, enemy_active, 3,
     {{50, -25, -10}, {99, any, -19}, {100, -50, -18}, {150, -75, -8}, {199, any, 1}, {200, -100, 0}},
     Row(0, {{10, 0}, {11, 100}, {21, 200}, {31, 100}, {40, 100}, {41, 0}})},
    // Kind 10 crouching: cell 0 while step mod 20 is below 10, else 85.
    {"kind 10 crouches", 10, 1, [](EnemyRecord& e) { PlayerAt(e, 100, 0); }, 21, {}, 0, 0, any, any, {},
     Row(0, {{10, 0}, {11, 85}, {20, 85}, {21, 0}})},
    // Kind 11 hovering by its wing beat: 0..4 cell 0 two pixels low, 5..9 and 15..19 cell 60 a pixel low, 10..14
    // cell 120.
    {"kind 11 beats its wings", 11, 5,
     [](EnemyRecord& e) {
       e.timer2 = 0;
       PlayerAt(e, -100, -200);
     },
     21, {}, 0, 0, enemy_active, 0, {},
     {{5, 0, 0, 0, 2},
      {6, 60, 0, 0, 1},
      {10, 60, 0, 0, 1},
      {11, 120, 0, 0, 0},
      {15, 120, 0, 0, 0},
      {16, 60, 0, 0, 1},
      {20, 60, 0, 0, 1},
      {21, 0, 0, 0, 2}}},
    // Dying: cells 180, 240, 300 by 15 frames, down a pixel a frame; state 3 when the timer exceeds 44.
    {"kind 11 falls dying", 11, 5, [](EnemyRecord& e) { e.state = enemy_dying; }, 45, {}, 0, 45, enemy_defeated, any,
     {}, Row(0, {{15, 180}, {16, 240}, {30, 240}, {31, 300}, {45, 300}})},
    {"kind 11 falls dying, not in 44 frames", 11, 5, [](EnemyRecord& e) { e.state = enemy_dying; }, 44, {}, 0, 44,
     enemy_dying},
    // Kind 12 idle: row 0 cells 0, 120, 240 for 0..9, 10..19, 20..29, none from 30.
    {"kind 12 idles", 12, 2, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 31, {}, 0, 0, enemy_active, 0, {},
     Row(0, {{10, 0}, {11, 120}, {20, 120}, {21, 240}, {30, 240}, {31, none}})},
    // Dying: from timer 30 (240, 360) at alpha first; the collapse 0..9 (0, 240), 10..19 (120, 240), 20..29
    // (240, 240), 30..39 (360, 240), 40..49 (480, 240), 50..59 (0, 360), 60..69 (120, 360), none from 70.
    {"kind 12 collapses", 12, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 71,
     {{1, effect, 29, 0, 0, 0, 0, at_start}}, any, any, any, any, {},
     {{10, 0, 240},
      {11, 120, 240},
      {30, 240, 240},
      {31, 240, 360, any, any, 0},
      {31, 360, 240, any, any, 1},
      {41, 480, 240, any, any, 1},
      {50, 480, 240, any, any, 1},
      {51, 0, 360, any, any, 1},
      {60, 0, 360, any, any, 1},
      {61, 120, 360, any, any, 1},
      {70, 120, 360, any, any, 1},
      {71, none, none, any, any, 1}}},
    // Kind 13 charging: row 150 cells 0, 130, 260, 390 for 0..6, 7..13, 14..20, 21 and above.
    {"kind 13 charges", 13, 50,
     [](EnemyRecord& e) {
       e.mode = 3;
       PlayerAt(e, -100, 0);
     },
     22, {}, 0, 0, enemy_active, 3, {}, Row(150, {{7, 0}, {8, 130}, {14, 130}, {15, 260}, {21, 260}, {22, 390}})},
    // Walking cycle: row 0 cells 0, 130, 260, 130 for 0..9, 10..19, 20..29, 30..39.
    {"kind 13 stands", 13, 500, [](EnemyRecord& e) { PlayerAt(e, -100, 0); }, 41, {}, 0, 0, enemy_active, 0, {},
     Row(0, {{10, 0}, {11, 130}, {20, 130}, {21, 260}, {30, 260}, {31, 130}, {40, 130}, {41, 0}})},
    // Dying: row 300 cells 0 .. 650 by 7 frames, then (650, 150) for 42..48; state 3 at 49.
    {"kind 13 dies", 13, 1,
     [](EnemyRecord& e) {
       e.state = enemy_dying;
       PlayerAt(e, -100, 0);
     },
     49, {}, 0, 0, enemy_defeated, any, {},
     Plus(Row(300, {{7, 0}, {8, 130}, {14, 130}, {15, 260}, {21, 260}, {22, 390}, {29, 520}, {36, 650}, {42, 650}}),
          Row(150, {{43, 650}, {49, 650}}))},
    {"kind 13 dies, not in 48 frames", 13, 1,
     [](EnemyRecord& e) {
       e.state = enemy_dying;
       PlayerAt(e, -100, 0);
     },
     48, {}, 0, 0, enemy_dying},
};

TEST_F(Enemies, Kinds1To13ShowTheirCellsAndTakeTheirPaths) {
  for (const KindScene& s : kCells1To13) RunRow(s);
}

const std::vector<KindScene> kCells14To24 = {
    // Kind 14 watching: 0..10 (0, 0); 11..20 (120, 0); 21..30 (240, 0); 31..39 (120, 0); +25 in x facing right.
    {"kind 14 watches", 14, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 41, {}, 0, 0, enemy_active, 0, {},
     Plus(Row(0, {{11, 0}, {12, 120}, {21, 120}, {22, 240}, {31, 240}, {32, 120}, {40, 120}, {41, 0}}),
          {{1, 0, 0, 0, 0}})},
    {"kind 14 watches, facing right", 14, 1,
     [](EnemyRecord& e) {
       e.facing = 1;
       PlayerAt(e, 600, 0);
     },
     1, {}, 0, 0, enemy_active, 0, {}, {{1, 0, 0, 25, 0}}},
    // Shooting: 0..10 (0, 150); 11..20 (120, 150); 21..40 (240, 150); 41..50 (360, 150); 51..80 (480, 150); 81..90
    // (0, 0); 91..100 (120, 0); 101..110 (240, 0); 111..119 (120, 0).
    {"kind 14 shoots", 14, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     120, {{21, hazard, 9, 0, 60, -5, 1}}, 0, 0, enemy_active, 0, {},
     Plus(Row(150, {{11, 0}, {12, 120}, {21, 120}, {22, 240}, {41, 240}, {42, 360}, {51, 360}, {52, 480}, {81, 480}}),
          Row(0, {{82, 0}, {91, 0}, {92, 120}, {101, 120}, {102, 240}, {111, 240}, {112, 120}, {120, 120}}))},
    // Dying with hero 0: 0..20 (0, 300); from 21 the overlay (480, 0) first, then 21..30 (120, 300), 31..40
    // (240, 300), 41..50 (360, 300), from 51 (480, 300) fading by 1 from 255: state 3 once alpha is below 1.
    {"kind 14 slumps and fades, hero 0", 14, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 307, {}, 0, 0,
     enemy_defeated, any, {},
     {{21, 0, 300},
      {22, 480, 0, any, any, 0},
      {22, 120, 300, any, any, 1},
      {31, 120, 300, any, any, 1},
      {32, 240, 300, any, any, 1},
      {41, 240, 300, any, any, 1},
      {42, 360, 300, any, any, 1},
      {51, 360, 300, any, any, 1},
      {52, 480, 300, any, any, 1}}},
    {"kind 14 slumps and fades, hero 0, not in 306 frames", 14, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 306,
     {}, 0, 0, enemy_dying},
    // Hero 1: the overlay at alpha, down by 3; state 3 below 3 (85 frames).
    {"kind 14 shatters and fades, hero 1", 14, 1,
     [](EnemyRecord& e) {
       hero = 1;
       e.state = enemy_dying;
     },
     85, {{1, hazard, 35, 1, 50, 10, 1}}, 0, 0, enemy_defeated, any, {}, {{85, 480, 0}}},
    {"kind 14 shatters and fades, hero 1, not in 84 frames", 14, 1,
     [](EnemyRecord& e) {
       hero = 1;
       e.state = enemy_dying;
     },
     84, {{1, hazard, 35, 1, 50, 10, 1}}, 0, 0, enemy_dying},
    // Kind 15 watching: 0..10 (0, 0); 11..20 (120, 0); 21..30 (240, 0); 31..40 (360, 0); 41..49 (480, 0).
    {"kind 15 watches", 15, 1,
     [](EnemyRecord& e) {
       Floor(e, 134);
       PlayerAt(e, -600, 0);
     },
     51, {}, 0, 0, enemy_active, 0, {},
     Row(0, {{11, 0}, {12, 120}, {21, 120}, {22, 240}, {31, 240}, {32, 360}, {41, 360}, {42, 480}, {50, 480}, {51, 0}})},
    // Shooting: 0..10 body (0, 150) and the arm (365, 214) at (-20, 25); 11..40 (120, 150) and the arm (364, 162) at
    // (-35, 50); 41..59 (240, 150) alone. Facing right the arms at (55, 25) and (30, 50).
    {"kind 15 draws and looses", 15, 1,
     [](EnemyRecord& e) {
       Floor(e, 134);
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     60, {{42, hazard, 28, 0, -35, 50, 1}}, 0, 0, enemy_active, 2, {},
     {{11, 0, 150, 0, 0},
      {11, 365, 214, -20, 25, 1},
      {12, 120, 150, 0, 0},
      {12, 364, 162, -35, 50, 1},
      {41, 364, 162, -35, 50, 1},
      {42, 240, 150, 0, 0},
      {42, none, none, any, any, 1},
      {60, 240, 150}}},
    {"kind 15 draws and looses, facing right", 15, 1,
     [](EnemyRecord& e) {
       Floor(e, 134);
       e.mode = 1;
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     12, {}, 0, 0, enemy_active, 1, {}, {{1, 365, 214, 55, 25, 1}, {12, 364, 162, 30, 50, 1}}},
    // Dying: rows 300 and 450 by 7 frames (the first band 8), then (480, 450) fading by 4: state 3 below 5.
    {"kind 15 dies", 15, 1,
     [](EnemyRecord& e) {
       Floor(e, 134);
       e.state = enemy_dying;
     },
     127, {}, 0, 0, enemy_defeated, any, {},
     Plus(Row(300, {{8, 0}, {9, 120}, {15, 120}, {16, 240}, {22, 240}, {23, 360}, {29, 360}, {30, 480}, {36, 480}}),
          Row(450, {{37, 0}, {43, 0}, {44, 120}, {50, 120}, {51, 240}, {57, 240}, {58, 360}, {64, 360}, {65, 480}}))},
    {"kind 15 dies, not in 126 frames", 15, 1,
     [](EnemyRecord& e) {
       Floor(e, 134);
       e.state = enemy_dying;
     },
     126, {}, 0, 0, enemy_dying},
    // Kind 16 waiting: walk cells 0..7, 8..14, 15..21, 22..28, 29..35, 36..41 x 0 .. 600 by 120, wrapping at 42.
    {"kind 16 waits", 16, 1,
     [](EnemyRecord& e) {
       Floor(e, 140);
       PlayerAt(e, -600, 0);
     },
     43, {}, 0, 0, enemy_active, 0, {},
     Row(0, {{8, 0}, {9, 120}, {15, 120}, {16, 240}, {22, 240}, {23, 360}, {29, 360}, {30, 480}, {36, 480}, {37, 600},
             {42, 600}, {43, 0}})},
    // Attacking: 0..10 (720, 150); 11..30 (840, 150); from 31 the 180 x 150 cells of rows 450 and 300 at x - 90
    // (facing left) or + 35: 31..38 x 0; 39..46 x 180; 47..54 x 360; 55..62 x 540; 63..79 x 720.
    {"kind 16 swings", 16, 1,
     [](EnemyRecord& e) {
       Floor(e, 140);
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     80, {{30, hazard, 31, 0, -60, 100, 1}}, 0, 0, enemy_active, 1, {},
     Plus({{11, 720, 150, 0, 0}, {12, 840, 150, 0, 0}, {31, 840, 150}, {32, 0, 450, -90, 0}, {32, 0, 300, -90, 0, 1}},
          Row(450, {{39, 0}, {40, 180}, {47, 180}, {48, 360}, {55, 360}, {56, 540}, {63, 540}, {64, 720}, {80, 720}}))},
    {"kind 16 swings, facing right", 16, 1,
     [](EnemyRecord& e) {
       Floor(e, 140);
       e.mode = 2;
       e.facing = 1;
       e.timer = 31;
       PlayerAt(e, 100, 0);
     },
     1, {}, 0, 0, enemy_active, 2, {}, {{1, 0, 450, 35, 0}, {1, 0, 300, 35, 0, 1}}},
    // Dying: row 600 by 0..8, 9..16, 17..24, 25..30, 31..36, 37..42, 43..48, then (840, 600) fading by 4.
    {"kind 16 dies", 16, 1,
     [](EnemyRecord& e) {
       Floor(e, 140);
       e.state = enemy_dying;
       PlayerAt(e, -100, 0);
     },
     112, {}, 0, 0, enemy_defeated, any, {},
     Row(600, {{9, 0}, {10, 120}, {17, 120}, {18, 240}, {25, 240}, {26, 360}, {31, 360}, {32, 480}, {37, 480}, {38, 600},
               {43, 600}, {44, 720}, {49, 720}, {50, 840}})},
    {"kind 16 dies, not in 111 frames", 16, 1,
     [](EnemyRecord& e) {
       Floor(e, 140);
       e.state = enemy_dying;
       PlayerAt(e, -100, 0);
     },
     111, {}, 0, 0, enemy_dying},
    // Kind 17 chasing: the speed grows by one every sixth frame (from the first) up to 5.
    {"kind 17 gathers speed", 17, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -600, 0);
     },
     41, {}, any, 0, enemy_active, 1, {{1, -1, 0}, {6, -6, 0}, {7, -8, 0}, {12, -18, 0}, {24, -60, 0}, {25, -65, 0}, {36, -120, 0}},
     Row(0, {{11, 0}, {12, 50}, {21, 50}, {22, 100}, {31, 100}, {32, 50}, {40, 50}, {41, 0}})},
    // Dying: 0..10 (150, 0); 11..20 (200, 0); 21..30 (250, 0), then nothing; alpha -10 once the timer exceeds 45;
    // state 3 at alpha 10 or less.
    {"kind 17 dies", 17, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 70, {}, 0, 0, enemy_defeated, any, {},
     Row(0, {{11, 150}, {12, 200}, {21, 200}, {22, 250}, {31, 250}, {32, none}})},
    {"kind 17 dies, not in 69 frames", 17, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 69, {}, 0, 0,
     enemy_dying},
    // Kind 18 striking: 0..12 (0, 0); 13..18 (0, 200); 19..24 (200, 200); 25..30 (400, 200); 31..36 (600, 200); 37..42
    // (800, 200); 43..46 (400, 400); 47..50 (600, 400); 51..56 (800, 400); at 57 it recovers in the same frame (the
    // standing cell drawn too), for 40 frames.
    {"kind 18 strikes and recovers", 18, 1,
     [](EnemyRecord& e) {
       Floor(e, 175);
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     96, {{18, hazard, 36, 0, 5, 0, 1}}, 0, 0, enemy_active, 1, {},
     {{13, 0, 0},
      {14, 0, 200},
      {19, 0, 200},
      {20, 200, 200},
      {25, 200, 200},
      {26, 400, 200},
      {31, 400, 200},
      {32, 600, 200},
      {37, 600, 200},
      {38, 800, 200},
      {43, 800, 200},
      {44, 400, 400},
      {47, 400, 400},
      {48, 600, 400},
      {51, 600, 400},
      {52, 800, 400},
      {57, 800, 400},
      {57, 0, 0, any, any, 1}}},
    {"kind 18 strikes and recovers, not in 95 frames", 18, 1,
     [](EnemyRecord& e) {
       Floor(e, 175);
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     95, {{18, hazard, 36, 0, 5, 0, 1}}, 0, 0, enemy_active, 3},
    // Dying: at (sx + 35, sy) facing left; 0..10 (0, 600); 11..20 (200, 600); 21..30 (400, 600); 31..40 (600, 600);
    // then (800, 600) fading by 4.
    {"kind 18 dies", 18, 1,
     [](EnemyRecord& e) {
       Floor(e, 175);
       e.state = enemy_dying;
       PlayerAt(e, -100, 0);
     },
     104, {{1, hazard, 25, 0, 50, 50, 1}}, 0, 0, enemy_defeated, any, {},
     Row(600, {{11, 0}, {12, 200}, {21, 200}, {22, 400}, {31, 400}, {32, 600}, {41, 600}, {42, 800}}) },
    {"kind 18 dies, drawn 35 right", 18, 1,
     [](EnemyRecord& e) {
       Floor(e, 175);
       e.state = enemy_dying;
       PlayerAt(e, -100, 0);
     },
     1, {{1, hazard, 25, 0, 50, 50, 1}}, 0, 0, enemy_dying, any, {}, {{1, 0, 600, 35, 0}}},
    {"kind 18 dies, not in 103 frames", 18, 1,
     [](EnemyRecord& e) {
       Floor(e, 175);
       e.state = enemy_dying;
       PlayerAt(e, -100, 0);
     },
     103, {{1, hazard, 25, 0, 50, 50, 1}}, 0, 0, enemy_dying},
    // Kind 19 leaping with jump_power 18: crouches 10 frames, rises 17, 16, .. 1, a still frame turning to the hang,
    // hangs, and its tenth hanging frame starts the slam at 3, then 4, ...
    {"kind 19 leaps and slams", 19, 1,
     [](EnemyRecord& e) {
       Floor(e, 145);
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     39, {{38, hazard, 21, 0, -60, 0, own}}, 0, -146, enemy_active, 4,
     {{10, 0, 0}, {11, 0, -17}, {12, 0, -33}, {27, 0, -153}, {28, 0, -153}, {37, 0, -153}, {38, 0, -150}, {39, 0, -146}},
     Plus(Row(510, {{11, 0}, {12, 170}, {16, 170}, {17, 340}, {28, 340}, {29, 510}, {38, 510}}), Row(510, {{39, 680}}))},
    // Waiting: 0..10 (0, 0); 11..20 (170, 0); 21..30 (340, 0); 31..39 (170, 0).
    {"kind 19 waits", 19, 1,
     [](EnemyRecord& e) {
       Floor(e, 145);
       PlayerAt(e, -600, 0);
     },
     41, {}, 0, 0, enemy_active, 0, {},
     Row(0, {{11, 0}, {12, 170}, {21, 170}, {22, 340}, {31, 340}, {32, 170}, {40, 170}, {41, 0}})},
    // Throwing: 0..15 (0, 510) at (sx, sy + 5); 16..20 (510, 0) at (sx, sy - 25); 21..55 (680, 0); from 56 (850, 0).
    {"kind 19 throws", 19, 0,
     [](EnemyRecord& e) {
       Floor(e, 145);
       e.mode = 10;
       PlayerAt(e, -100, 0);
     },
     57, {}, 0, 0, enemy_active, 10, {},
     {{16, 0, 510, 0, 5}, {17, 510, 0, 0, -25}, {21, 510, 0, 0, -25}, {22, 680, 0, 0, 0}, {56, 680, 0}, {57, 850, 0}}},
    // Kind 20 waiting: row 0 by 0..10, 11..20, 21..30, 31..39, x 0 .. 300 by 100.
    {"kind 20 waits", 20, 1,
     [](EnemyRecord& e) {
       Floor(e, 143);
       PlayerAt(e, -600, 0);
     },
     41, {}, 0, 0, enemy_active, 0, {},
     Row(0, {{11, 0}, {12, 100}, {21, 100}, {22, 200}, {31, 200}, {32, 300}, {40, 300}, {41, 0}})},
    // Walking: row 150 by 0..8, then 8 frames a cell, x 0 .. 700 by 100, wrapping at 64; 6 a frame.
    {"kind 20 walks", 20, 1,
     [](EnemyRecord& e) {
       Floor(e, 143);
       e.mode = 1;
       PlayerAt(e, -800, 0);
     },
     65, {}, -6 * 65, 0, enemy_active, 1, {{1, -6, 0}, {10, -60, 0}},
     Row(150, {{9, 0}, {10, 100}, {17, 100}, {18, 200}, {25, 200}, {26, 300}, {33, 300}, {34, 400}, {41, 400}, {42, 500},
               {49, 500}, {50, 600}, {57, 600}, {58, 700}, {64, 700}, {65, 0}})},
    // Attacking: 0..5 (400, 0); 6..10 (500, 0); 11..15 (600, 0); 16..50 the 180 x 150 cells of row 300 at x - 80
    // (facing left) by 7 frames; 51..57 (700, 0); 58..63 (800, 0).
    {"kind 20 strikes", 20, 1,
     [](EnemyRecord& e) {
       Floor(e, 143);
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     64, {{17, hazard, 30, 0, -60, 40, 1}}, 0, 0, enemy_active, 0, {},
     Plus(Row(0, {{6, 400}, {7, 500}, {11, 500}, {12, 600}, {16, 600}, {52, 700}, {58, 700}, {59, 800}, {64, 800}}),
          Plus({{17, 0, 300, -80, 0}, {52, 700, 0, 0, 0}},
               Row(300, {{23, 0}, {24, 180}, {30, 180}, {31, 360}, {37, 360}, {38, 540}, {44, 540}, {45, 720}, {51, 720}})))},
    {"kind 20 strikes, facing right", 20, 1,
     [](EnemyRecord& e) {
       Floor(e, 143);
       e.mode = 2;
       e.facing = 1;
       e.timer = 16;
       PlayerAt(e, 100, 0);
     },
     1, {{1, hazard, 30, 1, 80, 40, 1}}, 0, 0, enemy_active, 2, {}, {{1, 0, 300, 0, 0}}},
    // Dying: row 450 by the walk's bands to 64, 65..72 x 800; row 600 by 73..80, 81..88, .. 113..119; state 3 at 120.
    {"kind 20 dies", 20, 1,
     [](EnemyRecord& e) {
       Floor(e, 143);
       e.state = enemy_dying;
       PlayerAt(e, -100, 0);
     },
     120, {{1, hazard, 29, 1, 25, 10, 1}}, 0, 0, enemy_defeated, any, {},
     Plus(Row(450, {{9, 0}, {10, 100}, {58, 700}, {65, 700}, {66, 800}, {73, 800}}),
          Row(600, {{74, 0}, {81, 0}, {82, 100}, {89, 100}, {90, 200}, {105, 300}, {106, 400}, {113, 400}, {114, 500},
                    {120, 500}}))},
    {"kind 20 dies, not in 119 frames", 20, 1,
     [](EnemyRecord& e) {
       Floor(e, 143);
       e.state = enemy_dying;
       PlayerAt(e, -100, 0);
     },
     119, {{1, hazard, 29, 1, 25, 10, 1}}, 0, 0, enemy_dying},
    // Kind 21 surging: speeds 10 down to 2 for two frames each, then 1 for 21 frames: 129 pixels in its first
    // 39-frame surge.
    {"kind 21 surges", 21, 2,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.facing = 1;
     },
     40, {}, 139, 0, enemy_active, 1, {{2, 20, 0}, {3, 29, 0}, {18, 108, 0}, {19, 109, 0}, {39, 129, 0}, {40, 139, 0}},
     Row(0, {{11, 0}, {12, 130}, {21, 130}, {22, 260}, {30, 260}, {31, 0}})},
    // Dying: translucent by 0..5, 6..10, .. 31..35 in rows 58 and 116, from 36 (390, 116); rising a pixel a frame
    // and fading by 10 once the timer exceeds 39; state 3 below 11.
    {"kind 21 dies", 21, 2, [](EnemyRecord& e) { e.state = enemy_dying; }, 65, {}, 0, -26, enemy_defeated, any,
     {{39, 0, 0}, {40, 0, -1}},
     Plus(Row(58, {{6, 0}, {7, 130}, {11, 130}, {12, 260}, {16, 260}, {17, 390}, {21, 390}}),
          Row(116, {{22, 0}, {26, 0}, {27, 130}, {31, 130}, {32, 260}, {36, 260}, {37, 390}}))},
    {"kind 21 dies, not in 64 frames", 21, 2, [](EnemyRecord& e) { e.state = enemy_dying; }, 64, {}, 0, -25,
     enemy_dying},
    // Kind 22 spitting at the top: 0..4 (0, 0); 5..9 (60, 0); 10..14 (0, 0); 15..19 (60, 0); 20..24 (120, 0); 25..39
    // (180, 0); 40..69 (240, 0); sinking from 70.
    {"kind 22 spits", 22, 2,
     [](EnemyRecord& e) {
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     70, {{40, hazard, 15, 0, 0, 20, 1}}, 0, 0, enemy_active, 3, {},
     Row(0, {{5, 0}, {6, 60}, {10, 60}, {11, 0}, {16, 60}, {21, 120}, {25, 120}, {26, 180}, {40, 180}, {41, 240},
             {70, 240}})},
    // Bobbing: y += 4 sin(2 timer) / 1000, the timer raised first and wrapping at 180; cells 0 and 60 by 8 steps.
    {"kind 22 bobs", 22, 3, [](EnemyRecord& e) { PlayerAt(e, -100, 0); }, 180, {}, 0, 0, enemy_active, 0,
     {{7, 0, 0}, {8, 0, 1}, {14, 0, 7}, {15, 0, 9}, {24, 0, 27}, {25, 0, 30}, {44, 0, 87}, {45, 0, 91}, {90, 0, 178},
      {135, 0, 87}},
     Row(0, {{8, 0}, {9, 60}, {16, 60}, {17, 0}})},
    // Dying: row 80 by 7 frames, x 0, 60, 0, 60, 120, 180, 240, then nothing; state 3 once the timer exceeds 49.
    {"kind 22 dies", 22, 3, [](EnemyRecord& e) { e.state = enemy_dying; }, 50, {}, 0, 0, enemy_defeated, any, {},
     Row(80, {{7, 0}, {8, 60}, {14, 60}, {15, 0}, {21, 0}, {22, 60}, {28, 60}, {29, 120}, {35, 120}, {36, 180}, {42, 180},
              {43, 240}, {49, 240}, {50, none}})},
    {"kind 22 dies, not in 49 frames", 22, 3, [](EnemyRecord& e) { e.state = enemy_dying; }, 49, {}, 0, 0,
     enemy_dying},
    // Kind 23 striking: 0..19 (360, 120); 20..59 (480, 120); while the timer exceeds 20 the glow of row 240 drawn
    // five times: 21..29 x 0; 30..34 x 120; 35..39 x 240; 40..44 x 360; none from 45.
    {"kind 23 strikes and glows", 23, 1,
     [](EnemyRecord& e) {
       Floor(e, 89);
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     60, {{21, hazard, 19, 0, -50, -75, 1}}, 0, 0, enemy_active, 3, {},
     Plus(Row(120, {{20, 360}, {21, 480}, {60, 480}}),
          Plus(Row(240, {{21, none}, {22, 0}, {30, 0}, {31, 120}, {35, 120}, {36, 240}, {40, 240}, {41, 360}, {45, 360},
                         {46, none}},
                   1),
               Row(240, {{22, 0}, {45, 360}}, 5)))},
    // Resting: the waiting cells (row 120 by 0..9, 10..19, 20..29, 30..39: x 0, 120, 240, 120) for two cycles.
    {"kind 23 rests", 23, 1,
     [](EnemyRecord& e) {
       Floor(e, 89);
       e.mode = 3;
       PlayerAt(e, -600, 0);
     },
     41, {}, 0, 0, enemy_active, 3, {},
     Row(120, {{10, 0}, {11, 120}, {20, 120}, {21, 240}, {30, 240}, {31, 120}, {40, 120}, {41, 0}})},
    // Dying: translucent (480, 0) and (600, 0) by 10 frames; alpha -5 once step exceeds 50; state 3 at 5 or less.
    {"kind 23 dies", 23, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 100, {}, 0, 0, enemy_defeated, any, {},
     Row(0, {{10, 480}, {11, 600}, {20, 600}, {21, 480}})},
    {"kind 23 dies, not in 99 frames", 23, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 99, {}, 0, 0,
     enemy_dying},
    // Kind 24 casting: 0..9 (300, 0); 10..19 (400, 0); 20..29 (500, 0); 30..39 (400, 0).
    {"kind 24 casts", 24, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.step = 2;
       PlayerAt(e, -100, 0);
     },
     41, {}, 0, 0, enemy_active, 1, {},
     Row(0, {{10, 300}, {11, 400}, {20, 400}, {21, 500}, {30, 500}, {31, 400}, {40, 400}, {41, 300}})},
    // Waiting: row 0 (param 1) or 320 by 10 frames, x 0, 100, 200, 100.
    {"kind 24 waits", 24, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 41, {}, 0, 0, enemy_active, 0, {},
     Row(0, {{10, 0}, {11, 100}, {20, 100}, {21, 200}, {30, 200}, {31, 100}, {40, 100}, {41, 0}})},
    {"kind 24 flyer waits", 24, 2, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 21, {}, 0, 0, enemy_active, 0, {},
     Row(320, {{10, 0}, {11, 100}, {20, 100}, {21, 200}})},
    // Flying: the speed grows by 2 every sixth frame (from the first) up to 8; row 320 by 6 frames, x 0, 100, 200,
    // 100.
    {"kind 24 flies", 24, 2,
     [](EnemyRecord& e) {
       e.mode = 3;
       PlayerAt(e, -700, 0);
     },
     30, {}, -168, 0, enemy_active, 3, {{1, -2, 0}, {6, -12, 0}, {7, -16, 0}, {12, -36, 0}, {24, -120, 0}},
     Row(320, {{6, 0}, {7, 100}, {12, 100}, {13, 200}, {18, 200}, {19, 100}, {24, 100}, {25, 0}})},
    // The caster split: the halves slide 2 a frame apart for 16 frames, (100, 80) at the first, (200, 80) at the
    // second; both fade by 5 from then on; state 3 at 5 or less.
    {"kind 24 splits", 24, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 66, {}, -32, any, enemy_defeated, any,
     {{1, -2, 0}, {16, -32, 0}},
     {{1, 100, 80, -2, 0}, {1, 200, 80, 2, 0, 1}, {16, 100, 80, -2, 0}, {16, 200, 80, 62, 0, 1}}},
    {"kind 24 splits, not in 65 frames", 24, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 65, {}, -32, any,
     enemy_dying},
};

TEST_F(Enemies, Kinds14To24ShowTheirCellsAndTakeTheirPaths) {
  for (const KindScene& s : kCells14To24) RunRow(s);
}

// The glow of a pickup: the picture drawn 1 + n times, n = step below 20, else 40 - step.
std::vector<Cell> Glow(int frame, int n, int cx, int cy) {
  return {{frame, cx, cy, any, any, n}, {frame, none, none, any, any, n + 1}};
}

const std::vector<KindScene> kCells25To39 = {
    // Kind 25 watching: 0..9 (120, 0), 10..19 (180, 0), 20..29 (240, 0), 30..39 (0, 60).
    {"kind 25 watches", 25, 1,
     [](EnemyRecord& e) {
       Floor(e, 63);
       PlayerAt(e, -600, 0);
     },
     41, {}, 0, 0, enemy_active, 0, {},
     Plus(Row(0, {{10, 120}, {11, 180}, {20, 180}, {21, 240}, {30, 240}, {41, 120}}), Row(60, {{31, 0}, {40, 0}}))},
    // Charging: (0, 0) and (60, 0) by 10 frames, 5 a frame.
    {"kind 25 charges", 25, 1,
     [](EnemyRecord& e) {
       Floor(e, 63);
       e.mode = 1;
       PlayerAt(e, -600, 0);
     },
     21, {}, -105, 0, enemy_active, 1, {{1, -5, 0}, {10, -50, 0}}, Row(0, {{10, 0}, {11, 60}, {20, 60}, {21, 0}})},
    // Kind 28 watching: (0, 0), (150, 0), (300, 0), (150, 0) for 0..10, 11..20, 21..30, 31..39; bobbing a pixel a
    // tenth frame.
    {"kind 28 hovers", 28, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 41, {}, 0, any, enemy_active, 0, {},
     Row(0, {{11, 0}, {12, 150}, {21, 150}, {22, 300}, {31, 300}, {32, 150}, {40, 150}, {41, 0}})},
    {"kind 28 bobs 5 in 50 frames", 28, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 50, {}, 0, -5},
    // Dying: row 210 by 0..7, 8..14, 15..21, 22..28, 29..35, then (750, 210) fading by 5; state 3 at 5 or less.
    {"kind 28 dies", 28, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 37, {}, 0, 0, enemy_dying, any, {},
     Row(210, {{8, 0}, {9, 150}, {15, 150}, {16, 300}, {22, 300}, {23, 450}, {29, 450}, {30, 600}, {36, 600},
               {37, 750}})},
    // Kind 29 pacing: (0, 0), (60, 0), (120, 0), (60, 0) by 10 frames, a pixel a frame.
    {"kind 29 paces", 29, 50,
     [](EnemyRecord& e) {
       Floor(e, 42);
       PlayerAt(e, -600, 0);
     },
     41, {}, -41, 0, enemy_active, 0, {{10, -10, 0}},
     Row(0, {{10, 0}, {11, 60}, {20, 60}, {21, 120}, {30, 120}, {31, 60}, {40, 60}, {41, 0}})},
    // Springing: (180, 0) for 15 frames, then (240, 0) rising by jump_power 7 a frame.
    {"kind 29 springs", 29, 50,
     [](EnemyRecord& e) {
       Floor(e, 42);
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     17, {}, 0, any, enemy_active, 1, {{15, 0, 0}}, Row(0, {{15, 180}, {16, 240}, {17, 240}})},
    // Kind 30 hovering by timer2: (0, 0), (60, 0), (120, 0), (60, 0) for 0..4, 5..9, 10..14, 15..19.
    {"kind 30 hovers", 30, 1,
     [](EnemyRecord& e) {
       e.timer2 = 0;
       PlayerAt(e, -100, -200);
     },
     21, {}, 0, 0, enemy_active, 0, {},
     Row(0, {{5, 0}, {6, 60}, {10, 60}, {11, 120}, {15, 120}, {16, 60}, {20, 60}, {21, 0}})},
    // Patrolling at param mod 10 a frame, turning once it has covered more than param.
    {"kind 30 patrols and turns", 30, 13, [](EnemyRecord&) {}, 8, {}, -6, 0, any, any, {{5, -15, 0}, {6, -12, 0}}},
    // Kind 31 idling: (0, 0), (198, 0), (396, 0), (198, 0) by 10 frames; roaring on the third wrap: (792, 0),
    // (990, 0), (1188, 0) by 10 frames, then idling again.
    {"kind 31 idles and roars", 31, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 151, {}, 0, 0, enemy_active, 0,
     {},
     Row(0, {{10, 0}, {11, 198}, {21, 396}, {31, 198}, {40, 198}, {41, 0}, {121, 792}, {130, 792}, {131, 990},
             {141, 1188}, {150, 1188}})},
    // Smashing: 350 x 293 cells at x - 54 (facing left), 8 frames each: (0, 586) .. (1050, 586), (0, 879) ..
    // (700, 879); then (0, 0), (198, 0), (396, 0) at x; idle at 80.
    {"kind 31 smashes", 31, 1,
     [](EnemyRecord& e) {
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     80, {{31, hazard, 32, 0, -50, 80, 1}}, 0, 0, enemy_active, 0, {},
     Plus(Plus({{8, 0, 586, -54, 0}, {9, 350, 586, -54, 0}, {57, 0, 0, 0, 0}},
               Row(586, {{16, 350}, {17, 700}, {24, 700}, {25, 1050}, {32, 1050}})),
          Plus(Row(879, {{33, 0}, {40, 0}, {41, 350}, {49, 700}, {56, 700}}),
               Row(0, {{57, 0}, {64, 0}, {65, 198}, {72, 198}, {73, 396}, {80, 396}})))},
    {"kind 31 smashes, facing right", 31, 1,
     [](EnemyRecord& e) {
       e.mode = 2;
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     1, {}, 0, 0, enemy_active, 2, {}, {{1, 0, 586, -98, 0}}},
    // Dying: 19 cells, 8 frames each, rows 1172, 1465, 1758, 2051 of four and row 2344 of three, at x - 54.
    {"kind 31 falls through its cells", 31, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 152, {}, 0, 0,
     enemy_dying, any, {},
     Plus({{8, 0, 1172, -54, 0}},
          Plus(Row(1172, {{9, 350}, {17, 700}, {25, 1050}}),
               Plus(Row(1465, {{33, 0}, {57, 1050}}),
                    Plus(Row(1758, {{65, 0}}),
                         Plus(Row(2051, {{97, 0}, {128, 1050}}), Row(2344, {{129, 0}, {137, 350}, {145, 700}, {152, 700}}))))))},
    // Kind 32 idling (parameter 1 never wakes): (0, 0), (60, 0), (120, 0), (60, 0) by 10 frames.
    {"kind 32 idles", 32, 1, [](EnemyRecord& e) { PlayerAt(e, -100, 0); }, 41, {}, 0, 0, enemy_active, 0, {},
     Row(0, {{10, 0}, {11, 60}, {21, 120}, {31, 60}, {40, 60}, {41, 0}})},
    // Dying: 70 x 70 cells of row 60 by 8 frames, down a pixel and alpha -15 a frame.
    {"kind 32 fades", 32, 2, [](EnemyRecord& e) { e.state = enemy_dying; }, 17, {}, 0, 17, enemy_defeated, any,
     {{1, 0, 1}, {8, 0, 8}},
     Row(60, {{8, 0}, {9, 70}, {16, 70}, {17, 140}})},
    // Pickups: the picture and its glow of n = step (below 20) or 40 - step more draws, the step from 0 by 1.
    {"kind 37 glows", 37, 1, [](EnemyRecord&) {}, 41, {}, 0, 0, enemy_active, any, {},
     Plus(Plus(Glow(1, 0, 0, 0), Glow(11, 10, 0, 0)), Plus(Plus(Glow(20, 19, 0, 0), Glow(21, 20, 0, 0)),
                                                        Plus(Glow(31, 10, 0, 0), Glow(41, 0, 0, 0))))},
    {"kind 38 glows", 38, 1, [](EnemyRecord&) {}, 22, {}, 0, 0, enemy_active, any, {},
     Plus(Glow(1, 0, 24, 0), Glow(22, 19, 24, 0))},
    {"kind 39 glows", 39, 1, [](EnemyRecord&) {}, 22, {}, 0, 0, enemy_active, any, {},
     Plus(Glow(1, 0, 1, 32), Glow(22, 19, 1, 32))},
    // Kind 34 (parameter 2): its item cell (23 param - 23, 174), the glow, then the halo (579, 108) at (-16, -17).
    {"kind 34 glows", 34, 2, [](EnemyRecord&) {}, 6, {}, 0, 0, enemy_active, any, {},
     {{6, 23, 174, any, any, 5}, {6, 579, 108, -16, -17, 6}}},
    // Kind 35 (parameter 3): (24 param, 120).
    {"kind 35 glows", 35, 3, [](EnemyRecord&) {}, 6, {}, 0, any, enemy_active, any, {},
     {{6, 72, 120, any, any, 5}, {6, 579, 108, -16, -17, 6}}},
    // The chest after a hit: (52, 0) for 0..6, (104, 0) for 7..13, (156, 0) for 14..20, (208, 0) from 21.
    {"kind 36 opens", 36, 0, [](EnemyRecord& e) { e.state = enemy_dying; }, 40, {}, 0, 0, any, any, {},
     {{1, 52, 0}, {7, 52, 0}, {8, 104, 0}, {14, 104, 0}, {15, 156, 0}, {21, 156, 0}, {22, 208, 0}, {40, 208, 0}}},
    {"kind 36 stands shut", 36, 0, [](EnemyRecord&) {}, 1, {}, 0, 0, enemy_active, any, {}, {{1, 0, 0}}},
};

TEST_F(Enemies, Kinds25To39ShowTheirCellsAndTakeTheirPaths) {
  for (const KindScene& s : kCells25To39) RunRow(s);
}

// ---- Hazards ----------------------------------------------------------------------------------------------------

const std::vector<HazardScene> kHazardCells = {
    // Kind 1 stone: (205, 137) of 19 x 20; up by 8 less its fall speed, 5 across a frame.
    {"kind 1 arcs",
     1,
     0,
     1,
     Nothing,
     17,
     {},
     -85,
     -64,
     0,
     any,
     any,
     nullptr,
     any,
     {{1, -5, -8}, {3, -15, -22}, {15, -75, -64}, {17, -85, -64}},
     {{1, 205, 137}, {17, 205, 137}}},
    // Kind 6 burst: 133 x 128 cells (0, 133, 266, 399, 532; 0) by 5 frames, freed after 25.
    {"kind 6 bursts",
     6,
     0,
     1,
     Nothing,
     25,
     {},
     0,
     0,
     25,
     any,
     any,
     nullptr,
     any,
     {},
     Row(0, {{5, 0}, {6, 133}, {10, 133}, {11, 266}, {15, 266}, {16, 399}, {20, 399}, {21, 532}, {25, 532}})},
    // Kind 7 fireball: (91, y) of 102 x 68, y 259, 327, 395, 327 by 3 frames moving left; 327 for 5 frames and 259
    // for 7 moving right.
    {"kind 7 flies left",
     7,
     0,
     1,
     Nothing,
     13,
     {},
     -91,
     0,
     0,
     any,
     any,
     nullptr,
     any,
     {{1, -7, 0}},
     {{3, 91, 259},
      {4, 91, 327},
      {6, 91, 327},
      {7, 91, 395},
      {9, 91, 395},
      {10, 91, 327},
      {12, 91, 327},
      {13, 91, 259}}},
    {"kind 7 flies right",
     7,
     1,
     1,
     Nothing,
     13,
     {},
     91,
     0,
     0,
     any,
     any,
     nullptr,
     any,
     {},
     {{5, 91, 327}, {6, 91, 259}, {12, 91, 259}, {13, 91, 327}}},
    // Kinds 16, 17, 18 bolts: (842, 0), (857, 23), (859, 46); 10, 10 and 8 a frame, kind 18 also 3 up.
    {"kind 16 bolt", 16, 0, 1, Nothing, 5, {}, -50, 0, 0, any, any, nullptr, any, {{1, -10, 0}}, {{1, 842, 0}}},
    {"kind 17 bolt", 17, 1, 1, Nothing, 5, {}, 50, 0, 0, any, any, nullptr, any, {{1, 10, 0}}, {{1, 857, 23}}},
    {"kind 18 bolt", 18, 1, 1, Nothing, 5, {}, 40, -15, 0, any, any, nullptr, any, {{1, 8, -3}}, {{1, 859, 46}}},
    // Kind 20 rising skull: (c, 200) with c 0, 40, 80 by 10 frames, then 40; 2 up (and 2 across for q 1) a frame
    // until its 40th frame, then still.
    {"kind 20 rises and waits",
     20,
     0,
     1,
     Nothing,
     45,
     {},
     -80,
     -80,
     0,
     any,
     any,
     nullptr,
     any,
     {{10, -20, -20}, {39, -78, -78}, {40, -80, -80}},
     Row(200, {{10, 0}, {11, 40}, {20, 40}, {21, 80}, {30, 80}, {31, 40}, {40, 40}, {41, 0}})},
    // Kind 26 ghost: 40 x 40 cells of row 450, x 0, 40, 80 by 8 frames; 2 a frame for 40 frames.
    {"kind 26 flies out",
     26,
     0,
     1,
     Nothing,
     40,
     {},
     -80,
     0,
     0,
     any,
     any,
     nullptr,
     any,
     {{1, -2, 0}, {39, -78, 0}},
     Row(450, {{8, 0}, {9, 40}, {16, 40}, {17, 80}, {24, 80}})},
    // Kind 28 arrow: (364, 162), 30 a frame.
    {"kind 28 arrow", 28, 1, 1, Nothing, 3, {}, 90, 0, 0, any, any, nullptr, any, {{1, 30, 0}}, {{1, 364, 162}}},
    // Kind 39 spike: (10, 12), then shaking 3 right for 5 frames and 3 left for 5 over 30 frames.
    {"kind 39 shakes",
     39,
     0,
     1,
     [](HazardRecord& h) { PlayerAt(h, 55, 400); },
     31,
     {},
     0,
     0,
     0,
     any,
     any,
     nullptr,
     any,
     {},
     {{1, 10, 12, 0, 0},
      {2, 10, 12, 3, 0},
      {6, 10, 12, 3, 0},
      {7, 10, 12, -3, 0},
      {11, 10, 12, -3, 0},
      {12, 10, 12, 3, 0},
      {31, 10, 12, -3, 0}}},
    // Kind 42 flame blob: (c, 0) of 120 x 120, c 0, 120, 240, 360 by 10 frames; 4 a frame.
    {"kind 42 slides",
     42,
     0,
     1,
     Nothing,
     41,
     {},
     -164,
     any,
     0,
     any,
     any,
     nullptr,
     any,
     {{10, -40, any}},
     Row(0, {{10, 0}, {11, 120}, {20, 120}, {21, 240}, {30, 240}, {31, 360}, {40, 360}, {41, 0}})},
    // Kind 22 beam left in place: (497, 457) twice at (sx, sy).
    {"kind 22 beam",
     22,
     0,
     1,
     Nothing,
     1,
     {},
     0,
     0,
     0,
     any,
     any,
     nullptr,
     any,
     {},
     {{1, 497, 457, 0, 0}, {1, 497, 457, 0, 0, 1}}},
};

TEST_F(Enemies, HazardsShowTheirCellsAndTakeTheirPaths) {
  for (const HazardScene& s : kHazardCells) RunRow(s);
}

}  // namespace
}  // namespace scene

// Enemy kinds 14 to 24 against their rows: what each fires (frame, kind, direction, offsets, parameter), how fast it
// moves and falls, the edges of its sight windows and leaving limits, and its wall and floor boxes (scene_rows.h).
#include <gtest/gtest.h>

#include "game/common/hero_facing.h"
#include "game/common/player_globals.h"
#include "game/common/scene_state.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "tests/game_enemy/enemy_fixture.h"
#include "tests/game_enemy/scene_rows.h"

namespace scene {
namespace kind_rows_14_24_test {

using enemy_test::Enemies;

int Striking23(const EnemyRecord& e) { return e.mode == 2; }
int Waiting23(const EnemyRecord& e) { return e.mode == 0; }

const std::vector<KindScene> kScenes = {
    // Kind 14 shooting: at timer 20 (9, facing, x + 60, y - 5, 1), the same x for both facings; watching after 119.
    {"kind 14 shoots left", 14, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     120, {{21, hazard, 9, 0, 60, -5, 1}}, 0, 0, enemy_active, 0},
    {"kind 14 shoots right", 14, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     119, {{21, hazard, 9, 1, 60, -5, 1}}, 0, 0, enemy_active, 1},
    // Dying with hero 1: on its first frame (35, p, x + 50, y + 10, 1), p 0 while the player's facing flag is 1.
    {"kind 14 shatters, player facing left", 14, 1,
     [](EnemyRecord& e) {
       hero = 1;
       facing_left = 1;
       e.state = enemy_dying;
     },
     2, {{1, hazard, 35, 0, 50, 10, 1}}},
    {"kind 14 shatters, player facing right", 14, 1,
     [](EnemyRecord& e) {
       hero = 1;
       e.state = enemy_dying;
     },
     2, {{1, hazard, 35, 1, 50, 10, 1}}},
    {"kind 14 slumps with hero 0", 14, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 60, {}},
    // Kind 15 shooting: at timer 41 (28, facing, x - 35 or x + 60, y + 50, 1); resting at 60 for 50.
    {"kind 15 shoots left", 15, 1,
     [](EnemyRecord& e) {
       Floor(e, 134);
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     60, {{42, hazard, 28, 0, -35, 50, 1}}, 0, 0, enemy_active, 2},
    {"kind 15 shoots right", 15, 1,
     [](EnemyRecord& e) {
       Floor(e, 134);
       e.mode = 1;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     59, {{42, hazard, 28, 1, 60, 50, 1}}, 0, 0, enemy_active, 1},
    {"kind 15 rests 50", 15, 1,
     [](EnemyRecord& e) {
       Floor(e, 134);
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     50, {}, 0, 0, enemy_active, 0},
    {"kind 15 rests 50, not 49", 15, 1,
     [](EnemyRecord& e) {
       Floor(e, 134);
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     49, {}, 0, 0, enemy_active, 2},
    // Its gravity: fall += 1 every frame after the fall.
    {"kind 15 falls", 15, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 10, {}, 0, 45},
    // Kind 16 attacking: when the advanced timer reaches 30 (31, facing, x - 60 or x + 103, y + 100, 1); walks at 80.
    {"kind 16 swings left", 16, 1,
     [](EnemyRecord& e) {
       Floor(e, 140);
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     80, {{30, hazard, 31, 0, -60, 100, 1}}, 0, 0, enemy_active, 1},
    {"kind 16 swings right", 16, 1,
     [](EnemyRecord& e) {
       Floor(e, 140);
       e.mode = 2;
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     79, {{30, hazard, 31, 1, 103, 100, 1}}, 0, 0, enemy_active, 2},
    {"kind 16 walks 3 a frame", 16, 1,
     [](EnemyRecord& e) {
       Floor(e, 140);
       e.mode = 1;
       PlayerAt(e, -400, 0);
     },
     10, {}, -30, 0, enemy_active, 1},
    {"kind 16 looks again after 150, the player out of sight", 16, 1,
     [](EnemyRecord& e) {
       Floor(e, 140);
       e.mode = 1;
       e.vx = 150;
       PlayerAt(e, -400, 0);
     },
     1, {}, -3, 0, enemy_active, 0},
    {"kind 16 does not look again at 150", 16, 1,
     [](EnemyRecord& e) {
       Floor(e, 140);
       e.mode = 1;
       e.vx = 147;
       PlayerAt(e, -400, 0);
     },
     1, {}, -3, 0, enemy_active, 1},
    // Kind 20 attacking: at timer 16 (30, facing, x - 60 or x + 80, y + 40, 1); waits again at 64.
    {"kind 20 strikes left", 20, 1,
     [](EnemyRecord& e) {
       Floor(e, 143);
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     64, {{17, hazard, 30, 0, -60, 40, 1}}, 0, 0, enemy_active, 0},
    {"kind 20 strikes right", 20, 1,
     [](EnemyRecord& e) {
       Floor(e, 143);
       e.mode = 2;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     63, {{17, hazard, 30, 1, 80, 40, 1}}, 0, 0, enemy_active, 2},
    {"kind 20 runs 6 a frame", 20, 1,
     [](EnemyRecord& e) {
       Floor(e, 143);
       e.mode = 1;
       e.facing = 1;
       PlayerAt(e, -400, 0);
     },
     10, {}, 60},
    // Its gravity: fall grows only while below 5.
    {"kind 20 falls", 20, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, 10, {}, 0, 0 + 1 + 2 + 3 + 4 + 5 * 5},
    // Dying: on its first frame (29, p, x + 25, y + 10, 1), p 0 while the player's facing flag is 1; parked at 120.
    {"kind 20 dies, player facing left", 20, 1,
     [](EnemyRecord& e) {
       Floor(e, 143);
       facing_left = 1;
       e.state = enemy_dying;
       PlayerAt(e, -100, 0);
     },
     120, {{1, hazard, 29, 0, 25, 10, 1}}, 0, 0, enemy_defeated},
    {"kind 20 dies, player facing right", 20, 1,
     [](EnemyRecord& e) {
       Floor(e, 143);
       e.state = enemy_dying;
       PlayerAt(e, -100, 0);
     },
     119, {{1, hazard, 29, 1, 25, 10, 1}}, 0, 0, enemy_dying},
    // Kind 23 attacking: at timer 20 (19, facing, x - 50 or x + 25, y - 75, 1); resting at 60, for two 40-frame
    // cycles.
    {"kind 23 strikes left", 23, 1,
     [](EnemyRecord& e) {
       Floor(e, 89);
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     60, {{21, hazard, 19, 0, -50, -75, 1}}, 0, 0, enemy_active, 3},
    {"kind 23 strikes right", 23, 1,
     [](EnemyRecord& e) {
       Floor(e, 89);
       e.mode = 2;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     59, {{21, hazard, 19, 1, 25, -75, 1}}, 0, 0, enemy_active, 2},
    {"kind 23 strikes, then rests two cycles", 23, 1,
     [](EnemyRecord& e) {
       Floor(e, 89);
       e.mode = 2;
       PlayerAt(e, -600, 0);
     },
     140, {{21, hazard, 19, 0, -50, -75, 1}}, 0, 0, enemy_active, 0},
    {"kind 23 strikes, then rests two cycles, not 139 frames", 23, 1,
     [](EnemyRecord& e) {
       Floor(e, 89);
       e.mode = 2;
       PlayerAt(e, -600, 0);
     },
     139, {{21, hazard, 19, 0, -50, -75, 1}}, 0, 0, enemy_active, 3},
    {"kind 23 rests two cycles", 23, 1,
     [](EnemyRecord& e) {
       Floor(e, 89);
       e.mode = 3;
       PlayerAt(e, -600, 0);
     },
     80, {}, 0, 0, enemy_active, 0},
    {"kind 23 rests two cycles, not 79 frames", 23, 1,
     [](EnemyRecord& e) {
       Floor(e, 89);
       e.mode = 3;
       PlayerAt(e, -600, 0);
     },
     79, {}, 0, 0, enemy_active, 3},
    {"kind 23 runs 6 a frame", 23, 1,
     [](EnemyRecord& e) {
       Floor(e, 89);
       e.mode = 1;
       PlayerAt(e, -300, 0);
     },
     5, {}, -30, 0, enemy_active, 1},
    {"kind 23 turns at a wall and steps 6 out", 23, 1,
     [](EnemyRecord& e) {
       Solid(e.x + 60, e.x + 80, e.y + 50, e.y + 55);
       PlayerAt(e, -600, 0);
     },
     1, {}, 6},
    // Kind 18 striking: at timer 17 (36, facing, x + 5 or x + 120, y, 1); recovering at 57 for 40.
    {"kind 18 strikes left", 18, 1,
     [](EnemyRecord& e) {
       Floor(e, 175);
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     57, {{18, hazard, 36, 0, 5, 0, 1}}, 0, 0, enemy_active, 3},
    {"kind 18 strikes right", 18, 1,
     [](EnemyRecord& e) {
       Floor(e, 175);
       e.mode = 2;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     56, {{18, hazard, 36, 1, 120, 0, 1}}, 0, 0, enemy_active, 2},
    {"kind 18 recovers 40", 18, 1,
     [](EnemyRecord& e) {
       Floor(e, 175);
       e.mode = 3;
       PlayerAt(e, -500, 0);
     },
     40, {}, 0, 0, enemy_active, 1},
    {"kind 18 walks 2 a frame", 18, 1,
     [](EnemyRecord& e) {
       Floor(e, 175);
       e.mode = 1;
       PlayerAt(e, -500, 0);
     },
     10, {}, -20, 0, enemy_active, 1},
    // Dying: on its first frame (25, 0, x + 50, y + 50, 1).
    {"kind 18 falls apart", 18, 1,
     [](EnemyRecord& e) {
       Floor(e, 175);
       e.state = enemy_dying;
       PlayerAt(e, -100, 0);
     },
     2, {{1, hazard, 25, 0, 50, 50, 1}}},
    // Kind 19 throwing: when the timer has become 60 (22, facing, x - 60 or x + 75, y, 1), with param 3 (23,
    // facing, x - 40 or x + 85, y, 1); recovering at 80.
    {"kind 19 throws a beam left", 19, 0,
     [](EnemyRecord& e) {
       Floor(e, 145);
       e.mode = 10;
       PlayerAt(e, -100, 0);
     },
     80, {{60, hazard, 22, 0, -60, 0, 1}}, 0, 0, enemy_active, 5},
    {"kind 19 throws a beam right", 19, 0,
     [](EnemyRecord& e) {
       Floor(e, 145);
       e.mode = 10;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     79, {{60, hazard, 22, 1, 75, 0, 1}}, 0, 0, enemy_active, 10},
    {"kind 19 throws a fire wave left", 19, 3,
     [](EnemyRecord& e) {
       Floor(e, 145);
       e.mode = 10;
       PlayerAt(e, -100, 0);
     },
     80, {{60, hazard, 23, 0, -40, 0, 1}}},
    {"kind 19 throws a fire wave right", 19, 3,
     [](EnemyRecord& e) {
       Floor(e, 145);
       e.mode = 10;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     80, {{60, hazard, 23, 1, 85, 0, 1}}},
    // Hanging 10 frames, then the slam (21, facing, x - 60 or x + 75, y, its own index) and a fall from 3.
    {"kind 19 slams left", 19, 1,
     [](EnemyRecord& e) {
       e.mode = 3;
       PlayerAt(e, -100, 0);
     },
     10, {{10, hazard, 21, 0, -60, 0, own}}, 0, 3, enemy_active, 4},
    {"kind 19 slams right", 19, 1,
     [](EnemyRecord& e) {
       e.mode = 3;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     10, {{10, hazard, 21, 1, 75, 0, own}}, 0, 3, enemy_active, 4},
    {"kind 19 walks 2 a frame", 19, 2,
     [](EnemyRecord& e) {
       Floor(e, 145);
       e.mode = 1;
       PlayerAt(e, -500, 0);
     },
     10, {}, -20, 0, enemy_active, 1},
    // The tail keeps fall at 0 in mode 2 while the timer is below 10, in every state.
    {"kind 19 dying in its crouch keeps fall", 19, 1,
     [](EnemyRecord& e) {
       e.state = enemy_dying;
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     10, {}, 0, 0},
    {"kind 19 dying falls", 19, 1,
     [](EnemyRecord& e) {
       e.state = enemy_dying;
       PlayerAt(e, -100, 0);
     },
     10, {}, 0, 45},
    // Kind 17 chasing: a pixel a frame more (up to 5) on every sixth frame.
    {"kind 17 gathers speed", 17, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -500, 0);
     },
     12, {}, -6 * 1 - 6 * 2},
    // The diver (param 12) sinks 2 a frame to y 380 (world), then dashes along (2 dx + 60) / k, (2 dy + 60) / k,
    // k a tenth of the distance; freed once y passes 700.
    {"kind 17 dives", 17, 12,
     [](EnemyRecord& e) {
       g_x = g_y = 0;
       e.x = 400;
       e.y = 300;
       mx = 400;
       my = 600;
     },
     41, {}, 60 / 21, 82 + 496 / 21, enemy_active},
    {"kind 17 leaves below 700", 17, 12,
     [](EnemyRecord& e) {
       g_x = g_y = 0;
       e.x = 400;
       e.y = 300;
       mx = 400;
       my = 600;
     },
     54, {}, any, any, enemy_free},
    {"kind 17 leaves below 700, not before", 17, 12,
     [](EnemyRecord& e) {
       g_x = g_y = 0;
       e.x = 400;
       e.y = 300;
       mx = 400;
       my = 600;
     },
     53, {}, any, any, enemy_active},
    // Kind 24 casting: in its second 40-frame cycle, at timers 10, 20, 30 (20, p, x + 35, y, 1 / 2 / 3), p 1 while
    // mx < x - g_x + 30; waiting again after five cycles.
    {"kind 24 casts, player left", 24, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     200,
     {{50, hazard, 20, 1, 35, 0, 1}, {60, hazard, 20, 1, 35, 0, 2}, {70, hazard, 20, 1, 35, 0, 3}},
     0, 0, enemy_active, 0},
    {"kind 24 casts, player right", 24, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.facing = 1;
       PlayerAt(e, 100, 0);
     },
     199,
     {{50, hazard, 20, 0, 35, 0, 1}, {60, hazard, 20, 0, 35, 0, 2}, {70, hazard, 20, 0, 35, 0, 3}},
     0, 0, enemy_active, 1},
    {"kind 24 casts left of x + 30", 24, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.step = 1;
       e.timer = 9;
       PlayerAt(e, 29, 0);
     },
     1, {{1, hazard, 20, 1, 35, 0, 1}}},
    {"kind 24 casts right from x + 30", 24, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.step = 1;
       e.timer = 9;
       PlayerAt(e, 30, 0);
     },
     1, {{1, hazard, 20, 0, 35, 0, 1}}},
    // Flying: 2 more a frame (up to 8) on every sixth frame.
    {"kind 24 flies", 24, 2,
     [](EnemyRecord& e) {
       e.mode = 3;
       PlayerAt(e, -500, 0);
     },
     12, {}, -6 * 2 - 6 * 4},
    {"kind 24 flyer bursts", 24, 2, [](EnemyRecord& e) { e.state = enemy_dying; }, 1,
     {{1, group, 5, 0, 0, 0, 0, at_end}}, 0, 0, enemy_defeated},
    {"kind 24 caster splits, sliding 16 frames", 24, 1, [](EnemyRecord& e) { e.state = enemy_dying; }, 20, {}, -32},
    // Then each half moves on every other frame (counter 0): fall + 1, y + fall; the first half's fall back to 0
    // while its flyer wall box meets a solid gimmick, so on a floor it sinks a pixel every other frame.
    {"kind 24's half on a floor", 24, 1,
     [](EnemyRecord& e) {
       e.state = enemy_dying;
       e.timer = 16;
       e.vx = e.x + 500;
       e.vy = e.y;
       Solid(e.x + 40, e.x + 70, e.y + 90, e.y + 130);
     },
     4, {}, 0, 2},
    // Kind 21 crawling: 3 a frame (param 1), or surges of 129 pixels in 39 frames.
    {"kind 21 crawls", 21, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.facing = 1;
     },
     10, {}, 30},
    {"kind 21 surges", 21, 2, [](EnemyRecord& e) { e.mode = 1; }, 39, {}, -129},
    // Kind 22 spitting: 40 frames into its hang (15, facing, x, y + 20, 1); sinking at 70.
    {"kind 22 spits left", 22, 2,
     [](EnemyRecord& e) {
       e.mode = 2;
       PlayerAt(e, -100, 0);
     },
     70, {{40, hazard, 15, 0, 0, 20, 1}}, 0, 0, enemy_active, 3},
    {"kind 22 spits right", 22, 2,
     [](EnemyRecord& e) {
       e.mode = 2;
       e.facing = 1;
       PlayerAt(e, -100, 0);
     },
     69, {{40, hazard, 15, 1, 0, 20, 1}}, 0, 0, enemy_active, 2},
    // Rising: up by jump_power (20) less its fall (one more on every second frame) until fall reaches 20, then the
    // hang, spitting 40 frames into it.
    {"kind 22 rises and spits", 22, 2,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -100, 0);
     },
     80, {{80, hazard, 15, 0, 0, 20, 1}}, 0, -20 * 40 + 2 * (19 * 20 / 2), enemy_active, 2},
    {"kind 22 rises every 100 frames", 22, 2, [](EnemyRecord& e) { PlayerAt(e, -100, 0); }, 100, {}, 0, 0,
     enemy_active, 1},
    {"kind 22 rises every 100 frames, not 99", 22, 2, [](EnemyRecord& e) { PlayerAt(e, -100, 0); }, 99, {}, 0, 0,
     enemy_active, 0},
};

const std::vector<KindSight> kSights = {
    // Kind 14 shoots within |sx - mx + 75| < 400 and 250, facing 1 when sx + 40 <= mx.
    {"kind 14 shoots", 14, 1, [](EnemyRecord&) {}, Near(75, 400), Near(0, 250)},
    {"kind 14 faces", 14, 1, [](EnemyRecord&) {}, Window{{{40, 39}}, 40}, Level(), Facing},
    // Kind 15 shoots within sx - 220 < mx + 30 < sx + 340 and 250, facing 0 while mx + 35 < sx + 60.
    {"kind 15 shoots", 15, 1, [](EnemyRecord&) {}, Between(-220, 340, 30), Near(0, 250)},
    {"kind 15 faces", 15, 1, [](EnemyRecord&) {}, Window{{{25, 24}}, 25}, Level(), Facing},
    // Kind 16: long sight sx - 220 < mx + 30 < sx + 340, short sx - 70 .. sx + 190, both 250, facing (60) on
    // noticing; walking (after its step of 3) the short window starts the attack; looking again (vx past 150) it
    // faces 1 when sx + 80 <= mx + 35; after the attack 1 when sx + 60 <= mx + 35; home beyond 800 x 600.
    {"kind 16 notices far", 16, 1, [](EnemyRecord&) {}, Between(-220, 340, 30), Near(0, 250)},
    {"kind 16 notices near", 16, 2, [](EnemyRecord&) {}, Between(-70, 190, 30), Near(0, 250)},
    {"kind 16 faces noticing", 16, 1, [](EnemyRecord&) {}, Window{{{25, 24}}, 25}, Level(), Facing},
    {"kind 16 attacks walking", 16, 1, [](EnemyRecord& e) { e.mode = 1; }, Between(-70 - 3, 190 - 3, 30),
     Near(0, 250)},
    {"kind 16 faces looking again", 16, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.vx = 148;
     },
     Window{{{80 - 35 - 3, 80 - 35 - 3 - 1}}, 42}, Level(), Facing},
    {"kind 16 faces after the attack", 16, 1,
     [](EnemyRecord& e) {
       e.mode = 2;
       e.timer = 79;
     },
     Window{{{25, 24}}, 25}, Level(), Facing},
    {"kind 16 goes home", 16, 2, [](EnemyRecord&) {}, Beyond(0, 800), Beyond(0, 600), State},
    // Kind 20: sight sx - 265 < mx + 30 < sx + 435 and 250, facing (50); running (after its step of 6) it attacks
    // within sx - 60 .. sx + 180 and faces (50) again after 150; parked beyond 900 x 700.
    {"kind 20 notices", 20, 1, [](EnemyRecord&) {}, Between(-265, 435, 30), Near(0, 250)},
    {"kind 20 faces noticing", 20, 1, [](EnemyRecord&) {}, Window{{{15, 14}}, 15}, Level(), Facing},
    {"kind 20 attacks running", 20, 1, [](EnemyRecord& e) { e.mode = 1; }, Between(-60 - 6, 180 - 6, 30),
     Near(0, 250)},
    {"kind 20 faces after 150", 20, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.vx = 144;
     },
     Window{{{50 - 35 - 6, 50 - 35 - 6 - 1}}, 9}, Level(), Facing},
    {"kind 20 parks", 20, 1, [](EnemyRecord&) {}, Beyond(0, 900), Beyond(0, 700), State},
    // Kind 23: sight |sx - mx + 65| < 450 and 200, facing 0 while mx < sx + 30; running (sx after its step of 6) it
    // strikes within |sx - mx + 30| < 50 and 200, and waits again beyond 450 or 200; home beyond 800 x 600.
    {"kind 23 notices", 23, 1, [](EnemyRecord&) {}, Near(65, 450), Near(0, 200)},
    {"kind 23 faces noticing", 23, 1, [](EnemyRecord&) {}, Window{{{30, 29}}, 30}, Level(), Facing},
    {"kind 23 strikes", 23, 1, [](EnemyRecord& e) { e.mode = 1; }, Near(30 - 6, 50), Near(0, 200), Striking23},
    {"kind 23 gives up", 23, 1, [](EnemyRecord& e) { e.mode = 1; }, Beyond(65 - 6, 450), Beyond(0, 200), Waiting23},
    {"kind 23 goes home", 23, 1, [](EnemyRecord&) {}, Beyond(0, 800), Beyond(0, 600), State},
    // Kind 18 in play: param 1 sees sx - 200 < mx + 30 < sx + 400 and 250; other params |sx - mx + 115| < 170 and
    // |dy + 80| < 250; facing 0 while mx + 35 < sx + 100; walking (after its step of 2) it strikes within
    // sx + 10 < mx + 30 < sx + 190 and 250 and faces again after 100; recovered, it faces; home beyond 800 x 600.
    {"kind 18 notices far", 18, 1, [](EnemyRecord&) {}, Between(-200, 400, 30), Near(0, 250)},
    {"kind 18 notices near", 18, 2, [](EnemyRecord&) {}, Near(115, 170), Near(80, 250)},
    {"kind 18 faces noticing", 18, 1, [](EnemyRecord&) {}, Window{{{65, 64}}, 65}, Level(), Facing},
    {"kind 18 strikes walking", 18, 1, [](EnemyRecord& e) { e.mode = 1; }, Between(10 - 2, 190 - 2, 30),
     Near(0, 250)},
    {"kind 18 faces after 100", 18, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.vx = 99;
     },
     Window{{{65 - 2, 65 - 2 - 1}}, 63}, Level(), Facing},
    {"kind 18 faces recovered", 18, 1,
     [](EnemyRecord& e) {
       e.mode = 3;
       e.timer = 39;
     },
     Window{{{65, 64}}, 65}, Level(), Facing},
    {"kind 18 goes home", 18, 2, [](EnemyRecord&) {}, Beyond(0, 800), Beyond(0, 600), State},
    // Kind 19: sight sx - 265 < mx + 30 < sx + 435 and 250, facing 1 when sx + 80 <= mx + 35; walking (after its
    // step of 2) it leaps or throws within sx - 45 .. sx + 215 and faces again after 64; parked beyond 900.
    {"kind 19 notices", 19, 1, [](EnemyRecord&) {}, Between(-265, 435, 30), Near(0, 250)},
    {"kind 19 faces noticing", 19, 1, [](EnemyRecord&) {}, Window{{{45, 44}}, 45}, Level(), Facing},
    {"kind 19 leaps walking", 19, 1, [](EnemyRecord& e) { e.mode = 1; }, Between(-45 - 2, 215 - 2, 30), Near(0, 250)},
    {"kind 19 faces after 64", 19, 2,
     [](EnemyRecord& e) {
       e.mode = 1;
       e.vx = 63;
     },
     Window{{{45 - 2, 45 - 2 - 1}}, 43}, Level(), Facing},
    {"kind 19 parks", 19, 1, [](EnemyRecord&) {}, Beyond(0, 900), Level(), State},
    // Kind 17 wakes within |sx - mx + 75| < 400 and 350; chasing, it speeds up to the right unless mx + 30 < sx + 30.
    {"kind 17 wakes", 17, 1, [](EnemyRecord&) {}, Near(75, 400), Near(0, 350)},
    {"kind 17 chases", 17, 1, [](EnemyRecord& e) { e.mode = 1; }, Window{{{0, -1}}, 0}, Level(),
     [](const EnemyRecord& e) { return e.vx > 0 ? 1 : 0; }},
    {"kind 17 goes home", 17, 1, [](EnemyRecord& e) { e.mode = 1; }, Beyond(0, 800), Level(), State},
    // Kind 24: sight sx - 200 < mx + 30 < sx + 300 and 250; the flyer faces 0 while mx + 30 < sx + 50; home
    // beyond 800.
    {"kind 24 casts", 24, 1, [](EnemyRecord&) {}, Between(-200, 300, 30), Near(0, 250)},
    {"kind 24 flies", 24, 2, [](EnemyRecord&) {}, Between(-200, 300, 30), Near(0, 250)},
    {"kind 24 faces flying", 24, 2, [](EnemyRecord&) {}, Window{{{20, 19}}, 20}, Level(), Facing},
    {"kind 24 goes home", 24, 2, [](EnemyRecord& e) { e.mode = 3; }, Beyond(0, 800), Level(), State},
    // Kind 21 crawls within 300 x 400, facing 1 when sx + 65 <= mx + 30.
    {"kind 21 crawls", 21, 1, [](EnemyRecord&) {}, Near(0, 300), Near(0, 400)},
    {"kind 21 faces", 21, 1, [](EnemyRecord&) {}, Window{{{35, 34}}, 35}, Level(), Facing},
    // Kind 22: the ambusher leaps within 99; the spitter rising faces 0 while mx + 30 < sx + 30.
    {"kind 22 ambushes", 22, 1, [](EnemyRecord&) {}, Window{{{99, 100}, {-99, -100}}, 0}, Level()},
    {"kind 22 faces rising", 22, 2, [](EnemyRecord& e) { e.step = 99; }, Window{{{0, -1}}, 0}, Level(), Facing},
};

const std::vector<KindBox> kBoxes = {
    {"kind 15 floor", 15, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, LTRB(44, 33, 76, 134), Fall},
    {"kind 16 wall", 16, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -500, 0);
     },
     LTRB(20, 70, 100, 100), Facing},
    {"kind 16 floor", 16, 1, [](EnemyRecord& e) { PlayerAt(e, -500, 0); }, LTRB(40, 30, 80, 140), Fall},
    {"kind 20 wall", 20, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -500, 0);
     },
     LTRB(7, 58, 74, 103), Facing},
    {"kind 20 floor", 20, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, LTRB(27, 18, 54, 143), Fall},
    {"kind 23 wall", 23, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, LTRB(35, 42, 73, 62), Facing},
    {"kind 23 floor", 23, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, LTRB(46, 63, 63, 89), Fall},
    {"kind 18 wall", 18, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -500, 0);
     },
     LTRB(59, 112, 142, 135), Facing},
    {"kind 18 floor", 18, 1, [](EnemyRecord& e) { PlayerAt(e, -500, 0); }, LTRB(79, 72, 122, 175), Fall},
    {"kind 19 wall", 19, 2,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -500, 0);
     },
     LTRB(30, 80, 140, 105), Facing},
    {"kind 19 floor", 19, 1, [](EnemyRecord& e) { PlayerAt(e, -500, 0); }, LTRB(50, 40, 120, 145), Fall},
    {"kind 17 wall", 17, 1, [](EnemyRecord& e) { PlayerAt(e, -600, 0); }, LTRB(46, 63, 63, 95), Facing},
    {"kind 24 wall", 24, 2,
     [](EnemyRecord& e) {
       e.mode = 3;
       PlayerAt(e, -600, 0);
     },
     LTRB(46, 63, 63, 95), Facing},
    {"kind 24 halves' floor", 24, 1,
     [](EnemyRecord& e) {
       e.state = enemy_dying;
       e.timer = 20;
       e.fall = 3;
       e.vx = e.x + 500;
       e.vy = e.y;
     },
     LTRB(46, 63, 63, 95), Fall, true},
    {"kind 21 wall", 21, 1,
     [](EnemyRecord& e) {
       e.mode = 1;
       PlayerAt(e, -200, 0);
     },
     LTRB(30, 15, 100, 40), Facing},
};

TEST_F(Enemies, Kinds14To24DoWhatTheirRowsSay) {
  for (const KindScene& s : kScenes) RunRow(s);
}

TEST_F(Enemies, Kinds14To24SeeAndLeaveAtTheirWindowsEdges) {
  for (const KindSight& s : kSights) RunRow(s);
}

// Kind 18's scene walk: after more than 250 pixels it raises the scene step and stands at GetRandomUpTo(30).
TEST_F(Enemies, Kind18StandsAtARandomPhaseAfterItsSceneWalk) {
  RunRow(KindRoll{"kind 18 ends its scene walk", 18, 1,
                  [](EnemyRecord& e) {
                    Floor(e, 175);
                    PlayerState = player_story_scene;
                    scene_state.step = 4;
                    e.vx = 250;
                    scene::PlayerAt(e, -100, 0);
                  },
                  30, [](int r) { return r; }, [](const EnemyRecord& e) { return e.timer; }});
}

TEST_F(Enemies, Kinds14To24MeetGimmicksWithTheirBoxes) {
  for (const KindBox& s : kBoxes) RunRow(s);
}

}  // namespace kind_rows_14_24_test
}  // namespace scene

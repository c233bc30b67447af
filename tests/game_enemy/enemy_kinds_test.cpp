// Enemy kinds 1 to 12 and 34 to 39 at known places with a scripted player: the frames at which they wake, turn,
// shoot and die, and what their shots are.
#include <gtest/gtest.h>

#include <set>

#include "engine/graphics/draw_state.h"
#include "game/common/player_globals.h"
#include "game/common/scene_state.h"
#include "game/enemy/enemy_frame.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/stage/stage_object.h"
#include "tests/game_enemy/enemy_fixture.h"

namespace {

using enemy_test::Enemies;
using enemy_test::FramesUntilHazard;
using enemy_test::FramesWhile;

// Each case forces the dying state by hand. The record must then stay dying for its kind's own
// count, for example 36 frames for kind 2 and 177 for kind 4, and afterwards sit in enemy_defeated
// rather than enemy_free.
TEST_F(Enemies, DyingKindsFadeAndParkAfterTheirOwnNumberOfFrames) {
  struct Case {
    int kind;
    int frames;
  };
  for (const Case& c : {Case{1, 127}, Case{2, 36}, Case{3, 127}, Case{4, 177}, Case{5, 127}, Case{6, 127}, Case{8, 111},
                        Case{9, 48}, Case{11, 45}, Case{12, 79}}) {
    free_all_enemies();
    const int i = Spawn(c.kind, 1, 300, 200);
    enemy_pool[i].state = enemy_dying;
    EXPECT_EQ(FramesWhile(i, enemy_dying), c.frames) << c.kind;
    EXPECT_EQ(enemy_pool[i].state, enemy_defeated) << c.kind;
  }
}

// While asleep it neither changes mode nor moves. With the player 300 to its left, the first type
// 10 shot comes on frame 31 and three are alive 60 frames later, the first 20 below it. A player
// 1700 away has it defeated on the next frame.
TEST_F(Enemies, TheFlyerSleepsUntilThePlayerIsNearThenDropsThreeShotsPerPass) {
  const int i = Spawn(2, 3, 300, 200);
  EnemyFrames(5);
  EXPECT_EQ(enemy_pool[i].mode, 0);
  EXPECT_EQ(enemy_pool[i].x, 300) << "asleep: not moving";
  PlayerAt(0, 200);
  EXPECT_EQ(FramesUntilHazard(10), 31);
  EXPECT_EQ(enemy_pool[i].facing, 0) << "the player is to the left";
  EnemyFrames(60);
  EXPECT_EQ(LiveHazards(10).size(), 3u);
  EXPECT_EQ(FirstHazard(10).y, 220);
  PlayerAt(2000, 200);
  EnemyFrames(1);
  EXPECT_EQ(enemy_pool[i].state, enemy_defeated) << "more than 640 pixels away";
}

// Parameter 13 rises 3 pixels a frame, from 300 to 270 in 10 frames, with x fixed. One spawned at
// x -201 lasts a single active frame and ends enemy_free, not defeated.
TEST_F(Enemies, TheRisingFlyerIsFreedLeftOfTheScreen) {
  const int i = Spawn(2, 13, -150, 300);
  EnemyFrames(10);
  EXPECT_EQ(enemy_pool[i].y, 270) << "rises by the parameter's last digit";
  EXPECT_EQ(enemy_pool[i].x, -150);
  const int gone = Spawn(2, 13, -201, 300);
  EXPECT_EQ(FramesWhile(gone, enemy_active), 1);
  EXPECT_EQ(enemy_pool[gone].state, enemy_free);
}

// On either side the throw comes on frame 71. A player at 500 gets direction 1 from x 460; one at
// 300 gets direction 0 from x 410. Sixty frames later the mode is 0 and one shot still lives.
TEST_F(Enemies, TheJumperThrowsOnTheSeventiethFrameTowardThePlayer) {
  struct Case {
    int player_x;
    int direction;
    int hazard_x;
  };
  for (const Case& c : {Case{500, 1, 460}, Case{300, 0, 410}}) {
    free_all_enemies();
    gimmick_count = 0;
    free_all_hazards();
    AddSolid(0, 255, 0, 1000, 0, 50);  // under its floor box, below its wall box
    const int i = Spawn(3, 1, 400, 200);
    // Starting the record in mode 3 makes the frame counts below run from that mode.
    enemy_pool[i].mode = 3;
    PlayerAt(c.player_x, 200);
    EXPECT_EQ(FramesUntilHazard(1), 71);
    const HazardRecord& h = FirstHazard(1);
    EXPECT_EQ(h.direction, c.direction);
    EXPECT_EQ(h.x, c.hazard_x);
    EnemyFrames(60);
    EXPECT_EQ(enemy_pool[i].mode, 0) << "back to waiting after 131 frames";
    EXPECT_EQ(LiveHazards(1).size(), 1u);
  }
}

// A far player is ignored. With the player 50 away it walks left one pixel a frame, and on the
// 41st frame, at 400 - 41 = 359, it swings. The type 11 shot follows 46 frames later, 140 to its
// left.
TEST_F(Enemies, TheHeavyWalkerSwingsOnlyAfterFortyFramesOfWalking) {
  const int i = Spawn(4, 0, 400, 200);
  PlayerAt(0, 200);
  EnemyFrames(3);
  EXPECT_EQ(enemy_pool[i].mode, 0) << "waits unseen while the player is far";
  PlayerAt(350, 200);
  EnemyFrames(1);
  EXPECT_EQ(enemy_pool[i].mode, 1);
  EXPECT_EQ(enemy_pool[i].facing, 0);
  // A result of -1 means the record was still active when the 40-frame cap ran out.
  EXPECT_EQ(FramesWhile(i, enemy_active, 40), -1);
  EXPECT_EQ(enemy_pool[i].mode, 1);
  EnemyFrames(1);
  EXPECT_EQ(enemy_pool[i].mode, 2) << "swing on the 41st walking frame";
  EXPECT_EQ(enemy_pool[i].x, 359);
  EXPECT_EQ(FramesUntilHazard(11), 46);
  EXPECT_EQ(FirstHazard(11).x, 359 - 140);
  EnemyFrames(39);
  EXPECT_EQ(enemy_pool[i].mode, 1);
  EXPECT_EQ(enemy_pool[i].counter, 0) << "the cooldown starts over";
}

// Mode 99 lasts 30 frames, and on the 31st it takes velocity (-3, 1) once. So after the player
// moves away, 10 frames cut exactly 30 from x.
TEST_F(Enemies, TheSmallFloaterAimsOnceThirtyFramesAfterNoticingThePlayer) {
  const int i = Spawn(5, 1, 400, 200);
  PlayerAt(300, 200);
  EnemyFrames(1);
  EXPECT_EQ(enemy_pool[i].mode, 99);
  EnemyFrames(29);
  EXPECT_EQ(enemy_pool[i].mode, 99);
  EnemyFrames(1);
  EXPECT_EQ(enemy_pool[i].mode, 1);
  EXPECT_EQ(enemy_pool[i].vx, -3);
  EXPECT_EQ(enemy_pool[i].vy, 1);
  const int x = enemy_pool[i].x;
  PlayerAt(900, 900);  // the aim is not taken again
  EnemyFrames(10);
  EXPECT_EQ(enemy_pool[i].x, x - 30);
  EXPECT_EQ(enemy_pool[i].vx, -3);
}

// Each parameter stays active for 101 frames from y 0 and is then freed. It keeps facing 0 even
// though the player shares its spot.
TEST_F(Enemies, RisingFloatersLeaveTheirRecordAboveTheScreen) {
  for (int param : {4, 5, 6}) {
    free_all_enemies();
    const int i = Spawn(5, param, 300, 0);
    PlayerAt(300, 0);
    EXPECT_EQ(FramesWhile(i, enemy_active), 101) << param;
    EXPECT_EQ(enemy_pool[i].state, enemy_free);
    EXPECT_EQ(enemy_pool[i].facing, 0) << "never turns toward the player";
  }
}

// The first type 3 shot comes on frame 81, 60 to its left at y 220, and the next comes exactly 140
// frames later at y 270.
TEST_F(Enemies, TheLargeFloaterShootsEvery140FramesAtAlternatingHeights) {
  const int i = Spawn(6, 1, 400, 200);
  PlayerAt(300, 200);
  EXPECT_EQ(FramesUntilHazard(3), 81);
  EXPECT_EQ(FirstHazard(3).y, 220);
  EXPECT_EQ(FirstHazard(3).x, 340) << "facing left";
  EnemyFrames(139);
  EXPECT_EQ(LiveHazards(3).size(), 1u);
  EnemyFrames(1);
  ASSERT_EQ(LiveHazards(3).size(), 2u);
  EXPECT_EQ(LiveHazards(3)[1]->y, 270);
  EXPECT_EQ(enemy_pool[i].state, enemy_active);
}

// jump_power is used as the wave angle, so it must stay within 0 to 359 over all 400 frames.
TEST_F(Enemies, WaveAnglesStayInsideTheTables) {
  const int i = Spawn(5, 2, 400, 200);
  PlayerAt(300, 200);
  for (int n = 0; n < 400; ++n) {
    EnemyFrames(1);
    ASSERT_GE(enemy_pool[i].jump_power, 0);
    ASSERT_LT(enemy_pool[i].jump_power, 360);
    mx = enemy_pool[i].x - 100;  // keep it in range
  }
}

// The floor top is at 300, the leaper at 243 and the player 300 to its left. Only when the player
// is 40 below does it leave x 400, landing at least 4 times and turning once per two landings.
// Level with it, or 60 below, it crouches in mode 0.
TEST_F(Enemies, TheLeaperLeapsOnlyWhileThePlayerIsLevelAndTurnsAfterItsLeaps) {
  struct Case {
    int player_dy;
    bool leaps;
  };
  for (const Case& c : {Case{40, true}, Case{0, false}, Case{60, false}}) {
    free_all_enemies();
    gimmick_count = 0;
    AddSolid(-2000, 300, 0, 4000, 0, 100);
    const int i = Spawn(7, 2, 400, 243);  // its floor box reaches one pixel into the floor
    PlayerAt(300, 243 + c.player_dy);
    int turns = 0, landings = 0;
    int facing = enemy_pool[i].facing;
    for (int n = 0; n < 300; ++n) {
      const int fall = enemy_pool[i].fall;
      EnemyFrames(1);
      if (enemy_pool[i].facing != facing) ++turns;
      facing = enemy_pool[i].facing;
      // A landing is a frame where fall drops from above 0 to 0 while the mode is 1.
      landings += fall > 0 && enemy_pool[i].fall == 0 && enemy_pool[i].mode == 1;
    }
    if (c.leaps) {
      EXPECT_NE(enemy_pool[i].x, 400) << c.player_dy;
      EXPECT_GE(landings, 4);
      EXPECT_EQ(turns, landings / 2) << "one turn every second leap";
    } else {
      EXPECT_EQ(enemy_pool[i].x, 400) << c.player_dy;
      EXPECT_EQ(enemy_pool[i].mode, 0);
      EXPECT_EQ(enemy_pool[i].y, 243) << "crouches on the floor";
    }
  }
}

// With the player 70 to the left, the first type 14 shot comes on frame 100 from x 370, then one
// every 100 frames. While the player is far the counter waits at 100, so the player's return
// brings an immediate throw.
TEST_F(Enemies, TheThrowerThrowsAtMostOncePer100FramesAndOnlyInRange) {
  const int i = Spawn(8, 1, 400, 200);
  PlayerAt(330, 200);
  EXPECT_EQ(FramesUntilHazard(14), 100);
  EXPECT_EQ(FirstHazard(14).x, 370);
  EnemyFrames(99);
  EXPECT_EQ(LiveHazards(14).size(), 1u);
  EnemyFrames(1);
  EXPECT_EQ(LiveHazards(14).size(), 2u);
  FarPlayer();
  EnemyFrames(300);
  EXPECT_EQ(LiveHazards(14).size(), 2u);
  EXPECT_EQ(enemy_pool[i].counter, 100) << "ready, waiting for the player";
  PlayerAt(330, 200);
  EnemyFrames(1);
  EXPECT_EQ(LiveHazards(14).size(), 3u);
}

// Parameter 1 casts from mode 2 and then rests in mode 0. Parameter 2 casts from mode 3 and its
// first shot needs 201 frames.
TEST_F(Enemies, TheCasterCastsWithArgumentOneAndTheFloatingCasterWithTwo) {
  const int i = Spawn(9, 1, 400, 200);
  PlayerAt(350, 200);
  EXPECT_EQ(FramesUntilHazard(12), 111) << "51 frames standing, 60 casting";
  EXPECT_EQ(FirstHazard(12).param, 1);
  EXPECT_EQ(enemy_pool[i].mode, 2);
  EnemyFrames(160);
  EXPECT_EQ(enemy_pool[i].mode, 0);
  EnemyFrames(50);
  EXPECT_EQ(enemy_pool[i].mode, 0) << "at least 51 frames before the next cast";
  EnemyFrames(1);
  EXPECT_EQ(enemy_pool[i].mode, 1);

  free_all_enemies();
  free_all_hazards();
  const int f = Spawn(9, 2, 400, 200);
  EXPECT_EQ(FramesUntilHazard(12), 201);
  EXPECT_EQ(FirstHazard(12).param, 2);
  EXPECT_EQ(enemy_pool[f].mode, 3);
}

// The hopper starts at y 231 over a floor at 300. The variable first keeps the frame on which the
// type 5 count first rose; in range it must be 130 with an even total, out of range there must be
// none, and the hopper stays active either way.
TEST_F(Enemies, TheVerticalHopperFiresOnlyAtTheTopOfItsLeapAndOnlyInRange) {
  for (bool in_range : {true, false}) {
    free_all_enemies();
    free_all_hazards();
    AddSolid(0, 300, 0, 1000, 0, 50);
    gimmick_count = 1;
    const int i = Spawn(10, 1, 400, 300 - 70 + 1);
    if (in_range) PlayerAt(300, 200);
    else FarPlayer();
    int fired = 0;
    int first = -1;
    for (int n = 1; n <= 200; ++n) {
      update_enemies();
      const int now = static_cast<int>(LiveHazards(5).size());
      if (now > fired && first < 0) first = n;
      fired = now;
    }
    if (in_range) {
      EXPECT_EQ(first, 130) << "fall reaches the jump power on the 29th frame of the leap";
      EXPECT_GE(fired, 2);
      EXPECT_EQ(fired % 2, 0) << "two frames at the top of each leap";
    } else {
      EXPECT_EQ(fired, 0);
    }
    EXPECT_EQ(enemy_pool[i].state, enemy_active);
  }
}

// The ambusher sits at y 100 with the player 20 to its left. It takes mode 1 only when the player
// is more than 30 below it, so y 131 dives and y 130 does not.
TEST_F(Enemies, TheAmbusherDivesOnlyAtAPlayerBelowIt) {
  struct Case {
    int player_y;
    int mode;
  };
  for (const Case& c : {Case{200, 1}, Case{131, 1}, Case{130, 0}, Case{100, 0}, Case{50, 0}}) {
    free_all_enemies();
    const int i = Spawn(11, 1, 400, 100);
    PlayerAt(380, c.player_y);
    EnemyFrames(1);
    EXPECT_EQ(enemy_pool[i].mode, c.mode) << c.player_y;
  }
}

// At 27 frames it is 54 pixels left, past 52, and already faces 1; the next frame brings it 2
// pixels back.
TEST_F(Enemies, ThePatrollingFlierTurnsAfterItsSpan) {
  const int i = Spawn(11, 52, 400, 100);  // 2 pixels a frame, turning after more than 52
  EnemyFrames(27);
  EXPECT_EQ(enemy_pool[i].x, 400 - 54);
  EXPECT_EQ(enemy_pool[i].facing, 1);
  EnemyFrames(1);
  EXPECT_EQ(enemy_pool[i].x, 400 - 52);
}

// The first burst, on frame 81, takes directions 1, 3, 5 and 7. The burst 132 frames later, at
// indices 4 to 7, takes 2, 4, 6 and 8.
TEST_F(Enemies, TheBurstCasterAlternatesOddAndEvenDirections) {
  Spawn(12, 1, 400, 200);
  PlayerAt(350, 200);
  EXPECT_EQ(FramesUntilHazard(13), 81);
  std::set<int> first;
  for (const HazardRecord* h : LiveHazards(13)) first.insert(h->direction);
  EXPECT_EQ(first, (std::set<int>{1, 3, 5, 7}));
  EnemyFrames(132);
  ASSERT_EQ(LiveHazards(13).size(), 8u);
  std::set<int> second;
  for (int k = 4; k < 8; ++k) second.insert(LiveHazards(13)[k]->direction);
  EXPECT_EQ(second, (std::set<int>{2, 4, 6, 8}));
  EXPECT_EQ(hurt, 0) << "it harms only through its shots";
}

// The door is the second solid and has sub 104, matching the first chest; parameter 109 matches
// nothing. One frame after dying, the matching chest opens the door and counts 1, and 40 frames
// later its timer is 30.
TEST_F(Enemies, AChestOpensItsLinkedDoorOnceItIsHit) {
  AddSolid(0, 0, 0, 10, 0, 10);
  const int door = AddSolid(500, 0, 0, 10, 0, 10);
  gimmicks[door].sub = 104;
  const int c = Spawn(36, 104, 100, 100);
  const int lonely = Spawn(36, 109, 200, 100);
  EnemyFrames(5);
  EXPECT_EQ(gimmicks[door].door_state, door_state_rest) << "an unopened chest does nothing";
  enemy_pool[c].state = enemy_dying;
  enemy_pool[lonely].state = enemy_dying;
  EnemyFrames(1);
  EXPECT_EQ(gimmicks[door].door_state, door_state_rising);
  EXPECT_EQ(enemy_pool[c].counter, 1);
  EXPECT_EQ(enemy_pool[lonely].counter, 0) << "no match: keeps looking";
  EnemyFrames(40);
  EXPECT_EQ(enemy_pool[c].timer, 30);
}

// With scene step 7 set, 4 frames move the orb twice the case's pair. For example, parameter 2
// ends 4 right and 6 up, and parameter 6 stays put.
TEST_F(Enemies, TheOrbRisesInTheSceneByItsParameter) {
  struct Case {
    int param;
    int dx;
    int dy;
  };
  scene_state.step = 7;
  story_event = 18;  // no contact during this scene
  for (const Case& c : {Case{0, 0, -4}, Case{2, 2, -3}, Case{5, 0, -1}, Case{6, 0, 0}}) {
    free_all_enemies();
    const int i = Spawn(35, c.param, 300, 300);
    enemy_pool[i].timer = -1000;  // no bobbing in these frames
    EnemyFrames(4);
    EXPECT_EQ(enemy_pool[i].x - 300, 2 * c.dx) << c.param;
    EXPECT_EQ(enemy_pool[i].y - 300, 2 * c.dy) << c.param;
  }
}

}  // namespace

namespace {

// The blend state is set to 2 and 77 beforehand. One frame later the mode is 0, with parameter 0
// for kinds 34 and 35 but 255 for kind 37.
TEST_F(Enemies, TheItemAndTheOrbLeaveTheBlendAtNoneWithParameter0AfterTheirHalo) {
  struct Case {
    int kind;
    int param;
  };
  for (const Case& c : {Case{34, 0}, Case{35, 0}, Case{37, 255}}) {
    free_all_enemies();
    Spawn(c.kind, 1, 300, 300);
    SetBlendMode(2, 77);
    EnemyFrames(1);
    EXPECT_EQ(g_GraphDrawState.BlendMode, 0) << c.kind;
    EXPECT_EQ(g_GraphDrawState.BlendParam, c.param) << c.kind;
  }
}

}  // namespace

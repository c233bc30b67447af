// The bosses frame by frame: waking, the choices and their shots, the collapse, and the hand-over to the boss room of
// the stage-play frame and to the story scene.
#include <gtest/gtest.h>

#include <set>

#include "game/common/frame_state.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/scene_state.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_frame.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/flow/stage_play.h"
#include "game/flow/story_scenes.h"
#include "game/stage/stage_object.h"
#include "tests/game_enemy/enemy_fixture.h"

namespace {

using enemy_test::Enemies;

// Frames until `done` holds after a frame, up to `limit` (-1 when it does not).
template <typename Done>
int FramesUntil(Done done, int limit = 3000) {
  // n counts update_enemies calls from 1, so the result includes the frame on which `done` first
  // held.
  for (int n = 1; n <= limit; ++n) {
    update_enemies();
    if (done()) return n;
  }
  return -1;
}

TEST_F(Enemies, Boss26SleepsUndrawnUntilThePlayerIsWithin449Pixels) {
  const int i = Spawn(26, 0, 600, 260);
  // 600 - 150 = 450 pixels apart.
  PlayerAt(150, 260);  // 450 away
  EnemyFrames(10);
  EXPECT_EQ(enemy_pool[i].mode, 0);
  // Now 600 - 151 = 449 pixels apart, close enough to wake it.
  PlayerAt(151, 260);
  EnemyFrames(1);
  EXPECT_EQ(enemy_pool[i].mode, 1);
  EnemyFrames(1);
  EXPECT_GE(enemy_pool[i].mode, 2) << "mode 1 lasts one frame";
  EXPECT_EQ(enemy_pool[i].facing, 0) << "faces the player on the left";
}

TEST_F(Enemies, Boss26RainsThreeOrbsOnlyOnceAboveTheTopLine) {
  spawn_enemy(26, 0, 1, 1, 600, 260);  // as the boss room spawns it: world (1240, 740)
  g_x = 640;
  g_y = -480;
  EnemyRecord& e = enemy_pool[0];
  e.mode = 2;
  PlayerAt(500, 260);
  // 65 frames up 2 pixels to y 610, the next frame starts casting, orbs on its 40th, 80th and 120th frames.
  EXPECT_EQ(FramesUntil([] { return !LiveHazards(5).empty(); }), 106);
  // 740 - 2 × 65 = 610.
  EXPECT_EQ(e.y, 610);
  EXPECT_EQ(FirstHazard(5).x, 1240);
  // The orb appears 20 pixels below the boss (610 + 20).
  EXPECT_EQ(FirstHazard(5).y, 630);
  EnemyFrames(80);
  EXPECT_EQ(LiveHazards(5).size(), 3u);
  // 40 frames to the cast's last orb (its 120th frame), then 66 more while it sinks back.
  EXPECT_EQ(FramesUntil([] { return enemy_pool[0].mode != 2; }), 40 + 66) << "then sinks 65 frames back to its height";
  EXPECT_EQ(e.y, 740);
}

TEST_F(Enemies, Boss26VolleyIsChosenOnceAndFiresFiveOrFourFireballs) {
  std::set<int> counts;
  for (int trial = 0; trial < 12; ++trial) {
    free_all_enemies();
    free_all_hazards();
    const int i = Spawn(26, 0, 300, 260);
    enemy_pool[i].mode = 3;
    int fired = 0;
    for (int n = 0; n < 140; ++n) {
      // `fired` adds each frame's rise in live type-7 hazards, so fireballs from earlier frames
      // are not counted again.
      const std::size_t before = LiveHazards(7).size();
      update_enemies();
      fired += static_cast<int>(LiveHazards(7).size() - before);
    }
    EXPECT_EQ(enemy_pool[i].mode, 1);
    EXPECT_EQ(fired, enemy_pool[i].step == 0 ? 4 : 5) << "step 2 clears its step at the end";
    counts.insert(fired);
  }
  // Twelve trials must show both volley sizes.
  EXPECT_EQ(counts, (std::set<int>{4, 5}));
}

TEST_F(Enemies, Boss26StrikeFiresItsBurstBehindItsFacingOnFrame41) {
  const int i = Spawn(26, 0, 300, 260);
  EnemyRecord& e = enemy_pool[i];
  e.mode = 5;
  e.step = 1;
  e.facing = 1;
  EXPECT_EQ(FramesUntil([] { return !LiveHazards(6).empty(); }), 41);
  // Facing 1 but direction 0: the burst goes behind it.
  EXPECT_EQ(FirstHazard(6).direction, 0);
  EXPECT_EQ(FirstHazard(6).x, 330);
  // 41 + 94 = 135 frames before it returns to mode 1.
  EnemyFrames(94);
  EXPECT_EQ(e.mode, 1) << "135 frames";
}

TEST_F(Enemies, Boss26SummonsTheColumnWithItsOwnIndex) {
  // With kind 37 in an earlier record, the boss's index is not 0. A param equal to i therefore
  // shows the column carries the boss's own index.
  Spawn(37, 1, 0, 0);  // an earlier record, so the boss is not record 0
  const int i = Spawn(26, 0, 300, 500);
  EnemyRecord& e = enemy_pool[i];
  e.mode = 4;
  e.step = 2;
  e.counter = 1;
  EXPECT_EQ(FramesUntil([] { return !LiveHazards(8).empty(); }), 81);
  EXPECT_EQ(FirstHazard(8).param, i);
  EXPECT_EQ(FirstHazard(8).x, 215);
}

TEST_F(Enemies, Boss26CollapseHoldsThePlayerAndHandsTheRoomBackAfterTheFade) {
  struct Case {
    bool floor;
    int frames;  // sinking to frame 500 (or to the floor), 80 frames of pictures, the jump, 127 of fade
  };
  // Without a floor, the boss sinks until frame 500 and the total is 708 frames. A solid at y 400
  // stops the sinking early, for a total of 289.
  for (const Case& c : {Case{false, 708}, Case{true, 289}}) {
    free_all_enemies();
    gimmick_count = 0;
    boss_phase_b = 1;
    if (c.floor) AddSolid(0, 400, 0, 1000, 0, 50);
    const int i = Spawn(26, 0, 300, 260);
    EnemyRecord& e = enemy_pool[i];
    e.state = enemy_dying;
    PlayerState = 0;
    EnemyFrames(1);
    // A single dying frame is enough to hold the player in state 20.
    EXPECT_EQ(PlayerState, 20);
    const int n = FramesUntil([&e] { return e.state != enemy_dying; });
    // n + 1 counts the dying frame already run above.
    EXPECT_EQ(n + 1, c.frames) << c.floor;
    EXPECT_EQ(e.state, enemy_free);
    // The boss hands the room back by moving the room step from 1 to 2.
    EXPECT_EQ(boss_phase_b, 2);
    EXPECT_EQ(PlayerState, 0);
    if (c.floor) {
      EXPECT_EQ(e.y, 291) << "sank until its probe met the floor";
    }
  }
}

TEST_F(Enemies, Boss33RollSplitsOverWalkStrikeBeamAndVolley) {
  const int i = Spawn(33, 1, 300, 100);
  EnemyRecord& e = enemy_pool[i];
  std::set<int> modes;
  for (int trial = 0; trial < 60; ++trial) {
    e.mode = 1;
    e.step = 99;
    update_enemies();
    const int r = e.angle;
    // The roll stored in angle picks the mode: 0–2 gives walk (2), 3–4 gives strike (5), 5–7 gives
    // beam (6), anything higher gives volley (7).
    const int want = r <= 2 ? 2 : r <= 4 ? 5 : r <= 7 ? 6 : 7;
    ASSERT_EQ(e.mode, want) << r;
    modes.insert(e.mode);
  }
  EXPECT_EQ(modes, (std::set<int>{2, 5, 6, 7}));
}

TEST_F(Enemies, Boss33BeamStartsFarRightWithTwoFlashes) {
  struct Case {
    int facing;
    int beam_x;
  };
  // Facing 1, the beam starts 1520 pixels right of the boss at 300. Facing 0, it starts at 400.
  for (const Case& c : {Case{1, 300 + 1520}, Case{0, 400}}) {
    free_all_enemies();
    free_all_hazards();
    const int i = Spawn(33, 1, 300, 100);
    enemy_pool[i].mode = 6;
    enemy_pool[i].facing = c.facing;
    std::set<int> flashes;
    for (int n = 1; n <= 60; ++n) {
      // Cleared each frame, so a request is credited only to the frame that made it.
      flash_request = 0;
      update_enemies();
      if (flash_request == 1) flashes.insert(n);
    }
    EXPECT_EQ(flashes, (std::set<int>{50, 55}));
    ASSERT_EQ(LiveHazards(38).size(), 1u);
    EXPECT_EQ(FirstHazard(38).x, c.beam_x);
  }
}

TEST_F(Enemies, Boss33StrikesWhereThePlayerStoodOnTheFirstFrame) {
  const int i = Spawn(33, 1, 300, 100);
  g_x = 100;
  enemy_pool[i].mode = 5;
  PlayerAt(400, 200);
  EnemyFrames(1);
  EXPECT_EQ(enemy_pool[i].counter2, 420);
  // The player moves away after the first frame, yet the strike lands at the x that frame stored
  // (420).
  PlayerAt(100, 200);
  EXPECT_EQ(FramesUntil([] { return !LiveHazards(43).empty(); }), 79);
  EXPECT_EQ(FirstHazard(43).x, 420);
  EXPECT_EQ(FirstHazard(43).param, -500);
  // 1 + 79 + 201 frames before it returns to mode 1.
  EnemyFrames(201);
  EXPECT_EQ(enemy_pool[i].mode, 1);
}

TEST_F(Enemies, Boss33VolleyFiresItsVariantsShots) {
  for (int trial = 0; trial < 10; ++trial) {
    free_all_enemies();
    free_all_hazards();
    const int i = Spawn(33, 1, 300, 100);
    EnemyRecord& e = enemy_pool[i];
    e.mode = 7;
    update_enemies();
    const int variant = e.step;
    // The variant in step sets the volley: 0–2 gives 3 shots over 121 frames, 3–6 gives 4 over
    // 221, higher gives 5 over 201.
    const int want_shots = variant <= 2 ? 3 : variant <= 6 ? 4 : 5;
    const int want_frames = variant <= 2 ? 121 : variant <= 6 ? 221 : 201;
    int n = 1;
    while (e.mode == 7 && n < 400) {
      update_enemies();
      ++n;
    }
    EXPECT_EQ(n, want_frames) << variant;
    EXPECT_EQ(static_cast<int>(LiveHazards(42).size()), want_shots) << variant;
  }
}

TEST_F(Enemies, Boss33CollapseRestartsTheStageMusicAndHandsTheRoomBack) {
  const int i = Spawn(33, 1, 300, 100);
  EnemyRecord& e = enemy_pool[i];
  e.state = enemy_dying;
  boss_phase_b = 1;
  EnemyFrames(1);
  EXPECT_EQ(PlayerState, 20);
  EXPECT_EQ(LiveHazards(45).size(), 1u);
  EXPECT_EQ(e.y, 100) << "gravity: fall 0 on the first frame";
  EnemyFrames(1);
  EXPECT_EQ(e.y, 101) << "gravity keeps running while it collapses";
  // + 2 counts the two frames already run: 223 = 160 + 63.
  EXPECT_EQ(FramesUntil([&e] { return e.state != enemy_dying; }) + 2, 160 + 63);
  EXPECT_EQ(e.state, enemy_free);
  EXPECT_EQ(boss_phase_b, 2);
  EXPECT_EQ(PlayerState, 0);
}

TEST_F(Enemies, Boss27ChoosesByItsRollAndKeepsTheRoll) {
  const int i = Spawn(27, 0, 200, 260);
  EnemyRecord& e = enemy_pool[i];
  // A fresh boss 27 goes to mode 1 on its first frame.
  update_enemies();
  EXPECT_EQ(e.mode, 1);
  for (int trial = 0; trial < 40; ++trial) {
    e.mode = 1;
    e.state = enemy_active;
    update_enemies();
    const int r = e.step;
    // The roll in step picks the mode: up to 4 gives 2, up to 24 gives 3, up to 39 gives 4, up to
    // 59 gives 5, up to 79 gives 6, anything higher gives 7.
    const int want = r <= 4 ? 2 : r <= 24 ? 3 : r <= 39 ? 4 : r <= 59 ? 5 : r <= 79 ? 6 : 7;
    ASSERT_EQ(e.mode, want) << r;
  }
}

TEST_F(Enemies, Boss27PullDragsThePlayerFromStep50To200) {
  struct Case {
    int roll;  // the choice roll the step starts from
    int pulled;
  };
  // The pull runs on steps 50 through 200. Starting from roll 40 that is 200 - 50 + 1 = 151 pulled
  // frames. Starting from 55 it is 200 - 55 + 1 = 146.
  for (const Case& c : {Case{40, 151}, Case{55, 146}}) {
    free_all_enemies();
    const int i = Spawn(27, 0, 200, 260);
    EnemyRecord& e = enemy_pool[i];
    e.mode = 5;
    e.step = c.roll;
    int pulled = 0;
    while (e.mode == 5) {
      // The player is put back at x 20 each frame, so every pulled frame shows the same 4-pixel
      // step to 24.
      PlayerAt(20, 200);
      update_enemies();
      if (mx != 20) {
        ++pulled;
        ASSERT_EQ(mx, 24) << "4 pixels toward the boss";
      }
    }
    EXPECT_EQ(pulled, c.pulled) << c.roll;
  }
}

TEST_F(Enemies, Boss27ThrustsFireBoltsOnFrame71) {
  struct Case {
    int mode;
    int facing;
    std::set<int> kinds;
    int x;
  };
  // Mode 3 facing right thrusts kind 16 at 200 + 150. Mode 4 facing left thrusts kinds 17 and 18
  // at 200 - 50.
  for (const Case& c : {Case{3, 1, {16}, 350}, Case{4, 0, {17, 18}, 150}}) {
    free_all_enemies();
    free_all_hazards();
    const int i = Spawn(27, 0, 200, 260);
    enemy_pool[i].mode = c.mode;
    enemy_pool[i].facing = c.facing;
    EXPECT_EQ(FramesUntil([] { return !LiveHazards(16).empty() || !LiveHazards(17).empty(); }), 71);
    std::set<int> kinds;
    for (const HazardRecord& h : hazard_pool) {
      if (h.state != hazard_live) continue;
      kinds.insert(h.type);
      EXPECT_EQ(h.x, c.x);
      EXPECT_EQ(h.direction, c.facing);
    }
    EXPECT_EQ(kinds, c.kinds);
    // 71 + 79 = 150 frames.
    EnemyFrames(79);
    EXPECT_EQ(enemy_pool[i].mode, 1) << "150 frames";
  }
}

TEST_F(Enemies, Boss27ChargesFromFrame38AndTurnsAtTheArenaEdge) {
  const int i = Spawn(27, 0, 200, 260);
  EnemyRecord& e = enemy_pool[i];
  e.mode = 6;
  // It stands still for 36 frames, then moves 8 pixels on the 37th (200 to 192).
  EnemyFrames(36);
  EXPECT_EQ(e.x, 200);
  EnemyFrames(1);
  EXPECT_EQ(e.x, 192);
  EXPECT_EQ(FramesUntil([&e] { return e.mode != 6; }), 21);
  // 21 more frames of 8 pixels each: 192 - 168 = 24, where it turns to face right.
  EXPECT_EQ(e.x, 24);
  EXPECT_EQ(e.facing, 1);
}

TEST_F(Enemies, Boss27LeapFromBeyondItsEdgeEndsOnItsFirstFrame) {
  // Spawned at x 480, beyond its charge edge, so the leap is over after one frame.
  const int i = Spawn(27, 0, 480, 260);
  EnemyRecord& e = enemy_pool[i];
  e.mode = 7;
  e.facing = 1;
  e.y = 200;
  EnemyFrames(1);
  EXPECT_EQ(e.mode, 1);
  EXPECT_EQ(e.y, 260) << "back on its line";
  EXPECT_EQ(e.facing, 0);
}

TEST_F(Enemies, Boss27DefeatHandsTheSceneToStep9AfterThreeHundredFrames) {
  const int i = Spawn(27, 0, 200, 260);
  EnemyRecord& e = enemy_pool[i];
  e.state = enemy_dying;
  scene_state.step = 8;
  PlayerState = 0;
  // Frames 1–299 keep the player held and leave the scene step at 8. The 300th frame marks the
  // boss defeated, sets the player state to 22 and moves the scene step to 9.
  for (int n = 1; n < 300; ++n) {
    update_enemies();
    ASSERT_EQ(PlayerState, 20) << n;
  }
  EXPECT_EQ(scene_state.step, 8);
  update_enemies();
  EXPECT_EQ(e.state, enemy_defeated);
  EXPECT_EQ(PlayerState, 22);
  EXPECT_EQ(scene_state.step, 9);
  EXPECT_LT(e.alpha, 255);
  // The story scene takes over: event 15's step 9 fades out into the boss event.
  story_event = 15;
  scene_state.initialised = 1;
  scene_state.step_frames = 0;
  game_mode = mode_stage_play;
  int frames = 0;
  while (game_mode != mode_boss_event && frames < 400) {
    run_story_scene(0);
    ++frames;
  }
  EXPECT_EQ(game_mode, mode_boss_event);
  EXPECT_EQ(frames, 127);
}

// The boss room of stages 7 and 8: the door drops as the boss comes, stays shut while it fights and collapses, and
// rises once the boss has handed the room back; the walk on then starts the closing story event.
TEST_F(Enemies, BossRoomStaysClosedUntilTheBossFallsThenOpensAndLeadsToTheScene) {
  struct Case {
    int hero;
    int kind;
    int event;
  };
  // Hero 0 meets boss 26 and closing event 16. Hero 1 meets boss 33 and closing event 18.
  for (const Case& c : {Case{0, 26, 16}, Case{1, 33, 18}}) {
    free_all_enemies();
    free_all_hazards();
    gimmick_count = 0;
    hero = c.hero;
    stage = 7;
    stage_phase = 1;
    boss_phase_b = 0;
    PlayerState = 0;
    hp = 100;
    const int door = AddSolid(1900, 480, 0, 40, 0, 200);
    gimmicks[door].sub = 101;
    g_x = 400;
    g_y = -480;
    PlayerAt(300, 300);
    stage_play_screen(0);
    EXPECT_EQ(boss_phase_b, 0) << "world x 700";
    // With the player at 300, the world x is now 1000, past the trigger the x 700 position missed.
    g_x = 700;
    PlayerAt(300, 300);
    stage_play_screen(0);
    EXPECT_EQ(boss_phase_b, 1);
    EXPECT_EQ(gimmicks[door].door_state, door_state_dropping) << "the room closes";
    // The room spawns the boss at world (1240, 740) for kind 26 and at (1240, 580) for kind 33.
    const int boss = LastSpawned(c.kind, 1240, c.kind == 26 ? 740 : 580);
    ASSERT_GE(boss, 0);
    // The door is forced to rest and the timer zeroed so the collapse starts from a known state.
    // Any door movement before the hand-over would then fail the check below.
    gimmicks[door].door_state = door_state_rest;
    enemy_pool[boss].state = enemy_dying;
    enemy_pool[boss].timer = 0;
    int frames = 0;
    while (enemy_pool[boss].state == enemy_dying && frames < 1000) {
      stage_play_screen(0);
      ++frames;
      if (enemy_pool[boss].state == enemy_dying) {
        ASSERT_EQ(gimmicks[door].door_state, door_state_rest) << "shut while the boss collapses";
        ASSERT_EQ(boss_phase_b, 1);
      }
    }
    EXPECT_EQ(boss_phase_b, 3) << "handed back by the boss, the room step moves on in the same frame";
    EXPECT_EQ(gimmicks[door].door_state, door_state_rising) << "the room opens";
    // World x 2550 with the player at 300: the walk on that starts the closing event.
    g_x = 2250;
    PlayerAt(300, 300);
    PlayerState = 0;
    stage_play_screen(0);
    EXPECT_EQ(boss_phase_b, 4);
    EXPECT_EQ(PlayerState, 22);
    EXPECT_EQ(story_event, c.event);
  }
}

}  // namespace

// The falling stage: the timetable's rows fire on their frames, the end of the fall leads into stage 7, a death
// costs a continue and starts the fall over from its start, and the hero's drift with inertia.
#include <gtest/gtest.h>

#include <map>

#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/stage/fall_stage.h"
#include "tests/game_enemy/enemy_fixture.h"

namespace {

using enemy_test::Enemies;

// Fixture for the falling scene. Each test starts on top of the enemy fixture's reset, with a
// fresh fall state, stage 7 area 1, two continues and the hero at (290, 50). SafeFrame refills hp
// and keeps the hurt flag and counter set, so enemies cannot end a run early.
class Fall : public Enemies {
 protected:
  void SetUp() override {
    Enemies::SetUp();
    fall_state = FallState{};
    game_mode = mode_fall_scene;
    stage = 7;
    area = 1;
    continues = 2;
    PlayerAt(290, 50);
  }
  // One frame with the hero kept alive and untouched by the enemies.
  static void SafeFrame(int pad = 0) {
    hp = 100;
    hurt = 1;
    hurt_count = 31;
    fall_scene_screen(pad);
  }
};

TEST_F(Fall, TimetableRowsSpawnOnTheirFramesAndNeverOnFrameZero) {
  std::map<int, int> due;
  // Counts the rows due on each frame. The map's keys come out sorted, so begin and rbegin give
  // the first and last spawn frames.
  for (int r = 0; r < fall_schedule_rows; ++r) due[fall_schedule.rows[r].frame] += 1;
  EXPECT_EQ(due.begin()->first, 150);
  EXPECT_EQ(due.rbegin()->first, 5800) << "the last spawns";
  // The row just past the last counted one is a terminator whose frame is 0.
  EXPECT_EQ(fall_schedule.rows[fall_schedule_rows].frame, 0);
  EXPECT_EQ(due[3700], 6) << "the second half repeats the first 3000 frames later";
  int spawned_total = 0;
  // Runs 100 frames past the last spawn at 5800. Each frame, enemy_count must grow by exactly the
  // rows due on that frame, so rows sharing a frame all fire together and no row fires early, late
  // or twice.
  for (int n = 1; n <= 5900; ++n) {
    const int before = enemy_count;
    SafeFrame();
    ASSERT_EQ(fall_state.frame, n);
    const auto it = due.find(n);
    ASSERT_EQ(enemy_count - before, it == due.end() ? 0 : it->second) << "frame " << n;
    spawned_total += enemy_count - before;
  }
  EXPECT_EQ(spawned_total, fall_schedule_rows);
  EXPECT_EQ(fall_state.cursor, fall_schedule_rows) << "stopped at the all-zero row";
  // Frame 0 never fires: a cursor at a row of frame 0 stays put.
  fall_state.frame = 0;
  fall_state.cursor = 0;
  run_fall_spawn_schedule();
  EXPECT_EQ(fall_state.cursor, 0);
}

TEST_F(Fall, TheEndOfTheFallDropsTheHeroFadesAndEntersStageSeven) {
  // The boss phases and stage start at non-zero values other than 7, so the checks after the fall
  // show that entering stage 7 clears or sets them.
  boss_phase_a = 1;
  boss_phase_b = 3;
  stage = 2;
  int n = 0;
  // The 7000 cap stops the loop if the scene never leaves the falling mode.
  while (game_mode == mode_fall_scene && n < 7000) {
    SafeFrame();
    ++n;
    // y 55 on frame 6600 means the drop moves 5 pixels a frame. That matches 500 pixels (50 to
    // 550) in 100 frames.
    if (n == 6600) {
      EXPECT_EQ(my, 55) << "the drop starts on frame 6600";
    }
  }
  // The hero drops from y 50 to 550 in 100 frames, then the fade runs 127 frames.
  EXPECT_EQ(n, 6600 + 100 + 126);
  EXPECT_EQ(game_mode, mode_stage_play);
  EXPECT_EQ(stage, 7);
  EXPECT_EQ(area, 1);
  EXPECT_EQ(boss_phase_a, 0);
  EXPECT_EQ(boss_phase_b, 0);
  EXPECT_EQ(PlayerState, 0);
  EXPECT_EQ(fall_state.entered, 0);
}

TEST_F(Fall, ADeathWithAContinueStartsTheFallOverFromTheAreaStart) {
  struct Case {
    int continues;
    int mode_after;
  };
  // With continues left the scene restarts; with none it ends in game over.
  for (const Case& c : {Case{2, mode_fall_scene}, Case{0, mode_game_over}}) {
    fall_state = FallState{};
    game_mode = mode_fall_scene;
    continues = c.continues;
    deaths = 0;
    PlayerAt(290, 50);
    // 800 frames pass the first spawn at 150, so the cursor is above 0 and its later reset to 0
    // can be seen.
    for (int n = 0; n < 800; ++n) SafeFrame();
    ASSERT_GT(fall_state.cursor, 0);
    // From y 300 the hero has 250 pixels to fall to 550, which is 50 frames at 5 a frame, before
    // the fade.
    PlayerAt(300, 300);
    hp = 0;
    int n = 0;
    // hp is forced to 0 every frame because SafeFrame is not used here. The loop ends once the
    // scene is no longer entered or the mode changes.
    while (fall_state.entered == 1 && game_mode == mode_fall_scene && n < 1000) {
      hp = 0;
      fall_scene_screen(0);
      ++n;
    }
    EXPECT_EQ(n, 50 + 127) << "a drop of 250 pixels, then the fade";
    EXPECT_EQ(game_mode, c.mode_after);
    // The game-over case has nothing more to check.
    if (c.mode_after != mode_fall_scene) continue;
    EXPECT_EQ(continues, c.continues - 1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(mx, 80);
    EXPECT_EQ(my, 10) << "the stats reset runs after the hero is placed, so the retry starts at the area start";
    SafeFrame();
    EXPECT_EQ(fall_state.frame, 1) << "the fall starts over";
    EXPECT_EQ(fall_state.cursor, 0);
    EXPECT_EQ(fall_state.entered, 1);
  }
}

TEST_F(Fall, HeldDirectionsStepTheDriftOncePerFiveFrames) {
  constexpr int kDown = 1, kLeft = 2, kRight = 4, kUp = 8;
  struct Case {
    int pad;
    int frames;
    int vx, vy;
  };
  // The speed steps on frames 1, 6, 11 and so on: 1 or 5 frames give 1 and 6 frames give 2. Sixty
  // frames would give 12 steps, but the speed stops at the values listed.
  for (const Case& c :
       {Case{kRight, 1, 1, 0}, Case{kRight, 5, 1, 0}, Case{kRight, 6, 2, 0}, Case{kRight, 60, 6, 0},
        Case{kRight | kUp, 60, 4, -6}, Case{kDown | kLeft, 60, -6, 4}, Case{kDown, 60, 0, 6}, Case{kLeft, 60, -6, 0}}) {
    fall_state = FallState{};
    for (int n = 0; n < c.frames; ++n) {
      // SafeFrame leaves hurt at 1, so hurt and PlayerState are cleared after every frame.
      PlayerAt(200, 200);  // keep the hero inside its bounds
      SafeFrame(c.pad);
      hurt = 0;
      PlayerState = 0;
    }
    EXPECT_EQ(fall_state.vx, c.vx) << c.pad << " x" << c.frames;
    EXPECT_EQ(fall_state.vy, c.vy) << c.pad << " x" << c.frames;
  }
}

// At x 548 a speed of 3 still moves the hero, to 551, with no loss of speed. The next frame starts
// beyond the edge: the hero stays put and the speed drops by one.
TEST_F(Fall, DriftWearsOffAtTheEdges) {
  fall_state.entered = 1;
  fall_state.vx = 3;
  PlayerAt(548, 200);
  hurt = 0;
  fall_scene_screen(0);
  EXPECT_EQ(mx, 551);
  EXPECT_EQ(fall_state.vx, 3);
  fall_scene_screen(0);
  EXPECT_EQ(mx, 551);
  EXPECT_EQ(fall_state.vx, 2) << "beyond the edge the speed falls by one a frame";
}

}  // namespace

// The endings driven frame by frame: the staff roll's timing, the closing wait for MAIN and the return to the title.
#include <gtest/gtest.h>

#include "engine/core/public_api.h"
#include "engine/core/random.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/enemy/hazard_pool.h"
#include "game/flow/dialogue_box.h"
#include "game/flow/ending_screens.h"
#include "game/flow/game_modes.h"
#include "game/flow/settings.h"
#include "game/player/effects.h"
#include "tests/game_story/story_fixture.h"

namespace {

using story_test::kMain;
using story_test::Story;

// Runs one frame of whatever mode game_mode selects, so a test that changes game_mode mid-run
// keeps driving the new screen.
void ModeFrame(int pad) { run_game_mode(pad); }

// Starts either ending at its first step, set up the way the closing story scene leaves things
// when it changes mode.
class Ending : public Story {
 protected:
  // The closing scene's hand-over.
  void Enter(int mode) {
    // These are the values the closing-scene test in the story scenes file expects on the
    // hand-over: step 1, step_frames 0, frame_counter 255 and fade_counter 0.
    game_mode = mode;
    reset_scene_state();
    scene_state.step = 1;
    scene_state.step_frames = 0;
    frame_counter = 255;
    fade_counter = 0;
    // Only the second ending gets event 19, whose rows its talk step reads; the closing scene for
    // hero 1 also leaves story_event at 19.
    story_event = mode == mode_second_ending ? 19 : 0;
  }
};

TEST_F(Story, StaffEntryRisesOneHundredPixelsAndStaysTwoHundredFiftyOneFramesStill) {
  // These four counters carry staff_roll's progress from one call to the next, so zeroing them
  // starts a fresh group.
  frame_counter = fade_counter = glow_counter = phase_counter = 0;
  int frames = 0, still = 0, highest_rise = 0;
  // The frame on which staff_roll returns true is not counted inside the loop; 1000 only bounds a
  // roll that never ends.
  while (!staff_roll(1, 0) && frames < 1000) {
    ++frames;
    if (phase_counter == 1) ++still;
    // The rise is read after each call, so a value cleared within the same call never shows here.
    if (fade_counter > highest_rise) highest_rise = fade_counter;
  }
  // Counts the final call, giving 50 rising, 201 still and 50 closing frames, 301 in all.
  ++frames;
  EXPECT_EQ(frames, 50 + 201 + 50);
  EXPECT_EQ(still, 201);
  EXPECT_EQ(highest_rise, 99) << "the last frame's rise of 100 is cleared with the entry's end";
  EXPECT_EQ(fade_counter, 0);
  EXPECT_EQ(glow_counter, 0) << "ready for the next group";
}

// Three entries take exactly 3 × 301 = 903 frames, so each entry follows the last with no gap, and
// the second argument of 200 does not change the length.
TEST_F(Story, StaffGroupPlaysItsEntriesOneAfterAnother) {
  frame_counter = fade_counter = glow_counter = phase_counter = 0;
  // Starting at 1 counts the call that returns true.
  int frames = 1;
  while (!staff_roll(3, 200) && frames < 5000) ++frames;
  EXPECT_EQ(frames, 3 * 301);
}

TEST_F(Ending, FirstEndingRunsToTheTitleReleasingItsPictures) {
  Enter(mode_first_ending);
  ending_sheet = LoadGraphicFile("missing.png");
  int last_step = 1;
  bool in_order = true;
  // Runs up to 20000 idle frames until step 22, the closing message; the timed steps before it add
  // up to 8027 frames.
  const int frames = RunUntil(
      ModeFrame, 0,
      [&] {
        // A step lower than the previous frame's means the timeline went back.
        if (scene_state.step < last_step) in_order = false;
        last_step = scene_state.step;
        return scene_state.step == 22;
      },
      20000);
  ASSERT_GT(frames, 0);
  EXPECT_TRUE(in_order);
  // The closing message waits for MAIN only once it is fully shown.
  EXPECT_EQ(RunUntil(ModeFrame, kMain, [] { return scene_state.step == 23; }), 256);
  // Once step 23 is reached, 255 idle frames pass before the mode changes.
  EXPECT_EQ(RunUntil(ModeFrame, 0, [] { return game_mode != mode_first_ending; }), 255);
  EXPECT_EQ(game_mode, mode_title);
  EXPECT_EQ(frame_counter, 2);
  EXPECT_EQ(screen_phase, 0);
  EXPECT_EQ(ending_sheet, -1);
  EXPECT_EQ(staff_sheet, -1);
  // Every ending background handle is released on the way out, as are both sheets.
  for (int handle : ending_backgrounds) EXPECT_EQ(handle, -1);
}

// Every timed step of the first ending, in one run from the hand-over: its frames as the timeline gives them.
TEST_F(Ending, FirstEndingStepsLastTheirFrames) {
  struct Row {
    int step, frames;
  };
  // Step 7 reveals 18 lines at 120 frames each (2160), and steps 10, 12 and 14 play 2, 3 and 4
  // staff entries of 301 frames each.
  static constexpr Row rows[] = {{1, 201},      {2, 301},      {3, 301},  {4, 255},      {5, 84},   {6, 301},
                                 {7, 18 * 120}, {8, 151},      {9, 127},  {10, 2 * 301}, {11, 127}, {12, 3 * 301},
                                 {13, 127},     {14, 4 * 301}, {15, 127}, {16, 301},     {17, 151}, {18, 127},
                                 {19, 150},     {20, 127},     {21, 200}};
  Enter(mode_first_ending);
  // Indexed directly by step; steps 0 and 22 are never counted here.
  int frames_in[23] = {};
  for (int n = 0; n < 20000 && scene_state.step < 22; ++n) {
    // The step is read before the frame, so the frame that moves the step on is counted in the
    // step it leaves.
    const int step = scene_state.step;
    ModeFrame(0);
    ++frames_in[step];
  }
  ASSERT_EQ(scene_state.step, 22);
  for (const Row& row : rows) EXPECT_EQ(frames_in[row.step], row.frames) << "step " << row.step;
}

// The falling decorations take their draws in the order kind, x, y (kind 48 when the first draw is 0, else 47);
// the expected values come from the same seed drawn in that order.
TEST_F(Ending, FirstEndingDecorationsDrawKindThenXThenY) {
  struct Row {
    int step, spawn_frame;
    bool picks_kind;  // a first draw chooses 48 (0) or 47
    int kind;         // otherwise
    int x_low, x_span;
    int y_low, y_span;  // y_span -1: y is y_low
  };
  // Step 12 spawns on its 100th frame at x 200 plus a draw up to 450 and y -150 plus a draw up to
  // 100; step 14 spawns kind 49 at y -50 with no y draw; step 16 spawns kind 50.
  static constexpr Row rows[] = {{12, 100, true, 0, 200, 450, -150, 100},
                                 {14, 20, false, 49, 0, 620, -50, -1},
                                 {16, 50, false, 50, 100, 550, -150, 100}};
  for (const Row& row : rows) {
    bool seen[2] = {};  // kinds 47 and 48 of step 12
    // Twelve seeds give several draws per row, and for step 12 they must include at least one seed
    // for each kind.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(testing::Message() << "step " << row.step << " seed " << seed);
      SeedRandom(seed);
      int kind = row.kind;
      // A first draw of 0 picks kind 48, any other value picks 47.
      if (row.picks_kind) kind = GetRandomUpTo(1) == 0 ? 48 : 47;
      const int x = row.x_low + GetRandomUpTo(row.x_span);
      const int y = row.y_span < 0 ? row.y_low : row.y_low + GetRandomUpTo(row.y_span);
      // seen[0] stands for kind 47, seen[1] for kind 48.
      if (row.picks_kind) seen[kind - 47] = true;

      // Enter and the hazard reset come before the reseed, so the scene's first draw is the same
      // draw the expectation took first.
      Enter(mode_first_ending);
      free_all_hazards();
      scene_state.step = row.step;
      // One short of the spawn frame, so the single frame run below is the spawn frame.
      scene_state.step_frames = row.spawn_frame - 1;
      SeedRandom(seed);
      ModeFrame(0);
      const HazardRecord* spawned = nullptr;
      // After free_all_hazards, the only live record is the one spawned on this frame.
      for (const HazardRecord& h : hazard_pool) {
        if (h.state == hazard_live) spawned = &h;
      }
      ASSERT_NE(spawned, nullptr);
      EXPECT_EQ(spawned->type, kind);
      // The frame's update has moved it once: down 2; kind 50 drifts 1 left, kinds 47 and 48 sway on the sine.
      int moved_x = 0;
      if (kind == 50) moved_x = -1;
      // Kinds 47 and 48 sway by the sine entry divided by 200, minus 1. For example, an entry of
      // 400 gives 2 - 1 = 1 pixel.
      if (kind == 47 || kind == 48) moved_x = sin_table[spawned->rise_speed % full_turn] / 200 - 1;
      // Taking one frame's motion back gives the spawn place.
      EXPECT_EQ(spawned->x - moved_x, x);
      EXPECT_EQ(spawned->y - 2, y);
    }
    if (row.picks_kind) {
      EXPECT_TRUE(seen[0] && seen[1]) << "both kinds among the seeds";
    }
  }
}

TEST_F(Ending, FirstEndingTextBlockRevealsEighteenLines) {
  Enter(mode_first_ending);
  scene_state.step = 7;
  // Started at step 7, the reveal alone takes 18 × 120 = 2160 frames.
  EXPECT_EQ(RunUntil(ModeFrame, 0, [] { return scene_state.step == 8; }), 18 * 120);
}

TEST_F(Ending, SecondEndingWalksTalksRollsAndReturnsToTheTitle) {
  hero = 1;
  Enter(mode_second_ending);
  // Steps 1 and 2 bring the walker to 650, 300.
  ASSERT_GT(RunUntil(ModeFrame, 0, [] { return scene_state.step == 3; }), 0);
  EXPECT_EQ(mx, 650);
  EXPECT_EQ(my, 300);
  // After 83 frames mx is 650 - 249 = 401; after 84 it is 398, the first value below 400.
  EXPECT_EQ(RunUntil(ModeFrame, 0, [] { return scene_state.step == 4; }), 84) << "650 down to below 400 by 3";
  ASSERT_GT(RunUntil(ModeFrame, 0, [] { return scene_state.step == 6; }), 0);
  // Three hundred frames of one held press do not leave step 6, so the talk needs fresh presses.
  EXPECT_EQ(RunUntil(
                ModeFrame, kMain, [] { return scene_state.step != 6; }, 300),
            -1)
      << "held MAIN talks no further";
  int n = 0;
  const int talk = RunUntil(
      [&n](int) {
        // Odd frames release and even frames press, so every MAIN is a new press.
        const int pad = (++n % 2 == 0) ? kMain : 0;
        // The pad is mapped before the frame, as RunUntil does.
        map_buttons(pad);
        run_game_mode(pad);
      },
      0, [] { return scene_state.step == 7; });
  EXPECT_GT(talk, 0);
  EXPECT_EQ(scene_state.row, 4) << "event 19: one page of four rows";
  ASSERT_GT(RunUntil(
                ModeFrame, 0, [] { return scene_state.step == 15; }, 20000),
            0);
  // With MAIN held, the closing message takes 256 frames to accept, the same as in the first
  // ending.
  EXPECT_EQ(RunUntil(ModeFrame, kMain, [] { return scene_state.step == 16; }), 256);
  // The second ending's last stretch is 127 frames, against the first ending's 255.
  EXPECT_EQ(RunUntil(ModeFrame, 0, [] { return game_mode != mode_second_ending; }), 127);
  EXPECT_EQ(game_mode, mode_title);
  EXPECT_EQ(frame_counter, 2);
}

// The fade to white after the walk-off counts on from the walk's cycle counter: from 18, 78 steps of 3 reach 252.
TEST_F(Ending, SecondEndingFadeToWhiteStartsFromTheWalksCounter) {
  hero = 1;
  Enter(mode_second_ending);
  // Starting at step 9 with mx at -198 and frame_counter at 17 makes a single frame finish the
  // walk.
  scene_state.step = 9;
  mx = -198;
  frame_counter = 17;
  run_game_mode(0);
  ASSERT_EQ(scene_state.step, 10);
  EXPECT_EQ(frame_counter, 18) << "the walk's last frame stepped it";
  EXPECT_EQ(RunUntil(ModeFrame, 0, [] { return scene_state.step != 10; }), 78);
  // The counter ends at 255, not at the 252 that 78 steps of 3 reach.
  EXPECT_EQ(frame_counter, 255);
}

}  // namespace

// The altar scene (mode 23) driven frame by frame from the location select's hand-over to the falling stage.
#include <gtest/gtest.h>

#include "engine/core/public_api.h"
#include "engine/sound/sound.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/flow/game_modes.h"
#include "game/flow/settings.h"
#include "game/player/skills.h"
#include "tests/game_story/story_fixture.h"

namespace event_scene_test {

using story_test::kMain;
using story_test::Story;

// Starts the altar mode from its fade-in; skill_id 99 and skill_effect 0 make the scene's own
// writes to them visible.
class Altar : public Story {
 protected:
  void SetUp() override {
    Story::SetUp();
    game_mode = mode_event_scene;
    frame_counter = 255;
    screen_phase = 0;
    skill_id = 99;
    skill_effect = 0;
  }
  // Frames pressing MAIN on every other one, until `done`.
  int RunPressing(const std::function<bool()>& done, int limit = 20000) {
    // n starts at 1, so the first frame releases and every even frame presses, leaving a release
    // between presses.
    for (int n = 1; n <= limit; ++n) {
      const int pad = (n % 2 == 0) ? kMain : 0;
      map_buttons(pad);
      run_game_mode(pad);
      if (done()) return n;
    }
    return -1;
  }
};

// One frame of the current mode, which lets the last check see the switch to the falling stage.
void ModeFrame(int pad) { run_game_mode(pad); }

TEST_F(Altar, FadesInWalksUpTalksAndOpensTheDoorsIntoTheFallingStage) {
  // 255 - 3 × 84 = 3 is the first value below 4.
  EXPECT_EQ(RunUntil(ModeFrame, 0, [] { return screen_phase == 1; }), 84) << "255 down by 3 below 4";
  EXPECT_EQ(story_event, 28);
  EXPECT_EQ(mx, -100);
  EXPECT_EQ(my, 320);
  // Starting from -100 and moving by 3, the value is 299 after 133 frames and 302 after 134, the
  // first past 300.
  EXPECT_EQ(RunUntil(ModeFrame, 0, [] { return screen_phase == 2; }), 134) << "-100 up by 3 past 300";
  EXPECT_EQ(scene_state.step, 0);
  const int open_at_row = scene_state.row;
  EXPECT_EQ(open_at_row, 0);
  ASSERT_GT(RunUntil(ModeFrame, 0, [] { return scene_state.step == 1; }), 0);
  // The page end at row 6 moves to the close on the frame the last row of the page is confirmed.
  ASSERT_GT(RunPressing([] { return scene_state.step != 1; }), 0);
  EXPECT_EQ(scene_state.step, 2);
  EXPECT_EQ(scene_state.row, 6);
  ASSERT_GT(RunUntil(ModeFrame, 0, [] { return scene_state.step == 4; }), 0);
  // The gap between the door halves before they open.
  const int gap_before = scene_state.door2_x - scene_state.actor_x;
  EXPECT_EQ(RunUntil(ModeFrame, 0, [] { return scene_state.step == 5; }), 50);
  // Over 50 frames the two halves move 25 pixels each, so actor_x ends at 282 - 25 = 257.
  EXPECT_EQ(scene_state.door2_x - scene_state.actor_x, gap_before + 50) << "each half moved 25 pixels";
  EXPECT_EQ(scene_state.actor_x, 282 - 25);
  ASSERT_GT(RunUntil(ModeFrame, 0, [] { return scene_state.step == 6; }), 0);
  ASSERT_GT(RunPressing([] { return scene_state.step != 6; }), 0);
  EXPECT_EQ(scene_state.row, 11) << "page 1 ends at row 11";
  // The close takes 46 frames, the same count as the dialogue close in the story scenes file, and
  // the gesture takes 191 more.
  EXPECT_EQ(RunUntil(
                ModeFrame, 0, [] { return scene_state.step == 9; }, 2000),
            46 + 191)
      << "close, then the gesture (drawn before the step counts) raises the step when it reads frame 190";
  // The gesture has set skill_id to 1, replacing the 99 from SetUp.
  EXPECT_EQ(skill_id, 1);
  ASSERT_GT(RunUntil(ModeFrame, 0, [] { return scene_state.step == 10; }), 0);
  EXPECT_EQ(skill_effect, 0);
  ASSERT_GT(RunUntil(ModeFrame, 0, [] { return game_mode != mode_event_scene; }), 0);
  EXPECT_EQ(game_mode, mode_fall_scene);
  EXPECT_EQ(mx, 290);
  EXPECT_EQ(my, 50);
  EXPECT_EQ(scene_state.step, 0);
  EXPECT_EQ(screen_phase, 0);
  EXPECT_EQ(skill_id, 1) << "the borrowed skill is left at 1";
}

// Steps in at step 3 with the hero already at 341, so all 251 frames belong to the kneeling.
TEST_F(Altar, KneelingStepLastsTwoHundredFiftyOneFramesOnceTheHeroArrives) {
  screen_phase = 2;
  scene_state.step = 3;
  mx = 341;
  EXPECT_EQ(RunUntil(ModeFrame, 0, [] { return scene_state.step == 4; }), 251);
}

// The consecration's sub-phases sound hero 0's speed-raising skill (skill 2's cast sound) as the light starts to
// descend, and hero 1's critical-raising skill (skill 8's aura sound) as it lands; no other skill sound plays.
TEST_F(Altar, ConsecrationSoundsTheSpeedThenTheCriticalSkill) {
  // A short tone is loaded into all four candidate slots, so a play on any of them can be
  // detected.
  game_test::WriteBytes("ssez/tone.wav", game_test::TinyWav(44100));
  const int candidates[] = {se_cast, se_aura, se_buff, se_critical};
  for (int slot : candidates) sound_table[slot] = LoadSoundFile("ssez/tone.wav", 3, -1);
  screen_phase = 2;
  scene_state.step = 9;
  screen_cursor[0] = 0;
  // Starts the consecration at step 9 and sub-phase 0, with skill 1 and effect 3 in place.
  skill_id = 1;
  skill_effect = 3;
  struct Row {
    int to_sub_phase, sound;
  };
  for (const Row row : {Row{1, se_cast}, Row{2, se_aura}}) {
    SCOPED_TRACE(row.to_sub_phase);
    // Stopping every slot first means only the sounds of this sub-phase are playing at the check.
    for (int slot : candidates) StopSoundHandle(sound_table[slot]);
    ASSERT_GT(RunUntil(ModeFrame, 0, [&] { return screen_cursor[0] == row.to_sub_phase; }), 0);
    // Each sub-phase begins with tick at 50.
    EXPECT_EQ(scene_state.tick, 50);
    // Exactly the row's slot plays and the other three stay silent.
    for (int slot : candidates) EXPECT_EQ(CheckSoundHandlePlaying(sound_table[slot]) == 1, slot == row.sound) << slot;
  }
}

TEST_F(Altar, RisingLiftsTheHeroToTwoHundredTwenty) {
  screen_phase = 2;
  scene_state.step = 10;
  my = 320;
  const int frames = RunUntil(ModeFrame, 0, [] { return scene_state.step == 11; });
  EXPECT_EQ(my, 220);
  // my drops by 100 (320 to 220) within the 426 frames, which are 199, 100 and 127.
  EXPECT_EQ(frames, 199 + 100 + 127);
}

}  // namespace event_scene_test

// What the story scenes draw frame by frame: the floating object of hero 1's closing scene.
#include <gtest/gtest.h>

#include "game/flow/dialogue_box.h"
#include "game/flow/game_parts.h"
#include "game/flow/story_scenes.h"
#include "tests/game_flow/game_fixture.h"
#include "tests/game_screens/draw_recorder.h"

namespace {

using game_test::GameFlow;

// Frames of the scene's step in which the floating object (the item sheet's 24 x 96 cell at 0, 270) is drawn.
int ObjectFramesOfStep(int step) {
  int drawn = 0;
  screen_test::StartRecording();
  while (scene_state.step == step) {
    screen_test::ClearFrameRecord();
    run_story_scene(0);
    for (const screen_test::RecordedDraw& d : screen_test::CurrentFrameRecord().draws) {
      if (d.srcX == 0 && d.srcY == 270 && d.width == 24 && d.height == 96) {
        ++drawn;
        break;
      }
    }
  }
  screen_test::StopRecording();
  return drawn;
}

// The object floats through steps 5 to 11 and bursts in the 50th frame of step 12 (the pickups appear where it was):
// it is not drawn after the burst.
TEST_F(GameFlow, HeroOnesFloatingObjectIsGoneOnceItBursts) {
  hero = 1;
  story_event = 18;
  PlayerState = 22;
  reset_scene_state();
  scene_state.step = 11;
  scene_state.step_frames = 0;
  frame_counter = fade_counter = 0;
  EXPECT_EQ(ObjectFramesOfStep(11), 150);
  EXPECT_EQ(ObjectFramesOfStep(12), 50);
  EXPECT_EQ(scene_state.step, 13);
}

}  // namespace

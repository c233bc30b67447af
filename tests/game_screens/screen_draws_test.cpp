// What screens draw frame by frame and the pictures they draw from: the game over's choice highlight, stage 4's
// second-area tile sheet, the floating object of hero 1's closing scene, the overlay of skill 7's casting pose, the
// location select's help line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/stage_state.h"
#include "game/flow/dialogue_box.h"
#include "game/flow/game_modes.h"
#include "game/flow/location_select.h"
#include "game/flow/stage_modes.h"
#include "game/flow/story_scenes.h"
#include "game/player/effects.h"
#include "game/player/hero_sprite.h"
#include "game/player/pickups.h"
#include "game/player/skills.h"
#include "game/stage/gimmicks.h"
#include "tests/game_flow/game_fixture.h"
#include "tests/game_screens/draw_recorder.h"

namespace {

using game_test::GameFlow;

// The game over's choice pulses on its own count: up to 40, where a frame shows no highlight and the count starts
// again, so one round takes 41 frames (two frames without highlight in a row: the count's 40 and its 0).
TEST_F(GameFlow, GameOverHighlightRestartsAfterAFrameWithoutIt) {
  exit_fade = 255;
  screen_cursor[0] = 0;
  frame_counter = 0;
  std::vector<int> draws;
  screen_test::StartRecording();
  for (int frame = 0; frame < 84; ++frame) {
    screen_test::ClearFrameRecord();
    game_over_screen(0);
    int n = 0;
    for (const screen_test::RecordedDraw& d : screen_test::CurrentFrameRecord().draws) {
      if (d.srcX == 486 && d.srcY == 395 && d.width == 155 && d.height == 38) ++n;
    }
    draws.push_back(n);
  }
  screen_test::StopRecording();
  EXPECT_EQ(exit_fade, 255) << "no input: still choosing";
  EXPECT_EQ(draws[1], 1);
  EXPECT_EQ(draws[20], 20);
  EXPECT_EQ(draws[39], 1);
  EXPECT_EQ(draws[40], 0) << "the count's 40";
  EXPECT_EQ(draws[41], 0) << "the count's 0";
  EXPECT_EQ(draws[42], 1);
  EXPECT_EQ(draws[61], 20);
  EXPECT_EQ(draws[81], 0);
  EXPECT_EQ(draws[82], 0);
  EXPECT_EQ(draws[83], 1);
}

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

// Entering stage 4's second area replaces the stage tile sheet (the gimmicks' pictures) with the area's own, loaded
// with the magenta key; the area's distant backdrop (background slot 9) stays.
TEST_F(GameFlow, StageFoursSecondAreaTakesItsOwnTileSheetAndKeepsItsBackdrop) {
  stage = 4;
  area = 1;
  hero = 0;
  for (const char* path : {"gsx/fld/04.png", "gsx/fld/04_2.png", "gsx/fld/04_bk.png"}) {
    game_test::WriteBytes(path, game_test::kTinyPng);
  }
  if (stage_background != -1) DeleteGraphic(stage_background, 0);
  stage_background = LoadGraphicFile("gsx/fld/04.png");
  if (background_slots[9] != -1) DeleteGraphic(background_slots[9], 0);
  background_slots[9] = LoadGraphicFile("gsx/fld/04_bk.png");
  const int backdrop = background_slots[9];
  ASSERT_NE(backdrop, -1);
  next_area_mode();
  ASSERT_EQ(area, 2);
  ASSERT_NE(stage_background, -1);
  EXPECT_EQ(screen_test::LoadedFiles().at(stage_background), "gsx/fld/04_2.png");
  EXPECT_EQ(background_slots[9], backdrop);
  EXPECT_EQ(screen_test::LoadedFiles().at(background_slots[9]), "gsx/fld/04_bk.png");
}

// Skill 7's casting pose lays a 128 x 128 cell of its overlay sheet (five columns, six rows) over the hero from pose
// count 31 to 59: row k for the k-th five-frame step after 30, the column counting on within the step.
TEST_F(GameFlow, SkillSevensOverlayCellsStayInTheirFiveColumns) {
  hero = 0;
  PlayerState = player_skill;
  skill_id = 7;
  hurt = 0;
  hurt_count = 0;
  max_hp = hp = 100;
  mx = 200;
  my = 200;
  struct Case {
    int count, src_x, src_y;
  };
  const Case cases[] = {{31, 128, 0}, {34, 512, 0}, {35, 0, 128},  {39, 512, 128},
                        {40, 0, 256}, {55, 0, 640}, {59, 512, 640}};
  screen_test::StartRecording();
  for (const Case& c : cases) {
    screen_test::ClearFrameRecord();
    skill_step = c.count;
    draw_hero_sprite();
    int found = 0;
    for (const screen_test::RecordedDraw& d : screen_test::CurrentFrameRecord().draws) {
      if (d.width != 128 || d.height != 128 || d.dstX != mx - 40 || d.dstY != my - 15) continue;
      ++found;
      EXPECT_EQ(d.srcX, c.src_x) << "count " << c.count;
      EXPECT_EQ(d.srcY, c.src_y) << "count " << c.count;
    }
    EXPECT_EQ(found, 1) << "count " << c.count;
  }
  screen_test::StopRecording();
  PlayerState = player_free;
  skill_id = skill_none;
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
  // The burst's explosion and pickups are not left to the tests that follow in this process.
  for (EffectRecord& e : effects) e = EffectRecord{};
  for (Pickup& p : pickups) p = Pickup{};
}

// The location select's help line (the text at 40, 445) in one frame of the given level and place.
std::string HubHelpLine(int level, int place) {
  screen_cursor[cursor_level] = level;
  screen_cursor[cursor_place] = place;
  screen_cursor[cursor_stage] = 0;
  frame_counter = 0;
  screen_test::ClearFrameRecord();
  location_select_screen(0);
  std::string line;
  int found = 0;
  for (const screen_test::RecordedText& t : screen_test::CurrentFrameRecord().texts) {
    if (t.x == 40 && t.y == 445) {
      line = t.text;
      ++found;
    }
  }
  EXPECT_EQ(found, 1) << "level " << level << " place " << place;
  return line;
}

// Only the stage list has its own help line: leaving the hub, the castle's line is shown under the fade as every
// other place's is, also when the stage list led there.
TEST_F(GameFlow, HubHelpLineIsTheStageListsOnlyInTheStageList) {
  game_mode = mode_location_select;
  stage_phase = 1;
  hero = 0;
  for (int& c : screen_cursor) c = 0;
  screen_test::StartRecording();
  std::vector<std::string> place_lines;
  for (int place = 0; place < place_count; ++place) place_lines.push_back(HubHelpLine(level_places, place));
  const std::string list_line = HubHelpLine(level_stages, place_castle);
  EXPECT_NE(list_line, place_lines[place_castle]);
  for (const int place : {static_cast<int>(place_castle), static_cast<int>(place_save)}) {
    EXPECT_EQ(HubHelpLine(level_leaving, place), place_lines[static_cast<std::size_t>(place)]) << "place " << place;
  }
  screen_test::StopRecording();
  for (int& c : screen_cursor) c = 0;
  game_mode = mode_title;
}

}  // namespace

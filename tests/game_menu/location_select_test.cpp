/*
 * Drives the hub's location select with whole game frames from the Hub fixture, which starts each
 * test at level 0, place 0, with stage_phase 1 and the player globals zeroed. screen_cursor[0]
 * holds the level: 0 for the places, 1 for the stage list and 3 while a leaving fade runs.
 * screen_cursor[1] holds the place and screen_cursor[5] the stage-list entry. Tests check cursor
 * wrapping and the press latch, the highlight counter, where each place and stage entry leads, and
 * the stage list's length. They also check the story overrides, the automatic save, cursor
 * clamping, and the help line and captions drawn.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/scene_state.h"
#include "game/common/stage_state.h"
#include "game/flow/location_select.h"
#include "game/flow/save_file.h"
#include "tests/game_menu/menu_fixture.h"

namespace menu_test {
namespace {

using LocationSelect = Hub;

TEST_F(LocationSelect, PlaceCursorWrapsAndMovesOncePerPress) {
  // Places run 0..5 and wrap both ways: left from 0 gives 5, and right from 5 gives 0.
  Press(pad_left);
  EXPECT_EQ(screen_cursor[1], 5);
  Press(pad_right);
  EXPECT_EQ(screen_cursor[1], 0);
  // Held right: one step, the latch holds the rest until the pad is released.
  for (int i = 0; i < 10; ++i) Frame(pad_right);
  EXPECT_EQ(screen_cursor[1], 1);
  Frame(0);
  Frame(pad_right);
  EXPECT_EQ(screen_cursor[1], 2);
}

TEST_F(LocationSelect, HighlightCountsUpAndDownBetweenOneAndTwentyOne) {
  int low = 100, high = -100;
  for (int i = 0; i < 120; ++i) {
    Frame(0);
    // The first 21 frames are skipped so only the running cycle is measured, which must span 0 to
    // 21.
    if (i >= 21) {
      low = std::min(low, frame_counter);
      high = std::max(high, frame_counter);
    }
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 21);
}

// Each place on the first level and the mode it leads to once the fade is over.
TEST_F(LocationSelect, PlacesLeadToTheirModes) {
  struct Case {
    int place;
    int mode;
  };
  // Places 0 and 3 are left out, since 0 opens the stage list and 3 the game menu, both tested
  // below.
  const Case cases[] = {{1, mode_cathedral}, {2, mode_shop}, {4, mode_save}, {5, mode_title}};
  for (const Case& c : cases) {
    game_mode = mode_location_select;
    screen_cursor[0] = 0;
    screen_cursor[1] = c.place;
    // Cleared so the press counts even if the previous case left the latch set.
    key_latch = 0;
    Press(kMain);
    EXPECT_EQ(screen_cursor[0], 3) << c.place;
    const int frames = RunUntilModeChanges();
    EXPECT_GT(frames, 70) << c.place;  // the fade runs 3 per frame up past 249
    EXPECT_EQ(game_mode, c.mode) << c.place;
    EXPECT_EQ(screen_cursor[0], 0) << c.place;
    // Leaving through a place writes no automatic save.
    EXPECT_FALSE(std::filesystem::exists("ssb.dat")) << c.place;
  }
}

TEST_F(LocationSelect, StatusOpensTheGameMenuAtOnce) {
  screen_cursor[1] = 3;
  Frame(kMain);
  // There is no fade: the menu is up in the same frame and the level stays 0.
  EXPECT_EQ(stage_phase, 2);
  EXPECT_EQ(game_mode, mode_location_select);
  EXPECT_EQ(screen_cursor[0], 0);
}

TEST_F(LocationSelect, JumpRefusesOnPlacesAndBacksOutOfTheStageList) {
  screen_cursor[1] = 2;
  // Jump on level 0 is ignored; on the stage list it goes back to level 0.
  Press(kJump);
  EXPECT_EQ(screen_cursor[0], 0);
  EXPECT_EQ(screen_cursor[1], 2);
  EXPECT_EQ(game_mode, mode_location_select);
  screen_cursor[1] = 0;
  Press(kMain);
  EXPECT_EQ(screen_cursor[0], 1);
  Press(kJump);
  EXPECT_EQ(screen_cursor[0], 0);
}

// The entries of the stage list by hero and cleared stages: counted by stepping left from entry 0.
TEST_F(LocationSelect, StageListGrowsWithStageFlags) {
  struct Case {
    int hero;
    int flags_through;  // stage flags 1..n set
    int entries;
  };
  // Hero 0 has 5 entries, and 6 once stage flag 5 is set. Hero 1 has 6, and 7 once flag 6 is set.
  // Flags below those, such as 1..4, add nothing.
  const Case cases[] = {{0, 0, 5}, {0, 4, 5}, {0, 5, 6}, {0, 6, 6}, {1, 0, 6}, {1, 5, 6}, {1, 6, 7}};
  for (const Case& c : cases) {
    hero = c.hero;
    for (int s = 1; s <= 10; ++s) stage_flags[s] = s <= c.flags_through ? 1 : 0;
    EXPECT_EQ(offered_stage_entries(), c.entries) << c.hero << " " << c.flags_through;
    screen_cursor[0] = 1;
    screen_cursor[5] = 0;
    // Left from entry 0 wraps to the last entry, so the cursor must land on entries - 1; right
    // then wraps back to 0.
    Press(pad_left);
    EXPECT_EQ(screen_cursor[5], c.entries - 1) << c.hero << " " << c.flags_through;
    Press(pad_right);
    EXPECT_EQ(screen_cursor[5], 0);
  }
}

// Picks stage-list entry `entry` and runs the leaving fade to its end.
void ChooseStage(int entry) {
  screen_cursor[0] = 1;
  screen_cursor[5] = entry;
  // ChooseStage only presses MAIN on the stage list. Callers run the fade with RunUntilModeChanges
  // when they need its end.
  key_latch = 0;
  Press(kMain);
}

TEST_F(LocationSelect, StageEntriesSetStageAndStartPlay) {
  struct Case {
    int hero;
    int entry;
    int stage;
    int mode;
  };
  // With every stage flag set, hero 0's entries 0, 2 and 4 lead to stages 1, 3 and 5, and entry 5
  // leads to stage 7 in the event scene mode. Hero 1's entries 5 and 6 lead to stages 6 and 8. The
  // stage, area 1 and PlayerState 0 are set at the press, while the mode changes only after the
  // fade.
  const Case cases[] = {{0, 0, 1, mode_stage_play},  {0, 2, 3, mode_stage_play}, {0, 4, 5, mode_stage_play},
                        {0, 5, 7, mode_event_scene}, {1, 5, 6, mode_stage_play}, {1, 6, 8, mode_stage_play}};
  for (const Case& c : cases) {
    game_mode = mode_location_select;
    hero = c.hero;
    for (int s = 1; s <= 10; ++s) stage_flags[s] = 1;
    event_flags[0] = 1;
    area3_right_limit = 0;
    ChooseStage(c.entry);
    EXPECT_EQ(stage, c.stage) << c.entry;
    EXPECT_EQ(area, 1) << c.entry;
    EXPECT_EQ(PlayerState, 0) << c.entry;
    EXPECT_GT(RunUntilModeChanges(), 0);
    EXPECT_EQ(game_mode, c.mode) << c.entry;
    EXPECT_EQ(screen_cursor[0], 0);
    // area3_right_limit is set to 640 for stage 1 and otherwise left at the 0 written before.
    EXPECT_EQ(area3_right_limit, c.stage == 1 ? 640 : 0);
  }
}

TEST_F(LocationSelect, TwoStoryFlagsBringTheFinalBossWhateverTheChoice) {
  // With story flags 1 and 4 both set, entry 2 still lands on stage 9, area 3. After the fade,
  // play starts with PlayerState 22, story_event 15 and mx 100.
  story_flags[1] = story_flags[4] = 1;
  ChooseStage(2);
  EXPECT_EQ(stage, 9);
  EXPECT_EQ(area, 3);
  ASSERT_GT(RunUntilModeChanges(), 0);
  EXPECT_EQ(game_mode, mode_stage_play);
  EXPECT_EQ(PlayerState, 22);
  EXPECT_EQ(story_event, 15);
  EXPECT_EQ(mx, 100);

  // Once event flag 3 is set (the boss was met), or with a single story flag, the choice holds.
  game_mode = mode_location_select;
  // The previous choice left for stage play, so the mode was put back before this second choice.
  // Event flag 3 lifts the override, so entry 2 gives stage 3. With only story flag 1 set, entry 1
  // gives stage 2.
  event_flags[3] = 1;
  ChooseStage(2);
  EXPECT_EQ(stage, 3);
  event_flags[3] = 0;
  story_flags[4] = 0;
  ChooseStage(1);
  EXPECT_EQ(stage, 2);
}

TEST_F(LocationSelect, HeroOnesFirstStageOpensWithAStoryScene) {
  hero = 1;
  story_event = 7;
  // Hero 1's entry 0 sets PlayerState 22, clears story_event from 7 to 0 and sets event flag 0.
  // Entry 1 leaves PlayerState at 0 and story_event at 7.
  ChooseStage(0);
  EXPECT_EQ(PlayerState, 22);
  EXPECT_EQ(story_event, 0);
  EXPECT_EQ(event_flags[0], 1);
  screen_cursor[0] = 0;
  story_event = 7;
  ChooseStage(1);
  EXPECT_EQ(PlayerState, 0);
  EXPECT_EQ(story_event, 7);
  // Hero 0 never gets it.
  hero = 0;
  event_flags[0] = 0;
  ChooseStage(0);
  EXPECT_EQ(PlayerState, 0);
  EXPECT_EQ(event_flags[0], 0);
}

TEST_F(LocationSelect, ChoosingAStageWritesTheAutomaticSaveOfTheHubState) {
  hero = 1;
  skill_sel_1 = skill_none;
  money = 1234;
  event_flags[0] = 1;
  ChooseStage(3);
  EXPECT_FALSE(std::filesystem::exists("ssb.dat"));  // not before the fade ends
  ASSERT_GT(RunUntilModeChanges(), 0);
  const auto bytes = game_test::ReadBytes("ssb.dat");
  // The file holds exactly one record of save_record_size bytes.
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(save_record_size));
  // The written record reads back as valid with the hub's values.
  money = 0;
  hero = 0;
  // take_save_record must return 1 and put back money 1234 and hero 1, both zeroed just before, so
  // these values can only come from the file. No sst.dat is written.
  ASSERT_EQ(take_save_record(bytes.data(), bytes.size()), 1);
  EXPECT_EQ(money, 1234);
  EXPECT_EQ(hero, 1);
  EXPECT_FALSE(std::filesystem::exists("sst.dat"));
}

TEST_F(LocationSelect, CursorsOutOfRangeAreBroughtBack) {
  // A single frame resets place 9 and entry -3 to 0.
  screen_cursor[1] = 9;
  screen_cursor[5] = -3;
  Frame(0);
  EXPECT_EQ(screen_cursor[1], 0);
  EXPECT_EQ(screen_cursor[5], 0);
  hero = 0;
  screen_cursor[0] = 1;
  screen_cursor[5] = 6;  // never offered to hero 0
  Frame(0);
  EXPECT_EQ(screen_cursor[5], 0);
}

TEST_F(LocationSelect, HelpLineFadesOutWhenLeaving) {
  ClearBack();
  Frame(0);
  // At rest, more than 20 white pixels must show in the help band.
  EXPECT_GT(WhiteHelpPixels(), 20);
  screen_cursor[1] = 5;
  Press(kMain);
  // Place 5 leads to the title. After 78 frames the fade is still running, so the mode has not
  // changed, yet the help line must already be gone.
  for (int i = 0; i < 78; ++i) Frame(0);
  ASSERT_EQ(game_mode, mode_location_select);
  EXPECT_EQ(WhiteHelpPixels(), 0);
}

// Every place caption fills its four text lines (the fourth at y 265) in the caption colour.
TEST_F(LocationSelect, EveryCaptionShowsFourTextLines) {
  // Counts pixels of the caption colour in a 15-row band at x 40..269 starting at `top`.
  auto caption_pixels = [](int top) {
    constexpr std::uint32_t colour = 0x362E2B;  // (54, 46, 43) on the 32-bit back screen
    int lit = 0;
    for (int y = top; y < top + 15; ++y) {
      for (int x = 40; x < 270; ++x) lit += Pixel(x, y) == colour ? 1 : 0;
    }
    return lit;
  };
  for (int h = 0; h < 2; ++h) {
    hero = h;
    // Stage flags 1..6 give hero 0 six entries (0..5) and hero 1 seven, which is why entry 6 is
    // skipped for hero 0.
    for (int s = 1; s <= 6; ++s) stage_flags[s] = 1;
    struct Case {
      int level, place, entry;
    };
    const Case cases[] = {{0, 1, 0}, {0, 2, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 2},
                          {1, 0, 3}, {1, 0, 4}, {1, 0, 5}, {1, 0, 6}};
    for (const Case& c : cases) {
      if (h == 0 && c.entry == 6) continue;
      screen_cursor[0] = c.level;
      screen_cursor[1] = c.place;
      screen_cursor[5] = c.entry;
      ClearBack();
      Frame(0);
      // Lines start at y 220, 235, 250 and 265, and each needs more than 10 lit pixels.
      for (int line = 0; line < 4; ++line) {
        EXPECT_GT(caption_pixels(220 + 15 * line), 10)
            << "hero " << h << " level " << c.level << " place " << c.place << " entry " << c.entry << " line " << line;
      }
    }
  }
}

}  // namespace
}  // namespace menu_test

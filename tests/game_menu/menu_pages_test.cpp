/*
 * Checks the game menu's item page (page 2) and status page (page 3) with MenuFrame and MenuPress.
 * ItemPage opens the item command from column 1, row 3 in stage play on stage 2 and waits for
 * phase 1. There each column uses the item whose count sits at that index of item_count. Tests
 * cover heals and their caps, refusals, the warp back to the hub, the back icon and the random
 * roll. StatusPage checks the title chosen from the kill counts for each hero, and that the page
 * returns to its command.
 */
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/flow/game_menu.h"
#include "tests/game_menu/menu_fixture.h"

namespace menu_test {
namespace {

class ItemPage : public Hub {
 protected:
  void SetUp() override {
    Hub::SetUp();
    game_mode = mode_stage_play;
    stage_phase = 2;
    screen_phase = 1;
    stage = 2;
    // HP 100 of 120 and SP 10 of 80 leave room to see each heal capped.
    max_hp = 120;
    max_sp = 80;
    hp = 100;
    sp = 10;
    walk_speed = 3;
    game_menu_page = 0;
    menu_counter_a = 1;
    menu_counter_b = 3;
    MenuPress(kMain);
    EXPECT_TRUE(RunToPhase(2, 1));
  }
  static void UseColumn(int column) {
    menu_counter_a = column;
    MenuPress(kMain);
  }
};

TEST_F(ItemPage, HealsAreCappedAndCountsDrop) {
  item_count[0] = 2;
  UseColumn(0);
  // Column 0 raises HP from 100 to the cap of 120 and spends one of two items. Phase 3 runs before
  // the page returns to phase 1.
  EXPECT_EQ(hp, 120);
  EXPECT_EQ(item_count[0], 1);
  EXPECT_EQ(menu_phase, 3);
  ASSERT_TRUE(RunToPhase(2, 1));
  item_count[1] = 1;
  UseColumn(1);
  // Column 1 raises SP from 10 to 45.
  EXPECT_EQ(sp, 45);
  ASSERT_TRUE(RunToPhase(2, 1));
  hp = sp = 1;
  item_count[3] = 1;
  UseColumn(3);
  // Column 3 fills both HP and SP from 1 to their maxima.
  EXPECT_EQ(hp, 120);
  EXPECT_EQ(sp, 80);
}

TEST_F(ItemPage, RefusalsChangeNothing) {
  struct Case {
    int column;
    int count;
    int mode;
    int story_flag;  // cleared flag of the current stage
  };
  // Empty columns 0 and 4 are refused. Column 2 is refused while the current stage is uncleared
  // and, even when cleared, outside stage play. Column 0 with items left is refused outside stage
  // play.
  const Case cases[] = {{0, 0, mode_stage_play, 0},
                        {4, 0, mode_stage_play, 0},
                        {2, 3, mode_stage_play, 0},
                        {0, 3, mode_location_select, 0},
                        {2, 3, mode_location_select, 1}};
  for (const Case& c : cases) {
    game_mode = c.mode;
    item_count[c.column] = static_cast<std::uint16_t>(c.count);
    // Stage 2 reads story flag 1.
    story_flags[stage - 1] = static_cast<std::uint8_t>(c.story_flag);
    hp = 10;
    UseColumn(c.column);
    EXPECT_EQ(item_count[c.column], c.count) << c.column << " " << c.mode;
    EXPECT_EQ(hp, 10) << c.column;
    EXPECT_EQ(menu_phase, 1) << c.column;
    EXPECT_EQ(game_mode, c.mode);
  }
  // A damaged count below zero reads as none.
  game_mode = mode_stage_play;
  item_count[0] = 0xFFFF;
  UseColumn(0);
  EXPECT_EQ(item_count[0], 0xFFFF);
}

TEST_F(ItemPage, WarpFromAClearedStageLeavesForTheHub) {
  item_count[2] = 1;
  story_flags[stage - 1] = 1;
  PlayerState = 5;
  UseColumn(2);
  // The warp spends its item and starts phase 4, the leaving fade.
  EXPECT_EQ(item_count[2], 0);
  EXPECT_EQ(menu_phase, 4);
  int frames = 0;
  while (game_mode == mode_stage_play && frames < 500) {
    MenuFrame(0);
    ++frames;
  }
  EXPECT_EQ(frames, 126);  // alpha 0 up by 2 to 254, the first step in the press's release frame
  EXPECT_EQ(game_mode, mode_location_select);
  EXPECT_EQ(stage_phase, 1);
  EXPECT_EQ(game_menu_page, 0);
  EXPECT_EQ(PlayerState, 0);
  EXPECT_EQ(menu_counter_a, 0);
  EXPECT_EQ(menu_counter_b, 0);
}

TEST_F(ItemPage, BackIconReturnsToTheItemsCommand) {
  menu_counter_a = 0;
  MenuPress(pad_left);
  EXPECT_EQ(menu_counter_a, 5);
  MenuPress(pad_right);
  EXPECT_EQ(menu_counter_a, 0);
  menu_counter_a = 5;
  MenuPress(kMain);
  EXPECT_EQ(menu_phase, 2);
  ASSERT_TRUE(RunToPhase(0, 0));
  // Leaving through the back icon puts the cursor on the item command, column 1, row 3.
  EXPECT_EQ(menu_counter_a, 1);
  EXPECT_EQ(menu_counter_b, 3);
}

TEST_F(ItemPage, RollGivesEveryKindAndItsOutcome) {
  std::set<int> seen;
  // Stops once all nine kinds have been seen. The cap of 400 tries keeps the loop finite, and a
  // kind never rolled fails the final check.
  for (int n = 0; n < 400 && seen.size() < 9; ++n) {
    item_count[4] = 1;
    hp = 60;
    sp = 40;
    walk_speed = 3;
    // Reset on every try so the values checked below come from this roll alone.
    Mimic_c = 0;
    std::memset(buff_flags, 0, sizeof buff_flags);
    hero = n % 2;
    UseColumn(4);  // the roll runs in the frame after the press
    ASSERT_EQ(menu_phase, 7);
    const int kind = buff_kind;
    ASSERT_GE(kind, 1);
    ASSERT_LE(kind, 9);
    seen.insert(kind);
    // Kinds 5..9 change stats at once: 5 fills HP to 120, 6 empties SP, 7 adds 1 to walk_speed and
    // sets buff flags that depend on the hero, 8 leaves walk_speed at 3, and 9 drops HP to 5.
    // Kinds 1..4 set Mimic_c between 500 and 2000.
    switch (kind) {
      case 5: EXPECT_EQ(hp, 120); break;
      case 6: EXPECT_EQ(sp, 0); break;
      case 7:
        EXPECT_EQ(walk_speed, 4);
        EXPECT_EQ(buff_flags[1], 1);
        EXPECT_EQ(buff_flags[hero == 0 ? 0 : 3], 1);
        EXPECT_EQ(buff_flags[buff_spirit], hero == 1 ? 1 : 0);
        break;
      case 8: EXPECT_EQ(walk_speed, 3); break;
      case 9: EXPECT_EQ(hp, 5); break;
      default:
        EXPECT_GE(Mimic_c, 500);
        EXPECT_LE(Mimic_c, 2000);
        break;
    }
    MenuPress(kMain);
    EXPECT_EQ(menu_phase, 8);
    ASSERT_TRUE(RunToPhase(2, 1));
    // After the result is closed, kinds 1..4 stay in buff_kind, while 5..9 clear it to 0.
    EXPECT_EQ(buff_kind, kind >= 5 ? 0 : kind);
  }
  EXPECT_EQ(seen.size(), 9u);
}

class StatusPage : public Hub {};

TEST_F(StatusPage, HeroZeroTitleByKillDifference) {
  // Each pair is kill_2 - kill_1 and the expected title. 500 and more gives 1, 250..499 gives 2,
  // 100..249 gives 3, 30..99 gives 4 and -30..29 gives 5. -100..-31 gives 6, -250..-101 gives 7,
  // -499..-251 gives 8, and -500 and below gives 9.
  const int cases[][2] = {{500, 1}, {499, 2}, {250, 2},  {249, 3},  {100, 3},  {99, 4},   {30, 4},   {29, 5},  {0, 5},
                          {-30, 5}, {-31, 6}, {-100, 6}, {-101, 7}, {-250, 7}, {-251, 8}, {-499, 8}, {-500, 9}};
  hero = 0;
  for (const auto& c : cases) {
    kill_1 = 1000;
    kill_2 = 1000 + c[0];
    EXPECT_EQ(status_title(), c[1]) << c[0];
    // Each hero 0 title text is 22 bytes long.
    EXPECT_EQ(std::strlen(status_title_text()), 22u) << c[0];
  }
}

TEST_F(StatusPage, HeroOneTitleByLeadingSword) {
  struct Case {
    int k1, k2, k3, k4, title;
  };
  // Each case is kills 1..4 and the title. No kills or four equal counts give 4, and a tie for the
  // top such as 300 and 300 gives 6. kill_4 alone gives 16 at 149 and 15 at 150. kill_1 at 600
  // gives 1, kill_4 at 500 gives 13 and kill_3 at 499 gives 10. Hero 1 texts are 24 bytes long.
  const Case cases[] = {{0, 0, 0, 0, 4},    {50, 50, 50, 50, 4}, {10, 300, 300, 0, 6},
                        {0, 0, 0, 149, 16}, {0, 0, 0, 150, 15},  {0, 0, 100, 99, 11},
                        {600, 0, 0, 0, 1},  {0, 0, 0, 500, 13},  {0, 0, 499, 0, 10}};
  hero = 1;
  for (const Case& c : cases) {
    kill_1 = c.k1;
    kill_2 = c.k2;
    kill_3 = c.k3;
    kill_4 = c.k4;
    EXPECT_EQ(status_title(), c.title) << c.k1 << " " << c.k2 << " " << c.k3 << " " << c.k4;
    EXPECT_EQ(std::strlen(status_title_text()), 24u);
  }
}

TEST_F(StatusPage, OpensAndReturnsToTheStatusCommand) {
  stage_phase = 2;
  screen_phase = 1;
  game_menu_page = 0;
  menu_counter_a = 1;
  menu_counter_b = 2;
  // Column 1, row 2 opens page 3.
  MenuPress(kMain);
  EXPECT_EQ(game_menu_page, 3);
  MenuPress(kMain);  // fading in: no action yet
  ASSERT_TRUE(RunToPhase(3, 1));
  MenuPress(kMain);
  EXPECT_EQ(menu_phase, 2);
  ASSERT_TRUE(RunToPhase(0, 0));
  EXPECT_EQ(menu_counter_a, 1);
  EXPECT_EQ(menu_counter_b, 2);
}

}  // namespace
}  // namespace menu_test

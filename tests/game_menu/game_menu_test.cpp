/*
 * Drives the in-game menu one frame at a time through MenuFrame and MenuPress on top of the hub
 * fixture, with the globals set as in stage play with the menu up. It checks cursor moves, the
 * press latch, assignments on the top page, pages opening and closing back to their command, the
 * HP bar's pixels and the item text table. Every test first gets one empty frame, so it starts on
 * page 0 with the cursor at column 0, row 0 and phase 0. Tests then write hero, learned, ownership
 * or cursor globals directly before pressing.
 */
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/flow/game_menu.h"
#include "game/flow/item_texts.h"
#include "tests/game_menu/menu_fixture.h"

namespace menu_test {
namespace {

class GameMenu : public Hub {
 protected:
  void SetUp() override {
    Hub::SetUp();
    game_mode = mode_stage_play;
    stage_phase = 2;
    screen_phase = 0;
    menu_counter_a = menu_counter_b = 0;
    menu_phase = menu_anim = 0;
    skill_sel_0 = skill_sel_1 = skill_none;
    accessory = accessory_none;
    max_hp = max_sp = 100;
    hp = sp = 50;
    stage = 1;
    MenuFrame(0);  // the first frame resets page, cursor and phase
  }
  // Writes the column into menu_counter_a and the row into menu_counter_b, so a test can start
  // from any cell without stepping the pad there.
  static void Cursor(int column, int row) {
    menu_counter_a = column;
    menu_counter_b = row;
  }
};

TEST_F(GameMenu, FirstFrameResetsPageCursorAndPhase) {
  game_menu_page = 3;
  Cursor(1, 4);
  menu_phase = 2;
  screen_phase = 0;
  // With screen_phase 0 the frame resets page, cursor and phase, and moves screen_phase on to 1.
  MenuFrame(0);
  EXPECT_EQ(screen_phase, 1);
  EXPECT_EQ(game_menu_page, 0);
  EXPECT_EQ(menu_counter_a, 0);
  EXPECT_EQ(menu_counter_b, 0);
  EXPECT_EQ(menu_phase, 0);
  // Pages beyond 4 run nothing.
  game_menu_page = 5;
  Cursor(0, 3);
  MenuPress(pad_down);
  EXPECT_EQ(menu_counter_b, 3);
}

TEST_F(GameMenu, TopPageCursorMoves) {
  struct Case {
    int hero, column, row, pad, to_column, to_row;
  };
  // Each case is hero, start column and row, pad, expected column and row. Column 0 has rows 0..7
  // and wraps; column 1 has rows 0..4 and stops at both ends. Right from column 0 maps rows 0, 2,
  // 3, 6, 7 to 0, 1, 2, 3, 4. Left from column 1 maps rows 2, 3, 4 to 3, 5, 7 for hero 0 but to 2,
  // 3, 3 for hero 1.
  const Case cases[] = {
      {0, 0, 0, pad_up, 0, 7},    {0, 0, 7, pad_down, 0, 0},  {0, 0, 3, pad_left, 0, 3},  {0, 1, 0, pad_up, 1, 0},
      {0, 1, 4, pad_down, 1, 4},  {0, 1, 2, pad_right, 1, 2}, {0, 0, 0, pad_right, 1, 0}, {0, 0, 2, pad_right, 1, 1},
      {0, 0, 3, pad_right, 1, 2}, {0, 0, 6, pad_right, 1, 3}, {0, 0, 7, pad_right, 1, 4}, {0, 1, 2, pad_left, 0, 3},
      {0, 1, 3, pad_left, 0, 5},  {0, 1, 4, pad_left, 0, 7},  {1, 1, 2, pad_left, 0, 2},  {1, 1, 3, pad_left, 0, 3},
      {1, 1, 4, pad_left, 0, 3},  {1, 1, 1, pad_left, 0, 1},
  };
  for (const Case& c : cases) {
    hero = c.hero;
    Cursor(c.column, c.row);
    MenuPress(c.pad);
    EXPECT_EQ(menu_counter_a, c.to_column) << c.hero << " " << c.column << " " << c.row << " " << c.pad;
    EXPECT_EQ(menu_counter_b, c.to_row) << c.hero << " " << c.column << " " << c.row << " " << c.pad;
  }
}

TEST_F(GameMenu, HeldKeysActOnceUntilEverythingIsReleased) {
  // Ten frames with down held move the cursor one row, because the latch set by the first frame
  // holds until every key is up.
  for (int i = 0; i < 10; ++i) MenuFrame(pad_down);
  EXPECT_EQ(menu_counter_b, 1);
  // Switching to another key while one is held does not act either.
  MenuFrame(pad_down | pad_right);
  EXPECT_EQ(menu_counter_a, 0);
  MenuFrame(0);
  MenuFrame(pad_down);
  EXPECT_EQ(menu_counter_b, 2);
  // The glow counter restarts on a press and runs 0..40.
  EXPECT_EQ(frame_counter, 0);
  int high = 0;
  // A hundred empty frames give the counter time to reach its top, which must be 40.
  for (int i = 0; i < 100; ++i) {
    MenuFrame(0);
    high = std::max(high, frame_counter);
  }
  EXPECT_EQ(high, 40);
}

TEST_F(GameMenu, SkillAssignmentTogglesAndRefusesWhatCannotBeAssigned) {
  // For hero 0, MAIN on column 0, row r assigns skill r to skill_sel_0 when learned[0][r] is set,
  // and a second MAIN on the same row clears it to skill_none.
  learned[0][2] = 1;
  Cursor(0, 2);
  MenuPress(kMain);
  EXPECT_EQ(skill_sel_0, 2);
  MenuPress(kMain);
  EXPECT_EQ(skill_sel_0, skill_none);
  Cursor(0, 3);  // not learned
  MenuPress(kMain);
  EXPECT_EQ(skill_sel_0, skill_none);

  hero = 1;
  learned[1][1] = learned[1][5] = 1;
  Cursor(0, 1);
  MenuPress(kMain);
  // For hero 1 the same row 1 puts 9 into skill_sel_1.
  EXPECT_EQ(skill_sel_1, 9);
  Cursor(0, 5);  // a sword art is cast by input, never assigned
  MenuPress(kMain);
  EXPECT_EQ(skill_sel_1, 9);
  Cursor(0, 1);
  MenuPress(kMain);
  EXPECT_EQ(skill_sel_1, skill_none);
}

TEST_F(GameMenu, MainAttackCommandFlipsOnlyWhileTheHeroIsFree) {
  Cursor(1, 0);
  // Column 1, row 0 flips main_form between 0 and 1 for hero 0, and with PlayerState 22 the flip
  // is refused.
  MenuPress(kMain);
  EXPECT_EQ(main_form, 1);
  MenuPress(kMain);
  EXPECT_EQ(main_form, 0);
  PlayerState = 22;
  MenuPress(kMain);
  EXPECT_EQ(main_form, 0);
  // For hero 1 the same cell opens page 4 instead, and only once PlayerState is back to 0.
  hero = 1;
  MenuPress(kMain);
  EXPECT_EQ(game_menu_page, 0);
  PlayerState = 0;
  MenuPress(kMain);
  EXPECT_EQ(game_menu_page, 4);
}

TEST_F(GameMenu, CommandsOpenTheirPagesAndCloseReturnsToTheOpener) {
  struct Case {
    int row, page, column_after, row_after;
  };
  // Each case is a row in column 1, the page it opens and the cursor after. Row 1 opens page 1 and
  // row 3 opens page 2, both at column 0, row 0. Row 2 opens page 3 and keeps the cursor at column
  // 1, row 2. Every command opens with menu_anim left at 77.
  const Case cases[] = {{1, 1, 0, 0}, {2, 3, 1, 2}, {3, 2, 0, 0}};
  for (const Case& c : cases) {
    game_menu_page = 0;
    Cursor(1, c.row);
    menu_anim = 77;
    MenuPress(kMain);
    EXPECT_EQ(game_menu_page, c.page) << c.row;
    EXPECT_EQ(menu_counter_a, c.column_after) << c.row;
    EXPECT_EQ(menu_counter_b, c.row_after) << c.row;
  }
  game_menu_page = 0;
  // Row 4 closes the menu: stage_phase drops to 1, and page and cursor return to 0.
  Cursor(1, 4);
  MenuPress(kMain);
  EXPECT_EQ(stage_phase, 1);
  EXPECT_EQ(game_menu_page, 0);
  EXPECT_EQ(menu_counter_a, 0);
  EXPECT_EQ(menu_counter_b, 0);
}

TEST_F(GameMenu, OpenedFromTheLocationSelectAndClosedBackToIt) {
  game_mode = mode_location_select;
  stage_phase = 1;
  screen_cursor[0] = 0;
  screen_cursor[1] = 3;
  // Here Press runs the game's whole frame. MAIN on place 3 of level 0 moves stage_phase to 2,
  // after which the same frames drive the menu.
  Press(kMain);
  ASSERT_EQ(stage_phase, 2);
  Press(pad_right);  // the menu has the frame now
  EXPECT_EQ(menu_counter_a, 1);
  // Four downs from row 0 of column 1 stop on row 4, the close command, since that column does not
  // wrap.
  for (int i = 0; i < 3; ++i) Press(pad_down);
  Press(pad_down);
  EXPECT_EQ(menu_counter_b, 4);
  Press(kMain);
  EXPECT_EQ(stage_phase, 1);
  EXPECT_EQ(game_mode, mode_location_select);
  Press(pad_right);
  EXPECT_EQ(screen_cursor[1], 4);  // the hub has the frame again
}

// Opened from the status entry, the menu also closes on PAUSE (the D key by default), from any page, as it does in a
// stage; a held PAUSE does nothing more.
TEST_F(GameMenu, PauseClosesTheMenuOpenedFromStatusAsInAStage) {
  constexpr int kPause = Button(6);
  game_mode = mode_location_select;
  stage_phase = 1;
  screen_cursor[0] = 0;
  screen_cursor[1] = 3;
  Press(kMain);
  ASSERT_EQ(stage_phase, 2);
  Press(pad_right);
  Press(pad_down);
  Press(kMain);  // the accessory page
  // The menu stands on page 1 when PAUSE is held, yet it closes straight to page 0 with the cursor
  // reset.
  ASSERT_EQ(game_menu_page, 1);
  for (int i = 0; i < 5; ++i) Frame(kPause);
  EXPECT_EQ(stage_phase, 1);
  EXPECT_EQ(game_menu_page, 0);
  EXPECT_EQ(menu_counter_a, 0);
  EXPECT_EQ(menu_counter_b, 0);
  EXPECT_EQ(game_mode, mode_location_select);
  // An empty frame releases the latch left by PAUSE, so the next press reaches the hub.
  Frame(0);
  Press(pad_right);
  EXPECT_EQ(screen_cursor[1], 4);  // the hub has the frame again
}

TEST_F(GameMenu, AccessoryPageEquipsOwnedSlotsAndReturns) {
  accessory_owned[2] = 1;
  accessory_owned[7] = 1;
  // Column 1, row 1 opens page 1. RunToPhase waits out its opening until phase 2, where the slots
  // take presses.
  Cursor(1, 1);
  MenuPress(kMain);
  ASSERT_TRUE(RunToPhase(1, 2));
  // For hero 0 a slot's accessory is the column plus five times the row: (2,0) is 2, (3,0) is 3
  // and (2,1) is 7. MAIN on the equipped slot again clears it to accessory_none.
  Cursor(2, 0);
  MenuPress(kMain);
  EXPECT_EQ(accessory, 2);
  MenuPress(kMain);
  EXPECT_EQ(accessory, accessory_none);
  Cursor(3, 0);  // not owned
  MenuPress(kMain);
  EXPECT_EQ(accessory, accessory_none);
  Cursor(2, 1);  // hero 0's own row: accessory 7
  MenuPress(kMain);
  EXPECT_EQ(accessory, 7);
  hero = 1;  // hero 1's own row is 10..14, not owned
  MenuPress(kMain);
  EXPECT_EQ(accessory, 7);
  hero = 0;
  // Moves: columns wrap, rows wrap over the back button, left/right on it stay.
  Cursor(0, 0);
  // From column 0, left wraps to column 4. Up from row 0 wraps to row 2, the back button, where
  // right stays on column 4.
  MenuPress(pad_left);
  EXPECT_EQ(menu_counter_a, 4);
  MenuPress(pad_up);
  EXPECT_EQ(menu_counter_b, 2);
  MenuPress(pad_right);
  EXPECT_EQ(menu_counter_a, 4);
  MenuPress(kMain);
  // MAIN on the back button starts phase 3. The page then closes to page 0 with the cursor on its
  // command, column 1, row 1.
  EXPECT_EQ(menu_phase, 3);
  ASSERT_TRUE(RunToPhase(0, 0));
  EXPECT_EQ(menu_counter_a, 1);
  EXPECT_EQ(menu_counter_b, 1);
}

TEST_F(GameMenu, SwordPageChoosesAnOwnedSword) {
  hero = 1;
  sword_owned[0] = sword_owned[2] = 1;
  // For hero 1, column 1, row 0 opens the sword page, page 4.
  Cursor(1, 0);
  MenuPress(kMain);
  ASSERT_TRUE(RunToPhase(4, 2));
  // Rows run 0..3 and wrap: down from 0 gives 1, and up twice from 1 gives 0, then 3. A press on
  // row 1, whose sword is not owned, keeps phase 2. On owned row 2 the press sets weapon to 2, and
  // the page closes back to column 1, row 0.
  MenuPress(pad_down);
  EXPECT_EQ(menu_counter_b, 1);
  MenuPress(kMain);  // not owned
  EXPECT_EQ(menu_phase, 2);
  MenuPress(pad_up);
  MenuPress(pad_up);
  EXPECT_EQ(menu_counter_b, 3);
  MenuPress(pad_up);
  MenuPress(kMain);
  EXPECT_EQ(weapon, 2);
  ASSERT_TRUE(RunToPhase(0, 0));
  EXPECT_EQ(menu_counter_a, 1);
  EXPECT_EQ(menu_counter_b, 0);
}

TEST_F(GameMenu, HpBarIsDrawnOnePixelPerPoint) {
  ClearBack();
  hp = 50;
  max_hp = 100;
  MenuFrame(0);
  // Masks to the low 24 bits so expected colours compare with Pixel's readings.
  auto rgb = [](int r, int g, int b) { return static_cast<std::uint32_t>(MakeColorValue(r, g, b)) & 0xFFFFFF; };
  // With 50 of 100 HP, the rows at y 21 and 30 take the bar's edge colour. At y 25 the bar is
  // white through x 480 and dark grey at 490 and 530, and nothing is drawn at x 540.
  EXPECT_EQ(Pixel(440, 21), rgb(76, 176, 128));
  EXPECT_EQ(Pixel(440, 25), rgb(255, 255, 255));
  EXPECT_EQ(Pixel(440, 30), rgb(76, 176, 128));
  EXPECT_EQ(Pixel(480, 25), rgb(255, 255, 255));
  EXPECT_EQ(Pixel(490, 25), rgb(40, 40, 40));
  EXPECT_EQ(Pixel(530, 25), rgb(40, 40, 40));
  EXPECT_EQ(Pixel(540, 25), 0u);
  EXPECT_EQ(Pixel(440, 36), rgb(88, 168, 203));
}

TEST_F(GameMenu, TextTableNamesItemsForCaptions) {
  // menu_item_name answers for rows 0..menu_text_rows - 1 and returns nullptr for -1 and for
  // menu_text_rows.
  EXPECT_NE(menu_item_name(0), nullptr);
  EXPECT_NE(menu_item_name(menu_text_rows - 1), nullptr);
  EXPECT_EQ(menu_item_name(menu_text_rows), nullptr);
  EXPECT_EQ(menu_item_name(-1), nullptr);
  // menu_text is indexed by row, then column; column 2 of these skill rows is checked byte for
  // byte.
  EXPECT_STREQ(menu_text[menu_row_skill + 8 + 6][2], "ﾀﾞｯｼｭ中攻撃");
  EXPECT_STREQ(menu_text[menu_row_skill + 8 + 2][2], "100");
}

}  // namespace
}  // namespace menu_test

// The shop: entry and walk in, the command menu and the list driven by pad words, purchases and what they change in
// the player's block, prices and limits per hero, the talks with their once-only gifts, and leaving.
#include <set>

#include "engine/core/public_api.h"
#include "engine/graphics/screen_buffer.h"
#include "game/common/frame_state.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/scene_state.h"
#include "game/flow/captions.h"
#include "game/flow/shop_screen.h"
#include "tests/game_shop/shop_fixture.h"

namespace shop_test {
namespace {

TEST_F(ShopTest, EntryFadesThenWalksInFromTheLeftToTheGreeting) {
  hero = 0;
  game_mode = mode_shop;
  frame_counter = 255;
  Frame(0);
  // One entry frame takes frame_counter from 255 to 252 while the phase stays at 0.
  EXPECT_EQ(frame_counter, 252);
  EXPECT_EQ(screen_phase, 0);
  ASSERT_TRUE(RunUntil(0, [] { return screen_phase == 1; }));
  // Phase 1 starts the hero off screen at x -100, y 320.
  EXPECT_EQ(mx, -100);
  EXPECT_EQ(my, 320);
  int frames = 0;
  while (screen_phase == 1 && frames < 1000) Frame(0), ++frames;
  EXPECT_EQ(frames, 142) << "+3 per frame from -100 while at most 320, then one frame to stop";
  EXPECT_EQ(mx, 323);
  EXPECT_EQ(scene_state.step, 0);
  // The frame after the walk opens the greeting; story event 20 is hero 0's shopkeeper.
  Frame(0);
  EXPECT_EQ(story_event, 20);
}

TEST_F(ShopTest, GreetingAndFarewellAreTheHerosOwnShopkeepers) {
  for (int who = 0; who < 2; ++who) {
    SCOPED_TRACE(who);
    Enter(mode_shop, who);
    EXPECT_EQ(story_event, who == 0 ? 20 : 22);
    Press(kUp);  // 0 -> 2 (wrap): leave
    ASSERT_EQ(screen_cursor[0], 2);
    Press(kMain);
    EXPECT_EQ(scene_state.step, 20);
    ASSERT_TRUE(RunUntil(0, [] { return scene_state.step == 21; }));
    Frame(0);
    ASSERT_TRUE(TalkThrough(21));
    ASSERT_TRUE(RunUntil(0, [] { return screen_phase == 3; }));
    EXPECT_EQ(game_mode, mode_shop);
    screen_pic_a = LoadGraphicFile("nothing.png");  // whatever the location select left; deleted on leaving
    ASSERT_TRUE(RunUntil(0, [] { return game_mode != mode_shop; }));
    // The walk out ends with x below -80. The screen resets phase, step, both cursors and both
    // list counters and frees screen_pic_a to -1, ready for the next hero's pass.
    EXPECT_EQ(game_mode, mode_location_select);
    EXPECT_LT(mx, -80);
    EXPECT_EQ(screen_phase, 0);
    EXPECT_EQ(scene_state.step, 0);
    EXPECT_EQ(screen_pic_a, -1);
    EXPECT_EQ(screen_cursor[0], 0);
    EXPECT_EQ(menu_counter_a, 0);
    EXPECT_EQ(menu_counter_b, 0);
  }
}

// Leaving walks the hero 3 pixels a frame to the left while it stands at -80 or more, in the walking cell it left
// the farewell with: the walk out does not step the walk cycle (shop and cathedral alike).
TEST_F(ShopTest, WalkOutSlidesLeftWithoutSteppingTheWalkCycle) {
  struct Row {
    int mode, hero;
  };
  for (const Row row : {Row{mode_shop, 0}, Row{mode_shop, 1}, Row{mode_cathedral, 0}, Row{mode_cathedral, 1}}) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << " hero " << row.hero);
    Enter(row.mode, row.hero);
    screen_cursor[0] = row.mode == mode_shop ? 2 : 1;  // leave
    Press(kMain);
    ASSERT_EQ(scene_state.step, 20);
    ASSERT_TRUE(RunUntil(0, [] { return scene_state.step == 21; }));
    Frame(0);
    ASSERT_TRUE(TalkThrough(21));
    ASSERT_TRUE(RunUntil(0, [] { return screen_phase == 3; }));
    frame_counter = 9;  // a cell of the cycle other than its first
    int walked = 0;
    // Each frame of phase 3 must take exactly 3 off mx and leave frame_counter at 9. The frame
    // that changes the mode is not checked, since it resets the counter.
    while (game_mode == row.mode && walked < 1000) {
      const int before = mx;
      Frame(0);
      ++walked;
      if (game_mode != row.mode) break;
      EXPECT_EQ(mx, before - 3);
      EXPECT_EQ(frame_counter, 9);
    }
    EXPECT_EQ(game_mode, mode_location_select);
    // Worked: 323 - 3 x 134 = -79 still walks, and 323 - 3 x 135 = -82 is the first x below -80.
    // That makes 135 walking frames, and the 136th leaves.
    EXPECT_EQ(walked, 136) << "323 down by 3 to below -80, then the frame that leaves";
    EXPECT_EQ(frame_counter, 0);
  }
}

TEST_F(ShopTest, CommandCursorWrapsOnePressAtATimeAndIgnoresLeftRight) {
  Enter(mode_shop, 0);
  struct Move {
    int pad;
    int want;
  };
  // The three-entry menu wraps both ways, down from 2 to 0 and up from 0 to 2. Left and right
  // leave the cursor at 1.
  const Move moves[] = {{kDown, 1}, {kDown, 2}, {kDown, 0}, {kUp, 2}, {kUp, 1}, {kLeft, 1}, {kRight, 1}};
  for (const Move& m : moves) {
    Press(m.pad);
    EXPECT_EQ(screen_cursor[0], m.want) << m.pad;
  }
  for (int i = 0; i < 10; ++i) Frame(kDown);  // held: one move only
  EXPECT_EQ(screen_cursor[0], 2);
  // Moving the cursor never opens a command: the step stays 3.
  EXPECT_EQ(scene_state.step, 3);
}

TEST_F(ShopTest, ListCursorWrapsOverColumnsAndRowsAndBackReturnsToTheMenu) {
  Enter(mode_shop, 0);
  OpenList(0, 0);
  // The list has columns 0 to 4 and rows 0 to 2, with row 2 as the back row. Left from column 0
  // wraps to 4.
  Press(kLeft);
  EXPECT_EQ(menu_counter_a, 4);
  Press(kRight);
  EXPECT_EQ(menu_counter_a, 0);
  Press(kUp);
  EXPECT_EQ(menu_counter_b, 2);
  Press(kRight);  // the column moves on the back row too
  EXPECT_EQ(menu_counter_a, 1);
  Press(kDown);
  EXPECT_EQ(menu_counter_b, 0);
  Press(kUp);
  ASSERT_EQ(menu_counter_b, 2);
  // Main on the back row returns to step 3. It resets the command cursor and both list counters to
  // 0, whatever column was set.
  Press(kMain);
  EXPECT_EQ(scene_state.step, 3);
  EXPECT_EQ(screen_cursor[0], 0);
  EXPECT_EQ(menu_counter_a, 0);
  EXPECT_EQ(menu_counter_b, 0);
}

// Every good for both heroes: exactly the price buys it and empties the purse; one less does nothing.
TEST_F(ShopTest, EachGoodCostsTheHerosPriceAndExactMoneyBuysIt) {
  for (int who = 0; who < 2; ++who) {
    Enter(mode_shop, who);
    for (int row = 0; row < 2; ++row) {
      for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(testing::Message() << "hero " << who << " row " << row << " column " << column);
        // Prices are indexed [column][hero]; row 0 lists accessories and row 1 consumables.
        const int price = row == 0 ? shop_accessory_prices[column][who] : shop_consumable_prices[column][who];
        std::memset(accessory_owned, 0, sizeof accessory_owned);
        std::memset(item_count, 0, sizeof item_count);
        OpenList(row, column);
        // With price - 1 the good is not offered: main leaves the list at step 4 and nothing
        // changes.
        money = price - 1;
        Press(kMain);
        EXPECT_EQ(scene_state.step, 4) << "too little money: not offered";
        money = price;
        Press(kMain);
        ASSERT_EQ(scene_state.step, 5);
        EXPECT_EQ(screen_cursor[1], 0) << "the confirmation starts on yes";
        // Yes pays the price, leaving 0, and gives one of the good: an owned flag for an
        // accessory, a count for a consumable.
        Press(kMain);
        EXPECT_EQ(scene_state.step, 4);
        EXPECT_EQ(money, 0);
        if (row == 0) {
          EXPECT_EQ(accessory_owned[column], 1);
        } else {
          EXPECT_EQ(item_count[column], 1);
        }
        // Up from row 0 wraps to the back row 2 in one press; from row 1 it takes two, 1 to 0 to
        // 2.
        Press(kUp);
        if (row == 1) Press(kUp);
        ASSERT_EQ(menu_counter_b, 2);
        Press(kMain);  // back to the menu
        ASSERT_EQ(scene_state.step, 3);
      }
    }
  }
  // Two prices are pinned: consumable 0 costs hero 0 100 and hero 1 500.
  EXPECT_EQ(shop_consumable_prices[0][0], 100);
  EXPECT_EQ(shop_consumable_prices[0][1], 500);
}

TEST_F(ShopTest, ConfirmationNoLeavesEverythingAsItWas) {
  Enter(mode_shop, 0);
  OpenList(1, 0);
  money = 1000;
  Press(kMain);
  ASSERT_EQ(scene_state.step, 5);
  // Right and left move the yes/no cursor in screen_cursor[1] between 0 and 1. Main on no returns
  // to the list with money and counts as they were.
  Press(kRight);
  EXPECT_EQ(screen_cursor[1], 1);
  Press(kLeft);
  EXPECT_EQ(screen_cursor[1], 0);
  Press(kRight);
  Press(kMain);
  EXPECT_EQ(scene_state.step, 4);
  EXPECT_EQ(money, 1000);
  EXPECT_EQ(item_count[0], 0);
}

TEST_F(ShopTest, LimitsAndOwnershipWinOverMoney) {
  for (int who = 0; who < 2; ++who) {
    Enter(mode_shop, who);
    money = 99999;
    // A consumable fills up to the hero's limit, then is refused however rich the hero is.
    OpenList(1, 0);
    const int limit = consumable_limits[who][0];
    // Each buy is main to open the confirmation at step 5, then main on yes; limit buys fill
    // item_count[0].
    for (int n = 0; n < limit; ++n) {
      Press(kMain);
      ASSERT_EQ(scene_state.step, 5);
      Press(kMain);
    }
    EXPECT_EQ(item_count[0], limit);
    const int left = money;
    // One more main stays at step 4 and takes no money.
    Press(kMain);
    EXPECT_EQ(scene_state.step, 4);
    EXPECT_EQ(money, left);
    // Worked: hero 0 buys 5 at 100, leaving 99999 - 500 = 99499; hero 1 buys 2 at 500, leaving
    // 98999.
    EXPECT_EQ(money, 99999 - limit * shop_consumable_prices[0][who]);
    // An owned accessory is sold out.
    Press(kUp);
    ASSERT_EQ(menu_counter_b, 0);
    // An owned flag set by hand refuses the buy at column 0, with money to spare.
    accessory_owned[0] = 1;
    Press(kMain);
    EXPECT_EQ(scene_state.step, 4);
    EXPECT_EQ(money, left);
    Press(kUp);
    Press(kMain);
    ASSERT_EQ(scene_state.step, 3);
    // Counts and owned flags are cleared so the next hero starts empty; money is set again at the
    // top of the loop.
    std::memset(item_count, 0, sizeof item_count);
    std::memset(accessory_owned, 0, sizeof accessory_owned);
  }
  // Limits per hero, indexed [hero][consumable].
  const int want[2][5] = {{5, 5, 9, 1, 2}, {2, 2, 9, 1, 1}};
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(consumable_limits[h][i], want[h][i]);
}

// The list covers a sold-out accessory with black at half alpha; a good still for sale is left alone.
TEST_F(ShopTest, SoldOutSlotIsDarkened) {
  Enter(mode_shop, 0);
  accessory_owned[1] = 1;
  OpenList(1, 4);  // cursor far from the slots checked
  // Drawing goes to target -2, whose pixels are read back through GetBackSurface. It is filled
  // with grey 200 first, so darkening shows as a drop in value.
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  DrawRectangle(0, 0, 640, 480, MakeColorValue(200, 200, 200), 1);
  Frame(0);
  // Reads the 4-byte pixel at (x, y) on the back surface, stepping rows by Pitch, and keeps its
  // low 24 bits.
  auto pixel = [](int x, int y) {
    const platform::dd::Surface* back = GetBackSurface();
    std::uint32_t v;
    std::memcpy(&v, back->Pixels() + static_cast<std::ptrdiff_t>(y) * back->Pitch() + x * 4, 4);
    return v & 0xFFFFFF;
  };
  // Slots start at x 166 and are 65 px apart on the row at y 120. Each point read is 24 px into
  // the slot at column 0 or column 1.
  const int y = 120 + 24;
  const std::uint32_t free_slot = pixel(166 + 24, y);
  const std::uint32_t owned_slot = pixel(166 + 65 + 24, y);
  EXPECT_EQ(free_slot, static_cast<std::uint32_t>(MakeColorValue(200, 200, 200)) & 0xFFFFFF);
  // Black at half alpha over 200 gives about 100 in the low and high channels; 2 of slack absorbs
  // rounding.
  EXPECT_NEAR(static_cast<int>(owned_slot & 0xFF), 100, 2);
  EXPECT_NEAR(static_cast<int>((owned_slot >> 16) & 0xFF), 100, 2);
}

TEST_F(ShopTest, HeroZeroTalksSkipThirtyFiveUntilAccessoryFiveIsOwned) {
  hero = 0;
  std::set<int> seen;
  // pick_shop_talk draws at random. 3000 draws collect every talk hero 0 can get with nothing
  // owned: 30 to 34, 37 to 39 and 80 to 89, never 35 or 36.
  for (int i = 0; i < 3000; ++i) {
    pick_shop_talk();
    seen.insert(story_event);
  }
  std::set<int> want;
  for (int t = 30; t <= 34; ++t) want.insert(t);
  for (int t = 37; t <= 39; ++t) want.insert(t);
  for (int t = 80; t <= 89; ++t) want.insert(t);
  EXPECT_EQ(seen, want);
  accessory_owned[5] = 1;
  bool thirty_five = false;
  // Owning accessory 5 lets talk 35 come up; the loop stops the first time it does.
  for (int i = 0; i < 3000 && !thirty_five; ++i) pick_shop_talk(), thirty_five = story_event == 35;
  EXPECT_TRUE(thirty_five);
}

TEST_F(ShopTest, HeroOneTalksSkipTheSwordTalksUntilTheSwordsAreOwned) {
  hero = 1;
  std::set<int> seen;
  for (int i = 0; i < 3000; ++i) pick_shop_talk(), seen.insert(story_event);
  std::set<int> want;
  for (int t = 40; t <= 53; ++t) want.insert(t);
  EXPECT_EQ(seen, want);
  // With swords 1 and 2 owned, talks 54 and 55 come up as well.
  sword_owned[1] = sword_owned[2] = 1;
  seen.clear();
  for (int i = 0; i < 3000; ++i) pick_shop_talk(), seen.insert(story_event);
  EXPECT_TRUE(seen.count(54) && seen.count(55));
}

TEST_F(ShopTest, GiftsAreGivenOnceInOrder) {
  // Hero 0: the five common accessories earn accessory 9.
  hero = 0;
  for (int i = 0; i < 5; ++i) accessory_owned[i] = 1;
  // With all five owned, the first talk is gift talk 36, giving accessory 9. The next pick must
  // not repeat it.
  pick_shop_talk();
  EXPECT_EQ(story_event, 36);
  EXPECT_EQ(accessory_owned[9], 1);
  pick_shop_talk();
  EXPECT_NE(story_event, 36);

  // Hero 1: accessory 12 first, then sword 3, then accessory 14, each once.
  std::memset(&player_globals, 0, sizeof player_globals);
  hero = 1;
  for (int i = 0; i < 5; ++i) accessory_owned[i] = 1;
  // Kill counts of 500 qualify all three gifts, which then come one per talk. First comes 59 with
  // accessory 12, then 56 with sword 3 and flag 20, then 58 with accessory 14 and flag 21.
  kill_2 = kill_3 = 500;
  kill_4 = 500;
  pick_shop_talk();
  EXPECT_EQ(story_event, 59);
  EXPECT_EQ(accessory_owned[12], 1);
  EXPECT_EQ(sword_owned[3], 0);
  pick_shop_talk();
  EXPECT_EQ(story_event, 56);
  EXPECT_EQ(sword_owned[3], 1);
  EXPECT_EQ(event_flags[20], 1);
  EXPECT_EQ(accessory_owned[14], 0);
  pick_shop_talk();
  EXPECT_EQ(story_event, 58);
  EXPECT_EQ(accessory_owned[14], 1);
  EXPECT_EQ(event_flags[21], 1);
  // With all three given, 50 picks stay among the plain talks 40 to 55.
  for (int i = 0; i < 50; ++i) {
    pick_shop_talk();
    EXPECT_TRUE(story_event >= 40 && story_event <= 55) << story_event;
  }

  // Thresholds: 499 kills do not qualify.
  std::memset(&player_globals, 0, sizeof player_globals);
  hero = 1;
  kill_2 = 500;
  kill_3 = 499;
  kill_4 = 499;
  // With kill_3 and kill_4 at 499, the talk stays at 55 or below and neither gift flag is set.
  pick_shop_talk();
  EXPECT_LE(story_event, 55);
  EXPECT_EQ(event_flags[20] + event_flags[21], 0);
}

// Talking after buying the five common accessories: the gift talk, its sound, its caption, a pause, the menu.
TEST_F(ShopTest, GiftTalkIsFollowedByItsCaptionAndReturnsToTheMenu) {
  Enter(mode_shop, 0);
  for (int i = 0; i < 5; ++i) accessory_owned[i] = 1;
  // Down to the talk command and main gives step 7, with gift talk 36 already picked.
  Press(kDown);
  Press(kMain);
  ASSERT_EQ(scene_state.step, 7);
  EXPECT_EQ(story_event, 36);
  ASSERT_TRUE(RunUntil(0, [] { return scene_state.step == 8; }));
  ASSERT_TRUE(TalkThrough(8));
  ASSERT_TRUE(RunUntil(0, [] { return scene_state.step != 9; }));
  ASSERT_EQ(scene_state.step, 10);
  // frame_start_ms drives the caption clock. Step 10 starts caption 4002 at 1000 ms and holds it
  // until caption_duration(4002) has passed. Then it clears caption_code and goes to step 11.
  frame_start_ms = 1000;
  Frame(0);
  EXPECT_EQ(caption_code, 4002);
  EXPECT_EQ(caption_start, 1000);
  Frame(0);
  EXPECT_EQ(scene_state.step, 10) << "the caption is still showing";
  frame_start_ms = 1000 + caption_duration(4002);
  Frame(0);
  EXPECT_EQ(caption_code, 0);
  EXPECT_EQ(scene_state.step, 11);
  int frames = 0;
  while (scene_state.step == 11 && frames < 100) Frame(0), ++frames;
  EXPECT_EQ(frames, 51);
  EXPECT_EQ(scene_state.step, 3);
}

TEST_F(ShopTest, PlainTalkReturnsToTheMenuWithoutCaption) {
  Enter(mode_shop, 1);
  Press(kDown);
  Press(kMain);
  ASSERT_EQ(scene_state.step, 7);
  // Hero 1 with nothing owned picks from 40 to 53, none of them a gift, so step 9 goes straight
  // back to step 3 with no caption.
  EXPECT_TRUE(story_event >= 40 && story_event <= 53) << story_event;
  ASSERT_TRUE(RunUntil(0, [] { return scene_state.step == 8; }));
  ASSERT_TRUE(TalkThrough(8));
  ASSERT_TRUE(RunUntil(0, [] { return scene_state.step != 9; }));
  EXPECT_EQ(scene_state.step, 3);
  EXPECT_EQ(caption_code, 0);
}

}  // namespace
}  // namespace shop_test

// The cathedral: the visit counter, the two-entry menu and its latch, the talks per hero with their once-only
// gifts and caption, and leaving.
#include <set>

#include "game/common/frame_state.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/scene_state.h"
#include "game/flow/captions.h"
#include "game/flow/dialogue_box.h"
#include "game/flow/shop_screen.h"
#include "tests/game_shop/shop_fixture.h"

namespace shop_test {
namespace {

// Each hero enters once. The visit counter rises by one on entry and stays there through the
// farewell. Hero 0's greeting is story event 24 and hero 1's is 26.
TEST_F(ShopTest, CathedralVisitCountsOnceAndGreetsPerHero) {
  for (int who = 0; who < 2; ++who) {
    SCOPED_TRACE(who);
    // talk_count is read before each entry, so the check holds whatever the earlier pass left in
    // it.
    const int before = talk_count;
    Enter(mode_cathedral, who);
    EXPECT_EQ(talk_count, before + 1);
    EXPECT_EQ(story_event, who == 0 ? 24 : 26);
    // Leave: down wraps 0 -> 1.
    Press(kDown);
    ASSERT_EQ(screen_cursor[0], 1);
    Press(kMain);
    ASSERT_EQ(scene_state.step, 20);
    // Choosing leave puts the scene at step 20, and frames run until step 21. There the farewell
    // talk is pressed through before the screen runs on to the location select.
    ASSERT_TRUE(RunUntil(0, [] { return scene_state.step == 21; }));
    Frame(0);
    ASSERT_TRUE(TalkThrough(21));
    ASSERT_TRUE(RunUntil(0, [] { return game_mode != mode_cathedral; }));
    // Leaving resets screen_phase to 0, so the next pass can enter again through Enter.
    EXPECT_EQ(game_mode, mode_location_select);
    EXPECT_EQ(screen_phase, 0);
    EXPECT_EQ(talk_count, before + 1);
  }
}

TEST_F(ShopTest, CathedralMenuWrapsAndLeftRightNeitherActNorKeepTheLatch) {
  Enter(mode_cathedral, 0);
  Press(kUp);
  EXPECT_EQ(screen_cursor[0], 1);
  Press(kUp);
  EXPECT_EQ(screen_cursor[0], 0);
  // A held pad word moves the cursor only once. The second kDown frame finds the latch set, so the
  // cursor goes from 0 to 1 and no further.
  Frame(kDown);
  Frame(kDown);
  EXPECT_EQ(screen_cursor[0], 1) << "held: one move";
  Frame(kLeft);  // releases the latch
  EXPECT_EQ(key_latch, 0);
  // Right neither moves the two-entry cursor nor sets the latch, and the menu stays at step 3.
  Frame(kRight);
  EXPECT_EQ(key_latch, 0);
  EXPECT_EQ(screen_cursor[0], 1);
  EXPECT_EQ(scene_state.step, 3);
  // Left and right cleared the latch, so a fresh down is taken at once and wraps from 1 to 0.
  Frame(kDown);
  EXPECT_EQ(screen_cursor[0], 0);
}

TEST_F(ShopTest, HeroZeroSkillTalksNeedTheirSkill) {
  hero = 0;
  std::set<int> seen;
  // pick_cathedral_talk draws at random, so 3000 draws collect every talk hero 0 can get with
  // nothing learned: talk 60 and talks 69 to 78.
  for (int i = 0; i < 3000; ++i) pick_cathedral_talk(), seen.insert(story_event);
  std::set<int> want = {60};
  for (int t = 69; t <= 78; ++t) want.insert(t);
  EXPECT_EQ(seen, want);
  learned[0][2] = 1;  // talk 63
  seen.clear();
  // With learned[0][2] set, talk 63 joins the pool and the rest of the pool is unchanged.
  for (int i = 0; i < 3000; ++i) pick_cathedral_talk(), seen.insert(story_event);
  want.insert(63);
  EXPECT_EQ(seen, want);
}

TEST_F(ShopTest, HeroZeroGiftsTalk79BeforeTheMaceGift) {
  hero = 0;
  kill_2 = 300;
  kill_1 = 0;
  event_flags[3] = 1;
  // kill_2 - kill_1 = 300 with event flag 3 set qualifies hero 0. The first pick is talk 79, which
  // sets flag 4 and gives no accessory, and the next is talk 68, which gives accessory 8.
  pick_cathedral_talk();
  EXPECT_EQ(story_event, 79);
  EXPECT_EQ(event_flags[4], 1);
  EXPECT_EQ(accessory_owned[8], 0);
  pick_cathedral_talk();
  EXPECT_EQ(story_event, 68);
  EXPECT_EQ(accessory_owned[8], 1);
  pick_cathedral_talk();
  EXPECT_TRUE(story_event == 60 || (story_event >= 69 && story_event <= 78)) << story_event;
  // A difference of 299 does not qualify.
  accessory_owned[8] = 0;
  kill_2 = 299;
  // Accessory 8 is cleared, so only the difference, now 299 - 0, keeps talk 68 from coming up.
  pick_cathedral_talk();
  EXPECT_NE(story_event, 68);
  EXPECT_EQ(accessory_owned[8], 0);
}

// talk_count 14 makes Enter raise it to 15, one short of the gift. Main on the first entry reaches
// step 5 with a plain talk from 90 to 99.
TEST_F(ShopTest, HeroOneGiftComesFromTheSixteenthVisitOnceWithItsCaption) {
  hero = 1;
  talk_count = 14;
  Enter(mode_cathedral, 1);
  ASSERT_EQ(talk_count, 15);
  Press(kMain);
  ASSERT_EQ(scene_state.step, 5);
  EXPECT_TRUE(story_event >= 90 && story_event <= 99) << "the 15th visit gives nothing yet";
  EXPECT_EQ(accessory_owned[13], 0);

  // The 16th visit.
  scene_state = SceneState{};
  // The scene state is wiped and reset so the second Enter starts from a fresh scene, as a new
  // visit would.
  reset_scene_state();
  Enter(mode_cathedral, 1);
  ASSERT_EQ(talk_count, 16);
  Press(kMain);
  ASSERT_EQ(scene_state.step, 5);
  EXPECT_EQ(story_event, 29);
  EXPECT_EQ(accessory_owned[13], 1);
  // After the gift talk at step 6 the scene passes step 7 and lands on step 10, where the caption
  // runs.
  ASSERT_TRUE(RunUntil(0, [] { return scene_state.step == 6; }));
  ASSERT_TRUE(TalkThrough(6));
  ASSERT_TRUE(RunUntil(0, [] { return scene_state.step != 7; }));
  ASSERT_EQ(scene_state.step, 10);
  // frame_start_ms is set by hand. Caption 4005 starts at 5000 ms, and step 10 holds until
  // caption_duration(4005) has passed, then moves to 11.
  frame_start_ms = 5000;
  Frame(0);
  EXPECT_EQ(caption_code, 4005);
  frame_start_ms = 5000 + caption_duration(4005);
  Frame(0);
  EXPECT_EQ(scene_state.step, 11);
  // Back at the menu, a second talk must not be 29 again.
  ASSERT_TRUE(RunUntil(0, [] { return scene_state.step == 3; }));
  Frame(0);
  Press(kMain);
  EXPECT_NE(story_event, 29) << "once only";
}

}  // namespace
}  // namespace shop_test

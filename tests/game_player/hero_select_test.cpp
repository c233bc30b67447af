// The hero select (mode 8) driven frame by frame, and the run reset of a new game, a load and a continue.
#include <gtest/gtest.h>

#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/scene_state.h"
#include "game/common/stage_state.h"
#include "game/flow/hero_select.h"
#include "game/flow/settings.h"
#include "tests/game_player/player_fixture.h"

namespace {

using game_test::Frame;
using game_test::kMain;
using game_test::PlayerTest;

// Progress of a finished run, to be wiped by a new game.
void FillFinishedRun() {
  // Every array and counter gets a value unlike a fresh run (nine items, 54321 money, 12 kills),
  // so ExpectNewGame can only pass if the reset overwrote each one.
  for (auto& a : accessory_owned) a = 1;
  for (auto& c : item_count) c = 9;
  for (auto& s : sword_owned) s = 1;
  for (auto& e : event_flags) e = 1;
  for (auto& s : story_flags) s = 1;
  // Stage flags are filled and checked from 1 to 10 only, so index 0 plays no part in these tests.
  for (int s = 1; s <= 10; ++s) stage_flags[s] = 1;
  for (auto& row : learned) {
    for (auto& l : row) l = 1;
  }
  for (auto& b : buff_flags) b = 1;
  buff_words[0] = buff_words[1] = 7;
  hp_up[2] = sp_up[3] = 1;
  money = 54321;
  main_form = 0;
  weapon = 3;
  accessory = 4;
  skill_sel_0 = 2;
  skill_sel_1 = 9;
  kill_1 = kill_2 = kill_3 = kill_4 = hits_taken = deaths = 12;
  continues = 1;
  talk_count = 3;
}

// Checks the fresh run of hero h. Only sword 0 is owned, the place is stage 1 area 1, hp equals
// max_hp, and the learned skills and max HP depend on the hero.
void ExpectNewGame(int h) {
  EXPECT_EQ(hero, h);
  EXPECT_EQ(money, 1000);
  EXPECT_EQ(continues, 4);
  EXPECT_EQ(main_form, 1);
  EXPECT_EQ(weapon, 0);
  EXPECT_EQ(accessory, accessory_none);
  EXPECT_EQ(skill_sel_0, skill_none);
  EXPECT_EQ(skill_sel_1, skill_none);
  // Hero 0 starts with four skills and any other hero with two. For h = 0, learned[0][0..3] must
  // be 1 and learned[0][4..9] must be 0.
  const int first_skills = h == 0 ? 4 : 2;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(learned[h][i], i < first_skills ? 1 : 0) << "skill " << i;
  for (int k = 0; k < 15; ++k) EXPECT_EQ(accessory_owned[k], 0) << "accessory " << k;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(item_count[i], 0);
    EXPECT_EQ(hp_up[i] + sp_up[i], 0);
    EXPECT_EQ(sword_owned[i], i == 0 ? 1 : 0) << "sword " << i;
  }
  for (int i = 0; i < 50; ++i) EXPECT_EQ(event_flags[i], 0) << "event " << i;
  for (int s = 1; s <= 10; ++s) EXPECT_EQ(stage_flags[s], 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(story_flags[i] + buff_flags[i], 0);
  EXPECT_EQ(buff_words[0] + buff_words[1], 0);
  EXPECT_EQ(kill_1 + kill_2 + kill_3 + kill_4 + hits_taken + deaths + talk_count, 0);
  EXPECT_EQ(stage, 1);
  EXPECT_EQ(area, 1);
  EXPECT_EQ(max_hp, h == 0 ? 100 : 150);
  EXPECT_EQ(hp, max_hp);
}

// With no clear yet, a single frame skips the choice. Hero 0 is forced although hero was 1, and
// the mode moves straight to the location select.
TEST_F(PlayerTest, BeforeTheFirstClearAHero0GameStartsAtOnce) {
  clear_level = 0;
  FillFinishedRun();
  hero = 1;
  game_mode = mode_hero_select;
  Frame(0);
  EXPECT_EQ(game_mode, mode_location_select);
  EXPECT_EQ(screen_phase, 0);
  ExpectNewGame(0);
}

// Right on hero 0 starts the slide (phase 1, menu_counter_a 1), which lasts 25 frames and ends
// with frame_counter back at 0. Main then takes phase 2 and the fade into the prologue.
TEST_F(PlayerTest, SecondHeroIsChosenAfterTheSlideAndOpensThePrologue) {
  clear_level = 1;
  FillFinishedRun();
  game_mode = mode_hero_select;
  Frame(0);
  EXPECT_EQ(screen_phase, 0);
  Frame(pad_left);
  EXPECT_EQ(screen_phase, 0) << "hero 0 is shown: left does nothing";
  Frame(0);
  Frame(pad_right);
  EXPECT_EQ(screen_phase, 1);
  EXPECT_EQ(menu_counter_a, 1);
  EXPECT_EQ(frame_counter, 0);
  int frames = 0;
  // The 100-frame bound keeps a phase that never ends from hanging the test. The expected count is
  // 25.
  while (screen_phase == 1 && frames < 100) {
    Frame(pad_right);
    ++frames;
  }
  EXPECT_EQ(frames, 25);
  EXPECT_EQ(frame_counter, 0);
  Frame(0);
  Frame(kMain);
  EXPECT_EQ(screen_phase, 2);
  EXPECT_EQ(hero, 1);
  frames = 0;
  // Worked: 127 frames at two steps each reach 254, the first value past 253, when the mode
  // changes.
  while (game_mode == mode_hero_select && frames < 300) {
    Frame(0);
    ++frames;
  }
  EXPECT_EQ(frames, 127) << "two alpha steps a frame until past 253";
  EXPECT_EQ(game_mode, mode_prologue);
  // The prologue starts at its first step with no frames spent, and frame_counter is left fully
  // faded at 255.
  EXPECT_EQ(scene_state.step, 1);
  EXPECT_EQ(scene_state.step_frames, 0);
  EXPECT_EQ(frame_counter, 255);
  EXPECT_EQ(fade_counter, 0);
  ExpectNewGame(1);
}

// A key_latch still set from the title does not block Main here, so hero 0, shown first, is taken
// in the first frame.
TEST_F(PlayerTest, HeldMainChoosesTheShownHeroOnTheFirstFrame) {
  clear_level = 2;
  game_mode = mode_hero_select;
  key_latch = 1;  // still set from the title's press
  Frame(kMain);
  EXPECT_EQ(screen_phase, 2);
  EXPECT_EQ(hero, 0);
  while (game_mode == mode_hero_select) Frame(kMain);
  EXPECT_EQ(game_mode, mode_location_select);
  ExpectNewGame(0);
}

// Down moves menu_counter_b to the back row, and Main there sets phase 3, which returns to the
// title. Money stays 77, which shows no new-game reset ran, and the select's counters are all
// zeroed.
TEST_F(PlayerTest, BackEntryReturnsToTheTitleWithoutANewGame) {
  clear_level = 1;
  money = 77;
  game_mode = mode_hero_select;
  Frame(0);
  Frame(pad_up);
  EXPECT_EQ(menu_counter_b, 0) << "up on the heroes' row does nothing";
  Frame(0);
  Frame(pad_down);
  EXPECT_EQ(menu_counter_b, 1);
  Frame(0);
  Frame(pad_right);
  EXPECT_EQ(screen_phase, 0) << "the heroes change only on their row";
  Frame(0);
  Frame(kMain);
  EXPECT_EQ(screen_phase, 3);
  while (game_mode == mode_hero_select) Frame(0);
  EXPECT_EQ(game_mode, mode_title);
  EXPECT_EQ(money, 77);
  EXPECT_EQ(menu_counter_a + menu_counter_b + screen_phase + frame_counter, 0);
}

TEST_F(PlayerTest, TheSelectsPicturesAreFreedWhenItIsLeft) {
  // The title loads the two standing pictures and the sprite sheet for the select; every way out frees them (hero
  // 1's prologue picture replaces the second), so each new game does not add three pictures for good.
  for (const char* p : {"gsx/system/stand_01.png", "gsx/system/stand_03.png", "gsx/cr/common.png"})
    game_test::WriteBytes(p, game_test::kTinyPng);
  // The four ways out are: at_once (clear_level 0, no choice), hero 0 or hero 1 chosen with Main,
  // and the back entry.
  enum class Way { at_once, hero0, hero1, back };
  for (Way way : {Way::at_once, Way::hero0, Way::hero1, Way::back}) {
    SCOPED_TRACE(static_cast<int>(way));
    // Each pass restarts from default globals and zeroed counters, so one way out cannot inherit
    // state from the previous pass.
    player_globals = PlayerGlobals{};
    screen_phase = scene_timer = frame_counter = fade_counter = 0;
    menu_counter_a = menu_counter_b = 0;
    key_latch = 0;
    screen_pic_a = LoadGraphicFile("gsx/system/stand_01.png");
    screen_pic_b = LoadGraphicFile("gsx/system/stand_03.png");
    screen_pic_c = LoadGraphicFile("gsx/cr/common.png");
    const int pics[3] = {screen_pic_a, screen_pic_b, screen_pic_c};
    // A handle of -1 means the tiny picture failed to load, and the later checks would then prove
    // nothing.
    for (int pic : pics) ASSERT_NE(pic, -1);
    clear_level = way == Way::at_once ? 0 : 1;
    game_mode = mode_hero_select;
    Frame(0);
    if (way == Way::hero1) {
      Frame(pad_right);
      while (screen_phase == 1) Frame(0);
    }
    if (way == Way::back) {
      Frame(pad_down);
      Frame(0);
    }
    if (way != Way::at_once) Frame(kMain);
    for (int i = 0; i < 300 && game_mode == mode_hero_select; ++i) Frame(0);
    ASSERT_NE(game_mode, mode_hero_select);
    // The saved handle values are drawn, because the variables themselves are reset. A draw result
    // of -1 shows that the handle no longer names a picture.
    for (int pic : pics) EXPECT_EQ(DrawGraphAt(0, 0, pic, 0), -1) << "picture " << pic << " was freed";
    EXPECT_EQ(screen_pic_a, -1);
    EXPECT_EQ(screen_pic_c, -1);
    // After hero 1, screen_pic_b holds the prologue picture instead, so it is left unchecked.
    if (way != Way::hero1) {
      EXPECT_EQ(screen_pic_b, -1);
    }
  }
}

// For a load, a game over and a save, the reset keeps money, flags, owned items, continues and
// skill choices. It puts the place back to stage 1 area 1 with g_x 0, sets area3_right_limit to
// 640, and clears screen_cursor[6] and every buff.
TEST_F(PlayerTest, RunResetOfALoadOrAContinueKeepsTheProgress) {
  for (int mode : {mode_load, mode_game_over, mode_save}) {
    player_globals = PlayerGlobals{};
    FillFinishedRun();
    game_mode = mode;
    stage = 5;
    area = 3;
    g_x = 1280;
    screen_cursor[6] = 3;
    init_game_state();
    EXPECT_EQ(money, 54321) << mode;
    EXPECT_EQ(event_flags[10], 1);
    EXPECT_EQ(accessory_owned[3], 1);
    EXPECT_EQ(continues, 1);
    EXPECT_EQ(skill_sel_1, 9);
    EXPECT_EQ(stage, 1);
    EXPECT_EQ(area, 1);
    EXPECT_EQ(g_x, 0);
    EXPECT_EQ(area3_right_limit, 640);
    EXPECT_EQ(screen_cursor[6], 0);
    for (int i = 0; i < buff_flag_count; ++i) EXPECT_EQ(buff_flags[i], 0) << "buff byte " << i;
    EXPECT_EQ(buff_words[0] + buff_words[1], 0);
  }
}

}  // namespace

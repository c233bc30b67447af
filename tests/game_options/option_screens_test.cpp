// The sound options (mode 90), the button assignment (mode 91) and the input test (mode 92), driven frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "game/common/action_flags.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/resources.h"
#include "game/flow/logo_screen.h"
#include "game/flow/option_screens.h"
#include "game/flow/settings.h"
#include "tests/game_options/options_fixture.h"

namespace {

using game_test::Button;
using game_test::Frame;
using game_test::GameOptions;
using game_test::HandleAttenuation;
using game_test::Press;
using game_test::ReadBytes;
using game_test::WriteBytes;
using Bytes = std::vector<unsigned char>;

// Starts each test on the sound options with the fixture's defaults, which the tests rely on: both
// volumes at 100 and the cursor on row 0.
class SoundOptions : public GameOptions {
 protected:
  void SetUp() override {
    GameOptions::SetUp();
    game_mode = mode_sound_options;
  }
};

TEST_F(SoundOptions, CursorSkipsTheInputTestRowAndWraps) {
  struct Case {
    int from, pad, to;
  };
  // Rows are 0 for music, 1 for effects, 2 for the button assignment and 4 for back. Row 3 is
  // skipped both ways, and rows 0 and 4 wrap to each other.
  const Case cases[] = {{0, pad_up, 4},   {4, pad_up, 2},   {2, pad_up, 1},   {1, pad_up, 0},
                        {0, pad_down, 1}, {1, pad_down, 2}, {2, pad_down, 4}, {4, pad_down, 0}};
  for (const Case& c : cases) {
    menu_counter_b = c.from;
    // Cleared so each case's frame counts as a fresh press.
    key_latch = 0;
    Frame(c.pad);
    EXPECT_EQ(menu_counter_b, c.to) << "from " << c.from << " pad " << c.pad;
    EXPECT_EQ(game_mode, mode_sound_options);
  }
}

TEST_F(SoundOptions, AHeldKeyActsOncePerPress) {
  // Five frames with down held move one row, and an empty frame then clears key_latch.
  for (int i = 0; i < 5; ++i) Frame(pad_down);
  EXPECT_EQ(menu_counter_b, 1);
  Frame(0);
  EXPECT_EQ(key_latch, 0);
  Frame(pad_down);
  EXPECT_EQ(menu_counter_b, 2);
  // A volume held on its row steps once.
  menu_counter_b = 0;
  bgm_volume = 50;
  // Releases the latch left by the last press before right is held on the music row.
  Frame(0);
  for (int i = 0; i < 4; ++i) Frame(pad_right);
  EXPECT_EQ(bgm_volume, 60);
}

TEST_F(SoundOptions, VolumesStepByTenAndWrap) {
  struct Case {
    int row, from, pad, to;
  };
  // Each case is row, starting volume, pad and result. Steps are 10; right from 100 wraps to 0,
  // and left from 0 wraps to 100.
  const Case cases[] = {{0, 90, pad_right, 100}, {0, 100, pad_right, 0}, {0, 0, pad_left, 100}, {0, 50, pad_left, 40},
                        {1, 0, pad_right, 10},   {1, 100, pad_right, 0}, {1, 0, pad_left, 100}, {1, 10, pad_left, 0}};
  for (const Case& c : cases) {
    bgm_volume = se_volume = 70;
    (c.row == 0 ? bgm_volume : se_volume) = c.from;
    menu_counter_b = c.row;
    key_latch = 0;
    Frame(c.pad);
    EXPECT_EQ(c.row == 0 ? bgm_volume : se_volume, c.to) << "row " << c.row << " from " << c.from;
    EXPECT_EQ(c.row == 0 ? se_volume : bgm_volume, 70) << "the other volume stays";
  }
}

TEST_F(SoundOptions, SidewaysOnOtherRowsChangesNothing) {
  for (int row : {2, 4}) {
    menu_counter_b = row;
    key_latch = 0;
    Frame(pad_right);
    // The latch is cleared between the two frames so that left is taken as a new press too.
    key_latch = 0;
    Frame(pad_left);
    EXPECT_EQ(menu_counter_b, row);
    EXPECT_EQ(bgm_volume, 100);
    EXPECT_EQ(se_volume, 100);
  }
}

// The setting reaches the engine's 0..255 scale as it stands; only a left step that wraps 0 -> 100 applies 255.
TEST_F(SoundOptions, MusicVolumeChangeReachesThePlayingMusicAsItStands) {
  WriteBytes("bgm/sys.mp3", game_test::TinyWav());
  // A tiny WAV written under the mp3 name must open and leave a current music handle before any
  // volume changes.
  ASSERT_EQ(PlayMusicFile("bgm/sys.mp3", 3), 0);
  ASSERT_NE(g_Music.current, 0);
  struct Case {
    int from, pad, to, applied;
  };
  // Each case gives the setting before and after, and the value whose SoundVolumeToAttenuation the
  // playing music must then carry.
  for (const Case& c : {Case{50, pad_left, 40, 40}, Case{90, pad_right, 100, 100}, Case{0, pad_left, 100, 255},
                        Case{100, pad_right, 0, 0}}) {
    bgm_volume = c.from;
    key_latch = 0;
    Frame(c.pad);
    EXPECT_EQ(bgm_volume, c.to) << c.from;
    EXPECT_EQ(HandleAttenuation(g_Music.current), SoundVolumeToAttenuation(c.applied)) << c.from;
  }
}

// A new effect volume reaches the cursor and decide sounds at once; the others keep theirs until the back row.
TEST_F(SoundOptions, EffectVolumeChangeReachesTheCursorAndDecideSounds) {
  // Loads effects into slots se_cursor, se_decide, 10 and 160. Slot 10's attenuation before any
  // change is the reference for the untouched slots.
  LoadEffects({se_cursor, se_decide, 10, 160});
  const int before = HandleAttenuation(sound_table[10]);
  menu_counter_b = 1;
  se_volume = 60;
  Frame(pad_left);
  ASSERT_EQ(se_volume, 50);
  // Stepping from 60 to 50 on the effects row gives both the cursor and decide slots the
  // attenuation for 50, while slots 10 and 160 keep theirs.
  for (int slot : {int{se_cursor}, int{se_decide}}) {
    EXPECT_EQ(HandleAttenuation(sound_table[slot]), SoundVolumeToAttenuation(50)) << slot;
  }
  for (int slot : {10, 160}) EXPECT_EQ(HandleAttenuation(sound_table[slot]), before) << slot;
  se_volume = 0;
  key_latch = 0;
  Frame(pad_left);
  ASSERT_EQ(se_volume, 100);
  EXPECT_EQ(HandleAttenuation(sound_table[se_cursor]), SoundVolumeToAttenuation(255)) << "the wrap applies 255";
}

// The effect volume read from the settings file holds from the first sound on: the sound loading of start-up gives
// every loaded effect the setting.
TEST_F(SoundOptions, TheSavedEffectVolumeHoldsFromStartUp) {
  // Only the cursor sound's file exists. One frame of the loading mode must load it into its slot
  // at the saved volume of 40.
  WriteBytes("ssez/system/cursor31.wav", game_test::TinyWav());
  se_volume = 40;
  game_mode = mode_sound_loading;
  Frame(0);
  ASSERT_NE(sound_table[se_cursor], -1);
  EXPECT_EQ(HandleAttenuation(sound_table[se_cursor]), SoundVolumeToAttenuation(40));
}

TEST_F(SoundOptions, BackRowSavesTheSettingsFileAndReturnsToTheTitle) {
  LoadEffects({se_cursor, se_decide, 168});
  WriteBytes("gsx/system/sys.png", game_test::kTinyPng);
  screen_pic_a = LoadGraphicFile("gsx/system/sys.png");
  // Button b carries action order[b]. The order swaps buttons 1 and 2 and buttons 7 and 8 from the
  // identity, and bytes 1..8 of the saved file must hold it.
  const int order[9] = {0, 2, 1, 3, 4, 5, 6, 8, 7};
  std::copy(order, order + 9, button_map);
  // Bytes 0 and 99 of the settings record are marked, so the written file can be checked to keep
  // the record's bytes outside the fields this screen sets.
  settings_record[0] = 0x5A;
  settings_record[99] = 0xC3;
  Press(pad_down);  // music -> effects
  Press(pad_left);  // effects 90
  Press(pad_left);  // effects 80
  Press(pad_up);    // music
  Press(pad_left);  // music 90
  Press(pad_up);    // back
  ASSERT_EQ(menu_counter_b, 4);
  // Nothing is written until the back row is chosen.
  EXPECT_FALSE(std::filesystem::exists("setting.dat"));
  Frame(Button(2));  // MAIN is on button 2 in this map

  EXPECT_EQ(game_mode, mode_title);
  EXPECT_EQ(menu_counter_b, 0);
  EXPECT_EQ(screen_phase, 0);
  EXPECT_EQ(screen_pic_a, -1) << "the options' pictures are freed";
  // The expected file is 100 bytes: the marked bytes 0 and 99, the map in bytes 1..8, music 90 in
  // byte 13, effects 80 in byte 14, and 1 in byte 15.
  Bytes expected(100, 0);
  expected[0] = 0x5A;
  expected[99] = 0xC3;
  for (int b = 1; b <= 8; ++b) expected[b] = static_cast<unsigned char>(order[b]);
  expected[13] = 90;
  expected[14] = 80;
  expected[15] = 1;
  EXPECT_EQ(ReadBytes("setting.dat"), expected);
  // Every slot of the sound table takes the setting as it stands, the last one (168) included.
  EXPECT_EQ(HandleAttenuation(sound_table[168]), SoundVolumeToAttenuation(80));
}

TEST_F(SoundOptions, JumpLeavesWithoutWritingButKeepsTheVolumes) {
  // An existing settings file of 100 bytes of 7 must come through unchanged.
  const Bytes old(100, 7);
  WriteBytes("setting.dat", old);
  // Right on the music row wraps 100 to 0. Button 2, JUMP in the default map, then leaves for the
  // title with the volume kept at 0.
  Press(pad_right);
  Frame(Button(2));
  EXPECT_EQ(game_mode, mode_title);
  EXPECT_EQ(menu_counter_b, 0);
  EXPECT_EQ(bgm_volume, 0);
  EXPECT_EQ(ReadBytes("setting.dat"), old);
}

TEST_F(SoundOptions, MainOnlyActsOnTheButtonAndBackRows) {
  for (int row : {0, 1}) {
    menu_counter_b = row;
    // MAIN on the volume rows only sets the latch.
    Frame(Button(1));
    EXPECT_EQ(game_mode, mode_sound_options);
    EXPECT_EQ(key_latch, 1) << "MAIN sets the latch";
  }
  // These files are the button assignment's two pictures, which must load into screen_pic_b and
  // screen_pic_c.
  WriteBytes("gsx/system/key.png", game_test::kTinyPng);
  WriteBytes("gsx/system/key2.png", game_test::kTinyPng);
  menu_counter_b = 2;
  // Set to nonzero values so the switch can be seen to reset them.
  fade_counter = 17;
  screen_phase = 1;
  Frame(Button(1));
  EXPECT_EQ(game_mode, mode_button_assignment);
  EXPECT_EQ(menu_counter_b, 0);
  EXPECT_EQ(screen_phase, 0);
  EXPECT_EQ(fade_counter, 0);
  EXPECT_NE(screen_pic_b, -1);
  EXPECT_NE(screen_pic_c, -1);
  EXPECT_FALSE(std::filesystem::exists("setting.dat"));
}

class ButtonConfig : public GameOptions {
 protected:
  void SetUp() override {
    GameOptions::SetUp();
    game_mode = mode_button_assignment;
  }
  // True when map[1..8] holds each of 1..8 exactly once; index 0 is not part of the map.
  static bool IsPermutation(const int* map) {
    std::vector<int> v(map + 1, map + 9);
    std::sort(v.begin(), v.end());
    for (int i = 0; i < 8; ++i) {
      if (v[static_cast<std::size_t>(i)] != i + 1) return false;
    }
    return true;
  }
};

TEST_F(ButtonConfig, FirstFrameStartsFromTheSavedMap) {
  const int order[9] = {0, 8, 7, 6, 5, 4, 3, 2, 1};
  std::copy(order, order + 9, button_map);
  // Filled with 1s so the copy from button_map on the first frame is visible.
  std::fill(button_map_edit, button_map_edit + 9, 1);
  Frame(0);
  EXPECT_EQ(screen_phase, 1);
  for (int b = 1; b <= 8; ++b) EXPECT_EQ(button_map_edit[b], order[b]) << b;
}

TEST_F(ButtonConfig, CursorSkipsRowEightAndWraps) {
  struct Case {
    int from, pad, to;
  };
  // Rows 0..7 are the actions and row 9 is saving. Row 8 is skipped, and rows 9 and 0 wrap to each
  // other.
  const Case cases[] = {{0, pad_up, 9},   {9, pad_up, 7},   {7, pad_up, 6},   {3, pad_up, 2},
                        {9, pad_down, 0}, {7, pad_down, 9}, {0, pad_down, 1}, {6, pad_down, 7}};
  Frame(0);
  for (const Case& c : cases) {
    menu_counter_b = c.from;
    key_latch = 0;
    Frame(c.pad);
    EXPECT_EQ(menu_counter_b, c.to) << "from " << c.from << " pad " << c.pad;
  }
}

TEST_F(ButtonConfig, PressingAButtonOnARowSwapsItsActionWithTheButtonThatHeldIt) {
  Frame(0);
  Press(pad_down);  // the JUMP row
  // Button 3 on the JUMP row takes JUMP, and button 2, which held JUMP, takes DASH, button 3's old
  // action.
  Frame(Button(3));
  EXPECT_EQ(button_map_edit[3], action_jump);
  EXPECT_EQ(button_map_edit[2], action_dash) << "button 2 gets what button 3 had";
  EXPECT_EQ(button_map[3], 3) << "the saved map is untouched until saving";
  // Held, the button acts once; a second button while the first is held does nothing either.
  Frame(0);
  Press(pad_down);  // the DASH row
  Frame(Button(4));
  // Button 4 on the DASH row swaps with button 2. Adding button 5 while 4 is held changes nothing,
  // so button 5 keeps action 5.
  Frame(Button(4) | Button(5));
  EXPECT_EQ(button_map_edit[4], action_dash);
  EXPECT_EQ(button_map_edit[2], action_skill);
  EXPECT_EQ(button_map_edit[5], 5);
}

TEST_F(ButtonConfig, MainButtonOnAnActionRowIsAssignedLikeAnyOther) {
  Frame(0);
  menu_counter_b = 4;  // MAIN_CHANGE
  // Button 1 held MAIN and takes MAIN_CHANGE, button 5 held MAIN_CHANGE and takes MAIN, and the
  // screen is not left.
  Frame(Button(1));
  EXPECT_EQ(button_map_edit[1], action_main_change);
  EXPECT_EQ(button_map_edit[5], action_main);
  EXPECT_EQ(game_mode, mode_button_assignment);
}

TEST_F(ButtonConfig, AnySequenceOfAssignmentsKeepsTheMapAPermutation) {
  // A fixed seed makes the 300 random row and button pairs repeat on every run.
  std::mt19937 random(7);
  Frame(0);
  for (int i = 0; i < 300; ++i) {
    // Only rows 0..7 are picked, so every press assigns.
    menu_counter_b = static_cast<int>(random() % 8);
    Press(Button(static_cast<int>(random() % 8) + 1));
    ASSERT_TRUE(IsPermutation(button_map_edit)) << "after step " << i;
  }
}

TEST_F(ButtonConfig, SaveRowWritesTheNewMapAndReturnsToTheSoundOptions) {
  WriteBytes("gsx/system/op.png", game_test::kTinyPng);
  WriteBytes("gsx/system/op2.png", game_test::kTinyPng);
  bgm_volume = 30;
  se_volume = 40;
  Frame(0);
  Press(pad_down);
  Press(Button(3));  // JUMP onto button 3
  menu_counter_b = 0;
  // The edit map now reads DASH on button 1, MAIN on button 2 and JUMP on button 3.
  Press(Button(2));  // MAIN onto button 2 (which now holds DASH)
  ASSERT_EQ(button_map_edit[2], action_main);
  menu_counter_b = 9;
  Frame(Button(2));  // MAIN by the saved map is still button 1: nothing happens
  EXPECT_EQ(game_mode, mode_button_assignment);
  Frame(0);
  // Button 1, MAIN by the saved map, saves. button_map takes the edit, screen_pic_b and
  // screen_pic_c hold pictures again, and setting.dat gets the map, both volumes and 1 in byte 15.
  Frame(Button(1));
  EXPECT_EQ(game_mode, mode_sound_options);
  EXPECT_EQ(menu_counter_b, 0);
  const int expected_map[9] = {0, 3, 1, 2, 4, 5, 6, 7, 8};
  for (int b = 1; b <= 8; ++b) EXPECT_EQ(button_map[b], expected_map[b]) << b;
  EXPECT_NE(screen_pic_b, -1);
  EXPECT_NE(screen_pic_c, -1);
  Bytes expected(100, 0);
  for (int b = 1; b <= 8; ++b) expected[b] = static_cast<unsigned char>(expected_map[b]);
  expected[13] = 30;
  expected[14] = 40;
  expected[15] = 1;
  EXPECT_EQ(ReadBytes("setting.dat"), expected);

  // Back at the sound options with MAIN still held: nothing more happens until it is released.
  Frame(Button(1));
  EXPECT_EQ(game_mode, mode_sound_options);
}

TEST_F(ButtonConfig, OtherButtonsOnTheSaveRowDoNothing) {
  Frame(0);
  menu_counter_b = 9;
  // Every button but 1 is pressed on the save row; the map stays the identity and nothing is
  // saved.
  for (int b = 2; b <= 8; ++b) Press(Button(b));
  EXPECT_TRUE(IsPermutation(button_map_edit));
  for (int b = 1; b <= 8; ++b) EXPECT_EQ(button_map_edit[b], b);
  EXPECT_EQ(game_mode, mode_button_assignment);
  EXPECT_FALSE(std::filesystem::exists("setting.dat"));
}

TEST_F(GameOptions, InputTestNamesHeldActionsAndStaysInItsMode) {
  game_mode = mode_input_test;
  // Counts lit pixels in the band where the held actions are named.
  auto lit_pixels = [] {
    int lit = 0;
    for (int y = 45; y < 75; ++y) {
      for (int x = 45; x < 200; ++x) lit += Pixel(x, y) != 0 ? 1 : 0;
    }
    return lit;
  };
  ClearBack();
  Frame(0);
  EXPECT_EQ(lit_pixels(), 0);
  ClearBack();
  Frame(Button(3));
  EXPECT_GT(lit_pixels(), 0);
  // Button 3 carries DASH in the default map, and action_flags is indexed by action minus 1.
  EXPECT_EQ(action_flags[action_dash - 1], 1);
  EXPECT_EQ(game_mode, mode_input_test);
}

}  // namespace

TEST_F(SoundOptions, MusicStartedByTheGameTakesTheSettingAsItStands) {
  WriteBytes("bgm/title.mp3", game_test::TinyWav());
  bgm_volume = 60;
  // Music started by play_bgm must carry the attenuation for the current setting of 60.
  play_bgm("bgm/title.mp3", 3);
  ASSERT_NE(g_Music.current, 0);
  EXPECT_EQ(HandleAttenuation(g_Music.current), SoundVolumeToAttenuation(60));
}

TEST_F(GameOptions, TheWhiteColourIsStoredBeforeMainAndFollowsTheScreenFormat) {
  // white_colour is nonzero before the test writes it, and run_colour_initializer then stores
  // MakeColorValue(255, 255, 255).
  EXPECT_NE(white_colour, 0) << "stored before main";
  white_colour = 0;
  run_colour_initializer();
  EXPECT_EQ(white_colour, MakeColorValue(255, 255, 255));
}

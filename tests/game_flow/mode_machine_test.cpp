// The mode machine: dispatch, the start-up modes, the title's menu and the logo.
#include <gtest/gtest.h>

#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/resources.h"
#include "game/flow/game_modes.h"
#include "game/flow/settings.h"
#include "tests/game_flow/game_fixture.h"

namespace mode_machine_test {

using game_test::GameFlow;

// The pad word's 0x10 bit is button 1. map_buttons reads button b from bit 0x10 shifted left by b
// - 1, so button 8 is 0x800.
constexpr int kButton1 = 0x10;  // MAIN under the default map

// One frame of the current mode with the given pad word, as the main loop runs it.
void Frame(int pad) {
  // The action flags are filled from this frame's pad before the mode runs, so the mode sees the
  // mapped buttons of the same frame.
  map_buttons(pad);
  run_game_mode(pad);
}

// Each case starts at the given mode with assets_ok set as given, runs one frame with no keys, and
// checks the mode that frame picked.
TEST_F(GameFlow, FirstFrameAndSoundLoadingFollowTheAssetsFlag) {
  struct Case {
    int mode;
    int assets;
    int next;
  };
  const Case cases[] = {{mode_first_frame, 1, mode_sound_loading},
                        {mode_first_frame, 0, mode_resources_missing},
                        {mode_sound_loading, 0, mode_resources_missing}};
  for (const Case& c : cases) {
    game_mode = c.mode;
    assets_ok = static_cast<std::uint8_t>(c.assets);
    Frame(0);
    EXPECT_EQ(game_mode, c.next) << "mode " << c.mode << " assets " << c.assets;
  }
}

// The numbers here, including -1, must neither change the mode nor react to MAIN and up held for
// three frames running.
TEST_F(GameFlow, ModesWithoutAScreenAndTheResourcesNoticeKeepTheirMode) {
  for (int mode : {5, 7, 21, 50, 96, 100, 120, -1}) {
    game_mode = mode;
    for (int i = 0; i < 3; ++i) Frame(kButton1 | pad_up);
    EXPECT_EQ(game_mode, mode);
  }
}

TEST_F(GameFlow, TitleStartsItsMusicOnceAndMovesTheCursorOncePerPress) {
  game_mode = mode_title;
  Frame(0);
  // The first frame of the title moves it from phase 0 to phase 1.
  EXPECT_EQ(screen_phase, 1);
  Frame(pad_up);
  EXPECT_EQ(title_cursor, 4) << "up on new game wraps to quit";
  Frame(pad_up);
  EXPECT_EQ(title_cursor, 4) << "a held key acts once";
  // A frame with no keys releases the latch, so the next down press acts.
  Frame(0);
  Frame(pad_down);
  EXPECT_EQ(title_cursor, 0) << "down on quit wraps to new game";
  Frame(0);
  Frame(pad_down);
  Frame(0);
  Frame(pad_down);
  // From 0, two separate down presses give 1 and then 2.
  EXPECT_EQ(title_cursor, 2);
}

// Cursor 2 is the sound room. At clear_level 0 MAIN leaves both the phase and the cursor alone.
// After a released frame and clear_level 1, the same press moves the title to phase 2.
TEST_F(GameFlow, TitleRefusesTheSoundRoomBeforeAScenarioIsCleared) {
  game_mode = mode_title;
  title_cursor = 2;
  Frame(0);
  Frame(kButton1);
  EXPECT_EQ(screen_phase, 1);
  EXPECT_EQ(title_cursor, 2);
  Frame(0);
  clear_level = 1;
  Frame(kButton1);
  EXPECT_EQ(screen_phase, 2);
}

TEST_F(GameFlow, TitleLeavesAfterItsFadeAndHoldingMainDoesNotActTwice) {
  struct Case {
    int cursor;
    int mode;
  };
  for (const Case& c :
       {Case{0, mode_hero_select}, Case{1, mode_load}, Case{2, mode_sound_room}, Case{3, mode_sound_options}}) {
    SCOPED_TRACE(c.cursor);
    game_mode = mode_title;
    // Each case resets the title's state, because the previous case left the mode changed and the
    // latch set. clear_level 1 lets cursor 2 pass.
    screen_phase = 0;
    title_fade = 0;
    key_latch = 0;
    title_cursor = c.cursor;
    clear_level = 1;
    Frame(0);
    int frames = 0;
    // The cap of 200 frames stops the loop if the title never leaves.
    while (game_mode == mode_title && frames < 200) {
      Frame(kButton1);  // held through the fade
      ++frames;
    }
    EXPECT_EQ(game_mode, c.mode);
    EXPECT_EQ(frames, 64) << "the press, then 63 frames of fade";
    EXPECT_EQ(title_fade, 0);
    EXPECT_EQ(screen_phase, 0);
    EXPECT_EQ(key_latch, 1) << "held through the leaving frame";
  }
  // Released by the leaving frame: that frame clears the latch, as every frame without input does.
  game_mode = mode_title;
  // Puts the title in its leaving phase with the fade far enough along that this single frame
  // leaves.
  screen_phase = 2;
  title_fade = 248;
  key_latch = 1;
  title_cursor = 1;
  Frame(0);
  EXPECT_EQ(game_mode, mode_load);
  EXPECT_EQ(key_latch, 0);
}

// Cursor 4 is the last entry. A frame without MAIN must not set quit_requested.
TEST_F(GameFlow, TitleQuitEntryRequestsTheEnd) {
  game_mode = mode_title;
  title_cursor = 4;
  Frame(0);
  EXPECT_FALSE(quit_requested);
  Frame(kButton1);
  EXPECT_TRUE(quit_requested);
}

TEST_F(GameFlow, LogoRunsItsFullCourseOrSkipsToTheFadeOut) {
  struct Case {
    const char* what;
    int skipFrame;  // frame on which MAIN is held, -1 none
    int frames;
  };
  // Untouched, the logo takes 255 + 150 + 127 = 532 frames. MAIN cuts the course to the frames
  // already run plus 127: on frame 0 that is 1 + 127 = 128, and on frame 300 it is 301 + 127 =
  // 428.
  const Case cases[] = {{"untouched", -1, 255 + 150 + 127},
                        {"MAIN on the first frame", 0, 1 + 127},
                        {"MAIN while holding", 300, 301 + 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game_mode = mode_logo;
    // Both counters are zeroed so every case starts its course from the beginning.
    frame_counter = fade_counter = 0;
    int frames = 0;
    // The cap of 1000 lies above the longest course of 532 frames.
    while (game_mode == mode_logo && frames < 1000) {
      Frame(frames == c.skipFrame ? kButton1 : 0);
      ++frames;
    }
    EXPECT_EQ(game_mode, mode_title);
    EXPECT_EQ(frames, c.frames);
  }
}

}  // namespace mode_machine_test

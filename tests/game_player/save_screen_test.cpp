// The save/load screen (modes 15 and 16) and the corrupt-save screen, driven frame by frame.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/flow/save_file.h"
#include "tests/game_player/player_fixture.h"

namespace save_screen_test {

using game_test::Frame;
using game_test::kMain;
using game_test::PlayerTest;
using game_test::ReadBytes;
using game_test::WriteBytes;
using Bytes = std::vector<unsigned char>;

// These values fill the record's date bytes; only the high byte of the first one, 2025 >> 8, is
// checked.
constexpr int kDate[5] = {2025, 1, 2, 3, 4};

// A saved hero 1 game with 4321 money, as the record bytes of a slot file.
Bytes SavedGame() {
  // The block is cleared both before and after building, so the returned bytes are the only copy
  // of this game and the caller starts from an empty block.
  player_globals = PlayerGlobals{};
  hero = 1;
  money = 4321;
  learned[1][0] = learned[1][1] = 1;
  accessory = accessory_none;
  skill_sel_1 = skill_none;
  continues = 2;
  event_flags[7] = 1;
  build_save_record(kDate);
  Bytes r(save_record, save_record + save_record_size);
  player_globals = PlayerGlobals{};
  return r;
}

// One frame of mode_load opens the list in phase 1 on slot 0 and creates the missing sst.dat and
// ssl.dat as 500 zero bytes, leaving ssj.dat as it was. Each slot's first 50 bytes are read into
// save_headers, so slot 0 shows hero byte 0 and slot 1 shows 6.
TEST_F(PlayerTest, OpeningCreatesMissingSlotFilesEmpty) {
  const Bytes saved = SavedGame();
  WriteBytes("ssj.dat", saved);
  // The buffer holds another game: a missing slot must still be created empty, not as a copy of it.
  std::copy(saved.begin(), saved.end(), save_record);
  game_mode = mode_load;
  Frame(0);
  EXPECT_EQ(screen_phase, 1);
  EXPECT_EQ(screen_cursor[1], 0);
  EXPECT_EQ(menu_counter_a, 1);
  EXPECT_EQ(ReadBytes("sst.dat"), Bytes(save_record_size, 0));
  EXPECT_EQ(ReadBytes("ssl.dat"), Bytes(save_record_size, 0));
  EXPECT_EQ(ReadBytes("ssj.dat"), saved);
  EXPECT_EQ(save_headers[0][0], 0);
  EXPECT_EQ(save_headers[1][0], 6);
  EXPECT_EQ(save_headers[1][21], 2025 >> 8);
  EXPECT_EQ(Bytes(save_headers[1], save_headers[1] + 50), Bytes(saved.begin(), saved.begin() + 50));
}

// A Frame(0) comes between presses because a key acts only on the frame it goes down. MAIN on
// empty slot 0 stays in phase 1. On slot 1, MAIN moves to phase 4 and a second MAIN loads the
// game, enters mode_location_select at stage 1, area 1, and rebuilds hero 1's stats to 150 HP.
TEST_F(PlayerTest, LoadRefusesAnEmptySlotAndLoadsASavedOne) {
  WriteBytes("ssj.dat", SavedGame());
  game_mode = mode_load;
  Frame(0);
  Frame(kMain);
  EXPECT_EQ(screen_phase, 1) << "slot 0 is empty";
  EXPECT_EQ(game_mode, mode_load);
  Frame(0);
  Frame(pad_down);
  EXPECT_EQ(screen_cursor[1], 1);
  Frame(0);
  Frame(kMain);
  EXPECT_EQ(screen_phase, 4);
  Frame(kMain);
  EXPECT_EQ(game_mode, mode_location_select);
  EXPECT_EQ(hero, 1);
  EXPECT_EQ(money, 4321);
  EXPECT_EQ(continues, 2);
  EXPECT_EQ(event_flags[7], 1);
  EXPECT_EQ(stage, 1);
  EXPECT_EQ(area, 1);
  EXPECT_EQ(max_hp, 150);
  EXPECT_EQ(screen_phase, 0);
}

TEST_F(PlayerTest, LoadingADamagedSlotShowsTheCorruptSaveScreen) {
  Bytes bad = SavedGame();
  // 10 continues makes the record rejected by take_save_record.
  bad[83] = 10;
  WriteBytes("sst.dat", bad);
  game_mode = mode_load;
  Frame(0);
  Frame(kMain);
  // The mode change to the corrupt-save screen shows one frame after the MAIN press.
  Frame(0);
  EXPECT_EQ(game_mode, mode_corrupt_save);
  for (int pad : {kMain, pad_up, 0, pad_down}) {
    Frame(pad);
    EXPECT_EQ(game_mode, mode_corrupt_save) << "only Escape leads out";
  }
}

// The game is set only after the first frame opens the screen, and two downs move the cursor to
// slot 2, the file ssl.dat. Confirming first shows the question with the answer on no (1);
// answering no writes nothing. Left moves the answer to yes (0), and confirming yes passes through
// phase 3 to phase 0, where the hero 0 record with 999 money is in the file.
TEST_F(PlayerTest, SaveAsksFirstAndWritesTheChosenSlot) {
  game_mode = mode_save;
  Frame(0);
  hero = 0;
  money = 999;
  accessory = accessory_none;
  skill_sel_0 = skill_none;
  Frame(pad_down);
  Frame(0);
  Frame(pad_down);
  Frame(0);
  ASSERT_EQ(screen_cursor[1], 2);
  Frame(kMain);
  EXPECT_EQ(screen_phase, 2);
  EXPECT_EQ(menu_counter_a, 1) << "the answer starts at no";
  Frame(kMain);
  EXPECT_EQ(screen_phase, 2) << "a held MAIN does not answer";
  Frame(0);
  Frame(kMain);
  EXPECT_EQ(screen_phase, 1) << "no goes back to the list";
  EXPECT_EQ(ReadBytes("ssl.dat"), Bytes(save_record_size, 0));
  Frame(0);
  Frame(kMain);
  Frame(0);
  Frame(pad_left);
  EXPECT_EQ(menu_counter_a, 0);
  Frame(0);
  Frame(pad_right);
  EXPECT_EQ(menu_counter_a, 1);
  Frame(0);
  Frame(pad_left);
  Frame(0);
  Frame(kMain);
  EXPECT_EQ(screen_phase, 3);
  Frame(kMain);
  EXPECT_EQ(screen_phase, 0);
  const Bytes file = ReadBytes("ssl.dat");
  ASSERT_EQ(file.size(), 500u);
  EXPECT_EQ(file[0], 5);
  EXPECT_EQ((file[27] << 16) | (file[28] << 8) | file[29], 999);
  Frame(0);
  EXPECT_EQ(screen_phase, 1);
  EXPECT_EQ(screen_cursor[1], 0) << "the cursor goes back to slot 0";
  EXPECT_EQ(save_headers[2][0], 5) << "the headers are read again";
}

// The same checks run on both screens. The cursor wraps between slot 0 and back entry 3, and MAIN
// on the back entry starts fade phase 10. Once the fade ends, the mode changes and cursors, phase
// and frame_counter are reset; screen_cursor[0] was set to 4 beforehand to show this.
TEST_F(PlayerTest, CursorWrapsAndTheBackEntryFadesOut) {
  struct Case {
    int mode;
    int leaves_to;
  };
  for (const Case& c : {Case{mode_save, mode_location_select}, Case{mode_load, mode_title}}) {
    game_mode = c.mode;
    // Phase and key latch are reset because the second case starts from whatever the first case
    // left.
    screen_phase = 0;
    key_latch = 0;
    screen_cursor[0] = 4;
    Frame(0);
    Frame(pad_up);
    ASSERT_EQ(screen_cursor[1], 3) << "up on slot 0 wraps to the back entry";
    Frame(pad_up);
    EXPECT_EQ(screen_cursor[1], 3) << "a held key acts once";
    Frame(0);
    Frame(pad_down);
    EXPECT_EQ(screen_cursor[1], 0) << "down on the back entry wraps to slot 0";
    Frame(0);
    Frame(pad_up);
    Frame(0);
    Frame(kMain);
    ASSERT_EQ(screen_phase, 10);
    int frames = 0;
    while (game_mode == c.mode && frames < 200) {
      Frame(0);
      ++frames;
    }
    EXPECT_EQ(frames, 84) << "three alpha steps a frame until past 251";
    EXPECT_EQ(game_mode, c.leaves_to);
    EXPECT_EQ(screen_cursor[0], 0);
    EXPECT_EQ(screen_cursor[1], 0);
    EXPECT_EQ(screen_phase, 0);
    EXPECT_EQ(frame_counter, 0);
  }
}

// A 20-byte slot file gets a zero hero byte in its header and is treated as an empty slot.
TEST_F(PlayerTest, TruncatedSlotShowsEmpty) {
  Bytes saved = SavedGame();
  saved.resize(20);
  WriteBytes("sst.dat", saved);
  game_mode = mode_load;
  Frame(0);
  EXPECT_EQ(save_headers[0][0], 0);
  Frame(kMain);
  EXPECT_EQ(screen_phase, 1) << "refused like an empty slot";
}

}  // namespace save_screen_test

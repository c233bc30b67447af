// The game flow fixture with the player's block and the run's globals back at program start, and one frame of the
// current mode as the main loop runs it.
#pragma once

#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/flow/game_modes.h"
#include "game/flow/save_file.h"
#include "game/flow/settings.h"
#include "tests/game_flow/game_fixture.h"

namespace game_test {

inline constexpr int kMain = pad_main;

inline void Frame(int pad) {
  map_buttons(pad);
  run_game_mode(pad);
}

class PlayerTest : public GameFlow {
 protected:
  void SetUp() override {
    GameFlow::SetUp();
    player_globals = PlayerGlobals{};
    for (auto& t : buff_time) t = 0;
    fall_speed = 1;
    for (int& c : screen_cursor) c = 0;
    scene_timer = 0;
    stage = area = 0;
    for (auto& h : save_headers) std::fill(std::begin(h), std::end(h), 0);
    std::fill(std::begin(save_record), std::end(save_record), 0);
  }
};

}  // namespace game_test

// A game flow fixture on the placeholder tree: the suite copies the tree once, and each test's working directory
// links its folders and reads them with the archive settings the game uses.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/public_api.h"
#include "game/common/frame_state.h"
#include "game/flow/game_modes.h"
#include "game/flow/main_loop.h"
#include "game/flow/settings.h"
#include "tests/game_flow/game_fixture.h"
#include "tests/support/placeholder_tree.h"

namespace game_test {

class PlaceholderGameFlow : public GameFlow {
 protected:
  static void SetUpTestSuite() {
    tree_ = new std::filesystem::path(engine_test::MakeTempDirectory("placeholder-game-assets"));
    PlaceholderTreeResult result;
    ASSERT_TRUE(engine_test::CopyPlaceholderTree(*tree_, &result)) << result.error;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(*tree_, ignored);
    delete tree_;
    tree_ = nullptr;
  }

  void SetUp() override {
    GameFlow::SetUp();
    for (const char* top : {"gsx", "ssez", "bgm"}) std::filesystem::create_directory_symlink(*tree_ / top, top);
    SetUseArchiveFiles(1);
    SetArchiveExtension("PAC");
    SetArchiveKeyString("3842");
  }

  // One pass of the main loop without its wait; the frame is presented.
  static void RunFrame(int pad) {
    ClearCurrentDrawScreen();
    map_buttons(pad);
    run_game_mode(pad);
    draw_flash();
    flash_request = 0;
    PresentBackScreen();
  }

  inline static std::filesystem::path* tree_ = nullptr;
};

}  // namespace game_test

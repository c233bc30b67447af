// The real game, headless, in a process of its own, on the placeholder resources: from the title the first hero is
// put into the falling stage, drifts about the shaft firing while the timetable's enemies come, and after the fall's
// 6,600 frames arrives in stage 7. Frames with enemies on screen are saved as PNG.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/flow/main_loop.h"
#include "game/stage/fall_stage.h"
#include "platform/display/headless_display.h"
#include "platform/input/headless_input_script.h"
#include "tests/engine_start/engine_fixture.h"
#include "tests/support/child_wait.h"
#include "tests/support/placeholder_tree.h"
#include "tools/placeholder/asset_writers.h"

namespace fall_run_test {

constexpr int key_escape = 1;
constexpr int kKeyZ = 44;      // MAIN
constexpr int key_left = 203;  // arrow keys
constexpr int key_right = 205;
// One picture every 400 fall frames, so a full fall needs at least fall_length / 400 of them.
constexpr int kCaptureEvery = 400;

// These live only in the forked child; the parent learns the results from summary.txt and
// captures.txt.
int frames = 0;
int fall_frames = 0;
bool entered = false;

// Each call installs a one-step script holding exactly these keys and steps it at once, so any key
// not listed is released.
void hold(std::vector<int> keys) {
  platform::headless::SetInputScript({{std::move(keys), {}}});
  platform::headless::StepInputScript();
}

// Counts active records inside the 640 by 480 screen, with 100 pixels of slack to the left and
// top, and logs the fallNNNN.png name with that count.
void capture() {
  int shown = 0;
  for (int i = 0; i < enemy_loop_end(); ++i) {
    const EnemyRecord& e = enemy_pool[i];
    shown += e.state == enemy_active && e.x > -100 && e.x < 640 && e.y > -100 && e.y < 480;
  }
  char name[32];
  std::snprintf(name, sizeof name, "fall%04d.png", fall_frames);
  platform::headless::SaveFramebufferPng(name);
  std::ofstream("captures.txt", std::ios::app) << name << ' ' << shown << '\n';
}

// Runs as the per-frame hook. The first title frame sets up hero 0 in stage 7 and enters the fall,
// and the fall cycles through 60-frame key phases. Leaving the fall, or 3000 frames without
// reaching it, writes the summary and presses escape.
void drive() {
  ++frames;
  if (!entered && game_mode == mode_title) {
    entered = true;
    hero = 0;
    stage = 7;
    area = 1;
    continues = 3;
    max_hp = hp = 100;
    load_hero_images();
    mx = 290;
    my = 50;
    game_mode = mode_fall_scene;
  }
  if (game_mode == mode_fall_scene) {
    // The capture is taken before counting, so the first picture is fall0400.png.
    if (fall_frames > 0 && fall_frames % kCaptureEvery == 0) capture();
    ++fall_frames;
    hp = 100;  // the scripted hero never dies
    // For example, fall_frames 130 gives 130 / 60 = 2, which is phase 2: left with Z.
    const int phase = (fall_frames / 60) % 4;
    if (phase == 0) hold({key_right, kKeyZ});
    else if (phase == 1) hold({});
    else if (phase == 2) hold({key_left, kKeyZ});
    else hold({kKeyZ});
    return;
  }
  if (entered || frames > 3000) {
    std::ofstream("summary.txt") << fall_frames << ' ' << game_mode << ' ' << stage << ' ' << area << '\n';
    hold({key_escape});
    return;
  }
  const bool menu = game_mode == mode_logo || game_mode == mode_title;
  // Z is held only on even frames of the logo, so it alternates between pressed and released.
  hold(menu && frames % 2 == 0 && game_mode == mode_logo ? std::vector<int>{kKeyZ} : std::vector<int>{});
}

class FallRun : public engine_test::HeadlessEngine {};

// The placeholder tree is copied into the working folder, then the game runs in a forked child.
// Its exit code reports success only if game_main returned 0 and the fall ran at least one frame.
TEST_F(FallRun, TheFallRunsItsTimetableAndLeadsIntoStageSeven) {
  PlaceholderTreeResult written;
  ASSERT_TRUE(engine_test::CopyPlaceholderTree(std::filesystem::current_path(), &written)) << written.error;
  const pid_t child = fork();
  if (child == 0) {
    set_frame_start_hook(drive);
    const int status = game_main();
    // std::_Exit ends the child without running atexit handlers or static destructors.
    std::_Exit(status == 0 && fall_frames > 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_TRUE(test_support::WaitForChild(child, &status)) << test_support::ChildHung();
  ASSERT_TRUE(WIFEXITED(status)) << "the game ended by a signal";
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the game did not reach the falling stage";

  int fall = 0, mode = -1, stage_after = 0, area_after = 0;
  std::ifstream("summary.txt") >> fall >> mode >> stage_after >> area_after;
  EXPECT_GE(fall, fall_length) << "the whole fall ran";
  EXPECT_EQ(mode, mode_stage_play);
  EXPECT_EQ(stage_after, 7);
  EXPECT_EQ(area_after, 1);
  std::ifstream captures("captures.txt");
  std::string name;
  int shown = 0, pictures = 0, busy = 0;
  // Each line holds a picture name and its on-screen enemy count; busy counts the pictures with at
  // least one.
  while (captures >> name >> shown) {
    ++pictures;
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
    busy += shown > 0;
  }
  EXPECT_GE(pictures, fall_length / kCaptureEvery);
  EXPECT_GE(busy, 3) << "captures with enemies on screen";
  // KEEP_CAPTURES=<folder> keeps the pictures for a look.
  if (const char* keep = std::getenv("KEEP_CAPTURES")) {
    for (const auto& file : std::filesystem::directory_iterator(".")) {
      // rfind with position 0 is a prefix test, keeping only names that start with fall.
      if (file.path().extension() != ".png" || file.path().filename().string().rfind("fall", 0) != 0) continue;
      std::filesystem::copy_file(file.path(), std::filesystem::path(keep) / file.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

}  // namespace fall_run_test

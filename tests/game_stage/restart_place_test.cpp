// Every area's start, where a restart after a death puts the hero, is open: after the frames of its landing, nothing
// solid lies in the hero's body, which would hold it there for good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/flow/stage_play.h"
#include "game/stage/level_data.h"
#include "game/stage/stage_build.h"
#include "game/stage/stage_object.h"
#include "tests/game_stage/stage_fixture.h"

namespace {

using game_test::StageTest;

constexpr int kLandingFrames = 60;

TEST_F(StageTest, EveryAreasRestartPlaceIsOpen) {
  std::vector<std::string> faults;
  int areas = 0;
  for (int s = 1; s <= 9; ++s) {
    for (int a = 1; a <= 3; ++a) {
      if (find_level_data(s, a) == nullptr) continue;
      for (int h = 0; h <= 1; ++h) {
        ++areas;
        stage = s;
        area = a;
        hero = h;
        reset_player_stats();
        clear_object_pools();
        build_stage();
        stage_entry();
        game_mode = mode_stage_play;
        free_all_enemies();
        free_all_hazards();
        for (int frame = 0; frame < kLandingFrames; ++frame) {
          hp = max_hp;
          stage_play_screen(0);
        }
        // The hero's body (hero_overlaps' box), its feet left out: they rest on the floor.
        const int x = g_x + mx, y = my - g_y;
        for (const StageObject& g : gimmicks) {
          if (g.in_use != 1 || g.solid == 0) continue;
          if (g.x + g.box_x0 < x + 40 && x + 19 < g.x + g.box_x1 && g.y + g.box_y0 < y + 83 &&
              y + 17 < g.y + g.box_y1) {
            faults.push_back("stage " + std::to_string(s) + " area " + std::to_string(a) + " hero " +
                             std::to_string(h) + ": the hero at " + std::to_string(x) + ", " + std::to_string(y) +
                             " lies in the gimmick of type " + std::to_string(g.type) + " at " + std::to_string(g.x) +
                             ", " + std::to_string(g.y));
            break;
          }
        }
      }
    }
  }
  EXPECT_GT(areas, 30);
  std::string shown;
  for (const std::string& f : faults) shown += f + "\n";
  EXPECT_TRUE(faults.empty()) << shown;
}

}  // namespace

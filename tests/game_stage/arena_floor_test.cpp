// The arena of stages 7 and 8 as the level data builds it: the second hero's giant, spawned by the room's step when
// the hero walks in, comes to rest with its box on the arena floor, not inside it.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/flow/stage_play.h"
#include "game/stage/stage_build.h"
#include "game/stage/stage_object.h"
#include "tests/game_stage/stage_fixture.h"

namespace {

using game_test::StageTest;

constexpr int kGiant = 33;
constexpr int kAtMostInside = 3;  // a fall stops on the first frame its box meets the floor

// The top of the highest solid gimmick under the columns [x0, x1) at or below y.
int SurfaceUnder(int x0, int x1, int y) {
  int top = 1 << 30;
  for (const StageObject& g : gimmicks) {
    if (g.in_use != 1 || g.solid == 0 || g.x + g.box_x1 <= x0 || g.x + g.box_x0 >= x1) continue;
    if (g.y + g.box_y1 > y) top = std::min(top, std::max(g.y + g.box_y0, y));
  }
  return top;
}

TEST_F(StageTest, TheSecondHerosGiantRestsOnTheArenaFloor) {
  stage = 7;
  area = 1;
  hero = 1;
  reset_player_stats();
  stage_entry();
  clear_object_pools();
  build_stage();
  game_mode = mode_stage_play;
  free_all_enemies();
  free_all_hazards();
  boss_phase_b = 0;
  g_x = 500;
  g_y = -480;
  mx = 300;  // world x 800: the room closes and the giant comes
  my = 200;
  int giant = -1;
  for (int frame = 0; frame < 120; ++frame) {
    hp = max_hp;
    stage_play_screen(0);
    for (int i = 0; i < enemy_loop_end() && giant < 0; ++i) {
      if (enemy_pool[i].state != enemy_free && enemy_pool[i].type == kGiant) giant = i;
    }
  }
  ASSERT_GE(giant, 0) << "the giant never came";
  const EnemyRecord& e = enemy_pool[giant];
  const EnemyBoxRow& box = enemy_box_row(kGiant);
  const int bottom = e.y + box.bottom;
  const int floor = SurfaceUnder(e.x + box.left, e.x + box.right, e.y + box.top);
  EXPECT_GE(bottom, floor) << "the giant hangs over the floor";
  EXPECT_LE(bottom - floor, kAtMostInside) << "the giant's box ends " << bottom - floor << " px inside the floor";
}

}  // namespace

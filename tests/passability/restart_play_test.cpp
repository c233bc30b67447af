// A death in every area play reaches (the first and second of stages 1 to 6 and the arena of stages 7 and 8; the
// final boss has no retry, and the areas 3 of stages 1 and 2 are never played), through the game's own path: the hero's
// hit points run out, the death fades, mode 3 builds the area again and puts the hero where the stage entry table says.
// From there the route the search wrote from that place (the restart route, or the entry route where a restart puts the
// hero where play enters) is played on the game's own frame, hits and all, for a few hundred frames: the hero must get
// well away across the area from where the restart put him, and live.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/stage/level_data.h"
#include "tools/passability/area_run.h"
#include "tools/passability/route_file.h"

namespace {

constexpr int kDeathFrames = 600;  // the death's fade before mode 3, with room to spare
constexpr int kPlayFrames = 400;
// Pixels across from the restart place. Every start lies at its area's west end, with the way leading east: a fall
// or a step onto the floor under the start is no way out.
constexpr int kWellAway = 320;

struct RestartArea {
  int stage, area, hero;
};

void PrintTo(const RestartArea& a, std::ostream* out) {
  *out << "hero " << a.hero << " stage " << a.stage << " area " << a.area;
}

std::vector<RestartArea> AreasPlayReaches() {
  std::vector<RestartArea> areas;
  for (int hero_id = 0; hero_id < 2; ++hero_id) {
    for (int i = 0; i < level_data_set_count; ++i) {
      const LevelDataSet& set = level_data_sets[i];
      if (set.stage != 9 && set.area <= 2) areas.push_back({set.stage, set.area, hero_id});
    }
  }
  return areas;
}

class RestartPlay : public ::testing::TestWithParam<RestartArea> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(passability::StartHeadlessGame(&error)) << error;
  }
};

TEST_P(RestartPlay, TheHeroPlaysOnFromWhereARestartPutsHim) {
  const RestartArea& a = GetParam();
  const std::string name =
      "stage " + std::to_string(a.stage) + " area " + std::to_string(a.area) + " hero " + std::to_string(a.hero);
  const bool own_start = passability::HasRestartStart(a.stage, a.area);
  passability::EnterArea({a.stage, a.area, a.hero, false, {}});
  const int entry_x = passability::HeroX(), entry_y = passability::HeroY();

  // The death.
  const int continues_before = continues;
  hp = 0;
  for (int k = 0; k < kDeathFrames && game_mode == mode_stage_play; ++k) passability::StepLiveFrame(0);
  ASSERT_EQ(game_mode, mode_restart) << name << ": no restart after the death";
  EXPECT_EQ(continues, continues_before - 1) << name;
  passability::StepLiveFrame(0);
  ASSERT_EQ(game_mode, mode_stage_play) << name;
  const int x0 = passability::HeroX(), y0 = passability::HeroY();
  if (!own_start) {
    EXPECT_TRUE(x0 == entry_x && y0 == entry_y)
        << name << ": the restart puts the hero at (" << x0 << ", " << y0 << "), play enters at (" << entry_x << ", "
        << entry_y << "); the search has no route from there";
  }

  passability::Route route;
  std::string error;
  ASSERT_TRUE(passability::ReadRouteFile(
      passability::RoutePath(PASSABILITY_ROUTES_DIR, a.stage, a.area, a.hero, false, own_start), &route, &error))
      << error << "; run scripts/passability.sh";
  // The generator as the search had it at the route's start.
  SeedRandom(1);
  int played = 0, far = 0, far_x = x0, far_y = y0;
  auto step = [&](int pad) {
    passability::StepLiveFrame(pad);
    ++played;
    const int away = std::abs(passability::HeroX() - x0);
    if (away > far) {
      far = away;
      far_x = passability::HeroX();
      far_y = passability::HeroY();
    }
  };
  std::size_t line = 0;
  int held = 0;
  while (played < kPlayFrames && game_mode == mode_stage_play && !passability::HeroDead()) {
    while (line < route.lines.size() && (!route.lines[line].goal.empty() || held == route.lines[line].frames)) {
      ++line;
      held = 0;
    }
    step(line < route.lines.size() ? route.lines[line].pad : 0);
    ++held;
  }
  EXPECT_FALSE(passability::HeroDead() || game_mode == mode_restart || game_mode == mode_game_over)
      << name << ": the hero died " << played << " frames after the restart, at (" << passability::HeroX() << ", "
      << passability::HeroY() << ")";
  EXPECT_GE(far, kWellAway) << name << ": in " << played << " frames after the restart at (" << x0 << ", " << y0
                            << ") the hero got no further than (" << far_x << ", " << far_y << "), " << far
                            << " px away; he ends at (" << passability::HeroX() << ", " << passability::HeroY() << ")"
                            << (route.blocked.empty() ? "" : "; the search was blocked: " + route.blocked);
}

INSTANTIATE_TEST_SUITE_P(EveryArea, RestartPlay, ::testing::ValuesIn(AreasPlayReaches()),
                         [](const ::testing::TestParamInfo<RestartArea>& param) {
                           const RestartArea& a = param.param;
                           return "hero" + std::to_string(a.hero) + "_stage" + std::to_string(a.stage) + "_area" +
                                  std::to_string(a.area);
                         });

}  // namespace

// Every committed route replayed on the real stage frame, one test per hero, data set and area: it must belong to
// the area as the data stands now (its digest), put the hero where each line says, and reach every goal the area
// holds. Every area is passable for both heroes, so a route that says blocked fails with the search's reason. The full
// search that writes the routes is scripts/passability.sh. The same replay watches the stage's waiting hazards: no
// ceiling spike, slab or crushing block may hurt the hero while it still waits to fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "game/common/game_constants.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_kinds.h"
#include "game/enemy/hazard_pool.h"
#include "game/stage/level_data.h"
#include "tools/passability/area_run.h"
#include "tools/passability/route_file.h"
#include "tools/passability/search.h"

namespace passability {

// Test parameters print as the area they stand for.
void PrintTo(const AreaStart& a, std::ostream* out) {
  *out << "hero " << a.hero << " stage " << a.stage << " area " << a.area << (a.top_entry ? " top" : "")
       << (a.restart ? " restart" : "");
}

}  // namespace passability

namespace {

using passability::AreaStart;

constexpr const char* kStale = "route stale: run scripts/passability.sh";

// The pieces the stage builder leaves waiting for the hero (ceiling spikes and slabs, crushing blocks), watched
// frame by frame over a replay: a piece that hurts the hero in a frame it began still waiting (phase 0) hangs where
// the hero walks into it rather than under it.
class WaitingHazardWatch {
 public:
  void AfterFrame(int line, int frame) {
    if (!started_) {  // the pool as the area was built, every piece still waiting before the first frame
      started_ = true;
      for (int slot = 0; slot < hazard_pool_size; ++slot) {
        const HazardRecord& r = hazard_pool[slot];
        if (r.state == hazard_live && hazard_kinds::waits_overhead(r.type)) {
          pieces_.push_back({slot, r.type, r.x, r.y});
        }
      }
    }
    for (Piece& p : pieces_) {
      if (p.gone) continue;
      HazardRecord& r = hazard_pool[p.slot];
      if (r.state == hazard_free || r.type != p.kind) {
        p.gone = true;
        continue;
      }
      if (r.anim_frame != 0) p.woken = true;
      if (r.touched != 0 && p.phase == 0) {
        hits.push_back("kind " + std::to_string(p.kind) + " placed at world (" + std::to_string(p.x) + ", " +
                       std::to_string(p.y) + ") hurt the hero while waiting, route line " + std::to_string(line) +
                       ", frame " + std::to_string(frame));
      }
      r.touched = 0;  // so that a crushing block's next hit shows too; in play only the thrown stone reads the flag
      p.phase = r.anim_frame;
    }
  }
  std::vector<std::string> hits;

  struct Piece {
    int slot, kind, x, y;
    int phase = 0;  // at the end of the frame before
    bool gone = false;
    bool woken = false;  // left its waiting phase at some frame
  };
  const std::vector<Piece>& pieces() const { return pieces_; }

 private:
  std::vector<Piece> pieces_;
  bool started_ = false;
};

class RouteReplay : public ::testing::TestWithParam<AreaStart> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(passability::StartHeadlessGame(&error)) << error;
  }
};

TEST_P(RouteReplay, TheAreaIsPassedByItsRoute) {
  const AreaStart& a = GetParam();
  passability::Route route;
  std::string error;
  const std::string path =
      passability::RoutePath(PASSABILITY_ROUTES_DIR, a.stage, a.area, a.hero, a.top_entry, a.restart);
  ASSERT_TRUE(passability::ReadRouteFile(path, &route, &error)) << error << "; " << kStale;
  ASSERT_EQ(route.digest, passability::AreaDigest(a.stage, a.area, a.hero))
      << kStale << " (the area's level data or placement list changed)";
  WaitingHazardWatch watch;
  const passability::ReplayResult replay =
      passability::ReplayRoute(route, a, [&watch](int line, int frame) { watch.AfterFrame(line, frame); });
  for (const std::string& hit : watch.hits) {
    ADD_FAILURE() << passability::RoutePath("tests/passability/routes", a.stage, a.area, a.hero, a.top_entry, a.restart)
                  << ": " << hit;
  }
  ASSERT_TRUE(replay.ok) << kStale << " (" << replay.failure << ")";
  EXPECT_EQ(replay.reached, route.goals) << kStale;
  ASSERT_EQ(route.blocked, "") << "the search that wrote the route was blocked; an area it needs a larger budget for "
                                  "gets one in AreaBudget (tools/passability.cpp)";

  // Every goal of the area, the way out last.
  passability::EnterArea(a);
  std::vector<std::string> wanted;
  for (const passability::Goal& g : passability::AreaGoals()) wanted.push_back(g.name);
  std::vector<std::string> reached = replay.reached;
  ASSERT_FALSE(wanted.empty());
  ASSERT_FALSE(reached.empty()) << kStale;
  EXPECT_EQ(reached.back(), wanted.back()) << kStale;
  std::sort(wanted.begin(), wanted.end());
  std::sort(reached.begin(), reached.end());
  EXPECT_EQ(reached, wanted) << kStale;
}

// The flyers and casters (kind 24) that the second hero's list for stage 4, area 2 puts into the top row hang above
// where the hero walks: each must be met on the route. A caster is met when it leaves its waiting mode; a flyer only
// once it then gets somewhere: it flies some way from where it woke or the hero strikes it. One that waits out of the
// hero's sight for the whole area, or wakes with its wall box in a tile and turns on the spot every frame, is an
// encounter lost.
TEST(RouteReplayEncounters, TopRowFlyersOfStageFourAreaTwoAreMetOnTheRoute) {
  constexpr int kFlown = 100;  // pixels across from where a flyer woke; a wedged one shakes within 20
  std::string error;
  ASSERT_TRUE(passability::StartHeadlessGame(&error)) << error;
  const AreaStart a{4, 2, 1, false, {}};
  passability::Route route;
  ASSERT_TRUE(
      passability::ReadRouteFile(passability::RoutePath(PASSABILITY_ROUTES_DIR, 4, 2, 1, false, false), &route, &error))
      << error;
  ASSERT_EQ(route.digest, passability::AreaDigest(4, 2, 1)) << kStale;
  passability::EnterArea(a);
  struct Watch {
    int index, placed_x, placed_y;
    bool woke = false;
    int woke_x = 0, woke_hp = 0, least_x = 0, most_x = 0;
    bool met = false;
  };
  std::vector<Watch> watches;  // the records placed in the top row
  for (int i = 0; i < enemy_loop_end(); ++i) {
    const EnemyRecord& e = enemy_pool[i];
    if (e.state == enemy_active && e.type == 24 && e.y < 480) watches.push_back({i, e.x, e.y});
  }
  ASSERT_FALSE(watches.empty()) << "the list holds no flyer in the top row";
  for (const passability::RouteLine& line : route.lines) {
    for (int k = 0; k < line.frames; ++k) {
      passability::StepFrame(line.pad);
      for (Watch& w : watches) {
        const EnemyRecord& e = enemy_pool[w.index];
        if (w.met || e.state != enemy_active) continue;
        if (!w.woke) {
          if (e.mode == 0) continue;
          w.woke = true;
          w.woke_x = w.least_x = w.most_x = e.x;
          w.woke_hp = e.hp;
        }
        w.least_x = std::min(w.least_x, e.x);
        w.most_x = std::max(w.most_x, e.x);
        w.met = e.param != 2 || std::abs(e.x - w.woke_x) >= kFlown || e.hp < w.woke_hp;
      }
    }
  }
  for (const Watch& w : watches) {
    if (w.met) continue;
    const EnemyRecord& e = enemy_pool[w.index];
    if (!w.woke) {
      ADD_FAILURE() << "kind " << e.type << " (param " << e.param << ") placed at world (" << w.placed_x << ", "
                    << w.placed_y << ") still waits at the route's end";
    } else {
      ADD_FAILURE() << "kind " << e.type << " (param " << e.param << ") placed at world (" << w.placed_x << ", "
                    << w.placed_y << ") woke at x " << w.woke_x << " but stayed within x " << w.least_x << ".."
                    << w.most_x << ", unstruck";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryArea, RouteReplay, ::testing::ValuesIn(passability::EveryAreaStart(-1)),
                         [](const ::testing::TestParamInfo<AreaStart>& param) {
                           const AreaStart& a = param.param;
                           return "hero" + std::to_string(a.hero) + "_stage" + std::to_string(a.stage) + "_area" +
                                  std::to_string(a.area) + (a.top_entry ? "_top" : "") + (a.restart ? "_restart" : "");
                         });

// Every waiting piece of an area must hang over the way: some route of the area (from the entry, the top or the
// restart) wakes it. One that no route wakes waits over a floor nobody reaches, or beside the way out of its sight.
struct AreaOfHero {
  int stage, area, hero;
};

void PrintTo(const AreaOfHero& a, std::ostream* out) {
  *out << "hero " << a.hero << " stage " << a.stage << " area " << a.area;
}

std::vector<AreaOfHero> EveryAreaOfHero() {
  std::vector<AreaOfHero> areas;
  for (const AreaStart& a : passability::EveryAreaStart(-1)) {
    if (!a.top_entry && !a.restart) areas.push_back({a.stage, a.area, a.hero});
  }
  return areas;
}

class RouteWakes : public ::testing::TestWithParam<AreaOfHero> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(passability::StartHeadlessGame(&error)) << error;
  }
};

TEST_P(RouteWakes, EveryWaitingPieceIsWokenOnARoute) {
  const AreaOfHero& area = GetParam();
  struct Placed {
    int kind, x, y;
    bool woken;
  };
  std::vector<Placed> placed;  // by kind and place, the same on every start's build
  int routes = 0;
  for (const AreaStart& a : passability::EveryAreaStart(area.hero)) {
    if (a.stage != area.stage || a.area != area.area) continue;
    passability::Route route;
    std::string error;
    const std::string path =
        passability::RoutePath(PASSABILITY_ROUTES_DIR, a.stage, a.area, a.hero, a.top_entry, a.restart);
    ASSERT_TRUE(passability::ReadRouteFile(path, &route, &error)) << error << "; " << kStale;
    WaitingHazardWatch watch;
    const passability::ReplayResult replay =
        passability::ReplayRoute(route, a, [&watch](int line, int frame) { watch.AfterFrame(line, frame); });
    ASSERT_TRUE(replay.ok) << kStale << " (" << replay.failure << ")";
    ++routes;
    for (const WaitingHazardWatch::Piece& p : watch.pieces()) {
      auto same = [&p](const Placed& q) { return q.kind == p.kind && q.x == p.x && q.y == p.y; };
      auto it = std::find_if(placed.begin(), placed.end(), same);
      if (it == placed.end()) {
        placed.push_back({p.kind, p.x, p.y, p.woken});
      } else {
        it->woken = it->woken || p.woken;
      }
    }
  }
  ASSERT_GT(routes, 0);
  for (const Placed& p : placed) {
    EXPECT_TRUE(p.woken) << "kind " << p.kind << " placed at world (" << p.x << ", " << p.y << ") waits through all "
                         << routes << " route(s) of the area: no way passes under it";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryArea, RouteWakes, ::testing::ValuesIn(EveryAreaOfHero()),
                         [](const ::testing::TestParamInfo<AreaOfHero>& param) {
                           const AreaOfHero& a = param.param;
                           return "hero" + std::to_string(a.hero) + "_stage" + std::to_string(a.stage) + "_area" +
                                  std::to_string(a.area);
                         });

TEST(RouteReplayMiss, AReplayThatLeavesALinesEndMissesWithTheLine) {
  std::string error;
  ASSERT_TRUE(passability::StartHeadlessGame(&error)) << error;
  passability::Route route;
  ASSERT_TRUE(
      passability::ReadRouteFile(passability::RoutePath(PASSABILITY_ROUTES_DIR, 1, 1, 0, false, false), &route, &error))
      << error;
  ASSERT_GE(route.lines.size(), 3u);
  route.lines[1].x += 1;
  const passability::ReplayResult replay = passability::ReplayRoute(route, {1, 1, 0, false, {}});
  EXPECT_FALSE(replay.ok);
  EXPECT_NE(replay.failure.find("route line 2"), std::string::npos) << replay.failure;
}

}  // namespace

// Nothing the level data draws in front of a floor reaches down over a walking edge the committed routes use. Each
// committed route (tests/passability/routes) is replayed on the real stage frame as the route test does; every frame
// the hero stands on a gimmick marks the floor it stands on as used: the run of solid gimmicks whose standing rows are
// the same and whose boxes follow each other (a tile floor, a stair step's top), as the hero sees it run on beside its
// feet. Its walking edge is the row where feet rest, along the boxes of the run. The records drawn after a gimmick of
// the run are the gimmicks spawned after it (other than those standing on the same row: they draw the edge
// themselves), the scenery of pools A and C on layers 1 and 3 and of pool B on layer 1, and the hazards the level data
// places, each drawn alone where the area is built; ladders pass through the floors they lead to and are left out. A
// record covers the edge when an opaque draw of it meets the row and ends inside the floor's picture further below the
// edge than a figure's feet are drawn: its bottom then reads as the floor's edge, lower than where figures stand, and
// the real edge is hidden under it. A picture that runs on past the floor's picture (a pillar in front of the whole
// floor) leaves the edge in sight on either side and is not counted. A picture that scrolls at its own speed is drawn
// at every camera position the route stands on that floor with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/public_api.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/player_update.h"
#include "game/stage/gimmicks.h"
#include "game/stage/level_data.h"
#include "game/stage/scenery.h"
#include "game/stage/stage_object.h"
#include "tests/game_flow/game_fixture.h"
#include "tests/game_screens/draw_recorder.h"
#include "tests/game_screens/scenery_passes.h"
#include "tools/passability/area_run.h"
#include "tools/passability/route_file.h"
#include "tools/placeholder/asset_table.h"
#include "tools/placeholder/asset_writers.h"

namespace passability {

// Test parameters print as the area they stand for.
void PrintTo(const AreaStart& a, std::ostream* out) {
  *out << "hero " << a.hero << " stage " << a.stage << " area " << a.area << (a.top_entry ? " top" : "")
       << (a.restart ? " restart" : "");
}

}  // namespace passability

namespace route_cover_test {

using passability::AreaStart;

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kFeetBelowHero = 95;  // the hero's feet lie this far below its y
// Floor tiles stand 128 pixels apart with boxes 120 wide: a gap this wide between two boxes still joins the run.
constexpr int kRunGap = 8;
// Figures standing on a floor are drawn up to this many rows into it (the floor edge test's tolerance): a picture
// that ends no deeper stands on the edge as they do.
constexpr int kFeetDepth = 10;

struct Box {
  int x0, y0, x1, y1;  // world pixels, right and bottom exclusive
  bool Meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool operator==(const Box&) const = default;
};

std::string RoomOf(int x, int y) {
  std::ostringstream s;
  s << "room (" << x / kScreenW << ", " << y / kScreenH << ") offset (" << x % kScreenW << ", " << y % kScreenH << ")";
  return s.str();
}

// The row where a figure's feet rest on the gimmick.
int FeetRow(const StageObject& g) { return g.y - g.stand_offset + kFeetBelowHero; }

// A record of the level data drawn after the gimmicks' floors, and where its opaque draws landed in the world.
struct Piece {
  std::string name;
  int gimmick = -1;        // its gimmick record, -1 for scenery and hazards (drawn after every gimmick)
  int stand_row = -1;      // a solid gimmick's feet row
  std::vector<Box> drawn;  // at the camera the area starts with
  // A piece that scrolls at its own speed: how to draw it again at another camera.
  std::function<std::vector<Box>()> redraw;
};

// The opaque draws recorded, as world boxes at the current camera.
std::vector<Box> RecordedWorldBoxes() {
  std::vector<Box> out;
  const screen_test::FrameRecord& frame = screen_test::CurrentFrameRecord();
  for (const screen_test::RecordedDraw& d : frame.draws) {
    if (!d.opaque) continue;
    Box b;
    if (d.rotated) {
      const PlaceholderImage* image = nullptr;
      for (const PlaceholderImage& p : PlaceholderImages()) {
        if (p.path == d.path) image = &p;
      }
      if (image == nullptr) {
        ADD_FAILURE() << "a turned picture of unknown size (\"" << d.path << "\")";
        continue;
      }
      const double c = std::abs(std::cos(d.angle)) * d.scale, s = std::abs(std::sin(d.angle)) * d.scale;
      const double half_w = (image->width * c + image->height * s) / 2;
      const double half_h = (image->width * s + image->height * c) / 2;
      b = {static_cast<int>(std::floor(d.dstX - half_w)), static_cast<int>(std::floor(d.dstY - half_h)),
           static_cast<int>(std::ceil(d.dstX + half_w)), static_cast<int>(std::ceil(d.dstY + half_h))};
    } else {
      EXPECT_GE(d.dstW, 0) << "a picture drawn whole, of unknown size (\"" << d.path << "\")";
      b = {d.dstX, d.dstY, d.dstX + d.dstW, d.dstY + d.dstH};
    }
    out.push_back({b.x0 + g_x, b.y0 - g_y, b.x1 + g_x, b.y1 - g_y});
  }
  for (const screen_test::RecordedFill& f : frame.fills) {
    if (f.opaque) out.push_back({f.x1 + g_x, f.y1 - g_y, f.x2 + g_x, f.y2 - g_y});
  }
  return out;
}

// Runs `draw` with the pools, the hazards and the hero as they are and puts them back after: a piece drawn alone
// leaves the area as it found it (a crate drawn alone falls a step, spikes kill a hero they overlap).
template <typename Draw>
std::vector<Box> DrawAlone(Draw draw) {
  std::vector<StageObject> saved_gimmicks(gimmicks, gimmicks + gimmick_pool_size);
  std::vector<StageObject> saved_a(scenery_a, scenery_a + scenery_a_pool_size);
  std::vector<StageObject> saved_b(scenery_b, scenery_b + scenery_b_pool_size);
  std::vector<StageObject> saved_c(scenery_c, scenery_c + scenery_c_pool_size);
  std::vector<HazardRecord> saved_hazards(hazard_pool, hazard_pool + hazard_pool_size);
  const PlayerGlobals saved_player = player_globals;
  const int saved_gx = g_x, saved_gy = g_y;
  screen_test::ClearFrameRecord();
  screen_test::StartRecording();
  draw();
  screen_test::StopRecording();
  std::vector<Box> boxes = RecordedWorldBoxes();
  std::copy(saved_gimmicks.begin(), saved_gimmicks.end(), gimmicks);
  std::copy(saved_a.begin(), saved_a.end(), scenery_a);
  std::copy(saved_b.begin(), saved_b.end(), scenery_b);
  std::copy(saved_c.begin(), saved_c.end(), scenery_c);
  std::copy(saved_hazards.begin(), saved_hazards.end(), hazard_pool);
  player_globals = saved_player;
  g_x = saved_gx;
  g_y = saved_gy;
  return boxes;
}

using screen_test::kPasses;
using screen_test::Pass;

// A camera far from the start one: a piece whose draws land elsewhere in the world there scrolls at its own speed.
constexpr int kOtherCameraX = 1000, kOtherCameraY = -700;

// Every record drawn after the gimmicks' floors, each drawn alone at the area's start camera (and at another to
// tell the pictures that scroll at their own speed).
std::vector<Piece> DrawPieces() {
  std::vector<Piece> out;
  auto add = [&out](std::string name, int gimmick, int stand_row, const std::function<std::vector<Box>()>& draw) {
    Piece piece{std::move(name), gimmick, stand_row, draw(), {}};
    const int gx = g_x, gy = g_y;
    g_x = kOtherCameraX;
    g_y = kOtherCameraY;
    const bool scrolls = draw() != piece.drawn;
    g_x = gx;
    g_y = gy;
    if (scrolls) piece.redraw = draw;
    if (!piece.drawn.empty() || scrolls) out.push_back(std::move(piece));
  };
  for (int i = 0; i < gimmick_count; ++i) {
    const StageObject& g = gimmicks[i];
    if (g.in_use != 1) continue;
    add("gimmick type " + std::to_string(g.type) + " at " + RoomOf(g.x, g.y), i, g.solid != 0 ? FeetRow(g) : -1, [i] {
      return DrawAlone([i] {
        for (int k = 0; k < gimmick_pool_size; ++k) {
          if (k != i) gimmicks[k].in_use = 0;
        }
        update_gimmicks();
      });
    });
  }
  for (const Pass& pass : kPasses) {
    for (int r = 0; r < pass.size; ++r) {
      const StageObject& s = pass.records[r];
      if (s.in_use != pass.layer) continue;
      const std::string name = std::string(pass.pool) + " " + std::to_string(s.type) + " on layer " +
                               std::to_string(pass.layer) + " at " + RoomOf(s.start_x, s.start_y);
      add(name, -1, -1, [pass, r] {
        return DrawAlone([pass, r] {
          for (int k = 0; k < pass.size; ++k) {
            if (k != r) pass.records[k].in_use = 0;
          }
          pass.update(pass.layer);
        });
      });
    }
  }
  for (int h = 0; h < hazard_pool_size; ++h) {
    const HazardRecord& r = hazard_pool[h];
    if (r.state == hazard_free) continue;
    const std::string name = "hazard kind " + std::to_string(r.type) + " at world (" + std::to_string(r.x) + ", " +
                             std::to_string(r.y) + "), " + RoomOf(r.x, r.y);
    add(name, -1, -1, [h] {
      return DrawAlone([h] {
        for (int k = 0; k < hazard_pool_size; ++k) {
          if (k != h) hazard_pool[k].state = hazard_free;
        }
        update_hazards();
      });
    });
  }
  return out;
}

// The runs of solid gimmicks as the area is built: gimmicks with the same feet row whose boxes follow each other
// (within kRunGap). run[i] numbers the run of gimmick i, -1 for one that is not solid.
std::vector<int> FloorRuns() {
  std::vector<int> run(static_cast<size_t>(gimmick_pool_size), -1);
  std::vector<int> solid;
  for (int i = 0; i < gimmick_count; ++i) {
    if (gimmicks[i].in_use == 1 && gimmicks[i].solid != 0) solid.push_back(i);
  }
  std::sort(solid.begin(), solid.end(), [](int a, int b) {
    const StageObject &p = gimmicks[a], &q = gimmicks[b];
    return std::pair(FeetRow(p), p.x + p.box_x0) < std::pair(FeetRow(q), q.x + q.box_x0);
  });
  int runs = 0, row = 0, reach = 0;
  for (size_t k = 0; k < solid.size(); ++k) {
    const StageObject& g = gimmicks[solid[k]];
    if (k == 0 || FeetRow(g) != row || g.x + g.box_x0 > reach + kRunGap) ++runs, reach = g.x + g.box_x1;
    row = FeetRow(g);
    reach = std::max(reach, g.x + g.box_x1);
    run[static_cast<size_t>(solid[k])] = runs;
  }
  return run;
}

class RouteCover : public game_test::GameFlow, public ::testing::WithParamInterface<AreaStart> {
 protected:
  void SetUp() override {
    GameFlow::SetUp();
    // The one picture drawn turned (pool A's types 35 and 36) is loaded, so its draws carry its file and size.
    for (const PlaceholderImage& image : PlaceholderImages()) {
      if (std::string(image.path) != "gsx/fld/s_02.bmp") continue;
      const PlaceholderBytes bytes = EncodePlaceholderBmp(DrawPlaceholderImage(image, 0));
      game_test::WriteBytes(image.path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
    turned_ = LoadGraphicFile("gsx/fld/s_02.bmp");
    ASSERT_NE(turned_, -1);
  }

  void Enter(const AreaStart& a) const {
    passability::EnterArea(a);
    field_images[field_s02] = turned_;
  }

  int turned_ = -1;
};

TEST_P(RouteCover, NothingDrawnInFrontHidesAWalkingEdgeTheRouteUses) {
  const AreaStart& a = GetParam();
  passability::Route route;
  std::string error;
  ASSERT_TRUE(passability::ReadRouteFile(
      passability::RoutePath(PASSABILITY_ROUTES_DIR, a.stage, a.area, a.hero, a.top_entry, a.restart), &route, &error))
      << error;
  ASSERT_EQ(route.digest, passability::AreaDigest(a.stage, a.area, a.hero))
      << "route stale: run scripts/passability.sh (the area's level data or placement list changed)";

  // The pieces and the runs as the area is built.
  Enter(a);
  const std::vector<Piece> pieces = DrawPieces();
  const std::vector<int> runs = FloorRuns();
  std::vector<StageObject> built(gimmicks, gimmicks + gimmick_pool_size);

  // The route: the runs it stands on, with the cameras it stands there with; a gimmick that has moved from where
  // it was built (a lift, a falling floor) is a run of its own where the hero stood on it.
  Enter(a);
  struct Edge {
    Box row;       // the row where feet rest, along the gimmick's box
    int face_end;  // the bottom of the gimmick's picture
    int gimmick;
  };
  struct Used {
    std::vector<Edge> edges;
    std::set<std::pair<int, int>> cameras;
  };
  auto edge_of = [](const StageObject& g, int index) {
    return Edge{{g.x + g.box_x0, FeetRow(g), g.x + g.box_x1, FeetRow(g) + 1}, g.y + g.cell_h, index};
  };
  std::map<std::pair<int, std::pair<int, int>>, Used> used;  // (run, or -1 - index for a moved gimmick; x, y)
  for (const passability::RouteLine& line : route.lines) {
    for (int f = 0; f < line.frames; ++f) {
      passability::StepFrame(line.pad);
      if (!passability::HeroOnGround() || passability::HeroOnLadder() || stand_gimmick == no_gimmick) continue;
      const int i = stand_gimmick;
      const StageObject& g = gimmicks[i];
      const StageObject& b = built[static_cast<size_t>(i)];
      const int run = runs[static_cast<size_t>(i)];
      const bool own = g.x != b.x || g.y != b.y || run < 0;
      Used& u = used[own ? std::pair(-1 - i, std::pair(g.x, g.y)) : std::pair(run, std::pair(0, 0))];
      u.cameras.emplace(g_x, g_y);
      if (!u.edges.empty()) continue;
      if (own) {
        u.edges.push_back(edge_of(g, i));
        continue;
      }
      for (int k = 0; k < gimmick_count; ++k) {
        if (runs[static_cast<size_t>(k)] == run) u.edges.push_back(edge_of(built[static_cast<size_t>(k)], k));
      }
    }
  }
  ASSERT_FALSE(used.empty()) << "the route never stands on a gimmick";

  // How far below each covered edge each piece reaches, the deepest per piece and floor.
  std::map<std::pair<std::string, std::string>, int> found;
  for (const auto& [key, u] : used) {
    for (const Piece& p : pieces) {
      std::vector<Box> drawn = p.redraw ? std::vector<Box>{} : p.drawn;
      if (p.redraw) {
        for (const auto& [gx, gy] : u.cameras) {
          g_x = gx;
          g_y = gy;
          for (const Box& b : p.redraw()) drawn.push_back(b);
        }
      }
      for (const Edge& e : u.edges) {
        if (p.gimmick >= 0 && (p.gimmick <= e.gimmick || p.stand_row == e.row.y0)) continue;
        int deepest = -1;
        for (const Box& b : drawn) {
          if (b.Meets(e.row) && b.y1 < e.face_end) deepest = std::max(deepest, b.y1 - e.row.y0);
        }
        if (deepest <= kFeetDepth) continue;
        const StageObject& o = built[static_cast<size_t>(e.gimmick)];
        int& most = found[{p.name, "gimmick type " + std::to_string(o.type) + " at " + RoomOf(o.x, o.y)}];
        most = std::max(most, deepest);
      }
    }
  }
  auto said = [](const std::map<std::pair<std::string, std::string>, int>& covers) {
    std::string message;
    for (const auto& [names, deepest] : covers) {
      message += "\n  " + names.first + " reaches " + std::to_string(deepest) + " rows below the walking edge of " +
                 names.second;
    }
    return message;
  };
  EXPECT_TRUE(found.empty()) << found.size() << " covered:" << said(found);
}

INSTANTIATE_TEST_SUITE_P(EveryRoute, RouteCover, ::testing::ValuesIn(passability::EveryAreaStart(-1)),
                         [](const ::testing::TestParamInfo<AreaStart>& param) {
                           const AreaStart& a = param.param;
                           return "hero" + std::to_string(a.hero) + "_stage" + std::to_string(a.stage) + "_area" +
                                  std::to_string(a.area) + (a.top_entry ? "_top" : "") + (a.restart ? "_restart" : "");
                         });

}  // namespace route_cover_test

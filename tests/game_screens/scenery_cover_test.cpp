// Every area of every level data set, for both heroes: the pictures that the stage draws after its gimmicks and
// ladders never hide the whole of what a hero stands on or climbs (a lamp or a pillar in front of part of a floor
// leaves the floor in sight; a wall picture over a whole ledge does not). Drawn after them are scenery pools A and C on
// layers 1 and 3 and pool B on layer 1 (the stage-play frame and the play frame). A draw covers what lies under its
// rectangle when it is made without blending: the picture replaces the pixels (only its transparent colour lets them
// through, and the placeholder pictures fill their cells). What a hero stands on is the top of a solid gimmick that no
// other solid box lies on: the row where a figure's feet rest on it, which is where the tile pictures draw the walking
// edge (a picture that leaves some of the tile in sight but hides that row over the whole top hides where to stand);
// what it climbs is a ladder segment's picture.
// Pictures that scroll at another speed than the stage (the parallax walls) land elsewhere at each camera position, so
// every record is drawn at camera positions 16 pixels apart along every row of the area, and a place counts as hidden
// when the opaque draws of that camera together leave none of it uncovered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/public_api.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/stage/gimmicks.h"
#include "game/stage/ladders.h"
#include "game/stage/level_data.h"
#include "game/stage/scenery.h"
#include "game/stage/stage_build.h"
#include "game/stage/stage_object.h"
#include "tests/game_flow/game_fixture.h"
#include "tests/game_screens/draw_recorder.h"
#include "tests/game_screens/scenery_passes.h"
#include "tools/placeholder/asset_table.h"
#include "tools/placeholder/asset_writers.h"

namespace scenery_cover_test {

using game_test::GameFlow;

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kCameraStep = 16;

struct Box {
  int x0, y0, x1, y1;  // world pixels, right and bottom exclusive
  bool Meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

const PlaceholderImage& TableImage(const std::string& path) {
  for (const PlaceholderImage& image : PlaceholderImages()) {
    if (image.path == path) return image;
  }
  ADD_FAILURE() << "\"" << path << "\" is not in the placeholder table";
  static const PlaceholderImage none{"", 0, 0, PlaceholderKey::kBlack, 0, 0, {}};
  return none;
}

// What a hero stands on or climbs, with a description for the failure message.
struct Used {
  Box box;
  std::string what;
};

std::string RoomOf(int x, int y) {
  std::ostringstream s;
  s << "room (" << x / kScreenW << ", " << y / kScreenH << ") offset (" << x % kScreenW << ", " << y % kScreenH << ")";
  return s.str();
}

bool SolidInUse(const StageObject& g) { return g.in_use == 1 && g.solid != 0; }

// Landing puts the hero's y the gimmick's stand offset above the gimmick's top and its feet this far below its y (a
// ladder's top lands it 95 pixels above): the row where the feet rest, most often the top of the gimmick's box.
constexpr int kFeetBelowHero = 95;

std::vector<Used> UsedPlaces() {
  std::vector<Used> out;
  for (int i = 0; i < gimmick_count; ++i) {
    const StageObject& g = gimmicks[i];
    if (!SolidInUse(g)) continue;
    const int top = g.y + g.box_y0;
    // The columns of the top with no other solid box on them.
    std::vector<std::pair<int, int>> open = {{g.x + g.box_x0, g.x + g.box_x1}};
    for (int k = 0; k < gimmick_count; ++k) {
      const StageObject& o = gimmicks[k];
      if (k == i || !SolidInUse(o) || o.y + o.box_y0 > top - 1 || o.y + o.box_y1 <= top - 1) continue;
      std::vector<std::pair<int, int>> rest;
      for (const auto& [a, b] : open) {
        if (a < o.x + o.box_x0) rest.emplace_back(a, std::min(b, o.x + o.box_x0));
        if (b > o.x + o.box_x1) rest.emplace_back(std::max(a, o.x + o.box_x1), b);
      }
      open = rest;
    }
    const int feet = g.y - g.stand_offset + kFeetBelowHero;
    for (const auto& [a, b] : open) {
      if (a >= b) continue;
      out.push_back({{a, feet, b, feet + 1},
                     "where figures stand on gimmick type " + std::to_string(g.type) + " at " + RoomOf(g.x, g.y)});
    }
  }
  const PlaceholderImage& ladder = TableImage("gsx/fld/ladder_02.bmp");
  for (const LadderRecord& s : ladders) {
    if (s.part < 1) continue;
    out.push_back({{s.x, s.y, s.x + ladder.width, s.y + ladder.height}, "the ladder segment at " + RoomOf(s.x, s.y)});
  }
  return out;
}

// The draws of one pass, as screen rectangles that cover what lay there.
std::vector<Box> OpaqueScreenBoxes() {
  std::vector<Box> out;
  const screen_test::FrameRecord& frame = screen_test::CurrentFrameRecord();
  for (const screen_test::RecordedDraw& d : frame.draws) {
    if (!d.opaque) continue;
    if (d.rotated) {
      // The turned picture's bounds around its centre.
      const PlaceholderImage& image = TableImage(d.path);
      const double c = std::abs(std::cos(d.angle)) * d.scale, s = std::abs(std::sin(d.angle)) * d.scale;
      const double half_w = (image.width * c + image.height * s) / 2, half_h = (image.width * s + image.height * c) / 2;
      out.push_back({static_cast<int>(std::floor(d.dstX - half_w)), static_cast<int>(std::floor(d.dstY - half_h)),
                     static_cast<int>(std::ceil(d.dstX + half_w)), static_cast<int>(std::ceil(d.dstY + half_h))});
    } else {
      EXPECT_GE(d.dstW, 0) << "a scenery picture drawn whole, of unknown size";
      out.push_back({d.dstX, d.dstY, d.dstX + d.dstW, d.dstY + d.dstH});
    }
  }
  for (const screen_test::RecordedFill& f : frame.fills) {
    if (f.opaque) out.push_back({f.x1, f.y1, f.x2, f.y2});
  }
  return out;
}

using screen_test::kPasses;
using screen_test::Pass;

// A record drawn after the stage, and where its opaque draws landed in the world at the current camera.
struct Piece {
  std::string name;
  std::vector<Box> drawn;
};

// Every record of the passes drawn alone at the current camera, each record with the pool's other records off.
std::vector<Piece> DrawPieces() {
  std::vector<Piece> out;
  for (const Pass& pass : kPasses) {
    std::vector<std::int32_t> layers(static_cast<size_t>(pass.size));
    for (int k = 0; k < pass.size; ++k) layers[static_cast<size_t>(k)] = pass.records[k].in_use;
    for (int r = 0; r < pass.size; ++r) {
      if (layers[static_cast<size_t>(r)] != pass.layer) continue;
      for (int k = 0; k < pass.size; ++k) pass.records[k].in_use = k == r ? pass.layer : 0;
      screen_test::ClearFrameRecord();
      screen_test::StartRecording();
      pass.update(pass.layer);
      screen_test::StopRecording();
      const StageObject& s = pass.records[r];
      Piece piece{std::string(pass.pool) + " " + std::to_string(s.type) + " on layer " + std::to_string(pass.layer) +
                      " at " + RoomOf(s.start_x, s.start_y),
                  {}};
      for (const Box& b : OpaqueScreenBoxes()) piece.drawn.push_back({b.x0 + g_x, b.y0 - g_y, b.x1 + g_x, b.y1 - g_y});
      if (!piece.drawn.empty()) out.push_back(std::move(piece));
    }
    for (int k = 0; k < pass.size; ++k) pass.records[k].in_use = layers[static_cast<size_t>(k)];
  }
  return out;
}

// True when the boxes leave no pixel of `place` uncovered.
bool Hidden(const Box& place, const std::vector<const Box*>& over) {
  std::vector<Box> open = {place};
  for (const Box* b : over) {
    std::vector<Box> rest;
    for (const Box& o : open) {
      if (!o.Meets(*b)) {
        rest.push_back(o);
        continue;
      }
      // What of o lies outside b: the bands above and below it, and left and right of it between them.
      if (o.y0 < b->y0) rest.push_back({o.x0, o.y0, o.x1, b->y0});
      if (b->y1 < o.y1) rest.push_back({o.x0, b->y1, o.x1, o.y1});
      const int y0 = std::max(o.y0, b->y0), y1 = std::min(o.y1, b->y1);
      if (o.x0 < b->x0) rest.push_back({o.x0, y0, b->x0, y1});
      if (b->x1 < o.x1) rest.push_back({b->x1, y0, o.x1, y1});
    }
    open = std::move(rest);
    if (open.empty()) return true;
  }
  return false;
}

// At every camera position, the places a hero uses that the pieces drawn after the stage hide together, each with
// the pieces that cover part of it; each pair once.
std::vector<std::string> Covers(const std::vector<Used>& used, int columns, int rows) {
  std::set<std::pair<size_t, std::string>> found;
  for (int row = 0; row < rows; ++row) {
    for (int camera_x = 0; camera_x <= (columns - 1) * kScreenW; camera_x += kCameraStep) {
      g_x = camera_x;
      g_y = -row * kScreenH;
      const std::vector<Piece> pieces = DrawPieces();
      const Box view = {camera_x, row * kScreenH, camera_x + kScreenW, row * kScreenH + kScreenH};
      for (size_t u = 0; u < used.size(); ++u) {
        if (!used[u].box.Meets(view)) continue;
        std::vector<const Box*> over;
        std::vector<const Piece*> by;
        for (const Piece& p : pieces) {
          bool meets = false;
          for (const Box& b : p.drawn) {
            if (b.Meets(used[u].box)) {
              over.push_back(&b);
              meets = true;
            }
          }
          if (meets) by.push_back(&p);
        }
        if (over.empty() || !Hidden(used[u].box, over)) continue;
        for (const Piece* p : by) found.emplace(u, p->name);
      }
    }
  }
  std::vector<std::string> out;
  for (const auto& [u, name] : found) out.push_back(name + " hides " + used[u].what);
  return out;
}

TEST_F(GameFlow, NoSceneryDrawnAfterTheStageCoversWhatAHeroStandsOnOrClimbs) {
  // The one picture drawn turned (pool A's types 35 and 36) is loaded, so its draws carry its file and size.
  const PlaceholderImage& turned = TableImage("gsx/fld/s_02.bmp");
  const PlaceholderBytes bytes = EncodePlaceholderBmp(DrawPlaceholderImage(turned, 0));
  game_test::WriteBytes("gsx/fld/s_02.bmp", std::vector<unsigned char>(bytes.begin(), bytes.end()));
  const int turned_handle = LoadGraphicFile("gsx/fld/s_02.bmp");
  ASSERT_NE(turned_handle, -1);
  ASSERT_GT(level_data_set_count, 0);
  int checked = 0;
  for (int i = 0; i < level_data_set_count; ++i) {
    const LevelDataSet& set = level_data_sets[i];
    for (int hero_id : {0, 1}) {
      stage = set.stage;
      area = set.area;
      hero = hero_id;
      clear_object_pools();
      build_stage();
      field_images[field_s02] = turned_handle;
      const std::vector<Used> used = UsedPlaces();
      int rows = 0;
      for (int e = 0; e < set.entry_count; ++e) rows = std::max(rows, set.entries[e].room_y + 1);
      const std::vector<std::string> covers = Covers(used, set.columns, rows);
      std::string message;
      for (const std::string& c : covers) message += "\n  " + c;
      EXPECT_TRUE(covers.empty()) << set.source << " hero " << hero_id << ":" << message;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2 * level_data_set_count);
}

}  // namespace scenery_cover_test

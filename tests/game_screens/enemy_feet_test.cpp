// Standing enemies stand on the drawn walking edge of a floor. A small area of one standing tile is built on the
// placeholder tree (plain floors, gimmick type 1, or the half tiles of type 15 that stand figures at their picture's
// top), one enemy of a standing kind rests on it (falling a few pixels under its own gravity, or placed where its box
// ends on the tile's top), the hero far above it, and the game's gimmick and enemy frames are drawn and presented. The
// figure's lowest row is the lowest row where the frame differs from the same area drawn without the enemy; the
// walking edge is the brightest band three rows high in the tiles' columns. The two must lie within a few rows of each
// other on every frame judged, while the kind stands and walks (less the rows a kind that bobs or has fallen into the
// floor is off its top); over the few hundred frames that follow, the kind never sinks into the tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/public_api.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_frame.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/stage/gimmicks.h"
#include "game/stage/stage_object.h"
#include "platform/display/headless_display.h"
#include "tests/game_screens/placeholder_game.h"

namespace enemy_feet_test {

constexpr int kScreenW = 640, kScreenH = 480;
// A standing tile laid in a row across the screen.
struct Tile {
  const char* name;
  int type, cell;
  int spacing;  // its box's width: the tiles touch
  int y;        // the tiles' y, so that their walking edge is drawn on row 400
};
void PrintTo(const Tile& tile, std::ostream* out) { *out << tile.name; }
const Tile kTiles[] = {{"PlainFloor", 1, 0, 120, 355}, {"HalfTile", 15, 14, 64, 400}};
constexpr int kEdgeBand = 3;       // rows of the band judged as the walking edge
constexpr int kTolerance = 4;      // rows the figure's lowest row may lie off the row where its box ends
constexpr int kDrop = 4;           // pixels a falling kind falls before it lands
constexpr int kBob = 10;           // pixels a standing kind may rise over its floor while it stands
constexpr int kJudgedFrames = 40;  // frames whose pictures are judged, every tenth
constexpr int kFrames = 300;       // frames run
constexpr int kJudgeEvery = 10;

struct Kind {
  int kind;
  int param;
  bool falls;  // rests under its own gravity; the others stand where they are placed
  int cell_w;  // its cells' width, to stand it in the middle of the screen
  // Where the box it rests with ends, below the record's y: its gravity box, or its kind box (the game's tables).
  int bottom() const { return enemy_standing_box(kind).bottom; }
};

// Every kind that stands on a floor. Kinds 3, 7, 10, 23 and 25 rest with a gravity box of their own (kind 10 falls
// only from its hops); the others use their kind box (enemy_box_table). Kind 24 stands with parameter 1 (the others
// of it fly); kinds 4 and 28 bob up to 10 pixels over where they stand.
const Kind kKinds[] = {
    {3, 0, true, 100},   {4, 0, false, 120},  {7, 0, true, 70},    {8, 0, false, 60},   {9, 1, false, 100},
    {10, 0, false, 85},  {12, 0, false, 120}, {13, 0, false, 130}, {14, 0, false, 120}, {15, 0, true, 120},
    {16, 0, true, 120},  {18, 0, true, 200},  {19, 0, true, 170},  {20, 0, true, 100},  {21, 1, false, 130},
    {23, 0, true, 120},  {24, 1, false, 100}, {25, 0, true, 60},   {28, 1, false, 150}, {29, 0, true, 60},
    {31, 0, false, 198}, {32, 1, false, 60},  {33, 0, true, 350},
};

// Kinds the table stands that are not judged here: kind 1 has no sheet, kind 27 is drawn only in a story scene at
// places of its own, and kind 36 is a switch the level data places, drawn as a chest.
constexpr int kNotJudged[] = {1, 27, 36};

TEST(EnemyFeetKinds, EveryKindTheGameStandsIsJudged) {
  for (int kind = 0; kind < enemy_kind_count; ++kind) {
    if (enemy_rest_row(kind).rest == EnemyRest::airborne || std::ranges::count(kNotJudged, kind) > 0) continue;
    EXPECT_TRUE(std::ranges::any_of(kKinds, [kind](const Kind& k) { return k.kind == kind; })) << "kind " << kind;
  }
}

int Luminance(std::uint32_t pixel) {
  return static_cast<int>(((pixel >> 16) & 0xFF) * 299 + ((pixel >> 8) & 0xFF) * 587 + (pixel & 0xFF) * 114) / 1000;
}

std::vector<std::uint32_t> Framebuffer() {
  std::vector<std::uint32_t> out(static_cast<size_t>(kScreenW) * kScreenH);
  for (int y = 0; y < kScreenH; ++y) {
    for (int x = 0; x < kScreenW; ++x) {
      out[static_cast<size_t>(y) * kScreenW + x] = platform::headless::FramebufferPixel(x, y) & 0xFFFFFF;
    }
  }
  return out;
}

class EnemyFeet : public game_test::PlaceholderGameFlow, public ::testing::WithParamInterface<Tile> {
 protected:
  void SetUp() override {
    PlaceholderGameFlow::SetUp();
    SelectDrawTarget(-2);
    SetTransparentColor(255, 0, 255);
    stage_background = LoadGraphicFile("gsx/fld/01.png");
    SetTransparentColor(0, 0, 0);
    ASSERT_GE(stage_background, 0);
    // A row of the tiles across the screen, seen from the room's top left.
    for (StageObject& g : gimmicks) g.in_use = 0;
    gimmick_count = 0;
    const Tile& tile = GetParam();
    for (int x = 0; x < kScreenW; x += tile.spacing) spawn_gimmick(tile.type, tile.cell, 0, 0, x, tile.y, 0);
    top_ = tile.y + gimmicks[0].box_y0;
    g_x = g_y = 0;
    free_all_enemies();
    free_all_hazards();
    RunAreaFrame();
    empty_ = Framebuffer();
  }

  // One frame of the area: its gimmicks, then its enemies, drawn and presented, with the hero kept far above.
  static void RunAreaFrame() {
    mx = 20;
    my = 0;
    ClearCurrentDrawScreen();
    update_gimmicks();
    update_enemies();
    PresentBackScreen();
  }

  // The walking edge: in each column of the tiles, the top row of the brightest band; the row most columns agree on.
  int Edge() const {
    std::map<int, int> rows;
    for (int x = 0; x < kScreenW; ++x) {
      int best = -1, best_sum = -1;
      for (int y = GetParam().y; y + kEdgeBand <= kScreenH; ++y) {
        int sum = 0;
        for (int k = 0; k < kEdgeBand; ++k) sum += Luminance(empty_[static_cast<size_t>(y + k) * kScreenW + x]);
        if (sum > best_sum) best = y, best_sum = sum;
      }
      ++rows[best];
    }
    return std::max_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
  }

  // The lowest row where a frame differs from the area drawn without the enemy, or -1.
  int LowestFigureRow(const std::vector<std::uint32_t>& frame) const {
    for (int y = kScreenH - 1; y >= 0; --y) {
      for (int x = 0; x < kScreenW; ++x) {
        if (frame[static_cast<size_t>(y) * kScreenW + x] != empty_[static_cast<size_t>(y) * kScreenW + x]) return y;
      }
    }
    return -1;
  }

  // Rests one enemy of the kind on the floor and judges the frames: empty when its feet are on the edge every time.
  std::string Judge(const Kind& k, int edge) {
    char path[32];
    std::snprintf(path, sizeof(path), "gsx/ey/e%02d.png", k.kind);
    enemy_images[k.kind] = LoadGraphicFile(path);
    if (enemy_images[k.kind] < 0) return std::string("cannot load ") + path;
    free_all_enemies();
    free_all_hazards();
    const int y = top_ + 1 - k.bottom() - (k.falls ? kDrop : 0);
    spawn_enemy(k.kind, k.param, 0, 0, (kScreenW - k.cell_w) / 2, y);
    const EnemyRecord& e = enemy_pool[0];
    std::ostringstream found;
    for (int n = 1; n <= kFrames; ++n) {
      RunAreaFrame();
      // How far the box reaches into the floor: 1 where it ends on the top row of the tiles' box.
      const int rest = e.y + k.bottom() - top_;
      if (n > kJudgedFrames) {
        // Later it may hop or walk out of the picture, but it never sinks into the tiles or drops through them.
        if (e.state != enemy_active || rest > kDrop) {
          found << " frame " << n << ": sank into the floor (state " << e.state << ", box " << rest << " px into it);";
          break;
        }
        continue;
      }
      if (n % kJudgeEvery != 0) continue;
      if (e.state != enemy_active || rest < 1 - kBob || rest > kDrop) {
        found << " frame " << n << ": not resting on the floor (state " << e.state << ", box " << rest
              << " px into it);";
        continue;
      }
      const int feet = LowestFigureRow(Framebuffer());
      if (std::abs(feet - (edge + rest - 1)) > kTolerance) {
        found << " frame " << n << ": lowest row " << feet << " with the box " << rest << " px into the floor;";
      }
    }
    DeleteGraphic(enemy_images[k.kind], 0);
    enemy_images[k.kind] = -1;
    return found.str();
  }

  std::vector<std::uint32_t> empty_;
  int top_ = 0;  // the tiles' box top: where the game rests figures on them
};

TEST_P(EnemyFeet, StandingKindsStandOnTheDrawnWalkingEdge) {
  const int edge = Edge();
  EXPECT_LE(std::abs(edge - top_), kEdgeBand)
      << "the walking edge is drawn on row " << edge << ", the box starts on " << top_;
  for (const Kind& k : kKinds) {
    EXPECT_EQ(Judge(k, edge), "") << "kind " << k.kind << " on the walking edge at row " << edge;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStandingTile, EnemyFeet, ::testing::ValuesIn(kTiles),
                         [](const ::testing::TestParamInfo<Tile>& param) { return std::string(param.param.name); });

}  // namespace enemy_feet_test

// Heroes stand on the drawn walking edge of a floor. Each area is entered from the places screen on the placeholder
// tree as a player enters it, the hero comes to rest on a plain floor (gimmick type 1; walking right until it stands on
// one; the area's enemies and hazards taken away) and the presented frame is read: the feet are the lowest row of the
// hero drawn alone over a key colour, the walking edge is the brightest band three rows high in each column of the
// plain floors on the hero's standing line beside the figure, within the rows their pictures cover, the row most
// columns agree on. The edge must lie within a few pixels of the feet.
//
// The pictures of the other tiles one stands on are judged alone: each standing gimmick type is spawned with each
// cell it shows, in every stage tile sheet, and drawn by the gimmicks' update on a black screen; the walking edge,
// found the same way across the columns of its box, must lie on the row where the game stands the hero on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/common/frame_state.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/flow/game_modes.h"
#include "game/flow/location_select.h"
#include "game/flow/main_loop.h"
#include "game/player/hero_sprite.h"
#include "game/stage/gimmicks.h"
#include "game/stage/stage_build.h"
#include "game/stage/stage_object.h"
#include "platform/display/headless_display.h"
#include "tests/game_screens/placeholder_game.h"

namespace floor_edge_test {

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kPlainFloor = 1;
constexpr int kEdgeBand = 3;  // rows of the band judged as the walking edge
// The figures' lowest pixels are drawn a few rows into a floor's box (7 for the first hero at rest, 8 for the
// second), as the game places their cells: the feet lie at most this many rows below the edge's top, never above it.
constexpr int kTolerance = 10;
constexpr int kHeroMargin = 8;  // columns left out on each side of the hero's figure
constexpr std::uint32_t kKey = 0x010203;

struct Case {
  int hero;
  int entry;  // the stage list's entry
  int area;
};

// The first two areas of every stage each hero can choose from the start (the second hero has one more).
std::vector<Case> CasesOf(int hero_id) {
  std::vector<Case> out;
  for (int entry = 0; entry < (hero_id == 0 ? 5 : 6); ++entry) {
    for (int area_number : {1, 2}) out.push_back({hero_id, entry, area_number});
  }
  return out;
}

int Luminance(std::uint32_t pixel) {
  return static_cast<int>(((pixel >> 16) & 0xFF) * 299 + ((pixel >> 8) & 0xFF) * 587 + (pixel & 0xFF) * 114) / 1000;
}

class FloorEdge : public game_test::PlaceholderGameFlow, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    PlaceholderGameFlow::SetUp();
    load_common_images();
    load_sound_effects();
    ASSERT_EQ(assets_ok, 1);
    SelectDrawTarget(-2);
  }

  static const StageObject* StoodOn() {
    return stand_gimmick >= 0 && stand_gimmick < gimmick_pool_size ? &gimmicks[stand_gimmick] : nullptr;
  }
  static bool OnPlainFloor() {
    const StageObject* g = StoodOn();
    return g != nullptr && g->type == kPlainFloor && jumping == 0 && falling == 0 && on_ladder == 0 && dashing == 0 &&
           hurt_count == 0 && PlayerState == player_free;
  }

  // From the places screen into the stage list's entry, then on to the area; false when the stage does not start.
  static bool Enter(const Case& c) {
    hero = c.hero;
    reset_player_stats();
    load_hero_images();
    event_flags[0] = 1;  // the second hero's first stage opens with a talk, seen already
    game_mode = mode_location_select;
    screen_phase = 0;
    stage_phase = 1;
    for (int& cursor : screen_cursor) cursor = 0;
    screen_cursor[cursor_level] = level_stages;
    screen_cursor[cursor_stage] = c.entry;
    for (int n = 0; n < 40; ++n) RunFrame(0);
    for (int n = 0; n < 400 && game_mode != mode_stage_play; ++n) RunFrame(n % 2 == 0 ? kMain : 0);
    for (int a = 1; a < c.area && game_mode == mode_stage_play; ++a) {
      game_mode = mode_next_area;
      for (int n = 0; n < 400 && (game_mode != mode_stage_play || area != a + 1); ++n) RunFrame(0);
    }
    return game_mode == mode_stage_play && area == c.area;
  }

  // Frames with nothing held until the hero has stood on a plain floor for a while, walking right when it stands on
  // something else; false when it never does. The area's enemies and hazards are taken away first, so nothing knocks
  // the hero about.
  static bool ComeToRestOnAPlainFloor() {
    free_all_enemies();
    free_all_hazards();
    int resting = 0;
    for (int n = 0; n < 1500 && resting < 30; ++n) {
      hp = max_hp;
      const bool walk = resting == 0 && n >= 60 && !OnPlainFloor();
      RunFrame(walk ? pad_right : 0);
      resting = OnPlainFloor() && !walk ? resting + 1 : 0;
    }
    return resting >= 30 && game_mode == mode_stage_play;
  }

  // Enters the case's area and judges its frame: empty when the feet rest on the drawn edge, else what was found.
  static std::string Judge(const Case& c) {
    if (!Enter(c)) return "the stage did not start";
    if (!ComeToRestOnAPlainFloor()) return "the hero never rested on a plain floor";
    const std::vector<std::uint32_t> frame = Framebuffer();
    const StageObject floor = *StoodOn();

    // The hero alone, drawn as the frame drew it.
    SetBlendMode(0, 255);
    SetBrightnessRGB(255, 255, 255);
    DrawRectangle(0, 0, kScreenW, kScreenH, MakeColorValue(1, 2, 3), 1);
    draw_hero_sprite();
    PresentBackScreen();
    int feet = -1, hero_x0 = kScreenW, hero_x1 = -1;
    for (int y = 0; y < kScreenH; ++y) {
      for (int x = 0; x < kScreenW; ++x) {
        if ((platform::headless::FramebufferPixel(x, y) & 0xFFFFFF) == kKey) continue;
        feet = y;
        hero_x0 = std::min(hero_x0, x);
        hero_x1 = std::max(hero_x1, x);
      }
    }
    if (feet < 0) return "the hero is not drawn";

    // Each column of the plain floors on the hero's standing line, beside the figure: where its brightest band lies.
    std::map<int, int> edges;  // screen row -> columns
    const int line = floor.y + floor.box_y0;
    for (int i = 0; i < gimmick_pool_size; ++i) {
      const StageObject& g = gimmicks[i];
      if (g.in_use != 1 || g.type != kPlainFloor || g.y + g.box_y0 != line || g.cell_h < kEdgeBand) continue;
      const int top = g.y + g_y;
      for (int x = std::max(g.x - g_x, 0); x < std::min(g.x - g_x + g.cell_w, kScreenW); ++x) {
        if (x >= hero_x0 - kHeroMargin && x <= hero_x1 + kHeroMargin) continue;
        int best = -1, best_sum = -1;
        for (int y = std::max(top, 0); y + kEdgeBand <= std::min(top + g.cell_h, kScreenH); ++y) {
          int sum = 0;
          for (int k = 0; k < kEdgeBand; ++k) sum += Luminance(frame[static_cast<size_t>(y + k) * kScreenW + x]);
          if (sum > best_sum) best = y, best_sum = sum;
        }
        if (best >= 0) ++edges[best];
      }
    }
    if (edges.empty()) return "no column of the floor beside the hero is on the screen";
    const auto most =
        std::max_element(edges.begin(), edges.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const int edge = most->first;
    if (edge <= feet && feet - edge <= kTolerance) return "";
    std::ostringstream s;
    s << "the hero's feet at screen row " << feet << ", the floor's drawn edge at row " << edge << " (" << most->second
      << " columns); the floor at (" << floor.x << ", " << floor.y << ") shows cell (" << floor.cell_x << ", "
      << floor.cell_y << ")";
    return s.str();
  }

  static std::vector<std::uint32_t> Framebuffer() {
    std::vector<std::uint32_t> out(static_cast<size_t>(kScreenW) * kScreenH);
    for (int y = 0; y < kScreenH; ++y) {
      for (int x = 0; x < kScreenW; ++x) {
        out[static_cast<size_t>(y) * kScreenW + x] = platform::headless::FramebufferPixel(x, y) & 0xFFFFFF;
      }
    }
    return out;
  }

  static constexpr int kMain = 0x10;
};

TEST_P(FloorEdge, HeroStandsOnTheDrawnWalkingEdge) {
  for (const Case& c : CasesOf(GetParam())) {
    const std::string found = Judge(c);
    EXPECT_EQ(found, "") << "stage list entry " << c.entry << " (stage " << stage << ") area " << c.area;
  }
}

// The standing gimmick types and the cells they show; a falling floor once stood on shows the split plank instead.
// Wall blocks (types 3 and 12) are left out: the hero stands on their picture's top, and a brick face drawn the same
// all the way down has no edge of its own to find.
struct StandingTile {
  int type;
  std::vector<int> cells;
  const char* what;
};
const StandingTile kStandingTiles[] = {
    {1, {0, 1, 3, 4, 5, 7}, "floor"},
    {6, {7}, "falling floor"},
    {7, {15, 16}, "pillar"},
    {8, {17}, "crate"},
    {10, {11}, "half-width floor"},
    {11, {12}, "narrowed floor"},
    {13, {7}, "sideways platform"},
    {14, {7}, "lift"},
    {15, {14}, "half-width tile standing at its top"},
    {16, {7}, "static slab"},
};
constexpr const char* kTileSheets[] = {"gsx/fld/01.png",   "gsx/fld/02.png", "gsx/fld/03.png", "gsx/fld/04.png",
                                       "gsx/fld/04_2.png", "gsx/fld/05.png", "gsx/fld/06.png"};
constexpr int kFeetBelowY = 95;  // the hero's feet lie this far below its y; stand_offset is measured from them
constexpr int kTileTolerance = 3;

class TileEdge : public game_test::PlaceholderGameFlow {
 protected:
  void SetUp() override {
    PlaceholderGameFlow::SetUp();
    SelectDrawTarget(-2);
  }

  // Draws the tile alone at (100, 100) of the screen and returns the row of its drawn walking edge below its y (-1
  // when none is found); `stand` gets the row where the game stands the hero on it.
  static int EdgeRow(int type, int cell, bool stood_on, int* stand) {
    clear_object_pools();
    g_x = 0;
    g_y = 0;
    constexpr int kX = 100, kY = 100;
    if (type == 8) spawn_gimmick(99, 0, 0, 0, kX, kY - 15, 0);  // an undrawn strip under the crate holds it still
    spawn_gimmick(type, cell, 0, 0, kX, kY, 0);
    StageObject& g = gimmicks[gimmick_count - 1];
    if (stood_on) g.timer = 1;  // a falling floor stood on shows the split plank; stood_on stays 0, so it stays put
    *stand = kFeetBelowY - g.stand_offset;
    SetBlendMode(0, 255);
    SetBrightnessRGB(255, 255, 255);
    DrawRectangle(0, 0, kScreenW, kScreenH, MakeColorValue(0, 0, 0), 1);
    update_gimmicks();
    PresentBackScreen();
    const int top = g.y + g_y;  // platforms move before they are drawn
    std::map<int, int> edges;
    for (int x = g.x - g_x + g.box_x0; x < g.x - g_x + g.box_x1; ++x) {
      int best = -1, best_sum = -1;
      for (int y = top; y + kEdgeBand <= top + g.cell_h; ++y) {
        int sum = 0;
        for (int k = 0; k < kEdgeBand; ++k) sum += Luminance(platform::headless::FramebufferPixel(x, y + k) & 0xFFFFFF);
        if (sum > best_sum) best = y, best_sum = sum;
      }
      if (best >= 0) ++edges[best - top];
    }
    if (edges.empty()) return -1;
    return std::max_element(edges.begin(), edges.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
  }
};

TEST_F(TileEdge, EveryStandingTileDrawsItsEdgeWhereTheHeroStands) {
  for (const char* sheet : kTileSheets) {
    stage_background = LoadGraphicFile(sheet);
    ASSERT_GE(stage_background, 0) << sheet;
    for (const StandingTile& tile : kStandingTiles) {
      for (int cell : tile.cells) {
        for (bool stood_on : {false, true}) {
          if (stood_on && tile.type != 6) continue;
          int stand = 0;
          const int edge = EdgeRow(tile.type, cell, stood_on, &stand);
          EXPECT_LE(std::abs(edge - stand), kTileTolerance)
              << sheet << ": the " << tile.what << " (type " << tile.type << ", cell " << cell
              << (stood_on ? ", stood on" : "") << ") draws its edge at row " << edge << ", the hero stands at row "
              << stand;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStage, FloorEdge, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Hero" + std::to_string(param.param);
                         });

}  // namespace floor_edge_test

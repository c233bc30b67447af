// Which cell of its sheet a kind draws on each frame, read back from the screen: the kind's sheet is replaced by one
// whose cells are flat colours (red from the cell's column, green from its row).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/api_lock.h"
#include "engine/graphics/screen_buffer.h"
#include "game/common/game_constants.h"
#include "game/common/resources.h"
#include "game/enemy/enemy_frame.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "tests/game_enemy/enemy_fixture.h"
#include "tests/support/bmp_writer.h"

namespace {

using enemy_test::Enemies;

// A 24-bit BMP of w x h pixels: the cell at column c, row r (cells cw x ch) is red 16 (c + 1), green 16 (r + 1).
std::vector<unsigned char> CellSheetBmp(int w, int h, int cw, int ch) {
  return test_bmp::Bmp24(w, h, [cw, ch](int x, int y) {
    return static_cast<std::uint32_t>(16 * (x / cw + 1)) << 16 | static_cast<std::uint32_t>(16 * (y / ch + 1)) << 8;
  });
}

class EnemyCells : public Enemies {
 protected:
  // Gives `kind` a sheet of flat cells.
  void UseCellSheet(int kind, int w, int h, int cw, int ch) {
    const std::string name = "gsx/cells_" + std::to_string(kind) + ".bmp";
    game_test::WriteBytes(name, CellSheetBmp(w, h, cw, ch));
    enemy_images[kind] = LoadGraphicFile(name.c_str());
    ASSERT_GE(enemy_images[kind], 0);
    cw_ = cw;
    ch_ = ch;
    SelectDrawTarget(-2);
    SetBlendMode(0, 255);
  }
  // The cell (x, y) shown at screen point (px, py) after one frame (of the enemies, or of the hazards).
  std::pair<int, int> CellAfterFrame(int px, int py, void (*frame)() = update_enemies) {
    DrawRectangle(0, 0, 640, 480, MakeColorValue(0, 0, 0), 1);
    frame();
    const std::uint32_t v = ScreenPixel(px, py);
    const int red = static_cast<int>((v >> 16) & 0xFF), green = static_cast<int>((v >> 8) & 0xFF);
    if (red == 0 || green == 0) return {-1, -1};
    return {(red / 16 - 1) * cw_, (green / 16 - 1) * ch_};
  }
  static std::uint32_t ScreenPixel(int px, int py) {
    ApiLockGuard lock;  // draws held back land first
    const platform::dd::Surface* back = GetBackSurface();
    std::uint32_t v;
    std::memcpy(&v, back->Pixels() + static_cast<std::ptrdiff_t>(py) * back->Pitch() + px * 4, 4);
    return v;
  }
  int cw_ = 1, ch_ = 1;
};

struct CellRange {
  int last;  // last timer value of the range
  int cx, cy;
};
std::pair<int, int> CellOf(const std::vector<CellRange>& ranges, int t) {
  for (const CellRange& r : ranges)
    if (t <= r.last) return {r.cx, r.cy};
  return {-1, -1};
}

TEST_F(EnemyCells, Kind14ShotEndsWithTheWatchingCellsOver81To119) {
  UseCellSheet(14, 600, 300, 120, 150);
  const int i = Spawn(14, 1, 300, 150);
  PlayerAt(420, 150);
  update_enemies();
  ASSERT_EQ(enemy_pool[i].mode, 1);
  ASSERT_EQ(enemy_pool[i].timer, 0);
  const std::vector<CellRange> shot = {{10, 0, 150}, {20, 120, 150}, {40, 240, 150}, {50, 360, 150}, {80, 480, 150},
                                       {90, 0, 0},   {100, 120, 0},  {110, 240, 0},  {119, 120, 0}};
  for (int t = 0; t <= 119; ++t) {
    EXPECT_EQ(CellAfterFrame(300 + 25 + 60, 150 + 75), CellOf(shot, t)) << "timer " << t;
  }
  EXPECT_EQ(enemy_pool[i].mode, 0);
}

TEST_F(EnemyCells, Kind28WatchesWithCellsOver0To10And11To20And21To30And31To39) {
  UseCellSheet(28, 750, 420, 150, 210);
  const int i = Spawn(28, 1, 300, 100);
  const std::vector<CellRange> watch = {{10, 0, 0}, {20, 150, 0}, {30, 300, 0}, {39, 150, 0}};
  for (int n = 0; n < 80; ++n) {
    const int t = enemy_pool[i].timer;
    EXPECT_EQ(CellAfterFrame(300 + 75, enemy_pool[i].y + 105), CellOf(watch, t)) << "timer " << t;
  }
  EXPECT_EQ(enemy_pool[i].mode, 0);
}

// Kind 20's death runs through the walk's cells in row 450 stretched over timers 0..64, cell 800 over 65..72, then
// row 600.
TEST_F(EnemyCells, Kind20DiesThroughTheWalkCellsTo64ThenCell800) {
  UseCellSheet(20, 900, 750, 100, 150);
  const int i = Spawn(20, 1, 300, 150);
  enemy_pool[i].state = enemy_dying;
  PlayerAt(0, 150);                        // near enough not to park it
  AddSolid(0, 150 + 142, 0, 1000, 0, 50);  // under its box row
  const std::vector<CellRange> death = {{8, 0, 450},    {16, 100, 450}, {24, 200, 450}, {32, 300, 450}, {40, 400, 450},
                                        {48, 500, 450}, {56, 600, 450}, {64, 700, 450}, {72, 800, 450}, {80, 0, 600}};
  for (int t = 0; t <= 80; ++t) {
    ASSERT_EQ(enemy_pool[i].timer, t);
    EXPECT_EQ(CellAfterFrame(300 + 50, enemy_pool[i].y + 75), CellOf(death, t)) << "timer " << t;
  }
}

// A fading death sets its blend from alpha as it stood before the frame's step: the first translucent frame draws at
// 255, a plain copy of the cell (one step less would darken every channel and show another cell's colour here).
TEST_F(EnemyCells, FadingDeathsDrawTheirFirstTranslucentFrameAtFullStrength) {
  struct Case {
    int kind, sheet_w, sheet_h, cw, ch, timer;
    std::pair<int, int> cell;
  };
  const Case cases[] = {
      {1, 630, 120, 90, 60, 0, {360, 0}},     {3, 400, 201, 100, 67, 0, {0, 67}},   {5, 350, 280, 70, 70, 0, {70, 140}},
      {6, 560, 560, 140, 140, 0, {140, 420}}, {8, 240, 160, 60, 80, 61, {120, 80}},
  };
  for (const Case& c : cases) {
    free_all_enemies();
    UseCellSheet(c.kind, c.sheet_w, c.sheet_h, c.cw, c.ch);
    const int i = Spawn(c.kind, 1, 300, 150);
    ASSERT_GE(i, 0);
    enemy_pool[i].state = enemy_dying;
    enemy_pool[i].timer = c.timer;
    EXPECT_EQ(CellAfterFrame(300 + c.cw / 2, 150 + c.ch / 2 + 1), c.cell) << "kind " << c.kind;
    EXPECT_EQ(enemy_pool[i].alpha, c.kind == 8 ? 250 : 253) << "kind " << c.kind;
  }
}

TEST_F(EnemyCells, AFadingEscortDrawsItsFirstFrameAtFullStrength) {
  UseCellSheet(2, 90, 30, 30, 30);
  const int h = SpawnHazard(hazard_escort, 0, 300, 150, 0);
  hazard_pool[h].state = hazard_fading;
  EXPECT_EQ(CellAfterFrame(315, 165, update_hazards), std::make_pair(60, 0));
  EXPECT_EQ(hazard_pool[h].alpha, 250);
}

// A broken rising skull splits into two halves cut from source row 160 for as long as it fades; row 200 (here the
// only cells with blue) never shows.
TEST_F(EnemyCells, ABrokenRisingSkullShowsOnlyItsRow160Halves) {
  game_test::WriteBytes("gsx/skull_cells.bmp", test_bmp::Bmp24(600, 400, [](int, int y) {
                          return (y >= 200 && y < 240) ? 0xC800C8u : 0xC80000u;
                        }));
  enemy_images[24] = LoadGraphicFile("gsx/skull_cells.bmp");
  ASSERT_GE(enemy_images[24], 0);
  SelectDrawTarget(-2);
  const int h = SpawnHazard(hazard_rising_skull, 0, 300, 200, 2);
  HazardRecord& r = hazard_pool[h];
  r.state = hazard_breaking;  // as the hero's attack leaves it
  r.anim_counter = r.anim_frame = r.fall_speed = 0;
  int frames = 0;
  for (; r.state == hazard_breaking && frames < 80; ++frames) {
    DrawRectangle(0, 0, 640, 480, MakeColorValue(0, 0, 0), 1);
    update_hazards();
    bool blue = false;
    for (int y = 0; y < 480 && !blue; ++y)
      for (int x = 0; x < 640 && !blue; ++x) blue = (ScreenPixel(x, y) & 0xFF) != 0;
    ASSERT_FALSE(blue) << "frame " << frames;
  }
  EXPECT_GT(frames, 20);  // long enough for a timer of 10 and more
}

}  // namespace

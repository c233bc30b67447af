// The selectors between the graphics layer and the blitters: destination choice (screen or mask), source tile,
// results, and the lock path, over the graphics records and the display stand-ins.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/softrender/draw_memimg.h"
#include "engine/softrender/graphics_glue.h"
#include "engine/softrender/line.h"
#include "engine/softrender/oval.h"
#include "engine/softrender/quad.h"
#include "engine/softrender/rotate.h"
#include "engine/softrender/soft_stretch.h"
#include "tests/softrender_geometry/geometry_test_util.h"

namespace geomtest {
namespace {

// A tile over (x, y, w, h) of an image the test owns: the surface-data record holds a view of the image.
int AddTestTile(const MEMIMG* image, int x, int y, int w, int h) {
  SurfaceData* s = nullptr;
  // Add returns the record's handle and points s at the new record.
  const int data = g_SurfaceDataTable.Add(&s);
  // The record holds a view of the whole image; the tile's own rectangle lives in the Surface2D
  // record below.
  DeriveMemImg(&s->Image, image, 0, 0, image->Width, image->Height);
  // Marked as not owning its pixels, since the image stays with the test.
  s->Image.NotOwned = 1;
  // Record sizes and tile offsets are 16-bit, so test images must stay below 65536 in each
  // dimension.
  s->Width = static_cast<std::uint16_t>(image->Width);
  s->Height = static_cast<std::uint16_t>(image->Height);
  s->UseCount = 1;
  s->MemoryImage = 1;
  Surface2D* t = nullptr;
  const int tile = g_Surface2DTable.Add(&t);
  // The tile's rectangle inside the image: x, y, w, h as given.
  t->SourceX = static_cast<std::uint16_t>(x);
  t->SourceY = static_cast<std::uint16_t>(y);
  t->Width = static_cast<std::uint16_t>(w);
  t->Height = static_cast<std::uint16_t>(h);
  // Links the tile to the surface-data record created above.
  t->SurfaceDataHandle = data;
  return tile;
}

// A graph of the given size drawn from a single tile.
GraphData TestGraph(int w, int h, int tile) {
  GraphData g{};
  g.Width = w;
  g.Height = h;
  g.Tiles[0] = tile;
  g.TileCount = 1;
  return g;
}

void DeleteTestTiles() {
  // Every occupied slot up to highMark is deleted through its handle, so no tile outlives the
  // test.
  for (int i = 0; i < g_Surface2DTable.highMark; ++i) {
    if (g_Surface2DTable.slots[i] != nullptr) DeleteSurface2D(g_Surface2DTable.HandleOf(i));
  }
}

class Selectors : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    ResetGlue();
    PixelMaker pm(3);
    softtest::MakeSource(&sheet_, kFormat32, softtest::kDirect, 60, 40, pm);
    MakeBlank(&screen_, 200, 120, kFormat32);
    MakeBlank(&mask_, 200, 120, kFormat32);
    MakeBlank(&expect_, 200, 120, kFormat32);
    // The software screen is screen_ and the mask scratch is mask_, so the tests can read both.
    DrawScreenMemImg = screen_.get();
    SetMaskScratchMemImg(mask_.get());
    SetGlueDirectDrawReady(1);
    g_GraphDrawState.DrawArea = RECT{0, 0, 200, 120};
    // whole_ covers the full 60x40 sheet; part_ covers the 20x10 rectangle at (30, 20).
    whole_ = TestGraph(60, 40, AddTestTile(sheet_.get(), 0, 0, 60, 40));
    part_ = TestGraph(20, 10, AddTestTile(sheet_.get(), 30, 20, 20, 10));
  }
  void TearDown() override {
    // Tiles go first, while the glue state they were made under is still in place.
    DeleteTestTiles();
    ResetGlue();
    GeometryTest::TearDown();
  }
  // expect_ receives the same picture drawn straight through the blitters, and is compared with
  // screen_.
  Image sheet_, screen_, mask_, expect_;
  GraphData whole_{}, part_{};
};

TEST_F(Selectors, RefuseWithoutTheDirectDrawObjectOrTile) {
  // With the object not ready, each selector below reports -1, except the integer four-corner
  // call.
  SetGlueDirectDrawReady(0);
  EXPECT_EQ(DrawRotatedGraphSoft(50, 50, 1.0, 0.0, &whole_, 0, 0), -1);
  EXPECT_EQ(DrawStretchGraphSoft(0, 0, 10, 10, &whole_, 0, 1, -1), -1);
  EXPECT_EQ(DrawLineSoft(0, 0, 10, 10, 0xFFu), -1);
  EXPECT_EQ(DrawBoxFrameSoft(0, 0, 10, 10, 0xFFu), -1);
  EXPECT_EQ(DrawOvalSoft(50, 50, 5, 5, 0xFFu, 1), -1);
  const int v[12] = {0, 0, 0, 0, 10, 0, 10, 0, 0, 10, 0, 10};
  EXPECT_EQ(DrawFourCornerTriangleSoft(v, &whole_, 0, 0), -1);
  // The integer four-corner call still reports 0; the screen check at the end shows that nothing
  // was drawn.
  EXPECT_EQ(DrawFourCornerGraphSoft(0, 0, 10, 0, 0, 10, 10, 10, &whole_, 0), 0);
  EXPECT_EQ(DrawFourCornerGraphSoftF(0, 0, 10, 0, 0, 10, 10, 10, nullptr, 0), -1);  // no graphic: nothing drawn
  SetGlueDirectDrawReady(1);
  // No tile was added under handle 99 by SetUp.
  GraphData bad = TestGraph(10, 10, 99);
  EXPECT_EQ(DrawRotatedGraphSoft(50, 50, 1.0, 0.0, &bad, 0, 0), -1);
  EXPECT_EQ(DrawStretchGraphSoft(0, 0, 10, 10, &bad, 0, 1, -1), -1);
  EXPECT_EQ(DrawFourCornerTriangleSoft(v, &bad, 0, 0), -1);
  // After all these refusals the screen must equal the untouched expect_.
  EXPECT_EQ(softtest::Snapshot(screen_.get()), softtest::Snapshot(expect_.get()));
}

TEST_F(Selectors, SoftwareModeDrawsIntoTheScreenOrTheMask) {
  // The third argument is the scale and the fourth the angle, the reverse of DrawMemImgRotated's
  // order; the fractional centre (100.7, 50.2) must match an integer draw at (100, 50).
  EXPECT_EQ(DrawRotatedGraphSoft(100.7f, 50.2f, 1.0, 0.0, &whole_, 0, 0), 0);
  DrawMemImgRotated(expect_.get(), sheet_.get(), 100, 50, 0.0f, 1.0f, 0, 0, nullptr);
  EXPECT_EQ(softtest::Snapshot(screen_.get()), softtest::Snapshot(expect_.get()));

  // With the mask active, the oval and the line land in mask_ instead of the screen.
  g_GraphDrawState.MaskActive = 1;
  EXPECT_EQ(DrawOvalSoft(30, 30, 5, 3, 0x00FFFFFFu, 1), 0);
  EXPECT_EQ(DrawLineSoft(0, 100, 50, 100, 0x00FFFFFFu), 0);
  EXPECT_NE(GetPixel(mask_.get(), 30, 30), 0u);
  EXPECT_NE(GetPixel(mask_.get(), 10, 100), 0u);
  // The line's pixel on the screen stays 0.
  EXPECT_EQ(GetPixel(screen_.get(), 10, 100), 0u);
}

TEST_F(Selectors, APartialTileDrawsFromItsOwnRectangle) {
  EXPECT_EQ(DrawRotatedGraphSoft(50, 50, 1.0, 0.0, &part_, 0, 0), 0);
  MEMIMG view{};
  // The expected picture comes from a view over the tile's own rectangle of the sheet.
  DeriveMemImg(&view, sheet_.get(), 30, 20, 20, 10);
  DrawMemImgRotated(expect_.get(), &view, 50, 50, 0.0f, 1.0f, 0, 0, nullptr);
  EXPECT_EQ(softtest::Snapshot(screen_.get()), softtest::Snapshot(expect_.get()));
}

TEST_F(Selectors, FourCornerFloatCornersAreTruncated) {
  // Truncation toward zero: -10.9 becomes -10, not -11, and 90.99 becomes 90.
  DrawFourCornerGraphSoftF(10.9f, -10.9f, 70.9f, 5.2f, 3.7f, 60.1f, 90.99f, 80.5f, &whole_, 0);
  std::vector<std::uint32_t> a = softtest::Snapshot(screen_.get());
  FillMemImg(screen_.get(), nullptr, 0);
  DrawFourCornerGraphSoft(10, -10, 70, 5, 3, 60, 90, 80, &whole_, 0);
  EXPECT_EQ(a, softtest::Snapshot(screen_.get()));
  const int corners[8] = {10, -10, 70, 5, 3, 60, 90, 80};
  // The integer call must in turn match the quad blitter given the same corners.
  DrawMemImgQuad(expect_.get(), sheet_.get(), corners, 0, nullptr);
  EXPECT_EQ(a, softtest::Snapshot(expect_.get()));
}

TEST_F(Selectors, StretchedDrawMirrorsAndScales) {
  PixelMaker pm(9);
  Image small;
  softtest::MakeSource(&small, kFormat32, softtest::kDirect, 50, 20, pm);
  const GraphData g = TestGraph(50, 20, AddTestTile(small.get(), 0, 0, 50, 20));
  // Left 100 exceeds right 0, so the image is mirrored, and the 100x40 box doubles the 50x20
  // source. With the seventh argument 1 the coordinates are integers; the later call passes 0 with
  // float bit patterns.
  EXPECT_EQ(DrawStretchGraphSoft(100, 50, 0, 90, &g, 0, 1, -1), 0);
  const int rect[4] = {100, 50, 0, 90};
  DrawMemImgStretched(expect_.get(), small.get(), rect, 0, nullptr);
  EXPECT_EQ(softtest::Snapshot(screen_.get()), softtest::Snapshot(expect_.get()));
  // Float words.
  FillMemImg(screen_.get(), nullptr, 0);
  const float f[4] = {100.6f, 50.2f, 0.9f, 90.9f};
  std::int32_t w[4];
  // memcpy copies the float bits into the int words unconverted, so the selector receives raw
  // float words.
  std::memcpy(w, f, sizeof w);
  // 100.6, 50.2, 0.9 and 90.9 must give the same picture as 100, 50, 0 and 90.
  EXPECT_EQ(DrawStretchGraphSoft(w[0], w[1], w[2], w[3], &g, 0, 0, -1), 0);
  EXPECT_EQ(softtest::Snapshot(screen_.get()), softtest::Snapshot(expect_.get()));
}

TEST_F(Selectors, LockPathResults) {
  // Flag 0 takes the lock path instead of software mode.
  SoftwareRenderFlag = 0;
  // Rotated: scale 0 gives an empty lock rectangle.
  EXPECT_EQ(DrawRotatedGraphSoft(50, 50, 0.0, 0.3, &whole_, 0, 0), -1);
  EXPECT_EQ(DrawRotatedGraphSoft(50, 50, 1.0, 0.0, &whole_, 0, 0), 0);
  DrawMemImgRotated(expect_.get(), sheet_.get(), 50, 50, 0.0f, 1.0f, 0, 0, nullptr);
  EXPECT_EQ(softtest::Snapshot(screen_.get()), softtest::Snapshot(expect_.get()));
  // Stretched: zero width refused, exact size takes the unscaled draw, outside the area refused.
  EXPECT_EQ(DrawStretchGraphSoft(10, 10, 10, 30, &whole_, 0, 1, -1), -1);
  // x 300 to 400 lies wholly right of the 200-wide area.
  EXPECT_EQ(DrawStretchGraphSoft(300, 10, 400, 30, &whole_, 0, 1, -1), -1);
  FillMemImg(screen_.get(), nullptr, 0);
  FillMemImg(expect_.get(), nullptr, 0);
  // 65 - 5 = 60 and 46 - 6 = 40 match the sheet exactly, so the result must equal a plain unscaled
  // draw at (5, 6).
  EXPECT_EQ(DrawStretchGraphSoft(5, 6, 65, 46, &whole_, 0, 1, -1), 0);
  DrawMemImg(expect_.get(), sheet_.get(), 5, 6, 0, nullptr);
  EXPECT_EQ(softtest::Snapshot(screen_.get()), softtest::Snapshot(expect_.get()));
  // Mirrored at exact size goes through the stretched blitter.
  FillMemImg(screen_.get(), nullptr, 0);
  FillMemImg(expect_.get(), nullptr, 0);
  // The same box with left and right swapped: exact size, but mirrored.
  EXPECT_EQ(DrawStretchGraphSoft(65, 6, 5, 46, &whole_, 0, 1, -1), 0);
  const int rect[4] = {65, 6, 5, 46};
  DrawMemImgStretched(expect_.get(), sheet_.get(), rect, 0, nullptr);
  EXPECT_EQ(softtest::Snapshot(screen_.get()), softtest::Snapshot(expect_.get()));
  // Ovals and lines.
  EXPECT_EQ(DrawOvalSoft(50, 50, 0, 5, 0xFFu, 1), 0);
  EXPECT_EQ(DrawOvalSoft(-500, -500, 5, 5, 0xFFu, 1), -1);
  EXPECT_EQ(DrawLineSoft(3, 3, 3, 3, 0xFFu), 0);
  // A line lying wholly above and left of the area is refused; a single-point line is accepted.
  EXPECT_EQ(DrawLineSoft(-50, -50, -10, -20, 0xFFu), -1);
  EXPECT_EQ(DrawBoxFrameSoft(10, 10, 20, 20, 0xFFu), 0);
  // Four-corner triangles: three equal x give an empty lock box.
  const int flat[12] = {10, 10, 0, 0, 10, 20, 0, 0, 10, 30, 0, 0};
  EXPECT_EQ(DrawFourCornerTriangleSoft(flat, &whole_, 0, 0), -1);
}

}  // namespace
}  // namespace geomtest

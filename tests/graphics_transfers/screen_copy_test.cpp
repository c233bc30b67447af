// Copies between the draw screen and graphics, the part-stretched draw and pixel transfers into a graphic's tiles,
// in both screen models.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../engine_start/engine_fixture.h"
#include "engine/core/api_lock.h"
#include "engine/core/public_api.h"
#include "engine/graphics/color_data.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/draw_ops.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graph_load.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/graphics/screen_copy.h"
#include "engine/graphics/surface2d.h"
#include "tests/support/context_mode.h"
#include "tests/support/tile_pixels.h"

namespace engine_test {
namespace {

// Reads 4 bytes at row y (by the image's pitch) and column x x 4, then keeps only 0x00RRGGBB. It
// assumes a 32-bit image.
std::uint32_t Pixel(const MEMIMG* image, int x, int y) {
  std::uint32_t v = 0;
  std::memcpy(&v, image->Image + static_cast<std::ptrdiff_t>(y) * image->Pitch + static_cast<std::ptrdiff_t>(x) * 4, 4);
  return v & 0xFFFFFFu;
}

// The graphic's pixel (32-bit screens).
std::uint32_t GraphPixel(int handle, int x, int y) {
  // The lock is held while the graphic's 2D tile image is looked up and read. With no such image
  // the result is ~0u, which no masked pixel equals, so the comparison fails without a null read.
  ApiLockGuard lock;
  MEMIMG view{};
  const MEMIMG* image = test_support::TilePixels(handle, &view);
  return image != nullptr ? Pixel(image, x, y) : ~0u;
}

std::uint32_t BackPixel(int x, int y) {
  ApiLockGuard lock;
  // When mainImagesInUse is 1, the back screen is read from backImage directly. Otherwise the back
  // surface is locked read-only for just this one-pixel rectangle, so the returned pointer
  // addresses the pixel itself. A failed lock gives ~0u.
  if (g_Screens.mainImagesInUse == 1) return Pixel(&g_Screens.backImage, x, y);
  std::uint8_t* p = nullptr;
  int pitch = 0;
  const platform::dd::Rect r{x, y, x + 1, y + 1};
  if (g_Screens.back->Lock(&r, platform::dd::kLockWait | platform::dd::kLockReadOnly, &p, &pitch) != 0) return ~0u;
  std::uint32_t v = 0;
  std::memcpy(&v, p, 4);
  g_Screens.back->Unlock();
  return v & 0xFFFFFFu;
}

// The parameter picks the screen model: 0 is named Hardware and 1 Software. TearDown shuts the
// engine down before resetting the display settings.
class ScreenCopy : public HeadlessEngine, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    HeadlessEngine::TearDown();
    ResetDisplaySettings();
  }
  // Every test calls this first. It sets windowed mode before StartEngine. For parameter 1 it
  // turns hardware rendering off, and then it checks that the screen model matches the parameter.
  void Start() {
    ChangeWindowMode(1);
    ASSERT_EQ(StartEngine(), 0);
    ApiLockGuard lock;
    if (GetParam() == 1) SetHardwareRenderFlag(0);
    ASSERT_EQ(IsSoftwareScreenModel(), GetParam());
  }
  static int NewGraph(int w, int h) {
    ApiLockGuard lock;
    return CreateGraph(w, h, 0, 0, 0);
  }
  test_support::ContextModePin contextMode_;
};

TEST_P(ScreenCopy, ARectangleOfTheDrawScreenLandsInTheGraphic) {
  // The copy is checked in the graphic's 2D tile image, which a texture graphic does not have: software path only.
  contextMode_.Set();
  Start();
  // On both screens, red covers columns 10..30 and green 30..50, over rows 20..40. Copying
  // 10,20..50,40 into a 40 x 20 graphic puts red at graphic columns 0..19 and green at 20..39.
  for (const int screen : {-2, -4}) {
    SCOPED_TRACE(screen);
    ASSERT_EQ(SelectDrawTarget(screen), 0);
    ASSERT_EQ(DrawRectangle(10, 20, 30, 40, 0xFF0000, 1), 0);
    ASSERT_EQ(DrawRectangle(30, 20, 50, 40, 0x00FF00, 1), 0);
    const int graph = NewGraph(40, 20);
    ApiLockGuard lock;
    ASSERT_EQ(GetDrawScreenGraph(10, 20, 50, 40, graph, 0), 0);
    EXPECT_EQ(GraphPixel(graph, 0, 0), 0xFF0000u);
    EXPECT_EQ(GraphPixel(graph, 19, 19), 0xFF0000u);
    EXPECT_EQ(GraphPixel(graph, 20, 0), 0x00FF00u);
    EXPECT_EQ(GraphPixel(graph, 39, 19), 0x00FF00u);
    // Refused: a size other than the graphic's, a start below 0, an end past the screen, an empty rectangle.
    for (const RECT r : {RECT{10, 20, 51, 40}, RECT{-1, 0, 39, 20}, RECT{601, 0, 641, 20}, RECT{5, 5, 5, 25}}) {
      // The second and third rectangles are 40 x 20, like the graphic, so only their position
      // makes them fail.
      EXPECT_EQ(GetDrawScreenGraph(r.left, r.top, r.right, r.bottom, graph, 0), -1);
    }
    // A handle of -1 is not a graphic, so this is refused with -1 as well.
    EXPECT_EQ(GetDrawScreenGraph(0, 0, 40, 20, -1, 0), -1);
    DeleteGraphicBody(graph, 0);
  }
}

TEST_P(ScreenCopy, TheBackScreenCopiedIntoANewGraphicComesBackWhenDrawn) {
  Start();
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  ASSERT_EQ(DrawRectangle(100, 100, 200, 150, 0x123456, 1), 0);
  int copy = -1;
  {
    ApiLockGuard lock;
    copy = CopyBackScreenToNewGraph();
  }
  ASSERT_GE(copy, 0);
  ASSERT_EQ(ClearCurrentDrawScreen(), 0);
  // The clear must have blacked out the rectangle, so the pixel seen after the draw can only come
  // from the copy. Pixel 99 lies just left of the rectangle and stays 0.
  EXPECT_EQ(BackPixel(150, 120), 0u);
  ASSERT_EQ(DrawGraphAt(0, 0, copy, 0), 0);
  EXPECT_EQ(BackPixel(150, 120), 0x123456u);
  EXPECT_EQ(BackPixel(99, 120), 0u);
}

TEST_P(ScreenCopy, PartStretchedPutsTheSourceRectangleOnTheDestination) {
  Start();
  // A 4 x 4 graphic with a distinct colour per 1 x 1 cell.
  const int graph = NewGraph(4, 4);
  ASSERT_EQ(SelectDrawTarget(graph), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(DrawRectangle(x, y, x + 1, y + 1, 0x100000 * (x + 1) + 0x10 * (y + 1), 1), 0);
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  const auto cell = [](int x, int y) { return static_cast<std::uint32_t>(0x100000 * (x + 1) + 0x10 * (y + 1)); };
  const RECT area = g_GraphDrawState.DrawArea;
  struct Case {
    int x1, y1, x2, y2;
    bool mirrorX, mirrorY;
  };
  // Source cells (1, 1)..(2, 2) stretched 10 times onto (100, 100)..(120, 120), plainly and mirrored.
  for (const Case c : {Case{100, 100, 120, 120, false, false}, Case{120, 100, 100, 120, true, false},
                       Case{100, 120, 120, 100, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.mirrorX << c.mirrorY);
    ASSERT_EQ(ClearCurrentDrawScreen(), 0);
    {
      ApiLockGuard lock;
      // The source is x 1, y 1, 2 wide and 2 high. Swapping x1 with x2 mirrors horizontally, and
      // swapping y1 with y2 mirrors vertically.
      ASSERT_EQ(DrawGraphPartStretched(c.x1, c.y1, c.x2, c.y2, 1, 1, 2, 2, graph, 0), 0);
    }
    for (int y = 95; y < 125; ++y) {
      for (int x = 95; x < 125; ++x) {
        const bool inside = x >= 100 && x < 120 && y >= 100 && y < 120;
        // Each 10 screen pixels step one source cell, starting from 1; for example x = 115 gives
        // cx = 2. Mirroring maps 1 and 2 onto each other through 3 - cx. Pixels outside the 20 x
        // 20 square must stay 0.
        int cx = 1 + (x - 100) / 10, cy = 1 + (y - 100) / 10;
        if (c.mirrorX) cx = 3 - cx;
        if (c.mirrorY) cy = 3 - cy;
        ASSERT_EQ(BackPixel(x, y), inside ? cell(cx, cy) : 0u) << x << "," << y;
      }
    }
    // The draw area must be unchanged after each stretched draw.
    EXPECT_EQ(g_GraphDrawState.DrawArea.right, area.right);
  }
  ApiLockGuard lock;
  // A source width of 0 is refused with -1.
  EXPECT_EQ(DrawGraphPartStretched(0, 0, 10, 10, 0, 0, 0, 2, graph, 0), -1);
}

TEST_P(ScreenCopy, PixelsTransferredIntoAGraphicLandAtTheirPlaceAndAreNoted) {
  Start();
  // An 8 x 8 32-bit image whose pixel value encodes its position.
  std::vector<std::uint32_t> pixels(64);
  // Pixel i holds i + 1 in each of red, green and blue; for example index 27 (x 3, y 3) is
  // 0x1C1C1C. The pitch is 8 pixels x 4 bytes.
  for (int i = 0; i < 64; ++i) pixels[i] = 0x010101u * static_cast<std::uint32_t>(i + 1);
  GraphImage image{};
  CreateColorData(&image.colorData, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  image.width = image.height = 8;
  image.pitch = 32;
  image.pixels = pixels.data();
  const int graph = NewGraph(16, 16);
  ApiLockGuard lock;
  const ImageRect src{2, 3, 6, 5};  // 4 x 2
  ASSERT_EQ(TransferPixelsToGraph(nullptr, &image, nullptr, &src, 10, 12, graph, 7), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GraphPixel(graph, 10 + x, 12 + y), pixels[(3 + y) * 8 + 2 + x]);
  EXPECT_EQ(GraphPixel(graph, 9, 12), 0u);
  const GraphData* g = GetGraphData(graph);
  // The noted position: the low halves of the rectangle's first and third fields.
  EXPECT_EQ(g->SourceX, 2);
  EXPECT_EQ(g->SourceY, 6);
  // The last argument, 7, is kept as FillOption, and no file name is recorded.
  EXPECT_EQ(g->FillOption, 7u);
  EXPECT_STREQ(g->FileName, "");
  // Cut at the graphic's edge; nothing inside the graphic at all is refused.
  ASSERT_EQ(TransferPixelsToGraph(nullptr, &image, nullptr, &src, 14, 0, graph, 0), 0);
  // At x 14 only source columns 2 and 3 fit in the 16-wide graphic, and the call still returns 0.
  // Column 15 gets source (3, 3), which is pixels[27].
  EXPECT_EQ(GraphPixel(graph, 15, 0), pixels[3 * 8 + 3]);
  // Destination x 16 equals the graphic's width, so nothing overlaps and the transfer to the first
  // tile returns -1.
  EXPECT_EQ(TransferImageToSurface2D(&image, nullptr, &src, 16, 0, g->Tiles[0]), -1);
}

INSTANTIATE_TEST_SUITE_P(Models, ScreenCopy, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == 1 ? "Software" : "Hardware"; });

}  // namespace
}  // namespace engine_test

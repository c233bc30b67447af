// The draw lock's routes on hardware screens: which draws become a hardware copy, which go through the work surface
// (and their sources through work surface 2), and which lock the destination directly, with the display's surfaces
// in display memory or in system memory, on a standard and on an X1R5G5B5 screen, and with the mask on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "../engine_start/engine_fixture.h"
#include "engine/core/api_lock.h"
#include "engine/core/public_api.h"
#include "engine/graphics/color_data.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/mask.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/graphics/surface2d.h"
#include "engine/graphics/surface_data.h"
#include "engine/softrender/fill_memimg_rect.h"
#include "tests/support/context_mode.h"

namespace engine_test {
namespace {

namespace dd = platform::dd;

// The route one lock took: 'B' a hardware copy, 'W' the destination through the work surface, 'D' the destination
// locked directly; then '2' when the source went through work surface 2, 'S' when it was locked directly, '-' without
// a source surface.
std::string Route(Surface2D* tile, int bltAllowed, int directWrite) {
  const RECT src{0, 0, 16, 8}, dest{20, 20, 36, 28};
  std::uint32_t colour = MakeColorValueBody(10, 200, 30);
  const RECT* srcRect = tile != nullptr ? &src : nullptr;
  if (LockDrawScreenBuffer(tile, bltAllowed, srcRect, &dest, directWrite, &colour, nullptr) < 0) return "failed";
  std::string route;
  if (g_LockBlt.chosen == 1) {
    g_LockBlt.chosen = 0;
    return "B";
  }
  route += LockWentThroughWorkSurface() == 1 ? 'W' : 'D';
  const SurfaceData* data = tile != nullptr ? GetSurfaceData(tile->SurfaceDataHandle) : nullptr;
  route += data == nullptr || data->Surface == nullptr ? '-' : (LockSourceWentThroughWorkSurface2() == 1 ? '2' : 'S');
  UnlockDrawScreenBuffer();
  return route;
}

class LockRoutes : public HeadlessEngine {
 protected:
  void SetUp() override {
    HeadlessEngine::SetUp();
    contextMode_.Set();
  }
  void TearDown() override {
    HeadlessEngine::TearDown();
    ResetDisplaySettings();
    dd::SetDisplayMemory(false);
    dd::SetSixteenBitFormat(nullptr);
  }
  void Start(bool displayMemory) {
    dd::SetDisplayMemory(displayMemory);
    ASSERT_EQ(StartEngine(), 0);
  }
  // A graphic's first tile: in display memory (a surface of screen width at most), in system memory (wider than
  // the screen), or a memory image (system memory asked for).
  static Surface2D* Tile(int width, int systemMemory) {
    g_GraphDrawState.UseSystemMemory = systemMemory;
    const int h = CreateGraph(width, 8, 0, 0, 0);
    g_GraphDrawState.UseSystemMemory = 0;
    return h < 0 ? nullptr : GetSurface2D(GetGraphData(h)->Tiles[0]);
  }
  struct Case {
    const char* what;
    Surface2D* tile;
    int blendMode, blendParam;
    std::uint32_t brightness;
    int bltAllowed, directWrite;
    const char* route;
  };
  static void Expect(const Case& c) {
    SCOPED_TRACE(c.what);
    g_GraphDrawState.BlendMode = c.blendMode;
    g_GraphDrawState.BlendParam = c.blendParam;
    g_GraphDrawState.Brightness = c.brightness;
    EXPECT_EQ(Route(c.tile, c.bltAllowed, c.directWrite), c.route);
    g_GraphDrawState.BlendMode = 0;
    g_GraphDrawState.BlendParam = 0;
    g_GraphDrawState.Brightness = kNoBrightness;
  }
  test_support::ContextModePin contextMode_;
};

constexpr std::uint32_t kWhite = kNoBrightness, kDim = 0x808080;

TEST_F(LockRoutes, ADisplayMemoryTargetIsReadThroughTheWorkSurfaceOnlyWhenTheDrawBlends) {
  Start(true);
  ApiLockGuard lock;
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  ASSERT_NE(GetBackSurface()->Caps() & dd::kCapsVideoMemory, 0u);
  Surface2D* display = Tile(32, 0);
  Surface2D* system = Tile(700, 0);
  Surface2D* image = Tile(32, 1);
  ASSERT_NE(display, nullptr);
  ASSERT_NE(system, nullptr);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(GetSurfaceData(display->SurfaceDataHandle)->Flags.SystemMemory, 0);
  ASSERT_EQ(GetSurfaceData(system->SurfaceDataHandle)->Flags.SystemMemory, 1);
  for (const Case& c : {
           Case{"display tile copied", display, 0, 0, kWhite, 1, 0, "B"},
           Case{"display tile, copy not allowed", display, 0, 0, kWhite, 0, 0, "D2"},
           Case{"display tile blended", display, 1, 128, kWhite, 1, 0, "W2"},
           Case{"display tile darkened", display, 0, 0, kDim, 1, 0, "D2"},
           Case{"system tile onto display memory", system, 0, 0, kWhite, 1, 0, "DS"},
           Case{"system tile added", system, 2, 255, kWhite, 1, 0, "WS"},
           Case{"memory image blended", image, 1, 100, kWhite, 1, 0, "W-"},
           Case{"fill", nullptr, 0, 0, kWhite, 0, 1, "D-"},
           Case{"fill added", nullptr, 2, 200, kWhite, 0, 1, "W-"},
       }) {
    Expect(c);
  }
  // The mask's scratch surface in display memory is as special a destination as the target was.
  ASSERT_EQ(CreateMaskScreen(), 0);
  ASSERT_EQ(SetMaskScreenActive(1), 0);
  ASSERT_EQ(g_GraphDrawState.MaskInVideoMemory, 1);
  Expect(Case{"display tile copied into the mask", display, 0, 0, kWhite, 1, 0, "B"});
  EXPECT_EQ(g_LockBlt.dest, GetMaskSurface());
  Expect(Case{"blended into the mask", display, 1, 128, kWhite, 1, 0, "W2"});
  Expect(Case{"fill into the mask", nullptr, 0, 0, kWhite, 0, 1, "D-"});
  ASSERT_EQ(DeleteMaskScreen(), 0);
}

TEST_F(LockRoutes, SystemMemoryScreensAreLockedDirectlyAndCopiedFromSystemMemoryTiles) {
  Start(false);
  ApiLockGuard lock;
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  Surface2D* tile = Tile(32, 0);
  ASSERT_NE(tile, nullptr);
  ASSERT_EQ(GetSurfaceData(tile->SurfaceDataHandle)->Flags.SystemMemory, 1);
  for (const Case& c : {
           Case{"copied", tile, 0, 0, kWhite, 1, 0, "B"},
           Case{"blended", tile, 1, 128, kWhite, 1, 0, "DS"},
           Case{"fill added", nullptr, 2, 200, kWhite, 0, 1, "D-"},
       }) {
    Expect(c);
  }
}

// X1R5G5B5: colour values are the screen's own, but the renderer computes in R5G6B5.
// The mask's write-back into a draw image reads a scratch in display memory through the work surface, whose corner
// then holds the keyed rectangle; a scratch in system memory is read directly. The image gets the same pixels.
TEST_F(LockRoutes, TheMaskWritesADisplayMemoryScratchBackThroughTheWorkSurface) {
  Start(true);
  ApiLockGuard lock;
  ASSERT_EQ(GetScreenBits(), 32);
  Surface2D* tile = Tile(32, 1);
  ASSERT_NE(tile, nullptr);
  const MEMIMG& image = GetSurfaceData(tile->SurfaceDataHandle)->Image;
  ASSERT_EQ(SelectDrawTarget(tile->Owner), 0);
  ASSERT_NE(DrawScreenMemImg, nullptr);
  ASSERT_EQ(CreateMaskScreen(), 0);
  ASSERT_EQ(g_GraphDrawState.MaskInVideoMemory, 1);
  FillMaskScreenRect(4, 2, 8, 6, 1);
  const auto pixel = [](const std::uint8_t* p, int pitch, int x, int y) {
    std::uint32_t v = 0;
    std::memcpy(&v, p + static_cast<std::ptrdiff_t>(y) * pitch + x * 4, 4);
    return v & 0xFFFFFF;
  };
  const std::uint32_t blue = 0x0000FF, red = 0xFF0000, marker = 0x123456;
  for (const int videoMemory : {1, 0}) {
    SCOPED_TRACE(videoMemory);
    ASSERT_EQ(SetMaskScreenActive(0), 0);
    ASSERT_EQ(DrawRectangle(0, 0, 32, 8, static_cast<int>(blue), 1), 0);
    ASSERT_EQ(SetMaskScreenActive(1), 0);
    g_GraphDrawState.MaskInVideoMemory = videoMemory;
    ASSERT_EQ(GetWorkSurface()->Blt(nullptr, nullptr, nullptr, dd::kBltColorFill | dd::kBltWait, marker), dd::kOk);
    ASSERT_EQ(DrawRectangle(2, 1, 12, 7, static_cast<int>(red), 1), 0);
    for (const auto& [x, y, want] :
         {std::tuple{2, 1, red}, {4, 2, blue}, {7, 5, blue}, {8, 5, red}, {11, 6, red}, {12, 6, blue}, {2, 7, blue}}) {
      EXPECT_EQ(pixel(image.Image, image.Pitch, x, y), want) << x << "," << y;
    }
    const std::uint8_t* work = GetWorkSurface()->Pixels();
    const int pitch = GetWorkSurface()->Pitch();
    EXPECT_EQ(pixel(work, pitch, 0, 0), videoMemory == 1 ? red : marker);
    EXPECT_EQ(pixel(work, pitch, 2, 1), videoMemory == 1 ? 0u : marker) << "a protected pixel, keyed";
  }
  g_GraphDrawState.MaskInVideoMemory = 1;
  ASSERT_EQ(DeleteMaskScreen(), 0);
}

TEST_F(LockRoutes, OnAScreenOfAnotherLayoutOnlyPlainColourWritesSkipTheWorkSurface) {
  const dd::PixelFormat x1{32, dd::kPfRgb, 0, 16, 0x7C00, 0x03E0, 0x001F, 0};
  dd::SetSixteenBitFormat(&x1);
  platform::headless::SetDesktop(1920, 1080, 16);
  Start(false);
  ApiLockGuard lock;
  ASSERT_EQ(ScreenNeedsConversion(), 1);
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  for (const Case& c : {
           Case{"fill", nullptr, 0, 0, kWhite, 0, 1, "D-"},
           Case{"fill darkened", nullptr, 0, 0, kDim, 0, 1, "W-"},
           Case{"fill blended", nullptr, 1, 128, kWhite, 0, 1, "W-"},
           Case{"image draw", nullptr, 0, 0, kWhite, 0, 0, "W-"},
       }) {
    Expect(c);
  }
  // Both ways the screen gets its own layout: pure red is 0x7C00, red at half brightness 15 << 10 (computed in
  // R5G6B5 and converted back), and the pixels around the rectangles keep what they held.
  auto pixel = [](int x, int y) {
    std::uint8_t* p = nullptr;
    int pitch = 0;
    const dd::Rect r{x, y, x + 1, y + 1};
    EXPECT_EQ(GetBackSurface()->Lock(&r, dd::kLockWait | dd::kLockReadOnly, &p, &pitch), dd::kOk);
    std::uint16_t v = 0;
    std::memcpy(&v, p, 2);
    GetBackSurface()->Unlock();
    return v;
  };
  ASSERT_EQ(ClearDrawScreenSurface(), 0);
  const std::uint32_t red = static_cast<std::uint32_t>(MakeColorValueBody(255, 0, 0));
  ASSERT_EQ(red & 0x7FFF, 0x7C00u);
  ASSERT_EQ(DrawFilledBoxSoft(10, 10, 20, 20, red), 0);
  g_GraphDrawState.Brightness = kDim;
  ASSERT_EQ(DrawFilledBoxSoft(30, 10, 40, 20, red), 0);
  g_GraphDrawState.Brightness = kWhite;
  EXPECT_EQ(pixel(15, 15) & 0x7FFF, 0x7C00);
  EXPECT_EQ(pixel(35, 15) & 0x7FFF, 0x3C00);
  EXPECT_EQ(pixel(25, 15), 0);
  EXPECT_EQ(pixel(35, 21), 0);
}

}  // namespace
}  // namespace engine_test

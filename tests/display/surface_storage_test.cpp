// 2D graphics held as display surfaces on the hardware screen: one scene (an image file loaded, a graphic drawn into
// as draw target, opaque, keyed and blended draws, a screen copy into a graphic, a fill) draws the same picture
// whether the tiles are memory images or display surfaces, on a 32-bit and on an 8-bit screen; nested locks of a
// surface and its storage choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../engine_start/engine_fixture.h"
#include "engine/core/api_lock.h"
#include "engine/core/public_api.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/color_data.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/image/graph_image.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/graphics/surface2d.h"
#include "engine/graphics/surface_data.h"
#include "platform/display/headless_display.h"
#include "tests/support/context_mode.h"

namespace engine_test {
namespace {

// A 24-bit BMP of w x h: a black frame (the transparent colour) around a gradient.
void WriteBmp(const std::string& path, int w, int h) {
  const int row = (w * 3 + 3) & ~3;
  const int size = 54 + row * h;
  std::vector<unsigned char> b(static_cast<std::size_t>(size), 0);
  auto put32 = [&](int at, int v) {
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool frame = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
      unsigned char* p = &b[static_cast<std::size_t>(54 + (h - 1 - y) * row + x * 3)];
      p[0] = frame ? 0 : static_cast<unsigned char>(y * 5);
      p[1] = frame ? 0 : static_cast<unsigned char>(x * 4);
      p[2] = frame ? 0 : 200;
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

class SurfaceStorage : public HeadlessEngine {
 protected:
  void SetUp() override {
    HeadlessEngine::SetUp();
    contextMode_.Set();
    WriteBmp(directory_ + "/pic.bmp", 48, 32);
    ChangeWindowMode(1);
    ASSERT_EQ(StartEngine(), 0);
    ApiLockGuard lock;
    ASSERT_EQ(IsSoftwareScreenModel(), 0);
  }
  void TearDown() override {
    HeadlessEngine::TearDown();
    ResetDisplaySettings();
    platform::dd::SetDisplayMemory(false);
    platform::dd::SetSixteenBitFormat(nullptr);
  }

  static const SurfaceData* StorageOf(int handle) {
    const GraphData* g = GetGraphData(handle);
    return g != nullptr ? GetSurfaceData(GetSurface2D(g->Tiles[0])->SurfaceDataHandle) : nullptr;
  }

  // The scene; returns the presented picture. `kinds` receives whether each graphic's storage is a display surface.
  // With `paletteColours` the blended and darkened draws take a white graphic, a colour an 8-bit palette holds
  // exactly (other colours are mapped to the palette when written into an 8-bit surface, so blends would start from
  // other colours than a memory image holds).
  std::vector<std::uint32_t> Scene(std::vector<int>* kinds, bool paletteColours = false) {
    const int pic = LoadGraphicFile("pic.bmp");
    int canvas = -1, copy = -1, white = -1;
    {
      ApiLockGuard lock;
      canvas = CreateGraph(40, 30, 0, 0, 0);
      copy = CreateGraph(48, 32, 0, 0, 0);
      white = CreateGraph(24, 16, 0, 0, 0);
      EXPECT_EQ(FillGraphColor(white, 255, 255, 255, 255), 0);
    }
    const int blended = paletteColours ? white : pic, darkened = paletteColours ? white : canvas;
    EXPECT_GE(pic, 0);
    EXPECT_GE(canvas, 0);
    // The canvas drawn into as draw target: a rectangle, a line and the picture keyed.
    EXPECT_EQ(SelectDrawTarget(canvas), 0);
    EXPECT_EQ(ClearCurrentDrawScreen(), 0);
    EXPECT_EQ(DrawRectangle(2, 2, 30, 20, MakeColorValue(0, 90, 250), 1), 0);
    EXPECT_EQ(DrawLineSegment(0, 29, 39, 0, MakeColorValue(250, 250, 0)), 0);
    EXPECT_EQ(DrawGraphAt(10, 8, pic, 1), 0);
    EXPECT_EQ(SelectDrawTarget(-2), 0);
    EXPECT_EQ(ClearCurrentDrawScreen(), 0);
    EXPECT_EQ(DrawRectangle(0, 0, 640, 480, MakeColorValue(30, 60, 90), 1), 0);
    // Opaque and keyed copies, one cut by the screen's edge; a blended and a darkened draw.
    EXPECT_EQ(DrawGraphAt(10, 10, pic, 0), 0);
    EXPECT_EQ(DrawGraphAt(70, 10, pic, 1), 0);
    EXPECT_EQ(DrawGraphAt(620, 470, pic, 1), 0);
    EXPECT_EQ(DrawGraphAt(130, 10, canvas, 0), 0);
    EXPECT_EQ(SetBlendMode(1, 128), 0);
    EXPECT_EQ(DrawGraphAt(180, 10, blended, 1), 0);
    EXPECT_EQ(SetBlendMode(0, 0), 0);
    EXPECT_EQ(SetBrightnessRGB(128, 255, 128), 0);
    EXPECT_EQ(DrawGraphAt(240, 10, darkened, 0), 0);
    EXPECT_EQ(SetBrightnessRGB(255, 255, 255), 0);
    {
      // The screen's rectangle into a graphic, drawn again below.
      ApiLockGuard lock;
      EXPECT_EQ(GetDrawScreenGraph2D(60, 5, 108, 37, GetGraphData(copy)), 0);
      EXPECT_EQ(FillGraphColor(canvas, 255, 0, 255, 255), 0);
      for (const int h : {pic, canvas, copy}) kinds->push_back(StorageOf(h)->Surface != nullptr ? 1 : 0);
    }
    EXPECT_EQ(DrawGraphAt(10, 100, copy, 0), 0);
    EXPECT_EQ(DrawGraphAt(70, 100, canvas, 0), 0);
    EXPECT_EQ(DrawGraphStretched(130, 100, 226, 164, pic, 1), 0);
    EXPECT_EQ(PresentBackScreen(), 0);
    for (const int h : {pic, canvas, copy, white}) DeleteGraphic(h, 0);
    return platform::headless::GetFramebuffer().pixels;
  }
  // Two pictures of the scene; channels may differ by `tolerance` (0: the same pixels).
  static void ExpectSamePicture(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                                int tolerance = 0) {
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    int differing = 0, firstAt = -1;
    for (std::size_t i = 0; i < a.size(); ++i) {
      bool same = true;
      for (const int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF);
        same = same && d <= tolerance && -d <= tolerance;
      }
      if (!same) {
        if (firstAt < 0) firstAt = static_cast<int>(i);
        ++differing;
      }
    }
    const std::size_t at = static_cast<std::size_t>(firstAt < 0 ? 0 : firstAt);
    EXPECT_EQ(differing, 0) << "first at " << firstAt << ": " << std::hex << a[at] << " vs " << b[at];
  }
  // The scene drawn with memory-image tiles and again with display-surface tiles; the two pictures must match.
  void ExpectTheSameScene(bool paletteColours = false) {
    std::vector<int> memoryKinds, surfaceKinds;
    SetUseVideoMemoryFlag(0);
    const std::vector<std::uint32_t> memory = Scene(&memoryKinds, paletteColours);
    SetUseVideoMemoryFlag(1);
    const std::vector<std::uint32_t> surfaces = Scene(&surfaceKinds, paletteColours);
    EXPECT_EQ(memoryKinds, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(surfaceKinds, (std::vector<int>{1, 1, 1}));
    ExpectSamePicture(memory, surfaces);
  }
  // The engine started again on a desktop of the given depth (16 bits: of the given layout, null for R5G6B5).
  void Restart(int bits, const platform::dd::PixelFormat* format = nullptr) {
    EndEngine();
    ResetDisplaySettings();
    platform::dd::SetSixteenBitFormat(format);
    platform::headless::SetDesktop(1920, 1080, bits);
    ASSERT_EQ(StartEngine(), 0);
  }
  test_support::ContextModePin contextMode_;
};

TEST_F(SurfaceStorage, TheSceneIsTheSameWithTilesHeldAsDisplaySurfaces) { ExpectTheSameScene(); }

// On an 8-bit screen the tile surfaces hold palette indices: images are written through a bitmap mapped to the
// nearest palette entries, fills take the nearest entry, and blended draws read the indices back as colours.
TEST_F(SurfaceStorage, OnAnEightBitScreenTheSceneIsTheSameWithPaletteSurfaceTiles) {
  ASSERT_EQ(ChangeWindowMode(0), 0);
  ASSERT_EQ(SelectScreenMode(640, 480, 8, -1), 0);
  ExpectTheSameScene(true);
  ApiLockGuard lock;
  const int h = CreateGraph(8, 8, 0, 0, 0);
  const auto* surface = static_cast<const platform::dd::Surface*>(StorageOf(h)->Surface);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->Format().bitCount, 8u);
}

// Screens and tiles in display memory: opaque and keyed draws become copies between surfaces, blended ones go through
// the work surfaces, and the picture stays the one drawn from memory images.
TEST_F(SurfaceStorage, TheSceneIsTheSameWithSurfacesInDisplayMemory) {
  std::vector<int> memoryKinds, surfaceKinds;
  SetUseVideoMemoryFlag(0);
  const std::vector<std::uint32_t> memory = Scene(&memoryKinds);
  platform::dd::SetDisplayMemory(true);
  Restart(32);
  {
    ApiLockGuard lock;
    ASSERT_NE(GetBackSurface()->Caps() & platform::dd::kCapsVideoMemory, 0u);
  }
  const std::vector<std::uint32_t> surfaces = Scene(&surfaceKinds);
  EXPECT_EQ(surfaceKinds, (std::vector<int>{1, 1, 1}));
  ExpectSamePicture(memory, surfaces);
}

// An X1R5G5B5 screen draws through the work surface converted in place: the scene matches the one on an R5G6B5
// screen up to the one bit of green the layout lacks (and a blend's rounding of it).
TEST_F(SurfaceStorage, TheSceneOnAnX1R5G5B5ScreenMatchesTheStandardLayout) {
  std::vector<int> kinds;
  Restart(16);
  const std::vector<std::uint32_t> standard = Scene(&kinds);
  const platform::dd::PixelFormat x1{32, platform::dd::kPfRgb, 0, 16, 0x7C00, 0x03E0, 0x001F, 0};
  Restart(16, &x1);
  {
    ApiLockGuard lock;
    ASSERT_EQ(ScreenNeedsConversion(), 1);
  }
  const std::vector<std::uint32_t> converted = Scene(&kinds);
  ExpectSamePicture(standard, converted, 12);
}

// The draw state's transfer option word is the dither mode of transfers into tiles: an even colour between two
// 16-bit levels stays even without it and is dithered over both levels with ordered dithering, in memory-image tiles
// and in tiles held as display surfaces.
TEST_F(SurfaceStorage, TheTransferOptionWordDithersTransfersIntoTiles) {
  Restart(16);
  constexpr int kSide = 8;
  std::vector<std::uint32_t> pixels(kSide * kSide, 0x0C0C0Cu);
  GraphImage image{};
  CreateColorData(&image.colorData, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  image.width = image.height = kSide;
  image.pitch = kSide * 4;
  image.pixels = pixels.data();
  struct Reset {
    ~Reset() { g_GraphDrawState.TransferOption = 0; }
  } reset;
  for (const int storage : {0, 1}) {
    SetUseVideoMemoryFlag(storage);
    for (const int option : {0, 1}) {
      SCOPED_TRACE(storage * 10 + option);
      ApiLockGuard lock;
      g_GraphDrawState.TransferOption = option;
      const int h = CreateGraph(kSide, kSide, 0, 0, 0);
      ASSERT_GE(h, 0);
      const GraphData* g = GetGraphData(h);
      ASSERT_EQ(TransferImageToAllTiles(&image, nullptr, 0, 0, g), 0);
      const SurfaceData* data = StorageOf(h);
      ASSERT_EQ(data->Surface != nullptr ? 1 : 0, storage);
      MEMIMG view{};
      const MEMIMG* memory = storage == 0 ? TileMemImg(GetSurface2D(g->Tiles[0]), &view) : nullptr;
      const auto* surface = static_cast<const platform::dd::Surface*>(data->Surface);
      const std::uint8_t* base = storage == 0 ? memory->Image : surface->Pixels();
      const int pitch = storage == 0 ? memory->Pitch : surface->Pitch();
      std::vector<std::uint16_t> levels;
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          std::uint16_t v = 0;
          std::memcpy(&v, base + static_cast<std::ptrdiff_t>(y) * pitch + x * 2, 2);
          if (std::find(levels.begin(), levels.end(), v) == levels.end()) levels.push_back(v);
        }
      }
      EXPECT_EQ(levels.size(), option == 0 ? 1u : 2u);
      DeleteGraphic(h, 0);
    }
  }
}

TEST_F(SurfaceStorage, SurfaceStorageKeepsTheRulesOfItsChoiceAndNestsLocks) {
  ApiLockGuard lock;
  struct Case {
    int width, systemMemory, surface;
  };
  // System-memory graphics stay memory images; a graphic wider than the screen gets a system-memory surface.
  for (const Case c : {Case{32, 0, 1}, Case{32, 1, 0}, Case{700, 0, 1}}) {
    SCOPED_TRACE(c.width * 10 + c.systemMemory);
    g_GraphDrawState.UseSystemMemory = c.systemMemory;
    const int h = CreateGraph(c.width, 16, 0, 0, 0);
    ASSERT_GE(h, 0);
    const SurfaceData* s = StorageOf(h);
    EXPECT_EQ(s->Surface != nullptr ? 1 : 0, c.surface);
    if (c.surface == 1) {
      EXPECT_EQ(s->FormatIndex, 9u);
      EXPECT_EQ(s->Flags.SystemMemory, 1);  // the display's surfaces all live in system memory
    }
    DeleteGraphic(h, 0);
  }
  g_GraphDrawState.UseSystemMemory = 0;
  const int h = CreateGraph(32, 16, 0, 0, 0);
  const int data = GetSurface2D(GetGraphData(h)->Tiles[0])->SurfaceDataHandle;
  int pitch = 0;
  std::uint8_t *first = nullptr, *second = nullptr;
  const RECT part{4, 2, 8, 6};
  ASSERT_EQ(LockSurfaceData(data, &pitch, &first, 1, nullptr, nullptr), 0);
  ASSERT_EQ(LockSurfaceData(data, &pitch, &second, 0, &part, nullptr), -2);
  EXPECT_EQ(second, first + 2 * pitch + 4 * 4);
  const auto* surface = static_cast<const platform::dd::Surface*>(GetSurfaceData(data)->Surface);
  ASSERT_EQ(UnlockSurfaceData(data, nullptr), 0);
  EXPECT_EQ(surface->LockCount(), 1);
  ASSERT_EQ(UnlockSurfaceData(data, nullptr), 0);
  EXPECT_EQ(surface->LockCount(), 0);
  EXPECT_EQ(UnlockSurfaceData(data, nullptr), -1);
  DeleteGraphic(h, 0);
}

}  // namespace
}  // namespace engine_test

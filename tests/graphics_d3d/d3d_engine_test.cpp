// The Direct3D layer of the engine on the headless device: start-up and formats, texture division and tiles, the
// state cache and stage set-up, device loss and rebuild.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/core/subsystem_headers.h"
#include "engine/graphics/d3d/d3d_state.h"
#include "engine/graphics/color_data.h"
#include "engine/graphics/dib_section.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/font.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graph_load.h"
#include "engine/graphics/image/graph_image.h"
#include "engine/graphics/matrix.h"
#include "engine/graphics/movie.h"
#include "engine/graphics/screen_copy.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/graphics/surface2d.h"
#include "engine/graphics/surface_data.h"
#include "platform/base/clock.h"
#include "platform/base/debug_output.h"
#include "platform/d3d/egl_context.h"
#include "platform/display/headless_display.h"
#include "platform/files/path.h"
#include "tests/support/movie_writer.h"
#include "tests/engine_start/engine_fixture.h"
#include "tests/graphics_d3d/driver_batches.h"
#include "tests/images/image_writers.h"
#include "tests/support/context_mode.h"

namespace {

namespace d3d = platform::d3d;

class D3DEngine : public engine_test::HeadlessEngine {
 protected:
  void SetUp() override {
    HeadlessEngine::SetUp();
    contextMode_.Set(d3d::ContextMode::kEgl);
    ASSERT_EQ(StartEngine(), 0);
    ASSERT_EQ(Use3D, 1);
    ASSERT_EQ(SelectDrawTarget(-2), 0);
  }
  test_support::ContextModePin contextMode_;
  static Direct3DDeviceRecord* Record() { return CurrentD3DRecord(); }
  static std::uint32_t BackPixel(int x, int y) {
    ApiLockGuard lock;
    G_D3D_EndScene();
    const platform::dd::Surface* back = GetBackSurface();
    std::uint32_t v = 0;
    std::memcpy(&v, back->Pixels() + static_cast<std::ptrdiff_t>(y) * back->Pitch() + x * 4, 4);
    return v & 0xFFFFFF;
  }
  // A w x h picture of distinct colours per pixel, loaded as a graphic.
  static int LoadPicture(int w, int h) {
    testimg::PngShape s{w, h, PNG_COLOR_TYPE_RGB, 8, {}};
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        s.rows.push_back(static_cast<std::uint8_t>(x));
        s.rows.push_back(static_cast<std::uint8_t>(y));
        s.rows.push_back(static_cast<std::uint8_t>(x / 256 * 16 + y / 256 + 1));
      }
    }
    const testimg::Bytes bytes = testimg::WritePng(s);
    std::ofstream("pic.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return LoadGraphicFile("pic.png");
  }
  static std::uint32_t PictureColour(int x, int y) {
    return static_cast<std::uint32_t>(x & 0xFF) << 16 | static_cast<std::uint32_t>(y & 0xFF) << 8 |
           static_cast<std::uint32_t>(x / 256 * 16 + y / 256 + 1);
  }
};

TEST_F(D3DEngine, StartUpChoosesTheDeviceAndFillsEveryFormatSlot) {
  EXPECT_EQ(g_D3D.deviceDesc.guid, d3d::DeviceGuid::kTnLHal);
  EXPECT_EQ(g_D3D.zFormat.rgbBitCount, 16u);
  for (int i = 0; i < 9; ++i) EXPECT_NE(g_D3D.formats[i].colorData.bitsPerPixel, 0) << i;
  EXPECT_EQ(g_D3D.formats[0].colorData.bitsPerPixel, 16);
  EXPECT_EQ(g_D3D.formats[1].colorData.bitsPerPixel, 32);
  EXPECT_EQ(g_D3D.formats[2].colorData.maskA, 0xF000u);
  EXPECT_EQ(g_D3D.formats[4].colorData.maskA, 0x8000u);
  EXPECT_EQ(g_D3D.formats[8].colorData.maskA, 0xFF000000u);
  EXPECT_EQ(g_D3D.copyMethodPlain, -1);
  EXPECT_EQ(InitDirect3D(), -1) << "already up";
  const std::vector<std::string> lines = Lines();
  // The capability report ends with the two alpha formats (each a line of widths and one of masks that ends in an
  // empty line); the start-up's closing line follows it.
  const int report = engine_test::FindLine(lines, "アルファチャンネル付きグラフィック用");
  ASSERT_GE(report, 0);
  EXPECT_EQ(engine_test::FindLine(lines, "Direct3D 関連の初期化は正常に終了しました"), report + 7);
  EXPECT_GE(engine_test::FindLine(lines, "３Ｄグラフィック描画機能を使用します"), 0);
}

// Draws still in the vertex batch reach the back screen's memory when it is locked, with the scene still open, even
// when they are the device's first draws into it; a lock for writing then keeps its change under the next draws.
TEST_F(D3DEngine, BatchedDrawsAreInTheBackScreenWhenItIsLocked) {
  auto lockedPixel = [](int x, int y, std::uint32_t flags, const std::uint32_t* write) {
    ApiLockGuard lock;
    platform::dd::Surface* back = GetBackSurface();
    std::uint8_t* p = nullptr;
    int pitch = 0;
    EXPECT_EQ(back->Lock(nullptr, flags, &p, &pitch), platform::dd::kOk);
    std::uint32_t v = 0;
    std::memcpy(&v, p + static_cast<std::ptrdiff_t>(y) * pitch + x * 4, 4);
    if (write != nullptr) std::memcpy(p + static_cast<std::ptrdiff_t>(y) * pitch + x * 4, write, 4);
    back->Unlock();
    return v & 0xFFFFFF;
  };
  ASSERT_EQ(DrawRectangle(0, 0, 10, 10, 0xFF0000, 1), 0);
  EXPECT_EQ(lockedPixel(5, 5, platform::dd::kLockReadOnly, nullptr), 0xFF0000u);
  const std::uint32_t white = 0xFFFFFFFF;
  ASSERT_EQ(DrawRectangle(20, 0, 30, 10, 0x00FF00, 1), 0);
  EXPECT_EQ(lockedPixel(25, 5, platform::dd::kLockWait, &white), 0x00FF00u);
  ASSERT_EQ(DrawRectangle(40, 0, 50, 10, 0x0000FF, 1), 0);
  EXPECT_EQ(BackPixel(25, 5), 0xFFFFFFu);
  EXPECT_EQ(BackPixel(45, 5), 0x0000FFu);
  EXPECT_EQ(BackPixel(5, 5), 0xFF0000u);
}

TEST_F(D3DEngine, MovieFramesReachTheirTextures) {
  // Frame n paints red n * 8, green x * 4, blue y * 4; raw frames keep the values exact.
  const auto painted = [](int n, int x, int y) {
    return static_cast<std::uint32_t>(n * 8) << 16 | static_cast<std::uint32_t>(x * 4) << 8 |
           static_cast<std::uint32_t>(y * 4);
  };
  movie_test::MovieParams params;
  params.fps = 10;
  params.frames = 20;
  ASSERT_TRUE(movie_test::WriteMovie("clip.avi", params, painted));
  const int h = LoadGraphicFile("clip.avi");
  ASSERT_GE(h, 0);
  {
    ApiLockGuard lock;
    EXPECT_NE(GetGraphData(h)->Flags.Texture, 0u);
    ASSERT_EQ(PlayMovieGraph(h), 0);
  }
  platform::SleepMilliseconds(350);
  ASSERT_EQ(DrawGraphAt(10, 20, h, 0), 0);
  EXPECT_EQ(BackPixel(10 + 5, 20 + 7), painted(3, 5, 7));
  EXPECT_EQ(BackPixel(10 + 63, 20 + 47), painted(3, 63, 47));
  // Each tile takes the frame's pixels from its own source position, whatever the graphic's record says of its
  // place in a source image (a transfer of pixels into the graphic sets that).
  {
    ApiLockGuard lock;
    GetGraphData(h)->SourceX = 16;
    GetGraphData(h)->SourceY = 8;
  }
  platform::SleepMilliseconds(200);
  ASSERT_EQ(DrawGraphAt(10, 20, h, 0), 0);
  EXPECT_EQ(BackPixel(10 + 5, 20 + 7), painted(5, 5, 7));
  EXPECT_EQ(BackPixel(10 + 40, 20 + 30), painted(5, 40, 30));
}

TEST_F(D3DEngine, AnAlphaMoviesRightHalfIsItsTexturesAlpha) {
  // 64 x 48 frames: the left half the picture, the right half its alpha (clear in its first 16 columns, opaque after).
  const auto painted = [](int n, int x, int y) -> std::uint32_t {
    if (x >= 32) return x - 32 < 16 ? 0u : 0xFFFFFFu;
    return static_cast<std::uint32_t>(n * 8) << 16 | static_cast<std::uint32_t>(x * 4) << 8 |
           static_cast<std::uint32_t>(y * 4);
  };
  movie_test::MovieParams params;
  params.fps = 10;
  params.frames = 20;
  ASSERT_TRUE(movie_test::WriteMovie("alpha.avi", params, painted));
  g_MovieAlphaSetting = 1;
  const int h = LoadGraphicFile("alpha.avi");
  g_MovieAlphaSetting = 0;
  ASSERT_GE(h, 0);
  int w = 0, height = 0;
  ASSERT_EQ(GetGraphicSize(h, &w, &height), 0);
  EXPECT_EQ(w, 32);
  {
    ApiLockGuard lock;
    EXPECT_NE(GetGraphData(h)->Flags.Texture, 0u);
    ASSERT_EQ(PlayMovieGraph(h), 0);
  }
  ASSERT_EQ(DrawRectangle(0, 0, 100, 100, 0x102030, 1), 0);
  platform::SleepMilliseconds(350);
  ASSERT_EQ(DrawGraphAt(10, 20, h, 1), 0);
  EXPECT_EQ(BackPixel(10 + 5, 20 + 7), 0x102030u);  // clear: the background stays
  EXPECT_EQ(BackPixel(10 + 20, 20 + 7), painted(3, 20, 7));
  EXPECT_EQ(BackPixel(10 + 31, 20 + 47), painted(3, 31, 47));
  EXPECT_EQ(BackPixel(10 + 40, 20 + 7), 0x102030u);  // nothing beyond the graphic's half width
}

// A bitmap reaches a texture as the same picture as an engine image does, except that its transparent colour stays a
// colour: only an image's turns into alpha.
TEST_F(D3DEngine, ABitmapReachesATextureAndItsKeyColourStaysOpaque) {
  constexpr int kW = 5, kH = 2;  // rows of 15 bytes padded to 16
  const auto colour = [](int x, int y) -> std::uint32_t {
    return x == 1 && y == 0 ? 0u : static_cast<std::uint32_t>(x * 50 + 10) << 16 | (y * 100u + 20) << 8 | 90u;
  };
  BitmapInfo256 info{};
  info.header = BitmapInfoHeader{40, kW, -kH, 1, 24, 0, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> bits(16 * kH, 0);
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      for (int i = 0; i < 3; ++i)
        bits[static_cast<std::size_t>(y * 16 + x * 3 + i)] = static_cast<std::uint8_t>(colour(x, y) >> (8 * i));
      pixels.push_back(colour(x, y));
    }
  }
  DibSection* bitmap = CreateDibSectionFromBits(&info, bits.data(), 0, nullptr);
  ASSERT_NE(bitmap, nullptr);
  GraphImage image{};
  CreateColorData(&image.colorData, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  image.width = kW;
  image.height = kH;
  image.pitch = kW * 4;
  image.pixels = pixels.data();
  int fromBitmap = -1, fromImage = -1;
  {
    ApiLockGuard lock;
    fromBitmap = CreateGraph(kW, kH, 1, 0, 0);
    fromImage = CreateGraph(kW, kH, 1, 0, 0);
    ASSERT_GE(fromBitmap, 0);
    ASSERT_GE(fromImage, 0);
    const int bitmapTile = GetGraphData(fromBitmap)->Tiles[0], imageTile = GetGraphData(fromImage)->Tiles[0];
    const ImageRect all{0, 0, kW, kH};
    EXPECT_EQ(TransferImageToTexture(&bitmap->format, bitmap, nullptr, &all, 0, 0, bitmapTile, 1, nullptr, nullptr, 0),
              0);
    EXPECT_EQ(TransferImageToTexture(nullptr, nullptr, nullptr, &all, 0, 0, imageTile, 0, &image, nullptr, 0), 0);
    // A rectangle leaving the bitmap, or a place outside the texture, is refused.
    const ImageRect beyond{0, 0, kW + 1, kH};
    EXPECT_EQ(
        TransferImageToTexture(&bitmap->format, bitmap, nullptr, &beyond, 0, 0, bitmapTile, 1, nullptr, nullptr, 0),
        -1);
    EXPECT_EQ(
        TransferImageToTexture(&bitmap->format, bitmap, nullptr, &all, 1 << 12, 0, bitmapTile, 1, nullptr, nullptr, 0),
        -1);
  }
  DeleteDibSection(bitmap);
  ASSERT_EQ(DrawRectangle(0, 0, 100, 100, 0x102030, 1), 0);
  ASSERT_EQ(DrawGraphAt(10, 20, fromBitmap, 1), 0);
  ASSERT_EQ(DrawGraphAt(30, 20, fromImage, 1), 0);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      SCOPED_TRACE(x * 10 + y);
      EXPECT_EQ(BackPixel(10 + x, 20 + y), colour(x, y));
      EXPECT_EQ(BackPixel(30 + x, 20 + y), x == 1 && y == 0 ? 0x102030u : colour(x, y));
    }
  }
}

// Textures that refuse the lock take their pixels through a system-memory texture and the device's Load: a whole
// picture, and a small rectangle into a texture that already holds one, which keeps the rest of its pixels.
TEST_F(D3DEngine, TexturesThatRefuseTheLockAreFilledThroughLoad) {
  struct Reset {
    ~Reset() {
      ApiLockGuard lock;
      g_D3D.object->SetTextureLockFails(false);
    }
  } reset;
  const int before = LoadPicture(300, 200);
  ASSERT_GE(before, 0);
  std::size_t textures = 0;
  {
    ApiLockGuard lock;
    g_D3D.object->SetTextureLockFails(true);
    textures = g_D3D.object->TextureCount();
  }
  const int refused = LoadPicture(300, 200);
  ASSERT_GE(refused, 0);
  constexpr int kW = 3, kH = 2;
  std::vector<std::uint32_t> pixels(kW * kH, 0xFFC08040u);
  GraphImage image{};
  CreateColorData(&image.colorData, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  image.width = kW;
  image.height = kH;
  image.pitch = kW * 4;
  image.pixels = pixels.data();
  {
    ApiLockGuard lock;
    const ImageRect all{0, 0, kW, kH};
    ASSERT_EQ(TransferImageToTexture(&all, 100, 50, GetGraphData(before)->Tiles[0], &image, nullptr, 0), 0);
    // Only the tiles' textures remain: the system-memory ones went with their transfers.
    EXPECT_EQ(g_D3D.object->TextureCount(), textures + static_cast<std::size_t>(GetGraphData(refused)->TileCount));
  }
  ASSERT_EQ(DrawGraphAt(0, 0, before, 0), 0);
  ASSERT_EQ(DrawGraphAt(320, 0, refused, 0), 0);
  for (const auto& [x, y] : {std::pair{0, 0}, {99, 50}, {103, 51}, {100, 52}, {150, 120}, {299, 199}}) {
    SCOPED_TRACE(x * 1000 + y);
    EXPECT_EQ(BackPixel(x, y), PictureColour(x, y));
    EXPECT_EQ(BackPixel(320 + x, y), PictureColour(x, y));
  }
  EXPECT_EQ(BackPixel(100, 50), 0xC08040u);
  EXPECT_EQ(BackPixel(102, 51), 0xC08040u);
  EXPECT_GE(engine_test::FindLine(Lines(), "グラフィックのロックに失敗しました"), 0);
}

// A texture that refuses the lock, when the system-memory texture cannot be made or the device's Load fails, leaves
// the program no way to fill it: the program ends with the step's message and exit code -1.
TEST_F(D3DEngine, TheLockFallbackEndsTheProgramWhenItsTextureOrLoadFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int handle = LoadPicture(64, 32);
  ASSERT_GE(handle, 0);
  struct Case {
    bool temporaryFails, loadFails;
    const char* message;
  };
  const Case cases[] = {
      {true, false, "テンポラリテクスチャサーフェスの作成に失敗しました"},
      {false, true, "作業用テクスチャサーフェスから描画用テクスチャサーフェスへの画像転送に失敗しました"},
  };
  std::uint32_t pixel = 0xFF102030u;
  GraphImage image{};
  CreateColorData(&image.colorData, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  image.width = image.height = 1;
  image.pitch = 4;
  image.pixels = &pixel;
  const ImageRect one{0, 0, 1, 1};
  auto transferFailing = [&](const Case& c) {
    platform::SetDebugOutputSink([](std::string_view text) {
      const std::string utf8 = platform::Cp932ToUtf8(text);
      fputs(utf8.c_str(), stderr);
    });
    ApiLockGuard lock;
    g_D3D.object->SetTextureLockFails(true);
    g_D3D.object->SetSystemMemoryTexturesFail(c.temporaryFails);
    g_D3D.object->SetLoadFails(c.loadFails);
    TransferImageToTexture(&one, 5, 5, GetGraphData(handle)->Tiles[0], &image, nullptr, 0);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EXIT(
        {
          transferFailing(c);
          std::_Exit(3);  // went on
        },
        ::testing::ExitedWithCode(255), ::testing::HasSubstr(platform::Cp932ToUtf8(c.message)));
  }
  // Without the switches the same transfer goes through.
  ApiLockGuard lock;
  EXPECT_EQ(TransferImageToTexture(&one, 5, 5, GetGraphData(handle)->Tiles[0], &image, nullptr, 0), 0);
}

// A render-target texture gets a Z surface attached to its texture, which it keeps through a device rebuild;
// clearing the texture as the draw target fills that depth as well as the colour.
TEST_F(D3DEngine, ClearingATextureTargetFillsItsZSurface) {
  int graph = -1, data = -1;
  {
    ApiLockGuard lock;
    SetDrawValidGraphCreateFlag(1);
    graph = CreateEmptyGraph(64, 32);
    SetDrawValidGraphCreateFlag(0);
    ASSERT_GE(graph, 0);
    data = GetSurface3DData(GetGraphData(graph)->Tiles[0])->Texture;
    ASSERT_EQ(SetSurfaceDataZBuffer(data, 1), 0);
  }
  // Writes `value` over the Z surface when given; returns what it holds at (x, y).
  const auto depth = [&](int x, int y, int value) {
    ApiLockGuard lock;
    const SurfaceData* s = GetSurfaceData(data);
    auto* z = static_cast<platform::dd::Surface*>(s->ZSurface);
    EXPECT_NE(z, nullptr);
    if (z == nullptr) return -1;
    EXPECT_EQ(static_cast<d3d::Texture*>(s->Surface)->AttachedSurface(), z);
    std::uint8_t* p = nullptr;
    int pitch = 0;
    EXPECT_EQ(z->Lock(nullptr, platform::dd::kLockWait, &p, &pitch), platform::dd::kOk);
    if (value >= 0) {
      for (int row = 0; row < z->Height(); ++row)
        for (int col = 0; col < z->Width(); ++col) std::memcpy(p + row * pitch + col * 2, &value, 2);
    }
    std::uint16_t v = 0;
    std::memcpy(&v, p + static_cast<std::ptrdiff_t>(y) * pitch + x * 2, 2);
    z->Unlock();
    return static_cast<int>(v);
  };
  const auto shown = [&](int x, int y) {
    EXPECT_EQ(DrawRectangle(0, 0, 100, 100, 0x102030, 1), 0);
    EXPECT_EQ(DrawGraphAt(0, 0, graph, 0), 0);
    return BackPixel(x, y);
  };
  for (const bool rebuilt : {false, true}) {
    SCOPED_TRACE(rebuilt);
    ASSERT_EQ(SelectDrawTarget(graph), 0);
    ASSERT_EQ(DrawRectangle(0, 0, 64, 32, 0x3060F0, 1), 0);
    EXPECT_EQ(depth(0, 0, 0x1234), 0x1234);
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    EXPECT_EQ(shown(40, 20), 0x3060F0u);
    ASSERT_EQ(SelectDrawTarget(graph), 0);
    ASSERT_EQ(ClearCurrentDrawScreen(), 0);
    EXPECT_EQ(depth(0, 0, -1), 0xFFFF);
    EXPECT_EQ(depth(63, 31, -1), 0xFFFF);
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    EXPECT_EQ(shown(40, 20), 0u) << "cleared to black";
    ApiLockGuard lock;
    g_D3D.object->SimulateDeviceLoss();
    RestoreGraphDevice();
  }
}

// A texture graphic selected as the draw target is the surface side's target too (its first texture): clearing the
// draw screen there leaves the back screen alone, and the present no longer takes the front screen for the target.
TEST_F(D3DEngine, ATextureTargetIsTheDrawScreenOfTheSurfaceSideToo) {
  int graph = -1;
  {
    ApiLockGuard lock;
    SetDrawValidGraphCreateFlag(1);
    graph = CreateEmptyGraph(64, 32);
    SetDrawValidGraphCreateFlag(0);
    ASSERT_GE(graph, 0);
  }
  for (const int previous : {-2, -4}) {
    SCOPED_TRACE(previous);
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    ASSERT_EQ(DrawRectangle(0, 0, 640, 480, 0x3060F0, 1), 0);
    ASSERT_EQ(SelectDrawTarget(previous), 0);
    ASSERT_EQ(SelectDrawTarget(graph), 0);
    {
      ApiLockGuard lock;
      const Surface3DData* tile = GetSurface3DData(GetGraphData(graph)->Tiles[0]);
      EXPECT_EQ(g_DrawScreenSurface.screen, graph);
      EXPECT_EQ(g_DrawScreenSurface.texture, static_cast<d3d::Texture*>(GetSurfaceData(tile->Texture)->Surface));
      EXPECT_EQ(GetDrawTargetSurface(), nullptr);
      EXPECT_EQ(DrawScreenMemImg, nullptr);
      ASSERT_EQ(ClearDrawScreenSurface(), 0);
    }
    EXPECT_EQ(BackPixel(100, 100), 0x3060F0u);
    ASSERT_EQ(PresentBackScreen(), 0);
    EXPECT_EQ(platform::headless::FramebufferPixel(100, 100), 0x3060F0u) << "the back screen was presented";
    // A black frame before the next round.
    ApiLockGuard lock;
    ASSERT_EQ(SelectDrawTargetBody(-2), 0);
    ASSERT_EQ(ClearDrawScreenSurface(), 0);
    ASSERT_EQ(PresentBackScreenBody(), 0);
    ASSERT_EQ(platform::headless::FramebufferPixel(100, 100), 0u);
  }
  // A texture made without the draw-target capability is no target for either side.
  ApiLockGuard lock;
  const int plain = CreateEmptyGraph(16, 16);
  ASSERT_GE(plain, 0);
  ASSERT_EQ(GetGraphData(plain)->Flags.Texture, 1);
  EXPECT_EQ(SelectDrawTargetBody(plain), -1);
  EXPECT_EQ(GetDrawTarget(), -2);
  EXPECT_EQ(g_DrawScreenSurface.screen, -2);
  EXPECT_EQ(g_DrawScreenSurface.texture, nullptr);
}

// Making a graphic from an image ends the open scene: the batched draws are drawn and the scene is closed before the
// graphic's storage is touched.
TEST_F(D3DEngine, MakingAGraphicFromAnImageEndsTheOpenScene) {
  std::uint8_t pixels[2 * 6] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00};
  GraphImage image{};
  SetupRGB24ColorData(&image.colorData);
  image.width = 2;
  image.height = 2;
  image.pitch = 6;
  image.pixels = pixels;
  for (const int texture : {1, 0}) {
    SCOPED_TRACE(texture);
    ApiLockGuard lock;
    ASSERT_EQ(DrawRectangle(0, 0, 10, 10, 0xFF0000, 1), 0);
    ASSERT_EQ(Record()->sceneOpen, 1);
    ASSERT_GT(Record()->pendingCount, 0);
    const int graph = CreateGraphFromImage(&image, nullptr, texture, 0, 0);
    ASSERT_GE(graph, 0);
    ASSERT_EQ(GetGraphData(graph)->Flags.Texture, texture);
    EXPECT_EQ(Record()->sceneOpen, 0);
    EXPECT_EQ(Record()->pendingCount, 0);
    DeleteGraphicBody(graph, 0);
  }
}

// A 2D graphic held as a display surface in display memory is a target the device draws into; held in system
// memory it leaves the drawing to the software renderer.
TEST_F(D3DEngine, TheDeviceDrawsIntoA2DGraphicInDisplayMemory) {
  struct Reset {
    ~Reset() { platform::dd::SetDisplayMemory(false); }
  } reset;
  for (const bool displayMemory : {true, false}) {
    SCOPED_TRACE(displayMemory);
    platform::dd::SetDisplayMemory(displayMemory);
    int graph = -1;
    {
      ApiLockGuard lock;
      graph = CreateGraph(24, 16, 0, 0, 0);
      ASSERT_GE(graph, 0);
      const SurfaceData* s = GetSurfaceData(GetSurface2D(GetGraphData(graph)->Tiles[0])->SurfaceDataHandle);
      ASSERT_NE(s->Surface, nullptr);
      ASSERT_EQ(s->Flags.SystemMemory, displayMemory ? 0 : 1);
    }
    ASSERT_EQ(SelectDrawTarget(graph), 0);
    {
      ApiLockGuard lock;
      EXPECT_EQ(g_D3D.suppressed, displayMemory ? 0 : 1);
    }
    ASSERT_EQ(ClearCurrentDrawScreen(), 0);
    ASSERT_EQ(DrawRectangle(2, 3, 12, 9, 0x3060F0, 1), 0);
    ASSERT_EQ(DrawLineSegment(0, 15, 24, 15, 0xF0F000), 0);
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    ASSERT_EQ(DrawRectangle(0, 0, 100, 100, 0x102030, 1), 0);
    ASSERT_EQ(DrawGraphAt(40, 50, graph, 0), 0);
    EXPECT_EQ(BackPixel(40 + 2, 50 + 3), 0x3060F0u);
    EXPECT_EQ(BackPixel(40 + 11, 50 + 8), 0x3060F0u);
    EXPECT_EQ(BackPixel(40 + 12, 50 + 8), 0u);
    EXPECT_EQ(BackPixel(40 + 23, 50 + 15), 0xF0F000u);
    EXPECT_EQ(BackPixel(40 + 24, 50 + 15), 0x102030u);
    ApiLockGuard lock;
    DeleteGraphicBody(graph, 0);
  }
}

TEST_F(D3DEngine, TextureLengthsDivideByTheScreenWidth) {
  struct Case {
    int length, flag;
    std::vector<int> lengths;
  };
  const Case cases[] = {
      {640, 0, {512, 128}},   {480, 0, {512}}, {300, 0, {512}},  {1000, 0, {1024}}, {700, 0, {512, 128, 64}},
      {20, 0, {32}},          {10, 0, {16}},   {640, 1, {1024}}, {1, 0, {1}},       {33, 0, {64}},
      {1500, 0, {1024, 512}},
  };
  for (const Case& c : cases) {
    int out[65] = {};
    const int n = DivideTextureLength(c.length, out, c.flag);
    EXPECT_EQ(std::vector<int>(out, out + n), c.lengths) << c.length << " flag " << c.flag;
  }
  // A length of more pieces than a graphic can hold gives a count above the limit, which graphic creation refuses.
  int out[kMaxGraphTiles + 1] = {};
  EXPECT_GT(DivideTextureLength(100000, out, 0), kMaxGraphTiles);
}

TEST_F(D3DEngine, GraphicsAreTiledAndTooManyTilesAreRefused) {
  ApiLockGuard lock;
  const int h = CreateEmptyGraph(640, 480);
  ASSERT_GE(h, 0);
  const GraphData* g = GetGraphData(h);
  ASSERT_EQ(g->TileCount, 2);
  const Surface3DData* a = GetSurface3DData(g->Tiles[0]);
  const Surface3DData* b = GetSurface3DData(g->Tiles[1]);
  EXPECT_EQ(GetSurfaceData(a->Texture)->Width, 512);
  EXPECT_EQ(a->Height, 480);
  EXPECT_EQ(b->X, 512);
  EXPECT_EQ(GetSurfaceData(b->Texture)->Width, 128);
  EXPECT_EQ(GetSurfaceData(b->Texture)->Height, 512);
  EXPECT_EQ(a->CornerFlags[0], 1);
  EXPECT_EQ(a->CornerFlags[3], 0);
  const int live = g_Surface3DTable.count;
  EXPECT_EQ(CreateEmptyGraph(9 * 1024, 8 * 1024), -1);
  EXPECT_EQ(g_Surface3DTable.count, live);
  EXPECT_EQ(GetSurface3DData(0x28000000 | (g->Tiles[0] & 0x07FFFFFF)), nullptr) << "another handle family";
  EXPECT_EQ(DeleteGraphicBody(h, 0), 0);
  EXPECT_EQ(g_Surface3DTable.count, live - 2);
}

TEST_F(D3DEngine, DerivedGraphicsShareTexturesThatOutliveTheirParent) {
  const int parent = LoadPicture(700, 40);
  ASSERT_GE(parent, 0);
  int child = -1, texture = -1;
  {
    ApiLockGuard lock;
    ASSERT_EQ(GetGraphData(parent)->TileCount, 3);
    child = DeriveGraph(500, 5, 100, 20, parent);
    ASSERT_GE(child, 0);
    const GraphData* c = GetGraphData(child);
    ASSERT_EQ(c->TileCount, 2) << "the part crosses the texture edge at 512";
    const Surface3DData* first = GetSurface3DData(c->Tiles[0]);
    EXPECT_EQ(first->Width, 12);
    EXPECT_EQ(first->TextureX, 500);
    texture = first->Texture;
    EXPECT_EQ(GetSurfaceData(texture)->UseCount, 2u);
    ASSERT_EQ(DeleteGraphicBody(parent, 0), 0);
    EXPECT_EQ(GetSurfaceData(texture)->UseCount, 1u);
  }
  // The child still draws its pixels: its first column is the parent's column 500.
  ASSERT_EQ(DrawGraphAt(10, 10, child, 0), 0);
  EXPECT_EQ(BackPixel(10, 10), PictureColour(500, 5));
  EXPECT_EQ(BackPixel(10 + 99, 10 + 19), PictureColour(599, 24));
}

// The colour of a box, line, outline or oval is the draw colour scaled by the colour value's channels as the screen's
// format gives them: on a 16-bit screen a 5-bit red of 16 is 16 x 255 / 31 = 131 (truncated) and a 6-bit green of 32
// is 129.
TEST_F(D3DEngine, PrimitiveColoursTakeTheChannelsOfTheScreensFormat) {
  ASSERT_EQ(ChangeWindowMode(0), 0);
  ASSERT_EQ(SelectScreenMode(640, 480, 16, 60), 0);
  ASSERT_EQ(Use3D, 1);
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  ApiLockGuard lock;
  ASSERT_EQ(GetScreenColorData()->maskR, 0xF800u);
  Direct3DDeviceRecord* r = Record();
  G_D3D_FlushVertexBatch();
  const std::uint32_t colour = (16u << 11) | (32u << 5) | 16u;
  ASSERT_EQ(SetBrightnessRGBBody(255, 255, 255), 0);
  ASSERT_EQ(DrawFilledBox(0, 0, 10, 10, colour), 0);
  ASSERT_EQ(r->vertexType, 0);
  ASSERT_GE(r->pendingCount, 1);
  EXPECT_EQ(reinterpret_cast<const D3DPlainVertex*>(r->buffers[0])[0].colour, 0xFF838183u);
  G_D3D_FlushVertexBatch();
  ASSERT_EQ(SetBrightnessRGBBody(200, 255, 255), 0);
  ASSERT_EQ(DrawLineSegmentBody(0, 20, 10, 20, colour), 0);
  EXPECT_EQ(reinterpret_cast<const D3DPlainVertex*>(r->buffers[0])[0].colour, 0xFF668183u) << "131 x 200 / 255";
  G_D3D_FlushVertexBatch();
  ASSERT_EQ(SetBrightnessRGBBody(255, 255, 255), 0);
}

// A viewport needs an area and a target: the current target's viewport is refused while the draw area is empty, and
// no viewport reaches a device whose target went with its graphic.
TEST_F(D3DEngine, AViewportNeedsAnAreaAndATarget) {
  ApiLockGuard lock;
  const int dev = g_D3D.currentDevice;
  ASSERT_EQ(SetDrawClipArea(10, 20, 110, 220), 0);
  ASSERT_EQ(SetDrawClipArea(100, 100, 100, 200), 0);
  ASSERT_EQ(g_GraphDrawState.DrawAreaEmpty, 1);
  // The draw target's viewport is refused while the area is empty; the call itself succeeds and the last viewport
  // stays.
  EXPECT_EQ(G_D3D_SetTargetViewport(0), 0);
  EXPECT_EQ(Record()->viewport.x * 1000 + Record()->viewport.height, 10u * 1000 + 200);
  ASSERT_EQ(SetDrawClipArea(0, 0, 640, 480), 0);
  EXPECT_EQ(G_D3D_SetTargetViewport(0), 0);
  EXPECT_EQ(Record()->viewport.width * 1000 + Record()->viewport.height, 640u * 1000 + 480);
  SetDrawValidGraphCreateFlag(1);
  const int graph = CreateEmptyGraph(32, 32);
  SetDrawValidGraphCreateFlag(0);
  ASSERT_GE(graph, 0);
  ASSERT_EQ(SelectDrawTargetBody(graph), 0);
  const d3d::Viewport quarter{0, 0, 16, 16, 0.0f, 1.0f};
  EXPECT_EQ(G_D3D_SetViewport(dev, quarter), 0);
  ASSERT_EQ(DeleteGraphicBody(graph, 0), 0);
  ASSERT_TRUE(G_D3D_GetDevice()->GetRenderTarget() == d3d::RenderTarget{});
  EXPECT_EQ(G_D3D_SetViewport(dev, d3d::Viewport{0, 0, 8, 8, 0.0f, 1.0f}), -1);
  ASSERT_EQ(SelectDrawTargetBody(-2), 0);
  EXPECT_EQ(G_D3D_SetViewport(dev, quarter), 0);
}

TEST_F(D3DEngine, StateCacheSendsOnlyChanges) {
  ApiLockGuard lock;
  const int dev = g_D3D.currentDevice;
  Direct3DDeviceRecord* r = Record();
  ASSERT_NE(r, nullptr);
  G_D3D_SetBlendMode(dev, 1, 0, 0);
  r->pendingCount = 3;  // a batch gathered under the current states
  EXPECT_EQ(G_D3D_SetBlendMode(dev, 1, 0, 0), 0);
  EXPECT_EQ(r->pendingCount, 3) << "the same settings leave the batch pending";
  G_D3D_SetViewport(dev, d3d::Viewport{0, 0, 640, 480, 0.5f, 0.7f});
  EXPECT_EQ(r->pendingCount, 3) << "only the z range differs";
  r->pendingCount = 0;
  EXPECT_EQ(G_D3D_SetTextureFilter(dev, 2), -1);

  // Multiply: destination SRCCOLOR, source ZERO.
  G_D3D_SetTexture(dev, nullptr);
  G_D3D_SetBlendMode(dev, 4, 0, 0);
  ASSERT_EQ(G_D3D_ApplyDrawStates(dev), 0);
  EXPECT_EQ(r->destBlend, d3d::kBlendSrcColor);
  EXPECT_EQ(r->srcBlend, d3d::kBlendZero);
  EXPECT_EQ(r->device->GetRenderState(d3d::kRsDestBlend), static_cast<std::uint32_t>(d3d::kBlendSrcColor));
  EXPECT_EQ(G_D3D_ApplyDrawStates(dev), -1) << "nothing pending";

  // A blend graphic with range 64 and border 128: stage 0 subtracts factor alpha 97, stage 1 multiplies by 4.
  const int h = CreateEmptyGraph(32, 32);
  const GraphData* g = GetGraphData(h);
  d3d::Texture* texture = static_cast<d3d::Texture*>(GetSurfaceData(GetSurface3DData(g->Tiles[0])->Texture)->Surface);
  G_D3D_SetBlendMode(dev, 0, 0, 0);
  G_D3D_SetTexture(dev, texture);
  G_D3D_SetBlendTexture(dev, texture, 128, 64);
  ASSERT_EQ(G_D3D_ApplyDrawStates(dev), 0);
  EXPECT_EQ(r->vertexType, 2);
  EXPECT_EQ(r->stages[0].states[2], d3d::kOpSubtract);
  EXPECT_EQ(r->stages[1].states[2], d3d::kOpModulate4x);
  EXPECT_EQ(r->textureFactor >> 24, 97u);
  EXPECT_EQ(r->device->GetTexture(1), texture);

  // Switching between two textures only marks the texture; the next set-up sends one SetTexture.
  G_D3D_SetBlendTexture(dev, nullptr, -1, -1);
  G_D3D_ApplyDrawStates(dev);
  const int other = CreateEmptyGraph(32, 32);
  d3d::Texture* texture2 =
      static_cast<d3d::Texture*>(GetSurfaceData(GetSurface3DData(GetGraphData(other)->Tiles[0])->Texture)->Surface);
  G_D3D_SetTexture(dev, texture2);
  EXPECT_EQ(r->stageSetupPending, 0);
  EXPECT_EQ(r->textureChangePending, 1);
  ASSERT_EQ(G_D3D_ApplyDrawStates(dev), 0);
  EXPECT_EQ(r->device->GetTexture(0), texture2);

  // A 2 x 2 grid is one strip.
  G_D3D_BeginScene();
  const std::uint64_t calls = r->device->DrawCalls();
  const D3DVertex grid[4] = {};
  EXPECT_EQ(G_D3D_DrawGridStrips(dev, 2, grid, 2), 0);
  EXPECT_EQ(r->device->DrawCalls(), calls + 1);
  EXPECT_EQ(G_D3D_DrawGridStrips(dev, 1, grid, 4), -1);
  // The grid is drawn at once whatever the skip flag, which drops batched vertices only.
  r->skipDrawing = 1;
  EXPECT_EQ(G_D3D_DrawGridStrips(dev, 2, grid, 2), 0);
  EXPECT_EQ(r->device->DrawCalls(), calls + 2);
  r->skipDrawing = 0;
  // Rows too long for the index buffer are refused: 499 columns make a pair of rows of exactly 1000 indices, 500
  // columns one of 1002. More than 65536 vertices cannot be indexed.
  const std::vector<D3DVertex> wide(2 * 32769);
  struct Row {
    int columns, rows, result, calls;
  };
  for (const Row row : {Row{499, 2, 0, 1}, Row{500, 2, -1, 0}, Row{2, 32769, -1, 0}}) {
    SCOPED_TRACE(row.columns);
    const std::uint64_t before = r->device->DrawCalls();
    EXPECT_EQ(G_D3D_DrawGridStrips(dev, row.columns, wide.data(), row.rows), row.result);
    EXPECT_EQ(r->device->DrawCalls(), before + static_cast<std::uint64_t>(row.calls));
  }
}

// A quad goes into the batch as a parallelogram while its opposite edges differ by less than a pixel in x and in y;
// a pixel or more makes it a grid, drawn at once.
TEST_F(D3DEngine, AQuadIsAParallelogramWhileItsEdgesDifferByLessThanAPixel) {
  ApiLockGuard lock;
  const int graph = CreateEmptyGraph(16, 16);
  ASSERT_GE(graph, 0);
  Direct3DDeviceRecord* r = Record();
  struct Row {
    float dx, dy;  // the bottom-right corner's shift
    bool batched;
  };
  for (const Row row : {Row{0.9f, 0, true}, Row{1, 0, false}, Row{0, -0.9f, true}, Row{0, -1, false}}) {
    SCOPED_TRACE(testing::Message() << row.dx << ", " << row.dy);
    G_D3D_FlushVertexBatch();
    const std::uint64_t calls = r->device->DrawCalls();
    ASSERT_EQ(DrawQuadGraph(10, 10, 30, 10, 30 + row.dx, 30 + row.dy, 10, 30, graph, 0), 0);
    EXPECT_EQ(r->pendingCount, row.batched ? 6 : 0);
    EXPECT_EQ(r->device->DrawCalls(), calls + (row.batched ? 0u : 1u));
  }
  G_D3D_FlushVertexBatch();
}

// A quad drawn onto four corners that form a parallelogram goes into the batch as two triangles; when both cross
// products of its edges are not positive (an unmirrored quad on the screen) each triangle's second and third vertex
// are exchanged.
TEST_F(D3DEngine, AParallelogramQuadTurnsItsTrianglesByItsCorners) {
  ApiLockGuard lock;
  const int graph = CreateEmptyGraph(16, 16);
  ASSERT_GE(graph, 0);
  struct Case {
    const char* name;
    float corners[8];  // top-left, top-right, bottom-right, bottom-left of the graphic
    float second[2];   // where the batch's second vertex lies
  };
  const Case cases[] = {
      {"as drawn", {10, 10, 30, 10, 30, 30, 10, 30}, {10, 30}},
      {"mirrored left to right", {30, 10, 10, 10, 10, 30, 30, 30}, {10, 10}},
      {"sheared", {10, 10, 30, 10, 35, 30, 15, 30}, {15, 30}},
  };
  Direct3DDeviceRecord* r = Record();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    G_D3D_FlushVertexBatch();
    const float* k = c.corners;
    ASSERT_EQ(DrawQuadGraph(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], graph, 0), 0);
    ASSERT_EQ(r->vertexType, 1);
    ASSERT_EQ(r->pendingCount, 6);
    const auto* v = reinterpret_cast<const D3DVertex*>(r->buffers[1]);
    EXPECT_EQ(v[0].x, k[0]);
    EXPECT_EQ(v[0].y, k[1]);
    EXPECT_EQ(v[1].x, c.second[0]);
    EXPECT_EQ(v[1].y, c.second[1]);
    EXPECT_EQ(v[4].x, v[2].x) << "the two triangles share their diagonal";
    EXPECT_EQ(v[5].y, v[1].y);
  }
  G_D3D_FlushVertexBatch();
}

// Device loss: the textures lose their pixels; the rebuild re-creates the device and reloads every graphic from its
// file, tiled ones included, and the frame comes out as before.
TEST_F(D3DEngine, DeviceLossAndRebuildBringEveryTextureBack) {
  const int big = LoadPicture(700, 300);
  ASSERT_GE(big, 0);
  ASSERT_GT(GetGraphData(big)->TileCount, 1);
  auto frame = [&] {
    DrawRectangle(0, 0, 640, 480, 0, 1);
    DrawGraphAt(-20, 10, big, 0);
    std::vector<std::uint32_t> px;
    for (int y = 0; y < 480; y += 7) {
      for (int x = 0; x < 640; x += 5) px.push_back(BackPixel(x, y));
    }
    return px;
  };
  const std::vector<std::uint32_t> before = frame();
  EXPECT_EQ(BackPixel(0, 10), PictureColour(20, 0));
  EXPECT_EQ(BackPixel(511 - 20, 299 + 10), PictureColour(511, 299)) << "last column of the first texture";
  EXPECT_EQ(BackPixel(512 - 20, 10), PictureColour(512, 0)) << "first column of the second texture";
  {
    ApiLockGuard lock;
    g_D3D.object->SimulateDeviceLoss();
    EXPECT_EQ(RestoreGraphTextures(GetGraphData(big)), -1);
    RestoreGraphDevice();
  }
  EXPECT_EQ(frame(), before);
  // The device was made again on the primary surface and draws into the back screen, the draw target.
  {
    ApiLockGuard lock;
    EXPECT_EQ(Record()->baseTarget.surface, GetPrimarySurface());
    EXPECT_EQ(G_D3D_GetDevice()->GetRenderTarget().surface, GetBackSurface());
  }
  const std::vector<std::string> lines = Lines();
  EXPECT_GE(engine_test::FindLine(lines, "Ｄｉｒｅｃｔ３Ｄデバイスを削除しました"), 0);
  EXPECT_GE(engine_test::FindLine(lines, "Ｄｉｒｅｃｔ３Ｄオブジェクトは正常に取得されました"), 0);
}

// Text from the texture glyph cache, scaled twice in both directions, is the unscaled text stretched by point
// sampling, edge included, and measures twice as long.
TEST_F(D3DEngine, ScaledTextIsTheUnscaledTextStretched) {
  int font = -1, plain = 0, scaled = 0;
  {
    ApiLockGuard lock;
    font = CreateFontToHandle(nullptr, 16, 6, kFontTypeEdge, -1, 1, 0, -1, -1);
    ASSERT_GE(font, 0);
    ASSERT_EQ(GetFontData(font)->TextureCache, 1);
    const RECT area = g_GraphDrawState.DrawArea;
    const std::uint32_t colour = static_cast<std::uint32_t>(MakeColorValueBody(255, 255, 0));
    const std::uint32_t edge = static_cast<std::uint32_t>(MakeColorValueBody(0, 0, 255));
    plain = GlyphCacheDrawString(1, 10, 10, 0, 1.0, 1.0, "Aq\x82\xa0", colour, nullptr, &area, 1, font, edge, -1, 0,
                                 nullptr);
    scaled = GlyphCacheDrawString(1, 10, 100, 1, 2.0, 2.0, "Aq\x82\xa0", colour, nullptr, &area, 1, font, edge, -1, 0,
                                  nullptr);
  }
  ASSERT_GT(plain, 20);
  EXPECT_EQ(scaled, 2 * plain);
  int differing = 0, inked = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 2 * plain + 8; ++x) {
      const std::uint32_t want = BackPixel(10 + x / 2, 10 + y / 2);
      inked += want != 0 ? 1 : 0;
      differing += BackPixel(10 + x, 100 + y) != want ? 1 : 0;
    }
  }
  EXPECT_GT(inked, 200);
  EXPECT_EQ(differing, 0);
  ApiLockGuard lock;
  DeleteFontToHandle(font);
}

// Text from the texture cache stays inside the draw area, turned glyphs included (each is drawn with the area
// narrowed to its own place, never widened past the area in force), and the area is the same afterwards.
TEST_F(D3DEngine, TextStaysInsideTheDrawArea) {
  ApiLockGuard lock;
  const int font = CreateFontToHandle(nullptr, 24, 6, kFontTypeEdge, -1, 2, 0, -1, -1);
  ASSERT_GE(font, 0);
  ASSERT_EQ(GetFontData(font)->TextureCache, 1);
  DrawRectangle(0, 0, 640, 480, 0, 1);
  SetDrawClipArea(100, 100, 200, 200);
  const RECT area = g_GraphDrawState.DrawArea;
  EXPECT_EQ(DrawStringWithFont(180, 90, "WWWW", 0xFFFFFF, font, 0xFF0000, 1), 0);
  EXPECT_EQ(DrawStringWithFont(60, 180, "WWWWWWWWW", 0xFFFFFF, font, 0xFF0000, 0), 0);
  EXPECT_EQ(g_GraphDrawState.DrawArea.left, area.left);
  EXPECT_EQ(g_GraphDrawState.DrawArea.right, area.right);
  EXPECT_EQ(RequestedDrawClipArea().right, 200);
  int inside = 0, outside = 0;
  for (int y = 60; y < 260; ++y) {
    for (int x = 40; x < 260; ++x) {
      const bool in = x >= 100 && x < 200 && y >= 100 && y < 200;
      (in ? inside : outside) += BackPixel(x, y) != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  SetDrawClipArea(0, 0, 640, 480);
  DeleteFontToHandle(font);
}

// A device loss takes the glyph cache's texture with it; the fonts come back with their slots and ids, and the
// same string draws the same pixels again.
TEST_F(D3DEngine, TextDrawsTheSameAfterADeviceLoss) {
  int font = -1;
  {
    ApiLockGuard lock;
    font = CreateFontToHandle(nullptr, 20, 6, kFontTypeAntialias | kFontTypeEdge, -1, 2, 0, -1, -1);
    ASSERT_GE(font, 0);
  }
  auto frame = [&] {
    DrawRectangle(0, 0, 640, 480, MakeColorValue(40, 80, 120), 1);
    {
      ApiLockGuard lock;
      EXPECT_EQ(DrawStringWithFont(20, 30, "Lost \x82\xa0 found", 0xFFFFFF, font, 0xFF0000, 0), 0);
      EXPECT_EQ(DrawStringWithFont(300, 30, "Turned", 0xFFFFFF, font, 0xFF0000, 1), 0);
    }
    std::vector<std::uint32_t> px;
    for (int y = 20; y < 200; ++y) {
      for (int x = 10; x < 400; ++x) px.push_back(BackPixel(x, y));
    }
    return px;
  };
  const std::vector<std::uint32_t> before = frame();
  {
    ApiLockGuard lock;
    g_D3D.object->SimulateDeviceLoss();
    RestoreGraphDevice();
    EXPECT_EQ(CheckFontHandleValid(font), 1);
    EXPECT_EQ(GetFontData(font)->TextureCache, 1);
  }
  EXPECT_EQ(frame(), before);
}

// Headless, a present leaves the frame on the GPU (a copy in a window, the flipped buffer in full screen): the
// framebuffer reads it when it is read, so frames nobody reads are never read back.
TEST_F(D3DEngine, HeadlessFramesAreReadBackOnlyWhenTheFramebufferIsRead) {
  for (const int windowed : {1, 0}) {
    SCOPED_TRACE(windowed == 1 ? "window" : "full screen");
    if (windowed == 0) {
      ASSERT_EQ(SelectScreenMode(640, 480, 32, 60), 0);
      ASSERT_EQ(ChangeWindowMode(0), 0);
      ASSERT_EQ(Use3D, 1);
      ASSERT_EQ(SelectDrawTarget(-2), 0);
      ASSERT_NE(g_Screens.primary->BackBuffer(), nullptr) << "no flip chain";
    }
    const d3d::Direct3D* object = g_D3D.object.get();
    ASSERT_NE(object, nullptr);
    for (int frame = 0; frame < 4; ++frame) {
      const int shade = 60 + frame * 50;
      ASSERT_EQ(ClearCurrentDrawScreen(), 0);
      DrawRectangle(0, 0, 320, 240, MakeColorValue(shade, 0, 0), 1);
      DrawRectangle(320, 240, 640, 480, MakeColorValue(0, 0, shade), 1);
      const std::uint64_t readBacks = object->SurfaceReadBacks();
      ASSERT_EQ(PresentBackScreen(), 0);
      EXPECT_EQ(object->SurfaceReadBacks(), readBacks) << "frame " << frame << " was read back at its present";
      if (frame % 2 == 0) continue;
      EXPECT_EQ(platform::headless::FramebufferPixel(10, 10), static_cast<std::uint32_t>(shade) << 16);
      EXPECT_EQ(platform::headless::FramebufferPixel(630, 470), static_cast<std::uint32_t>(shade));
      EXPECT_EQ(platform::headless::FramebufferPixel(630, 10), 0u);
      EXPECT_EQ(object->SurfaceReadBacks(), readBacks + 1) << "frame " << frame;
    }
  }
  // A frame nobody read before the device went is still there to read.
  ASSERT_EQ(ClearCurrentDrawScreen(), 0);
  DrawRectangle(0, 0, 320, 240, MakeColorValue(0, 250, 0), 1);
  ASSERT_EQ(PresentBackScreen(), 0);
  EXPECT_EQ(EndEngine(), 0);
  EXPECT_EQ(platform::headless::FramebufferPixel(10, 10), 0x00FA00u);
}

// Two frames drawn over each other without a clear (the device runs such draws at once, into the picture the last
// present still shows): each present shows its own frame, whether the engine sends every draw at once or holds them
// until the present, with one draw and with two draws a frame, in a window and in full screen. Each case starts a
// fresh engine, whose first frame is not cleared either.
TEST_F(D3DEngine, EachPresentShowsItsOwnFrameDrawnOverTheLast) {
  struct Case {
    const char* name;
    int draws;
    int flushAfterEachDraw;
    bool fullScreen;
  };
  const Case cases[] = {{"one draw, each sent", 1, 1, false},
                        {"one draw, held", 1, 0, false},
                        {"two draws, each sent", 2, 1, false},
                        {"two draws, held", 2, 0, false},
                        {"full screen, one draw, each sent", 1, 1, true},
                        {"full screen, one draw, held", 1, 0, true},
                        {"full screen, two draws, each sent", 2, 1, true},
                        {"full screen, two draws, held", 2, 0, true}};
  const std::uint32_t colours[2][2] = {{0x0A141E, 0x283C50}, {0x6E1450, 0x1E8C28}};
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      ASSERT_EQ(EndEngine(), 0);
      ASSERT_EQ(StartEngine(), 0);
    }
    first = false;
    if (c.fullScreen) {
      ASSERT_EQ(SelectScreenMode(640, 480, 32, 60), 0);
      ASSERT_EQ(ChangeWindowMode(0), 0);
    }
    ASSERT_EQ(Use3D, 1);
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    ASSERT_EQ(g_Screens.primary->BackBuffer() != nullptr, c.fullScreen);
    {
      ApiLockGuard lock;
      g_D3D.flushAfterEachDraw = c.flushAfterEachDraw;
    }
    for (int frame = 0; frame < 2; ++frame) {
      for (int i = 0; i < c.draws; ++i) {
        const auto rgb = static_cast<int>(colours[frame][i]);
        const int x = 100 + 200 * i;
        ASSERT_EQ(DrawRectangle(x, 100, x + 100, 200, MakeColorValue(rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF), 1), 0);
      }
      ASSERT_EQ(PresentBackScreen(), 0);
      for (int i = 0; i < c.draws; ++i) {
        EXPECT_EQ(platform::headless::FramebufferPixel(150 + 200 * i, 150), colours[frame][i])
            << "frame " << frame + 1 << ", draw " << i + 1;
      }
      EXPECT_EQ(platform::headless::FramebufferPixel(150, 300), 0u) << "frame " << frame + 1;
    }
  }
}

// A frame of many draws has the driver run its queued work a few times (the clear, the frame's read-back), not once
// per draw, also while every draw ends its scene as at start-up, and whether the draws are recorded after a whole
// clear or run at once over the last frame: each submission is a batch of work for the software rasteriser's threads.
// Each case starts a fresh engine: a picture begun by a whole clear stays recorded over later presents, so the draws
// after an earlier case's clear would be recorded too, not run at once.
TEST_F(D3DEngine, AFrameOfManyDrawsIsSubmittedAFewTimesNotOncePerDraw) {
  struct Case {
    const char* name;
    bool clear;
    int flushAfterEachDraw;
  };
  const Case cases[] = {{"cleared, one scene", true, 0},
                        {"cleared, a scene per draw", true, 1},
                        {"drawn over, one scene", false, 0},
                        {"drawn over, a scene per draw", false, 1}};
  constexpr int kDraws = 60;
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      ASSERT_EQ(EndEngine(), 0);
      ASSERT_EQ(StartEngine(), 0);
      ASSERT_EQ(SelectDrawTarget(-2), 0);
    }
    first = false;
    const int graph = LoadPicture(16, 16);
    ASSERT_GE(graph, 0);
    for (int frame = 0; frame < 3; ++frame) {
      const std::uint64_t before = d3d::GlSubmissions(), driverBefore = test_support::DriverBatches();
      {
        ApiLockGuard lock;
        g_D3D.flushAfterEachDraw = c.flushAfterEachDraw;
      }
      if (c.clear) {
        ASSERT_EQ(ClearCurrentDrawScreen(), 0);
      }
      for (int i = 0; i < kDraws; ++i) {
        const int x = (i * 37 + frame * 5) % 600, y = (i * 23) % 440;
        if (i % 2 == 0) {
          ASSERT_EQ(DrawRectangle(x, y, x + 20, y + 20, MakeColorValue(i * 4, 255 - i * 4, frame * 60), 1), 0);
        } else {
          ASSERT_EQ(DrawGraphAt(x, y, graph, 1), 0);
        }
      }
      ASSERT_EQ(PresentBackScreen(), 0);
      // The last draw, a rectangle at (58 * 37 + frame * 5) % 600, 58 * 23 % 440, shows.
      const int lastX = (58 * 37 + frame * 5) % 600 + 5, lastY = 58 * 23 % 440 + 5;
      EXPECT_EQ(platform::headless::FramebufferPixel(lastX, lastY), (232u << 16) | (23u << 8) | (frame * 60u));
      EXPECT_LE(d3d::GlSubmissions() - before, 4u) << "frame " << frame;
      const std::uint64_t batches = test_support::DriverBatches() - driverBefore;
      EXPECT_LE(batches, 4u) << "frame " << frame << ": batches the driver ran";
      EXPECT_GE(batches, 1u) << "frame " << frame << ": the read-back ran no batch, the count sees nothing";
    }
  }
}

// Engine calls may come from any thread, one at a time under the API lock: draws from a second thread, after this
// one has drawn and while it waits, reach the device there (each ends its scene, as at start-up, and none waits
// behind a clear) and land in the picture beside this thread's draws before and after.
TEST_F(D3DEngine, DrawsFromAnotherThreadLandInThePicture) {
  const int graph = LoadPicture(16, 16);
  ASSERT_GE(graph, 0);
  {
    ApiLockGuard lock;
    g_D3D.flushAfterEachDraw = 1;
  }
  ASSERT_EQ(DrawRectangle(0, 0, 10, 10, MakeColorValue(250, 0, 0), 1), 0);
  int rectangle = -1, picture = -1;
  std::thread([&] {
    rectangle = DrawRectangle(20, 20, 40, 40, MakeColorValue(0, 0, 250), 1);
    picture = DrawGraphAt(60, 20, graph, 1);
  }).join();
  EXPECT_EQ(rectangle, 0);
  EXPECT_EQ(picture, 0);
  ASSERT_EQ(DrawRectangle(100, 0, 110, 10, MakeColorValue(0, 250, 0), 1), 0);
  ASSERT_EQ(PresentBackScreen(), 0);
  EXPECT_EQ(platform::headless::FramebufferPixel(5, 5), 0xFA0000u);
  EXPECT_EQ(platform::headless::FramebufferPixel(30, 30), 0x0000FAu);
  EXPECT_EQ(platform::headless::FramebufferPixel(60 + 3, 20 + 7), PictureColour(3, 7));
  EXPECT_EQ(platform::headless::FramebufferPixel(105, 5), 0x00FA00u);
}

TEST_F(D3DEngine, ANewModeRebuildsTheLayer) {
  ASSERT_EQ(SelectScreenMode(640, 480, 32, 60), 0);
  EXPECT_EQ(Use3D, 1);
  EXPECT_EQ(g_D3D.initialised, 1);
  EXPECT_GE(LoadPicture(8, 8), 0);
}

}  // namespace

namespace {

// A graphic without alpha (plain) or with alpha test, of the given size.
int MakeGraph(int w, int h, int alphaTest) {
  ApiLockGuard lock;
  g_GraphDrawState.AlphaTestFlag = alphaTest;
  const int handle = CreateEmptyGraph(w, h);
  g_GraphDrawState.AlphaTestFlag = 1;
  return handle;
}

int GetDrawScreenGraphLocked(int x1, int y1, int x2, int y2, int handle, int windowFront) {
  ApiLockGuard lock;
  return GetDrawScreenGraph(x1, y1, x2, y2, handle, windowFront);
}

class D3DScreenCopy : public D3DEngine {
 protected:
  void SetUp() override {
    D3DEngine::SetUp();
    // A pattern of boxes on the back screen.
    for (int i = 0; i < 8; ++i) {
      DrawRectangle(i * 10, 0, i * 10 + 10, 40, MakeColorValue(i * 30, 255 - i * 30, i * 16), 1);
    }
  }
  // The graphic drawn at (200, 200) shows the copied rectangle of (x, y) w x h.
  void ExpectCopied(int graph, int x, int y, int w, int h) {
    DrawRectangle(200, 200, 200 + w, 200 + h, 0, 1);
    ASSERT_EQ(DrawGraphAt(200, 200, graph, 0), 0);
    for (int j = 0; j < h; j += 3) {
      for (int i = 0; i < w; i += 3) ASSERT_EQ(BackPixel(200 + i, 200 + j), BackPixel(x + i, y + j)) << i << "," << j;
    }
  }
};

TEST_F(D3DScreenCopy, EveryMethodCopiesTheRectangle) {
  using Method = int (*)(int, int, int, int, const GraphData*, int);
  const Method methods[5] = {G_D3D_GetDrawScreenGraphFunction1, G_D3D_GetDrawScreenGraphFunction2,
                             G_D3D_GetDrawScreenGraphFunction3, G_D3D_GetDrawScreenGraphFunction4,
                             G_D3D_GetDrawScreenGraphFunction5};
  for (int alpha = 0; alpha < 2; ++alpha) {
    const int graph = MakeGraph(50, 30, alpha);
    for (int m = 0; m < 5; ++m) {
      SCOPED_TRACE(testing::Message() << "method " << m + 1 << " alpha " << alpha);
      {
        ApiLockGuard lock;
        FillGraphColor(graph, 0, 0, 0, 255);
        G_D3D_EndScene();
        ASSERT_EQ(methods[m](15, 5, 65, 35, GetGraphData(graph), 0), 0);
        EXPECT_EQ(methods[m](15, 5, 15, 35, GetGraphData(graph), 0), -1) << "empty rectangle";
        EXPECT_EQ(methods[m](15, 5, 70, 35, GetGraphData(graph), 0), -1) << "wider than the graphic";
      }
      ExpectCopied(graph, 15, 5, 50, 30);
    }
  }
}

TEST_F(D3DScreenCopy, TheWinnerIsRememberedPerKindOfGraphic) {
  const int plain = MakeGraph(40, 40, 0);
  const int alpha = MakeGraph(40, 40, 1);
  EXPECT_EQ(g_D3D.copyMethodPlain, -1);
  ASSERT_EQ(GetDrawScreenGraphLocked(0, 0, 40, 40, plain, 0), 0);
  EXPECT_EQ(g_D3D.copyMethodPlain, 0) << "the work-surface method comes first and works";
  EXPECT_EQ(g_D3D.copyMethodAlpha, -1) << "the other kind is untouched";
  ExpectCopied(plain, 0, 0, 40, 40);
  ASSERT_EQ(GetDrawScreenGraphLocked(0, 0, 40, 40, alpha, 0), 0);
  EXPECT_EQ(g_D3D.copyMethodAlpha, 0);

  // A rectangle every method refuses: the word is given up.
  EXPECT_EQ(GetDrawScreenGraphLocked(5, 0, 5, 40, plain, 0), -1);
  EXPECT_EQ(g_D3D.copyMethodPlain, -1);

  // The front screen of a window without the window-front flag: the work-surface method refuses, the next one
  // (BltFast from the desktop) wins.
  ASSERT_EQ(SelectDrawTarget(-4), 0);
  ASSERT_EQ(GetDrawScreenGraphLocked(0, 0, 40, 40, plain, 0), 0);
  EXPECT_EQ(g_D3D.copyMethodPlain, 1);
}

// A rectangle that reaches past the source's right or bottom edge (only its corner must lie on the source): the work
// texture methods copy the part on the source, at the graphic's top-left, and leave the rest of the graphic as it
// was; past the right edge is not the next row, past the bottom is not read (AddressSanitizer would see it).
TEST_F(D3DScreenCopy, TheWorkTextureMethodsCopyOnlyWhatLiesOnTheSource) {
  DrawRectangle(600, 0, 640, 480, MakeColorValue(200, 40, 90), 1);
  DrawRectangle(0, 460, 640, 480, MakeColorValue(30, 160, 220), 1);
  DrawRectangle(630, 470, 640, 480, MakeColorValue(250, 250, 10), 1);
  constexpr int kW = 50, kH = 30;
  constexpr std::uint32_t kKept = 0x0A141E;
  struct Case {
    const char* what;
    int x1, y1;
  };
  const Case cases[] = {{"past the bottom", 15, 470}, {"past the right edge", 620, 5}, {"past both", 630, 475}};
  using Method = int (*)(int, int, int, int, const GraphData*, int);
  const Method methods[2] = {G_D3D_GetDrawScreenGraphFunction3, G_D3D_GetDrawScreenGraphFunction4};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> screen;
    for (int j = 0; j < kH; ++j) {
      for (int i = 0; i < kW; ++i) {
        const int x = c.x1 + i, y = c.y1 + j;
        screen.push_back(x < 640 && y < 480 ? BackPixel(x, y) : kKept);
      }
    }
    for (int alpha = 0; alpha < 2; ++alpha) {
      for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(testing::Message() << c.what << ", method " << m + 3 << ", alpha " << alpha);
        const int graph = MakeGraph(kW, kH, alpha);
        {
          ApiLockGuard lock;
          FillGraphColor(graph, 10, 20, 30, 255);
          G_D3D_EndScene();
          ASSERT_EQ(methods[m](c.x1, c.y1, c.x1 + kW, c.y1 + kH, GetGraphData(graph), 0), 0);
        }
        ASSERT_EQ(DrawGraphAt(100, 100, graph, 0), 0);
        for (int j = 0; j < kH; ++j) {
          for (int i = 0; i < kW; ++i) ASSERT_EQ(BackPixel(100 + i, 100 + j), screen[j * kW + i]) << i << "," << j;
        }
      }
    }
  }
}

// The front screen of a window that lies partly off the desktop: the copy reads only what the primary holds (past
// its right edge is not the next row, past its bottom or before its top-left is not read) and leaves the rest of the
// graphic as it was.
TEST_F(D3DScreenCopy, AWindowPartlyOffTheDesktopIsCopiedOnlyWhereTheDesktopIs) {
  struct Case {
    const char* what;
    int windowX, windowY, x1, y1;
  };
  const Case cases[] = {{"past the right edge", 1800, 100, 100, 10},
                        {"past the bottom", 300, 1000, 10, 40},
                        {"before the top-left", -100, -60, 0, 0}};
  using Method = int (*)(int, int, int, int, const GraphData*, int);
  const Method methods[4] = {G_D3D_GetDrawScreenGraphFunction1, G_D3D_GetDrawScreenGraphFunction2,
                             G_D3D_GetDrawScreenGraphFunction3, G_D3D_GetDrawScreenGraphFunction4};
  constexpr int kW = 40, kH = 40;
  constexpr std::uint32_t kKept = 0x0A141E;
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::MoveWindow(g_System.mainWindow, c.windowX, c.windowY, 660, 520, false));
    for (int m = 0; m < 4; ++m) {
      SCOPED_TRACE(testing::Message() << c.what << ", method " << m + 1);
      const int graph = MakeGraph(kW, kH, 0);
      std::vector<std::uint32_t> expected;
      {
        ApiLockGuard lock;
        ASSERT_EQ(SelectDrawTarget(-4), 0);
        FillGraphColor(graph, 10, 20, 30, 255);
        G_D3D_EndScene();
        // A pattern on the whole desktop, distinct per pixel.
        platform::dd::Surface* primary = GetPrimarySurface();
        std::uint8_t* pixels = nullptr;
        int pitch = 0;
        ASSERT_EQ(primary->Lock(nullptr, platform::dd::kLockWait, &pixels, &pitch), platform::dd::kOk);
        for (int y = 0; y < primary->Height(); ++y) {
          for (int x = 0; x < primary->Width(); ++x) {
            const std::uint32_t v = 0x800000u | static_cast<std::uint32_t>(y) << 11 | static_cast<std::uint32_t>(x);
            std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * pitch + x * 4, &v, 4);
          }
        }
        primary->Unlock();
        const RECT origin = g_GraphDrawState.TargetOriginRect;
        for (int j = 0; j < kH; ++j) {
          for (int i = 0; i < kW; ++i) {
            const int x = origin.left + c.x1 + i, y = origin.top + c.y1 + j;
            const bool on = x >= 0 && y >= 0 && x < primary->Width() && y < primary->Height();
            expected.push_back(on ? (0x800000u | static_cast<std::uint32_t>(y) << 11 | static_cast<std::uint32_t>(x))
                                  : kKept);
          }
        }
        ASSERT_EQ(methods[m](c.x1, c.y1, c.x1 + kW, c.y1 + kH, GetGraphData(graph), 1), 0);
        ASSERT_EQ(SelectDrawTarget(-2), 0);
      }
      ASSERT_EQ(DrawGraphAt(100, 100, graph, 0), 0);
      for (int j = 0; j < kH; ++j) {
        for (int i = 0; i < kW; ++i) ASSERT_EQ(BackPixel(100 + i, 100 + j), expected[j * kW + i]) << i << "," << j;
      }
    }
  }
}

// Method 4's diagnostic lines after a failing Load name the window's top-left corner.
TEST_F(D3DScreenCopy, ALoadFailureLogsTheWindowsCorner) {
  platform::Rect window{};
  ASSERT_TRUE(platform::MoveWindow(g_System.mainWindow, 37, 53, 660, 520, false));
  ASSERT_TRUE(platform::GetWindowRect(g_System.mainWindow, &window));
  ASSERT_EQ(window.left, 37);
  ASSERT_EQ(window.top, 53);
  std::string log;
  platform::SetDebugOutputSink([&log](std::string_view text) { log.append(text); });
  const int graph = MakeGraph(40, 40, 0);
  {
    ApiLockGuard lock;
    g_D3D.object->SetLoadFails(true);
    EXPECT_EQ(G_D3D_GetDrawScreenGraphFunction4(0, 0, 40, 40, GetGraphData(graph), 0), -1);
    g_D3D.object->SetLoadFails(false);
  }
  platform::SetDebugOutputSink({});
  EXPECT_THAT(log, testing::HasSubstr("WndRect.left:37  WndRect.top:53  left:0  top:0"));
}

// A texture graphic as the draw target takes the software renderer's draws between the device's (a box with texture
// graphics off, a graphic held as a memory image) and is the source of the screen copy: into textures by every
// method (the BltFast one copies its pixels as they are), into a memory image and into a display surface.
TEST_F(D3DScreenCopy, ATextureTargetTakesSoftwareDrawsAndIsCopiedFrom) {
  constexpr int kW = 64, kH = 32;
  const std::uint32_t grey = 0x404040, red = 0xFF0000, green = 0x00FF00, white = 0xFFFFFF;
  // The target's picture: software draws (grey, a green box, the picture at (32, 0)) between device draws (red
  // before, white over the green box after).
  const auto expected = [&](int x, int y) -> std::uint32_t {
    if (x >= 20 && x < 24 && y >= 4 && y < 8) return white;
    if (y >= 16) return grey;
    if (x < 16) return red;
    if (x < 32) return green;
    return x < 48 ? PictureColour(x - 32, y) : grey;
  };
  int target = -1, picture = -1;
  {
    ApiLockGuard lock;
    SetDrawValidGraphCreateFlag(1);
    target = CreateEmptyGraph(kW, kH);
    SetDrawValidGraphCreateFlag(0);
    ASSERT_GE(target, 0);
    ASSERT_NE(GetGraphData(target)->Flags.Texture, 0u);
  }
  ASSERT_EQ(SetUseTextureGraphics(0), 0);
  picture = LoadPicture(16, 16);
  ASSERT_GE(picture, 0);
  ASSERT_EQ(SelectDrawTarget(target), 0);
  ASSERT_EQ(DrawRectangle(0, 0, kW, kH, grey, 1), 0) << "software";
  ASSERT_EQ(SetUseTextureGraphics(1), 0);
  ASSERT_EQ(DrawRectangle(0, 0, 16, 16, red, 1), 0) << "device";
  ASSERT_EQ(SetUseTextureGraphics(0), 0);
  ASSERT_EQ(DrawRectangle(16, 0, 32, 16, green, 1), 0) << "software";
  ASSERT_EQ(DrawGraphAt(32, 0, picture, 0), 0) << "software";
  ASSERT_EQ(SetUseTextureGraphics(1), 0);
  ASSERT_EQ(DrawRectangle(20, 4, 24, 8, white, 1), 0) << "device";

  // Copies of the target's rectangle from (x, y); the graphic drawn on the back screen shows it.
  const auto expectCopy = [&](int graph, int x, int y, int w, int h) {
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    ASSERT_EQ(DrawRectangle(200, 200, 200 + w, 200 + h, 0, 1), 0);
    ASSERT_EQ(DrawGraphAt(200, 200, graph, 0), 0);
    int wrong = 0;
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        if (BackPixel(200 + i, 200 + j) != expected(x + i, y + j) && wrong++ == 0)
          ADD_FAILURE() << "first at " << i << "," << j << ": " << std::hex << BackPixel(200 + i, 200 + j);
      }
    }
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(SelectDrawTarget(target), 0);
  };
  {
    SCOPED_TRACE("the target itself");
    expectCopy(target, 0, 0, kW, kH);
  }
  using Method = int (*)(int, int, int, int, const GraphData*, int);
  const Method methods[5] = {G_D3D_GetDrawScreenGraphFunction1, G_D3D_GetDrawScreenGraphFunction2,
                             G_D3D_GetDrawScreenGraphFunction3, G_D3D_GetDrawScreenGraphFunction4,
                             G_D3D_GetDrawScreenGraphFunction5};
  for (int alpha = 0; alpha < 2; ++alpha) {
    for (int m = 0; m < 5; ++m) {
      SCOPED_TRACE(testing::Message() << "method " << m + 1 << " alpha " << alpha);
      const int graph = MakeGraph(48, 24, alpha);
      {
        ApiLockGuard lock;
        ASSERT_EQ(methods[m](14, 3, 62, 27, GetGraphData(graph), 0), 0);
      }
      expectCopy(graph, 14, 3, 48, 24);
    }
  }
  {
    SCOPED_TRACE("BltFast into a 16-bit texture");
    ApiLockGuard lock;
    g_GraphDrawState.ColorBitDepth = 16;
    const int graph = CreateEmptyGraph(48, 24);
    g_GraphDrawState.ColorBitDepth = 0;
    ASSERT_GE(graph, 0);
    const SurfaceData* data = GetSurfaceData(GetSurface3DData(GetGraphData(graph)->Tiles[0])->Texture);
    ASSERT_EQ(GetTextureFormatColorData(static_cast<int>(data->FormatIndex))->bitsPerPixel, 16);
    EXPECT_EQ(G_D3D_GetDrawScreenGraphFunction1(14, 3, 62, 27, GetGraphData(graph), 0), -1) << "another layout";
  }
  {
    SCOPED_TRACE("the chooser");
    const int graph = MakeGraph(kW, kH, 0);
    ASSERT_EQ(GetDrawScreenGraphLocked(0, 0, kW, kH, graph, 0), 0);
    EXPECT_EQ(g_D3D.copyMethodPlain, 0);
    expectCopy(graph, 0, 0, kW, kH);
  }
  ASSERT_EQ(SetUseTextureGraphics(0), 0);
  for (const int videoMemory : {0, 1}) {
    SCOPED_TRACE(videoMemory == 0 ? "a memory image" : "a display surface");
    ASSERT_EQ(SetUseVideoMemoryFlag(videoMemory), 0);
    int graph = -1;
    {
      ApiLockGuard lock;
      graph = CreateGraph(40, 20, 0, 0, 0);
      ASSERT_GE(graph, 0);
      const SurfaceData* data = GetSurfaceData(GetSurface2D(GetGraphData(graph)->Tiles[0])->SurfaceDataHandle);
      ASSERT_EQ(data->Surface != nullptr ? 1 : 0, videoMemory);
    }
    ASSERT_EQ(GetDrawScreenGraphLocked(10, 2, 50, 22, graph, 0), 0);
    expectCopy(graph, 10, 2, 40, 20);
  }
  ASSERT_EQ(SetUseVideoMemoryFlag(1), 0);
  ASSERT_EQ(SetUseTextureGraphics(1), 0);
}

// Runs f(x, y, pixel) on every pixel of a texture graphic's first tile where its texture holds it (32-bit formats);
// what f leaves in the pixel is written back.
void ForTexturePixels(int graph, const std::function<void(int, int, std::uint32_t&)>& f) {
  ApiLockGuard lock;
  const GraphData* g = GetGraphData(graph);
  ASSERT_NE(g, nullptr);
  const Surface3DData* t = GetSurface3DData(g->Tiles[0]);
  auto* texture = static_cast<d3d::Texture*>(GetSurfaceData(t->Texture)->Surface);
  ASSERT_EQ(texture->Format().bitCount, 32u);
  std::uint8_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_EQ(texture->Lock(nullptr, platform::dd::kLockWait, &pixels, &pitch), platform::dd::kOk);
  for (int y = 0; y < t->Height; ++y) {
    for (int x = 0; x < t->Width; ++x) {
      std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(t->TextureY + y) * pitch + (t->TextureX + x) * 4;
      std::uint32_t v = 0;
      std::memcpy(&v, p, 4);
      f(x, y, v);
      std::memcpy(p, &v, 4);
    }
  }
  texture->Unlock();
}

// A software draw onto a 32-bit texture target changes only what it draws: every other pixel of the locked rectangle
// (inside an outline too) keeps its value exactly, alpha (or the unused byte) and all bits of colour included, also on
// a 16-bit screen whose draws work in fewer bits than the texture holds. A drawn pixel takes the draw's colour, opaque.
// Draw targets are made without alpha; the alpha case puts the alpha format in the draw targets' slot.
TEST_F(D3DEngine, ASoftwareDrawOntoATextureTargetLeavesEveryOtherPixelAsItWas) {
  constexpr int kW = 32, kH = 16;
  // Alpha and colours of many values, none of them a multiple of 8 (lost in a 16-bit colour); (0, 0) is transparent
  // black.
  const auto before = [](int x, int y) -> std::uint32_t {
    const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
    return ((ux * 16 + uy * 8) & 0xFF) << 24 | (x + y == 0 ? 0u : (0x13u + ux) << 16 | (0x57u + uy) << 8 | 0x9Bu);
  };
  // An outline (its inside is locked too, and not drawn) and a box.
  const auto drawn = [](int x, int y) -> std::uint32_t {
    const bool inOutline = x >= 2 && x < 12 && y >= 1 && y < 11;
    if (inOutline && (x == 2 || x == 11 || y == 1 || y == 10)) return 0xFFFF0000u;
    if (x >= 16 && x < 20 && y >= 4 && y < 8) return 0xFF00FF00u;
    return 0;
  };
  for (const int bits : {32, 16}) {
    if (bits == 16) {
      ASSERT_EQ(ChangeWindowMode(0), 0);
      ASSERT_EQ(SelectScreenMode(640, 480, 16, 60), 0);
      ASSERT_EQ(Use3D, 1);
    }
    for (const bool alpha : {false, true}) {
      SCOPED_TRACE(testing::Message() << bits << "-bit screen, alpha " << alpha);
      // The draw targets' 32-bit slot holds the alpha format while the case runs.
      struct SlotSwap {
        TextureFormatEntry plain = g_D3D.formats[7];
        explicit SlotSwap(bool alpha) {
          if (alpha) g_D3D.formats[7] = g_D3D.formats[8];
        }
        ~SlotSwap() { g_D3D.formats[7] = plain; }
      } swap(alpha);
      int target = -1;
      {
        ApiLockGuard lock;
        g_GraphDrawState.ColorBitDepth = 32;
        SetDrawValidGraphCreateFlag(1);
        target = CreateEmptyGraph(kW, kH);
        SetDrawValidGraphCreateFlag(0);
        g_GraphDrawState.ColorBitDepth = 0;
        ASSERT_GE(target, 0);
        const SurfaceData* data = GetSurfaceData(GetSurface3DData(GetGraphData(target)->Tiles[0])->Texture);
        ASSERT_EQ(data->FormatIndex, 7u);
        ASSERT_EQ(static_cast<d3d::Texture*>(data->Surface)->Format().maskA, alpha ? 0xFF000000u : 0u);
      }
      ForTexturePixels(target, [&](int x, int y, std::uint32_t& v) { v = before(x, y); });
      ASSERT_EQ(SetUseTextureGraphics(0), 0);
      ASSERT_EQ(SelectDrawTarget(target), 0);
      ASSERT_EQ(DrawRectangle(2, 1, 12, 11, MakeColorValue(255, 0, 0), 0), 0);
      ASSERT_EQ(DrawRectangle(16, 4, 20, 8, MakeColorValue(0, 255, 0), 1), 0);
      ASSERT_EQ(SetUseTextureGraphics(1), 0);
      ASSERT_EQ(SelectDrawTarget(-2), 0);
      int wrong = 0;
      ForTexturePixels(target, [&](int x, int y, std::uint32_t& v) {
        // A drawn pixel has the draw's colour in the bits the screen's colours have; without alpha the byte beside the
        // colour is the format's to fill.
        const std::uint32_t drawnBits = (alpha ? 0xFF000000u : 0u) | (bits == 16 ? 0xF8FCF8u : 0xFFFFFFu);
        const bool right = drawn(x, y) != 0 ? (v & drawnBits) == (drawn(x, y) & drawnBits) : v == before(x, y);
        if (!right && wrong++ < 4) ADD_FAILURE() << x << "," << y << ": " << std::hex << v;
      });
      EXPECT_EQ(wrong, 0);
      ApiLockGuard lock;
      DeleteGraphicBody(target, 0);
    }
  }
}

// A texture target whose texture refuses the lock takes no software draw: each gives -1 and its pixels stay as they
// were. Once the lock works again the same draws go through.
TEST_F(D3DEngine, SoftwareDrawsOntoATextureTargetThatRefusesTheLockFailAndDrawNothing) {
  struct Reset {
    ~Reset() {
      ApiLockGuard lock;
      g_D3D.object->SetTextureLockFails(false);
    }
  } reset;
  constexpr int kW = 32, kH = 16;
  int target = -1;
  {
    ApiLockGuard lock;
    SetDrawValidGraphCreateFlag(1);
    target = CreateEmptyGraph(kW, kH);
    SetDrawValidGraphCreateFlag(0);
    ASSERT_GE(target, 0);
    ASSERT_NE(GetGraphData(target)->Flags.Texture, 0u);
  }
  const auto before = [](int x, int y) { return 0x40000000u | static_cast<std::uint32_t>(x * 8) << 16 | y * 8u; };
  ForTexturePixels(target, [&](int x, int y, std::uint32_t& v) { v = before(x, y); });
  ASSERT_EQ(SetUseTextureGraphics(0), 0);
  const int picture = LoadPicture(8, 8);
  ASSERT_GE(picture, 0);
  ASSERT_EQ(SelectDrawTarget(target), 0);
  const int red = MakeColorValue(255, 0, 0);
  struct Case {
    const char* name;
    std::function<int()> draw;
  };
  const Case cases[] = {{"filled rectangle", [&] { return DrawRectangle(2, 1, 12, 11, red, 1); }},
                        {"outline", [&] { return DrawRectangle(2, 1, 12, 11, red, 0); }},
                        {"line", [&] { return DrawLineSegment(0, 0, 20, 10, red); }},
                        {"ellipse", [&] { return DrawEllipse(24, 8, 4, 4, red, 1); }},
                        {"graphic", [&] { return DrawGraphAt(14, 2, picture, 0); }}};
  {
    ApiLockGuard lock;
    g_D3D.object->SetTextureLockFails(true);
  }
  for (const Case& c : cases) EXPECT_EQ(c.draw(), -1) << c.name;
  {
    ApiLockGuard lock;
    g_D3D.object->SetTextureLockFails(false);
  }
  int changed = 0;
  ForTexturePixels(target, [&](int x, int y, std::uint32_t& v) {
    if (v != before(x, y) && changed++ < 4) ADD_FAILURE() << x << "," << y << ": " << std::hex << v;
  });
  EXPECT_EQ(changed, 0);
  for (const Case& c : cases) EXPECT_EQ(c.draw(), 0) << c.name << ", the lock working";
  ForTexturePixels(target, [&](int x, int y, std::uint32_t& v) { changed += v != before(x, y) ? 1 : 0; });
  EXPECT_GT(changed, 0);
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  ASSERT_EQ(SetUseTextureGraphics(1), 0);
}

// A graphic derived from a texture target lies at its place in the shared texture: software draws and the copy from
// it use that place.
TEST_F(D3DScreenCopy, ADerivedTextureTargetIsDrawnAndCopiedAtItsPlaceInTheTexture) {
  int parent = -1, child = -1, copy = -1;
  {
    ApiLockGuard lock;
    SetDrawValidGraphCreateFlag(1);
    parent = CreateEmptyGraph(64, 32);
    SetDrawValidGraphCreateFlag(0);
    ASSERT_GE(parent, 0);
    child = DeriveGraph(8, 4, 16, 8, parent);
    ASSERT_GE(child, 0);
  }
  ASSERT_EQ(SetUseTextureGraphics(0), 0);
  {
    ApiLockGuard lock;
    copy = CreateGraph(16, 8, 0, 0, 0);
    ASSERT_GE(copy, 0);
  }
  ASSERT_EQ(SelectDrawTarget(parent), 0);
  ASSERT_EQ(DrawRectangle(0, 0, 64, 32, 0x404040, 1), 0);
  ASSERT_EQ(SelectDrawTarget(child), 0);
  ASSERT_EQ(DrawRectangle(-10, -10, 100, 100, 0x00FF00, 1), 0);
  ASSERT_EQ(DrawRectangle(0, 0, 2, 2, 0xFF0000, 1), 0);
  ASSERT_EQ(GetDrawScreenGraphLocked(0, 0, 16, 8, copy, 0), 0);
  ASSERT_EQ(SetUseTextureGraphics(1), 0);
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  ASSERT_EQ(DrawGraphAt(200, 200, parent, 0), 0);
  ASSERT_EQ(DrawGraphAt(300, 200, copy, 0), 0);
  struct Case {
    int x, y;
    std::uint32_t colour;
  };
  for (const Case& c :
       {Case{7, 4, 0x404040}, Case{8, 3, 0x404040}, Case{8, 4, 0xFF0000}, Case{9, 5, 0xFF0000}, Case{10, 4, 0x00FF00},
        Case{23, 11, 0x00FF00}, Case{24, 11, 0x404040}, Case{23, 12, 0x404040}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(BackPixel(200 + c.x, 200 + c.y), c.colour);
    if (c.x >= 8 && c.x < 24 && c.y >= 4 && c.y < 12) {
      EXPECT_EQ(BackPixel(300 + c.x - 8, 200 + c.y - 4), c.colour) << "the copy";
    }
  }
}

}  // namespace

namespace {

// The device's draw colour: a texture drawn in blend mode 3 leaves it at the caller's brightness (its passes draw in
// white); the brightness setters leave it alone when they are given the brightness in force.
TEST_F(D3DEngine, TheDrawColourFollowsTheBrightnessAndIsLeftAloneWhenItDoesNotChange) {
  ApiLockGuard lock;
  ASSERT_EQ(SetBrightnessRGBBody(10, 20, 255), 0);
  ASSERT_EQ(D3DDrawColor(), 0xFF0A14FFu);
  const int graph = CreateEmptyGraph(8, 8);
  ASSERT_GE(graph, 0);
  ASSERT_EQ(SetBlendModeBody(3, 255), 0);
  ASSERT_EQ(DrawGraphAtBody(0, 0, graph, 0), 0);
  EXPECT_EQ(g_GraphDrawState.BlendMode, 3);
  EXPECT_EQ(D3DDrawColor(), 0xFF0A14FFu) << "after the passes of blend mode 3";
  ASSERT_EQ(SetBlendModeBody(0, 0), 0);
  // A blend the setters did not see: only a setter that changes the brightness works the colour out again.
  g_GraphDrawState.BlendMode = 1;
  g_GraphDrawState.BlendParam = 100;
  struct Case {
    const char* name;
    std::function<int()> set;
    std::uint32_t colour;
  };
  const Case cases[] = {
      {"the same red, green and blue", [] { return SetBrightnessRGBBody(10, 20, 255); }, 0xFF0A14FFu},
      {"the same values once clamped", [] { return SetBrightnessRGBBody(10, 20, 999); }, 0xFF0A14FFu},
      {"the same colour with other high bits", [] { return SetDrawBrightnessColor(0x770A14FFu); }, 0xFF0A14FFu},
      {"another blue", [] { return SetBrightnessRGBBody(10, 20, 31); }, 0x640A141Fu},
      {"another colour", [] { return SetDrawBrightnessColor(0x0A1420u); }, 0x640A1420u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.set(), 0);
    EXPECT_EQ(D3DDrawColor(), c.colour);
  }
  ASSERT_EQ(SetBlendModeBody(0, 0), 0);
  ASSERT_EQ(SetBrightnessRGBBody(255, 255, 255), 0);
}

TEST_F(D3DEngine, TargetMatricesReachTheDevice) {
  Matrix4 m{};
  EXPECT_EQ(BuildPerspectiveMatrix(&m, 0.01f, 1.0f, 100.0f), -1);
  EXPECT_EQ(BuildPerspectiveMatrix(&m, 1.0f, 5.0f, 5.005f), -1);
  Matrix4 a{}, id{}, out{};
  BuildIdentityMatrix(&id);
  BuildScreenMatrix(&a, 320.0f, 240.0f, 640.0f, 480.0f);
  MultiplyMatrix(&out, &a, &id);
  EXPECT_EQ(std::memcmp(&out, &a, sizeof a), 0);
  EXPECT_EQ(a.m[1][1], -240.0f);
  EXPECT_EQ(a.m[3][0], 320.0f);
  // The camera looks at the target's centre from in front of z 0: a point on the target's centre stays there.
  const Matrix4& view = g_DrawMatrices.view;
  EXPECT_NEAR(320.0f * view.m[0][0] + 240.0f * view.m[1][0] + view.m[3][0], 0.0f, 1e-3);
  ApiLockGuard lock;
  d3d::Matrix world{};
  ASSERT_EQ(G_D3D_GetDevice()->GetTransform(d3d::kTransformWorld, &world), platform::dd::kOk);
  EXPECT_EQ(std::memcmp(&world, &id, sizeof id), 0);
  d3d::Matrix projection{};
  G_D3D_GetDevice()->GetTransform(d3d::kTransformProjection, &projection);
  EXPECT_EQ(projection.m[2][3], 1.0f);
}

}  // namespace

namespace {

d3d::Texture* FirstTextureOf(int graph) {
  const GraphData* g = GetGraphData(graph);
  const Surface3DData* t = g != nullptr && g->TileCount > 0 ? GetSurface3DData(g->Tiles[0]) : nullptr;
  const SurfaceData* s = t != nullptr ? GetSurfaceData(t->Texture) : nullptr;
  return s != nullptr ? static_cast<d3d::Texture*>(s->Surface) : nullptr;
}

// True when the device record still names the texture as its draw or blend texture or in a stage's cache.
bool RecordNames(const Direct3DDeviceRecord* r, const d3d::Texture* texture) {
  bool named = r->texture == texture || r->blendTexture == texture;
  for (const StageCacheEntry& stage : r->stages) named = named || stage.texture == texture;
  return named;
}

// A deleted graphic's texture is forgotten by the device record, both as the drawn texture and as the blend
// texture; a box drawn next takes its own colour and a graphic made afterwards (often at the freed texture's
// address) draws its own pixels, not white.
TEST_F(D3DEngine, ADeletedGraphicsTextureIsForgottenAndTheNextGraphicDrawsItsOwnPixels) {
  struct Case {
    const char* what;
    int alphaTest;  // the graphics' kind, also drawn transparent when set
    bool asBlend;   // the first graphic is also made the blend graphic
  };
  const Case cases[] = {
      {"drawn alpha-test texture", 1, false}, {"drawn plain texture", 0, false}, {"blend texture", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool asBlend = c.asBlend;
    const int first = MakeGraph(32, 32, c.alphaTest);
    ASSERT_GE(first, 0);
    d3d::Texture* freed = nullptr;
    {
      ApiLockGuard lock;
      ASSERT_EQ(FillGraphColor(first, 200, 30, 40, 255), 0);
      freed = FirstTextureOf(first);
      ASSERT_NE(freed, nullptr);
    }
    ASSERT_EQ(DrawGraphAt(0, 0, first, c.alphaTest), 0);
    EXPECT_EQ(BackPixel(5, 5), 0xC81E28u);
    {
      ApiLockGuard lock;
      if (asBlend) {
        ASSERT_EQ(G_D3D_SetBlendGraph(GetGraphData(first), 128, 0), 0);
        ASSERT_EQ(G_D3D_ApplyDrawStates(g_D3D.currentDevice), 0);
      }
      ASSERT_TRUE(RecordNames(Record(), freed));
      ASSERT_EQ(DeleteGraphicBody(first, 0), 0);
      EXPECT_FALSE(RecordNames(Record(), freed));
      if (asBlend) {
        ASSERT_EQ(G_D3D_SetBlendGraph(nullptr, -1, -1), 0);
      }
    }
    // Without a texture, a box takes its own colour.
    ASSERT_EQ(DrawRectangle(80, 0, 100, 20, MakeColorValue(10, 90, 170), 1), 0);
    EXPECT_EQ(BackPixel(85, 5), 0x0A5AAAu);
    const int second = MakeGraph(32, 32, c.alphaTest);
    ASSERT_GE(second, 0);
    {
      ApiLockGuard lock;
      ASSERT_EQ(FillGraphColor(second, 20, 180, 60, 255), 0);
    }
    ASSERT_EQ(DrawGraphAt(40, 0, second, c.alphaTest), 0);
    EXPECT_EQ(BackPixel(45, 5), 0x14B43Cu);
    ApiLockGuard lock;
    ASSERT_EQ(DeleteGraphicBody(second, 0), 0);
  }
}

}  // namespace

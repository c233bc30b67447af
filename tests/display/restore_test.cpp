// Lost surfaces and the device rebuild in a running headless engine: surfaces lost while the window was inactive
// (screens, graphics held as display surfaces, a movie's overlay) come back with their pixels on activation; in full
// screen the activation rebuilds the device and reloads the graphics from their files; the rebuild lets input go
// until its next query; and the draw-state setters that act before the device exists or while the engine ends.
#include <gtest/gtest.h>

#include "../engine_start/engine_fixture.h"
#include "../support/bmp_writer.h"
#include "../support/movie_writer.h"
#include "engine/core/api_lock.h"
#include "engine/core/public_api.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graph_load.h"
#include "engine/graphics/movie.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/graphics/surface2d.h"
#include "engine/graphics/surface_data.h"
#include "engine/input/input.h"
#include "platform/display/ddraw.h"
#include "platform/base/clock.h"
#include "platform/display/headless_display.h"
#include "platform/window/window.h"
#include "tests/support/context_mode.h"

namespace engine_test {
namespace {

namespace dd = platform::dd;
namespace win = platform::win;
using platform::headless::FramebufferPixel;

class Restore : public HeadlessEngine {
 protected:
  void TearDown() override {
    HeadlessEngine::TearDown();
    dd::SetOverlaySupport(false);
    ResetDisplaySettings();
  }
  void Start(int windowMode = 1) {
    contextMode_.Set();  // the 2D path: tiles and screens are the surfaces that get lost
    ChangeWindowMode(windowMode);
    ASSERT_EQ(StartEngine(), 0);
    for (int i = 0; i < 3; ++i) ProcessMessage();
  }
  static void Send(std::uint32_t message, platform::WParam wParam) {
    ApiLockGuard lock;
    platform::SendMessage(g_System.mainWindow, message, wParam, 0);
  }
  // An 8 x 8 graphic drawn green through itself as draw target.
  static int GreenGraph() {
    int graph = -1;
    {
      ApiLockGuard lock;
      SetDrawValidGraphCreateFlag(1);
      graph = CreateEmptyGraph(8, 8);
      SetDrawValidGraphCreateFlag(0);
    }
    EXPECT_EQ(SelectDrawTarget(graph), 0);
    EXPECT_EQ(DrawRectangle(0, 0, 8, 8, MakeColorValue(0, 255, 0), 1), 0);
    EXPECT_EQ(SelectDrawTarget(-2), 0);
    return graph;
  }
  static std::uint32_t BackPixel(int x, int y) {
    const dd::Surface* back = g_Screens.back;
    const std::uint8_t* p = back->Pixels() + y * back->Pitch() + x * 4;
    return (p[0] | p[1] << 8 | p[2] << 16) & 0xFFFFFFu;
  }
  test_support::ContextModePin contextMode_;
};

TEST_F(Restore, ScreensLostWhileInactiveComeBackWithTheirPixelsOnActivation) {
  Start();
  const int graph = GreenGraph();
  ASSERT_EQ(DrawRectangle(0, 0, 32, 32, MakeColorValue(255, 255, 255), 1), 0);
  ASSERT_EQ(PresentBackScreen(), 0);
  Send(win::kWmActivate, 0);
  ASSERT_EQ(g_System.active, 0);
  g_Screens.primary->MarkLost();
  g_Screens.back->MarkLost();
  Send(win::kWmActivate, 1);
  EXPECT_EQ(g_Screens.primary->IsLost(), dd::kOk);
  EXPECT_EQ(g_Screens.back->IsLost(), dd::kOk);
  EXPECT_EQ(BackPixel(10, 10), 0xFFFFFFu);
  // The graphic's pixels went nowhere: drawn after the restore it shows green beside the white box.
  ASSERT_EQ(DrawGraphAt(100, 100, graph, 0), 0);
  ASSERT_EQ(PresentBackScreen(), 0);
  EXPECT_EQ(FramebufferPixel(10, 10), 0xFFFFFFu);
  EXPECT_EQ(FramebufferPixel(104, 104), 0x00FF00u);
  // The restore of one graphic and of all of them, with the main surfaces first.
  g_Screens.back->MarkLost();
  {
    ApiLockGuard lock;
    EXPECT_EQ(RestoreGraphSurface(graph), 0);
    EXPECT_EQ(RestoreGraphSurface(graph + 1), -1);
    EXPECT_EQ(g_Screens.back->IsLost(), dd::kErrSurfaceLost);
    EXPECT_EQ(RestoreAllGraphSurface(), 0);
    EXPECT_EQ(g_Screens.back->IsLost(), dd::kOk);
    EXPECT_EQ(RestoreAllSurface2D(), 0);
    EXPECT_EQ(TerminateSurface2D(), 0);
    EXPECT_EQ(g_Surface2DTable.count, 0);
  }
}

// The route of a real loss: surfaces lost while the window is inactive, the activation arriving while a present waits
// for it. A graphic held as a display surface and a movie on an overlay come back with the main surfaces.
TEST_F(Restore, EveryDisplaySurfaceLostWhileInactiveComesBackWithItsPixels) {
  movie_test::MovieParams params;
  params.width = 16;
  params.height = 8;
  params.frames = 20;
  ASSERT_TRUE(movie_test::WriteMovie(directory_ + "/clip.avi", params, [](int n, int x, int y) {
    return static_cast<std::uint32_t>(n * 16 << 16 | x * 8 << 8 | y * 8);
  }));
  dd::SetOverlaySupport(true);
  Start();
  const int graph = GreenGraph();
  int movie = -1;
  {
    ApiLockGuard lock;
    movie = LoadGraphFromFile("clip.avi", 0, 0, 1);
    ASSERT_GE(movie, 0);
    ASSERT_EQ(PlayMovieGraph(movie), 0);
  }
  platform::SleepMilliseconds(350);
  ASSERT_EQ(DrawGraphAt(200, 0, movie, 0), -1);  // shown on the overlay
  ASSERT_EQ(DrawRectangle(0, 0, 32, 32, MakeColorValue(255, 255, 255), 1), 0);
  ASSERT_EQ(PresentBackScreen(), 0);
  std::vector<dd::Surface*> surfaces{g_Screens.primary, g_Screens.back};
  {
    ApiLockGuard lock;
    surfaces.push_back(static_cast<dd::Surface*>(
        GetSurfaceData(GetSurface2D(GetGraphData(graph)->Tiles[0])->SurfaceDataHandle)->Surface));
    surfaces.push_back(MovieOverlaySurface(GetGraphData(movie)->Movie));
  }
  std::vector<std::vector<std::uint8_t>> before;
  for (const dd::Surface* s : surfaces) {
    ASSERT_NE(s, nullptr);
    before.emplace_back(s->Pixels(), s->Pixels() + s->Pitch() * s->Height());
  }
  Send(win::kWmActivate, 0);
  for (dd::Surface* s : surfaces) s->MarkLost();
  platform::PostMessage(g_System.mainWindow, win::kWmActivate, 1, 0);
  ASSERT_EQ(PresentBackScreen(), 0);
  ASSERT_EQ(g_System.active, 1);
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(surfaces[i]->IsLost(), dd::kOk);
    EXPECT_TRUE(std::equal(before[i].begin(), before[i].end(), surfaces[i]->Pixels()));
  }
  ASSERT_EQ(DrawGraphAt(100, 100, graph, 0), 0);
  ASSERT_EQ(PresentBackScreen(), 0);
  EXPECT_EQ(FramebufferPixel(10, 10), 0xFFFFFFu);
  EXPECT_EQ(FramebufferPixel(104, 104), 0x00FF00u);
  // The overlay's frame 3 (red 48 through its 5-bit channel).
  EXPECT_EQ(FramebufferPixel(200 + 5, 7) >> 16, (48u >> 3) * 255 / 31);
}

// In full screen a deactivation marks the device for a rebuild; the activation rebuilds it, and every graphic is
// loaded again from its file.
TEST_F(Restore, InFullScreenTheActivationRebuildsTheDeviceAndReloadsTheGraphicsFromTheirFiles) {
  const auto colour = [](int x, int y) { return static_cast<std::uint32_t>(x * 32 << 16 | y * 32 << 8 | 200); };
  const std::vector<unsigned char> bmp = test_bmp::Bmp24(8, 8, colour);
  std::ofstream(directory_ + "/pic.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  Start(0);
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  const int pic = LoadGraphicFile("pic.bmp");
  ASSERT_GE(pic, 0);
  const auto shown = [pic] {
    EXPECT_EQ(DrawGraphAt(100, 50, pic, 0), 0);
    EXPECT_EQ(PresentBackScreen(), 0);
    std::vector<std::uint32_t> px;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) px.push_back(FramebufferPixel(100 + x, 50 + y));
    }
    return px;
  };
  const std::vector<std::uint32_t> loaded = shown();
  EXPECT_NE(loaded[3 * 8 + 5], 0u);
  {
    ApiLockGuard lock;
    ASSERT_EQ(FillGraphColor(pic, 0, 0, 0, 255), 0);  // the graphic no longer holds the file's pixels
  }
  ASSERT_EQ(shown(), std::vector<std::uint32_t>(64, 0u));
  Send(win::kWmActivate, 0);
  EXPECT_EQ(g_System.restoreNeeded, 1);
  Send(win::kWmActivate, 1);
  EXPECT_EQ(g_System.restoreNeeded, 0);
  EXPECT_EQ(shown(), loaded);
}

TEST_F(Restore, TheRebuildLetsInputGoAndTheNextQueryStartsItAgain) {
  Start();
  ASSERT_NE(g_Input.directInput, nullptr);
  const int graph = GreenGraph();
  {
    ApiLockGuard lock;
    ASSERT_EQ(RestoreGraphDevice(), 0);
  }
  EXPECT_EQ(g_Input.directInput, nullptr);
  EXPECT_NE(GetGraphData(graph), nullptr);
  EXPECT_EQ(IsKeyDown(1), 0);
  EXPECT_NE(g_Input.directInput, nullptr);
}

// In either storage: a memory image (the graphic asked for in system memory) keeps a memory Z image, a display
// surface a Z surface attached to it.
TEST_F(Restore, AZBufferComesAndGoesAndIsMadeAgainWithTheStorage) {
  Start();
  for (const int systemMemory : {1, 0}) {
    SCOPED_TRACE(systemMemory);
    ASSERT_EQ(SetUseVideoMemoryFlag(systemMemory == 1 ? 0 : 1), 0);
    const int graph = GreenGraph();
    ApiLockGuard lock;
    const int data = GetSurface2D(GetGraphData(graph)->Tiles[0])->SurfaceDataHandle;
    SurfaceData* s = GetSurfaceData(data);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Surface == nullptr, systemMemory == 1);
    const auto z = [s]() -> const void* {
      if (s->Surface != nullptr) return static_cast<const dd::Surface*>(s->Surface)->AttachedSurface();
      return s->ZImage.Tag == kMemImgTag ? s->ZImage.Image : nullptr;
    };
    EXPECT_EQ(SetSurfaceDataZBuffer(data, 0), 0);  // already without one
    EXPECT_EQ(z(), nullptr);
    ASSERT_EQ(SetSurfaceDataZBuffer(data, 1), 0);
    const void* made = z();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(systemMemory == 1 ? s->ZImage.Width : static_cast<const dd::Surface*>(s->ZSurface)->Width(), 8);
    EXPECT_EQ(s->ZBufferWanted, 1u);
    EXPECT_EQ(SetSurfaceDataZBuffer(data, 1), 0);  // nothing made twice
    EXPECT_EQ(z(), made);
    // The rebuild lets the storage go and makes it again, with its Z buffer.
    ASSERT_EQ(RestoreGraphDevice(), 0);
    EXPECT_NE(z(), nullptr);
    ASSERT_EQ(SetSurfaceDataZBuffer(data, 0), 0);
    EXPECT_EQ(z(), nullptr);
    EXPECT_EQ(s->ZBufferWanted, 0u);
    EXPECT_EQ(SetSurfaceDataZBuffer(data + 1, 1), -1);
    DeleteGraphicBody(graph, 0);
  }
}

TEST_F(Restore, DrawStateSettersBeforeTheDeviceAndWhileTheEngineEnds) {
  // Before the device exists the texture flag chooses the screen model; afterwards it only marks new graphics.
  {
    ApiLockGuard lock;
    SetUseTextureGraphicsBody(0);
    EXPECT_EQ(GetSoftwareRenderFlag(), 1);
    SetUseTextureGraphicsBody(1);
    EXPECT_EQ(GetSoftwareRenderFlag(), 0);
  }
  Start();
  {
    ApiLockGuard lock;
    SetUseTextureGraphicsBody(0);
    EXPECT_EQ(GetSoftwareRenderFlag(), 0);
    EXPECT_EQ(g_GraphDrawState.UseTextureGraphics, 0);
  }
  // While the engine ends the blend graphic stays as it is: none is not taken, and a handle that would be refused
  // gives 0.
  const int graph = GreenGraph();
  ApiLockGuard lock;
  ASSERT_EQ(SetBlendGraph(graph, 10, 20), 0);
  g_System.endingFlag = 1;
  EXPECT_EQ(SetBlendGraph(-1, 0, 0), 0);
  EXPECT_EQ(SetBlendGraph(graph + 1, 0, 0), 0);
  EXPECT_EQ(g_GraphDrawState.BlendGraph, graph);
  EXPECT_EQ(g_GraphDrawState.BlendGraphParam1, 10);
  g_System.endingFlag = 0;
  EXPECT_EQ(SetBlendGraph(graph + 1, 0, 0), -1);
  EXPECT_EQ(SetBlendGraph(-1, 0, 0), 0);
  EXPECT_EQ(g_GraphDrawState.BlendGraph, -1);
}

}  // namespace
}  // namespace engine_test

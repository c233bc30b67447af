// Movies on an overlay: a display with overlay hardware gives an overlay format at start-up, a movie opened in mode 1
// sends its frames to an overlay surface, drawing its graphic shows the overlay at the draw position (magnified for a
// stretched draw) in every presented picture, and hiding or deleting the graphic takes it away. Without overlay
// hardware mode 1 falls back to frames in the graphic.
#include <gtest/gtest.h>

#include <cstring>

#include "../engine_start/engine_fixture.h"
#include "../support/movie_writer.h"
#include "engine/core/api_lock.h"
#include "engine/core/public_api.h"
#include "engine/core/system_record.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graph_load.h"
#include "engine/graphics/movie.h"
#include "platform/base/clock.h"
#include "platform/display/ddraw.h"
#include "platform/display/headless_display.h"
#include "tests/support/context_mode.h"

namespace engine_test {
namespace movie_overlay_test {

// Frame n: red n * 16, green from x, blue from y.
std::uint32_t Painted(int n, int x, int y) {
  return (static_cast<std::uint32_t>(n * 16) << 16) | static_cast<std::uint32_t>(x * 8 % 256) << 8 |
         static_cast<std::uint32_t>(y * 8 % 256);
}

// The colour as the picture shows it from a 5:5:5 overlay: each channel cut to 5 bits and spread over 0..255.
std::uint32_t Through555(std::uint32_t c) {
  std::uint32_t out = 0;
  for (const int shift : {16, 8, 0}) out |= ((((c >> shift) & 0xFF) >> 3) * 255 + 15) / 31 << shift;
  return out;
}

class MovieOverlay : public HeadlessEngine {
 protected:
  void SetUp() override {
    HeadlessEngine::SetUp();
    contextMode_.Set();
    movie_test::MovieParams params;
    params.width = 32;
    params.height = 16;
    params.frames = 20;
    ASSERT_TRUE(movie_test::WriteMovie(directory_ + "/clip.avi", params, Painted));
  }
  void TearDown() override {
    HeadlessEngine::TearDown();
    platform::dd::SetOverlaySupport(false);
    ResetDisplaySettings();
  }
  static int Load(int option) {
    ApiLockGuard lock;
    return LoadGraphFromFile("clip.avi", 0, 0, option);
  }
  static void Play(int handle) {
    ApiLockGuard lock;
    ASSERT_EQ(PlayMovieGraph(handle), 0);
  }
  // The presented picture's pixel at (x, y) of the client area.
  static std::uint32_t Shown(int x, int y) { return platform::headless::FramebufferPixel(x, y); }
  test_support::ContextModePin contextMode_;
};

TEST_F(MovieOverlay, AModeOneMovieShowsOnTheOverlayWhereItIsDrawnUntilHidden) {
  platform::dd::SetOverlaySupport(true);
  ASSERT_EQ(StartEngine(), 0);
  {
    ApiLockGuard lock;
    const platform::dd::PixelFormat* format = GetOverlayPixelFormat();
    ASSERT_NE(format, nullptr);
    // The FourCC rows are refused by the display: the first RGB row is taken.
    EXPECT_EQ(format->maskR, 0x7C00u);
  }
  EXPECT_NE(FindLine(Lines(), "オーバーレイサーフェスを使用します　　　 16-bit RGB 5:5:5 ", 0), -1);
  const int handle = Load(1);
  ASSERT_GE(handle, 0);
  {
    ApiLockGuard lock;
    const MovieData* movie = GetMovieData(GetGraphData(handle)->Movie);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(MovieMode(movie), 1);
    EXPECT_EQ(MovieOnOverlay(GetGraphData(handle)->Movie), 1);
  }
  Play(handle);
  platform::SleepMilliseconds(350);
  // The draw shows the overlay instead (-1); the picture carries frame 3 at (10, 20) without any present call.
  EXPECT_EQ(DrawGraphAt(10, 20, handle, 0), -1);
  EXPECT_EQ(Shown(10 + 5, 20 + 7), Through555(Painted(3, 5, 7)));
  EXPECT_EQ(Shown(10 + 31, 20 + 15), Through555(Painted(3, 31, 15)));
  EXPECT_EQ(Shown(10 + 32, 20 + 15), 0u);
  // A new frame shows at once; a stretched draw magnifies the overlay.
  platform::SleepMilliseconds(200);
  EXPECT_EQ(DrawGraphStretched(0, 0, 64, 32, handle, 0), -1);
  EXPECT_EQ(Shown(2 * 5, 2 * 7), Through555(Painted(5, 5, 7)));
  EXPECT_EQ(Shown(2 * 5 + 1, 2 * 7 + 1), Through555(Painted(5, 5, 7)));
  // The overlay stays in every presented picture, over what the back screen holds.
  ASSERT_EQ(PresentBackScreen(), 0);
  EXPECT_EQ(Shown(2 * 5, 2 * 7), Through555(Painted(5, 5, 7)));
  {
    ApiLockGuard lock;
    ASSERT_EQ(ShowMovieOverlay(0, 0, GetGraphData(handle)->Movie, 0, 1), 0);
  }
  EXPECT_EQ(Shown(2 * 5, 2 * 7), 0u);
  // Deleting the graphic while the overlay shows takes it away too.
  EXPECT_EQ(DrawGraphAt(0, 0, handle, 0), -1);
  EXPECT_NE(Shown(5, 7), 0u);
  ASSERT_EQ(DeleteGraphic(handle, 0), 0);
  EXPECT_EQ(Shown(5, 7), 0u);
}

TEST_F(MovieOverlay, ALostOverlayTakesNoFramesUntilTheGraphicsAreRestored) {
  platform::dd::SetOverlaySupport(true);
  ASSERT_EQ(StartEngine(), 0);
  const int handle = Load(1);
  ASSERT_GE(handle, 0);
  platform::dd::Surface* overlay = nullptr;
  {
    ApiLockGuard lock;
    overlay = MovieOverlaySurface(GetGraphData(handle)->Movie);
  }
  ASSERT_NE(overlay, nullptr);
  Play(handle);
  platform::SleepMilliseconds(350);
  EXPECT_EQ(DrawGraphAt(0, 0, handle, 0), -1);
  ASSERT_EQ(Shown(5, 7), Through555(Painted(3, 5, 7)));
  overlay->MarkLost();
  platform::SleepMilliseconds(200);
  EXPECT_EQ(DrawGraphAt(0, 0, handle, 0), -1);
  EXPECT_EQ(Shown(5, 7), Through555(Painted(3, 5, 7))) << "a lost overlay keeps its last frame";
  {
    ApiLockGuard lock;
    EXPECT_EQ(RestoreAllGraphSurface(), 0);
    EXPECT_EQ(overlay->IsLost(), platform::dd::kOk);
  }
  platform::SleepMilliseconds(200);
  EXPECT_EQ(DrawGraphAt(0, 0, handle, 0), -1);
  EXPECT_EQ(Shown(5, 7), Through555(Painted(7, 5, 7)));
}

TEST_F(MovieOverlay, WithoutOverlayHardwareModeOneSendsTheFramesIntoTheGraphic) {
  ASSERT_EQ(StartEngine(), 0);
  EXPECT_NE(FindLine(Lines(), "オーバーレイサーフェスは使用しません", 0), -1);
  const int handle = Load(1);
  ASSERT_GE(handle, 0);
  {
    ApiLockGuard lock;
    EXPECT_EQ(GetOverlayPixelFormat(), nullptr);
    EXPECT_EQ(MovieMode(GetMovieData(GetGraphData(handle)->Movie)), 0);
  }
  Play(handle);
  platform::SleepMilliseconds(350);
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  EXPECT_EQ(DrawGraphAt(0, 0, handle, 0), 0);
  ASSERT_EQ(PresentBackScreen(), 0);
  EXPECT_EQ(Shown(5, 7), Painted(3, 5, 7));
}

}  // namespace movie_overlay_test
}  // namespace engine_test

// The four-corner draw on the hardware screen model: each triangle is drawn under a lock of its own box on the back
// surface, a triangle whose box is empty (three equal x or y) or misses the draw area is refused without a lock while
// the other is still drawn, and the two triangles together draw every pixel once, diagonal included, as the
// quadrilateral drawn in software does. Over a source tile held as a display surface and as a memory image. The
// rotated draw locks the box of its truncated corners.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/api_lock.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/memimg.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/softrender/quad.h"
#include "engine/softrender/rotate.h"
#include "platform/display/ddraw.h"
#include "tests/engine_start/engine_fixture.h"
#include "tests/support/context_mode.h"

namespace {

namespace dd = platform::dd;

constexpr int kSide = 16;

struct Box {
  int left, top, right, bottom;
  bool operator==(const Box&) const = default;
};

std::string Describe(const std::vector<Box>& boxes) {
  std::string out;
  for (const Box& b : boxes) {
    out += "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ", " + std::to_string(b.right) + ", " +
           std::to_string(b.bottom) + ") ";
  }
  return out;
}

class FourCornerLocks : public engine_test::HeadlessEngine {
 protected:
  void SetUp() override {
    HeadlessEngine::SetUp();
    contextMode_.Set();
    ChangeWindowMode(1);
    ASSERT_EQ(StartEngine(), 0);
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    ApiLockGuard lock;
    ASSERT_EQ(IsSoftwareScreenModel(), 0);
    ASSERT_EQ(GetScreenBits(), 32);
  }
  void TearDown() override {
    dd::SetLockObserver(nullptr);
    HeadlessEngine::TearDown();
  }
  test_support::ContextModePin contextMode_;
};

TEST_F(FourCornerLocks, EachTriangleIsDrawnUnderALockOfItsOwnBox) {
  struct Case {
    const char* what;
    int corners[8];
    std::vector<Box> locks;  // the back surface's locks, in order
    int results[2];          // each triangle drawn on its own
  };
  const Case cases[] = {
      {"exact size", {100, 50, 116, 50, 100, 66, 116, 66}, {{100, 50, 116, 66}, {100, 50, 116, 66}}, {0, 0}},
      {"skewed", {10, 3, 50, 12, 4, 40, 44, 55}, {{4, 3, 50, 40}, {4, 12, 50, 55}}, {0, 0}},
      {"first with three equal x", {20, 10, 20, 30, 20, 50, 60, 40}, {{20, 30, 60, 50}}, {-1, 0}},
      {"second with three equal y", {30, 5, 60, 40, 5, 40, 80, 40}, {{5, 5, 60, 40}}, {0, -1}},
      {"cut by the screen's corner", {-20, -10, 30, -10, -20, 40, 30, 40}, {{0, 0, 30, 40}, {0, 0, 30, 40}}, {0, 0}},
      {"second off the screen", {30, 30, -5, 5, -10, 40, -30, 20}, {{0, 5, 30, 40}}, {0, -1}},
  };
  for (const int systemMemory : {0, 1}) {
    int graph = -1;
    {
      ApiLockGuard lock;
      g_GraphDrawState.UseSystemMemory = systemMemory;
      graph = CreateGraph(kSide, kSide, 0, 0, 0);
      g_GraphDrawState.UseSystemMemory = 0;
      ASSERT_GE(graph, 0);
      ASSERT_EQ(FillGraphColor(graph, 1, 1, 1, 255), 0);
    }
    // The reference: the quadrilateral drawn in software from a source of ones; under add every pixel then counts
    // its draws.
    MEMIMG ones{}, expect{};
    ASSERT_EQ(MakeMemImg(&ones, kSide, kSide, kFormat32), 0);
    ASSERT_EQ(MakeMemImg(&expect, 640, 480, kFormat32), 0);
    FillMemImg(&ones, nullptr, 0x010101u);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (systemMemory == 1 ? ", memory image" : ", display surface"));
      ApiLockGuard lock;
      const GraphData* g = GetGraphData(graph);
      ASSERT_EQ(ClearDrawScreenSurface(), 0);
      g_GraphDrawState.BlendMode = 2;
      g_GraphDrawState.BlendParam = 255;
      std::vector<Box> locks;
      dd::SetLockObserver([&locks](const dd::Surface* s, const dd::Rect& r, std::uint32_t flags) {
        if (s == GetBackSurface() && (flags & dd::kLockReadOnly) == 0)
          locks.push_back(Box{r.left, r.top, r.right, r.bottom});
      });
      const int* k = c.corners;
      EXPECT_EQ(DrawFourCornerGraphSoft(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], g, 0), 0);
      dd::SetLockObserver(nullptr);
      EXPECT_EQ(locks, c.locks) << Describe(locks);
      FillMemImg(&expect, nullptr, 0);
      DrawMemImgQuad(&expect, &ones, c.corners, 0, nullptr);
      const dd::Surface* back = GetBackSurface();
      int wrong = 0, drawn = 0;
      for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
          std::uint32_t got = 0, want = 0;
          std::memcpy(&got, back->Pixels() + static_cast<std::ptrdiff_t>(y) * back->Pitch() + x * 4, 4);
          std::memcpy(&want, expect.Image + static_cast<std::ptrdiff_t>(y) * expect.Pitch + x * 4, 4);
          wrong += (got & 0xFFFFFF) != (want & 0xFFFFFF) ? 1 : 0;
          drawn += (got & 0xFF) != 0 ? 1 : 0;
          ASSERT_LE(got & 0xFF, 1u) << "drawn twice at " << x << ", " << y;
        }
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_GT(drawn, 0);
      // Each triangle on its own: a refused one reports -1.
      const int blocks[2][12] = {{k[0], k[1], 0, 0, k[2], k[3], kSide, 0, k[4], k[5], 0, kSide},
                                 {k[2], k[3], kSide, 0, k[4], k[5], 0, kSide, k[6], k[7], kSide, kSide}};
      for (int t = 0; t < 2; ++t) EXPECT_EQ(DrawFourCornerTriangleSoft(blocks[t], g, 0, 0), c.results[t]) << t;
      g_GraphDrawState.BlendMode = 0;
      g_GraphDrawState.BlendParam = 0;
    }
    ReleaseMemImg(&ones);
    ReleaseMemImg(&expect);
    ApiLockGuard lock;
    DeleteGraphicBody(graph, 0);
  }
}

// The rotated draw locks the box of its four corners, each corner coordinate rounded to single precision as a whole
// expression and truncated toward zero (rounding each product first moves the 14 x 40 case's box by a pixel).
TEST_F(FourCornerLocks, TheRotatedDrawLocksTheBoxOfItsCorners) {
  const struct {
    const char* what;
    int w, h;
    float x, y;
    double scale, angle;
    Box lock;
  } cases[] = {
      {"unturned", 16, 10, 100.7f, 50.2f, 1.0, 0.0, {92, 45, 108, 55}},
      {"turned", 14, 40, 100.0f, 100.0f, 1.05, 5.88, {86, 78, 114, 122}},
      {"turned the other way", 10, 48, 100.0f, 100.0f, 2.35, 5.22, {46, 63, 154, 137}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ApiLockGuard lock;
    const int graph = CreateGraph(c.w, c.h, 0, 0, 0);
    ASSERT_GE(graph, 0);
    std::vector<Box> locks;
    dd::SetLockObserver([&locks](const dd::Surface* s, const dd::Rect& r, std::uint32_t flags) {
      if (s == GetBackSurface() && (flags & dd::kLockReadOnly) == 0)
        locks.push_back(Box{r.left, r.top, r.right, r.bottom});
    });
    EXPECT_EQ(DrawRotatedGraphSoft(c.x, c.y, c.scale, c.angle, GetGraphData(graph), 0, 0), 0);
    dd::SetLockObserver(nullptr);
    EXPECT_EQ(locks, std::vector<Box>{c.lock}) << Describe(locks);
    DeleteGraphicBody(graph, 0);
  }
}

}  // namespace

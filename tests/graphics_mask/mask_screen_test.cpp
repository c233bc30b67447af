// The mask screen: draws through an active mask change exactly the pixels the mask lets through, in both screen
// models and on the 3D device (EGL, headless), for every kind of draw and into the screen or a graphic; the reverse
// flag swaps the meaning; without a mask nothing changes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "../engine_start/engine_fixture.h"
#include "engine/core/api_lock.h"
#include "engine/core/public_api.h"
#include "engine/core/window/window.h"
#include "engine/graphics/d3d/d3d_state.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/mask.h"
#include "engine/graphics/screen_buffer.h"
#include "platform/display/ddraw.h"
#include "tests/support/context_mode.h"

namespace engine_test {
namespace {

namespace dd = platform::dd;

constexpr int kW = 640, kH = 480;

// The back screen as 0x00RRGGBB-or-R5G6B5 values, read from the back image (software model) or the back surface.
std::vector<std::uint32_t> BackScreen() {
  ApiLockGuard lock;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(kW) * kH);
  const std::uint8_t* pixels = nullptr;
  int pitch = 0;
  bool unlock = false;
  if (g_Screens.mainImagesInUse == 1) {
    pixels = g_Screens.backImage.Image;
    pitch = g_Screens.backImage.Pitch;
  } else {
    std::uint8_t* p = nullptr;
    if (g_Screens.back->Lock(nullptr, dd::kLockWait | dd::kLockReadOnly, &p, &pitch) != dd::kOk) return out;
    pixels = p;
    unlock = true;
  }
  for (int y = 0; y < kH; ++y)
    std::memcpy(&out[static_cast<std::size_t>(y) * kW], pixels + static_cast<std::ptrdiff_t>(y) * pitch, kW * 4);
  if (unlock) g_Screens.back->Unlock();
  for (std::uint32_t& v : out) v &= 0xFFFFFFu;
  return out;
}

// The mask used by most cases: protects a 40 x 30 block and every third column of rows 200..260 (so the 4-byte
// walk and its tails both meet protected bytes).
void PaintMask() {
  ApiLockGuard lock;
  FillMaskScreenRect(100, 100, 140, 130, 1);
  for (int x = 0; x < kW; x += 3) FillMaskScreenRect(x, 200, x + 1, 260, 0xFF);
}

bool Protected(int x, int y, bool reverse) {
  ApiLockGuard lock;
  const bool nonZero = g_MaskScreen.data[static_cast<std::size_t>(y) * g_MaskScreen.pitch + x] != 0;
  return nonZero != reverse;
}

enum Model { kHardware2D, kSoftware, kDevice };

class MaskScreen : public HeadlessEngine, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    HeadlessEngine::TearDown();
    ResetDisplaySettings();
  }
  test_support::ContextModePin contextMode_;
  // The hardware window model through the 2D path or through the 3D device, or the software model. All 32-bit.
  void Start() {
    contextMode_.Set(GetParam() == kDevice ? platform::d3d::ContextMode::kEgl : platform::d3d::ContextMode::kOff);
    ChangeWindowMode(1);
    ASSERT_EQ(StartEngine(), 0);
    ApiLockGuard lock;
    if (GetParam() == kSoftware) SetHardwareRenderFlag(0);
    ASSERT_EQ(IsSoftwareScreenModel(), GetParam() == kSoftware ? 1 : 0);
    ASSERT_EQ(Use3D, GetParam() == kDevice ? 1 : 0) << "the 3D device could not be started";
    ASSERT_EQ(SelectDrawTarget(-2), 0);
  }
  // A background with a different value in every pixel of interest.
  static void Background() {
    ASSERT_EQ(ClearCurrentDrawScreen(), 0);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(DrawRectangle(i * 40, 0, i * 40 + 40, kH, 0x102030 * (i + 1), 1), 0);
  }
};

TEST_P(MaskScreen, EveryDrawChangesOnlyThePixelsTheMaskLetsThrough) {
  Start();
  const int graph = [] {
    ApiLockGuard lock;
    SetDrawValidGraphCreateFlag(1);
    const int h = CreateEmptyGraph(64, 64);
    SetDrawValidGraphCreateFlag(0);
    return h;
  }();
  ASSERT_GE(graph, 0);
  ASSERT_EQ(SelectDrawTarget(graph), 0);
  ASSERT_EQ(DrawRectangle(0, 0, 64, 64, 0x00FF00, 1), 0);
  ASSERT_EQ(DrawRectangle(16, 16, 48, 48, 0x000000, 1), 0);  // transparent hole (key colour 0)
  ASSERT_EQ(SelectDrawTarget(-2), 0);

  struct Case {
    const char* name;
    std::function<int()> draw;
    bool keyColour = false;  // draws only the key colour: the mask end keeps every old pixel
  };
  const Case cases[] = {
      {"filled box", [] { return DrawRectangle(90, 90, 300, 280, 0xFF0000, 1); }},
      {"black box (the key colour)", [] { return DrawRectangle(90, 90, 300, 280, 0x000000, 1); }, true},
      {"line", [] { return DrawLineSegment(0, 110, 639, 250, 0xFFFFFF); }},
      {"oval", [] { return DrawEllipse(120, 230, 60, 40, 0x0000FF, 1); }},
      {"graphic", [&] { return DrawGraphAt(95, 195, graph, 1); }},
      {"stretched graphic", [&] { return DrawGraphStretched(80, 90, 301, 271, graph, 0); }},
      {"rotated graphic", [&] { return DrawGraphRotated(120, 120, 1.5, 0.7, graph, 0, 0); }},
      {"text", [] { return DrawTextFormatted(96, 96, 0xFFFF00, "%s", "MASK 123"); }},
      // Blend mode 3 takes extra passes over the destination on the device: they must land in the scratch too.
      {"graphic in blend mode 3",
       [&] {
         SetBlendMode(3, 255);
         const int r = DrawGraphAt(95, 195, graph, 1);
         SetBlendMode(0, 0);
         return r;
       }},
      {"text in blend mode 3",
       [] {
         SetBlendMode(3, 255);
         const int r = DrawTextFormatted(96, 96, 0xFFFF00, "%s", "MASK 123");
         SetBlendMode(0, 0);
         return r;
       }},
  };
  {
    ApiLockGuard lock;
    ASSERT_EQ(CreateMaskScreen(), 0);
  }
  PaintMask();
  for (const bool reverse : {false, true}) {
    {
      ApiLockGuard lock;
      SetMaskReverseFlag(reverse ? 1 : 0);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (reverse ? ", reversed" : ""));
      {
        ApiLockGuard lock;
        ASSERT_EQ(SetMaskScreenActive(0), 0);
      }
      Background();
      const std::vector<std::uint32_t> before = BackScreen();
      ASSERT_EQ(c.draw(), 0);
      const std::vector<std::uint32_t> drawn = BackScreen();
      Background();
      {
        ApiLockGuard lock;
        ASSERT_EQ(SetMaskScreenActive(1), 0);
        ASSERT_EQ(g_GraphDrawState.MaskActive, 1);
      }
      ASSERT_EQ(c.draw(), 0);
      {
        ApiLockGuard lock;
        ASSERT_EQ(SetMaskScreenActive(0), 0);
      }
      const std::vector<std::uint32_t> masked = BackScreen();
      int changed = 0, kept = 0;
      for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * kW + x;
          const bool through = !Protected(x, y, reverse) && drawn[i] != 0;
          const std::uint32_t want = through ? drawn[i] : before[i];
          ASSERT_EQ(masked[i], want) << x << "," << y;
          if (drawn[i] != before[i]) ++(through ? changed : kept);
        }
      }
      // Every case both draws through the mask and is held back by it somewhere.
      if (c.keyColour) EXPECT_EQ(changed, 0);
      else EXPECT_GT(changed, 0);
      EXPECT_GT(kept, 0);
    }
  }
  EXPECT_EQ(g_Screens.back->LockCount(), GetParam() == kSoftware ? 1 : 0);
}

// A graphic as the draw target: the mask protects the same pixels of it as of a screen (the scratch keeps the
// target's coordinates). On the device the graphic is a texture that the device draws into.
TEST_P(MaskScreen, DrawsIntoAGraphicAreMaskedToo) {
  Start();
  const int graph = [] {
    ApiLockGuard lock;
    SetDrawValidGraphCreateFlag(1);
    const int h = CreateEmptyGraph(64, 48);
    SetDrawValidGraphCreateFlag(0);
    return h;
  }();
  ASSERT_GE(graph, 0);
  if (GetParam() == kDevice) {
    ASSERT_EQ(GetGraphData(graph)->Flags.Texture, 1);
  }
  {
    ApiLockGuard lock;
    ASSERT_EQ(CreateMaskScreen(), 0);
    ASSERT_EQ(SetMaskScreenActive(0), 0);  // the background goes in unmasked
    FillMaskScreenRect(10, 10, 30, 20, 1);
  }
  ASSERT_EQ(SelectDrawTarget(graph), 0);
  ASSERT_EQ(DrawRectangle(0, 0, 64, 48, 0x0000FF, 1), 0);
  {
    ApiLockGuard lock;
    ASSERT_EQ(SetMaskScreenActive(1), 0);
  }
  ASSERT_EQ(DrawRectangle(5, 5, 40, 40, 0xFF0000, 1), 0);
  {
    ApiLockGuard lock;
    ASSERT_EQ(SetMaskScreenActive(0), 0);
  }
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  ASSERT_EQ(ClearCurrentDrawScreen(), 0);
  ASSERT_EQ(DrawGraphAt(100, 100, graph, 0), 0);
  const std::vector<std::uint32_t> screen = BackScreen();
  struct Probe {
    int x, y;
    std::uint32_t want;
  };
  const Probe probes[] = {
      {5, 5, 0xFF0000},    // drawn, let through
      {39, 39, 0xFF0000},  // the drawn box's last pixel
      {10, 10, 0x0000FF},  // protected: keeps the background
      {29, 19, 0x0000FF},  // the protected block's last pixel
      {30, 19, 0xFF0000},  // just right of it
      {45, 45, 0x0000FF},  // outside the drawn box
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(screen[static_cast<std::size_t>(100 + p.y) * kW + 100 + p.x], p.want) << p.x << "," << p.y;
  }
  // Nothing reached the back screen while the graphic was the target.
  EXPECT_EQ(screen[5 * kW + 5], 0u);
  EXPECT_EQ(screen[15 * kW + 35], 0u);
}

TEST_P(MaskScreen, WithoutAMaskTheSwitchRefusesAndDrawsAreUnaffected) {
  Start();
  ApiLockGuard lock;
  EXPECT_EQ(SetMaskScreenActive(1), -1);
  EXPECT_EQ(g_GraphDrawState.MaskActive, 0);
  EXPECT_EQ(FillMaskScreenRect(0, 0, 10, 10, 1), -1);
  ASSERT_EQ(DrawRectangle(0, 0, 10, 10, 0xFF0000, 1), 0);
  EXPECT_EQ(BackScreen()[5 * kW + 5], 0xFF0000u);
}

TEST_P(MaskScreen, AFreshMaskLetsEverythingThroughAndDeletionSwitchesItOff) {
  Start();
  {
    ApiLockGuard lock;
    ASSERT_EQ(CreateMaskScreen(), 0);
    EXPECT_EQ(g_MaskScreen.pitch, 640);
    ASSERT_EQ(SetMaskScreenActive(1), 0);
  }
  ASSERT_EQ(DrawRectangle(0, 0, 10, 10, 0xFF0000, 1), 0);
  EXPECT_EQ(BackScreen()[5 * kW + 5], 0xFF0000u);
  ApiLockGuard lock;
  ASSERT_EQ(DeleteMaskScreen(), 0);
  EXPECT_EQ(g_GraphDrawState.MaskActive, 0);
  EXPECT_EQ(g_GraphDrawState.UseMaskScreen, 0);
  EXPECT_EQ(GetMaskMemImg(), nullptr);
  EXPECT_EQ(GetMaskSurface(), nullptr);
  EXPECT_EQ(SetMaskScreenActive(1), -1);
}

// On the device the render target follows the mask switch: the scratch while the mask is on, the draw target's
// surface when it goes off; on the front screen of a window the viewport keeps the draw area's own coordinates
// while the mask is on (the scratch has no client origin) and takes the client origin again when it goes off.
class MaskOnDevice : public MaskScreen {};

TEST_P(MaskOnDevice, TheDeviceDrawsIntoTheScratchWhileTheMaskIsOn) {
  Start();
  ApiLockGuard lock;
  ASSERT_EQ(CreateMaskScreen(), 0);
  ASSERT_NE(GetMaskSurface(), nullptr);
  platform::Rect client{};
  GetClientRectWithToolbar(&client);
  ASSERT_TRUE(client.left != 0 || client.top != 0) << "the case needs a window away from the desktop's corner";
  struct Case {
    int target, flag;
    platform::dd::Surface* surface;
    std::uint32_t viewportX, viewportY;
  };
  const Case cases[] = {
      {-2, 1, GetMaskSurface(), 20, 30},
      {-2, 0, GetBackSurface(), 20, 30},
      {-4, 1, GetMaskSurface(), 20, 30},
      {-4, 0, GetPrimarySurface(), static_cast<std::uint32_t>(20 + client.left),
       static_cast<std::uint32_t>(30 + client.top)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + (c.flag != 0 ? " on" : " off"));
    ASSERT_EQ(SetMaskScreenActive(0), 0);
    ASSERT_EQ(SelectDrawTargetBody(c.target), 0);
    ASSERT_EQ(SetDrawClipArea(20, 30, 220, 130), 0);
    ASSERT_EQ(SetMaskScreenActive(c.flag), 0);
    const platform::d3d::RenderTarget target = G_D3D_GetDevice()->GetRenderTarget();
    EXPECT_EQ(target.surface, c.surface);
    EXPECT_EQ(target.texture, nullptr);
    platform::d3d::Viewport v{};
    G_D3D_GetDevice()->GetViewport(&v);
    EXPECT_EQ(v.x, c.viewportX);
    EXPECT_EQ(v.y, c.viewportY);
    EXPECT_EQ(v.width, 200u);
    EXPECT_EQ(v.height, 100u);
  }
  ASSERT_EQ(SetMaskScreenActive(0), 0);
  ASSERT_EQ(DeleteMaskScreen(), 0);
  EXPECT_EQ(G_D3D_GetDevice()->GetRenderTarget().surface, GetPrimarySurface());
}

// The software model keeps the front screen as an image of its own, read back from the primary before a draw aimed at
// it. After a present changed the primary, a masked draw on the front screen starts its scratch from the picture now
// shown: the pixels of the destination rectangle the draw leaves alone keep the presented picture, not the old one.
class MaskOnSoftwareFront : public MaskScreen {};

TEST_P(MaskOnSoftwareFront, TheScratchStartsFromThePictureShownNow) {
  Start();
  auto primaryPixel = [](int x, int y) {
    ApiLockGuard lock;
    platform::Rect client{};
    GetClientRectWithToolbar(&client);
    std::uint8_t* p = nullptr;
    int pitch = 0;
    EXPECT_EQ(g_Screens.primary->Lock(nullptr, dd::kLockWait | dd::kLockReadOnly, &p, &pitch), dd::kOk);
    std::uint32_t v = 0;
    std::memcpy(&v, p + static_cast<std::ptrdiff_t>(client.top + y) * pitch + (client.left + x) * 4, 4);
    g_Screens.primary->Unlock();
    return v & 0xFFFFFFu;
  };
  ASSERT_EQ(SelectDrawTarget(-4), 0);
  ASSERT_EQ(DrawRectangle(0, 0, 64, 64, 0x00FF00, 1), 0);  // the front image and the primary hold green
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  ASSERT_EQ(DrawRectangle(0, 0, 64, 64, 0x0000FF, 1), 0);
  ASSERT_EQ(PresentBackScreen(), 0);  // the primary shows blue now; the front image still holds green
  ASSERT_EQ(primaryPixel(20, 5), 0x0000FFu);
  {
    ApiLockGuard lock;
    ASSERT_EQ(CreateMaskScreen(), 0);
    ASSERT_EQ(SetMaskScreenActive(1), 0);
  }
  ASSERT_EQ(SelectDrawTarget(-4), 0);
  ASSERT_EQ(DrawLineSegment(0, 0, 30, 30, 0xFF0000), 0);
  EXPECT_EQ(primaryPixel(10, 10), 0xFF0000u);
  EXPECT_EQ(primaryPixel(20, 5), 0x0000FFu) << "a pixel of the line's rectangle the line does not touch";
  EXPECT_EQ(primaryPixel(5, 25), 0x0000FFu);
}

INSTANTIATE_TEST_SUITE_P(Software, MaskOnSoftwareFront, ::testing::Values(kSoftware));

INSTANTIATE_TEST_SUITE_P(Models, MaskScreen, ::testing::Values(kHardware2D, kSoftware, kDevice),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return p.param == kSoftware ? "Software" : p.param == kDevice ? "Device" : "Hardware";
                         });
INSTANTIATE_TEST_SUITE_P(Device, MaskOnDevice, ::testing::Values(kDevice));

}  // namespace
}  // namespace engine_test

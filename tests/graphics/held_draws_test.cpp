// Held draws: a run of graphic draws with only draw-state changes between them is applied later, band by band. The
// screen must come out exactly as when every draw is applied at once (a flushing call after each), in both screen
// models and both pixel formats (on the hardware model with the tiles held as display surfaces, whose plain draws are
// copies between surfaces made at once, and as memory images), over every blend mode next to each other, clipped at
// the target's edges, from sources with a colour key and with alpha, mirrored, stretched and repeated, with a flush
// in the middle of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/api_lock.h"
#include "engine/core/public_api.h"
#include "engine/graphics/memimg.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/softrender/draw_repeat.h"
#include "tests/engine_start/engine_fixture.h"
#include "tests/images/image_writers.h"
#include "tests/support/context_mode.h"

namespace held_draws_test {

using testimg::Bytes;

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A w x h PNG whose pixel (x, y) is f(x, y) as 0xAARRGGBB (alpha written only with `alpha`).
Bytes Png(int w, int h, bool alpha, const std::function<std::uint32_t(int, int)>& f) {
  testimg::PngShape s{w, h, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, 8, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = f(x, y);
      for (int shift : {16, 8, 0}) s.rows.push_back(static_cast<std::uint8_t>(c >> shift));
      if (alpha) s.rows.push_back(static_cast<std::uint8_t>(c >> 24));
    }
  return testimg::WritePng(s);
}

struct Model {
  bool software;  // the software screen model (else draws lock the target surface)
  int bits;
  bool memoryImages = false;  // the graphics asked for in system memory: memory images (else display surfaces)
};

class HeldDraws : public engine_test::HeadlessEngine, public ::testing::WithParamInterface<Model> {
 protected:
  void SetUp() override {
    contextMode_.Set();
    HeadlessEngine::SetUp();
    platform::headless::SetDesktop(1920, 1080, GetParam().bits);  // the windowed screen takes the desktop's depth
    if (GetParam().software) {
      ASSERT_EQ(SetUseTextureGraphics(0), 0);
      ASSERT_EQ(SelectScreenMode(640, 480, GetParam().bits, 60), 0);  // the software draw image's depth
    }
    ASSERT_EQ(StartEngine(), 0);
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    ASSERT_EQ(GetScreenBits(), GetParam().bits);
    ASSERT_EQ(IsSoftwareScreenModel(), GetParam().software ? 1 : 0);
    // Colours near the channel tops and with odd lowest bits, so that saturation and the guard bits show.
    WriteFile("bg.png", Png(640, 480, false, [](int x, int y) {
                return static_cast<std::uint32_t>(((x * 7 + y) & 0xFF) << 16 | ((x + y * 3) & 0xFF) << 8 |
                                                  ((x * y + 0x31) & 0xFF));
              }));
    WriteFile("keyed.png", Png(24, 16, false, [](int x, int y) {
                if ((x + 2 * y) % 7 == 0) return 0xFF00FFu;  // the transparent colour
                const std::uint32_t c[] = {0xFFFFFF, 0x010101, 0xFE0102, 0x80C040, 0x3A0FE1, 0x00FF80, 0xC3C3C3};
                return c[(x * 5 + y) % 7];
              }));
    WriteFile("alpha.png", Png(20, 12, true, [](int x, int y) {
                const std::uint32_t a[] = {0, 255, 128, 1, 254, 77};
                return a[(x + y) % 6] << 24 | static_cast<std::uint32_t>((x * 13) & 0xFF) << 16 |
                       static_cast<std::uint32_t>((y * 29 + 7) & 0xFF) << 8 | 0xF1u;
              }));
    ASSERT_EQ(SetTransparentColor(255, 0, 255), 0);
    if (GetParam().memoryImages) {
      ASSERT_EQ(SetUseVideoMemoryFlag(0), 0);
    }
    bg_ = LoadGraphicFile("bg.png");
    keyed_ = LoadGraphicFile("keyed.png");
    alpha_ = LoadGraphicFile("alpha.png");
    ASSERT_GE(bg_, 0);
    ASSERT_GE(keyed_, 0);
    ASSERT_GE(alpha_, 0);
  }

  // The whole screen, read after a call that applies any held draws.
  std::vector<std::uint8_t> Screen() {
    int w = 0, h = 0;
    EXPECT_EQ(QueryScreenSize(&w, &h), 0);
    EXPECT_EQ(g_ApiPendingWork, nullptr);
    const int bytes = GetParam().bits / 8;
    const std::uint8_t* pixels;
    int pitch;
    if (GetParam().software) {
      EXPECT_EQ(MemImgBytesPerPixel(DrawScreenMemImg), bytes);
      pixels = DrawScreenMemImg->Image;
      pitch = DrawScreenMemImg->Pitch;
    } else {
      pixels = GetBackSurface()->Pixels();
      pitch = GetBackSurface()->Pitch();
    }
    std::vector<std::uint8_t> out;
    for (int y = 0; y < h; ++y) out.insert(out.end(), pixels + y * pitch, pixels + y * pitch + w * bytes);
    return out;
  }

  int bg_ = -1, keyed_ = -1, alpha_ = -1;
  test_support::ContextModePin contextMode_;
};

// One step of the frame: the draw state, then a draw.
struct Step {
  int mode, param, r, g, b;
  std::function<int(int bg, int keyed, int alpha)> draw;
};

const std::vector<Step>& Frame() {
  static const std::vector<Step> steps = {
      {0, 0, 255, 255, 255, [](int bg, int, int) { return DrawGraphAt(0, 0, bg, 0); }},
      // Clipped at the top-left corner, then the same part four times in a row (one pass where it can).
      {2, 40, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(-5, -3, 2, 1, 20, 14, k, 1, 0); }},
      {2, 40, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(-5, -3, 2, 1, 20, 14, k, 1, 0); }},
      {2, 40, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(-5, -3, 2, 1, 20, 14, k, 1, 0); }},
      {2, 40, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(-5, -3, 2, 1, 20, 14, k, 1, 0); }},
      {1, 128, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(625, 5, 1, 0, 22, 16, k, 1, 1); }},
      {3, 200, 255, 255, 255, [](int, int, int a) { return DrawGraphAt(4, 472, a, 1); }},
      {4, 255, 255, 255, 255, [](int, int k, int) { return DrawGraphStretched(-10, 420, 50, 500, k, 1); }},
      {2, 255, 255, 255, 255, [](int, int, int a) { return DrawGraphMirrored(8, 2, a, 1); }},
      {1, 90, 200, 120, 255, [](int, int k, int) { return DrawGraphStretched(40, 30, 2, 10, k, 1); }},
      {0, 0, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(10, 6, 0, 0, 24, 16, k, 1, 0); }},
      {2, 255, 255, 255, 255, [](int, int k, int) { return DrawGraphAt(12, 8, k, 1); }},
      {2, 255, 255, 255, 255, [](int, int k, int) { return DrawGraphAt(12, 8, k, 1); }},
      {2, 70, 180, 255, 60, [](int, int, int a) { return DrawGraphPart(3, 4, 0, 0, 20, 12, a, 0, 1); }},
      {2, 70, 180, 255, 60, [](int, int, int a) { return DrawGraphPart(3, 4, 0, 0, 20, 12, a, 0, 1); }},
      {1, 200, 255, 255, 255, [](int, int, int a) { return DrawGraphStretched(630, 470, 646, 488, a, 0); }},
      {3, 255, 255, 255, 255, [](int, int k, int) { return DrawGraphStretched(20, 5, 44, 8, k, 1); }},
      {2, 9, 255, 255, 255, [](int, int k, int) { return DrawGraphAt(600, 462, k, 0); }},
      {4, 128, 255, 90, 255, [](int, int, int a) { return DrawGraphMirrored(14, 9, a, 1); }},
      {1, 255, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(30, 2, 3, 3, 10, 10, k, 1, 1); }},
      // Adds of the same few transfers taking turns (overlapping, mirrored, keyed and with alpha, at the bottom
      // edge), saturating: applied merged where the last of each stands.
      {2, 200, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(100, 50, 0, 0, 24, 16, k, 1, 0); }},
      {2, 200, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(104, 53, 0, 0, 24, 16, k, 1, 1); }},
      {2, 200, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(100, 50, 0, 0, 24, 16, k, 1, 0); }},
      {2, 90, 255, 160, 255, [](int, int, int a) { return DrawGraphAt(102, 51, a, 1); }},
      {2, 200, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(100, 50, 0, 0, 24, 16, k, 1, 0); }},
      {2, 200, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(104, 53, 0, 0, 24, 16, k, 1, 1); }},
      {2, 90, 255, 160, 255, [](int, int, int a) { return DrawGraphAt(102, 51, a, 1); }},
      {2, 200, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(100, 50, 0, 0, 24, 16, k, 1, 0); }},
      {2, 120, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(300, 470, 0, 0, 24, 16, k, 1, 0); }},
      {2, 120, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(305, 468, 0, 0, 24, 16, k, 1, 1); }},
      {2, 120, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(300, 470, 0, 0, 24, 16, k, 1, 0); }},
      {2, 120, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(305, 468, 0, 0, 24, 16, k, 1, 1); }},
      {1, 100, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(302, 466, 0, 0, 24, 16, k, 1, 0); }},
      {2, 120, 255, 255, 255, [](int, int k, int) { return DrawGraphPart(300, 470, 0, 0, 24, 16, k, 1, 0); }},
  };
  return steps;
}

// Draws the frame; after each draw in `flushAfter` (every draw with `all`) a call that applies held draws.
void DrawFrame(int bg, int keyed, int alpha, bool all, std::vector<int> flushAfter = {}) {
  const std::vector<Step>& steps = Frame();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    ASSERT_EQ(SetBlendMode(s.mode, s.param), 0);
    ASSERT_EQ(SetBrightnessRGB(s.r, s.g, s.b), 0);
    ASSERT_EQ(s.draw(bg, keyed, alpha), 0) << "step " << i;
    if (all || std::find(flushAfter.begin(), flushAfter.end(), static_cast<int>(i)) != flushAfter.end()) {
      int w = 0, h = 0;
      ASSERT_EQ(QueryScreenSize(&w, &h), 0);
      EXPECT_EQ(g_ApiPendingWork, nullptr);
    }
  }
  ASSERT_EQ(SetBlendMode(0, 0), 0);
  ASSERT_EQ(SetBrightnessRGB(255, 255, 255), 0);
}

TEST_P(HeldDraws, ARunGivesThePixelsOfDrawsAppliedAtOnce) {
  DrawFrame(bg_, keyed_, alpha_, true);
  const std::vector<std::uint8_t> atOnce = Screen();

  DrawFrame(bg_, keyed_, alpha_, false);
  EXPECT_NE(g_ApiPendingWork, nullptr);  // the whole frame is held
  EXPECT_EQ(Screen(), atOnce);

  DrawFrame(bg_, keyed_, alpha_, false, {3, 9});  // flushes inside a run of identical draws and between two runs
  EXPECT_EQ(Screen(), atOnce);
}

// The draw-state setters and the calls that touch no pixels keep the run open; any other call applies it first.
TEST_P(HeldDraws, OnlyDrawsAndStateCallsKeepTheRunOpen) {
  ASSERT_EQ(SetBlendMode(2, 60), 0);
  ASSERT_EQ(DrawGraphAt(100, 100, keyed_, 1), 0);
  ASSERT_NE(g_ApiPendingWork, nullptr);
  ASSERT_EQ(SetBrightnessRGB(10, 20, 30), 0);
  GetRandomUpTo(5);
  MakeColorValue(1, 2, 3);
  ASSERT_EQ(SetBlendMode(0, 0), 0);
  EXPECT_NE(g_ApiPendingWork, nullptr);
  ASSERT_EQ(SetBrightnessRGB(255, 255, 255), 0);
  ASSERT_EQ(ClearCurrentDrawScreen(), 0);
  EXPECT_EQ(g_ApiPendingWork, nullptr);
  // A draw of another kind applies the run before it draws.
  ASSERT_EQ(SetBlendMode(2, 60), 0);
  ASSERT_EQ(DrawGraphAt(100, 100, keyed_, 1), 0);
  ASSERT_NE(g_ApiPendingWork, nullptr);
  ASSERT_EQ(DrawGraphRotated(100, 100, 1.0, 0.5, keyed_, 1, 0), 0);
  EXPECT_EQ(g_ApiPendingWork, nullptr);
  // A plain draw joins the run (a copy between surfaces where the tile is held as a display surface).
  ASSERT_EQ(DrawGraphAt(100, 100, keyed_, 1), 0);
  ASSERT_EQ(SetBlendMode(0, 0), 0);
  ASSERT_EQ(DrawGraphAt(120, 100, keyed_, 1), 0);
  EXPECT_NE(g_ApiPendingWork, nullptr);
  ASSERT_EQ(ClearCurrentDrawScreen(), 0);
}

// Draws into a graphic as draw target, among them copies of the target into itself, which read what the draws before
// them left: the same pixels as each draw made at once.
TEST_P(HeldDraws, ACopyOfTheTargetIntoItselfReadsTheDrawsBeforeIt) {
  int target = -1;
  {
    ApiLockGuard lock;
    target = CreateGraph(96, 80, 0, 0, 0);
  }
  ASSERT_GE(target, 0);
  const auto frame = [&](bool all) {
    EXPECT_EQ(SelectDrawTarget(target), 0);
    EXPECT_EQ(DrawGraphPart(0, 0, 100, 100, 96, 80, bg_, 0, 0), 0);
    const std::vector<std::function<int()>> steps = {
        [&] { return SetBlendMode(2, 90); },
        [&] { return DrawGraphAt(10, 12, keyed_, 1); },
        [&] { return SetBlendMode(0, 0); },
        [&] { return DrawGraphAt(30, 25, target, 1); },  // the target onto itself, keyed
        [&] { return DrawGraphAt(14, 30, keyed_, 1); },
        [&] { return SetBlendMode(1, 140); },
        [&] { return DrawGraphAt(20, 8, alpha_, 1); },
        [&] { return SetBlendMode(0, 0); },
        [&] { return DrawGraphAt(-20, -6, target, 0); },  // and plain
        [&] { return DrawGraphAt(40, 40, keyed_, 1); },
    };
    for (const auto& step : steps) {
      EXPECT_EQ(step(), 0);
      if (all) {
        int w = 0, h = 0;
        EXPECT_EQ(QueryScreenSize(&w, &h), 0);
      }
    }
    EXPECT_EQ(SelectDrawTarget(-2), 0);
    EXPECT_EQ(DrawGraphAt(0, 0, target, 0), 0);
    EXPECT_EQ(SetBlendMode(0, 0), 0);
    return Screen();
  };
  const std::vector<std::uint8_t> atOnce = frame(true);
  EXPECT_EQ(frame(false), atOnce);
}

INSTANTIATE_TEST_SUITE_P(ModelsAndFormats, HeldDraws,
                         ::testing::Values(Model{true, 32}, Model{true, 16}, Model{false, 32}, Model{false, 16},
                                           Model{false, 32, true}, Model{false, 16, true}),
                         [](const ::testing::TestParamInfo<Model>& model) {
                           return std::string(model.param.software ? "Software" : "Locked") +
                                  std::to_string(model.param.bits) + (model.param.memoryImages ? "MemoryImages" : "");
                         });

}  // namespace held_draws_test

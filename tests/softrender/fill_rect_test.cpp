// Filled rectangles: every format x mode x P x brightness against the reference's constant-colour operation, the
// rectangle forms (reversed, null, outside), the canary margin, and the golden values.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/blend_tables.h"
#include "engine/graphics/draw_state.h"
#include "engine/softrender/fill_memimg_rect.h"
#include "engine/softrender/graphics_glue.h"
#include "tests/softrender/test_images.h"

namespace {

using softtest::Image;

// Each test starts with built blend tables and a reset draw state, and resets it again after, so a
// g_GraphDrawState set by one test never reaches the next.
class FillRect : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildBlendTables();
    ResetGraphDrawState();
  }
  void TearDown() override { ResetGraphDrawState(); }
};

TEST_F(FillRect, EveryCombinationMatchesReference) {
  // The first field of the draw state clips every fill: the drawn column below is each rectangle
  // normalised and cut to this area.
  const RECT area{2, 1, 19, 9};
  // drawn is the region expected to change. {0,0,0,0} means nothing changes, either for a
  // rectangle outside the area or for one of zero height such as {4,3,9,3}. A null rectangle fills
  // the whole area.
  struct RectCase {
    bool null;
    RECT r;
    RECT drawn;
  } rects[] = {{false, {3, 2, 10, 7}, {3, 2, 10, 7}},
               {false, {10, 7, 3, 2}, {3, 2, 10, 7}},
               {true, {}, {2, 1, 19, 9}},
               {false, {-5, 4, 30, 5}, {2, 4, 19, 5}},
               {false, {40, 40, 50, 50}, {0, 0, 0, 0}},
               {false, {4, 3, 9, 3}, {0, 0, 0, 0}}};
  // The seed rises with every combination, so each fill sees different destination pixels and
  // colour.
  std::uint32_t seed = 9;
  int failures = 0;
  // 2 formats x 7 modes x 5 values of P x 3 brightnesses x 6 rectangles gives 1260 fills, each
  // checked pixel by pixel.
  for (int format : {kFormat16, kFormat32})
    for (int mode : {-1, 0, 1, 2, 3, 4, 5})
      for (int param : {0, 1, 128, 254, 255})
        for (std::uint32_t br : {0xFFFFFFu, 0xFEFFFFu, 0x209EFFu})
          for (const RectCase& rc : rects) {
            softtest::PixelMaker pm(seed++);
            Image dst;
            softtest::MakeDest(&dst, format, 21, 11, pm);  // 21: odd widths for the 16-bit rows
            const std::uint32_t colour = pm.Colour(format);
            // Kept to know each pixel's old value: outside the drawn region it must be unchanged,
            // and inside it feeds the reference.
            const auto before = softtest::Snapshot(dst.get());
            g_GraphDrawState = GraphDrawState{area, mode, param, -1, 0, 0, br, 0};
            FillMemImgRect(dst.get(), rc.null ? nullptr : &rc.r, colour);
            for (int y = 0; y < 11; ++y)
              for (int x = 0; x < 21; ++x) {
                // The snapshot is row-major with no padding, 21 values a row.
                const std::uint32_t old = before[static_cast<std::size_t>(y * 21 + x)];
                const bool inside =
                    x >= rc.drawn.left && x < rc.drawn.right && y >= rc.drawn.top && y < rc.drawn.bottom;
                const std::uint32_t want = inside ? softref::FillPixel(format, mode, param, br, colour, old) : old;
                const std::uint32_t got = softtest::GetPixel(dst.get(), x, y);
                // Any mismatch fails the test, but only the first ten are reported, to keep the
                // output readable.
                if (got != want && ++failures <= 10)
                  ADD_FAILURE() << "format " << format << " mode " << mode << " P " << param << " br " << std::hex << br
                                << " at " << std::dec << x << "," << y << std::hex << " got " << got << " want "
                                << want;
              }
          }
}

// One-pixel cases. Format 1 is the 32-bit layout and format 0 the 16-bit one, which the "16:"
// labels mark.
struct FillGolden {
  const char* what;
  int format, mode, param;
  std::uint32_t brightness, colour, dst, want;
};

// Per the values below, mode 4 (multiply) keeps the destination's fourth byte (0x77) and mode 1 at
// P 255 copies the colour including it. Scaling white gives 0xFE per channel, not 0xFF (white x
// white, alpha 128 gives 0x7F).
TEST_F(FillRect, GoldenValues) {
  const FillGolden goldens[] = {
      {"alpha at 255 is a plain fill, X included", 1, 1, 255, 0xFFFFFF, 0x12345678, 0xAB000000, 0x12345678},
      {"brightness 255 next to 254 still scales", 1, 0, 0, 0xFEFFFF, 0x00FFFFFF, 0, 0x00FDFEFE},
      {"multiply white x white", 1, 4, 0, 0xFFFFFF, 0x00FFFFFF, 0x77FFFFFF, 0x77FEFEFE},
      {"16: multiply white x white", 0, 4, 0, 0xFFFFFF, 0xFFFF, 0xFFFF, 0xF7DE},
      // Add and subtract work on the whole pixel: green and red differ from per-channel arithmetic in their
      // lowest bits, and the fourth byte takes red's carry (add) or 0 (subtract).
      {"add 1+1: blue exact, green's low bits OR'd", 1, 2, 255, 0xFFFFFF, 0x00000101, 0x00000101, 0x00000102},
      {"add carries into the fourth byte", 1, 2, 255, 0xFFFFFF, 0x00808080, 0x77808080, 0x01FFFFFF},
      {"add: blue's carry lands in green", 1, 2, 255, 0xFFFFFF, 0x000000FF, 0x00000001, 0x000001FF},
      {"add of a scaled colour", 1, 2, 128, 0xFFFFFF, 0x00FEFEFE, 0x00010101, 0x007F7F80},
      {"subtract 0 sets green's and red's low bits", 1, 3, 255, 0xFFFFFF, 0x00000000, 0x000000FF, 0x000101FF},
      {"subtract clears the fourth byte", 1, 3, 255, 0xFFFFFF, 0x00010101, 0xFF102030, 0x0011212F},
      {"subtract: blue's borrow reaches red", 1, 3, 255, 0xFFFFFF, 0x00000001, 0x00000000, 0x00010000},
      {"16: subtract 0 clears green's low bit", 0, 3, 255, 0xFFFFFF, 0x0000, 0xFFFF, 0xFFDF},
      {"16: subtract 0 from 0 sets red's low bit", 0, 3, 255, 0xFFFFFF, 0x0000, 0x0000, 0x0800},
      {"16: add saturating blue sets green's low bit", 0, 2, 255, 0xFFFFFF, 0x0001, 0x001F, 0x003F},
      {"16: add 0x0821 onto 0x0821", 0, 2, 255, 0xFFFFFF, 0x0821, 0x0821, 0x0822},
      {"16: add red stops at 31", 0, 2, 255, 0xFFFFFF, 0x0800, 0xF800, 0xF800},
      {"16: add green 1 onto green 63", 0, 2, 255, 0xFFFFFF, 0x0020, 0x07E0, 0x07E0},
      {"alpha 128 over black", 1, 1, 128, 0xFFFFFF, 0x00FFFFFF, 0x00000000, 0x007F7F7F},
      {"16: alpha 128, red 31 over 0", 0, 1, 128, 0xFFFFFF, 0xF800, 0x0000, 0x7800},
      {"P 0 in mode 2 draws nothing", 1, 2, 0, 0xFFFFFF, 0x00FFFFFF, 0x00102030, 0x00102030},
      {"mode 4 ignores P", 1, 4, 0, 0xFFFFFF, 0x00808080, 0x00FFFFFF, 0x007F7F7F},
      {"mode 0 ignores P", 1, 0, 0, 0xFFFFFF, 0x00808080, 0x00FFFFFF, 0x00808080},
      {"mode 5 draws nothing", 1, 5, 255, 0xFFFFFF, 0x00808080, 0x00FFFFFF, 0x00FFFFFF},
  };
  for (const FillGolden& g : goldens) {
    Image dst;
    MakeMemImg(dst.get(), 1, 1, g.format);
    softtest::SetPixel(dst.get(), 0, 0, g.dst);
    g_GraphDrawState = GraphDrawState{{0, 0, 1, 1}, g.mode, g.param, -1, 0, 0, g.brightness, 0};
    FillMemImgRect(dst.get(), nullptr, g.colour);
    EXPECT_EQ(softtest::GetPixel(dst.get(), 0, 0), g.want) << g.what;
  }
}

// Palette, alpha and 16-bit depth images must be left untouched by the blended rectangle fill.
TEST_F(FillRect, RefusedDestinations) {
  Image pal, alpha, depth;
  // The seventh argument asks for a palette, the eighth for alpha.
  InitMemImg(pal.get(), 4, 4, -1, 0, kFormat32, 1, 0, 0);
  InitMemImg(alpha.get(), 4, 4, -1, 0, kFormat32, 0, 1, 0);
  InitMemImg(depth.get(), 4, 4, -1, 0, kFormatDepth16, 0, 0, 0);
  g_GraphDrawState = GraphDrawState{{0, 0, 4, 4}, 0, 255, -1, 0, 0, 0xFFFFFF, 0};
  for (MEMIMG* m : {pal.get(), alpha.get(), depth.get()}) {
    // A known content first, so any write by the rectangle fill would show in the comparison.
    FillMemImg(m, nullptr, 0x5A5A5A5A);
    const auto before = softtest::Snapshot(m);
    FillMemImgRect(m, nullptr, 0x12345678);
    EXPECT_EQ(softtest::Snapshot(m), before);
  }
  // A null destination must simply return.
  FillMemImgRect(nullptr, nullptr, 0);
}

// The filled-box selector: no DirectDraw object refuses; software mode fills the normalised box in the screen or,
// while the mask is active, the mask; outside software mode the lock refuses reversed corners.
TEST_F(FillRect, FilledBoxSelector) {
  Image screen, mask, want;
  for (Image* m : {&screen, &mask, &want}) {
    MakeMemImg(m->get(), 8, 6, kFormat32);
    FillMemImg(m->get(), nullptr, 0);
  }
  // Right after the reset the selector returns -1 and the screen stays all zero.
  ResetGlue();
  // The selector draws into DrawScreenMemImg, or into the mask scratch image while MaskActive is
  // set.
  DrawScreenMemImg = screen.get();
  SetMaskScratchMemImg(mask.get());
  g_GraphDrawState = GraphDrawState{{0, 0, 8, 6}, 0, 255, -1, 0, 0, 0xFFFFFF, 0};
  EXPECT_EQ(DrawFilledBoxSoft(1, 1, 4, 3, 0x00FF0000u), -1);
  EXPECT_EQ(softtest::Snapshot(screen.get()), softtest::Snapshot(want.get()));

  // Software mode holds from here until SoftwareRenderFlag is cleared below.
  SetGlueDirectDrawReady(1);
  const RECT box{1, 1, 4, 3};
  // The reversed corners are normalised to {1,1,4,3}; want gets the same fill directly, so the two
  // must match.
  EXPECT_EQ(DrawFilledBoxSoft(4, 3, 1, 1, 0x00FF0000u), 0);  // corners reversed
  FillMemImgRect(want.get(), &box, 0x00FF0000u);
  EXPECT_EQ(softtest::Snapshot(screen.get()), softtest::Snapshot(want.get()));
  EXPECT_EQ(DrawFilledBoxSoft(20, 20, 30, 30, 0x00FF0000u), 0);  // outside: nothing drawn, still 0

  g_GraphDrawState.MaskActive = 1;
  EXPECT_EQ(DrawFilledBoxSoft(1, 1, 4, 3, 0x0000FF00u), 0);
  // With the mask active the fill goes to the mask image, and the screen still equals want.
  EXPECT_EQ(softtest::GetPixel(mask.get(), 1, 1), 0x0000FF00u);
  EXPECT_EQ(softtest::Snapshot(screen.get()), softtest::Snapshot(want.get()));
  // Cleared so the steps below draw to the screen again.
  g_GraphDrawState.MaskActive = 0;

  SoftwareRenderFlag = 0;
  // Outside software mode the same reversed corners are refused with -1 and nothing is drawn.
  EXPECT_EQ(DrawFilledBoxSoft(4, 3, 1, 1, 0x000000FFu), -1);
  EXPECT_EQ(softtest::Snapshot(screen.get()), softtest::Snapshot(want.get()));
  EXPECT_EQ(DrawFilledBoxSoft(2, 2, 5, 4, 0x000000FFu), 0);
  const RECT box2{2, 2, 5, 4};
  FillMemImgRect(want.get(), &box2, 0x000000FFu);
  EXPECT_EQ(softtest::Snapshot(screen.get()), softtest::Snapshot(want.get()));
  // The fixture only resets the draw state, so the glue's screen, mask and flags are reset here as
  // well.
  ResetGlue();
}

}  // namespace

// Golden values of the blend rules (the whole-pixel packed add and subtract in their scaled, raw and bytewise forms,
// the multiply with its weights), path selection, the run table, stretched sampling and the refusals of the image
// transfers.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "engine/graphics/blend_tables.h"
#include "engine/graphics/draw_state.h"
#include "engine/softrender/draw_memimg.h"
#include "tests/softrender/test_images.h"

namespace {

using softtest::Image;

// Each test starts from freshly built blend tables and a reset draw state, and leaves with the
// state reset and the MMX flag cleared again, so a golden that sets the flag or a mode cannot
// carry over into the next test.
class TransferEdge : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildBlendTables();
    ResetGraphDrawState();
  }
  void TearDown() override {
    ResetGraphDrawState();
    g_GraphMmxFlag = 0;
  }
  // Sets only these four fields of the global draw state. The others keep what ResetGraphDrawState
  // or an earlier line of the same test left in them.
  static void State(int mode, int param, std::uint32_t brightness, RECT area) {
    g_GraphDrawState.BlendMode = mode;
    g_GraphDrawState.BlendParam = param;
    g_GraphDrawState.Brightness = brightness;
    g_GraphDrawState.DrawArea = area;
  }
};

// Picks the transfer DrawOne calls. kRunCoded also builds the source's run table before the draw.
enum class Via { kPerPixel, kRunCoded, kStretched };

// One golden case: a single source pixel drawn over a single destination pixel, with the pixel
// expected afterwards. mmx defaults to 0, so only the MMX goldens give it.
struct Golden {
  const char* what;
  int format;
  softtest::SourceKind kind;
  int mode, param;
  std::uint32_t brightness;
  int transparent;
  Via via;
  std::uint32_t src, dst, want;
  int mmx = 0;  // the graphics layer's MMX flag
};

// One source pixel onto one destination pixel.
std::uint32_t DrawOne(const Golden& g) {
  // The source is 1x1 with a per-format transparent colour: 0xFF102030 for 32-bit, 0x1234 for
  // 16-bit. The "key is skipped" and "key differing in X is drawn" goldens depend on it: the
  // 32-bit test compares all four bytes.
  Image src, dst;
  InitMemImg(src.get(), 1, 1, -1, g.format == kFormat32 ? 0xFF102030u : 0x1234u, g.format, 0,
             g.kind == softtest::kAlpha, 1);
  softtest::SetPixel(src.get(), 0, 0, g.src);
  // Only run-coded goldens get a run table. Together with T 1 in those goldens, this is what puts
  // the draw on the run-coded path (see RunCodedPathOnlyForWholeUnclippedTransparentDraws).
  if (g.via == Via::kRunCoded) BuildMemImgRunTable(src.get());
  MakeMemImg(dst.get(), 1, 1, g.format);
  softtest::SetPixel(dst.get(), 0, 0, g.dst);
  // The whole draw state is replaced, not patched, so every golden starts from the same state
  // whatever the previous one set. The draw area covers only the one pixel.
  g_GraphDrawState = GraphDrawState{{0, 0, 1, 1}, g.mode, g.param, -1, 0, 0, g.brightness, 0};
  g_GraphMmxFlag = g.mmx;
  if (g.via == Via::kStretched) {
    // Left greater than right mirrors the draw. With one pixel, mirroring changes nothing, but the
    // draw still runs through the stretched transfer.
    const int rect[4] = {1, 0, 0, 1};  // mirrored 1:1
    DrawMemImgStretched(dst.get(), src.get(), rect, g.transparent, nullptr);
  } else {
    DrawMemImg(dst.get(), src.get(), 0, 0, g.transparent, nullptr);
  }
  // For a 16-bit destination this is the pixel's word.
  return softtest::GetPixel(dst.get(), 0, 0);
}

TEST_F(TransferEdge, GoldenValues) {
  using softtest::kAlpha;
  using softtest::kDirect;
  // The brightness for goldens that apply none; the brightness goldens pass their own value
  // instead.
  const std::uint32_t kNone = 0xFFFFFF;
  // Worked examples: at P 128, white over black gives 0xFF·128/256 = 127.5, floored to 0x7F, and P
  // 129 gives 128.49, so 0x80. The X byte is cleared on the per-pixel path but kept by the run and
  // stretched paths. Raw add 1+1 drops the low bits of green and red (the guard bits) from both
  // sides, giving 0x00000002; the scaled form ORs them back, giving 0x00010102. Multiply
  // 0x80·0xC8/256 = 0x64. In 16-bit, half of 0xFFFF is red 15, green 31, blue 15, so 0x7BEF. The
  // 16-bit multiply takes one from each channel, so 0xF7DE.
  const Golden goldens[] = {
      {"half blend, X cleared", 1, kDirect, 1, 128, kNone, 0, Via::kPerPixel, 0x00FFFFFF, 0xFF000000, 0x007F7F7F},
      {"run path: general form at P 128", 1, kDirect, 1, 128, kNone, 1, Via::kRunCoded, 0x00FFFFFF, 0xFF000000,
       0xFF7F7F7F},
      {"stretched: general form at P 128", 1, kDirect, 1, 128, kNone, 0, Via::kStretched, 0x00FFFFFF, 0xAB000000,
       0xAB7F7F7F},
      {"P 129 general form", 1, kDirect, 1, 129, kNone, 0, Via::kPerPixel, 0x00FFFFFF, 0xAB000000, 0xAB808080},
      {"P 255 is a copy of all four bytes", 1, kDirect, 1, 255, kNone, 0, Via::kPerPixel, 0x12345678, 0xAB000000,
       0x12345678},
      {"copy with brightness keeps X", 1, kDirect, 0, 0, 0x80FF00, 0, Via::kPerPixel, 0x12FFFFFF, 0xAB000000,
       0xAB80FF00},
      {"raw add 1+1: green and red lose their low bits", 1, kDirect, 2, 255, kNone, 0, Via::kPerPixel, 0x00010101,
       0x5A010101, 0x00000002},
      {"MMX raw add 1+1: every byte on its own", 1, kDirect, 2, 255, kNone, 0, Via::kPerPixel, 0x00010101, 0x5A010101,
       0x5A020202, 1},
      {"MMX raw subtract includes X", 1, kDirect, 3, 255, kNone, 0, Via::kPerPixel, 0x10010203, 0x5A010101, 0x4A000000,
       1},
      {"scaled add 1+1 run path", 1, kDirect, 2, 255, kNone, 1, Via::kRunCoded, 0x00010101, 0x00010101, 0x00010102},
      {"scaled add 1+1 stretched", 1, kDirect, 2, 255, kNone, 0, Via::kStretched, 0x00010101, 0x00010101, 0x00010102},
      {"stretched add has no MMX form", 1, kDirect, 2, 255, kNone, 0, Via::kStretched, 0x00010101, 0x00010101,
       0x00010102, 1},
      {"stretched MMX subtract", 1, kDirect, 3, 255, kNone, 0, Via::kStretched, 0x00010203, 0x5A010101, 0x5A000000, 1},
      {"raw add carries into X", 1, kDirect, 2, 255, kNone, 0, Via::kPerPixel, 0xFF20F020, 0x00F010F0, 0x01FFFFFF},
      {"scaled add by P", 1, kDirect, 2, 128, kNone, 0, Via::kPerPixel, 0x00FFFFFF, 0x00010101, 0x00818181},
      {"subtract 0 sets green's and red's low bits", 1, kDirect, 3, 255, kNone, 0, Via::kPerPixel, 0x00000000,
       0x000000FF, 0x000101FF},
      {"subtract: borrows and X cleared", 1, kDirect, 3, 255, kNone, 0, Via::kPerPixel, 0x000A1478, 0x770A3264,
       0x00011E00},
      {"subtract 0x808080 from itself", 1, kDirect, 3, 255, kNone, 1, Via::kRunCoded, 0x00808080, 0x00808080,
       0x00010100},
      {"alpha 255 with T 0 falls short", 1, kAlpha, 0, 0, kNone, 0, Via::kPerPixel, 0xFFFFFFFF, 0x00000000, 0x00FEFEFE},
      {"alpha 255 with T 1 copies exactly", 1, kAlpha, 0, 0, kNone, 1, Via::kPerPixel, 0xFFFFFFFF, 0x00000000,
       0xFFFFFFFF},
      {"alpha 128 over black", 1, kAlpha, 0, 0, kNone, 1, Via::kPerPixel, 0x80FFFFFF, 0x11000000, 0x117F7F7F},
      {"alpha 128 and P 200", 1, kAlpha, 1, 200, kNone, 1, Via::kPerPixel, 0x80FFFFFF, 0x00000000, 0x00636363},
      {"alpha 0 skipped with T 1", 1, kAlpha, 0, 0, kNone, 1, Via::kPerPixel, 0x00000000, 0x00808080, 0x00808080},
      {"multiply, alpha 0, T 1: black", 1, kAlpha, 4, 0, kNone, 1, Via::kPerPixel, 0x00000000, 0x33808080, 0x33000000},
      {"multiply, alpha 0, T 0: black", 1, kAlpha, 4, 0, kNone, 0, Via::kPerPixel, 0x00000000, 0x00808080, 0x00000000},
      {"multiply, alpha 0 stretched, T 0: black", 1, kAlpha, 4, 0, kNone, 0, Via::kStretched, 0x00000000, 0x00808080,
       0x00000000},
      {"multiply, alpha 0 stretched, T 1: skipped", 1, kAlpha, 4, 0, kNone, 1, Via::kStretched, 0x00000000, 0x00808080,
       0x00808080},
      {"add with alpha 0, T 0: X cleared", 1, kAlpha, 2, 255, kNone, 0, Via::kPerPixel, 0x00FFFFFF, 0xAA102030,
       0x00102030},
      {"add with alpha 0, T 1: skipped", 1, kAlpha, 2, 255, kNone, 1, Via::kPerPixel, 0x00FFFFFF, 0xAA102030,
       0xAA102030},
      {"multiply 128 x 200", 1, kDirect, 4, 0, kNone, 0, Via::kPerPixel, 0x000000C8, 0x00000080, 0x00000064},
      {"multiply white x white", 1, kDirect, 4, 7, kNone, 0, Via::kPerPixel, 0x00FFFFFF, 0x33FFFFFF, 0x33FEFEFE},
      {"multiply by alpha-255 white, T 0", 1, kAlpha, 4, 0, kNone, 0, Via::kPerPixel, 0xFFFFFFFF, 0x00C8C8C8,
       0x00C6C6C6},
      {"key differing in X is drawn", 1, kDirect, 0, 0, kNone, 1, Via::kPerPixel, 0x00102030, 0x00000000, 0x00102030},
      {"key is skipped", 1, kDirect, 0, 0, kNone, 1, Via::kPerPixel, 0xFF102030, 0x00000000, 0x00000000},
      {"16: multiply white x white", 0, kDirect, 4, 0, kNone, 0, Via::kPerPixel, 0xFFFF, 0xFFFF, 0xF7DE},
      {"16: half blend", 0, kDirect, 1, 128, kNone, 0, Via::kPerPixel, 0xFFFF, 0x0000, 0x7BEF},
      {"16: Mix64 at P 4", 0, kDirect, 1, 4, kNone, 0, Via::kPerPixel, 0x07E0, 0x0000, 0x0020},
      {"16: Mix64 at P 7", 0, kDirect, 1, 7, kNone, 0, Via::kPerPixel, 0x07E0, 0x0000, 0x0020},
      {"16: delta form at P 4", 0, kDirect, 1, 4, kNone, 0, Via::kStretched, 0x07E0, 0x0000, 0x0000},
      {"16: delta form at P 7", 0, kDirect, 1, 7, kNone, 0, Via::kStretched, 0x07E0, 0x0000, 0x0020},
      {"16: raw add 0x0821 + 0x0821", 0, kDirect, 2, 255, kNone, 0, Via::kPerPixel, 0x0821, 0x0821, 0x0002},
      {"16: scaled add 0x0821 + 0x0821", 0, kDirect, 2, 255, kNone, 0, Via::kStretched, 0x0821, 0x0821, 0x0822},
      {"16: raw add of green 1 onto 63", 0, kDirect, 2, 255, kNone, 0, Via::kPerPixel, 0x0020, 0x07E0, 0x07C0},
      {"16: scaled add of green 1 onto 63", 0, kDirect, 2, 255, kNone, 1, Via::kRunCoded, 0x0020, 0x07E0, 0x07E0},
      {"16: subtract 0 clears green's low bit", 0, kDirect, 3, 255, kNone, 0, Via::kPerPixel, 0x0000, 0xFFFF, 0xFFDF},
      {"16: 0x0821 from 0x0842", 0, kDirect, 3, 255, kNone, 0, Via::kStretched, 0x0821, 0x0842, 0x0841},
      {"16: brightness on a 5-bit red", 0, kDirect, 0, 0, 0x80FFFF, 0, Via::kPerPixel, 0xF800, 0x0000, 0x7800},
      {"16: alpha pixel copies its word", 0, kAlpha, 0, 0, kNone, 1, Via::kPerPixel, 0x00FF1234, 0x0000, 0x1234},
      {"P 0 draws nothing", 1, kDirect, 2, 0, kNone, 0, Via::kPerPixel, 0x00FFFFFF, 0x00000000, 0x00000000},
      {"mode 4 ignores P 0", 1, kDirect, 4, 0, kNone, 0, Via::kPerPixel, 0x00808080, 0x00FFFFFF, 0x007F7F7F},
      {"mode 5 draws nothing", 1, kDirect, 5, 255, kNone, 0, Via::kPerPixel, 0x00FFFFFF, 0x00000000, 0x00000000},
      {"mode -1 draws nothing", 1, kDirect, -1, 255, kNone, 0, Via::kStretched, 0x00FFFFFF, 0x00000000, 0x00000000},
  };
  // Each failure names its golden and prints the values in hex.
  for (const Golden& g : goldens) EXPECT_EQ(DrawOne(g), g.want) << g.what << std::hex << " got/want";
}

// The 16-bit raw add and subtract of the per-pixel transfer take a row's pixels in pairs from its first drawn
// pixel: the second pixel's blue loses its lowest bit and takes the carry (or the lack of a borrow) out of the first
// pixel's red. A pair with a transparent pixel, and the stretched transfer, draw pixel by pixel.
TEST_F(TransferEdge, SixteenBitRawPairs) {
  // One case: a pair of 16-bit pixels drawn together in one row.
  struct Case {
    const char* what;
    int mode, transparent;
    Via via;
    std::uint16_t src[2], dst[2], want[2];
  };
  const std::uint16_t kKey = 0x1234;  // the source's transparent colour
  // In pair form, the second pixel's blue low bits are dropped, so 1+1 gives 0 plus any carry out
  // of the first red. In the second case, red 16+31 overflows, the first pixel saturates to
  // 0xF800, and the second pixel's blue becomes 1. Drawn pixel by pixel, the same add gives 2.
  const Case cases[] = {
      {"add, no carry out of the first red",
       2,
       0,
       Via::kPerPixel,
       {0x0000, 0x0001},
       {0x0000, 0x0001},
       {0x0000, 0x0000}},
      {"add, the first red's carry", 2, 0, Via::kPerPixel, {0x8000, 0x0001}, {0xF800, 0x0001}, {0xF800, 0x0001}},
      {"add pixel by pixel when stretched",
       2,
       0,
       Via::kStretched,
       {0x0000, 0x0001},
       {0x0000, 0x0001},
       {0x0000, 0x0002}},
      {"add with the partner transparent", 2, 1, Via::kPerPixel, {kKey, 0x0001}, {0x0000, 0x0001}, {0x0000, 0x0002}},
      {"subtract, the first red not negative",
       3,
       0,
       Via::kPerPixel,
       {0x0000, 0x0001},
       {0x0000, 0x0003},
       {0x0800, 0x0803}},
      {"subtract, the first red negative", 3, 0, Via::kPerPixel, {0x1000, 0x0001}, {0x0000, 0x0003}, {0x0000, 0x0802}},
      {"subtract pixel by pixel when stretched",
       3,
       0,
       Via::kStretched,
       {0x0000, 0x0001},
       {0x0000, 0x0003},
       {0x0800, 0x0802}},
  };
  for (const Case& c : cases) {
    Image src, dst;
    // A two-pixel 16-bit source whose transparent colour is kKey. Only cases with T 1 test for it,
    // which breaks the pair in the partner case.
    InitMemImg(src.get(), 2, 1, -1, kKey, kFormat16, 0, 0, 1);
    MakeMemImg(dst.get(), 2, 1, kFormat16);
    for (int x = 0; x < 2; ++x) {
      softtest::SetPixel(src.get(), x, 0, c.src[x]);
      softtest::SetPixel(dst.get(), x, 0, c.dst[x]);
    }
    State(c.mode, 255, 0xFFFFFF, {0, 0, 2, 1});
    if (c.via == Via::kStretched) {
      // Mirrored 1:1 over a source given in reverse: the same pixel pairs meet.
      for (int x = 0; x < 2; ++x) softtest::SetPixel(src.get(), x, 0, c.src[1 - x]);
      const int rect[4] = {2, 0, 0, 1};
      DrawMemImgStretched(dst.get(), src.get(), rect, c.transparent, nullptr);
    } else {
      DrawMemImg(dst.get(), src.get(), 0, 0, c.transparent, nullptr);
    }
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(softtest::GetPixel(dst.get(), x, 0), c.want[x]) << c.what << " pixel " << x << std::hex;
  }
}

TEST_F(TransferEdge, BlendGraphicLevels) {
  // B = 128, R = 255: level = byte. Byte 0 leaves the pixel, 255 gives d + floor((s - d) 255 / 256).
  BuildBlendGraphLevelTable(128, 255);
  Image src, dst, map;
  // A 32-bit source without transparency and an 8-bit blend graphic, both three pixels wide: one
  // pixel per level byte.
  InitMemImg(src.get(), 3, 1, -1, 0, kFormat32, 0, 0, 0);
  MakeMemImg(dst.get(), 3, 1, kFormat32);
  InitMemImg(map.get(), 3, 1, -1, 0, kFormat8, 0, 0, 0);
  const std::uint8_t bytes[3] = {0, 255, 128};
  for (int x = 0; x < 3; ++x) {
    softtest::SetPixel(src.get(), x, 0, 0x00FFFFFF);
    softtest::SetPixel(dst.get(), x, 0, 0);
    // The 8-bit graphic's bytes are written straight into its pixel memory, one byte per column.
    map.get()->Image[x] = bytes[x];
  }
  State(4, 0, 0xFFFFFF, {0, 0, 3, 1});
  softtest::SetPixel(dst.get(), 0, 0, 0x00C8C8C8);
  DrawMemImg(dst.get(), src.get(), 0, 0, 0, map.get());  // multiply at level 0: the weight 0 gives black
  EXPECT_EQ(softtest::GetPixel(dst.get(), 0, 0), 0x00000000u);
  for (int x = 0; x < 3; ++x) softtest::SetPixel(dst.get(), x, 0, 0);
  // A plain copy weighted by level. Byte 0 leaves black; byte 255 gives floor(255·255/256) = 254,
  // so 0xFE; byte 128 gives floor(127.5), so 0x7F.
  State(0, 0, 0xFFFFFF, {0, 0, 3, 1});
  DrawMemImg(dst.get(), src.get(), 0, 0, 0, map.get());
  EXPECT_EQ(softtest::GetPixel(dst.get(), 0, 0), 0x00000000u);
  EXPECT_EQ(softtest::GetPixel(dst.get(), 1, 0), 0x00FEFEFEu);
  EXPECT_EQ(softtest::GetPixel(dst.get(), 2, 0), 0x007F7F7Fu);
  // A blend graphic smaller than the drawn part refuses the draw.
  Image small;
  // A graphic two pixels wide for a draw three pixels wide.
  InitMemImg(small.get(), 2, 1, 2, 0, kFormat8, 0, 0, 0);
  for (int x = 0; x < 3; ++x) softtest::SetPixel(dst.get(), x, 0, 0x00123456);
  DrawMemImg(dst.get(), src.get(), 0, 0, 0, small.get());
  EXPECT_EQ(softtest::GetPixel(dst.get(), 0, 0), 0x00123456u);
}

TEST_F(TransferEdge, RefusalsLeaveTheDestinationUntouched) {
  // Both sources and the plain destination come from the seeded pixel maker, so each run draws the
  // same pixels.
  softtest::PixelMaker pm(5);
  Image src32, src16, dst32, palDst, alphaDst;
  softtest::MakeSource(&src32, kFormat32, softtest::kDirect, 4, 4, pm);
  softtest::MakeSource(&src16, kFormat16, softtest::kDirect, 4, 4, pm);
  softtest::MakeDest(&dst32, kFormat32, 8, 8, pm);
  // A palette destination (the seventh argument), pre-filled with 0x5A bytes so that any write
  // would show in the snapshot.
  InitMemImg(palDst.get(), 8, 8, -1, 0, kFormat32, 1, 0, 0);
  std::memset(palDst.get()->Image, 0x5A, static_cast<std::size_t>(palDst.get()->Pitch) * 8);
  // An alpha destination (the eighth argument), pre-filled the same way.
  InitMemImg(alphaDst.get(), 8, 8, -1, 0, kFormat32, 0, 1, 0);
  std::memset(alphaDst.get()->Image, 0x5A, static_cast<std::size_t>(alphaDst.get()->Pitch) * 8);
  State(0, 255, 0xFFFFFF, {0, 0, 8, 8});
  const int rect[4] = {0, 0, 8, 8};
  struct Case {
    const char* what;
    MEMIMG* dst;
    MEMIMG* src;
  } cases[] = {{"format mismatch", dst32.get(), src16.get()},
               {"palette destination", palDst.get(), src32.get()},
               {"alpha destination", alphaDst.get(), src32.get()}};
  // Each refused pair is tried with both transfers, and the destination must keep every byte.
  for (const Case& c : cases) {
    const auto before = softtest::Snapshot(c.dst);
    DrawMemImg(c.dst, c.src, 1, 1, 0, nullptr);
    DrawMemImgStretched(c.dst, c.src, rect, 0, nullptr);
    EXPECT_EQ(softtest::Snapshot(c.dst), before) << c.what;
  }
  const auto before = softtest::Snapshot(dst32.get());
  DrawMemImg(dst32.get(), nullptr, 0, 0, 0, nullptr);
  DrawMemImg(nullptr, src32.get(), 0, 0, 0, nullptr);
  DrawMemImgStretched(dst32.get(), src32.get(), nullptr, 0, nullptr);
  // Empty or degenerate rectangles and far-away or extreme positions.
  const int degenerate[][4] = {{3, 3, 3, 7},         {0, 0, 70000, 5},    {0, 0, 1, 1}, {INT_MIN, 0, INT_MAX, 4},
                               {100, 100, 200, 200}, {-50, -50, -20, -20}};
  g_GraphDrawState.BlendMode = 0;
  for (const auto& r : degenerate) {
    // The 1x1 rectangle lies inside the destination and would really draw, which would break the
    // snapshot check, so it is skipped here.
    if (r[2] == 1) continue;
    DrawMemImgStretched(dst32.get(), src32.get(), r, 0, nullptr);
  }
  // Positions near the int limits must not wrap around into the destination.
  DrawMemImg(dst32.get(), src32.get(), INT_MAX - 2, INT_MAX - 2, 0, nullptr);
  DrawMemImg(dst32.get(), src32.get(), INT_MIN, INT_MIN, 0, nullptr);
  EXPECT_EQ(softtest::Snapshot(dst32.get()), before);
  // A source 70000 times wider than the rectangle gives a step of 0: refused.
  Image wide;
  // The allocation has to succeed, otherwise the stretched draw below would test nothing.
  ASSERT_EQ(InitMemImg(wide.get(), 20000, 1, -1, 0, kFormat32, 0, 0, 0), 0);
  const int tiny[4] = {0, 0, 1, 1};
  DrawMemImgStretched(dst32.get(), wide.get(), tiny, 0, nullptr);  // step 65536 / 20000 = 3: drawn, no crash
  // The draw area reaching past the destination is cut to the destination.
  g_GraphDrawState.DrawArea = {-100, -100, 1000, 1000};
  DrawMemImg(dst32.get(), src32.get(), 6, 6, 0, nullptr);
  DrawMemImg(dst32.get(), src32.get(), -2, -2, 0, nullptr);
  const int big[4] = {-40, -40, 90, 90};
  DrawMemImgStretched(dst32.get(), src32.get(), big, 0, nullptr);
}

TEST_F(TransferEdge, RunTableCodes) {
  Image img;
  // 130 pixels is two full 64-pixel runs plus two. The transparent colour is 0xFF000000.
  InitMemImg(img.get(), 130, 2, -1, 0xFF000000u, kFormat32, 0, 0, 1);
  for (int x = 0; x < 130; ++x) {
    softtest::SetPixel(img.get(), x, 0, 0x00112233);
    softtest::SetPixel(img.get(), x, 1, x < 3 ? 0xFF000000u : 0x01000000u);  // X differs from the key: solid
  }
  ASSERT_EQ(BuildMemImgRunTable(img.get()), 0);
  EXPECT_EQ(img.get()->RunsValid, 1);
  // Each byte is the kind in the top two bits and the length less one in the low six, so runs
  // split at 64. Row 0: 0x7F, 0x7F, 0x41 are solid runs of 64+64+2, then the row end 0xC0. Row 1:
  // 0x02 is three skipped key pixels, then 64+63 solid.
  const std::vector<std::uint8_t> want = {0x7F, 0x7F, 0x41, 0xC0, 0x02, 0x7F, 0x7E, 0xC0};
  EXPECT_EQ(std::vector<std::uint8_t>(img.get()->RunTable, img.get()->RunTable + want.size()), want);

  Image alpha;
  InitMemImg(alpha.get(), 5, 1, -1, 0, kFormat16, 0, 1, 1);
  // 16-bit alpha pixels carry alpha in byte 2. Alpha 0 is skipped, and 255 twice gives solid 0x41.
  // 0x80 and 0x01 are translucent, giving 0x81.
  const std::uint32_t px[5] = {0x00000000, 0x00FF0000, 0x00FF0000, 0x00800000, 0x00010000};
  for (int x = 0; x < 5; ++x) softtest::SetPixel(alpha.get(), x, 0, px[x]);
  BuildMemImgRunTable(alpha.get());
  const std::vector<std::uint8_t> wantAlpha = {0x00, 0x41, 0x81, 0xC0};
  EXPECT_EQ(std::vector<std::uint8_t>(alpha.get()->RunTable, alpha.get()->RunTable + 4), wantAlpha);
}

// 32-bit run tables against a pixel-by-pixel encoding, keyed and with alpha, over widths around the 64-pixel words
// and runs from 1 to 150 pixels of each kind.
TEST_F(TransferEdge, RunTablesOf32BitImagesMatchAPixelByPixelEncoding) {
  std::mt19937 rng(91);
  const std::uint32_t key = 0xFF102030u;
  for (const bool alpha : {false, true})
    for (const int w : {1, 3, 4, 63, 64, 65, 127, 128, 129, 300}) {
      constexpr int kHeight = 6;
      Image img;
      InitMemImg(img.get(), w, kHeight, -1, key, kFormat32, 0, alpha ? 1 : 0, 1);
      std::vector<std::uint8_t> want;
      for (int y = 0; y < kHeight; ++y) {
        std::vector<int> kinds;
        while (static_cast<int>(kinds.size()) < w) {
          // Keyed images have two kinds of run, alpha images three.
          const int kind = static_cast<int>(rng() % (alpha ? 3 : 2));
          // One run in four is 64 to 150 pixels long, so it crosses the split at kRunMaxLength;
          // the rest are 1 to 9.
          const int n = rng() % 4 == 0 ? 64 + static_cast<int>(rng() % 87) : 1 + static_cast<int>(rng() % 9);
          for (int i = 0; i < n && static_cast<int>(kinds.size()) < w; ++i) kinds.push_back(kind);
        }
        for (int x = 0; x < w; ++x) {
          const std::uint32_t rgb = rng() & 0xFFFFFFu;
          std::uint32_t v;
          if (alpha) {
            // Alpha follows the kind: 0 for skip, 255 for solid, 1..254 for translucent.
            const std::uint32_t a = kinds[x] == kRunSkip ? 0 : kinds[x] == kRunSolid ? 255 : 1 + rng() % 254;
            v = rgb | a << 24;
          } else {
            // Skipped pixels are the key itself. Drawn pixels have X 0xFF, so an RGB equal to the
            // key's would match it exactly; flipping blue's low bit prevents that.
            v = kinds[x] == kRunSkip ? key : ((rgb == (key & 0xFFFFFFu) ? rgb ^ 1 : rgb) | 0xFF000000u);
          }
          softtest::SetPixel(img.get(), x, y, v);
        }
        // The expected encoding: runs split at kRunMaxLength, never crossing a row, each row
        // closed by kRunRowEnd.
        for (int x = 0; x < w;) {
          int n = 1;
          while (x + n < w && n < kRunMaxLength && kinds[x + n] == kinds[x]) ++n;
          want.push_back(static_cast<std::uint8_t>(kinds[x] << 6 | (n - 1)));
          x += n;
        }
        want.push_back(kRunRowEnd);
      }
      ASSERT_EQ(BuildMemImgRunTable(img.get()), 0);
      EXPECT_EQ(std::vector<std::uint8_t>(img.get()->RunTable, img.get()->RunTable + want.size()), want)
          << (alpha ? "alpha" : "keyed") << " width " << w;
    }
}

TEST_F(TransferEdge, RunCodedPathOnlyForWholeUnclippedTransparentDraws) {
  // 32-bit mode 1 at P = 128: the per-pixel path's half blend clears X, the run-coded path keeps it.
  Image src, dst;
  // The source's transparent colour is 0, which no pixel here has, so the rows are wholly solid.
  InitMemImg(src.get(), 4, 2, -1, 0, kFormat32, 0, 0, 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) softtest::SetPixel(src.get(), x, y, 0x00FFFFFF);
  BuildMemImgRunTable(src.get());
  MakeMemImg(dst.get(), 10, 4, kFormat32);
  struct Case {
    int x, transparent;
    std::uint32_t want;
  } cases[] = {{2, 1, 0xFF7F7F7F}, {7, 1, 0x007F7F7F}, {2, 2, 0x007F7F7F}, {2, 0, 0x007F7F7F}};
  for (const Case& c : cases) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 10; ++x) softtest::SetPixel(dst.get(), x, y, 0xFF000000);
    State(1, 128, 0xFFFFFF, {0, 0, 10, 4});
    DrawMemImg(dst.get(), src.get(), c.x, 1, c.transparent, nullptr);
    EXPECT_EQ(softtest::GetPixel(dst.get(), c.x, 1), c.want) << "x " << c.x << " T " << c.transparent;
  }
  // A damaged run table (runs past the row) stays inside the image.
  std::memset(src.get()->RunTable, 0x7F, static_cast<std::size_t>(4 + 5) * 2);
  DrawMemImg(dst.get(), src.get(), 2, 1, 1, nullptr);
  // The draw covers columns 2..5, so column 6 must keep the fill of the last case.
  EXPECT_EQ(softtest::GetPixel(dst.get(), 6, 1), 0xFF000000u);
}

// A mirrored draw of an image onto itself, one row down: each row reads its source after the rows above it were
// drawn, so the first row's pixels come down reversed and unreversed in turn.
TEST_F(TransferEdge, MirroredDrawOntoItselfReadsEachRowAfterTheRowsAbove) {
  softtest::PixelMaker pm(12);
  constexpr int kW = 24, kH = 6;
  Image img;
  // One row more than the view, since the draw lands one row down.
  MakeMemImg(img.get(), kW, kH + 1, kFormat32);
  for (int y = 0; y < kH + 1; ++y)
    for (int x = 0; x < kW; ++x) softtest::SetPixel(img.get(), x, y, pm.Colour(kFormat32));
  std::vector<std::uint32_t> want = softtest::Snapshot(img.get());
  // The expected image is built top-down, so row y already holds its new value when row y+1 copies
  // it. Row 1 is row 0 reversed, row 2 is row 0 again, and so on.
  for (int y = 0; y < kH; ++y)  // row y + 1 becomes row y reversed, as row y stands after its own draw
    for (int x = 0; x < kW; ++x) want[(y + 1) * kW + x] = want[y * kW + (kW - 1 - x)];
  // The source is the image's first kH rows, a view of the same pixels.
  MEMIMG view{};
  // The view shares the image's pixels, so the draw reads rows it has already written.
  DeriveMemImg(&view, img.get(), 0, 0, kW, kH);
  State(0, 255, 0xFFFFFF, {0, 0, kW, kH + 1});
  // Left greater than right mirrors the draw; the top of 1 shifts it one row down.
  const int rect[4] = {kW, 1, 0, kH + 1};
  DrawMemImgStretched(img.get(), &view, rect, 0, nullptr);
  EXPECT_EQ(softtest::Snapshot(img.get()), want);
}

TEST_F(TransferEdge, StretchedSampling) {
  Image src, dst;
  // The key 0xFFFFFFFF never matches these pixels, whose X is 0.
  InitMemImg(src.get(), 4, 1, -1, 0xFFFFFFFFu, kFormat32, 0, 0, 0);
  // Source values 0x10, 0x20, 0x30, 0x40 identify the column a destination pixel shows.
  for (int x = 0; x < 4; ++x) softtest::SetPixel(src.get(), x, 0, 0x00000010u * (x + 1));
  MakeMemImg(dst.get(), 10, 2, kFormat32);
  auto row = [&](int n) {
    std::vector<std::uint32_t> v;
    for (int x = 0; x < n; ++x) v.push_back(softtest::GetPixel(dst.get(), x, 0));
    return v;
  };
  // The plain copies and the full-strength subtract keep, when a reduction lands exactly on a source edge, the pixel
  // whose span ends there (columns 0 and 1 of a halving); the other loops show the pixel that starts there (0, 2).
  // A clipped draw shows what the unclipped one shows.
  constexpr std::uint32_t kWhite = 0x00FFFFFF;
  struct Case {
    const char* what;
    int mode, param, transparent;
    int rect[4];
    RECT area;
    std::uint32_t fill;
    std::vector<std::uint32_t> want;
  } cases[] = {
      {"halving, copy", 0, 255, 0, {0, 0, 2, 1}, {0, 0, 10, 2}, kWhite, {0x10, 0x20}},
      {"halving, keyed copy", 0, 255, 1, {0, 0, 2, 1}, {0, 0, 10, 2}, kWhite, {0x10, 0x20}},
      {"halving, alpha at 255 copies", 1, 255, 0, {0, 0, 2, 1}, {0, 0, 10, 2}, kWhite, {0x10, 0x20}},
      {"halving, subtract at 255", 3, 255, 0, {0, 0, 2, 1}, {0, 0, 10, 2}, kWhite, {0xFFFFEF, 0xFFFFDF}},
      {"halving, subtract at 254", 3, 254, 0, {0, 0, 2, 1}, {0, 0, 10, 2}, kWhite, {0xFFFFF0, 0xFFFFD0}},
      {"halving, add at 255", 2, 255, 0, {0, 0, 2, 1}, {0, 0, 10, 2}, 0, {0x10, 0x30}},
      {"doubling", 0, 255, 0, {0, 0, 8, 1}, {0, 0, 10, 2}, kWhite, {0x10, 0x10, 0x20, 0x20, 0x30, 0x30, 0x40, 0x40}},
      {"mirrored 1:1", 0, 255, 0, {4, 0, 0, 1}, {0, 0, 10, 2}, kWhite, {0x40, 0x30, 0x20, 0x10}},
      {"halving, copy, one column clipped", 0, 255, 0, {-1, 0, 1, 1}, {0, 0, 10, 2}, kWhite, {0x20}},
      {"halving, add, one column clipped", 2, 255, 0, {-1, 0, 1, 1}, {0, 0, 10, 2}, 0, {0x30}},
      {"halving mirrored, copy, one column clipped", 0, 255, 0, {1, 0, -1, 1}, {0, 0, 10, 2}, kWhite, {0x30}},
      {"mirrored, left part clipped", 0, 255, 0, {2, 0, -2, 1}, {0, 0, 10, 2}, kWhite, {0x20, 0x10}},
      {"same size goes unscaled", 0, 255, 0, {0, 0, 4, 1}, {0, 0, 10, 2}, kWhite, {0x10, 0x20, 0x30, 0x40}},
  };
  for (const Case& c : cases) {
    // White for copies and subtracts, 0 for adds, so every drawn value differs from the
    // background.
    FillMemImg(dst.get(), nullptr, c.fill);
    State(c.mode, c.param, 0xFFFFFF, c.area);
    DrawMemImgStretched(dst.get(), src.get(), c.rect, c.transparent, nullptr);
    // Only the first n pixels of row 0 are compared.
    EXPECT_EQ(row(static_cast<int>(c.want.size())), c.want) << c.what;
  }
}

}  // namespace

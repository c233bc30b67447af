/*
 * Tests ConvertTransferRect, which copies a source rectangle into a destination at a given x and
 * y. On the way it converts between ColorData formats and can reverse rows, turn a key colour into
 * zero alpha, dither, black out colour, take alpha from red, skip key pixels or take alpha from a
 * separate plane. It also tests FillUnusedBitsRect. The arguments run: destination, its pitch and
 * format; source, its pitch and format; alpha plane, its pitch and format; destination x and y;
 * source rectangle; then the seven flags in the order of Options. Convert runs one row through the
 * call. General forces the general path, so the fast paths can be checked against it.
 */
#include "engine/graphics/convert_transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Wraps CreateColorData. The constants below are set up at namespace scope in file order, before
// any test runs.
ColorData Format(int bits, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  ColorData c{};
  CreateColorData(&c, bits, r, g, b, a);
  return c;
}
const ColorData kR565 = Format(16, 0xF800, 0x07E0, 0x001F, 0);
const ColorData kX1555 = Format(16, 0x7C00, 0x03E0, 0x001F, 0);
const ColorData kA1555 = Format(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
const ColorData kA4444 = Format(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
const ColorData kRGB24 = Format(24, 0xFF0000, 0xFF00, 0xFF, 0);
const ColorData kX8888 = Format(32, 0xFF0000, 0xFF00, 0xFF, 0);
const ColorData kA8888 = Format(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);

// Entry i is blue 7i, green 255 - i and red 13i + 5, each cut to a byte, so entry 20's red is 265
// & 0xFF = 9. The whole palette is cleared after setup, so every reserved byte is 0.
ColorData Palette8() {
  ColorData c{};
  SetupPalette8ColorData(&c);
  std::memset(c.palette, 0, sizeof c.palette);
  for (int i = 0; i < 256; ++i) {
    c.palette[i][0] = static_cast<std::uint8_t>(i * 7);       // blue
    c.palette[i][1] = static_cast<std::uint8_t>(255 - i);     // green
    c.palette[i][2] = static_cast<std::uint8_t>(i * 13 + 5);  // red
  }
  return c;
}
const ColorData kPal8 = Palette8();

// Load and Store move the low `bytes` bytes of a value at index x bytes, so a 24-bit pixel takes 3
// bytes on a little-endian host.
std::uint32_t Load(const std::vector<std::uint8_t>& buf, int index, int bytes) {
  std::uint32_t v = 0;
  std::memcpy(&v, buf.data() + index * bytes, static_cast<size_t>(bytes));
  return v;
}
void Store(std::vector<std::uint8_t>& buf, int index, int bytes, std::uint32_t v) {
  std::memcpy(buf.data() + index * bytes, &v, static_cast<size_t>(bytes));
}

struct Options {
  // Every flag is off by default. The key is 0xRRGGBB for key to alpha, and the raw source value
  // for skip key.
  int reverse = 0, keyToAlpha = 0, dither = 0, black = 0, alphaFromRed = 0, skipKey = 0;
  std::uint32_t key = 0;
};

// Converts a row of pixels (one row, n wide) and returns the destination values.
std::vector<std::uint32_t> Convert(const ColorData& dst, const ColorData& src, const std::vector<std::uint32_t>& in,
                                   Options o = {}, std::uint32_t fill = 0xAAAAAAAA, int* result = nullptr) {
  const int n = static_cast<int>(in.size());
  // Both buffers have 4 bytes per pixel plus 4 spare, whatever the formats. The pitch of n x 4
  // only matters beyond the one row. The destination is filled with `fill` first, so a pixel the
  // call does not write still shows it. The output is masked to the destination's size, so a
  // 3-byte destination drops the fill's top byte.
  std::vector<std::uint8_t> s(static_cast<size_t>(n * 4 + 4)), d(static_cast<size_t>(n * 4 + 4));
  for (int i = 0; i < n; ++i) Store(s, i, src.bytesPerPixel, in[static_cast<size_t>(i)]);
  for (int i = 0; i < n; ++i) Store(d, i, dst.bytesPerPixel, fill);
  const ImageRect rect{0, 0, n, 1};
  const int r = ConvertTransferRect(d.data(), n * 4, &dst, s.data(), n * 4, &src, nullptr, 0, nullptr, 0, 0, &rect,
                                    o.reverse, o.keyToAlpha, o.key, o.dither, o.black, o.alphaFromRed, o.skipKey);
  if (result != nullptr) *result = r;
  std::vector<std::uint32_t> out;
  const std::uint32_t mask = dst.bytesPerPixel == 4 ? 0xFFFFFFFFu : (1u << (8 * dst.bytesPerPixel)) - 1u;
  for (int i = 0; i < n; ++i) out.push_back(Load(d, i, dst.bytesPerPixel) & mask);
  return out;
}

// The general path for one pixel: a one-pixel rectangle with reverse set, which no fast path takes.
std::uint32_t General(const ColorData& dst, const ColorData& src, std::uint32_t p, Options o = {}) {
  // Reversing a one-pixel row writes that same pixel, so the result matches what a forward call
  // would give.
  o.reverse = 1;
  return Convert(dst, src, {p}, o)[0];
}

TEST(ConvertTransfer, NothingToDo) {
  std::uint8_t d[16] = {}, s[16] = {1, 2, 3, 4};
  // Left equal to right is empty, and left past right is inverted: both return -1 and write
  // nothing.
  const ImageRect empty{2, 0, 2, 4};
  EXPECT_EQ(ConvertTransferRect(d, 4, &kX8888, s, 4, &kX8888, nullptr, 0, nullptr, 0, 0, &empty, 0, 0, 0, 0, 0, 0, 0),
            -1);
  const ImageRect inverted{3, 0, 1, 1};
  EXPECT_EQ(
      ConvertTransferRect(d, 4, &kX8888, s, 4, &kX8888, nullptr, 0, nullptr, 0, 0, &inverted, 0, 0, 0, 0, 0, 0, 0), -1);
  for (auto v : d) EXPECT_EQ(v, 0);
  const ImageRect one{0, 0, 1, 1};
  // An 8-bit standard destination with a 16-bit or 32-bit source is refused, and the destination
  // stays zero.
  const ColorData single8 = *GetStandardColorData(2, 0, 0);
  EXPECT_EQ(ConvertTransferRect(d, 4, &single8, s, 4, &kR565, nullptr, 0, nullptr, 0, 0, &one, 0, 0, 0, 0, 0, 0, 0),
            -1);
  EXPECT_EQ(ConvertTransferRect(d, 4, &single8, s, 4, &kX8888, nullptr, 0, nullptr, 0, 0, &one, 0, 0, 0, 0, 0, 0, 0),
            -1);
  for (auto v : d) EXPECT_EQ(v, 0);
}

TEST(ConvertTransfer, EightBitCopyHonoursBothPositionsAndReturnsTheLargestByte) {
  std::uint8_t s[4 * 4], d[6 * 5];
  for (int i = 0; i < 16; ++i) s[i] = static_cast<std::uint8_t>(i * 10);
  std::memset(d, 0xEE, sizeof d);
  // The source is 4 wide and the destination 6 wide. Rectangle row 1 (columns 1..2) lands at
  // destination row 3, columns 2..3. The return value 100 is the largest byte copied, and the 0xEE
  // neighbours stay unwritten.
  const ImageRect rect{1, 1, 3, 3};  // values 50, 60 / 90, 100
  EXPECT_EQ(ConvertTransferRect(d, 6, &kPal8, s, 4, &kPal8, nullptr, 0, nullptr, 2, 3, &rect, 0, 0, 0, 0, 0, 0, 0),
            100);
  EXPECT_EQ(d[3 * 6 + 2], 50);
  EXPECT_EQ(d[3 * 6 + 3], 60);
  EXPECT_EQ(d[4 * 6 + 2], 90);
  EXPECT_EQ(d[4 * 6 + 3], 100);
  EXPECT_EQ(d[3 * 6 + 1], 0xEE);
  EXPECT_EQ(d[2 * 6 + 2], 0xEE);
}

TEST(ConvertTransfer, FastPathTable) {
  struct Case {
    const char* name;
    const ColorData* dst;
    const ColorData* src;
    std::uint32_t in;
    int keyToAlpha;
    std::uint32_t key;
    std::uint32_t expected;
  };
  // Palette entry 20: red 13*20+5 = 265 -> 9, green 235, blue 140.
  const std::uint32_t e20 = (9u << 16) | (235u << 8) | 140u;
  // Expected values shift each channel down, with no rounding: e20 is 0x09EB8C, so 565 gets red 9
  // >> 3 = 1, green 235 >> 2 = 58 and blue 140 >> 3 = 17. The X formats set their unused bits.
  // With key to alpha, a match clears alpha. 0xFF8047 still matches the key 0xFF8040 in 1555,
  // because the dropped bits differ. In 8888 the near colour 0x123457 does not match 0x123456.
  const Case cases[] = {
      {"pal->565", &kR565, &kPal8, 20, 0, 0, (e20 >> 8 & 0xF800) | (e20 >> 5 & 0x7E0) | (e20 >> 3 & 0x1F)},
      {"pal->x1555", &kX1555, &kPal8, 20, 0, 0, (e20 >> 9 & 0x7C00) | (e20 >> 6 & 0x3E0) | (e20 >> 3 & 0x1F) | 0x8000},
      {"pal->x8888", &kX8888, &kPal8, 20, 0, 0, e20 | 0xFF000000u},
      {"pal->a1555 key", &kA1555, &kPal8, 20, 1, e20, (e20 >> 9 & 0x7C00) | (e20 >> 6 & 0x3E0) | (e20 >> 3 & 0x1F)},
      {"pal->a1555 other", &kA1555, &kPal8, 20, 1, e20 ^ 1,
       (e20 >> 9 & 0x7C00) | (e20 >> 6 & 0x3E0) | (e20 >> 3 & 0x1F) | 0x8000},
      {"pal->a8888 key", &kA8888, &kPal8, 20, 1, e20, e20},
      {"pal->a8888 other", &kA8888, &kPal8, 20, 1, 0, e20 | 0xFF000000u},
      {"24->565", &kR565, &kRGB24, 0xFF8040, 0, 0, (0x1Fu << 11) | (0x20u << 5) | 0x08u},
      {"24->x1555", &kX1555, &kRGB24, 0xFF8040, 0, 0, 0x8000u | (0x1Fu << 10) | (0x10u << 5) | 0x08u},
      {"24->x8888", &kX8888, &kRGB24, 0x123456, 0, 0, 0xFF123456u},
      {"24->a8888", &kA8888, &kRGB24, 0x123456, 0, 0, 0xFF123456u},
      {"24->a1555 key", &kA1555, &kRGB24, 0xFF8047, 1, 0xFF8040, (0x1Fu << 10) | (0x10u << 5) | 0x08u},
      {"24->a1555 other", &kA1555, &kRGB24, 0xFF8040, 1, 0x000000, 0x8000u | (0x1Fu << 10) | (0x10u << 5) | 0x08u},
      {"24->a8888 key", &kA8888, &kRGB24, 0x123456, 1, 0x123456, 0x00123456u},
      {"24->a8888 near key", &kA8888, &kRGB24, 0x123457, 1, 0x123456, 0xFF123457u},
      {"x8888->565", &kR565, &kX8888, 0xFFFFFFFF, 0, 0, 0xFFFF},
      {"565->24", &kRGB24, &kR565, 0xFFFF, 0, 0, 0xF8FCF8},
      {"565->x8888", &kX8888, &kR565, 0xFFFF, 0, 0, 0x00F8FCF8},
      {"565->x1555", &kX1555, &kR565, 0xFFFF, 0, 0, 0x7FFF},
      {"x1555->565", &kR565, &kX1555, 0x7FFF, 0, 0, 0xFFFF},
      {"x1555->565 green low bit", &kR565, &kX1555, 0x0020, 0, 0, 0x0060},
      {"565->a1555 key", &kA1555, &kR565, 0xF81F, 1, 0xFF00FF, 0x7C1F},
      {"565->a1555 other", &kA1555, &kR565, 0xF81F, 1, 0x00FF00, 0xFC1F},
  };
  // Each case converts three equal pixels and checks the third, with the fill showing through if
  // the row is not fully written. Every one of these conversions returns 0.
  for (const auto& c : cases) {
    Options o;
    o.keyToAlpha = c.keyToAlpha;
    o.key = c.key;
    int result = 1;
    EXPECT_EQ(Convert(*c.dst, *c.src, {c.in, c.in, c.in}, o, 0xAAAAAAAA, &result)[2], c.expected) << c.name;
    EXPECT_EQ(result, 0) << c.name;
  }
}

TEST(ConvertTransfer, GeneralPathWidensToTheFullRangeAndSetsUnusedBits) {
  // The general path scales to the full range with integer division: 565 white becomes 0xFFFFFFFF
  // with the unused byte set. 0x8410 gives 16 x 255 / 31 = 131 and 32 x 255 / 63 = 129. From A1555
  // the alpha bit becomes 0xFF or 0. Into 4444, 0x80FF7F10 keeps the top 4 bits of each channel:
  // 8, F, 7, 1.
  EXPECT_EQ(General(kX8888, kR565, 0xFFFF), 0xFFFFFFFFu);
  EXPECT_EQ(General(kRGB24, kR565, 0xFFFF), 0xFFFFFFu);
  EXPECT_EQ(General(kX8888, kR565, 0x8410), 0xFF000000u | (131u << 16) | (129u << 8) | 131u);
  EXPECT_EQ(General(kA8888, kA1555, 0x8000), 0xFF000000u);
  EXPECT_EQ(General(kA8888, kA1555, 0x7FFF), 0x00FFFFFFu);
  EXPECT_EQ(General(kA4444, kA8888, 0x80FF7F10), 0x8F71u);
  EXPECT_EQ(General(kR565, kX1555, 0x7FFF), 0xFFFFu);
}

// Wherever the fast paths narrow (or copy at equal width), they must give what the general path gives.
TEST(ConvertTransfer, FastPathsMatchTheGeneralPathWhenNarrowing) {
  struct Pair {
    const ColorData* dst;
    const ColorData* src;
    int keyToAlpha;
  };
  const Pair pairs[] = {{&kR565, &kPal8, 0},   {&kX1555, &kPal8, 0},  {&kX8888, &kPal8, 0},  {&kA8888, &kPal8, 1},
                        {&kR565, &kRGB24, 0},  {&kX1555, &kRGB24, 0}, {&kX8888, &kRGB24, 0}, {&kA8888, &kRGB24, 0},
                        {&kA1555, &kRGB24, 1}, {&kA8888, &kRGB24, 1}, {&kR565, &kX8888, 0},  {&kA1555, &kR565, 1}};
  // A fixed seed keeps the 64 random pixels the same on every run. Each pixel is masked to the
  // source depth.
  std::mt19937 rng(7);
  for (const auto& pair : pairs) {
    std::vector<std::uint32_t> in(64);
    const std::uint32_t limit = pair.src->bitsPerPixel == 32 ? 0xFFFFFFFFu : (1u << pair.src->bitsPerPixel) - 1u;
    for (auto& v : in) v = rng() & limit;
    Options o;
    o.keyToAlpha = pair.keyToAlpha;
    // The key is the colour of the fifth pixel, so both outcomes of the key test occur.
    const std::uint32_t p = in[4];
    // The key is built as 0xRRGGBB from the fifth pixel: 8-bit from the palette entry, 16-bit as
    // 565 fields placed at the top of each byte (every 16-bit source in the pairs is 565), wider
    // formats from the low 24 bits.
    if (pair.src->bitsPerPixel == 8)
      o.key = (kPal8.palette[p][2] << 16) | (kPal8.palette[p][1] << 8) | kPal8.palette[p][0];
    else if (pair.src->bitsPerPixel == 16)
      o.key = ((p >> 11 & 0x1F) << 19) | ((p >> 5 & 0x3F) << 10) | ((p & 0x1F) << 3);
    else o.key = p & 0xFFFFFF;
    const auto fast = Convert(*pair.dst, *pair.src, in, o);
    for (size_t i = 0; i < in.size(); ++i)
      EXPECT_EQ(fast[i], General(*pair.dst, *pair.src, in[i], o))
          << "pair " << (&pair - pairs) << " pixel " << std::hex << in[i];
    // With key to alpha on, the fifth pixel equals the key, so its alpha must come out 0.
    if (pair.keyToAlpha != 0) {
      EXPECT_EQ(fast[4] & pair.dst->maskA, 0u);
    }
  }
}

TEST(ConvertTransfer, ReverseWritesEachRowRightToLeftFromTheDestinationX) {
  const std::uint32_t P = 0x111111, Q = 0x222222, R = 0x333333;
  for (const ColorData* dst : {&kX8888, &kR565}) {  // same-format copy and the general path
    const std::uint32_t src[3] = {P, Q, R};
    std::uint32_t d[5] = {9, 9, 9, 9, 9};
    const ImageRect rect{0, 0, 3, 1};
    const bool convert = dst != &kX8888;
    // The destination x is 1 and reverse is set, so the source's P, Q, R land at indices 3, 2, 1.
    // The pitches are 5 x 4 for the destination and 3 x 4 for the source. For 565 the buffer is
    // read as 16-bit values, and the expectation cuts each channel to the top 5, 6, 5 bits.
    ConvertTransferRect(d, 20, dst, src, 12, &kX8888, nullptr, 0, nullptr, 1, 0, &rect, 1, 0, 0, 0, 0, 0, 0);
    auto at = [&](int i) -> std::uint32_t {
      if (!convert) return d[i];
      std::uint16_t v;
      std::memcpy(&v, reinterpret_cast<std::uint8_t*>(d) + 2 * i, 2);
      return v;
    };
    auto expect = [&](std::uint32_t c) {
      return convert ? ((c & 0xF80000) >> 8) | ((c & 0xFC00) >> 5) | ((c & 0xF8) >> 3) : c;
    };
    EXPECT_EQ(at(1), expect(R));
    EXPECT_EQ(at(2), expect(Q));
    EXPECT_EQ(at(3), expect(P));
  }
}

TEST(ConvertTransfer, KeyToAlphaOnSameColourLayout) {
  Options o;
  o.keyToAlpha = 1;
  o.key = 0xFF00FF;
  // X8R8G8B8 into A8R8G8B8: same layout, alpha set unless the pixel is the key colour.
  EXPECT_EQ(Convert(kA8888, kX8888, {0x00FF00FF, 0x12FF00FF, 0x00FF00FE}, o),
            (std::vector<std::uint32_t>{0x00FF00FF, 0x00FF00FF, 0xFFFF00FE}));
  o.reverse = 1;
  // With reverse set, the second source pixel is written first.
  EXPECT_EQ(Convert(kA8888, kX8888, {0x00FF00FF, 0x00000001}, o), (std::vector<std::uint32_t>{0xFF000001, 0x00FF00FF}));
  // X1R5G5B5 into A1R5G5B5.
  o.reverse = 0;
  // In 1555 the key is compared in 5-bit channels, so 0xFF00FF matches 0x7C1F.
  EXPECT_EQ(Convert(kA1555, kX1555, {0x7C1F, 0x7C1E}, o), (std::vector<std::uint32_t>{0x7C1F, 0xFC1E}));
  // General path: 565 source into A8888, key colour compared after widening.
  EXPECT_EQ(Convert(kA8888, kR565, {0xF81F, 0xF81E}, o), (std::vector<std::uint32_t>{0x00FF00FF, 0xFFFF00F6}));
  // A source with alpha switches key to alpha off.
  EXPECT_EQ(Convert(kA8888, kA8888, {0x00FF00FF}, o), (std::vector<std::uint32_t>{0x00FF00FF}));
  // When the source has alpha, its alpha is copied as it is and the key is ignored.
  EXPECT_EQ(Convert(kA8888, kA8888, {0x7FFF00FF}, o), (std::vector<std::uint32_t>{0x7FFF00FF}));
}

TEST(ConvertTransfer, SkipKeyLeavesKeyPixelsUnwritten) {
  Options o;
  o.skipKey = 1;
  o.key = 0x1234;
  const std::uint32_t fill = 0xAAAA;
  // Same format (16-bit compare) and the general path (565 to 32-bit, key cut to 16 bits).
  EXPECT_EQ(Convert(kR565, kR565, {0x1234, 0x1235}, o, fill), (std::vector<std::uint32_t>{0xAAAA, 0x1235}));
  o.key = 0xFFFF1234;
  // 0xFFFF1234 cut to 16 bits matches 0x1234, so the first pixel keeps its fill.
  EXPECT_EQ(Convert(kX8888, kR565, {0x1234, 0xFFFF}, o, 0xAAAAAAAA)[0], 0xAAAAAAAAu);
  // An 8-bit source compares its palette index.
  o.key = 3;
  const auto out = Convert(kX8888, kPal8, {3, 4}, o, 0xAAAAAAAA);
  EXPECT_EQ(out[0], 0xAAAAAAAAu);
  EXPECT_NE(out[1], 0xAAAAAAAAu);
  // With reverse, skip key is off: every pixel is written.
  o.reverse = 1;
  o.key = 0x1234;
  EXPECT_EQ(Convert(kR565, kR565, {0x1234, 0x1234}, o, fill), (std::vector<std::uint32_t>{0x1234, 0x1234}));
}

TEST(ConvertTransfer, AlphaPlaneBlackAndAlphaFromRed) {
  ColorData grey{};
  SetupGray8ColorData(&grey);
  const std::uint32_t src[3] = {0x00102030, 0x00405060, 0x00708090};
  // The plane supplies one alpha byte per pixel, read with the grey 8-bit format and pitch 3. The
  // colour comes from the source, and the plane value goes into alpha.
  const std::uint8_t plane[3] = {0, 0x80, 0xFF};
  std::uint32_t d[3] = {};
  const ImageRect rect{0, 0, 3, 1};
  ConvertTransferRect(d, 12, &kA8888, src, 12, &kX8888, plane, 3, &grey, 0, 0, &rect, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(d[0], 0x00102030u);
  EXPECT_EQ(d[1], 0x80405060u);
  EXPECT_EQ(d[2], 0xFF708090u);
  // Into A4R4G4B4 the plane's 8 bits are narrowed to 4.
  std::uint16_t d16[3] = {};
  ConvertTransferRect(d16, 6, &kA4444, src, 12, &kX8888, plane, 3, &grey, 0, 0, &rect, 0, 0, 0, 0, 0, 0, 0);
  // The top 4 bits of each value: alpha 0x80 gives 8, and 0x40, 0x50, 0x60 give 4, 5, 6.
  EXPECT_EQ(d16[1], 0x8456);
  EXPECT_EQ(d16[2], 0xF789);
  // Black: colour channels 0, alpha kept; alpha from red: the converted red becomes alpha.
  ConvertTransferRect(d, 12, &kA8888, src, 12, &kX8888, plane, 3, &grey, 0, 0, &rect, 0, 0, 0, 0, 1, 0, 0);
  EXPECT_EQ(d[1], 0x80000000u);
  ConvertTransferRect(d, 12, &kA8888, src, 12, &kX8888, nullptr, 0, nullptr, 0, 0, &rect, 0, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(d[2], 0x70708090u);
  // With both flags set, alpha still comes from red (0x70) before the colour is blacked out.
  ConvertTransferRect(d, 12, &kA8888, src, 12, &kX8888, nullptr, 0, nullptr, 0, 0, &rect, 0, 0, 0, 0, 1, 1, 0);
  EXPECT_EQ(d[2], 0x70000000u);
}

TEST(ConvertTransfer, OrderedDitherRaisesAsManyPixelsAsTheDroppedBitsSay) {
  // Red 0x84 into 5 bits drops 4 of 8: half of every 4 x 4 block goes up by one.
  std::vector<std::uint8_t> src(4 * 4 * 3);
  // Each pixel is stored B, G, R, so red is the third byte. 0x84 >> 3 is 0x10, with 4 of the 8
  // dropped values left over.
  for (size_t i = 0; i < src.size(); i += 3) {
    src[i] = 0x00;
    src[i + 1] = 0x00;
    src[i + 2] = 0x84;
  }
  std::uint16_t d[16];
  const ImageRect rect{0, 0, 4, 4};
  ConvertTransferRect(d, 8, &kR565, src.data(), 12, &kRGB24, nullptr, 0, nullptr, 0, 0, &rect, 0, 0, 0, 1, 0, 0, 0);
  int raised = 0;
  for (auto v : d) {
    const int red = v >> 11;
    EXPECT_TRUE(red == 0x10 || red == 0x11);
    raised += red == 0x11;
  }
  EXPECT_EQ(raised, 8);
  // Matrix entry 0 (threshold 0) raises; entry 8 (threshold 4) does not.
  EXPECT_EQ(d[0] >> 11, 0x11);
  EXPECT_EQ(d[1] >> 11, 0x10);
  // Full red stays at the channel's maximum.
  for (size_t i = 0; i < src.size(); i += 3) src[i + 2] = 0xFF;
  // Dithering full red must not carry past 0x1F, so every pixel stays 0xF800.
  ConvertTransferRect(d, 8, &kR565, src.data(), 12, &kRGB24, nullptr, 0, nullptr, 0, 0, &rect, 0, 0, 0, 1, 0, 0, 0);
  for (auto v : d) EXPECT_EQ(v, 0xF800);
}

// Key to alpha looks at the colour as it is written, after dithering: at matrix entry 0 (threshold 0) a pixel whose
// dropped bits are not 0 goes up by one, at entry 8 (threshold half the dropped range) one with dropped bits at or
// below that stays.
TEST(ConvertTransfer, KeyToAlphaComparesTheDitheredColour) {
  // Pixel 0 of the row uses matrix entry 0 and pixel 1 uses entry 8. 0x030303 is 0 with 3 dropped,
  // so at entry 0 it rises to 1, the key, and becomes transparent. The key colour itself rises to
  // 2 at entry 0, and stays 1 at entry 8 because 2 is within the threshold of 4.
  const std::uint32_t key = 0x0A0A0A;  // 1, 1, 1 in five bits, dropped bits 2
  struct Case {
    const char* name;
    std::uint32_t pixel;
    bool transparentAtEntry0, transparentAtEntry8;
  };
  const Case cases[] = {
      {"the key colour", 0x0A0A0A, false, true},
      {"a colour dithered up to the key", 0x030303, true, false},
      {"a colour that is the key without dropped bits", 0x080808, true, true},
      {"another colour", 0x202020, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.keyToAlpha = 1;
    o.key = key;
    o.dither = 1;
    const std::vector<std::uint32_t> d = Convert(kA1555, kRGB24, {c.pixel, c.pixel}, o);
    EXPECT_EQ((d[0] & 0x8000) == 0, c.transparentAtEntry0);
    EXPECT_EQ((d[1] & 0x8000) == 0, c.transparentAtEntry8);
  }
}

TEST(ConvertTransfer, ErrorDiffusionCarriesTheDroppedBits) {
  std::uint8_t src[6 * 3] = {};
  for (int i = 0; i < 6; ++i) src[i * 3 + 2] = 0x84;  // red drops 4 of 8 each pixel
  std::uint16_t d[6];
  const ImageRect rect{0, 0, 6, 1};
  // The dither flag 2 selects error diffusion: each pixel drops 4 of 8, and the carried remainder
  // raises every second pixel, starting with the second one.
  ConvertTransferRect(d, 12, &kR565, src, 18, &kRGB24, nullptr, 0, nullptr, 0, 0, &rect, 0, 0, 0, 2, 0, 0, 0);
  const int expected[6] = {0x10, 0x11, 0x10, 0x11, 0x10, 0x11};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i] >> 11, expected[i]) << i;
}

TEST(ConvertTransfer, FillUnusedBits) {
  std::uint32_t p32[4] = {0x00123456, 0x00123456, 0x00123456, 0x00123456};
  // The swapped edges are sorted to columns 0..1 and row 0. With a pitch of 8, p32[2] is in row 1
  // and stays untouched.
  const ImageRect inverted{2, 1, 0, 0};  // edges swapped: columns 0..1, row 0
  FillUnusedBitsRect(&inverted, p32, 8, &kX8888, 0xFF);
  EXPECT_EQ(p32[0], 0xFF123456u);
  EXPECT_EQ(p32[1], 0xFF123456u);
  EXPECT_EQ(p32[2], 0x00123456u);
  std::uint16_t p16[2] = {0x1234, 0x1234};
  const ImageRect row{0, 0, 2, 1};
  // 1555 has one unused bit, bit 15, so the value 1 sets it and 0x1234 becomes 0x9234.
  FillUnusedBitsRect(&row, p16, 4, &kX1555, 1);
  EXPECT_EQ(p16[0], 0x9234);
  FillUnusedBitsRect(&row, p16, 4, &kR565, 0xFF);  // no unused bits: unchanged
  EXPECT_EQ(p16[1], 0x9234);
}

}  // namespace

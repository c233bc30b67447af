/*
 * Tests DecodeBmpImage on BMP files built in memory: Bmp lays out a file from a BmpShape, and each
 * Decoded result is checked for its size, pitch, colour format, palette and pixels. Paletted and
 * RLE sources come out as one palette index per pixel. The 16-bit, 32-bit and 1-bit depths come
 * out as 24-bit. Rows always come out top row first, whichever order the file stores them in. Bad
 * input must fail, leave the pixel pointer null and leave g_MemAlloc.blockCount where it was
 * before.
 */
#include <gtest/gtest.h>

#include <climits>

#include "tests/images/image_test_util.h"

// Fixtures name only the header fields they set (to the end of the file).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace testimg {
namespace {

// The defaults describe a 1 x 1, 24-bit, uncompressed file with a 40-byte header. The tests fill
// this with designated initialisers, which must follow declaration order, so reordering these
// fields breaks every test.
struct BmpShape {
  int bits = 24;
  int width = 1;
  int height = 1;
  std::uint32_t compression = 0;
  Bytes colours;  // 4 bytes per entry: blue, green, red, reserved
  Bytes pixels;
  std::uint32_t headerSize = 40;
  std::vector<std::uint32_t> masks;
  std::uint32_t colorsUsed = 0;
};

// Writes a 14-byte file header, then the info header, then the colour table and the pixels. Masks
// count toward the pixel offset only with a 40-byte header, where they follow it; in a longer
// header they sit inside it and the rest of that header is zero-filled. Example: 8 bits with 256
// colours and a 40-byte header gives an offset of 14 + 40 + 1024 = 1078. The image size is written
// as 0 and both resolutions as 2835.
Bytes Bmp(const BmpShape& s) {
  const std::uint32_t maskBytes = s.headerSize == 40 ? static_cast<std::uint32_t>(s.masks.size() * 4) : 0;
  const std::uint32_t offset = 14 + s.headerSize + maskBytes + static_cast<std::uint32_t>(s.colours.size());
  Writer w;
  w.Text("BM").U32(offset + static_cast<std::uint32_t>(s.pixels.size())).U16(0).U16(0).U32(offset);
  w.U32(s.headerSize).U32(static_cast<std::uint32_t>(s.width)).U32(static_cast<std::uint32_t>(s.height)).U16(1);
  w.U16(s.bits).U32(s.compression).U32(0).U32(2835).U32(2835).U32(s.colorsUsed).U32(0);
  for (auto m : s.masks) w.U32(m);
  if (s.headerSize > 40) w.Zeros(s.headerSize - 40 - s.masks.size() * 4);
  return w.Raw(s.colours).Raw(s.pixels).bytes;
}

// Entry i holds blue i, green 2i, red 3i (each cut to a byte) and 0x77 in the reserved byte, so
// tests can check that the decoder zeroes it. Example: entry 5 reads as 0x0F0A05 and entry 9 as
// 0x1B1209.
Bytes GreyColours(int count) {
  Bytes c;
  for (int i = 0; i < count; ++i) c.insert(c.end(), {std::uint8_t(i), std::uint8_t(i * 2), std::uint8_t(i * 3), 0x77});
  return c;
}

// Keeps the low 24 bits of the pixel, 0x00RRGGBB, dropping any fourth byte.
std::uint32_t Rgb(const GraphImage& image, int x, int y) { return Pixel(image, x, y) & 0xFFFFFF; }

TEST(BmpDecoder, TwentyFourBitRowsComeOutTopFirstWhateverTheStorageOrder) {
  // 3 x 2; rows padded to 12 bytes. Bottom-up storage: the bottom row first.
  const Bytes top = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
  const Bytes bottom = {11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
  Bytes up = bottom;
  up.insert(up.end(), top.begin(), top.end());
  Bytes down = top;
  down.insert(down.end(), bottom.begin(), bottom.end());
  // A positive height means bottom-up storage, so it gets the bottom row first; a negative height
  // gets the top row first. Both must decode to the same image: bytes 1, 2, 3 are B, G, R, giving
  // 0x030201. The pitch is 12 because 3 x 3 = 9 bytes round up to a multiple of 4.
  for (int heightField : {2, -2}) {
    Decoded d(DecodeBmpImage,
              Bmp({.bits = 24, .width = 3, .height = heightField, .pixels = heightField > 0 ? up : down}));
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.image.width, 3);
    EXPECT_EQ(d.image.height, 2);
    EXPECT_EQ(d.image.pitch, 12);
    EXPECT_EQ(d.image.colorData.bitsPerPixel, 24);
    EXPECT_EQ(d.image.colorData.maskR, 0xFF0000u);
    EXPECT_EQ(Rgb(d.image, 0, 0), 0x030201u);
    EXPECT_EQ(Rgb(d.image, 2, 0), 0x090807u);
    EXPECT_EQ(Rgb(d.image, 1, 1), 0x100F0Eu);
  }
}

TEST(BmpDecoder, EightBitReadsTheWholeColourTable) {
  // Colours-used says 2, yet all 256 entries are read; reserved bytes come out 0.
  Decoded d(DecodeBmpImage, Bmp({.bits = 8,
                                 .width = 2,
                                 .height = 1,
                                 .colours = GreyColours(256),
                                 .pixels = {5, 200, 0, 0},
                                 .colorsUsed = 2}));
  // The pitch is 2 index bytes rounded up to 4. Entry 200's green is 400 cut to a byte (144), and
  // its reserved byte goes from 0x77 to 0. Pixel (0,0) is index 5, which is 0x0F0A05.
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.image.colorData.bitsPerPixel, 8);
  EXPECT_EQ(d.image.colorData.unusedMask, 0xFF000000u);
  EXPECT_EQ(d.image.pitch, 4);
  EXPECT_EQ(Pixel(d.image, 1, 0), 200u);
  EXPECT_EQ(d.image.colorData.palette[200][0], 200);
  EXPECT_EQ(d.image.colorData.palette[200][1], static_cast<std::uint8_t>(400));
  EXPECT_EQ(d.image.colorData.palette[200][3], 0);
  EXPECT_EQ(GetImagePixelColor(&d.image, 0, 0), 0x0F0A05u);
}

TEST(BmpDecoder, TheWholeColourTableMustBeInTheFile) {
  // Three colours written and used; 2^bits entries are read all the same. A file that ends before them is refused;
  // one whose pixels fill the rest of the table decodes, its pixel offset deciding where the pixels start.
  struct Case {
    int bits;
    int width, height;
    bool decodes;
  };
  // The table needs 2^bits x 4 bytes. 8 bits at 2 x 1: 12 colour bytes + 4 pixel bytes < 1024,
  // refused. 4 bits at 2 x 1: 16 < 64, refused. 4 bits at 16 x 8: 12 + 64 = 76 >= 64, decodes. 8
  // bits at 16 x 64: 12 + 1024 >= 1024, decodes.
  const Case cases[] = {{8, 2, 1, false}, {4, 2, 1, false}, {4, 16, 8, true}, {8, 16, 64, true}};
  for (const auto& c : cases) {
    // The row stride is bits x width rounded up to whole bytes, then up to a multiple of 4; for
    // example 4 bits x 16 pixels gives 8 bytes.
    const int stride = ((c.bits * c.width + 7) / 8 + 3) & ~3;
    Bytes pixels(static_cast<size_t>(stride * c.height), 0);
    pixels[0] = c.bits == 4 ? 0x21 : 2;  // the bottom row's first pixels: colours 2 and 1 (8 bits: colour 2)
    Decoded d(DecodeBmpImage, Bmp({.bits = c.bits,
                                   .width = c.width,
                                   .height = c.height,
                                   .colours = GreyColours(3),
                                   .pixels = pixels,
                                   .colorsUsed = 3}));
    if (!c.decodes) {
      EXPECT_NE(d.result, 0) << c.bits << " " << c.width;
      EXPECT_EQ(d.image.pixels, nullptr);
      continue;
    }
    ASSERT_EQ(d.result, 0) << c.bits << " " << c.width;
    // The first stored row is the image's last row because the height is positive. Index 2 is
    // GreyColours entry 2, which is 0x060402.
    EXPECT_EQ(*At(d.image, 0, c.height - 1), 2) << c.bits;
    EXPECT_EQ(GetImagePixelColor(&d.image, 0, c.height - 1), 0x060402u) << c.bits;
    EXPECT_EQ(d.image.colorData.palette[2][3], 0) << c.bits;
  }
}

TEST(BmpDecoder, LaterHeaderVersionsKeepTheColourTableAfterTheHeader) {
  // The 124-byte header has no masks, so Bmp writes 84 zero bytes after its 40 fields and the
  // table follows. Pixel index 9 reads as 0x1B1209.
  Decoded d(DecodeBmpImage, Bmp({.bits = 8,
                                 .width = 1,
                                 .height = 1,
                                 .colours = GreyColours(256),
                                 .pixels = {9, 0, 0, 0},
                                 .headerSize = 124}));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(GetImagePixelColor(&d.image, 0, 0), 0x1B1209u);
}

TEST(BmpDecoder, FourBitExpandsToOneBytePerPixel) {
  // 5 wide, bottom-up: storage row 0 is the bottom row.
  Decoded d(DecodeBmpImage, Bmp({.bits = 4,
                                 .width = 5,
                                 .height = 2,
                                 .colours = GreyColours(16),
                                 .pixels = {0xAB, 0xCD, 0xE0, 0, 0x12, 0x34, 0x50, 0}}));
  // Five 4-bit pixels take 3 bytes, padded to 4 per stored row; the output has one byte each, and
  // 5 rounds up to a pitch of 8. The high nibble comes first: 0xAB gives 0xA then 0xB. A 4-bit
  // table has only 16 entries, so entry 16 stays 0.
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.image.pitch, 8);
  const std::uint8_t top[5] = {1, 2, 3, 4, 5}, bottom[5] = {0xA, 0xB, 0xC, 0xD, 0xE};
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(*At(d.image, x, 0), top[x]);
    EXPECT_EQ(*At(d.image, x, 1), bottom[x]);
  }
  EXPECT_EQ(d.image.colorData.palette[15][0], 15);
  EXPECT_EQ(d.image.colorData.palette[16][0], 0);
}

TEST(BmpDecoder, OtherDepthsComeOutAsTwentyFourBit) {
  struct Case {
    const char* name;
    BmpShape shape;
    std::uint32_t expected[2];  // 0x00RRGGBB of pixels (0,0) and (1,0)
  };
  const Bytes twoColours = {0x10, 0x20, 0x30, 0, 0xF0, 0xE0, 0xD0, 0};
  // 1 bit: 0x40 has bit pattern 01, so pixel 0 is entry 0 (0x302010) and pixel 1 is entry 1. 555:
  // the little-endian 0x7FFF is 31 in every channel and becomes 0xFF; 0x4210 is 16 in every
  // channel and becomes 0x84. Plain 32 bit reads B, G, R and ignores the fourth byte. Bit fields:
  // the value 0x44332211 with red in the low byte gives 0x112233. The V4 header holds its masks
  // inside itself, and red 0xFF000000 takes 0x44. In both 32-bit field cases the 0xFF top byte of
  // pixel 1 is red only in the V4 header.
  const Case cases[] = {
      {"1 bit",
       {.bits = 1, .width = 2, .height = 1, .colours = twoColours, .pixels = {0x40, 0, 0, 0}},
       {0x302010, 0xD0E0F0}},
      {"16 bit 555", {.bits = 16, .width = 2, .height = 1, .pixels = {0xFF, 0x7F, 0x10, 0x42}}, {0xFFFFFF, 0x848484}},
      {"32 bit", {.bits = 32, .width = 2, .height = 1, .pixels = {1, 2, 3, 0xFF, 4, 5, 6, 0}}, {0x030201, 0x060504}},
      {"16 bit fields 565",
       {.bits = 16,
        .width = 2,
        .height = 1,
        .compression = 3,
        .pixels = {0x00, 0xF8, 0xE0, 0x07},
        .masks = {0xF800, 0x07E0, 0x001F}},
       {0xFF0000, 0x00FF00}},
      {"32 bit fields",
       {.bits = 32,
        .width = 2,
        .height = 1,
        .compression = 3,
        .pixels = {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0xFF},
        .masks = {0xFF, 0xFF00, 0xFF0000}},
       {0x112233, 0}},
      {"32 bit fields in a V4 header",
       {.bits = 32,
        .width = 2,
        .height = -1,
        .compression = 3,
        .pixels = {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0xFF},
        .headerSize = 108,
        .masks = {0xFF000000, 0xFF0000, 0xFF00}},
       {0x443322, 0xFF0000}},
  };
  for (const auto& c : cases) {
    Decoded d(DecodeBmpImage, Bmp(c.shape));
    ASSERT_EQ(d.result, 0) << c.name;
    EXPECT_EQ(d.image.colorData.bitsPerPixel, 24) << c.name;
    // Two 24-bit pixels are 6 bytes, rounded up to a pitch of 8.
    EXPECT_EQ(d.image.pitch, 8) << c.name;
    EXPECT_EQ(Rgb(d.image, 0, 0), c.expected[0]) << c.name;
    EXPECT_EQ(Rgb(d.image, 1, 0), c.expected[1]) << c.name;
  }
}

TEST(BmpDecoder, Rle8RunsAbsoluteRunsDeltasAndClipping) {
  // Trace, bottom-up: the first stored row is image row 3. It gets a run of three 0x11, then 0x21,
  // 0x22, 0x23 plus a padding byte. End of line moves to row 2. The delta moves to x 2 one row
  // further, on row 1, where two 0x33 land. Row 2 is never written, so it stays 0. The next end of
  // line reaches row 0, where the run of 8 is cut to 6. The later delta and run of 5 fall outside
  // the image, so nothing is written.
  const Bytes data = {3, 0x11, 0,   3,   0x21, 0x22, 0x23, 0,  // run, absolute run of 3 padded to even
                      0, 0,                                    // end of line
                      0, 2,    2,   1,                         // delta: 2 right, 1 row on
                      2, 0x33, 0,   0,                         // run, end of line
                      8, 0x44,                                 // run longer than the row: clipped
                      0, 2,    200, 200,                       // delta past the image's end: clipped
                      5, 0x55,                                 // nothing left to write to
                      0, 1};                                   // end of picture
  Decoded d(DecodeBmpImage,
            Bmp({.bits = 8, .width = 6, .height = 4, .compression = 1, .colours = GreyColours(256), .pixels = data}));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.image.pitch, 8);
  const std::uint8_t expected[4][6] = {{0x44, 0x44, 0x44, 0x44, 0x44, 0x44},
                                       {0, 0, 0x33, 0x33, 0, 0},
                                       {0, 0, 0, 0, 0, 0},
                                       {0x11, 0x11, 0x11, 0x21, 0x22, 0x23}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(*At(d.image, x, y), expected[y][x]) << x << "," << y;
  EXPECT_EQ(d.image.colorData.palette[3][3], 0);
}

TEST(BmpDecoder, Rle4AlternatesNibblesTopDown) {
  const Bytes data = {5, 0x12, 0,    0,              // 1 2 1 2 1, end of line
                      0, 5,    0x34, 0x56, 0x70, 0,  // absolute 5 nibbles in 3 bytes, padded
                      0, 1};
  // The negative height makes this file top-down. A run alternates the two nibbles of its byte, so
  // 5 of 0x12 gives 1 2 1 2 1. The absolute run reads 5 nibbles from 3 bytes, padded to an even
  // count. A 4-bit table fills only 16 entries.
  Decoded d(DecodeBmpImage,
            Bmp({.bits = 4, .width = 5, .height = -2, .compression = 2, .colours = GreyColours(16), .pixels = data}));
  ASSERT_EQ(d.result, 0);
  EXPECT_EQ(d.image.pitch, 8);
  const std::uint8_t expected[2][5] = {{1, 2, 1, 2, 1}, {3, 4, 5, 6, 7}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(*At(d.image, x, y), expected[y][x]);
  EXPECT_EQ(d.image.colorData.palette[15][0], 15);
  EXPECT_EQ(d.image.colorData.palette[16][1], 0);
}

TEST(BmpDecoder, BadInputIsRefusedWithoutLeaks) {
  // The allocator's block count is recorded first, so the final check shows that every failed and
  // successful decode freed what it allocated.
  const int blocksBefore = g_MemAlloc.blockCount;
  const Bytes good = Bmp({.bits = 24, .width = 3, .height = 2, .pixels = Bytes(24, 7)});
  {
    Decoded d(DecodeBmpImage, good);
    ASSERT_EQ(d.result, 0);
  }
  // Every proper prefix of a good file fails, including the empty one at n = 0.
  for (size_t n = 0; n < good.size(); ++n) {
    Decoded d(DecodeBmpImage, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_NE(d.result, 0) << n;
    EXPECT_EQ(d.image.pixels, nullptr);
  }
  // Overwrites 4 little-endian bytes of a copy at a file offset: 10 is the pixel offset, 14 the
  // header size, 18 the width and 22 the height.
  auto with = [&](size_t offset, std::uint32_t value, Bytes base) {
    for (int i = 0; i < 4; ++i) base[offset + static_cast<size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    return base;
  };
  const Bytes rle = Bmp({.bits = 8,
                         .width = 4,
                         .height = 2,
                         .compression = 1,
                         .colours = GreyColours(256),
                         .pixels = {4, 1, 0, 0, 4, 2, 0, 1}});
  // The rest: a 2-bit depth, compression 4 on a 24-bit file, compression 1 on a 4-bit file, and a
  // 565 bit field with a zero red mask.
  const Bytes bad[] = {
      with(10, 0x7FFFFFF0, good),                // pixel offset past the end
      with(18, 0, good),                         // width 0
      with(22, 0, good),                         // height 0
      with(22, 0x80000000u, good),               // height INT_MIN
      with(18, 0x7FFFFFFF, good),                // huge width
      with(18, 100000, with(22, 100000, good)),  // huge both
      with(14, 12, good),                        // core header
      with(14, 0xFFFFFFF0u, good),               // header size past everything
      Bmp({.bits = 2, .width = 1, .height = 1, .colours = GreyColours(4), .pixels = {0, 0, 0, 0}}),
      Bmp({.bits = 24, .width = 1, .height = 1, .compression = 4, .pixels = {0, 0, 0, 0}}),
      Bmp({.bits = 4, .width = 1, .height = 1, .compression = 1, .colours = GreyColours(16), .pixels = {0, 1}}),
      Bmp({.bits = 16, .width = 1, .height = 1, .compression = 3, .pixels = {0, 0, 0, 0}, .masks = {0, 0x3E0, 0x1F}}),
      Bytes(rle.begin(), rle.end() - 4),      // RLE data ends with rows missing
      with(18, 30000, with(22, 30000, rle)),  // RLE claiming a huge picture
  };
  for (size_t i = 0; i < std::size(bad); ++i) {
    Decoded d(DecodeBmpImage, bad[i]);
    EXPECT_NE(d.result, 0) << i;
    EXPECT_EQ(d.image.pixels, nullptr) << i;
  }
  {
    // The uncut RLE file does decode, so the cut version fails only because it lacks the second
    // row and the end code.
    Decoded d(DecodeBmpImage, rle);
    EXPECT_EQ(d.result, 0);
  }
  EXPECT_EQ(g_MemAlloc.blockCount, blocksBefore);
}

}  // namespace
}  // namespace testimg

#pragma GCC diagnostic pop

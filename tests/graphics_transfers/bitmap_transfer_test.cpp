// Bitmaps as the source of a transfer into a graphic's 2D tile: read in the format given with them, rows padded to 4
// bytes, into every kind of tile storage (memory image, display surface, 8-bit palette surface), with an alpha bitmap,
// and refused when their bits cannot hold what the format and size say.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../engine_start/engine_fixture.h"
#include "engine/core/api_lock.h"
#include "engine/core/public_api.h"
#include "engine/graphics/color_data.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/dib_section.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/surface2d.h"
#include "engine/graphics/surface_data.h"
#include "tests/support/context_mode.h"

namespace engine_test {
namespace {

constexpr int kW = 7, kH = 5;  // 7 pixels of 3 bytes: rows padded from 21 to 24 bytes

std::uint32_t Colour(int x, int y) {
  return static_cast<std::uint32_t>(30 * x + 10) << 16 | static_cast<std::uint32_t>(40 * y + 5) << 8 |
         static_cast<std::uint32_t>(200 - 20 * x);
}

// A 24-bit bitmap of the colours (or of grey levels v(x, y) = 20x + 30y for an alpha bitmap).
DibSection* MakeBitmap(bool grey) {
  BitmapInfo256 info{};
  info.header = BitmapInfoHeader{40, kW, -kH, 1, 24, 0, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> bits(24 * kH, 0);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const std::uint32_t c = grey ? 0x010101u * static_cast<std::uint32_t>(20 * x + 30 * y) : Colour(x, y);
      std::uint8_t* p = &bits[static_cast<std::size_t>(y * 24 + x * 3)];
      p[0] = static_cast<std::uint8_t>(c);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c >> 16);
    }
  }
  return CreateDibSectionFromBits(&info, bits.data(), 0, nullptr);
}

// A tile's pixels as stored, row by row (w x h pixels from its origin).
std::vector<std::uint8_t> TileBytes(int graph, int w, int h) {
  const Surface2D* tile = GetSurface2D(GetGraphData(graph)->Tiles[0]);
  const SurfaceData* data = GetSurfaceData(tile->SurfaceDataHandle);
  const std::uint8_t* base = nullptr;
  int pitch = 0, bpp = 0;
  if (data->Surface != nullptr) {
    const auto* s = static_cast<const platform::dd::Surface*>(data->Surface);
    base = s->Pixels();
    pitch = s->Pitch();
    bpp = static_cast<int>(s->Format().bitCount / 8);
  } else {
    base = data->Image.Image;
    pitch = data->Image.Pitch;
    bpp = MemImgBytesPerPixel(&data->Image);
  }
  std::vector<std::uint8_t> out;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = base + static_cast<std::ptrdiff_t>(tile->SourceY + y) * pitch + tile->SourceX * bpp;
    out.insert(out.end(), row, row + w * bpp);
  }
  return out;
}

class BitmapTransfer : public HeadlessEngine {
 protected:
  void SetUp() override {
    HeadlessEngine::SetUp();
    contextMode_.Set();
    ASSERT_EQ(StartEngine(), 0);
    bitmap_ = MakeBitmap(false);
    alphaBitmap_ = MakeBitmap(true);
    ASSERT_NE(bitmap_, nullptr);
    ASSERT_NE(alphaBitmap_, nullptr);
    ASSERT_EQ(bitmap_->pitch, 24);
    // The same picture as an engine image of 32-bit pixels (their fourth byte set, as a 24-bit source's becomes).
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) pixels_.push_back(Colour(x, y) | 0xFF000000u);
    CreateColorData(&image_.colorData, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    image_.width = kW;
    image_.height = kH;
    image_.pitch = kW * 4;
    image_.pixels = pixels_.data();
  }
  void TearDown() override {
    DeleteDibSection(bitmap_);
    DeleteDibSection(alphaBitmap_);
    HeadlessEngine::TearDown();
    ResetDisplaySettings();
  }
  DibSection* bitmap_ = nullptr;
  DibSection* alphaBitmap_ = nullptr;
  std::vector<std::uint32_t> pixels_;
  GraphImage image_{};
  test_support::ContextModePin contextMode_;
};

// Part of the bitmap placed inside a larger tile lands where the same part of the image does, in every storage.
TEST_F(BitmapTransfer, ABitmapWritesWhatTheSameImageWritesInEveryTileStorage) {
  struct Case {
    const char* what;
    int screenBits, surfaceStorage, surface;
  };
  for (const Case c :
       {Case{"memory image", 32, 0, 0}, Case{"display surface", 32, 1, 1}, Case{"8-bit palette surface", 8, 1, 1}}) {
    SCOPED_TRACE(c.what);
    if (c.screenBits == 8) {
      ASSERT_EQ(ChangeWindowMode(0), 0);
      ASSERT_EQ(SelectScreenMode(640, 480, 8, -1), 0);
    }
    ApiLockGuard lock;
    SetUseVideoMemoryFlagBody(c.surfaceStorage);
    const int fromBitmap = CreateGraph(12, 9, 0, 0, 0), fromImage = CreateGraph(12, 9, 0, 0, 0);
    ASSERT_GE(fromBitmap, 0);
    ASSERT_GE(fromImage, 0);
    ASSERT_EQ(GetSurfaceData(GetSurface2D(GetGraphData(fromBitmap)->Tiles[0])->SurfaceDataHandle)->Surface != nullptr,
              c.surface == 1);
    const ImageRect part{1, 1, 7, 4};
    ASSERT_EQ(TransferImageToSurface2D(&bitmap_->format, bitmap_, nullptr, &part, 3, 2,
                                       GetGraphData(fromBitmap)->Tiles[0], 1, nullptr, nullptr),
              0);
    ASSERT_EQ(TransferImageToSurface2D(nullptr, nullptr, nullptr, &part, 3, 2, GetGraphData(fromImage)->Tiles[0], 0,
                                       &image_, nullptr),
              0);
    const std::vector<std::uint8_t> a = TileBytes(fromBitmap, 12, 9), b = TileBytes(fromImage, 12, 9);
    EXPECT_EQ(a, b);
    if (c.screenBits == 32) {
      std::uint32_t v = 0;
      std::memcpy(&v, &a[(2 * 12 + 3) * 4], 4);
      EXPECT_EQ(v & 0xFFFFFF, Colour(1, 1));
      std::memcpy(&v, &a[(4 * 12 + 8) * 4], 4);
      EXPECT_EQ(v & 0xFFFFFF, Colour(6, 3));
    }
    DeleteGraphicBody(fromBitmap, 0);
    DeleteGraphicBody(fromImage, 0);
  }
}

TEST_F(BitmapTransfer, AnAlphaBitmapIsTheTilesAlpha) {
  ApiLockGuard lock;
  const int graph = CreateGraph(kW, kH, 0, 1, 0);
  ASSERT_GE(graph, 0);
  const ImageRect all{0, 0, kW, kH};
  ASSERT_EQ(TransferImageToSurface2D(&bitmap_->format, bitmap_, alphaBitmap_, &all, 0, 0, GetGraphData(graph)->Tiles[0],
                                     1, nullptr, nullptr),
            0);
  const std::vector<std::uint8_t> bytes = TileBytes(graph, kW, kH);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{3, 2}, std::pair{6, 4}}) {
    std::uint32_t v = 0;
    std::memcpy(&v, &bytes[static_cast<std::size_t>((y * kW + x) * 4)], 4);
    EXPECT_EQ(v & 0xFFFFFF, Colour(x, y)) << x << "," << y;
    EXPECT_EQ(v >> 24, static_cast<std::uint32_t>(20 * x + 30 * y)) << x << "," << y;
  }
}

TEST_F(BitmapTransfer, BitmapsTooSmallForTheirFormatOrMissingAreRefused) {
  ApiLockGuard lock;
  const int graph = CreateGraph(12, 9, 0, 0, 0);
  const int tile = GetGraphData(graph)->Tiles[0];
  const std::vector<std::uint8_t> before = TileBytes(graph, 12, 9);
  ColorData wide{};  // 7 pixels of 4 bytes need 28 bytes a row; the bitmap's rows have 24
  CreateColorData(&wide, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  const ImageRect all{0, 0, kW, kH};
  EXPECT_EQ(TransferImageToSurface2D(&wide, bitmap_, nullptr, &all, 0, 0, tile, 1, nullptr, nullptr), -1);
  EXPECT_EQ(TransferImageToSurface2D(&wide, bitmap_, alphaBitmap_, &all, 0, 0, tile, 1, nullptr, nullptr), -1);
  EXPECT_EQ(TransferImageToSurface2D(nullptr, bitmap_, nullptr, &all, 0, 0, tile, 1, nullptr, nullptr), -1);
  EXPECT_EQ(TransferImageToSurface2D(&bitmap_->format, nullptr, nullptr, &all, 0, 0, tile, 1, &image_, nullptr), -1);
  EXPECT_EQ(TileBytes(graph, 12, 9), before);
  // With the flag the bitmap is the source, whatever image is given.
  std::vector<std::uint32_t> black(pixels_.size(), 0);
  GraphImage other = image_;
  other.pixels = black.data();
  ASSERT_EQ(TransferImageToSurface2D(&bitmap_->format, bitmap_, nullptr, &all, 0, 0, tile, 1, &other, nullptr), 0);
  std::uint32_t v = 0;
  std::memcpy(&v, &TileBytes(graph, 12, 9)[(1 * 12 + 1) * 4], 4);
  EXPECT_EQ(v & 0xFFFFFF, Colour(1, 1));
}

}  // namespace
}  // namespace engine_test

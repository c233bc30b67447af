// The display device's surfaces: fills and copies onto the primary that the device puts off until their result can
// be seen must give the same pixels, frames and reads as if they had been written at once.
#include "platform/display/ddraw.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/backend.h"
#include "platform/display/headless_display.h"
#include "platform/window/headless_window.h"

namespace dd = platform::dd;

namespace {

class DeviceSurfaces : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RequestBackend(platform::BackendKind::Headless);
    platform::headless::SetDesktop(16, 8, 32);
    platform::headless::ResetFramebuffer();
    ASSERT_EQ(dd::CreateDirectDraw(&device_), dd::kOk);
    ASSERT_EQ(device_->SetCooperativeLevel(0, dd::kSclNormal), dd::kOk);
    ASSERT_EQ(device_->CreateSurface(dd::SurfaceDesc{dd::kCapsPrimarySurface, 0, 0, 0, {}}, &primary_), dd::kOk);
    back_ = Make(16, 8);
  }

  dd::Surface* Make(int w, int h, int bits = 32) {
    dd::Surface* s = nullptr;
    const dd::PixelFormat format = bits == 16 ? dd::RgbFormat(16) : dd::PixelFormat{};
    EXPECT_EQ(device_->CreateSurface(dd::SurfaceDesc{dd::kCapsOffscreenPlain, w, h, 0, format}, &s), dd::kOk);
    return s;
  }
  static std::uint32_t At(const dd::Surface* s, int x, int y) {
    const int bytes = static_cast<int>(s->Format().bitCount / 8);
    std::uint32_t v = 0;
    std::memcpy(&v, s->Pixels() + y * s->Pitch() + x * bytes, static_cast<std::size_t>(bytes));
    return v;
  }
  // Writes a pattern through a lock: pixel (x, y) = seed + 16 y + x, with a top byte that is not part of the picture.
  static void Pattern(dd::Surface* s, std::uint32_t seed) {
    std::uint8_t* p = nullptr;
    int pitch = 0;
    ASSERT_EQ(s->Lock(nullptr, 0, &p, &pitch), dd::kOk);
    for (int y = 0; y < s->Height(); ++y)
      for (int x = 0; x < s->Width(); ++x) {
        const std::uint32_t v =
            0xAB000000u | (seed + 16u * static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(x));
        std::memcpy(p + y * pitch + x * 4, &v, 4);
      }
    s->Unlock();
  }

  std::unique_ptr<dd::DirectDraw> device_;
  dd::Surface* primary_ = nullptr;
  dd::Surface* back_ = nullptr;
};

// A change of the primary shows its whole picture, each pixel at its place and without its fourth byte.
TEST_F(DeviceSurfaces, AChangeOfThePrimaryShowsItsPictureWithoutTheFourthByte) {
  Pattern(primary_, 0x010203u);
  const dd::Rect dot{3, 2, 4, 3};
  ASSERT_EQ(primary_->Blt(&dot, nullptr, nullptr, dd::kBltColorFill, 0x00C0FFEEu), dd::kOk);
  const platform::headless::Framebuffer fb = platform::headless::GetFramebuffer();
  ASSERT_EQ(fb.width, 16);
  ASSERT_EQ(fb.height, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::uint32_t want = x == 3 && y == 2 ? 0xC0FFEEu : 0x010203u + 16u * static_cast<std::uint32_t>(y) + x;
      EXPECT_EQ(fb.pixels[static_cast<std::size_t>(y * 16 + x)], want) << x << ", " << y;
    }
  }
}

TEST_F(DeviceSurfaces, PutOffFillsGiveTheSamePixels) {
  struct Step {
    int left, top, right, bottom;  // right 0: the whole surface
    std::uint32_t value;
    bool locked;  // made while the surface is locked
  };
  struct Case {
    int bits;
    std::vector<Step> steps;
  } cases[] = {
      {32, {{0, 0, 0, 0, 0x00112233u, false}}},
      {32, {{0, 0, 0, 0, 0x00112233u, false}, {2, 1, 5, 3, 0x00445566u, false}}},
      {32, {{0, 0, 0, 0, 0x00112233u, false}, {0, 0, 0, 0, 0x00778899u, false}}},
      {32, {{0, 0, 0, 0, 0x00112233u, true}, {1, 1, 2, 2, 7, true}}},
      {16, {{0, 0, 0, 0, 0xFFFFu, false}, {3, 0, 4, 8, 0xF81Fu, false}}},
      {16, {{0, 0, 0, 0, 0x1234u, false}}},
  };
  for (const Case& c : cases) {
    dd::Surface* s = Make(9, 8, c.bits);
    std::vector<std::uint32_t> want(9 * 8, 0);
    for (const Step& st : c.steps) {
      std::uint8_t* p = nullptr;
      int pitch = 0;
      if (st.locked) {
        ASSERT_EQ(s->Lock(nullptr, 0, &p, &pitch), dd::kOk);
      }
      const dd::Rect r = st.right == 0 ? dd::Rect{0, 0, 9, 8} : dd::Rect{st.left, st.top, st.right, st.bottom};
      ASSERT_EQ(s->Blt(st.right == 0 ? nullptr : &r, nullptr, nullptr, dd::kBltColorFill, st.value), dd::kOk);
      if (st.locked) s->Unlock();
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) want[static_cast<std::size_t>(y * 9 + x)] = st.value;
    }
    // Read once through a copy into another surface and once directly.
    dd::Surface* copy = Make(9, 8, c.bits);
    ASSERT_EQ(copy->Blt(nullptr, s, nullptr, 0, 0), dd::kOk);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(At(s, x, y), want[static_cast<std::size_t>(y * 9 + x)]) << c.bits << " bits at " << x << "," << y;
        EXPECT_EQ(At(copy, x, y), want[static_cast<std::size_t>(y * 9 + x)]) << "copy at " << x << "," << y;
      }
    device_->ReleaseSurface(copy);
    device_->ReleaseSurface(s);
  }
}

TEST_F(DeviceSurfaces, TheShownFrameAndThePrimaryKeepTheCopiedPixelsWhateverTheSourceDoesNext) {
  // The presented frame, and (readPrimary) the primary's own pixels, which reading makes the device write.
  auto expectPrimary = [&](std::uint32_t seed, const char* what, bool readPrimary = true) {
    const platform::headless::Framebuffer fb = platform::headless::GetFramebuffer();
    ASSERT_EQ(fb.width, 16) << what;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        const std::uint32_t want = seed + 16u * static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(x);
        ASSERT_EQ(fb.pixels[static_cast<std::size_t>(y * 16 + x)], want) << what << " frame at " << x << "," << y;
        if (readPrimary) {
          ASSERT_EQ(At(primary_, x, y), 0xAB000000u | want) << what << " primary at " << x << "," << y;
        }
      }
  };
  Pattern(back_, 0x100);
  ASSERT_EQ(primary_->Blt(nullptr, back_, nullptr, dd::kBltWait, 0), dd::kOk);
  expectPrimary(0x100, "after the copy", false);

  // The next frame's clear, then drawing: the primary keeps the old frame, the back surface reads as cleared.
  ASSERT_EQ(back_->Blt(nullptr, nullptr, nullptr, dd::kBltColorFill, 0), dd::kOk);
  EXPECT_EQ(At(back_, 5, 5), 0u);
  expectPrimary(0x100, "after the source was cleared");
  ASSERT_EQ(primary_->Blt(nullptr, back_, nullptr, dd::kBltWait, 0), dd::kOk);
  EXPECT_EQ(At(primary_, 3, 3), 0u);

  // Drawing into the source through a lock, without a clear first.
  Pattern(back_, 0x200);
  ASSERT_EQ(primary_->Blt(nullptr, back_, nullptr, dd::kBltWait, 0), dd::kOk);
  expectPrimary(0x200, "after the second copy", false);
  Pattern(back_, 0x300);
  expectPrimary(0x200, "after the source was drawn into");

  // A part of the primary written over the shown frame, and the source released.
  ASSERT_EQ(primary_->Blt(nullptr, back_, nullptr, dd::kBltWait, 0), dd::kOk);
  const dd::Rect corner{0, 0, 2, 2};
  ASSERT_EQ(primary_->Blt(&corner, nullptr, nullptr, dd::kBltColorFill, 0x00FFFFFFu), dd::kOk);
  EXPECT_EQ(At(primary_, 1, 1), 0x00FFFFFFu);
  EXPECT_EQ(At(primary_, 2, 2), 0xAB000000u | (0x300u + 34u));
  ASSERT_EQ(primary_->Blt(nullptr, back_, nullptr, dd::kBltWait, 0), dd::kOk);
  expectPrimary(0x300, "after the third copy", false);
  device_->ReleaseSurface(back_);
  back_ = nullptr;
  expectPrimary(0x300, "after the source was released");
}

// Scaled and keyed copies pick source pixel (x * source width / width, y * source height / height).
TEST_F(DeviceSurfaces, ScaledAndKeyedCopiesPickTheNearestSourcePixel) {
  dd::Surface* src = Make(3, 2);
  Pattern(src, 0x10);
  src->SetColorKey(0xAB000000u | 0x11u, 0);  // (1, 0)
  for (const bool keyed : {false, true}) {
    dd::Surface* dst = Make(7, 5);
    ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, dd::kBltColorFill, 0x5A5A5A5Au), dd::kOk);
    const dd::Rect to{0, 0, 7, 5};
    ASSERT_EQ(dst->Blt(&to, src, nullptr, keyed ? dd::kBltKeySrc : 0, 0), dd::kOk);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        const int sx = x * 3 / 7, sy = y * 2 / 5;
        const std::uint32_t v =
            0xAB000000u | (0x10u + 16u * static_cast<std::uint32_t>(sy) + static_cast<std::uint32_t>(sx));
        const bool skipped = keyed && sx == 1 && sy == 0;
        EXPECT_EQ(At(dst, x, y), skipped ? 0x5A5A5A5Au : v) << (keyed ? "keyed " : "") << x << "," << y;
      }
    device_->ReleaseSurface(dst);
  }
}

}  // namespace

// Copies of equal sizes, of every pixel size and of widths around the blocks the copy handles at once, plain and
// keyed: a keyed copy leaves out every source pixel whose colour bits equal the key's (bits of no channel are compared
// on neither side, and an 8-bit palette index is compared whole, so a key past 255 matches nothing); every other pixel
// lands as it is, and the pixels around the rectangle keep what they held.
TEST_F(DeviceSurfaces, CopiesOfEqualSizeLandWholeOrLeaveOutExactlyTheKeyedPixels) {
  struct Case {
    int bits;
    std::uint32_t key;
  };
  for (const Case c : {Case{32, 0x00FF00FFu}, Case{32, 0xAB00FF00u}, Case{16, 0xF81Fu}, Case{16, 0x1F81Fu},
                       Case{8, 0x07u}, Case{8, 0x107u}}) {
    for (const int width : {1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 70}) {
      SCOPED_TRACE(std::to_string(c.bits) + " bits, key " + std::to_string(c.key) + ", width " + std::to_string(width));
      const dd::PixelFormat format = dd::RgbFormat(c.bits);
      const int bytes = c.bits / 8;
      dd::Surface *src = nullptr, *dst = nullptr;
      ASSERT_EQ(device_->CreateSurface(dd::SurfaceDesc{dd::kCapsOffscreenPlain, width + 2, 4, 0, format}, &src),
                dd::kOk);
      ASSERT_EQ(device_->CreateSurface(dd::SurfaceDesc{dd::kCapsOffscreenPlain, width + 6, 6, 0, format}, &dst),
                dd::kOk);
      std::uint8_t* p = nullptr;
      int pitch = 0;
      ASSERT_EQ(src->Lock(nullptr, 0, &p, &pitch), dd::kOk);
      std::vector<std::uint32_t> values;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < width + 2; ++x) {
          // Every third pixel the key, on 32 bits with a varying top byte.
          const std::uint32_t i = static_cast<std::uint32_t>(y * 131 + x * 7);
          std::uint32_t v = (x + y) % 3 == 0 ? (c.key & 0xFFFFFFu) | (i & 0xFFu) << 24 : i * 2654435761u;
          std::memcpy(p + y * pitch + x * bytes, &v, static_cast<std::size_t>(bytes));
        }
      src->Unlock();
      src->SetColorKey(c.key, c.key);
      const std::uint32_t pixelMask = bytes == 4 ? 0xFFFFFFFFu : (1u << c.bits) - 1;
      const std::uint32_t colourMask = bytes == 4 ? 0xFFFFFFu : bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
      const std::uint32_t key = c.key & colourMask;
      for (const bool keyed : {true, false}) {
        ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, dd::kBltColorFill, 0x5A5A5A5Au), dd::kOk);
        const dd::Rect from{1, 0, width + 1, 4};
        ASSERT_EQ(dst->BltFast(3, 1, src, &from, keyed ? dd::kBltFastSrcColorKey : 0), dd::kOk);
        for (int y = 0; y < 6; ++y)
          for (int x = 0; x < width + 6; ++x) {
            std::uint32_t want = 0x5A5A5A5Au & pixelMask;
            if (x >= 3 && x < 3 + width && y >= 1 && y < 5) {
              const std::uint32_t s = At(src, x - 2, y - 1);
              if (!keyed || (s & colourMask) != key) want = s;
            }
            ASSERT_EQ(At(dst, x, y), want) << (keyed ? "keyed " : "plain ") << x << "," << y;
          }
      }
      device_->ReleaseSurface(src);
      device_->ReleaseSurface(dst);
    }
  }
}

// A surface copied keyed again and again: the copies pass over its long stretches of the key, and still show every
// change made to it between copies (through a lock, a fill, a blit into it, a new key), at every offset into it.
TEST_F(DeviceSurfaces, RepeatedKeyedCopiesSeeEveryChangeOfTheSource) {
  constexpr int kW = 100, kH = 5;
  constexpr std::uint32_t kKey = 0x00FF00FFu;
  dd::Surface* src = Make(kW, kH);
  dd::Surface* other = Make(kW, kH);
  // Row 0 all key; row 1 key then colour; row 2 colour with two long stretches of key; row 3 short stretches of key
  // (below the length passed over); row 4 colour with the key in the bits of no channel only.
  const auto fill = [&](dd::Surface* s, std::uint32_t seed) {
    std::uint8_t* p = nullptr;
    int pitch = 0;
    ASSERT_EQ(s->Lock(nullptr, 0, &p, &pitch), dd::kOk);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool key = y == 0 || (y == 1 && x < 40) || (y == 2 && ((x >= 10 && x < 50) || (x >= 60 && x < 95))) ||
                         (y == 3 && x % 20 < 12);
        const std::uint32_t v =
            key ? (kKey | 0x7F000000u) : (seed + static_cast<std::uint32_t>(y * 131 + x)) & 0xFFFFFFu;
        std::memcpy(p + y * pitch + x * 4, &v, 4);
      }
    s->Unlock();
  };
  fill(src, 0x101010);
  fill(other, 0x404040);
  src->SetColorKey(kKey, kKey);
  std::uint32_t key = kKey;
  const auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    for (const int left : {0, 5, 10, 30, 49, 61}) {
      for (int round = 0; round < 3; ++round) {
        dd::Surface* dst = Make(kW + 4, kH + 2);
        ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, dd::kBltColorFill, 0x5A5A5A5Au), dd::kOk);
        const dd::Rect from{left, 0, kW, kH};
        ASSERT_EQ(dst->BltFast(2, 1, src, &from, dd::kBltFastSrcColorKey), dd::kOk);
        for (int y = 0; y < kH + 2; ++y)
          for (int x = 0; x < kW + 4; ++x) {
            std::uint32_t want = 0x5A5A5A5Au;
            if (y >= 1 && y < kH + 1 && x >= 2 && x < 2 + kW - left) {
              const std::uint32_t s = At(src, x - 2 + left, y - 1);
              if ((s & 0xFFFFFFu) != (key & 0xFFFFFFu)) want = s;
            }
            ASSERT_EQ(At(dst, x, y), want) << "from " << left << " round " << round << " at " << x << "," << y;
          }
        device_->ReleaseSurface(dst);
      }
    }
  };
  check("as made");
  std::uint8_t* p = nullptr;
  int pitch = 0;
  const dd::Rect one{20, 2, 21, 3};
  ASSERT_EQ(src->Lock(&one, 0, &p, &pitch), dd::kOk);
  const std::uint32_t spot = 0x00123456u;
  std::memcpy(p, &spot, 4);
  src->Unlock();
  check("a pixel written into a stretch of the key");
  const dd::Rect bar{70, 0, 90, 2};
  ASSERT_EQ(src->Blt(&bar, nullptr, nullptr, dd::kBltColorFill, 0x00ABCDEFu), dd::kOk);
  check("a fill over stretches of the key");
  const dd::Rect part{0, 1, 45, 3};
  ASSERT_EQ(src->Blt(&part, other, &part, 0, 0), dd::kOk);
  check("a blit into it");
  key = 0x00ABCDEFu;
  src->SetColorKey(key, key);
  check("another key");
  ASSERT_EQ(src->Blt(nullptr, nullptr, nullptr, dd::kBltColorFill, key), dd::kOk);
  check("filled whole with the key");
}

// Released pixel memory is kept for the next surface of its size: that surface must still start black, a surface of
// another size must not get it, and AddressSanitizer must still see a use of the released surface's pixels.
TEST_F(DeviceSurfaces, ASurfaceMadeFromReleasedPixelsStartsBlack) {
  constexpr int kW = 250, kH = 131;  // 131,000 bytes: large enough to be kept
  dd::Surface* first = Make(kW, kH);
  Pattern(first, 0x10203);
  const std::uint8_t* released = first->Pixels();
  device_->ReleaseSurface(first);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_TRUE(__asan_address_is_poisoned(released));
#endif
  dd::Surface* other = Make(kW, kH + 1);
  EXPECT_NE(other->Pixels(), released);
  dd::Surface* second = Make(kW, kH);
  EXPECT_EQ(second->Pixels(), released);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(At(second, x, y), 0u) << x << "," << y;
  device_->ReleaseSurface(second);
  device_->ReleaseSurface(other);
}

// The kept blocks are the newest 64 MiB: a release beyond that frees the oldest, and the newest of a size goes first.
TEST(SparePixels, KeepTheNewestSixtyFourMiB) {
  constexpr std::size_t kBlock = std::size_t{20} << 20;
  void* made[4];
  for (void*& block : made) {
    block = dd::AllocateZeroedPixels(kBlock);
    ASSERT_NE(block, nullptr);
  }
  for (void* block : made) dd::ReleasePixels(block, kBlock);  // 80 MiB: the first one goes
  void* again[4];
  for (void*& block : again) block = dd::AllocateZeroedPixels(kBlock);
  EXPECT_EQ(again[0], made[3]);
  EXPECT_EQ(again[1], made[2]);
  EXPECT_EQ(again[2], made[1]);
#if defined(__SANITIZE_ADDRESS__)
  // Only AddressSanitizer's quarantine keeps the freed block's address from coming back from the C library.
  EXPECT_NE(again[3], made[0]);
#endif
  for (void* block : again) dd::ReleasePixels(block, kBlock);
}

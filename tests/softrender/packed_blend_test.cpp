// The whole-pixel add and subtract (bit formulas on the packed pixel) against the reference's channel-by-channel
// statements: every 16-bit pair of a grid over each field's edge values, and random 32-bit pixels mixed with
// per-channel edge values (0, 1, 2, 127, 128, 254, 255 in every channel, fourth byte included).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/softrender/packed_blend.h"
#include "tests/softrender/reference/softrender_reference.h"

namespace {

std::vector<std::uint32_t> EdgePixels32() {
  static constexpr std::uint32_t kBytes[] = {0, 1, 2, 127, 128, 254, 255};
  std::vector<std::uint32_t> out;
  for (std::uint32_t b : kBytes)
    for (std::uint32_t g : kBytes)
      for (std::uint32_t r : kBytes) out.push_back(b | g << 8 | r << 16 | (b ^ g ^ r) << 24);
  return out;
}

std::vector<std::uint32_t> EdgePixels16() {
  static constexpr std::uint32_t k5[] = {0, 1, 2, 15, 16, 30, 31};
  static constexpr std::uint32_t k6[] = {0, 1, 2, 31, 32, 62, 63};
  std::vector<std::uint32_t> out;
  for (std::uint32_t b : k5)
    for (std::uint32_t g : k6)
      for (std::uint32_t r : k5) out.push_back(b | g << 5 | r << 11);
  return out;
}

TEST(PackedBlend, ThirtyTwoBitFormsMatchTheChannelStatements) {
  std::vector<std::uint32_t> pixels = EdgePixels32();
  std::mt19937 rng(11);
  for (int i = 0; i < 200; ++i) pixels.push_back(static_cast<std::uint32_t>(rng()));
  for (std::uint32_t d : pixels)
    for (std::uint32_t s : pixels) {
      const std::uint32_t s24 = s & 0x00FFFFFFu;  // a scaled amount has no fourth byte
      ASSERT_EQ(packed_blend::Add32(d, s24), softref::PackedAdd32(d, s24, true)) << std::hex << d << " " << s;
      ASSERT_EQ(packed_blend::RawAdd32(d, s), softref::PackedAdd32(d, s, false)) << std::hex << d << " " << s;
      ASSERT_EQ(packed_blend::Sub32(d, s), softref::PackedSub32(d, s)) << std::hex << d << " " << s;
      ASSERT_EQ(packed_blend::BytewiseAdd32(d, s), softref::BytewiseAdd32(d, s)) << std::hex << d << " " << s;
      ASSERT_EQ(packed_blend::BytewiseSub32(d, s), softref::BytewiseSub32(d, s)) << std::hex << d << " " << s;
    }
}

TEST(PackedBlend, SixteenBitFormsAndPairsMatchTheChannelStatements) {
  const std::vector<std::uint32_t> pixels = EdgePixels16();
  for (std::uint32_t d : pixels)
    for (std::uint32_t s : pixels) {
      ASSERT_EQ(packed_blend::Add16(d, s), softref::PackedAdd16(d, s, true)) << std::hex << d << " " << s;
      ASSERT_EQ(packed_blend::RawAdd16(d, s), softref::PackedAdd16(d, s, false)) << std::hex << d << " " << s;
      ASSERT_EQ(packed_blend::Sub16(d, s), softref::PackedSub16(d, s)) << std::hex << d << " " << s;
    }
  // Pairs: the first pixel from a smaller grid (its red carry or borrow is what reaches the second).
  std::mt19937 rng(12);
  for (std::uint32_t d0 : pixels)
    for (int i = 0; i < 60; ++i) {
      const std::uint32_t v0 = pixels[rng() % pixels.size()];
      const std::uint32_t d1 = pixels[rng() % pixels.size()], v1 = pixels[rng() % pixels.size()];
      const std::uint32_t d[2] = {d0, d1}, v[2] = {v0, v1};
      for (int mode : {2, 3}) {
        std::uint32_t want[2];
        softref::PairRaw16(mode, d, v, want);
        const std::uint32_t got = mode == 2 ? packed_blend::RawAdd16Pair(d0 | d1 << 16, v0 | v1 << 16)
                                            : packed_blend::Sub16Pair(d0 | d1 << 16, v0 | v1 << 16);
        ASSERT_EQ(got & 0xFFFFu, want[0]) << mode << std::hex << " " << d0 << " " << v0 << " " << d1 << " " << v1;
        ASSERT_EQ(got >> 16, want[1]) << mode << std::hex << " " << d0 << " " << v0 << " " << d1 << " " << v1;
      }
    }
}

}  // namespace

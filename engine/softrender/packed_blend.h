// Whole-pixel saturating add and floored subtract, used by every additive and subtractive drawing operation.
//
// Each works on all channels of a pixel at once: the lowest bit of every channel above blue is a guard bit that
// takes the carry or borrow of the channel below. Blue is exact; green and red may differ from a plain clamped sum or
// difference in their lowest bit, and the results here are the required ones.
// 32-bit pixels are X8R8G8B8 (the add writes red's carry into the X byte, the subtract clears it); 16-bit pixels are
// R5G6B5 in the low 16 bits.
#pragma once

#include <cstdint>

namespace packed_blend {

constexpr std::uint32_t Add32(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t t = (d & 0x00FEFEFFu) + (s & 0x00FEFEFFu);
  const std::uint32_t k = t & 0x01010100u;
  return (k - (k >> 8)) | ((d | s) & 0x00010100u) | t;
}

constexpr std::uint32_t Sub32(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t e = (d | 0x01010100u) - (s & 0xFEFEFEFFu);
  const std::uint32_t k = e & 0x01010100u;
  return (k - (k >> 8)) & e;
}

constexpr std::uint16_t Add16(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t t = (d & 0xF7DEF7DFu) + (s & 0xF7DEF7DFu);
  const std::uint32_t k = t & 0x08210820u;
  return static_cast<std::uint16_t>((k - (k >> 5)) | ((d | s) & 0x0820u) | t);
}

constexpr std::uint16_t Sub16(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t e = (d | 0x08210820u) - (s & 0xF7DEF7DFu);
  const std::uint32_t k = e & 0x08210820u;
  return static_cast<std::uint16_t>((k - (k >> 5)) & e);
}

// The raw add of the unscaled transfers: the scaled add without the lowest bits of green and red OR'd back in.
constexpr std::uint32_t RawAdd32(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t t = (d & 0x00FEFEFFu) + (s & 0x00FEFEFFu);
  const std::uint32_t k = t & 0x01010100u;
  return (k - (k >> 8)) | t;
}

constexpr std::uint16_t RawAdd16(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t t = (d & 0xF7DFu) + (s & 0xF7DFu);
  const std::uint32_t k = t & 0x00010820u;
  return static_cast<std::uint16_t>((k - (k >> 5)) | t);
}

// Two 16-bit pixels at once, the first in the low half. The first pixel gets the one-pixel raw result; the second's
// blue loses its lowest bit like green and red and takes the carry or borrow out of the first pixel's red.
constexpr std::uint32_t RawAdd16Pair(std::uint32_t d, std::uint32_t s) {
  const std::uint64_t wide = std::uint64_t{d & 0xF7DEF7DFu} + (s & 0xF7DEF7DFu);
  const std::uint32_t t = static_cast<std::uint32_t>(wide);
  const std::uint32_t carry = static_cast<std::uint32_t>(wide >> 32);
  const std::uint32_t k = t & 0x08210820u;
  return (k - ((k >> 5) | (carry * 0x08000000u))) | t;
}

constexpr std::uint32_t Sub16Pair(std::uint32_t d, std::uint32_t s) {
  const std::uint32_t a = d | 0x08210820u, b = s & 0xF7DEF7DFu;
  const std::uint32_t e = a - b;
  const std::uint32_t k = e & 0x08210820u;
  return e & ((k - (k >> 5)) | (a < b ? 0u : 0xF8000000u));
}

// Every byte, the fourth included, saturated on its own.
constexpr std::uint32_t BytewiseAdd32(std::uint32_t d, std::uint32_t s) {
  std::uint32_t r = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    const std::uint32_t v = ((d >> sh) & 0xFFu) + ((s >> sh) & 0xFFu);
    r |= (v > 0xFFu ? 0xFFu : v) << sh;
  }
  return r;
}

constexpr std::uint32_t BytewiseSub32(std::uint32_t d, std::uint32_t s) {
  std::uint32_t r = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    const std::uint32_t a = (d >> sh) & 0xFFu, b = (s >> sh) & 0xFFu;
    r |= (a > b ? a - b : 0u) << sh;
  }
  return r;
}

// Channel-by-channel checks of the statements above.
static_assert(Add32(0x000000FFu, 0x00000001u) == 0x000001FFu);  // blue stops at 255, its carry lands in green
static_assert(Add32(0x00FF0000u, 0x00020000u) == 0x01FF0000u);  // red stops at 255, its carry becomes the X byte
static_assert(Add32(0x12345678u, 0x00000000u) == 0x00345678u);  // the old X byte is not kept
static_assert(Sub32(0x00000000u, 0x00000001u) == 0x00010000u);  // blue stops at 0; red's guard bit stays
static_assert(Sub32(0xFF102030u, 0x00010101u) == 0x0011212Fu);  // green and red lose only their even part
static_assert(Add16(0x001Fu, 0x0001u) == 0x003Fu);
static_assert(Sub16(0x0020u, 0x0001u) == 0x0800u);
static_assert(RawAdd32(0x00010101u, 0x00010101u) == 0x00000002u);  // green and red lose their lowest bits
static_assert(Add32(0x00010101u, 0x00010101u) == 0x00010102u);
static_assert(BytewiseAdd32(0x00010101u, 0x00010101u) == 0x00020202u);
static_assert((RawAdd16Pair(0x001F001Fu, 0x00010001u) & 0xFFFFu) == RawAdd16(0x001Fu, 0x0001u));
static_assert((Sub16Pair(0xFFFF0000u, 0x00000001u) & 0xFFFFu) == Sub16(0x0000u, 0x0001u));

}  // namespace packed_blend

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

// Channel-by-channel checks of the statements above.
static_assert(Add32(0x000000FFu, 0x00000001u) == 0x000001FFu);  // blue stops at 255, its carry lands in green
static_assert(Add32(0x00FF0000u, 0x00020000u) == 0x01FF0000u);  // red stops at 255, its carry becomes the X byte
static_assert(Add32(0x12345678u, 0x00000000u) == 0x00345678u);  // the old X byte is not kept
static_assert(Sub32(0x00000000u, 0x00000001u) == 0x00010000u);  // blue stops at 0; red's guard bit stays
static_assert(Sub32(0xFF102030u, 0x00010101u) == 0x0011212Fu);  // green and red lose only their even part
static_assert(Add16(0x001Fu, 0x0001u) == 0x003Fu);
static_assert(Sub16(0x0020u, 0x0001u) == 0x0800u);

}  // namespace packed_blend

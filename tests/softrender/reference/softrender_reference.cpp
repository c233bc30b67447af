/*
 * Models the software renderer's pixel arithmetic channel by channel, as a reference for its
 * bit-level code. The packed add and subtract functions give exact results only in blue; green and
 * red work on their upper bits and pass carries or borrows upward, and PairRaw16 extends this
 * across two 16-bit pixels sharing one word. BlendPixel turns a texel into colour and alpha,
 * applies brightness, chooses skipping and alpha weighting from the path and the transparent flag,
 * and combines level, alpha and P as weights over powers of 256 before the mode's arithmetic.
 * BlendPair, FillPixel and the stretched-index helpers apply the same rules to pixel pairs, solid
 * fills and stretched transfers.
 */
#include "tests/softrender/reference/softrender_reference.h"

#include <algorithm>

namespace softref {
namespace {

using i64 = std::int64_t;

// Floors for a positive divisor: -7 / 4 gives -2 and is lowered to -2 - 1 = -3.
i64 FloorDiv(i64 a, i64 b) {  // b > 0
  i64 q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

// Shift and width of blue, green and red in that order.
struct Layout {
  int shift[3];
  int bits[3];
};
constexpr Layout k32{{0, 8, 16}, {8, 8, 8}};
constexpr Layout k16{{0, 5, 11}, {5, 6, 5}};

int Component(std::uint32_t pixel, const Layout& l, int c) {
  return static_cast<int>((pixel >> l.shift[c]) & ((1u << l.bits[c]) - 1));
}

// Components are not masked, so each must already fit its width.
std::uint32_t Pack(const int comp[3], const Layout& l) {
  std::uint32_t v = 0;
  for (int c = 0; c < 3; ++c) v |= static_cast<std::uint32_t>(comp[c]) << l.shift[c];
  return v;
}

int BrightnessByte(std::uint32_t brightness, int c) { return static_cast<int>((brightness >> (8 * c)) & 0xFF); }

}  // namespace

// Green and red add only their even parts plus the carry from below; with scaled set a sum that
// fits takes its low bit from either operand: green 0x81 + 0x02 gives 0x83 scaled and 0x82
// unscaled.
std::uint32_t PackedAdd32(std::uint32_t d, std::uint32_t v, bool scaled) {
  auto byte = [](std::uint32_t x, int i) { return static_cast<int>((x >> (8 * i)) & 0xFF); };
  std::uint32_t out = 0;
  // Blue: exact, stopping at 255 with a carry.
  int sum = byte(d, 0) + byte(v, 0);
  int carry = sum > 255 ? 1 : 0;
  out |= static_cast<std::uint32_t>(carry ? 255 : sum);
  // Green, then red: the even parts plus the carry from below; at 256 and more 255 with a carry.
  for (int i = 1; i <= 2; ++i) {
    sum = (byte(d, i) & 0xFE) + (byte(v, i) & 0xFE) + carry;
    int c;
    if (sum > 255) {
      c = 255;
      carry = 1;
    } else {
      c = sum | (scaled ? ((byte(d, i) | byte(v, i)) & 1) : 0);
      carry = 0;
    }
    out |= static_cast<std::uint32_t>(c) << (8 * i);
  }
  return out | static_cast<std::uint32_t>(carry) << 24;  // the fourth byte: red's carry
}

std::uint32_t PackedSub32(std::uint32_t d, std::uint32_t v) {
  auto byte = [](std::uint32_t x, int i) { return static_cast<int>((x >> (8 * i)) & 0xFF); };
  int diff = byte(d, 0) - byte(v, 0);
  int borrow = diff < 0 ? 1 : 0;
  std::uint32_t out = static_cast<std::uint32_t>(borrow ? 0 : diff);
  for (int i = 1; i <= 2; ++i) {
    // d's low bit is forced to 1 and v's is dropped: green 0x10 minus 0x10 with no borrow gives 1.
    diff = (byte(d, i) | 1) - (byte(v, i) & 0xFE) - borrow;
    borrow = diff < 0 ? 1 : 0;
    out |= static_cast<std::uint32_t>(borrow ? 0 : diff) << (8 * i);
  }
  return out;  // the fourth byte 0
}

// The 16-bit form of the same scheme: blue exact over five bits, green and red on their even
// parts.
std::uint32_t PackedAdd16(std::uint32_t d, std::uint32_t v, bool scaled) {
  const int dB = d & 31, dG = (d >> 5) & 63, dR = (d >> 11) & 31;
  const int vB = v & 31, vG = (v >> 5) & 63, vR = (v >> 11) & 31;
  int b = dB + vB;
  const int carryB = b > 31 ? 1 : 0;
  if (carryB) b = 31;
  const int lowG = scaled ? ((dG | vG) & 1) : 0, lowR = scaled ? ((dR | vR) & 1) : 0;
  int g = (dG & 62) + (vG & 62) + carryB;
  int carryG = 0;
  if (g > 63) {
    // An overflowing green keeps the blue carry and scaled low bit: dG = 40, vG = 30 with a blue
    // carry gives 71, which becomes 62 | 1 = 63.
    g = 62 | carryB | lowG;
    carryG = 1;
  } else {
    g |= lowG;
  }
  int r = (dR & 30) + (vR & 30) + carryG;
  r = r > 31 ? 31 : (r | lowR);
  return static_cast<std::uint32_t>(r << 11 | g << 5 | b);
}

std::uint32_t PackedSub16(std::uint32_t d, std::uint32_t v) {
  const int dB = d & 31, dG = (d >> 5) & 63, dR = (d >> 11) & 31;
  const int vB = v & 31, vG = (v >> 5) & 63, vR = (v >> 11) & 31;
  int b = dB - vB;
  const int borrowB = b < 0 ? 1 : 0;
  if (borrowB) b = 0;
  int g = (dG | 1) - (vG & 62) - borrowB;
  const int borrowG = g < 0 ? 1 : 0;
  // Unlike the 32-bit form, green's low bit is cleared: dG = 10, vG = 4 gives 11 - 4 = 7, stored
  // as 6; red keeps its low bit.
  g = borrowG ? 0 : (g & ~1);
  int r = (dR | 1) - (vR & 30) - borrowG;
  if (r < 0) r = 0;
  return static_cast<std::uint32_t>(r << 11 | g << 5 | b);
}

// Each of the four bytes, the fourth included, saturates on its own with no carry between them.
std::uint32_t BytewiseAdd32(std::uint32_t d, std::uint32_t v) {
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i)
    out |= static_cast<std::uint32_t>(std::min<int>(((d >> (8 * i)) & 0xFF) + ((v >> (8 * i)) & 0xFF), 255)) << (8 * i);
  return out;
}

std::uint32_t BytewiseSub32(std::uint32_t d, std::uint32_t v) {
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i)
    out |= static_cast<std::uint32_t>(
               std::max<int>(static_cast<int>((d >> (8 * i)) & 0xFF) - static_cast<int>((v >> (8 * i)) & 0xFF), 0))
           << (8 * i);
  return out;
}

// Mode 2 adds, any other mode subtracts; the first pixel is the plain unscaled form, and only the
// second sees the first's red carry or borrow.
void PairRaw16(int mode, const std::uint32_t d[2], const std::uint32_t v[2], std::uint32_t out[2]) {
  const int dR0 = (d[0] >> 11) & 31, vR0 = (v[0] >> 11) & 31;
  const int dG0 = (d[0] >> 5) & 63, vG0 = (v[0] >> 5) & 63;
  const int dB1 = d[1] & 31, dG1 = (d[1] >> 5) & 63, dR1 = (d[1] >> 11) & 31;
  const int vB1 = v[1] & 31, vG1 = (v[1] >> 5) & 63, vR1 = (v[1] >> 11) & 31;
  if (mode == 2) {
    out[0] = PackedAdd16(d[0], v[0], false);
    // The first pixel's red carry, from its green carry.
    const int carryB0 = (d[0] & 31) + (v[0] & 31) > 31 ? 1 : 0;
    const int carryG0 = (dG0 & 62) + (vG0 & 62) + carryB0 > 63 ? 1 : 0;
    const int carryR0 = (dR0 & 30) + (vR0 & 30) + carryG0 > 31 ? 1 : 0;
    // The second pixel's blue on its upper four bits, its lowest bit the first pixel's red carry.
    int b = (dB1 & 30) + (vB1 & 30);
    const int carryB = b > 31 ? 1 : 0;
    b = carryB ? 31 : (b | carryR0);
    int g = (dG1 & 62) + (vG1 & 62) + carryB;
    int carryG = 0;
    if (g > 63) {
      g = 62 | carryB;
      carryG = 1;
    }
    int r = (dR1 & 30) + (vR1 & 30) + carryG;
    if (r > 31) r = 31;
    out[1] = static_cast<std::uint32_t>(r << 11 | g << 5 | b);
    return;
  }
  out[0] = PackedSub16(d[0], v[0]);
  const int borrowB0 = (d[0] & 31) < (v[0] & 31) ? 1 : 0;
  const int borrowG0 = (dG0 | 1) - (vG0 & 62) - borrowB0 < 0 ? 1 : 0;
  const int borrowR0 = (dR0 | 1) - (vR0 & 30) - borrowG0 < 0 ? 1 : 0;
  int b = (dB1 & 30) - (vB1 & 30);
  const int borrowB = b < 0 ? 1 : 0;
  // The low bit is 1 unless the first pixel's red borrowed: dB1 = 5, vB1 = 2 give 4 - 2 = 2,
  // stored as 3 without a borrow.
  b = borrowB ? 0 : b + (1 - borrowR0);
  int g = (dG1 | 1) - (vG1 & 62) - borrowB;
  const int borrowG = g < 0 ? 1 : 0;
  g = borrowG ? 0 : (g & ~1);
  int r = (dR1 | 1) - (vR1 & 30) - borrowG;
  if (r < 0) r = 0;
  out[1] = static_cast<std::uint32_t>(r << 11 | g << 5 | b);
}

// Truncating: Scale(128, 31) is 3968 / 255 = 15.
int Scale(int r, int v) { return v * r / 255; }
int Delta(int r, int e) { return e * r / 255; }  // C++ division truncates toward zero
// k runs 0 to 63 and weighs s against d over 63: k = 32 gives (32s + 31d) / 63.
int Mix64(int k, int s, int d) { return (s * k + d * (63 - k)) / 63; }

int Level(int border, int range, int v) {
  border = std::clamp(border, 0, 255);
  range = std::clamp(range, 0, 255);
  // Range is clamped so range + 1 is never 0; border 128 with range 255 gives offset 0 and returns
  // v unchanged, while border 0 gives offset 256 and always 255.
  const int offset = 256 - ((65536 / (range + 1) + 256) * border) / 256;
  return std::clamp(256 * v / (range + 1) + offset, 0, 255);
}

bool IsSkipPixel(const Source& source, std::uint32_t src) {
  // An alpha source skips only alpha 0; a palette compares low bytes, a 16-bit source its low 16
  // bits, a 32-bit source the whole value including the fourth byte.
  if (source.alpha) return ((source.format == 0 ? src >> 16 : src >> 24) & 0xFF) == 0;
  if (source.palette) return (src & 0xFF) == (source.transColor & 0xFF);
  if (source.format == 0) return (src & 0xFFFF) == (source.transColor & 0xFFFF);
  return src == source.transColor;
}

RunKind RunKindOf(const Source& source, std::uint32_t src) {
  if (!source.alpha) return RunKind::kSolid;
  const std::uint32_t a = (source.format == 0 ? src >> 16 : src >> 24) & 0xFF;
  // Alpha 0 counts as translucent here, not as a skip.
  return a == 255 ? RunKind::kSolid : RunKind::kTranslucent;
}

std::uint32_t BlendPixel(const Source& source, const Draw& draw, std::uint32_t src, std::uint32_t dst, int level) {
  int mode = draw.mode;
  const int P = draw.param;
  if (mode < 0 || mode > 4) return dst;
  if (mode >= 1 && mode <= 3 && P == 0) return dst;
  // Mode 1 at P = 255 is handled as the copy.
  if (mode == 1 && P == 255) mode = 0;

  const bool is32 = source.format == 1;
  const Layout& lay = is32 ? k32 : k16;

  // 1. Source colour and alpha.
  std::uint32_t colour;
  int a = 255;
  if (source.palette) {
    // Palette entries are looked up by the index's low byte and trimmed to 16 bits for a 16-bit
    // target.
    colour = source.entries[src & 0xFF];
    if (!is32) colour &= 0xFFFF;
  } else if (!is32) {
    colour = src & 0xFFFF;
    if (source.alpha) a = static_cast<int>((src >> 16) & 0xFF);
  } else {
    colour = src;
    if (source.alpha) a = static_cast<int>(src >> 24);
  }
  if (!is32) dst &= 0xFFFF;

  // 2. Brightness.
  const bool bright = (draw.brightness & 0xFFFFFF) != 0xFFFFFF;
  int s[3], d[3];
  for (int c = 0; c < 3; ++c) {
    const int raw = Component(colour, lay, c);
    s[c] = bright ? Scale(BrightnessByte(draw.brightness, c), raw) : raw;
    d[c] = Component(dst, lay, c);
  }

  // 3. Skipping and the alpha weight.
  bool alphaWeight = false;
  // The run-coded path never skips here; the run kind supplied in draw decides whether alpha
  // weighs.
  if (draw.path == Path::kRunCoded) {
    alphaWeight = source.alpha && draw.run == RunKind::kTranslucent;
  } else if (draw.transparent != 0) {
    // The per-pixel transfer's multiply does not skip alpha 0: its weight of 0 turns the pixel black.
    const bool zeroAlphaDraws = source.alpha && mode == 4 && draw.path == Path::kPerPixel;
    if (IsSkipPixel(source, src) && !zeroAlphaDraws) return dst;
    alphaWeight = source.alpha && a != 255;
  } else {
    // With no transparent flag the alpha always weighs, so alpha 255 still blends by 255/256.
    alphaWeight = source.alpha;
  }

  // 4. Weights other than P.
  i64 W = 1;
  int k = 0;
  if (draw.useLevel) {
    W *= level;
    ++k;
  }
  if (alphaWeight) {
    W *= a;
    ++k;
  }
  auto pow256 = [](int n) { return i64{1} << (8 * n); };
  auto weighted = [&](int dc, int sc, i64 w, int kk) {
    return static_cast<int>(dc + FloorDiv(static_cast<i64>(sc - dc) * w, pow256(kk)));
  };

  // The 32-bit copy with weights, the general blend and the multiply keep the destination's fourth
  // byte; a 16-bit result has none.
  const std::uint32_t keepX = is32 ? (dst & 0xFF000000u) : 0;
  int r[3];
  switch (mode) {
    case 0:
      if (k == 0) {
        // The unweighted copy without brightness returns the source whole, its fourth byte
        // included.
        if (!bright) return is32 ? colour : (colour & 0xFFFF);
        return keepX | Pack(s, lay);
      }
      for (int c = 0; c < 3; ++c) r[c] = weighted(d[c], s[c], W, k);
      return keepX | Pack(r, lay);
    case 1:
      if (is32) {
        if (draw.path == Path::kPerPixel && P == 128 && !bright && !draw.useLevel && !source.alpha)
          return ((colour >> 1) & 0x007F7F7F) + ((dst >> 1) & 0x007F7F7F);
        // P joins as one more factor of 256: P = 128 with no other weight gives d + floor((s - d)
        // * 128 / 256).
        for (int c = 0; c < 3; ++c) r[c] = weighted(d[c], s[c], W * P, k + 1);
        return keepX | Pack(r, lay);
      }
      // 16-bit blending tries level, then alpha, then the plain per-pixel path, then the
      // truncating Delta form, in that order.
      if (draw.useLevel) {
        for (int c = 0; c < 3; ++c) r[c] = weighted(d[c], s[c], W * P, k + 1);
      } else if (alphaWeight) {
        for (int c = 0; c < 3; ++c) r[c] = weighted(d[c], s[c], static_cast<i64>(a) * P, 2);
      } else if (draw.path == Path::kPerPixel && !bright && !source.alpha) {
        // 0x7BEF clears each channel's top bit after the shift, so no half spills into the next
        // channel.
        if (P == 128) return ((colour >> 1) & 0x7BEF) + ((dst >> 1) & 0x7BEF);
        // P is reduced to the 0-63 range: P = 200 uses k = 50.
        for (int c = 0; c < 3; ++c) r[c] = Mix64(P >> 2, s[c], d[c]);
      } else {
        for (int c = 0; c < 3; ++c) r[c] = d[c] + Delta(P, s[c] - d[c]);
      }
      return Pack(r, lay);
    case 2:
    case 3: {
      // The unscaled forms at P = 255 without brightness, blend graphic or alpha: the source pixel itself as the
      // amount; the per-pixel path's raw add, the MMX loops' bytewise forms (per-pixel add and subtract, stretched
      // subtract, 32-bit only). The run-coded path and the stretched add have none.
      const bool full = P == 255 && !bright && !draw.useLevel && !source.alpha;
      const bool perPixelRaw = full && draw.path == Path::kPerPixel;
      const bool bytewise =
          is32 && draw.mmx && full && (draw.path == Path::kPerPixel || (draw.path == Path::kStretched && mode == 3));
      std::uint32_t v = 0;
      if (perPixelRaw || bytewise) {
        v = colour;
      } else {
        for (int c = 0; c < 3; ++c) {
          int vc;
          // 32-bit applies all weights and P in one floor; 16-bit floors the weights first, then
          // scales by P over 255.
          if (k == 0) vc = Scale(P, s[c]);
          else if (is32) vc = static_cast<int>(FloorDiv(s[c] * W * P, pow256(k + 1)));
          else vc = Scale(P, static_cast<int>(FloorDiv(s[c] * W, pow256(k))));
          r[c] = vc;
        }
        v = Pack(r, lay);
      }
      if (bytewise) return mode == 2 ? BytewiseAdd32(dst, v) : BytewiseSub32(dst, v);
      if (is32) return mode == 2 ? PackedAdd32(dst, v, !perPixelRaw) : PackedSub32(dst, v);
      return mode == 2 ? PackedAdd16(dst, v, !perPixelRaw) : PackedSub16(dst, v);
    }
    default:  // 4: multiply, the weights scaling the product (a weight of 0 gives black)
      for (int c = 0; c < 3; ++c)
        r[c] = static_cast<int>(FloorDiv(static_cast<i64>(d[c]) * s[c] * W, (i64{1} << lay.bits[c]) * pow256(k)));
      return keepX | Pack(r, lay);
  }
}

bool UsesPixelPairs(const Source& source, const Draw& draw) {
  // True only for a 16-bit source without alpha on the per-pixel path adding or subtracting at P =
  // 255 with no brightness and no level.
  return source.format == 0 && !source.alpha && draw.path == Path::kPerPixel && (draw.mode == 2 || draw.mode == 3) &&
         draw.param == 255 && (draw.brightness & 0xFFFFFF) == 0xFFFFFF && !draw.useLevel;
}

void BlendPair(const Source& source, const Draw& draw, const std::uint32_t src[2], const std::uint32_t dst[2],
               std::uint32_t out[2]) {
  const bool skip0 = draw.transparent != 0 && IsSkipPixel(source, src[0]);
  const bool skip1 = draw.transparent != 0 && IsSkipPixel(source, src[1]);
  // If either pixel is skipped, both are blended singly with level 0 and no carry passes between
  // them.
  if (skip0 || skip1) {
    out[0] = BlendPixel(source, draw, src[0], dst[0], 0);
    out[1] = BlendPixel(source, draw, src[1], dst[1], 0);
    return;
  }
  std::uint32_t v[2], d[2] = {dst[0] & 0xFFFF, dst[1] & 0xFFFF};
  // Palette indices are looked up by their low byte; the colour itself is the amount.
  for (int i = 0; i < 2; ++i) v[i] = (source.palette ? source.entries[src[i] & 0xFF] : src[i]) & 0xFFFF;
  PairRaw16(draw.mode, d, v, out);
}

std::uint32_t FillPixel(int format, int mode, int param, std::uint32_t brightness, std::uint32_t colour,
                        std::uint32_t dst) {
  if (mode < 0 || mode > 4) return dst;
  if (mode >= 1 && mode <= 3 && param == 0) return dst;
  if (mode == 1 && param == 255) mode = 0;
  const bool is32 = format == 1;
  const Layout& lay = is32 ? k32 : k16;
  if (!is32) {
    colour &= 0xFFFF;
    dst &= 0xFFFF;
  }
  int c[3], d[3], r[3];
  const bool bright = (brightness & 0xFFFFFF) != 0xFFFFFF;
  for (int i = 0; i < 3; ++i) {
    c[i] = Component(colour, lay, i);
    // Fill brightness shifts by 8 rather than dividing by 255: 31 * 128 >> 8 is 15.
    if (bright) c[i] = (c[i] * BrightnessByte(brightness, i)) >> 8;
    d[i] = Component(dst, lay, i);
  }
  const std::uint32_t keepX = is32 ? (dst & 0xFF000000u) : 0;
  switch (mode) {
    // The copy keeps the fill colour's fourth byte, not the destination's.
    case 0: return is32 ? ((colour & 0xFF000000u) | Pack(c, lay)) : Pack(c, lay);
    case 1:
      for (int i = 0; i < 3; ++i)
        r[i] = is32 ? static_cast<int>(FloorDiv(256 * d[i] + (c[i] - d[i]) * param, 256))
                    : d[i] + Delta(param, c[i] - d[i]);
      return keepX | Pack(r, lay);
    case 2:
    case 3: {
      for (int i = 0; i < 3; ++i) r[i] = Scale(param, c[i]);
      const std::uint32_t S = Pack(r, lay);
      if (is32) return mode == 2 ? PackedAdd32(dst, S, true) : PackedSub32(dst, S);
      return mode == 2 ? PackedAdd16(dst, S, true) : PackedSub16(dst, S);
    }
    default:
      for (int i = 0; i < 3; ++i) r[i] = (d[i] * c[i]) >> lay.bits[i];
      return keepX | Pack(r, lay);
  }
}

int StretchedSourceIndex(int j, int destSize, int sourceSize, bool stopAtZero) {
  // step is destination pixels per source pixel in 16.16; each destination pixel takes 65536 off
  // acc, and once acc is no longer positive the index advances by whole steps.
  const i64 step = (static_cast<i64>(destSize) * 65536) / sourceSize;
  i64 index = 0, acc = step;
  for (int k = 0; k < j; ++k) {
    acc -= 65536;
    if (acc > 0) continue;
    do {
      ++index;
      acc += step;
    } while (stopAtZero ? acc < 0 : acc <= 0);
  }
  // The result never passes the last source index.
  return static_cast<int>(std::min<i64>(index, sourceSize - 1));
}

bool StretchStopsAtZero(const Source& source, const Draw& draw) {
  if (draw.useLevel || (draw.brightness & 0xFFFFFF) != 0xFFFFFF || source.alpha) return false;
  // Only the plain copy (mode 0, or mode 1 at P = 255) and the full subtract stop at zero, and
  // only without level, brightness or source alpha.
  return draw.mode == 0 || (draw.mode == 1 && draw.param == 255) || (draw.mode == 3 && draw.param == 255);
}

}  // namespace softref

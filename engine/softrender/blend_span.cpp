/*
 * Blends a horizontal run of source pixels into a destination of 16-bit (5-6-5) or 32-bit pixels,
 * pixel by pixel, under one of five blend modes with optional colour key, alpha, brightness and
 * per-pixel blend-graphic levels. PrepareBlendSpan reads the image and draw state once into a
 * BlendSpan: flags, the masked key, a palette copy and the chosen routines. It also picks a vector
 * routine when SelectVectorSpan32 offers one, else BlendSpanGeneric. Callers then drive rows
 * through sp.rows, which calls sp.routine once per row. RepeatBlendSpan may later rebuild the
 * vector routine for a repeat count.
 */
#include "engine/softrender/blend_span.h"

#include <cpuid.h>

#include <algorithm>
#include <cstring>

#include "engine/graphics/blend_tables.h"
#include "engine/softrender/packed_blend.h"

namespace {

// Channel layout in blue, green, red order, matching the brightness bytes and the loops over c.
struct Fields {
  int shift[3];
  int bits[3];
};
constexpr Fields kFields32{{0, 8, 16}, {8, 8, 8}};
constexpr Fields kFields16{{0, 5, 11}, {5, 6, 5}};

// memcpy makes unaligned reads legal; any byte count other than 4 or 2 reads one byte, the palette
// index.
inline std::uint32_t Load(const std::uint8_t* p, int bytes) {
  if (bytes == 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  if (bytes == 2) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  return *p;
}

// Any width other than 4 stores the low 16 bits.
inline void Store(std::uint8_t* p, int bytes, std::uint32_t v) {
  if (bytes == 4) {
    std::memcpy(p, &v, 4);
  } else {
    const std::uint16_t w = static_cast<std::uint16_t>(v);
    std::memcpy(p, &w, 2);
  }
}

// floor(x / 2^shift) for a signed product.
inline int FloorShift(std::int64_t x, int shift) { return static_cast<int>(x >> shift); }

// The 16-bit raw add or subtract of the per-pixel path: pixels in pairs from the span's first; a pair with both
// pixels drawn goes through the pair form, a pixel whose partner is transparent (or the odd last one) alone.
void RawPairs16(const BlendSpan& sp, std::uint8_t* dst, const std::uint8_t* src, int n) {
  // Only modes 2 and 3 reach here, so anything but 2 subtracts.
  const bool add = sp.mode == 2;
  auto colourAt = [&](int i, bool* skip) {
    const std::uint32_t raw = Load(src + static_cast<std::ptrdiff_t>(i) * sp.srcBytes, sp.srcBytes);
    *skip = sp.colorKey && (raw & (sp.palette ? 0xFFu : 0xFFFFu)) == sp.transColor;
    return sp.palette ? sp.paletteEntries[raw & 0xFF] & 0xFFFFu : raw & 0xFFFFu;
  };
  auto single = [&](int i, std::uint32_t v) {
    std::uint8_t* p = dst + 2 * static_cast<std::ptrdiff_t>(i);
    const std::uint32_t d = Load(p, 2);
    Store(p, 2, add ? packed_blend::RawAdd16(d, v) : packed_blend::Sub16(d, v));
  };
  int i = 0;
  // Reading the two destination pixels as one 32-bit word puts the first in the low half on a
  // little-endian machine, which is why v1 is shifted up by 16.
  for (; i + 2 <= n; i += 2) {
    bool skip0, skip1;
    const std::uint32_t v0 = colourAt(i, &skip0), v1 = colourAt(i + 1, &skip1);
    if (!skip0 && !skip1) {
      std::uint8_t* p = dst + 2 * static_cast<std::ptrdiff_t>(i);
      std::uint32_t d;
      std::memcpy(&d, p, 4);
      const std::uint32_t v = v0 | v1 << 16;
      d = add ? packed_blend::RawAdd16Pair(d, v) : packed_blend::Sub16Pair(d, v);
      std::memcpy(p, &d, 4);
    } else {
      if (!skip0) single(i, v0);
      if (!skip1) single(i + 1, v1);
    }
  }
  // An odd count leaves one last pixel, done alone.
  if (i < n) {
    bool skip;
    const std::uint32_t v = colourAt(i, &skip);
    if (!skip) single(i, v);
  }
}

}  // namespace

void BlendSpanGeneric(const BlendSpan& sp, std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* map, int n) {
  const bool is32 = sp.format == kFormat32;
  const Fields& f = is32 ? kFields32 : kFields16;
  // Width of the key compare: the palette index byte, a 16-bit pixel, or the whole 32-bit word;
  // PrepareBlendSpan masks transColor the same way.
  const std::uint32_t keyMask = sp.palette ? 0xFFu : (sp.srcBytes == 2 ? 0xFFFFu : 0xFFFFFFFFu);
  const std::uint8_t brightBytes[3] = {sp.brightB, sp.brightG, sp.brightR};
  const int P = sp.param;
  const std::int32_t* scaleP = BlendScaleTable[P];
  // Points at the zero-difference entry so that a negative s - dc indexes backwards.
  const std::int32_t* deltaP = &BlendDeltaTable[P][kBlendDeltaZero];
  // 64 rows, one for each group of four P values (P >> 2), each indexed by source and destination
  // channel.
  const std::uint8_t(*mix)[64] = BlendMixTable64[P >> 2];
  // pairs16 is only set for plain spans, so the blend-graphic map is never needed on this path.
  if (sp.pairs16) {
    RawPairs16(sp, dst, src, n);
    return;
  }

  for (int i = 0; i < n; ++i, dst += sp.dstBytes, src += sp.srcBytes) {
    const std::uint32_t raw = Load(src, sp.srcBytes);
    // A keyed pixel leaves the destination untouched.
    if (sp.colorKey && (raw & keyMask) == sp.transColor) continue;

    std::uint32_t colour;
    int a = 255;
    if (sp.palette) {
      colour = sp.paletteEntries[raw & 0xFF];
    } else if (!is32) {
      colour = raw & 0xFFFF;
      a = static_cast<int>((raw >> 16) & 0xFF);
    } else {
      colour = raw;
      a = static_cast<int>(raw >> 24);
    }
    bool alphaWeight = false;
    // Under the keyed rule, alpha 0 is skipped and alpha 255 is drawn unweighted; the always rule
    // weights even 255, so a difference of 100 gives 100 * 255 >> 8 = 99.
    if (sp.alphaRule == kAlphaKeyed) {
      if (a == 0 && !sp.zeroAlphaDraws) continue;
      alphaWeight = a != 255;
    } else if (sp.alphaRule == kAlphaAlways) {
      alphaWeight = true;
    }

    // W is the product of k weights, each taken as a fraction of 256, so it is divided by 2^(8k).
    // Level 128 with alpha 64 gives W = 8192 and k = 2, so a difference is multiplied by 8192 and
    // shifted right 16, an eighth.
    std::int64_t W = 1;
    int k = 0;
    if (sp.levels != nullptr) {
      W *= sp.levels[map[i]];
      ++k;
    }
    if (alphaWeight) {
      W *= a;
      ++k;
    }

    const std::uint32_t d = Load(dst, sp.dstBytes);
    int s[3], dc[3], r[3];
    for (int c = 0; c < 3; ++c) {
      const int mask = (1 << f.bits[c]) - 1;
      const int v = static_cast<int>((colour >> f.shift[c]) & static_cast<std::uint32_t>(mask));
      s[c] = sp.bright ? BlendScaleTable[brightBytes[c]][v] : v;
      dc[c] = static_cast<int>((d >> f.shift[c]) & static_cast<std::uint32_t>(mask));
    }
    // The top byte of a 32-bit destination is kept on every path that rebuilds the pixel from r.
    const std::uint32_t keepX = is32 ? (d & 0xFF000000u) : 0;
    std::uint32_t out;
    switch (sp.mode) {
      case 0:
        if (k == 0 && !sp.bright) {
          // This direct copy writes the source's own top byte, unlike the rebuilt paths below.
          Store(dst, sp.dstBytes, is32 ? colour : (colour & 0xFFFF));
          continue;
        }
        for (int c = 0; c < 3; ++c)
          r[c] = k == 0 ? s[c] : dc[c] + FloorShift(static_cast<std::int64_t>(s[c] - dc[c]) * W, 8 * k);
        break;
      case 1:
        if (sp.halfBlend) {
          // Halving each pixel before adding and masking off the bit that slid in from the next
          // field averages the channels without carries. Both low bits are dropped, so 255 and 255
          // give 127 + 127 = 254.
          Store(dst, sp.dstBytes,
                is32 ? ((colour >> 1) & 0x007F7F7Fu) + ((d >> 1) & 0x007F7F7Fu)
                     : ((colour >> 1) & 0x7BEFu) + ((d >> 1) & 0x7BEFu));
          continue;
        }
        // P is one more weight of 256ths. At P = 64 with no other weight, a difference of 100
        // becomes 6400 >> 8 = 25.
        if (is32 || sp.levels != nullptr) {
          for (int c = 0; c < 3; ++c)
            r[c] = dc[c] + FloorShift(static_cast<std::int64_t>(s[c] - dc[c]) * W * P, 8 * (k + 1));
        } else if (alphaWeight) {
          // Alpha and P together in 2^16ths: a = 128 and P = 128 give a quarter of the difference.
          for (int c = 0; c < 3; ++c) r[c] = dc[c] + FloorShift(static_cast<std::int64_t>(s[c] - dc[c]) * a * P, 16);
        } else if (sp.mix64) {
          for (int c = 0; c < 3; ++c) r[c] = mix[s[c]][dc[c]];
        } else {
          for (int c = 0; c < 3; ++c) r[c] = dc[c] + deltaP[s[c] - dc[c]];
        }
        break;
      case 2:
      case 3: {
        std::uint32_t v;
        if (sp.combine != kCombineScaled) {
          v = colour;  // the source pixel or palette entry itself
        } else {
          v = 0;
          for (int c = 0; c < 3; ++c) {
            int vc;
            // With no weights the table scales by P directly; 16-bit sources apply the weights
            // first and then the table, while 32-bit ones fold P into the shift.
            if (k == 0) vc = scaleP[s[c]];
            else if (is32) vc = FloorShift(s[c] * W * P, 8 * (k + 1));
            else vc = scaleP[FloorShift(s[c] * W, 8 * k)];
            v |= static_cast<std::uint32_t>(vc) << f.shift[c];
          }
        }
        // The bytewise combine is only chosen for 32-bit images, so the 16-bit branch never sees
        // it.
        if (is32) {
          if (sp.combine == kCombineBytewise)
            out = sp.mode == 2 ? packed_blend::BytewiseAdd32(d, v) : packed_blend::BytewiseSub32(d, v);
          else if (sp.mode == 3) out = packed_blend::Sub32(d, v);
          else out = sp.combine == kCombineRaw ? packed_blend::RawAdd32(d, v) : packed_blend::Add32(d, v);
        } else {
          if (sp.mode == 3) out = packed_blend::Sub16(d, v);
          else out = sp.combine == kCombineRaw ? packed_blend::RawAdd16(d, v) : packed_blend::Add16(d, v);
        }
        Store(dst, sp.dstBytes, out);
        continue;
      }
      default:
        // Multiply: mode 4 is the only other mode PrepareBlendSpan accepts. For 32-bit, dc = 200
        // and s = 128 with no weights give 25600 >> 8 = 100. A drawn pixel with alpha 0 has W = 0
        // and writes 0 to every channel.
        for (int c = 0; c < 3; ++c) r[c] = FloorShift(static_cast<std::int64_t>(dc[c]) * s[c] * W, f.bits[c] + 8 * k);
        break;
    }
    out = keepX;
    for (int c = 0; c < 3; ++c) out |= static_cast<std::uint32_t>(r[c]) << f.shift[c];
    Store(dst, sp.dstBytes, out);
  }
}

namespace {

// Pitches are signed, so rows may step backwards; the map moves only when there is one.
void GenericRows(const BlendSpan& sp, std::uint8_t* dst, std::int64_t dstPitch, const std::uint8_t* src,
                 std::int64_t srcPitch, const std::uint8_t* map, std::int64_t mapPitch, int n, int rows) {
  for (int row = 0; row < rows; ++row, dst += dstPitch, src += srcPitch) {
    sp.routine(sp, dst, src, map, n);
    if (map != nullptr) map += mapPitch;
  }
}

}  // namespace

int PrepareBlendSpan(BlendSpan* sp, const MEMIMG* source, const GraphDrawState& state, int transparent, bool useMap,
                     SpanPath path, int alphaRule) {
  // Returns -1 for an unsupported format, a mode outside 0..4, or modes 1-3 whose clamped strength
  // is 0; a BlendParam of -5 clamps to 0 and is refused.
  if (source->Format != kFormat16 && source->Format != kFormat32) return -1;
  int mode = state.BlendMode;
  const int P = std::clamp(state.BlendParam, 0, 255);
  if (mode < 0 || mode > 4) return -1;
  if (mode >= 1 && mode <= 3 && P == 0) return -1;
  // Full-strength blending is a plain copy.
  if (mode == 1 && P == 255) mode = 0;

  sp->format = source->Format;
  sp->palette = source->UsePalette == 1;
  sp->alphaChannel = !sp->palette && source->UseAlpha == 1;
  sp->srcBytes = MemImgBytesPerPixel(source);
  sp->dstBytes = source->Format == kFormat32 ? 4 : 2;
  // An explicit rule applies only to images with alpha; otherwise a transparent draw gives the
  // keyed rule and an opaque one the always rule.
  if (alphaRule >= 0) sp->alphaRule = sp->alphaChannel ? alphaRule : kAlphaNone;
  else sp->alphaRule = !sp->alphaChannel ? kAlphaNone : (transparent != 0 ? kAlphaKeyed : kAlphaAlways);
  // The colour key is used only for images without alpha and only when no rule is passed.
  sp->colorKey = !sp->alphaChannel && transparent != 0 && alphaRule < 0;
  sp->transColor = sp->palette         ? (source->TransColor & 0xFFu)
                   : sp->srcBytes == 2 ? (source->TransColor & 0xFFFFu)
                                       : source->TransColor;
  sp->mode = mode;
  sp->param = P;
  // Only the low 24 bits count; the low byte is blue, as in the channel order above.
  const std::uint32_t br = state.Brightness & 0xFFFFFFu;
  sp->bright = br != kNoBrightness;
  sp->brightB = static_cast<std::uint8_t>(br);
  sp->brightG = static_cast<std::uint8_t>(br >> 8);
  sp->brightR = static_cast<std::uint8_t>(br >> 16);
  sp->levels = useMap ? BlendGraphLevelTable : nullptr;
  const bool plain = !sp->bright && !useMap && !sp->alphaChannel;
  // The halving shortcut and the 64-entry mix table split plain 16-bit mode-1 blending at P = 128;
  // a plain 32-bit one at other strengths uses the P-weighted formula.
  sp->halfBlend = path == kSpanPerPixel && mode == 1 && P == 128 && plain;
  sp->mix64 = path == kSpanPerPixel && mode == 1 && sp->format == kFormat16 && plain && P != 128;
  // The unscaled forms at P = 255 without brightness, blend graphic or alpha: the per-pixel path's raw add and
  // subtract (bytewise on 32-bit images with the MMX flag, in pixel pairs on 16-bit ones); the stretched transfer's
  // full-strength subtract (bytewise with the MMX flag; its add is the scaled one). The run-coded path has none.
  const bool full = (mode == 2 || mode == 3) && P == 255 && plain;
  // The MMX flag only counts for 32-bit images, so 16-bit spans get the raw combine and pixel
  // pairs.
  const bool mmx = g_GraphMmxFlag == 1 && sp->format == kFormat32;
  sp->combine = kCombineScaled;
  sp->pairs16 = false;
  if (full && path == kSpanPerPixel) {
    sp->combine = mmx ? kCombineBytewise : kCombineRaw;
    sp->pairs16 = sp->format == kFormat16;
  } else if (full && path == kSpanStretched && mode == 3 && mmx) {
    sp->combine = kCombineBytewise;
  }
  // Only here can alpha-0 pixels be drawn under the keyed rule.
  sp->zeroAlphaDraws = path == kSpanPerPixel && mode == 4 && sp->alphaRule == kAlphaKeyed;
  sp->repeat = 1;
  if (sp->palette) {
    // The palette comes from Palette, or from PaletteTable1 when it is null; entries are 4 bytes
    // wide for 32-bit images and 2 bytes for 16-bit ones.
    const std::uint8_t* table = source->Palette != nullptr ? source->Palette : source->PaletteTable1;
    for (int i = 0; i < 256; ++i) {
      if (sp->format == kFormat32) {
        std::memcpy(&sp->paletteEntries[i], table + 4 * i, 4);
      } else {
        std::uint16_t w;
        std::memcpy(&w, table + 2 * i, 2);
        sp->paletteEntries[i] = w;
      }
    }
  }
  sp->rows = GenericRows;
  sp->reversedRows = nullptr;
  // A vector routine from SelectVectorSpan32 takes priority; a null result falls back to the
  // generic loop.
  BlendSpanRoutine vec = SelectVectorSpan32(sp);
  sp->routine = vec != nullptr ? vec : BlendSpanGeneric;
  return 0;
}

bool RepeatBlendSpan(BlendSpan* sp, int n) {
  // Refuses, leaving the span unchanged, unless the count is 2..kMaxSpanRepeat and the span is a
  // scaled add already served by a vector routine.
  if (n < 2 || n > kMaxSpanRepeat || sp->mode != 2 || sp->combine != kCombineScaled || sp->routine == BlendSpanGeneric)
    return false;
  sp->repeat = n;
  sp->routine = SelectVectorSpan32(sp);  // the same loop, its constants made again with the count
  return true;
}

bool StringCopyIsFast() {
  // The check runs once; later calls return the stored result.
  static const bool fast = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & (1u << 9)) != 0;  // ERMS
  }();
  return fast;
}

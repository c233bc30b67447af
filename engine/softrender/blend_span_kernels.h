// Vector loops for the 32-bit direct-source spans of every mode (0 to 4) without a blend graphic: the combinations
// the game draws with. Written once over a vector-ops type (Sse2Ops: 4 pixels per step; Avx2Ops: 8) and included by one
// file per instruction set, each inside its own anonymous namespace. Exact integer equivalents replace the tables:
//   trunc(x / 255) = (x * 0x8081) >> 23 for 16-bit x (checked exhaustively by the tests);
//   d + floor((s - d) w / 256) = (d (256 - w) + s w) >> 8, which stays below 65536;
//   d + floor((s - d) W / 65536) = d + hi(s W) - hi(d W) - (lo(s W) < lo(d W)) for 16-bit W;
//   floor(d s a / 65536) = hi((d s) a), d s being below 65536;
//   trunc(x P / 255) = hi(x ceil(P 65536 / 255)) for bytes x and P below 255 (checked exhaustively by the tests).
// The packed add and subtract of packed_blend.h run lane-wise on whole 32-bit pixels with the same masks.
// Unpacking and packing work within 128-bit lanes, which keeps every pixel's bytes together.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/softrender/blend_span.h"

namespace {

template <class O>
struct Kernels {
  using V = typename O::V;

  struct Consts {
    V zero, xMask, key, bright, p, invP, c256, ones;
    V keep, guard, lowGR, subMask;  // the packed add's and subtract's masks
    V pMul, evenBytes;              // Scale[P] of whole bytes below P = 255: the multiplier, the even-byte mask
    V repeat16, oneLane;            // the span's repeat count and 1, in every 16-bit lane
    int combine;                    // SpanCombine
    int repeat;                     // BlendSpan::repeat
    bool full;                      // P = 255
  };
  static_assert(sizeof(Consts) <= sizeof(BlendSpan::vectorConsts));
  static const Consts& ConstsOf(const BlendSpan& sp) {
    return *std::launder(reinterpret_cast<const Consts*>(sp.vectorConsts));
  }

  static V Div255(V x) { return O::Srli16(O::MulhiU16(x, O::Set16(static_cast<short>(0x8081))), 7); }
  // Lanes of each pixel all holding its alpha (16-bit lanes of unpacked pixels).
  static V BroadcastAlpha(V px16) { return O::ShuffleHi16FF(O::ShuffleLo16FF(px16)); }
  // d + floor((s - d) w / 65536) per 16-bit lane, w < 65536.
  static V LerpWide(const Consts& k, V d, V s, V w) {
    const V hs = O::MulhiU16(s, w), hd = O::MulhiU16(d, w);
    const V ls = O::Mullo16(s, w), ld = O::Mullo16(d, w);
    const V noBorrow = O::Cmpeq16(O::SubsU16(ld, ls), k.zero);
    return O::Add16(O::Sub16(O::Add16(d, hs), hd), O::AndNot(noBorrow, k.ones));
  }
  // (d (256 - w) + s w) >> 8 per lane.
  static V Lerp8(V d, V s, V w, V invW) { return O::Srli16(O::Add16(O::Mullo16(d, invW), O::Mullo16(s, w)), 8); }
  static V Select(V mask, V a, V b) { return O::Or(O::And(mask, a), O::AndNot(mask, b)); }

  // Scale[P][x] of every byte of S (P below 255) without unpacking: the even and the odd bytes of each 16-bit lane
  // through one high multiply each.
  [[gnu::always_inline]] static inline V ScaleBytesByP(const Consts& k, V S) {
    const V even = O::MulhiU16(O::And(S, k.evenBytes), k.pMul);
    const V odd = O::MulhiU16(O::Srli16(S, 8), k.pMul);
    return O::Or(even, O::Slli16(odd, 8));
  }

  // packed_blend::Add32 applied n times over (n = k.repeat, 2 to kMaxSpanRepeat) on every lane, in one step. Blue,
  // and green and red without their lowest bits, each grow by n times the source's part and stop at their top; a
  // channel that reaches it sets the carry the single add sets, and a carry once set is set by every later add. So
  // each channel is min(d + n s, 255) of the masked bytes (the sums stay below 32768), the lowest bits of green and
  // red take the carry from below OR'd with d's and s's own, and the X byte holds red's carry.
  [[gnu::always_inline]] static inline V RepeatedAdd(const Consts& k, V D, V S) {
    const V d = O::And(D, k.keep), s = O::And(S, k.keep);
    const V sumLo = O::Add16(O::UnpackLo8(d, k.zero), O::Mullo16(O::UnpackLo8(s, k.zero), k.repeat16));
    const V sumHi = O::Add16(O::UnpackHi8(d, k.zero), O::Mullo16(O::UnpackHi8(s, k.zero), k.repeat16));
    const V capped = O::PackUs16(sumLo, sumHi);
    // 1 in each byte whose sum passed 255, moved onto the guard bit above it.
    const V carries =
        O::Slli32(O::PackUs16(O::Min16(O::Srli16(sumLo, 8), k.oneLane), O::Min16(O::Srli16(sumHi, 8), k.oneLane)), 8);
    return O::Or(O::Or(capped, carries), O::And(O::Or(D, S), k.lowGR));
  }

  // packed_blend::Add32 (Raw: RawAdd32) and Sub32 on every lane.
  template <bool Raw>
  [[gnu::always_inline]] static inline V PackedAdd(const Consts& k, V D, V S) {
    const V t = O::Add32(O::And(D, k.keep), O::And(S, k.keep));
    const V c = O::And(t, k.guard);
    const V r = O::Or(O::Sub32(c, O::Srli32(c, 8)), t);
    if constexpr (Raw) return r;
    else return O::Or(r, O::And(O::Or(D, S), k.lowGR));
  }
  [[gnu::always_inline]] static inline V PackedSub(const Consts& k, V D, V S) {
    const V e = O::Sub32(O::Or(D, k.guard), O::And(S, k.subMask));
    const V c = O::And(e, k.guard);
    return O::And(O::Sub32(c, O::Srli32(c, 8)), e);
  }

  static Consts MakeConsts(const BlendSpan& sp) {
    Consts k;
    k.zero = O::Zero();
    k.ones = O::Set16(-1);
    k.xMask = O::Set32(static_cast<int>(0xFF000000u));
    k.key = O::Set32(static_cast<int>(sp.transColor));
    k.bright = O::Pattern16(sp.brightB, sp.brightG, sp.brightR, 0);
    k.p = O::Set16(static_cast<short>(sp.param));
    k.invP = O::Set16(static_cast<short>(256 - sp.param));
    k.c256 = O::Set16(256);
    k.keep = O::Set32(0x00FEFEFF);
    k.guard = O::Set32(0x01010100);
    k.lowGR = O::Set32(0x00010100);
    k.subMask = O::Set32(static_cast<int>(0xFEFEFEFFu));
    k.combine = sp.combine;
    k.repeat = sp.repeat;
    k.repeat16 = O::Set16(static_cast<short>(sp.repeat));
    k.oneLane = O::Set16(1);
    k.full = sp.param == 255;
    const int p = sp.param;
    k.pMul = O::Set16(static_cast<short>(p == 255 ? 0 : (p * 65536 + 254) / 255));
    k.evenBytes = O::Set32(0x00FF00FF);
    return k;
  }

  // Alpha: 0 none, 1 keyed (alpha 0 skipped, 255 unweighted), 2 always weighed, 3 keyed in mode 4 with alpha 0
  // weighing the product to black. Combine: the SpanCombine of modes 2 and 3 (the unscaled forms take the source
  // pixel itself, X byte included, as the amount).
  // The scaled add and subtract at P = 255 without brightness, where Scale[255] leaves every byte as it is.
  static constexpr int kCombineScaledFull = 3;
  // The scaled add applied BlendSpan::repeat times, with v as kCombineScaled and kCombineScaledFull take it.
  static constexpr int kCombineRepeated = 4, kCombineRepeatedFull = 5;

  template <int Mode, bool Bright, int Alpha, bool Key, int Combine = kCombineScaled>
  [[gnu::always_inline]] static inline V Blend(const Consts& k, V S, V D) {
    const V sLo = O::UnpackLo8(S, k.zero), sHi = O::UnpackHi8(S, k.zero);
    const V dLo = O::UnpackLo8(D, k.zero), dHi = O::UnpackHi8(D, k.zero);
    V bLo = sLo, bHi = sHi;  // source after brightness (X lane 0 with brightness)
    if constexpr (Bright) {
      bLo = Div255(O::Mullo16(sLo, k.bright));
      bHi = Div255(O::Mullo16(sHi, k.bright));
    }
    const V keepX = O::And(D, k.xMask);
    auto withDestX = [&](V v) { return O::Or(O::AndNot(k.xMask, v), keepX); };
    V opaque = k.zero;  // alpha 255 (Alpha == 1 only)
    V aLo = k.zero, aHi = k.zero;
    if constexpr (Alpha != 0) {
      aLo = BroadcastAlpha(sLo);
      aHi = BroadcastAlpha(sHi);
      if constexpr (Alpha == 1 || Alpha == 3) opaque = O::Cmpeq32(O::And(S, k.xMask), k.xMask);
    }
    V R;
    if constexpr (Mode == 0) {
      const V copy = Bright ? withDestX(O::PackUs16(bLo, bHi)) : S;
      if constexpr (Alpha == 0) {
        R = copy;
      } else {
        const V w = withDestX(
            O::PackUs16(Lerp8(dLo, bLo, aLo, O::Sub16(k.c256, aLo)), Lerp8(dHi, bHi, aHi, O::Sub16(k.c256, aHi))));
        R = Alpha == 1 ? Select(opaque, copy, w) : w;
      }
    } else if constexpr (Mode == 1) {
      const V byP = withDestX(O::PackUs16(Lerp8(dLo, bLo, k.p, k.invP), Lerp8(dHi, bHi, k.p, k.invP)));
      if constexpr (Alpha == 0) {
        R = byP;
      } else {
        const V w = withDestX(
            O::PackUs16(LerpWide(k, dLo, bLo, O::Mullo16(aLo, k.p)), LerpWide(k, dHi, bHi, O::Mullo16(aHi, k.p))));
        R = Alpha == 1 ? Select(opaque, byP, w) : w;
      }
    } else if constexpr (Mode == 4) {
      // floor(d s' / 256), with the alpha weight floor(d s' a / 65536).
      const V qLo = O::Mullo16(dLo, bLo), qHi = O::Mullo16(dHi, bHi);
      const V product = withDestX(O::PackUs16(O::Srli16(qLo, 8), O::Srli16(qHi, 8)));
      if constexpr (Alpha == 0) {
        R = product;
      } else {
        const V w = withDestX(O::PackUs16(O::MulhiU16(qLo, aLo), O::MulhiU16(qHi, aHi)));
        R = Alpha != 2 ? Select(opaque, product, w) : w;
      }
    } else {
      V v;
      if constexpr (Combine != kCombineScaled && Combine != kCombineRepeated && !Bright)
        v = S;  // the source's X byte matters in the bytewise forms only
      else if constexpr (!Bright) v = ScaleBytesByP(k, S);
      else v = O::PackUs16(Div255(O::Mullo16(bLo, k.p)), Div255(O::Mullo16(bHi, k.p)));
      if constexpr (Alpha != 0) {
        const V w = O::PackUs16(O::MulhiU16(bLo, O::Mullo16(aLo, k.p)), O::MulhiU16(bHi, O::Mullo16(aHi, k.p)));
        v = Alpha == 1 ? Select(opaque, v, w) : w;
      }
      if constexpr (Combine == kCombineBytewise) {
        R = Mode == 2 ? O::AddsU8(D, v) : O::SubsU8(D, v);
      } else if constexpr (Combine == kCombineRepeated || Combine == kCombineRepeatedFull) {
        R = RepeatedAdd(k, D, v);
      } else {
        R = Mode == 2 ? PackedAdd<Combine == kCombineRaw>(k, D, v) : PackedSub(k, D, v);  // both ignore v's X byte
      }
    }
    // A skipped alpha-0 pixel keeps the destination whole (a packed add of 0 would still rewrite its X byte).
    if constexpr (Alpha == 1 && Mode >= 2) R = Select(O::Cmpeq32(O::And(S, k.xMask), k.zero), D, R);
    if constexpr (Alpha == 0 && Key) R = Select(O::Cmpeq32(S, k.key), D, R);
    return R;
  }

  static V HalfBlend(V S, V D) {
    const V m = O::Set32(0x007F7F7F);
    return O::Add32(O::And(O::Srli32_1(S), m), O::And(O::Srli32_1(D), m));
  }

  // Rows from this many pixels on store aligned vectors; in shorter ones the extra first vector costs more than the
  // aligned stores save.
  static constexpr int kAlignFrom = 8 * O::kPixels;

  // The number of pixels from p to the next vector-aligned address, or -1 when p is not pixel-aligned.
  static int PixelsToAlignment(const std::uint8_t* p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    if ((a & 3) != 0) return -1;
    return static_cast<int>((-a & (sizeof(V) - 1)) / 4);
  }

  // Source pixels i .. i + kPixels - 1 of a span; Rev: read leftwards from src (pixel i at src - 4 i).
  template <bool Rev>
  [[gnu::always_inline]] static inline V LoadSrc(const std::uint8_t* src, int i) {
    if constexpr (Rev) return O::Reverse(O::Load(src - 4 * (i + O::kPixels - 1)));
    else return O::Load(src + 4 * i);
  }
  // The first `rest` (< kPixels) of them; the other lanes are zero.
  template <bool Rev>
  [[gnu::always_inline]] static inline V LoadSrcPartial(const std::uint8_t* src, int i, int rest) {
    if constexpr (Rev) {
      alignas(sizeof(V)) std::uint8_t b[sizeof(V)] = {};
      for (int j = 0; j < rest; ++j) std::memcpy(b + 4 * j, src - 4 * (i + j), 4);
      return O::LoadAligned(b);
    } else {
      return O::LoadPartial(src + 4 * i, rest);
    }
  }

  // Whole vectors, then the last pixels by a partial load and store. Rows of a few vectors and more, in images that
  // share no bytes, store whole aligned vectors: the first and the last vector of the row are worked out from the
  // pixels as they were and stored unaligned after the aligned ones, over pixels that get the same values. A
  // reversed source (Rev) always comes from an image sharing no bytes with the destination.
  template <bool Rev, typename Op>
  [[gnu::always_inline]] static inline void RunAll(std::uint8_t* dst, const std::uint8_t* src, int n, Op op) {
    constexpr int kN = O::kPixels;
    int i = 0;
    const std::size_t bytes = static_cast<std::size_t>(n) * 4;
    const int head = n >= kAlignFrom && (Rev || dst + bytes <= src || src + bytes <= dst) ? PixelsToAlignment(dst) : -1;
    if (head >= 0) {
      const std::size_t last = bytes - sizeof(V);
      const V first = op(LoadSrc<Rev>(src, 0), O::Load(dst));
      const V tail = op(LoadSrc<Rev>(src, n - kN), O::Load(dst + last));
      for (i = head; i + kN <= n; i += kN)
        O::StoreAligned(dst + 4 * i, op(LoadSrc<Rev>(src, i), O::LoadAligned(dst + 4 * i)));
      O::Store(dst, first);
      O::Store(dst + last, tail);
      return;
    }
    for (; i + kN <= n; i += kN) O::Store(dst + 4 * i, op(LoadSrc<Rev>(src, i), O::Load(dst + 4 * i)));
    if (i < n) {
      const int rest = n - i;
      O::StorePartial(dst + 4 * i, rest, op(LoadSrcPartial<Rev>(src, i, rest), O::LoadPartial(dst + 4 * i, rest)));
    }
  }

  // A plain copy of n pixels: one unaligned vector, whole aligned vectors four at a time, and the last vector ending
  // at the row's end (the first and last may overlap pixels copied by the others). Rows that share bytes go through
  // memmove, large blocks through the string move. The library's memcpy is slower for these sizes (its string-move
  // path for rows of a few kilobytes, and its size dispatch for short rows).
  [[gnu::always_inline]] static inline void Copy(std::uint8_t* dst, const std::uint8_t* src, int n) {
    constexpr int kN = O::kPixels;
    const std::size_t bytes = static_cast<std::size_t>(n) * 4;
    if (n < kN || (dst < src + bytes && src < dst + bytes)) {
      std::memmove(dst, src, bytes);
      return;
    }
    if (bytes >= kStringCopyFrom && StringCopyIsFast()) {
      StringCopy(dst, src, bytes);
      return;
    }
    const int head = n >= kAlignFrom ? PixelsToAlignment(dst) : -1;
    if (head < 0) {
      CopyVectors<false>(dst, src, 0, n);
      return;
    }
    O::Store(dst, O::Load(src));
    CopyVectors<true>(dst, src, head, n);
  }

  // Pixels [i, n) of a copy, n - i at least one vector or i > 0 (the last vector may reach back before i).
  template <bool Aligned>
  static void CopyVectors(std::uint8_t* dst, const std::uint8_t* src, int i, int n) {
    constexpr int kN = O::kPixels;
    auto store = [](std::uint8_t* p, V v) {
      if constexpr (Aligned) O::StoreAligned(p, v);
      else O::Store(p, v);
    };
    for (; i + 4 * kN <= n; i += 4 * kN) {
      const V a = O::Load(src + 4 * i), b = O::Load(src + 4 * (i + kN));
      const V c = O::Load(src + 4 * (i + 2 * kN)), d = O::Load(src + 4 * (i + 3 * kN));
      store(dst + 4 * i, a);
      store(dst + 4 * (i + kN), b);
      store(dst + 4 * (i + 2 * kN), c);
      store(dst + 4 * (i + 3 * kN), d);
    }
    for (; i + kN <= n; i += kN) store(dst + 4 * i, O::Load(src + 4 * i));
    if (i < n) O::Store(dst + 4 * (n - kN), O::Load(src + 4 * (n - kN)));
  }

  template <int Mode, bool Bright, int Alpha, bool Key, int Combine, bool Rev>
  [[gnu::always_inline]] static inline void SpanBodyOf(const Consts& k, std::uint8_t* dst, const std::uint8_t* src,
                                                       int n) {
    if constexpr (Mode == 0 && !Bright && Alpha == 0 && !Key && !Rev) {
      Copy(dst, src, n);
    } else if constexpr (Mode == 0 && !Bright && Alpha == 0 && Key && O::kMaskedStore) {
      // The keyed copy stores the pixels other than the key through the lane mask, without reading the destination.
      constexpr int kN = O::kPixels;
      int i = 0;
      for (; i + kN <= n; i += kN) {
        const V S = LoadSrc<Rev>(src, i);
        O::StoreMasked(dst + 4 * i, O::Xor(O::Cmpeq32(S, k.key), k.ones), S);
      }
      if (i < n) {
        const int rest = n - i;
        const V S = LoadSrcPartial<Rev>(src, i, rest);
        O::StoreMasked(dst + 4 * i, O::AndNot(O::Cmpeq32(S, k.key), O::TailMask(rest)), S);
      }
    } else {
      constexpr int kN = O::kPixels;
      int i = 0;
      // Groups that are all skipped or all drawn without a weight or key: sprites are mostly such runs. The keyed
      // copy takes the key lane by lane instead: its select costs less than the branches, which also keep a draw
      // from reading ahead when its source comes from memory.
      if constexpr (Alpha == 1 || (Key && !(Mode == 0 && !Bright))) {
        for (; i + kN <= n; i += kN) {
          const V S = LoadSrc<Rev>(src, i);
          const V probe = Key ? O::Cmpeq32(S, k.key) : O::And(S, k.xMask);
          const unsigned skipped = O::Movemask8(Key ? probe : O::Cmpeq32(probe, k.zero));
          if (skipped == O::kAllLanes) continue;
          const bool plain = Key ? skipped == 0 : O::Movemask8(O::Cmpeq32(probe, k.xMask)) == O::kAllLanes;
          if (plain && Mode == 0 && !Bright) {
            O::Store(dst + 4 * i, S);
            continue;
          }
          const V D = O::Load(dst + 4 * i);
          O::Store(dst + 4 * i, plain ? Blend<Mode, Bright, 0, false, Combine>(k, S, D)
                                      : Blend<Mode, Bright, Alpha, Key, Combine>(k, S, D));
        }
      }
      RunAll<Rev>(
          dst + 4 * i, Rev ? src - 4 * i : src + 4 * i, n - i, [&k](V S, V D) __attribute__((always_inline)) {
            return Blend<Mode, Bright, Alpha, Key, Combine>(k, S, D);
          });
    }
  }

  // The unscaled forms of modes 2 and 3 (sources without alpha, no brightness) and their scaled forms at P = 255
  // (no brightness) get loops of their own.
  template <int Mode, bool Bright, int Alpha, bool Key, bool Rev = false>
  [[gnu::always_inline]] static inline void SpanBody(const Consts& k, std::uint8_t* dst, const std::uint8_t* src,
                                                     int n) {
    if constexpr (Mode == 2) {
      if (k.repeat > 1) {
        if (!Bright && k.full) return SpanBodyOf<Mode, Bright, Alpha, Key, kCombineRepeatedFull, Rev>(k, dst, src, n);
        return SpanBodyOf<Mode, Bright, Alpha, Key, kCombineRepeated, Rev>(k, dst, src, n);
      }
    }
    if constexpr ((Mode == 2 || Mode == 3) && !Bright && Alpha == 0) {
      if (k.combine == kCombineRaw) return SpanBodyOf<Mode, Bright, Alpha, Key, kCombineRaw, Rev>(k, dst, src, n);
      if (k.combine == kCombineBytewise)
        return SpanBodyOf<Mode, Bright, Alpha, Key, kCombineBytewise, Rev>(k, dst, src, n);
    }
    if constexpr ((Mode == 2 || Mode == 3) && !Bright) {
      if (k.full) return SpanBodyOf<Mode, Bright, Alpha, Key, kCombineScaledFull, Rev>(k, dst, src, n);
    }
    SpanBodyOf<Mode, Bright, Alpha, Key, kCombineScaled, Rev>(k, dst, src, n);
  }

  template <bool Key>
  [[gnu::always_inline]] static inline void HalfBody(const Consts& k, std::uint8_t* dst, const std::uint8_t* src,
                                                     int n) {
    const V key = k.key;
    RunAll<false>(
        dst, src, n, [key](V S, V D) __attribute__((always_inline)) {
          const V r = HalfBlend(S, D);
          return Key ? Select(O::Cmpeq32(S, key), D, r) : r;
        });
  }

  // Rows of n pixels that follow each other in memory on both sides, in images that share no bytes, are one span of
  // n * rows pixels: the pixels and their order are the same.
  static void MergeContiguousRows(std::int64_t dstPitch, const std::uint8_t* dst, std::int64_t srcPitch,
                                  const std::uint8_t* src, int* n, int* rows) {
    const std::int64_t rowBytes = static_cast<std::int64_t>(*n) * 4, total = rowBytes * *rows;
    if (*rows > 1 && dstPitch == rowBytes && srcPitch == rowBytes && total / 4 <= 0x7FFFFFFF &&
        (dst + total <= src || src + total <= dst)) {
      *n = static_cast<int>(total / 4);
      *rows = 1;
    }
  }

  // Source rows of a block start coming into the cache this many rows ahead: parts of large sheets are rows of a
  // few cache lines a page or more apart, which the processor's own prefetching does not run ahead of.
  static constexpr int kPrefetchRows = 2;
  static void PrefetchRow(std::uintptr_t first, int n) {
    const std::uintptr_t end = first + static_cast<std::uintptr_t>(n) * 4;
    for (std::uintptr_t a = first & ~std::uintptr_t{63}; a < end; a += 64)
      __builtin_prefetch(reinterpret_cast<const void*>(a));
  }

  template <int Mode, bool Bright, int Alpha, bool Key>
  static void Span(const BlendSpan& sp, std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t*, int n) {
    SpanBody<Mode, Bright, Alpha, Key>(ConstsOf(sp), dst, src, n);
  }

  template <int Mode, bool Bright, int Alpha, bool Key>
  static void Rows(const BlendSpan& sp, std::uint8_t* dst, std::int64_t dstPitch, const std::uint8_t* src,
                   std::int64_t srcPitch, const std::uint8_t*, std::int64_t, int n, int rows) {
    const Consts k = ConstsOf(sp);  // a local copy stays in registers across the stores
    MergeContiguousRows(dstPitch, dst, srcPitch, src, &n, &rows);
    for (int row = 0; row < rows; ++row, dst += dstPitch, src += srcPitch) {
      if (row + kPrefetchRows < rows) PrefetchRow(reinterpret_cast<std::uintptr_t>(src) + kPrefetchRows * srcPitch, n);
      SpanBody<Mode, Bright, Alpha, Key>(k, dst, src, n);
    }
  }

  // Rows read leftwards from each row's `src` (BlendSpan::reversedRows).
  template <int Mode, bool Bright, int Alpha, bool Key>
  static void ReversedRows(const BlendSpan& sp, std::uint8_t* dst, std::int64_t dstPitch, const std::uint8_t* src,
                           std::int64_t srcPitch, const std::uint8_t*, std::int64_t, int n, int rows) {
    const Consts k = ConstsOf(sp);
    for (int row = 0; row < rows; ++row, dst += dstPitch, src += srcPitch) {
      if (row + kPrefetchRows < rows)
        PrefetchRow(reinterpret_cast<std::uintptr_t>(src) + kPrefetchRows * srcPitch - 4 * (n - 1), n);
      SpanBody<Mode, Bright, Alpha, Key, true>(k, dst, src, n);
    }
  }

  template <bool Key>
  static void HalfSpan(const BlendSpan& sp, std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t*, int n) {
    HalfBody<Key>(ConstsOf(sp), dst, src, n);
  }

  template <bool Key>
  static void HalfRows(const BlendSpan& sp, std::uint8_t* dst, std::int64_t dstPitch, const std::uint8_t* src,
                       std::int64_t srcPitch, const std::uint8_t*, std::int64_t, int n, int rows) {
    const Consts k = ConstsOf(sp);
    MergeContiguousRows(dstPitch, dst, srcPitch, src, &n, &rows);
    for (int row = 0; row < rows; ++row, dst += dstPitch, src += srcPitch) HalfBody<Key>(k, dst, src, n);
  }

  struct Loops {
    BlendSpanRoutine span;
    BlendRowsRoutine rows, reversedRows;
  };

  // Sets span->routine's vector form and span->rows; returns the former.
  // [mode][bright][0 none, 1 keyed alpha, 2 alpha always, 3 colour key]
  static BlendSpanRoutine Select(BlendSpan* span) {
    new (span->vectorConsts) Consts(MakeConsts(*span));
    const BlendSpan& sp = *span;
    if (sp.halfBlend) {
      span->rows = sp.colorKey ? HalfRows<true> : HalfRows<false>;
      return sp.colorKey ? HalfSpan<true> : HalfSpan<false>;
    }
    const int alpha = sp.alphaRule != kAlphaNone ? sp.alphaRule : (sp.colorKey ? 3 : 0);
    if (sp.zeroAlphaDraws) {
      span->rows = sp.bright ? Rows<4, true, 3, false> : Rows<4, false, 3, false>;
      return sp.bright ? Span<4, true, 3, false> : Span<4, false, 3, false>;
    }
#define SPAN_LOOPS(M, B, A, K) \
  Loops { Span<M, B, A, K>, Rows<M, B, A, K>, ReversedRows<M, B, A, K> }
#define SPAN_ROW(M, B) \
  { SPAN_LOOPS(M, B, 0, false), SPAN_LOOPS(M, B, 1, false), SPAN_LOOPS(M, B, 2, false), SPAN_LOOPS(M, B, 0, true) }
    static constexpr Loops kTable[5][2][4] = {
        {SPAN_ROW(0, false), SPAN_ROW(0, true)}, {SPAN_ROW(1, false), SPAN_ROW(1, true)},
        {SPAN_ROW(2, false), SPAN_ROW(2, true)}, {SPAN_ROW(3, false), SPAN_ROW(3, true)},
        {SPAN_ROW(4, false), SPAN_ROW(4, true)},
    };
#undef SPAN_ROW
#undef SPAN_LOOPS
    const Loops& loops = kTable[sp.mode][sp.bright ? 1 : 0][alpha];
    span->rows = loops.rows;
    span->reversedRows = loops.reversedRows;
    return loops.span;
  }
};

// True for the spans that have a vector loop.
inline bool HasVectorSpan32(const BlendSpan& sp) {
  return sp.format == kFormat32 && !sp.palette && sp.levels == nullptr && sp.mode <= 4;
}

}  // namespace

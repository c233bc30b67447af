/*
 * Fills a rectangle of a 16-bit or 32-bit software image with one colour under the draw state's
 * blend mode, parameter and brightness. PrepareFillSpan turns the state and the colour into a
 * FillSpan once, and RunFillSpan applies it to one row of n pixels through Fill32 or Fill16.
 * FillMemImgRect normalizes the rectangle, clips it to SoftRenderClipArea, prepares the span and
 * fills row by row. DrawFilledBoxSoft picks the target: the mask or draw-screen image in software
 * mode, otherwise the locked draw-screen buffer.
 */
#include "engine/softrender/fill_memimg_rect.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "engine/graphics/blend_tables.h"
#include "engine/softrender/draw_memimg.h"
#include "engine/softrender/graphics_glue.h"
#include "engine/softrender/packed_blend.h"

namespace {

// Mode 1 over 32-bit pixels, 8 at a time: (d (256 - P) + c P) >> 8 per component, X kept. Returns the pixels done.
__attribute__((target("avx2"))) int FillAlpha32Avx2(std::uint8_t* dst, int n, std::uint32_t colour, int param) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i xMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  // c P per component is worked out once in 16-bit lanes; the X lane is computed too but replaced
  // by the destination's X byte at the store. Example: d = 100, c = 200, P = 64 gives (100·192 +
  // 200·64) >> 8 = 125.
  const __m256i cP = _mm256_mullo_epi16(_mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(colour)), zero),
                                        _mm256_set1_epi16(static_cast<short>(param)));
  const __m256i inv = _mm256_set1_epi16(static_cast<short>(256 - param));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(dst + 4 * i);
    const __m256i D = _mm256_loadu_si256(p);
    const __m256i lo =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(D, zero), inv), cP), 8);
    const __m256i hi =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(D, zero), inv), cP), 8);
    const __m256i r = _mm256_packus_epi16(lo, hi);
    _mm256_storeu_si256(p, _mm256_or_si256(_mm256_andnot_si256(xMask, r), _mm256_and_si256(D, xMask)));
  }
  // A multiple of 8; the caller's SSE loop and tail finish the 0 to 7 pixels left.
  return i;
}

void Fill32(const FillSpan& sp, std::uint8_t* dst, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i xMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  switch (sp.mode) {
    case 0: {
      // Unaligned rows take 16-byte unaligned stores and then one memcpy per leftover pixel.
      if ((reinterpret_cast<std::uintptr_t>(dst) & 3) == 0) {  // the C library's tuned 4-byte fill
        std::wmemset(reinterpret_cast<wchar_t*>(dst), static_cast<wchar_t>(sp.colour), static_cast<std::size_t>(n));
        return;
      }
      const __m128i c = _mm_set1_epi32(static_cast<int>(sp.colour));
      for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), c);
      for (; i < n; ++i) std::memcpy(dst + 4 * i, &sp.colour, 4);
      return;
    }
    case 1: {
      // The CPU check runs once per process; the SSE loop below resumes at the i the AVX2 loop
      // reached.
      static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
      if (avx2) i = FillAlpha32Avx2(dst, n, sp.colour, sp.param);
      // (256 d + (c - d) P) >> 8 = (d (256 - P) + c P) >> 8, below 65536.
      const __m128i cP = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(sp.colour)), zero),
                                         _mm_set1_epi16(static_cast<short>(sp.param)));
      const __m128i inv = _mm_set1_epi16(static_cast<short>(256 - sp.param));
      auto op = [&](__m128i D) {
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(D, zero), inv), cP), 8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(D, zero), inv), cP), 8);
        const __m128i r = _mm_packus_epi16(lo, hi);
        return _mm_or_si128(_mm_andnot_si128(xMask, r), _mm_and_si128(D, xMask));
      };
      for (; i + 4 <= n; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(dst + 4 * i);
        _mm_storeu_si128(p, op(_mm_loadu_si128(p)));
      }
      // The last 1 to 3 pixels go through a zeroed 16-byte buffer, so the same vector operation
      // runs without touching memory past the row's end.
      if (i < n) {
        alignas(16) std::uint8_t t[16] = {};
        std::memcpy(t, dst + 4 * i, static_cast<std::size_t>(n - i) * 4);
        _mm_store_si128(reinterpret_cast<__m128i*>(t), op(_mm_load_si128(reinterpret_cast<__m128i*>(t))));
        std::memcpy(dst + 4 * i, t, static_cast<std::size_t>(n - i) * 4);
      }
      return;
    }
    case 2:
    case 3: {
      // The whole-pixel packed add or subtract of S, four pixels at a time with the same bit operations.
      const std::uint32_t S = sp.scaled;
      // Bits 8, 16 and 24 catch the carry or borrow out of blue, green and red.
      const __m128i guard = _mm_set1_epi32(0x01010100);
      __m128i sTerm, orTerm;
      if (sp.mode == 2) {
        sTerm = _mm_set1_epi32(static_cast<int>(S & 0x00FEFEFFu));
        orTerm = _mm_set1_epi32(static_cast<int>(S & 0x00010100u));
      } else {
        sTerm = _mm_set1_epi32(static_cast<int>(S & 0xFEFEFEFFu));
        orTerm = zero;
      }
      const __m128i keep = _mm_set1_epi32(static_cast<int>(0x00FEFEFFu));
      const __m128i low = _mm_set1_epi32(0x00010100);
      const bool add = sp.mode == 2;
      auto op = [&](__m128i D) {
        if (add) {
          // The lowest bits of green and red are cleared before the add, so each guard bit holds
          // only the carry from the channel below. k - (k >> 8) turns each carry into 0xFF over
          // that lower channel, saturating it. The cleared bits are ORed back from D and S. A red
          // carry is left at bit 24 of the X byte.
          const __m128i t = _mm_add_epi32(_mm_and_si128(D, keep), sTerm);
          const __m128i k = _mm_and_si128(t, guard);
          return _mm_or_si128(_mm_or_si128(_mm_sub_epi32(k, _mm_srli_epi32(k, 8)), t),
                              _mm_or_si128(_mm_and_si128(D, low), orTerm));
        }
        // ORing the guard into D lends each channel a bit to borrow. Where a channel borrowed, its
        // guard bit is gone from k and k - (k >> 8) masks that channel to 0. Example: blue 0x10
        // less 0x20 borrows, so blue becomes 0.
        const __m128i e = _mm_sub_epi32(_mm_or_si128(D, guard), sTerm);
        const __m128i k = _mm_and_si128(e, guard);
        return _mm_and_si128(_mm_sub_epi32(k, _mm_srli_epi32(k, 8)), e);
      };
      for (; i + 4 <= n; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(dst + 4 * i);
        _mm_storeu_si128(p, op(_mm_loadu_si128(p)));
      }
      // The remaining 0 to 3 pixels go through the scalar packed helpers.
      for (; i < n; ++i) {
        std::uint32_t v;
        std::memcpy(&v, dst + 4 * i, 4);
        v = add ? packed_blend::Add32(v, S) : packed_blend::Sub32(v, S);
        std::memcpy(dst + 4 * i, &v, 4);
      }
      return;
    }
    // Mode 4 multiplies each channel: (d · c) >> 8, so 200 by 128 gives 100; X is kept.
    default: {
      const std::uint32_t c = sp.colour;
      for (; i < n; ++i) {
        std::uint32_t d;
        std::memcpy(&d, dst + 4 * i, 4);
        std::uint32_t out = d & 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) out |= ((((d >> sh) & 0xFF) * ((c >> sh) & 0xFF)) >> 8) << sh;
        std::memcpy(dst + 4 * i, &out, 4);
      }
      return;
    }
  }
}

void Fill16(const FillSpan& sp, std::uint8_t* dst, int n) {
  const int cR = static_cast<int>(sp.colour >> 11) & 31, cG = static_cast<int>(sp.colour >> 5) & 63,
            cB = static_cast<int>(sp.colour) & 31;
  // The pointer sits at kBlendDeltaZero so that the signed differences c - d below can index
  // either side of it; P is in 0..255 after PrepareFillSpan.
  const std::int32_t* delta = &BlendDeltaTable[sp.param][kBlendDeltaZero];
  const std::uint16_t c16 = static_cast<std::uint16_t>(sp.colour);
  for (int i = 0; i < n; ++i, dst += 2) {
    if (sp.mode == 2 || sp.mode == 3) {
      std::uint16_t d;
      std::memcpy(&d, dst, 2);
      const std::uint16_t out = sp.mode == 2 ? packed_blend::Add16(d, sp.scaled) : packed_blend::Sub16(d, sp.scaled);
      std::memcpy(dst, &out, 2);
      continue;
    }
    if (sp.mode == 0) {
      std::memcpy(dst, &c16, 2);
      continue;
    }
    std::uint16_t d;
    std::memcpy(&d, dst, 2);
    int r = d >> 11, g = (d >> 5) & 63, b = d & 31;
    switch (sp.mode) {
      case 1:
        r += delta[cR - r];
        g += delta[cG - g];
        b += delta[cB - b];
        break;
      default:
        // The colour's 5- or 6-bit component scales d by c/32 or c/64, so 31 by 31 gives 30.
        r = (r * cR) >> 5;
        g = (g * cG) >> 6;
        b = (b * cB) >> 5;
        break;
    }
    const std::uint16_t out = static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
    std::memcpy(dst, &out, 2);
  }
}

}  // namespace

// Returns -1, leaving the span unset, for formats other than 16-bit and 32-bit, for modes outside
// 0..4, and for P = 0 in modes 1 to 3. P is clamped first, so a negative parameter counts as 0.
// Mode 1 at P = 255 becomes the plain fill of mode 0.
int PrepareFillSpan(FillSpan* sp, int format, const GraphDrawState& state, std::uint32_t colour) {
  if (format != kFormat16 && format != kFormat32) return -1;
  int mode = state.BlendMode;
  const int P = std::clamp(state.BlendParam, 0, 255);
  if (mode < 0 || mode > 4) return -1;
  if (mode >= 1 && mode <= 3 && P == 0) return -1;
  if (mode == 1 && P == 255) mode = 0;
  // Only the low 24 bits count; at kNoBrightness the colour is left as it is. Otherwise each
  // component is multiplied by its byte and shifted right by 8: 200 at 128 gives 100, and a 5-bit
  // 31 at 255 gives 30. The 32-bit X byte is kept.
  const std::uint32_t br = state.Brightness & 0xFFFFFFu;
  if (format == kFormat16) colour &= 0xFFFFu;
  if (br != kNoBrightness) {
    const std::uint32_t bB = br & 0xFF, bG = (br >> 8) & 0xFF, bR = (br >> 16) & 0xFF;
    if (format == kFormat32) {
      colour = (colour & 0xFF000000u) | ((((colour >> 16) & 0xFF) * bR >> 8) << 16) |
               ((((colour >> 8) & 0xFF) * bG >> 8) << 8) | ((colour & 0xFF) * bB >> 8);
    } else {
      colour = ((((colour >> 11) & 31) * bR >> 8) << 11) | ((((colour >> 5) & 63) * bG >> 8) << 5) |
               ((colour & 31) * bB >> 8);
    }
  }
  sp->format = format;
  sp->mode = mode;
  sp->param = P;
  sp->colour = colour;
  // For modes 2 and 3, each component is passed through BlendScaleTable[P] and repacked in the
  // pixel layout. The 32-bit X byte of the result is 0.
  const std::int32_t* scale = BlendScaleTable[P];
  if (format == kFormat32) {
    sp->scaled = static_cast<std::uint32_t>(scale[(colour >> 16) & 0xFF] << 16 | scale[(colour >> 8) & 0xFF] << 8 |
                                            scale[colour & 0xFF]);
  } else {
    sp->scaled = static_cast<std::uint32_t>(scale[(colour >> 11) & 31] << 11 | scale[(colour >> 5) & 63] << 5 |
                                            scale[colour & 31]);
  }
  return 0;
}

void RunFillSpan(const FillSpan& span, std::uint8_t* dst, int n) {
  if (span.format == kFormat32) Fill32(span, dst, n);
  else Fill16(span, dst, n);
}

// A null image, an image without pixels, a palette or alpha image, an empty clip or a refused span
// returns with nothing changed.
void FillMemImgRect(MEMIMG* dest, const RECT* rect, std::uint32_t colour) {
  if (dest == nullptr || dest->Image == nullptr || dest->UsePalette == 1 || dest->UseAlpha == 1) return;
  // A null rect means the whole image.
  RECT r = rect != nullptr ? *rect : RECT{0, 0, dest->Width, dest->Height};
  NormalizeRect(&r);
  const RECT area = SoftRenderClipArea(dest);
  ClipRect(&r, &area);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  FillSpan span;
  if (PrepareFillSpan(&span, dest->Format, g_GraphDrawState, colour) != 0) return;
  // The run and premultiplied flags are cleared only once pixels are about to change.
  dest->RunsValid = 0;
  dest->PremulValid = 0;
  const int bpp = dest->Format == kFormat32 ? 4 : 2;
  std::uint8_t* row =
      dest->Image + static_cast<std::int64_t>(r.top) * dest->Pitch + static_cast<std::int64_t>(r.left) * bpp;
  for (int y = 0; y < h; ++y, row += dest->Pitch) RunFillSpan(span, row, w);
}

// Returns -1 without a DirectDraw object or when the lock fails. Otherwise it returns 0, even when
// the fill itself was refused or clipped away.
int DrawFilledBoxSoft(int x1, int y1, int x2, int y2, std::uint32_t colour) {
  if (GetDirectDrawObject() == nullptr) return -1;
  const RECT rect{x1, y1, x2, y2};
  if (SoftwareRenderFlag == 1 && ScreenColorBits != 8) {
    FillMemImgRect(g_GraphDrawState.MaskActive != 0 ? GetMaskMemImg() : DrawScreenMemImg, &rect, colour);
    return 0;
  }
  // Batched 3D vertices are flushed, and a started scene is ended, before the draw screen is
  // locked and filled in software.
  G_D3D_FlushVertexBatch();
  if (DirectDrawStarted != 0) G_D3D_EndScene();
  if (LockDrawScreenBuffer(nullptr, 0, nullptr, &rect, 1, &colour, nullptr) < 0) return -1;
  FillMemImgRect(LockWorkMemImg, &rect, colour);
  UnlockDrawScreenBuffer();
  return 0;
}

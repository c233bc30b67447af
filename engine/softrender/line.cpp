#include "engine/softrender/line.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/string_util.h"
#include "engine/graphics/blend_tables.h"
#include "engine/graphics/draw_state.h"
#include "engine/softrender/draw_memimg.h"
#include "engine/softrender/fill_memimg_rect.h"
#include "engine/softrender/graphics_glue.h"
#include "engine/softrender/packed_blend.h"

namespace {

// The constant-colour operation of each blend mode on one pixel. c is the colour after brightness, s the scaled
// colour of the add and subtract.

struct Plain32 {
  std::uint32_t c;
  void operator()(std::uint8_t* p) const { std::memcpy(p, &c, 4); }
};

// (256 d + (c - d) P) >> 8 = (d (256 - P) + c P) >> 8 per colour byte (never negative), blue and red side by side in
// 16-bit lanes; the fourth byte is kept.
struct Alpha32 {
  std::uint32_t cBR, cG;  // the colour's blue and red, and green, each times P
  std::uint32_t inv;      // 256 - P
  void operator()(std::uint8_t* p) const {
    std::uint32_t d;
    std::memcpy(&d, p, 4);
    const std::uint32_t br = (((d & 0x00FF00FFu) * inv + cBR) >> 8) & 0x00FF00FFu;
    const std::uint32_t g = ((((d >> 8) & 0xFFu) * inv + cG) >> 8) << 8;
    const std::uint32_t out = (d & 0xFF000000u) | br | g;
    std::memcpy(p, &out, 4);
  }
};

struct Add32 {
  std::uint32_t s;
  void operator()(std::uint8_t* p) const {
    std::uint32_t d;
    std::memcpy(&d, p, 4);
    d = packed_blend::Add32(d, s);
    std::memcpy(p, &d, 4);
  }
};

struct Sub32 {
  std::uint32_t s;
  void operator()(std::uint8_t* p) const {
    std::uint32_t d;
    std::memcpy(&d, p, 4);
    d = packed_blend::Sub32(d, s);
    std::memcpy(p, &d, 4);
  }
};

// d * c >> 8 per colour byte; the fourth byte is kept.
struct Multiply32 {
  std::uint32_t cB, cG, cR;
  void operator()(std::uint8_t* p) const {
    std::uint32_t d;
    std::memcpy(&d, p, 4);
    const std::uint32_t out = (d & 0xFF000000u) | (((d >> 16) & 0xFFu) * cR >> 8) << 16 |
                              (((d >> 8) & 0xFFu) * cG >> 8) << 8 | ((d & 0xFFu) * cB >> 8);
    std::memcpy(p, &out, 4);
  }
};

struct Plain16 {
  std::uint16_t c;
  void operator()(std::uint8_t* p) const { std::memcpy(p, &c, 2); }
};

// d + BlendDeltaTable[P][c - d] per field, in field units.
struct Alpha16 {
  const std::int32_t* delta;  // the row of P, at a difference of 0
  int cR, cG, cB;
  void operator()(std::uint8_t* p) const {
    std::uint16_t d;
    std::memcpy(&d, p, 2);
    const int r = d >> 11, g = (d >> 5) & 63, b = d & 31;
    const auto out =
        static_cast<std::uint16_t>((r + delta[cR - r]) << 11 | (g + delta[cG - g]) << 5 | (b + delta[cB - b]));
    std::memcpy(p, &out, 2);
  }
};

struct Add16 {
  std::uint32_t s;
  void operator()(std::uint8_t* p) const {
    std::uint16_t d;
    std::memcpy(&d, p, 2);
    d = packed_blend::Add16(d, s);
    std::memcpy(p, &d, 2);
  }
};

struct Sub16 {
  std::uint32_t s;
  void operator()(std::uint8_t* p) const {
    std::uint16_t d;
    std::memcpy(&d, p, 2);
    d = packed_blend::Sub16(d, s);
    std::memcpy(p, &d, 2);
  }
};

// R = dR cR >> 5, G = dG cG >> 6, B = dB cB >> 5.
struct Multiply16 {
  unsigned cR, cG, cB;
  void operator()(std::uint8_t* p) const {
    std::uint16_t d;
    std::memcpy(&d, p, 2);
    const unsigned r = (d >> 11) * cR >> 5, g = ((d >> 5) & 63u) * cG >> 6, b = (d & 31u) * cB >> 5;
    const auto out = static_cast<std::uint16_t>(r << 11 | g << 5 | b);
    std::memcpy(p, &out, 2);
  }
};

// Pixel k's minor offset floor(k * minor / major) as the top half of k * f, f = floor(minor * 2^32 / major) + 1: the
// excess k * (f - minor * 2^32 / major) / 2^32 stays below 1 / major while k * major < 2^32, so it never carries into
// the next whole step. Each pixel's address then comes without a branch and without a chain through the previous
// pixel's error term.
static_assert(kMemImgMaxSide <= 65536, "a clipped line's major length must keep k * major below 2^32");
std::uint64_t MinorSlope(int major, int minor) {
  return (static_cast<std::uint64_t>(minor) << 32) / static_cast<std::uint64_t>(major) + 1;
}

// The clipped line from its start point: |dx|, |dy|, the directions, the start pixel's address, the minor slope f
// (MinorSlope), for a line along x the pixels per row ax / ay and the rest ax % ay (ax and 0 for a horizontal
// line), and its last row counted from the start row along sy (it covers rows 0 .. lastRow).
struct Walk {
  std::uint8_t* p;
  int ax, ay, sx, sy;
  std::int64_t pitch;
  std::uint64_t f;
  int q, r;
  int lastRow;
  int Major() const { return std::max(ax, ay); }
  int Minor() const { return std::min(ax, ay); }
};

// The line walk itself over pixels k0 .. k1-1: along the major axis one pixel per step, an error term growing by the
// minor length moves one step along the minor axis each time it reaches the major length.
template <int Bytes, class Op>
void Draw(const Walk& w, int k0, int k1, Op op) {
  const bool alongX = w.ax >= w.ay;
  const std::int64_t xStep = w.sx * Bytes, yStep = w.sy * w.pitch;
  const std::int64_t majorStep = alongX ? xStep : yStep, minorStep = alongX ? yStep : xStep;
  const int major = w.Major(), minor = w.Minor();
  const auto m = static_cast<std::int64_t>((static_cast<std::uint64_t>(k0) * w.f) >> 32);
  std::uint8_t* p = w.p + k0 * majorStep + m * minorStep;
  auto e = static_cast<int>(static_cast<std::int64_t>(k0) * minor - m * major);
  for (int k = k0; k < k1; ++k) {
    op(p);
    e += minor;
    p += majorStep;
    if (e >= major) {
      p += minorStep;
      e -= major;
    }
  }
}

// Stores colour c at pixels k0 .. k1-1 of a line from p: pixel k lies k steps along the major axis and (k * f) >> 32
// steps along the minor one. Along x (Steep false) the major step is the column step kColumnStep, along y it is
// rowStep. Four pixels per pass, each from its own accumulator, keep the loop short.
template <int kColumnStep, bool Steep>
void StoreLine(std::uint8_t* p, std::int64_t rowStep, int k0, int k1, std::uint64_t f, std::uint32_t c) {
  auto offset = [&](std::int64_t along, std::uint64_t acc) {
    const std::int64_t across = static_cast<std::int64_t>(acc >> 32);
    return Steep ? along * rowStep + across * kColumnStep : along * kColumnStep + across * rowStep;
  };
  auto put = [&](std::int64_t along, std::uint64_t acc) { std::memcpy(p + offset(along, acc), &c, 4); };
  std::uint64_t acc = static_cast<std::uint64_t>(k0) * f;
  int k = k0;
  for (; k + 4 <= k1; k += 4, acc += 4 * f) {
    put(k, acc);
    put(k + 1, acc + f);
    put(k + 2, acc + 2 * f);
    put(k + 3, acc + 3 * f);
  }
  for (; k < k1; ++k, acc += f) put(k, acc);
}

void PlainLine32(const Walk& w, int k0, int k1, std::uint32_t c) {
  const std::uint64_t f = w.f;
  const std::int64_t rowStep = w.sy * w.pitch;
  if (w.ax >= w.ay) {
    if (w.sx > 0) StoreLine<4, false>(w.p, rowStep, k0, k1, f, c);
    else StoreLine<-4, false>(w.p, rowStep, k0, k1, f, c);
  } else {
    if (w.sx > 0) StoreLine<4, true>(w.p, rowStep, k0, k1, f, c);
    else StoreLine<-4, true>(w.p, rowStep, k0, k1, f, c);
  }
}

// The first pixel of row j of a line along x: ceil(j ax / ay), the line's length past its last row.
int RowStart(const Walk& w, int j) {
  if (j <= 0) return 0;
  if (w.ay == 0) return w.ax;
  const std::int64_t k = (static_cast<std::int64_t>(j) * w.ax + w.ay - 1) / w.ay;
  return static_cast<int>(std::min<std::int64_t>(k, w.ax));
}

// A line along x as runs, one per row, over rows j0 .. j1-1: with q = ax / ay and r = ax % ay, row j holds the pixels
// k with ceil(j ax / ay) <= k < ceil((j + 1) ax / ay), q or q + 1 of them; e tracks ceil(j ax / ay) ay - j ax. The
// same pixels as the pixel walk. Every run but the line's last (which the end cuts short) holds Lo .. 2 Lo pixels and
// is written, ascending, by two stores of Lo pixels each, one from its first pixel and one ending at its last: no
// branch on the run's length.
constexpr int kLongRun = 16;  // runs of this many pixels or more: stores of kLongRun pixels, the last overlapping
template <int Lo>
void StoreWide(std::uint8_t* at, int n, std::uint32_t c) {
  std::uint32_t v[Lo];
  for (int i = 0; i < Lo; ++i) v[i] = c;
  if constexpr (Lo == kLongRun) {
    for (int i = 0; i < n - Lo; i += Lo) std::memcpy(at + i * 4, v, sizeof v);
  } else {
    std::memcpy(at, v, sizeof v);
  }
  std::memcpy(at + (n - Lo) * 4, v, sizeof v);
}

template <int Lo>
void PlainRuns32(const Walk& w, std::uint32_t c, int j0, int j1) {
  const int q = w.q, r = w.r;
  const std::int64_t rowStep = w.sy * w.pitch;
  int k = RowStart(w, j0);
  if (k >= w.ax) return;
  std::uint8_t* row = w.p + j0 * rowStep;
  int e = static_cast<int>(static_cast<std::int64_t>(k) * w.ay - static_cast<std::int64_t>(j0) * w.ax);
  for (int j = j0; j < j1; ++j, row += rowStep) {
    const bool longer = r > e;
    const int n = q + (longer ? 1 : 0);
    if (k + n >= w.ax) {
      const int m = w.ax - k;  // the last run, which may be shorter
      std::uint8_t* at = row + (w.sx > 0 ? k : -(k + m - 1)) * 4;
      if (m >= Lo) StoreWide<Lo>(at, m, c);
      else
        for (int i = 0; i < m; ++i) std::memcpy(at + i * 4, &c, 4);
      return;
    }
    e = longer ? e + w.ay - r : e - r;
    StoreWide<Lo>(row + (w.sx > 0 ? k : -(k + n - 1)) * 4, n, c);
    k += n;
  }
}

// x-major lines with runs of 4 pixels or more (a horizontal line is one run), over rows j0 .. j1-1; false for the
// others, whose rows change too often for runs to pay.
bool PlainRunsByRow32(const Walk& w, std::uint32_t c, int j0, int j1) {
  const int q = w.q, hi = q + (w.r != 0 ? 1 : 0);
  if (q >= 4 && hi <= 8) PlainRuns32<4>(w, c, j0, j1);
  else if (q >= 8 && hi <= 16) PlainRuns32<8>(w, c, j0, j1);
  else if (q >= kLongRun) PlainRuns32<kLongRun>(w, c, j0, j1);
  else return false;
  return true;
}

// Applies the line's operation (settled once from the draw state) to its pixels in rows j0 .. j1-1 (counted as in
// lastRow; the whole line for 0 .. lastRow + 1).
void DrawWalkRows(const FillSpan& span, const Walk& w, int j0, int j1) {
  j0 = std::max(j0, 0);
  j1 = std::min(j1, w.lastRow + 1);
  if (j0 >= j1) return;
  const bool steep = w.ay > w.ax;
  const int k0 = steep ? j0 : RowStart(w, j0);
  const int k1 = steep ? j1 : j1 > w.lastRow ? w.ax : RowStart(w, j1);
  const std::uint32_t c = span.colour, s = span.scaled;
  const int P = span.param;
  if (span.format == kFormat32) {
    switch (span.mode) {
      case 0: {
        if (steep || !PlainRunsByRow32(w, c, j0, j1)) PlainLine32(w, k0, k1, c);
        return;
      }
      case 1:
        return Draw<4>(
            w, k0, k1,
            Alpha32{(c & 0x00FF00FFu) * static_cast<std::uint32_t>(P),
                    ((c >> 8) & 0xFFu) * static_cast<std::uint32_t>(P), 256u - static_cast<std::uint32_t>(P)});
      case 2: return Draw<4>(w, k0, k1, Add32{s});
      case 3: return Draw<4>(w, k0, k1, Sub32{s});
      default: return Draw<4>(w, k0, k1, Multiply32{c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu});
    }
  }
  switch (span.mode) {
    case 0: return Draw<2>(w, k0, k1, Plain16{static_cast<std::uint16_t>(c)});
    case 1:
      return Draw<2>(w, k0, k1,
                     Alpha16{&BlendDeltaTable[P][kBlendDeltaZero], static_cast<int>(c >> 11) & 31,
                             static_cast<int>(c >> 5) & 63, static_cast<int>(c) & 31});
    case 2: return Draw<2>(w, k0, k1, Add16{s});
    case 3: return Draw<2>(w, k0, k1, Sub16{s});
    default: return Draw<2>(w, k0, k1, Multiply16{(c >> 11) & 31u, (c >> 5) & 63u, c & 31u});
  }
}

// A line ready to draw: its operation, its walk and the image rows it covers, top .. bottom.
struct PreparedLine {
  FillSpan span;
  Walk w;
  int y1, top, bottom;
};

// Clips the line to the clip area `area` of dest (SoftRenderClipArea) and settles its operation; false when nothing
// is to be drawn.
bool PrepareLine(MEMIMG* dest, const RECT& area, int x1, int y1, int x2, int y2, std::uint32_t colour,
                 PreparedLine* out) {
  const int L = area.left, T = area.top, R = area.right, B = area.bottom;
  if (L >= R || T >= B) return false;
  if (std::min(y1, y2) >= B || std::min(x1, x2) >= R || std::max(y1, y2) < T || std::max(x1, x2) < L) return false;

  if (x1 < L || x1 >= R || x2 < L || x2 >= R || y1 < T || y1 >= B || y2 < T || y2 >= B) {
    // Slopes and intercepts from the caller's endpoints; recomputed coordinates are truncated toward zero.
    const double fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
    const double sxy = y1 == y2 ? 0.0 : (fx2 - fx1) / (fy2 - fy1);
    const double syx = x1 == x2 ? 0.0 : (fy2 - fy1) / (fx2 - fx1);
    const double bx = fx1 - sxy * fy1;
    const double by = fy1 - syx * fx1;
    auto atX = [&](int x) { return DoubleToInt(x * syx + by); };
    auto atY = [&](int y) { return DoubleToInt(y * sxy + bx); };
    if (x1 < L) {
      x1 = L;
      y1 = atX(L);
    } else if (x1 >= R) {
      x1 = R - 1;
      y1 = atX(R - 1);
    }
    if (x2 < L) {
      x2 = L - 1;
      y2 = atX(L - 1);
    } else if (x2 >= R) {
      x2 = R;
      y2 = atX(R);
    }
    if (y1 < T) {
      y1 = T;
      x1 = atY(T);
    } else if (y1 >= B) {
      y1 = B - 1;
      x1 = atY(B - 1);
    }
    if (y2 < T) {
      y2 = T - 1;
      x2 = atY(T - 1);
    } else if (y2 >= B) {
      y2 = B;
      x2 = atY(B);
    }
  }
  x1 = std::clamp(x1, L, R - 1);
  x2 = std::clamp(x2, L - 1, R);
  y1 = std::clamp(y1, T, B - 1);
  y2 = std::clamp(y2, T - 1, B);

  const int dx = x2 - x1, dy = y2 - y1;
  if (dx == 0 && dy == 0) return false;
  if (dest->Format != kFormat16 && dest->Format != kFormat32) return false;
  if (PrepareFillSpan(&out->span, dest->Format, g_GraphDrawState, colour) != 0) return false;
  const std::int64_t bytes = dest->Format == kFormat32 ? 4 : 2;
  Walk& w = out->w;
  w = Walk{dest->Image + y1 * static_cast<std::int64_t>(dest->Pitch) + x1 * bytes,
           std::abs(dx),
           std::abs(dy),
           dx < 0 ? -1 : 1,
           dy < 0 ? -1 : 1,
           dest->Pitch,
           0,
           0,
           0,
           0};
  w.f = MinorSlope(w.Major(), w.Minor());
  if (w.ay > w.ax) {
    w.lastRow = w.ay - 1;
  } else {
    w.q = w.ay != 0 ? w.ax / w.ay : w.ax;
    w.r = w.ay != 0 ? w.ax % w.ay : 0;
    w.lastRow = static_cast<int>((static_cast<std::uint64_t>(w.ax - 1) * w.f) >> 32);  // the last pixel's row
  }
  out->y1 = y1;
  const int last = y1 + w.sy * w.lastRow;
  out->top = std::min(y1, last);
  out->bottom = std::max(y1, last);
  return true;
}

// A list of lines is drawn in bands of image rows, each band taking its part of every line in the list's order:
// every pixel still takes the lines' operations in that order (a line covers a pixel once), while the rows a band
// writes stay in the first-level cache. Drawn whole, line after line, the lines that change rows at every step would
// write a new cache line per pixel, with rows a whole pitch apart falling into a few cache sets.
constexpr std::int64_t kBandBytes = 163840;

void DrawPrepared(MEMIMG* dest, const PreparedLine* lines, int n) {
  if (n == 0) return;
  dest->RunsValid = 0;
  dest->PremulValid = 0;
  if (n == 1) return DrawWalkRows(lines[0].span, lines[0].w, 0, lines[0].w.lastRow + 1);
  int top = lines[0].top, bottom = lines[0].bottom;
  for (int i = 1; i < n; ++i) {
    top = std::min(top, lines[i].top);
    bottom = std::max(bottom, lines[i].bottom);
  }
  const auto band = static_cast<int>(std::max<std::int64_t>(
      1, kBandBytes / std::max<std::int64_t>(1, std::abs(static_cast<std::int64_t>(dest->Pitch)))));
  for (int b0 = top; b0 <= bottom; b0 += band) {
    const int b1 = b0 + band;
    for (int i = 0; i < n; ++i) {
      const PreparedLine& l = lines[i];
      if (l.bottom < b0 || l.top >= b1) continue;
      if (l.w.sy > 0) DrawWalkRows(l.span, l.w, b0 - l.y1, b1 - l.y1);
      else DrawWalkRows(l.span, l.w, l.y1 - b1 + 1, l.y1 - b0 + 1);
    }
  }
}

}  // namespace

void DrawMemImgLine(MEMIMG* dest, int x1, int y1, int x2, int y2, std::uint32_t colour) {
  if (dest == nullptr || dest->Image == nullptr) return;
  PreparedLine line;
  if (PrepareLine(dest, SoftRenderClipArea(dest), x1, y1, x2, y2, colour, &line)) DrawPrepared(dest, &line, 1);
}

void DrawMemImgLines(MEMIMG* dest, const LineRecord* records, int n) {
  if (records == nullptr || dest == nullptr || dest->Image == nullptr) return;
  const RECT area = SoftRenderClipArea(dest);  // the same for every line of the list
  constexpr int kChunk = 128;                  // lines banded together; the chunks follow each other
  PreparedLine lines[kChunk];
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const LineRecord& r = records[i];
    if (PrepareLine(dest, area, r.x1, r.y1, r.x2, r.y2, r.colour, &lines[m])) ++m;
    if (m == kChunk) {
      DrawPrepared(dest, lines, m);
      m = 0;
    }
  }
  DrawPrepared(dest, lines, m);
}

int DrawLineSoft(int x1, int y1, int x2, int y2, std::uint32_t colour) {
  if (GetDirectDrawObject() == nullptr) return -1;
  if (SoftwareRenderFlag == 1 && ScreenColorBits != 8) {
    MEMIMG* dest = g_GraphDrawState.MaskActive != 0 ? GetMaskMemImg() : DrawScreenMemImg;
    DrawMemImgLine(dest, x1, y1, x2, y2, colour);
    return 0;
  }
  G_D3D_FlushVertexBatch();
  if (DirectDrawStarted != 0) G_D3D_EndScene();
  if (x1 == x2 && y1 == y2) return 0;
  auto plusOne = [](int v) { return v == INT32_MAX ? v : v + 1; };
  const RECT rect{std::min(x1, x2), std::min(y1, y2), plusOne(std::max(x1, x2)), plusOne(std::max(y1, y2))};
  if (LockDrawScreenBuffer(nullptr, 0, nullptr, &rect, 1, &colour, nullptr) < 0) return -1;
  DrawMemImgLine(LockWorkMemImg, x1, y1, x2, y2, colour);
  UnlockDrawScreenBuffer();
  return 0;
}

int DrawBoxFrameSoft(int x1, int y1, int x2, int y2, std::uint32_t colour) {
  const std::int32_t p = g_GraphDrawState.BlendParam;
  const int r = x2 == INT32_MIN ? x2 : x2 - 1, b = y2 == INT32_MIN ? y2 : y2 - 1;
  const LineRecord lines[4] = {
      {x1, y1, r, y1, colour, p},
      {r, y1, r, b, colour, p},
      {r, b, x1, b, colour, p},
      {x1, b, x1, y1, colour, p},
  };
  return DrawLineSet(lines, 4);
}

#include "engine/softrender/draw_repeat.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/api_lock.h"
#include "engine/core/window/message.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/graphics/surface2d.h"
#include "engine/graphics/surface_data.h"

namespace {

// Rows per band: 64 rows of a 640-pixel 32-bit target are 160 KB, which stay in the second-level cache with the
// source rows the band's transfers read (draws of the same cell at the same height read the same rows). Smaller
// bands cost more calls into the loops than their closer cache saves.
constexpr int kBandRows = 64;
// A run holds at most this many transfers; the next one applies it first.
constexpr std::size_t kMaxHeld = 4096;

struct HeldTransfer {
  HeldRows rows;
  int span;        // index into the run's spans; -1 for a copy between surfaces
  int times;       // identical transfers in a row
  int passes = 1;  // the passes that apply them (1 where the span repeats its operation)
  int copy = -1;   // index into the run's copies
};

// A copy between display surfaces: destination rows [top, top + rows) of the draw target's frame are `y` onwards on
// `dest`.
struct HeldCopy {
  platform::dd::Surface* dest;
  platform::dd::Surface* source;
  platform::dd::Rect sourceRect;
  int x, y;
  std::uint32_t flags;
};

struct HeldRun {
  std::uint8_t* destImage = nullptr;  // the destination of every held transfer (null: copies only so far)
  int destPitch = 0;
  platform::dd::Surface* destSurface = nullptr;  // the display surface whose memory that is, or null
  std::vector<HeldCopy> copies;
  std::vector<HeldTransfer> transfers;
  std::vector<BlendSpan> spans;  // consecutive transfers with the same span share one
  std::vector<HeldStretch> stretches;
  std::vector<std::int32_t> columns;      // the stretched transfers' column tables, one after the other
  std::vector<std::size_t> columnStarts;  // each stretch's first entry in them
  std::vector<std::size_t> order;         // scratch of MergeSeparatedAdds
  std::vector<char> addable;              // scratch of MergeSeparatedAdds
};
HeldRun g_run;

thread_local bool g_holding = false;  // in a held draw call, on the thread that makes it

// The fields a span's pixels depend on (its vector constants follow from them).
bool SameSpan(const BlendSpan& a, const BlendSpan& b) {
  if (a.format != b.format || a.srcBytes != b.srcBytes || a.dstBytes != b.dstBytes || a.palette != b.palette ||
      a.alphaChannel != b.alphaChannel || a.alphaRule != b.alphaRule || a.colorKey != b.colorKey ||
      a.transColor != b.transColor || a.mode != b.mode || a.param != b.param || a.bright != b.bright ||
      a.brightB != b.brightB || a.brightG != b.brightG || a.brightR != b.brightR || a.levels != b.levels ||
      a.halfBlend != b.halfBlend || a.mix64 != b.mix64 || a.combine != b.combine || a.pairs16 != b.pairs16 ||
      a.zeroAlphaDraws != b.zeroAlphaDraws || a.repeat != b.repeat || a.routine != b.routine || a.rows != b.rows ||
      a.reversedRows != b.reversedRows)
    return false;
  return !a.palette || std::memcmp(a.paletteEntries, b.paletteEntries, sizeof a.paletteEntries) == 0;
}

bool SameRows(const HeldRows& a, const HeldRows& b) {
  return a.stretch < 0 && b.stretch < 0 && a.dst == b.dst && a.src == b.src && a.srcPitch == b.srcPitch &&
         a.width == b.width && a.rows == b.rows && a.top == b.top && a.reversed == b.reversed;
}

// Rows [from, to) of the draw target's frame of a copy whose first row is `top` there.
void CopyRows(const HeldCopy& c, int top, int from, int to) {
  const int first = from - top;  // rows of the copy before the band
  const platform::dd::Rect part{c.sourceRect.left, c.sourceRect.top + first, c.sourceRect.right,
                                c.sourceRect.top + first + (to - from)};
  c.dest->BltFast(c.x, c.y + first, c.source, &part, c.flags);
}

// Rows [from, to) of the transfer (destination rows), `passes` times.
void RunRows(const BlendSpan& span, const HeldTransfer& t, int from, int to, int passes, std::int64_t dstPitch) {
  const HeldRows& r = t.rows;
  if (r.stretch >= 0) {
    const HeldStretch& st = g_run.stretches[static_cast<std::size_t>(r.stretch)];
    for (int p = 0; p < passes; ++p) DrawHeldStretchRows(span, st, r.dst, dstPitch, r.width, from - r.top, to - r.top);
    return;
  }
  std::uint8_t* dst = r.dst + static_cast<std::int64_t>(from - r.top) * dstPitch;
  const std::uint8_t* src = r.src + static_cast<std::int64_t>(from - r.top) * r.srcPitch;
  const BlendRowsRoutine routine = r.reversed ? span.reversedRows : span.rows;
  for (int p = 0; p < passes; ++p) routine(span, dst, dstPitch, src, r.srcPitch, nullptr, 0, r.width, to - from);
}

// Orders transfers by what makes them identical.
bool RowsBefore(const HeldTransfer& a, const HeldTransfer& b) {
  const HeldRows &x = a.rows, &y = b.rows;
  if (a.span != b.span) return a.span < b.span;
  if (x.dst != y.dst) return x.dst < y.dst;
  if (x.src != y.src) return x.src < y.src;
  if (x.srcPitch != y.srcPitch) return x.srcPitch < y.srcPitch;
  if (x.width != y.width) return x.width < y.width;
  if (x.rows != y.rows) return x.rows < y.rows;
  if (x.top != y.top) return x.top < y.top;
  return x.reversed < y.reversed;
}

// In a stretch of transfers that are all scaled adds with the repeated form, identical transfers that are not next
// to each other are applied together where the last of them stands. Adds of non-negative amounts give the same
// pixels in any order but for the X byte: each channel's saturated sum, the lowest bits of green and red (their own
// bits OR'd with every amount's and with the carry out of the channel below, which happens once the total passes the
// top) are the same. The X byte takes the red carry of the last add that drew the pixel; identical transfers draw
// the same pixels, so the last of that add's identical transfers is itself, and every other transfer drawing the
// pixel still comes before it. The carry of the merged adds is the carry of that last add: with red in its amount,
// whether the total passes the top.
void MergeSeparatedAdds(HeldRun& run) {
  std::vector<HeldTransfer>& ts = run.transfers;
  run.addable.assign(run.spans.size(), 0);
  for (std::size_t i = 0; i < run.spans.size(); ++i) {
    if (run.spans[i].mode != 2) continue;
    BlendSpan probe = run.spans[i];
    run.addable[i] = RepeatBlendSpan(&probe, 2) ? 1 : 0;
  }
  auto addable = [&](const HeldTransfer& t) {
    return t.span >= 0 && t.rows.stretch < 0 && run.addable[static_cast<std::size_t>(t.span)] != 0;
  };
  for (std::size_t a = 0; a < ts.size();) {
    if (!addable(ts[a])) {
      ++a;
      continue;
    }
    std::size_t b = a;
    while (b < ts.size() && addable(ts[b])) ++b;
    if (b - a > 2) {
      run.order.clear();
      for (std::size_t i = a; i < b; ++i) run.order.push_back(i);
      std::sort(run.order.begin(), run.order.end(), [&](std::size_t i, std::size_t j) {
        if (RowsBefore(ts[i], ts[j])) return true;
        if (RowsBefore(ts[j], ts[i])) return false;
        return i < j;
      });
      for (std::size_t g = 0; g < run.order.size();) {
        std::size_t e = g + 1;
        int times = ts[run.order[g]].times;
        while (e < run.order.size() && !RowsBefore(ts[run.order[g]], ts[run.order[e]]))
          times += ts[run.order[e++]].times;
        if (e - g > 1 && times <= kMaxSpanRepeat) {
          for (std::size_t k = g; k + 1 < e; ++k) ts[run.order[k]].times = 0;
          ts[run.order[e - 1]].times = times;
        }
        g = e;
      }
    }
    a = b;
  }
}

// An empty run into `surface` (null: into pixels that the first transfer names).
void StartRun(platform::dd::Surface* surface) {
  HeldRun& run = g_run;
  run.destImage = nullptr;
  run.destPitch = 0;
  run.destSurface = surface;
  run.spans.clear();
  run.stretches.clear();
  run.columns.clear();
  run.columnStarts.clear();
  run.copies.clear();
}

}  // namespace

bool HoldingDraws() { return g_holding; }

namespace held_draws_detail {
void Open() { g_holding = true; }
void Close() {
  g_holding = false;
  if (!g_run.transfers.empty()) g_ApiPendingWork = ApplyHeldDraws;
}
}  // namespace held_draws_detail

bool DrawHoldable(int handle) {
  const GraphDrawState& st = g_GraphDrawState;
  if (st.MaskActive != 0 || st.BlendGraph != -1 || st.DrawScreen == -4 || Use3D != 0) return false;
  if (ScreenColorBits == 8 || GetScreenBits() == 8 || ScreenNeedsConversion() != 0) return false;
  // A draw call may wait for the window to become active and restore every graphic meanwhile.
  if (!InactiveWaitSkipped()) return false;
  // Outside the software screen model a draw locks the target surface: a target in display memory is blended
  // through a work surface copied back at the unlock.
  if (IsSoftwareScreenModel() != 1 && g_DrawScreenSurface.targetInVideoMemory == 1) return false;
  const GraphData* g = GetGraphData(handle);
  if (g == nullptr || g->Flags.Texture != 0 || g->Movie != -1 || g->TileCount < 1) return false;
  const Surface2D* tile = GetSurface2D(g->Tiles[0]);
  const SurfaceData* data = tile != nullptr ? GetSurfaceData(tile->SurfaceDataHandle) : nullptr;
  // A tile held as a display surface in system memory is read where it lies (its pixels stay put until the run is
  // applied: every call that could change them applies it first); one in display memory is read through a shared
  // work surface, which the next draw overwrites.
  return data != nullptr && (data->Surface == nullptr || data->Flags.SystemMemory == 1);
}

bool HoldTransfer(const MEMIMG* dest, const MEMIMG* src, const BlendSpan& span, const HeldRows& rows,
                  const HeldStretch* stretch, const std::int32_t* columns) {
  if (!g_holding) return false;
  // The source must stay as it is until the run is applied: no pixels shared with the destination.
  const bool apart = dest->Image + static_cast<std::int64_t>(dest->Pitch) * dest->Height <= src->Image ||
                     src->Image + static_cast<std::int64_t>(src->Pitch) * src->Height <= dest->Image;
  if (!apart || (rows.reversed && span.reversedRows == nullptr)) {
    ApplyHeldDraws();
    return false;
  }
  HeldRun& run = g_run;
  // The display surface the destination lies over, when it is the locked draw screen: copies between surfaces into it
  // may join the same run.
  platform::dd::Surface* surface = dest == LockWorkMemImg ? LockedDestinationSurface() : nullptr;
  const bool sameDest = run.destImage != nullptr ? run.destImage == dest->Image && run.destPitch == dest->Pitch
                                                 : run.destSurface == surface && surface != nullptr;
  if (!run.transfers.empty() && (!sameDest || run.transfers.size() >= kMaxHeld)) ApplyHeldDraws();
  if (run.transfers.empty()) StartRun(nullptr);
  if (run.destImage == nullptr) {
    run.destImage = dest->Image;
    run.destPitch = dest->Pitch;
    run.destSurface = surface;
  }
  // Draws whose states take turns share their spans: a few recent ones are looked at.
  int spanIndex = -1;
  for (int i = static_cast<int>(run.spans.size()) - 1; i >= 0 && i >= static_cast<int>(run.spans.size()) - 8; --i)
    if (SameSpan(run.spans[static_cast<std::size_t>(i)], span)) {
      spanIndex = i;
      break;
    }
  if (spanIndex < 0) {
    run.spans.push_back(span);
    spanIndex = static_cast<int>(run.spans.size()) - 1;
  }
  if (!run.transfers.empty()) {
    HeldTransfer& last = run.transfers.back();
    if (last.span == spanIndex && last.times < kMaxSpanRepeat && SameRows(last.rows, rows)) {
      ++last.times;
      return true;
    }
  }
  HeldTransfer t{rows, spanIndex, 1};
  if (stretch != nullptr) {
    t.rows.stretch = static_cast<int>(run.stretches.size());
    run.stretches.push_back(*stretch);
    run.columnStarts.push_back(run.columns.size());
    run.columns.insert(run.columns.end(), columns, columns + rows.width);
  }
  run.transfers.push_back(t);
  return true;
}

bool HoldSurfaceCopy(platform::dd::Surface* dest, int x, int y, platform::dd::Surface* source,
                     const platform::dd::Rect& sourceRect, std::uint32_t flags, int top) {
  if (!g_holding) return false;
  HeldRun& run = g_run;
  // A copy out of the pixels the run draws into would read them before the run's draws land.
  if (source == dest || (run.destSurface != nullptr && source == run.destSurface)) {
    ApplyHeldDraws();
    return false;
  }
  if (!run.transfers.empty() && (run.destSurface != dest || run.transfers.size() >= kMaxHeld)) ApplyHeldDraws();
  if (run.transfers.empty()) StartRun(dest);
  HeldTransfer t{
      HeldRows{nullptr, nullptr, 0, sourceRect.right - sourceRect.left, sourceRect.bottom - sourceRect.top, top, false},
      -1, 1};
  t.copy = static_cast<int>(run.copies.size());
  run.copies.push_back(HeldCopy{dest, source, sourceRect, x, y, flags});
  run.transfers.push_back(t);
  return true;
}

void ApplyHeldDraws() {
  g_ApiPendingWork = nullptr;
  HeldRun& run = g_run;
  if (run.transfers.empty()) return;
  MergeSeparatedAdds(run);
  // Identical transfers apply in one pass where the span has the repeated form; merged ones (times 0) not at all.
  int top = run.transfers[0].rows.top, bottom = top;
  for (std::size_t i = 0; i < run.transfers.size(); ++i) {
    HeldTransfer& t = run.transfers[i];
    t.passes = t.times == 0 ? 0 : 1;
    top = std::min(top, t.rows.top);
    bottom = std::max(bottom, t.rows.top + t.rows.rows);
    if (t.times <= 1) continue;
    BlendSpan repeated = run.spans[static_cast<std::size_t>(t.span)];
    if (RepeatBlendSpan(&repeated, t.times)) {
      run.spans.push_back(repeated);
      t.span = static_cast<int>(run.spans.size()) - 1;
    } else {
      t.passes = t.times;
    }
  }
  for (std::size_t i = 0; i < run.stretches.size(); ++i)
    run.stretches[i].columns = run.columns.data() + run.columnStarts[i];
  const std::int64_t pitch = run.destPitch;
  for (int band = top; band < bottom; band += kBandRows) {
    const int bandEnd = std::min(bottom, band + kBandRows);
    for (const HeldTransfer& t : run.transfers) {
      const int from = std::max(band, t.rows.top), to = std::min(bandEnd, t.rows.top + t.rows.rows);
      if (from >= to || t.passes == 0) continue;
      if (t.copy >= 0) CopyRows(run.copies[static_cast<std::size_t>(t.copy)], t.rows.top, from, to);
      else RunRows(run.spans[static_cast<std::size_t>(t.span)], t, from, to, t.passes, pitch);
    }
  }
  run.transfers.clear();
  run.spans.clear();
  run.copies.clear();
}

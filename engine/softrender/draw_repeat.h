// Held draws. The effects and the bosses draw hundreds of graphics a frame, most of them small and blended, between
// which the game only changes the blend mode and the brightness or asks for random numbers. Such a run of 2D draws
// into the draw target is held back: every transfer is worked out at once (clipping, the draw state made into its
// blend span) and kept as a block of rows, and the run is applied later band of rows by band of rows, every held
// transfer in turn blending its rows of the band, so that the band and the source rows its draws share stay in the
// processor's cache. A plain draw of a tile held as a display surface, a copy between surfaces, joins the run too:
// each band's rows of it are copied by the display in their turn. Each destination pixel takes the same operations in
// the same order as when every draw is made at once, so the pixels are the same in every blend mode. Identical draws in
// a row are counted and applied in one pass where the span has a repeated form (the scaled add), else one after the
// other.
//
// The run is applied before every other public call (the held draws, the draw-state setters, GetRandomUpTo and
// MakeColorValue excepted) and whenever code takes the API lock through ApiLockGuard, so every call that can read or
// depend on the target sees all the draws made before it. A draw target that is a display surface is written after
// its lock was released; nothing copies out of it before the run has landed (a copy that would applies the run first).
#pragma once

#include <cstdint>

#include "engine/core/window/message.h"
#include "engine/graphics/memimg.h"
#include "engine/softrender/blend_span.h"
#include "platform/display/ddraw.h"

// A transfer's block of rows: `rows` rows of `width` pixels at `dst`, the first at destination row `top`, read from
// `src` (rows srcPitch bytes apart; reversed: each row read leftwards from its first pixel drawn). A stretched
// transfer (stretch at least 0) reads its rows as its HeldStretch says instead.
struct HeldRows {
  std::uint8_t* dst;
  const std::uint8_t* src;
  std::int64_t srcPitch;
  int width, rows, top;
  bool reversed;
  int stretch = -1;  // index of the run's HeldStretch
};

// A stretched transfer's rows: destination row i (counted from the clipped top) shows the source row that the
// stretched transfer's row stepping gives for index firstI + i (upside down with mirrorY); destination column j
// (from the clipped left) shows source column columns[j].
struct HeldStretch {
  const std::uint8_t* srcImage;
  std::int64_t srcPitch;
  int srcWidth, srcHeight;
  std::int64_t firstI, stepY;
  bool stopAtZero, mirrorY;
  const std::int32_t* columns;  // the run's copy (set by HoldTransfer)
};

// Destination rows [i0, i1) of a held stretched transfer, its first row at `dst` (beside the stretched transfer).
void DrawHeldStretchRows(const BlendSpan& span, const HeldStretch& stretch, std::uint8_t* dst, std::int64_t dstPitch,
                         int width, int i0, int i1);

// Whether the software transfers of the current public call may be held (only during a held draw call).
bool HoldingDraws();
// In a held draw call: takes the transfer into the run and returns true; or applies the run and returns false when
// the transfer cannot join it (the caller then draws at once). `span` is the transfer's prepared span (repeat 1).
// A stretched transfer passes its HeldStretch and its `rows.width` source columns.
bool HoldTransfer(const MEMIMG* dest, const MEMIMG* src, const BlendSpan& span, const HeldRows& rows,
                  const HeldStretch* stretch = nullptr, const std::int32_t* columns = nullptr);

// In a held draw call: takes a copy between display surfaces into the run and returns true (applied in turn with the
// others, band by band, each band's rows copied by the display: BltFast with `flags`); or returns false when the
// draws are not held (the caller then applies the run and copies at once). `sourceRect` of `source` goes to (x, y) of
// `dest`; `top` is the copy's first row in the draw target's frame (y less the target's offset in `dest`). A run into
// other pixels is applied first, and so is one that the copy would read from.
bool HoldSurfaceCopy(platform::dd::Surface* dest, int x, int y, platform::dd::Surface* source,
                     const platform::dd::Rect& sourceRect, std::uint32_t flags, int top);

// Applies the held run and closes it; every other public call does this first.
void ApplyHeldDraws();

// Whether a 2D draw of the graphic under the current draw state may be held: pixels of its own in memory (a memory
// image or a display surface in system memory; no texture or movie) drawn straight into the draw target's pixels (no
// mask, blend graphic, front screen, work surface or colour conversion, and no wait for the window to become
// active). A draw that turns out to be a copy between surfaces applies the run and copies at once.
bool DrawHoldable(int handle);

// Runs a public draw call's worker under the API lock (held by the caller), holding its transfers when it may.
template <typename Draw>
int DrawMaybeHeld(int handle, Draw draw);

// Runs a draw-state setter's worker (blend mode, brightness) under the API lock (held by the caller) without
// applying the held run: the held spans carry the state they were made in. Applied first when the setter may wait for
// the window to become active (graphics are restored meanwhile).
template <typename Set>
int SetKeepingHeld(Set set);

namespace held_draws_detail {
void Open();
void Close();
}  // namespace held_draws_detail

template <typename Set>
int SetKeepingHeld(Set set) {
  if (!InactiveWaitSkipped()) ApplyHeldDraws();
  return set();
}

template <typename Draw>
int DrawMaybeHeld(int handle, Draw draw) {
  if (!DrawHoldable(handle)) {
    ApplyHeldDraws();
    return draw();
  }
  held_draws_detail::Open();
  const int result = draw();
  held_draws_detail::Close();
  return result;
}

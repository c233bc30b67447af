// Loop selection over the two per-format tables.
#include "engine/softrender/triangle_texel_table.h"

namespace texel {

SpanFn SelectSpan32(int index);
SpanFn SelectSpan16(int index);
BoxFn SelectBox32(int index);
BoxFn SelectBox16(int index);

// Returns null for a mode outside 0..4 before any table index is built, so TableIndex only ever
// sees modes 0..4. Every format other than 32 takes the 16-bit table, and the remaining flags are
// passed on unchanged.
SpanFn SelectSpan(int format, bool palette, int mode, bool graph, bool bright, bool alpha, bool transparent) {
  if (mode < 0 || mode > 4) return nullptr;
  const int i = TableIndex(palette, mode, graph, bright, alpha, transparent);
  return format == 32 ? SelectSpan32(i) : SelectSpan16(i);
}

BoxFn SelectBox(int format, bool palette, int mode, bool graph, bool bright, bool alpha, bool transparent) {
  if (mode < 0 || mode > 4) return nullptr;
  const int i = TableIndex(palette, mode, graph, bright, alpha, transparent);
  return format == 32 ? SelectBox32(i) : SelectBox16(i);
}

}  // namespace texel

#include "engine/graphics/draw_state.h"

namespace texel {

// Every refusal comes before anything is written to out, so a false return leaves the Setup
// untouched. The blend parameter is clamped first, so the mode and P tests see the clamped value.
// Every Context field is filled whatever the flags are, including brightness rows that the chosen
// loop may never read.
bool PrepareDraw(const MEMIMG* dest, const MEMIMG* src, int transparent, const MEMIMG* graph, Setup* out) {
  if (dest == nullptr || src == nullptr) return false;
  if (src->Format != dest->Format || dest->UsePalette == 1 || dest->UseAlpha == 1) return false;
  if (src->Format != kFormat16 && src->Format != kFormat32) return false;
  if (dest->Image == nullptr || src->Image == nullptr || src->Width <= 0 || src->Height <= 0) return false;
  if (graph != nullptr && (graph->Image == nullptr || graph->Width < src->Width || graph->Height < src->Height))
    return false;
  const GraphDrawState& st = g_GraphDrawState;
  int mode = st.BlendMode;
  // The parameter is clamped to 0..255. For example, a BlendParam of 300 behaves as 255, so mode 1
  // then becomes mode 0, and -5 behaves as 0, which refuses modes 1 to 3.
  const int p = st.BlendParam < 0 ? 0 : (st.BlendParam > 255 ? 255 : st.BlendParam);
  if (mode < 0 || mode > 4) return false;
  // At P = 255, mode 1 is a full-weight blend, so it runs as mode 0 and reaches the copy paths.
  if (mode == 1 && p == 255) mode = 0;
  // A palette source subtracts at P = 0 too: S is 0, and the packed subtract of 0 still rewrites the pixel.
  if (mode >= 1 && mode <= 3 && p == 0 && !(mode == 3 && src->UsePalette == 1)) return false;

  Setup& s = *out;
  s.format = src->Format == kFormat32 ? 32 : 16;
  s.palette = src->UsePalette == 1;
  s.mode = mode;
  s.graph = graph != nullptr;
  // The three brightness bytes are blue (low), green and red, and the fourth byte is ignored.
  s.bright = (st.Brightness & 0xFFFFFF) != kNoBrightness;
  s.alpha = !s.palette && src->UseAlpha == 1;
  s.transparent = transparent != 0;
  Context& c = s.ctx;
  c.srcImage = src->Image;
  c.srcPitch = src->Pitch;
  c.mapImage = graph != nullptr ? graph->Image : nullptr;
  c.mapPitch = graph != nullptr ? graph->Pitch : 0;
  // A source with no Palette pointer reads its entries from PaletteTable1.
  c.palette = src->Palette != nullptr ? src->Palette : src->PaletteTable1;
  c.transColor = src->TransColor;
  c.param = p;
  c.rowP = BlendScaleTable[p];
  c.deltaP = &BlendDeltaTable[p][kBlendDeltaZero];
  c.rowB = BlendScaleTable[st.Brightness & 0xFF];
  c.rowG = BlendScaleTable[(st.Brightness >> 8) & 0xFF];
  c.rowR = BlendScaleTable[(st.Brightness >> 16) & 0xFF];
  // The bounds are kept in 14.18 like the texel coordinates, so Span's InsideRun compares the raw
  // coordinates without shifting them.
  c.uBound = static_cast<std::uint64_t>(src->Width) << 18;
  c.vBound = static_cast<std::uint64_t>(src->Height) << 18;
  // Eight texels are read before their pixels are written: only between images that share no bytes.
  const std::uint8_t* destEnd = dest->Image + static_cast<std::int64_t>(dest->Pitch) * dest->Height;
  const std::uint8_t* srcEnd = src->Image + static_cast<std::int64_t>(src->Pitch) * src->Height;
  // The images are compared as byte ranges from Image to Image + Pitch * Height. Ranges that only
  // touch count as apart, and any overlap falls back to the scalar gather.
  const bool apart = destEnd <= src->Image || srcEnd <= dest->Image;
  c.gatherCopy32 = apart ? SelectGatherCopy32(src->Width, src->Height, src->Pitch) : GatherCopy32Scalar;
  return true;
}

}  // namespace texel

/*
 * Keeps a table of font handles, each backed by a GDI font and a glyph cache, and draws strings
 * from that cache. CreateFontToHandle makes the GDI font and sizes square glyph cells from its
 * metrics. It then picks a texture cache (a 16-bit texture graphic fed through a staging image)
 * when the device allows, or else a memory cache of one column of cells plus a system-memory font
 * screen. Drawing splits the string into character codes, rasterises uncached codes through
 * RasterizeGlyphs, which evicts entries round-robin, then either draws cells with the graphic
 * operations or writes pixels into a MEMIMG. The default font and the recreation routines rebuild
 * fonts from their stored settings.
 */
#include "engine/graphics/font.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/mem_alloc.h"
#include "engine/graphics/color_data.h"
#include "engine/graphics/d3d/d3d_state.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/draw_ops.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/image/graph_image.h"
#include "engine/graphics/graph_load.h"
#include "platform/text/font.h"

// Settings the default font is built from; RefreshDefaultFont compares them with the live default
// font and recreates it on any difference.
DefaultFontSettings g_DefaultFont{};

namespace {

// Font records by slot, the slot being the low 16 bits of a handle; a null entry is a free slot.
FontData* g_fonts[kMaxFonts] = {};
// Next id handed out, wrapping from 2047 to 0. The id sits in the handle beside the slot, so a
// handle kept after its font was deleted is rejected even when the slot holds a newer font, unless
// the wrapped ids coincide.
std::uint32_t g_nextFontId = 0;
// Keeps the glyph failure message to one log line; once set, nothing in this code clears it.
bool g_glyphFailureLogged = false;

// Indexed by the font's charSet, which CreateFontToHandle forces into 0..2 before it indexes here.
constexpr int kGdiCharSets[3] = {platform::kCharsetDefault, platform::kCharsetShiftJis, platform::kCharsetHangeul};

// Edge patterns for edge sizes 1..4: row dy + s, column dx + s.
constexpr const char* kEdgePatterns[4] = {
    "010"
    "111"
    "010",
    "01110"
    "11111"
    "11111"
    "11111"
    "01110",
    "0001000"
    "0111110"
    "0111110"
    "1111111"
    "0111110"
    "0111110"
    "0001000",
    "001111100"
    "011111110"
    "111111111"
    "111111111"
    "111111111"
    "111111111"
    "111111111"
    "011111110"
    "001111100",
};

// Handle layout: type bits, the id's low 11 bits at bit 16, and the slot below. For example, id 5
// in slot 3 gives kFontHandleType | 0x50003.
int HandleOf(const FontData* f, int slot) { return kFontHandleType | static_cast<int>((f->Id & 0x7FF) << 16) | slot; }

// Empties the glyph cache. `newRecord`: the record comes zeroed from its allocation and no glyph has entered it yet,
// so its code table (a megabyte, at every font creation) is not written again.
void ResetGlyphCache(FontData* f, bool newRecord) {
  // Each code table entry the cache used must lose its link, or a code would point at a glyph
  // entry now holding another character.
  if (!newRecord) std::memset(f->Codes, 0, sizeof(f->Codes));
  std::memset(f->Glyphs, 0, sizeof(f->Glyphs));
  // Entry k owns cell k for the life of the cache; eviction reuses entries, never moves cells.
  for (std::uint32_t k = 0; k < f->Capacity; ++k) f->Glyphs[k].CellIndex = k;
  // The entry past the last one gets an all-ones cell index, so the glyph array holds Capacity + 1
  // entries.
  f->Glyphs[f->Capacity].CellIndex = 0xFFFFFFFFu;
  // Eviction restarts from entry 0.
  f->ReuseCursor = 0;
}

// Rounds up to a multiple of m; exact multiples stay, e.g. RoundUp(13, 8) = 16 and RoundUp(16, 8)
// = 16.
int RoundUp(int v, int m) { return (v + m - 1) / m * m; }

// The single-byte space and one two-byte code (bytes 0x81 then 0x40, packed as WalkString packs
// them) count as spaces. They get no bitmap and no cell write, and draw loops skip them while
// still advancing.
bool IsSpace(std::uint16_t code) { return code == 0x20 || code == 0x4081; }

// Splits the string into character codes (single byte, or first + second x 256). A lead byte without its second
// byte ends the string. `length` -1 = the whole string.
template <typename Fn>
void WalkString(const char* text, int length, int charSet, Fn&& fn) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
  // A zero byte ends the walk even when an explicit length reaches past it.
  for (std::size_t i = 0; i < n && p[i] != 0;) {
    if (CheckMultiByteChar(reinterpret_cast<const char*>(p + i), charSet) == 1) {
      if (i + 1 >= n || p[i + 1] == 0) break;
      // Two-byte codes keep the first byte low: bytes 0x82, 0xA0 give code 0xA082. The second
      // argument is the number of bytes consumed.
      fn(static_cast<std::uint16_t>(p[i] | (p[i + 1] << 8)), 2);
      i += 2;
    } else {
      fn(static_cast<std::uint16_t>(p[i]), 1);
      i += 1;
    }
  }
}

// The texture cache needs 16-bit 4:4:4:4 (anti-aliased types) and 1:5:5:5 (the others) texture formats.
bool TextureFormatsFitTheCache() {
  // These are the same two queries CreateFontToHandle uses for the staging format of anti-aliased
  // and other types.
  const ColorData* alpha = GetTextureColorData(1, 0, 0, 0);
  const ColorData* keyed = GetTextureColorData(0, 1, 0, 0);
  // TexturePixel writes these bit layouts directly (alpha nibble at 0xF000, or alpha bit at
  // 0x8000), so any other layout would garble the cache.
  return alpha != nullptr && keyed != nullptr && alpha->bitsPerPixel == 16 && alpha->maskA == 0xF000 &&
         alpha->maskR == 0x0F00 && keyed->bitsPerPixel == 16 && keyed->maskA == 0x8000 && keyed->maskR == 0x7C00;
}

// The derived edge graphic is deleted before the graphic it was derived from. Both handles end at
// -1, which later checks treat as no graphic.
void DeleteCacheGraph(FontData* f) {
  if (GetGraphData(f->CacheEdgeGraph) != nullptr) DeleteGraphicBody(f->CacheEdgeGraph, 0);
  if (GetGraphData(f->CacheGraph) != nullptr) DeleteGraphicBody(f->CacheGraph, 0);
  f->CacheGraph = f->CacheEdgeGraph = -1;
}

// Makes the cache graphic (and for edge types the derived graphic of its right half), white at alpha 0, and empties
// the cache (`newRecord` as for ResetGlyphCache). The graphic creation settings are kept as they were.
int MakeCacheGraph(FontData* f, bool newRecord) {
  // A previous cache graphic (e.g. after a loss) is dropped first, so the font never holds two.
  DeleteCacheGraph(f);
  GraphDrawState& st = g_GraphDrawState;
  // Only the five fields changed below are restored, field by field, after creation.
  const GraphDrawState saved = st;
  const int alpha = (f->FontType & kFontTypeAntialias) != 0 ? 1 : 0;
  const bool edged = (f->FontType & kFontTypeEdge) != 0;
  st.AlphaChFlag = alpha;
  st.AlphaTestFlag = alpha != 0 ? 0 : 1;
  st.ColorBitDepth = 16;
  st.UseTextureGraphics = 1;
  st.DrawValid = 0;
  // Edge types get a double-width graphic: glyph cells on the left half and their edge cells at
  // the same positions on the right.
  f->CacheGraph = CreateGraph(f->CacheWidth * (edged ? 2 : 1), f->CacheHeight, 1, alpha, 0);
  st.AlphaChFlag = saved.AlphaChFlag;
  st.AlphaTestFlag = saved.AlphaTestFlag;
  st.ColorBitDepth = saved.ColorBitDepth;
  st.UseTextureGraphics = saved.UseTextureGraphics;
  st.DrawValid = saved.DrawValid;
  const GraphData* g = GetGraphData(f->CacheGraph);
  // The texture path draws cells with the graphic operations, so a graphic that did not come out
  // as a texture counts as failure.
  if (g == nullptr || g->Flags.Texture == 0) {
    DeleteCacheGraph(f);
    return -1;
  }
  if (edged) {
    // The edge graphic is the right half of the same texture, so one texture holds both and a cell
    // index addresses both halves.
    f->CacheEdgeGraph = DeriveGraph(f->CacheWidth, 0, f->CacheWidth, f->CacheHeight, f->CacheGraph);
    if (GetGraphData(f->CacheEdgeGraph) == nullptr) {
      DeleteCacheGraph(f);
      return -1;
    }
  }
  // Cells are white and take their colour from the draw brightness; alpha 0 keeps unwritten areas
  // invisible.
  FillGraphColor(f->CacheGraph, 255, 255, 255, 0);
  // Registers the lost flag EnsureCacheGraph reads before each draw.
  SetGraphLostFlag(f->CacheGraph, &f->CacheGraphLost);
  ResetGlyphCache(f, newRecord);
  return 0;
}

// Makes the cache graphic again when it was lost or deleted (every screen-mode change deletes all graphics).
bool EnsureCacheGraph(FontData* f) {
  // The memory cache has no graphic to check.
  if (f->TextureCache == 0) return true;
  const bool edged = (f->FontType & kFontTypeEdge) != 0;
  if (f->CacheGraphLost == 0 && GetGraphData(f->CacheGraph) != nullptr &&
      (!edged || GetGraphData(f->CacheEdgeGraph) != nullptr))
    return true;
  // A rebuilt graphic is empty, so the code table is cleared too (newRecord false) and every
  // character is rasterised again on demand.
  return MakeCacheGraph(f, false) == 0;
}

// The font screen: a system-memory 2D graphic of the screen size in the screen's depth, neither a texture nor a draw
// target, without alpha test, with an alpha channel for anti-aliased types. The graphic creation settings are kept as
// they were.
int MakeFontScreen(FontData* f) {
  GraphDrawState& st = g_GraphDrawState;
  const GraphDrawState saved = st;
  const int alpha = (f->FontType & kFontTypeAntialias) != 0 ? 1 : 0;
  st.AlphaChFlag = alpha;
  st.AlphaTestFlag = 0;
  st.UseTextureGraphics = 0;
  st.DrawValid = 0;
  st.UseSystemMemory = 1;
  st.ColorBitDepth = GetScreenColorBitDepth();
  // Falls back to 640 x 480 when the screen size query leaves the values unset.
  int w = 640, h = 480;
  QueryScreenSizeBody(&w, &h);
  f->FontScreen = CreateGraph(w, h, 0, alpha, 0);
  st.AlphaChFlag = saved.AlphaChFlag;
  st.AlphaTestFlag = saved.AlphaTestFlag;
  st.UseTextureGraphics = saved.UseTextureGraphics;
  st.DrawValid = saved.DrawValid;
  st.UseSystemMemory = saved.UseSystemMemory;
  st.ColorBitDepth = saved.ColorBitDepth;
  // Only the handle is kept; FontScreenGraph makes the screen again when this failed or it was
  // deleted since.
  return GetGraphData(f->FontScreen) != nullptr ? 0 : -1;
}

// Writes the staging image's glyph cell (and edge cell) into the cache graphic.
void WriteCellToCacheGraph(FontData* f, const GlyphEntry* e) {
  const int cw = f->CellWidth;
  // Cells run down columns: the index divided by CellsPerColumn is the column, the remainder the
  // row, both scaled by the square cell side. With 32 cells a column, index 70 lands at column 2,
  // row 6, i.e. (2 * cw, 6 * cw).
  const int cellX = cw * static_cast<int>(e->CellIndex / static_cast<std::uint32_t>(f->CellsPerColumn));
  const int cellY = cw * static_cast<int>(e->CellIndex % static_cast<std::uint32_t>(f->CellsPerColumn));
  GraphImage image{};
  image.colorData = *f->StagingFormat;
  image.width = f->StagingWidth;
  image.height = f->StagingHeight;
  image.pitch = f->StagingPitch;
  image.pixels = f->Staging;
  // The staging image holds the glyph in its left cw x cw square and, for edge types, the edge
  // coverage in the square beside it.
  const ImageRect glyph{0, 0, cw, cw};
  TransferPixelsToGraph(nullptr, &image, nullptr, &glyph, cellX, cellY, f->CacheGraph, 0);
  if ((f->FontType & kFontTypeEdge) != 0) {
    const ImageRect edge{cw, 0, 2 * cw, cw};
    // The edge cell goes to the right half at the same cell position, where CacheEdgeGraph reads
    // it.
    TransferPixelsToGraph(nullptr, &image, nullptr, &edge, f->CacheWidth + cellX, cellY, f->CacheGraph, 0);
  }
}

void PrepareString(FontData* f, const char* text, int length) {
  // Batches up to 256 distinct uncached codes, and never more than the cache holds. A batch larger
  // than Capacity would wrap the round-robin cursor and evict glyphs of the same batch before they
  // are drawn. Codes past the limit are rasterised one by one by the draw loops.
  std::uint16_t list[256];
  int count = 0;
  const int limit = static_cast<int>(f->Capacity) < 256 ? static_cast<int>(f->Capacity) : 256;
  WalkString(text, length, f->CharSet, [&](std::uint16_t code, int) {
    // Cached codes and codes beyond the limit are left out.
    if (count >= limit || f->Codes[code].Present != 0) return;
    // Linear duplicate check; at most 256 entries.
    for (int i = 0; i < count; ++i) {
      if (list[i] == code) return;
    }
    list[count++] = code;
  });
  if (count > 0) RasterizeGlyphs(f, count, list);
}

// The texture cache's first column of pixels: white, alpha from the coverage level 0..16 (4:4:4:4: level - 1;
// 1:5:5:5: full where covered).
std::uint16_t TexturePixel(bool gray, int level) {
  // Level 16 gives alpha nibble 15 (0xFFFF); levels 0 and 1 both give alpha 0 (0x0FFF), so the
  // lowest coverage level does not show.
  if (gray) return static_cast<std::uint16_t>(0x0FFF | ((level > 0 ? level - 1 : 0) << 12));
  // Any coverage sets the single alpha bit: level 0 gives 0x7FFF, anything else 0xFFFF.
  return static_cast<std::uint16_t>(0x7FFF | (level != 0 ? 0x8000 : 0));
}

std::uint8_t* CellRow(FontData* f, const GlyphEntry* e, int row) {
  const int cellY = f->CellWidth * static_cast<int>(e->CellIndex % static_cast<std::uint32_t>(f->CellsPerColumn));
  const int cellX = f->CellWidth * static_cast<int>(e->CellIndex / static_cast<std::uint32_t>(f->CellsPerColumn));
  // In the memory cache all cells share one column (CellsPerColumn equals Capacity), so cellX is 0
  // and the address is the cell's first row plus row times pitch.
  return f->Cache + static_cast<std::ptrdiff_t>(cellY + row) * f->CachePitch + cellX * f->CacheBits / 8;
}

int CellValue(FontData* f, const GlyphEntry* e, int u, int v) {
  const std::uint8_t* row = CellRow(f, e, v);
  // One-bit types read bit u of the row, most significant bit first, matching how RasterizeGlyphs
  // sets them; other types keep one byte per pixel.
  if (f->CacheBits == 1) return (row[u >> 3] >> (7 - (u & 7))) & 1;
  return row[u];
}

// Scales each component by the matching byte of the draw brightness, e.g. red 200 under brightness
// red 128 gives 200 * 128 / 255 = 100.
void ScaleByBrightness(std::uint32_t colour, int* r, int* g, int* b) {
  ColorValueToRGB(static_cast<int>(colour), r, g, b);
  const std::uint32_t br = g_GraphDrawState.Brightness;
  *r = *r * static_cast<int>((br >> 16) & 0xFF) / 255;
  *g = *g * static_cast<int>((br >> 8) & 0xFF) / 255;
  *b = *b * static_cast<int>(br & 0xFF) / 255;
}

std::uint32_t Pack(int is32, int r, int g, int b) {
  // 32-bit screens take 8:8:8; others 5:6:5, e.g. (255, 255, 255) gives 0xFFFF.
  if (is32) return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
  return static_cast<std::uint32_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Text and edge colours, already scaled by brightness, both as screen colour values and as
// components for the blend in GlyphPixel.
struct DrawColours {
  std::uint32_t colour, edge;  // screen colour values
  int r, g, b, er, eg, eb;     // their components
};

// The pixel a cell value gives, or false for no coverage.
bool GlyphPixel(const FontData* f, int value, int is32, const DrawColours& c, std::uint32_t* out) {
  switch (f->FontType) {
    // Type 0: one bit per pixel, text colour where set.
    case 0: *out = c.colour; return value != 0;
    // Type 1: value 1 is glyph, 2 is edge, as RasterizeGlyphs writes them.
    case 1:
      if (value == 0) return false;
      *out = value == 1 ? c.colour : c.edge;
      return true;
    // Type 2: the value 0..15 goes into the top nibble of the pixel's alpha byte.
    case 2: {
      const std::uint32_t mask = is32 ? 0xFFFFFFu : 0xFFFFu;
      *out = (c.colour & mask) | (static_cast<std::uint32_t>(value) << (is32 ? 28 : 20));
      return value != 0;
    }
    default: {
      // Type 3: the low nibble is the glyph level, the high nibble the edge level, each as level -
      // 1.
      const int g = value & 15, e = value >> 4;
      const int shift = is32 ? 24 : 16;
      if (g == 0 && e == 0) return false;
      if (g == 0) {
        *out = (c.edge & (is32 ? 0xFFFFFFu : 0xFFFFu)) | (static_cast<std::uint32_t>(e * 16) << shift);
        return true;
      }
      if (g == 15) {
        *out = (c.colour & (is32 ? 0xFFFFFFu : 0xFFFFu)) | (255u << shift);
        return true;
      }
      // Glyph over edge: alpha a = (15 - g) * e + 16 * g, and k = g * 4096 / a is the glyph
      // colour's share in 256ths. For g = 8, e = 15: a = 233, k = 140, so the pixel lies about 55
      // percent of the way from edge colour to text colour at alpha 233.
      const int a = (15 - g) * e + 16 * g;
      const int k = (g * 4096) / a;
      const int r = c.er + ((c.r - c.er) * k / 256), gg = c.eg + ((c.g - c.eg) * k / 256),
                b = c.eb + ((c.b - c.eb) * k / 256);
      *out = Pack(is32, r, gg, b) | (static_cast<std::uint32_t>(a > 255 ? 255 : a) << shift);
      return true;
    }
  }
}

void DrawGlyph(FontData* f, const GlyphEntry* e, int bx, int by, int vertical, MEMIMG* dest, const RECT& clip,
               int transparent, const DrawColours& c) {
  const int bpp = MemImgBytesPerPixel(dest);
  const int is32 = dest->Format == 1 ? 1 : 0;
  // Only 16- and 32-bit images are drawn; anti-aliased types carry their coverage in alpha and
  // need 4 bytes a pixel.
  if (bpp != 2 && bpp != 4) return;
  if ((f->FontType & kFontTypeAntialias) != 0 && bpp != 4) return;
  // A vertical glyph's box swaps width and height.
  const int w = vertical ? e->Height : e->Width, h = vertical ? e->Width : e->Height;
  // The drawn area is the glyph box cut to the clip rectangle, which the caller has already cut to
  // the image.
  const int x0 = bx > clip.left ? bx : clip.left, y0 = by > clip.top ? by : clip.top;
  const int x1 = bx + w < clip.right ? bx + w : clip.right, y1 = by + h < clip.bottom ? by + h : clip.bottom;
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* row = dest->Image + static_cast<std::ptrdiff_t>(y) * dest->Pitch;
    for (int x = x0; x < x1; ++x) {
      // Vertical text turns the glyph 90 degrees clockwise.
      const int u = vertical ? y - by : x - bx;
      // The source pixel (u, v) lands at column Height - 1 - v and row u of the box.
      const int v = vertical ? e->Height - 1 - (x - bx) : y - by;
      std::uint32_t px = 0;
      if (!GlyphPixel(f, CellValue(f, e, u, v), is32, c, &px)) {
        // Non-transparent drawing fills uncovered pixels of the box with 0.
        if (transparent != 0) continue;
        px = 0;
      }
      if (bpp == 2) {
        // Only the low 16 bits of the pixel are written on 16-bit images.
        const std::uint16_t v16 = static_cast<std::uint16_t>(px);
        std::memcpy(row + x * 2, &v16, 2);
      } else {
        std::memcpy(row + x * 4, &px, 4);
      }
    }
  }
}

// Returns the advance truncated to int; sizeOut gets width then height, with the advance along the
// writing direction and CellHeight across it.
int StringSize(const FontData* f, double position, int vertical, int* sizeOut) {
  if (sizeOut != nullptr) {
    sizeOut[0] = vertical != 0 ? f->CellHeight : static_cast<int>(position);
    sizeOut[1] = vertical != 0 ? static_cast<int>(position) : f->CellHeight;
  }
  return static_cast<int>(position);
}

// One glyph from a cache graphic (the glyphs, or the derived graphic of their edges) with the graphic operations.
// Vertical text turns the glyph 90 degrees clockwise: the whole graphic is drawn turned, so that the cell lands at
// the glyph's place, with the draw area narrowed to that place.
void DrawCell(const FontData* f, const GlyphEntry* e, int graph, int x, int y, double position, int scaleFlag,
              double sx, double sy, int vertical) {
  const int cw = f->CellWidth;
  const int cellX = cw * static_cast<int>(e->CellIndex / static_cast<std::uint32_t>(f->CellsPerColumn));
  const int cellY = cw * static_cast<int>(e->CellIndex % static_cast<std::uint32_t>(f->CellsPerColumn));
  if (vertical == 0) {
    // Unscaled: the cell is copied 1:1 at the glyph's offset from the pen position.
    if (scaleFlag == 0) {
      DrawGraphPartBody(x + static_cast<int>(position) + e->X, y + e->Y, cellX, cellY, e->Width, e->Height, graph, 1,
                        0);
      return;
    }
    // Scaled: the glyph's offset and box are scaled about the string origin; the pen position is
    // already scaled.
    const int left = x + static_cast<int>(e->X * sx + position), top = y + static_cast<int>(e->Y * sy);
    DrawGraphPartStretched(left, top, left + static_cast<int>(e->Width * sx), top + static_cast<int>(e->Height * sy),
                           cellX, cellY, e->Width, e->Height, graph, 1);
    return;
  }
  int gw = 0, gh = 0;
  QueryGraphSize(graph, &gw, &gh);
  // The glyph stands in a column whose right side is CellHeight - Y from x; its rows grow
  // leftwards from there.
  const int right = x + f->CellHeight - e->Y, top = y + static_cast<int>(position) + e->X;
  // The glyph's place, inside the draw area in force (the narrowed area never reaches past it).
  const RECT requested = RequestedDrawClipArea();
  // Glyph row v lands at x = right - v - 0.5, so rows span right - Height + 0.5 .. right - 0.5;
  // the place keeps one pixel of margin on each side.
  RECT place{right - e->Height - 1, top, right + 1, top + e->Width};
  // Intersecting with the draw area in force keeps the narrowed area from ever reaching past it.
  ClipRect(&place, &g_GraphDrawState.DrawArea);
  if (place.right <= place.left || place.bottom <= place.top) return;
  SetDrawClipArea(place.left, place.top, place.right, place.bottom);
  // The corners map graphic point (gx, gy) to screen (ox - gy, oy + gx). Cell pixel (cellX + u,
  // cellY + v) thus lands at (right - v - 0.5, top + u - 0.5), which is the glyph's place.
  const float ox = static_cast<float>(right + cellY) - 0.5f, oy = static_cast<float>(top - cellX) - 0.5f;
  // The graphic's corners around it: top-left, top-right, bottom-right, bottom-left.
  DrawQuadGraph(ox, oy, ox, oy + static_cast<float>(gw), ox - static_cast<float>(gh), oy + static_cast<float>(gw),
                ox - static_cast<float>(gh), oy, graph, 1);
  // Puts back the draw area the caller had asked for, not the narrowed one.
  SetDrawClipArea(requested.left, requested.top, requested.right, requested.bottom);
}

// Mode 1 on the texture cache: the edge (edge types) in the edge colour, then the glyph in the colour, each drawn
// white under the brightness; the blend graphic is off meanwhile.
int DrawFromTextureCache(FontData* f, int x, int y, int scaleFlag, double sx, double sy, const char* text, int length,
                         int vertical, std::uint32_t colourRgb, std::uint32_t edgeRgb, int* sizeOut) {
  GraphDrawState& st = g_GraphDrawState;
  // The blend graphic is switched off while drawing and set back afterwards with its saved
  // parameters.
  const int blend = st.BlendGraph, blend1 = st.BlendGraphParam1, blend2 = st.BlendGraphParam2;
  const std::uint32_t brightness = st.Brightness;
  if (blend != -1) SetBlendGraph(-1, blend1, blend2);
  const double scale = vertical != 0 ? sy : sx;
  const bool edged = (f->FontType & kFontTypeEdge) != 0;
  double position = 0.0;
  WalkString(text, length, f->CharSet, [&](std::uint16_t code, int) {
    // Codes PrepareString left out (beyond its limit) are rasterised here, one at a time.
    if (f->Codes[code].Present == 0) RasterizeGlyphs(f, 1, &code);
    const GlyphEntry* e = f->Codes[code].Entry;
    if (!IsSpace(code) && e->Width != 0 && e->Height != 0) {
      if (edged) {
        // The edge is drawn first so that the glyph covers its inner part.
        SetDrawBrightnessColor(edgeRgb);
        DrawCell(f, e, f->CacheEdgeGraph, x, y, position, scaleFlag, sx, sy, vertical);
      }
      SetDrawBrightnessColor(colourRgb);
      DrawCell(f, e, f->CacheGraph, x, y, position, scaleFlag, sx, sy, vertical);
    }
    // The pen moves by the advance plus the font's spacing, scaled along the writing direction.
    position += (e->Advance + f->Spacing) * scale;
  });
  // The caller's brightness is restored after the per-glyph tints.
  SetDrawBrightnessColor(brightness);
  if (blend != -1) SetBlendGraph(blend, blend1, blend2);
  return StringSize(f, position, vertical, sizeOut);
}

}  // namespace

void ResetDefaultFontSettings() {
  // Zeroed first, so the face name is empty and spacing and italic are 0; Handle -1 means no
  // default font yet.
  std::memset(&g_DefaultFont, 0, sizeof(g_DefaultFont));
  g_DefaultFont.Size = 16;
  g_DefaultFont.Thickness = 6;
  g_DefaultFont.FontType = 0;
  g_DefaultFont.CharSet = 1;
  g_DefaultFont.EdgeSize = 1;
  g_DefaultFont.Handle = -1;
}

void ClearFontTable() {
  // Forgets every slot and restarts ids at 0; the records themselves are not freed here.
  for (FontData*& f : g_fonts) f = nullptr;
  g_nextFontId = 0;
}

GraphData* FontScreenGraph(FontData* f) {
  // Makes the font screen again when it was deleted (e.g. by a screen-mode change) or never made.
  if (GraphData* g = GetGraphData(f->FontScreen)) return g;
  if (MakeFontScreen(f) < 0) return nullptr;
  return GetGraphData(f->FontScreen);
}

int CheckMultiByteChar(const char* p, int charSet) {
  if (p == nullptr) return 0;
  const unsigned c = static_cast<unsigned char>(*p);
  // In character set 2 any byte with the high bit set starts a two-byte character.
  if (charSet == 2) return (c & 0x80) != 0 ? 1 : 0;
  // Elsewhere lead bytes are 0x81..0x9F and 0xE0..0xFC; e.g. 0x82 leads, 0xA0 does not.
  return ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 1 : 0;
}

FontData* GetFontData(int handle) {
  // Negative handles and handles whose type bits differ are rejected.
  if (handle < 0 || (handle & 0x78000000) != kFontHandleType) return nullptr;
  const int slot = handle & 0xFFFF;
  if (slot >= kMaxFonts || g_fonts[slot] == nullptr) return nullptr;
  // The id bits must match the record's, so a stale handle to a reused slot is refused.
  if (((g_fonts[slot]->Id & 0x7FF) << 16) != static_cast<std::uint32_t>(handle & 0x07FF0000)) return nullptr;
  return g_fonts[slot];
}

int CheckFontHandleValid(int handle) { return GetFontData(handle) != nullptr ? 1 : 0; }

int GetFontSizeToHandle(int handle) {
  const FontData* f = GetFontData(handle);
  return f == nullptr ? -1 : f->Size;
}

int GetFontStateToHandle(char* faceName, int* size, int* thickness, int handle) {
  const FontData* f = GetFontData(handle);
  if (f == nullptr) return -1;
  // Copies the whole face name field, so faceName must hold kFontFaceNameSize bytes.
  if (faceName != nullptr) std::memcpy(faceName, f->FaceName, kFontFaceNameSize);
  if (size != nullptr) *size = f->Size;
  if (thickness != nullptr) *thickness = f->Thickness;
  return 0;
}

int SetFontLostFlag(int handle, std::int32_t* flag) {
  FontData* f = GetFontData(handle);
  if (f == nullptr) return -1;
  f->LostFlag = flag;
  // The flag reads 0 while the font lives; DeleteFontToHandle sets it to 1.
  if (flag != nullptr) *flag = 0;
  return 0;
}

int SetFontSpaceToHandle(int spacing, int handle) {
  FontData* f = GetFontData(handle);
  if (f == nullptr) return -1;
  f->Spacing = spacing;
  return 0;
}

int GetDefaultFontHandle() { return g_DefaultFont.Handle; }

int CountLiveFonts() {
  int n = 0;
  for (const FontData* f : g_fonts) n += f != nullptr ? 1 : 0;
  return n;
}

int DeleteFontToHandle(int handle) {
  FontData* f = GetFontData(handle);
  if (f == nullptr) return -1;
  // The slot is the handle's low 16 bits, already checked by GetFontData.
  const int slot = handle & 0xFFFF;
  platform::DeleteGdiFont(f->Gdi);
  if (f->Cache != nullptr) MemFree(f->Cache);
  DeleteCacheGraph(f);
  if (f->Staging != nullptr) MemFree(f->Staging);
  if (f->FontScreen != -1 && GetGraphData(f->FontScreen) != nullptr) DeleteGraphicBody(f->FontScreen, 0);
  // Tells the owner of the lost flag that this handle no longer works.
  if (f->LostFlag != nullptr) *f->LostFlag = 1;
  MemFree(f);
  g_fonts[slot] = nullptr;
  return 0;
}

int CreateFontToHandle(const char* face, int size, int thickness, int fontType, int charSet, int edgeSize, int italic,
                       int slot, int id) {
  // Fonts are made only once the DirectDraw object exists.
  if (GetDirectDrawObject() == nullptr) return -1;
  // -1 selects each default, the same values ResetDefaultFontSettings uses.
  if (size == -1) size = 16;
  if (thickness == -1) thickness = 6;
  if (fontType == -1) fontType = 0;
  if (edgeSize == -1) edgeSize = 1;
  if (charSet == -1) charSet = 1;
  // An edge size above 1 turns on the edge type even when not asked for.
  if (edgeSize > 1) fontType |= kFontTypeEdge;
  // Edge sizes have patterns for 1..4 only; others are clamped into that range.
  edgeSize = edgeSize < 1 ? 1 : (edgeSize > 4 ? 4 : edgeSize);
  // Only the two type bits remain, so types are 0..3.
  fontType &= 3;
  if (charSet < 0 || charSet > 2) charSet = 1;
  // An explicit slot must be free; RecreateAllFonts uses this to put a font back in its own slot.
  if (slot != -1) {
    if (slot < 0 || slot >= kMaxFonts || g_fonts[slot] != nullptr) return -1;
  } else {
    for (int i = 0; i < kMaxFonts && slot == -1; ++i) {
      if (g_fonts[i] == nullptr) slot = i;
    }
    if (slot == -1) return LogPrintf("作成できるフォントハンドル数 %d の限界を超えました", kMaxFonts);
  }
  if (size < -kMaxFontSize || size > kMaxFontSize) return WriteLog("フォントの作成に失敗しました\n");
  // Zeroed by the allocation rather than a pass over the record (its code table alone is a megabyte).
  auto* f = static_cast<FontData*>(MemAllocZeroed(static_cast<int>(sizeof(FontData)), __FILE__, __LINE__));
  if (f == nullptr) return WriteLog("フォント管理用メモリ領域の確保に失敗しました\n");
  // The handles are set to -1 because zeroed memory would read as graphic handle 0.
  f->FontScreen = -1;
  f->CacheGraph = f->CacheEdgeGraph = -1;
  // 8-bit screens get no anti-aliasing.
  if (GetScreenBits() == 8) fontType &= ~kFontTypeAntialias;
  f->EdgeSize = edgeSize;
  f->FontType = fontType;
  f->Size = size;
  f->Thickness = thickness;
  f->Italic = italic != 0 ? 1 : 0;
  if (id == -1) {
    f->Id = g_nextFontId;
    g_nextFontId = g_nextFontId + 1 >= 2048 ? 0 : g_nextFontId + 1;
  } else {
    // An explicit id keeps only the 11 bits a handle holds.
    f->Id = static_cast<std::uint32_t>(id) & 0x7FF;
  }
  if (face != nullptr) {
    // Longer names are cut to fit, always zero-terminated.
    std::strncpy(f->FaceName, face, kFontFaceNameSize - 1);
    f->FaceName[kFontFaceNameSize - 1] = '\0';
  }
  // The record enters the table before GDI work so fail can free everything through
  // DeleteFontToHandle by handle.
  g_fonts[slot] = f;
  const int handle = HandleOf(f, slot);
  auto fail = [&](const char* line) {
    DeleteFontToHandle(handle);
    return WriteLog(line);
  };
  // The weight is the thickness in hundreds, within the 0..1000 that font weights take.
  const int weight = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(thickness) * 100, 0, 1000));
  if (f->FaceName[0] != '\0') {
    // The requested character set is tried first, then two fixed fallbacks.
    f->Gdi = platform::CreateGdiFont(size, weight, f->Italic, kGdiCharSets[charSet], f->FaceName);
    if (f->Gdi == nullptr) f->Gdi = platform::CreateGdiFont(size, weight, f->Italic, 1, f->FaceName);
    if (f->Gdi == nullptr) f->Gdi = platform::CreateGdiFont(size, weight, f->Italic, 128, f->FaceName);
    if (f->Gdi == nullptr) return fail("指定のフォントの作成に失敗しました\n");
  } else {
    f->Gdi = platform::CreateGdiFont(size, weight, f->Italic, kGdiCharSets[charSet], "");
    // The fallback for the default face also drops italic.
    if (f->Gdi == nullptr) f->Gdi = platform::CreateGdiFont(size, weight, 0, 1, "");
    if (f->Gdi == nullptr) return fail("フォントの作成に失敗しました\n");
  }
  platform::GdiTextMetrics tm{};
  if (platform::GetGdiTextMetrics(f->Gdi, &tm) < 0) return fail("ＤＣの取得に失敗しました\n");
  // Edge types widen the cell by the edge on both sides.
  const int edgeExtra = (fontType & kFontTypeEdge) != 0 ? 2 * edgeSize : 0;
  // Cells are at least 8 pixels wide, multiples of 8; e.g. maxCharWidth 16 plus edge 2 gives 20,
  // rounded to 24.
  f->CellWidth = RoundUp(tm.maxCharWidth + edgeExtra, 8);
  f->CellHeight = RoundUp(tm.height + edgeExtra, 2);
  if (f->CellWidth < 8) f->CellWidth = 8;
  const int cw = f->CellWidth;
  // Texture cache: 512 x 512 to start with, the smaller side doubled until ten cells fit. A cache larger than the
  // device's textures stays in memory.
  if (CanUseTextureGlyphCache() == 1 && TextureFormatsFitTheCache()) {
    int w = 512, h = 512;
    auto cells = [&] { return (h / cw) * (w / cw); };
    // With cw = 200: 512 x 512 holds 2 x 2 = 4 cells. Equal sides double the width to 1024, giving
    // 2 x 5 = 10 cells, and the loop ends.
    while (cells() < 10) {
      if (w > h) {
        h *= 2;
      } else {
        w *= 2;
      }
    }
    const bool edged = (fontType & kFontTypeEdge) != 0;
    // The edge half doubles the width that must fit the device's texture limit.
    if ((edged ? 2 * w : w) <= g_D3D.maxTextureLength && h <= g_D3D.maxTextureLength) {
      f->TextureCache = 1;
      f->Capacity = static_cast<std::uint32_t>(cells() > kMaxGlyphCapacity ? kMaxGlyphCapacity : cells());
      f->CacheWidth = w;
      f->CacheHeight = h;
      // Rows of cells per column; cells run down a column before moving right.
      f->CellsPerColumn = h / cw;
      // A failed cache graphic falls back to the memory cache below.
      if (MakeCacheGraph(f, true) < 0) {
        WriteLog("テクスチャ文字キャッシュの作成に失敗しました\n");
        f->TextureCache = 0;
      }
    }
  }
  if (f->TextureCache == 1) {
    const bool gray = (fontType & kFontTypeAntialias) != 0;
    // Anti-aliased types stage in 4:4:4:4, others in 1:5:5:5, the formats
    // TextureFormatsFitTheCache checked.
    f->StagingFormat = GetTextureColorData(gray ? 1 : 0, gray ? 0 : 1, 0, 0);
    f->StagingWidth = (fontType & kFontTypeEdge) != 0 ? 2 * cw : cw;
    f->StagingHeight = (fontType & kFontTypeEdge) != 0 ? cw + 2 * edgeSize : cw;
    // Two bytes per staging pixel, matching the 16-bit formats.
    f->StagingPitch = f->StagingWidth * 2;
    const int bytes = f->StagingPitch * f->StagingHeight;
    f->Staging = static_cast<std::uint8_t*>(MemAlloc(bytes, __FILE__, __LINE__));
    if (f->Staging == nullptr) return fail("文字キャッシュ処理用メモリの確保に失敗しました\n");
    std::memset(f->Staging, 0, static_cast<std::size_t>(bytes));
    // The texture path returns here with no memory cache and no font screen.
    f->CharSet = charSet;
    f->LostFlag = nullptr;
    return handle;
  }
  // Memory cache: one column of square cells.
  f->CacheBits = fontType == 0 ? 1 : 8;
  // About 0x50000 bytes of cells at one byte per pixel: cw = 16 gives 1280 cells before the cap,
  // and at least 20 cells are kept.
  int capacity = 0x50000 / (f->CellWidth * f->CellWidth);
  capacity = capacity < 20 ? 20 : (capacity > kMaxGlyphCapacity ? kMaxGlyphCapacity : capacity);
  f->Capacity = static_cast<std::uint32_t>(capacity);
  f->CacheWidth = f->CellWidth;
  f->CacheHeight = capacity * f->CellWidth;
  // Bytes per cache row, e.g. 2 for a 16-pixel type-0 cell.
  f->CachePitch = (f->CellWidth * f->CacheBits + 7) / 8;
  // One column holds every cell, so CellsPerColumn equals Capacity.
  f->CellsPerColumn = f->CacheHeight / f->CellWidth;
  const std::int64_t bytes = static_cast<std::int64_t>(f->CachePitch) * f->CacheHeight;
  f->Cache = static_cast<std::uint8_t*>(MemAllocZeroed(static_cast<int>(bytes), __FILE__, __LINE__));
  if (f->Cache == nullptr) {
    DeleteFontToHandle(handle);
    return WriteLog("フォントのキャッシュ用メモリの確保に失敗しました in CreateFontToHandle");
  }
  if (MakeFontScreen(f) < 0) return fail("フォント用描画スクリーンの作成に失敗しました\n");
  // The code table came zeroed from the allocation, so only the glyph entries are set up.
  ResetGlyphCache(f, true);
  f->CharSet = charSet;
  f->LostFlag = nullptr;
  return handle;
}

GlyphEntry* RasterizeGlyphs(FontData* f, int count, const std::uint16_t* codes) {
  GlyphEntry* last = nullptr;
  if (f == nullptr || codes == nullptr) return nullptr;
  const bool gray = (f->FontType & kFontTypeAntialias) != 0;
  const bool edged = (f->FontType & kFontTypeEdge) != 0;
  const int s = edged ? f->EdgeSize : 0;
  platform::GdiTextMetrics tm{};
  // The ascent and maxCharWidth read below come from these metrics.
  platform::GetGdiTextMetrics(f->Gdi, &tm);
  std::vector<std::uint8_t> bits;
  std::vector<std::uint8_t> levels;  // glyph levels 0..16 over the cell
  const int cw = f->CellWidth;
  for (int n = 0; n < count; ++n) {
    const std::uint16_t code = codes[n];
    // The entry at the cursor is evicted, whatever it holds; its old code is unlinked so that code
    // is rasterised again when next met.
    GlyphEntry* e = &f->Glyphs[f->ReuseCursor];
    if (e->InUse != 0 && e->Slot != nullptr) {
      e->Slot->Present = 0;
      e->Slot->Entry = nullptr;
    }
    FontCodeSlot* slot = &f->Codes[code];
    slot->Present = 1;
    slot->Entry = e;
    e->Slot = slot;
    e->InUse = 1;
    if (f->TextureCache != 0) {
      // The whole staging image, or the cell's rows, is cleared so nothing of the evicted
      // character remains.
      std::memset(f->Staging, 0, static_cast<std::size_t>(f->StagingPitch) * f->StagingHeight);
    } else {
      for (int row = 0; row < cw; ++row) std::memset(CellRow(f, e, row), 0, static_cast<std::size_t>(f->CachePitch));
    }
    e->X = e->Y = 0;
    e->Width = e->Height = 0;
    // GDI takes the first byte high: code 0xA082 is passed as 0x82A0.
    const unsigned gdiCode = code > 0xFF ? static_cast<unsigned>((code & 0xFF) << 8 | (code >> 8)) : code;
    platform::GdiGlyphMetrics gm{};
    const int format = gray ? platform::kGgoGray4Bitmap : platform::kGgoBitmap;
    // The first call, with no buffer, returns the bitmap size; spaces skip it.
    long size = IsSpace(code) ? 0 : platform::GetGdiGlyphOutline(f->Gdi, gdiCode, format, &gm, 0, nullptr);
    if (IsSpace(code)) {
      // Spaces still query metrics for their advance, but their black box is zeroed so no bitmap
      // is copied.
      platform::GetGdiGlyphOutline(f->Gdi, gdiCode, format, &gm, 0, nullptr);
      gm.blackBoxX = gm.blackBoxY = 0;
    } else if (size > 0) {
      bits.assign(static_cast<std::size_t>(size), 0);
      // The second call fills a buffer of the size the first one gave.
      size = platform::GetGdiGlyphOutline(f->Gdi, gdiCode, format, &gm, bits.size(), bits.data());
    }
    if (size < 0) {
      // A character the font cannot give is drawn as an empty box of half (single byte) or full width.
      if (!g_glyphFailureLogged) WriteLog("GetGlyphOutline 関数が失敗しました\n");
      g_glyphFailureLogged = true;
      // The advance is maxCharWidth for two-byte codes and half of it, rounded up, for single
      // bytes; e.g. 15 gives 8.
      gm = platform::GdiGlyphMetrics{0, 0, 0, 0, code > 0xFF ? tm.maxCharWidth : (tm.maxCharWidth + 1) / 2};
      size = 0;
    }
    // The glyph is clipped to its square cell (less the edge margins).
    const int gw = gm.blackBoxX < cw - 2 * s ? gm.blackBoxX : cw - 2 * s;
    const int gh = gm.blackBoxY < cw - 2 * s ? gm.blackBoxY : cw - 2 * s;
    e->X = static_cast<std::int16_t>(gm.originX);
    // Y is the glyph top's distance below the cell top, from the ascent and the glyph origin.
    e->Y = static_cast<std::int16_t>(tm.ascent - gm.originY);
    e->Advance = static_cast<std::int16_t>(gm.cellIncX);
    if (size > 0 && gw > 0 && gh > 0) {
      e->Width = static_cast<std::uint16_t>(gw);
      e->Height = static_cast<std::uint16_t>(gh);
      levels.assign(static_cast<std::size_t>(cw * cw), 0);
      // Gray rows are bytes padded to 4, one-bit rows are padded to 32 bits: a 10-pixel-wide glyph
      // has pitch 12 in gray and 4 in one-bit.
      const std::size_t pitch = gray ? static_cast<std::size_t>((gm.blackBoxX + 3) & ~3)
                                     : static_cast<std::size_t>((gm.blackBoxX + 31) / 32) * 4;
      for (int y = 0; y < gh; ++y) {
        for (int x = 0; x < gw; ++x) {
          const std::uint8_t* src = bits.data() + static_cast<std::size_t>(y) * pitch;
          // One-bit pixels become level 16 or 0, so both formats share the 0..16 scale.
          const int level = gray ? src[x] : (((src[x >> 3] >> (7 - (x & 7))) & 1) != 0 ? 16 : 0);
          // The glyph is placed s pixels in, leaving room for the edge on the top and left.
          levels[static_cast<std::size_t>((y + s) * cw + x + s)] = static_cast<std::uint8_t>(level);
        }
      }
      const char* pattern = edged ? kEdgePatterns[s - 1] : nullptr;
      const int side = 2 * s + 1;
      for (int y = 0; y < cw; ++y) {
        std::uint8_t* row = f->TextureCache != 0 ? nullptr : CellRow(f, e, y);
        auto* staging = reinterpret_cast<std::uint16_t*>(f->Staging + static_cast<std::ptrdiff_t>(y) * f->StagingPitch);
        for (int x = 0; x < cw; ++x) {
          const int level = levels[static_cast<std::size_t>(y * cw + x)];
          int edge = 0;      // type 1: any glyph neighbour; type 3: highest neighbouring level - 1
          int coverage = 0;  // texture edge: the union of the neighbours' coverage, 0..16
          if (pattern != nullptr) {
            for (int dy = -s; dy <= s; ++dy) {
              for (int dx = -s; dx <= s; ++dx) {
                // Each neighbour the pattern marks may add to the edge; those outside the cell are
                // skipped.
                const int nx = x - dx, ny = y - dy;
                if (nx < 0 || ny < 0 || nx >= cw || ny >= cw || pattern[(dy + s) * side + dx + s] != '1') continue;
                const int nl = levels[static_cast<std::size_t>(ny * cw + nx)];
                if (nl > edge) edge = nl;  // the highest neighbouring level
                // Coverage joins as a union in 16ths: coverage 8 and a neighbour at 8 give (256 -
                // 64) / 16 = 12; a neighbour at 0 leaves it unchanged; one at 16 makes it 16.
                coverage = (256 - (16 - coverage) * (16 - nl)) / 16;
              }
            }
          }
          if (row == nullptr) {
            staging[x] = TexturePixel(gray, level);
            // Edge coverage goes to the staging square beside the glyph, read later as the edge
            // cell.
            if (pattern != nullptr) staging[cw + x] = TexturePixel(gray, coverage);
            continue;
          }
          switch (f->FontType) {
            case 0:
              // Bits are set most significant first, as CellValue reads them.
              if (level != 0) row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
              break;
            // The glyph wins over the edge; any nonzero neighbour makes an edge pixel.
            case 1: row[x] = level != 0 ? 1 : (edge != 0 ? 2 : 0); break;
            // Level 16 is stored as 15 and level 1 as 0, fitting four bits.
            case 2: row[x] = static_cast<std::uint8_t>(level > 0 ? level - 1 : 0); break;
            default:
              row[x] = static_cast<std::uint8_t>((level > 0 ? level - 1 : 0) | ((edge > 0 ? edge - 1 : 0) << 4));
              break;
          }
        }
      }
    }
    // Every character but the spaces has its cell written, an empty one too: it must not show what an evicted
    // character left there.
    if (f->TextureCache != 0 && !IsSpace(code)) WriteCellToCacheGraph(f, e);
    if (edged) {
      // Edge types grow advance and box by the edge on both sides, so the box covers the margins
      // the edge occupies.
      e->Advance = static_cast<std::int16_t>(e->Advance + 2 * s);
      e->Width = static_cast<std::uint16_t>(e->Width + 2 * s);
      e->Height = static_cast<std::uint16_t>(e->Height + 2 * s);
    }
    last = e;
    // The cursor wraps after the last entry, making eviction round-robin.
    f->ReuseCursor = f->ReuseCursor + 1 >= f->Capacity ? 0 : f->ReuseCursor + 1;
  }
  // The entry of the last code rasterised, or null when count is 0 or less.
  return last;
}

int GlyphCacheDrawString(int mode, int x, int y, int scaleFlag, double scaleX, double scaleY, const char* text,
                         std::uint32_t colour, MEMIMG* dest, const RECT* clip, int transparent, int fontHandle,
                         std::uint32_t edgeColour, int length, int vertical, int* sizeOut) {
  if (GetDirectDrawObject() == nullptr) return -1;
  FontData* f = GetFontData(fontHandle);
  if (f == nullptr) return -1;
  // Scaling applies only with a texture cache and, in mode 1, only when scaleFlag is set;
  // otherwise advances are measured at scale 1.
  if ((mode == 1 && scaleFlag == 0) || f->TextureCache == 0) {
    scaleX = scaleY = 1.0;
    scaleFlag = 0;
  }
  const double scale = vertical != 0 ? scaleY : scaleX;
  DrawColours c{};
  ScaleByBrightness(colour, &c.r, &c.g, &c.b);
  ScaleByBrightness(edgeColour, &c.er, &c.eg, &c.eb);
  c.colour = static_cast<std::uint32_t>(MakeColorValueBody(c.r, c.g, c.b));
  c.edge = static_cast<std::uint32_t>(MakeColorValueBody(c.er, c.eg, c.eb));
  double position = 0.0;
  // A null or empty string draws nothing and measures 0.
  if (text != nullptr && text[0] != '\0') {
    // The cache graphic is checked before rasterising, since rebuilding it empties the glyph
    // cache.
    if (!EnsureCacheGraph(f)) return -1;
    PrepareString(f, text, length);
    if (mode == 1 && f->TextureCache != 0) {
      // The components already include the brightness, and DrawFromTextureCache sets them as the
      // brightness itself, so it is applied once.
      const std::uint32_t colourRgb = static_cast<std::uint32_t>((c.r << 16) | (c.g << 8) | c.b);
      const std::uint32_t edgeRgb = static_cast<std::uint32_t>((c.er << 16) | (c.eg << 8) | c.eb);
      return DrawFromTextureCache(f, x, y, scaleFlag, scaleX, scaleY, text, length, vertical, colourRgb, edgeRgb,
                                  sizeOut);
    }
    // Without mode 1, an image and a clip, the loop only measures (and rasterises).
    const bool canDraw = mode == 1 && dest != nullptr && dest->Image != nullptr && clip != nullptr;
    RECT area{};
    if (canDraw) {
      // The clip is cut to the image so DrawGlyph never writes outside it.
      const RECT bounds{0, 0, dest->Width, dest->Height};
      area = *clip;
      ClipRect(&area, &bounds);
    }
    WalkString(text, length, f->CharSet, [&](std::uint16_t code, int) {
      if (f->Codes[code].Present == 0) RasterizeGlyphs(f, 1, &code);
      const GlyphEntry* e = f->Codes[code].Entry;
      if (canDraw && !IsSpace(code) && e->Width != 0 && e->Height != 0) {
        const int pos = static_cast<int>(position);
        if (vertical != 0) {
          // Vertical glyphs take the same place DrawCell gives them: rows leftwards from
          // CellHeight - Y, columns down from the pen.
          const int right = x + f->CellHeight - e->Y;
          DrawGlyph(f, e, right - e->Height, y + pos + e->X, 1, dest, area, transparent, c);
        } else {
          DrawGlyph(f, e, x + pos + e->X, y + e->Y, 0, dest, area, transparent, c);
        }
      }
      position += (e->Advance + f->Spacing) * scale;
    });
  }
  return StringSize(f, position, vertical, sizeOut);
}

int RefreshDefaultFont() {
  DefaultFontSettings& d = g_DefaultFont;
  const FontData* f = GetFontData(d.Handle);
  // A live default font whose settings all match is kept, with its cache.
  if (f != nullptr && std::strcmp(f->FaceName, d.FaceName) == 0 && f->FontType == d.FontType && f->Size == d.Size &&
      f->Thickness == d.Thickness && f->CharSet == d.CharSet && f->EdgeSize == d.EdgeSize && f->Italic == d.Italic) {
    return 0;
  }
  if (f != nullptr) DeleteFontToHandle(d.Handle);
  // Non-edge types pass edge size -1, which becomes 1.
  d.Handle = CreateFontToHandle(d.FaceName, d.Size, d.Thickness, d.FontType, d.CharSet,
                                (d.FontType & kFontTypeEdge) != 0 ? d.EdgeSize : -1, d.Italic, -1, -1);
  if (d.Handle == -1) return -1;
  // Spacing lives in the font record, so a new font gets it again from the settings.
  SetFontSpaceToHandle(d.Spacing, d.Handle);
  return 0;
}

int ChangeDefaultFontSizeBody(int size) {
  // -1 restores 16; the result is 0 whatever RefreshDefaultFont returns.
  g_DefaultFont.Size = size == -1 ? 16 : size;
  RefreshDefaultFont();
  return 0;
}

int ChangeDefaultFontThicknessBody(int thickness) {
  // -1 restores 6; the result is 0 whatever RefreshDefaultFont returns.
  g_DefaultFont.Thickness = thickness == -1 ? 6 : thickness;
  RefreshDefaultFont();
  return 0;
}

int SetFontSizeAndThickness(int size, int thickness) {
  if (GetDirectDrawObject() == nullptr) return -1;
  g_DefaultFont.Size = size == -1 ? 16 : size;
  // Both settings change before the one refresh, so the font is made only once.
  g_DefaultFont.Thickness = thickness == -1 ? 6 : thickness;
  RefreshDefaultFont();
  return 0;
}

int InitFontToHandle() {
  if (GetDirectDrawObject() == nullptr) return -1;
  WriteLog("フォントの初期化を行います\n");
  IncreaseLogIndent();
  char face[kFontFaceNameSize] = {};
  // Without a live default font an empty face (the default face) and the -1 defaults are used.
  int size = 16, thickness = 6, type = -1, charSet = -1, edge = -1, italic = -1;
  if (const FontData* d = GetFontData(g_DefaultFont.Handle)) {
    std::memcpy(face, d->FaceName, sizeof(face));
    size = d->Size;
    thickness = d->Thickness;
    type = d->FontType;
    charSet = d->CharSet;
    edge = d->EdgeSize;
    italic = d->Italic;
  }
  for (int i = 0; i < kMaxFonts; ++i) {
    // Every font is deleted, the default included; all existing handles become invalid.
    if (g_fonts[i] != nullptr) DeleteFontToHandle(HandleOf(g_fonts[i], i));
  }
  // The default font gets a new slot and id, so its handle changes.
  g_DefaultFont.Handle = CreateFontToHandle(face, size, thickness, type, charSet, edge, italic, -1, -1);
  DecreaseLogIndent();
  WriteLog("フォントの初期化は正常に終了しました\n");
  return 0;
}

int RecreateAllFonts() {
  for (int i = 0; i < kMaxFonts; ++i) {
    const FontData* f = g_fonts[i];
    if (f == nullptr) continue;
    char face[kFontFaceNameSize];
    std::memcpy(face, f->FaceName, sizeof(face));
    const int size = f->Size, thickness = f->Thickness, type = f->FontType, charSet = f->CharSet, edge = f->EdgeSize,
              italic = f->Italic, spacing = f->Spacing, id = static_cast<int>(f->Id);
    std::int32_t* lost = f->LostFlag;
    DeleteFontToHandle(HandleOf(f, i));
    // The same slot and id give the same handle, so handles held elsewhere keep working; a failure
    // leaves the slot empty.
    const int handle = CreateFontToHandle(face, size, thickness, type, charSet, edge, italic, i, id);
    if (handle == -1) continue;
    SetFontSpaceToHandle(spacing, handle);
    // Deletion set the owner's lost flag to 1; attaching it to the new font sets it back to 0.
    if (lost != nullptr) SetFontLostFlag(handle, lost);
  }
  return 0;
}

#include "engine/graphics/surface2d.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/log.h"
#include "engine/core/mem_alloc.h"
#include "engine/core/window/window.h"
#include "engine/graphics/convert_transfer.h"
#include "engine/graphics/color_data.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/dib_section.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/image/graph_image.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/graphics/screen_palette.h"
#include "engine/graphics/surface_data.h"
#include "engine/softrender/draw_memimg.h"
#include "engine/softrender/draw_repeat.h"
#include "engine/softrender/graphics_glue.h"
#include "engine/softrender/line.h"

Surface2DTable g_Surface2DTable{};

namespace {

// The display surface a 2D tile's storage holds, or null for a memory image.
platform::dd::Surface* PlaneOfTile(const SurfaceData* data) {
  return data != nullptr && data->Flags.Texture == 0 ? static_cast<platform::dd::Surface*>(data->Surface) : nullptr;
}

bool SoftwareScreen() { return IsSoftwareScreenModel() == 1; }

MEMIMG* SoftwareDestination() { return g_GraphDrawState.MaskActive != 0 ? GetMaskMemImg() : DrawScreenMemImg; }

// Whether every pixel of the image is opaque: no pixel equals the transparent colour (colour-key images), or every
// alpha is 255 (alpha images). The same test per pixel as the run table's; one pass that writes nothing, 16 bytes
// at a time. Palette images are not tested (false).
bool MemImgAllOpaque(const MEMIMG* image) {
  const int bpp = MemImgBytesPerPixel(image);
  if (bpp != 2 && bpp != 4) return false;
  const bool alpha = image->UseAlpha == 1;
  // A pixel is opaque when (pixel AND mask) differs from key (colour key), or equals mask (alpha 255). Alpha kind 0
  // keeps its alpha in the third byte, kind 1 in the fourth.
  const std::uint32_t mask =
      !alpha ? (bpp == 2 ? 0xFFFFu : 0xFFFFFFFFu) : (image->Format == kFormat16 ? 0xFF0000u : 0xFF000000u);
  const std::uint32_t key = !alpha ? (image->TransColor & mask) : mask;
  auto opaque = [&](std::uint32_t v) { return alpha ? (v & mask) == mask : (v & mask) != key; };
  const int perBlock = 16 / bpp;
  for (int y = 0; y < image->Height; ++y) {
    const std::uint8_t* row = image->Image + static_cast<std::int64_t>(y) * image->Pitch;
    int x = 0;
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(static_cast<int>(bpp == 2 ? mask | mask << 16 : mask));
    const __m128i k = _mm_set1_epi32(static_cast<int>(bpp == 2 ? key | key << 16 : key));
    __m128i hits = _mm_setzero_si128();  // lanes that equal the key (colour key) or differ from it (alpha)
    for (; x + perBlock <= image->Width; x += perBlock) {
      const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x * bpp)), m);
      const __m128i eq = bpp == 2 ? _mm_cmpeq_epi16(v, k) : _mm_cmpeq_epi32(v, k);
      hits = _mm_or_si128(hits, alpha ? _mm_andnot_si128(eq, _mm_set1_epi32(-1)) : eq);
    }
    if (_mm_movemask_epi8(hits) != 0) return false;
#endif
    for (; x < image->Width; ++x) {
      std::uint32_t v = 0;
      std::memcpy(&v, row + x * bpp, static_cast<std::size_t>(bpp));
      if (!opaque(v)) return false;
    }
  }
  return true;
}

// Whether the run table holds the table of an image whose every pixel is opaque: each row solid runs of 64 and the
// remainder, then the row end.
bool RunTableAllOpaque(const MEMIMG* image) {
  const int w = image->Width;
  std::vector<std::uint8_t> row;
  for (int x = 0; x < w; x += kRunMaxLength)
    row.push_back(static_cast<std::uint8_t>((kRunSolid << 6) | (std::min(kRunMaxLength, w - x) - 1)));
  row.push_back(kRunRowEnd);
  const std::uint8_t* table = image->RunTable;
  for (int y = 0; y < image->Height; ++y, table += row.size())
    if (std::memcmp(table, row.data(), row.size()) != 0) return false;
  return true;
}

// Writes a rectangle of the image (and alpha image) into a memory image at (dx, dy). A movie frame leaves the run
// table for the first draw that reads it (RunTableForDraw).
int TransferImageToMemImgRect(const GraphImage* image, const GraphImage* alpha, MEMIMG* dest, int x, int y, int width,
                              int height, int dx, int dy, bool movieFrame = false) {
  const ImageRect src{x, y, x + width, y + height};
  const int r = ConvertTransferRect(dest->Image, dest->Pitch, dest->ColorInfo, image->pixels, image->pitch,
                                    &image->colorData, alpha != nullptr ? alpha->pixels : nullptr,
                                    alpha != nullptr ? alpha->pitch : 0, alpha != nullptr ? &alpha->colorData : nullptr,
                                    dx, dy, &src, 0, 0, dest->TransColor, GetTransferOptionWord(), 0, 0, 0);
  if (r < 0) return -1;
  if (dest->UsePalette != 0 && image->colorData.bitsPerPixel == 8) {
    // The palette of the image becomes the image's tables in its own kind.
    for (int i = 0; i < 256; ++i) {
      const std::uint8_t* e = image->colorData.palette[i];
      if (dest->Format == 0) {
        const std::uint16_t v = static_cast<std::uint16_t>(((e[2] >> 3) << 11) | ((e[1] >> 2) << 5) | (e[0] >> 3));
        std::memcpy(dest->PaletteTable1 + i * 2, &v, 2);
      } else {
        std::memcpy(dest->PaletteTable1 + i * 4, e, 4);
      }
    }
    std::memcpy(dest->PaletteTable2, dest->PaletteTable1, sizeof(dest->PaletteTable1));
    dest->PaletteCount = r + 1;
  }
  dest->PremulValid = 0;
  dest->RunsValid = 0;
  const bool whole = dx == 0 && dy == 0 && width == dest->Width && height == dest->Height;
  if (dest->RunTable != nullptr && !movieFrame) BuildMemImgRunTable(dest);
  // An alpha image written whole keeps its premultiplied plane in step with its pixels.
  if (whole) BuildMemImgPremulPlane(dest);
  return 0;
}

// A movie graphic's image before a transparent draw: its run table is made current for the frame it holds. The
// table is kept when it is the all-opaque table and the frame is all opaque too (a movie without transparent
// content keeps one table for its whole run); it is built again when the frame's pixels change kind. Each frame
// costs at most one table, and none while it is only drawn without transparency.
void RunTableForDraw(const Surface2D* tile, MEMIMG* image, int transparent) {
  if (transparent != 1 || image->RunTable == nullptr || image->RunsValid == 1 || image->Image == nullptr) return;
  const GraphData* owner = GetGraphData(tile->Owner);
  if (owner == nullptr || owner->Movie == -1) return;
  if (image->UsePalette == 0 && RunTableAllOpaque(image) && MemImgAllOpaque(image)) {
    image->RunsValid = 1;
  } else {
    BuildMemImgRunTable(image);
  }
}

}  // namespace

Surface2D* GetSurface2D(int handle) { return g_Surface2DTable.Get(handle); }

void ClearSurface2DTable() { g_Surface2DTable.Clear(); }

int AddSurface2D(int width, int height, int tileX, int tileY, int owner, const Surface2D* shared, int sourceX,
                 int sourceY, const GraphFlagBytes* flags) {
  if (GetDirectDrawObject() == nullptr) return WriteLog("VEdudivが初期化されていません\n");
  if (g_Surface2DTable.Full()) return WriteLog("２Ｄグラフィックの量が許容量を越えました\n");
  int dataHandle;
  if (shared != nullptr) {
    dataHandle = shared->SurfaceDataHandle;
    if (IncSurfaceDataUse(dataHandle) < 0) return -1;
  } else {
    dataHandle = AddSurfaceData(1, width, height, g_GraphDrawState.TransparentColor, flags);
    if (dataHandle < 0) return WriteLog("メモリの確保に失敗しました in AddSurface2D \n");
  }
  Surface2D* tile = nullptr;
  const int handle = g_Surface2DTable.Add(&tile);
  if (handle < 0) {
    if (DecSurfaceDataUse(dataHandle) == 0) DeleteSurfaceData(dataHandle);
    return WriteLog("メモリの確保に失敗しました in AddSurface2D \n");
  }
  tile->TileX = static_cast<std::uint16_t>(tileX);
  tile->TileY = static_cast<std::uint16_t>(tileY);
  tile->SourceX = static_cast<std::uint16_t>(sourceX);
  tile->SourceY = static_cast<std::uint16_t>(sourceY);
  tile->Width = static_cast<std::uint16_t>(width);
  tile->Height = static_cast<std::uint16_t>(height);
  tile->Owner = owner;
  tile->SurfaceDataHandle = dataHandle;
  return handle;
}

int SetSurface2DLostFlag(int handle, std::int32_t* flag) {
  Surface2D* tile = GetSurface2D(handle);
  if (tile == nullptr) return -1;
  tile->LostFlag = flag;
  if (flag != nullptr) *flag = 0;
  return 0;
}

int DeleteSurface2D(int handle) {
  Surface2D* tile = GetSurface2D(handle);
  if (tile == nullptr) return 0;
  if (DecSurfaceDataUse(tile->SurfaceDataHandle) == 0) DeleteSurfaceData(tile->SurfaceDataHandle);
  g_Surface2DTable.Release(handle & kHandleSlotMask);
  return 0;
}

int DeleteAllSurface2D() {
  if (GetDirectDrawObject() == nullptr) return -1;
  for (int i = 0; i < g_Surface2DTable.highMark; ++i) {
    if (g_Surface2DTable.slots[i] != nullptr) DeleteSurface2D(g_Surface2DTable.HandleOf(i));
  }
  return 0;
}

int TerminateSurface2D() { return DeleteAllSurface2D(); }

int RestoreAllSurface2D() {
  if (GetDirectDrawObject() == nullptr) return -1;
  int result = RestoreMainSurfaces();
  for (int i = 0; i < g_Surface2DTable.highMark; ++i) {
    if (g_Surface2DTable.slots[i] != nullptr)
      result |= RestoreSurfaceData(g_Surface2DTable.slots[i]->SurfaceDataHandle);
  }
  return result;
}

int CreateGraphSurface2D(GraphData* graph) {
  if (GetDirectDrawObject() == nullptr || graph == nullptr) return -1;
  const int tile = AddSurface2D(graph->Width, graph->Height, 0, 0, graph->Handle, nullptr, 0, 0, &graph->Flags);
  if (tile < 0) return -1;
  graph->Tiles[0] = tile;
  graph->TileCount = 1;
  return 0;
}

int DeriveGraphSurface2D(GraphData* graph, int x, int y, int width, int height, const GraphData* parent) {
  if (GetDirectDrawObject() == nullptr || graph == nullptr || parent == nullptr) return -1;
  const Surface2D* parentTile = GetSurface2D(parent->Tiles[0]);
  if (parentTile == nullptr) return -1;
  // The parent tile's own position inside its storage is added, so a graphic derived from a derived graphic shows
  // the pixels its record says it does.
  const int tile = AddSurface2D(width, height, 0, 0, graph->Handle, parentTile, parentTile->SourceX + x,
                                parentTile->SourceY + y, &graph->Flags);
  if (tile < 0) return -1;
  graph->Tiles[0] = tile;
  graph->TileCount = 1;
  return 0;
}

int DeleteGraphSurface2D(GraphData* graph) {
  if (GetDirectDrawObject() == nullptr || graph == nullptr) return -1;
  for (int i = 0; i < graph->TileCount; ++i) DeleteSurface2D(graph->Tiles[i]);
  graph->TileCount = 0;
  return 0;
}

int RestoreGraphSurface2D(const GraphData* graph) {
  if (GetDirectDrawObject() == nullptr || graph == nullptr) return -1;
  int result = 0;
  for (int i = 0; i < graph->TileCount; ++i) {
    const Surface2D* tile = GetSurface2D(graph->Tiles[i]);
    if (tile == nullptr) return -1;
    result |= RestoreSurfaceData(tile->SurfaceDataHandle);
  }
  return result;
}

int FillGraphSurface2D(const GraphData* graph, int r, int g, int b, int a) {
  if (GetDirectDrawObject() == nullptr || graph == nullptr) return -1;
  G_D3D_EndScene();
  G_D3D_FlushVertexBatch();
  for (int i = 0; i < graph->TileCount; ++i) {
    const Surface2D* tile = GetSurface2D(graph->Tiles[i]);
    if (tile == nullptr) return -1;
    FillSurfaceDataColor(tile->SurfaceDataHandle, r, g, b, a);
  }
  return 0;
}

int ReleaseAllSurface2DStorage() {
  if (GetDirectDrawObject() == nullptr) return -1;
  for (int i = 0; i < g_Surface2DTable.highMark; ++i) {
    if (g_Surface2DTable.slots[i] != nullptr) ReleaseSurfaceDataStorage(g_Surface2DTable.slots[i]->SurfaceDataHandle);
  }
  return 0;
}

int RecreateAllSurface2DStorage() {
  if (GetDirectDrawObject() == nullptr) return -1;
  for (int i = 0; i < g_Surface2DTable.highMark; ++i) {
    if (g_Surface2DTable.slots[i] == nullptr) continue;
    // A display surface made again takes its colour key again, as a new one does.
    const int data = g_Surface2DTable.slots[i]->SurfaceDataHandle;
    if (CreateSurfaceData(data) == 0) SetSurfaceDataColorKey(data);
  }
  return 0;
}

const MEMIMG* TileMemImg(const Surface2D* tile, MEMIMG* view) {
  SurfaceData* data = GetSurfaceData(tile->SurfaceDataHandle);
  if (data == nullptr || data->Image.Tag != kMemImgTag || data->Image.Image == nullptr) return nullptr;
  if (tile->SourceX == 0 && tile->SourceY == 0 && tile->Width == data->Width && tile->Height == data->Height) {
    return &data->Image;
  }
  std::memset(view, 0, sizeof(MEMIMG));
  DeriveMemImg(view, &data->Image, tile->SourceX, tile->SourceY, tile->Width, tile->Height);
  return view;
}

namespace {

// A palettised image takes the draw state's transparent colour, looked up among its palette colours, as its key
// index (index 0 when no colour matches).
void PickPaletteKey(SurfaceData* data) {
  if (data->Image.UsePalette == 0 || data->Flags.ExtraByte == 0) return;
  const ColorData* format = GetStandardColorData(data->Image.Format, 0, 0);
  const std::uint32_t c = g_GraphDrawState.TransparentColor;
  const std::uint32_t key = MakePixelValue(format, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255);
  std::uint32_t index = 0;
  for (std::uint32_t i = 0; i < 256; ++i) {
    bool match = false;
    if (data->Image.Format == 0) {
      std::uint16_t w16;
      std::memcpy(&w16, data->Image.PaletteTable1 + i * 2, 2);
      match = w16 == (key & 0xFFFF);
    } else {
      std::uint32_t w32;
      std::memcpy(&w32, data->Image.PaletteTable1 + i * 4, 4);
      match = (w32 & 0xFFFFFF) == (key & 0xFFFFFF);
    }
    if (match) {
      index = i;
      break;
    }
  }
  data->Image.TransColor = index;
  if (data->Image.RunTable != nullptr) BuildMemImgRunTable(&data->Image);
}

}  // namespace

namespace {
int TransferToSurface2D(const GraphImage* image, const GraphImage* alpha, const ImageRect* srcRect, int x, int y,
                        int tileHandle, bool movieFrame, bool fromBitmap = false);

// Pixels of any format into 8-bit palette memory as the nearest palette entries, as a GDI blit onto an 8-bit display
// surface maps them. `rect` is the source rectangle; the destination starts at `dest`.
void WriteAsPaletteIndices(std::uint8_t* dest, int destPitch, const std::uint8_t* src, int srcPitch,
                           const ColorData* srcFormat, const ImageRect& rect) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  ColorData rgb{};
  CreateColorData(&rgb, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  ConvertTransferRect(reinterpret_cast<std::uint8_t*>(row.data()), w * 4, &rgb, src, srcPitch, srcFormat, nullptr, 0,
                      nullptr, 0, 0, &rect, 0, 0, 0, 0, 0, 0, 0);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* d = dest + static_cast<std::ptrdiff_t>(y) * destPitch;
    for (int x = 0; x < w; ++x) d[x] = RgbToPaletteIndex(row[static_cast<std::size_t>(y) * w + x] & 0xFFFFFFu);
  }
}

// 8-bit screens: the image becomes a bitmap (24-bit bits and a bitmap made from them) that is copied into the tile
// surface over `destRect`, each colour mapped to the nearest palette entry. A source that is a bitmap already is
// copied as it is.
int TransferThroughBitmap(const GraphImage* image, const ImageRect& r, platform::dd::Surface* plane,
                          const platform::dd::Rect& destRect, bool fromBitmap) {
  if (fromBitmap) {
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    if (plane->Lock(&destRect, platform::dd::kLockWait | platform::dd::kLockWriteOnly, &pixels, &pitch) !=
        platform::dd::kOk)
      return -1;
    WriteAsPaletteIndices(pixels, pitch, static_cast<const std::uint8_t*>(image->pixels), image->pitch,
                          &image->colorData, r);
    plane->Unlock();
    return 0;
  }
  BitmapInfo256 info{};
  void* bits = nullptr;
  const int made = GraphImageToDib(image, &info, &bits, 0, 1);
  if (made < 0) return WriteLog("GraphImage を BMP に変換する処理が失敗しました");
  DibSection* bitmap = CreateDibSectionFromBits(&info, bits, 0, nullptr);
  if (made == 1) MemFree(bits);
  if (bitmap == nullptr) return WriteLog("ＢＭＰデータからＢＭＰハンドルを作成する処理が失敗しました");
  std::uint8_t* pixels = nullptr;
  int pitch = 0;
  int result = -1;
  if (plane->Lock(&destRect, platform::dd::kLockWait | platform::dd::kLockWriteOnly, &pixels, &pitch) ==
      platform::dd::kOk) {
    WriteAsPaletteIndices(pixels, pitch, bitmap->bits.data(), bitmap->pitch, &bitmap->format, r);
    plane->Unlock();
    result = 0;
  }
  DeleteDibSection(bitmap);
  return result;
}
}  // namespace

int TransferImageToSurface2D(const GraphImage* image, const GraphImage* alpha, const ImageRect* srcRect, int x, int y,
                             int tileHandle) {
  return TransferToSurface2D(image, alpha, srcRect, x, y, tileHandle, false);
}

int TransferImageToSurface2D(const ColorData* format, const DibSection* bitmap, const DibSection* alphaBitmap,
                             const ImageRect* srcRect, int x, int y, int tileHandle, int bitmapFlag,
                             const GraphImage* image, const GraphImage* alpha) {
  if (bitmapFlag != 1) return TransferToSurface2D(image, alpha, srcRect, x, y, tileHandle, false);
  GraphImage colour{}, alphaPlane{};
  if (DibSectionAsGraphImage(bitmap, format, -1, &colour) < 0) return -1;
  if (alphaBitmap != nullptr && DibSectionAsGraphImage(alphaBitmap, format, -1, &alphaPlane) < 0) return -1;
  return TransferToSurface2D(&colour, alphaBitmap != nullptr ? &alphaPlane : nullptr, srcRect, x, y, tileHandle, false,
                             true);
}

int TransferMovieImageToTile(const GraphImage* image, const GraphImage* alpha, int x, int y, int tileHandle) {
  const Surface2D* tile = GetSurface2D(tileHandle);
  if (tile == nullptr) return -1;
  const ImageRect src{x, y, x + tile->Width, y + tile->Height};
  return TransferToSurface2D(image, alpha, &src, 0, 0, tileHandle, true);
}

namespace {
int TransferToSurface2D(const GraphImage* image, const GraphImage* alpha, const ImageRect* srcRect, int x, int y,
                        int tileHandle, bool movieFrame, bool fromBitmap) {
  if (GetDirectDrawObject() == nullptr || image == nullptr || srcRect == nullptr) return -1;
  const Surface2D* tile = GetSurface2D(tileHandle);
  if (tile == nullptr) return -1;
  SurfaceData* data = GetSurfaceData(tile->SurfaceDataHandle);
  if (data == nullptr || (data->Image.Tag != kMemImgTag && PlaneOfTile(data) == nullptr)) return -1;
  // The part of the source rectangle that lies inside the image and the tile; the rest of the tile keeps its pixels.
  ImageRect r = *srcRect;
  if (r.left < 0 || r.top < 0 || r.left >= image->width || r.top >= image->height) return -1;
  if (r.right > image->width) r.right = image->width;
  if (r.bottom > image->height) r.bottom = image->height;
  if (x < 0 || y < 0) return -1;
  if (r.right - r.left > tile->Width - x) r.right = r.left + tile->Width - x;
  if (r.bottom - r.top > tile->Height - y) r.bottom = r.top + tile->Height - y;
  if (r.right <= r.left || r.bottom <= r.top) return -1;
  if (alpha != nullptr && (alpha->width < r.right || alpha->height < r.bottom)) return -1;
  if (platform::dd::Surface* plane = PlaneOfTile(data); plane != nullptr) {
    // A tile held as a display surface: the rectangle locked and written converted to the screen's format.
    const int w = r.right - r.left, h = r.bottom - r.top;
    const platform::dd::Rect lockRect{tile->SourceX + x, tile->SourceY + y, tile->SourceX + x + w,
                                      tile->SourceY + y + h};
    if (GetScreenBits() == 8) return TransferThroughBitmap(image, r, plane, lockRect, fromBitmap);
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    if (plane->Lock(&lockRect, platform::dd::kLockWait | platform::dd::kLockWriteOnly, &pixels, &pitch) !=
        platform::dd::kOk)
      return WriteLog(movieFrame ? "ムービーグラフィック転送先サーフェスのロックに失敗しました"
                                 : "２Ｄサーフェスのロックに失敗しました");
    const int result =
        ConvertTransferRect(pixels, pitch, GetScreenColorData(), image->pixels, image->pitch, &image->colorData,
                            nullptr, 0, nullptr, 0, 0, &r, 0, 0, 0, GetTransferOptionWord(), 0, 0, 0);
    plane->Unlock();
    return result < 0 ? -1 : 0;
  }
  if (TransferImageToMemImgRect(image, alpha, &data->Image, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                tile->SourceX + x, tile->SourceY + y, movieFrame) < 0) {
    return -1;
  }
  PickPaletteKey(data);
  return 0;
}
}  // namespace

int TransferImageToTile(const GraphImage* image, const GraphImage* alpha, int x, int y, int tileHandle) {
  const Surface2D* tile = GetSurface2D(tileHandle);
  if (tile == nullptr) return -1;
  const ImageRect src{x, y, x + tile->Width, y + tile->Height};
  return TransferImageToSurface2D(image, alpha, &src, 0, 0, tileHandle);
}

int TransferImageToAllTiles(const GraphImage* image, const GraphImage* alpha, int x, int y, const GraphData* graph) {
  if (GetDirectDrawObject() == nullptr || graph == nullptr || image == nullptr) return -1;
  for (int i = 0; i < graph->TileCount; ++i) {
    const Surface2D* tile = GetSurface2D(graph->Tiles[i]);
    if (tile == nullptr || TransferImageToTile(image, alpha, tile->TileX + x, tile->TileY + y, graph->Tiles[i]) < 0)
      return -1;
  }
  return 0;
}

int TransferImageToGraphTiles(const GraphImage* image, const GraphImage* alpha, const ImageRect* srcRect, int x, int y,
                              const GraphData* graph) {
  if (GetDirectDrawObject() == nullptr || graph == nullptr || image == nullptr || srcRect == nullptr) return -1;
  const int w = srcRect->right - srcRect->left, h = srcRect->bottom - srcRect->top;
  for (int i = 0; i < graph->TileCount; ++i) {
    const Surface2D* tile = GetSurface2D(graph->Tiles[i]);
    if (tile == nullptr) return -1;
    // The overlap of the destination (x, y, x + w, y + h) with the tile, in the graphic's frame.
    const int left = std::max(x, static_cast<int>(tile->TileX));
    const int top = std::max(y, static_cast<int>(tile->TileY));
    const int right = std::min(x + w, tile->TileX + tile->Width);
    const int bottom = std::min(y + h, tile->TileY + tile->Height);
    if (right <= left || bottom <= top) continue;
    const ImageRect part{srcRect->left + left - x, srcRect->top + top - y, srcRect->left + right - x,
                         srcRect->top + bottom - y};
    if (TransferImageToSurface2D(image, alpha, &part, left - tile->TileX, top - tile->TileY, graph->Tiles[i]) < 0)
      return -1;
  }
  return 0;
}

int DrawSurface2D(int x, int y, int tileHandle, int transparent) {
  if (GetDirectDrawObject() == nullptr) return -1;
  Surface2D* tile = GetSurface2D(tileHandle);
  if (tile == nullptr) return -1;
  if (SoftwareScreen()) {
    MEMIMG view{};
    const MEMIMG* src = TileMemImg(tile, &view);
    MEMIMG* dest = SoftwareDestination();
    if (src == nullptr || dest == nullptr) return -1;
    RunTableForDraw(tile, const_cast<MEMIMG*>(src), transparent);
    DrawMemImg(dest, src, x, y, transparent, GetBlendGraphMemImg());
    return 0;
  }
  if (DirectDrawStarted != 0) G_D3D_EndScene();
  G_D3D_FlushVertexBatch();
  RECT dest{x, y, x + tile->Width, y + tile->Height};
  ClipRect(&dest, &g_GraphDrawState.DrawArea);
  if (dest.left == dest.right || dest.top == dest.bottom) return 0;
  const RECT src{dest.left - x, dest.top - y, dest.right - x, dest.bottom - y};
  if (LockDrawScreenBuffer(tile, 1, &src, &dest, 0, nullptr, nullptr) < 0) return -1;
  if (g_LockBlt.chosen == 1) {
    // A hardware copy between surfaces: the tile's colour key makes it transparent. In a held draw it joins the run;
    // otherwise the draws held back land first.
    g_LockBlt.chosen = 0;
    const std::uint32_t flags = transparent == 1 ? platform::dd::kBltFastSrcColorKey : 0;
    if (!HoldSurfaceCopy(g_LockBlt.dest, g_LockBlt.destRect.left, g_LockBlt.destRect.top, g_LockBlt.source,
                         g_LockBlt.sourceRect, flags, dest.top)) {
      ApplyHeldDraws();
      g_LockBlt.dest->BltFast(g_LockBlt.destRect.left, g_LockBlt.destRect.top, g_LockBlt.source, &g_LockBlt.sourceRect,
                              flags);
    }
    return 0;
  }
  if (LockWorkMemImg == nullptr || LockSourceMemImg == nullptr) {
    UnlockDrawScreenBuffer();
    return 0;
  }
  RunTableForDraw(tile, LockSourceMemImg, transparent);
  DrawMemImg(LockWorkMemImg, LockSourceMemImg, x, y, transparent, GetBlendGraphMemImg());
  UnlockDrawScreenBuffer();
  return 0;
}

int DrawGraph2D(int x, int y, const GraphData* graph, int transparent, int intFlag) {
  G_D3D_FlushVertexBatch();
  if (graph == nullptr) return -1;
  if (intFlag != 1) {
    x = static_cast<int>(std::bit_cast<float>(x));
    y = static_cast<int>(std::bit_cast<float>(y));
  }
  return DrawSurface2D(x, y, graph->Tiles[0], transparent);
}

int DrawLineSet(const LineRecord* lines, int n) {
  if (GetDirectDrawObject() == nullptr) return -1;
  if (SoftwareScreen()) {
    DrawMemImgLines(SoftwareDestination(), lines, n);
    return 0;
  }
  G_D3D_FlushVertexBatch();
  if (DirectDrawStarted != 0) G_D3D_EndScene();
  if (lines == nullptr || n <= 0) return -1;
  std::int64_t l = 1000000, t = 1000000, r = -1000000, b = -1000000;
  for (int i = 0; i < n; ++i) {
    const std::int64_t xs[2] = {lines[i].x1, lines[i].x2}, ys[2] = {lines[i].y1, lines[i].y2};
    for (int j = 0; j < 2; ++j) {
      l = xs[j] < l ? xs[j] : l;
      r = xs[j] > r ? xs[j] : r;
      t = ys[j] < t ? ys[j] : t;
      b = ys[j] > b ? ys[j] : b;
    }
  }
  auto clampInt = [](std::int64_t v) {
    return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
  };
  const RECT rect{clampInt(l), clampInt(t), clampInt(r + 1), clampInt(b + 1)};
  if (LockDrawScreenBuffer(nullptr, 0, nullptr, &rect, 0, nullptr, nullptr) < 0) return -1;
  if (LockWorkMemImg != nullptr && ScreenNeedsConversion() == 1) {
    std::vector<LineRecord> converted(lines, lines + n);
    for (LineRecord& line : converted) line.colour = ScreenColourToDrawFormat(line.colour);
    DrawMemImgLines(LockWorkMemImg, converted.data(), n);
  } else if (LockWorkMemImg != nullptr) {
    DrawMemImgLines(LockWorkMemImg, lines, n);
  }
  UnlockDrawScreenBuffer();
  return 0;
}

namespace {

// The draw screen's pixels where they are read in memory rather than copied from a surface: the draw image, or the
// locked rectangle of a texture target. `rect` is the copied rectangle in `pixels`' frame.
struct ReadableScreen {
  const std::uint8_t* pixels;
  int pitch;
  const ColorData* format;
  ImageRect rect;
  bool textureLocked;
};

// 1 with `out` set for the rectangle (x1, y1)-(x2, y2) of the draw target, 0 when the draw screen is a surface, -1
// when a texture target cannot be locked. A locked texture is unlocked by CloseReadableScreen.
int OpenReadableScreen(int x1, int y1, int x2, int y2, ReadableScreen* out) {
  if (DrawScreenMemImg != nullptr && MemImgHasPixels(DrawScreenMemImg)) {
    *out = ReadableScreen{DrawScreenMemImg->Image, DrawScreenMemImg->Pitch, DrawScreenMemImg->ColorInfo,
                          ImageRect{x1, y1, x2, y2}, false};
    return 1;
  }
  if (g_DrawScreenSurface.texture == nullptr) return 0;
  const RECT rect{x1, y1, x2, y2};
  std::uint8_t* pixels = nullptr;
  int pitch = 0;
  const ColorData* format = nullptr;
  if (LockDrawTargetTexture(&rect, &pixels, &pitch, &format) < 0) return -1;
  *out = ReadableScreen{pixels, pitch, format, ImageRect{0, 0, x2 - x1, y2 - y1}, true};
  return 1;
}

void CloseReadableScreen(const ReadableScreen& screen) {
  if (screen.textureLocked) UnlockDrawTargetTexture();
}

// The draw-screen rectangle into a tile held as a display surface: a copy between surfaces, or the draw screen's
// pixels in memory (`screen`, else null) converted into the locked tile; then the bits of no channel are set to ones
// as a display surface reads them.
int GetDrawScreenToPlane(int x1, int y1, int x2, int y2, const Surface2D* tile, platform::dd::Surface* plane,
                         const ReadableScreen* screen) {
  namespace dd = platform::dd;
  const int w = x2 - x1, h = y2 - y1;
  const dd::Rect tileRect{tile->SourceX, tile->SourceY, tile->SourceX + w, tile->SourceY + h};
  if (screen != nullptr) {
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    if (plane->Lock(&tileRect, dd::kLockWait | dd::kLockWriteOnly, &pixels, &pitch) != dd::kOk) return -1;
    if (GetScreenBits() == 8) {
      WriteAsPaletteIndices(pixels, pitch, screen->pixels, screen->pitch, screen->format, screen->rect);
      plane->Unlock();
      return 0;
    }
    ConvertTransferRect(pixels, pitch, GetScreenColorData(), screen->pixels, screen->pitch, screen->format, nullptr, 0,
                        nullptr, 0, 0, &screen->rect, 0, 0, 0, 0, 0, 0, 0);
    const ImageRect all{0, 0, w, h};
    FillUnusedBitsRect(&all, pixels, pitch, GetScreenColorData(), 0xFFFFFFFFu);
    plane->Unlock();
    return 0;
  }
  dd::Surface* surface = GetDrawTargetSurface();
  if (surface == nullptr) return -1;
  if (g_DisplayDevice.up == 1) G_D3D_EndScene();
  G_D3D_FlushVertexBatch();
  int ox = g_DrawScreenSurface.offsetX, oy = g_DrawScreenSurface.offsetY;
  if (g_GraphDrawState.DrawScreen == -4 && IsDrawingToFrontInWindow() == 1) {
    platform::Rect client{};
    GetClientRectWithToolbar(&client);
    ox += client.left;
    oy += client.top;
  }
  const dd::Rect from{x1 + ox, y1 + oy, x2 + ox, y2 + oy};
  if (plane->Blt(&tileRect, surface, &from, dd::kBltWait, 0) != dd::kOk) return -1;
  if (GetScreenColorData()->unusedMask != 0) {
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    if (plane->Lock(&tileRect, dd::kLockWait, &pixels, &pitch) != dd::kOk) return -1;
    const ImageRect all{0, 0, w, h};
    FillUnusedBitsRect(&all, pixels, pitch, GetScreenColorData(), 0xFFFFFFFFu);
    plane->Unlock();
  }
  return 0;
}

}  // namespace

int GetDrawScreenGraph2D(int x1, int y1, int x2, int y2, const GraphData* graph) {
  if (GetDirectDrawObject() == nullptr || graph == nullptr || graph->TileCount < 1) return -1;
  if (x2 <= x1 || y2 <= y1 || x2 - x1 != graph->Width || y2 - y1 != graph->Height) return -1;
  const GraphDrawState& st = g_GraphDrawState;
  if (x1 < 0 || y1 < 0 || x2 > st.DrawScreenWidth || y2 > st.DrawScreenHeight) return -1;
  const Surface2D* tile = GetSurface2D(graph->Tiles[0]);
  if (tile == nullptr) return -1;
  SurfaceData* data = GetSurfaceData(tile->SurfaceDataHandle);
  ReadableScreen screen{};
  if (platform::dd::Surface* plane = PlaneOfTile(data); plane != nullptr) {
    const int readable = OpenReadableScreen(x1, y1, x2, y2, &screen);
    if (readable < 0) return -1;
    const int copied = GetDrawScreenToPlane(x1, y1, x2, y2, tile, plane, readable == 1 ? &screen : nullptr);
    CloseReadableScreen(screen);
    return copied;
  }
  if (data == nullptr || !MemImgHasPixels(&data->Image)) return -1;
  MEMIMG* dest = &data->Image;
  const int dx = tile->SourceX, dy = tile->SourceY;
  if (SoftwareScreen() && st.DrawScreen == -4) ReloadFrontMemImg();
  int result = 0;
  const int readable = OpenReadableScreen(x1, y1, x2, y2, &screen);
  if (readable < 0) return -1;
  if (readable == 1) {
    // The draw screen held as an image (every screen in the software model, graphic targets otherwise) or a texture.
    result = ConvertTransferRect(dest->Image, dest->Pitch, dest->ColorInfo, screen.pixels, screen.pitch, screen.format,
                                 nullptr, 0, nullptr, dx, dy, &screen.rect, 0, 0, 0, 0, 0, 0, 0);
    CloseReadableScreen(screen);
  } else {
    platform::dd::Surface* surface = GetDrawTargetSurface();
    if (surface == nullptr) return -1;
    if (g_DisplayDevice.up == 1) G_D3D_EndScene();
    G_D3D_FlushVertexBatch();
    int ox = 0, oy = 0;
    if (st.DrawScreen == -4 && IsDrawingToFrontInWindow() == 1) {
      platform::Rect client{};
      GetClientRectWithToolbar(&client);
      ox = client.left;
      oy = client.top;
    }
    const platform::dd::Rect lockRect{x1 + ox, y1 + oy, x2 + ox, y2 + oy};
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    if (surface->Lock(&lockRect, platform::dd::kLockWait | platform::dd::kLockReadOnly, &pixels, &pitch) !=
        platform::dd::kOk) {
      return -1;
    }
    const ImageRect src{0, 0, x2 - x1, y2 - y1};
    if (GetScreenBits() == 8) {
      // Palette indices: read as their colours first.
      ColorData rgb{};
      CreateColorData(&rgb, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
      std::vector<std::uint32_t> colours(static_cast<std::size_t>(x2 - x1) * static_cast<std::size_t>(y2 - y1));
      for (int y = 0; y < y2 - y1; ++y) {
        for (int x = 0; x < x2 - x1; ++x) {
          colours[static_cast<std::size_t>(y) * (x2 - x1) + x] =
              PaletteIndexToRgb(pixels[static_cast<std::ptrdiff_t>(y) * pitch + x]);
        }
      }
      result = ConvertTransferRect(dest->Image, dest->Pitch, dest->ColorInfo,
                                   reinterpret_cast<const std::uint8_t*>(colours.data()), (x2 - x1) * 4, &rgb, nullptr,
                                   0, nullptr, dx, dy, &src, 0, 0, 0, 0, 0, 0, 0);
    } else {
      result = ConvertTransferRect(dest->Image, dest->Pitch, dest->ColorInfo, pixels, pitch, GetScreenColorData(),
                                   nullptr, 0, nullptr, dx, dy, &src, 0, 0, 0, 0, 0, 0, 0);
    }
    surface->Unlock();
  }
  if (result < 0) return -1;
  // Bits of no channel (the X byte of X8R8G8B8) are set to ones, as a display surface reads them.
  const ImageRect filled{dx, dy, dx + (x2 - x1), dy + (y2 - y1)};
  FillUnusedBitsRect(&filled, dest->Image, dest->Pitch, dest->ColorInfo, 0xFF);
  dest->PremulValid = 0;
  dest->RunsValid = 0;
  if (dest->RunTable != nullptr) BuildMemImgRunTable(dest);
  return 0;
}

// Texture tiles: a texture graphic is cut into power-of-two textures (at most 64 tiles), each tile a screen-space
// quad over a rectangle of one texture; pixels move into the tiles through the colour-converting transfer.
#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/start_engine.h"
#include "engine/graphics/d3d/d3d_state.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/dib_section.h"
#include "engine/graphics/surface_data.h"

namespace d3d = platform::d3d;

// Every tile lives in this table. A handle from Add is reduced with kHandleSlotMask to its slot
// before it is passed to Release.
Surface3DTable g_Surface3DTable{};

namespace {

// Lays out the tile's four corners in the order top-left, top-right, bottom-left, bottom-right,
// each with the same fixed 0, 1 and 0xFFFFFFFF fields. Texture coordinates are the tile's texture
// rectangle divided by the texture size. For example, TextureX 64 and Width 64 on a 256-wide
// texture give u from 0.25 to 0.5.
void BuildVertices(Surface3DData* t, int textureWidth, int textureHeight) {
  const float invW = 1.0f / static_cast<float>(textureWidth);
  const float invH = 1.0f / static_cast<float>(textureHeight);
  const float x0 = t->X, y0 = t->Y, x1 = static_cast<float>(t->X + t->Width), y1 = static_cast<float>(t->Y + t->Height);
  const float u0 = t->TextureX * invW, u1 = static_cast<float>(t->TextureX + t->Width) * invW;
  const float v0 = t->TextureY * invH, v1 = static_cast<float>(t->TextureY + t->Height) * invH;
  t->Vertices[0] = D3DVertex{x0, y0, 0.0f, 1.0f, 0xFFFFFFFF, u0, v0};
  t->Vertices[1] = D3DVertex{x1, y0, 0.0f, 1.0f, 0xFFFFFFFF, u1, v0};
  t->Vertices[2] = D3DVertex{x0, y1, 0.0f, 1.0f, 0xFFFFFFFF, u0, v1};
  t->Vertices[3] = D3DVertex{x1, y1, 0.0f, 1.0f, 0xFFFFFFFF, u1, v1};
}

// 1 for a vertex on or above the diagonal from the graphic's bottom-left to its top-right.
void SetCornerFlags(Surface3DData* t, int w, int h) {
  for (int i = 0; i < 4; ++i) {
    const double vx = t->Vertices[i].x, vy = t->Vertices[i].y;
    const double W = w, H = h;
    // Worked case for a 200 x 100 graphic: corner (0,0) gives 100 >= 0, so its flag is 1. Corner
    // (200,0) lies on the line (0 >= 0), so its flag is 1. Corner (200,100) gives 0 >= 100, so its
    // flag is 0.
    t->CornerFlags[i] = (H - vx * (H / W) >= vy) ? 1 : 0;
  }
}

// Both the initialised flag and the object must be set. The device entry points here test this
// before doing any work.
bool Ready() { return g_D3D.initialised != 0 && g_D3D.object != nullptr; }

}  // namespace

// Returns null for a handle the table does not hold. The callers here turn null into -1.
Surface3DData* GetSurface3DData(int handle) { return g_Surface3DTable.Get(handle); }

void ResetSurface3DTableForTests() { g_Surface3DTable.Clear(); }

// With a parent, the tile shares the parent's texture and raises its use count; its texture and
// source positions are offsets from the parent's. Without a parent, a new texture of textureWidth
// x textureHeight is made with the draw state's transparent colour. Returns the handle; the
// refused cases return the log call's result instead.
int AddSurface3DData(int textureWidth, int textureHeight, int x, int y, int width, int height, int sourceX, int sourceY,
                     int owner, const Surface3DData* parent, int textureX, int textureY, const GraphFlagBytes* flags) {
  if (!Ready()) return WriteLog("３Ｄグラフィックエンジンが初期化されていません\n");
  // Fullness is tested before Add, so a full table is reported apart from a failed allocation.
  if (g_Surface3DTable.Full()) return WriteLog("３Ｄグラフィックの数が許容量を越えました。\n");
  Surface3DData* t = nullptr;
  const int handle = g_Surface3DTable.Add(&t);
  if (handle < 0) return WriteLog("メモリの確保に失敗しました in AddSurface3DData \n");
  if (parent != nullptr) {
    IncSurfaceDataUse(parent->Texture);
    t->Texture = parent->Texture;
  } else {
    t->Texture = AddSurfaceData(1, textureWidth, textureHeight, g_GraphDrawState.TransparentColor, flags);
    if (t->Texture < 0) {
      // If the texture cannot be made, the slot already taken is given back, so the failed call
      // leaves the table as it was.
      g_Surface3DTable.Release(handle & kHandleSlotMask);
      return -1;
    }
  }
  // These fields hold 16 bits, so positions or sizes above 65535 wrap.
  t->X = static_cast<std::uint16_t>(x);
  t->Y = static_cast<std::uint16_t>(y);
  t->Width = static_cast<std::uint16_t>(width);
  t->Height = static_cast<std::uint16_t>(height);
  t->SourceX = static_cast<std::uint16_t>(sourceX);
  t->SourceY = static_cast<std::uint16_t>(sourceY);
  t->TextureX = static_cast<std::uint16_t>(textureX);
  t->TextureY = static_cast<std::uint16_t>(textureY);
  t->Owner = owner;
  // Parent offsets accumulate. For example, a parent TextureX of 128 plus textureX 10 stores 138.
  if (parent != nullptr) {
    t->TextureX = static_cast<std::uint16_t>(t->TextureX + parent->TextureX);
    t->TextureY = static_cast<std::uint16_t>(t->TextureY + parent->TextureY);
    t->SourceX = static_cast<std::uint16_t>(t->SourceX + parent->SourceX);
    t->SourceY = static_cast<std::uint16_t>(t->SourceY + parent->SourceY);
  }
  const SurfaceData* s = GetSurfaceData(t->Texture);
  // Texture coordinates use the surface's own size whenever its record exists. This is how derived
  // tiles, which pass 0 x 0, get the shared texture's real size.
  BuildVertices(t, s != nullptr ? s->Width : textureWidth, s != nullptr ? s->Height : textureHeight);
  return handle;
}

int DeleteSurface3DData(int handle) {
  Surface3DData* t = GetSurface3DData(handle);
  if (t == nullptr) return -1;
  // The shared texture is deleted only when its use count falls to zero. The slot is freed for any
  // valid handle.
  if (DecSurfaceDataUse(t->Texture) == 0) DeleteSurfaceData(t->Texture);
  g_Surface3DTable.Release(handle & kHandleSlotMask);
  return 0;
}

int UnlockSurface3DDataTexture(int handle, const RECT* rect) {
  const Surface3DData* t = GetSurface3DData(handle);
  if (t == nullptr) return -1;
  return UnlockSurfaceData(t->Texture, rect);
}

// ORs together the result of every restore. It stops with -1 at the first unknown tile, and later
// tiles are then not restored.
int RestoreGraphTextures(const GraphData* graph) {
  if (!Ready()) return -1;
  int result = 0;
  for (int i = 0; i < graph->TileCount; ++i) {
    const Surface3DData* t = GetSurface3DData(graph->Tiles[i]);
    if (t == nullptr) return -1;
    result |= RestoreSurfaceData(t->Texture);
  }
  return result;
}

int RestoreAllSurface3DData() {
  if (!Ready()) return -1;
  // Scans every slot below highMark and skips empty ones. The results of RestoreSurfaceData are
  // not checked.
  for (int i = 0; i < g_Surface3DTable.highMark; ++i) {
    if (g_Surface3DTable.slots[i] != nullptr) RestoreSurfaceData(g_Surface3DTable.slots[i]->Texture);
  }
  return 0;
}

// Splits one side of a graphic into texture lengths and writes them to lengths; returns the count.
// With limits 32 and 256, length 300 first gives 256, 32, 32; the final merge turns this into 256,
// 64.
int DivideTextureLength(int length, int* lengths, int flag) {
  // A device that reports zero limits is treated as 32 minimum and 256 maximum.
  const int minLength = g_D3D.minTextureLength > 0 ? g_D3D.minTextureLength : 32;
  const int maxLength = g_D3D.maxTextureLength > 0 ? g_D3D.maxTextureLength : 256;
  int screenWidth = 640;
  QueryScreenSizeBody(&screenWidth, nullptr);
  // m is the smallest piece the multi-piece split will use. It is never below 32.
  const int m = minLength > 32 ? minLength : 32;
  if (length <= m) {
    // A short side takes a single piece. Starting from m, it is halved while the half still covers
    // length. With minLength 8, length 10 goes 32 to 16, and stops there because 8 < 10.
    int c = m;
    while (c > minLength && c / 2 >= length) c /= 2;
    lengths[0] = c;
    return 1;
  }
  // The largest texture: the device's maximum for draw-valid graphics, else the screen width rounded up to a
  // power of two; a screen wider than the device can hold takes the device's maximum.
  int largest = maxLength;
  if (flag != 1 && screenWidth <= maxLength) {
    largest = 8;
    while (largest < screenWidth) largest *= 2;
  }
  // Halves largest down to the first value not above length, but no lower than m. For length 300
  // and largest 1024, this gives 256.
  int c = largest;
  while (c > m && c > length) c /= 2;
  // A draw-valid graphic, or a side narrower than the screen, takes one piece when double c still
  // fits within largest. It is grown once if c falls short, so 300 with largest 1024 and flag 1
  // becomes 512.
  if ((flag == 1 || length < screenWidth) && 2 * c <= largest) {
    if (c < length) c *= 2;
    lengths[0] = c;
    return 1;
  }
  int n = 0;
  int rest = length;
  for (;;) {
    lengths[n] = c;
    rest -= c;
    if (rest <= 0) break;
    // When the remainder after this piece exceeds three quarters of it, this piece is doubled and
    // the split ends. For length 500 and largest 256: 256 leaves 244, then 128 leaves 116, and 116
    // > 96 turns the 128 into 256.
    if (rest > (3 * c) / 4 && c < largest) {
      lengths[n] = 2 * c;
      break;
    }
    while (rest < c && c > m) c /= 2;
    ++n;
    // More pieces than a graphic can hold: the count alone tells the caller (it refuses it).
    if (n >= kMaxGraphTiles) return n + 1;
  }
  // Two equal trailing pieces merge into one of double size when that fits within largest. For
  // example, 32 + 32 becomes 64.
  if (n > 0 && lengths[n - 1] == lengths[n] && 2 * lengths[n - 1] <= largest) {
    --n;
    lengths[n] *= 2;
  }
  return n + 1;
}

int CreateGraphTextures(GraphData* graph) {
  if (!Ready()) return -1;
  // Flag 1 lets a side use one texture up to the device maximum instead of a screen-sized split.
  const int flag = (graph->Flags.DrawValid != 0 || graph->CreateOption != 0) ? 1 : 0;
  int widths[kMaxGraphTiles + 1], heights[kMaxGraphTiles + 1];
  const int columns = DivideTextureLength(graph->Width, widths, flag);
  const int rows = DivideTextureLength(graph->Height, heights, flag);
  if (columns * rows > kMaxGraphTiles)
    return LogPrintf("エラー：画像の分割数が最大数の %d を超えました", kMaxGraphTiles);
  struct Piece {
    int x, y, w, h;
  };
  Piece pieces[kMaxGraphTiles];
  int count = 0;
  // Pieces are listed row by row. Each x and y is the sum of the widths or heights before it.
  for (int r = 0, y = 0; r < rows; y += heights[r], ++r) {
    for (int c = 0, x = 0; c < columns; x += widths[c], ++c) pieces[count++] = Piece{x, y, widths[c], heights[r]};
  }
  // A device that takes square textures only: non-square tiles become squares of their shorter side (never more
  // tiles than a graphic can list).
  if ((g_D3D.deviceDesc.textureCaps & d3d::kTextureCapsSquareOnly) != 0) {
    const int original = count;
    for (int i = 0; i < original; ++i) {
      Piece& p = pieces[i];
      if (p.w == p.h) continue;
      const int side = std::min(p.w, p.h);
      const int extra = std::max(p.w, p.h) / side - 1;
      for (int k = 1; k <= extra; ++k) {
        if (count >= kMaxGraphTiles) return LogPrintf("エラー：画像の分割数が最大数の %d を超えました", kMaxGraphTiles);
        // Cuts the extra squares along the longer side. For example, a 64 x 256 piece keeps 64 x
        // 64 at its own place and adds three more at y + 64, + 128 and + 192.
        pieces[count++] = p.w < p.h ? Piece{p.x, p.y + k * side, side, side} : Piece{p.x + k * side, p.y, side, side};
      }
      p.w = p.h = side;
    }
  }
  for (int i = 0; i < count; ++i) {
    const Piece& p = pieces[i];
    // The texture is allocated at the full piece size, but only the part inside the graphic is
    // drawn. A 300 x 200 graphic split as 256 + 64 by 256 draws 256 x 200 and 44 x 200; a negative
    // extent becomes 0.
    const int drawnW = std::min(graph->Width - p.x, p.w);
    const int drawnH = std::min(graph->Height - p.y, p.h);
    const int tile = AddSurface3DData(p.w, p.h, p.x, p.y, std::max(drawnW, 0), std::max(drawnH, 0), p.x, p.y,
                                      graph->Handle, nullptr, 0, 0, &graph->Flags);
    graph->Tiles[i] = tile;
    if (tile < 0) {
      // The tiles made so far go again, so the graphic holds no half-built list.
      for (int k = 0; k < i; ++k) DeleteSurface3DData(graph->Tiles[k]);
      return -1;
    }
    SetCornerFlags(GetSurface3DData(tile), graph->Width, graph->Height);
  }
  // TileCount is set only once every tile has succeeded.
  graph->TileCount = count;
  return 0;
}

// Builds a graphic that shows the rectangle (x, y, width, height) of parent. Its tiles reuse the
// parent's textures instead of copying pixels.
int DeriveGraphTextures(GraphData* graph, int x, int y, int width, int height, const GraphData* parent) {
  graph->TileCount = 0;
  // With one parent tile, the whole rectangle comes from that texture at offset x, y, and the
  // parent's texture and source positions are added inside AddSurface3DData.
  if (parent->TileCount == 1) {
    const Surface3DData* t = GetSurface3DData(parent->Tiles[0]);
    if (t == nullptr) return -1;
    const int tile = AddSurface3DData(0, 0, 0, 0, width, height, x, y, graph->Handle, t, x, y, &graph->Flags);
    if (tile < 0) return -1;
    graph->Tiles[0] = tile;
    graph->TileCount = 1;
    SetCornerFlags(GetSurface3DData(tile), graph->Width, graph->Height);
    return 0;
  }
  // Parent tiles that miss the rectangle are skipped. A parent tile that is missing from the table
  // fails the whole derivation.
  for (int i = 0; i < parent->TileCount; ++i) {
    const Surface3DData* t = GetSurface3DData(parent->Tiles[i]);
    int tile = -1;
    if (t != nullptr) {
      // Horizontal and vertical part of the tile inside the rectangle.
      auto part = [](int tilePos, int tileLen, int start, int len, int* pos, int* offset, int* source, int* size) {
        // Worked case for a tile at 256 of width 64 and a rectangle at 200 of width 100: pos 56,
        // offset 0, size min(320,300) - 256 = 44. A tile at 0 of width 256 gives pos 0, offset
        // 200, size 56. The two sizes add up to 100.
        if (tilePos >= start) {
          if (tilePos >= start + len) return false;
          *pos = tilePos - start;
          *offset = 0;
          *source = tilePos;
          *size = std::min(tilePos + tileLen, start + len) - tilePos;
        } else {
          if (tilePos + tileLen <= start) return false;
          *pos = 0;
          *offset = start - tilePos;
          *source = start;
          *size = std::min(tilePos + tileLen, start + len) - start;
        }
        return *size > 0;
      };
      int px = 0, ox = 0, sx = 0, w = 0, py = 0, oy = 0, sy = 0, h = 0;
      if (!part(t->X, t->Width, x, width, &px, &ox, &sx, &w) || !part(t->Y, t->Height, y, height, &py, &oy, &sy, &h))
        continue;
      // Source arguments are relative to the parent tile's own source position, which AddSurface3DData adds.
      tile = AddSurface3DData(0, 0, px, py, w, h, sx - t->X, sy - t->Y, graph->Handle, t, ox, oy, &graph->Flags);
    }
    if (tile < 0) {
      // Tiles already made are deleted, so the graphic never keeps a partial list.
      for (int k = 0; k < graph->TileCount; ++k) DeleteSurface3DData(graph->Tiles[k]);
      graph->TileCount = 0;
      return -1;
    }
    graph->Tiles[graph->TileCount++] = tile;
    SetCornerFlags(GetSurface3DData(tile), graph->Width, graph->Height);
  }
  return 0;
}

int DeleteGraphTextures(GraphData* graph) {
  if (!Ready()) return -1;
  // Each tile's delete lowers its texture's use count. Textures still used by another graphic's
  // tiles stay.
  for (int i = 0; i < graph->TileCount; ++i) DeleteSurface3DData(graph->Tiles[i]);
  graph->TileCount = 0;
  return 0;
}

int FillGraphTextures(const GraphData* graph, int r, int g, int b, int a) {
  if (!Ready()) return -1;
  // While suppressed is 1, nothing is filled and the call reports success.
  if (g_D3D.suppressed == 1) return 0;
  for (int i = 0; i < graph->TileCount; ++i) {
    const Surface3DData* t = GetSurface3DData(graph->Tiles[i]);
    if (t == nullptr) return -1;
    FillSurfaceDataColor(t->Texture, r, g, b, a);
  }
  return 0;
}

namespace {

// Gets the tile's texture. It locks the texture directly, or else a system-memory copy. It
// converts the pixels of rect into it at destX, destY, then unlocks or loads the copy, and finally
// sets the colour key again.
int TransferToTexture(const ImageRect* rect, int destX, int destY, int tileHandle, const GraphImage* image,
                      const GraphImage* alpha, int option, bool fromBitmap) {
  if (!Ready()) return -1;
  // Batched drawing on the current device is flushed before the texture's pixels are written.
  G_D3D_FlushDeviceBatch(g_D3D.currentDevice);
  const Surface3DData* t = GetSurface3DData(tileHandle);
  if (t == nullptr) return -1;
  SurfaceData* s = GetSurfaceData(t->Texture);
  if (s == nullptr) return -1;
  const ColorData* dest = GetTextureFormatColorData(static_cast<int>(s->FormatIndex));
  // The destination rectangle has the source rectangle's size, placed at destX, destY.
  const RECT lockRect{destX, destY, destX + (rect->right - rect->left), destY + (rect->bottom - rect->top)};
  // A caller's bitmap is placed only where the texture holds it.
  if (fromBitmap && (destX < 0 || destY < 0 || lockRect.right > s->Width || lockRect.bottom > s->Height)) return -1;
  auto* texture = static_cast<d3d::Texture*>(s->Surface);
  if (texture == nullptr) return -1;
  int pitch = 0;
  std::uint8_t* pixels = nullptr;
  // A texture that refuses the lock (held in display memory, or lost) takes the pixels through a system-memory
  // texture of its size and format and the device's Load.
  d3d::Texture* temporary = nullptr;
  if (LockSurfaceData(t->Texture, &pitch, &pixels, 1, nullptr, nullptr) == -1) {
    d3d::PixelFormat format{};
    std::memcpy(&format, &GetTextureFormat(static_cast<int>(s->FormatIndex))->pixelFormat, sizeof format);
    // Failing to create the temporary texture is fatal. A temporary that cannot be locked is
    // released and the call returns -1.
    if (GetDirectDrawObject() == nullptr ||
        g_D3D.object->CreateTexture(s->Width, s->Height, format, &temporary, true) != platform::dd::kOk)
      FatalExit("テンポラリテクスチャサーフェスの作成に失敗しました");
    if (temporary->Lock(nullptr, platform::dd::kLockWait | platform::dd::kLockWriteOnly, &pixels, &pitch) !=
        platform::dd::kOk) {
      g_D3D.object->ReleaseTexture(temporary);
      return -1;
    }
  }
  // An image without alpha into a texture with alpha: its transparent colour becomes alpha 0. A bitmap's never does.
  const int keyToAlpha = !fromBitmap && dest->widthA != 0 && image->colorData.widthA == 0 && alpha == nullptr ? 1 : 0;
  // The temporary has the texture's full size, so the same destination coordinates serve both
  // paths.
  ConvertTransferRect(pixels, pitch, dest, image->pixels, image->pitch, &image->colorData,
                      alpha != nullptr ? alpha->pixels : nullptr, alpha != nullptr ? alpha->pitch : 0,
                      alpha != nullptr ? &alpha->colorData : nullptr, destX, destY, rect, 0, keyToAlpha,
                      s->TransparentColor, GetTransferOptionWord(), 0, option, 0);
  if (temporary == nullptr) {
    UnlockSurface3DDataTexture(tileHandle, &lockRect);
  } else {
    temporary->Unlock();
    // The target texture is restored before Load copies the written area into it at destX, destY.
    // A failed Load is fatal.
    texture->Restore();
    const platform::dd::Rect area{lockRect.left, lockRect.top, lockRect.right, lockRect.bottom};
    d3d::Device* device = G_D3D_GetDevice();
    if (device == nullptr || device->Load(texture, destX, destY, temporary, &area, 0) != platform::dd::kOk)
      FatalExit("作業用テクスチャサーフェスから描画用テクスチャサーフェスへの画像転送に失敗しました");
    g_D3D.object->ReleaseTexture(temporary);
  }
  // The colour key is set again after every transfer, on both paths.
  SetSurfaceDataColorKey(t->Texture);
  return 0;
}

}  // namespace

int TransferImageToTexture(const ImageRect* rect, int destX, int destY, int tileHandle, const GraphImage* image,
                           const GraphImage* alpha, int option) {
  // Source kind 0: the plain image path with no bitmaps.
  return TransferImageToTexture(nullptr, nullptr, nullptr, rect, destX, destY, tileHandle, 0, image, alpha, option);
}

int TransferImageToTexture(const ColorData* format, const DibSection* bitmap, const DibSection* alphaBitmap,
                           const ImageRect* rect, int destX, int destY, int tileHandle, int sourceKind,
                           const GraphImage* image, const GraphImage* alpha, int option) {
  // Only source kind 1 reads the bitmaps. Every other kind goes to the plain image path.
  if (sourceKind != 1) return TransferToTexture(rect, destX, destY, tileHandle, image, alpha, option, false);
  // The alpha bitmap is read with the colour bitmap's row length.
  GraphImage colour{}, alphaPlane{};
  // A pitch of -1 lets the colour bitmap use its own row length.
  if (rect == nullptr || DibSectionAsGraphImage(bitmap, format, -1, &colour) < 0) return -1;
  if (alphaBitmap != nullptr && DibSectionAsGraphImage(alphaBitmap, format, colour.pitch, &alphaPlane) < 0) return -1;
  // The rectangle must lie inside both bitmaps. For example, colour 100 x 80 with alpha 90 x 100
  // limits it to right 90 and bottom 80.
  const int right = alphaBitmap != nullptr ? std::min(colour.width, alphaPlane.width) : colour.width;
  const int bottom = alphaBitmap != nullptr ? std::min(colour.height, alphaPlane.height) : colour.height;
  if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
      rect->right > right || rect->bottom > bottom)
    return -1;
  return TransferToTexture(rect, destX, destY, tileHandle, &colour, alphaBitmap != nullptr ? &alphaPlane : nullptr,
                           option, true);
}

int TransferImageToGraphTextures(int sourceX, int sourceY, const GraphData* graph, const GraphImage* image,
                                 const GraphImage* alpha) {
  for (int i = 0; i < graph->TileCount; ++i) {
    const Surface3DData* t = GetSurface3DData(graph->Tiles[i]);
    if (t == nullptr) return -1;
    // Each tile takes the image area at its own graphic position shifted by sourceX, sourceY,
    // written at the tile's texture position. Zero-sized tiles are skipped. The graphic's
    // CreateOption is passed as the option.
    const ImageRect rect{t->X + sourceX, t->Y + sourceY, t->X + sourceX + t->Width, t->Y + sourceY + t->Height};
    if (rect.right <= rect.left || rect.bottom <= rect.top) continue;
    if (TransferImageToTexture(&rect, t->TextureX, t->TextureY, graph->Tiles[i], image, alpha,
                               static_cast<int>(graph->CreateOption)) < 0)
      return -1;
  }
  return 0;
}

// Places rect of the image at (x, y) of the graphic and splits it across the tiles it overlaps.
int TransferRectToGraphTextures(const ImageRect* rect, int x, int y, const GraphData* graph, const GraphImage* image,
                                const GraphImage* alpha) {
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;
  for (int i = 0; i < graph->TileCount; ++i) {
    const Surface3DData* t = GetSurface3DData(graph->Tiles[i]);
    if (t == nullptr) return -1;
    const int left = std::max(x, static_cast<int>(t->X)), top = std::max(y, static_cast<int>(t->Y));
    const int right = std::min(x + w, t->X + t->Width), bottom = std::min(y + h, t->Y + t->Height);
    if (right <= left || bottom <= top) continue;
    // Worked case for rect (10,10)-(110,60) at x 200, y 0, against a tile at X 256 with width 64:
    // the overlap is 256..300 by 0..50. The source part is (66,10)-(110,60), written at (0,0)
    // within the tile.
    const ImageRect part{rect->left + (left - x), rect->top + (top - y), rect->left + (right - x),
                         rect->top + (bottom - y)};
    if (TransferImageToTexture(&part, left - t->X, top - t->Y, graph->Tiles[i], image, alpha, 0) < 0) return -1;
  }
  return 0;
}

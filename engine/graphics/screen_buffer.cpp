#include "engine/graphics/screen_buffer.h"

#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/start_engine.h"
#include "engine/core/system_record.h"
#include "engine/core/window/window.h"
#include "engine/graphics/color_data.h"
#include "engine/graphics/convert_transfer.h"
#include "engine/graphics/d3d/d3d_state.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/graphics_init.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/mask.h"
#include "engine/graphics/present.h"
#include "engine/graphics/screen_format.h"
#include "engine/graphics/screen_palette.h"
#include "engine/graphics/surface2d.h"
#include "engine/graphics/surface_data.h"
#include "engine/softrender/fill_memimg_rect.h"
#include "engine/softrender/graphics_glue.h"
#include "platform/d3d/d3d.h"

namespace dd = platform::dd;

ScreenBuffers g_Screens{};
DrawScreenSurfaceState g_DrawScreenSurface{};
MEMIMG* DrawScreenMemImg = nullptr;
MEMIMG* LockWorkMemImg = nullptr;
MEMIMG* LockSourceMemImg = nullptr;
LockBltChoice g_LockBlt{};

namespace {

// Lock state of the one draw in progress.
struct LockState {
  dd::Surface* destSurface;    // the draw's destination: the target, or the mask's scratch
  dd::Surface* lockedSurface;  // what is locked for it: the destination, or the work surface
  int destLocked;
  int throughWork;           // the destination rectangle is drawn in the work surface and copied back
  dd::Rect destRect;         // the locked rectangle on the destination surface
  RECT clipped;              // the same in the draw target's frame
  std::uint8_t* workPixels;  // the locked memory (in-place conversion)
  int workPitch;
  int convertedInPlace;
  int areaNarrowed;  // the draw area was narrowed to the work surface's rectangle
  RECT savedArea;
  int sourceThroughWork2;
  dd::Surface* sourceSurface;
  int sourceLocked;
  MEMIMG destImage;
  MEMIMG sourceImage;
  // Screens whose pixels the renderer cannot draw (8-bit palette indices, X1R5G5B5 and other layouts): the draw
  // works on a copy of the locked rectangle in the standard format, written back converted at the unlock.
  int converted;
  RECT convertedRect;
  std::uint8_t* lockedPixels;
  int lockedPitch;
  const ColorData* lockedFormat;  // the locked pixels' format: a target texture's, or null for the screen's
  MEMIMG convertImage;
  int textureLocked;  // the destination is the target texture, locked for the converted draw
  // A texture target's converted rectangle as the work image held it before the draw: what is unchanged at the
  // unlock is left as it is in the texture.
  std::vector<std::uint8_t> beforeDraw;
  std::vector<std::uint32_t> sourceRgb;  // an 8-bit tile surface's pixels as colours (AttachPaletteSource)
};
LockState g_lock{};

bool NeedsConversion() {
  const int bits = GetScreenBits();
  return bits == 8 ||
         ((bits == 16 || bits == 32) && g_DisplayDevice.formatKind != 0 && g_DisplayDevice.formatKind != 2);
}

int WorkFormat() { return GetScreenBits() == 16 ? kFormat16 : kFormat32; }

// A colour value of the screen's format in the work format.
std::uint32_t ScreenColourToWork(std::uint32_t value) {
  if (GetScreenBits() == 8) return PaletteIndexToRgb(static_cast<std::uint8_t>(value));
  int r = 0, g = 0, b = 0;
  ColorValueToRGB(static_cast<int>(value), &r, &g, &b);
  return MakePixelValue(GetStandardColorData(WorkFormat(), 0, 0), r, g, b, 0);
}

// The work image of a converted draw, of the draw target's size, holding the locked rectangle's colours. `format` is
// that of the locked pixels, null for the screen's own.
MEMIMG* ConvertFromScreen(const RECT& r, std::uint8_t* pixels, int pitch, int width, int height,
                          const ColorData* format) {
  MEMIMG& img = g_lock.convertImage;
  if (img.Tag == kMemImgTag && (img.Width != width || img.Height != height || img.Format != WorkFormat()))
    ReleaseMemImg(&img);
  if (img.Tag != kMemImgTag) {
    std::memset(&img, 0, sizeof(MEMIMG));
    if (MakeMemImg(&img, width, height, WorkFormat()) != 0) return nullptr;
  }
  if (format == nullptr && GetScreenBits() == 8) {
    for (int y = r.top; y < r.bottom; ++y) {
      const std::uint8_t* src = pixels + static_cast<std::ptrdiff_t>(y - r.top) * pitch;
      auto* dst = reinterpret_cast<std::uint32_t*>(img.Image + static_cast<std::ptrdiff_t>(y) * img.Pitch) + r.left;
      for (int x = 0; x < r.right - r.left; ++x) dst[x] = PaletteIndexToRgb(src[x]);
    }
  } else {
    const ImageRect src{0, 0, r.right - r.left, r.bottom - r.top};
    ConvertTransferRect(img.Image, img.Pitch, img.ColorInfo, pixels, pitch,
                        format != nullptr ? format : GetScreenColorData(), nullptr, 0, nullptr, r.left, r.top, &src, 0,
                        0, 0, 0, 0, 0, 0);
  }
  g_lock.converted = 1;
  g_lock.convertedRect = r;
  g_lock.lockedPixels = pixels;
  g_lock.lockedPitch = pitch;
  g_lock.lockedFormat = format;
  return &img;
}

// Remembers the converted rectangle of the work image before a draw onto a texture target.
void KeepConvertedRect() {
  const RECT& r = g_lock.convertedRect;
  const MEMIMG& img = g_lock.convertImage;
  const int bpp = MemImgBytesPerPixel(&img);
  const auto rowBytes = static_cast<std::size_t>(r.right - r.left) * static_cast<std::size_t>(bpp);
  g_lock.beforeDraw.resize(rowBytes * static_cast<std::size_t>(r.bottom - r.top));
  for (int y = r.top; y < r.bottom; ++y) {
    std::memcpy(g_lock.beforeDraw.data() + static_cast<std::size_t>(y - r.top) * rowBytes,
                img.Image + static_cast<std::ptrdiff_t>(y) * img.Pitch + static_cast<std::ptrdiff_t>(r.left) * bpp,
                rowBytes);
  }
}

// A texture target takes back only the pixels the draw changed, run by run along each row; every other pixel keeps
// its exact value, alpha included (the work format has no alpha and may hold less precision than the texture). A
// changed pixel is written opaque, as an opaque draw of the device leaves it. A draw that leaves a pixel's colour as
// it was cannot be told from no draw there: such a pixel keeps its alpha.
void ConvertChangedBackToTexture() {
  const RECT& r = g_lock.convertedRect;
  const MEMIMG& img = g_lock.convertImage;
  const int bpp = MemImgBytesPerPixel(&img);
  const int w = r.right - r.left;
  const auto rowBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(bpp);
  for (int y = r.top; y < r.bottom; ++y) {
    const std::uint8_t* now =
        img.Image + static_cast<std::ptrdiff_t>(y) * img.Pitch + static_cast<std::ptrdiff_t>(r.left) * bpp;
    const std::uint8_t* was = g_lock.beforeDraw.data() + static_cast<std::size_t>(y - r.top) * rowBytes;
    const auto changed = [&](int x) {
      return std::memcmp(now + static_cast<std::ptrdiff_t>(x) * bpp, was + static_cast<std::ptrdiff_t>(x) * bpp,
                         static_cast<std::size_t>(bpp)) != 0;
    };
    for (int x = 0; x < w;) {
      if (!changed(x)) {
        ++x;
        continue;
      }
      int end = x + 1;
      while (end < w && changed(end)) ++end;
      const ImageRect run{r.left + x, y, r.left + end, y + 1};
      ConvertTransferRect(g_lock.lockedPixels, g_lock.lockedPitch, g_lock.lockedFormat, img.Image, img.Pitch,
                          img.ColorInfo, nullptr, 0, nullptr, x, y - r.top, &run, 0, 0, 0, 0, 0, 0, 0);
      x = end;
    }
  }
}

void ConvertBackToScreen() {
  const RECT& r = g_lock.convertedRect;
  const MEMIMG& img = g_lock.convertImage;
  if (g_lock.lockedFormat != nullptr) {
    ConvertChangedBackToTexture();
  } else if (GetScreenBits() == 8) {
    for (int y = r.top; y < r.bottom; ++y) {
      std::uint8_t* dst = g_lock.lockedPixels + static_cast<std::ptrdiff_t>(y - r.top) * g_lock.lockedPitch;
      const auto* src =
          reinterpret_cast<const std::uint32_t*>(img.Image + static_cast<std::ptrdiff_t>(y) * img.Pitch) + r.left;
      for (int x = 0; x < r.right - r.left; ++x) dst[x] = RgbToPaletteIndex(src[x] & 0xFFFFFFu);
    }
  } else {
    const ImageRect src{r.left, r.top, r.right, r.bottom};
    ConvertTransferRect(g_lock.lockedPixels, g_lock.lockedPitch, GetScreenColorData(), img.Image, img.Pitch,
                        img.ColorInfo, nullptr, 0, nullptr, 0, 0, &src, 0, 0, 0, 0, 0, 0, 0);
  }
  g_lock.converted = 0;
  g_lock.lockedFormat = nullptr;
}

[[noreturn]] void Fatal(const char* message) {
  FatalExit(message);
  __builtin_unreachable();
}

dd::Surface* MakeSurface(std::uint32_t caps, int width, int height, const char* failure) {
  dd::Surface* s = nullptr;
  dd::SurfaceDesc desc{caps, width, height, 0, {}};
  if (DirectDrawDevice()->CreateSurface(desc, &s) != dd::kOk) Fatal(failure);
  return s;
}

// The back image over the locked back surface (software model).
void MapBackImage() {
  std::uint8_t* pixels = nullptr;
  int pitch = 0;
  if (g_Screens.back->Lock(nullptr, dd::kLockWait, &pixels, &pitch) != dd::kOk)
    Fatal("バックサーフェスのロックに失敗しました");
  std::memset(&g_Screens.backImage, 0, sizeof(MEMIMG));
  g_Screens.backImage.Image = pixels;
  if (InitMemImg(&g_Screens.backImage, ScreenWidth(), ScreenHeight(), pitch, 0,
                 ScreenRequestedBits() == 16 ? kFormat16 : kFormat32, 0, 0, 0) != 0)
    Fatal("バックサーフェス用の MEMIMG の作成に失敗しました\n");
}

const char* MemoryKind(const dd::Surface* s) {
  return (s->Caps() & dd::kCapsVideoMemory) != 0 ? "VIDEOMEMORY" : "SYSTEMMEMORY";
}

void ClipToScreenRect(dd::Rect* r, bool front) {
  const int w = ScreenWidth(), h = ScreenHeight();
  *r = dd::Rect{0, 0, w, h};
  if (front && g_System.windowMode == 1) {
    platform::Rect client{};
    GetClientRectWithToolbar(&client);
    *r = dd::Rect{client.left, client.top, client.left + w, client.top + h};
  }
}

}  // namespace

int IsSoftwareScreenModel() { return SoftwareRenderFlag == 1 && ScreenColorBits != 8 ? 1 : 0; }

int CreateScreenSurfaces() {
  if (DirectDrawDevice() == nullptr || g_Screens.primary != nullptr) return -1;
  WriteLog("出力画面用の DirectDrawSurface を作成します\n");
  IncreaseLogIndent();
  const int w = ScreenWidth(), h = ScreenHeight();
  ScreenBuffers& s = g_Screens;
  if (IsSoftwareScreenModel()) {
    s.mainImagesInUse = 1;
    s.primary =
        MakeSurface(dd::kCapsPrimarySurface | dd::kCapsSystemMemory, 0, 0, "プライマリサーフェスの作成に失敗しました");
    s.back = MakeSurface(dd::kCapsOffscreenPlain | dd::kCapsSystemMemory, w, h, "バックサーフェスの作成に失敗しました");
    s.back->Blt(nullptr, nullptr, nullptr, dd::kBltColorFill | dd::kBltWait, 0);
    if (MakeMemImg(&s.frontImage, w, h, ScreenRequestedBits() == 16 ? kFormat16 : kFormat32) != 0)
      Fatal("プライマリサーフェス用の MEMIMG の作成に失敗しました\n");
    s.back->PageLock();
    s.primary->PageLock();
    const std::uint32_t kind = g_DisplayDevice.formatKind;
    s.backMapped = ScreenRequestedBits() == GetScreenBits() &&
                           ((GetScreenBits() == 16 && kind == 0) || (GetScreenBits() == 32 && kind == 2))
                       ? 1
                       : 0;
    if (s.backMapped == 1) {
      MapBackImage();
    } else if (MakeMemImg(&s.backImage, w, h, ScreenRequestedBits() == 16 ? kFormat16 : kFormat32) != 0) {
      Fatal("バックサーフェス用の MEMIMG の作成に失敗しました\n");
    }
    if (MakeZBufferMemImg(&s.zImage, w, h) != 0) Fatal("Ｚバッファサーフェス用の MEMIMG の作成に失敗しました\n");
  } else {
    if (g_System.windowMode == 1 || GetFullScreenActiveFlag() == 0) {
      g_DisplayDevice.requestedBits = g_DisplayDevice.screenBits;
      g_ScreenFormat.requestedBits = g_DisplayDevice.screenBits;
      s.primary =
          MakeSurface(dd::kCapsPrimarySurface | dd::kCaps3DDevice, 0, 0, "プライマリサーフェスの作成に失敗しました");
      s.back = MakeSurface(dd::kCapsOffscreenPlain | dd::kCaps3DDevice, w, h, "バックサーフェスの作成に失敗しました");
      s.back->Blt(nullptr, nullptr, nullptr, dd::kBltColorFill | dd::kBltWait, 0);
      s.backBufferCount = 0;
    } else {
      const std::uint64_t need =
          8ull * (GetScreenBits() / 8) * static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
      const std::uint32_t total = g_DisplayDevice.totalVideoMemory;
      s.backBufferCount = total >= 0x800000u && total >= need ? 2 : 1;
      dd::SurfaceDesc desc{
          dd::kCapsPrimarySurface | dd::kCaps3DDevice | dd::kCapsFlip | dd::kCapsComplex, 0, 0, s.backBufferCount, {}};
      if (DirectDrawDevice()->CreateSurface(desc, &s.primary) != dd::kOk)
        Fatal("プライマリサーフェスの作成に失敗しました");
      s.back = s.primary->BackBuffer();
      if (s.back == nullptr) Fatal("バックバッファのポインタ取得に失敗しました");
      for (int i = 0; i < 3; ++i) {
        s.back->Blt(nullptr, nullptr, nullptr, dd::kBltColorFill | dd::kBltWait, 0);
        s.primary->Flip(nullptr, dd::kFlipWait);
      }
    }
    s.work = MakeSurface(dd::kCapsOffscreenPlain | dd::kCapsSystemMemory, w, h, "作業用サーフェスの作成に失敗しました");
    s.work->SetColorKey(0, 0);
    s.work2 =
        MakeSurface(dd::kCapsOffscreenPlain | dd::kCapsSystemMemory, w, h, "作業用サーフェス２の作成に失敗しました");
    s.work2->SetColorKey(0, 0);
    dd::Surface* z = nullptr;
    dd::SurfaceDesc zDesc{dd::kCapsZBuffer | dd::kCapsVideoMemory, w, h, 0, dd::ZBufferFormat16()};
    if (DirectDrawDevice()->CreateSurface(zDesc, &z) != dd::kOk) Fatal("Ｚバッファの作成に失敗しました");
    s.zSurface = z;
    s.back->AddAttachedSurface(z);
  }
  WriteLog("各スクリーンメモリの配置位置\n");
  IncreaseLogIndent();
  if (IsSoftwareScreenModel()) {
    WriteLog("PrimaryBuffer : SYSTEMMEMORY( MEMIMG ) ");
    WriteLog("BaskBuffer : SYSTEMMEMORY( MEMIMG ) ");
  } else {
    LogPrintf("PrimaryBuffer : %s  ", MemoryKind(s.primary));
    LogPrintf("BaskBuffer : %s  ", MemoryKind(s.back));
  }
  DecreaseLogIndent();
  DecreaseLogIndent();
  WriteLog("出力画面用の DirectDrawSurface の作成は正常に終了しました\n");
  return 0;
}

int ReleaseMainSurfaces() {
  dd::DirectDraw* object = DirectDrawDevice();
  if (object == nullptr) return -1;
  ScreenBuffers& s = g_Screens;
  if (s.mainImagesInUse == 1 && s.back != nullptr && s.backMapped == 1) s.back->Unlock();
  if (s.zSurface != nullptr) {
    if (s.back != nullptr) s.back->DeleteAttachedSurface(s.zSurface);
    object->ReleaseSurface(s.zSurface);
    s.zSurface = nullptr;
  }
  if (s.primary != nullptr) {
    WriteLog("メインサーフェスを破棄をします... 完了しました\n");
    s.primary->SetClipper(nullptr);
    // A flip chain's back buffer belongs to its primary.
    if (s.back != nullptr && s.back != s.primary->BackBuffer()) object->ReleaseSurface(s.back);
    object->ReleaseSurface(s.primary);
    s.primary = s.back = nullptr;
  }
  object->ReleaseSurface(s.work);
  object->ReleaseSurface(s.work2);
  s.work = s.work2 = nullptr;
  if (s.mainImagesInUse == 1) {
    ReleaseMemImg(&s.frontImage);
    ReleaseMemImg(&s.backImage);
    ReleaseMemImg(&s.zImage);
    std::memset(&s.frontImage, 0, sizeof(MEMIMG));
    std::memset(&s.backImage, 0, sizeof(MEMIMG));
    std::memset(&s.zImage, 0, sizeof(MEMIMG));
    s.mainImagesInUse = 0;
  }
  s.backMapped = 0;
  ReleaseMemImg(&g_lock.convertImage);
  // Nothing may keep pointing at the released screens.
  g_DrawScreenSurface.target = nullptr;
  g_DrawScreenSurface.texture = nullptr;
  g_DrawScreenSurface.zImage = nullptr;
  DrawScreenMemImg = nullptr;
  return 0;
}

int RestoreMainSurfaces() {
  if (DirectDrawDevice() == nullptr) return -1;
  for (dd::Surface* s : {g_Screens.primary, g_Screens.back, g_Screens.zSurface})
    if (s != nullptr && s->IsLost() == dd::kErrSurfaceLost) s->Restore();
  return 0;
}

namespace {

// The view of a graphic target's tile inside its storage (the storage may be shared with other graphics).
MEMIMG g_graphTargetView{};

// A texture graphic as draw target: its first texture, at the first tile's place in it. It has no target surface and
// no draw image: the device draws into it, and the lock protocol draws on a converted copy of the locked rectangle. A
// texture made without the draw-target capability is refused.
int SelectTextureDrawSurface(int handle, const GraphData* g, bool clipperWanted) {
  const Surface3DData* tile = g->TileCount > 0 ? GetSurface3DData(g->Tiles[0]) : nullptr;
  const SurfaceData* data = tile != nullptr ? GetSurfaceData(tile->Texture) : nullptr;
  if (data == nullptr || data->Surface == nullptr || data->Flags.DrawValid == 0) return -1;
  auto* texture = static_cast<platform::d3d::Texture*>(data->Surface);
  DrawScreenSurfaceState& d = g_DrawScreenSurface;
  d.screen = handle;
  d.target = nullptr;
  d.texture = texture;
  d.offsetX = tile->TextureX;
  d.offsetY = tile->TextureY;
  d.width = g->Width;
  d.height = g->Height;
  DrawScreenMemImg = nullptr;
  d.zImage = nullptr;
  d.textureFormat = GetTextureFormatColorData(static_cast<int>(data->FormatIndex));
  if (clipperWanted && g_Screens.primary != nullptr) g_Screens.primary->SetClipper(g_DisplayDevice.clipper);
  d.targetInVideoMemory = texture->SystemMemory() ? 0 : 1;
  return 0;
}

// A graphic as draw target: its first tile's surface, or its image as the draw image, so every draw path writes into
// the graphic's own pixels. A graphic without a usable tile is refused.
int SelectGraphDrawSurface(int handle, bool clipperWanted) {
  const GraphData* g = GetGraphData(handle);
  if (g == nullptr) return -1;
  if (g->Flags.Texture != 0) return SelectTextureDrawSurface(handle, g, clipperWanted);
  if (g->TileCount < 1) return -1;
  const Surface2D* tile = GetSurface2D(g->Tiles[0]);
  if (tile == nullptr || tile->Width < g->Width || tile->Height < g->Height) return -1;
  SurfaceData* data = GetSurfaceData(tile->SurfaceDataHandle);
  if (data == nullptr) return -1;
  if (data->Flags.Texture == 0 && data->Surface != nullptr) {
    // A tile held as a display surface: the surface is the target, the tile's place in it the offset.
    auto* surface = static_cast<dd::Surface*>(data->Surface);
    DrawScreenSurfaceState& d = g_DrawScreenSurface;
    d.screen = handle;
    d.target = surface;
    d.texture = nullptr;
    d.offsetX = tile->SourceX;
    d.offsetY = tile->SourceY;
    d.width = g->Width;
    d.height = g->Height;
    DrawScreenMemImg = nullptr;
    d.zImage = nullptr;
    if (clipperWanted && g_Screens.primary != nullptr) g_Screens.primary->SetClipper(g_DisplayDevice.clipper);
    d.targetInVideoMemory = (surface->Caps() & dd::kCapsVideoMemory) != 0 ? 1 : 0;
    return 0;
  }
  MEMIMG view{};
  const MEMIMG* image = TileMemImg(tile, &view);
  if (image == nullptr) return -1;
  if (image == &view) {
    g_graphTargetView = view;
    image = &g_graphTargetView;
  }
  DrawScreenSurfaceState& d = g_DrawScreenSurface;
  d.screen = handle;
  d.target = nullptr;
  d.texture = nullptr;
  d.offsetX = d.offsetY = 0;
  d.width = g->Width;
  d.height = g->Height;
  DrawScreenMemImg = const_cast<MEMIMG*>(image);
  d.zImage = MemImgHasPixels(&data->ZImage) ? &data->ZImage : nullptr;
  if (clipperWanted && g_Screens.primary != nullptr) g_Screens.primary->SetClipper(g_DisplayDevice.clipper);
  d.targetInVideoMemory = 0;
  return 0;
}

}  // namespace

int SetDrawScreenSurface(int screen) {
  DrawScreenSurfaceState& d = g_DrawScreenSurface;
  const bool clipperWanted = g_System.windowMode == 1 || GetGDIVisibleMode() == 1 || GetMenuFlag() == 1;
  if (screen != -4 && screen != -2) return SelectGraphDrawSurface(screen, clipperWanted);
  d.screen = screen;
  d.texture = nullptr;
  d.offsetX = d.offsetY = 0;
  d.width = ScreenWidth();
  d.height = ScreenHeight();
  if (screen == -4) {
    d.target = g_Screens.primary;
    DrawScreenMemImg = g_Screens.mainImagesInUse == 1 ? &g_Screens.frontImage : nullptr;
    d.zImage = nullptr;
    if (clipperWanted && g_Screens.primary != nullptr) g_Screens.primary->SetClipper(nullptr);
  } else {
    d.target = g_Screens.back;
    DrawScreenMemImg = g_Screens.mainImagesInUse == 1 ? &g_Screens.backImage : nullptr;
    d.zImage = g_Screens.mainImagesInUse == 1 ? &g_Screens.zImage : nullptr;
    if (clipperWanted && g_Screens.primary != nullptr) g_Screens.primary->SetClipper(g_DisplayDevice.clipper);
  }
  d.targetInVideoMemory = d.target != nullptr && (d.target->Caps() & dd::kCapsVideoMemory) != 0 ? 1 : 0;
  return 0;
}

int RefreshGraphDrawSurface() {
  const int screen = g_DrawScreenSurface.screen;
  if (screen == -4 || screen == -2) return 0;
  if (SetDrawScreenSurface(screen) == 0) return 0;
  ForgetDrawTargetGraph(screen);
  return -1;
}

void ForgetDrawTargetGraph(int handle) {
  DrawScreenSurfaceState& d = g_DrawScreenSurface;
  if (handle == -4 || handle == -2 || d.screen != handle) return;
  DrawScreenMemImg = nullptr;
  d.zImage = nullptr;
  d.target = nullptr;
  d.texture = nullptr;
}

int ClearDrawScreenSurface() {
  if (GetDirectDrawObject() == nullptr || DirectDrawDevice() == nullptr) return -1;
  if (g_DisplayDevice.up == 1) G_D3D_EndScene();
  G_D3D_FlushVertexBatch();
  DrawScreenSurfaceState& d = g_DrawScreenSurface;
  if (IsSoftwareScreenModel()) {
    if (DrawScreenMemImg != nullptr) FillMemImg(DrawScreenMemImg, nullptr, 0);
    if (d.zImage != nullptr) FillMemImg(d.zImage, nullptr, 65535);
    return 0;
  }
  if (d.screen != -4 && d.screen != -2) {
    // A texture graphic (no target surface, no draw image) is left to the device.
    if (d.target != nullptr) {
      // A graphic held as a display surface: its Z surface depth-filled, the surface filled with 0.
      if (dd::Surface* z = d.target->AttachedSurface(); z != nullptr) {
        const dd::Rect whole{0, 0, d.target->Width(), d.target->Height()};
        z->Blt(&whole, nullptr, nullptr, dd::kBltDepthFill | dd::kBltWait, 0);
      }
      d.target->Blt(nullptr, nullptr, nullptr, dd::kBltColorFill | dd::kBltWait, 0);
      return 0;
    }
    // A graphic held as a memory image: the renderer's rectangle fill with colour 0, which follows the blend mode,
    // its parameter, the brightness and the draw area.
    if (d.zImage != nullptr) FillMemImg(d.zImage, nullptr, 65535);
    if (DrawScreenMemImg != nullptr) {
      const RECT whole{0, 0, DrawScreenMemImg->Width, DrawScreenMemImg->Height};
      FillMemImgRect(DrawScreenMemImg, &whole, 0);
    }
    return 0;
  }
  if (d.target == nullptr) return 0;
  dd::Rect rect{};
  ClipToScreenRect(&rect, d.screen == -4);
  d.target->Blt(&rect, nullptr, nullptr, dd::kBltColorFill, 0);
  // The screen's Z surface is cleared with either screen.
  if (g_Screens.zSurface != nullptr) {
    const dd::Rect whole{0, 0, ScreenWidth(), ScreenHeight()};
    g_Screens.zSurface->Blt(&whole, nullptr, nullptr, dd::kBltDepthFill | dd::kBltWait, 65535);
  }
  return 0;
}

namespace {

// Whether a draw blends with what the destination holds: a blend mode other than a plain copy, a source graphic with
// an alpha channel, or a blend graphic.
bool BlendingNeeded(const Surface2D* tile) {
  const GraphDrawState& st = g_GraphDrawState;
  if (!(st.BlendMode == 0 || (st.BlendMode == 1 && st.BlendParam == 255)) || st.BlendGraph != -1) return true;
  const GraphData* owner = tile != nullptr ? GetGraphData(tile->Owner) : nullptr;
  return owner != nullptr && owner->Flags.AlphaChFlag != 0;
}

// The destination surface of a locked draw: the mask's scratch surface while the mask is on, else the target.
dd::Surface* LockDestinationSurface() {
  return g_GraphDrawState.MaskActive != 0 ? GetMaskSurface() : g_DrawScreenSurface.target;
}

// A destination whose pixels are costly to read: the mask's scratch surface in display memory while the mask is on,
// else a target in display memory.
bool DestinationSpecial() {
  const GraphDrawState& st = g_GraphDrawState;
  if (st.MaskActive != 0) return GetMaskSurface() != nullptr && st.MaskInVideoMemory != 0;
  return g_DrawScreenSurface.targetInVideoMemory == 1;
}

// The draw target's origin on the destination surface: the target's offset inside a shared surface, and on the front
// screen of a window the client origin (the primary spans the desktop). The mask's scratch has the target's frame.
void DestinationOrigin(int* ox, int* oy) {
  const DrawScreenSurfaceState& d = g_DrawScreenSurface;
  *ox = *oy = 0;
  if (g_GraphDrawState.MaskActive != 0) return;
  *ox = d.offsetX;
  *oy = d.offsetY;
  if (d.screen == -4 && IsDrawingToFrontInWindow() == 1) {
    platform::Rect client{};
    GetClientRectWithToolbar(&client);
    *ox += client.left;
    *oy += client.top;
  }
}

// The hardware copy: a source tile held as a display surface, no blending, no brightness and a destination surface,
// whose memory kinds match (a system-memory source onto an ordinary destination, a display-memory source onto a
// special one).
bool ChooseHardwareBlt(Surface2D* tile, int bltAllowed, const RECT* srcRect, const RECT* destRect) {
  if (bltAllowed == 0 || tile == nullptr || srcRect == nullptr) return false;
  SurfaceData* data = GetSurfaceData(tile->SurfaceDataHandle);
  if (data == nullptr || data->Flags.Texture != 0 || data->Surface == nullptr) return false;
  if (BlendingNeeded(tile) || g_GraphDrawState.Brightness != kNoBrightness) return false;
  dd::Surface* dest = LockDestinationSurface();
  if (dest == nullptr) return false;
  if (data->Flags.SystemMemory != (DestinationSpecial() ? 0 : 1)) return false;
  int ox = 0, oy = 0;
  DestinationOrigin(&ox, &oy);
  g_LockBlt = LockBltChoice{
      1, static_cast<dd::Surface*>(data->Surface),
      dd::Rect{srcRect->left + tile->SourceX, srcRect->top + tile->SourceY, srcRect->right + tile->SourceX,
               srcRect->bottom + tile->SourceY},
      dest, dd::Rect{destRect->left + ox, destRect->top + oy, destRect->right + ox, destRect->bottom + oy}};
  return true;
}

// Converts a locked rectangle of w x h pixels in place between two formats of the same pixel size (the screen's
// layout and the standard one of its depth).
void ConvertInPlace(std::uint8_t* pixels, int pitch, int w, int h, const ColorData* to, const ColorData* from) {
  const int rowBytes = w * (GetScreenBits() / 8);
  std::vector<std::uint8_t> copy(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(copy.data() + static_cast<std::size_t>(y) * rowBytes, pixels + static_cast<std::ptrdiff_t>(y) * pitch,
                static_cast<std::size_t>(rowBytes));
  const ImageRect all{0, 0, w, h};
  ConvertTransferRect(pixels, pitch, to, copy.data(), rowBytes, from, nullptr, 0, nullptr, 0, 0, &all, 0, 0, 0, 0, 0, 0,
                      0);
}

int AttachLockSource(Surface2D* tile);

}  // namespace

int LockDrawScreenBuffer(Surface2D* tile, int bltAllowed, const RECT* srcRect, const RECT* destRect, int directWrite,
                         std::uint32_t* colour1, std::uint32_t* colour2) {
  if (IsSoftwareScreenModel()) return 0;
  if (destRect == nullptr) return -1;
  LockWorkMemImg = LockSourceMemImg = nullptr;
  g_LockBlt.chosen = 0;
  if (ChooseHardwareBlt(tile, bltAllowed, srcRect, destRect)) return 0;
  const bool conversion = NeedsConversion();
  RECT r = *destRect;
  ClipRect(&r, &g_GraphDrawState.DrawArea);
  if (r.left == r.right || r.top == r.bottom) return -1;
  DrawScreenSurfaceState& d = g_DrawScreenSurface;
  MEMIMG* mask = g_GraphDrawState.MaskActive != 0 ? GetMaskMemImg() : nullptr;
  if (mask != nullptr && MemImgHasPixels(mask)) {
    LockWorkMemImg = mask;
    return AttachLockSource(tile);
  }
  if (g_GraphDrawState.MaskActive == 0 && DrawScreenMemImg != nullptr && MemImgHasPixels(DrawScreenMemImg)) {
    // Graphics keep standard pixels on screens whose colour values are of another layout (palette indices too).
    if (conversion) {
      if (colour1 != nullptr) *colour1 = ScreenColourToWork(*colour1);
      if (colour2 != nullptr) *colour2 = ScreenColourToWork(*colour2);
    }
    if (d.offsetX == 0 && d.offsetY == 0) {
      LockWorkMemImg = DrawScreenMemImg;
    } else {
      std::memset(&g_lock.destImage, 0, sizeof(MEMIMG));
      DeriveMemImg(&g_lock.destImage, DrawScreenMemImg, d.offsetX, d.offsetY, d.width, d.height);
      LockWorkMemImg = &g_lock.destImage;
    }
    return AttachLockSource(tile);
  }
  if (g_GraphDrawState.MaskActive == 0 && d.texture != nullptr) {
    // A texture graphic: the draw works on a copy of the rectangle in the work format (the texture's format may be
    // another); what it changed goes back into the texture at the unlock. A failed lock skips the draw with -1, as
    // on the surfaces below: there is no image to draw into.
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    const ColorData* format = nullptr;
    if (LockDrawTargetTexture(&r, &pixels, &pitch, &format) < 0) return -1;
    g_lock.textureLocked = 1;
    g_lock.destLocked = 1;
    g_lock.clipped = r;
    LockWorkMemImg = ConvertFromScreen(r, pixels, pitch, d.width, d.height, format);
    if (LockWorkMemImg == nullptr) {
      UnlockDrawScreenBuffer();
      return -1;
    }
    KeepConvertedRect();
    if (conversion) {
      if (colour1 != nullptr) *colour1 = ScreenColourToWork(*colour1);
      if (colour2 != nullptr) *colour2 = ScreenColourToWork(*colour2);
    }
    return AttachLockSource(tile);
  }
  dd::Surface* surface = LockDestinationSurface();
  if (surface == nullptr) return -1;
  int ox = 0, oy = 0;
  DestinationOrigin(&ox, &oy);
  const dd::Rect lockRect{r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
  const int w = r.right - r.left, h = r.bottom - r.top;
  const bool blending = BlendingNeeded(tile);
  // The work surface takes the draw when the destination is costly to read and the draw reads it, and when the
  // screen's layout is not the renderer's and the draw does more than write colour values already in that layout.
  // Brightness changes colours channel by channel, and 8-bit palette indices are no colours the renderer can write in
  // place: both go through the work surface as well.
  const bool plainWrite = directWrite == 1 && !blending && g_GraphDrawState.Brightness == kNoBrightness;
  const bool throughWork = (DestinationSpecial() && blending) || (conversion && (!plainWrite || GetScreenBits() == 8));
  std::uint8_t* pixels = nullptr;
  int pitch = 0;
  dd::Surface* locked = surface;
  if (throughWork) {
    locked = g_Screens.work;
    const dd::Rect whole{0, 0, w, h};
    // A copy or lock that fails skips the draw; the caller sees -1 so that it never draws through a stale image.
    if (locked == nullptr || CopySurfaceRect(locked, surface, 0, 0, &lockRect, -1) < 0) return -1;
    if (locked->Lock(&whole, dd::kLockWait, &pixels, &pitch) != dd::kOk) return -1;
  } else if (surface->Lock(&lockRect, dd::kLockWait, &pixels, &pitch) != dd::kOk) {
    return -1;
  }
  g_lock.destSurface = surface;
  g_lock.lockedSurface = locked;
  g_lock.destLocked = 1;
  g_lock.throughWork = throughWork ? 1 : 0;
  g_lock.destRect = lockRect;
  g_lock.clipped = r;
  if (throughWork) {
    // The work surface holds only the locked rectangle: drawing is kept inside it.
    g_lock.savedArea = g_GraphDrawState.DrawArea;
    g_lock.areaNarrowed = 1;
    g_GraphDrawState.DrawArea = r;
  }
  if (throughWork && conversion) {
    if (GetScreenBits() == 8) {
      LockWorkMemImg = ConvertFromScreen(r, pixels, pitch, d.width, d.height, nullptr);
      if (LockWorkMemImg == nullptr) {
        UnlockDrawScreenBuffer();
        return -1;
      }
    } else {
      ConvertInPlace(pixels, pitch, w, h, GetStandardColorData(WorkFormat(), 0, 0), GetScreenColorData());
      g_lock.workPixels = pixels;
      g_lock.workPitch = pitch;
      g_lock.convertedInPlace = 1;
    }
    // The callers' colours are values of the screen's format.
    if (colour1 != nullptr) *colour1 = ScreenColourToWork(*colour1);
    if (colour2 != nullptr) *colour2 = ScreenColourToWork(*colour2);
    if (LockWorkMemImg != nullptr) return AttachLockSource(tile);
  }
  // The image's pixel pointer is set back so that coordinates in the draw target's frame index it directly.
  const int bpp = GetScreenBits() == 16 ? 2 : 4;
  std::memset(&g_lock.destImage, 0, sizeof(MEMIMG));
  g_lock.destImage.Image =
      pixels - static_cast<std::ptrdiff_t>(r.left) * bpp - static_cast<std::ptrdiff_t>(r.top) * pitch;
  if (InitMemImg(&g_lock.destImage, d.width, d.height, pitch, 0, WorkFormat(), 0, 0, 0) != 0) {
    UnlockDrawScreenBuffer();
    return -1;
  }
  LockWorkMemImg = &g_lock.destImage;
  return AttachLockSource(tile);
}

namespace {

// An 8-bit tile surface as the source of a converted draw: its palette indices as work-format colours in a buffer of
// the lock's own, palette entry 0 (the surface's colour key on an 8-bit screen) as the transparent colour. The
// locked surface is unlocked at once.
int AttachPaletteSource(const Surface2D* tile, const std::uint8_t* pixels, int pitch) {
  g_lock.sourceRgb.resize(static_cast<std::size_t>(tile->Width) * tile->Height);
  for (int y = 0; y < tile->Height; ++y) {
    const std::uint8_t* src = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    std::uint32_t* dst = g_lock.sourceRgb.data() + static_cast<std::size_t>(y) * tile->Width;
    for (int x = 0; x < tile->Width; ++x) dst[x] = PaletteIndexToRgb(src[x]);
  }
  g_lock.sourceSurface->Unlock();
  g_lock.sourceLocked = 0;
  g_lock.sourceImage.Image = reinterpret_cast<std::uint8_t*>(g_lock.sourceRgb.data());
  if (InitMemImg(&g_lock.sourceImage, tile->Width, tile->Height, tile->Width * 4, PaletteIndexToRgb(0), kFormat32, 0, 0,
                 0) != 0) {
    UnlockDrawScreenBuffer();
    return -1;
  }
  LockSourceMemImg = &g_lock.sourceImage;
  return 0;
}

int AttachLockSource(Surface2D* tile) {
  if (tile != nullptr) {
    SurfaceData* data = GetSurfaceData(tile->SurfaceDataHandle);
    if (data != nullptr && data->Flags.Texture == 0 && data->Surface != nullptr) {
      // A tile held as a display surface: its rectangle is read as the source image, through work surface 2 when the
      // surface is costly to read or holds a layout the renderer does not draw (palette indices on an 8-bit screen,
      // X1R5G5B5 and the like: the copy is converted to the standard layout).
      auto* surface = static_cast<dd::Surface*>(data->Surface);
      const dd::Rect rect{tile->SourceX, tile->SourceY, tile->SourceX + tile->Width, tile->SourceY + tile->Height};
      dd::Surface* locked = surface;
      dd::Rect lockRect = rect;
      if (data->Flags.SystemMemory == 0 || NeedsConversion()) {
        locked = g_Screens.work2;
        lockRect = dd::Rect{0, 0, tile->Width, tile->Height};
        if (locked == nullptr || CopySurfaceRect(locked, surface, 0, 0, &rect, -1) < 0) {
          UnlockDrawScreenBuffer();
          return 0;
        }
        g_lock.sourceThroughWork2 = 1;
      }
      std::uint8_t* pixels = nullptr;
      int pitch = 0;
      // The copy of another layout is converted where it lies.
      const std::uint32_t access = NeedsConversion() && GetScreenBits() != 8 ? 0 : dd::kLockReadOnly;
      if (locked->Lock(&lockRect, dd::kLockWait | access, &pixels, &pitch) != dd::kOk) {
        UnlockDrawScreenBuffer();
        return 0;
      }
      g_lock.sourceSurface = locked;
      g_lock.sourceLocked = 1;
      std::memset(&g_lock.sourceImage, 0, sizeof(MEMIMG));
      if (GetScreenBits() == 8) return AttachPaletteSource(tile, pixels, pitch);
      g_lock.sourceImage.Image = pixels;
      const std::uint32_t c = data->TransparentColor;
      std::uint32_t key = static_cast<std::uint32_t>(MakeColorValueBody((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
      if (NeedsConversion()) {
        // Another layout of 16 or 32 bits: the copy in work surface 2 becomes the standard layout, the colour key
        // with it (converted the same way, so that the key's pixels still equal it).
        ConvertInPlace(pixels, pitch, tile->Width, tile->Height, GetStandardColorData(WorkFormat(), 0, 0),
                       GetScreenColorData());
        std::uint8_t keyPixel[4] = {};
        std::memcpy(keyPixel, &key, sizeof keyPixel);
        ConvertInPlace(keyPixel, 4, 1, 1, GetStandardColorData(WorkFormat(), 0, 0), GetScreenColorData());
        key = 0;
        std::memcpy(&key, keyPixel, static_cast<std::size_t>(GetScreenBits() / 8));
      }
      if (InitMemImg(&g_lock.sourceImage, tile->Width, tile->Height, pitch, key, WorkFormat(), 0, 0, 0) != 0) {
        UnlockDrawScreenBuffer();
        return -1;
      }
      LockSourceMemImg = &g_lock.sourceImage;
      return 0;
    }
    if (data == nullptr || !MemImgHasPixels(&data->Image)) {
      UnlockDrawScreenBuffer();
      return -1;
    }
    LockSourceMemImg = const_cast<MEMIMG*>(TileMemImg(tile, &g_lock.sourceImage));
  }
  return 0;
}

}  // namespace

int ScreenNeedsConversion() { return IsSoftwareScreenModel() == 0 && NeedsConversion() ? 1 : 0; }

std::uint32_t ScreenColourToDrawFormat(std::uint32_t value) {
  return ScreenNeedsConversion() == 1 ? ScreenColourToWork(value) : value;
}

int LockWentThroughWorkSurface() { return g_lock.destLocked == 1 && g_lock.throughWork == 1 ? 1 : 0; }
int LockSourceWentThroughWorkSurface2() { return g_lock.sourceThroughWork2; }
dd::Surface* LockedDestinationSurface() {
  return g_lock.destLocked == 1 && g_lock.throughWork == 0 && g_lock.converted == 0 ? g_lock.destSurface : nullptr;
}

int UnlockDrawScreenBuffer() {
  if (IsSoftwareScreenModel()) return 0;
  if (g_lock.destLocked == 1) {
    const int w = g_lock.clipped.right - g_lock.clipped.left, h = g_lock.clipped.bottom - g_lock.clipped.top;
    if (g_lock.converted == 1) ConvertBackToScreen();
    if (g_lock.convertedInPlace == 1) {
      ConvertInPlace(g_lock.workPixels, g_lock.workPitch, w, h, GetScreenColorData(),
                     GetStandardColorData(WorkFormat(), 0, 0));
    }
    if (g_lock.lockedSurface != nullptr) g_lock.lockedSurface->Unlock();
    if (g_lock.textureLocked == 1) UnlockDrawTargetTexture();
    if (g_lock.throughWork == 1) {
      const dd::Rect whole{0, 0, w, h};
      CopySurfaceRect(g_lock.destSurface, g_lock.lockedSurface, g_lock.destRect.left, g_lock.destRect.top, &whole, -1);
    }
  }
  if (g_lock.sourceLocked == 1 && g_lock.sourceSurface != nullptr) g_lock.sourceSurface->Unlock();
  if (g_lock.areaNarrowed == 1) g_GraphDrawState.DrawArea = g_lock.savedArea;
  g_lock.areaNarrowed = g_lock.convertedInPlace = g_lock.converted = g_lock.textureLocked = 0;
  g_lock.lockedFormat = nullptr;
  g_lock.destLocked = g_lock.sourceLocked = g_lock.throughWork = g_lock.sourceThroughWork2 = 0;
  g_lock.destSurface = g_lock.lockedSurface = g_lock.sourceSurface = nullptr;
  // A source image over locked surface memory goes with the lock.
  if (g_lock.sourceImage.Tag == kMemImgTag && g_lock.sourceImage.NotOwned == 1)
    std::memset(&g_lock.sourceImage, 0, sizeof(MEMIMG));
  LockWorkMemImg = LockSourceMemImg = nullptr;
  return 0;
}

int ReloadFrontMemImg() {
  ScreenBuffers& s = g_Screens;
  if (s.frontStale == 0 || s.primary == nullptr || s.mainImagesInUse == 0) return 0;
  dd::Rect rect{};
  ClipToScreenRect(&rect, true);
  std::uint8_t* pixels = nullptr;
  int pitch = 0;
  if (s.primary->Lock(&rect, dd::kLockWait | dd::kLockReadOnly, &pixels, &pitch) != dd::kOk) return -1;
  const ImageRect src{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  ConvertTransferRect(s.frontImage.Image, s.frontImage.Pitch, s.frontImage.ColorInfo, pixels, pitch,
                      GetScreenColorData(), nullptr, 0, nullptr, 0, 0, &src, 0, 0, 0, 0, 0, 0, 0);
  s.primary->Unlock();
  s.frontStale = 0;
  return 0;
}

int WriteFrontRect(const RECT* rect) {
  ScreenBuffers& s = g_Screens;
  if (s.primary == nullptr || s.mainImagesInUse == 0 || rect == nullptr) return 0;
  RECT r = *rect;
  const RECT screen{0, 0, ScreenWidth(), ScreenHeight()};
  ClipRect(&r, &screen);
  if (r.left == r.right || r.top == r.bottom) return 0;
  int ox = 0, oy = 0;
  if (g_System.windowMode == 1) {
    platform::Rect client{};
    GetClientRectWithToolbar(&client);
    ox = client.left;
    oy = client.top;
  }
  dd::Rect lockRect{r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
  const dd::Rect bounds{0, 0, s.primary->Width(), s.primary->Height()};
  lockRect.left = lockRect.left < bounds.left ? bounds.left : lockRect.left;
  lockRect.top = lockRect.top < bounds.top ? bounds.top : lockRect.top;
  lockRect.right = lockRect.right > bounds.right ? bounds.right : lockRect.right;
  lockRect.bottom = lockRect.bottom > bounds.bottom ? bounds.bottom : lockRect.bottom;
  if (lockRect.left >= lockRect.right || lockRect.top >= lockRect.bottom) return 0;
  std::uint8_t* pixels = nullptr;
  int pitch = 0;
  if (s.primary->Lock(&lockRect, dd::kLockWait | dd::kLockWriteOnly, &pixels, &pitch) != dd::kOk) return -1;
  const ImageRect src{lockRect.left - ox, lockRect.top - oy, lockRect.right - ox, lockRect.bottom - oy};
  ConvertTransferRect(pixels, pitch, GetScreenColorData(), s.frontImage.Image, s.frontImage.Pitch,
                      s.frontImage.ColorInfo, nullptr, 0, nullptr, 0, 0, &src, 0, 0, 0, 0, 0, 0, 0);
  s.primary->Unlock();
  return 0;
}

int LockDrawTargetTexture(const RECT* rect, std::uint8_t** pixels, int* pitch, const ColorData** format) {
  const DrawScreenSurfaceState& d = g_DrawScreenSurface;
  if (d.texture == nullptr || d.textureFormat == nullptr || rect == nullptr) return -1;
  // What the device still holds in its batch belongs under what is read or drawn here.
  G_D3D_FlushVertexBatch();
  const dd::Rect r{rect->left + d.offsetX, rect->top + d.offsetY, rect->right + d.offsetX, rect->bottom + d.offsetY};
  if (d.texture->Lock(&r, dd::kLockWait, pixels, pitch) != dd::kOk) return -1;
  *format = d.textureFormat;
  return 0;
}

void UnlockDrawTargetTexture() {
  if (g_DrawScreenSurface.texture != nullptr) g_DrawScreenSurface.texture->Unlock();
}

dd::Surface* GetPrimarySurface() { return g_Screens.primary; }
dd::Surface* GetBackSurface() { return g_Screens.back; }
dd::Surface* GetWorkSurface() { return g_Screens.work; }
dd::Surface* GetDrawTargetSurface() { return g_DrawScreenSurface.target; }
int IsDrawingToFrontInWindow() {
  return g_System.windowMode == 1 && g_DrawScreenSurface.target != nullptr &&
                 g_DrawScreenSurface.target == g_Screens.primary
             ? 1
             : 0;
}

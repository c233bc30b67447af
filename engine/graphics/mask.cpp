/*
 * Keeps a screen-sized byte mask and a scratch image or surface in the screen's format, and uses
 * them to limit where draws land. Before a draw, MaskDrawBegin copies the target's rectangle into
 * the scratch, and the device draws into the scratch. MaskDrawEnd then turns each pixel the mask
 * protects into the colour key and copies every non-key pixel back to the target. Under the
 * software model the scratch is a MEMIMG, otherwise a DirectDraw surface; a texture draw target is
 * handled through its locked memory with per-pixel format conversion. All of this state lives in
 * g_MaskScreen, with flags in g_GraphDrawState.
 */
#include "engine/graphics/mask.h"

#include <algorithm>
#include <cstring>

#include "engine/core/mem_alloc.h"
#include "engine/core/window/message.h"
#include "engine/core/start_engine.h"
#include "engine/core/system_record.h"
#include "engine/core/window/window.h"
#include "engine/graphics/color_data.h"
#include "engine/graphics/convert_transfer.h"
#include "engine/graphics/d3d/d3d_state.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/present.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/graphics/surface_data.h"
#include "engine/softrender/graphics_glue.h"

namespace dd = platform::dd;

MaskScreenState g_MaskScreen{};

namespace {

// Bytes per screen pixel: 1, 2 or 4 (16 bits while unset).
int ScreenPixelBytes() {
  const int bits = g_DisplayDevice.screenBits == 0 ? 16 : static_cast<int>(g_DisplayDevice.screenBits);
  return bits / 8;
}

bool SoftwareScratch() { return IsSoftwareScreenModel() == 1; }

bool ScratchExists() {
  const MaskScreenState& m = g_MaskScreen;
  // Under the software model the scratch counts only when its MEMIMG has pixels; otherwise the
  // surface pointer alone decides.
  return SoftwareScratch() ? m.scratch != nullptr && MemImgHasPixels(m.scratch) : m.scratchSurface != nullptr;
}

void EndSceneWhenUp() {
  // The surface locks and blits that follow are done with the device out of its scene.
  if (g_DisplayDevice.up == 1) G_D3D_EndScene();
}

// The rectangle clipped to the draw area; false when nothing is left.
bool ClipToDrawArea(int x1, int y1, int x2, int y2, RECT* out) {
  *out = RECT{x1, y1, x2, y2};
  ClipRect(out, &g_GraphDrawState.DrawArea);
  return out->left < out->right && out->top < out->bottom;
}

// The front screen of a hardware-drawn screen lies at the window's client origin on the primary.
void ClientShift(int* dx, int* dy) {
  *dx = *dy = 0;
  // The shift applies only to screen -4, with a hardware scratch, in window mode 1; in every other
  // case it stays 0,0.
  if (g_GraphDrawState.DrawScreen != -4 || SoftwareScratch() || g_System.windowMode != 1) return;
  platform::Rect client{};
  GetClientRectWithToolbar(&client);
  *dx = client.left;
  *dy = client.top;
}

// Same-format rows copy from one image to the other (the scratch has the screen's format).
void CopyImageRect(MEMIMG* dest, const MEMIMG* src, const RECT& r) {
  const int bpp = MemImgBytesPerPixel(src);
  const std::size_t bytes = static_cast<std::size_t>(r.right - r.left) * bpp;
  for (int y = r.top; y < r.bottom; ++y) {
    std::memcpy(dest->Image + static_cast<std::ptrdiff_t>(y) * dest->Pitch + static_cast<std::ptrdiff_t>(r.left) * bpp,
                src->Image + static_cast<std::ptrdiff_t>(y) * src->Pitch + static_cast<std::ptrdiff_t>(r.left) * bpp,
                bytes);
  }
}

// Copies every pixel of the rectangle that is not the key colour from src to dest (same formats).
template <typename Pixel>
void CopyKeyedRows(std::uint8_t* dest, int destPitch, const std::uint8_t* src, int srcPitch, int width, int height,
                   std::uint32_t key) {
  // The key is truncated to the pixel width; for example, 0x00FF00FF compares as 0x00FF in a
  // 16-bit image.
  const Pixel k = static_cast<Pixel>(key);
  for (int y = 0; y < height; ++y) {
    Pixel* d = reinterpret_cast<Pixel*>(dest + static_cast<std::ptrdiff_t>(y) * destPitch);
    const Pixel* s = reinterpret_cast<const Pixel*>(src + static_cast<std::ptrdiff_t>(y) * srcPitch);
    for (int x = 0; x < width; ++x)
      if (s[x] != k) d[x] = s[x];
  }
}

void CopyKeyed(std::uint8_t* dest, int destPitch, const std::uint8_t* src, int srcPitch, int width, int height, int bpp,
               std::uint32_t key) {
  // Any bpp other than 1 or 2 is handled as 4 bytes.
  if (bpp == 1) CopyKeyedRows<std::uint8_t>(dest, destPitch, src, srcPitch, width, height, key);
  else if (bpp == 2) CopyKeyedRows<std::uint16_t>(dest, destPitch, src, srcPitch, width, height, key);
  else CopyKeyedRows<std::uint32_t>(dest, destPitch, src, srcPitch, width, height, key);
}

// Turns every pixel of the rectangle that the mask protects into the key colour. `pixels` addresses the rectangle's
// first pixel. The mask is walked four bytes at a time, a tail of 1 to 3 bytes after.
template <typename Pixel>
void KeyProtectedRows(std::uint8_t* pixels, int pitch, const RECT& r) {
  const MaskScreenState& m = g_MaskScreen;
  const Pixel key = static_cast<Pixel>(m.colorKey);
  const int width = r.right - r.left;
  // For example, a width of 10 gives 2 groups of four and a tail of 2.
  const int quads = width / 4;
  const int tail = width % 4;
  const std::uint8_t flip = m.reverse != 0 ? 1 : 0;
  for (int y = r.top; y < r.bottom; ++y) {
    // The mask is indexed in screen coordinates, while pixels starts at the rectangle's corner,
    // hence y - r.top below.
    const std::uint8_t* mask = m.data + static_cast<std::ptrdiff_t>(y) * m.pitch + r.left;
    Pixel* p = reinterpret_cast<Pixel*>(pixels + static_cast<std::ptrdiff_t>(y - r.top) * pitch);
    for (int q = 0; q < quads; ++q, mask += 4, p += 4) {
      std::uint32_t four = 0;
      std::memcpy(&four, mask, 4);
      // Without reverse a zero byte lets its pixel through, so four zero bytes skip the group;
      // with reverse, four nonzero bytes do.
      if (flip == 0 && four == 0) continue;  // all four let through
      if (flip != 0 && (four & 0xFF) && (four & 0xFF00) && (four & 0xFF0000) && (four & 0xFF000000u)) continue;
      // In a mixed group each byte decides: a pixel is keyed when its byte being nonzero differs
      // from the reverse flag.
      for (int i = 0; i < 4; ++i)
        if ((mask[i] != 0) != (flip != 0)) p[i] = key;
    }
    for (int i = 0; i < tail; ++i)
      if ((mask[i] != 0) != (flip != 0)) p[i] = key;
  }
}

void KeyProtected(std::uint8_t* pixels, int pitch, const RECT& r, int bpp) {
  // Without mask data nothing is keyed.
  if (g_MaskScreen.data == nullptr) return;
  if (bpp == 1) KeyProtectedRows<std::uint8_t>(pixels, pitch, r);
  else if (bpp == 2) KeyProtectedRows<std::uint16_t>(pixels, pitch, r);
  else KeyProtectedRows<std::uint32_t>(pixels, pitch, r);
}

std::uint8_t* PixelAt(const MEMIMG* image, int x, int y) {
  return image->Image + static_cast<std::ptrdiff_t>(y) * image->Pitch +
         static_cast<std::ptrdiff_t>(x) * MemImgBytesPerPixel(image);
}

// The mask bytes stay inside the mask: draws never reach past the screen, but a graphic target can be larger.
bool ClipToMask(RECT* r) {
  // The width bound is the padded pitch; for example, a 638-wide screen gives a mask row of 640
  // bytes.
  const RECT bounds{0, 0, g_MaskScreen.pitch, g_MaskScreen.height};
  ClipRect(r, &bounds);
  return r->left < r->right && r->top < r->bottom;
}

// A texture graphic that the device draws into as the draw target: its texture and the texture's pixel format.
// Such a target has no surface of the screen layer, so the mask steps copy through the texture's memory pixels,
// converting each pixel between the texture's format and the scratch's (the screen's).
struct TextureTarget {
  platform::d3d::Texture* texture = nullptr;
  const ColorData* format = nullptr;
};

TextureTarget DrawTargetTexture() {
  const int screen = g_GraphDrawState.DrawScreen;
  // There is no texture target without Use3D, or for screens -4 and -2; those go through surfaces
  // or memory images.
  if (Use3D == 0 || screen == -4 || screen == -2) return {};
  const platform::d3d::RenderTarget target = G_D3D_DrawTargetOf(screen);
  if (target.texture == nullptr) return {};
  const GraphData* g = GetGraphData(screen);
  const Surface3DData* tile = g != nullptr ? GetSurface3DData(g->Tiles[0]) : nullptr;
  const SurfaceData* data = tile != nullptr ? GetSurfaceData(tile->Texture) : nullptr;
  const ColorData* format = data != nullptr ? GetTextureFormatColorData(static_cast<int>(data->FormatIndex)) : nullptr;
  // Only 2- and 4-byte texture formats are taken, matching LoadMaskPixel and StoreMaskPixel; any
  // other format falls back to the surface path.
  if (format == nullptr || (format->bytesPerPixel != 2 && format->bytesPerPixel != 4)) return {};
  return TextureTarget{target.texture, format};
}

std::uint32_t LoadMaskPixel(const std::uint8_t* p, int bytes) {
  // Any width other than 2 is read as 4 bytes. memcpy reads the bytes without assuming alignment.
  if (bytes == 2) {
    std::uint16_t v = 0;
    std::memcpy(&v, p, 2);
    return v;
  }
  std::uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

void StoreMaskPixel(std::uint8_t* p, int bytes, std::uint32_t v) {
  if (bytes == 2) {
    const std::uint16_t h = static_cast<std::uint16_t>(v);
    std::memcpy(p, &h, 2);
  } else {
    std::memcpy(p, &v, 4);
  }
}

// The rectangle clipped to the draw area, the mask and the texture, locked on both sides; false when nothing is
// left or a lock failed (nothing is then held).
struct TextureLocks {
  RECT r{};
  std::uint8_t* scratch = nullptr;
  int scratchPitch = 0;
  std::uint8_t* texture = nullptr;
  int texturePitch = 0;
};

bool LockForTexture(const RECT& rect, const TextureTarget& t, std::uint32_t scratchFlags, TextureLocks* out) {
  RECT& r = out->r;
  // Clipped to the draw area, then the mask, then the texture's size, so both locks cover the same
  // in-range rectangle.
  if (!ClipToDrawArea(rect.left, rect.top, rect.right, rect.bottom, &r) || !ClipToMask(&r)) return false;
  const RECT bounds{0, 0, t.texture->Width(), t.texture->Height()};
  ClipRect(&r, &bounds);
  if (r.left >= r.right || r.top >= r.bottom) return false;
  const dd::Rect area{r.left, r.top, r.right, r.bottom};
  // The texture is locked first; if the scratch lock fails, the texture is unlocked again so
  // nothing stays held.
  if (t.texture->Lock(&area, 0, &out->texture, &out->texturePitch) != dd::kOk) return false;
  if (g_MaskScreen.scratchSurface->Lock(&area, scratchFlags, &out->scratch, &out->scratchPitch) != dd::kOk) {
    t.texture->Unlock();
    return false;
  }
  return true;
}

int MaskBeginOnTexture(const RECT& rect, const TextureTarget& t) {
  if (!ScratchExists()) return 0;
  EndSceneWhenUp();
  TextureLocks l;
  // Write-only, because the loop below overwrites the whole scratch rectangle.
  if (!LockForTexture(rect, t, dd::kLockWait | dd::kLockWriteOnly, &l)) return 0;
  const ColorData* screen = GetScreenColorData();
  const int sb = ScreenPixelBytes(), tb = t.format->bytesPerPixel;
  for (int y = 0; y < l.r.bottom - l.r.top; ++y) {
    std::uint8_t* d = l.scratch + static_cast<std::ptrdiff_t>(y) * l.scratchPitch;
    const std::uint8_t* s = l.texture + static_cast<std::ptrdiff_t>(y) * l.texturePitch;
    for (int x = 0; x < l.r.right - l.r.left; ++x, d += sb, s += tb)
      StoreMaskPixel(d, sb, ConvertPixelValue(screen, t.format, LoadMaskPixel(s, tb)));
  }
  g_MaskScreen.scratchSurface->Unlock();
  t.texture->Unlock();
  return 0;
}

// Writes back only the pixels the draw changed, so the rest of the texture keeps its bytes exactly (the scratch's
// format may hold less than the texture's).
int MaskEndOnTexture(const RECT& rect, const TextureTarget& t) {
  if (g_GraphDrawState.MaskActive == 0 || !ScratchExists()) return 0;
  EndSceneWhenUp();
  TextureLocks l;
  // Not write-only: both KeyProtected and the loop read the scratch.
  if (!LockForTexture(rect, t, dd::kLockWait, &l)) return 0;
  KeyProtected(l.scratch, l.scratchPitch, l.r, ScreenPixelBytes());
  const ColorData* screen = GetScreenColorData();
  // Comparisons use only the colour bits, so alpha and unused bits never make two pixels differ.
  const std::uint32_t rgb = screen->maskR | screen->maskG | screen->maskB;
  const std::uint32_t key = g_MaskScreen.colorKey & rgb;
  const int sb = ScreenPixelBytes(), tb = t.format->bytesPerPixel;
  for (int y = 0; y < l.r.bottom - l.r.top; ++y) {
    const std::uint8_t* s = l.scratch + static_cast<std::ptrdiff_t>(y) * l.scratchPitch;
    std::uint8_t* d = l.texture + static_cast<std::ptrdiff_t>(y) * l.texturePitch;
    for (int x = 0; x < l.r.right - l.r.left; ++x, s += sb, d += tb) {
      const std::uint32_t v = LoadMaskPixel(s, sb) & rgb;
      // Key-coloured scratch pixels, whether protected or drawn as the key, leave the texture
      // untouched.
      if (v == key) continue;
      // When the texture pixel already converts to the same colour, the draw did not change it, so
      // its bytes stay, including any precision or alpha the screen format lacks.
      if ((ConvertPixelValue(screen, t.format, LoadMaskPixel(d, tb)) & rgb) == v) continue;
      StoreMaskPixel(d, tb, ConvertPixelValue(t.format, screen, v));
    }
  }
  g_MaskScreen.scratchSurface->Unlock();
  t.texture->Unlock();
  return 0;
}

}  // namespace

int CreateMaskScreenParts(int dataFlag, int surfaceFlag) {
  MaskScreenState& m = g_MaskScreen;
  const int w = ScreenWidth(), h = ScreenHeight();
  if (dataFlag != 0 && m.data == nullptr) {
    // The pitch is rounded up to a multiple of 4 (638 becomes 640) so rows can be read four bytes
    // at a time. Zeroed memory lets every pixel through until the mask is filled.
    m.pitch = (w + 3) / 4 * 4;
    m.height = h;
    m.data = static_cast<std::uint8_t*>(ENGINE_ALLOC_ZEROED(m.pitch * h));
    if (m.data == nullptr) return -1;
  }
  // A scratch is made only when neither kind exists yet; failure to make one ends the program
  // through FatalExit.
  if (surfaceFlag != 0 && m.scratch == nullptr && m.scratchSurface == nullptr) {
    if (SoftwareScratch()) {
      std::memset(&m.scratchImage, 0, sizeof(MEMIMG));
      if (MakeMemImg(&m.scratchImage, w, h, -1) != 0) FatalExit("マスク用 MEMIMG の作成に失敗しました");
      m.scratch = &m.scratchImage;
      m.scratchValid = 1;
      g_GraphDrawState.MaskInVideoMemory = 0;
    } else {
      dd::DirectDraw* object = DirectDrawDevice();
      // With software rendering the surface is requested in system memory; otherwise it is
      // requested as a 3D device surface.
      const std::uint32_t caps = SoftwareRenderFlag == 1 ? dd::kCapsOffscreenPlain | dd::kCapsSystemMemory
                                                         : dd::kCapsOffscreenPlain | dd::kCaps3DDevice;
      dd::SurfaceDesc desc{caps, w, h, 0, {}};
      if (object == nullptr || object->CreateSurface(desc, &m.scratchSurface) != dd::kOk) {
        m.scratchSurface = nullptr;
        FatalExit("マスク用サーフェスの作成に失敗しました");
      }
      // The source colour key lets the keyed blit in MaskDrawEnd skip protected pixels.
      m.scratchSurface->SetColorKey(m.colorKey, m.colorKey);
      // Records whether the surface landed in video memory; MaskDrawEnd reads this to choose its
      // readback path.
      g_GraphDrawState.MaskInVideoMemory = (m.scratchSurface->Caps() & dd::kCapsVideoMemory) != 0 ? 1 : 0;
    }
  }
  return 0;
}

void ReleaseMaskScratch() {
  MaskScreenState& m = g_MaskScreen;
  // Each part is checked and nulled, so a repeated call finds nothing left to free.
  if (m.data != nullptr) MemFree(m.data);
  m.data = nullptr;
  if (m.scratchSurface != nullptr && DirectDrawDevice() != nullptr)
    DirectDrawDevice()->ReleaseSurface(m.scratchSurface);
  m.scratchSurface = nullptr;
  // scratchValid marks a MEMIMG made here; a scratch set through SetMaskScratchMemImg is only
  // forgotten, not released.
  if (m.scratchValid == 1) ReleaseMemImg(&m.scratchImage);
  m.scratchValid = 0;
  m.scratch = nullptr;
}

int DeleteMaskScreen() {
  WaitWhileInactive();
  // Clears the mask flags and restores the target origin rectangle while the mask data still
  // exists, because SetMaskScreenActive refuses without it.
  if (g_GraphDrawState.UseMaskScreen != 0 && g_MaskScreen.data != nullptr) SetMaskScreenActive(0);
  ReleaseMaskScratch();
  g_MaskScreen.exists = 0;
  g_GraphDrawState.MaskActive = 0;
  return 0;
}

void ClearMaskScreen() {
  const std::uint32_t key = g_MaskScreen.colorKey;
  // Resets every field, pointers included, without freeing them; only the colour key carries over.
  g_MaskScreen = MaskScreenState{};
  g_MaskScreen.colorKey = key;
}

int CreateMaskScreen() {
  if (GetDirectDrawObject() == nullptr || DirectDrawDevice() == nullptr) return -1;
  if (CreateMaskScreenParts(1, 1) != 0) return -1;
  g_MaskScreen.exists = 1;
  return 0;
}

int FillMaskScreenRect(int x1, int y1, int x2, int y2, int value) {
  MaskScreenState& m = g_MaskScreen;
  if (m.data == nullptr) return -1;
  // Corners may come in either order; for example, (10,5,2,8) becomes {2,5,10,8}, with right and
  // bottom exclusive.
  RECT r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  if (!ClipToMask(&r)) return 0;
  for (int y = r.top; y < r.bottom; ++y)
    std::memset(m.data + static_cast<std::ptrdiff_t>(y) * m.pitch + r.left, value & 0xFF,
                static_cast<std::size_t>(r.right - r.left));
  return 0;
}

int SetMaskReverseFlag(int flag) {
  g_MaskScreen.reverse = flag != 0 ? 1 : 0;
  return 0;
}

int SetMaskScreenActive(int flag) {
  if (g_MaskScreen.data == nullptr) return -1;
  GraphDrawState& st = g_GraphDrawState;
  st.UseMaskScreen = flag;
  // UseMaskScreen follows the flag alone, while MaskActive also needs a mask created by
  // CreateMaskScreen.
  st.MaskActive = (flag != 0 && g_MaskScreen.exists != 0) ? 1 : 0;
  const bool windowPrimary =
      g_System.windowMode == 1 && GetDrawTargetSurface() != nullptr && GetDrawTargetSurface() == GetPrimarySurface();
  // When a draw target in window mode is the primary surface, switching the mask off sets the
  // target origin to the client rectangle; every other case uses the draw screen's own size.
  if (windowPrimary && flag == 0 && (SoftwareRenderFlag != 1 || ScreenColorBits == 8)) {
    platform::Rect client{};
    GetClientRectWithToolbar(&client);
    st.TargetOriginRect = RECT{client.left, client.top, client.right, client.bottom};
  } else {
    st.TargetOriginRect = RECT{0, 0, st.DrawScreenWidth, st.DrawScreenHeight};
  }
  // The device draws into the scratch while the mask is on, into the draw target's own surface otherwise.
  if (Use3D != 0) G_D3D_SetTargetViewport(st.MaskActive);
  return 0;
}

int GetUseMaskScreenFlag() { return g_GraphDrawState.UseMaskScreen; }
MEMIMG* GetMaskMemImg() { return g_MaskScreen.scratch; }
dd::Surface* GetMaskSurface() { return g_MaskScreen.scratchSurface; }
void SetMaskScratchMemImg(MEMIMG* image) { g_MaskScreen.scratch = image; }

int MaskDrawBegin(int x1, int y1, int x2, int y2, dd::Surface* surface, MEMIMG* image) {
  MaskScreenState& m = g_MaskScreen;
  if (!ScratchExists()) return 0;
  EndSceneWhenUp();
  RECT r{};
  if (!ClipToDrawArea(x1, y1, x2, y2, &r) || !ClipToMask(&r)) return 0;
  int dx = 0, dy = 0;
  ClientShift(&dx, &dy);
  if (SoftwareScratch()) {
    if (image == nullptr || !MemImgHasPixels(image)) return 0;
    // The same ColorInfo allows raw row copies; otherwise the rows are converted into the
    // scratch's format.
    if (image->ColorInfo == m.scratch->ColorInfo) {
      CopyImageRect(m.scratch, image, r);
    } else {
      const ImageRect src{r.left, r.top, r.right, r.bottom};
      // The destination is addressed at the rectangle's corner, while src gives the rectangle in
      // the image's coordinates.
      ConvertTransferRect(PixelAt(m.scratch, r.left, r.top), m.scratch->Pitch, m.scratch->ColorInfo, image->Image,
                          image->Pitch, image->ColorInfo, nullptr, 0, nullptr, 0, 0, &src, 0, 0, 0, 0, 0, 0, 0);
    }
    return 0;
  }
  if (surface != nullptr) {
    // The source is shifted by the client origin, because the front screen lies there on the
    // primary.
    const dd::Rect src{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    m.scratchSurface->BltFast(r.left, r.top, surface, &src, dd::kBltFastWait);
  } else if (image != nullptr && MemImgHasPixels(image)) {
    const dd::Rect lockRect{r.left, r.top, r.right, r.bottom};
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    // If the lock fails, the scratch is left as it was and the call still returns 0.
    if (m.scratchSurface->Lock(&lockRect, dd::kLockWait | dd::kLockWriteOnly, &pixels, &pitch) != dd::kOk) return 0;
    const ImageRect src{r.left, r.top, r.right, r.bottom};
    ConvertTransferRect(pixels, pitch, GetScreenColorData(), image->Image, image->Pitch, image->ColorInfo, nullptr, 0,
                        nullptr, 0, 0, &src, 0, 0, 0, 0, 0, 0, 0);
    m.scratchSurface->Unlock();
  }
  return 0;
}

int MaskDrawEnd(int x1, int y1, int x2, int y2, dd::Surface* surface, MEMIMG* image) {
  MaskScreenState& m = g_MaskScreen;
  if (g_GraphDrawState.MaskActive == 0 || !ScratchExists()) return 0;
  EndSceneWhenUp();
  RECT r{};
  if (!ClipToDrawArea(x1, y1, x2, y2, &r) || !ClipToMask(&r)) return 0;
  int dx = 0, dy = 0;
  ClientShift(&dx, &dy);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (SoftwareScratch()) {
    const int bpp = MemImgBytesPerPixel(m.scratch);
    // Keying comes before the copy, so CopyKeyed skips protected pixels along with any the draw
    // set to the key.
    KeyProtected(PixelAt(m.scratch, r.left, r.top), m.scratch->Pitch, r, bpp);
    if (image == nullptr || !MemImgHasPixels(image)) return 0;
    if (image->ColorInfo == m.scratch->ColorInfo) {
      CopyKeyed(PixelAt(image, r.left, r.top), image->Pitch, PixelAt(m.scratch, r.left, r.top), m.scratch->Pitch, width,
                height, bpp, m.colorKey);
    } else {
      const ImageRect src{r.left, r.top, r.right, r.bottom};
      // Different formats go through ConvertTransferRect with the colour key, the same call the
      // surface path below makes.
      ConvertTransferRect(PixelAt(image, r.left, r.top), image->Pitch, image->ColorInfo, m.scratch->Image,
                          m.scratch->Pitch, m.scratch->ColorInfo, nullptr, 0, nullptr, 0, 0, &src, 0, 0, m.colorKey, 0,
                          0, 0, 1);
    }
    return 0;
  }
  const dd::Rect lockRect{r.left, r.top, r.right, r.bottom};
  std::uint8_t* pixels = nullptr;
  int pitch = 0;
  if (m.scratchSurface->Lock(&lockRect, dd::kLockWait, &pixels, &pitch) != dd::kOk) return 0;
  KeyProtected(pixels, pitch, r, ScreenPixelBytes());
  if (surface != nullptr) {
    // The scratch is unlocked before it serves as the blit source; the source colour key skips
    // keyed pixels.
    m.scratchSurface->Unlock();
    surface->BltFast(r.left + dx, r.top + dy, m.scratchSurface, &lockRect, dd::kBltFastSrcColorKey | dd::kBltFastWait);
    return 0;
  }
  if (image == nullptr || !MemImgHasPixels(image)) {
    m.scratchSurface->Unlock();
    return 0;
  }
  // The source rectangle starts at 0,0 because pixels already addresses the locked rectangle's
  // first pixel.
  const ImageRect src{0, 0, width, height};
  dd::Surface* work = GetWorkSurface();
  if (g_GraphDrawState.MaskInVideoMemory == 1 && work != nullptr) {
    // A scratch in display memory is slow to read: the keyed rectangle goes to the work surface's corner first and
    // the transfer reads it there.
    m.scratchSurface->Unlock();
    const dd::Rect corner{0, 0, width, height};
    // Copies the locked rectangle to the work surface's top-left corner. If the copy or the lock
    // fails, the image is left unchanged.
    if (CopySurfaceRect(work, m.scratchSurface, 0, 0, &lockRect, -1) < 0 ||
        work->Lock(&corner, dd::kLockWait | dd::kLockReadOnly, &pixels, &pitch) != dd::kOk)
      return 0;
    ConvertTransferRect(PixelAt(image, r.left, r.top), image->Pitch, image->ColorInfo, pixels, pitch,
                        GetScreenColorData(), nullptr, 0, nullptr, 0, 0, &src, 0, 0, m.colorKey, 0, 0, 0, 1);
    work->Unlock();
    return 0;
  }
  ConvertTransferRect(PixelAt(image, r.left, r.top), image->Pitch, image->ColorInfo, pixels, pitch,
                      GetScreenColorData(), nullptr, 0, nullptr, 0, 0, &src, 0, 0, m.colorKey, 0, 0, 0, 1);
  m.scratchSurface->Unlock();
  return 0;
}

int MaskBeginOnDrawScreen(const RECT& rect) {
  // A texture target is tried first, then the draw screen's memory image when it has pixels, and
  // otherwise the draw target surface.
  if (const TextureTarget t = DrawTargetTexture(); t.texture != nullptr) return MaskBeginOnTexture(rect, t);
  MEMIMG* image = DrawScreenMemImg != nullptr && MemImgHasPixels(DrawScreenMemImg) ? DrawScreenMemImg : nullptr;
  return MaskDrawBegin(rect.left, rect.top, rect.right, rect.bottom,
                       image == nullptr ? GetDrawTargetSurface() : nullptr, image);
}

int MaskEndOnDrawScreen(const RECT& rect) {
  if (const TextureTarget t = DrawTargetTexture(); t.texture != nullptr) return MaskEndOnTexture(rect, t);
  MEMIMG* image = DrawScreenMemImg != nullptr && MemImgHasPixels(DrawScreenMemImg) ? DrawScreenMemImg : nullptr;
  return MaskDrawEnd(rect.left, rect.top, rect.right, rect.bottom, image == nullptr ? GetDrawTargetSurface() : nullptr,
                     image);
}

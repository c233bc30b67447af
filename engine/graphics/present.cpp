/*
 * Shows the finished back screen on the primary. In exclusive hardware full screen the primary
 * chain is flipped; in every other setup the back surface is copied onto the primary, after first
 * converting the software image into it on a software screen. A draw screen of -4 only waits for a
 * vertical blank. Each path draws the on-screen log first and then bumps the present count, which
 * the movie code compares with to pull at most one frame per present.
 */
#include "engine/graphics/present.h"

#include "engine/core/log.h"
#include "engine/core/window/message.h"
#include "engine/core/subsystem_headers.h"
#include "engine/core/start_engine.h"
#include "engine/core/system_record.h"
#include "engine/core/window/window.h"
#include "engine/graphics/convert_transfer.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/softrender/graphics_glue.h"
#include "platform/base/clock.h"

namespace dd = platform::dd;

namespace {

std::uint64_t g_frameCounters[2] = {0, 0};

// The on-screen log is drawn over the picture before it is shown, in the whole screen with no blend and full
// brightness; the draw area, blend mode and parameter and brightness are put back afterwards through their setters,
// so the Direct3D viewport and draw colour and the area a window move applies again follow them too.
void DrawScreenLogIfAny() {
  if (GetScreenLogLineCount() == 0) return;
  const GraphDrawState& st = g_GraphDrawState;
  const RECT area = RequestedDrawClipArea();
  const int mode = st.BlendMode, param = st.BlendParam;
  const std::uint32_t brightness = st.Brightness;
  int w = 640, h = 480;
  QueryScreenSizeBody(&w, &h);
  SetDrawClipArea(0, 0, w, h);
  SetBlendModeBody(0, 0);
  SetBrightnessRGBBody(255, 255, 255);
  DrawScreenLog();
  SetDrawClipArea(area.left, area.top, area.right, area.bottom);
  SetBlendModeBody(mode, param);
  // Brightness is packed as 0xRRGGBB, so 0x80FF40 is restored as 128, 255, 64.
  SetBrightnessRGBBody(static_cast<int>(brightness >> 16 & 0xFF), static_cast<int>(brightness >> 8 & 0xFF),
                       static_cast<int>(brightness & 0xFF));
}

void CountPresent() { ++g_Screens.presentCount; }

bool ExclusiveHardwareFullScreen() {
  // True only when all five hold: a hardware screen, GDI not visible, full screen, no menu, and
  // the full screen active. Only then is the primary flipped rather than copied onto.
  return IsSoftwareScreenModel() == 0 && GetGDIVisibleMode() == 0 && g_System.windowMode == 0 && GetMenuFlag() == 0 &&
         GetFullScreenActiveFlag() == 1;
}

void ScreenSize(int* w, int* h) { QueryScreenSizeBody(w, h); }

// Source and destination rectangles of the copy to the primary.
void CopyRects(dd::Rect* src, dd::Rect* dest) {
  int w = 0, h = 0;
  ScreenSize(&w, &h);
  *src = dd::Rect{0, 0, w, h};
  *dest = *src;
  // In a window the destination is the client area's origin plus the screen size times the window
  // scale, truncated. For example, 640x480 at scale 1.5 with the client at (8, 30) gives {8, 30,
  // 968, 750}.
  if (g_System.windowMode == 1) {
    platform::Rect client{};
    GetClientRectWithToolbar(&client);
    const double scale = GetWindowScale();
    *dest = dd::Rect{client.left, client.top, client.left + static_cast<int>(w * scale),
                     client.top + static_cast<int>(h * scale)};
  }
}

}  // namespace

int PresentBackScreenBody() {
  if (GetDirectDrawObject() == nullptr || DirectDrawDevice() == nullptr) return -1;
  WaitWhileInactive();
  // The copy path draws the log and counts the present itself, so none of the steps below run for
  // it.
  if (!ExclusiveHardwareFullScreen()) return CopyBackScreenToFront();
  DrawScreenLogIfAny();
  // With vsync wait, screen -4 presents by waiting for one vertical blank and nothing else.
  // Without it, control falls through to the flip.
  if (g_DrawScreenSurface.screen == -4 && GetWaitVSyncFlag() == 1) {
    CountPresent();
    return WaitVBlankPumping(1);
  }
  // Batched Direct3D vertices are flushed and the scene ended before the primary is flipped.
  G_D3D_FlushVertexBatch();
  G_D3D_EndScene();
  if (GetWaitVSyncFlag() == 1) {
    g_Screens.primary->Flip(nullptr, dd::kFlipWait);
    platform::SleepMilliseconds(1);
  } else {
    g_Screens.primary->Flip(nullptr, dd::kFlipWait | dd::kFlipNoVSync);
  }
  CountPresent();
  return 0;
}

int CopyBackScreenToFront() {
  if (GetDirectDrawObject() == nullptr || DirectDrawDevice() == nullptr || g_Screens.primary == nullptr) return -1;
  DrawScreenLogIfAny();
  if (g_DrawScreenSurface.screen == -4) {
    CountPresent();
    return WaitVBlankPumping(1);
  }
  dd::Rect src{}, dest{};
  CopyRects(&src, &dest);
  ScreenBuffers& s = g_Screens;
  const bool wait = GetWaitVSyncFlag() == 1;
  if (IsSoftwareScreenModel() == 0) {
    G_D3D_FlushVertexBatch();
    G_D3D_EndScene();
    if (wait) WaitVSync();
    // Full screen with nothing else shown uses BltFast of the source rectangle. With GDI or a menu
    // visible, whole surfaces are Blt'd. A window uses Blt with the scaled destination.
    if (g_System.windowMode == 0 && GetGDIVisibleMode() == 0 && GetMenuFlag() == 0) {
      s.primary->BltFast(0, 0, s.back, &src, dd::kBltFastWait);
    } else if (g_System.windowMode == 0) {
      s.primary->Blt(nullptr, s.back, nullptr, dd::kBltWait, 0);
    } else {
      s.primary->Blt(&dest, s.back, &src, dd::kBltWait, 0);
    }
  } else {
    // The back surface is kept locked for software drawing. It is unlocked for the blit, then
    // locked again and the new pointer and pitch stored, since they are what later software
    // drawing writes through. A failed relock ends the program.
    if (s.backMapped == 1) {
      s.back->Unlock();
      if (wait) WaitVSync();
      s.primary->Blt(&dest, s.back, &src, dd::kBltWait, 0);
      std::uint8_t* pixels = nullptr;
      int pitch = 0;
      if (s.back->Lock(nullptr, dd::kLockWait, &pixels, &pitch) != dd::kOk)
        FatalExit("バックサーフェスのロックに失敗しました");
      s.backImage.Image = pixels;
      s.backImage.Pitch = pitch;
    } else {
      std::uint8_t* pixels = nullptr;
      int pitch = 0;
      if (s.back->Lock(nullptr, dd::kLockWait, &pixels, &pitch) != dd::kOk)
        FatalExit("バックサーフェスのロックに失敗しました");
      // The software image is converted whole into the screen's format inside the back surface
      // before the blit.
      const ImageRect whole{0, 0, s.backImage.Width, s.backImage.Height};
      ConvertTransferRect(pixels, pitch, GetScreenColorData(), s.backImage.Image, s.backImage.Pitch,
                          s.backImage.ColorInfo, nullptr, 0, nullptr, 0, 0, &whole, 0, 0, 0, 0, 0, 0, 0);
      s.back->Unlock();
      if (wait) WaitVSync();
      s.primary->Blt(&dest, s.back, &src, dd::kBltWait, 0);
    }
    s.frontStale = 1;
  }
  CountPresent();
  return 0;
}

int WaitVBlankPumping(int frames) {
  dd::DirectDraw* object = DirectDrawDevice();
  if (object == nullptr) return -1;
  WaitWhileInactive();
  auto blank = [object] {
    bool b = false;
    object->GetVerticalBlankStatus(&b);
    return b;
  };
  // Polls until the blank is in the wanted state; a nonzero pass result ends the wait.
  auto pollUntil = [&](bool wanted) -> int {
    while (blank() != wanted) {
      const int r = ProcessMessageBody();
      if (r < 0) return -1;
      if (r != 0) return 1;
    }
    return 0;
  };
  // With zero or fewer frames, the wait only lasts until a blank is in progress, returning at once
  // if one already is.
  if (frames <= 0) return pollUntil(true) < 0 ? -1 : 0;
  // Each frame waits for the blank to end and then to begin again, so frames 2 spans two blank
  // starts. A positive pump result stops early with 0, a negative one gives -1.
  for (int i = 0; i < frames; ++i) {
    int r = pollUntil(false);
    if (r == 0) r = pollUntil(true);
    if (r < 0) return -1;
    if (r > 0) break;
  }
  return 0;
}

std::uint64_t GetPresentCount() { return g_Screens.presentCount; }

void ResetPresentFrameCounters() { g_frameCounters[0] = g_frameCounters[1] = 0; }

int CopySurfaceRect(dd::Surface* destination, dd::Surface* source, int x, int y, const dd::Rect* sourceRect,
                    int method) {
  if (destination == nullptr || source == nullptr || sourceRect == nullptr) return -1;
  // Method -1 takes the display device's copy method. 0 means BltFast with no flags.
  if (method == -1) method = static_cast<int>(g_DisplayDevice.copyMethod);
  if (method == 0) return destination->BltFast(x, y, source, sourceRect, 0) == dd::kOk ? 0 : -1;
  // The destination keeps the source's size at (x, y). For example, source {10, 20, 50, 60} at (5,
  // 7) gives {5, 7, 45, 47}.
  const dd::Rect dest{x, y, x + (sourceRect->right - sourceRect->left), y + (sourceRect->bottom - sourceRect->top)};
  dd::Clipper* clipper = destination->GetClipper();
  // The clipper is taken off for the blit and put back afterwards, so the copy is not cut by it.
  destination->SetClipper(nullptr);
  const dd::Result r = destination->Blt(&dest, source, sourceRect, dd::kBltWait, 0);
  destination->SetClipper(clipper);
  return r == dd::kOk ? 0 : -1;
}

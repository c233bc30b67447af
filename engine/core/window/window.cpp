/*
 * Creates, runs and tears down the engine's main window around the shared g_System record.
 * SetupWindow resets the record while keeping its settings, checks for another running copy,
 * builds the menu table, creates the window in window-mode or full-screen style, pumps its first
 * messages and starts the background message thread. EndWindow undoes this and joins that thread.
 * MainWindowProc sends each message to handlers that set the g_System flags read by the message
 * pass, the graphics restore path and input. The style tables, indexed by windowStyleIndex, and
 * the window scale drive the window-mode sizing functions.
 */
#include "engine/core/window/window.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/api_lock.h"
#include "engine/core/window/char_input.h"
#include "engine/core/window/cursor_ime.h"
#include "engine/core/window/key_input.h"
#include "engine/core/log.h"
#include "engine/core/mem_alloc.h"
#include "engine/core/window/message.h"
#include "engine/core/subsystem_headers.h"
#include "engine/core/random.h"
#include "engine/core/start_engine.h"
#include "engine/core/string_util.h"
#include "engine/core/timing.h"
#include "engine/graphics/image/graph_image.h"
#include "engine/graphics/mask.h"
#include "engine/input/input.h"
#include "platform/base/clock.h"
#include "platform/base/debug_output.h"
#include "platform/base/system_info.h"
#include "platform/base/thread.h"

namespace win = platform::win;

namespace {

// Seven styles indexed by windowStyleIndex. WindowModeStyle adds optional flags to the chosen
// entry.
constexpr std::uint32_t kWindowStyles[7] = {
    win::kWsPopup | win::kWsCaption | win::kWsSysMenu | win::kWsMinimizeBox,
    win::kWsPopup | win::kWsSysMenu,
    win::kWsPopup | win::kWsSysMenu,
    win::kWsPopup | win::kWsCaption | win::kWsSysMenu | win::kWsMinimizeBox,
    win::kWsPopup | win::kWsSysMenu,
    win::kWsPopup | win::kWsCaption | win::kWsSysMenu,
    win::kWsPopup | win::kWsCaption | win::kWsSysMenu | win::kWsMinimizeBox,
};
constexpr std::uint32_t kWindowExStyles[7] = {
    win::kWsExWindowEdge | win::kWsExClientEdge,
    win::kWsExWindowEdge | win::kWsExClientEdge,
    0,
    win::kWsExToolWindow,
    win::kWsExToolWindow,
    win::kWsExWindowEdge,
    0,
};
// In full screen, entries 5 and 6 have neither the popup nor the topmost style.
constexpr std::uint32_t kFullScreenStyles[7] = {
    win::kWsPopup, win::kWsPopup, win::kWsPopup, win::kWsPopup, win::kWsPopup, 0, 0};
constexpr std::uint32_t kFullScreenExStyles[7] = {
    win::kWsExTopmost, win::kWsExTopmost, win::kWsExTopmost, win::kWsExTopmost, win::kWsExTopmost, 0, 0};

constexpr int kMaxModeChangeWaitMs = 1000;

// Any out-of-range index falls back to entry 0: StyleIndex(9) and StyleIndex(-1) both give 0.
int StyleIndex(int index) { return index >= 0 && index < 7 ? index : 0; }

int LowWord(platform::LParam v) { return static_cast<int>(v & 0xFFFF); }
int HighWord(platform::LParam v) { return static_cast<int>((v >> 16) & 0xFFFF); }
// The signed forms sign-extend 16 bits, so 0xFFFF becomes -1, a position left of or above the
// origin.
int SignedLowWord(platform::LParam v) { return static_cast<std::int16_t>(v & 0xFFFF); }
int SignedHighWord(platform::LParam v) { return static_cast<std::int16_t>((v >> 16) & 0xFFFF); }

// The fields the window set-up keeps over its reset of the system record: the settings, the texts, the system
// information and the log's start time and stamp-off flag. The kept inactive-window image, the activation callback
// and the system-key flag are not settings: they start from zero like the rest.
// clang-format off
#define ENGINE_KEPT_SYSTEM_FIELDS(X)                                                                                 \
  X(osText) X(osVersionCode) X(mmxFlag) X(cpuClockKnown) X(cpuClock) X(cpuSpeedMhz) X(cpuName) X(logOff)              \
  X(logDatedName) X(logStampOff) X(logFileName) X(logStartTime) X(userWindowMode) X(startupDirectory) X(windowMode) \
  X(windowTitle) X(iconId) X(archiveOff) X(noGraphics) X(noSound) X(noInput) X(userWindow) X(windowStyleIndex)      \
  X(windowX) X(windowY) X(windowPositionSet) X(hiddenWindow) X(resizable) X(visibleStyle) X(windowScale)           \
  X(windowRegion) X(doubleStartAllowed) X(windowModeSwitchAllowed) X(modeChangeCallback) X(modeChangeData)          \
  X(acceleratorTable) X(messageHook) X(keepWindowOnClose) X(noQuitMessage) X(menuHandle) X(menuInUse)               \
  X(menuCommandCallback) X(menuItemCallback) X(menuAlwaysShown) X(comStarted)
// clang-format on

struct KeptSystemFields {
// One member per kept field, with the same type as in SystemWindowRecord.
#define ENGINE_DECLARE_FIELD(f) decltype(SystemWindowRecord::f) f;
  ENGINE_KEPT_SYSTEM_FIELDS(ENGINE_DECLARE_FIELD)
#undef ENGINE_DECLARE_FIELD
};

void ResetSystemRecordKeepingSettings() {
  static KeptSystemFields kept;
// Fields are saved byte by byte, the record is destroyed and built again with its default values,
// and the saved bytes are then copied back over the fresh record.
#define ENGINE_SAVE_FIELD(f) std::memcpy(&kept.f, &g_System.f, sizeof kept.f);
  ENGINE_KEPT_SYSTEM_FIELDS(ENGINE_SAVE_FIELD)
#undef ENGINE_SAVE_FIELD
  g_System.~SystemWindowRecord();
  new (&g_System) SystemWindowRecord{};
#define ENGINE_RESTORE_FIELD(f) std::memcpy(&g_System.f, &kept.f, sizeof kept.f);
  ENGINE_KEPT_SYSTEM_FIELDS(ENGINE_RESTORE_FIELD)
#undef ENGINE_RESTORE_FIELD
}

void RecordClientRect() {
  platform::Rect r{};
  platform::GetClientRect(g_System.mainWindow, &r);
  int left = r.left, top = r.top, right = r.right, bottom = r.bottom;
  // Both corners are converted, giving the client area in desktop coordinates.
  // GetMousePointInScreen and the move handler rely on this.
  platform::ClientToScreen(g_System.mainWindow, &left, &top);
  platform::ClientToScreen(g_System.mainWindow, &right, &bottom);
  g_System.clientRect = {left, top, right, bottom};
}

// Outer rectangle for a client area of the given size in window mode, centred on the desktop unless a position is
// set.
platform::Rect WindowModeOuterRect(int clientWidth, int clientHeight) {
  platform::Rect r{0, 0, clientWidth, clientHeight};
  const int index = StyleIndex(g_System.windowStyleIndex);
  // Grows the rectangle by the frame of the chosen style. The menu flag is passed as false.
  platform::AdjustWindowRectEx(&r, WindowModeStyle(index), false, WindowModeExStyle(index));
  const int width = r.right - r.left, height = r.bottom - r.top;
  int x = (g_System.desktopWidth - width) / 2;
  // Centring example: a desktop of 1920x1080 and an outer size of 656x519 give x = 632, y = 280.
  int y = (g_System.desktopHeight - height) / 2;
  if (g_System.windowPositionSet == 1) {
    x = g_System.windowX;
    y = g_System.windowY;
  }
  return {x, y, x + width, y + height};
}

platform::LResult DefaultResult(platform::WindowHandle window, std::uint32_t message, platform::WParam wParam,
                                platform::LParam lParam, platform::LResult userResult) {
  // For a caller's window, the caller's procedure result is returned and default handling is
  // skipped.
  if (g_System.userWindowMode == 1) return userResult;
  return platform::DefWindowProc(window, message, wParam, lParam);
}

void ReleaseSystemKeyHook() {
  if (g_System.systemKeyHook != 0) platform::UnhookMsgHook(g_System.systemKeyHook);
  if (g_System.hookLibrary != 0) platform::FreeHookLibrary(g_System.hookLibrary);
  g_System.systemKeyHook = 0;
  // Both handles are cleared, so calling this again does nothing.
  g_System.hookLibrary = 0;
}

void OnActivate(platform::WParam wParam) {
  g_System.active = (wParam & 0xFFFF) != 0 ? 1 : 0;
  // During creation only the active flag is recorded. No restore or callback runs.
  if (g_System.creatingWindow == 1) return;
  if (g_System.active == 1) {
    RestoreAllSurface2D();
    RestoreAllSurface3DData();
    // In full screen, the graphics device is restored only when the last deactivation marked it
    // needed and start-up has finished. Otherwise movies resume.
    if (g_System.windowMode == 0 && g_System.restoreNeeded == 1 && g_System.initDone == 1) {
      RestoreGraphDevice();
      g_System.restoreNeeded = 0;
    } else {
      PlayAllMovieGraph();
    }
    ReacquireInputDevices();
  } else {
    if (g_System.windowMode == 0 && IsFullScreenSurfaceActive() == 1) {
      // Losing a full-screen surface with no restore handler registered closes the window instead
      // of marking a restore.
      if (HasGraphRestoreHandler() == 0 && g_System.userWindowMode == 0) {
        WriteLog("復元関数が登録されていないため終了します\n");
        RequestWindowClose();
        return;
      }
      g_System.restoreNeeded = 1;
    } else {
      PauseAllMovieGraph();
    }
    DrawKeptScreenImage();
  }
  UpdatePadVibrationEffects();
  if (g_System.activationCallback != nullptr) g_System.activationCallback(g_System.active, g_System.activationData);
  if (g_System.systemKeyFlag == 1) {
    // Below version code 0x104 the screen-saver setting follows activation. Otherwise the hook is
    // installed on activation and removed on deactivation.
    if (g_System.osVersionCode < 0x104) {
      platform::SetScreenSaverRunning(g_System.active == 1);
    } else if (g_System.active == 1) {
      // The library is loaded once and kept. The hook is installed only if none is set, so
      // repeated activations do not add hooks.
      if (g_System.hookLibrary == 0) g_System.hookLibrary = platform::LoadHookLibrary();
      if (g_System.hookLibrary != 0 && g_System.systemKeyHook == 0)
        g_System.systemKeyHook = platform::SetMsgHookDll(g_System.hookLibrary, g_System.mainWindow);
    } else {
      ReleaseSystemKeyHook();
    }
  }
}

void OnPaint(platform::WindowHandle window) {
  platform::Rect paint{};
  if (!platform::BeginPaint(window, &paint)) return;
  // While painting is 1, InactiveWaitSkipped returns true, so the inactive wait does not start
  // from inside a paint.
  g_System.painting = 1;
  if (g_System.active == 0 && g_System.keptImageFlag == 1 && g_System.repainting == 0) {
    DrawKeptScreenImage();
  } else if (g_System.initDone == 0 && g_System.windowRegion == 0) {
    platform::FillRectBlack(window, paint);
  } else {
    const int wait = GetFlipWaitForVBlank();
    const int target = GetDrawTarget();
    // Switches to draw target -2 with the vertical-blank wait off for the copy, then restores both
    // settings.
    SelectDrawTargetBody(-2);
    SetFlipWaitForVBlank(0);
    CopyBackScreenToFront();
    SetFlipWaitForVBlank(wait);
    SelectDrawTargetBody(target);
  }
  g_System.painting = 0;
  platform::EndPaint(window);
}

void OnDisplayChange(platform::WParam wParam, platform::LParam lParam) {
  if (g_System.windowMode == 1 && g_System.modeChanging == 0) {
    const int bits = static_cast<int>(wParam);
    // The new bit depth comes from wParam and the new size from the low and high words of lParam.
    const int width = LowWord(lParam), height = HighWord(lParam);
    int screenWidth = 0, screenHeight = 0, screenBits = 0;
    GetScreenModeInfo(&screenWidth, &screenHeight, &screenBits);
    if (width != screenWidth || height != screenHeight || bits != screenBits) {
      // Refused when there is no restore handler, the new depth is 24 bits, the depth changed to 8
      // bits, or the new desktop is smaller than the screen. A screen of 800x600 on a new desktop
      // of 640x480 closes the window.
      const bool refused = HasGraphRestoreHandler() == 0 || bits == 24 || (bits != screenBits && bits == 8) ||
                           screenWidth > width || screenHeight > height;
      if (refused) {
        WriteLog("復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n");
        WriteLog("またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n");
        RequestWindowClose();
        return;
      }
      ReleaseAllMovieStream();
      UpdateScreenColorData();
      RestoreGraphDevice();
      PlayAllMovieGraph();
    }
  }
  // Set for every display-change message, which ends ChangeWindowModeBody's wait.
  g_System.displayChangeHandled = 1;
}

// Keeps the client area's aspect equal to the screen's while an edge is dragged; the scale follows the width.
void OnSizing(platform::WParam edge, platform::Rect* proposed) {
  platform::Rect window{}, client{};
  platform::GetWindowRect(g_System.mainWindow, &window);
  platform::GetClientRect(g_System.mainWindow, &client);
  const int screenWidth = ScreenWidth(), screenHeight = ScreenHeight();
  // Guards the divisions below against a zero screen size.
  if (screenWidth <= 0 || screenHeight <= 0) return;
  const int frameWidth = (window.right - window.left) - (client.right - client.left);
  const int frameHeight = (window.bottom - window.top) - (client.bottom - client.top);
  int cw = (proposed->right - proposed->left) - frameWidth;
  const int ch = (proposed->bottom - proposed->top) - frameHeight;
  // Example: screen 640x480, proposed client 800x500. Since 500/480 (1.04) < 800/640 (1.25) the
  // width leads, so edge 1 or 2, or a corner, sets the client height to 800 * 480 / 640 = 600, and
  // the scale becomes 1.25.
  const bool widthLed = static_cast<double>(ch) / screenHeight < static_cast<double>(cw) / screenWidth;
  const bool corner = edge == 4 || edge == 5 || edge == 7 || edge == 8;
  if (edge == 1 || edge == 2 || (corner && widthLed)) {
    proposed->bottom = proposed->top + cw * screenHeight / screenWidth + frameHeight;
  } else if (edge == 3 || edge == 6 || corner) {
    cw = ch * screenWidth / screenHeight;
    proposed->right = proposed->left + cw + frameWidth;
  }
  g_System.windowScale = static_cast<double>(cw) / screenWidth;
}

void OnDropFiles(platform::WParam drop) {
  // Index 0xFFFFFFFF asks for the number of files. Names past kMaxDroppedFiles are not taken.
  const int count = platform::DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
  for (int i = 0; i < count && g_System.droppedFileCount < kMaxDroppedFiles; ++i) {
    const int length = platform::DragQueryFile(drop, static_cast<std::uint32_t>(i), nullptr, 0);
    auto* name = static_cast<char*>(ENGINE_ALLOC(length + 1));
    if (name == nullptr) break;
    platform::DragQueryFile(drop, static_cast<std::uint32_t>(i), name, length + 1);
    // Each name is allocated here and owned by droppedFiles. EndWindow frees them through
    // FreeDroppedFiles.
    g_System.droppedFiles[g_System.droppedFileCount++] = name;
  }
  // The drop is finished even when the loop stopped early.
  platform::DragFinish(drop);
}

void HideCursorForMouse() {
  // Re-applies the hidden state on each mouse and set-cursor message. Does nothing while the
  // cursor should be shown.
  if (g_System.cursorShown == 1) return;
  platform::SetCursorHidden(true);
  while (platform::ShowCursor(false) >= 0) {
  }
}

}  // namespace

std::uint32_t WindowModeStyle(int index) {
  std::uint32_t style = kWindowStyles[StyleIndex(index)];
  // The maximize box is how the user asks for a mode switch: MainWindowProc turns maximizing into
  // modeSwitchRequest.
  if (g_System.windowModeSwitchAllowed == 1) style |= win::kWsMaximizeBox;
  if (g_System.visibleStyle == 1) style |= win::kWsVisible;
  if (g_System.resizable == 1) style |= win::kWsThickFrame;
  return style;
}

std::uint32_t WindowModeExStyle(int index) {
  std::uint32_t style = kWindowExStyles[StyleIndex(index)];
  if (g_System.hiddenWindow == 1) style |= win::kWsExTransparent;
  return style;
}

std::uint32_t FullScreenStyle(int index) { return kFullScreenStyles[StyleIndex(index)]; }
std::uint32_t FullScreenExStyle(int index) { return kFullScreenExStyles[StyleIndex(index)]; }

int SetupWindow() {
  ResetSystemRecordKeepingSettings();
  // Passes and EndWindow compare against this id to tell the main thread from the background
  // thread.
  g_System.mainThreadId = platform::CurrentThreadId();

  WriteLog("ソフトの二重起動検査... ");
  // Another window of the engine's class means another copy is running. The program quits unless a
  // double start is allowed.
  if (platform::FindWindowOfClass(kMainWindowClass)) {
    if (g_System.doubleStartAllowed == 0) {
      WriteLog("二重起動されています、ソフトを終了します\n");
      std::fprintf(stderr, "%s: already running (only one copy can run at a time)\n", program_invocation_short_name);
      g_System.quitFlag = 1;
      return -1;
    }
    WriteLog("二重起動されていますが続行します\n");
  } else {
    WriteLog("二重起動はされていませんでした\n");
  }

  const platform::MemoryStatus memory = platform::QueryMemoryStatus();
  g_System.totalPhysicalMemory = static_cast<double>(memory.totalPhysical);
  g_System.freePhysicalMemory = static_cast<double>(memory.freePhysical);
  constexpr double kPerMegabyte = 1.0 / 1048576.0;
  LogPrintf("メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", g_System.totalPhysicalMemory * kPerMegabyte,
            g_System.freePhysicalMemory * kPerMegabyte);
  char freeText[64];
  std::snprintf(freeText, sizeof freeText, "%.2fMB\n", g_System.freePhysicalMemory * kPerMegabyte);
  platform::DebugOutput(freeText);

  if (g_System.menuInUse == 1) {
    // Cleared first because BuildMenuItemTable appends to the table.
    g_System.menuItemCount = 0;
    BuildMenuItemTable(g_System.menuHandle);
  }

  const platform::DesktopInfo desktop = platform::GetDesktopInfo();
  g_System.desktopWidth = desktop.width;
  g_System.desktopHeight = desktop.height;
  g_System.desktopBits = desktop.bits;
  int screenWidth = 0, screenHeight = 0;
  // The screen size is needed before the window exists, to size it.
  QueryScreenSizeBody(&screenWidth, &screenHeight);

  WriteLog("ソフトの実行優先レベルを上げました\n");

  if (g_System.userWindowMode == 1) {
    // Attaching to a caller's window: the platform cannot take its window procedure over, so only its handle is
    // used.
    g_System.mainWindow = g_System.userWindow;
  } else {
    // Until the first passes end, OnActivate only records the active flag and maximizing does not
    // request a mode switch.
    g_System.creatingWindow = 1;
    WriteLog("ウインドウクラスを登録します... ");
    // The icon id is kept to its low 16 bits, or the default application icon is used when it is
    // 0.
    const int icon = g_System.iconId != 0 ? (g_System.iconId & 0xFFFF) : win::kIdiApplication;
    if (!platform::RegisterWindowClass(kMainWindowClass, MainWindowProc, icon)) {
      g_System.quitFlag = 1;
      return WriteLog("ウインドウクラスの登録に失敗しました\n");
    }
    WriteLog("登録に成功しました\n");

    // An empty title is replaced with the default one.
    if (g_System.windowTitle[0] == '\0') CopyString(g_System.windowTitle, kDefaultWindowTitle);

    const int index = StyleIndex(g_System.windowStyleIndex);
    if (g_System.windowMode == 1) {
      WriteLog("ウインドウモード起動用のウインドウを作成します\n");
      g_System.cursorVisibleRequest = 1;
      const double scale = GetWindowScale();
      // Example: a 640x480 screen at scale 1.5 asks for a 960x720 client area.
      const platform::Rect outer =
          WindowModeOuterRect(static_cast<int>(screenWidth * scale), static_cast<int>(screenHeight * scale));
      g_System.mainWindow = platform::CreateWindowEx(
          WindowModeExStyle(index), kMainWindowClass, g_System.windowTitle, WindowModeStyle(index), outer.left,
          outer.top, outer.right - outer.left, outer.bottom - outer.top, g_System.menuHandle);
    } else {
      WriteLog("フルスクリーンモード用のウインドウを作成します\n");
      g_System.cursorVisibleRequest = 0;
      g_System.mainWindow = platform::CreateWindowEx(FullScreenExStyle(index), kMainWindowClass, g_System.windowTitle,
                                                     FullScreenStyle(index), 0, 0, screenWidth, screenHeight);
    }
    // A failed creation sets the quit flag, so the message pass reports quit from then on.
    if (g_System.mainWindow == 0) {
      g_System.quitFlag = 1;
      return WriteLog("ウインドウの作成に失敗しました\n");
    }
    if (g_System.hiddenWindow == 0) {
      platform::ShowWindow(g_System.mainWindow, true);
      platform::UpdateWindow(g_System.mainWindow);
    } else {
      platform::ShowWindow(g_System.mainWindow, false);
    }
  }

  g_System.closeRequested = 0;
  g_System.destroyed = 0;
  // The window is taken to be active from the start, so the first passes do not wait as if it were
  // inactive.
  g_System.active = 1;
  if (g_System.windowMode == 0) {
    WriteLog("カーソルを不可視にしました\n");
    platform::SetCursorHidden(true);
  }
  WriteLog("ＩＭＥを無効にしました\n");
  platform::EnableIme(g_System.mainWindow, false);
  platform::SetScreenSaverActive(false);

  // Only window mode needs the client rectangle for mouse conversion. In full screen
  // GetMousePointInScreen does not read it.
  if (g_System.windowMode == 1) RecordClientRect();

  // The engine's text is CP932; the Hangeul code page is never the system's here.
  g_System.codePageClass = 1;
  UpdateCursorVisibility(g_System.cursorVisibleRequest);
  g_System.endingFlag = 0;

  ChooseTimer();
  SeedRandom(platform::MillisecondClock());

  if (g_System.userWindowMode == 0) {
    if (g_System.hiddenWindow == 0) platform::BringWindowToTop(g_System.mainWindow);
    // The passes of the first 200 ms, a millisecond apart: the window's first messages are handled as they come
    // without spinning a core for the whole wait. A window closed meanwhile (a quit signal, say) ends them: nothing
    // is left to handle, and on a busy machine the passes take seconds.
    const std::uint32_t start = platform::MillisecondClock();
    while (platform::MillisecondClock() - start < 200 && g_System.quitFlag != 1) {
      ProcessMessageBody();
      platform::SleepMilliseconds(1);
    }
    // Sizes the window to the scaled screen plus any toolbar once the first messages are handled.
    if (g_System.hiddenWindow == 0) FitWindowToScreenSize();
    g_System.creatingWindow = 0;
  }

  // The background thread starts in both the engine's own window mode and the caller's window
  // mode.
  StartMessageThread();
  return 0;
}

int EndWindow() {
  // Returns at once when there is no window, which includes a second call, since mainWindow is
  // cleared at the end.
  if (g_System.mainWindow == 0) return 0;
  // Undoes the start-up changes: input method on, screen saver on, cursor shown.
  platform::EnableIme(g_System.mainWindow, true);
  platform::SetScreenSaverActive(true);
  UpdateCursorVisibility(1);

  if (g_System.secondHook != 0) platform::UnhookMsgHook(g_System.secondHook);
  g_System.secondHook = 0;
  ReleaseSystemKeyHook();
  if (g_System.windowRegion != 0) platform::DeleteRgn(g_System.windowRegion);
  g_System.windowRegion = 0;

  if (g_System.menuInUse == 1) {
    // The menu is detached before it is destroyed, and the table and chosen list are emptied.
    UpdateMenuVisibility(0);
    platform::DestroyMenu(g_System.menuHandle);
    g_System.menuHandle = 0;
    g_System.menuInUse = 0;
    g_System.chosenItemCount = 0;
    g_System.menuItemCount = 0;
  }

  if (g_System.toolbarExists == 1 && g_System.windowMode == 1) {
    DeleteAllToolbarButtons();
    platform::SendMessage(g_System.toolbarWindow, win::kWmClose, 0, 0);
    g_System.toolbarBitmap = 0;
    g_System.toolbarExists = 0;
    g_System.toolbarWindow = 0;
    // The window's height included the toolbar, so it is fitted again once the toolbar is gone.
    FitWindowToScreenSize();
  }

  const bool onMainThread = platform::CurrentThreadId() == g_System.mainThreadId;
  if (g_System.userWindowMode == 1 || !onMainThread) {
    // The window's messages reach only the main thread, so another thread cannot close it by pumping.
    RaiseQuitFlag();
  } else {
    RequestWindowClose();
    // The posted close leads to the destroy message, which raises the quit flag, and that makes
    // the pass return -1 and ends this loop.
    while (ProcessMessageBody() == 0) {
    }
    // A quit that came without the window's end (a WM_QUIT from elsewhere) stops the passes early; the window must
    // still go, or the class would stay registered.
    if (platform::IsWindow(g_System.mainWindow)) {
      platform::DestroyWindow(g_System.mainWindow);
      platform::Message quit{};
      // Removes the quit message that destroying the window may post, so it does not stay in the
      // thread's queue.
      platform::PeekMessage(&quit, platform::kThreadMessagesOnly, win::kWmQuit, win::kWmQuit, true);
    }
    platform::UnregisterWindowClass(kMainWindowClass);
  }

  // These run after the window is gone and whatever thread called EndWindow.
  DeleteAllKeyInputs();
  if (g_System.keptImageFlag == 1) {
    ReleaseKeptScreenImage();
    DeleteGraphicBody(g_System.keptImageGraph, 0);
  }
  FreeDroppedFiles();

  // The thread is not joined when EndWindow runs on the background thread itself.
  if (g_System.backgroundThread != nullptr && platform::CurrentThreadId() != g_System.backgroundThreadId) {
    // The quit flag is set by now, and raising it woke a background thread queued for the lock; this wake also covers
    // a flag written directly.
    ApiLockWakeWaiters();
    while (g_System.threadEnded == 0) platform::SleepMilliseconds(1);
    g_System.backgroundThread->Join();
    delete g_System.backgroundThread;
    g_System.backgroundThread = nullptr;
  }

  g_System.mainWindow = 0;
  return 0;
}

void RaiseQuitFlag() {
  g_System.quitFlag = 1;
  // A background thread queued for the lock would otherwise notice the flag only at its next polling step, up to a
  // second later, and the end waits for that thread.
  ApiLockWakeWaiters();
}

void RequestWindowClose() {
  // Only the first request posts the close message. Later calls do nothing until SetupWindow
  // clears the flag.
  if (g_System.closeRequested != 0) return;
  g_System.closeRequested = 1;
  platform::PostMessage(g_System.mainWindow, win::kWmClose, 0, 0);
}

platform::LResult MainWindowProc(platform::WindowHandle window, std::uint32_t message, platform::WParam wParam,
                                 platform::LParam lParam) {
  platform::LResult userResult = 0;
  // The caller's procedure sees each message first, and its result is returned for messages that
  // reach DefaultResult. The hook also sees each message, but its result is ignored.
  if (g_System.userWindowMode == 1 && g_System.userWindowProc != nullptr)
    userResult = g_System.userWindowProc(window, message, wParam, lParam);
  if (g_System.messageHook != nullptr) g_System.messageHook(window, message, wParam, lParam);

  switch (message) {
    case win::kWmCreate:
      if (g_System.windowRegion != 0) platform::SetWindowRgn(window, g_System.windowRegion, false);
      break;
    case win::kWmDestroy:
      if (g_System.userWindowMode == 0) {
        WriteLog("ウインドウが破棄されようとしています\n");
        g_System.destroyed = 1;
        WriteLog("ソフトを終了する準備が整いました\n");
        // The quit message can be switched off, but the quit flag is always raised, so the passes
        // still end.
        if (g_System.noQuitMessage == 0) platform::PostQuitMessage(0);
        RaiseQuitFlag();
      }
      break;
    case win::kWmMove:
      // Moves are tracked only in window mode and not while a mode change is moving the window.
      if (g_System.windowMode == 1 && g_System.modeChanging == 0) OnWindowMoved(lParam);
      break;
    case win::kWmSize:
      // Maximizing only sets a request. The next main-thread pass performs the switch. Any other
      // size message refits the window to the scaled screen.
      if (wParam == win::kSizeMaximized) {
        if (g_System.windowModeSwitchAllowed == 1 && g_System.modeChanging == 0 && g_System.creatingWindow == 0 &&
            g_System.windowMode == 1)
          g_System.modeSwitchRequest = 1;
      } else {
        FitWindowToScreenSize();
      }
      // The toolbar receives the same size message.
      if (g_System.toolbarExists == 1) platform::SendMessage(g_System.toolbarWindow, win::kWmSize, wParam, lParam);
      break;
    case win::kWmActivate: OnActivate(wParam); break;
    case win::kWmPaint: OnPaint(window); break;
    case win::kWmClose:
      if (g_System.userWindowMode == 1) break;
      WriteLog("ウインドウを閉じようとしています\n");
      // The window is destroyed unless it is to be kept on close and the program is not ending.
      // The first close sets endingFlag to 4 either way.
      if (g_System.keepWindowOnClose == 0 || g_System.endingFlag == 1) platform::DestroyWindow(window);
      if (g_System.endingFlag == 0) g_System.endingFlag = 4;
      // Returning here skips default handling of the close.
      return 0;
    case win::kWmSetCursor:
    case win::kWmMouseMove:
    case win::kWmLButtonDown:
    case win::kWmLButtonUp:
    case win::kWmRButtonDown:
    case win::kWmRButtonUp:
    case win::kWmMButtonDown:
    case win::kWmMButtonUp: HideCursorForMouse(); break;
    case win::kWmDisplayChange: OnDisplayChange(wParam, lParam); break;
    case win::kWmKeyDown:
      // Virtual keys are turned into control codes only while the ring has room. The table ends at
      // an entry whose virtualKey is 0.
      if (CharRingHasRoom() == 1) {
        for (const KeyControlCode* k = kKeyControlCodes; k->virtualKey != 0; ++k) {
          if (k->virtualKey == wParam) {
            PutCharCode(k->code);
            break;
          }
        }
      }
      break;
    case win::kWmChar: PutCharCode(static_cast<int>(wParam & 0xFF)); break;
    case win::kWmSysChar:
      // A system character 0x0D (carriage return) asks for a mode switch when switching is
      // allowed, and it is not passed on.
      if ((wParam & 0xFF) == 0x0D && g_System.windowModeSwitchAllowed == 1) {
        g_System.modeSwitchRequest = 1;
        return 0;
      }
      break;
    case win::kWmImeStartComposition:
    case win::kWmImeEndComposition:
    case win::kWmImeComposition:
    case win::kWmImeSetContext:
    // Input-method messages return the handler's result directly, skipping the caller's result and
    // default handling.
    case win::kWmImeNotify: return HandleImeMessage(window, message, wParam, lParam);
    case win::kWmCommand: HandleCommandMessage(wParam); break;
    case win::kWmSysCommand:
      // Screen-saver start is answered with 1, so default handling does not run. Closing from the
      // system menu is ignored while the system-key flag is set.
      if ((wParam & 0xFFF0) == win::kScScreenSave) return 1;
      if ((wParam & 0xFFF0) == win::kScClose && g_System.systemKeyFlag == 1) return 0;
      break;
    case win::kWmMouseWheel:
      // Each wheel message moves the count by one: up for a positive high word, down otherwise,
      // whatever the size of the delta.
      g_System.mouseWheelCount += SignedHighWord(static_cast<platform::LParam>(wParam)) > 0 ? 1 : -1;
      break;
    case win::kWmSizing:
      // Only the engine's own window in window mode keeps its aspect while resizing.
      if (g_System.windowMode == 1 && g_System.userWindowMode == 0 && lParam != 0)
        OnSizing(wParam, reinterpret_cast<platform::Rect*>(lParam));
      break;
    case win::kWmMoving:
      // In full screen the proposed rectangle is overwritten with the current one, so dragging
      // does not move the window.
      if (g_System.windowMode == 0 && lParam != 0)
        platform::GetWindowRect(window, reinterpret_cast<platform::Rect*>(lParam));
      break;
    case win::kWmDropFiles: OnDropFiles(wParam); break;
    case win::kMmMciNotify: HandleMidiNotify(wParam, lParam); break;
    case 0x46F:
      // wParam 1 sets the flag, and any other value clears it.
      if (wParam == 1) {
        SetInputUserFlag1();
      } else {
        ClearInputUserFlag1();
      }
      break;
    case 0x470:
      if (wParam == 1) {
        SetInputUserFlag2();
      } else {
        ClearInputUserFlag2();
      }
      break;
    // The socket handler's result is returned without default handling.
    case 0x505: return OnSocketMessage(wParam, lParam);
    default: break;
  }
  return DefaultResult(window, message, wParam, lParam, userResult);
}

int ChangeWindowModeBody(int windowed) {
  WriteLog("ChangeWindowMode実行 \n");
  // Asking for the current mode does nothing and returns 0.
  if (windowed == g_System.windowMode) return 0;
  g_System.visibleStyle = 1;
  SetWindowModeFlag(windowed);
  // Without a window, or with a caller's window, only the flag and menu attachment change.
  if (g_System.mainWindow == 0 || g_System.userWindowMode == 1) return 0;

  // While this is set, the display-change, move and maximize handlers leave the window alone.
  g_System.modeChanging = 1;
  g_System.displayChangeHandled = 0;
  ApplyWindowStyle();
  const int result = ChangeScreenMode(-1, -1, -1, 1, -1);
  // The display-change message may never come (the display mode need not change), so the wait is bounded.
  const std::uint32_t start = platform::MillisecondClock();
  // The loop ends on quit, once a display change is handled, or after 1000 ms. The unsigned
  // subtraction survives clock wrap: a start of 0xFFFFFF00 and a clock of 0x100 give 512 ms.
  while (ProcessMessageBody() == 0 && g_System.displayChangeHandled == 0 &&
         platform::MillisecondClock() - start < kMaxModeChangeWaitMs) {
  }
  g_System.modeChanging = 0;
  return result;
}

int SetWindowModeFlag(int windowed) {
  g_System.windowMode = windowed;
  WriteLog(windowed == 1 ? "ウインドウモードフラグが立てられました\n" : "ウインドウモードフラグが倒されました\n");
  // The menu bar is attached in window mode and removed in full screen.
  if (g_System.menuInUse == 1) platform::SetMenu(g_System.mainWindow, windowed == 1 ? g_System.menuHandle : 0);
  return 0;
}

int ApplyWindowStyle() {
  const platform::WindowHandle window = g_System.mainWindow;
  if (window == 0 || g_System.userWindowMode == 1) return 0;
  const int index = StyleIndex(g_System.windowStyleIndex);
  if (g_System.windowMode == 1) {
    WriteLog("ウインドウスタイルをウインドウモード用に変更します... ");
    platform::SetWindowLong(window, win::kGwlExStyle, WindowModeExStyle(index));
    platform::SetWindowLong(window, win::kGwlStyle, WindowModeStyle(index));
    const double scale = GetWindowScale();
    const int clientWidth = DoubleToInt(ScreenWidth() * scale);
    // The client height includes the toolbar, so the scaled screen keeps its full size below it.
    const int clientHeight = DoubleToInt(ScreenHeight() * scale) + GetToolbarHeight();
    platform::Rect outer = WindowModeOuterRect(clientWidth, clientHeight);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    platform::SetWindowPos(window, win::kHwndTop, outer.left, outer.top, width, height, 0);
    RecordClientRect();
    // If the client area starts left of or above the desktop, the window moves so its client
    // top-left lands at the origin. An outer top of -30 with a client top of -7 becomes an outer
    // top of -23 and a client top of 0. A set position takes priority.
    if (g_System.clientRect.left < 0 || g_System.clientRect.top < 0) {
      int x = outer.left - g_System.clientRect.left, y = outer.top - g_System.clientRect.top;
      if (g_System.windowPositionSet == 1) {
        x = g_System.windowX;
        y = g_System.windowY;
      }
      platform::SetWindowPos(window, win::kHwndTop, x, y, width, height, 0);
      RecordClientRect();
    }
    // Window mode requests a visible cursor and full screen a hidden one. UpdateCursorVisibility
    // stores the request as well.
    UpdateCursorVisibility(1);
    WriteLog("完了\n");
  } else {
    WriteLog("ウインドウスタイルをフルスクリーンモード用に変更します... ");
    platform::SetWindowLong(window, win::kGwlExStyle, FullScreenExStyle(index));
    platform::SetWindowLong(window, win::kGwlStyle, FullScreenStyle(index));
    const int width = ScreenWidth(), height = ScreenHeight();
    g_System.clientRect = {0, 0, width, height};
    // Full screen covers the screen size at the origin and keeps the window's z-order.
    platform::SetWindowPos(window, 0, 0, 0, width, height, win::kSwpNoZOrder);
    UpdateCursorVisibility(0);
    WriteLog("完了\n");
  }
  platform::SetActiveWindow(window);
  // Makes the window handle a set-cursor message so the cursor state just chosen is applied.
  platform::PostMessage(window, win::kWmSetCursor, static_cast<platform::WParam>(window), 0);
  return 0;
}

int FitWindowToScreenSize() {
  const platform::WindowHandle window = g_System.mainWindow;
  if (g_System.userWindowMode == 1 || window == 0) return 0;
  const double scale = GetWindowScale();
  const int clientWidth = static_cast<int>(ScreenWidth() * scale);
  const int clientHeight = static_cast<int>(ScreenHeight() * scale);
  platform::Rect outer{}, client{};
  platform::GetWindowRect(window, &outer);
  platform::GetClientRect(window, &client);
  // The window keeps its position. Its size is the current frame plus the scaled screen plus the
  // toolbar: a frame of 16x39 with a 640x480 screen at scale 1 and a toolbar of 28 gives 656x547.
  const int width = (outer.right - outer.left) - (client.right - client.left) + clientWidth;
  const int height = (outer.bottom - outer.top) - (client.bottom - client.top) + clientHeight + GetToolbarHeight();
  platform::MoveWindow(window, outer.left, outer.top, width, height, true);
  // The first fit in window mode with visibleStyle 0 sets the flag and applies the window-mode
  // style once.
  if (g_System.windowMode == 1 && g_System.visibleStyle == 0) {
    g_System.visibleStyle = 1;
    ApplyWindowStyle();
  }
  return 0;
}

int OnWindowMoved(platform::LParam lParam) {
  if (g_System.userWindowMode == 1) return 0;
  platform::Rect client{};
  if (!platform::GetClientRect(g_System.mainWindow, &client)) return 0;
  // The move message gives the client's top-left as signed 16-bit values. Width and height come
  // from the client rectangle.
  const int x = SignedLowWord(lParam), y = SignedHighWord(lParam);
  g_System.clientRect = {x, y, x + client.right, y + client.bottom};
  // Only when the draw target is -4 does the front-screen draw area follow the client rectangle.
  if (GetDrawTarget() == -4) SetFrontScreenDrawArea(g_System.clientRect);
  ReapplyDrawClipArea();
  return 0;
}

int GetClientRectWithToolbar(platform::Rect* out) {
  const int toolbar = GetToolbarHeight();
  *out = g_System.clientRect;
  // Moves the rectangle down by the toolbar height without changing its size.
  out->top += toolbar;
  out->bottom += toolbar;
  return 0;
}

int SetWindowTitleBody(const char* title) {
  // A null title is treated as an empty one.
  if (title == nullptr) title = "";
  // The buffer holds 255 bytes and the terminator; a longer title is cut there.
  char text[sizeof g_System.windowTitle];
  std::strncpy(text, title, sizeof text - 1);
  text[sizeof text - 1] = '\0';
  if (g_System.mainWindow != 0) platform::SetWindowText(g_System.mainWindow, text);
  CopyString(g_System.windowTitle, text);
  return 0;
}

int SetWindowIconResourceBody(int id) {
  g_System.iconId = id;
  // The icon follows the same rule as at creation: the low 16 bits of the id, or the default icon
  // for 0.
  if (g_System.mainWindow != 0)
    platform::SetClassIcon(g_System.mainWindow, id != 0 ? (id & 0xFFFF) : win::kIdiApplication);
  return 0;
}

int DrawKeptScreenImage() {
  // Does nothing while ending, and returns -1 when no kept image is set.
  if (g_System.endingFlag == 1) return 0;
  if (g_System.keptImageFlag != 1) return -1;
  // While repainting is 1, the message pass and the inactive wait treat the window as busy.
  g_System.repainting = 1;
  const int target = GetDrawTarget();
  const int filter = GetDrawMode();
  const int wait = GetFlipWaitForVBlank();
  SelectDrawTargetBody(-2);
  SetTextureFilterMode(1);
  SetFlipWaitForVBlank(0);
  // The back screen is saved to a new graph, the kept image is drawn over it (stretched when its
  // size differs from the screen) and copied to the front, and then the saved contents are drawn
  // back. If the save failed (-1), the back screen keeps the kept image.
  const int saved = CopyBackScreenToNewGraph();
  int width = 0, height = 0;
  GetGraphicSize(g_System.keptImageGraph, &width, &height);
  if (width == ScreenWidth() && height == ScreenHeight()) {
    DrawGraphAtBody(0, 0, g_System.keptImageGraph, 0);
  } else {
    DrawGraphStretchedBody(0, 0, ScreenWidth(), ScreenHeight(), g_System.keptImageGraph, 0);
  }
  CopyBackScreenToFront();
  if (saved != -1) {
    DrawGraphAtBody(0, 0, saved, 0);
    DeleteGraphicBody(saved, 0);
  }
  SelectDrawTargetBody(target);
  SetTextureFilterMode(filter);
  SetFlipWaitForVBlank(wait);
  g_System.repainting = 0;
  return 0;
}

int ReleaseKeptScreenImage() {
  // Returns 0 when there is no image, so calling it again does nothing.
  if (g_System.keptImage == nullptr) return 0;
  ReleaseGraphImage(g_System.keptImage);
  delete g_System.keptImage;
  g_System.keptImage = nullptr;
  return 0;
}

int SetFrontScreenDrawArea(const platform::Rect& client) {
  const int mask = GetUseMaskScreenFlag();
  // The mask screen is turned off while the area is set, then put back to its earlier state.
  SetMaskScreenActive(0);
  const RECT area{client.left, client.top, client.right, client.bottom};
  SetDrawAreaRect(&area);
  SetMaskScreenActive(mask);
  return 0;
}

platform::WindowHandle GetMainWindowHandle() { return g_System.mainWindow; }
int IsWindowMode() { return g_System.windowMode; }

int GetDesktopInfo(int* width, int* height, int* bits) {
  if (width != nullptr) *width = g_System.desktopWidth;
  if (height != nullptr) *height = g_System.desktopHeight;
  if (bits != nullptr) *bits = g_System.desktopBits;
  return 0;
}

int IsWindowActive() { return g_System.active; }
int GetMmxFlag() { return g_System.mmxFlag; }
int GetCloseRequestedFlag() { return g_System.closeRequested; }
int IsWindowRegionSet() { return g_System.windowRegion != 0 ? 1 : 0; }

double GetWindowScale() {
  // A non-positive scale is reset to 1.0 even in full screen. The stored scale is returned only
  // when windowMode is not 0. In full screen the result is 1.0.
  if (g_System.windowScale <= 0.0) g_System.windowScale = 1.0;
  return g_System.windowMode == 0 ? 1.0 : g_System.windowScale;
}

SystemWindowRecord* GetSystemWindowRecord() { return &g_System; }
int GetMenuFlag() { return g_System.menuInUse; }

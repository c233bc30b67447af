/*
 * Keeps the mouse cursor and the optional menu bar in step with the flags in g_System, converts
 * the cursor position into screen pixels, keeps a table of menu item names, routes command
 * messages to toolbar buttons or menu callbacks, and turns input-method messages into composition
 * state in g_Ime and character codes. UpdateCursorVisibility and UpdateMenuVisibility work out the
 * wanted state from shared flags and call the platform only when it differs from the last applied
 * value (cursorShown, lastMenuVisible). UpdateFullScreenMenu, called from the message pass,
 * refreshes mouseNearTop before re-running both, because both visibility rules read it.
 */
#include "engine/core/window/cursor_ime.h"

#include <cstring>

#include "engine/core/window/char_input.h"
#include "engine/core/log.h"
#include "engine/core/mem_alloc.h"
#include "engine/core/window/message.h"
#include "engine/core/subsystem_headers.h"
#include "engine/core/start_engine.h"
#include "engine/core/string_util.h"
#include "engine/core/system_record.h"
#include "engine/core/timing.h"
#include "engine/core/window/window.h"
#include "platform/base/clock.h"

namespace {

constexpr std::uint32_t kTbDeleteButton = 0x0416;
constexpr int kToolbarCommandBase = 0x500;
// The mouse counts as near the top when its y in screen pixels is below 60: y 59 shows the
// full-screen menu, y 60 does not.
constexpr int kMouseNearTopPixels = 60;

// The menu is visible: a window exists, the menu is in use and not hidden, and it is always shown, or the window is
// in window mode, or the mouse is near the top.
bool MenuVisibleByRule() {
  const SystemWindowRecord& s = g_System;
  return s.mainWindow != 0 && s.menuInUse == 1 && s.menuHidden == 0 &&
         (s.menuAlwaysShown == 1 || s.windowMode == 1 || s.mouseNearTop == 1);
}

}  // namespace

int UpdateCursorVisibility(int request) {
  g_System.cursorVisibleRequest = request;
  // A visible menu forces the cursor on even when the caller asked for it hidden.
  const int show = (request == 1 || MenuVisibleByRule()) ? 1 : 0;
  if (show != g_System.cursorShown) {
    if (show == 0) {
      // Both loops repeat until the value ShowCursor returns crosses zero, so the outcome does not
      // depend on how many shows or hides were made before.
      while (platform::ShowCursor(false) >= 0) {
      }
    } else {
      while (platform::ShowCursor(true) < 0) {
      }
    }
    // The posted set-cursor message is handled on a later pass, after cursorShown below already
    // holds the new value, so HideCursorForMouse in the window procedure acts on the new state.
    platform::PostMessage(g_System.mainWindow, platform::win::kWmSetCursor,
                          static_cast<platform::WParam>(g_System.mainWindow), 0);
    g_System.cursorShown = show;
  }
  return 0;
}

int UpdateMenuVisibility(int shown) {
  if (g_System.menuInUse != 1) return 0;
  // The hidden flag is stored before the window check, so a request made before the window exists
  // still applies once it does.
  g_System.menuHidden = shown == 0 ? 1 : 0;
  if (g_System.mainWindow == 0) return 0;
  const int visible = MenuVisibleByRule() ? 1 : 0;
  if (visible != g_System.lastMenuVisible) {
    platform::SetMenu(g_System.mainWindow, visible == 1 ? g_System.menuHandle : 0);
    // In window mode ApplyWindowStyle recomputes the window's size and client rectangle after the
    // menu bar has been added or removed.
    if (g_System.windowMode == 1) ApplyWindowStyle();
    platform::UpdateWindow(g_System.mainWindow);
    g_System.lastMenuVisible = visible;
  }
  return 0;
}

int UpdateFullScreenMenu() {
  // In window mode the menu and cursor do not depend on the mouse position, so nothing is
  // refreshed.
  if (g_System.windowMode == 1) return 0;
  int y = 0;
  GetMousePointInScreen(nullptr, &y);
  g_System.mouseNearTop = y < kMouseNearTopPixels ? 1 : 0;
  UpdateGdiVisibleMode();
  UpdateCursorVisibility(g_System.cursorVisibleRequest);
  // Passing the inverse of menuHidden re-applies the current hidden state unchanged, so only the
  // new mouseNearTop value takes effect.
  UpdateMenuVisibility(g_System.menuHidden == 0 ? 1 : 0);
  return 0;
}

int GetMousePointInScreen(int* x, int* y) {
  int cx = 0, cy = 0;
  platform::GetCursorPos(&cx, &cy);
  if (g_System.windowMode == 1) {
    const double scale = GetWindowScale();
    // Window-mode example: cursor x 400, client left 100, scale 2.0 gives (400 - 100) / 2 = 150.
    // The cast truncates toward zero, so a point 1.5 scaled pixels left of the client gives -1. In
    // full screen the raw cursor position is returned.
    cx = static_cast<int>((cx - g_System.clientRect.left) / scale);
    cy = static_cast<int>((cy - (g_System.clientRect.top + GetToolbarHeight())) / scale);
  }
  if (x != nullptr) *x = cx;
  if (y != nullptr) *y = cy;
  return 0;
}

namespace {
char g_menuItemName[128];  // the name of the item GetMenuItemByPosition read last
}  // namespace

int GetMenuItemByPosition(std::intptr_t menu, int position, MenuItemQuery* out) {
  platform::MenuItemInfo info{};
  if (!platform::GetMenuItemInfoByPosition(menu, position, &info, nullptr, 0)) return -1;
  // A separator is reported without reading its name, and callers skip it.
  if ((info.type & platform::win::kMftSeparator) != 0) return 1;
  if (!platform::GetMenuItemInfoByPosition(menu, position, &info, g_menuItemName, sizeof g_menuItemName)) return -1;
  out->state = info.state;
  out->id = info.id;
  out->submenu = info.submenu;
  out->type = info.type;
  out->name = g_menuItemName;
  return 0;
}

// Walks the menu depth first, submenus included, appending to g_System.menuItems from the current
// menuItemCount, so a fresh build needs the count reset first (SetupWindow does this). A failure
// anywhere returns -1 and keeps the entries already added.
int BuildMenuItemTable(std::intptr_t menu) {
  const int count = platform::GetMenuItemCount(menu);
  if (count < 0) return -1;
  for (int position = 0; position < count; ++position) {
    MenuItemQuery item{};
    const int r = GetMenuItemByPosition(menu, position, &item);
    if (r == -1) return -1;
    if (r == 1) continue;
    // The table holds 128 items; the rest of a larger menu is not listed.
    if (g_System.menuItemCount < kMaxMenuItems) {
      MenuItemRecord& record = g_System.menuItems[g_System.menuItemCount++];
      record.menu = menu;
      // The position is relative to the item's own menu, which is why the menu handle is kept with
      // it. The id is kept in 16 bits, which matches the low 16 bits that HandleCommandMessage
      // compares against.
      record.position = static_cast<std::int16_t>(position);
      record.id = static_cast<std::uint16_t>(item.id);
      CopyString(record.name, item.name);  // both hold 128 bytes
    }
    // Submenus are still walked after the table is full, so a failure in them is still reported.
    if (item.submenu != 0 && BuildMenuItemTable(item.submenu) == -1) return -1;
  }
  return 0;
}

// Linear search where the first matching id wins. On -1 (menu not in use, or id not found) out is
// left untouched.
int GetMenuItemNameById(int id, char* out) {
  if (g_System.menuInUse != 1) return -1;
  for (int i = 0; i < g_System.menuItemCount; ++i) {
    if (g_System.menuItems[i].id == id) {
      CopyString(out, g_System.menuItems[i].name);
      return 0;
    }
  }
  return -1;
}

int FindToolbarButton(int id) {
  for (int i = 0; i < g_System.toolbarButtonCount; ++i) {
    const ToolbarButton& b = g_System.toolbarButtons[i];
    // A button whose state is 3 is passed over as if it were absent.
    if (b.id == id && b.state != 3) return i;
  }
  return -1;
}

int GetToolbarHeight() {
  if (g_System.toolbarExists != 1) return 0;
  platform::Rect r{};
  if (!platform::GetWindowRect(g_System.toolbarWindow, &r)) return 0;
  // Returns 0 when there is no toolbar or its rectangle cannot be read, so callers can always add
  // the result to a height.
  return r.bottom - r.top;
}

int DeleteAllToolbarButtons() {
  if (g_System.toolbarExists != 1) return -1;
  // The delete message is sent once per recorded button, with both parameters zero, and only then
  // is the count cleared. Returns -1 when no toolbar exists.
  for (int i = 0; i < g_System.toolbarButtonCount; ++i)
    platform::SendMessage(g_System.toolbarWindow, kTbDeleteButton, 0, 0);
  g_System.toolbarButtonCount = 0;
  return 0;
}

int HandleCommandMessage(platform::WParam wParam) {
  const int command = static_cast<int>(wParam & 0xFFFF);
  // Toolbar commands start at 0x500, so command 0x503 marks button id 3 as clicked if its state is
  // 0. While a toolbar exists, any command of 0x500 or more returns here and never reaches the
  // menu callbacks or the chosen list.
  if (g_System.toolbarExists == 1 && command >= kToolbarCommandBase) {
    const int index = FindToolbarButton(command - kToolbarCommandBase);
    if (index != -1 && g_System.toolbarButtons[index].state == 0) g_System.toolbarButtons[index].clicked = 1;
    return 0;
  }
  if (g_System.menuInUse != 1) return 0;
  if (g_System.menuCommandCallback != nullptr) g_System.menuCommandCallback(static_cast<std::uint16_t>(wParam));
  if (g_System.menuItemCallback != nullptr) {
    char name[128] = {};
    // If the id is not in the table, the name stays empty and the callback still runs.
    GetMenuItemNameById(command, name);
    g_System.menuItemCallback(name, command);
  }
  // Each command is recorded once. When the list is full, new commands are not recorded.
  for (int i = 0; i < g_System.chosenItemCount; ++i)
    if (g_System.chosenItems[i] == command) return 0;
  if (g_System.chosenItemCount < kMaxChosenMenuItems) g_System.chosenItems[g_System.chosenItemCount++] = command;
  return 0;
}

namespace {

void ReadComposition() {
  // Clearing first and reading at most kImeTextBytes - 1 bytes keeps the composition
  // zero-terminated. A negative count from the platform is stored as length 0.
  std::memset(g_Ime.composition, 0, sizeof g_Ime.composition);
  const int n = platform::ImeGetCompositionString(platform::win::kGcsCompStr, g_Ime.composition, kImeTextBytes - 1);
  g_Ime.compositionLength = n > 0 ? n : 0;
}

void FetchCandidateList() {
  // The first call, with no buffer, only gives the size. The old list is freed and a new one of
  // that size is filled. If a different size comes back, the list is discarded and left null. An
  // allocation failure ends the program through FatalExitFormat.
  const int size = platform::ImeGetCandidateList(nullptr, 0);
  if (size <= 0) {
    LogPrintf("漢字変換候補のデータサイズが０でした  DefHWND:%x IMC:%x", 0u, 0u);
    return;
  }
  MemFree(g_Ime.candidateList);
  g_Ime.candidateList = ENGINE_ALLOC(size);
  if (g_Ime.candidateList == nullptr)
    FatalExitFormat("漢字変換候補を保存するメモリの確保に失敗しました( 確保しようとしたサイズ %d バイト )", size);
  if (platform::ImeGetCandidateList(g_Ime.candidateList, size) != size) {
    MemFree(g_Ime.candidateList);
    g_Ime.candidateList = nullptr;
    LogPrintf("漢字変換候補の取得に失敗しました  BufSize:%d", size);
  }
}

}  // namespace

platform::LResult HandleImeMessage(platform::WindowHandle window, std::uint32_t message, platform::WParam wParam,
                                   platform::LParam lParam) {
  namespace win = platform::win;
  // While disabled, every input-method message returns 0 here, including the ones that would
  // otherwise get default handling.
  if (g_Ime.enabled == 0) return 0;
  g_Ime.inputSeen = 1;
  g_Ime.lastTime = platform::MillisecondClock();
  switch (message) {
    case win::kWmImeStartComposition:
      g_Ime.composing = 1;
      g_Ime.cursorPosition = 0;
      return 0;
    case win::kWmImeEndComposition:
      std::memset(g_Ime.composition, 0, sizeof g_Ime.composition);
      g_Ime.compositionLength = 0;
      g_Ime.composing = 0;
      return 0;
    case win::kWmImeComposition:
      if ((lParam & win::kGcsCompStr) != 0) ReadComposition();
      if ((lParam & win::kGcsResultStr) != 0) {
        char result[kImeTextBytes];
        // The result is used by its count n and not as a string. Each byte goes separately into
        // the character ring, so a two-byte character arrives as two codes. The composition is
        // then read again so g_Ime matches the input method's state after the result is taken.
        const int n = platform::ImeGetCompositionString(win::kGcsResultStr, result, kImeTextBytes);
        for (int i = 0; i < n; ++i) PutCharCode(static_cast<std::uint8_t>(result[i]));
        ReadComposition();
      }
      if ((lParam & win::kGcsCursorPos) != 0) {
        const int bytes = platform::ImeGetCompositionString(win::kGcsCursorPos, nullptr, 0);
        // The platform reports the cursor in bytes, and CountStringChars turns that into a
        // character index within the composition.
        g_Ime.cursorPosition = CountStringChars(g_Ime.composition, bytes);
      }
      if ((lParam & win::kGcsCompClause) != 0) {
        const int n = platform::ImeGetCompositionString(win::kGcsCompClause, g_Ime.clauses, kImeTextBytes);
        // The clause data is counted in 4-byte entries: 12 bytes gives 3 clauses.
        g_Ime.clauseCount = n > 0 ? n / 4 : 0;
      }
      return 0;
    case win::kWmImeSetContext: return platform::DefWindowProc(window, message, wParam, lParam & 0x3FFFFFF0);
    case win::kWmImeNotify:
      switch (wParam) {
        case win::kImnOpenCandidate:
        case win::kImnChangeCandidate:
        case win::kImnSetCandidatePos: FetchCandidateList(); return 0;
        case win::kImnCloseCandidate:
          MemFree(g_Ime.candidateList);
          g_Ime.candidateList = nullptr;
          return 0;
        case win::kImnSetOpenStatus:
          // Pumping messages below can deliver another open-status notification. The flag makes
          // that nested one return at once instead of waiting again.
          if (g_Ime.inOpenStatusWait == 0) {
            g_Ime.inOpenStatusWait = 1;
            platform::DefWindowProc(window, message, wParam, lParam);
            const std::int64_t start = GetMicrosecondCount(0);
            // Pumps for 2000 counts of GetMicrosecondCount, or until a pass reports quit, so the
            // status read afterwards reflects the default handling above.
            while (GetMicrosecondCount(0) - start < 2000 && ProcessMessageBody() == 0) {
            }
            g_Ime.openStatus = platform::ImeGetOpenStatus() ? 1 : 0;
            g_Ime.inOpenStatusWait = 0;
          }
          return 0;
        default: return platform::DefWindowProc(window, message, wParam, lParam);
      }
    default: return 0;
  }
}

// The window's dormant accessories through the window stand-in: the menu and its commands, the modeless dialog and
// the accelerator steps of the message pass, the window region, the system-key hook, the kept image shown while the
// window is inactive, and the front screen's draw area following the client area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../engine_start/engine_fixture.h"
#include "engine/core/api_lock.h"
#include "engine/core/window/cursor_ime.h"
#include "engine/core/public_api.h"
#include "engine/core/window/window.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen_buffer.h"
#include "platform/display/headless_display.h"
#include "platform/window/headless_window.h"
#include "platform/window/window.h"

namespace engine_test {
namespace {

namespace win = platform::win;

// One message as RecordingProc received it, keeping window, message and wParam so SawMessage can
// match all three.
struct Seen {
  platform::WindowHandle window;
  std::uint32_t message;
  platform::WParam wParam;
};
// These are globals because the callbacks are plain function pointers with no user data; SetUp
// empties them for every test.
std::vector<Seen> g_seen;
std::vector<std::uint16_t> g_commands;
std::vector<std::pair<std::string, int>> g_items;

// Serves both as the dialog's procedure and as the message hook; records each call and returns 0
// whatever the message, ignoring lParam.
platform::LResult RecordingProc(platform::WindowHandle window, std::uint32_t message, platform::WParam wParam,
                                platform::LParam) {
  g_seen.push_back(Seen{window, message, wParam});
  return 0;
}
void OnMenuCommand(std::uint16_t command) { g_commands.push_back(command); }
void OnMenuItem(const char* name, int id) { g_items.emplace_back(name, id); }

// A linear search that is true if any recorded message matches window, message and wParam exactly.
bool SawMessage(platform::WindowHandle window, std::uint32_t message, platform::WParam wParam) {
  for (const Seen& s : g_seen)
    if (s.window == window && s.message == message && s.wParam == wParam) return true;
  return false;
}

class WindowAccessories : public HeadlessEngine {
 protected:
  // The records are cleared after the base set-up, so messages left by an earlier test cannot
  // satisfy SawMessage.
  void SetUp() override {
    HeadlessEngine::SetUp();
    g_seen.clear();
    g_commands.clear();
    g_items.clear();
  }
  // The mode is chosen before the engine starts; the three passes then run the messages queued by
  // the start before a test posts its own.
  void Start(int windowMode) {
    ChangeWindowMode(windowMode);
    ASSERT_EQ(StartEngine(), 0);
    window_ = g_System.mainWindow;
    for (int i = 0; i < 3; ++i) ProcessMessage();
  }
  // File: Open (101), a separator, Recent (grayed, 103), a popup "Sub" with Save (201), and Exit (102).
  static platform::MenuHandle MakeMenu(platform::MenuHandle* sub) {
    // The submenu is filled first and then appended as a popup. The positions in the top menu come
    // out as Open 0, separator 1, Recent 2, Sub 3 and Exit 4, which the table check below relies
    // on.
    const platform::MenuHandle menu = platform::CreateMenu();
    *sub = platform::CreateMenu();
    platform::AppendMenu(*sub, win::kMfString, 201, "Save");
    platform::AppendMenu(menu, win::kMfString, 101, "Open");
    platform::AppendMenu(menu, win::kMfSeparator, 0, nullptr);
    platform::AppendMenu(menu, win::kMfString | win::kMfGrayed, 103, "Recent");
    // For a popup, the id argument carries the submenu's handle.
    platform::AppendMenu(menu, win::kMfPopup, static_cast<std::uintptr_t>(*sub), "Sub");
    platform::AppendMenu(menu, win::kMfString, 102, "Exit");
    return menu;
  }
  platform::WindowHandle window_ = 0;
};

TEST_F(WindowAccessories, TheMenuIsListedShownAndItsCommandsReachTheCallbacks) {
  platform::MenuHandle sub = 0;
  const platform::MenuHandle menu = MakeMenu(&sub);
  // The menu and both callbacks are set in the record before Start, so the window's start attaches
  // the menu and builds the item table from it.
  g_System.menuHandle = menu;
  g_System.menuInUse = 1;
  g_System.menuCommandCallback = OnMenuCommand;
  g_System.menuItemCallback = OnMenuItem;
  Start(1);
  EXPECT_EQ(platform::GetMenu(window_), menu);

  // Separators are skipped; a popup is listed, then its own items.
  struct Row {
    platform::MenuHandle menu;
    int position, id;
    std::string name;
  };
  // Positions are counted within each item's own menu, so position 1 of the top menu is absent
  // (the separator), the popup row has id 0, and Save follows it at position 0 of the submenu.
  const Row expected[] = {{menu, 0, 101, "Open"},
                          {menu, 2, 103, "Recent"},
                          {menu, 3, 0, "Sub"},
                          {sub, 0, 201, "Save"},
                          {menu, 4, 102, "Exit"}};
  ASSERT_EQ(g_System.menuItemCount, 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_System.menuItems[i].menu, expected[i].menu);
    EXPECT_EQ(g_System.menuItems[i].position, expected[i].position);
    EXPECT_EQ(g_System.menuItems[i].id, expected[i].id);
    EXPECT_EQ(g_System.menuItems[i].name, expected[i].name);
  }
  MenuItemQuery q{};
  // The separator at position 1 still answers with 1; position 9 and menu handle 0 give -1, as
  // does building a table for an unknown handle.
  EXPECT_EQ(GetMenuItemByPosition(menu, 1, &q), 1);   // separator
  EXPECT_EQ(GetMenuItemByPosition(menu, 9, &q), -1);  // no such position
  EXPECT_EQ(GetMenuItemByPosition(0, 0, &q), -1);
  EXPECT_EQ(BuildMenuItemTable(12345), -1);

  // Picking an item: both callbacks, and the id listed once however often it is picked.
  EXPECT_TRUE(platform::ChooseMenuItem(window_, 201));
  EXPECT_TRUE(platform::ChooseMenuItem(window_, 201));
  EXPECT_TRUE(platform::ChooseMenuItem(window_, 101));
  EXPECT_FALSE(platform::ChooseMenuItem(window_, 103));  // grayed
  EXPECT_FALSE(platform::ChooseMenuItem(window_, 999));
  // The picks reach the callbacks only after this pass. Both callbacks see every pick in order,
  // repeats included, while the chosen list keeps distinct ids in first-pick order: 201, then 101,
  // so the count is 2.
  ProcessMessage();
  EXPECT_EQ(g_commands, (std::vector<std::uint16_t>{201, 201, 101}));
  EXPECT_EQ(g_items, (std::vector<std::pair<std::string, int>>{{"Save", 201}, {"Save", 201}, {"Open", 101}}));
  EXPECT_EQ(g_System.chosenItemCount, 2);
  EXPECT_EQ(g_System.chosenItems[0], 201);
  EXPECT_EQ(g_System.chosenItems[1], 101);
  char name[128] = {};
  // A listed id gives 0 and its name; id 7 is not in the table and gives -1.
  EXPECT_EQ(GetMenuItemNameById(102, name), 0);
  EXPECT_STREQ(name, "Exit");
  EXPECT_EQ(GetMenuItemNameById(7, name), -1);

  // The mode flag attaches the menu in window mode and takes it off in full screen.
  {
    // The flag is set under the API lock: 0 takes the menu off the window, and 1 puts the same
    // handle back.
    ApiLockGuard lock;
    SetWindowModeFlag(0);
    EXPECT_EQ(platform::GetMenu(window_), 0);
    SetWindowModeFlag(1);
    EXPECT_EQ(platform::GetMenu(window_), menu);
  }
  // Ending the engine destroys the menu and its submenu, so both counts read -1, and menuInUse
  // returns to 0.
  ASSERT_EQ(EndEngine(), 0);
  EXPECT_EQ(platform::GetMenuItemCount(menu), -1);  // destroyed with its submenu
  EXPECT_EQ(platform::GetMenuItemCount(sub), -1);
  EXPECT_EQ(g_System.menuInUse, 0);
}

TEST_F(WindowAccessories, InFullScreenTheMenuShowsOnlyWhileTheMouseIsNearTheTop) {
  platform::MenuHandle sub = 0;
  const platform::MenuHandle menu = MakeMenu(&sub);
  g_System.menuHandle = menu;
  g_System.menuInUse = 1;
  // The cursor is placed before Start, so the first passes see it far from the top: no menu, and
  // the cursor hidden.
  platform::headless::SetCursorPosition(300, 200);
  Start(0);
  ProcessMessage();
  EXPECT_EQ(platform::GetMenu(window_), 0);
  EXPECT_FALSE(platform::headless::GetDesktopState().cursorVisible);
  // At y 10 the menu is attached; moving down to y 60 takes it off again.
  platform::headless::SetCursorPosition(300, 10);
  ProcessMessage();
  EXPECT_EQ(platform::GetMenu(window_), menu);
  EXPECT_TRUE(platform::headless::GetDesktopState().cursorVisible);  // a visible menu brings the cursor
  platform::headless::SetCursorPosition(300, 60);
  ProcessMessage();
  EXPECT_EQ(platform::GetMenu(window_), 0);
}

TEST_F(WindowAccessories, TheModelessDialogTakesItsMessagesBeforeThePass) {
  Start(1);
  // The dialog is created over the main window with the recording procedure, so its messages land
  // in g_seen too.
  const platform::WindowHandle dialog = platform::CreateDialogWindow(window_, RecordingProc);
  ASSERT_NE(dialog, 0);
  g_System.dialogWindow = dialog;
  g_System.messageHook = RecordingProc;  // sees every message of the main window
  // Cleared after the set-up, so only the four posts below are judged.
  g_seen.clear();
  const int dispatched = g_MessagePassCounters.dispatched;
  // The dialog's own message arrives unchanged, while its Escape and Return key-downs come out as
  // commands with kIdCancel and kIdOk and are not seen as key-downs.
  platform::PostMessage(dialog, 0x0401, 7, 0);
  platform::PostMessage(dialog, win::kWmKeyDown, win::kVkEscape, 0);
  platform::PostMessage(dialog, win::kWmKeyDown, win::kVkReturn, 0);
  platform::PostMessage(window_, 0x0402, 8, 0);
  ProcessMessage();
  EXPECT_TRUE(SawMessage(dialog, 0x0401, 7));
  EXPECT_TRUE(SawMessage(dialog, win::kWmCommand, win::kIdCancel));
  EXPECT_TRUE(SawMessage(dialog, win::kWmCommand, win::kIdOk));
  EXPECT_FALSE(SawMessage(dialog, win::kWmKeyDown, win::kVkEscape));
  EXPECT_TRUE(SawMessage(window_, 0x0402, 8));                  // the main window's own messages still go to it
  // Of the four posts only the main window's message is dispatched by the pass, so the counter
  // grows by exactly 1.
  EXPECT_EQ(g_MessagePassCounters.dispatched - dispatched, 1);  // the dialog's are not counted
  // The dialog goes with its window.
  g_System.dialogWindow = 0;
  g_System.messageHook = nullptr;
  ASSERT_EQ(EndEngine(), 0);
  EXPECT_FALSE(platform::IsWindow(dialog));
}

TEST_F(WindowAccessories, AcceleratorsTurnKeysIntoCommandsInsteadOfCharacters) {
  Start(1);
  // Each entry holds flags, key and command. The first three match virtual-key messages with
  // Control, none or Alt; the last, with flags 0, matches the character 'q' only, so 'Q' passes
  // through.
  const int table = platform::CreateAcceleratorTable({
      {win::kFVirtKey | win::kFControl, 'S', 0x2345},
      {win::kFVirtKey, win::kVkReturn, 0x2347},
      {win::kFVirtKey | win::kFAlt, 'X', 0x2348},
      {0, 'q', 0x2346},
  });
  ASSERT_NE(table, 0);
  g_System.acceleratorTable = table;
  g_System.messageHook = RecordingProc;
  // The ring is emptied so that the final check sees only what these cases add.
  g_CharRing.readIndex = g_CharRing.writeIndex = 0;
  struct Case {
    std::vector<platform::Message> keys;
    std::uint16_t command;  // 0: none
  };
  // The modifier state follows the posted key messages: Control released before S gives no
  // command, and Alt comes from kWmSysKeyDown, so a plain key-down of X matches nothing.
  const Case cases[] = {
      {{{window_, win::kWmKeyDown, win::kVkControl, 0}, {window_, win::kWmKeyDown, 'S', 0}}, 0x2345},
      {{{window_, win::kWmKeyUp, win::kVkControl, 0}, {window_, win::kWmKeyDown, 'S', 0}}, 0},  // Control let go
      {{{window_, win::kWmKeyDown, win::kVkReturn, 0}}, 0x2347},
      {{{window_, win::kWmSysKeyDown, 'X', 0}}, 0x2348},
      {{{window_, win::kWmKeyDown, 'X', 0}}, 0},  // without Alt
      {{{window_, win::kWmChar, 'q', 0}}, 0x2346},
      {{{window_, win::kWmChar, 'Q', 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.back().wParam);
    g_seen.clear();
    for (const platform::Message& m : c.keys) platform::PostMessage(m.window, m.message, m.wParam, m.lParam);
    ProcessMessage();
    // The command arrives with 1 in the high word and its id in the low word, for example 0x12345
    // for Control+S.
    const platform::WParam wParam = (platform::WParam{1} << 16) | c.command;
    EXPECT_EQ(SawMessage(window_, win::kWmCommand, wParam), c.command != 0);
  }
  // Enter became a command, so no carriage return reached the character ring; 'Q' went through as a character.
  std::vector<int> codes;
  // The ring is walked from read to write index modulo kCharRingSlots, without consuming anything.
  for (int i = g_CharRing.readIndex; i != g_CharRing.writeIndex; i = (i + 1) % kCharRingSlots)
    codes.push_back(g_CharRing.codes[i]);
  EXPECT_EQ(codes, std::vector<int>{'Q'});
  // The table is taken out of the record before it is destroyed; destroying it reports true.
  g_System.messageHook = nullptr;
  g_System.acceleratorTable = 0;
  EXPECT_TRUE(platform::DestroyAcceleratorTable(table));
}

TEST_F(WindowAccessories, TheRegionShapesTheWindowUntilItEnds) {
  // The union of two rectangles is given in outer-window coordinates and set before Start, which
  // applies it to the window.
  const platform::RegionHandle region = platform::CreateRectRgn(0, 0, 200, 100);
  platform::CombineRgnOr(region, platform::CreateRectRgn(300, 200, 400, 300));
  g_System.windowRegion = region;
  Start(1);
  EXPECT_EQ(IsWindowRegionSet(), 1);
  // The window reports the region as it was given: the second rectangle still starts at 300.
  const std::vector<platform::Rect> rects = platform::GetWindowRgnRects(window_);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[1].left, 300);
  // The back-end gets the shape in client coordinates: the frame's offset taken off.
  platform::Rect outer{}, client{};
  platform::GetWindowRect(window_, &outer);
  ASSERT_TRUE(platform::GetClientRect(window_, &client));
  // ClientToScreen of (0, 0) yields the client origin, so cx - outer.left is the frame's left
  // width. With a frame 8 wide, for example, the shape starts at -8 and its second rectangle ends
  // at 392.
  int cx = 0, cy = 0;
  platform::ClientToScreen(window_, &cx, &cy);
  const std::vector<platform::Rect> shape = platform::headless::GetWindowState(window_).shape;
  ASSERT_EQ(shape.size(), 2u);
  EXPECT_EQ(shape[0].left, -(cx - outer.left));
  EXPECT_EQ(shape[0].top, -(cy - outer.top));
  EXPECT_EQ(shape[1].right, 400 - (cx - outer.left));
  ASSERT_EQ(EndEngine(), 0);
  // Ending the window has already deleted the region, so deleting it again fails and the record's
  // handle reads 0.
  EXPECT_FALSE(platform::DeleteRgn(region));  // deleted by the window's end
  EXPECT_EQ(g_System.windowRegion, 0);
}

TEST_F(WindowAccessories, TheSystemKeyHookGrabsTheKeyboardWhileTheWindowIsActive) {
  struct Case {
    int osVersionCode;
  };
  // Both version codes must give the same grab behaviour; each round starts and ends the engine.
  for (const Case c : {Case{0x107}, Case{2}}) {
    SCOPED_TRACE(c.osVersionCode);
    Start(1);
    {
      ApiLockGuard lock;
      // The flag is set after Start because the window's set-up clears it. Activation then grabs
      // the keyboard, and a close command returns 0 and leaves the window in place.
      g_System.systemKeyFlag = 1;
      g_System.osVersionCode = c.osVersionCode;
      platform::SendMessage(window_, win::kWmActivate, win::kWaActive, 0);
      EXPECT_TRUE(platform::KeyboardGrabbed(window_));
      EXPECT_TRUE(platform::headless::GetWindowState(window_).keyboardGrabbed);
      EXPECT_EQ(platform::SendMessage(window_, win::kWmSysCommand, win::kScClose, 0), 0);  // the close box is off
      EXPECT_TRUE(platform::IsWindow(window_));
      // Deactivating releases the grab and leaves no hook; activating again grabs once more.
      platform::SendMessage(window_, win::kWmActivate, win::kWaInactive, 0);
      EXPECT_FALSE(platform::KeyboardGrabbed(window_));
      EXPECT_EQ(g_System.systemKeyHook, 0);
      platform::SendMessage(window_, win::kWmActivate, win::kWaActive, 0);
      EXPECT_TRUE(platform::KeyboardGrabbed(window_));
    }
    const platform::WindowHandle was = window_;
    ASSERT_EQ(EndEngine(), 0);
    // Ending the engine releases the grab; the flag is reset so the next round starts like the
    // first.
    EXPECT_FALSE(platform::headless::GetWindowState(was).keyboardGrabbed);
    EXPECT_EQ(g_System.systemKeyHook, 0);
    g_System.systemKeyFlag = 0;
  }
}

// The window set-up starts the record from zero but for the settings: a message hook set before the start stays,
// while a kept image, an activation callback and the system-key flag are cleared, so activation uses none of them.
TEST_F(WindowAccessories, TheSetUpKeepsTheSettingsButClearsTheKeptImageTheActivationCallbackAndTheSystemKey) {
  // Static so that the capture-less lambda below, which converts to the callback's function
  // pointer, can count calls; it is reset for each run.
  static int activations = 0;
  activations = 0;
  int data = 0;
  g_System.messageHook = RecordingProc;
  g_System.keptImageFlag = 1;
  g_System.keptImageGraph = 7;
  g_System.systemKeyFlag = 1;
  g_System.activationCallback = [](int, void*) { ++activations; };
  g_System.activationData = &data;
  Start(1);
  ApiLockGuard lock;
  EXPECT_EQ(g_System.messageHook, &RecordingProc);
  EXPECT_EQ(g_System.keptImageFlag, 0);
  EXPECT_EQ(g_System.keptImageGraph, 0);
  EXPECT_EQ(g_System.keptImage, nullptr);
  EXPECT_EQ(g_System.systemKeyFlag, 0);
  EXPECT_EQ(g_System.activationCallback, nullptr);
  EXPECT_EQ(g_System.activationData, nullptr);
  // An inactive/active pair calls no activation callback and grabs no keyboard, because both were
  // cleared, yet the kept hook still records the activation.
  platform::SendMessage(window_, win::kWmActivate, win::kWaInactive, 0);
  platform::SendMessage(window_, win::kWmActivate, win::kWaActive, 0);
  EXPECT_EQ(activations, 0);
  EXPECT_FALSE(platform::KeyboardGrabbed(window_));
  EXPECT_TRUE(SawMessage(window_, win::kWmActivate, win::kWaActive));
  g_System.messageHook = nullptr;
}

TEST_F(WindowAccessories, TheKeptImageIsShownWhileInactiveAndTheBackScreenKeepsItsPicture) {
  Start(1);
  int kept = -1;
  {
    ApiLockGuard lock;
    // A 32 by 24 graph is made under the lock and filled so that the framebuffer later reads
    // 0x0000FF where it is shown.
    kept = CreateGraph(32, 24, 0, 0, 0);
    ASSERT_GE(kept, 0);
    ASSERT_EQ(FillGraphColor(kept, 0, 0, 255, 255), 0);
  }
  // Draw target -2 is the back screen, as GetDrawTarget confirms below; a white 640 by 480
  // rectangle is presented, so the framebuffer centre reads 0xFFFFFF.
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  ASSERT_EQ(DrawRectangle(0, 0, 640, 480, MakeColorValue(255, 255, 255), 1), 0);
  ASSERT_EQ(PresentBackScreen(), 0);
  ASSERT_EQ(platform::headless::FramebufferPixel(320, 240), 0xFFFFFFu);
  ApiLockGuard lock;
  g_System.keptImageFlag = 1;
  g_System.keptImageGraph = kept;
  // wParam 0 deactivates. With the kept image on, the framebuffer shows that 32 by 24 graph over
  // the whole screen: corner and centre both read 0x0000FF.
  platform::SendMessage(window_, win::kWmActivate, 0, 0);
  // The kept image, stretched over the screen, is what the window shows; the back screen holds the game's picture.
  EXPECT_EQ(platform::headless::FramebufferPixel(0, 0), 0x0000FFu);
  EXPECT_EQ(platform::headless::FramebufferPixel(320, 240), 0x0000FFu);
  // This is pixel (320, 240) of the back screen: row 240 times the pitch plus 4 bytes per pixel,
  // with its low three bytes still white.
  const std::uint8_t* back = g_Screens.back->Pixels() + 240 * g_Screens.back->Pitch() + 320 * 4;
  EXPECT_EQ(back[0] | back[1] << 8 | back[2] << 16, 0xFFFFFF);
  EXPECT_EQ(GetDrawTarget(), -2);
  EXPECT_EQ(g_System.repainting, 0);
  // wParam 1 makes the window active again.
  platform::SendMessage(window_, win::kWmActivate, 1, 0);
}

TEST_F(WindowAccessories, TheFrontScreensDrawAreaFollowsTheMovedClientArea) {
  Start(1);
  ApiLockGuard lock;
  // Selects draw target -4, the front screen, whose draw area is tied to the client area.
  SelectDrawTargetBody(-4);
  // The mask setting is saved so the move can be shown to leave it alone.
  const int mask = g_GraphDrawState.UseMaskScreen;
  // The high word carries y 0x50 (80) and the low word x 0x30 (48), so the area becomes (48, 80)
  // to (688, 560): the same 640 by 480 size, moved.
  OnWindowMoved(static_cast<platform::LParam>((0x0050 << 16) | 0x0030));
  EXPECT_EQ(g_GraphDrawState.TargetOriginRect.left, 0x30);
  EXPECT_EQ(g_GraphDrawState.TargetOriginRect.top, 0x50);
  EXPECT_EQ(g_GraphDrawState.TargetOriginRect.right, 0x30 + 640);
  EXPECT_EQ(g_GraphDrawState.TargetOriginRect.bottom, 0x50 + 480);
  EXPECT_EQ(g_GraphDrawState.UseMaskScreen, mask);
  // The back screen is selected again before the lock is released.
  SelectDrawTargetBody(-2);
}

}  // namespace
}  // namespace engine_test

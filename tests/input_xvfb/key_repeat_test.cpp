// The suites' X server (tests/support/xvfb_server.h) gives a key held down one press, however long it is held: the
// tests that hold a key while a program reacts to it (the game process's Escape, the settings notice's A) must not
// feed that program the server's repeats.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/input_xvfb/xvfb_keys_fixture.h"
#include "tests/support/bounded_command.h"

namespace key_repeat_test {

using test_support::RunCommand;

// Waits until the server has key `code` down (or up); false after the suites' command limit.
bool WaitForKeyState(::Display* display, KeyCode code, bool down) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(test_support::kCommandSeconds);
  while (std::chrono::steady_clock::now() < until) {
    char keys[32];
    XQueryKeymap(display, keys);
    if (((keys[code / 8] >> (code % 8)) & 1) == (down ? 1 : 0)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A key held for 2 s (three times the server's default repeat delay) over a small window of the test's own, which has
// the input focus: the window receives one press and one release.
class XvfbKeyRepeat : public XvfbKeysTest {};

TEST_F(XvfbKeyRepeat, AKeyHeldForTwoSecondsIsPressedOnce) {
  ::Display* display = XOpenDisplay(server_.Display().c_str());
  ASSERT_NE(display, nullptr) << "cannot open the display " << server_.Display();
  const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
  XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
  XMapWindow(display, window);
  XSync(display, False);  // mapped: without a window manager the map is done when the request is
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  const KeyCode code = XKeysymToKeycode(display, XK_a);
  const std::string prefix = "DISPLAY=" + server_.Display() + " " + xdotool_ + " ";

  const test_support::CommandRun down = RunCommand(prefix + "keydown a");
  ASSERT_TRUE(down.Succeeded()) << down.Failure();
  ASSERT_TRUE(WaitForKeyState(display, code, true)) << "the server never had the key down";
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const test_support::CommandRun up = RunCommand(prefix + "keyup a");
  ASSERT_TRUE(up.Succeeded()) << up.Failure();
  ASSERT_TRUE(WaitForKeyState(display, code, false)) << "the server never had the key up";
  // The events of the key's changes reached the test's connection before the reply that showed it up.
  int presses = 0, releases = 0;
  while (XPending(display) > 0) {
    XEvent e;
    XNextEvent(display, &e);
    if (e.type == KeyPress && e.xkey.keycode == code) ++presses;
    if (e.type == KeyRelease && e.xkey.keycode == code) ++releases;
  }
  EXPECT_EQ(presses, 1) << "the server repeats a held key";
  EXPECT_EQ(releases, 1);
  XCloseDisplay(display);
}

}  // namespace key_repeat_test

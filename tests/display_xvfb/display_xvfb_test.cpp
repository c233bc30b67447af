// The SDL back-end shows presented frames: under a private Xvfb server the engine clears, fills a box on the back
// screen through the screen lock and presents it; a screenshot of the window (ImageMagick's import) shows the box.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/api_lock.h"
#include "engine/core/subsystem_headers.h"
#include "engine/core/public_api.h"
#include "engine/core/system_record.h"
#include "engine/softrender/fill_memimg_rect.h"
#include "platform/base/backend.h"
#include "platform/window/window.h"
#include "tests/support/bounded_command.h"
#include "tests/support/test_skips.h"
#include "tests/support/xvfb_server.h"

// Last: the X headers define macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>
#include "tests/support/x_top_window.h"

// SDL and the X libraries keep allocations for the process's life.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using test_support::FindProgram;
using test_support::XvfbServer;

// A binary PPM (P6, maxval 255) read into 0x00RRGGBB pixels.
struct Picture {
  // Set from the PPM header by ReadPpm, even when it then returns false; pixels holds width *
  // height entries in row order only after a true return.
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  // Row-major lookup with no bounds check: At(299, 199) on a 640-wide picture reads index 199 *
  // 640 + 299 = 127659. Each operand is widened to size_t before the multiply, so large pictures
  // cannot overflow int.
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

// The stream reads magic, width, height and maxval as whitespace-separated tokens. It fails on a
// magic other than P6, a maxval other than 255, a non-positive size, or fewer pixel bytes than the
// header promises.
bool ReadPpm(const std::string& path, Picture* out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> out->width >> out->height >> maxval;
  // Consumes the single whitespace byte that ends the header; without it every pixel would be read
  // one byte late.
  in.get();
  if (magic != "P6" || maxval != 255 || out->width <= 0 || out->height <= 0) return false;
  // Three bytes per pixel, in R, G, B order.
  std::vector<unsigned char> bytes(static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->height) * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) return false;
  out->pixels.resize(bytes.size() / 3);
  // Packs each byte triple as 0x00RRGGBB; for example 255, 128, 0 gives 0xFF8000, the box colour
  // checked below.
  for (std::size_t i = 0; i < out->pixels.size(); ++i)
    out->pixels[i] = (std::uint32_t{bytes[i * 3]} << 16) | (std::uint32_t{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
  return true;
}

// Skips when either tool is absent. It points DISPLAY at the private server before StartEngine, so
// the SDL back-end opens its window there and not on any session display.
TEST(DisplayXvfb, APresentedFillShowsInTheWindow) {
  const std::optional<std::string> xvfb = FindProgram("Xvfb");
  const std::optional<std::string> import = FindProgram("import");
  if (!xvfb || !import) SKIP_MISSING() << "Xvfb or ImageMagick's import is not installed";
  XvfbServer server;
  ASSERT_TRUE(server.Start(*xvfb)) << server.Error();
  setenv("DISPLAY", server.Display().c_str(), 1);

  // mkdtemp fills in the XXXXXX. The engine works from this fresh directory, and the screenshot is
  // written there; both are removed at the end.
  char dirTemplate[] = "/tmp/display-xvfb-XXXXXX";
  const std::string directory = mkdtemp(dirTemplate);
  ASSERT_EQ(chdir(directory.c_str()), 0);
  platform::SetInstanceLockDirectory(directory);
  platform::RequestBackend(platform::BackendKind::Sdl);
  ChangeWindowMode(1);
  ASSERT_EQ(StartEngine(), 0);
  // The request alone is not enough: this confirms the engine actually runs on SDL, so the
  // screenshot tests that back-end.
  ASSERT_EQ(platform::SelectBackend(), platform::BackendKind::Sdl);

  ::Display* display = XOpenDisplay(server.Display().c_str());
  ASSERT_NE(display, nullptr);
  ::Window window = 0;
  // Polls for up to ten seconds. Each pass pumps the engine's messages, syncs with the server,
  // then looks for a viewable 640 x 480 window. If none appears, window stays 0 and the next
  // assert fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (window == 0 && std::chrono::steady_clock::now() < deadline) {
    ProcessMessage();
    XSync(display, False);
    window = test_support::FindViewableWindow(display, 640, 480);
  }
  ASSERT_NE(window, 0u);

  {
    ApiLockGuard lock;
    SelectDrawTargetBody(-2);
  }
  ASSERT_EQ(ClearCurrentDrawScreen(), 0);
  {
    ApiLockGuard lock;
    // The right and bottom edges are exclusive: pixel (299, 199) must be orange, while (300, 199)
    // must stay black.
    ASSERT_EQ(DrawFilledBoxSoft(100, 50, 300, 200, 0x00FF8000u), 0);
    ASSERT_EQ(DrawFilledBoxSoft(400, 300, 500, 400, 0x000000FFu), 0);
  }
  ASSERT_EQ(PresentBackScreen(), 0);
  // Pumps messages and syncs once more so the presented frame has reached the server before import
  // captures the window.
  ProcessMessage();
  XSync(display, False);

  const std::string shot = directory + "/shot.ppm";
  // import grabs only the engine's window by its id. It writes 8-bit PPM because of the .ppm name,
  // and its stderr is discarded; RunCommand's result carries any failure.
  const std::string command = *import + " -display " + server.Display() + " -window " + std::to_string(window) +
                              " -depth 8 " + shot + " 2>/dev/null";
  const test_support::CommandRun importRun = test_support::RunCommand(command);
  ASSERT_TRUE(importRun.Succeeded()) << importRun.Failure();
  Picture picture;
  ASSERT_TRUE(ReadPpm(shot, &picture));
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  EXPECT_EQ(picture.At(100, 50), 0xFF8000u);
  EXPECT_EQ(picture.At(299, 199), 0xFF8000u);
  EXPECT_EQ(picture.At(450, 350), 0x0000FFu);
  EXPECT_EQ(picture.At(10, 10), 0u);
  EXPECT_EQ(picture.At(300, 199), 0u);

  XCloseDisplay(display);
  EXPECT_EQ(EndEngine(), 0);
  platform::ReleaseBackend();
  std::remove(shot.c_str());
  rmdir(directory.c_str());
}

// Exclusive full screen on a 16:9 desktop: the window covers the desktop and the 4:3 picture fills its height,
// centred between black bars.
TEST(DisplayXvfb, ExclusiveFullScreenFillsTheDesktopWithTheAspectKept) {
  const std::optional<std::string> xvfb = FindProgram("Xvfb");
  const std::optional<std::string> import = FindProgram("import");
  if (!xvfb || !import) SKIP_MISSING() << "Xvfb or ImageMagick's import is not installed";
  XvfbServer server;
  // A 1280 x 720 desktop gives the 16:9 shape; the 640 x 480 picture must be pillarboxed inside
  // it.
  ASSERT_TRUE(server.Start(*xvfb, "1280x720x24")) << server.Error();
  setenv("DISPLAY", server.Display().c_str(), 1);
  char dirTemplate[] = "/tmp/display-xvfb-XXXXXX";
  const std::string directory = mkdtemp(dirTemplate);
  ASSERT_EQ(chdir(directory.c_str()), 0);
  platform::SetInstanceLockDirectory(directory);
  platform::RequestBackend(platform::BackendKind::Sdl);
  ChangeWindowMode(0);
  ASSERT_EQ(StartEngine(), 0);
  {
    ApiLockGuard lock;
    SelectDrawTargetBody(-2);
  }
  ::Display* display = XOpenDisplay(server.Display().c_str());
  ASSERT_NE(display, nullptr);
  // A flip chain shows each back buffer in turn: every frame is drawn whole (red: exact at 16 bits too).
  const auto red = static_cast<std::uint32_t>(MakeColorValue(255, 0, 0));
  const auto present = [red] {
    {
      ApiLockGuard lock;
      DrawFilledBoxSoft(0, 0, 640, 480, red);
    }
    return PresentBackScreen();
  };
  ::Window window = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (window == 0 && std::chrono::steady_clock::now() < deadline) {
    // Frames are presented while waiting, so the full-screen window has content when it appears.
    // An ASSERT inside the loop still ends the test.
    ASSERT_EQ(present(), 0);
    ProcessMessage();
    XSync(display, False);
    window = test_support::FindViewableWindow(display, 1280, 720);
  }
  ASSERT_NE(window, 0u);
  // One more present after the window is found, so the frame captured is a fresh red one.
  ASSERT_EQ(present(), 0);
  ProcessMessage();
  XSync(display, False);
  const std::string shot = directory + "/full.ppm";
  const std::string command = *import + " -display " + server.Display() + " -window " + std::to_string(window) +
                              " -depth 8 " + shot + " 2>/dev/null";
  const test_support::CommandRun importRun = test_support::RunCommand(command);
  ASSERT_TRUE(importRun.Succeeded()) << importRun.Failure();
  Picture picture;
  ASSERT_TRUE(ReadPpm(shot, &picture));
  ASSERT_EQ(picture.width, 1280);
  ASSERT_EQ(picture.height, 720);
  // 640 x 480 scaled by 1.5: 960 x 720 at x 160..1119.
  EXPECT_EQ(picture.At(150, 360), 0u);
  // The samples sit about 10 pixels either side of the bar edges at x 160 and 1120, and near the
  // top and bottom rows. A picture stretched to the full width, or one placed off centre, fails
  // these checks.
  EXPECT_EQ(picture.At(170, 360), 0xFF0000u);
  EXPECT_EQ(picture.At(640, 5), 0xFF0000u);
  EXPECT_EQ(picture.At(1110, 715), 0xFF0000u);
  EXPECT_EQ(picture.At(1130, 360), 0u);
  XCloseDisplay(display);
  EXPECT_EQ(EndEngine(), 0);
  platform::ReleaseBackend();
  std::remove(shot.c_str());
  rmdir(directory.c_str());
}

}  // namespace

/*
 * Chooses the window back-end once, at first use, and keeps it until ReleaseBackend clears it so
 * the next use chooses again. One mutex guards the requested kind and the back-end: RequestBackend
 * only records a kind, and Backend or SelectBackend make the choice. Falling back to headless also
 * puts the clock in virtual mode.
 */
#include "platform/base/backend.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/base/clock.h"
#include "platform/base/quit_request.h"

namespace platform {
namespace {

std::mutex g_backendMutex;
std::optional<BackendKind> g_requested;
std::unique_ptr<WindowBackend> g_backend;

// Unknown values give nullopt, so a misspelt ENGINE_BACKEND falls through to the display check.
std::optional<BackendKind> KindFromEnvironment() {
  const char* value = std::getenv("ENGINE_BACKEND");
  if (value == nullptr) return std::nullopt;
  if (std::strcmp(value, "headless") == 0) return BackendKind::Headless;
  if (std::strcmp(value, "sdl") == 0) return BackendKind::Sdl;
  return std::nullopt;
}

// An empty variable counts as unset: DISPLAY="" with no WAYLAND_DISPLAY gives false.
bool DisplayNamed() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Called with g_backendMutex held.
WindowBackend& ChooseLocked() {
  if (g_backend) return *g_backend;
  // Before any back-end starts, so no library installs signal handlers of its own.
  InstallQuitSignalHandlers();
  std::optional<BackendKind> kind = g_requested;
  if (!kind) kind = KindFromEnvironment();
  if (!kind) kind = DisplayNamed() ? BackendKind::Sdl : BackendKind::Headless;
#if defined(PLATFORM_HAVE_SDL)
  if (*kind == BackendKind::Sdl) g_backend = MakeSdlBackend();
#endif
  // Reached when SDL is not built in, not chosen, or MakeSdlBackend returned null.
  if (!g_backend) {
    g_backend = MakeHeadlessBackend();
    if (!IsVirtualClock()) SetClockMode(ClockMode::Virtual);
  }
  return *g_backend;
}

}  // namespace

void RequestBackend(BackendKind kind) {
  std::lock_guard lock(g_backendMutex);
  g_requested = kind;
}

BackendKind SelectBackend() {
  std::lock_guard lock(g_backendMutex);
  return ChooseLocked().Kind();
}

bool BackendSelected() {
  std::lock_guard lock(g_backendMutex);
  return g_backend != nullptr;
}

void ReleaseBackend() {
  std::lock_guard lock(g_backendMutex);
  g_backend.reset();
}

// For example, unpinned window mode on "llvmpipe" gives false, and an empty renderer gives false
// unless pinned.
bool WindowContextGoesToDevice(std::string_view glRenderer, d3d::ContextMode mode, bool pinned) {
  if (mode != d3d::ContextMode::kWindow) return false;
  if (pinned) return true;
  if (glRenderer.empty()) return false;
  return glRenderer.find("llvmpipe") == std::string_view::npos && glRenderer.find("softpipe") == std::string_view::npos;
}

// The returned reference outlives the lock; ReleaseBackend destroys what it refers to.
WindowBackend& Backend() {
  std::lock_guard lock(g_backendMutex);
  return ChooseLocked();
}

}  // namespace platform

// The desktop's choice between the 3D device on the window's OpenGL context and the 2D path.
#include <gtest/gtest.h>

#include "platform/base/backend.h"

namespace {

using platform::d3d::ContextMode;

TEST(DesktopDrawPath, TheDeviceGetsTheWindowsContextOnlyOnAHardwareRendererUnlessAsked) {
  const struct {
    const char* renderer;
    ContextMode mode;
    bool pinned, want;
  } cases[] = {
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", ContextMode::kWindow, false,
       true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", ContextMode::kWindow, false, true},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", ContextMode::kWindow, false, false},
      {"softpipe", ContextMode::kWindow, false, false},
      {"", ContextMode::kWindow, false, false},  // no name read: no context to lend
      {"llvmpipe (LLVM 15.0.6, 256 bits)", ContextMode::kWindow, true, true},
      {"AMD Radeon RX 6600", ContextMode::kEgl, false, false},  // the device has a context of its own
      {"llvmpipe (LLVM 15.0.6, 256 bits)", ContextMode::kEgl, true, false},
      {"AMD Radeon RX 6600", ContextMode::kOff, false, false},
      {"AMD Radeon RX 6600", ContextMode::kOff, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::WindowContextGoesToDevice(c.renderer, c.mode, c.pinned), c.want)
        << c.renderer << " mode " << static_cast<int>(c.mode) << " pinned " << c.pinned;
}

// The mode comes from ENGINE_D3D: unset or empty leaves the default window mode, to be decided by the renderer.
TEST(DesktopDrawPath, TheVariableSetsTheModeTheChoiceStartsFrom) {
  const char* const saved = std::getenv("ENGINE_D3D");
  const std::string savedValue = saved != nullptr ? saved : "";
  const struct {
    const char* value;  // null: unset
    bool onLlvmpipe, onHardware;
  } cases[] = {
      {nullptr, false, true}, {"", false, true}, {"on", false, false}, {"egl", false, false}, {"off", false, false}};
  for (const auto& c : cases) {
    if (c.value == nullptr) unsetenv("ENGINE_D3D");
    else setenv("ENGINE_D3D", c.value, 1);
    const ContextMode mode = platform::d3d::RequestedContextMode();
    const bool pinned = platform::d3d::ContextModeOverridden();
    EXPECT_EQ(platform::WindowContextGoesToDevice("llvmpipe (LLVM 15.0.6, 256 bits)", mode, pinned), c.onLlvmpipe)
        << (c.value != nullptr ? c.value : "unset");
    EXPECT_EQ(platform::WindowContextGoesToDevice("AMD Radeon RX 6600", mode, pinned), c.onHardware)
        << (c.value != nullptr ? c.value : "unset");
  }
  if (saved != nullptr) setenv("ENGINE_D3D", savedValue.c_str(), 1);
  else unsetenv("ENGINE_D3D");
}

}  // namespace

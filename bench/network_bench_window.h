// The headless window both network benchmarks hand to StartNetWork: its procedure passes socket messages to the
// network layer.
#pragma once

#include <cstdint>

#include "engine/core/net/network.h"
#include "platform/base/backend.h"
#include "platform/window/window.h"

inline platform::LResult NetworkBenchWindowProc(platform::WindowHandle window, std::uint32_t message,
                                                platform::WParam wParam, platform::LParam lParam) {
  if (message == kSocketMessage) return OnSocketMessage(wParam, lParam);
  return platform::DefWindowProc(window, message, wParam, lParam);
}

inline platform::WindowHandle BenchWindow() {
  static const platform::WindowHandle window = [] {
    platform::RequestBackend(platform::BackendKind::Headless);
    platform::SelectBackend();
    platform::RegisterWindowClass("NetWorkBenchWindow", NetworkBenchWindowProc, 0);
    return platform::CreateWindowEx(0, "NetWorkBenchWindow", "net", 0, 0, 0, 64, 64);
  }();
  return window;
}

// Collects what the virtual clock reports through the debug output (its limits running out) while it lives.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/base/debug_output.h"

namespace test_support {

class ClockReports {
 public:
  ClockReports() {
    platform::SetDebugOutputSink([this](std::string_view text) {
      std::lock_guard lock(mutex_);
      if (text.starts_with("virtual clock:")) text_ += text;
    });
  }
  ~ClockReports() { platform::SetDebugOutputSink({}); }
  ClockReports(const ClockReports&) = delete;
  ClockReports& operator=(const ClockReports&) = delete;

  // What was reported since the last call.
  std::string Take() {
    std::lock_guard lock(mutex_);
    std::string out;
    out.swap(text_);
    return out;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

}  // namespace test_support

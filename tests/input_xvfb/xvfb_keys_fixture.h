// The suite's set-up: a private Xvfb server to send keys to, and xdotool to send them with. Xvfb missing is a
// SKIP_MISSING (tests/support/test_skips.h); xdotool missing beside it fails (scripts/setup.sh installs both).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/test_skips.h"
#include "tests/support/xvfb_server.h"

class XvfbKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::string> xvfb = test_support::FindProgram("Xvfb");
    if (!xvfb) SKIP_MISSING() << "Xvfb is not installed";
    const std::optional<std::string> xdotool = test_support::FindProgram("xdotool");
    ASSERT_TRUE(xdotool) << "xdotool is missing (scripts/setup.sh installs it)";
    xdotool_ = *xdotool;
    ASSERT_TRUE(server_.Start(*xvfb)) << server_.Error();
  }

  test_support::XvfbServer server_;
  std::string xdotool_;  // the program's path
};

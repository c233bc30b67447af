// The two kinds of skip a test may make; every skip in tests/ goes through one of them.
//
//   if (!xvfb) SKIP_MISSING() << "Xvfb is not installed";
//     A tool or file the test needs is not on this machine (a program, a SoundFont, a data set). The test skips, or
//     fails where ENGINE_TESTS_REQUIRE_TOOLS=1: scripts/test.sh sets it once its set-up has installed every tool and
//     file the suites look for, so there a missing one is a fault, not a reason to test nothing. A tool that is
//     installed and fails (a server that does not start, a display that cannot be opened) is a failure everywhere,
//     not a skip of either kind.
//
//   SKIP_INTENDED() << "run by ASecondProcessIsRefused";
//     A case that is not meant to run here whatever is installed: a long playthrough segment or chain that its own
//     script runs, a case its parent test runs in a child process, what a sanitizer cannot run, a machine limit (two
//     processors, the socket buffer cap, the kernel's inotify limits).
//
// Both return from the function they are used in, as GTEST_SKIP does, and take a message with <<. A test that only
// leaves out a part of itself without a tool checks test_support::ToolsRequired() itself:
//   EXPECT_TRUE(import || !test_support::ToolsRequired()) << "ImageMagick's import is missing";
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace test_support {

// True where ENGINE_TESTS_REQUIRE_TOOLS is 1: every tool and file the suites look for is installed.
inline bool ToolsRequired() {
  const char* value = std::getenv("ENGINE_TESTS_REQUIRE_TOOLS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

inline ::testing::TestPartResult::Type MissingResult() {
  return ToolsRequired() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

inline const char* MissingPrefix() {
  return ToolsRequired() ? "missing, though ENGINE_TESTS_REQUIRE_TOOLS=1 says every tool and file is installed:" : "";
}

}  // namespace test_support

#define SKIP_MISSING() return GTEST_MESSAGE_(::test_support::MissingPrefix(), ::test_support::MissingResult())
#define SKIP_INTENDED() GTEST_SKIP()

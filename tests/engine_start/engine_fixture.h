// A headless engine in a fresh temporary directory (the start-up directory, where Log.txt goes), on the virtual
// clock, with its own instance-lock directory so parallel test processes never see each other's windows.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/api_lock.h"
#include "engine/core/window/char_input.h"
#include "engine/core/window/message.h"
#include "engine/core/subsystem_headers.h"
#include "engine/core/public_api.h"
#include "engine/core/system_record.h"
#include "engine/graphics/ddraw_device.h"
#include "platform/base/backend.h"
#include "platform/base/clock.h"
#include "platform/display/headless_display.h"
#include "platform/window/headless_window.h"

namespace engine_test {

// Builds "<temp dir>/<prefix>-XXXXXX" and lets mkdtemp replace the X's in place inside the
// string's own buffer. On failure the result is an empty string, which SetUp turns into a failed
// assertion.
inline std::string MakeTempDirectory(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  const char* made = mkdtemp(pattern.data());
  return made != nullptr ? std::string(made) : std::string();
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string rather
// than an error, so a missing Log.txt shows up as missing lines.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The log's lines without their millisecond stamps and indents.
inline std::vector<std::string> LogLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    // Log lines end in "\r\n" (the fatal-exit test looks for that), so the carriage return is
    // dropped before prefixes are compared.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t i = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    // For "1234:\t\tText" the digits, then the colon, then the tabs are skipped, leaving "Text".
    // The colon is skipped only after at least one digit, so a line that begins with ':' keeps it.
    if (i < line.size() && line[i] == ':' && i > 0) ++i;
    while (i < line.size() && line[i] == '\t') ++i;
    lines.push_back(line.substr(i));
  }
  return lines;
}

// Index of the first line at or after `from` that starts with `prefix`, or -1.
inline int FindLine(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
  // rfind(prefix, 0) can only match at position 0, so this is a starts-with test. A `from` at or
  // past the end gives -1.
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return i;
  return -1;
}

class HeadlessEngine : public ::testing::Test {
 protected:
  // The backend and the virtual clock are chosen before anything else runs. The instance-lock
  // directory lives inside the fresh temporary directory. chdir moves there so the engine's
  // Log.txt lands in directory_.
  void SetUp() override {
    platform::RequestBackend(platform::BackendKind::Headless);
    platform::SetClockMode(platform::ClockMode::Virtual);
    platform::headless::ClearScheduledMessages();
    platform::headless::SetDesktop(1920, 1080, 32);
    char cwd[4096];
    originalDirectory_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    directory_ = MakeTempDirectory("engine-test");
    ASSERT_FALSE(directory_.empty());
    lockDirectory_ = directory_ + "/locks";
    std::filesystem::create_directory(lockDirectory_);
    platform::SetInstanceLockDirectory(lockDirectory_);
    ASSERT_EQ(chdir(directory_.c_str()), 0);
    // The global record is destroyed and rebuilt in place with placement new, so each test starts
    // from a default-constructed SystemWindowRecord in the same storage.
    g_System.~SystemWindowRecord();
    new (&g_System) SystemWindowRecord{};
    ResetDisplaySettings();
    platform::headless::ResetFramebuffer();
    g_MessagePassCounters = MessagePassCounters{};
    // Window mode is the default; tests that want full screen call ChangeWindowMode(0) after
    // SetUp.
    ChangeWindowMode(1);
  }

  void TearDown() override {
    // The engine is ended only if a window or background thread is left, so a test that already
    // called EndEngine, or never started, is not ended twice.
    if (g_System.mainWindow != 0 || g_System.backgroundThread != nullptr) EndEngine();
    platform::headless::ClearScheduledMessages();
    // Returns to the original directory before deleting the temporary one; the error_code overload
    // of remove_all does not throw.
    EXPECT_EQ(chdir(originalDirectory_.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // Reads the file afresh on each call, so it sees whatever the engine has written so far.
  std::string Log() const { return ReadFile(directory_ + "/Log.txt"); }
  std::vector<std::string> Lines() const { return LogLines(Log()); }

  std::string originalDirectory_;
  std::string directory_;
  std::string lockDirectory_;
};

}  // namespace engine_test

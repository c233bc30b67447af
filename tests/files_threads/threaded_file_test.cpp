// Plain files served by their own file-access thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/core/files/plain_file.h"
#include "platform/base/clock.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The file position of this process's descriptor open on a file named `name`, from /proc; -1 when none is open.
long long FilePosition(const std::string& name) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (error || target.filename() != name) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key;
    long long position = -1;
    if (info >> key >> position && key == "pos:") return position;
  }
  return -1;
}

// Waits up to a minute until a descriptor on `name` stands at `position`.
bool WaitForFilePosition(const std::string& name, long long position) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (FilePosition(name) != position) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ThreadedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "threaded_file_XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    previous_ = fs::current_path();
    fs::current_path(dir_);
    std::mt19937 gen(5);
    data_.resize(300000);
    for (auto& b : data_) b = static_cast<std::uint8_t>(gen());
    Write(data_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  void Write(const Bytes& bytes) {
    // Overwrites in place, so an open descriptor sees the new bytes.
    std::fstream out(dir_ / "stream.bin", std::ios::binary | std::ios::in | std::ios::out);
    if (!out) out.open(dir_ / "stream.bin", std::ios::binary | std::ios::out);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir_;
  fs::path previous_;
  Bytes data_;
};

TEST_F(ThreadedFile, ReadsSeeksAndEndMatchDirectMode) {
  const StreamHandle h = OpenPlainFile("STREAM.BIN", 1, 0);
  ASSERT_NE(h, 0);
  Bytes out;
  std::vector<std::uint8_t> buffer(7000);
  for (;;) {
    const int n = PlainFileRead(buffer.data(), 1, 7000, h);
    if (n == 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
  }
  EXPECT_EQ(out, data_);
  EXPECT_EQ(PlainFileEof(h), -1);
  EXPECT_EQ(PlainFileSeek(h, -6, 2), 0);
  EXPECT_EQ(PlainFileRead(buffer.data(), 4, 2, h), 1);  // one whole item
  EXPECT_EQ(0, std::memcmp(buffer.data(), data_.data() + data_.size() - 6, 4));
  EXPECT_EQ(PlainFileRead(buffer.data(), 4, 1, h), 0);
  EXPECT_EQ(PlainFileEof(h), -1);
  EXPECT_EQ(PlainFileSeek(h, 1000, 0), 0);
  EXPECT_EQ(PlainFileRead(buffer.data(), 100, 3, h), 3);
  EXPECT_EQ(0, std::memcmp(buffer.data(), data_.data() + 1000, 300));
  EXPECT_EQ(ClosePlainFile(h), 0);
  EXPECT_EQ(OpenPlainFile("missing.bin", 1, 0), 0);
}

TEST_F(ThreadedFile, ReadAheadServesBufferedBytesUntilASeek) {
  const StreamHandle h = OpenPlainFile("stream.bin", 1, 0);
  ASSERT_NE(h, 0);
  std::uint8_t buffer[64];
  ASSERT_EQ(PlainFileRead(buffer, 1, 64, h), 64);
  // The thread reads ahead once idle: wait until its descriptor has moved a whole buffer past the bytes read.
  ASSERT_TRUE(WaitForFilePosition("stream.bin", 64 + kFileReadAheadSize)) << "no read-ahead within a minute";
  EXPECT_EQ(PlainFileIdleCheck(h), 1);
  Bytes changed = data_;
  for (auto& b : changed) b = static_cast<std::uint8_t>(~b);
  Write(changed);
  // Bytes already in the read-ahead buffer come from it, not from the changed file.
  ASSERT_EQ(PlainFileRead(buffer, 1, 64, h), 64);
  EXPECT_EQ(0, std::memcmp(buffer, data_.data() + 64, 64));
  // A seek empties the buffer: the same position now reads the file.
  ASSERT_EQ(PlainFileSeek(h, 64, 0), 0);
  ASSERT_EQ(PlainFileRead(buffer, 1, 64, h), 64);
  EXPECT_EQ(0, std::memcmp(buffer, changed.data() + 64, 64));
  EXPECT_EQ(ClosePlainFile(h), 0);
}

}  // namespace

namespace {

// The idle thread's waits (its polling step, after which it reads ahead) follow the virtual clock: only the test's
// own sleep moves it, past one step. The read-ahead, waited for in real time, shows that a step has run out; a wait
// that moved the clock itself would have added its step by then, however fast the machine.
TEST_F(ThreadedFile, IdleFileThreadLeavesTheVirtualClockAlone) {
  constexpr std::uint32_t kStepMs = 100;  // the file thread's polling step (plain_file.cpp)
  constexpr std::uint32_t kSleepMs = kStepMs + kStepMs / 2;
  platform::SetClockMode(platform::ClockMode::Virtual);
  const std::uint32_t start = platform::MillisecondClock();
  const StreamHandle h = OpenPlainFile("STREAM.BIN", 1, 0);
  ASSERT_NE(h, 0);
  std::vector<std::uint8_t> buffer(1000);
  EXPECT_EQ(PlainFileRead(buffer.data(), 1, 1000, h), 1000);
  EXPECT_EQ(0, std::memcmp(buffer.data(), data_.data(), 1000));
  platform::SleepMilliseconds(kSleepMs);
  ASSERT_TRUE(WaitForFilePosition("stream.bin", 1000 + kFileReadAheadSize)) << "no read-ahead within a minute";
  EXPECT_LT(platform::MillisecondClock() - start, kSleepMs + kStepMs) << "the idle thread's step moved the clock";
  EXPECT_EQ(ClosePlainFile(h), 0);
  EXPECT_LT(platform::MillisecondClock() - start, kSleepMs + kStepMs);
  platform::SetClockMode(platform::ClockMode::Real);
}

}  // namespace

// Memory streams and plain files: read, seek and eof results, bad handles.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/core/files/file_functions.h"
#include "engine/core/mem_stream.h"
#include "engine/core/files/plain_file.h"
#include "engine/core/string_util.h"
#include "files_test_util.h"

namespace {

using files_test::Bytes;

// One seek to make from the end of a 20-byte block, and the position expected afterwards.
struct SeekCase {
  int offset;
  int origin;
  int expected;
};

TEST(MemStream, SeekClampsToTheBlockAndClearsEof) {
  const char data[20] = "0123456789abcdefghi";
  MemStream* s = OpenMemStream(data, 20);
  ASSERT_NE(s, nullptr);
  const auto h = reinterpret_cast<StreamHandle>(s);
  // Origin 0 is the start, 1 the current position and 2 the end. From position 20: 10 from the end
  // clamps to 20, 3 forward clamps to 20, -5 gives 15, -30 clamps to 0, and -4 from the end gives
  // 16. The unknown origin 9 still returns 0 and leaves the position at 20.
  const SeekCase cases[] = {{10, 2, 20}, {-5, 0, 0},  {7, 0, 7},   {3, 1, 20},
                            {-5, 1, 15}, {-30, 1, 0}, {-4, 2, 16}, {99, 9, 20}};
  for (const SeekCase& c : cases) {
    // Each seek starts at the end with the eof flag set.
    char byte;
    MemStreamSeek(h, 0, 2);
    // A read at the end sets the flag, so each case can show that its seek clears it.
    MemStreamRead(&byte, 1, 1, h);
    ASSERT_EQ(MemStreamEof(h), 1);
    EXPECT_EQ(MemStreamSeek(h, c.offset, c.origin), 0);
    EXPECT_EQ(MemStreamTell(h), c.expected) << c.offset << " from " << c.origin;
    EXPECT_EQ(MemStreamEof(h), 0);
  }
  EXPECT_EQ(CloseMemStream(h), 0);
}

TEST(MemStream, ReadsWholeItemsAndReportsTheEnd) {
  const Bytes data = files_test::RandomBytes(14, 1);
  MemStream* s = OpenMemStream(data.data(), 14);
  const auto h = reinterpret_cast<StreamHandle>(s);
  MemStreamSeek(h, 4, 0);
  std::uint8_t buffer[16] = {};
  // 10 bytes left: 3 items of 4 give 2 whole items.
  EXPECT_EQ(MemStreamRead(buffer, 4, 3, h), 2);
  EXPECT_EQ(std::memcmp(buffer, data.data() + 4, 8), 0);
  // The read started at 4 and delivered 8 bytes, so tell is 12.
  EXPECT_EQ(MemStreamTell(h), 12);
  // 2 bytes left: not one whole item of 4; the end is reported, nothing moves.
  EXPECT_EQ(MemStreamRead(buffer, 4, 1, h), 0);
  EXPECT_EQ(MemStreamEof(h), 1);
  EXPECT_EQ(MemStreamTell(h), 12);
  // The last 2 bytes still come as bytes.
  EXPECT_EQ(MemStreamRead(buffer, 1, 8, h), 2);
  EXPECT_EQ(buffer[1], data[13]);
  EXPECT_EQ(MemStreamEof(h), 0);
  EXPECT_EQ(MemStreamRead(buffer, 1, 1, h), 0);
  // The memory stream reports its end as 1, while plain files report -1.
  EXPECT_EQ(MemStreamEof(h), 1);
  // Zero items, or a negative count, read nothing.
  MemStreamSeek(h, 0, 0);
  EXPECT_EQ(MemStreamRead(buffer, 4, 0, h), 0);
  // A negative item size counts as nothing to read and does not move the position.
  EXPECT_EQ(MemStreamRead(buffer, -4, 2, h), 0);
  EXPECT_EQ(MemStreamTell(h), 0);
  CloseMemStream(h);
}

TEST(MemStream, StreamFunctionsReachTheMemoryOperations) {
  const char data[] = "abcdef";
  // The handle is the MemStream pointer itself, cast to a StreamHandle.
  StreamSource source{*GetMemStreamFunctions(), reinterpret_cast<StreamHandle>(OpenMemStream(data, 6))};
  char buffer[4] = {};
  EXPECT_EQ(source.functions.seek(source.handle, 2, 0), 0);
  // One 2-byte item from offset 2 is "cd", and afterwards tell is 4.
  EXPECT_EQ(source.functions.read(buffer, 2, 1, source.handle), 1);
  EXPECT_EQ(std::string(buffer, 2), "cd");
  EXPECT_EQ(source.functions.tell(source.handle), 4);
  EXPECT_EQ(source.functions.idleCheck(source.handle), 1);
  EXPECT_EQ(source.functions.close(source.handle), 0);
}

class PlainFile : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = files_test::RandomBytes(1000, 7);
    // The mixed-case name lets each test open it in other letter cases.
    files_test::WriteFile(scratch_.path() / "Data.Bin", data_);
  }
  files_test::ScratchDirectory scratch_;
  Bytes data_;
};

TEST_F(PlainFile, OpensByAnyLetterCaseAndReadsWholeItems) {
  for (const char* name : {"Data.Bin", "DATA.BIN", "data.bin"}) {
    const StreamHandle h = OpenPlainFile(name, 0, 0);
    ASSERT_NE(h, 0) << name;
    std::uint8_t buffer[1000];
    // 40 items of 10 bytes cover the first 400 bytes.
    EXPECT_EQ(PlainFileRead(buffer, 10, 40, h), 40);
    EXPECT_EQ(std::memcmp(buffer, data_.data(), 400), 0);
    EXPECT_EQ(PlainFileTell(h), 400);
    EXPECT_EQ(ClosePlainFile(h), 0);
  }
  EXPECT_EQ(OpenPlainFile("missing.bin", 0, 0), 0);
  EXPECT_EQ(OpenPlainFile(".", 0, 0), 0);  // a directory is not a file
}

TEST_F(PlainFile, NamedPipeIsRefusedWithoutWaitingForAWriter) {
  const std::string pipe = (scratch_.path() / "pipe.bin").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::atomic<bool> finished{false};
  StreamHandle handle = -1;
  // The open runs on its own thread, so the test can notice an open that blocks instead of hanging
  // on it.
  std::thread opener([&] {
    handle = OpenPlainFile("PIPE.BIN", 0, 0);
    finished = true;
  });
  // A minute for the open to come back; one that waits for a writer never does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!finished && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool blocked = !finished;
  // Opening the fifo for writing also waits for a reader. The blocked open is that reader, so both
  // return and join can finish.
  if (blocked) close(open(pipe.c_str(), O_WRONLY));  // a writer releases the blocked open
  opener.join();
  EXPECT_FALSE(blocked);
  EXPECT_EQ(handle, 0);
}

TEST_F(PlainFile, PartialItemAtTheEndIsNotDeliveredAndSetsEof) {
  const StreamHandle h = OpenPlainFile("data.bin", 0, 0);
  std::uint8_t buffer[16];
  // 2 before the end of the 1000 bytes, so the position is 998.
  ASSERT_EQ(PlainFileSeek(h, -2, 2), 0);
  EXPECT_EQ(PlainFileRead(buffer, 4, 1, h), 0);
  EXPECT_EQ(PlainFileEof(h), -1);
  EXPECT_EQ(PlainFileTell(h), 998);
  // Only a seek clears the flag; the last bytes still come as bytes.
  EXPECT_EQ(PlainFileRead(buffer, 1, 4, h), 2);
  EXPECT_EQ(buffer[1], data_[999]);
  EXPECT_EQ(PlainFileRead(buffer, 1, 4, h), 0);
  EXPECT_EQ(PlainFileEof(h), -1);
  // A 3-items-of-4-bytes request near the end gives whole items only.
  ASSERT_EQ(PlainFileSeek(h, 990, 0), 0);
  EXPECT_EQ(PlainFileEof(h), 0);
  EXPECT_EQ(PlainFileRead(buffer, 4, 3, h), 2);
  EXPECT_EQ(PlainFileTell(h), 998);
  // An item size of 0 delivers nothing.
  EXPECT_EQ(PlainFileRead(buffer, 0, 3, h), 0);
  ClosePlainFile(h);
}

TEST_F(PlainFile, SeekPastTheEndReadsAsTheEndAndNegativeTargetsAreRefused) {
  const StreamHandle h = OpenPlainFile("data.bin", 0, 0);
  std::uint8_t buffer[16];
  // Seeking past the end succeeds and keeps the exact position, but reads there find nothing.
  ASSERT_EQ(PlainFileSeek(h, 5000, 0), 0);
  EXPECT_EQ(PlainFileTell(h), 5000);
  EXPECT_EQ(PlainFileRead(buffer, 1, 16, h), 0);
  EXPECT_EQ(PlainFileEof(h), -1);
  EXPECT_EQ(PlainFileSeek(h, -1, 0), -1);
  // 2000 back from the end of 1000 bytes would be -1000, so the seek is refused and the position
  // stays 5000.
  EXPECT_EQ(PlainFileSeek(h, -2000, 2), -1);
  EXPECT_EQ(PlainFileTell(h), 5000);
  EXPECT_EQ(PlainFileSeek(h, -10, 1), 0);
  EXPECT_EQ(PlainFileTell(h), 4990);
  ClosePlainFile(h);
}

TEST_F(PlainFile, HandlesThatNameNoOpenFileAreRefused) {
  const StreamHandle open = OpenPlainFile("data.bin", 0, 0);
  ClosePlainFile(open);
  int local = 0;
  std::uint8_t buffer[4];
  // A zero handle, a closed one, the address of a local int and -1 are all rejected with -1 by
  // every call.
  for (StreamHandle h : {StreamHandle{0}, open, reinterpret_cast<StreamHandle>(&local), StreamHandle{-1}}) {
    EXPECT_EQ(ClosePlainFile(h), -1);
    EXPECT_EQ(PlainFileTell(h), -1);
    EXPECT_EQ(PlainFileSeek(h, 0, 0), -1);
    EXPECT_EQ(PlainFileRead(buffer, 1, 4, h), -1);
    EXPECT_EQ(PlainFileEof(h), -1);
  }
}

TEST_F(PlainFile, CurrentDirectorySlotsUseEngineForm) {
  char buffer[kMaxPath];
  const int length = PlainGetCurrentDir(buffer);
  ASSERT_GT(length, 2);
  // The current directory comes back in engine form, with a drive prefix. The returned length is
  // more than 2.
  EXPECT_EQ(std::string(buffer, 2), "C:");
  EXPECT_EQ(platform::ToNativePath(buffer), scratch_.path().string());
  std::filesystem::create_directory(scratch_.path() / "Sub");
  // The plain set reports success as 1 and failure as 0, unlike the archive-aware set, which
  // returns 0 for both.
  EXPECT_EQ(PlainSetCurrentDir("SUB"), 1);
  EXPECT_EQ(std::filesystem::current_path(), scratch_.path() / "Sub");
  EXPECT_EQ(PlainSetCurrentDir("NOWHERE"), 0);
}

}  // namespace

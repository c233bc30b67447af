// Whole-file replacement under attack: writers killed at random points, two writers at once, a full disk; the mode
// of a replaced file and of one that takes the place of something else; and the settings file, written again at every
// start-up.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/flow/atomic_file.h"
#include "game/flow/settings.h"
#include "tests/game_flow/game_fixture.h"
#include "tests/support/child_wait.h"

namespace {

using Bytes = std::vector<unsigned char>;
using game_test::GameFlow;

// Version v of a file: its size depends on v, its first four bytes hold v and every other byte follows from v, so a
// file cut short, mixed from two versions or half-written is told apart from every whole version.
Bytes Version(std::uint32_t v) {
  Bytes b(600 + (v % 7) * 900);
  for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
  for (std::size_t i = 4; i < b.size(); ++i) b[i] = static_cast<unsigned char>(v * 31 + i * 7);
  return b;
}

// The version a file holds whole, or -1.
long long WholeVersion(const Bytes& file) {
  if (file.size() < 4) return -1;
  const std::uint32_t v = file[0] | file[1] << 8 | file[2] << 16 | static_cast<std::uint32_t>(file[3]) << 24;
  return Version(v) == file ? static_cast<long long>(v) : -1;
}

int TempFilesLeft(const std::string& directory) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.path().filename().string().find(".tmp") != std::string::npos) ++n;
  return n;
}

void RemoveTempFiles(const std::string& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.path().filename().string().find(".tmp") != std::string::npos) std::filesystem::remove(entry.path());
}

// Writes versions first, first + 1, ... to the file until killed or `count` are written; runs in a child. When
// `first_written` is an open descriptor, a byte goes to it once the first version is in place.
[[noreturn]] void WriteVersions(const std::string& path, std::uint32_t first, int count, int first_written = -1) {
  for (int i = 0; i < count || count < 0; ++i) {
    const Bytes b = Version(first + static_cast<std::uint32_t>(i));
    if (!write_file_atomically(path.c_str(), b.data(), b.size())) std::_Exit(2);
    if (i == 0 && first_written >= 0 && write(first_written, "w", 1) != 1) std::_Exit(3);
  }
  std::_Exit(0);
}

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = engine_test::MakeTempDirectory("atomic-file");
    ASSERT_FALSE(directory_.empty());
    path_ = directory_ + "/record.dat";
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string directory_;
  std::string path_;
};

TEST_F(AtomicFile, AWriterKilledAtRandomPointsLeavesTheOldOrTheNewFileWhole) {
  const Bytes first = Version(7);
  ASSERT_TRUE(write_file_atomically(path_.c_str(), first.data(), first.size()));
  std::mt19937 random(12345);
  for (int round = 1; round <= 150; ++round) {
    // The kill lands at a random point after the writer's first version, so that a slow disk or a loaded machine
    // (each write syncs) cannot turn every round into a kill before the first write.
    int written[2];
    ASSERT_EQ(pipe(written), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(written[0]);
      WriteVersions(path_, static_cast<std::uint32_t>(round) * 100000u, -1, written[1]);
    }
    close(written[1]);
    char byte = 0;
    pollfd firstVersion{written[0], POLLIN, 0};
    if (poll(&firstVersion, 1, static_cast<int>(test_support::kChildSeconds * 1000)) == 0) kill(child, SIGKILL);
    ASSERT_EQ(read(written[0], &byte, 1), 1)
        << "round " << round << ": the writer failed before its first version, or wrote none within "
        << test_support::kChildSeconds << " s (killed then)";
    close(written[0]);
    usleep(static_cast<useconds_t>(random() % 4000));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const long long found = WholeVersion(game_test::ReadBytes(path_));
    ASSERT_NE(found, -1) << "round " << round << ": the file is not one whole version";
    ASSERT_EQ(found / 100000, round) << "round " << round << ": a version written before the kill was lost";
    RemoveTempFiles(directory_);  // a killed writer may leave its temporary file, never the target damaged
  }
}

TEST_F(AtomicFile, TwoWritersInOneDirectoryNeverDamageTheFile) {
  const Bytes first = Version(1);
  ASSERT_TRUE(write_file_atomically(path_.c_str(), first.data(), first.size()));
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) WriteVersions(path_, (w + 1) * 1000u, 200);
  }
  int reads = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(test_support::kChildSeconds);
  for (;;) {
    ASSERT_NE(WholeVersion(game_test::ReadBytes(path_)), -1) << "after " << reads << " reads";
    ++reads;
    int status = 0;
    if (std::chrono::steady_clock::now() > until) {
      for (pid_t writer : writers) kill(writer, SIGKILL);
      for (pid_t writer : writers) waitpid(writer, &status, 0);
      FAIL() << "the first writer still ran after " << test_support::kChildSeconds << " s (both killed then)";
    }
    if (waitpid(writers[0], &status, WNOHANG) == writers[0]) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      ASSERT_TRUE(test_support::WaitForChild(writers[1], &status)) << test_support::ChildHung();
      EXPECT_EQ(WEXITSTATUS(status), 0);
      break;
    }
  }
  const long long found = WholeVersion(game_test::ReadBytes(path_));
  EXPECT_TRUE(found == 1199 || found == 2199) << found;
  EXPECT_EQ(TempFilesLeft(directory_), 0);
}

TEST_F(AtomicFile, AFullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const Bytes old = Version(3);
  ASSERT_TRUE(write_file_atomically(path_.c_str(), old.data(), old.size()));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Files may not grow beyond 1000 bytes: the write of a bigger version fails as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const Bytes big = Version(5);
    std::_Exit(write_file_atomically(path_.c_str(), big.data(), big.size()) ? 1 : 0);
  }
  int status = 0;
  ASSERT_TRUE(test_support::WaitForChild(child, &status)) << test_support::ChildHung();
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write is reported";
  EXPECT_EQ(game_test::ReadBytes(path_), old);
  EXPECT_EQ(TempFilesLeft(directory_), 0);
}

// Sets the umask while it lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

// The permission bits of the regular file at `path`; a value no such file has for anything else.
mode_t ModeOf(const std::string& path) {
  struct stat s {};
  return lstat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) ? s.st_mode & 07777 : 0177777;
}

// A replaced regular file keeps its permission bits, with read and write for its owner added (what the game writes
// must read back), but not its set-user-ID, set-group-ID or sticky bit.
TEST_F(AtomicFile, KeepsThePermissionBitsOfTheRegularFileItReplacesReadableAndWritableByItsOwner) {
  const Umask mask(022);
  const Bytes b = Version(2);
  const mode_t modes[][2] = {{0640, 0640}, {0604, 0604},  {0000, 0600},  {0444, 0644},  {0200, 0600},
                             {0070, 0670}, {04755, 0755}, {02750, 0750}, {01777, 0777}, {07000, 0600}};
  for (const auto& m : modes) {
    game_test::WriteBytes(path_, {1});
    ASSERT_EQ(chmod(path_.c_str(), m[0]), 0);
    ASSERT_TRUE(write_file_atomically(path_.c_str(), b.data(), b.size()));
    EXPECT_EQ(ModeOf(path_), m[1]) << std::oct << "replacing a file of mode " << m[0];
  }
  EXPECT_FALSE(write_file_atomically((directory_ + "/missing/record.dat").c_str(), b.data(), b.size()));
}

// Whatever else is in the name's place gives the new file the mode any new file gets under the umask, never the mode
// of what a link points to (a device is writable by all); still readable and writable by its owner.
TEST_F(AtomicFile, AnythingButARegularFileGivesTheNewFileTheUmasksMode) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const std::string target = directory_ + "/target.dat";
  const Case cases[] = {
      {"nothing", [](const std::string&) {}},
      {"a link to /dev/null", [](const std::string& p) { ASSERT_EQ(symlink("/dev/null", p.c_str()), 0); }},
      {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
      {"a link to itself", [](const std::string& p) { ASSERT_EQ(symlink(p.c_str(), p.c_str()), 0); }},
      {"a named pipe of mode 04777",
       [](const std::string& p) {
         ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
         ASSERT_EQ(chmod(p.c_str(), 04777), 0);
       }},
      {"a link to a regular file of mode 0604",
       [&target](const std::string& p) {
         game_test::WriteBytes(target, {1});
         ASSERT_EQ(chmod(target.c_str(), 0604), 0);
         ASSERT_EQ(symlink(target.c_str(), p.c_str()), 0);
       }},
  };
  struct stat null_before {};
  ASSERT_EQ(stat("/dev/null", &null_before), 0);
  const Bytes b = Version(4);
  for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{027}, mode_t{0277}}) {
    const Umask umask_set(mask);
    const mode_t usual = (0666 & ~mask) | 0600;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", umask " << std::oct << mask);
      std::filesystem::remove(path_);
      std::filesystem::remove(target);
      c.make(path_);
      ASSERT_TRUE(write_file_atomically(path_.c_str(), b.data(), b.size()));
      EXPECT_EQ(ModeOf(path_), usual);
      EXPECT_EQ(game_test::ReadBytes(path_), b);
    }
  }
  EXPECT_EQ(game_test::ReadBytes(target), Bytes{1}) << "a link's target is left alone (the last case)";
  EXPECT_EQ(ModeOf(target), 0604u);
  struct stat null_after {};
  ASSERT_EQ(stat("/dev/null", &null_after), 0);
  EXPECT_EQ(null_after.st_mode, null_before.st_mode);
  EXPECT_TRUE(S_ISCHR(null_after.st_mode));
}

ino_t Inode(const char* path) {
  struct stat s {};
  return stat(path, &s) == 0 ? s.st_ino : 0;
}

// Every start-up writes the settings again, each time with fresh marker bytes that keep the clear level; the bytes
// the game never sets stay as they are.
TEST_F(GameFlow, EveryStartUpRewritesTheSettingsWithAFreshMarker) {
  Bytes record(100, 0);
  for (int b = 1; b <= 8; ++b) record[b] = static_cast<unsigned char>(b);
  record[9] = 1, record[10] = 2, record[11] = 3, record[12] = 14;  // level 1
  record[13] = record[14] = 100;
  record[15] = 1;
  record[0] = 0x5A;
  record[99] = 0xC3;
  game_test::WriteBytes("setting.dat", record);
  std::set<Bytes> markers;
  for (int start = 0; start < 8; ++start) {
    const ino_t before = Inode("setting.dat");
    read_settings();
    save_settings();  // the start-up's write
    EXPECT_NE(Inode("setting.dat"), before) << "start " << start << ": the file was not written";
    const Bytes written = game_test::ReadBytes("setting.dat");
    ASSERT_EQ(written.size(), 100u);
    EXPECT_EQ(clear_level_from_marker(written.data() + 9), 1);
    EXPECT_TRUE(std::equal(written.begin(), written.begin() + 9, record.begin()));
    EXPECT_TRUE(std::equal(written.begin() + 13, written.end(), record.begin() + 13));
    markers.insert(Bytes(written.begin() + 9, written.begin() + 13));
  }
  EXPECT_GT(markers.size(), 1u) << "the marker bytes are drawn afresh";
  EXPECT_EQ(markers.count(Bytes{1, 2, 3, 14}), 0u) << "the file's own marker bytes were kept";
}

}  // namespace

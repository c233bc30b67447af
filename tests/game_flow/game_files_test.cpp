// The game's own files on a real file system: unreadable saves and settings (named pipes among them) kept and said,
// failed saves said on screen and in the log, a file-size limit that fails a write instead of ending the game, killed
// writers' leftovers removed at start-up, and files found whatever their letter case.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/flow/atomic_file.h"
#include "game/flow/captions.h"
#include "game/flow/save_file.h"
#include "game/flow/settings.h"
#include "tests/game_player/player_fixture.h"
#include "tests/support/child_wait.h"

namespace {

namespace fs = std::filesystem;
using game_test::Frame;
using game_test::kMain;
using game_test::ReadBytes;
using game_test::WriteBytes;
using Bytes = std::vector<unsigned char>;

// Root reads and writes past permission bits through two capabilities. While this lives, the calling thread (the one
// that runs the game's frames and file calls) holds neither in its effective set, so a file without read permission
// cannot be read by root either; the thread's capabilities come back at the end.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
    lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutPermissionOverride() {
    if (lowered_) syscall(SYS_capset, &header_, saved_);
  }
  WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
  WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};

// Whether a file without read permission refuses this thread's reads (it does not for a thread that keeps root's
// capabilities).
bool PermissionBitsHold() {
  const char* probe = "permission-probe";
  WriteBytes(probe, {1});
  fs::permissions(probe, fs::perms::none);
  const int fd = open(probe, O_RDONLY);
  if (fd >= 0) close(fd);
  fs::remove(probe);
  return fd < 0;
}

// Something at `name` that is there but cannot be read; `kept` tells it is still there as it was, `reason` is how the
// game's line on stderr says why it cannot be read.
struct Unreadable {
  const char* what;
  std::function<void(const std::string&)> make;
  std::function<bool(const std::string&)> kept;
  const char* reason;
};

std::vector<Unreadable> UnreadableFixtures() {
  std::vector<Unreadable> cases = {
      {"a link that loops on itself", [](const std::string& name) { fs::create_symlink(name, name); },
       [](const std::string& name) { return fs::is_symlink(name) && fs::read_symlink(name) == name; },
       "Too many levels of symbolic links"},
      {"a link to a device", [](const std::string& name) { fs::create_symlink("/dev/zero", name); },
       [](const std::string& name) { return fs::is_symlink(name) && fs::read_symlink(name) == "/dev/zero"; },
       "not a regular file"},
      {"a folder holding a file",
       [](const std::string& name) {
         WriteBytes(name + "/keep", {1, 2, 3});
       },
       [](const std::string& name) {
         return fs::is_directory(name) && ReadBytes(name + "/keep") == Bytes{1, 2, 3};
       },
       "Is a directory"},
  };
  cases.push_back({"a named pipe", [](const std::string& name) { ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); },
                   [](const std::string& name) { return fs::is_fifo(name); }, "not a regular file"});
  if (PermissionBitsHold()) {
    cases.push_back({"a file without read permission",
                     [](const std::string& name) {
                       WriteBytes(name, Bytes(500, 7));
                       fs::permissions(name, fs::perms::none);
                     },
                     [](const std::string& name) {
                       fs::permissions(name, fs::perms::owner_read);
                       return ReadBytes(name) == Bytes(500, 7);
                     },
                     "Permission denied"});
  } else {
    ADD_FAILURE() << "permission bits do not stop this thread's reads";
  }
  return cases;
}

// Watches the named pipe at `name` while a case runs: a reader held up in its open (a pipe has no writer here) is let
// go by opening the pipe for writing, so that such a wait fails the case instead of hanging the suite.
class PipeWatch {
 public:
  explicit PipeWatch(std::string name) : name_(std::move(name)), thread_([this] { Watch(); }) {}
  ~PipeWatch() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
    EXPECT_EQ(released_, 0) << "a read of the pipe waited for a writer";
  }
  PipeWatch(const PipeWatch&) = delete;
  PipeWatch& operator=(const PipeWatch&) = delete;

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(2), [this] { return done_; })) {
      // Only a pipe: a link to a device, or a file this thread may write past its permissions, opens at any time.
      struct stat st {};
      if (lstat(name_.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
      // Succeeds only while a reader has the pipe open, which a reader that checks the file and goes on does for
      // microseconds.
      const int fd = open(name_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        close(fd);
        ++released_;
      }
    }
  }

  std::string name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  int released_ = 0;
  std::thread thread_;
};

// Whether `log` is one line of the game's saying `what` about a path that ends in `end`.
bool OneLine(const std::string& log, const std::string& what, const std::string& end) {
  return std::count(log.begin(), log.end(), '\n') == 1 && log.starts_with("selvarinthaxis: " + what) &&
         log.ends_with(end + "\n");
}

class GameFiles : public game_test::PlayerTest {
 protected:
  // Resets what a case leaves in the folder and on the screen.
  void Clear() {
    for (const char* name : {"sst.dat", "ssj.dat", "ssl.dat", "ssb.dat", "setting.dat"}) {
      std::error_code ignored;
      // Not through a link: one to a device would change the device's mode.
      fs::permissions(name, fs::perms::owner_all, fs::perm_options::replace | fs::perm_options::nofollow, ignored);
      fs::remove_all(name, ignored);
    }
    caption_code = 0;
    screen_phase = 0;
    key_latch = 0;
  }
  // On the save screen: the first hero, plainly equipped, saved into the first slot (its question answered Yes).
  void SaveFirstHeroIntoFirstSlot() {
    hero = 0;
    accessory = accessory_none;
    skill_sel_0 = skill_none;
    Frame(0);
    Frame(kMain);
    Frame(0);
    Frame(pad_left);
    Frame(0);
    Frame(kMain);
    Frame(kMain);
  }
};

TEST_F(GameFiles, AnUnreadableSlotIsKeptAndSaid) {
  WithoutPermissionOverride guard;
  for (const Unreadable& c : UnreadableFixtures()) {
    SCOPED_TRACE(c.what);
    Clear();
    c.make("ssj.dat");
    PipeWatch watch("ssj.dat");
    game_mode = mode_load;
    testing::internal::CaptureStderr();
    Frame(0);
    Frame(0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(c.kept("ssj.dat")) << "replaced by an empty record";
    EXPECT_EQ(save_headers[1][0], 0) << "shows as empty";
    EXPECT_NE(log.find("cannot read (kept as it is) "), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("ssj.dat: ") + c.reason + "\n"), std::string::npos) << log;
    EXPECT_EQ(caption_code, save_unreadable_caption_code);
    EXPECT_NE(caption_text(caption_code), nullptr);
    EXPECT_EQ(ReadBytes("sst.dat"), Bytes(save_record_size, 0)) << "missing slots are still made";
  }
}

TEST_F(GameFiles, UnreadableSettingsAreKeptAndSaid) {
  WithoutPermissionOverride guard;
  for (const Unreadable& c : UnreadableFixtures()) {
    SCOPED_TRACE(c.what);
    Clear();
    c.make("setting.dat");
    PipeWatch watch("setting.dat");
    bgm_volume = 7;
    HoldKeys({key_a});  // closes the notice
    testing::internal::CaptureStderr();
    read_settings();
    save_settings();  // as the start-up does once the screen mode is chosen
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(c.kept("setting.dat")) << "defaults written over it";
    EXPECT_EQ(bgm_volume, 100) << "the game runs on the defaults";
    EXPECT_NE(log.find("cannot read (kept as it is, settings not saved) "), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("setting.dat: ") + c.reason + "\n"), std::string::npos) << log;
  }
}

// The automatic save is written without a screen that shows what is in its place: something there that cannot be
// read is replaced by the new save and said in one line; a regular file is replaced without a word.
TEST_F(GameFiles, TheAutomaticSaveSaysWhatItReplacesBecauseItCouldNotBeRead) {
  WithoutPermissionOverride guard;
  for (const Unreadable& c : UnreadableFixtures()) {
    if (std::string(c.what) == "a folder holding a file") continue;  // cannot be replaced: the failed save is said
    SCOPED_TRACE(c.what);
    Clear();
    c.make("ssb.dat");
    game_mode = mode_location_select;
    testing::internal::CaptureStderr();
    EXPECT_EQ(write_save(), 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadBytes("ssb.dat"), Bytes(save_record, save_record + save_record_size));
    EXPECT_TRUE(OneLine(log, "cannot read (replaced by the new save) ", std::string("ssb.dat: ") + c.reason)) << log;
    EXPECT_EQ(caption_code, 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(write_save(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "said once";
  }
}

// A file-size limit stands for a full disk: the write fails part-way through.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

TEST_F(GameFiles, FailedSavesAreSaidOnScreenAndInTheLog) {
  prepare_game_files();  // SIGXFSZ ignored, as the game does at start-up
  // A slot save: the old save stays whole and the screen says the save failed, not only the refuse sound.
  Clear();
  Bytes old(save_record_size, 0);
  old[0] = 5;
  WriteBytes("sst.dat", old);
  game_mode = mode_save;
  Frame(0);
  Frame(kMain);
  Frame(0);
  Frame(pad_left);
  Frame(0);
  ASSERT_EQ(menu_counter_a, 0);
  Frame(kMain);
  ASSERT_EQ(screen_phase, 3);
  testing::internal::CaptureStderr();
  {
    FileSizeLimit limit(100);
    Frame(kMain);
  }
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadBytes("sst.dat"), old);
  EXPECT_EQ(caption_code, save_failed_caption_code);
  EXPECT_NE(caption_text(save_failed_caption_code), nullptr);
  EXPECT_NE(log.find("could not save to "), std::string::npos) << log;
  EXPECT_NE(log.find("sst.dat: File too large"), std::string::npos) << log;
  Frame(0);
  EXPECT_EQ(caption_code, save_failed_caption_code) << "still shown on the slot list";

  // The automatic save of the location select: its failure is said too, and reported to the caller.
  Clear();
  WriteBytes("ssb.dat/keep", {1});  // a folder in its place: the rename cannot replace it, even for root
  game_mode = mode_location_select;
  testing::internal::CaptureStderr();
  EXPECT_EQ(write_save(), 0);
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(caption_code, save_failed_caption_code);
  EXPECT_TRUE(OneLine(log, "could not save to ", "ssb.dat: Is a directory")) << log;
}

// Red pixels in a band of the last presented frame.
int RedPixels(int y1, int y2) {
  int n = 0;
  for (int y = y1; y < y2; ++y) {
    for (int x = 50; x < 640; ++x) {
      const std::uint32_t p = platform::headless::FramebufferPixel(x, y);
      n += (p >> 16) >= 0xC0 && (p & 0xFFFF) < 0x4040;
    }
  }
  return n;
}

// Settings that cannot be written (a file kept because it cannot be read, a read-only folder, a full disk) are said
// once from start-up on: one line on stderr and a notice on screen, however many writes meet the problem. A damaged
// file that cannot be repaired on the disk says both in one notice.
TEST_F(GameFiles, SettingsThatCannotBeWrittenAreSaidOnceOnScreenAndOnStderr) {
  prepare_game_files();  // SIGXFSZ ignored, as the game does at start-up
  WithoutPermissionOverride guard;
  ASSERT_TRUE(PermissionBitsHold());
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* line;
    bool damaged;
  };
  const Case cases[] = {
      {"a file without read permission",
       [] {
         WriteBytes("setting.dat", Bytes(100, 7));
         fs::permissions("setting.dat", fs::perms::none);
       },
       "cannot read (kept as it is, settings not saved) ", false},
      {"a read-only folder", [] { fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec); },
       "could not save settings to ", false},
      {"a read-only folder and a damaged file",
       [] {
         WriteBytes("setting.dat", Bytes(100, 0));
         fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec);
       },
       "could not save settings to ", true},
      {"a full disk", [] {}, "could not save settings to ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    SelectDrawTarget(-2);
    ClearCurrentDrawScreen();
    PresentBackScreen();
    c.make();
    HoldKeys({key_a});  // closes the notices
    testing::internal::CaptureStderr();
    {
      FileSizeLimit limit(std::string(c.what) == "a full disk" ? 50 : RLIM_INFINITY);
      read_settings();
      save_settings();  // the start-up's second write
      save_settings();  // and one from the options
    }
    fs::permissions(".", fs::perms::owner_all);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(log.find(c.line), std::string::npos) << log;
    EXPECT_EQ(log.find("selvarinthaxis:", log.find("selvarinthaxis:") + 1), std::string::npos) << "said once: " << log;
    EXPECT_GT(RedPixels(50, 75), 20) << "the notice's first line";
    EXPECT_GT(RedPixels(80, 105), 20) << "the notice's second line";
    EXPECT_EQ(RedPixels(110, 165) > 20, c.damaged) << "the failed write said in the damaged file's notice";
    EXPECT_EQ(RedPixels(170, 480), 0);
  }
  // Once a write succeeds again, a later failure is said again.
  Clear();
  HoldKeys({key_a});
  read_settings();
  testing::internal::CaptureStderr();
  {
    FileSizeLimit limit(50);
    save_settings();
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("could not save settings to "), std::string::npos);
}

// A slot file without any permission: a save into it replaces it with a file its owner can read and write, which
// the slot list then reads.
TEST_F(GameFiles, ASaveIntoAFileWithoutPermissionsReadsBack) {
  WithoutPermissionOverride guard;
  ASSERT_TRUE(PermissionBitsHold());
  WriteBytes("sst.dat", Bytes(save_record_size, 0));
  fs::permissions("sst.dat", fs::perms::none);
  game_mode = mode_save;
  SaveFirstHeroIntoFirstSlot();
  EXPECT_NE(caption_code, save_failed_caption_code);
  const fs::perms perms = fs::status("sst.dat").permissions();
  EXPECT_EQ(perms & (fs::perms::owner_read | fs::perms::owner_write), fs::perms::owner_read | fs::perms::owner_write);
  caption_code = 0;
  game_mode = mode_load;
  screen_phase = 0;
  Frame(0);
  Frame(0);
  EXPECT_NE(caption_code, save_unreadable_caption_code);
  EXPECT_EQ(save_headers[0][0], 5) << "the saved game shows in its slot";
}

TEST_F(GameFiles, AFileSizeLimitFailsTheWriteInsteadOfEndingTheGame) {
  WriteBytes("sst.dat", Bytes(save_record_size, 3));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    prepare_game_files();
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    const Bytes record(save_record_size, 9);
    const bool written = write_file_atomically("sst.dat", record.data(), record.size());
    _exit(!written && errno == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_TRUE(test_support::WaitForChild(child, &status)) << test_support::ChildHung();
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail with EFBIG";
  EXPECT_EQ(ReadBytes("sst.dat"), Bytes(save_record_size, 3));
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(GameFiles, StartUpRemovesOnlyTheLeftoversOfKilledWrites) {
  // A writer killed after creating its temporary file and writing part of it leaves exactly this behind.
  auto leftover = [](std::string name) {
    name += ".tmpXXXXXX";
    const int fd = mkstemp(name.data());
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, "partial", 7), 7);
    close(fd);
    return name;
  };
  std::vector<std::string> removed = {leftover("sst.dat"), leftover("ssb.dat"), leftover("setting.dat"),
                                      "SSL.DAT.tmpAb12Cd"};
  WriteBytes(removed.back(), {1});
  const std::vector<std::string> kept = {"sst.dat",     "notes.dat.tmpAb12Cd", "sst.dat.tmpAb1",   "sst.dat.tmpAb12Cd7",
                                         "sst.dat.bak", "ssj.dat.tmp",         "Log.txt.tmpAb12Cd"};
  for (const std::string& name : kept) WriteBytes(name, {2});
  WriteBytes("ssj.dat.tmpFolder/keep", {3});  // not a regular file: left alone
  EXPECT_EQ(prepare_game_files(), 4);
  for (const std::string& name : removed) EXPECT_FALSE(fs::exists(name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(ReadBytes(name), Bytes{2}) << name;
  EXPECT_EQ(ReadBytes("ssj.dat.tmpFolder/keep"), Bytes{3});
}

// The leftovers of real save writes killed part-way: whatever name the writer gives its temporary file, start-up
// finds it, and the save itself stays as the last whole write left it. Each kill lands inside a write: the writer is
// stopped once its temporary file is seen, and killed only if the file is still there while it stands still.
TEST_F(GameFiles, StartUpRemovesWhatKilledSaveWritersLeft) {
  const Bytes record(save_record_size, 4);
  WriteBytes("sst.dat", record);
  auto leftovers = [] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(".")) {
      n += entry.path().filename().string().rfind("sst.dat.", 0) == 0 ? 1 : 0;
    }
    return n;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (int killed = 0; killed < 3;) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) write_file_atomically("sst.dat", record.data(), record.size());
    }
    for (;;) {
      // The writer's temporary file is the one beyond the leftovers of the writers killed before.
      while (leftovers() <= killed && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      kill(child, SIGSTOP);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
      ASSERT_TRUE(WIFSTOPPED(status));
      if (leftovers() > killed || std::chrono::steady_clock::now() >= deadline) break;
      kill(child, SIGCONT);  // the write had ended before the writer stopped: wait for the next one
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(leftovers(), killed + 1) << "no temporary file within two minutes";
    ++killed;
  }
  EXPECT_EQ(prepare_game_files(), 3);
  EXPECT_EQ(leftovers(), 0);
  EXPECT_EQ(ReadBytes("sst.dat"), record);
}

TEST_F(GameFiles, SavesAndSettingsAreFoundWhateverTheirLetterCase) {
  Bytes saved(save_record_size, 0);
  saved[0] = 6;
  WriteBytes("SST.DAT", saved);
  game_mode = mode_load;
  Frame(0);
  EXPECT_EQ(save_headers[0][0], 6);
  EXPECT_FALSE(fs::exists("sst.dat") && !fs::equivalent("sst.dat", "SST.DAT")) << "a second, empty sst.dat";

  // Saving into the slot replaces SST.DAT itself.
  game_mode = mode_save;
  screen_phase = 0;
  SaveFirstHeroIntoFirstSlot();
  ASSERT_EQ(ReadBytes("SST.DAT").size(), 500u);
  EXPECT_EQ(ReadBytes("SST.DAT")[0], 5);
  EXPECT_FALSE(fs::exists("sst.dat") && !fs::equivalent("sst.dat", "SST.DAT"));

  std::vector<unsigned char> settings(settings_record_size, 0);
  for (int b = 1; b <= 8; ++b) settings[b] = static_cast<unsigned char>(9 - b);
  settings[13] = 40;
  settings[15] = 1;
  WriteBytes("Setting.Dat", settings);
  read_settings();
  EXPECT_EQ(bgm_volume, 40);
  EXPECT_EQ(button_map[1], 8);
}

}  // namespace

// The game as a user runs it: its own process, on a private Xvfb server, in a folder with the placeholder tree.
// Signals, the loss of the display and Escape end it as a window close does; a second copy and a folder without game
// data each say so in one line on stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/bounded_command.h"
#include "tests/support/placeholder_tree.h"
#include "tests/support/test_skips.h"
#include "tests/support/wait_trace.h"
#include "tests/support/x_window_watch.h"
#include "tests/support/xvfb_server.h"
#include "tools/placeholder/asset_writers.h"

namespace fs = std::filesystem;
using test_support::FindProgram;
using test_support::RunCommand;
using test_support::XvfbServer;
using test_support::XWindowWatch;

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// How long the tests wait for what the game is sure to do (show its window, end after a signal) before they call it
// a hang. Only a fault comes near it: on two cores shared with two busy loops a sanitizer build of the game has taken
// more than 20 s to end after a SIGTERM in its first frames on the 3D device.
constexpr double kHangSeconds = 120;

// What the game says once when it finds no sound device on a desktop (the runs below mostly have none).
constexpr const char* kNoSoundLine = "selvarinthaxis: no sound device could be opened; the game runs without sound";

// The lines of stderr; `withNoSound` false leaves out the no-sound line.
std::vector<std::string> Lines(const std::string& text, bool withNoSound) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (withNoSound || line != kNoSoundLine) lines.push_back(line);
  }
  return lines;
}

// Counts the renames onto `name` in `folder` (how the game replaces its files) from the moment it is made. The moves
// away from the temporary names are watched too: the kernel merges an unread event into the next when the two are
// alike, and two renames onto one name would otherwise count once.
class Replacements {
 public:
  Replacements(const fs::path& folder, std::string name) : name_(std::move(name)) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO);
  }
  ~Replacements() {
    if (fd_ >= 0) close(fd_);
  }
  Replacements(const Replacements&) = delete;
  Replacements& operator=(const Replacements&) = delete;

  // Waits until `count` replacements have been seen; false after `seconds`.
  bool WaitFor(int count, double seconds) {
    const double until = Now() + seconds;
    while (seen_ < count && fd_ >= 0) {
      alignas(inotify_event) char buffer[4096];
      ssize_t n;
      while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && name_ == event->name) ++seen_;
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
      if (seen_ >= count || Now() > until) break;
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 50);
    }
    return seen_ >= count;
  }

 private:
  std::string name_;
  int fd_ = -1;
  int seen_ = 0;
};

// Watches the opening of files in folders (each folder with its sub-folders): which files a run opens, and when.
class Opens {
 public:
  explicit Opens(const std::vector<fs::path>& folders) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const fs::path& folder : folders) {
      Watch(folder);
      if (!fs::is_directory(folder)) continue;
      for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_directory()) Watch(e.path());
      }
    }
  }
  ~Opens() {
    if (fd_ >= 0) close(fd_);
  }
  Opens(const Opens&) = delete;
  Opens& operator=(const Opens&) = delete;

  // The files opened since the last call, in order, with their full paths.
  std::vector<std::string> Take() {
    std::vector<std::string> opened;
    alignas(inotify_event) char buffer[8192];
    ssize_t n;
    while (fd_ >= 0 && (n = read(fd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_OPEN) != 0 && (event->mask & IN_ISDIR) == 0 && event->len > 0) {
          opened.push_back((folders_[event->wd] / event->name).string());
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opened;
  }

  // Waits until a file whose path holds `part` is opened, at most `seconds`; false then or when `ended` says so.
  template <typename Ended>
  bool WaitFor(const std::string& part, double seconds, Ended ended) {
    const double until = Now() + seconds;
    while (Now() < until && !ended()) {
      for (const std::string& path : Take()) {
        if (path.find(part) != std::string::npos) return true;
      }
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 20);
    }
    return false;
  }

 private:
  void Watch(const fs::path& folder) {
    const int wd = fd_ >= 0 ? inotify_add_watch(fd_, folder.c_str(), IN_OPEN) : -1;
    if (wd >= 0) folders_[wd] = folder;
  }
  int fd_ = -1;
  std::map<int, fs::path> folders_;
};

// One run of the game: started in `folder` with `display` (empty: none, and ENGINE_BACKEND `headless`, null for
// unset), SDL's `audioDriver` and `d3d` as ENGINE_D3D (null: the game's own default, the 3D device on a GPU, else
// the 2D path), stderr to a file; a null `audioDriver` leaves SDL to try every sound system it knows. The runs that
// test the process's life draw through the 2D path, so that a slow software rasteriser (a sanitizer build over
// llvmpipe) does not decide their timing. A `launcher` (a program and its arguments) starts the game in its place.
class GameProcess {
 public:
  GameProcess(const fs::path& folder, const std::string& display, const fs::path& lockDir,
              const char* audioDriver = "none", const char* d3d = "off", const char* headless = "headless",
              const std::vector<std::string>& launcher = {})
      : folder_(folder) {
    stderrPath_ = folder / ("stderr-" + std::to_string(Now()) + ".txt");
    std::vector<std::string> command = launcher;
    command.emplace_back(GAME_EXECUTABLE);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // A test runner may ignore interrupts; the game starts as from a terminal.
      for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
      if (chdir(folder.c_str()) != 0) _exit(126);
      const int err = open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int null = open("/dev/null", O_WRONLY);
      dup2(err, 2);
      dup2(null, 1);
      setenv("ENGINE_LOCK_DIR", lockDir.c_str(), 1);
      if (display.empty()) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (headless != nullptr) {
          setenv("ENGINE_BACKEND", headless, 1);
        } else {
          unsetenv("ENGINE_BACKEND");
        }
      } else {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("ENGINE_BACKEND", "sdl", 1);
      }
      // No sound device unless asked for: the runs do not depend on the machine's sound set-up.
      if (audioDriver != nullptr) {
        setenv("SDL_AUDIODRIVER", audioDriver, 1);
      } else {
        unsetenv("SDL_AUDIODRIVER");
      }
      if (d3d != nullptr) {
        setenv("ENGINE_D3D", d3d, 1);
      } else {
        unsetenv("ENGINE_D3D");
      }
      // A sanitizer build of the game: the system's display and bus libraries keep memory to the end.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~GameProcess() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t Pid() const { return pid_; }

  // Waits up to `seconds` for the end; the wait status, or nullopt while it still runs.
  std::optional<int> WaitEnd(double seconds) {
    const double until = Now() + seconds;
    while (true) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        ended_ = true;
        endedAt_ = Now();
        return status;
      }
      if (Now() > until) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  double EndedAt() const { return endedAt_; }
  // Whether the game still runs, and what it wrote on stderr: said when a wait for it fails.
  std::string Describe() {
    std::string text;
    int status = 0;
    if (ended_ || waitpid(pid_, &status, WNOHANG) == pid_) {
      text = ended_ ? "the game has ended" : "the game ended with wait status " + std::to_string(status);
      ended_ = true;
    } else {
      text = "the game still runs";
    }
    text += "; its stderr:";
    for (const std::string& line : StderrLines(true)) text += "\n  " + line;
    return text;
  }
  // Stderr's lines, the no-sound line left out unless asked for.
  std::vector<std::string> StderrLines(bool withNoSound = false) const {
    return Lines(ReadText(stderrPath_), withNoSound);
  }

 private:
  fs::path folder_;
  fs::path stderrPath_;
  pid_t pid_ = -1;
  bool ended_ = false;
  double endedAt_ = 0;
};

class GameProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new fs::path(fs::temp_directory_path() / ("game-process-tree-" + std::to_string(getpid())));
    PlaceholderTreeResult result;
    ASSERT_TRUE(engine_test::CopyPlaceholderTree(*tree_, &result)) << result.error;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(*tree_, ignored);
    delete tree_;
  }

  void SetUp() override {
    char pattern[] = "/tmp/game-process-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    lockDir_ = folder_ / "locks";
    fs::create_directories(lockDir_);
    gameDir_ = folder_ / "game";
    fs::create_directories(gameDir_);
    for (const char* top : {"gsx", "ssez", "bgm"}) fs::create_directory_symlink(*tree_ / top, gameDir_ / top);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Starts a private X server and watches its windows. The test skips when Xvfb is not installed (SKIP_MISSING) and
  // fails when it does not start or its display cannot be opened; the caller returns on either.
  void StartDisplay() {
    const std::optional<std::string> xvfb = FindProgram("Xvfb");
    if (!xvfb) SKIP_MISSING() << "Xvfb is not installed";
    server_ = std::make_unique<XvfbServer>();
    ASSERT_TRUE(server_->Start(*xvfb)) << server_->Error();
    watch_ = std::make_unique<XWindowWatch>();
    ASSERT_TRUE(watch_->Open(server_->Display())) << "cannot open the display " << server_->Display();
  }

  // Ends the X server (the watch's connection first, so that it does not outlive the server).
  void StopDisplay() {
    watch_.reset();
    server_.reset();
  }

  // The files the game wrote into its folder (the asset links and the stderr capture aside).
  std::set<std::string> WrittenFiles() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(gameDir_)) {
      const std::string name = e.path().filename().string();
      if (name != "gsx" && name != "ssez" && name != "bgm" && name.rfind("stderr-", 0) != 0) names.insert(name);
    }
    return names;
  }

  // Waits until `game`'s own window is shown (its process owns it), at most `seconds`; its id, or 0.
  unsigned long WaitForWindow(const GameProcess& game, double seconds) {
    const std::optional<XWindowWatch::TopWindow> window = watch_->WaitForShown(game.Pid(), seconds);
    return window ? window->id : 0;
  }

  // The names of the windows on the test's display, for a failed wait.
  std::string WindowsOnDisplay() const {
    const std::optional<std::string> xdotool = FindProgram("xdotool");
    if (!xdotool) return "";
    const test_support::CommandRun run =
        RunCommand("DISPLAY=" + server_->Display() + " " + *xdotool + " search --name . getwindowname %@ 2>&1", true);
    std::string text = "\nwindows on the display:";
    std::istringstream lines(run.output);
    for (std::string name; std::getline(lines, name);) text += "\n  " + name;
    if (!run.status) text += "\n  (" + run.Failure() + ")";
    return text;
  }

  static fs::path* tree_;
  fs::path folder_, lockDir_, gameDir_;
  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<XWindowWatch> watch_;
};
fs::path* GameProcessTest::tree_ = nullptr;

// Each of the three signals closes the window: the game ends with status 0, has written only its
// settings (at start-up, as every start does) and says nothing.
TEST_F(GameProcessTest, InterruptTerminateAndHangUpEndTheGameAsAWindowCloseDoes) {
  StartDisplay();
  if (HasFatalFailure() || IsSkipped()) return;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove(gameDir_ / "setting.dat");
    Replacements settingsWrites(gameDir_, "setting.dat");
    GameProcess game(gameDir_, server_->Display(), lockDir_);
    ASSERT_NE(WaitForWindow(game, kHangSeconds), 0u) << game.Describe() << WindowsOnDisplay();
    // Past the start-up's settings writes: the missing file's and the one after the screen mode is chosen.
    ASSERT_TRUE(settingsWrites.WaitFor(2, kHangSeconds)) << game.Describe();
    ASSERT_EQ(kill(game.Pid(), signal), 0);
    const std::optional<int> status = game.WaitEnd(kHangSeconds);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by the signal itself";
    if (WIFEXITED(*status)) {
      EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
    EXPECT_EQ(WrittenFiles(), std::set<std::string>{"setting.dat"});
    EXPECT_EQ(ReadText(gameDir_ / "setting.dat").size(), 100u);
    EXPECT_TRUE(game.StderrLines().empty()) << game.StderrLines().front();
  }
}

// The display server going away ends the game at once with status 0 and one line saying why.
TEST_F(GameProcessTest, LosingTheDisplayEndsTheGameWithOneLine) {
  StartDisplay();
  if (HasFatalFailure() || IsSkipped()) return;
  GameProcess game(gameDir_, server_->Display(), lockDir_);
  const unsigned long window = WaitForWindow(game, kHangSeconds);
  ASSERT_NE(window, 0u) << game.Describe() << WindowsOnDisplay();
  ASSERT_TRUE(watch_->WaitForPicture(window, kHangSeconds)) << game.Describe();  // the frames run
  StopDisplay();
  const std::optional<int> status = game.WaitEnd(kHangSeconds);
  ASSERT_TRUE(status.has_value()) << "still running without a display";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  const std::vector<std::string> lines = game.StderrLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("display connection was lost"), std::string::npos) << lines[0];
}

// Escape (held on the real keyboard path) ends the game, and nothing from its window's end waits for time to pass: no
// sleep, no timed wait on a thread, a timer or a poll. The game runs under strace, which records each call of each of
// its threads that can wait for time (wait_trace.h names what it cannot see; a timer the game made fails the test),
// with the stack it was made from. The window's end is where the game's code has it: the first call of the back-end's
// CloseWindow (SDL's exchange with the X server that hides and destroys the window) inside the window layer's
// DestroyWindow for the window that holds the instance lock (found by that lock's close, DestroyWindow's last step), so
// a wait after it, before the lock's close too, counts. From there to the process's end, the waits that ran out their
// time limit may ask for 0.25 s in all. The shut-down's own passes ask for a few dozen milliseconds (the background
// thread's last 17 ms sleep, the main thread's 1 ms looks at it); a wait for the background thread's one-second polling
// step, or any sleep of a second, is far above. What the calls ask for does not change with the machine's load, as the
// time the end takes does (from 0.1 s idle to about 3 s on two busy cores in a sanitizer build); that time is printed.
// SDL's dummy audio driver gives the game a working sound device.
TEST_F(GameProcessTest, EscapeEndsTheProcessWithoutWaitingAfterItsWindowCloses) {
  StartDisplay();
  if (HasFatalFailure() || IsSkipped()) return;
  const std::optional<std::string> xdotool = FindProgram("xdotool");
  ASSERT_TRUE(xdotool) << "xdotool is missing (scripts/setup.sh installs it)";
  const std::optional<std::string> strace = FindProgram("strace");
  ASSERT_TRUE(strace) << "strace is missing (scripts/setup.sh installs it)";
  // A tracer that cannot trace (ptrace refused, as under some seccomp filters) would let the game run untraced; it is
  // tried first on a short program, with the same options, and its own words fail the test at once. Detached, the
  // tracer outlives the program it traces: its record is read once it has written the program's end, or once it has
  // said something (a tracer that cannot attach writes its reason and no more).
  {
    const std::optional<std::string> trueProgram = FindProgram("true");
    ASSERT_TRUE(trueProgram);
    const fs::path probeTrace = folder_ / "probe.strace", probeSaid = folder_ / "probe.stderr";
    std::string command = *strace;
    for (const std::string& word : test_support::WaitTraceArguments(probeTrace.string())) command += " '" + word + "'";
    command += " " + *trueProgram + " > /dev/null 2> " + probeSaid.string();
    const test_support::CommandRun run = RunCommand(command);
    const int probe = run.status ? *run.status : -1;
    const auto ended = [&] { return ReadText(probeTrace).find(" +++ exited with 0 +++") != std::string::npos; };
    const double probeUntil = Now() + kHangSeconds;
    while (!ended() && ReadText(probeSaid).empty() && Now() < probeUntil) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double graceUntil = Now() + 1;
    while (!ended() && Now() < std::min(graceUntil, probeUntil)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string trace = ReadText(probeTrace);
    ASSERT_TRUE(probe == 0 && trace.find(" +++ exited with 0 +++") != std::string::npos)
        << "strace cannot trace here (status " << probe << "):\n"
        << ReadText(probeSaid);
    ASSERT_NE(trace.find("\n > "), std::string::npos) << "strace records no stacks (-k):\n" << ReadText(probeSaid);
  }
  const fs::path tracePath = folder_ / "waits.strace";
  std::vector<std::string> launcher = test_support::WaitTraceArguments(tracePath.string());
  launcher.insert(launcher.begin(), *strace);
  GameProcess game(gameDir_, server_->Display(), lockDir_, "dummy", "off", "headless", launcher);
  // The traced game runs at the tracer's pace, which a busy machine slows many times over: each step of the game is
  // waited for while its main thread goes on, that is, reaches a place of the game's code (the chain of the game's
  // functions a call was made from) that it has not been at in the last kHangSeconds, or the test sees a step done
  // (the window shown, its first picture, the window gone). A wait fails once kHangSeconds have passed without either
  // (the game hangs in a call or goes round a few places, or the tracer hangs), naming the places of the main
  // thread's calls since the last progress. Every 30 s of a wait a line says where the game is, so that a run ended
  // from outside (ctest's timeout) still shows it.
  const std::string gameModule = fs::canonical(GAME_EXECUTABLE).string();  // as the stacks name it
  test_support::ChainFollower mainThread(tracePath.string(), game.Pid(), gameModule, Now(), kHangSeconds);
  const double started = Now();
  const auto whileTheGameGoesOn = [&](const char* what, const auto& done) -> std::string {
    double said = Now();
    while (!done()) {
      mainThread.Update(Now());
      if (Now() - said > 30) {
        said = Now();
        std::printf(
            "%.0f s: waiting for %s; the game's main thread is in %s, and has gone nowhere new for %.0f s (calls "
            "from %zu chains since)\n",
            said - started, what, test_support::DescribeChain(mainThread.Chain()).c_str(),
            said - mainThread.ProgressAt(), mainThread.PlacesSinceProgress().size());
        std::fflush(stdout);
      }
      if (Now() - mainThread.ProgressAt() > kHangSeconds) {
        return "the game's main thread has gone nowhere new for " + std::to_string(static_cast<int>(kHangSeconds)) +
               " s; its calls since were made from:" + test_support::DescribePlaces(mainThread.PlacesSinceProgress()) +
               "\n";
      }
    }
    mainThread.Progressed(Now());
    return "";
  };
  unsigned long window = 0;
  std::string stuck = whileTheGameGoesOn("its window", [&] { return (window = WaitForWindow(game, 1)) != 0; });
  ASSERT_TRUE(stuck.empty()) << stuck << "no window; " << game.Describe() << WindowsOnDisplay();
  // Pressed once the frames run.
  bool picture = false;
  const auto pictureOrWindowGone = [&] {
    picture = watch_->WaitForPicture(window, 1);
    const XWindowWatch::TopWindow* seen = watch_->Find(window);
    return picture || seen == nullptr || seen->hidden != 0 || seen->destroyed != 0;
  };
  stuck = whileTheGameGoesOn("a picture", pictureOrWindowGone);
  ASSERT_TRUE(stuck.empty()) << stuck << "no picture; " << game.Describe();
  ASSERT_TRUE(picture) << "the window went before it showed a picture; " << game.Describe();
  const std::string prefix = "DISPLAY=" + server_->Display() + " " + *xdotool + " ";
  const test_support::CommandRun focus =
      RunCommand(prefix + "windowfocus --sync " + std::to_string(window) + " > /dev/null 2>&1");
  ASSERT_TRUE(focus.Succeeded()) << focus.Failure();
  const test_support::CommandRun press = RunCommand(prefix + "keydown Escape");
  ASSERT_TRUE(press.Succeeded()) << press.Failure();
  // The process's end is watched beside the window's: the server reports the window hidden or destroyed.
  std::optional<int> status;
  double windowGone = 0;
  stuck = whileTheGameGoesOn("the window's end after Escape", [&] {
    watch_->Pump(0.01);
    if (!status) status = game.WaitEnd(0);
    const XWindowWatch::TopWindow* seen = watch_->Find(window);
    if (seen->hidden != 0 || seen->destroyed != 0) windowGone = seen->hidden != 0 ? seen->hidden : seen->destroyed;
    return windowGone != 0;
  });
  const test_support::CommandRun release = RunCommand(prefix + "keyup Escape");
  ASSERT_TRUE(stuck.empty()) << stuck << "the window stayed after Escape; " << game.Describe();
  EXPECT_TRUE(release.Succeeded()) << release.Failure();
  stuck = whileTheGameGoesOn("the process's end",
                             [&] { return status.has_value() || (status = game.WaitEnd(0.01)).has_value(); });
  ASSERT_TRUE(stuck.empty()) << stuck << "the process stayed after its window; " << game.Describe();
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  std::printf("window gone to process end: %.3f s\n", game.EndedAt() - windowGone);

  // The tracer writes the process's end last.
  const double traceUntil = Now() + kHangSeconds;
  while (!test_support::WaitTraceEnded(tracePath.string(), game.Pid()) && Now() < traceUntil) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<test_support::TracedCall> calls;
  ASSERT_TRUE(test_support::ReadWaitTrace(tracePath.string(), &calls));
  ASSERT_TRUE(test_support::WaitTraceEnded(tracePath.string(), game.Pid()))
      << "the trace has no end; " << game.Describe();
  // The close of the descriptor the window layer holds shared on its lock file (the tracer names each descriptor's
  // file). A timer descriptor would be a wait the trace cannot see: its reads are not traced.
  const std::string lockFolder = "<" + lockDir_.string() + "/";
  std::set<std::string> windowLocks;  // descriptor numbers
  std::optional<std::size_t> windowEnd;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const test_support::TracedCall& c = calls[i];
    ASSERT_NE(c.name, "timerfd_create") << "the game made a timer, whose waits the trace does not see: " << c.text;
    if (c.arguments.empty()) continue;
    const std::string descriptor = c.arguments[0].substr(0, c.arguments[0].find('<'));
    if (c.name == "flock" && c.arguments.size() == 2 && c.arguments[0].find(lockFolder) != std::string::npos &&
        c.arguments[1].find("LOCK_SH") != std::string::npos && c.result == "0") {
      windowLocks.insert(descriptor);
    } else if (c.name == "close" && c.arguments.size() == 1 && windowLocks.erase(descriptor) == 1) {
      windowEnd = i;
    }
  }
  ASSERT_TRUE(windowEnd.has_value()) << "no close of the window's instance lock in the trace";
  // Back from that close along its thread to the first call of the window's end: the back-end's CloseWindow, which
  // has the X server hide and destroy the window, in the DestroyWindow that ends with the close. Calls made from
  // elsewhere between the two (a sleep in a helper of the window layer) are passed over, and count.
  const test_support::TracedCall& lockClose = calls[*windowEnd];
  ASSERT_TRUE(lockClose.MadeFrom("(platform::DestroyWindow("))
      << "the lock's close is not made from DestroyWindow: " << lockClose.text
      << testing::PrintToString(lockClose.stack);
  std::optional<std::size_t> destroyed;
  for (std::size_t i = *windowEnd; i-- > 0;) {
    if (calls[i].thread != lockClose.thread) continue;
    // The back-end's call into SDL may be a tail call: SDL's requests then show as made from DestroyWindow itself
    // (the innermost of the game's frames).
    const std::vector<std::string> chain = test_support::ModuleChain(calls[i].stack, gameModule);
    if (calls[i].MadeFrom("SdlBackend::CloseWindow(") ||
        (!chain.empty() && chain.back().rfind("platform::DestroyWindow(", 0) == 0)) {
      destroyed = i;
    } else if (destroyed) {
      break;
    }
  }
  ASSERT_TRUE(destroyed.has_value()) << "no call of the back-end's CloseWindow before the lock's close";
  double asked = 0;
  const std::vector<test_support::RanOutWait> waits =
      test_support::RanOutWaits(calls, *destroyed, test_support::RealtimeMinusMonotonic(), &asked);
  std::printf(
      "from the window's end (%zu traced calls before the lock's close): %zu waits ran out, asking for %.3f s in "
      "all\n",
      *windowEnd - *destroyed, waits.size(), asked);
  EXPECT_LT(asked, 0.25) << "the waits that ran out after the window:" << test_support::DescribeWaits(waits);
}

// Every start shows one window of the game, made once: nothing at start-up, its first frames included, makes it
// again or takes it away. The starts go round the three ways of drawing (the 2D path, the 3D device on EGL, the
// default); on the 2D path the game makes no other window at all. GAME_WINDOW_STARTS sets the number of starts
// (scripts/window_starts.sh runs 200 of them beside other tests); the times from start to window are printed.
TEST_F(GameProcessTest, EveryStartShowsOneWindowMadeOnce) {
  StartDisplay();
  if (HasFatalFailure() || IsSkipped()) return;
  const char* requested = std::getenv("GAME_WINDOW_STARTS");
  const int starts = requested != nullptr ? std::max(1, std::atoi(requested)) : 3;
  const char* const modes[] = {"off", "egl", nullptr};
  std::vector<double> times;
  for (int i = 0; i < starts; ++i) {
    const char* mode = modes[i % 3];
    SCOPED_TRACE("start " + std::to_string(i + 1) + ", ENGINE_D3D " + (mode != nullptr ? mode : "unset"));
    const double started = Now();
    GameProcess game(gameDir_, server_->Display(), lockDir_, "none", mode);
    const std::optional<XWindowWatch::TopWindow> shown = watch_->WaitForShown(game.Pid(), kHangSeconds);
    ASSERT_TRUE(shown) << game.Describe() << WindowsOnDisplay();
    times.push_back(shown->shown - started);
    // Past the first presented frames (the first present is where a renderer could make the window again).
    const bool picture = watch_->WaitForPicture(shown->id, kHangSeconds);
    watch_->Pump(0.3);
    int seen = 0;
    std::vector<XWindowWatch::TopWindow> owned = watch_->WindowsOf(game.Pid());
    for (const XWindowWatch::TopWindow& w : owned) {
      if (w.shown == 0) continue;
      ++seen;
      EXPECT_EQ(w.id, shown->id) << "a second window was shown";
      EXPECT_EQ(w.hidden, 0) << "the window was hidden";
      EXPECT_EQ(w.destroyed, 0) << "the window was destroyed";
    }
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(picture) << "no picture in the window" << game.Describe();
    if (mode != nullptr && std::string(mode) == "off") {
      EXPECT_EQ(owned.size(), 1u) << "windows made on the 2D path";
    }
    ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
    ASSERT_TRUE(game.WaitEnd(kHangSeconds).has_value()) << "still running";
    if (HasFailure()) break;
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) {
    std::printf("%zu starts; start to window: median %.3f s, worst %.3f s\n", times.size(), times[times.size() / 2],
                times.back());
  }
}

// A damaged settings file (100 zero bytes: full screen, both volumes 0, no button map) shows the notice; once it is
// closed the game runs as after a missing file, in a 640 x 480 window, and the file says windowed, 100 and 100.
TEST_F(GameProcessTest, ADamagedSettingsFileGivesTheDefaultWindowAndVolumes) {
  StartDisplay();
  if (HasFatalFailure() || IsSkipped()) return;
  const std::optional<std::string> xdotool = FindProgram("xdotool");
  ASSERT_TRUE(xdotool) << "xdotool is missing (scripts/setup.sh installs it)";
  {
    std::ofstream damaged(gameDir_ / "setting.dat", std::ios::binary);
    damaged << std::string(100, '\0');
  }
  Replacements settingsWrites(gameDir_, "setting.dat");
  GameProcess game(gameDir_, server_->Display(), lockDir_);
  const unsigned long window = WaitForWindow(game, kHangSeconds);
  ASSERT_NE(window, 0u) << game.Describe() << WindowsOnDisplay();
  ASSERT_TRUE(watch_->WaitForPicture(window, kHangSeconds)) << game.Describe();
  // A closes the notice: it is held until the start-up's settings write that follows the notice and the screen-mode
  // choice (the repaired record's, before the notice, is the first).
  const std::string prefix = "DISPLAY=" + server_->Display() + " " + *xdotool + " ";
  const test_support::CommandRun focus =
      RunCommand(prefix + "windowfocus --sync " + std::to_string(window) + " > /dev/null 2>&1");
  ASSERT_TRUE(focus.Succeeded()) << focus.Failure();
  const test_support::CommandRun press = RunCommand(prefix + "keydown a");
  ASSERT_TRUE(press.Succeeded()) << press.Failure();
  const bool closed = settingsWrites.WaitFor(2, kHangSeconds);
  const test_support::CommandRun release = RunCommand(prefix + "keyup a");
  ASSERT_TRUE(release.Succeeded()) << release.Failure();
  ASSERT_TRUE(closed) << "the notice did not close; " << game.Describe();
  std::optional<XWindowWatch::TopWindow> shown = watch_->WaitForShown(game.Pid(), kHangSeconds);
  ASSERT_TRUE(shown) << game.Describe();
  // The window as the server has it once the mode change has reached it.
  int width = 0, height = 0;
  const double until = Now() + kHangSeconds;
  while (watch_->Size(shown->id, &width, &height) && (width != 640 || height != 480) && Now() < until) {
    watch_->Pump(0.05);
  }
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
  ASSERT_TRUE(game.WaitEnd(kHangSeconds).has_value()) << "still running";
  const std::string record = ReadText(gameDir_ / "setting.dat");
  ASSERT_EQ(record.size(), 100u);
  EXPECT_EQ(static_cast<unsigned char>(record[13]), 100) << "music volume";
  EXPECT_EQ(static_cast<unsigned char>(record[14]), 100) << "sound volume";
  EXPECT_EQ(record[15], 1) << "window byte";
  for (int b = 1; b <= 8; ++b) EXPECT_EQ(record[b], b);
}

// A damaged settings file holding clear level 2: the game repairs it and shows its notice. Killed while the notice
// waits, once the repaired record has replaced the damaged one, the game leaves a valid file that still holds level 2.
TEST_F(GameProcessTest, AGameKilledDuringTheSettingsNoticeKeepsItsClearLevel) {
  std::string damaged(100, '\0');
  for (int b = 1; b <= 8; ++b) damaged[b] = static_cast<char>(b);
  damaged[2] = 1;                                                     // two buttons on action 1
  damaged[9] = 8, damaged[10] = 8, damaged[11] = 8, damaged[12] = 6;  // a marker summing to 30: level 2
  {
    std::ofstream out(gameDir_ / "setting.dat", std::ios::binary);
    out << damaged;
  }
  GameProcess game(gameDir_, "", lockDir_);
  const double until = Now() + kHangSeconds;
  while (ReadText(gameDir_ / "setting.dat") == damaged && Now() < until && !game.WaitEnd(0).has_value()) {
    std::this_thread::yield();
  }
  ASSERT_NE(ReadText(gameDir_ / "setting.dat"), damaged) << "not repaired; " << game.Describe();
  ASSERT_EQ(kill(game.Pid(), SIGKILL), 0) << game.Describe();
  ASSERT_TRUE(game.WaitEnd(kHangSeconds).has_value());
  const std::string record = ReadText(gameDir_ / "setting.dat");
  ASSERT_EQ(record.size(), 100u);
  for (int b = 1; b <= 8; ++b) EXPECT_EQ(record[b], b) << "the repaired button map";
  const int sum = static_cast<unsigned char>(record[9]) + static_cast<unsigned char>(record[10]) +
                  static_cast<unsigned char>(record[11]) + static_cast<unsigned char>(record[12]);
  EXPECT_EQ(sum, 30) << "the clear level";
}

// A named pipe in the settings file's place (no writer on it) does not hold the start-up up: the game says the file
// cannot be read, keeps it, and shows its notice; a single SIGTERM ends it with status 0, and the pipe is still there.
TEST_F(GameProcessTest, ANamedPipeForTheSettingsIsSaidKeptAndDoesNotHoldTheGame) {
  const fs::path settings = gameDir_ / "setting.dat";
  ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
  GameProcess game(gameDir_, "", lockDir_);
  std::vector<std::string> lines;
  const double until = Now() + kHangSeconds;
  while (Now() < until && lines.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    lines = game.StderrLines();
  }
  EXPECT_EQ(lines.size(), 1u) << game.Describe();
  if (!lines.empty()) {
    EXPECT_NE(lines[0].find("cannot read (kept as it is, settings not saved)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("setting.dat"), std::string::npos) << lines[0];
  }
  ASSERT_FALSE(game.WaitEnd(0.5).has_value()) << game.Describe();
  ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
  const std::optional<int> status = game.WaitEnd(kHangSeconds);
  ASSERT_TRUE(status.has_value()) << "one SIGTERM did not end it";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_TRUE(fs::is_fifo(settings));
}

// A second copy in the same session refuses to start with one line; the first runs on.
TEST_F(GameProcessTest, ASecondCopySaysTheGameIsAlreadyRunning) {
  StartDisplay();
  if (HasFatalFailure() || IsSkipped()) return;
  GameProcess first(gameDir_, server_->Display(), lockDir_);
  ASSERT_NE(WaitForWindow(first, kHangSeconds), 0u) << first.Describe() << WindowsOnDisplay();
  GameProcess second(gameDir_, server_->Display(), lockDir_);
  const std::optional<int> status = second.WaitEnd(kHangSeconds);
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_NE(WEXITSTATUS(*status), 0);
  const std::vector<std::string> lines = second.StderrLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("already running"), std::string::npos) << lines[0];
  EXPECT_FALSE(first.WaitEnd(0.2).has_value()) << "the first copy ended";
  kill(first.Pid(), SIGTERM);
  EXPECT_TRUE(first.WaitEnd(kHangSeconds).has_value()) << "still running";
}

// A desktop with no sound device (SDL's audio driver cannot start) plays in silence: the game loads its sounds and
// reaches its title instead of reporting its data missing, and says once that it runs without sound. It runs as a
// player's would, on the game's own choice of drawing path.
TEST_F(GameProcessTest, NoSoundDeviceStillLoadsTheGameData) {
  StartDisplay();
  if (HasFatalFailure() || IsSkipped()) return;
  GameProcess game(gameDir_, server_->Display(), lockDir_, "none", nullptr);
  const unsigned long window = WaitForWindow(game, kHangSeconds);
  ASSERT_NE(window, 0u) << game.Describe() << WindowsOnDisplay();
  // The first picture (the logo) follows the loading of every sound effect; a failed load is said before it.
  ASSERT_TRUE(watch_->WaitForPicture(window, kHangSeconds)) << game.Describe();
  EXPECT_EQ(game.StderrLines(true), std::vector<std::string>{kNoSoundLine});
  ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
  ASSERT_TRUE(game.WaitEnd(kHangSeconds).has_value()) << "still running";
}

// A start as a player's, SDL left to try every sound system (on a machine without a sound card or sound server, as
// here, each fails), with and without XDG_RUNTIME_DIR: stderr holds nothing of the libraries, only the game's own
// no-sound line (or nothing, where a sound device opened).
TEST_F(GameProcessTest, AStartPrintsNothingButTheGamesOwnLine) {
  StartDisplay();
  if (HasFatalFailure() || IsSkipped()) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = runtime != nullptr ? runtime : "";
  for (bool withRuntime : {true, false}) {
    SCOPED_TRACE(withRuntime ? "XDG_RUNTIME_DIR as it is" : "XDG_RUNTIME_DIR unset");
    if (!withRuntime) unsetenv("XDG_RUNTIME_DIR");
    GameProcess game(gameDir_, server_->Display(), lockDir_, nullptr, nullptr);
    if (runtime != nullptr) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    const unsigned long window = WaitForWindow(game, kHangSeconds);
    ASSERT_NE(window, 0u) << game.Describe() << WindowsOnDisplay();
    EXPECT_TRUE(watch_->WaitForPicture(window, kHangSeconds)) << game.Describe();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the loading of every sound
    ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
    ASSERT_TRUE(game.WaitEnd(kHangSeconds).has_value()) << "still running";
    const std::vector<std::string> lines = game.StderrLines(true);
    if (!lines.empty()) {
      EXPECT_EQ(lines, std::vector<std::string>{kNoSoundLine}) << game.Describe();
    }
  }
}

// Started without a display the game refuses at once with one line, the one scripts/run.sh says (before it
// builds anything), unless ENGINE_BACKEND=headless asks for a run without one; ENGINE_BACKEND=sdl does not.
TEST_F(GameProcessTest, WithoutADisplayTheGameRefusesUnlessHeadlessIsAsked) {
  std::vector<std::string> refusals;
  for (const char* backend : {static_cast<const char*>(nullptr), "sdl"}) {
    SCOPED_TRACE(backend == nullptr ? "ENGINE_BACKEND unset" : backend);
    GameProcess game(gameDir_, "", lockDir_, "none", "off", backend);
    const std::optional<int> status = game.WaitEnd(kHangSeconds);
    ASSERT_TRUE(status.has_value()) << "runs without a display";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    const std::vector<std::string> lines = game.StderrLines();
    ASSERT_EQ(lines.size(), 1u) << game.Describe();
    EXPECT_NE(lines[0].find("no display"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("ENGINE_BACKEND=headless"), std::string::npos) << lines[0];
    EXPECT_TRUE(WrittenFiles().empty()) << "wrote " << *WrittenFiles().begin();
    refusals.push_back(lines[0]);
  }
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  const test_support::CommandRun run =
      RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u ENGINE_BACKEND " + script + " 2>&1", true);
  ASSERT_TRUE(run.status.has_value()) << run.Failure();
  EXPECT_FALSE(run.Succeeded());
  EXPECT_EQ(run.output, refusals.front() + "\n");

  // The headless run gets past the start-up's two settings writes; how a signal ends it in each phase is the test
  // below.
  Replacements settingsWrites(gameDir_, "setting.dat");
  GameProcess headless(gameDir_, "", lockDir_);
  EXPECT_TRUE(settingsWrites.WaitFor(2, kHangSeconds)) << headless.Describe();
  EXPECT_FALSE(headless.WaitEnd(0).has_value()) << headless.Describe();
  kill(headless.Pid(), SIGTERM);
  EXPECT_TRUE(headless.WaitEnd(kHangSeconds).has_value()) << "still running";
}

// A SIGTERM ends the game in every phase of its start-up and after it, as a window close does: with status 0,
// nothing on stderr, and no more files loaded (a load in progress may finish; one more may begin before the signal
// is handled). Each phase starts with the first file it opens, and the signal is sent as soon as the test sees it, so
// the run does not depend on how fast the machine is. On a busy machine a start-up phase takes seconds (the window's
// first passes, the loads); the time to the end, printed per phase, is bounded only generously.
TEST_F(GameProcessTest, ASignalEndsTheHeadlessGameInEveryPhase) {
  struct Phase {
    const char* name;
    const char* marker;  // a part of the path of the phase's first file
  };
  const Phase phases[] = {
      {"the window set-up (its lock)", "/locks/"},
      {"the settings check", "/setting.dat"},
      {"the picture loads", "/gsx/"},
      {"the sound loads (the first frames)", "/ssez/"},
      {"the title (its music)", "/bgm/"},
  };
  for (const Phase& phase : phases) {
    SCOPED_TRACE(phase.name);
    fs::remove(gameDir_ / "setting.dat");
    Opens opens({lockDir_, gameDir_, *tree_});
    GameProcess game(gameDir_, "", lockDir_);
    ASSERT_TRUE(opens.WaitFor(phase.marker, kHangSeconds, [&] { return game.WaitEnd(0).has_value(); }))
        << game.Describe();
    opens.Take();
    const double signalled = Now();
    ASSERT_EQ(kill(game.Pid(), SIGTERM), 0);
    const std::optional<int> status = game.WaitEnd(kHangSeconds);
    ASSERT_TRUE(status.has_value()) << "still running long after the signal; " << game.Describe();
    std::printf("%s: signal to end %.3f s\n", phase.name, game.EndedAt() - signalled);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_TRUE(game.StderrLines().empty()) << game.Describe();
    std::set<std::string> loaded;
    for (const std::string& path : opens.Take()) {
      if (path.rfind(tree_->string(), 0) == 0) loaded.insert(path.substr(tree_->string().size()));
    }
    std::string names;
    for (const std::string& name : loaded) names += "\n  " + name;
    EXPECT_LE(loaded.size(), 2u) << "loaded after the signal:" << names;
  }
}

// A folder without game data: the resources-missing screen, and one line on stderr naming the folder.
TEST_F(GameProcessTest, MissingGameDataIsReportedOnStderr) {
  const fs::path empty = folder_ / "empty";
  fs::create_directories(empty);
  GameProcess game(empty, "", lockDir_);
  std::vector<std::string> lines;
  const double until = Now() + kHangSeconds;
  while (Now() < until && lines.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    lines = game.StderrLines();
  }
  kill(game.Pid(), SIGTERM);
  const std::optional<int> status = game.WaitEnd(kHangSeconds);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  lines = game.StderrLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("game data missing"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(empty.string()), std::string::npos) << lines[0];
}

}  // namespace

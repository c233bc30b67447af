// The background message thread against the main thread, on the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "../engine_start/engine_fixture.h"
#include "engine/core/start_engine.h"
#include "platform/base/debug_output.h"
#include "platform/base/thread.h"
#include "tests/support/clock_reports.h"

namespace engine_test {
namespace {

namespace win = platform::win;

// Ends the process when the scope has not been left after a minute of real time, so a deadlock fails the test
// instead of hanging the run. The longest scope guarded takes about 5 s (the clock's settle limit); only a hang comes
// near the minute.
class HangGuard {
 public:
  explicit HangGuard(const char* what)
      : watchdog_([this, what] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, std::chrono::minutes(1), [this] { return left_; })) {
            std::fprintf(stderr, "hung: %s\n", what);
            std::_Exit(1);
          }
        }) {}
  ~HangGuard() {
    {
      std::lock_guard lock(mutex_);
      left_ = true;
    }
    done_.notify_all();
    watchdog_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool left_ = false;
  std::thread watchdog_;
};

int BackgroundPasses() {
  ApiLockGuard lock;
  return g_MessagePassCounters.backgroundPasses;
}

TEST_F(HeadlessEngine, TheBackgroundThreadRunsAPassEverySeventeenMilliseconds) {
  int counts[2];
  for (int& count : counts) {
    platform::SetClockMode(platform::ClockMode::Virtual);
    ASSERT_EQ(StartEngine(), 0);
    WaitPumpingMessagesEntry(20);
    const int before = BackgroundPasses();
    WaitPumpingMessagesEntry(1700);
    count = BackgroundPasses() - before;
    EXPECT_EQ(EndEngine(), 0);
  }
  EXPECT_GE(counts[0], 98);
  EXPECT_LE(counts[0], 101);
  EXPECT_EQ(counts[0], counts[1]);  // the same every run
}

TEST_F(HeadlessEngine, TheBackgroundThreadRunsWhileTheMainThreadBusyWaits) {
  ASSERT_EQ(StartEngine(), 0);
  const int before = BackgroundPasses();
  // The game's frame wait: reading the clock until 17 ms have passed, ten frames.
  for (int frame = 0; frame < 10; ++frame) {
    const int start = GetMillisecondCount(0);
    while (GetMillisecondCount(0) - start < 17) {
    }
    ProcessMessage();
  }
  EXPECT_GE(BackgroundPasses() - before, 8);
}

// Starts the engine and takes the API lock, which the background thread then queues for; the number queued, -1
// when the engine did not start.
int QueueTheBackgroundThread() {
  if (StartEngine() != 0) return -1;
  WaitPumpingMessagesEntry(50);
  ApiLock();
  platform::SleepMilliseconds(40);
  return g_ApiLock.waiterCount;
}

TEST_F(HeadlessEngine, TheBackgroundThreadEndsWhileQueuedBehindAShutDown) {
  // Holding the lock makes the background thread queue for it; the shut-down must still end it.
  const int queued = QueueTheBackgroundThread();
  ASSERT_NE(queued, -1) << "the engine did not start";
  EXPECT_EQ(queued, 1);  // the background thread queued
  // EndEngine's steps, with the queue looked at before the lock's teardown empties it anyway.
  EXPECT_EQ(EndEngineBody(), 0);
  EXPECT_EQ(g_System.threadEnded, 1);
  EXPECT_EQ(g_ApiLock.waiterCount, 0);
  ApiUnlock();
  ApiLockTeardown();
}

// The quit flag raised by the window's end, or by a WM_QUIT from elsewhere that a message pass takes, wakes the
// background thread queued for the lock the main thread holds: it leaves at once, not at its next 1000 ms polling step
// (which a slow end would let run out after the window; the engine's end wakes the queue itself only after its
// passes). The virtual clock's reading when the thread has ended says which way it left, whatever the machine's load.
TEST_F(HeadlessEngine, RaisingTheQuitFlagWakesTheBackgroundThreadQueuedForTheLock) {
  struct Case {
    const char* what;
    std::function<void()> raise;
  };
  const Case cases[] = {
      {"the window's end",
       [] {
         ASSERT_TRUE(platform::DestroyWindow(g_System.mainWindow));
         // The quit message the window's end posted, which the engine's own end would have taken.
         platform::Message quit{};
         EXPECT_TRUE(platform::PeekMessage(&quit, platform::kThreadMessagesOnly, win::kWmQuit, win::kWmQuit, true));
       }},
      {"a quit message",
       [] {
         platform::PostQuitMessage(0);
         EXPECT_EQ(ProcessMessageBody(), -1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(QueueTheBackgroundThread(), 1);  // the background thread queued
    const std::uint32_t raised = platform::MillisecondClock();
    c.raise();
    ASSERT_EQ(g_System.quitFlag, 1);
    while (g_System.threadEnded == 0) platform::SleepMilliseconds(1);
    EXPECT_LT(platform::MillisecondClock() - raised, 100u) << "the background thread left at its polling step";
    ApiUnlock();
    EXPECT_EQ(EndEngine(), 0);
  }
}

TEST_F(HeadlessEngine, WhileInactiveTheMainPassHoldsTheLockAndStillEndsOnActivation) {
  ASSERT_EQ(StartEngine(), 0);
  const platform::WindowHandle window = g_System.mainWindow;
  const std::uint32_t wake = platform::MillisecondClock() + 200;
  platform::PostMessage(window, win::kWmActivate, win::kWaInactive, 0);
  platform::headless::ScheduleMessage(wake, window, win::kWmActivate, win::kWaActive, 0);
  const int during = BackgroundPasses();
  EXPECT_EQ(ProcessMessage(), 0);
  EXPECT_GE(platform::MillisecondClock(), wake);
  // At most the pass of a background thread queued ahead of the main thread; none during the 200 ms wait.
  EXPECT_LE(BackgroundPasses() - during, 1);
  const int before = BackgroundPasses();
  WaitPumpingMessagesEntry(100);
  EXPECT_GE(BackgroundPasses() - before, 4);
}

TEST_F(HeadlessEngine, AHelperThreadCanCallInWhileTheWindowIsInactive) {
  ASSERT_EQ(StartEngine(), 0);
  const platform::WindowHandle window = g_System.mainWindow;
  {
    ApiLockGuard lock;
    platform::SendMessage(window, win::kWmActivate, win::kWaInactive, 0);
  }
  // The background thread's passes now sleep under the lock; a helper has to wait for one to end, and the main
  // thread joining the helper must keep the clock going for it.
  HangGuard guard("helper thread joined while the window is inactive");
  for (int offset = 0; offset < 19; ++offset) {
    SCOPED_TRACE(offset);
    platform::SleepMilliseconds(1);
    std::atomic<int> result{-1};
    platform::Thread helper;
    helper.Start([&] { result = GetMillisecondCount(0); });
    helper.Join();
    EXPECT_GE(result.load(), 0);
  }
  ApiLockGuard lock;
  platform::SendMessage(window, win::kWmActivate, win::kWaActive, 0);
}

// ---- The clock's follower threads ---------------------------------------------------------------------------------

class FollowerClock : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetClockMode(platform::ClockMode::Virtual); }
  void TearDown() override { platform::SetClockMode(platform::ClockMode::Real); }
};

TEST_F(FollowerClock, AFollowersSleepsWaitForTheDriverAndItsWakeUpsRepeatExactly) {
  int runs[2];
  for (int& wakes : runs) {
    platform::SetClockMode(platform::ClockMode::Virtual);
    std::atomic<bool> stop{false};
    std::atomic<int> count{0};
    platform::Thread follower;
    follower.Start(
        [&] {
          while (!stop) {
            platform::SleepMilliseconds(17);
            ++count;
          }
        },
        platform::ClockRole::Follower);
    const std::uint64_t start = platform::NowNanoseconds();
    for (int i = 0; i < 1000; ++i) platform::SleepMilliseconds(1);
    wakes = count.load();
    // The follower's own sleeps never moved the clock.
    EXPECT_LT(platform::NowNanoseconds() - start, 1001000000u);
    stop = true;
    platform::SleepMilliseconds(17);
    follower.Join();
  }
  EXPECT_EQ(runs[0], 1000 / 17);
  EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(FollowerClock, ABlockedDriverLetsTimeRunForItsFollowers) {
  platform::Event done;
  platform::Thread follower;
  follower.Start(
      [&] {
        platform::SleepMilliseconds(250);
        done.Set();
      },
      platform::ClockRole::Follower);
  const std::uint32_t start = platform::MillisecondClock();
  EXPECT_TRUE(done.Wait(platform::kInfinite));
  EXPECT_GE(platform::MillisecondClock() - start, 250u);
  follower.Join();
}

TEST_F(FollowerClock, AJoinOnTheDriverLetsTimeRunForAFollowerTheJoinedThreadWaitsFor) {
  HangGuard guard("join of a thread that waits for a sleeping follower");
  platform::Event ready;
  platform::Thread follower;
  follower.Start(
      [&] {
        platform::SleepMilliseconds(50);
        ready.Set();
      },
      platform::ClockRole::Follower);
  const std::uint32_t start = platform::MillisecondClock();
  platform::Thread helper;
  helper.Start([&] { ready.Wait(platform::kInfinite); });
  helper.Join();
  EXPECT_GE(platform::MillisecondClock() - start, 50u);
  follower.Join();
}

// A follower the driver wakes runs up to its next wait before the driver's next sleep moves the clock: it reads the
// time it was woken at, and a timed wait it starts from there (after real work) ends when the driver's sleep reaches
// that time plus the wait.
TEST_F(FollowerClock, AFollowerWokenByTheDriverRunsToItsNextWaitBeforeTheClockMoves) {
  platform::Event wake, never, finished;
  std::atomic<std::uint64_t> seen{0};
  platform::Thread follower;
  follower.Start(
      [&] {
        wake.Wait(platform::kInfinite);
        seen = platform::NowNanoseconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        never.Wait(100);
        finished.Set();
      },
      platform::ClockRole::Follower);
  const std::uint64_t woken = platform::ObserveNanoseconds();
  wake.Set();
  platform::SleepMilliseconds(100);
  EXPECT_EQ(seen.load(), woken);
  EXPECT_TRUE(finished.Wait(0));
  follower.Join();
}

TEST_F(FollowerClock, AFollowersTimedWaitEndsWhenTheDriverReachesItsDeadline) {
  platform::Event never, finished;
  std::atomic<bool> result{true};
  platform::Thread follower;
  follower.Start(
      [&] {
        result = never.Wait(100);
        finished.Set();
      },
      platform::ClockRole::Follower);
  for (int i = 0; i < 99; ++i) platform::SleepMilliseconds(1);
  EXPECT_FALSE(finished.Wait(0));
  platform::SleepMilliseconds(2);
  EXPECT_TRUE(finished.Wait(platform::kInfinite));
  EXPECT_FALSE(result);
  follower.Join();
}

// An event set and then reset before its follower woke leaves the follower marked running (here the thread layer's
// hook marks it so, as the race would). A blocked driver's jump waits for a running follower only up to the settle
// limit: it then moves the clock to the next deadline, says so, and the follower sleeping to it wakes the driver.
TEST_F(FollowerClock, ABlockedDriversJumpWaitsForAFollowerLeftRunningOnlyUpToItsLimit) {
  HangGuard guard("blocked driver behind a follower left running");
  test_support::ClockReports reports;
  platform::Event never, done;
  std::atomic<platform::clock_internal::FollowerSlot*> slot{nullptr};
  platform::Thread stuck, sleeper;
  stuck.Start(
      [&] {
        slot = platform::clock_internal::CurrentFollowerSlot();
        never.Wait(platform::kInfinite);
      },
      platform::ClockRole::Follower);
  sleeper.Start(
      [&] {
        platform::SleepMilliseconds(10);
        never.Set();
        done.Set();
      },
      platform::ClockRole::Follower);
  ASSERT_NE(slot.load(), nullptr);
  platform::clock_internal::MarkFollowerRunning(slot);
  const std::uint64_t start = platform::ObserveNanoseconds();
  EXPECT_TRUE(done.Wait(platform::kInfinite));
  EXPECT_GE(platform::ObserveNanoseconds() - start, 10'000'000u);
  EXPECT_EQ(reports.Take(),
            "virtual clock: a follower stayed running past the settle limit while the driver was blocked; the clock "
            "jumps to the next deadline\n");
  stuck.Join();
  sleeper.Join();
}

// The limit counts one stretch of running followers: a check that finds every follower waiting ends the stretch, and
// the next one starts afresh. The blocked driver's checks are made here by the test itself, each at a known state: a
// running stretch, a quiet check, more than the limit of real time, and a new running stretch, which must not be taken
// for one that has run out (a jump past the running follower, and its report).
TEST_F(FollowerClock, AQuietCheckEndsTheBlockedDriversStretchOfRunningFollowers) {
  namespace ci = platform::clock_internal;
  HangGuard guard("blocked driver's checks across a quiet one");
  test_support::ClockReports reports;
  platform::Event first, second;
  std::atomic<ci::FollowerSlot*> slot{nullptr};
  platform::Thread waiter, sleeper;
  waiter.Start(
      [&] {
        slot = ci::CurrentFollowerSlot();
        first.Wait(platform::kInfinite);
        second.Wait(platform::kInfinite);
      },
      platform::ClockRole::Follower);
  sleeper.Start([] { platform::SleepMilliseconds(10); }, platform::ClockRole::Follower);
  ASSERT_NE(slot.load(), nullptr);
  const std::uint64_t start = platform::ObserveNanoseconds();
  ci::BeginBlockingWait();        // as the blocked driver's wait does before its checks
  ci::MarkFollowerRunning(slot);  // a stretch of running followers begins
  EXPECT_FALSE(ci::AdvanceWhileDriverBlocked());
  first.Set();
  ci::SettleFollowers();  // the waiter waits again: quiet
  EXPECT_FALSE(ci::AdvanceWhileDriverBlocked());
  std::this_thread::sleep_for(std::chrono::milliseconds(5200));
  ci::MarkFollowerRunning(slot);  // a new stretch
  EXPECT_FALSE(ci::AdvanceWhileDriverBlocked());
  EXPECT_EQ(platform::ObserveNanoseconds(), start);
  EXPECT_EQ(reports.Take(), "");
  second.Set();
  ci::EndBlockingWait();
  waiter.Join();
  sleeper.Join();
}

}  // namespace
}  // namespace engine_test

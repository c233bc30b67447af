// The trace reader's view of what a thread does (tests/support/wait_trace.h): the chain of the program's functions
// each call was made from, read while the tracer still writes, and when the thread last went somewhere new. The Escape
// test's waits fail when a thread goes nowhere new; here a small trace, written in pieces, shows what counts as a
// chain and as progress. (strace pads a thread id to five places.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/wait_trace.h"

namespace chain_follower_test {

const std::string kGame = "/build/game/selvarinthaxis";
const std::vector<std::string> kPumpChain = {"main", "Loop(int)", "Pump()"};
const std::vector<std::string> kSleepChain = {"main", "Loop(int)", "Sleep(unsigned int)"};

// A call of thread 100 from Pump (at `offset` in it) and one from Sleep, each with its stack.
std::string PumpCall(const std::string& offset) {
  return "100   1.1 poll([{fd=3, events=POLLIN}], 1, 0) = 0 (Timeout)\n > /usr/lib/libc.so.6(poll+0x5) [0x5]\n > " +
         kGame + "(Pump()+" + offset + ") [0x28]\n > " + kGame + "(Loop(int)+0x10) [0x10]\n > " + kGame +
         "(main+0x5) [0x5]\n";
}
std::string SleepCall() {
  return "100   1.6 clock_nanosleep(CLOCK_REALTIME, 0, {tv_sec=0, tv_nsec=1000000}, 0x7ffd) = 0\n > "
         "/usr/lib/libc.so.6(clock_nanosleep+0x65) [0x65]\n > " +
         kGame + "(Sleep(unsigned int)+0x4) [0x4]\n > " + kGame + "(Loop(int)+0x12) [0x12]\n > " + kGame +
         "(main+0x5) [0x5]\n";
}

class ChainFollowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const int fd = mkstemp(path_);
    ASSERT_GE(fd, 0);
    close(fd);
    trace_.open(path_);
  }
  void TearDown() override { std::remove(path_); }
  void Append(const std::string& text) {
    trace_ << text;
    trace_.flush();
  }

  char path_[32] = "/tmp/chain-follower-XXXXXX";
  std::ofstream trace_;
};

TEST_F(ChainFollowerTest, OnlyTheThreadsOwnWholeCallsWithAFrameOfTheProgramMakeItsChain) {
  test_support::ChainFollower follower(path_, 100, kGame, 0.0, 10.0);
  EXPECT_TRUE(follower.Chain().empty());

  // The loader's calls before the program starts have no frame of it.
  Append("100   1.0 close(3</etc/ld.so.cache>) = 0\n > /usr/lib/ld-linux-x86-64.so.2(_dl_catch_error+0x1) [0x1]\n");
  // A call made from the game's Pump, inside Loop, inside main; its stack is not whole until the next line.
  Append(PumpCall("0x28"));
  follower.Update(1.0);
  EXPECT_TRUE(follower.Chain().empty()) << "read before its stack was whole";
  EXPECT_EQ(follower.ProgressAt(), 0.0);
  // Another thread's call ends the stack; its own frames say nothing of the thread followed. The line after it comes
  // in two pieces.
  const std::string pump = PumpCall("0x30");
  Append("101   1.2 futex(0x1, FUTEX_WAKE_PRIVATE, 1) = 0\n > " + kGame + "(Other()+0x1) [0x1]\n" + pump.substr(0, 10));
  follower.Update(2.0);
  EXPECT_EQ(follower.Chain(), kPumpChain);
  EXPECT_EQ(follower.ProgressAt(), 2.0) << "a chain first seen is progress";
  EXPECT_EQ(test_support::DescribeChain(follower.Chain()), "main -> Loop(int) -> Pump()");

  // From another place in the same function: the same chain. A call still in progress is passed over; its end, with
  // its stack, counts.
  Append(pump.substr(10));
  Append("100   1.4 clock_nanosleep(CLOCK_REALTIME, 0, {tv_sec=0, tv_nsec=1000000},  <unfinished ...>\n");
  follower.Update(3.0);
  EXPECT_EQ(follower.ProgressAt(), 2.0);
  ASSERT_EQ(follower.PlacesSinceProgress().size(), 1u);
  EXPECT_EQ(follower.PlacesSinceProgress()[0].calls, 2u);
  Append("101   1.5 futex(0x1, FUTEX_WAKE_PRIVATE, 1) = 0\n > " + kGame + "(Other()+0x1) [0x1]\n");
  Append("100   1.6 <... clock_nanosleep resumed>0x7ffd) = 0\n > /usr/lib/libc.so.6(clock_nanosleep+0x65) [0x65]\n > " +
         kGame + "(Sleep(unsigned int)+0x4) [0x4]\n > " + kGame + "(Loop(int)+0x12) [0x12]\n > " + kGame +
         "(main+0x5) [0x5]\n100   1.7 +++ exited with 0 +++\n");
  follower.Update(4.0);
  EXPECT_EQ(follower.Chain(), kSleepChain);
  EXPECT_EQ(follower.ProgressAt(), 4.0);
  EXPECT_EQ(follower.Calls(), 3u);
}

// A loop between two places changes the chain at every call and goes nowhere: only a chain not seen within the
// follower's memory (10 s here), or the caller's word, is progress. The places since then name the loop.
TEST_F(ChainFollowerTest, ALoopBetweenPlacesIsNoProgressButAPlaceLongUnseenIs) {
  test_support::ChainFollower follower(path_, 100, kGame, 0.0, 10.0);
  Append(PumpCall("0x28") + SleepCall());
  follower.Update(1.0);  // the Sleep call's stack is whole once another line follows
  Append(PumpCall("0x28"));
  follower.Update(2.0);
  EXPECT_EQ(follower.ProgressAt(), 2.0) << "the Sleep chain, first seen";
  for (int second = 3; second <= 30; ++second) {
    Append(SleepCall() + PumpCall("0x30"));
    follower.Update(second);
  }
  EXPECT_EQ(follower.ProgressAt(), 2.0) << "going round two places";
  EXPECT_EQ(follower.Calls(), 58u);
  const std::vector<test_support::ChainFollower::Place> places = follower.PlacesSinceProgress();
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].chain, kSleepChain);
  EXPECT_EQ(places[0].calls, 29u);
  EXPECT_EQ(places[1].chain, kPumpChain);
  EXPECT_EQ(places[1].calls, 28u);
  EXPECT_EQ(test_support::DescribePlaces(places),
            "\n  main -> Loop(int) -> Sleep(unsigned int) (29 calls)\n  main -> Loop(int) -> Pump() (28 calls)");

  // Back at a place last seen more than 10 s ago: progress, and the places start again from it.
  Append(PumpCall("0x28"));
  follower.Update(45.0);
  EXPECT_EQ(follower.ProgressAt(), 45.0);
  Append(PumpCall("0x28") + SleepCall() + PumpCall("0x28"));
  follower.Update(50.0);
  EXPECT_EQ(follower.ProgressAt(), 50.0);
  ASSERT_EQ(follower.PlacesSinceProgress().size(), 1u);
  EXPECT_EQ(follower.PlacesSinceProgress()[0].chain, kSleepChain);

  follower.Progressed(51.0);
  EXPECT_EQ(follower.ProgressAt(), 51.0);
  EXPECT_TRUE(follower.PlacesSinceProgress().empty());
  EXPECT_EQ(test_support::DescribePlaces(follower.PlacesSinceProgress()), "\n  (none)");
}

}  // namespace chain_follower_test

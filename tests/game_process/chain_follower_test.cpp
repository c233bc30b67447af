// The trace reader's view of what a thread does (tests/support/wait_trace.h): the chain of the program's functions
// its latest call was made from, read while the tracer still writes. The Escape test's waits fail on a chain that
// stands; here a small trace, written in pieces, shows what counts as a change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/wait_trace.h"

namespace chain_follower_test {

const std::string kGame = "/build/game/selvarinthaxis";

TEST(ChainFollower, OnlyTheThreadsOwnCallsFromAnotherPlaceOfTheProgramChangeItsChain) {
  char path[] = "/tmp/chain-follower-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream trace(path);
  const auto append = [&](const std::string& text) {
    trace << text;
    trace.flush();
  };
  test_support::ChainFollower follower(path, 100, kGame, 0.0);
  EXPECT_TRUE(follower.Chain().empty());

  // The loader's calls before the program starts have no frame of it.
  append("100 1.0 close(3</etc/ld.so.cache>) = 0\n > /usr/lib/ld-linux-x86-64.so.2(_dl_catch_error+0x1) [0x1]\n");
  // A call made from the game's Pump, inside Loop, inside main; its stack is not whole until the next line.
  append("100 1.1 poll([{fd=3, events=POLLIN}], 1, 0) = 0 (Timeout)\n > /usr/lib/libc.so.6(poll+0x5) [0x5]\n > " +
         kGame + "(Pump()+0x28) [0x28]\n > " + kGame + "(Loop(int)+0x10) [0x10]\n > " + kGame + "(main+0x5) [0x5]\n");
  follower.Update(1.0);
  EXPECT_TRUE(follower.Chain().empty()) << "read before its stack was whole";
  // Another thread's call ends the stack; its own frames say nothing of the thread followed. The line after it comes
  // in two pieces.
  append("101 1.2 futex(0x1, FUTEX_WAKE_PRIVATE, 1) = 0\n > " + kGame + "(Other()+0x1) [0x1]\n100 1.3 po");
  follower.Update(2.0);
  EXPECT_EQ(follower.Chain(), (std::vector<std::string>{"main", "Loop(int)", "Pump()"}));
  EXPECT_EQ(follower.StoodSince(), 2.0);
  EXPECT_EQ(test_support::DescribeChain(follower.Chain()), "main -> Loop(int) -> Pump()");

  // From another place in the same function: the same chain, which stands since it was first read.
  append("ll([{fd=3, events=POLLIN}], 1, 0) = 0 (Timeout)\n > /usr/lib/libc.so.6(poll+0x5) [0x5]\n > " + kGame +
         "(Pump()+0x30) [0x30]\n > " + kGame + "(Loop(int)+0x10) [0x10]\n > " + kGame + "(main+0x5) [0x5]\n");
  // A call still in progress is passed over; its end, with its stack, counts.
  append("100 1.4 clock_nanosleep(CLOCK_REALTIME, 0, {tv_sec=0, tv_nsec=1000000},  <unfinished ...>\n");
  follower.Update(3.0);
  EXPECT_EQ(follower.StoodSince(), 2.0);
  EXPECT_EQ(follower.CallsOfChain(), 2u);
  append("101 1.5 futex(0x1, FUTEX_WAKE_PRIVATE, 1) = 0\n > " + kGame + "(Other()+0x1) [0x1]\n");
  append("100 1.6 <... clock_nanosleep resumed>0x7ffd) = 0\n > /usr/lib/libc.so.6(clock_nanosleep+0x65) [0x65]\n > " +
         kGame + "(Sleep(unsigned int)+0x4) [0x4]\n > " + kGame + "(Loop(int)+0x12) [0x12]\n > " + kGame +
         "(main+0x5) [0x5]\n100 1.7 +++ exited with 0 +++\n");
  follower.Update(4.0);
  EXPECT_EQ(follower.Chain(), (std::vector<std::string>{"main", "Loop(int)", "Sleep(unsigned int)"}));
  EXPECT_EQ(follower.StoodSince(), 4.0);
  EXPECT_EQ(follower.Calls(), 3u);
  std::remove(path);
}

}  // namespace chain_follower_test

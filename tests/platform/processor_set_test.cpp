// A library's thread-affinity request stays within the processors the process was started on.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_wait.h"
#include "tests/support/test_skips.h"

namespace {

std::vector<int> Allowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

cpu_set_t SetOf(std::initializer_list<int> cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cpus) CPU_SET(c, &set);
  return set;
}

}  // namespace

// The child starts on one processor; it then asks, as a graphics driver does, for others. The child case writes a
// byte into a pipe when it has made its checks: a child that skipped or found no case by its name fails the test.
TEST(ProcessorSet, ALibraryCannotMoveAThreadOffTheStartSet) {
  const std::vector<int> allowed = Allowed();
  if (allowed.size() < 2) SKIP_INTENDED() << "needs two processors";
  int ran[2];
  ASSERT_EQ(pipe(ran), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ran[0]);
    const cpu_set_t one = SetOf({allowed[0]});
    if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(126);
    setenv("PROCESSOR_SET_OTHER", std::to_string(allowed[1]).c_str(), 1);
    setenv("PROCESSOR_SET_RAN_FD", std::to_string(ran[1]).c_str(), 1);
    execl("/proc/self/exe", "child", "--gtest_filter=ProcessorSetChild.RequestsAreNarrowedToTheStartSet",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ran[1]);
  int status = 0;
  ASSERT_TRUE(test_support::WaitForChild(pid, &status, test_support::kShortChildSeconds))
      << "the child case RequestsAreNarrowedToTheStartSet: "
      << test_support::ChildHung(test_support::kShortChildSeconds);
  char byte = 0;
  const bool childRan = read(ran[0], &byte, 1) == 1;
  close(ran[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(childRan) << "the child case did not run to its end (skipped, or no case of its name)";
}

TEST(ProcessorSetChild, RequestsAreNarrowedToTheStartSet) {
  const char* other = std::getenv("PROCESSOR_SET_OTHER");
  const char* ranFd = std::getenv("PROCESSOR_SET_RAN_FD");
  if (other == nullptr || ranFd == nullptr) SKIP_INTENDED() << "run by ALibraryCannotMoveAThreadOffTheStartSet";
  const std::vector<int> start = Allowed();
  ASSERT_EQ(start.size(), 1u);
  const int elsewhere = std::atoi(other);
  struct Case {
    const char* what;
    cpu_set_t request;
    int result;
  };
  cpu_set_t every;
  CPU_ZERO(&every);
  for (int c = 0; c < CPU_SETSIZE; ++c) CPU_SET(c, &every);
  const Case cases[] = {
      {"only another processor", SetOf({elsewhere}), EINVAL},
      {"the start processor and another", SetOf({start[0], elsewhere}), 0},
      {"every processor", every, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pthread_setaffinity_np(pthread_self(), sizeof c.request, &c.request), c.result) << c.what;
    EXPECT_EQ(Allowed(), start) << c.what;
  }
  EXPECT_EQ(write(std::atoi(ranFd), "r", 1), 1);
}

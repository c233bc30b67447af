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

// The child starts on one processor; it then asks, as a graphics driver does, for others.
TEST(ProcessorSet, ALibraryCannotMoveAThreadOffTheStartSet) {
  const std::vector<int> allowed = Allowed();
  if (allowed.size() < 2) SKIP_INTENDED() << "needs two processors";
  const pid_t pid = fork();
  if (pid == 0) {
    const cpu_set_t one = SetOf({allowed[0]});
    if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(126);
    setenv("PROCESSOR_SET_OTHER", std::to_string(allowed[1]).c_str(), 1);
    execl("/proc/self/exe", "child", "--gtest_filter=ProcessorSetChild.*", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProcessorSetChild, RequestsAreNarrowedToTheStartSet) {
  const char* other = std::getenv("PROCESSOR_SET_OTHER");
  if (other == nullptr) SKIP_INTENDED() << "run by ALibraryCannotMoveAThreadOffTheStartSet";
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
}

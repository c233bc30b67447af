// The X servers the suites start stay on the processors of the thread that starts them (XvfbServer forbids a server
// to change its processors). In place of Xvfb, this test executable is started through the same start path; its
// child case tries to move to another processor and writes what happened where a server writes its display number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_skips.h"
#include "tests/support/xvfb_server.h"

namespace {

std::vector<int> XvfbProcessorsOf(const cpu_set_t& set) {
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

std::string XvfbProcessorsText(const std::vector<int>& cpus) {
  std::string text;
  for (int c : cpus) text += (text.empty() ? "" : ",") + std::to_string(c);
  return text;
}

// The descriptor that follows -displayfd in this process's arguments (as the start path gives it to a server), or -1.
int XvfbProcessorsDisplayFd() {
  const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::string line;
  char buffer[512];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) line.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < line.size();) {
    const std::size_t end = line.find('\0', start);
    arguments.push_back(line.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "-displayfd") return std::atoi(arguments[i + 1].c_str());
  }
  return -1;
}

}  // namespace

// The starting thread is put on one processor of its set; the "server" it starts tries to move to another one of
// that set, which it could without the start path's filter.
TEST(XvfbServerProcessors, AServerStaysOnTheProcessorsOfItsStart) {
#if !defined(__x86_64__)
  SKIP_INTENDED() << "the start path's filter is made for x86-64 only";
#endif
  cpu_set_t saved;
  CPU_ZERO(&saved);
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const std::vector<int> allowed = XvfbProcessorsOf(saved);
  if (allowed.size() < 2) SKIP_INTENDED() << "needs two processors";
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(allowed[0], &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  setenv("GTEST_FILTER", "XvfbServerProcessorsChild.TriesToMoveToAnotherProcessor", 1);
  setenv("XVFB_PROCESSORS_OTHER", std::to_string(allowed[1]).c_str(), 1);
  test_support::XvfbServer server;
  const bool started = server.Start("/proc/self/exe");
  unsetenv("GTEST_FILTER");
  unsetenv("XVFB_PROCESSORS_OTHER");
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  ASSERT_TRUE(started) << server.Error();
  EXPECT_EQ(server.Display(), ":refused (" + std::to_string(EINVAL) + "), on " + std::to_string(allowed[0]))
      << "the child's report (\":moved, on <processors>\" when it could move; the child case's output is above)";
}

TEST(XvfbServerProcessorsChild, TriesToMoveToAnotherProcessor) {
  const char* other = std::getenv("XVFB_PROCESSORS_OTHER");
  const int fd = XvfbProcessorsDisplayFd();
  if (other == nullptr || fd < 0) SKIP_INTENDED() << "run by AServerStaysOnTheProcessorsOfItsStart";
  cpu_set_t elsewhere;
  CPU_ZERO(&elsewhere);
  CPU_SET(std::atoi(other), &elsewhere);
  // The system call itself, as a driver's thread makes it (the engine narrows the C library's thread call).
  const bool moved = syscall(SYS_sched_setaffinity, 0, sizeof elsewhere, &elsewhere) == 0;
  const int error = errno;
  cpu_set_t now;
  CPU_ZERO(&now);
  ASSERT_EQ(sched_getaffinity(0, sizeof now, &now), 0);
  const std::string report = (moved ? std::string("moved") : "refused (" + std::to_string(error) + ")") + ", on " +
                             XvfbProcessorsText(XvfbProcessorsOf(now)) + "\n";
  EXPECT_EQ(write(fd, report.data(), report.size()), static_cast<ssize_t>(report.size()));
  close(fd);
}

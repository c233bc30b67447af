// A private Xvfb server for desktop back-end tests, and a PATH lookup to find it.
#pragma once

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace test_support {

inline std::optional<std::string> FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = dir + "/" + name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

namespace xvfb_detail {

inline double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Makes every sched_setaffinity of the calling process and of what it starts fail with EINVAL, as a request for
// processors that are offline does. Xvfb's GL driver (Mesa) learns the processor's cache layout by moving its thread
// to each processor of the machine in turn; each move waits until that processor runs it, so on a busy machine the
// server's start waited behind other jobs on processors the run was not given. A driver that cannot move goes on
// without the layout. Called in the child between fork and exec: system calls only.
inline bool KeepProcessorSet() {
#if defined(__x86_64__)
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sched_setaffinity, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  return true;
#endif
}

// Set once a start has run out of time: the suite's later starts fail at once rather than each waiting as long.
inline bool& StartTimedOut() {
  static bool timedOut = false;
  return timedOut;
}

}  // namespace xvfb_detail

// An Xvfb server on the first free display number (Xvfb picks it and reports it through -displayfd). Without key
// auto-repeat (-r): a key a test holds down is pressed once, however long the test or the program under it takes to
// let it go (the server's repeats, every 40 ms after 0.66 s, kept a slowed program's event pump busy). Kept on the
// processors the test runs on (KeepProcessorSet above; tests/display_xvfb/xvfb_processors_test.cpp checks it).
class XvfbServer {
 public:
  // How long the server may take to report its display number, and to end after SIGTERM: only a hang comes near it
  // (it starts in well under a second on an idle machine). Below the ctest timeout of scripts/test.sh for a test
  // (600 s).
  static constexpr double kStartSeconds = 120;

  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // False when the server did not report a display number; Error() says why.
  bool Start(const std::string& program, const char* screen = "1024x768x24") {
    if (xvfb_detail::StartTimedOut()) {
      error_ = program + " not started: an earlier start in this process reported no display number within " +
               std::to_string(static_cast<int>(kStartSeconds)) + " s";
      return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return Fail("cannot make a pipe: " + std::string(std::strerror(errno)));
    const std::string fd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      fcntl(fds[1], F_SETFD, 0);  // the one descriptor the server inherits
      if (!xvfb_detail::KeepProcessorSet()) {
        static const char kSaid[] = "!cannot forbid the server to change its processors (seccomp)\n";
        (void)!write(fds[1], kSaid, sizeof kSaid - 1);
        _exit(126);
      }
      execl(program.c_str(), program.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
            "-r", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return Fail("cannot fork: " + std::string(std::strerror(errno)));
    }
    std::string number;
    bool ended = false;  // the server closed its end (it exited, or wrote its line)
    const double until = xvfb_detail::MonotonicSeconds() + kStartSeconds;
    while (number.find('\n') == std::string::npos && !ended) {
      const double left = until - xvfb_detail::MonotonicSeconds();
      if (left <= 0) break;
      pollfd p{fds[0], POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left * 1000) + 1);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      char buffer[64];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n > 0) number.append(buffer, static_cast<std::size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR)) ended = true;
    }
    close(fds[0]);
    if (!number.empty() && number[0] == '!') return Fail(program + ": " + number.substr(1, number.find('\n') - 1));
    if (number.find('\n') == std::string::npos) {
      if (!ended) {
        xvfb_detail::StartTimedOut() = true;
        return Fail(program + " reported no display number within " + std::to_string(static_cast<int>(kStartSeconds)) +
                    " s of its start");
      }
      return Fail(program + " ended without reporting a display number" + Stop());
    }
    display_ = ":" + number.substr(0, number.find('\n'));
    return true;
  }
  ~XvfbServer() { Stop(); }
  const std::string& Display() const { return display_; }
  // Why Start failed.
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& error) {
    error_ = error;
    Stop();
    return false;
  }

  // Ends the server (SIGTERM, and SIGKILL once kStartSeconds have passed); how it ended, for a message.
  std::string Stop() {
    if (pid_ <= 0) return "";
    kill(pid_, SIGTERM);
    int status = 0;
    const double until = xvfb_detail::MonotonicSeconds() + kStartSeconds;
    pid_t r;
    while ((r = waitpid(pid_, &status, WNOHANG)) == 0 && xvfb_detail::MonotonicSeconds() < until) usleep(5000);
    if (r == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    if (r == 0) return " (it still ran " + std::to_string(static_cast<int>(kStartSeconds)) + " s after SIGTERM)";
    if (WIFEXITED(status)) return " (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    return WIFSIGNALED(status) ? " (ended by signal " + std::to_string(WTERMSIG(status)) + ")" : "";
  }

  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

}  // namespace test_support

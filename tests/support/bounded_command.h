// Shell commands run with a time limit. A test that waits on another program (an X client waiting for a window or
// the focus, a screenshot of the server, a script) ends that wait itself, with a message naming the command, instead
// of running into ctest's timeout without a word.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace test_support {

// How long a command may run: only a hang comes near it (the commands the suites run take well under a second on an
// idle machine and a few seconds on a busy one). Below the ctest timeout of scripts/test.sh for a test (600 s).
inline constexpr double kCommandSeconds = 120;

struct CommandRun {
  std::string command;
  double limit = 0;
  std::optional<int> status;  // the wait status; nullopt when the command was ended at its limit
  std::string output;         // its standard output, when asked for

  bool Succeeded() const { return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0; }
  // "" after an exit with status 0; else what happened, for a failure message.
  std::string Failure() const {
    char text[96];
    if (!status) {
      std::snprintf(text, sizeof text, "still ran after %.0f s (ended then)", limit);
    } else if (WIFEXITED(*status)) {
      if (WEXITSTATUS(*status) == 0) return "";
      std::snprintf(text, sizeof text, "exited with status %d", WEXITSTATUS(*status));
    } else {
      std::snprintf(text, sizeof text, "ended by signal %d", WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    }
    return "`" + command + "` " + text;
  }
};

namespace bounded_command_detail {

inline double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace bounded_command_detail

// Runs `command` through /bin/sh in a process group of its own, which is ended whole (SIGKILL) once it has run
// `seconds`; its standard output is kept when `captureOutput` is set.
inline CommandRun RunCommand(const std::string& command, bool captureOutput = false, double seconds = kCommandSeconds) {
  using bounded_command_detail::MonotonicSeconds;
  CommandRun run;
  run.command = command;
  run.limit = seconds;
  int out[2] = {-1, -1};
  if (captureOutput && pipe2(out, O_CLOEXEC) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (out[1] >= 0) dup2(out[1], 1);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (out[1] >= 0) close(out[1]);
  if (pid < 0) {
    if (out[0] >= 0) close(out[0]);
    return run;
  }
  setpgid(pid, pid);  // as the child does: the group exists before either goes on
  const double until = MonotonicSeconds() + seconds;
  bool exited = false;
  int status = 0;
  while (true) {
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    // The output is read to its end (a program the command left behind may still hold the pipe: the limit applies).
    if (exited && out[0] < 0) break;
    const double left = until - MonotonicSeconds();
    if (left <= 0) break;
    const int wait = static_cast<int>(std::min(left, 0.01) * 1000) + 1;
    if (out[0] >= 0) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, wait) > 0) {
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) {
          run.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
          close(out[0]);
          out[0] = -1;
        }
      }
    } else {
      usleep(static_cast<useconds_t>(wait) * 1000);
    }
  }
  if (out[0] >= 0) close(out[0]);
  if (exited) {
    run.status = status;
  } else {
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);  // SIGKILL cannot be held off
  }
  return run;
}

}  // namespace test_support

// Waits for a child process the test forked, with a time limit: a child that hangs (a game run that never ends, a
// lock never let go) fails its test with a message instead of running the suite into ctest's timeout without a word.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace test_support {

// How long a forked child may run: far above the longest run a test forks (a few game runs of thousands of frames,
// under a sanitizer on a busy machine), below the ctest timeout of scripts/test.sh for a test (600 s in every build).
inline constexpr double kChildSeconds = 280;

// How long a forked child that makes a few calls (no game run) may run: it needs a second or two, also under a
// sanitizer on a busy machine; a hang fails early enough that the other cases of its suite's process still end below
// ctest's timeout.
inline constexpr double kShortChildSeconds = 120;

// Waits until `child` ends and puts its wait status into `status`; false once it has run `seconds`, after which it is
// killed (SIGKILL) and reaped.
inline bool WaitForChild(pid_t child, int* status, double seconds = kChildSeconds) {
  timespec start{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (true) {
    const pid_t r = waitpid(child, status, WNOHANG);
    if (r == child) return true;
    if (r < 0) return false;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9 >
        seconds) {
      kill(child, SIGKILL);
      waitpid(child, status, 0);
      return false;
    }
    usleep(2000);
  }
}

// The failure message of a WaitForChild that returned false.
inline std::string ChildHung(double seconds = kChildSeconds) {
  return "the child process still ran after " + std::to_string(static_cast<int>(seconds)) + " s (killed then)";
}

}  // namespace test_support

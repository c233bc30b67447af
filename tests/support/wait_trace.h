// What a process's threads waited on, read from strace's record of their blocking calls: each sleep, timed wait on a
// lock, condition, semaphore or message queue, poll and timer read that ran out its time limit, with the limit it
// asked for. What a program waits on is the same on an idle and on a loaded machine; how long its steps take in real
// time is not. A test that checks that something does not wait for time to pass sums these limits instead of reading
// a clock: a busy machine makes the waits end later, never makes them ask for more. Each call carries the stack it was
// made from, so a test can find a moment by the program's own functions, and can tell a program that goes on from one
// that keeps going round the same few places (ChainFollower). (The stacks end at the first frame of a program
// linked with lld unless its loaded segments start at page boundaries of the file, as game/CMakeLists.txt has the
// game's: libunwind's ptrace reader finds the unwind tables of no other layout.)
//
// Not seen: waits whose limit is set apart from the call that waits (an alarm, setitimer or a POSIX timer with pause,
// sigsuspend or a signalfd read; a read of a timerfd, or a poll on one; a socket's receive timeout), and the timeouts
// of asynchronous I/O (io_getevents, io_uring) and of recvmmsg; the engine and the game use none of them, and
// timerfd_create is traced so that a test can fail on a timer it would not see. Reads are not traced: stopping the
// program for a stack at each file and socket read halves the pace of a traced game. Nor waits that make no blocking
// call: a loop that yields (sched_yield, which the engine's zero-length sleep makes) or spins reading the clock (a vDSO
// read, no system call) until a deadline.
#pragma once

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// One system call as strace recorded it (a call that blocked is joined from its two lines).
struct TracedCall {
  int thread = 0;
  double entered = 0;  // CLOCK_REALTIME seconds at its entry
  std::string name;
  std::vector<std::string> arguments;
  std::string result;              // what follows " = "
  std::string text;                // the whole call, for messages
  std::vector<std::string> stack;  // the frames it was made from, innermost first ("module(symbol+offset) [address]")

  // Whether a frame of its stack names `symbol` (strace prints the program's own C++ functions demangled).
  bool MadeFrom(const std::string& symbol) const {
    for (const std::string& frame : stack) {
      if (frame.find(symbol) != std::string::npos) return true;
    }
    return false;
  }
};

// A wait that returned because its time limit ran out.
struct RanOutWait {
  const TracedCall* call;
  double seconds;  // the limit it asked for
};

// The blocking calls that can wait for time, timerfd_create (see above), and the lock and close calls that tests use
// to find a moment in the trace. Writes and reads are left out: a game under a sanitizer, its every write to the X
// server stopped for a stack, showed no picture within two minutes.
inline constexpr const char* kTracedCalls =
    "nanosleep,clock_nanosleep,futex,futex_waitv,poll,ppoll,select,pselect6,epoll_wait,epoll_pwait,epoll_pwait2,"
    "rt_sigtimedwait,semtimedop,mq_timedreceive,timerfd_create,flock,close";

// strace's arguments (after the program's own path) that record every thread of `program` into `output`: the calls
// above with their entry times and stacks, each descriptor with the path it refers to ("5</tmp/a.lock>"). The program
// stays the caller's child (-D: the tracer runs as a grandchild), so the process id that fork gave is the program's;
// only the traced calls stop the program (seccomp filtering). A tracer that cannot attach (ptrace refused) says so on
// stderr and lets the program run untraced.
inline std::vector<std::string> WaitTraceArguments(const std::string& output) {
  const std::string calls = std::string("trace=") + kTracedCalls;
  return {"-D", "-f", "-q", "-ttt", "-k", "-y", "--seccomp-bpf", "-e", "signal=none", "-e", calls, "-o", output, "--"};
}

// CLOCK_REALTIME minus CLOCK_MONOTONIC: turns strace's entry times into the clock of an absolute time limit.
inline double RealtimeMinusMonotonic() {
  timespec real{}, mono{};
  clock_gettime(CLOCK_REALTIME, &real);
  clock_gettime(CLOCK_MONOTONIC, &mono);
  return static_cast<double>(real.tv_sec - mono.tv_sec) + static_cast<double>(real.tv_nsec - mono.tv_nsec) / 1e9;
}

namespace wait_trace_detail {

// Splits "a, {b, c}, "d, e"" at its top-level commas.
inline std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      current += c;
      if (c == '\\' && i + 1 < text.size()) {
        current += text[++i];
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '{' || c == '[' || c == '(') ++depth;
    if (c == '}' || c == ']' || c == ')') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(current);
      current.clear();
      if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    current += c;
  }
  if (!current.empty() || !parts.empty()) parts.push_back(current);
  return parts;
}

// The seconds of "{tv_sec=1, tv_nsec=5}" or "{tv_sec=1, tv_usec=5}"; nullopt for NULL or anything else.
inline std::optional<double> TimeValue(const std::string& text) {
  const std::size_t sec = text.find("tv_sec=");
  if (text.empty() || text[0] != '{' || sec == std::string::npos) return std::nullopt;
  double seconds = std::strtod(text.c_str() + sec + 7, nullptr);
  if (const std::size_t ns = text.find("tv_nsec="); ns != std::string::npos) {
    seconds += std::strtod(text.c_str() + ns + 8, nullptr) / 1e9;
  } else if (const std::size_t us = text.find("tv_usec="); us != std::string::npos) {
    seconds += std::strtod(text.c_str() + us + 8, nullptr) / 1e6;
  }
  return seconds;
}

inline bool ResultIsZero(const std::string& result) { return result.rfind("0", 0) == 0 && result.rfind("0x", 0) != 0; }

}  // namespace wait_trace_detail

// The calls of an strace log written with WaitTraceArguments, in the order they returned; false when the file cannot
// be read.
inline bool ReadWaitTrace(const std::string& path, std::vector<TracedCall>* calls) {
  std::ifstream in(path);
  if (!in) return false;
  struct Pending {
    double entered;
    std::string head;
  };
  std::map<int, Pending> pending;
  std::string line;
  bool stackOfLast = false;  // the frames that follow a completed call belong to it
  while (std::getline(in, line)) {
    if (line.rfind(" > ", 0) == 0) {
      if (stackOfLast) calls->back().stack.push_back(line.substr(3));
      continue;
    }
    stackOfLast = false;
    char* rest = nullptr;
    const long thread = std::strtol(line.c_str(), &rest, 10);
    if (rest == line.c_str() || *rest != ' ') continue;
    const double entered = std::strtod(rest, &rest);
    std::string text(rest);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    if (text.rfind("+++", 0) == 0 || text.rfind("---", 0) == 0) continue;
    static const std::string kUnfinished = " <unfinished ...>";
    if (text.size() > kUnfinished.size() &&
        text.compare(text.size() - kUnfinished.size(), kUnfinished.size(), kUnfinished) == 0) {
      pending[static_cast<int>(thread)] = {entered, text.substr(0, text.size() - kUnfinished.size())};
      continue;
    }
    TracedCall call;
    call.thread = static_cast<int>(thread);
    call.entered = entered;
    if (text.rfind("<... ", 0) == 0) {
      const std::size_t resumed = text.find(" resumed>");
      const auto it = pending.find(call.thread);
      if (resumed == std::string::npos || it == pending.end()) continue;
      call.entered = it->second.entered;
      text = it->second.head + text.substr(resumed + 9);
      pending.erase(it);
    }
    // strace pads a short call with spaces before its " = ".
    const std::size_t open = text.find('(');
    const std::size_t equals = text.rfind(" = ");
    const std::size_t close = equals == std::string::npos ? equals : text.find_last_not_of(' ', equals);
    if (open == std::string::npos || close == std::string::npos || close <= open || text[close] != ')') continue;
    call.name = text.substr(0, open);
    call.arguments = wait_trace_detail::SplitArguments(text.substr(open + 1, close - open - 1));
    call.result = text.substr(equals + 3);
    call.text = text;
    calls->push_back(std::move(call));
    stackOfLast = true;
  }
  return true;
}

// Whether strace has recorded the end of process `pid` (its log is then complete).
inline bool WaitTraceEnded(const std::string& path, int pid) {
  std::ifstream in(path);
  const std::string exited = std::to_string(pid) + " ";
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(exited, 0) == 0 && line.find(" +++ exited with ") != std::string::npos) return true;
  }
  return false;
}

// The functions of `module`'s frames in `stack` (as TracedCall keeps it), outermost first: what the program was doing
// when it made the call. Frames read "module(symbol+offset) [address]"; the offset is left out, so that the calls
// one function makes from two places count as one thing it does.
inline std::vector<std::string> ModuleChain(const std::vector<std::string>& stack, const std::string& module) {
  std::vector<std::string> chain;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const std::string& frame = *it;
    if (frame.size() <= module.size() || frame.compare(0, module.size(), module) != 0 || frame[module.size()] != '(') {
      continue;
    }
    const std::size_t close = frame.rfind(") [");
    if (close == std::string::npos || close <= module.size()) continue;
    std::string symbol = frame.substr(module.size() + 1, close - module.size() - 1);
    const std::size_t plus = symbol.rfind("+0x");
    if (plus != std::string::npos && plus > 0) symbol.erase(plus);
    chain.push_back(symbol);
  }
  return chain;
}

// "outer -> ... -> inner", for a message.
inline std::string DescribeChain(const std::vector<std::string>& chain) {
  std::string text;
  for (const std::string& function : chain) text += (text.empty() ? "" : " -> ") + function;
  return text.empty() ? "(no call yet)" : text;
}

// Follows a trace written with WaitTraceArguments while the program runs: the chain of `module`'s frames (ModuleChain)
// of thread `thread`'s latest calls, and when the thread last went somewhere new. A thread that goes on reaches places
// it has not been at for a while; one that hangs in a call, or loops among a few places (a loop that does not end, from
// one place or several), reaches none: each chain of the loop was seen moments before. So a call counts as progress
// only when its chain was not seen in the `forgetSeconds` before it (a chain first seen counts); the caller adds what
// else shows the program moving on (Progressed). Calls without a frame of the module are passed over (the dynamic
// loader's before the program starts).
class ChainFollower {
 public:
  // A chain and the thread's calls from it since the last progress.
  struct Place {
    std::vector<std::string> chain;
    std::size_t calls = 0;
  };

  ChainFollower(std::string path, int thread, std::string module, double now, double forgetSeconds)
      : path_(std::move(path)),
        thread_(std::to_string(thread) + " "),
        module_(std::move(module)),
        forget_(forgetSeconds),
        progress_(now) {}
  ~ChainFollower() {
    if (fd_ >= 0) close(fd_);
  }
  ChainFollower(const ChainFollower&) = delete;
  ChainFollower& operator=(const ChainFollower&) = delete;

  // Reads what the tracer has written since the last call; `now` is the caller's clock, in seconds.
  void Update(double now) {
    if (fd_ < 0) fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] != '\n') {
          line_ += buffer[i];
          continue;
        }
        Take(now);
        line_.clear();
      }
    }
  }
  // Something the caller saw that moves the program on (a window's end, say).
  void Progressed(double now) {
    progress_ = now;
    for (auto& [chain, seen] : seen_) seen.callsSinceProgress = 0;
  }
  // The chain of the latest call read (empty before the first).
  const std::vector<std::string>& Chain() const { return chain_; }
  // The caller's time of the last progress (the start, before the thread's first call).
  double ProgressAt() const { return progress_; }
  // The thread's calls read, with a frame of the module.
  std::size_t Calls() const { return calls_; }
  // The chains of the calls since the last progress, the progress's own call among them: where a thread that has
  // stopped going on goes round. Most calls first.
  std::vector<Place> PlacesSinceProgress() const {
    std::vector<Place> places;
    for (const auto& [chain, seen] : seen_) {
      if (seen.callsSinceProgress > 0) places.push_back({chain, seen.callsSinceProgress});
    }
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.calls > b.calls; });
    return places;
  }

 private:
  struct Seen {
    double last = 0;  // the caller's time of the latest call from the chain
    std::size_t callsSinceProgress = 0;
  };

  // One whole line: a frame of the call before it, or another call (which ends the stack of the one before).
  void Take(double now) {
    if (line_.rfind(" > ", 0) == 0) {
      if (collecting_) stack_.push_back(line_.substr(3));
      return;
    }
    if (collecting_) Settle(now);
    collecting_ = false;
    // A call of the thread that returned (its stack follows), not one still in progress or a signal or exit.
    if (line_.rfind(thread_, 0) != 0) return;
    if (line_.find(" <unfinished ...>") != std::string::npos) return;
    std::size_t time = thread_.size();
    while (time < line_.size() && line_[time] == ' ') ++time;  // strace pads short thread ids
    const std::size_t text = line_.find(' ', time);
    if (text == std::string::npos || line_.compare(text + 1, 3, "+++") == 0 || line_.compare(text + 1, 3, "---") == 0) {
      return;
    }
    collecting_ = true;
    stack_.clear();
  }
  void Settle(double now) {
    std::vector<std::string> chain = ModuleChain(stack_, module_);
    if (chain.empty()) return;
    ++calls_;
    const auto [it, first] = seen_.try_emplace(chain);
    if (first || now - it->second.last > forget_) Progressed(now);
    it->second.last = now;
    ++it->second.callsSinceProgress;
    chain_ = std::move(chain);
  }

  std::string path_;
  std::string thread_;  // the thread id as a line starts with it
  std::string module_;
  double forget_;
  int fd_ = -1;
  std::string line_;
  bool collecting_ = false;
  std::vector<std::string> stack_;
  std::vector<std::string> chain_;
  std::map<std::vector<std::string>, Seen> seen_;
  double progress_;
  std::size_t calls_ = 0;
};

// The places of ChainFollower::PlacesSinceProgress, one a line, for a message.
inline std::string DescribePlaces(const std::vector<ChainFollower::Place>& places) {
  std::string text;
  for (const ChainFollower::Place& place : places) {
    text += "\n  " + DescribeChain(place.chain) + " (" + std::to_string(place.calls) + " calls)";
  }
  return text.empty() ? "\n  (none)" : text;
}

// The time limit of a wait that returned because the limit ran out; nullopt for a call that is no wait, a wait
// without a limit, or one that something ended early (a wake, a ready descriptor, a signal). Absolute limits are
// taken from the call's entry; `realtimeMinusMonotonic` converts strace's entry times to the monotonic clock.
inline std::optional<double> RanOutSeconds(const TracedCall& call, double realtimeMinusMonotonic) {
  using wait_trace_detail::ResultIsZero;
  using wait_trace_detail::TimeValue;
  const std::vector<std::string>& a = call.arguments;
  const auto arg = [&](std::size_t i) { return i < a.size() ? a[i] : std::string(); };
  const auto untilDeadline = [&](double deadline, bool realtime) {
    const double now = realtime ? call.entered : call.entered - realtimeMinusMonotonic;
    return deadline > now ? deadline - now : 0.0;
  };
  if (call.name == "nanosleep") {
    if (!ResultIsZero(call.result)) return std::nullopt;
    return TimeValue(arg(0));
  }
  if (call.name == "clock_nanosleep") {
    if (!ResultIsZero(call.result)) return std::nullopt;
    const std::optional<double> t = TimeValue(arg(2));
    if (!t || arg(1).find("TIMER_ABSTIME") == std::string::npos) return t;
    return untilDeadline(*t, arg(0) == "CLOCK_REALTIME");
  }
  if (call.name == "futex") {
    if (call.result.find("ETIMEDOUT") == std::string::npos) return std::nullopt;
    const std::optional<double> t = TimeValue(arg(3));
    const std::string& op = arg(1);
    if (!t || op.find("FUTEX_WAIT_BITSET") == std::string::npos) return t;
    return untilDeadline(*t, op.find("FUTEX_CLOCK_REALTIME") != std::string::npos);
  }
  if (call.name == "futex_waitv") {
    if (call.result.find("ETIMEDOUT") == std::string::npos) return std::nullopt;
    const std::optional<double> t = TimeValue(arg(3));
    if (!t) return t;
    return untilDeadline(*t, arg(4) == "CLOCK_REALTIME");
  }
  if (call.name == "epoll_pwait2") return ResultIsZero(call.result) ? TimeValue(arg(3)) : std::nullopt;
  if (call.name == "semtimedop") {
    return call.result.find("EAGAIN") != std::string::npos ? TimeValue(arg(3)) : std::nullopt;
  }
  if (call.name == "mq_timedreceive") {
    if (call.result.find("ETIMEDOUT") == std::string::npos) return std::nullopt;
    const std::optional<double> t = TimeValue(arg(4));
    if (!t) return t;
    return untilDeadline(*t, true);
  }
  if (call.name == "poll" || call.name == "epoll_wait" || call.name == "epoll_pwait") {
    const std::size_t at = call.name == "poll" ? 2 : 3;
    if (!ResultIsZero(call.result)) return std::nullopt;
    const long ms = std::strtol(arg(at).c_str(), nullptr, 10);
    return ms > 0 ? std::optional<double>(static_cast<double>(ms) / 1000.0) : std::nullopt;
  }
  if (call.name == "ppoll") return ResultIsZero(call.result) ? TimeValue(arg(2)) : std::nullopt;
  if (call.name == "select" || call.name == "pselect6") {
    return ResultIsZero(call.result) ? TimeValue(arg(4)) : std::nullopt;
  }
  if (call.name == "rt_sigtimedwait") {
    return call.result.find("EAGAIN") != std::string::npos ? TimeValue(arg(2)) : std::nullopt;
  }
  return std::nullopt;
}

// The waits that ran out among calls[from...], with the seconds they asked for in all.
inline std::vector<RanOutWait> RanOutWaits(const std::vector<TracedCall>& calls, std::size_t from,
                                           double realtimeMinusMonotonic, double* total) {
  std::vector<RanOutWait> waits;
  *total = 0;
  for (std::size_t i = from; i < calls.size(); ++i) {
    const std::optional<double> s = RanOutSeconds(calls[i], realtimeMinusMonotonic);
    if (s && *s > 0) {
      waits.push_back({&calls[i], *s});
      *total += *s;
    }
  }
  return waits;
}

// The waits by thread, for a failure message: how many ran out, what they asked for in all, and the longest with
// the frames it was made from.
inline std::string DescribeWaits(const std::vector<RanOutWait>& waits) {
  struct Thread {
    int count = 0;
    double total = 0;
    const RanOutWait* longest = nullptr;
  };
  std::map<int, Thread> threads;
  for (const RanOutWait& w : waits) {
    Thread& t = threads[w.call->thread];
    ++t.count;
    t.total += w.seconds;
    if (t.longest == nullptr || w.seconds > t.longest->seconds) t.longest = &w;
  }
  std::string text;
  for (const auto& [id, t] : threads) {
    char line[160];
    std::snprintf(line, sizeof line, "\n  thread %d: %d waits, %.3f s in all; the longest, %.3f s: ", id, t.count,
                  t.total, t.longest->seconds);
    text += line + t.longest->call->text;
    for (const std::string& frame : t.longest->call->stack) text += "\n      from " + frame;
  }
  return text;
}

}  // namespace test_support

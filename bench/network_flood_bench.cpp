// The cost of single network calls while a peer sends as fast as the loopback carries. A thread of the peer sends
// 1 MiB frames; the application's thread runs the per-pass pump, asks for the data length and reads what is there
// in 1 MiB pieces, as a game that reads every pass would. Every call is timed alone, in wall time and in the calling
// thread's CPU time, and the median, 99th percentile and worst of each kind are reported as counters (milliseconds),
// with the calls made, the calls over 50 ms of CPU time and the minor page faults taken inside the calls. Beside
// them, "control" times a 1 MiB copy between two buffers already in use, once per pass: when such a copy spends
// milliseconds it did no more work, its thread was held up outside the program (by the kernel, or on a virtual
// machine by the host) and the time was still charged to it, so the control shows how much of a worst case is the
// machine's.
//
//   BM_NetWorkFloodReadEveryPass/<MiB>   the application reads everything every pass
//   BM_NetWorkFloodUnreadThenRead/<MiB>  nobody reads until the handle's bound is reached (200 full passes), then
//                                        everything is read
//
// To keep the peer's sending off the measured core, set NETWORK_FLOOD_READER_CPU to a core of the process's set:
// the application's thread runs there and the peer's thread on the others (taskset -c 6,7 with
// NETWORK_FLOOD_READER_CPU=7).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/network_bench_window.h"
#include "engine/core/net/network.h"
#include "platform/base/backend.h"
#include "platform/window/window.h"

namespace {

constexpr int kFrame = 1 << 20;
constexpr int kReadPiece = kFrame;

// The stream is the sequence of little-endian u32 words 0, 1, 2, ...: the byte at offset `at` is known without
// keeping what was sent.
unsigned char StreamByte(std::uint64_t at) {
  return static_cast<unsigned char>(static_cast<std::uint32_t>(at >> 2) >> (8 * (at & 3)));
}

double Ms(const timespec& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6; }

double Now(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return Ms(t);
}

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

// The peer: connects and sends `total` bytes of the stream as frames from its own thread, blocking.
class Flood {
 public:
  Flood(int port, std::uint64_t total, const cpu_set_t* cpus) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      failed_ = true;
      return;
    }
    timeval limit{60, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    thread_ = std::thread([this, total, cpus] {
      if (cpus != nullptr) pthread_setaffinity_np(pthread_self(), sizeof *cpus, cpus);
      Run(total);
    });
  }
  ~Flood() {
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  bool failed() const { return failed_.load(); }

 private:
  void Run(std::uint64_t total) {
    std::vector<std::uint32_t> frame(1 + kFrame / 4);
    frame[0] = kFrame;
    for (std::uint64_t at = 0; at < total; at += kFrame) {
      const auto word = static_cast<std::uint32_t>(at >> 2);
      for (std::uint32_t i = 0; i < kFrame / 4; ++i) frame[1 + i] = word + i;
      const auto* bytes = reinterpret_cast<const char*>(frame.data());
      for (std::size_t done = 0; done < frame.size() * 4;) {
        const ssize_t s = ::send(fd_, bytes + done, frame.size() * 4 - done, MSG_NOSIGNAL);
        if (s <= 0) {
          failed_ = true;
          return;
        }
        done += static_cast<std::size_t>(s);
      }
    }
  }
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> failed_{false};
};

// Times single calls by kind and reports their distribution.
class CallTimes {
 public:
  template <typename Call>
  auto Time(const char* kind, Call call) {
    const long faults = MinorFaults();
    const double wall = Now(CLOCK_MONOTONIC), cpu = Now(CLOCK_THREAD_CPUTIME_ID);
    const auto result = call();
    const double cpuEnd = Now(CLOCK_THREAD_CPUTIME_ID), wallEnd = Now(CLOCK_MONOTONIC);
    Kind& k = kinds_[kind];
    k.wall.push_back(wallEnd - wall);
    k.cpu.push_back(cpuEnd - cpu);
    k.faults += MinorFaults() - faults;
    return result;
  }

  void Report(benchmark::State& state) {
    for (auto& [name, k] : kinds_) {
      state.counters[name + " calls"] = static_cast<double>(k.cpu.size());
      state.counters[name + " faults"] = static_cast<double>(k.faults);
      state.counters[name + " cpu>50ms"] =
          static_cast<double>(std::count_if(k.cpu.begin(), k.cpu.end(), [](double ms) { return ms > 50; }));
      for (auto [series, values] : {std::pair{"cpu", &k.cpu}, std::pair{"wall", &k.wall}}) {
        std::sort(values->begin(), values->end());
        const auto at = [&](double q) { return (*values)[static_cast<std::size_t>(q * double(values->size() - 1))]; };
        state.counters[name + " " + series + " p50"] = at(0.5);
        state.counters[name + " " + series + " p99"] = at(0.99);
        state.counters[name + " " + series + " max"] = values->back();
      }
    }
  }

 private:
  struct Kind {
    std::vector<double> wall, cpu;
    long faults = 0;
  };
  std::map<std::string, Kind> kinds_;
};

// Pins this thread to NETWORK_FLOOD_READER_CPU when it is set and fills *others with the rest of the process's set.
bool PinReader(cpu_set_t* others) {
  const char* text = std::getenv("NETWORK_FLOOD_READER_CPU");
  if (text == nullptr) return false;
  const int cpu = std::atoi(text);
  // The set the process started with (this thread's own is narrowed by the first call).
  static const cpu_set_t start = [] {
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    return set;
  }();
  *others = start;
  if (!CPU_ISSET(cpu, others) || CPU_COUNT(others) < 2) return false;
  CPU_CLR(cpu, others);
  cpu_set_t mine;
  CPU_ZERO(&mine);
  CPU_SET(cpu, &mine);
  return pthread_setaffinity_np(pthread_self(), sizeof mine, &mine) == 0;
}

// Starts the layer, connects the peer and returns the engine's handle for it (-1 on failure).
int StartFlood(benchmark::State& state, std::uint64_t total, const cpu_set_t* senderCpus,
               std::unique_ptr<Flood>* flood) {
  if (StartNetWork(BenchWindow()) != 0) {
    state.SkipWithError("the network layer did not start");
    return -1;
  }
  const int port = StartListenNetWork(0);
  *flood = std::make_unique<Flood>(port, total, senderCpus);
  for (int i = 0; i < 20000 && g_NetWork.handleCount == 0; ++i) {
    ProcessNetWorkMessages(1);
    usleep(50);
  }
  if (g_NetWork.handleCount != 1 || (*flood)->failed()) {
    state.SkipWithError("the peer's connection was not accepted");
    return -1;
  }
  return g_NetWork.listHead.next->value;
}

// The control: a copy of 1 MiB between two buffers already in use.
void TimeControl(CallTimes* times) {
  static std::vector<char> from(kFrame, 1), to(kFrame, 2);
  times->Time("control", [] {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    return 0;
  });
}

// Reads `length` bytes in pieces, each call timed; checks every 4093rd byte against the stream. False on a fault.
bool ReadTimed(CallTimes* times, int handle, int length, std::vector<unsigned char>* buffer, std::uint64_t* read) {
  for (int done = 0; done < length;) {
    const int piece = std::min(length - done, kReadPiece);
    if (times->Time("recv", [&] { return NetWorkRecv(handle, buffer->data(), piece); }) != 0) return false;
    for (int i = 0; i < piece; i += 4093)
      if ((*buffer)[static_cast<std::size_t>(i)] != StreamByte(*read + static_cast<std::uint64_t>(i))) return false;
    *read += static_cast<std::uint64_t>(piece);
    done += piece;
  }
  return true;
}

// Reads the flood to its end, a pass, a length call and a read each round, every call timed; returns the bytes read.
std::uint64_t ReadAll(benchmark::State& state, CallTimes* times, int handle, std::uint64_t total, const Flood& flood,
                      std::vector<unsigned char>* buffer, std::chrono::steady_clock::time_point start) {
  std::uint64_t read = 0;
  while (read < total && !flood.failed()) {
    TimeControl(times);
    times->Time("pass", [] { return ProcessNetWorkMessages(1); });
    const int length = times->Time("length", [&] { return GetNetWorkDataLength(handle); });
    if (length < 0 || !ReadTimed(times, handle, length, buffer, &read)) {
      state.SkipWithError("a read failed or its data differs from what was sent");
      break;
    }
    if (length == 0) usleep(20);
    if (std::chrono::steady_clock::now() - start > std::chrono::minutes(10)) {
      state.SkipWithError("no end after ten minutes");
      break;
    }
  }
  return read;
}

void BM_NetWorkFloodReadEveryPass(benchmark::State& state) {
  const std::uint64_t total = static_cast<std::uint64_t>(state.range(0)) << 20;
  cpu_set_t others;
  const bool pinned = PinReader(&others);
  std::vector<unsigned char> buffer(kReadPiece, 1);  // touched: the calls are charged for the engine's work only
  for (auto _ : state) {
    std::unique_ptr<Flood> flood;
    const int handle = StartFlood(state, total, pinned ? &others : nullptr, &flood);
    if (handle < 0) break;
    CallTimes times;
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t read = ReadAll(state, &times, handle, total, *flood, &buffer, start);
    if (read == total) times.Report(state);
    flood.reset();
    EndNetWork();
  }
}
BENCHMARK(BM_NetWorkFloodReadEveryPass)->Arg(2048)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NetWorkFloodUnreadThenRead(benchmark::State& state) {
  const std::uint64_t total = static_cast<std::uint64_t>(state.range(0)) << 20;
  cpu_set_t others;
  const bool pinned = PinReader(&others);
  std::vector<unsigned char> buffer(kReadPiece, 1);
  for (auto _ : state) {
    std::unique_ptr<Flood> flood;
    const int handle = StartFlood(state, total, pinned ? &others : nullptr, &flood);
    if (handle < 0) break;
    CallTimes times;
    const auto start = std::chrono::steady_clock::now();
    for (int full = 0; full < 200 && !flood->failed();) {
      TimeControl(&times);
      times.Time("pass", [] { return ProcessNetWorkMessages(1); });
      if (times.Time("length", [&] { return GetNetWorkDataLength(handle); }) == kMaxNetWorkReceiveQueue) ++full;
      usleep(20);
      if (std::chrono::steady_clock::now() - start > std::chrono::minutes(10)) break;
    }
    const std::uint64_t read = ReadAll(state, &times, handle, total, *flood, &buffer, start);
    if (read == total) times.Report(state);
    flood.reset();
    EndNetWork();
  }
}
BENCHMARK(BM_NetWorkFloodUnreadThenRead)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

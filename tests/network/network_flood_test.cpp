// A peer that sends as fast as the loopback carries: what the engine holds for a handle stays under its bound, every
// engine call does a bounded amount of work, and what the application reads is the stream as sent. Each kind of call
// is timed (wall and thread CPU time) and its median, 99th percentile and worst are printed; in builds without
// sanitizers the 99th percentile of CPU time must stay under 50 ms. bench/network_flood_bench.cpp measures the same
// calls on a core of their own.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/network/network_fixture.h"
#include "tests/network/socket_read_count.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrame = 1 << 20;
constexpr double kCallBarMs = 50;
// The most one read asks for: the bar is for the engine's own work, and copying out 64 MiB in one call (which the
// application may ask for) takes longer than the bar on its own. One frame's worth keeps a read well inside the bar
// even while other suites share the memory bus (4 MiB reads took 18 ms alone and 51 ms beside five other suites).
constexpr int kReadPiece = kFrame;
// The work of one call is bounded by bytes (the receive steps and the read piece), which the tests assert for every
// call. Its time is held to the bar at the 99th percentile, not at the worst call: a worst call measures the machine
// as much as the engine. Thread CPU time keeps out the waits for a core, but not what the kernel does in the thread's
// name (a recv on a flooded loopback socket also carries the peer's side of the traffic) nor, on a virtual machine,
// the host's pauses of the virtual CPU: single recv calls of 64 KiB on a bare loopback socket, and single 1 MiB copies
// between buffers in use, were charged 30-90 ms now and then on a quiet core, while their median was 7 and 40 us. A
// fault of the engine's own (copying or walking what a handle holds, taking fresh memory for every call) costs most
// calls of a kind, which the percentile sees. The sanitizers make every copy several times slower: their builds only
// report the figures.
bool TimeBar() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;
#else
  return true;
#endif
}

// The stream: its 4-byte word at offset 4k is k * 2654435761 (mod 2^32), least significant byte first.
std::uint32_t StreamWord(std::uint64_t word_index) { return static_cast<std::uint32_t>(word_index * 2654435761u); }

unsigned char StreamByte(std::uint64_t at) { return static_cast<unsigned char>(StreamWord(at >> 2) >> (8 * (at & 3))); }

// Writes the stream's bytes [at, at + n) to `out`, a word at a time between the unaligned ends (the sanitizer builds
// check every store of the test's own loops; byte stores made the 2 GiB run take minutes there).
void FillStream(std::uint64_t at, unsigned char* out, std::size_t n) {
  std::size_t i = 0;
  for (; i < n && ((at + i) & 3) != 0; ++i) out[i] = StreamByte(at + i);
  for (; i + 4 <= n; i += 4) {
    const std::uint32_t word = StreamWord((at + i) >> 2);
    const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                    static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
    std::memcpy(out + i, bytes, 4);
  }
  for (; i < n; ++i) out[i] = StreamByte(at + i);
}

// Sends `total` bytes of the stream as 1 MiB frames from its own thread, blocking (a send that waits 60 s ends it).
class Flood {
 public:
  Flood(int fd, std::uint64_t total) : fd_(fd) {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL, 0) & ~O_NONBLOCK);
    timeval limit{60, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    thread_ = std::thread([this, total] { Run(total); });
  }
  ~Flood() {
    ::shutdown(fd_, SHUT_RDWR);  // a test that stopped early must not leave the thread waiting in send
    thread_.join();
  }
  std::uint64_t sent() const { return sent_.load(); }
  bool failed() const { return failed_.load(); }

 private:
  void Run(std::uint64_t total) {
    std::vector<unsigned char> frame(4 + kFrame);
    for (std::uint64_t at = 0; at < total; at += kFrame) {
      const std::uint32_t n = kFrame;
      std::memcpy(frame.data(), &n, 4);
      FillStream(at, frame.data() + 4, kFrame);
      for (std::size_t done = 0; done < frame.size();) {
        const ssize_t s = ::send(fd_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (s <= 0) {
          failed_ = true;
          return;
        }
        done += static_cast<std::size_t>(s);
      }
      sent_ += kFrame;
    }
  }
  int fd_;
  std::thread thread_;
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<bool> failed_{false};
};

class NetWorkFlood : public NetWorkFixture {
 protected:
  // Times one engine call, in wall time and this thread's CPU time (on a busy machine the two part when the thread
  // waits for a core).
  template <typename Call>
  auto Timed(const char* kind, Call call) {
    const auto start = Clock::now();
    const double cpuStart = ThreadCpuMs();
    const auto result = call();
    const double cpu = ThreadCpuMs() - cpuStart;
    Times& times = times_[kind];
    times.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    times.cpu.push_back(cpu);
    return result;
  }
  static double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
  }
  // The engine's side of a handle stays within its bound.
  void CheckBound(int handle) {
    const NetWorkHandleRecord* r = RecordOf(handle);
    ASSERT_LE(r->recvQueue.stored, kMaxNetWorkReceiveQueue);
    ASSERT_LE(std::int64_t{r->recvQueue.chunkCount} * kNetWorkReceiveChunk,
              std::int64_t{kMaxNetWorkReceiveQueue} + kNetWorkReceiveChunk);
    ASSERT_EQ(r->errorFlag, 0);
  }
  // Reads `length` bytes (what the handle holds) in calls of at most kReadPiece bytes and checks them against the
  // stream from *read on. The application's buffer is touched beforehand: a call is charged for the engine's work,
  // not for the first use of the application's memory.
  void ReadAndCheck(int handle, int length, std::uint64_t* read) {
    if (buffer_.empty()) {
      buffer_.assign(kReadPiece, 0);
      expected_.assign(kReadPiece, 0);
    }
    for (int done = 0; done < length;) {
      const int piece = std::min(length - done, kReadPiece);
      const int stored_before = RecordOf(handle)->recvQueue.stored;
      ASSERT_EQ(Timed("NetWorkRecv", [&] { return NetWorkRecv(handle, buffer_.data(), piece); }), 0);
      ASSERT_LE(RecordOf(handle)->recvQueue.stored - (stored_before - piece), 3 * kNetWorkReceivePerStep)
          << "one read took more than its steps allow";
      FillStream(*read, expected_.data(), static_cast<std::size_t>(piece));
      if (std::memcmp(buffer_.data(), expected_.data(), static_cast<std::size_t>(piece)) != 0) {
        const auto first = std::mismatch(buffer_.begin(), buffer_.begin() + piece, expected_.begin()).first;
        FAIL() << "byte " << *read + static_cast<std::uint64_t>(first - buffer_.begin()) << " differs";
      }
      *read += static_cast<std::uint64_t>(piece);
      done += piece;
    }
  }
  // Prints the median, 99th percentile and worst of each kind of call and holds the percentile to the bar.
  void Report(const char* what) {
    std::printf("%s: thread CPU / wall time per call, median, 99th percentile, worst (ms)\n", what);
    for (auto& [kind, times] : times_) {
      const Spread cpu = SpreadOf(&times.cpu), wall = SpreadOf(&times.wall);
      std::printf("  %-20s %6zu calls  CPU %.3f %.3f %.1f  wall %.3f %.3f %.1f\n", kind.c_str(), times.cpu.size(),
                  cpu.median, cpu.p99, cpu.worst, wall.median, wall.p99, wall.worst);
      if (TimeBar()) {
        EXPECT_LT(cpu.p99, kCallBarMs) << kind << ": CPU time of the slowest calls but one in a hundred";
      }
    }
  }

  struct Times {
    std::vector<double> wall, cpu;
  };
  struct Spread {
    double median, p99, worst;
  };
  static Spread SpreadOf(std::vector<double>* values) {
    std::sort(values->begin(), values->end());
    const auto at = [&](double q) { return (*values)[static_cast<std::size_t>(q * double(values->size() - 1))]; };
    return {at(0.5), at(0.99), values->back()};
  }
  std::map<std::string, Times> times_;
  std::vector<unsigned char> buffer_, expected_;
};

TEST_F(NetWorkFlood, TwoGiBReadEveryPassArriveWholeAndInOrder) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  constexpr std::uint64_t kTotal = std::uint64_t{2} << 30;
  Flood flood(peer.fd(), kTotal);
  std::uint64_t read = 0;
  auto progress = Clock::now();
  while (read < kTotal && !flood.failed()) {
    Timed("pass", [] { return ProcessNetWorkMessages(1); });
    const int stored_before = RecordOf(handle)->recvQueue.stored;
    const int length = Timed("GetNetWorkDataLength", [&] { return GetNetWorkDataLength(handle); });
    ASSERT_GE(length, 0);
    ASSERT_LE(length - stored_before, 3 * kNetWorkReceivePerStep) << "one call took more than its steps allow";
    ASSERT_NO_FATAL_FAILURE(CheckBound(handle));
    if (length > 0) {
      ASSERT_NO_FATAL_FAILURE(ReadAndCheck(handle, length, &read));
      progress = Clock::now();
    } else {
      ASSERT_LT(Clock::now() - progress, std::chrono::seconds(600)) << "no data for ten minutes";
      usleep(20);
    }
  }
  EXPECT_FALSE(flood.failed());
  EXPECT_EQ(read, kTotal);
  Report("2 GiB read every pass");
}

TEST_F(NetWorkFlood, FourHundredMiBNobodyReadsStopAtTheBound) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  constexpr std::uint64_t kTotal = std::uint64_t{400} << 20;
  const std::int64_t blocks = g_MemAlloc.totalBytes;
  Flood flood(peer.fd(), kTotal);
  // Passes of an application that never reads: the engine stops taking bytes at the bound.
  auto start = Clock::now();
  int full_passes = 0;
  while (full_passes < 200) {
    Timed("pass", [] { return ProcessNetWorkMessages(1); });
    const int stored_before = RecordOf(handle)->recvQueue.stored;
    const int length = Timed("GetNetWorkDataLength", [&] { return GetNetWorkDataLength(handle); });
    ASSERT_LE(length - stored_before, 3 * kNetWorkReceivePerStep);
    ASSERT_NO_FATAL_FAILURE(CheckBound(handle));
    if (length == kMaxNetWorkReceiveQueue) ++full_passes;
    ASSERT_LT(Clock::now() - start, std::chrono::seconds(600)) << "the bound was never reached";
    usleep(20);
  }
  EXPECT_LT(g_MemAlloc.totalBytes - blocks, std::int64_t{kMaxNetWorkReceiveQueue} + 64 * 1024)
      << "engine memory for the handle";
  EXPECT_LT(flood.sent(), kTotal) << "the peer is held back";
  // Then the application reads: everything arrives, in order.
  std::uint64_t read = 0;
  start = Clock::now();
  while (read < kTotal && !flood.failed()) {
    const int length = Timed("GetNetWorkDataLength", [&] { return GetNetWorkDataLength(handle); });
    ASSERT_NO_FATAL_FAILURE(CheckBound(handle));
    if (length > 0) {
      ASSERT_NO_FATAL_FAILURE(ReadAndCheck(handle, length, &read));
    }
    ASSERT_LT(Clock::now() - start, std::chrono::seconds(600));
  }
  EXPECT_FALSE(flood.failed());
  EXPECT_EQ(read, kTotal);
  Report("400 MiB unread, then read");
}

// A peer that sends nothing but empty frames (length words of 0) as fast as it can: their words count against each
// receive step's budget, so every pass ends after a bounded amount of reading however long the peer goes on, and a
// frame with a payload behind them still arrives.
TEST_F(NetWorkFlood, EmptyFramesSpendTheReceiveBudgetAndHoldNoCall) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  constexpr std::uint64_t kWords = std::uint64_t{64} << 20;  // bytes of length words
  const std::string last = Peer::Frame("after the empty frames");
  std::atomic<bool> failed{false};
  fcntl(peer.fd(), F_SETFL, fcntl(peer.fd(), F_GETFL, 0) & ~O_NONBLOCK);
  timeval limit{60, 0};
  setsockopt(peer.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  // Joined however the test ends; a shut-down socket ends a send the engine no longer reads.
  struct Sender {
    int fd;
    std::thread thread;
    ~Sender() {
      ::shutdown(fd, SHUT_RDWR);
      thread.join();
    }
  } sender{peer.fd(), std::thread([&] {
             const std::vector<char> words(64 * 1024, 0);
             for (std::uint64_t at = 0; at < kWords + last.size() && !failed;) {
               const bool tail = at >= kWords;
               const char* data = tail ? last.data() + (at - kWords) : words.data() + at % words.size();
               const std::size_t n = tail ? last.size() - (at - kWords)
                                          : std::min<std::uint64_t>(words.size() - at % words.size(), kWords - at);
               const ssize_t s = ::send(peer.fd(), data, n, MSG_NOSIGNAL);
               if (s <= 0) failed = true;
               if (s > 0) at += static_cast<std::uint64_t>(s);
             }
           })};
  // Each pass makes one receive step for the handle, which reads at most kNetWorkReceivePerStep bytes from its
  // socket, as the kernel counts them.
  const int engineEnd = OtherEndOf(peer.fd());
  ASSERT_GE(engineEnd, 0);
  std::int64_t worst = 0;
  const auto start = Clock::now();
  while (RecordOf(handle)->recvQueue.stored < 22 && !failed && Clock::now() - start < std::chrono::seconds(600)) {
    const std::int64_t before = SocketBytesRead(engineEnd);
    Timed("pass", [] { return ProcessNetWorkMessages(1); });
    worst = std::max(worst, SocketBytesRead(engineEnd) - before);
    ASSERT_GE(before, 0);
    ASSERT_NE(RecordOf(handle), nullptr);
    ASSERT_EQ(RecordOf(handle)->errorFlag, 0);
  }
  ASSERT_FALSE(failed);
  ASSERT_EQ(RecordOf(handle)->recvQueue.stored, 22) << "the frame behind the empty ones";
  EXPECT_LE(worst, kNetWorkReceivePerStep) << "bytes one pass read";
  std::string got(22, '\0');
  ASSERT_EQ(NetWorkRecv(handle, got.data(), 22), 0);
  EXPECT_EQ(got, "after the empty frames");
  Report("64 MiB of empty frames");
}

}  // namespace

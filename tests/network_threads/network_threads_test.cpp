// The engine's side runs on the test's thread; a server thread on loopback answers with blocking sockets, at its own
// pace, so the engine meets data that arrives while it is pumping.
#include <atomic>
#include <cstring>
#include <thread>

#include "tests/network/network_fixture.h"

namespace {

// Loops because recv may return fewer bytes than asked for. Returns false on a closed peer (0), on
// an error, or when the receive time-out set by ServerThread runs out.
bool ReadExactly(int fd, char* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::recv(fd, out + done, n - done, 0);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
bool WriteAll(int fd, const char* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t sent = ::send(fd, data + done, n - done, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    done += static_cast<size_t>(sent);
  }
  return true;
}

// Accepts one connection with the listening fd and runs the body on it; the thread closes both when it ends.
class ServerThread {
 public:
  // Binds port 0 on loopback and reads back the port the system assigned, before the thread
  // starts, so port() is valid at once.
  explicit ServerThread(std::function<void(int)> body) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listenFd_, 4);
    socklen_t size = sizeof a;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, body = std::move(body)] {
      const int fd = ::accept(listenFd_, nullptr, nullptr);
      if (fd >= 0) {
        timeval limit{10, 0};  // a stuck engine ends the server instead of hanging the test
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        body(fd);
        ::close(fd);
      }
      // Set whether or not a connection was accepted.
      done_ = true;
    });
  }
  // Shutting down the listening socket ends an accept that is still waiting, so the join returns
  // even if the engine never connected.
  ~ServerThread() {
    ::shutdown(listenFd_, SHUT_RDWR);
    thread_.join();
    ::close(listenFd_);
  }
  int port() const { return port_; }
  bool done() const { return done_; }

 private:
  int listenFd_ = -1;
  int port_ = 0;
  // Atomic because the server thread writes it while the test thread reads it.
  std::atomic<bool> done_{false};
  std::thread thread_;
};

using NetWorkThreadsTest = NetWorkFixture;

TEST_F(NetWorkThreadsTest, FramesEchoedByAServerThreadComeBackIntact) {
  // The server echoes every frame as it arrives.
  ServerThread server([](int fd) {
    // Echoes each frame: a 4-byte length, then that many payload bytes, both written back; the
    // loop ends when any read or write fails.
    for (;;) {
      std::uint32_t n;
      if (!ReadExactly(fd, reinterpret_cast<char*>(&n), 4)) return;
      std::string payload(n, '\0');
      if (!ReadExactly(fd, payload.data(), n) || !WriteAll(fd, reinterpret_cast<char*>(&n), 4) ||
          !WriteAll(fd, payload.data(), n))
        return;
    }
  });
  const int handle = ConnectNetWork("127.0.0.1", server.port());
  ASSERT_NE(handle, -1);
  std::string sent, echoed;
  auto drain = [&] {
    const int n = GetNetWorkDataLength(handle);
    if (n <= 0) return;
    std::string part(static_cast<size_t>(n), '\0');
    if (NetWorkRecv(handle, part.data(), n) == 0) echoed += part;
  };
  // Sizes run from 1 to 40000: i = 0 gives 1, i = 1 gives 7920.
  for (unsigned i = 0; i < 200; ++i) {
    const std::string message = Pattern(1 + (i * 7919u) % 40000u, i);
    ASSERT_EQ(NetWorkSend(handle, message.data(), static_cast<int>(message.size())), 0);
    sent += message;
    // Pumping and draining on every send makes echoes arrive while later messages are still being
    // queued.
    ProcessNetWorkMessages(1);
    drain();
  }
  ASSERT_TRUE(PumpUntil([&] {
    SendSocket(handle);
    drain();
    return echoed.size() >= sent.size();
  }));
  // Length words are stripped on both sides, so the joined echoes equal the joined messages.
  EXPECT_TRUE(echoed == sent);
  EXPECT_EQ(CloseNetWork(handle), 0);
}

TEST_F(NetWorkThreadsTest, AnHttpResponseWrittenInSmallPiecesIsReadWhileItArrives) {
  const std::string payload = Pattern(256 * 1024, 11);
  std::atomic<bool> requestSeen{false};
  ServerThread server([&](int fd) {
    char request[512];
    if (::recv(fd, request, sizeof request, 0) <= 0) return;
    requestSeen = true;
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(payload.size()) + "\r\n\r\n";
    if (!WriteAll(fd, head.data(), head.size())) return;
    // Writes 1000 bytes at a time and pauses 200 microseconds at each multiple of 50000 (0, 50000
    // ... 250000), six pauses in all.
    for (size_t at = 0; at < payload.size(); at += 1000) {
      if (!WriteAll(fd, payload.data() + at, std::min<size_t>(1000, payload.size() - at))) return;
      if (at % 50000 == 0) usleep(200);
    }
  });
  void* body = nullptr;
  const int index = StartHttpJob(kHttpGet, "127.0.0.1", server.port(), "/stream", nullptr, 0, kHttpToMemory,
                                 platform::kInvalidFileHandle, &body);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(PumpUntil([&] {
    UpdateHttpJobs();
    // -1 while the job runs; any other value ends it.
    return g_HttpJobs.jobs[index]->resultCode != -1;
  }));
  EXPECT_TRUE(requestSeen);
  EXPECT_EQ(g_HttpJobs.jobs[index]->resultCode, 0);
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(std::string(static_cast<char*>(body), payload.size()) == payload);
  DeleteHttpJob(index);
  // The response body belongs to the test once the job is deleted.
  MemFree(body);
}

TEST_F(NetWorkThreadsTest, AServerThreadThatResetsTheConnectionMidResponseFailsTheJob) {
  ServerThread server([](int fd) {
    char request[512];
    if (::recv(fd, request, sizeof request, 0) <= 0) return;
    // The head promises 100000 bytes, but only the 7 of "partial" follow.
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\npartial";
    WriteAll(fd, head.data(), head.size());
    linger hard{1, 0};  // close with a reset
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  });
  void* body = nullptr;
  const int index = StartHttpJob(kHttpGet, "127.0.0.1", server.port(), "/", nullptr, 0, kHttpToMemory,
                                 platform::kInvalidFileHandle, &body);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(PumpUntil([&] {
    UpdateHttpJobs();
    return g_HttpJobs.jobs[index]->resultCode != -1;
  }));
  // The early reset gives result 2 with detail 3, and no body is handed back.
  EXPECT_EQ(g_HttpJobs.jobs[index]->resultCode, 2);
  EXPECT_EQ(g_HttpJobs.jobs[index]->resultDetail, 3);
  EXPECT_EQ(body, nullptr);
  DeleteHttpJob(index);
}

}  // namespace

/*
 * Tests HTTP jobs against a raw listener on the loopback address that plays the server byte by
 * byte. StartHttpJob opens the connection and returns a slot index, or -1. The test accepts the
 * server's end, and UpdateHttpJobs steps every job, as the message pass would, sending the request
 * and reading the response. A job's resultCode stays -1 while it runs, becomes 0 on success and 2
 * on failure, and resultDetail tells the failures apart. Each test case runs Start, ReadRequest,
 * the server's reply, RunToEnd, then DeleteHttpJob and MemFree before the next case reuses body_.
 */
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/base/clock.h"
#include "platform/files/path.h"
#include "tests/network/network_fixture.h"

namespace {

// Holds the listener, the server's end of the current job's connection, and the pointer through
// which a memory job hands out its body block.
class HttpTest : public NetWorkFixture {
 protected:
  // Frees the block a test left behind when it stopped at a failed assertion before its own
  // MemFree.
  void TearDown() override {
    MemFree(body_);
    body_ = nullptr;
    NetWorkFixture::TearDown();
  }

  // Starts a job against the test's server and takes the server's end of the connection.
  int Start(int kind, const std::string& path, const std::string& postBody = {}) {
    // The arguments are the kind, host, port, path, post body and its length, the destination, a
    // file handle (unused for memory) and where to store the block's address.
    const int index =
        StartHttpJob(kind, "127.0.0.1", server_.port(), path.c_str(), postBody.data(),
                     static_cast<int>(postBody.size()), kHttpToMemory, platform::kInvalidFileHandle, &body_);
    // Accepts only when the job started, since a refused job opens no connection for Accept to
    // take.
    if (index >= 0) conn_ = server_.Accept();
    return index;
  }

  // Steps the jobs (as the message pass does) until the server has the whole request: `length` bytes.
  std::string ReadRequest(size_t length) {
    // Bytes are appended across steps because the request can arrive in pieces; a length of 1 only
    // waits until the request has begun.
    std::string got;
    PumpUntil([&] {
      UpdateHttpJobs();
      got += conn_.ReadAvailable();
      return got.size() >= length;
    });
    return got;
  }

  // Steps until the job has finished.
  bool RunToEnd(int index) {
    // Relies on resultCode leaving -1 only when the job has ended, either way.
    return PumpUntil([&] {
      UpdateHttpJobs();
      return g_HttpJobs.jobs[index]->resultCode != -1;
    });
  }

  const HttpJob& Job(int index) { return *g_HttpJobs.jobs[index]; }
  std::string Body(int index) {
    // Copies `received` bytes rather than a size of the block, so a body with no length gives just
    // what arrived; a failed job has set body_ to null, which gives "".
    return body_ == nullptr ? std::string() : std::string(static_cast<char*>(body_), Job(index).received);
  }
  std::string Host() { return "127.0.0.1:" + std::to_string(server_.port()); }

  RawListener server_;
  Peer conn_;
  void* body_ = nullptr;
};

// Pins each kind's text byte for byte: GET ends its lines with CR LF and asks for the connection
// to close, POST uses bare LF and sends its body after Content-Length, and HEAD sends only its
// request line.
TEST_F(HttpTest, RequestsGoOutWithTheirExactTexts) {
  struct Case {
    int kind;
    const char* path;
    std::string postBody;
    std::string expected;
  } cases[] = {
      {kHttpGet, "/index.html", "", "GET /index.html HTTP/1.0\r\nHost: " + Host() + "\r\nConnection: close\r\n\r\n"},
      {kHttpPost, "/submit", "a=1&b=2", "POST /submit HTTP/1.0\nHost: " + Host() + "\nContent-Length: 7\n\na=1&b=2"},
      {kHttpHead, "/head", "", "HEAD /head HTTP/1.0\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const int index = Start(c.kind, c.path, c.postBody);
    ASSERT_GE(index, 0);
    // Reads at least the expected size, so a longer request also fails the comparison.
    EXPECT_EQ(ReadRequest(c.expected.size()), c.expected);
    ASSERT_TRUE(conn_.SendAll("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    ASSERT_TRUE(RunToEnd(index));
    EXPECT_EQ(Job(index).resultCode, 0);
    EXPECT_EQ(Job(index).resultDetail, -1);
    // HEAD finishes after the headers and reads no body.
    EXPECT_EQ(Body(index), c.kind == kHttpHead ? "" : "ok");
    EXPECT_EQ(Job(index).handle, -1) << "the connection is closed when the job finishes";
    DeleteHttpJob(index);
    MemFree(body_);
    body_ = nullptr;
  }
  // Each case deleted its job, so no slot may remain in use.
  EXPECT_EQ(GetHttpJobCount(), 0);
}

// resultDetail is -1 on success, 1 for a 404, 0 for other failing statuses or unreadable status
// lines, 2 for a length too big, and 3 when the connection ends early; for example, 100 announced
// bytes with 10 sent and then a close give 2 and 3.
TEST_F(HttpTest, ResponsesAreParsedIntoResults) {
  struct Case {
    const char* what;
    std::string response;
    bool closeAfter;
    int code, detail;
    std::string body;
  } cases[] = {
      {"200 with length", "HTTP/1.0 200 OK\r\nServer: t\r\nContent-Length: 5\r\n\r\nhello", false, 0, -1, "hello"},
      {"empty body of length 0, then closed", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", true, 0, -1, ""},
      {"200 without length reads until closed", "HTTP/1.0 200 OK\r\n\r\nuntil the end", true, 0, -1, "until the end"},
      {"chunked body is kept as it came", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
       true, 0, -1, "3\r\nabc\r\n0\r\n\r\n"},
      {"404", "HTTP/1.0 404 Not Found\r\n\r\n", false, 2, 1, ""},
      {"500", "HTTP/1.0 500 Internal Server Error\r\n\r\n", false, 2, 0, ""},
      {"garbage status line", "garbage\n", false, 2, 0, ""},
      {"garbage without a line end", std::string(600, 'x'), false, 2, 0, ""},
      {"huge Content-Length", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\nabc", false, 2, 2, ""},
      {"Content-Length without digits reads as 0", "HTTP/1.0 200 OK\r\nContent-Length: x\r\n\r\nabc", false, 0, -1, ""},
      {"closed mid-body", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly ten..", true, 2, 3, ""},
      {"closed mid-status-line", "HTTP/1.0 2", true, 2, 3, ""},
      {"closed mid-headers", "HTTP/1.0 200 OK\r\nContent-Len", true, 2, 3, ""},
      {"closed without a response", "", true, 2, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int index = Start(kHttpGet, "/x");
    ASSERT_GE(index, 0);
    ReadRequest(1);
    ASSERT_TRUE(conn_.SendAll(c.response));
    // Closing marks the end of a body with no usable length, such as the plain and chunked cases,
    // and cuts the truncated responses short.
    if (c.closeAfter) conn_.Close();
    ASSERT_TRUE(RunToEnd(index));
    EXPECT_EQ(Job(index).resultCode, c.code);
    EXPECT_EQ(Job(index).resultDetail, c.detail);
    // Failed cases check only that the block is gone, since their body is undefined.
    if (c.code == 2) {
      EXPECT_EQ(body_, nullptr) << "a failed job frees the memory block";
    } else {
      EXPECT_EQ(Body(index), c.body);
    }
    DeleteHttpJob(index);
    MemFree(body_);
    body_ = nullptr;
    // Closed so the next case's Accept takes a fresh connection.
    conn_.Close();
  }
  // The 404 case also writes its status number to the log.
  EXPECT_NE(Unstamped().find("接続に失敗しました (戻り値:404)"), std::string::npos);
}

TEST_F(HttpTest, ALargeBodyArrivesIntactInPieces) {
  for (const bool withLength : {true, false}) {
    SCOPED_TRACE(withLength);
    // 700 × 1024 + 3 = 716803 bytes, odd-sized so the last piece is partial, in both framings:
    // with a length and ended by the close.
    const std::string payload = Pattern(700 * 1024 + 3, withLength ? 8 : 9);
    const int index = Start(kHttpGet, "/big");
    ASSERT_GE(index, 0);
    ReadRequest(1);
    std::string response = "HTTP/1.0 200 OK\r\n";
    if (withLength) response += "Content-Length: " + std::to_string(payload.size()) + "\r\n";
    response += "\r\n" + payload;
    // The callback steps the jobs while the response is being sent, so the job can drain the
    // socket as the server fills it.
    ASSERT_TRUE(conn_.SendAll(response, [] { UpdateHttpJobs(); }));
    conn_.Close();
    ASSERT_TRUE(RunToEnd(index));
    EXPECT_EQ(Job(index).resultCode, 0);
    EXPECT_EQ(Job(index).received, static_cast<int>(payload.size()));
    EXPECT_TRUE(Body(index) == payload);
    DeleteHttpJob(index);
    MemFree(body_);
    body_ = nullptr;
  }
}

TEST_F(HttpTest, TheBodyCanGoToAFile) {
  const std::string path = dir_ + "/download.bin";
  const platform::FileHandle file = platform::CreateNewFile(platform::ToEnginePath(path).c_str());
  ASSERT_NE(file, platform::kInvalidFileHandle);
  const std::string payload = Pattern(10000, 10);
  // "localhost" makes this job resolve a name instead of taking a literal address.
  const int index = StartHttpJob(kHttpGet, "localhost", server_.port(), "/f", nullptr, 0, kHttpToFile, file, nullptr);
  ASSERT_GE(index, 0);
  conn_ = server_.Accept();
  ReadRequest(1);
  ASSERT_TRUE(conn_.SendAll("HTTP/1.0 200 OK\r\nContent-Length: 10000\r\n\r\n" + payload));
  ASSERT_TRUE(RunToEnd(index));
  EXPECT_EQ(Job(index).resultCode, 0);
  EXPECT_EQ(Job(index).file, platform::kInvalidFileHandle) << "the job closes the file";
  // Read only after the job ended, when it has closed the file and every byte is written.
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(written == payload);
}

TEST_F(HttpTest, JobsThatCannotStartAreRefused) {
  int closedPort = 0;
  {
    // The listener ends with this scope, leaving a port that nothing listens on.
    RawListener gone;
    closedPort = gone.port();
  }
  const std::string longPath(2000, 'p');
  struct Case {
    const char* what;
    int kind;
    const char* host;
    int port;
    const char* path;
    int destination;
    void** memory;
  } cases[] = {
      {"name that does not resolve", kHttpGet, "bad host name", 80, "/", kHttpToMemory, &body_},
      {"nothing listening", kHttpGet, "127.0.0.1", closedPort, "/", kHttpToMemory, &body_},
      {"bad kind", 3, "127.0.0.1", server_.port(), "/", kHttpToMemory, &body_},
      {"no host", kHttpGet, nullptr, server_.port(), "/", kHttpToMemory, &body_},
      {"path too long", kHttpGet, "127.0.0.1", server_.port(), longPath.c_str(), kHttpToMemory, &body_},
      {"no memory pointer", kHttpGet, "127.0.0.1", server_.port(), "/", kHttpToMemory, nullptr},
      {"no file", kHttpGet, "127.0.0.1", server_.port(), "/", kHttpToFile, nullptr},
  };
  // Each case fails at the start: no slot is returned and nothing is queued.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(
        StartHttpJob(c.kind, c.host, c.port, c.path, nullptr, 0, c.destination, platform::kInvalidFileHandle, c.memory),
        -1);
  }
  // A refused start leaves neither a job slot nor a network handle behind.
  EXPECT_EQ(GetHttpJobCount(), 0);
  EXPECT_EQ(g_NetWork.handleCount, 0);
  // Indexes below 0 or at kHttpJobSlots are out of range, and deleting an empty slot also returns
  // -1.
  EXPECT_EQ(HttpJobStep(-1), -1);
  EXPECT_EQ(HttpJobStep(kHttpJobSlots), -1);
  EXPECT_EQ(DeleteHttpJob(0), -1);
}

TEST_F(HttpTest, DeletingAllJobsClosesTheirConnections) {
  std::vector<Peer> conns;
  void* blocks[3] = {};
  // Each job gets its own block pointer, since they run at the same time.
  for (void*& block : blocks) {
    ASSERT_GE(StartHttpJob(kHttpGet, "127.0.0.1", server_.port(), "/", nullptr, 0, kHttpToMemory,
                           platform::kInvalidFileHandle, &block),
              0);
    conns.push_back(server_.Accept());
  }
  EXPECT_EQ(GetHttpJobCount(), 3);
  EXPECT_EQ(g_NetWork.handleCount, 3);
  DeleteAllHttpJobs();
  EXPECT_EQ(GetHttpJobCount(), 0);
  EXPECT_EQ(g_NetWork.handleCount, 0);
  for (Peer& conn : conns) {
    bool closed = false;
    // The server's end sees the close only after the peer's FIN arrives, so reads are retried up
    // to 1000 times.
    for (int i = 0; i < 1000 && !closed; ++i) conn.ReadAvailable(&closed);
    EXPECT_TRUE(closed);
  }
}

TEST_F(HttpTest, AJobAgainstASilentServerTimesOut) {
  // The virtual clock lets the idle time pass at once.
  const platform::ClockMode mode = platform::GetClockMode();
  // Under the virtual clock SleepMilliseconds advances time for the job without waiting.
  platform::SetClockMode(platform::ClockMode::Virtual);
  for (const bool partly : {false, true}) {
    SCOPED_TRACE(partly);
    const int index = Start(kHttpGet, "/silent");
    ASSERT_GE(index, 0);
    ReadRequest(1);
    if (partly) {
      ASSERT_TRUE(conn_.SendAll("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc"));
    }
    // Arriving bytes keep it going (the job has taken them before the clock moves on); then nothing comes for longer
    // than the idle timeout.
    if (partly) {
      // The job must have taken the 3 of 10 bytes before time jumps, so that its progress resets
      // the idle count.
      ASSERT_TRUE(PumpUntil([&] {
        UpdateHttpJobs();
        return Job(index).received == 3;
      }));
    }
    ASSERT_EQ(Job(index).resultCode, -1);
    // At one second short of the idle timeout the job still runs, which shows the count started at
    // the last progress and not at the request.
    platform::SleepMilliseconds(kHttpIdleTimeoutMs - 1000);
    UpdateHttpJobs();
    EXPECT_EQ(Job(index).resultCode, -1) << "the timeout runs from the last progress";
    platform::SleepMilliseconds(1000);
    UpdateHttpJobs();
    // An idle timeout fails like an early close, with detail 3, and frees the block.
    EXPECT_EQ(Job(index).resultCode, 2);
    EXPECT_EQ(Job(index).resultDetail, 3);
    EXPECT_EQ(body_, nullptr);
    DeleteHttpJob(index);
    conn_.Close();
  }
  platform::SetClockMode(mode);
}

TEST_F(HttpTest, AServerThatTricklesIsStoppedAtTheJobsDeadline) {
  const platform::ClockMode mode = platform::GetClockMode();
  platform::SetClockMode(platform::ClockMode::Virtual);
  const int index = Start(kHttpGet, "/trickle");
  ASSERT_GE(index, 0);
  ReadRequest(1);
  ASSERT_TRUE(conn_.SendAll("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n"));
  // A byte every 20 s keeps clear of the idle timeout, until the job's own deadline. The step after each 20 s reads
  // the clock after the test's own reading: from the reading that stands at the deadline on, that step must end the
  // job. (The pumps' reads move the clock by microseconds, as many as the machine's pace makes; the reading before the
  // step is compared with the deadline, never a reading taken after the pump.)
  const std::uint32_t start = Job(index).started;
  int bytes = 0;
  // The bound of twice the deadline ends the loop even if the job never stops.
  while (Job(index).resultCode == -1 && platform::MillisecondClock() - start < 2 * kHttpJobDeadlineMs) {
    ASSERT_TRUE(conn_.SendAll("x"));
    ++bytes;
    ASSERT_TRUE(PumpUntil([&] {
      UpdateHttpJobs();
      return Job(index).received == bytes || Job(index).resultCode != -1;
    }));
    // The job may already have ended during the pump, before the next 20 s wait.
    if (Job(index).resultCode != -1) break;
    platform::SleepMilliseconds(20000);
    // Read before the step, so the step's own clock reading is at least this value.
    const std::uint32_t stepped = platform::MillisecondClock();
    UpdateHttpJobs();
    if (stepped - start >= kHttpJobDeadlineMs) {
      EXPECT_NE(Job(index).resultCode, -1) << "still running past its deadline";
      break;
    }
  }
  EXPECT_EQ(Job(index).resultCode, 2);
  EXPECT_EQ(Job(index).resultDetail, 3);
  EXPECT_GE(platform::MillisecondClock() - start, kHttpJobDeadlineMs);
  // More than 10 bytes means ten 20 s waits, 200 s, passed without reaching the deadline.
  EXPECT_GT(bytes, 10);
  DeleteHttpJob(index);
  conn_.Close();
  platform::SetClockMode(mode);
}

TEST_F(HttpTest, AServerThatNeverPausesCannotHoldAStep) {
  // 6 MiB of body without a length, the server's buffers kept full: each step takes at most its share, and the body
  // still arrives whole, into memory and into a file.
  const std::string payload = Pattern(6 << 20, 11);
  const std::string path = dir_ + "/stream.bin";
  for (const int destination : {kHttpToMemory, kHttpToFile}) {
    SCOPED_TRACE(destination);
    platform::FileHandle file = platform::kInvalidFileHandle;
    if (destination == kHttpToFile) {
      file = platform::CreateNewFile(platform::ToEnginePath(path).c_str());
      ASSERT_NE(file, platform::kInvalidFileHandle);
    }
    const int index =
        StartHttpJob(kHttpGet, "127.0.0.1", server_.port(), "/stream", nullptr, 0, destination, file, &body_);
    ASSERT_GE(index, 0);
    conn_ = server_.Accept();
    ReadRequest(1);
    const int sendBuffer = 4 << 20;
    // A large send buffer keeps more than one step's share waiting when each step runs.
    setsockopt(conn_.fd(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    ASSERT_TRUE(conn_.SendAll("HTTP/1.0 200 OK\r\n\r\n"));
    std::size_t sent = 0;
    int longestStep = 0;
    for (int round = 0; round < 100000 && Job(index).resultCode == -1; ++round) {
      // Refills until the socket takes no more; the loop breaks when send returns 0 or less.
      while (sent < payload.size()) {
        const ssize_t n = ::send(conn_.fd(), payload.data() + sent, std::min<std::size_t>(payload.size() - sent, 65536),
                                 MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      if (sent == payload.size()) conn_.Close();  // the end of a body without a length
      const int before = Job(index).received;
      UpdateHttpJobs();
      // Records the most any single step took, which must reach but never exceed
      // kHttpBodyBytesPerStep.
      longestStep = std::max(longestStep, Job(index).received - before);
    }
    EXPECT_EQ(longestStep, kHttpBodyBytesPerStep) << "more than a step's share was waiting, and a step took its share";
    EXPECT_EQ(Job(index).resultCode, 0);
    ASSERT_EQ(Job(index).received, static_cast<int>(payload.size()));
    if (destination == kHttpToMemory) {
      EXPECT_TRUE(Body(index) == payload);
    } else {
      std::ifstream in(path, std::ios::binary);
      EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) == payload);
    }
    DeleteHttpJob(index);
    MemFree(body_);
    body_ = nullptr;
  }
}

// An announced length is one block of that size, made when the header arrives and handed out as it is: the body
// fills it without moving it.
TEST_F(HttpTest, AnAnnouncedBodyGoesIntoOneBlockOfItsLength) {
  // 300 × 1024 + 5 = 307205 bytes, with the length sent before the body.
  const std::string payload = Pattern(300 * 1024 + 5, 6);
  const int index = Start(kHttpGet, "/announced");
  ASSERT_GE(index, 0);
  ReadRequest(1);
  // The allocation total is taken before the header, so the growth counts the block made for it.
  const std::int64_t before = g_MemAlloc.totalBytes;
  ASSERT_TRUE(conn_.SendAll("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(payload.size()) + "\r\n\r\n"));
  ASSERT_TRUE(PumpUntil([&] {
    UpdateHttpJobs();
    // Step 3 comes once the header is read; the block must exist then, before any body byte is
    // sent.
    return Job(index).step == 3;
  }));
  void* const block = body_;
  ASSERT_NE(block, nullptr);
  // At least the full length was reserved at once, not grown piece by piece.
  EXPECT_GE(g_MemAlloc.totalBytes - before, static_cast<std::int64_t>(payload.size()));
  ASSERT_TRUE(conn_.SendAll(payload, [] { UpdateHttpJobs(); }));
  ASSERT_TRUE(RunToEnd(index));
  EXPECT_EQ(Job(index).resultCode, 0);
  EXPECT_EQ(body_, block) << "the body went into the block made for it";
  EXPECT_TRUE(Body(index) == payload);
}

// A length above the cap is refused before anything is reserved: the job fails as out of memory.
TEST_F(HttpTest, AnAnnouncedLengthAboveTheCapReservesNothing) {
  const int index = Start(kHttpGet, "/too-big");
  ASSERT_GE(index, 0);
  ReadRequest(1);
  const std::int64_t before = g_MemAlloc.totalBytes;
  ASSERT_TRUE(
      conn_.SendAll("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kMaxHttpMemoryBody + 1) + "\r\n\r\nab"));
  ASSERT_TRUE(RunToEnd(index));
  EXPECT_EQ(Job(index).resultCode, 2);
  EXPECT_EQ(Job(index).resultDetail, 2);
  EXPECT_EQ(body_, nullptr);
  // Growth under 64 KiB shows no block near the announced size was reserved.
  EXPECT_LT(g_MemAlloc.totalBytes - before, 64 * 1024);
}

// Skips non-digits after the first space up to a sign or digit, clamps to the int range, gives -1
// without a space and 0 when no digits follow.
TEST(HttpParse, NumberAfterTheFirstSpace) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"HTTP/1.0 200 OK", 200},
      {"Content-Length: 1234", 1234},
      {"Content-Length:  x 77", 77},
      {"Content-Length: -5", -5},
      {"Content-Length: 99999999999", 2147483647},
      {"Content-Length: -99999999999", -2147483647 - 1},
      {"NoSpace", -1},
      {"Trailing ", 0},  // no digits after the space read as 0
      {"Content-Length: x", 0},
      {"Dash -", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNumberAfterSpace(c.text), c.expected) << c.text;
}

}  // namespace

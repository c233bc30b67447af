// What a peer can make the network layer spend: receive memory follows the bytes that arrived, not the lengths
// announced, and the blocks read through are reused up to the layer's limit; the send queue has a cap; a burst of
// connections is taken in one pass; closing waits for nobody and still delivers what was queued.
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/base/clock.h"
#include "tests/network/network_fixture.h"
#include "tests/network/socket_read_count.h"
#include "tests/network/system_wait_count.h"
#include "tests/support/test_skips.h"

namespace {

using NetWorkLimits = NetWorkFixture;

// Length words count against a receive step's budget: a run of empty frames longer than the budget makes the step
// read exactly its budget of them, and a frame behind a shorter run gets only what its words left of the budget.
// The engine's end of the connection holds everything before the step, so the bytes one step reads (as the kernel
// counts them) are set by the budget alone.
TEST_F(NetWorkLimits, LengthWordsCountAgainstAReceiveStepsBudget) {
  struct Case {
    const char* what;
    int words;    // bytes of empty frames (length words of 0)
    int payload;  // bytes of the frame behind them
    int stored;   // payload bytes the first step takes
  };
  constexpr int kStep = kNetWorkReceivePerStep;
  const Case cases[] = {
      {"empty frames beyond the budget", 2 * kStep, 22, 0},
      {"a payload behind empty frames", 3 * kStep / 4, kStep / 2, kStep / 4 - 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Peer peer;
    const int handle = AcceptPeer(&peer);
    const int engineEnd = OtherEndOf(peer.fd());
    ASSERT_GE(engineEnd, 0);
    const std::string payload = Pattern(static_cast<size_t>(c.payload), 3);
    const std::string data = std::string(static_cast<size_t>(c.words), '\0') + Peer::Frame(payload);
    const int room = 4 << 20;
    if (setsockopt(engineEnd, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0) {
      ASSERT_EQ(setsockopt(engineEnd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room), 0);
    }
    // The kernel caps SO_RCVBUF at net.core.rmem_max without an error (older kernels default to about 208 KB) and
    // reports twice what it allows; SO_RCVBUFFORCE passes the cap where the process may (root, CAP_NET_ADMIN). A
    // buffer that cannot hold all of it at once cannot show one step's budget.
    int given = 0;
    socklen_t givenSize = sizeof given;
    ASSERT_EQ(getsockopt(engineEnd, SOL_SOCKET, SO_RCVBUF, &given, &givenSize), 0);
    if (given < 2 * static_cast<int>(data.size())) {
      SKIP_INTENDED() << "receive buffers are capped at " << given / 2 << " bytes (net.core.rmem_max); " << data.size()
                      << " must wait at once";
    }
    ASSERT_TRUE(peer.SendAll(data));
    int queued = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (ioctl(engineEnd, FIONREAD, &queued) == 0 && queued < static_cast<int>(data.size()) &&
           std::chrono::steady_clock::now() < deadline) {
      usleep(100);
    }
    ASSERT_EQ(queued, static_cast<int>(data.size())) << "all of it waits at the engine's end";

    const std::int64_t before = SocketBytesRead(engineEnd);
    ASSERT_GE(before, 0);
    EXPECT_EQ(RecvSocket(handle), 0);
    EXPECT_EQ(SocketBytesRead(engineEnd) - before, kStep) << "bytes one step read";
    EXPECT_EQ(RecordOf(handle)->recvQueue.stored, c.stored);

    // Later steps take the rest: the payload comes out whole.
    ASSERT_TRUE(PumpUntil([&] { return GetNetWorkDataLength(handle) == c.payload; }));
    std::string got(payload.size(), '\0');
    ASSERT_EQ(NetWorkRecv(handle, got.data(), c.payload), 0);
    EXPECT_EQ(got, payload);
    EXPECT_EQ(CloseNetWork(handle), 0);
  }
}

TEST_F(NetWorkLimits, AnnouncedFrameLengthsReserveNothingUntilTheirBytesArrive) {
  // 40 peers each announce a frame of the largest length accepted and send 10 bytes of it.
  std::vector<Peer> peers(40);
  std::vector<int> handles;
  for (Peer& peer : peers) handles.push_back(AcceptPeer(&peer));
  const std::int64_t before = g_MemAlloc.totalBytes;
  const std::string start = Pattern(10, 1);
  for (Peer& peer : peers) {
    const std::uint32_t n = kMaxNetWorkFrameLength;
    ASSERT_TRUE(peer.SendAll(std::string(reinterpret_cast<const char*>(&n), 4) + start));
  }
  ASSERT_TRUE(PumpUntil([&] {
    for (const int h : handles) {
      GetNetWorkDataLength(h);
      if (RecordOf(h)->recvPending != kMaxNetWorkFrameLength - 10) return false;
    }
    return true;
  }));
  EXPECT_LT(g_MemAlloc.totalBytes - before, 40 * (kNetWorkReceiveChunk + 2000)) << "memory follows what arrived";

  // One peer sends 3 MiB more of its frame: the receive queue grows with it, by at most one block beyond it.
  const std::string more = Pattern(3 << 20, 2);
  const int h = handles[0];
  ASSERT_TRUE(peers[0].SendAll(more, [&] { GetNetWorkDataLength(h); }));
  ASSERT_TRUE(PumpUntil([&] {
    GetNetWorkDataLength(h);
    return RecordOf(h)->recvPending == kMaxNetWorkFrameLength - 10 - static_cast<int>(more.size());
  }));
  EXPECT_LE(RecordOf(h)->recvQueue.chunkCount * kNetWorkReceiveChunk,
            10 + static_cast<int>(more.size()) + kNetWorkReceiveChunk);
  std::string got(10 + more.size(), '\0');
  ASSERT_EQ(NetWorkRecv(h, got.data(), static_cast<int>(got.size())), 0);
  EXPECT_TRUE(got == start + more) << "nothing lost on the way";
}

TEST_F(NetWorkLimits, BlocksReadThroughAreReusedAndTheLayerKeepsNoMoreThanItsSpareLimit) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  // One frame of `blocks` whole blocks arrives and is read.
  const auto receiveAndRead = [&](int blocks, unsigned seed) {
    const std::string payload = Pattern(static_cast<std::size_t>(blocks) * kNetWorkReceiveChunk, seed);
    ASSERT_TRUE(peer.SendAll(Peer::Frame(payload), [&] { GetNetWorkDataLength(handle); }));
    ASSERT_TRUE(PumpUntil([&] { return GetNetWorkDataLength(handle) == static_cast<int>(payload.size()); }));
    std::string got(payload.size(), '\0');
    ASSERT_EQ(NetWorkRecv(handle, got.data(), static_cast<int>(got.size())), 0);
    EXPECT_TRUE(got == payload);
    EXPECT_EQ(RecordOf(handle)->recvQueue.chunkCount, 0);
  };
  ASSERT_NO_FATAL_FAILURE(receiveAndRead(8, 1));
  EXPECT_EQ(g_NetWork.spareChunkCount, 8) << "the blocks read through are kept";
  const int blocks = g_MemAlloc.blockCount;
  ASSERT_NO_FATAL_FAILURE(receiveAndRead(8, 2));
  EXPECT_EQ(g_MemAlloc.blockCount, blocks) << "the next frame went into the kept blocks";
  // More blocks than the layer keeps: the rest go back to the allocator (and the layer's end frees the kept ones,
  // which the fixture's leak check sees).
  ASSERT_NO_FATAL_FAILURE(receiveAndRead(kNetWorkSpareChunks + 16, 3));
  EXPECT_EQ(g_NetWork.spareChunkCount, kNetWorkSpareChunks);
  EXPECT_EQ(g_MemAlloc.blockCount, blocks - 8 + kNetWorkSpareChunks);
}

TEST_F(NetWorkLimits, AFrameArrivingSlowlyIsKeptWhole) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  const std::string payload = Pattern(5 * kNetWorkReceiveChunk + 123, 3);
  const std::string frame = Peer::Frame(payload);
  for (std::size_t at = 0; at < frame.size(); at += 7777) {
    ASSERT_TRUE(peer.SendAll(frame.substr(at, 7777)));
    ASSERT_TRUE(PumpUntil([&] {
      GetNetWorkDataLength(handle);
      return RecordOf(handle)->recvQueue.stored + 4 >= static_cast<int>(std::min(frame.size(), at + 7777)) ||
             GetNetWorkDataLength(handle) == static_cast<int>(payload.size());
    }));
  }
  ASSERT_EQ(GetNetWorkDataLength(handle), static_cast<int>(payload.size()));
  std::string got(payload.size(), '\0');
  ASSERT_EQ(NetWorkRecv(handle, got.data(), static_cast<int>(got.size())), 0);
  EXPECT_TRUE(got == payload);
}

TEST_F(NetWorkLimits, TheSendQueueOfAPeerThatNeverReadsIsCapped) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  const std::string chunk = Pattern(1 << 20, 4);
  std::string sent;
  int refused = 0;
  for (int i = 0; i < 64 && refused == 0; ++i) {
    if (NetWorkSend(handle, chunk.data(), static_cast<int>(chunk.size())) == 0) {
      sent += chunk;
    } else {
      ++refused;
    }
  }
  ASSERT_EQ(refused, 1) << "a send beyond the cap fails";
  EXPECT_LE(RecordOf(handle)->sendRing.stored, kMaxNetWorkSendQueue);
  EXPECT_LE(RecordOf(handle)->sendRing.capacity, kMaxNetWorkSendQueue + 1000);
  EXPECT_NE(Unstamped().find("送信データ 1048576 byte の追加に失敗しました in NewWorkSend"), std::string::npos);
  // Once the peer reads, everything accepted arrives, in frames, with nothing lost.
  std::string got;
  ASSERT_TRUE(PumpUntil([&] {
    SendSocket(handle);
    got += peer.ReadAvailable();
    std::size_t payload = 0;
    for (std::size_t at = 0; at + 4 <= got.size();) {
      std::uint32_t n;
      std::memcpy(&n, got.data() + at, 4);
      if (at + 4 + n > got.size()) break;
      payload += n;
      at += 4 + n;
    }
    return payload == sent.size();
  }));
  std::string payload;
  for (std::size_t at = 0; at < got.size();) {
    std::uint32_t n;
    std::memcpy(&n, got.data() + at, 4);
    payload += got.substr(at + 4, n);
    at += 4 + n;
  }
  EXPECT_TRUE(payload == sent);
  EXPECT_EQ(NetWorkSend(handle, "x", 1), 0) << "an emptied queue takes sends again";
}

TEST_F(NetWorkLimits, EveryWaitingConnectionIsAcceptedInOnePass) {
  port_ = StartListenNetWork(0);
  ASSERT_GT(port_, 0);
  std::vector<Peer> peers;
  for (int i = 0; i < 60; ++i) peers.push_back(Peer::Connect(port_));
  for (const Peer& p : peers) ASSERT_GE(p.fd(), 0);
  ProcessNetWorkMessages(1);
  EXPECT_EQ(g_NetWork.handleCount, 60);
  EXPECT_EQ(AcceptNetWork(), -1) << "nothing is left waiting";
}

TEST_F(NetWorkLimits, APassPollsTheSocketsOnceHoweverManyHandlesItServes) {
  std::vector<Peer> peers(50);
  std::vector<int> handles;
  for (Peer& peer : peers) handles.push_back(AcceptPeer(&peer));
  peers[7].SendFrame("data for one of them");
  const int before = platform::SocketPollCount();
  ProcessNetWorkMessages(1);
  int stored = 0;
  for (const int h : handles) {
    stored += GetNetWorkDataLength(h);
    GetNetWorkAcceptState(h);
    char byte;
    NetWorkRecvToPeek(h, &byte, 1);
  }
  EXPECT_EQ(platform::SocketPollCount() - before, 1);
  EXPECT_EQ(stored, 20) << "the handle calls still take what has arrived";
}

TEST_F(NetWorkLimits, ClosingWaitsForNoPeerAndStillDeliversWhatWasQueued) {
  // Half-open handles in the middle of an incoming frame: closing them all is immediate.
  std::vector<Peer> silent(30);
  for (Peer& peer : silent) {
    const int handle = AcceptPeer(&peer);
    peer.SendAll(Peer::Frame(std::string(100, 'x')).substr(0, 50));
    ASSERT_TRUE(PumpUntil([&] {
      GetNetWorkDataLength(handle);
      return RecordOf(handle)->recvPending > 0;
    }));
  }
  // A handle with more queued than the socket takes, towards a peer that reads only after the close.
  Peer reader;
  const int handle = AcceptPeer(&reader);
  const std::string big = Pattern(8 << 20, 5);
  ASSERT_EQ(NetWorkSend(handle, big.data(), static_cast<int>(big.size())), 0);
  ASSERT_GT(RecordOf(handle)->sendRing.stored, 0) << "the socket took everything: the test shows nothing";

  // The layer runs on the headless back-end's virtual clock, which only the platform's sleeps and timed waits move
  // (and each read by a microsecond): below a millisecond, the shortest such wait the layer makes, the call waited
  // for nothing through the platform. A wait made straight through the system does not move that clock; the close
  // and the end poll no socket at all, and the system's sleeping and polling calls are counted on this thread
  // (tests/network/system_wait_count.h names them).
  ASSERT_TRUE(platform::IsVirtualClock());
  constexpr std::uint64_t kNoWaitNs = 1'000'000;
  const auto waitsNothing = [kNoWaitNs](const char* what, const std::function<void()>& call) {
    const std::uint64_t start = platform::NowNanoseconds();
    const int polls = platform::SocketPollCount(), systemWaits = SystemTimedWaitCount();
    call();
    EXPECT_LT(platform::NowNanoseconds() - start, kNoWaitNs) << what << " waited on the clock";
    EXPECT_EQ(platform::SocketPollCount() - polls, 0) << what << " polled the sockets";
    EXPECT_EQ(SystemTimedWaitCount() - systemWaits, 0) << what << " waited through the system";
  };
  waitsNothing("closing", [&] { EXPECT_EQ(CloseNetWork(handle), 0); });
  EXPECT_EQ(GetNetWorkAcceptState(handle), -1) << "the handle is gone at once";
  std::string got;
  bool closed = false;
  ASSERT_TRUE(PumpUntil([&] {
    got += reader.ReadAvailable(&closed);
    return closed;
  }));
  EXPECT_TRUE(got == Peer::Frame(big)) << "what was queued arrives whole before the end";

  waitsNothing("the end (with the half-open handles)", [] { EndNetWork(); });
}

}  // namespace

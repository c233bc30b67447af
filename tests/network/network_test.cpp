/*
 * Unit-tests the ring buffer, then drives the engine's network handles over loopback through the
 * fixture's helpers. A peer sends frames, each a 4-byte length word followed by its payload. The
 * tests pump the layer until a condition holds, then check that payloads reach the handle's
 * receive queue without their length words, and that NetWorkSend puts a length word in front of
 * what it queues. Many tests reach into records and `g_NetWork` to set states directly: errors,
 * full tables, wrapped offsets. Handles carry a type in the mask 0x78000000, a check value in bits
 * 16 to 26 and a slot in the low 16 bits.
 */
#include <climits>
#include <cstring>

#include "tests/network/network_fixture.h"

namespace {

// ---- Ring buffer ------------------------------------------------------------------------------------------------

struct RingFixture : ::testing::Test {
  // Runs after each test, including those that allocated `ring.data` by hand, so that memory is
  // released too.
  void TearDown() override { RingBufferRelease(&ring); }
  // Sizes the string from `stored` before the take; peek flag 0 removes the bytes, so the ring is
  // empty afterwards.
  std::string TakeAll() {
    std::string out(static_cast<size_t>(ring.stored), '\0');
    EXPECT_EQ(RingBufferTake(&ring, out.data(), ring.stored, 0), 0);
    return out;
  }
  // Zero-initialised: no data and capacity 0, so the first append must allocate.
  RingBuffer ring{};
};

TEST_F(RingFixture, AppendingToAFullRingGrowsItAndMovesTheStoredBytesToItsStart) {
  // A full 20-byte ring whose stored bytes wrap round its end.
  ring.data = static_cast<char*>(ENGINE_ALLOC(20));
  ring.capacity = 20;
  std::memcpy(ring.data, "KLMNOPQRSTABCDEFGHIJ", 20);
  ring.readOffset = 10;
  ring.writeOffset = 10;
  ring.stored = 20;
  // 30 bytes are needed in 20, so the ring grows to 30 + 1000 = 1030 (the next test gives 900 +
  // 1000). The wrapped bytes are copied out from the read offset 10 ("ABCDEFGHIJ", then
  // "KLMNOPQRST") to the start, and the new bytes follow at 20.
  ASSERT_EQ(RingBufferAppend(&ring, "0123456789", 10), 0);
  EXPECT_EQ(ring.capacity, 1030);
  EXPECT_EQ(ring.readOffset, 0);
  EXPECT_EQ(ring.writeOffset, 30);
  EXPECT_EQ(std::string(ring.data, 30), "ABCDEFGHIJKLMNOPQRST0123456789");
}

TEST_F(RingFixture, AppendAndTakeWrapAcrossTheEnd) {
  const std::string first = Pattern(900, 1);
  ASSERT_EQ(RingBufferAppend(&ring, first.data(), 900), 0);
  // An empty ring grows to the 900 bytes needed plus 1000.
  ASSERT_EQ(ring.capacity, 1900);
  std::string out(850, '\0');
  // Read offset ends at 850 and 50 bytes stay stored, which puts the next append 1000 bytes from
  // the end.
  ASSERT_EQ(RingBufferTake(&ring, out.data(), 850, 0), 0);
  EXPECT_EQ(out, first.substr(0, 850));
  // 1200 more fit without growing: 1000 up to the end, 200 from the start.
  const std::string second = Pattern(1200, 2);
  ASSERT_EQ(RingBufferAppend(&ring, second.data(), 1200), 0);
  EXPECT_EQ(ring.capacity, 1900);
  EXPECT_EQ(ring.writeOffset, 200);
  std::string peeked(1250, '\0');
  // Peek flag 1 copies 50 + 1200 = 1250 bytes across the wrap without moving the read offset.
  ASSERT_EQ(RingBufferTake(&ring, peeked.data(), 1250, 1), 0);
  EXPECT_EQ(ring.stored, 1250) << "a peek leaves the bytes";
  EXPECT_EQ(peeked, first.substr(850) + second);
  // The same bytes come back from a real take, so the peek left them in place.
  EXPECT_EQ(TakeAll(), first.substr(850) + second);
  EXPECT_EQ(ring.stored, 0);
}

TEST_F(RingFixture, TakingMoreThanIsStoredOrABadLengthFails) {
  ASSERT_EQ(RingBufferAppend(&ring, "abc", 3), 0);
  char out[8];
  // A take asking for more than is stored fails as a whole rather than returning what there is; 4
  // > 3 here.
  EXPECT_EQ(RingBufferTake(&ring, out, 4, 0), -1);
  EXPECT_EQ(RingBufferTake(&ring, out, -1, 0), -1);
  // Neither failed take removed anything.
  EXPECT_EQ(ring.stored, 3);
}

// ---- Handles over loopback ----------------------------------------------------------------------------------------

using NetWorkTest = NetWorkFixture;

TEST_F(NetWorkTest, AcceptedHandleCarriesFramesBothWays) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  EXPECT_EQ(handle & 0x78000000, kNetWorkHandleType);
  const NetWorkHandleRecord* r = RecordOf(handle);
  // The peer's IPv4 address is kept one byte per element in network order: 127.0.0.1.
  EXPECT_EQ(r->peerAddress[0], 127);
  EXPECT_EQ(r->peerAddress[3], 1);
  EXPECT_GT(r->peerPort, 0);
  // State 1 is a connected, valid handle; later tests show 0 for a lost peer and -1 for a bad
  // handle.
  EXPECT_EQ(GetNetWorkAcceptState(handle), 1);

  peer.SendFrame("hello");
  peer.SendFrame(" world");
  // 5 + 6 = 11: the data length counts payload bytes only, never the two length words.
  ASSERT_TRUE(PumpUntil([&] { return GetNetWorkDataLength(handle) == 11; }));
  char buffer[32] = {};
  EXPECT_EQ(NetWorkRecv(handle, buffer, 12), -1) << "fewer bytes stored than asked for";
  EXPECT_EQ(NetWorkRecvToPeek(handle, buffer, 5), 0);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  // The peek left all 11 bytes, and the failed 12-byte receive before it removed none.
  EXPECT_EQ(GetNetWorkDataLength(handle), 11);
  EXPECT_EQ(NetWorkRecv(handle, buffer, 11), 0);
  EXPECT_EQ(std::string(buffer, 11), "hello world");
  EXPECT_EQ(GetNetWorkDataLength(handle), 0);
  EXPECT_EQ(NetWorkRecv(handle, buffer, -1), -1);

  // 0 means queued; the peer sees a 4-byte length plus 5 payload bytes, 9 in all.
  ASSERT_EQ(NetWorkSend(handle, "reply", 5), 0);
  std::string got;
  ASSERT_TRUE(PumpUntil([&] {
    got += peer.ReadAvailable();
    return got.size() >= 9;
  }));
  EXPECT_EQ(got, Peer::Frame("reply"));
}

TEST_F(NetWorkTest, AFramePayloadArrivingInTwoPartsEndsAsOneRunWithoutItsLength) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  const std::string frame = Peer::Frame("0123456789");
  ASSERT_TRUE(peer.SendAll(frame.substr(0, 7)));
  // 7 bytes are the 4-byte length and 3 payload bytes, so `recvPending` holds the 7 payload bytes
  // still owed.
  ASSERT_TRUE(PumpUntil([&] { return RecordOf(handle)->recvPending == 7; }));
  // Payload bytes become readable as they arrive, before their frame is complete.
  EXPECT_EQ(GetNetWorkDataLength(handle), 3);
  ASSERT_TRUE(peer.SendAll(frame.substr(7)));
  ASSERT_TRUE(PumpUntil([&] { return GetNetWorkDataLength(handle) == 10; }));
  std::string got(10, '\0');
  ASSERT_EQ(NetWorkRecvToPeek(handle, got.data(), 10), 0);
  EXPECT_EQ(got, "0123456789");
}

// Frames sent a byte at a time, length words and empty frames included, each byte taken before the next is sent:
// the payloads come out whole and in order.
TEST_F(NetWorkTest, FramesArrivingAByteAtATimeComeOutWhole) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  // 6 + 4 + 4 + 7 = 21 bytes on the wire carry 5 payload bytes; the empty frames add length words
  // only.
  const std::string stream = Peer::Frame("ab") + Peer::Frame("") + Peer::Frame("") + Peer::Frame("cde");
  for (const char byte : stream) {
    ASSERT_TRUE(peer.SendAll(std::string(1, byte)));
    // Three passes per byte give the layer time to take each byte, so every length word is
    // assembled one byte at a time.
    for (int pass = 0; pass < 3; ++pass) ProcessNetWorkMessages(1);
  }
  ASSERT_TRUE(PumpUntil([&] { return GetNetWorkDataLength(handle) == 5; }));
  std::string got(5, '\0');
  ASSERT_EQ(NetWorkRecv(handle, got.data(), 5), 0);
  EXPECT_EQ(got, "abcde");
}

TEST_F(NetWorkTest, DataLargerThanOneReadArrivesIntactBothWays) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  const std::string up = Pattern(3 * 1024 * 1024 + 17, 3);
  // Peer to engine: one frame far larger than a socket read, drained by the engine while it is sent.
  std::string received;
  // Reads whatever is stored at the moment, so the receive queue never has to hold the whole 3 MiB
  // frame.
  auto drain = [&] {
    const int n = GetNetWorkDataLength(handle);
    if (n <= 0) return;
    std::string part(static_cast<size_t>(n), '\0');
    if (NetWorkRecv(handle, part.data(), n) == 0) received += part;
  };
  ASSERT_TRUE(peer.SendAll(Peer::Frame(up), drain));
  ASSERT_TRUE(PumpUntil([&] {
    drain();
    return received.size() == up.size();
  }));
  EXPECT_TRUE(received == up);

  // Engine to peer: several sends queued while the peer reads.
  const std::string down = Pattern(2 * 1024 * 1024 + 5, 4);
  std::string wire;
  // 2 MiB + 5 bytes in 300000-byte pieces: six full sends and one of 297157 bytes, each framed
  // separately.
  for (size_t at = 0; at < down.size(); at += 300000) {
    const std::string piece = down.substr(at, 300000);
    ASSERT_EQ(NetWorkSend(handle, piece.data(), static_cast<int>(piece.size())), 0);
    // Reading between sends drains the peer's socket so the engine's later sends can go out.
    wire += peer.ReadAvailable();
  }
  // Strip the frame lengths off what arrives.
  std::string payload;
  size_t at = 0;
  ASSERT_TRUE(PumpUntil([&] {
    // Each pass moves more of the send ring onto the socket.
    SendSocket(handle);
    wire += peer.ReadAvailable();
    // Parses whole frames only. `at` marks the start of the first unparsed frame; a frame missing
    // bytes waits for a later pass.
    while (wire.size() - at >= 4) {
      std::uint32_t n;
      std::memcpy(&n, wire.data() + at, 4);
      // The check above keeps `wire.size() - at - 4` from wrapping below zero.
      if (wire.size() - at - 4 < n) break;
      payload.append(wire, at + 4, n);
      at += 4 + n;
    }
    return payload.size() == down.size();
  }));
  EXPECT_TRUE(payload == down);
}

TEST_F(NetWorkTest, ReceivedBytesSpanTheQueueBlocksAndSendRingWrapsAcrossItsEnd) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  NetWorkHandleRecord* r = RecordOf(handle);
  const NetWorkReceiveQueue& queue = r->recvQueue;
  constexpr int kBlock = kNetWorkReceiveChunk;
  // 50 unread bytes end 100 bytes before the first block's end; a 1200-byte frame then fills it and goes on in a
  // second block.
  const std::string a = Pattern(kBlock - 100, 5), b = Pattern(1200, 6);
  peer.SendFrame(a);
  ASSERT_TRUE(PumpUntil([&] { return GetNetWorkDataLength(handle) == kBlock - 100; }));
  std::string out(kBlock - 150, '\0');
  ASSERT_EQ(NetWorkRecv(handle, out.data(), kBlock - 150), 0);
  ASSERT_EQ(queue.chunkCount, 1);
  peer.SendFrame(b);
  // 50 left over + 1200 new = 1250. The frame puts 100 bytes in the first block and 1100 in a
  // second.
  ASSERT_TRUE(PumpUntil([&] { return GetNetWorkDataLength(handle) == 1250; }));
  EXPECT_EQ(queue.chunkCount, 2);
  const std::string expected = a.substr(kBlock - 150) + b;
  std::string peeked(1250, '\0');
  ASSERT_EQ(NetWorkRecvToPeek(handle, peeked.data(), 1250), 0);
  EXPECT_TRUE(peeked == expected) << "a peek across the blocks";
  // Reading past the first block gives it back; reading everything gives back the rest.
  std::string first(200, '\0'), rest(1050, '\0');
  // 200 = 50 + 100 from the first block, which is given back, plus 50 from the second, hence
  // `readOffset` 50.
  ASSERT_EQ(NetWorkRecv(handle, first.data(), 200), 0);
  EXPECT_EQ(queue.chunkCount, 1);
  EXPECT_EQ(queue.readOffset, 50);
  // The remaining 1050 bytes end the second block too, so no block is left.
  ASSERT_EQ(NetWorkRecv(handle, rest.data(), 1050), 0);
  EXPECT_TRUE(first + rest == expected);
  EXPECT_EQ(queue.chunkCount, 0);
  EXPECT_EQ(GetNetWorkDataLength(handle), 0);

  // Send side: leave the read offset near the end of an empty 2500-byte ring, then queue 1800 bytes.
  const std::string filler(1500, 'x');
  // The empty send ring grows to 1500 + 1000 = 2500.
  ASSERT_EQ(RingBufferAppend(&r->sendRing, filler.data(), 1500), 0);
  // A zero-length take succeeds and changes nothing.
  ASSERT_EQ(RingBufferTake(&r->sendRing, out.data(), 0, 0), 0);
  std::string sink(1500, '\0');
  // Read offset is now 1500, leaving 1000 bytes before the end.
  ASSERT_EQ(RingBufferTake(&r->sendRing, sink.data(), 1500, 0), 0);
  const std::string c = Pattern(1800, 7);
  // The 1804 framed bytes fit without growing: 1000 up to the end, 804 from the start.
  ASSERT_EQ(NetWorkSend(handle, c.data(), 1800), 0);
  EXPECT_EQ(r->sendRing.capacity, 2500);
  std::string got;
  ASSERT_TRUE(PumpUntil([&] {
    got += peer.ReadAvailable();
    return got.size() >= 1804;
  }));
  EXPECT_TRUE(got == Peer::Frame(c));
}

TEST_F(NetWorkTest, ClosingTheEngineSideFlushesQueuedDataAndThePeerSeesTheEnd) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  ASSERT_EQ(NetWorkSend(handle, "bye", 3), 0);
  // Closing returns at once and drops the handle from the count; the queued "bye" still reaches
  // the peer afterwards.
  EXPECT_EQ(CloseNetWork(handle), 0);
  EXPECT_EQ(g_NetWork.handleCount, 0);
  EXPECT_EQ(GetNetWorkAcceptState(handle), -1) << "a closed handle is no longer valid";
  // A second close of the same handle is refused.
  EXPECT_EQ(CloseNetWork(handle), -1);
  bool closed = false;
  std::string got;
  // Polls up to 1000 times until ReadAvailable reports the peer's end closed.
  for (int i = 0; i < 1000 && !closed; ++i) got += peer.ReadAvailable(&closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(got, Peer::Frame("bye"));
}

TEST_F(NetWorkTest, ClosingThePeerIsSeenAndTheNoticedLossClosesTheHandle) {
  for (const int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    // Decides whether the pump's close-lost pass closes a handle whose peer has gone (0) or leaves
    // it open (1).
    g_NetWork.keepLostHandles = keep;
    Peer peer;
    const int handle = AcceptPeer(&peer);
    peer.SendFrame("last words");
    peer.Close();
    // What arrived before the close stays readable.
    ASSERT_TRUE(PumpUntil([&] { return RecordOf(handle)->connected == 0; }));
    // "last words" is 10 bytes, still queued after the connection ended.
    EXPECT_EQ(GetNetWorkDataLength(handle), 10);
    char buffer[10];
    EXPECT_EQ(NetWorkRecv(handle, buffer, 10), 0);
    EXPECT_EQ(NetWorkSend(handle, "x", 1), -1) << "sending needs a connection";
    // 0: still a valid handle, but no longer connected.
    EXPECT_EQ(GetNetWorkAcceptState(handle), 0);
    EXPECT_EQ(RecordOf(handle)->lossNoticed, 1);
    ProcessNetWorkMessages(0);
    EXPECT_EQ(g_NetWork.handleCount, 1) << "only the pump with the close-lost flag closes";
    ProcessNetWorkMessages(1);
    EXPECT_EQ(g_NetWork.handleCount, keep);
    // With keep set the handle outlived the pump, so it is closed here.
    if (keep == 1) CloseNetWork(handle);
  }
}

TEST_F(NetWorkTest, WithoutRingBuffersTheSocketsResultsComeStraightThrough) {
  // Without ring buffers, reads and writes return the socket's results: byte counts, not 0 on
  // success.
  g_NetWork.noRingBuffers = 1;
  Peer peer;
  const int handle = AcceptPeer(&peer);
  EXPECT_EQ(GetNetWorkDataLength(handle), -1) << "nothing to peek yet";
  ASSERT_TRUE(peer.SendAll("raw bytes"));
  // In this mode the data length is 1 once bytes wait, not their count.
  ASSERT_TRUE(PumpUntil([&] { return GetNetWorkDataLength(handle) == 1; }));
  char buffer[32];
  EXPECT_EQ(NetWorkRecvToPeek(handle, buffer, 3), 3);
  // Asking for 32 returns the 9 bytes there are instead of failing.
  EXPECT_EQ(NetWorkRecv(handle, buffer, 32), 9);
  EXPECT_EQ(std::string(buffer, 9), "raw bytes");
  EXPECT_EQ(NetWorkSend(handle, "back", 4), 4);
  std::string got;
  ASSERT_TRUE(PumpUntil([&] {
    got += peer.ReadAvailable();
    return got.size() >= 4;
  }));
  EXPECT_EQ(got, "back") << "no framing without ring buffers";
}

TEST_F(NetWorkTest, AnOversizedFrameLengthMarksTheHandleInErrorAndThePumpClosesIt) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  // The all-ones length word is taken as -1, which the log shows as the refused size.
  ASSERT_TRUE(peer.SendAll(std::string("\xff\xff\xff\xff", 4) + "garbage"));
  // The record may already be gone by the time the condition is checked, so both outcomes end the
  // wait.
  ASSERT_TRUE(PumpUntil([&] { return RecordOf(handle) == nullptr || RecordOf(handle)->errorFlag == 1; }));
  EXPECT_NE(Unstamped().find("受信データを保存するリングバッファのリサイズに失敗しました(データサイズ -1 byte)"),
            std::string::npos);
  ProcessNetWorkMessages(1);
  EXPECT_EQ(g_NetWork.handleCount, 0) << "the per-pass pump closes handles in error";
}

// The frames that arrived whole before a refused length are the application's to read: the handle goes into error
// once they have been read, not before.
TEST_F(NetWorkTest, FramesThatArrivedBeforeARefusedLengthAreReadFirst) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  // One byte over the largest accepted frame; the log reports it as 67108865.
  const std::uint32_t beyond = kMaxNetWorkFrameLength + 1;
  ASSERT_TRUE(peer.SendAll(Peer::Frame("first") + Peer::Frame("") + Peer::Frame("second") +
                           std::string(reinterpret_cast<const char*>(&beyond), 4) + "garbage"));
  ASSERT_TRUE(PumpUntil([&] { return GetNetWorkDataLength(handle) != 0; }));
  // Extra passes make sure everything that arrived, the refused length included, has been
  // processed.
  for (int pass = 0; pass < 5; ++pass) ProcessNetWorkMessages(1);
  // 5 + 0 + 6 = 11; the empty frame adds nothing.
  ASSERT_EQ(GetNetWorkDataLength(handle), 11) << "both frames, the handle still good";
  char got[11];
  ASSERT_EQ(NetWorkRecv(handle, got, 5), 0);
  EXPECT_EQ(std::string(got, 5), "first");
  // The refusal is held back while earlier payload bytes remain unread.
  EXPECT_EQ(RecordOf(handle)->errorFlag, 0) << "a frame still unread";
  ASSERT_EQ(NetWorkRecv(handle, got, 6), 0);
  EXPECT_EQ(std::string(got, 6), "second");
  EXPECT_EQ(RecordOf(handle)->errorFlag, 1) << "refused once everything before it was read";
  EXPECT_NE(Unstamped().find("受信データを保存するリングバッファのリサイズに失敗しました(データサイズ 67108865 byte)"),
            std::string::npos);
  ProcessNetWorkMessages(1);
  EXPECT_EQ(g_NetWork.handleCount, 0);
}

TEST_F(NetWorkTest, AFrameTheReceiveRingCouldNotCountIsRefused) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  // A full ring holding nearly INT_MAX bytes (a stand-in block: nothing is read from or written to it).
  NetWorkReceiveQueue& queue = RecordOf(handle)->recvQueue;
  // `stored` plus the 500-byte payload would pass INT_MAX, so the frame cannot be counted.
  queue.stored = INT_MAX - 100;
  peer.SendFrame(std::string(500, 'x'));
  ASSERT_TRUE(PumpUntil([&] { return RecordOf(handle)->errorFlag == 1 || RecordOf(handle)->recvPending != 0; }));
  EXPECT_EQ(RecordOf(handle)->errorFlag, 1);
  // None of the refused frame's payload was taken on.
  EXPECT_EQ(RecordOf(handle)->recvPending, 0);
  EXPECT_NE(Unstamped().find("受信データを保存するリングバッファのリサイズに失敗しました(データサイズ 500 byte)"),
            std::string::npos);
  // Put back to 0 so later handling of the queue does not act on the inflated count.
  queue.stored = 0;
}

TEST_F(NetWorkTest, OperationsOnAHandleInErrorLogTheirNames) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  // Set by hand, so every call below meets a handle in error.
  RecordOf(handle)->errorFlag = 1;
  char buffer[4];
  EXPECT_EQ(RecvSocket(handle), -1);
  EXPECT_EQ(SendSocket(handle), -1);
  EXPECT_EQ(NetWorkRecv(handle, buffer, 1), -1);
  EXPECT_EQ(NetWorkRecvToPeek(handle, buffer, 1), -1);
  EXPECT_EQ(NetWorkSend(handle, buffer, 1), -1);
  EXPECT_EQ(GetNetWorkDataLength(handle), -1);
  EXPECT_EQ(GetNetWorkAcceptState(handle), -1);
  const std::string log = Unstamped();
  for (const char* name : {"RecvSocket", "SendSocket", "NetWorkRecv", "NetWorkRecvToPeek", "NetWorkSend",
                           "GetNetWorkDataLength", "GetNetWorkAcceptStateh"}) {
    const std::string line = std::string("このネットワークハンドルにはエラーが発生しています in ") + name + "\r\n";
    EXPECT_NE(log.find(line), std::string::npos) << name;
    // Each name appears in exactly one line, with a single line end.
    EXPECT_EQ(log.find(line + "\r\n"), std::string::npos) << name << ": one line end, no empty line after it";
  }
  // The socket's own read message goes through the same check: nothing more is taken from the socket.
  ASSERT_TRUE(peer.SendAll(Peer::Frame("late")));
  // The known socket gets 1, but the error check stops any read.
  EXPECT_EQ(OnSocketMessage(RecordOf(handle)->socket, platform::kFdRead), 1);
  EXPECT_EQ(RecordOf(handle)->recvPending, 0);
  EXPECT_EQ(RecordOf(handle)->recvQueue.stored, 0);
  // With `inUse` cleared the handle stops being valid, and a different message is logged; it is
  // set back so the handle can be closed.
  RecordOf(handle)->inUse = 0;
  EXPECT_EQ(GetNetWorkAcceptState(handle), -1);
  EXPECT_NE(Unstamped().find("有効なネットワークハンドルではありません in GetNetWorkAcceptState\r\n"),
            std::string::npos);
  EXPECT_EQ(Unstamped().find("有効なネットワークハンドルではありません in GetNetWorkAcceptState\r\n\r\n"),
            std::string::npos);
  RecordOf(handle)->inUse = 1;
  EXPECT_EQ(CloseNetWork(handle), 0) << "a handle in error can still be closed";
}

TEST_F(NetWorkTest, BadHandlesAreRefused) {
  Peer peer;
  const int handle = AcceptPeer(&peer);
  // Slot index from the low 16 bits.
  const int slot = handle & 0xFFFF;
  // Flipping bit 16 changes only the check value.
  const int staleCheck = handle ^ (1 << 16);
  struct Case {
    const char* what;
    int handle;
  } cases[] = {
      {"negative", -1},
      {"another family's type", (handle & ~0x78000000) | 0x08000000},
      {"slot at the limit", (handle & ~0xFFFF) | kMaxNetWorkHandles},
      {"empty slot", (handle & ~0xFFFF) | (slot + 1)},
      {"stale check value", staleCheck},
  };
  char buffer[4];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GetNetWorkAcceptState(c.handle), -1);
    EXPECT_EQ(GetNetWorkDataLength(c.handle), -1);
    EXPECT_EQ(NetWorkRecv(c.handle, buffer, 1), -1);
    EXPECT_EQ(NetWorkSend(c.handle, buffer, 1), -1);
    EXPECT_EQ(CloseNetWork(c.handle), -1);
  }
  // None of the refused closes touched the real handle.
  EXPECT_EQ(g_NetWork.handleCount, 1);
}

TEST_F(NetWorkTest, CheckValuesCountOnSoAReusedSlotRefusesTheOldHandle) {
  Peer first;
  const int old = AcceptPeer(&first);
  ASSERT_EQ(CloseNetWork(old), 0);
  Peer second;
  const int fresh = AcceptPeer(&second);
  // The closed handle's slot is handed out again.
  EXPECT_EQ(fresh & 0xFFFF, old & 0xFFFF);
  // The check value, 11 bits from bit 16, is one higher for the new handle.
  EXPECT_EQ(((fresh >> 16) & 0x7FF), ((old >> 16) & 0x7FF) + 1);
  EXPECT_EQ(GetNetWorkAcceptState(old), -1);
  EXPECT_EQ(GetNetWorkAcceptState(fresh), 1);
  // The counter wraps from 2047 to 0.
  g_NetWork.nextCheck = 2047;
  Peer third, fourth;
  EXPECT_EQ((AcceptPeer(&third) >> 16) & 0x7FF, 2047);
  // 2047 + 1 wraps to 0 in 11 bits.
  EXPECT_EQ((AcceptPeer(&fourth) >> 16) & 0x7FF, 0);
}

TEST_F(NetWorkTest, AFullTableRefusesTheConnection) {
  // Slots 0..4095 are handed out; stand-in records fill them.
  std::vector<NetWorkHandleRecord*> fillers;
  // Every slot is taken, so the accept finds none free.
  for (int slot = 0; slot < 4096; ++slot) {
    auto* r = static_cast<NetWorkHandleRecord*>(ENGINE_ALLOC_ZEROED(sizeof(NetWorkHandleRecord)));
    r->inUse = 1;
    r->connected = 1;
    g_NetWork.records[slot] = r;
    fillers.push_back(r);
  }
  port_ = StartListenNetWork(0);
  Peer peer = Peer::Connect(port_);
  bool closed = false;
  // The refused connection shows at the peer as a closed end.
  ASSERT_TRUE(PumpUntil([&] {
    peer.ReadAvailable(&closed);
    return closed;
  }));
  EXPECT_NE(Unstamped().find("空きソケットデータがなかったので accept を拒否しました \r\n"), std::string::npos);
  EXPECT_EQ(GetNetWorkAcceptState(kNetWorkHandleType | 4096), -1) << "slot 4096 is never handed out";
  // Freed and emptied so the table holds no record the layer did not create.
  for (int slot = 0; slot < 4096; ++slot) {
    MemFree(fillers[static_cast<size_t>(slot)]);
    g_NetWork.records[slot] = nullptr;
  }
  EXPECT_EQ(AcceptNetWork(), -1) << "no connection is pending";
}

TEST_F(NetWorkTest, SocketMessageForAnUnknownSocketIsLogged) {
  // An unknown socket returns 0 and logs a communication error.
  EXPECT_EQ(OnSocketMessage(0x7FFFFFFF, platform::kFdRead), 0);
  EXPECT_NE(Unstamped().find("通信エラー No.1\r\n"), std::string::npos);
  Peer peer;
  const int handle = AcceptPeer(&peer);
  // FD_CONNECT with an error leaves the connected flag; without one it sets it.
  NetWorkHandleRecord* r = RecordOf(handle);
  r->connected = 0;
  // The high 16 bits carry the event's error code (111 here); with one set, `connected` stays 0.
  EXPECT_EQ(OnSocketMessage(r->socket, platform::kFdConnect | (111 << 16)), 1);
  EXPECT_EQ(r->connected, 0);
  EXPECT_EQ(OnSocketMessage(r->socket, platform::kFdConnect), 1);
  EXPECT_EQ(r->connected, 1);
  // Any other event still returns 1 and changes nothing.
  EXPECT_EQ(OnSocketMessage(r->socket, 0x40), 1) << "other events are ignored";
}

TEST_F(NetWorkTest, ConnectingFailsCleanly) {
  RawListener open;
  const int port = open.port();
  int closedPort = 0;
  {
    RawListener gone;  // a port that was listening and is closed again
    // The listener closes at the end of this block, so nothing accepts on this port.
    closedPort = gone.port();
  }
  // Refused connection, unresolvable name, port 0 and null host all return -1.
  EXPECT_EQ(ConnectNetWork("127.0.0.1", closedPort), -1);
  EXPECT_EQ(ConnectNetWork("bad host name", 80), -1);
  EXPECT_EQ(ConnectNetWork("127.0.0.1", 0), -1);
  EXPECT_EQ(ConnectNetWork(nullptr, port), -1);
  // A name that resolves connects to the open listener.
  const int handle = ConnectNetWork("localhost", port);
  ASSERT_NE(handle, -1);
  EXPECT_EQ(GetNetWorkAcceptState(handle), 1);
  EXPECT_EQ(CloseNetWork(handle), 0);
}

TEST_F(NetWorkTest, EndNetWorkClosesEverythingAndTheLayerStopsAnswering) {
  Peer a, b;
  const int handle = AcceptPeer(&a);
  AcceptPeer(&b);
  EndNetWork();
  const std::string log = Unstamped();
  const size_t begin = log.find("ネットワーク関連の終了処理を行います \r\n");
  ASSERT_NE(begin, std::string::npos);
  EXPECT_NE(log.find("ネットワーク関連の終了処理は完了しました\r\n", begin), std::string::npos);
  // Every socket the layer opened is closed again.
  EXPECT_EQ(platform::OpenSocketCount(), socketsBefore_);
  // After EndNetWork every entry point below refuses or returns 0.
  EXPECT_EQ(g_NetWork.initialised, 0);
  char buffer[4];
  EXPECT_EQ(GetNetWorkAcceptState(handle), -1);
  EXPECT_EQ(NetWorkSend(handle, buffer, 1), -1);
  EXPECT_EQ(AcceptNetWork(), -1);
  EXPECT_EQ(ProcessNetWorkMessages(1), 0);
  EXPECT_EQ(OnSocketMessage(1, platform::kFdRead), 0);
  bool closed = false;
  // The peer of the first handle sees its connection end.
  for (int i = 0; i < 1000 && !closed; ++i) a.ReadAvailable(&closed);
  EXPECT_TRUE(closed);
}

}  // namespace

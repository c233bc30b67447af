/*
 * Runs HTTP/1.0 GET, POST and HEAD requests as jobs held in a fixed table of slots. StartHttpJob
 * checks its arguments, builds the whole request text and connects. Each HttpJobStep, or
 * UpdateHttpJobs over every job, then moves a job through its steps: sending the request, reading
 * the status line, reading header lines and receiving the body into a file or a memory block.
 * FinishHttpJob closes the connection and file, frees the request and keeps the first result
 * given, while the slot stays taken until DeleteHttpJob. Each step also applies an overall
 * deadline and an idle timeout.
 */
#include "engine/core/net/http_client.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/mem_alloc.h"
#include "engine/core/net/network.h"
#include "platform/base/clock.h"
#include "platform/net/socket.h"

HttpJobTable g_HttpJobs{};

namespace {

// The step number of the body stage; steps 0, 1 and 2 send the request, read the status line and
// read the header lines.
constexpr int kBodyStep = 3;
constexpr int kFileChunk = 4096;
constexpr int kConnectionLost = 3;

HttpJob* JobAt(int index) {
  if (index < 0 || index >= kHttpJobSlots) return nullptr;
  return g_HttpJobs.jobs[index];
}

bool CopyBounded(char* out, int size, const char* text) {
  const size_t length = std::strlen(text);
  if (length >= static_cast<size_t>(size)) return false;
  std::memcpy(out, text, length + 1);
  return true;
}

// Builds the request text (with the POST body behind it).
bool BuildRequest(HttpJob* job) {
  char head[1536];
  int n = 0;
  switch (job->kind) {
    case kHttpGet:
      n = std::snprintf(head, sizeof head, "GET %s HTTP/1.0\r\nHost: %s:%d\r\nConnection: close\r\n\r\n", job->path,
                        job->host, job->port);
      break;
    case kHttpPost:
      n = std::snprintf(head, sizeof head, "POST %s HTTP/1.0\nHost: %s:%d\nContent-Length: %d\n\n", job->path,
                        job->host, job->port, job->postBodyLength);
      break;
    default: n = std::snprintf(head, sizeof head, "HEAD %s HTTP/1.0\n\n", job->path); break;
  }
  // snprintf returns the length it wanted, so n at or above the buffer size means the head was
  // cut, and the job is refused rather than sent truncated.
  if (n < 0 || n >= static_cast<int>(sizeof head)) return false;
  const int body = job->kind == kHttpPost ? job->postBodyLength : 0;
  if (body > INT_MAX - n) return false;
  // The block holds exactly the head and body with no terminator; requestLength, not a string end,
  // tells step 0 how much to send.
  job->request = static_cast<char*>(ENGINE_ALLOC(n + body));
  if (job->request == nullptr) return false;
  std::memcpy(job->request, head, static_cast<size_t>(n));
  if (body > 0) std::memcpy(job->request + n, job->postBody, static_cast<size_t>(body));
  job->requestLength = n + body;
  job->requestSent = 0;
  return true;
}

// A body without a length: makes the memory block hold at least `needed` bytes, keeping what it holds, doubling it
// (up to kMaxHttpMemoryBody) so a body is moved a logarithmic number of times. False when it cannot.
bool GrowMemory(HttpJob* job, int needed) {
  constexpr int limit = kMaxHttpMemoryBody;
  if (needed <= job->memoryCapacity && *job->memory != nullptr) return true;
  if (needed > limit) return false;
  int capacity = job->memoryCapacity < kFileChunk ? kFileChunk : job->memoryCapacity;
  while (capacity < needed) capacity = capacity > limit / 2 ? limit : capacity * 2;
  char* block = static_cast<char*>(ENGINE_ALLOC(capacity));
  if (block == nullptr) return false;
  if (*job->memory != nullptr) {
    std::memcpy(block, *job->memory, static_cast<size_t>(job->received));
    MemFree(*job->memory);
  }
  *job->memory = block;
  job->memoryCapacity = capacity;
  return true;
}

// The status line (step 1) or one header line (step 2). A line that is not complete while the connection is gone
// will never be: the job fails as a lost connection.
int LineStep(int index, HttpJob* job, bool connectionGone) {
  char line[kHttpLineSize];
  const int got = ReadHttpLine(job->handle, line);
  // -1 means the line is incomplete, so the job waits for the next step unless the connection is
  // gone; -2, a line longer than the buffer, fails with detail 0.
  if (got == -1) return connectionGone ? FinishHttpJob(index, 2, kConnectionLost) : 0;
  if (got == -2) return FinishHttpJob(index, 2, 0);
  job->headerBytes += static_cast<int>(std::strlen(line)) + 1;
  if (job->step == 1) {
    const int status = ParseNumberAfterSpace(line);
    if (status == 200) {
      job->step = 2;
      return 0;
    }
    if (job->kind == kHttpGet) LogPrintf("接続に失敗しました (戻り値:%d)", status);
    // Any status other than 200 fails the job: 404 gives detail 1, anything else, including a line
    // with no number (read as -1 or 0), gives 0.
    return FinishHttpJob(index, 2, status == 404 ? 1 : 0);
  }
  // A line without a colon, such as the empty line (or lone "\r") that ends the headers, closes
  // the header block: HEAD jobs finish there, others go on to the body.
  if (std::strchr(line, ':') == nullptr) {
    if (job->kind == kHttpHead) return FinishHttpJob(index, 0, -1);
    job->step = kBodyStep;
    return 0;
  }
  if (std::strncmp(line, "Content-Length:", 15) == 0) {
    job->contentLength = ParseNumberAfterSpace(line);
    if (job->contentLength < 0) job->contentLength = -1;
    if (job->destination == kHttpToMemory && job->contentLength >= 0) {
      // One block of the announced length, which the body fills. The length is the peer's word: above the cap the
      // job fails as out of memory; below it the block's pages are taken from the system only as the body fills them.
      if (job->contentLength > kMaxHttpMemoryBody) return FinishHttpJob(index, 2, 2);
      if (*job->memory != nullptr) MemFree(*job->memory);
      job->memoryCapacity = job->contentLength;
      *job->memory = ENGINE_ALLOC(job->memoryCapacity);
      if (*job->memory == nullptr) return FinishHttpJob(index, 2, 2);
    }
  }
  return 0;
}

// Receives body bytes until the body is complete, nothing more has arrived or the step has taken
// kHttpBodyBytesPerStep bytes.
int BodyStep(int index, HttpJob* job) {
  char chunk[kFileChunk];
  const int start = job->received;
  for (;;) {
    const bool known = job->contentLength >= 0;
    if (known && job->received >= job->contentLength) return FinishHttpJob(index, 0, -1);
    const int left = kHttpBodyBytesPerStep - (job->received - start);
    if (left <= 0) return 0;
    const int remaining = known ? job->contentLength - job->received : INT_MAX;
    int n;
    if (job->destination == kHttpToFile) {
      // The file path reads at most the smaller of what the body still lacks, one chunk and the
      // step's budget, and fails with detail 0 when the write fails or takes fewer bytes than
      // arrived.
      const int want = remaining < kFileChunk ? remaining : kFileChunk;
      n = NetWorkRecv(job->handle, chunk, want < left ? want : left);
      if (n > 0) {
        std::uint32_t written = 0;
        if (!platform::WriteToFile(job->file, chunk, static_cast<std::uint32_t>(n), &written) ||
            written != static_cast<std::uint32_t>(n))
          return FinishHttpJob(index, 2, 0);
      }
    } else {
      // A known length has its block already; one without a length grows the block as the body arrives.
      if (!known && !GrowMemory(job, job->received + kFileChunk)) return FinishHttpJob(index, 2, 2);
      // Asking GrowMemory for received plus one chunk leaves at least a chunk of room for each
      // receive; a known length reads straight into its block up to what it still lacks.
      const int room = known ? remaining : job->memoryCapacity - job->received;
      n = NetWorkRecv(job->handle, static_cast<char*>(*job->memory) + job->received, room < left ? room : left);
    }
    if (n > 0) {
      job->received += n;
      continue;
    }
    // The peer has closed: the end of a body of unknown length; a known one is cut short.
    if (n == 0) return known ? FinishHttpJob(index, 2, kConnectionLost) : FinishHttpJob(index, 0, -1);
    // A negative result that only means nothing has arrived yet leaves the job for the next step;
    // any other socket error fails it.
    if (!platform::IsSocketWouldBlock(platform::SocketLastError())) return FinishHttpJob(index, 2, kConnectionLost);
    return 0;
  }
}

}  // namespace

int StartHttpJob(int kind, const char* host, int port, const char* path, const void* body, int bodyLength,
                 int destination, platform::FileHandle file, void** memory) {
  if (kind < kHttpGet || kind > kHttpHead || host == nullptr || path == nullptr) return -1;
  // A file destination needs an open file and a memory destination a place for the block; any
  // other destination, and a POST with a negative length or a missing body, is refused.
  if (destination == kHttpToFile ? file == platform::kInvalidFileHandle
                                 : (destination != kHttpToMemory || memory == nullptr))
    return -1;
  if (kind == kHttpPost && (bodyLength < 0 || (body == nullptr && bodyLength > 0))) return -1;
  int index = 0;
  while (index < kHttpJobSlots && g_HttpJobs.jobs[index] != nullptr) ++index;
  if (index == kHttpJobSlots) return -1;

  auto* job = static_cast<HttpJob*>(ENGINE_ALLOC_ZEROED(static_cast<int>(sizeof(HttpJob))));
  if (job == nullptr) return -1;
  job->kind = kind;
  job->resultCode = -1;
  job->resultDetail = -1;
  job->handle = -1;
  job->destination = destination;
  job->file = destination == kHttpToFile ? file : platform::kInvalidFileHandle;
  job->memory = destination == kHttpToMemory ? memory : nullptr;
  job->contentLength = -1;
  job->port = port;
  bool ok = CopyBounded(job->host, sizeof job->host, host) && CopyBounded(job->path, sizeof job->path, path);
  if (ok && kind == kHttpPost && bodyLength > 0) {
    job->postBody = static_cast<char*>(ENGINE_ALLOC(bodyLength));
    ok = job->postBody != nullptr;
    if (ok) std::memcpy(job->postBody, body, static_cast<size_t>(bodyLength));
  }
  if (kind == kHttpPost) job->postBodyLength = bodyLength;
  if (ok) ok = BuildRequest(job);
  if (ok) {
    // Connects without ring buffers, so bytes pass unframed as ReadHttpLine and BodyStep expect,
    // and without closing on loss, so the job sees a lost connection itself.
    job->handle = ConnectNetWorkWith(host, port, 0, 0);
    ok = job->handle != -1;
  }
  if (!ok) {
    MemFree(job->postBody);
    MemFree(job->request);
    MemFree(job);
    return -1;
  }
  if (job->memory != nullptr) *job->memory = nullptr;
  job->lastProgress = platform::MillisecondClock();
  job->started = job->lastProgress;
  g_HttpJobs.jobs[index] = job;
  ++g_HttpJobs.count;
  return index;
}

int ClearHttpJobTable() {
  g_HttpJobs = {};
  return 0;
}

int GetHttpJobCount() { return g_HttpJobs.count; }

int HttpJobSlotInUse(int index) { return JobAt(index) != nullptr ? 1 : 0; }

namespace {

// Anything the job sent or took since the last look.
int Progress(const HttpJob* job) { return job->step + job->requestSent + job->headerBytes + job->received; }

int RunStep(int index, HttpJob* job);

}  // namespace

int HttpJobStep(int index) {
  HttpJob* job = JobAt(index);
  if (job == nullptr) return -1;
  if (job->resultCode != -1) return 0;
  const int before = Progress(job);
  const int result = RunStep(index, job);
  if (job->resultCode != -1) return result;
  const std::uint32_t now = platform::MillisecondClock();
  // Unsigned subtraction keeps the elapsed time right across a clock wrap; the deadline is checked
  // first, so a job that keeps progressing still ends.
  if (now - job->started >= kHttpJobDeadlineMs) {
    LogPrintf("HTTP のジョブが %u ms で終わりませんでした", static_cast<unsigned>(kHttpJobDeadlineMs));
    return FinishHttpJob(index, 2, kConnectionLost);
  }
  if (Progress(job) != before) {
    job->lastProgress = now;
  } else if (now - job->lastProgress >= kHttpIdleTimeoutMs) {
    LogPrintf("HTTP の応答が %u ms ありませんでした", static_cast<unsigned>(kHttpIdleTimeoutMs));
    return FinishHttpJob(index, 2, kConnectionLost);
  }
  return result;
}

namespace {

int RunStep(int index, HttpJob* job) {
  // A body whose known length has been reached (an empty one right after the headers) is complete, whether or not
  // the peer has closed since.
  if (job->step == kBodyStep && job->contentLength >= 0 && job->received >= job->contentLength)
    return FinishHttpJob(index, 0, -1);
  const int accept = GetNetWorkAcceptState(job->handle);
  // A body without a length ends with the connection; the body step sees that end itself.
  if (!(job->step == kBodyStep && job->contentLength < 0)) {
    // Outside a body of unknown length, a handle failing its checks or a gone connection with
    // nothing left to read ends the job; a gone connection with bytes still waiting is read on.
    const int data = GetNetWorkDataLength(job->handle);
    if (accept < 0 || (accept == 0 && data <= 0)) return FinishHttpJob(index, 2, kConnectionLost);
  } else if (accept < 0) {
    return FinishHttpJob(index, 2, kConnectionLost);
  }
  switch (job->step) {
    case 0: {
      const int sent = NetWorkSend(job->handle, job->request + job->requestSent, job->requestLength - job->requestSent);
      if (sent > 0) job->requestSent += sent;
      // Partial sends accumulate over steps; a failed send adds nothing, and the status line is
      // read only once the whole request has gone.
      if (job->requestSent == job->requestLength) job->step = 1;
      return 0;
    }
    case 1:
    case 2: return LineStep(index, job, accept == 0);
    default: return BodyStep(index, job);
  }
}

}  // namespace

int UpdateHttpJobs() {
  // Stops once as many jobs as count have been stepped: with jobs in slots 0 and 5 only, the loop
  // ends after slot 5.
  for (int index = 0, stepped = 0; index < kHttpJobSlots && stepped < g_HttpJobs.count; ++index) {
    if (g_HttpJobs.jobs[index] == nullptr) continue;
    HttpJobStep(index);
    ++stepped;
  }
  return 0;
}

int FinishHttpJob(int index, int resultCode, int resultDetail) {
  HttpJob* job = JobAt(index);
  if (job == nullptr) return -1;
  if (job->handle != -1) CloseNetWork(job->handle);
  job->handle = -1;
  MemFree(job->postBody);
  job->postBody = nullptr;
  MemFree(job->request);
  job->request = nullptr;
  if (job->file != platform::kInvalidFileHandle) platform::CloseFile(job->file);
  job->file = platform::kInvalidFileHandle;
  // Only the first call's result and detail are kept; later calls release what is left but do not
  // overwrite them.
  if (job->resultCode == -1) job->resultCode = resultCode;
  if (job->resultDetail == -1) job->resultDetail = resultDetail;
  // A failed memory job frees the body block and nulls the caller's pointer; a finished one leaves
  // the block to the caller.
  if (resultCode == 2 && job->destination == kHttpToMemory && job->memory != nullptr) {
    MemFree(*job->memory);
    *job->memory = nullptr;
  }
  return 0;
}

int DeleteHttpJob(int index) {
  HttpJob* job = JobAt(index);
  if (job == nullptr) return -1;
  FinishHttpJob(index, 0, -1);
  MemFree(job);
  g_HttpJobs.jobs[index] = nullptr;
  --g_HttpJobs.count;
  return 0;
}

int DeleteAllHttpJobs() {
  for (int index = 0; index < kHttpJobSlots; ++index)
    if (g_HttpJobs.jobs[index] != nullptr) DeleteHttpJob(index);
  return 0;
}

int ReadHttpLine(int handle, char* line) {
  char peeked[kHttpLineSize];
  // Peeks without consuming, then takes only the line and its "\n": for "HTTP/1.0 200 OK\r\n..."
  // the line is "HTTP/1.0 200 OK\r" and 17 bytes are taken, leaving the rest for the next call.
  const int n = NetWorkRecvToPeek(handle, peeked, kHttpLineSize - 1);
  if (n <= 0) return -1;
  const void* end = std::memchr(peeked, '\n', static_cast<size_t>(n));
  if (end == nullptr) return n >= kHttpLineSize - 1 ? -2 : -1;
  const int length = static_cast<int>(static_cast<const char*>(end) - peeked);
  std::memcpy(line, peeked, static_cast<size_t>(length));
  line[length] = '\0';
  NetWorkRecv(handle, peeked, length + 1);
  return 0;
}

int ParseNumberAfterSpace(const char* text) {
  const char* p = std::strchr(text, ' ');
  if (p == nullptr) return -1;
  while (*p != '\0' && *p != '-' && (*p < '0' || *p > '9')) ++p;
  const bool negative = *p == '-';
  if (negative) ++p;
  long long value = 0;  // no digits read as 0
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Holding the value at INT_MAX + 1 keeps the accumulation from overflowing; that value becomes
    // INT_MIN when negative and INT_MAX otherwise.
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

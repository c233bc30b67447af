// The movie stream over libavformat (reading), libavcodec (decoding), libswscale (frames to X8R8G8B8) and
// libswresample (the sound track to the mixer's format).
//
// The libraries are opened on the first movie stream instead of being linked: with what they depend on they are about
// 135 shared libraries, whose loading every process of the engine paid at its start, movie or not (an empty run of a
// test executable took 82 ms instead of 42 ms, and 283 ms instead of 161 ms under AddressSanitizer, whose leak check
// at exit scans them all).
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/base/clock.h"
#include "platform/movie/movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform::movie {
namespace {

// The functions used here, each with the library that holds it.
#define FFMPEG_FUNCTIONS(X)                 \
  X(avformat, avformat_open_input)          \
  X(avformat, avformat_find_stream_info)    \
  X(avformat, avformat_close_input)         \
  X(avformat, av_find_best_stream)          \
  X(avformat, av_read_frame)                \
  X(avformat, av_seek_frame)                \
  X(avformat, av_guess_frame_rate)          \
  X(avcodec, avcodec_find_decoder)          \
  X(avcodec, avcodec_alloc_context3)        \
  X(avcodec, avcodec_parameters_to_context) \
  X(avcodec, avcodec_open2)                 \
  X(avcodec, avcodec_free_context)          \
  X(avcodec, avcodec_flush_buffers)         \
  X(avcodec, avcodec_send_packet)           \
  X(avcodec, avcodec_receive_frame)         \
  X(avcodec, av_packet_alloc)               \
  X(avcodec, av_packet_free)                \
  X(avcodec, av_packet_unref)               \
  X(avutil, av_frame_alloc)                 \
  X(avutil, av_frame_free)                  \
  X(avutil, av_rescale)                     \
  X(avutil, av_rescale_q)                   \
  X(avutil, av_log_set_level)               \
  X(swscale, sws_getCachedContext)          \
  X(swscale, sws_freeContext)               \
  X(swscale, sws_scale)                     \
  X(swresample, swr_alloc_set_opts2)        \
  X(swresample, swr_init)                   \
  X(swresample, swr_free)                   \
  X(swresample, swr_get_out_samples)        \
  X(swresample, swr_convert)

// FFmpeg's functions, from the libraries of the major versions this file was compiled against.
struct Ffmpeg {
#define FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
  FFMPEG_FUNCTIONS(FFMPEG_POINTER)
#undef FFMPEG_POINTER
  bool loaded = false;
};

// Opens a library for the process's life; says why on stderr when it cannot (the first failure only).
void* OpenLibrary(const char* name, bool* ok) {
  void* const library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr && *ok) {
    const char* const error = dlerror();
    std::fprintf(stderr, "movies cannot be played: %s\n", error != nullptr ? error : name);
    *ok = false;
  }
  return library;
}

Ffmpeg LoadFfmpeg() {
  Ffmpeg f;
  bool ok = true;
  void* const avformat = OpenLibrary("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), &ok);
  void* const avcodec = OpenLibrary("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), &ok);
  void* const avutil = OpenLibrary("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), &ok);
  void* const swscale = OpenLibrary("libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), &ok);
  void* const swresample = OpenLibrary("libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR), &ok);
#define FFMPEG_RESOLVE(library, name)                                                          \
  if (ok) {                                                                                    \
    void* const symbol = dlsym(library, #name);                                                \
    if (symbol == nullptr) {                                                                   \
      const char* const error = dlerror();                                                     \
      std::fprintf(stderr, "movies cannot be played: %s\n", error != nullptr ? error : #name); \
      ok = false;                                                                              \
    }                                                                                          \
    f.name = reinterpret_cast<decltype(f.name)>(symbol);                                       \
  }
  FFMPEG_FUNCTIONS(FFMPEG_RESOLVE)
#undef FFMPEG_RESOLVE
  f.loaded = ok;
  return f;
}

const Ffmpeg& Ff() {
  static const Ffmpeg f = LoadFfmpeg();
  return f;
}

constexpr std::int64_t kUnitsPerSecond = 10000000;  // 100 ns units

struct FormatCloser {
  void operator()(AVFormatContext* f) const { Ff().avformat_close_input(&f); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { Ff().avcodec_free_context(&c); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { Ff().av_frame_free(&f); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { Ff().av_packet_free(&p); }
};
struct ScaleFreer {
  void operator()(SwsContext* s) const { Ff().sws_freeContext(s); }
};
struct ResampleFreer {
  void operator()(SwrContext* s) const { Ff().swr_free(&s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

FormatPtr OpenFormat(const std::string& path) {
  AVFormatContext* raw = nullptr;
  if (Ff().avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return nullptr;
  FormatPtr f(raw);
  if (Ff().avformat_find_stream_info(f.get(), nullptr) < 0) return nullptr;
  return f;
}

CodecPtr OpenDecoder(const AVStream* stream) {
  const AVCodec* codec = Ff().avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return nullptr;
  CodecPtr c(Ff().avcodec_alloc_context3(codec));
  if (c == nullptr || Ff().avcodec_parameters_to_context(c.get(), stream->codecpar) < 0) return nullptr;
  c->thread_count = 1;  // each stream decodes on its own thread; the codec starts none of its own
  if (Ff().avcodec_open2(c.get(), codec, nullptr) < 0) return nullptr;
  return c;
}

std::int64_t ToUnits(std::int64_t ts, AVRational base) {
  return Ff().av_rescale_q(ts, base, AVRational{1, static_cast<int>(kUnitsPerSecond)});
}

// Decodes the whole sound track of the file to 16-bit stereo at 44100 Hz. Empty when it has none or it fails.
std::vector<std::int16_t> DecodeSound(const std::string& path) {
  std::vector<std::int16_t> out;
  FormatPtr f = OpenFormat(path);
  if (f == nullptr) return out;
  const int index = Ff().av_find_best_stream(f.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return out;
  CodecPtr c = OpenDecoder(f->streams[index]);
  if (c == nullptr) return out;
  SwrContext* raw = nullptr;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (Ff().swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, 44100, &c->ch_layout, c->sample_fmt, c->sample_rate, 0,
                               nullptr) < 0 ||
      Ff().swr_init(raw) < 0) {
    Ff().swr_free(&raw);
    return out;
  }
  std::unique_ptr<SwrContext, ResampleFreer> swr(raw);
  PacketPtr packet(Ff().av_packet_alloc());
  FramePtr frame(Ff().av_frame_alloc());
  auto drain = [&] {
    while (Ff().avcodec_receive_frame(c.get(), frame.get()) == 0) {
      const int room = Ff().swr_get_out_samples(swr.get(), frame->nb_samples);
      if (room <= 0) continue;
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(room) * 2);
      auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
      const int got = Ff().swr_convert(swr.get(), &dst, room, const_cast<const std::uint8_t**>(frame->extended_data),
                                       frame->nb_samples);
      out.resize(at + static_cast<std::size_t>(std::max(got, 0)) * 2);
    }
  };
  while (Ff().av_read_frame(f.get(), packet.get()) >= 0) {
    if (packet->stream_index == index && Ff().avcodec_send_packet(c.get(), packet.get()) == 0) drain();
    Ff().av_packet_unref(packet.get());
  }
  Ff().avcodec_send_packet(c.get(), nullptr);
  drain();
  return out;
}

// The converter writes whole groups of pixels (16 on x86 today) and so up to 60 bytes past the end of a row whose
// width is not a multiple of the group: decoded frames keep rows padded to 32 pixels, and only the frame's own width
// is copied out of them.
std::size_t FramePitch(int width) { return (static_cast<std::size_t>(width) + 31) / 32 * 32 * 4; }

// Frames decoded ahead of the one due: enough to hide a slow frame, few enough to keep memory small.
constexpr std::size_t kFramesAhead = 3;

// One decoded frame, converted to X8R8G8B8 (rows of FramePitch bytes), and its stream time.
struct ReadyFrame {
  std::vector<std::uint8_t> pixels;
  std::int64_t time = 0;
};

// The stream. The decoding thread owns the reading and decoding (format_, decoder_, packet_, frame_, scale_) under
// decoderMutex_; everything else is shared under mutex_ (lock order: decoderMutex_, then mutex_). The thread blocks
// only on wake_ (with a time-out while an asynchronous update waits for its frame to fall due), so it follows the
// virtual clock as a follower thread. The calls read the clock before they take a lock: under the virtual clock a
// read by the driver that passes a follower's deadline waits until every follower has run up to its next wait, and
// the decoding thread, woken by that very read or by an earlier wake_, may be waiting for the lock the read was made
// under (platform/base/clock.h). The decoding thread's own reads, under mutex_, wait for nobody.
class FfmpegMovieStream final : public MovieStream {
 public:
  ~FfmpegMovieStream() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      request_ = {};
    }
    wake_.Set();
    if (thread_.Running()) thread_.Join();
  }

  Result Open(const std::string& path) {
    format_ = OpenFormat(path);
    if (format_ == nullptr) return kErrOpen;
    video_ = Ff().av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video_ < 0) return HasAudio() ? kErrNoVideo : kErrOpen;
    AVStream* stream = format_->streams[video_];
    decoder_ = OpenDecoder(stream);
    if (decoder_ == nullptr || decoder_->width <= 0 || decoder_->height <= 0) return kErrOpen;
    width_ = decoder_->width;
    height_ = decoder_->height;
    framePitch_ = FramePitch(width_);
    const AVRational rate = Ff().av_guess_frame_rate(format_.get(), stream, nullptr);
    timePerFrame_ =
        rate.num > 0 && rate.den > 0 ? Ff().av_rescale(kUnitsPerSecond, rate.den, rate.num) : kUnitsPerSecond / 30;
    packet_.reset(Ff().av_packet_alloc());
    frame_.reset(Ff().av_frame_alloc());
    // A file whose first frame does not decode is damaged.
    ReadyFrame first;
    if (!DecodeFrame(&first)) return kErrOpen;
    queue_.push_back(std::move(first));
    duration_ = format_->duration > 0 ? Ff().av_rescale(format_->duration, kUnitsPerSecond, AV_TIME_BASE) : 0;
    sound_ = DecodeSound(path);
    return thread_.Start([this] { DecodeThread(); }, ClockRole::Follower) ? kOk : kErrOpen;
  }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  std::int64_t TimePerFrame() const override { return timePerFrame_; }
  std::int64_t Duration() const override { return duration_; }

  std::int64_t GetTime() const override {
    const std::uint64_t now = NowNanoseconds();
    std::lock_guard lock(mutex_);
    return TimeLocked(now);
  }

  Result Seek(std::int64_t time) override {
    time = std::max<std::int64_t>(time, 0);
    const std::uint64_t now = NowNanoseconds();
    std::lock_guard decoding(decoderMutex_);
    std::lock_guard lock(mutex_);
    RecycleQueue();
    haveCurrent_ = false;
    written_ = -1;
    eof_ = false;
    ++generation_;
    base_ = time;
    since_ = now;
    decoderDrained_ = false;
    lastDecodedTime_ = 0;
    if (Ff().av_seek_frame(format_.get(), video_, 0, AVSEEK_FLAG_BACKWARD) < 0) {
      eof_ = true;
      return kErrOpen;
    }
    Ff().avcodec_flush_buffers(decoder_.get());
    wake_.Set();
    return kOk;
  }

  void Run() override {
    bool ended = false;
    {
      std::lock_guard lock(mutex_);
      if (running_) return;
      ended = ended_;
    }
    // A stream that has ended starts from its beginning.
    if (ended) Seek(0);
    const std::uint64_t now = NowNanoseconds();
    std::lock_guard lock(mutex_);
    ended_ = false;
    since_ = now;
    running_ = true;
    wake_.Set();
  }

  void Pause() override {
    const std::uint64_t now = NowNanoseconds();
    std::lock_guard lock(mutex_);
    PauseLocked(now);
  }

  bool Running() const override {
    std::lock_guard lock(mutex_);
    return running_;
  }

  Result Update(std::uint8_t* pixels, int pitch, bool force) override {
    std::uint64_t now = NowNanoseconds();
    std::unique_lock lock(mutex_);
    request_ = {};
    if (!CatchUp(lock, &now)) return kEndOfStream;
    if (force || written_ != shown_) {
      WriteCurrent(pixels, pitch);
      return kOk;
    }
    return AtEndLocked(now) ? kEndOfStream : kPending;
  }

  Result UpdateAsync(std::uint8_t* pixels, int pitch, Event* done) override {
    std::uint64_t now = NowNanoseconds();
    std::unique_lock lock(mutex_);
    request_ = {};
    if (!CatchUp(lock, &now)) return kEndOfStream;
    if (written_ != shown_) {
      WriteCurrent(pixels, pitch);
      return kOk;
    }
    if (AtEndLocked(now)) return kEndOfStream;
    request_ = Request{pixels, pitch, done};
    status_ = kPending;
    lock.unlock();
    wake_.Set();
    return kPending;
  }

  Result CompletionStatus() const override {
    std::lock_guard lock(mutex_);
    return status_;
  }

  void CancelUpdate() override {
    std::lock_guard lock(mutex_);
    request_ = {};
  }

  const std::vector<std::int16_t>& Sound() const override { return sound_; }

 private:
  bool HasAudio() const {
    for (unsigned i = 0; i < format_->nb_streams; ++i)
      if (format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return true;
    return false;
  }

  struct Request {
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    Event* done = nullptr;
  };

  // The stream time at clock reading `now`. A reading older than the start of the running stretch (taken by a call
  // before a Run or Seek on another thread started the stretch from a later one) counts as that start.
  std::int64_t TimeLocked(std::uint64_t now) const {
    if (!running_) return base_;
    return base_ + static_cast<std::int64_t>((now > since_ ? now - since_ : 0) / 100);
  }

  void PauseLocked(std::uint64_t now) {
    if (!running_) return;
    base_ = TimeLocked(now);
    running_ = false;
  }

  void RecycleQueue() {
    for (ReadyFrame& f : queue_) spare_.push_back(std::move(f.pixels));
    queue_.clear();
  }

  // Makes the frame due at the stream time current, waiting for the decoding thread when the frames it has ready
  // end before that time. False when the stream holds no frame at all (nothing decoded before its end). `now` is the
  // clock read before the lock, and again after each wait.
  bool CatchUp(std::unique_lock<std::mutex>& lock, std::uint64_t* now) {
    while (true) {
      const std::int64_t streamTime = TimeLocked(*now);
      while (!queue_.empty() && (queue_.front().time <= streamTime || !haveCurrent_)) {
        spare_.push_back(std::move(current_.pixels));
        current_ = std::move(queue_.front());
        queue_.pop_front();
        haveCurrent_ = true;
        ++shown_;
      }
      // Room was made: the thread decodes on.
      wake_.Set();
      if (!queue_.empty() || eof_) return haveCurrent_;
      decoded_.Reset();
      lock.unlock();
      decoded_.Wait(kInfinite);
      *now = NowNanoseconds();
      lock.lock();
    }
  }

  // The last frame has been shown and its time has passed: the stream ends and pauses.
  bool AtEndLocked(std::uint64_t now) {
    if (!eof_ || !queue_.empty() || TimeLocked(now) < current_.time + timePerFrame_) return false;
    ended_ = true;
    PauseLocked(now);
    return true;
  }

  void WriteCurrent(std::uint8_t* pixels, int pitch) {
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y)
      std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * pitch, current_.pixels.data() + y * framePitch_, row);
    written_ = shown_;
  }

  // Decodes the next frame of the file into out (converted). False at the end of the stream or on a failure.
  bool DecodeFrame(ReadyFrame* out) {
    while (true) {
      const int r = Ff().avcodec_receive_frame(decoder_.get(), frame_.get());
      if (r == 0) {
        const std::int64_t ts = frame_->best_effort_timestamp;
        const AVStream* stream = format_->streams[video_];
        const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        out->time = ts != AV_NOPTS_VALUE ? ToUnits(ts - start, stream->time_base) : lastDecodedTime_ + timePerFrame_;
        lastDecodedTime_ = out->time;
        out->pixels.resize(framePitch_ * static_cast<std::size_t>(height_));
        return Convert(out->pixels.data(), static_cast<int>(framePitch_));
      }
      if (r != AVERROR(EAGAIN) || decoderDrained_) return false;
      if (Ff().av_read_frame(format_.get(), packet_.get()) < 0) {
        decoderDrained_ = true;
        Ff().avcodec_send_packet(decoder_.get(), nullptr);
        continue;
      }
      if (packet_->stream_index == video_) Ff().avcodec_send_packet(decoder_.get(), packet_.get());
      Ff().av_packet_unref(packet_.get());
    }
  }

  bool Convert(std::uint8_t* pixels, int pitch) {
    const AVFrame* f = frame_.get();
    scale_.reset(Ff().sws_getCachedContext(scale_.release(), f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                           width_, height_, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (scale_ == nullptr) return false;
    std::uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    int pitches[4] = {pitch, 0, 0, 0};
    return Ff().sws_scale(scale_.get(), f->data, f->linesize, 0, f->height, planes, pitches) == height_;
  }

  // Completes the outstanding asynchronous update when its frame has fallen due (or the stream has ended). Returns
  // the stream time at which to look again, or -1 when only a change can help (no request, paused, nothing ready).
  std::int64_t ServeRequestLocked() {
    if (request_.done == nullptr || !running_) return -1;
    const std::uint64_t clock = NowNanoseconds();
    const std::int64_t now = TimeLocked(clock);
    while (!queue_.empty() && queue_.front().time <= now) {
      spare_.push_back(std::move(current_.pixels));
      current_ = std::move(queue_.front());
      queue_.pop_front();
      haveCurrent_ = true;
      ++shown_;
    }
    Event* done = request_.done;
    if (haveCurrent_ && written_ != shown_) {
      WriteCurrent(request_.pixels, request_.pitch);
      status_ = kOk;
    } else if (AtEndLocked(clock)) {
      status_ = kEndOfStream;
    } else if (!queue_.empty()) {
      return queue_.front().time;
    } else if (eof_) {
      return current_.time + timePerFrame_;
    } else {
      return -1;
    }
    request_ = {};
    done->Set();
    return -1;
  }

  void DecodeThread() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      const std::int64_t due = ServeRequestLocked();
      if (queue_.size() < kFramesAhead && !eof_) {
        ReadyFrame frame;
        if (!spare_.empty()) {
          frame.pixels = std::move(spare_.back());
          spare_.pop_back();
        }
        lock.unlock();
        bool ok = false;
        std::uint64_t generation = 0;
        {
          std::lock_guard decoding(decoderMutex_);
          // Read under the decoder's lock, which a seek holds while it moves the file: the frame decoded next
          // belongs to this generation.
          {
            std::lock_guard readGeneration(mutex_);
            generation = generation_;
          }
          ok = DecodeFrame(&frame);
        }
        lock.lock();
        if (generation != generation_) {
          // A seek came between the decode and now: the frame is from the old position.
          if (!frame.pixels.empty()) spare_.push_back(std::move(frame.pixels));
          continue;
        }
        if (ok) {
          queue_.push_back(std::move(frame));
        } else {
          eof_ = true;
          if (!frame.pixels.empty()) spare_.push_back(std::move(frame.pixels));
        }
        decoded_.Set();
        continue;
      }
      std::uint32_t timeout = kInfinite;
      if (due >= 0) {
        // Stream time to the clock: the wait ends when the frame falls due (whole milliseconds, rounded up).
        const std::int64_t units = std::max<std::int64_t>(due - TimeLocked(NowNanoseconds()), 0);
        timeout = static_cast<std::uint32_t>(std::min<std::int64_t>((units + 9999) / 10000, 0x7FFFFFFF));
        if (timeout == 0) continue;
      }
      wake_.Reset();
      lock.unlock();
      wake_.Wait(timeout);
      lock.lock();
    }
  }

  // Reading and decoding (decoding thread, and Open and Seek while it cannot decode).
  std::mutex decoderMutex_;
  FormatPtr format_;
  CodecPtr decoder_;
  PacketPtr packet_;
  FramePtr frame_;
  std::unique_ptr<SwsContext, ScaleFreer> scale_;
  bool decoderDrained_ = false;
  std::int64_t lastDecodedTime_ = 0;

  // Fixed after Open.
  std::vector<std::int16_t> sound_;
  int video_ = -1;
  int width_ = 0, height_ = 0;
  std::size_t framePitch_ = 0;  // bytes per row of a decoded frame
  std::int64_t timePerFrame_ = 0, duration_ = 0;

  // Shared.
  mutable std::mutex mutex_;
  std::deque<ReadyFrame> queue_;                  // decoded frames after the current one, in time order
  std::vector<std::vector<std::uint8_t>> spare_;  // pixel buffers to reuse
  ReadyFrame current_;
  bool haveCurrent_ = false, eof_ = false, ended_ = false, stop_ = false;
  std::int64_t shown_ = 0, written_ = -1;
  std::uint64_t generation_ = 0;
  bool running_ = false;
  std::int64_t base_ = 0;
  std::uint64_t since_ = 0;
  Request request_;
  Result status_ = kPending;
  Event wake_;     // the decoding thread looks again
  Event decoded_;  // the decoding thread pushed a frame or reached the end
  Thread thread_;
};

}  // namespace

Result OpenMovieStream(const std::string& nativePath, std::unique_ptr<MovieStream>* out) {
  if (!Ff().loaded) return kErrOpen;
  Ff().av_log_set_level(AV_LOG_QUIET);
  auto stream = std::make_unique<FfmpegMovieStream>();
  const Result r = stream->Open(nativePath);
  if (r != kOk) return r;
  *out = std::move(stream);
  return kOk;
}

}  // namespace platform::movie

#undef FFMPEG_FUNCTIONS

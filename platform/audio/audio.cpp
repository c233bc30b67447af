/*
 * Implements a software mixer behind a sound device and sound-buffer interface. Device creates PCM
 * Buffers that own shared sample memory and registers them in the process-wide MixerState.
 * MixLocked adds each playing buffer and then each registered mix source into a 32-bit stereo
 * accumulator, clamps the result to 16-bit output, and hands it to capture and to the tap. Every
 * call that changes state a mix reads first runs CatchUpLocked under the mixer mutex.
 * CreateSoundDevice picks the output kind and allows one live device at a time.
 */
#include "platform/audio/audio.h"

#include <errno.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/audio/mixer.h"
#include "platform/base/backend.h"
#include "platform/base/debug_output.h"
#include "platform/base/clock.h"

namespace platform {

// Lays the fields out little-endian at fixed offsets 0..17; for example, channels 2 becomes the
// bytes 02 00 at offsets 2 and 3.
void WaveFormatToBytes(const WaveFormat& f, std::uint8_t out[kWaveFormatBytes]) {
  auto put16 = [&](int at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put16(0, f.formatTag);
  put16(2, f.channels);
  put32(4, f.samplesPerSec);
  put32(8, f.avgBytesPerSec);
  put16(12, f.blockAlign);
  put16(14, f.bitsPerSample);
  put16(16, f.extraSize);
}

// size is clamped to 0..kWaveFormatBytes, and bytes past it stay zero: a 16-byte input yields
// extraSize 0, and a negative size yields an all-zero format.
WaveFormat WaveFormatFromBytes(const std::uint8_t* bytes, int size) {
  std::uint8_t b[kWaveFormatBytes] = {};
  std::memcpy(b, bytes, static_cast<std::size_t>(std::clamp(size, 0, kWaveFormatBytes)));
  auto get16 = [&](int at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); };
  auto get32 = [&](int at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
  };
  return WaveFormat{get16(0), get16(2), get32(4), get32(8), get16(12), get16(14), get16(16)};
}

namespace mixer {

constexpr std::uint32_t kMaxBufferBytes = 0x0FFFFFFFu;
constexpr std::uint32_t kLockEntireBuffer = 0x2;

// Amplitude of an attenuation in hundredths of a decibel, in 1/32768 units.
int GainQ15(std::int32_t hundredthsDb) {
  // Non-negative values give unity gain. For example, -600 gives 10^-0.3 × 32768, which rounds to
  // 16423.
  if (hundredthsDb >= 0) return 32768;
  return static_cast<int>(std::lround(std::pow(10.0, hundredthsDb / 2000.0) * 32768.0));
}

MixerState& Mixer() {
  static MixerState* state = new MixerState;  // lives to the process end: the audio thread may outlast statics
  return *state;
}

class Buffer final : public SoundBuffer {
 public:
  // The frame count rounds down to whole frames. The sample memory is shared with any duplicates
  // of this buffer.
  Buffer(std::shared_ptr<std::vector<std::uint8_t>> memory, const WaveFormat& format)
      : memory_(std::move(memory)), format_(format) {
    frames_ = static_cast<std::uint32_t>(memory_->size() / format_.blockAlign);
    UpdateStep();
  }

  // Hands out direct pointers into the memory, split at the buffer end. Example: with size 1000,
  // offset 800 and bytes 400, part1 is at 800 with size 200 and part2 is at 0 with size 200. When
  // the span fits, part2 is null and size2 is 0.
  AudioResult Lock(std::uint32_t offset, std::uint32_t bytes, void** part1, std::uint32_t* size1, void** part2,
                   std::uint32_t* size2, std::uint32_t flags) override {
    const std::uint32_t size = static_cast<std::uint32_t>(memory_->size());
    if (part1 == nullptr || size1 == nullptr) return kDsErrInvalidParam;
    if ((flags & kLockEntireBuffer) != 0) {
      offset = 0;
      bytes = size;
    }
    if (offset >= size || bytes > size || bytes == 0) return kDsErrInvalidParam;
    const std::uint32_t first = std::min(bytes, size - offset);
    *part1 = memory_->data() + offset;
    *size1 = first;
    if (part2 != nullptr) *part2 = first < bytes ? memory_->data() : nullptr;
    if (size2 != nullptr) *size2 = bytes - first;
    // A wrapping span with no second pointer fails, even though part1 and size1 were already
    // written.
    if (first < bytes && (part2 == nullptr || size2 == nullptr)) return kDsErrInvalidParam;
    return kDsOk;
  }
  // Lock wrote straight into the sample memory, so there is nothing to copy back.
  AudioResult Unlock(void*, std::uint32_t, void*, std::uint32_t) override { return kDsOk; }

  // Play resumes from the current position and does not rewind; the looping flag is reread on each
  // call.
  AudioResult Play(std::uint32_t flags) override {
    MixerState& m = Mixer();
    std::lock_guard lock(m.mutex);
    CatchUpLocked(m);
    playing_ = true;
    looping_ = (flags & kDsbPlayLooping) != 0;
    return kDsOk;
  }
  AudioResult Stop() override {
    MixerState& m = Mixer();
    std::lock_guard lock(m.mutex);
    CatchUpLocked(m);
    // Stop keeps the position, so a later Play continues from there.
    playing_ = false;
    return kDsOk;
  }
  AudioResult GetStatus(std::uint32_t* status) override {
    if (status == nullptr) return kDsErrInvalidParam;
    MixerState& m = Mixer();
    std::lock_guard lock(m.mutex);
    CatchUpLocked(m);
    *status = playing_ ? (kDsbStatusPlaying | (looping_ ? kDsbStatusLooping : 0u)) : 0u;
    return kDsOk;
  }
  AudioResult GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) override {
    MixerState& m = Mixer();
    std::lock_guard lock(m.mutex);
    CatchUpLocked(m);
    // The high 32 bits of the 32.32 position are the whole frame.
    const std::uint32_t frame = static_cast<std::uint32_t>(position_ >> 32);
    const std::uint32_t playByte = frame * format_.blockAlign;
    if (play != nullptr) *play = playByte;
    if (write != nullptr) {
      // The write cursor runs about 10 ms ahead of a playing cursor.
      const std::uint32_t lead = playing_ ? (format_.samplesPerSec / 100) * format_.blockAlign : 0;
      *write = static_cast<std::uint32_t>((playByte + static_cast<std::uint64_t>(lead)) % memory_->size());
    }
    return kDsOk;
  }
  AudioResult SetCurrentPosition(std::uint32_t offset) override {
    MixerState& m = Mixer();
    std::lock_guard lock(m.mutex);
    CatchUpLocked(m);
    if (offset >= memory_->size()) return kDsErrInvalidParam;
    // Rounds down to a frame and clears the fraction; with blockAlign 4, offset 10 becomes frame
    // 2.
    position_ = static_cast<std::uint64_t>(offset / format_.blockAlign) << 32;
    return kDsOk;
  }
  AudioResult SetVolume(std::int32_t v) override {
    if (v < kDsbVolumeMin || v > kDsbVolumeMax) return kDsErrInvalidParam;
    MixerState& m = Mixer();
    std::lock_guard lock(m.mutex);
    CatchUpLocked(m);
    volume_ = v;
    UpdateGains();
    return kDsOk;
  }
  AudioResult GetVolume(std::int32_t* v) override {
    if (v == nullptr) return kDsErrInvalidParam;
    MixerState& m = Mixer();
    std::lock_guard lock(m.mutex);
    *v = volume_;
    return kDsOk;
  }
  AudioResult SetFrequency(std::uint32_t hz) override {
    // 0 returns the buffer to its format's own rate in UpdateStep.
    if (hz != 0 && (hz < 100 || hz > 200000)) return kDsErrInvalidParam;
    MixerState& m = Mixer();
    std::lock_guard lock(m.mutex);
    CatchUpLocked(m);
    frequency_ = hz;
    UpdateStep();
    return kDsOk;
  }
  AudioResult SetPan(std::int32_t pan) override {
    if (pan < -10000 || pan > 10000) return kDsErrInvalidParam;
    MixerState& m = Mixer();
    std::lock_guard lock(m.mutex);
    CatchUpLocked(m);
    pan_ = pan;
    UpdateGains();
    return kDsOk;
  }
  AudioResult SetFormat(const WaveFormat*) override { return kDsErrUnsupported; }

  void Release() override {
    MixerState& m = Mixer();
    {
      std::lock_guard lock(m.mutex);
      CatchUpLocked(m);
      // The buffer leaves the mixer list under the lock before delete, so MixLocked never visits a
      // deleted buffer.
      m.buffers.erase(std::remove(m.buffers.begin(), m.buffers.end(), this), m.buffers.end());
    }
    delete this;
  }

  // Under the mixer lock: adds this buffer's next frames into acc (stereo, Q15-scaled samples).
  void MixInto(std::int32_t* acc, int frames) {
    if (!playing_ || frames_ == 0) return;
    const std::uint8_t* data = memory_->data();
    const bool stereo = format_.channels == 2;
    const bool wide = format_.bitsPerSample == 16;
    const std::uint64_t end = static_cast<std::uint64_t>(frames_) << 32;
    int i = 0;
    // The fast path needs a step of exactly one frame (source rate equal to kMixRate) and 16-bit
    // stereo data.
    if (step_ == (std::uint64_t{1} << 32) && wide && stereo) {
      // The common case: 16-bit stereo at the mix rate, whole runs up to the buffer's end.
      while (i < frames) {
        std::uint32_t frame = static_cast<std::uint32_t>(position_ >> 32);
        // The run stops at whichever comes first, the output or the buffer end. Example: frames_
        // 100, frame 90 and 32 frames wanted give a run of 10, a wrap, then 22.
        const int run = static_cast<int>(std::min<std::uint64_t>(frames - i, frames_ - frame));
        const std::int16_t* s = reinterpret_cast<const std::int16_t*>(data) + static_cast<std::size_t>(frame) * 2;
        std::int32_t* a = acc + static_cast<std::size_t>(i) * 2;
        const std::int32_t gl = gainLeft_, gr = gainRight_;
        for (int k = 0; k < run; ++k) {
          // Q15 scaling: a gain of 32768 leaves the sample unchanged, and 16384 halves it.
          a[2 * k] += (s[2 * k] * gl) >> 15;
          a[2 * k + 1] += (s[2 * k + 1] * gr) >> 15;
        }
        i += run;
        position_ += static_cast<std::uint64_t>(run) << 32;
        // A buffer that is not looping stops here and leaves the rest of acc untouched.
        if (position_ >= end && !Wrap(end)) return;
      }
      return;
    }
    for (; i < frames; ++i) {
      const std::size_t frame = static_cast<std::size_t>(position_ >> 32);
      std::int32_t l, r;
      if (wide) {
        const std::int16_t* s = reinterpret_cast<const std::int16_t*>(data) + frame * format_.channels;
        l = s[0];
        r = stereo ? s[1] : l;
      } else {
        const std::uint8_t* s = data + frame * format_.channels;
        // 8-bit data is unsigned and centred at 128: 255 maps to 32512 and 0 maps to -32768.
        l = (s[0] - 128) << 8;
        r = stereo ? (s[1] - 128) << 8 : l;
      }
      acc[2 * i] += (l * gainLeft_) >> 15;
      acc[2 * i + 1] += (r * gainRight_) >> 15;
      // Adds the fractional step, so a rate below kMixRate repeats source frames and a rate above
      // it skips them.
      position_ += step_;
      if (position_ >= end && !Wrap(end)) return;
    }
  }

  bool playing_ = false;

 private:
  // At or past the end: a looping buffer goes round, any other stops at 0. False when it stopped.
  bool Wrap(std::uint64_t end) {
    if (looping_) {
      // The modulo keeps the overshoot: with an end of 100 frames, a position of 101.5 becomes
      // 1.5.
      position_ %= end;
      return true;
    }
    playing_ = false;
    position_ = 0;
    return false;
  }
  void UpdateStep() {
    const std::uint64_t rate = frequency_ != 0 ? frequency_ : format_.samplesPerSec;
    // Example: a rate of half kMixRate gives 0x80000000, half a source frame per output frame.
    step_ = (rate << 32) / kMixRate;
    // A step of at least 1 keeps the position moving, so the end is always reached eventually.
    if (step_ == 0) step_ = 1;
  }
  void UpdateGains() {
    // Positive pan lowers only the left side and negative pan only the right. Example: volume 0
    // and pan 1000 give a left gain of 10362 and a right gain of 32768.
    gainLeft_ = GainQ15(volume_ + (pan_ > 0 ? -pan_ : 0));
    gainRight_ = GainQ15(volume_ + (pan_ < 0 ? pan_ : 0));
  }

  std::shared_ptr<std::vector<std::uint8_t>> memory_;
  WaveFormat format_;
  std::uint32_t frames_ = 0;
  bool looping_ = false;
  std::uint64_t position_ = 0;  // frames, 32.32 fixed point
  // Source frames advanced per output frame, in 32.32 fixed point.
  std::uint64_t step_ = 0;
  std::uint32_t frequency_ = 0;
  std::int32_t volume_ = 0;
  std::int32_t pan_ = 0;
  std::int32_t gainLeft_ = 32768;
  std::int32_t gainRight_ = 32768;

  // DuplicateSoundBuffer copies the private sample memory and settings.
  friend class Device;
};

// The primary buffer: only its format and play state are kept; the mixer's format does not change.
class PrimaryBuffer final : public SoundBuffer {
 public:
  AudioResult Lock(std::uint32_t, std::uint32_t, void**, std::uint32_t*, void**, std::uint32_t*,
                   std::uint32_t) override {
    return kDsErrUnsupported;
  }
  AudioResult Unlock(void*, std::uint32_t, void*, std::uint32_t) override { return kDsErrUnsupported; }
  AudioResult Play(std::uint32_t) override { return kDsOk; }
  AudioResult Stop() override { return kDsOk; }
  // Always reports playing and looping.
  AudioResult GetStatus(std::uint32_t* status) override {
    if (status == nullptr) return kDsErrInvalidParam;
    *status = kDsbStatusPlaying | kDsbStatusLooping;
    return kDsOk;
  }
  AudioResult GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) override {
    if (play != nullptr) *play = 0;
    if (write != nullptr) *write = 0;
    return kDsOk;
  }
  AudioResult SetCurrentPosition(std::uint32_t) override { return kDsErrUnsupported; }
  AudioResult SetVolume(std::int32_t) override { return kDsOk; }
  AudioResult GetVolume(std::int32_t* v) override {
    if (v == nullptr) return kDsErrInvalidParam;
    *v = 0;
    return kDsOk;
  }
  AudioResult SetFrequency(std::uint32_t) override { return kDsErrUnsupported; }
  AudioResult SetPan(std::int32_t) override { return kDsOk; }
  AudioResult SetFormat(const WaveFormat* format) override {
    if (format == nullptr || format->formatTag != kWaveFormatPcm) return kDsErrInvalidParam;
    format_ = *format;
    return kDsOk;
  }
  void Release() override { delete this; }

 private:
  WaveFormat format_{};
};

bool ValidPcmFormat(const WaveFormat& f) {
  // blockAlign must equal channels × bytes per sample, for example 4 for 16-bit stereo. The rate
  // range matches SetFrequency and GetCaps.
  return f.formatTag == kWaveFormatPcm && (f.channels == 1 || f.channels == 2) &&
         (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.blockAlign == f.channels * f.bitsPerSample / 8 &&
         f.samplesPerSec >= 100 && f.samplesPerSec <= 200000;
}

class Device final : public SoundDevice {
 public:
  explicit Device(AudioOutput* output) : output_(output) {}
  AudioResult Initialize(const void*) override {
    // A second Initialize fails.
    if (initialised_) return kDsErrGeneric;
    initialised_ = true;
    return kDsOk;
  }
  AudioResult SetCooperativeLevel(std::uintptr_t, std::uint32_t) override { return kDsOk; }
  AudioResult CreateSoundBuffer(const SoundBufferDesc* desc, SoundBuffer** out) override {
    if (desc == nullptr || out == nullptr) return kDsErrInvalidParam;
    *out = nullptr;
    if ((desc->flags & kDsbCapsPrimaryBuffer) != 0) {
      // A primary buffer must come with no size and no format.
      if (desc->bufferBytes != 0 || desc->format != nullptr) return kDsErrInvalidParam;
      *out = new PrimaryBuffer;
      return kDsOk;
    }
    if (desc->format == nullptr || !ValidPcmFormat(*desc->format)) return kDsErrInvalidParam;
    if (desc->bufferBytes < 4 || desc->bufferBytes > kMaxBufferBytes) return kDsErrInvalidParam;
    // Rounds down to whole frames: 1001 bytes with blockAlign 4 become 1000.
    const std::uint32_t bytes = desc->bufferBytes - desc->bufferBytes % desc->format->blockAlign;
    std::shared_ptr<std::vector<std::uint8_t>> memory;
    try {
      memory = std::make_shared<std::vector<std::uint8_t>>(bytes, std::uint8_t{0});
    } catch (const std::bad_alloc&) {
      return kDsErrOutOfMemory;
    }
    return Add(new Buffer(std::move(memory), *desc->format), out);
  }
  AudioResult DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** out) override {
    if (out == nullptr) return kDsErrInvalidParam;
    *out = nullptr;
    Buffer* source = dynamic_cast<Buffer*>(original);
    if (source == nullptr) return kDsErrInvalidParam;
    // The copy shares the sample memory but starts stopped at position 0. Volume, pan and
    // frequency are copied under the lock.
    Buffer* copy = new Buffer(source->memory_, source->format_);
    {
      std::lock_guard lock(Mixer().mutex);
      copy->volume_ = source->volume_;
      copy->pan_ = source->pan_;
      copy->frequency_ = source->frequency_;
      copy->UpdateGains();
      copy->UpdateStep();
    }
    return Add(copy, out);
  }
  AudioResult GetCaps(SoundDeviceCaps* caps) override {
    if (caps == nullptr) return kDsErrInvalidParam;
    *caps = SoundDeviceCaps{kDsCapsPrimaryMono | kDsCapsPrimaryStereo | kDsCapsPrimary8Bit | kDsCapsPrimary16Bit |
                                kDsCapsSecondaryMono | kDsCapsSecondaryStereo | kDsCapsSecondary8Bit |
                                kDsCapsSecondary16Bit,
                            100, 200000, 0, 0};
    return kDsOk;
  }
  void Release() override;

 private:
  AudioResult Add(Buffer* buffer, SoundBuffer** out) {
    MixerState& m = Mixer();
    std::lock_guard lock(m.mutex);
    CatchUpLocked(m);
    // Once registered, the buffer is mixed from the first Play.
    m.buffers.push_back(buffer);
    *out = buffer;
    return kDsOk;
  }

  AudioOutput* output_;
  bool initialised_ = false;
};

void Device::Release() {
  AudioOutput* output = output_;
  output_ = nullptr;
  delete output;  // an output thread stops before the device goes
  MixerState& m = Mixer();
  {
    std::lock_guard lock(m.mutex);
    CatchUpLocked(m);
    // Clearing deviceLive lets CreateSoundDevice succeed again.
    m.deviceLive = false;
    m.active = AudioOutputKind::None;
  }
  delete this;
}

void MixLocked(MixerState& m, std::int16_t* out, int frames) {
  if (frames <= 0) return;
  // assign zeroes the 32-bit accumulator. Sums may exceed 16 bits until the clamp: two samples of
  // 30000 add to 60000 and come out as 32767.
  m.accumulator.assign(static_cast<std::size_t>(frames) * kMixChannels, 0);
  for (Buffer* b : m.buffers) b->MixInto(m.accumulator.data(), frames);
  // Sources run after every buffer, in the order they were added.
  for (const auto& [source, context] : m.sources) source(context, m.accumulator.data(), frames);
  for (std::size_t i = 0; i < m.accumulator.size(); ++i)
    out[i] = static_cast<std::int16_t>(std::clamp(m.accumulator[i], -32768, 32767));
  // Capture and the tap both see the clamped 16-bit output.
  CaptureLocked(m, out, frames);
  if (m.tap != nullptr) m.tap(m.tapContext, out, frames);
}

// A desktop run without sound says so once on stderr.
void ReportNoSound() {
  static bool said = false;
  // Printed at most once per process.
  if (said) return;
  said = true;
  std::fprintf(stderr, "%s: no sound device could be opened; the game runs without sound\n",
               program_invocation_short_name);
}

AudioOutputKind OutputFromEnvironment(AudioOutputKind requested) {
  // An explicit request wins; ENGINE_AUDIO is consulted only for Automatic, and only the exact
  // value "none" disables sound.
  if (requested != AudioOutputKind::Automatic) return requested;
  const char* value = std::getenv("ENGINE_AUDIO");
  if (value != nullptr && std::strcmp(value, "none") == 0) return AudioOutputKind::None;
  return AudioOutputKind::Automatic;
}

}  // namespace mixer

using mixer::Buffer;
using mixer::CatchUpLocked;
using mixer::Device;
using mixer::Mixer;
using mixer::MixerState;
using mixer::MixLocked;
using mixer::OutputFromEnvironment;
using mixer::ReportNoSound;

AudioResult CreateSoundDevice(SoundDevice** out) {
  if (out == nullptr) return kDsErrInvalidParam;
  *out = nullptr;
  MixerState& m = Mixer();
  AudioOutputKind kind;
  {
    std::lock_guard lock(m.mutex);
    // Only one device may be live at a time.
    if (m.deviceLive) return kDsErrGeneric;
    kind = OutputFromEnvironment(m.requested);
  }
  if (kind == AudioOutputKind::None) return kDsErrNoDriver;
  AudioOutput* output = nullptr;
  if (kind == AudioOutputKind::Sdl) {
#if defined(PLATFORM_HAVE_SDL)
    output = OpenSdlAudioOutput();
#endif
    // An explicit SDL request fails when no SDL output opens, whereas Automatic falls back to
    // clock pacing.
    if (output == nullptr) return kDsErrNoDriver;
    kind = AudioOutputKind::Pulled;
  } else if (kind == AudioOutputKind::Automatic) {
    kind = AudioOutputKind::Clock;
#if defined(PLATFORM_HAVE_SDL)
    // A desktop without a working sound device (no card, no sound server) keeps the clock-paced output: sounds load
    // and play in silence, as headless, instead of the engine losing its sound and the game its sound data.
    if (Backend().Kind() == BackendKind::Sdl) {
      output = OpenSdlAudioOutput();
      if (output != nullptr) {
        kind = AudioOutputKind::Pulled;
      } else {
        ReportNoSound();
      }
    }
#endif
  }
  {
    std::lock_guard lock(m.mutex);
    m.deviceLive = true;
    m.active = kind;
    // The clock origin and the mixed-frame count restart with each device.
    m.clockOriginNs = ObserveNanoseconds();
    m.clockOriginVirtual = IsVirtualClock();
    m.clockFramesMixed = 0;
  }
  *out = new Device(output);
  return kDsOk;
}

namespace {
std::atomic<bool> g_enumerationAvailable{true};
}  // namespace

void SetSoundDeviceEnumerationAvailable(bool available) { g_enumerationAvailable = available; }

bool EnumerateSoundDevices(int (*callback)(const char*, const char*, void*), void* context) {
  if (callback == nullptr || !g_enumerationAvailable) return false;
  // Offers one fixed device, and the callback's return value is ignored.
  callback("Primary Sound Driver", "", context);
  return true;
}

// The entry point for an output that pulls samples; it mixes under the mixer lock.
void MixAudio(std::int16_t* out, int frames) {
  MixerState& m = Mixer();
  std::lock_guard lock(m.mutex);
  MixLocked(m, out, frames);
}

// Counts registered buffers, whether or not they are playing.
int LiveSoundBufferCount() {
  MixerState& m = Mixer();
  std::lock_guard lock(m.mutex);
  return static_cast<int>(m.buffers.size());
}

int PlayingSoundBufferCount() {
  MixerState& m = Mixer();
  std::lock_guard lock(m.mutex);
  CatchUpLocked(m);
  return static_cast<int>(std::count_if(m.buffers.begin(), m.buffers.end(), [](Buffer* b) { return b->playing_; }));
}

void MixUpToNow() {
  MixerState& m = Mixer();
  std::lock_guard lock(m.mutex);
  CatchUpLocked(m);
}

void AddMixSource(MixSource source, void* context) {
  MixerState& m = Mixer();
  std::lock_guard lock(m.mutex);
  CatchUpLocked(m);
  // The same pair may be added more than once; RemoveMixSource erases every equal pair.
  m.sources.emplace_back(source, context);
}

void RemoveMixSource(MixSource source, void* context) {
  MixerState& m = Mixer();
  std::lock_guard lock(m.mutex);
  CatchUpLocked(m);
  std::erase(m.sources, std::pair<MixSource, void*>(source, context));
}

void SetMixTap(MixTap tap, void* context) {
  MixerState& m = Mixer();
  std::lock_guard lock(m.mutex);
  CatchUpLocked(m);
  m.tap = tap;
  m.tapContext = context;
}

// Read only by CreateSoundDevice, so it takes effect at the next device creation.
void RequestAudioOutput(AudioOutputKind kind) {
  MixerState& m = Mixer();
  std::lock_guard lock(m.mutex);
  m.requested = kind;
}

}  // namespace platform

// Decoding to PCM: the converter over a stream source that tries PCM WAV, compressed WAV, Ogg Vorbis and MPEG
// audio in turn, and the small WAV routines.
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/files/file_functions.h"
#include "engine/core/log.h"
#include "engine/core/mem_alloc.h"
#include "engine/sound/acm.h"
#include "engine/sound/sound.h"

// Compares the two formats through their byte serializations of platform::kWaveFormatBytes each,
// so any gap between struct fields plays no part in the result.
bool SameWaveFormat(const WaveFormatEx& a, const WaveFormatEx& b) {
  std::uint8_t x[platform::kWaveFormatBytes], y[platform::kWaveFormatBytes];
  platform::WaveFormatToBytes(a, x);
  platform::WaveFormatToBytes(b, y);
  return std::memcmp(x, y, sizeof x) == 0;
}

namespace {

// Reads bytes as one-byte items, so the return value is a byte count. A request of zero or fewer
// bytes returns 0 without touching the source, and a negative result from the source is reported
// as 0.
int SrcRead(SoundConverter* c, void* buffer, int bytes) {
  if (bytes <= 0) return 0;
  const int items = c->source.functions.read(buffer, 1, bytes, c->source.handle);
  return items < 0 ? 0 : items;
}
bool SrcReadExact(SoundConverter* c, void* buffer, int bytes) { return SrcRead(c, buffer, bytes) == bytes; }
int SrcTell(SoundConverter* c) { return c->source.functions.tell(c->source.handle); }
// Origin 0 is the start of the source. SrcSize below uses origin 2 for the end.
int SrcSeek(SoundConverter* c, int position) { return c->source.functions.seek(c->source.handle, position, 0); }
// The source's length; the position is left at the start.
int SrcSize(SoundConverter* c) {
  // Seeking to the end makes the following tell report the total length. Callers rely on the
  // rewind to 0 afterwards.
  c->source.functions.seek(c->source.handle, 0, 2);
  const int size = SrcTell(c);
  SrcSeek(c, 0);
  return size;
}

// Little-endian load. For example, the bytes 10 00 00 00 give 16.
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Accepts only mono or stereo, 8- or 16-bit PCM whose blockAlign matches the sample layout, for
// example 2 × 16 / 8 = 4 for stereo 16-bit, at a rate between 1000 and 192000.
bool PlayablePcm(const WaveFormatEx& f) {
  return f.formatTag == platform::kWaveFormatPcm && (f.channels == 1 || f.channels == 2) &&
         (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.blockAlign == f.channels * f.bitsPerSample / 8 &&
         f.samplesPerSec >= 1000 && f.samplesPerSec <= 192000;
}

// The RIFF / WAVE / fmt / data walk shared by both WAV decoders. Leaves the fmt chunk (owned, MemFree) in *fmt and
// the source positioned at the data.
bool WalkWav(SoundConverter* c, std::uint8_t** fmt) {
  *fmt = nullptr;
  // A RIFF header, its size and WAVE take 12 bytes, so anything shorter cannot hold them.
  const int fileSize = SrcSize(c);
  if (fileSize < 12) return false;
  std::uint8_t header[8];
  if (!SrcReadExact(c, header, 8) || std::memcmp(header, "RIFF", 4) != 0) return false;
  if (!SrcReadExact(c, header, 4) || std::memcmp(header, "WAVE", 4) != 0) return false;
  if (!SrcReadExact(c, header, 8) || std::memcmp(header, "fmt ", 4) != 0) return false;
  const std::uint32_t fmtSize = Le32(header + 4);
  c->fmtPosition = SrcTell(c);
  // The fmt chunk must hold at least the 16-byte base fields, at most 1024 bytes, and must fit in
  // what is left of the source after its header.
  if (fmtSize < 16 || fmtSize > 1024 || fmtSize > static_cast<std::uint32_t>(fileSize - c->fmtPosition)) return false;
  c->fmtSize = static_cast<int>(fmtSize);
  *fmt = static_cast<std::uint8_t*>(ENGINE_ALLOC_ZEROED(c->fmtSize + 2));
  if (*fmt == nullptr) return false;
  if (!SrcReadExact(c, *fmt, c->fmtSize)) return false;
  // RIFF chunks are padded to an even length, so a 17-byte fmt chunk is followed by the next chunk
  // header 18 bytes later, the same as an 18-byte one.
  long long position = c->fmtPosition + static_cast<long long>(fmtSize + (fmtSize & 1));
  for (;;) {
    // Unknown chunks are skipped one by one. The walk fails once a whole 8-byte chunk header no
    // longer fits before the end of the source.
    if (position + 8 > fileSize) return false;
    SrcSeek(c, static_cast<int>(position));
    if (!SrcReadExact(c, header, 8)) return false;
    const std::uint32_t size = Le32(header + 4);
    position += 8;
    if (std::memcmp(header, "data", 4) == 0) {
      c->dataStart = static_cast<int>(position);
      // A data chunk that claims more than the file holds plays what is there.
      c->dataSize = static_cast<int>(std::min<long long>(size, fileSize - position));
      return true;
    }
    // Skips the body of a non-data chunk together with its pad byte.
    position += static_cast<long long>(size) + (size & 1);
  }
}

// Builds the compressed-data path. It takes the codec's suggested output format, copies the whole
// encoded data chunk into memory, and puts the source back at dataStart. It then opens two
// identical streams: acmMain decodes, and acmSpare is kept unused so a backward seek can swap to a
// fresh stream. work is sized to one second of output. On failure, partial allocations are left
// for FreeAcm.
bool PrepareAcm(SoundConverter* c) {
  if (AcmFormatSuggest(c->acmSourceFormat, c->acmSourceFormatSize, &c->outputFormat) == -1) return false;
  if (c->dataSize <= 0) return false;
  c->encoded = static_cast<std::uint8_t*>(ENGINE_ALLOC(c->dataSize));
  if (c->encoded == nullptr) return false;
  SrcSeek(c, c->dataStart);
  c->encodedSize = SrcRead(c, c->encoded, c->dataSize);
  c->encodedPosition = 0;
  SrcSeek(c, c->dataStart);
  c->acmMain = AcmStreamOpen(c->acmSourceFormat, c->acmSourceFormatSize, c->outputFormat);
  c->acmSpare = AcmStreamOpen(c->acmSourceFormat, c->acmSourceFormatSize, c->outputFormat);
  if (c->acmMain == nullptr || c->acmSpare == nullptr) return false;
  c->workSize = static_cast<int>(c->outputFormat.avgBytesPerSec);
  c->scratch = static_cast<std::uint8_t*>(ENGINE_ALLOC(c->workSize));
  if (c->scratch == nullptr) return false;
  c->kind = kConverterAcm;
  return true;
}

// Each pointer is nulled after release, so a second call does not free the same blocks again.
void FreeAcm(SoundConverter* c) {
  AcmStreamClose(c->acmMain);
  AcmStreamClose(c->acmSpare);
  c->acmMain = c->acmSpare = nullptr;
  if (c->acmSourceFormat != nullptr) MemFree(c->acmSourceFormat);
  if (c->scratch != nullptr) MemFree(c->scratch);
  if (c->encoded != nullptr) MemFree(c->encoded);
  c->acmSourceFormat = c->scratch = c->encoded = nullptr;
}

// Frames that must follow one another header to header, each agreeing with the first in version, layer, rate and
// channels, before bytes are taken for MPEG audio. Two bytes that merely look like a frame start are common in
// other data.
constexpr int kMpegRunFrames = 3;

// Bitrate and padding are left out of the comparison, so frames of a variable-bitrate stream still
// agree.
bool SameStream(const MpegFrameHeader& a, const MpegFrameHeader& b) {
  return a.mpeg1 == b.mpeg1 && a.layer == b.layer && a.sampleRate == b.sampleRate && a.channels == b.channels;
}

// Whether the frame at start begins a run of agreeing frames: kMpegRunFrames of them, or at least two that reach
// the end of the data. The source position is left undefined.
bool MpegRunAgrees(SoundConverter* c, long long start, const MpegFrameHeader& first, long long dataEnd) {
  // With kMpegRunFrames at 3, the loop checks the second frame and then the third. If the end of
  // the data is reached before the second frame, the result is false, so a lone frame is refused.
  // If it is reached before the third frame, two frames are enough.
  long long position = start + first.frameBytes;
  for (int count = 1; count < kMpegRunFrames; ++count) {
    if (position >= dataEnd) return count >= 2;
    std::uint8_t h[4];
    MpegFrameHeader next{};
    SrcSeek(c, static_cast<int>(position));
    if (!SrcReadExact(c, h, 4) || ParseMpegFrameHeader(h, &next) != 0 || !SameStream(first, next)) return false;
    position += next.frameBytes;
  }
  return true;
}

}  // namespace

// Succeeds only for a WAV whose fmt tag is PCM and whose layout PlayablePcm accepts. On success
// the source sits at the data and PCM is passed through unconverted. Other WAVs fall through to
// OpenAcmWav.
int OpenWavPcm(SoundConverter* c) {
  std::uint8_t* fmt = nullptr;
  const bool walked = WalkWav(c, &fmt);
  // The format tag is the first two bytes of the fmt chunk, read little-endian.
  if (!walked || fmt == nullptr || (fmt[0] | (fmt[1] << 8)) != platform::kWaveFormatPcm) {
    if (fmt != nullptr) MemFree(fmt);
    return -1;
  }
  c->outputFormat = platform::WaveFormatFromBytes(fmt, c->fmtSize);
  MemFree(fmt);
  WaveFormatEx& f = c->outputFormat;
  // A 16-byte fmt has no extra-size field. Bits per sample is rebuilt from blockAlign: 2 channels
  // with blockAlign 4 give 4 / 2 × 8 = 16.
  if (c->fmtSize == 16) {
    if (f.channels == 0) return -1;
    f.bitsPerSample = static_cast<std::uint16_t>(f.blockAlign / f.channels * 8);
    f.extraSize = 0;
  }
  if (!PlayablePcm(f)) return -1;
  // The rate the buffers are sized by follows from the format, whatever the header claims.
  f.avgBytesPerSec = f.blockAlign * f.samplesPerSec;
  f.extraSize = 0;
  // Trims the data to whole sample frames, so with blockAlign 4 a 1003-byte chunk plays 1000
  // bytes.
  c->dataSize -= c->dataSize % f.blockAlign;
  SrcSeek(c, c->dataStart);
  c->workSize = static_cast<int>(f.avgBytesPerSec);
  c->kind = kConverterPcmWav;
  return 0;
}

// Takes ownership of the fmt block as the ACM source format. FreeAcm releases it on every failure
// after that point.
int OpenAcmWav(SoundConverter* c) {
  std::uint8_t* fmt = nullptr;
  if (!WalkWav(c, &fmt)) {
    if (fmt != nullptr) MemFree(fmt);
    return -1;
  }
  c->acmSourceFormat = fmt;
  c->acmSourceFormatSize = c->fmtSize;
  // A 16-byte PCM fmt that OpenWavPcm refused gets its bitsPerSample bytes (offsets 14 and 15)
  // rebuilt in place from blockAlign before the codec sees it.
  if ((fmt[0] | (fmt[1] << 8)) == platform::kWaveFormatPcm && c->fmtSize == 16) {
    const int channels = fmt[2] | (fmt[3] << 8);
    const int blockAlign = fmt[12] | (fmt[13] << 8);
    if (channels != 0) {
      const int bits = blockAlign / channels * 8;
      fmt[14] = static_cast<std::uint8_t>(bits);
      fmt[15] = static_cast<std::uint8_t>(bits >> 8);
    }
  }
  // -1 makes ConverterPcmSize ask the ACM stream for the decoded size instead of using a frame
  // count.
  c->totalFrames = -1;
  if (!PrepareAcm(c)) {
    FreeAcm(c);
    return -1;
  }
  return 0;
}

// Returns -2 when the 4 bytes lack the sync pattern and -1 when a field is invalid. Otherwise it
// fills *out when it is non-null and returns 0.
int ParseMpegFrameHeader(const std::uint8_t h[4], MpegFrameHeader* out) {
  static constexpr int kBitrates[5][14] = {{32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                           {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                           {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                                           {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                           {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
  static constexpr int kRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};
  if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0) return -2;
  MpegFrameHeader f{};
  f.mpeg1 = (h[1] & 0x08) != 0 ? 1 : 0;
  const int layerBits = (h[1] >> 1) & 3;
  if (layerBits == 0) return -1;
  // Layer bits 3, 2 and 1 become layer 0, 1 and 2, so 0 is the layer with 4-byte slots.
  f.layer = 3 - layerBits;
  const int bitrateIndex = h[2] >> 4;
  // Index 15 is forbidden; index 0 (free format) has no frame length to walk by and is refused too.
  if (bitrateIndex == 15 || bitrateIndex == 0) return -1;
  // MPEG-1 uses table row layer. Other versions use row 3 for layer 0 and row 4 for layers 1 and
  // 2. Bitrate index n (1..14) reads column n - 1.
  const int row = f.mpeg1 ? f.layer : (f.layer == 0 ? 3 : 4);
  f.bitrate = kBitrates[row][bitrateIndex - 1];
  const int rateIndex = (h[2] >> 2) & 3;
  if (rateIndex == 3) return -1;
  // kRates row 1 is used for MPEG-1 and row 0 otherwise.
  f.sampleRate = kRates[f.mpeg1][rateIndex];
  f.padding = (h[2] >> 1) & 1;
  // Mode bits 11 mean one channel. Every other mode is counted as two.
  f.channels = (h[3] & 0xC0) == 0xC0 ? 1 : 2;
  if (f.layer == 0) {
    f.frameBytes = (f.bitrate * 12000 / f.sampleRate + f.padding) * 4;
    f.samples = 96;
  } else if (f.mpeg1) {
    // Integer division truncates. For example, 128 kbps at 44100 Hz gives 128 × 144000 / 44100 =
    // 417, plus the padding bit.
    f.frameBytes = f.bitrate * 144000 / f.sampleRate + f.padding;
    f.samples = 1152;
  } else {
    f.frameBytes = f.bitrate * 72000 / f.sampleRate + f.padding;
    f.samples = 576;
  }
  if (out != nullptr) *out = f;
  return 0;
}

// Locates MPEG audio by skipping a leading ID3 tag and excluding a trailing 128-byte TAG block. It
// then scans byte by byte for the first sync, confirms it with MpegRunAgrees, and hops frame to
// frame by frameBytes, summing sample counts into totalFrames. The first frame's header fixes the
// format handed to the ACM codec.
int OpenMp3Acm(SoundConverter* c) {
  c->totalFrames = 0;
  const int fileSize = SrcSize(c);
  if (fileSize < 4) return -1;
  std::uint8_t b[10];
  long long tagLength = 0;
  if (SrcReadExact(c, b, 3) && std::memcmp(b, "ID3", 3) == 0 && SrcReadExact(c, b + 3, 7)) {
    // The tag size is four 7-bit bytes plus the 10-byte header. For example, size bytes 00 00 02
    // 01 give (2 << 7 | 1) + 10 = 267.
    tagLength = ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F)) + 10;
    // A version-4 tag with the footer flag set carries another 10 bytes.
    if (b[3] == 4 && (b[5] & 0x10) != 0) tagLength += 10;
  }
  long long trailing = fileSize;
  if (fileSize > 128) {
    SrcSeek(c, fileSize - 128);
    trailing = SrcReadExact(c, b, 3) && std::memcmp(b, "TAG", 3) == 0 ? 128 : 0;
  }
  if (tagLength >= fileSize) return -1;
  SrcSeek(c, static_cast<int>(tagLength));
  long long frames = 0;
  int first = -1;
  long long dataEnd = 0;
  MpegFrameHeader firstHeader{};
  for (;;) {
    std::uint8_t h[4];
    if (!SrcReadExact(c, h, 1)) break;
    if (h[0] != 0xFF) continue;
    if (!SrcReadExact(c, h + 1, 1)) break;
    if ((h[1] & 0xF0) != 0xF0) continue;
    if (!SrcReadExact(c, h + 2, 2)) break;
    MpegFrameHeader f{};
    // A sync pattern whose fields do not parse ends the whole attempt rather than resuming the
    // scan.
    if (ParseMpegFrameHeader(h, &f) != 0) return -1;
    // The header has just been read, so the frame begins 4 bytes before the current position.
    const long long start = SrcTell(c) - 4;
    if (first < 0) {
      if (!MpegRunAgrees(c, start, f, fileSize - trailing)) return -1;
      first = static_cast<int>(start);
      firstHeader = f;
    }
    frames += f.samples;
    dataEnd = start + f.frameBytes;
    if (dataEnd < fileSize - trailing) {
      SrcSeek(c, static_cast<int>(dataEnd));
    } else {
      break;
    }
  }
  if (first < 0) return -1;
  // Refuses streams whose decoded size, counted at two bytes per channel sample, would not fit in
  // an int.
  if (frames * 2 * firstHeader.channels > INT_MAX) return -1;
  c->totalFrames = static_cast<int>(frames);
  // The 30-byte block is zeroed, so only the bytes written below are nonzero. The bytes past the
  // base structure are set by position.
  std::uint8_t* format = static_cast<std::uint8_t*>(ENGINE_ALLOC_ZEROED(30));
  if (format == nullptr) return -1;
  const WaveFormatEx wf{0x55,
                        static_cast<std::uint16_t>(firstHeader.channels),
                        static_cast<std::uint32_t>(firstHeader.sampleRate),
                        static_cast<std::uint32_t>(firstHeader.bitrate * 1000 / 8),
                        1,
                        0,
                        12};
  platform::WaveFormatToBytes(wf, format);
  format[18] = 1;  // MPEG
  Put32(format + 20, static_cast<std::uint32_t>(firstHeader.padding));
  format[24] = static_cast<std::uint8_t>(firstHeader.frameBytes);
  format[25] = static_cast<std::uint8_t>(firstHeader.frameBytes >> 8);
  format[26] = 1;
  format[28] = 700 & 0xFF;
  format[29] = 700 >> 8;
  c->acmSourceFormat = format;
  c->acmSourceFormatSize = 30;
  c->dataStart = first;
  // The data runs from the first confirmed frame to the end of the last frame walked, capped at
  // the source size.
  c->dataSize = static_cast<int>(std::min<long long>(dataEnd, fileSize) - first);
  if (!PrepareAcm(c)) {
    FreeAcm(c);
    return -1;
  }
  return 0;
}

// Feeds at most 2048 encoded bytes per call and leaves the decoded output in work, with held set
// to its length. The caller resets readOffset.
int AcmConvertStep(SoundConverter* c) {
  if (c->encodedPosition >= c->encodedSize) return -1;
  const int chunk = std::min(2048, c->encodedSize - c->encodedPosition);
  int used = 0, produced = 0;
  if (AcmStreamConvert(c->acmMain, c->encoded + c->encodedPosition, chunk, c->work, c->workSize, &used, &produced) ==
      -1)
    return -1;
  c->held = produced;
  c->encodedPosition += used;
  // A step that produces nothing is treated as exhausted input. Marking all input consumed keeps
  // ConverterRead and ConverterSeek from calling again endlessly.
  if (produced == 0) {
    c->encodedPosition = c->encodedSize;
    c->held = 0;
    return -1;
  }
  return 0;
}

// Clears *c, copies the source, and tries the PCM WAV, compressed WAV, Ogg and MPEG openers in
// that order. The source is rewound before each opener, since each reads from the start and may
// have moved it.
int OpenSoundConverter(const StreamSource* source, SoundConverter* c) {
  if (source == nullptr || c == nullptr) return -1;
  std::memset(c, 0, sizeof *c);
  c->source = *source;
  c->warmupTarget = 0;
  c->oggBytesPerSample = g_Sound.oggBytesPerSample;
  SrcSeek(c, 0);
  if (OpenWavPcm(c) == -1) {
    SrcSeek(c, 0);
    if (OpenAcmWav(c) == -1) {
      SrcSeek(c, 0);
      if (OggStreamOpen(c) == -1) {
        SrcSeek(c, 0);
        if (OpenMp3Acm(c) == -1) return -1;
      }
    }
  }
  // open is set to 1 before CloseConverter because CloseConverter only acts on a converter marked
  // open. That lets it release the decoder state when the work buffer cannot be allocated.
  c->open = 0;
  c->endReached = 0;
  c->work = c->workSize > 0 ? static_cast<std::uint8_t*>(ENGINE_ALLOC(c->workSize)) : nullptr;
  if (c->work == nullptr) {
    c->open = 1;
    CloseConverter(c);
    return -1;
  }
  c->held = c->readOffset = c->pcmPosition = 0;
  c->open = 1;
  return 0;
}

// Copies from work at readOffset until the request is met, refilling work whenever held reaches 0.
// When a refill yields nothing, endReached is set and the bytes copied so far are returned. Later
// calls then return 0 until ConverterSeek clears the flag.
int ConverterRead(SoundConverter* c, void* destination, int bytes) {
  if (c == nullptr || c->open != 1) return -1;
  if (c->endReached == 1) return 0;
  auto* out = static_cast<std::uint8_t*>(destination);
  int copied = 0;
  while (bytes > 0) {
    if (c->held == 0) {
      c->readOffset = 0;
      int refused = 0;
      if (c->kind == kConverterPcmWav) {
        // Bytes left in the data follow from the source position. A short read is cut to whole
        // frames, so with blockAlign 4 a 10-byte read holds 8.
        const int left = c->dataSize - (SrcTell(c) - c->dataStart);
        const int want = std::min(c->workSize, left);
        const int got = want > 0 ? SrcRead(c, c->work, want) : 0;
        c->held = got - got % c->outputFormat.blockAlign;
        refused = c->held <= 0;
      } else if (c->kind == kConverterAcm) {
        refused = AcmConvertStep(c) == -1;
      } else {
        refused = OggReadPcm(c) == -1;
      }
      if (refused) {
        c->held = 0;
        c->endReached = 1;
        return copied;
      }
    }
    const int n = std::min(bytes, c->held);
    std::memcpy(out + copied, c->work + c->readOffset, static_cast<std::size_t>(n));
    c->pcmPosition += n;
    c->readOffset += n;
    c->held -= n;
    copied += n;
    bytes -= n;
  }
  return copied;
}

// Converts the frame number to a byte offset with blockAlign.
int ConverterSeek(SoundConverter* c, int frame) {
  if (c == nullptr || c->open != 1) return -1;
  const long long target = static_cast<long long>(frame) * c->outputFormat.blockAlign;
  // Targets less than 16 bytes away count as reached: with blockAlign 4, up to 3 frames either
  // way. This early return leaves endReached unchanged.
  if (target - c->pcmPosition < 16 && c->pcmPosition - target < 16) return 0;
  if (target < 0 || target > INT_MAX) return -1;
  const int t = static_cast<int>(target);
  if (c->kind == kConverterPcmWav) {
    // The target is clamped to the data size, but pcmPosition keeps the unclamped value.
    SrcSeek(c, c->dataStart + std::min(t, c->dataSize));
    c->pcmPosition = t;
    c->held = c->readOffset = 0;
  } else if (c->kind == kConverterAcm) {
    // Going backwards switches to the unused spare stream and restarts from the first encoded
    // byte. The stream that was in use is closed and reopened as the next spare.
    if (t < c->pcmPosition) {
      std::swap(c->acmMain, c->acmSpare);
      c->encodedPosition = 0;
      AcmStreamClose(c->acmSpare);
      c->acmSpare = AcmStreamOpen(c->acmSourceFormat, c->acmSourceFormatSize, c->outputFormat);
      c->pcmPosition = c->held = c->readOffset = 0;
    }
    for (;;) {
      // Decodes forward, discarding whole steps until the target falls inside the held chunk. For
      // example, from 0 with 8820-byte steps, a target of 10000 passes one step, then skips 1180
      // bytes into the second.
      if (t < c->pcmPosition + c->held) {
        const int skip = t - c->pcmPosition;
        c->readOffset += skip;
        c->held -= skip;
        c->pcmPosition = t;
        break;
      }
      c->pcmPosition += c->held;
      c->held = c->readOffset = 0;
      // Running out of input before the target leaves the position at the end of what was decoded.
      if (AcmConvertStep(c) == -1) {
        c->held = 0;
        break;
      }
    }
  } else {
    OggPcmSeek(c, frame);
  }
  c->endReached = 0;
  return 0;
}

int ConverterPcmSize(SoundConverter* c) {
  if (c == nullptr) return -1;
  if (c->kind == kConverterPcmWav) return c->dataSize;
  if (c->kind == kConverterAcm) {
    // MPEG input has a frame count from the scan. WAV input (totalFrames -1) asks the ACM stream
    // for the size of the encoded data once decoded.
    if (c->totalFrames >= 0) return c->outputFormat.blockAlign * c->totalFrames;
    return AcmStreamSize(c->acmMain, c->dataSize);
  }
  return OggPcmTotal(c);
}

void GetConverterFormat(const SoundConverter* c, WaveFormatEx* out) { *out = c->outputFormat; }

int CloseConverter(SoundConverter* c) {
  if (c == nullptr || c->open != 1) return -1;
  if (c->work != nullptr) MemFree(c->work);
  c->work = nullptr;
  if (c->kind == kConverterAcm) FreeAcm(c);
  if (c->kind == kConverterOgg) OggStreamClose(c);
  c->open = 0;
  return 0;
}

int DecodeAllToPcm(SoundConverter* c, WaveFormatEx* format, void** pcm, int* size) {
  *pcm = nullptr;
  *size = 0;
  // The announced size decides the allocation. At least one byte is allocated, so a zero size
  // still yields a block.
  const int total = ConverterPcmSize(c);
  if (total < 0) return -1;
  auto* block = static_cast<std::uint8_t*>(ENGINE_ALLOC(total > 0 ? total : 1));
  if (block == nullptr) return -1;
  ConverterSeek(c, 0);
  int got;
  // The PCM WAV path reads straight from the source into the block, bypassing work and endReached.
  if (c->kind == kConverterPcmWav) {
    SrcSeek(c, c->dataStart);
    got = SrcRead(c, block, total);
  } else {
    got = ConverterRead(c, block, total);
  }
  // A decoder that delivers less than it announced leaves silence behind what it gave.
  if (got < 0) got = 0;
  // 8-bit PCM is unsigned, so its silence is 0x80. 16-bit silence is 0.
  std::memset(block + got, c->outputFormat.bitsPerSample == 8 ? 0x80 : 0, static_cast<std::size_t>(total - got));
  *format = c->outputFormat;
  *pcm = block;
  *size = total;
  return 0;
}

// Reads the whole file as one item. An empty file still yields a one-byte block with *size 0. On
// failure it returns whatever LogPrintf returns.
int LoadFileToMemory(const char* name, void** data, int* size) {
  const StreamHandle file = FileOpen(name, 0, 1);
  if (file == 0) return LogPrintf("右記のファイルのオープンに失敗しました：%s", name);
  FileSeek(file, 0, 2);
  const int length = FileTell(file);
  FileSeek(file, 0, 0);
  void* block = length >= 0 ? ENGINE_ALLOC(length > 0 ? length : 1) : nullptr;
  if (block == nullptr) {
    FileClose(file);
    return LogPrintf("右記のファイルのロードに必要なメモリの確保に失敗しました：%s", name);
  }
  FileRead(block, length, 1, file);
  FileClose(file);
  *data = block;
  *size = length;
  return 0;
}

int ReadWholeSource(const StreamSource* source, void** data, int* size) {
  source->functions.seek(source->handle, 0, 2);
  const int length = source->functions.tell(source->handle);
  source->functions.seek(source->handle, 0, 0);
  // Same pattern as LoadFileToMemory, over a StreamSource. The read is skipped when the length is
  // 0.
  void* block = length >= 0 ? ENGINE_ALLOC(length > 0 ? length : 1) : nullptr;
  if (block == nullptr) return WriteLog("ストリームの読み込みに必要なメモリの確保に失敗しました");
  if (length > 0) source->functions.read(block, length, 1, source->handle);
  *data = block;
  *size = length;
  return 0;
}

// Writes the 28 + formatSize header bytes. The RIFF size excludes its own 8-byte header: with
// formatSize 16 and 1000 PCM bytes it is 16 + 1000 + 20 = 1036.
void FillWavHeader(std::uint8_t* out, const WaveFormatEx* format, int formatSize, std::uint32_t pcmSize) {
  std::uint8_t fmt[platform::kWaveFormatBytes];
  platform::WaveFormatToBytes(*format, fmt);
  std::memcpy(out, "RIFF", 4);
  Put32(out + 4, static_cast<std::uint32_t>(formatSize) + pcmSize + 20);
  std::memcpy(out + 8, "WAVEfmt ", 8);
  Put32(out + 16, static_cast<std::uint32_t>(formatSize));
  // formatSize bytes are copied from an array of platform::kWaveFormatBytes, which is why
  // BuildWavImage caps formatSize at that length.
  std::memcpy(out + 20, fmt, static_cast<std::size_t>(formatSize));
  std::memcpy(out + 20 + formatSize, "data", 4);
  Put32(out + 24 + formatSize, pcmSize);
}

int BuildWavImage(void** out, int* outSize, const WaveFormatEx* format, int formatSize, const void* pcm, int pcmSize) {
  if (formatSize < 16 || formatSize > platform::kWaveFormatBytes || pcmSize < 0) return -1;
  // Header plus PCM. For example, a 16-byte format and 1000 PCM bytes give 1044.
  const int total = formatSize + pcmSize + 28;
  auto* block = static_cast<std::uint8_t*>(ENGINE_ALLOC(total));
  if (block == nullptr) return -1;
  FillWavHeader(block, format, formatSize, static_cast<std::uint32_t>(pcmSize));
  if (pcmSize > 0) std::memcpy(block + 28 + formatSize, pcm, static_cast<std::size_t>(pcmSize));
  *out = block;
  *outSize = total;
  return 0;
}

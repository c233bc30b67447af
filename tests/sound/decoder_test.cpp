/*
 * Checks how the sound converter detects and decodes audio held in memory: WAV variants, MPEG
 * frame headers and frame walks, and Ogg streams. Each case wraps its bytes in a memory stream and
 * opens a converter over them. It then checks the open result, the chosen converter kind, the
 * reported PCM size and the bytes read back. Local helpers build RIFF chunks and runs of MPEG
 * frames, and the fixtures header supplies the file builders and DecodeAll.
 */
#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <cstring>

#include "engine/core/files/file_functions.h"
#include "engine/core/mem_stream.h"
#include "tests/sound/sound_fixtures.h"

namespace sound_test {
namespace {

// Opens a converter over the bytes; the stream stays open while the result lives.
struct Opened {
  // Copies the bytes into data before the stream is opened over them, so the stream reads this
  // object's own buffer. data is declared first, so it is built first. result holds what
  // OpenSoundConverter returned: 0 on success and -1 on refusal in these tests.
  explicit Opened(const Bytes& bytes) : data(bytes) {
    stream = OpenMemStream(data.data(), static_cast<std::uint32_t>(data.size()));
    const StreamSource source{*GetMemStreamFunctions(), reinterpret_cast<StreamHandle>(stream)};
    result = OpenSoundConverter(&source, &converter);
  }
  // Runs whatever result was, closing the converter before the memory stream it reads from; on a
  // failed open the converter is still the zero-initialised one.
  ~Opened() {
    CloseConverter(&converter);
    CloseMemStream(reinterpret_cast<StreamHandle>(stream));
  }
  Bytes data;
  MemStream* stream;
  SoundConverter converter{};
  int result;
};

// Takes the first n bytes of b to cut a file short; n must not exceed b.size().
Bytes Head(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

// Builds one RIFF chunk: the four-byte id, the body's unpadded size, the body, and a zero pad byte
// when the size is odd so the next chunk starts on an even offset. A 5-byte body gives 4 + 4 + 5 +
// 1 = 14 bytes.
Bytes Chunk(const char* id, const Bytes& body) {
  Bytes b(id, id + 4);
  Put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2 == 1) b.push_back(0);
  return b;
}

TEST(WavDecoding, Variants) {
  const Bytes pcm = ToBytes(Ramp(100, 2));
  const Bytes odd = Chunk("LIST", Bytes(5, 'x'));
  Bytes fmtNotFirst = MakeWav(2, 44100, 16, pcm);
  // "junk" chunk between WAVE and fmt: both WAV decoders refuse it.
  const Bytes junk = Chunk("junk", Bytes(4, 0));
  // Offset 12 is just past the RIFF id, its size and the WAVE id, so the junk chunk lands before
  // fmt.
  fmtNotFirst.insert(fmtNotFirst.begin() + 12, junk.begin(), junk.end());
  // size() - pcm.size() - 4 is the first of the data chunk's four size bytes, just before the
  // samples. Setting its low byte to 0xFF and its high byte to 0x7F claims far more data than
  // exists, yet the case expects only the 400 real bytes.
  Bytes lyingSize = MakeWav(2, 44100, 16, pcm);
  lyingSize[lyingSize.size() - pcm.size() - 4] = 0xFF;  // data size far beyond the file
  lyingSize[lyingSize.size() - pcm.size() - 1] = 0x7F;
  // result -1 marks a refused file; pcmSize is the PCM byte count, 400 being all of pcm. A 16-byte
  // fmt chunk ends at 12 + 8 + 16 = 36, so the 30-byte head stops inside it and the 36-byte head
  // ends right after it.
  const struct {
    const char* name;
    Bytes file;
    int result;
    int pcmSize;
  } cases[] = {
      {"plain", MakeWav(2, 44100, 16, pcm), 0, 400},
      {"18-byte fmt", MakeWav(2, 44100, 16, pcm, 18), 0, 400},
      {"chunk between fmt and data, odd size padded", MakeWav(2, 44100, 16, pcm, 16, odd), 0, 400},
      {"fmt not right after WAVE", fmtNotFirst, -1, 0},
      {"data size beyond the file", lyingSize, 0, 400},
      {"truncated in the header", Head(MakeWav(2, 44100, 16, pcm), 30), -1, 0},
      {"no data chunk", Head(MakeWav(2, 44100, 16, pcm), 36), -1, 0},
      {"three channels", MakeWav(3, 44100, 16, pcm), -1, 0},
      {"empty", Bytes(), -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o(c.file);
    EXPECT_EQ(o.result, c.result);
    if (o.result == 0) {
      EXPECT_EQ(o.converter.kind, kConverterPcmWav);
      EXPECT_EQ(ConverterPcmSize(&o.converter), c.pcmSize);
      // Ten spare bytes ask for more than exists, so the read must stop at the end of the data;
      // the second read checks that nothing follows.
      Bytes out(static_cast<std::size_t>(c.pcmSize) + 10);
      EXPECT_EQ(ConverterRead(&o.converter, out.data(), static_cast<int>(out.size())), c.pcmSize);
      EXPECT_EQ(0, std::memcmp(out.data(), pcm.data(), pcm.size()));
      EXPECT_EQ(ConverterRead(&o.converter, out.data(), 4), 0);
    }
  }
}

// Offset 34 is 12 bytes of RIFF header, 8 of chunk header and 14 into fmt: the bits-per-sample
// field. Set to 99, it still yields 16, and 88200 is 22050 frames × 4 bytes.
TEST(WavDecoding, SixteenByteFmtTakesItsBitsFromTheBlockAlign) {
  Bytes file = MakeWav(2, 22050, 16, ToBytes(Ramp(10, 2)));
  file[34] = 99;  // bits per sample field: ignored for a 16-byte fmt
  Opened o(file);
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(o.converter.outputFormat.bitsPerSample, 16);
  EXPECT_EQ(o.converter.outputFormat.avgBytesPerSec, 88200u);
}

// After 8 bytes are read, a seek to frame 0 lies 8 bytes back and leaves the position at 8. A seek
// to frame 100 moves to byte 400 (100 × 4-byte frames). The next read returns ramp[200], frame
// 100's first value at two values per frame.
TEST(WavDecoding, SeeksWithinFifteenBytesChangeNothing) {
  Opened o(MakeWav(2, 44100, 16, ToBytes(Ramp(1000, 2))));
  ASSERT_EQ(o.result, 0);
  std::uint8_t b[8];
  ConverterRead(&o.converter, b, 8);
  ConverterSeek(&o.converter, 0);  // 8 bytes back: ignored
  EXPECT_EQ(o.converter.pcmPosition, 8);
  ConverterSeek(&o.converter, 100);
  EXPECT_EQ(o.converter.pcmPosition, 400);
  ConverterRead(&o.converter, b, 4);
  const auto ramp = Ramp(1000, 2);
  EXPECT_EQ(b[0] | (b[1] << 8), static_cast<std::uint16_t>(ramp[200]));
}

TEST(WavDecoding, ImaAdpcmDecodesThroughTheAcmLayer) {
  // One mono block of 256 bytes: header (predictor 1000, index 0) and nibbles all 0x7 (steps upward).
  Bytes fmt;
  // Fields in order: format tag 0x11, one channel, 22050 Hz, average bytes per second, block align
  // 256, 4 bits, 2 extra bytes, then 505 samples per block. 505 is the header sample plus two
  // nibbles for each of the 252 remaining bytes.
  Put16(fmt, 0x11);
  Put16(fmt, 1);
  Put32(fmt, 22050);
  Put32(fmt, 11100);
  Put16(fmt, 256);
  Put16(fmt, 4);
  Put16(fmt, 2);
  Put16(fmt, 505);
  Bytes block;
  // Block header: predictor 1000 in two bytes, step index 0 and one zero byte; the remaining 252
  // bytes are 0x77.
  Put16(block, 1000);
  block.push_back(0);
  block.push_back(0);
  block.resize(256, 0x77);
  Bytes file{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  Bytes fmtChunk = Chunk("fmt ", fmt);
  Bytes dataChunk = Chunk("data", block);
  file.insert(file.end(), fmtChunk.begin(), fmtChunk.end());
  file.insert(file.end(), dataChunk.begin(), dataChunk.end());
  WaveFormatEx f{};
  const Bytes out = DecodeAll(file, &f);
  // The ACM layer hands back 16-bit PCM, format tag 1, in place of the ADPCM source.
  EXPECT_EQ(f.formatTag, 1);
  EXPECT_EQ(f.bitsPerSample, 16);
  ASSERT_EQ(out.size(), 505u * 2);
  auto sample = [&](int i) { return static_cast<std::int16_t>(out[2 * i] | (out[2 * i + 1] << 8)); };
  EXPECT_EQ(sample(0), 1000);
  // Each sample must be at least the one before it; by the last one the rising steps have reached
  // the 16-bit maximum.
  for (int i = 1; i < 505; ++i) ASSERT_GT(sample(i), sample(i - 1) - 1) << i;
  EXPECT_EQ(sample(504), 32767);
}

TEST(WavDecoding, MsAdpcmStepSizeStaysBoundedOnAStreamOfLargestSteps) {
  // One mono block of 256 bytes (500 samples) whose nibbles are all 8: every nibble triples the step size, so an
  // unbounded step overflows after a few dozen samples. The samples must saturate at the bottom and stay there.
  Bytes fmt;
  // Fields: tag 2, mono, 22050 Hz, average bytes per second, block align 256, 4 bits, 32 extra
  // bytes, 500 samples per block, then 7 coefficient pairs. 32 is 2 for samples per block, 2 for
  // the coefficient count and 7 × 4 for the pairs.
  Put16(fmt, 0x02);
  Put16(fmt, 1);
  Put32(fmt, 22050);
  Put32(fmt, 11155);
  Put16(fmt, 256);
  Put16(fmt, 4);
  Put16(fmt, 32);
  Put16(fmt, 500);
  Put16(fmt, 7);
  const int coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  for (const auto& c : coefficients) {
    Put16(fmt, c[0]);
    Put16(fmt, c[1]);
  }
  Bytes block{0};    // predictor 0
  Put16(block, 16);  // step size
  // Two zero history samples end the 7-byte header. The other 249 bytes give 498 samples, which
  // with the two header samples make 500.
  Put16(block, 0);
  Put16(block, 0);
  block.resize(256, 0x88);
  Bytes file{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  Bytes fmtChunk = Chunk("fmt ", fmt);
  Bytes dataChunk = Chunk("data", block);
  file.insert(file.end(), fmtChunk.begin(), fmtChunk.end());
  file.insert(file.end(), dataChunk.begin(), dataChunk.end());
  WaveFormatEx f{};
  const Bytes out = DecodeAll(file, &f);
  ASSERT_EQ(out.size(), 500u * 2);
  auto sample = [&](int i) { return static_cast<std::int16_t>(out[2 * i] | (out[2 * i + 1] << 8)); };
  // The first 20 samples may still be ramping down; from sample 20 on, each must sit at -32768.
  for (int i = 20; i < 500; ++i) ASSERT_EQ(sample(i), -32768) << i;
}

// An MPEG-1 Layer III frame at 128 kbit/s, 44100 Hz: 417 bytes (+1 with padding), 1152 samples.
Bytes Mpeg1Frame(bool padding = false) { return MpegFrame(0xFB, padding ? 0x92 : 0x90, 0x44, padding ? 418 : 417); }

TEST(WavDecoding, ALawAndMuLawExpandTo16Bits) {
  // Codes and their G.711 expansions.
  const struct {
    std::uint16_t tag;
    std::uint8_t code;
    int sample;
  } cases[] = {{6, 0xD5, 8}, {6, 0x55, -8}, {6, 0xAA, 32256}, {6, 0x2A, -32256}, {6, 0xC5, 264},
               {7, 0xFF, 0}, {7, 0x7F, 0},  {7, 0x80, 32124}, {7, 0x00, -32124}, {7, 0xEF, 132}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << int(c.code));
    // Four code bytes in a stereo 8-bit file are two frames, which must expand to four equal
    // 16-bit samples, 8 bytes. Offset 20 is the format tag at the start of the fmt chunk.
    Bytes wav = MakeWav(2, 8000, 8, Bytes{c.code, c.code, c.code, c.code}, 18);
    wav[20] = static_cast<std::uint8_t>(c.tag);
    WaveFormatEx f{};
    const Bytes pcm = DecodeAll(wav, &f);
    ASSERT_EQ(pcm.size(), 8u);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samplesPerSec, 8000u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8)), c.sample);
  }
  // A G.711 format claiming 16 bits is not G.711.
  Bytes wrong = MakeWav(1, 8000, 16, Bytes(8, 0xD5), 18);
  wrong[20] = 6;
  // The test expects no decoded bytes for this file.
  EXPECT_TRUE(DecodeAll(wrong).empty());
}

TEST(WavDecoding, UnplayableWavDataIsNotTakenForMpegAudio) {
  // 24-bit PCM refused by both WAV decoders, whose data holds a run of bytes that looks like one frame header.
  Bytes data(4000, 0);
  const std::uint8_t header[] = {0xFF, 0xFB, 0x90, 0x44};
  // The frame-header-like run sits 30 bytes into the data; the open must still end at -1 and not
  // be taken as MPEG.
  std::copy(std::begin(header), std::end(header), data.begin() + 30);
  Opened o(MakeWav(2, 44100, 24, data));
  EXPECT_EQ(o.result, -1);
}

// result 0 is a parsed header, -1 a header with invalid fields, and -2 one not recognised at all.
// 417 is 144 × 128000 / 44100 rounded down, and Layer II at 160k gives 522 the same way. MPEG-2
// Layer III uses 72: 72 × 144000 / 24000 = 432. Padding adds one byte.
TEST(MpegFrameHeader, Fields) {
  const struct {
    std::uint8_t h[4];
    int result, bytes, samples, rate, channels;
  } cases[] = {
      {{0xFF, 0xFB, 0x90, 0x44}, 0, 417, 1152, 44100, 2},  // MPEG-1 L3 128k
      {{0xFF, 0xFB, 0x92, 0xC4}, 0, 418, 1152, 44100, 1},  // padded, single channel
      {{0xFF, 0xF3, 0xD4, 0x44}, 0, 432, 576, 24000, 2},   // MPEG-2 L3 144k 24 kHz
      {{0xFF, 0xF3, 0xD6, 0x44}, 0, 433, 576, 24000, 2},   // padded
      {{0xFF, 0xFF, 0x90, 0x44}, 0, 312, 96, 44100, 2},    // MPEG-1 Layer I 288k: (288*12000/44100)*4
      {{0xFF, 0xFD, 0x90, 0x44}, 0, 522, 1152, 44100, 2},  // MPEG-1 Layer II 160k
      {{0xFF, 0xF9, 0x90, 0x44}, -1, 0, 0, 0, 0},          // reserved layer
      {{0xFF, 0xFB, 0xF0, 0x44}, -1, 0, 0, 0, 0},          // bitrate 15
      {{0xFF, 0xFB, 0x00, 0x44}, -1, 0, 0, 0, 0},          // free format
      {{0xFF, 0xFB, 0x9C, 0x44}, -1, 0, 0, 0, 0},          // rate index 3
      {{0xFF, 0xE3, 0x90, 0x44}, -2, 0, 0, 0, 0},          // MPEG-2.5: not recognised
      {{0xFE, 0xFB, 0x90, 0x44}, -2, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.h[1]) << " " << int(c.h[2]));
    MpegFrameHeader f{};
    ASSERT_EQ(ParseMpegFrameHeader(c.h, &f), c.result);
    // Failed parses leave f unchecked.
    if (c.result != 0) continue;
    EXPECT_EQ(f.frameBytes, c.bytes);
    EXPECT_EQ(f.samples, c.samples);
    EXPECT_EQ(f.sampleRate, c.rate);
    EXPECT_EQ(f.channels, c.channels);
  }
}

// Concatenates n MPEG-1 Layer III frames, padding each with i % 3 == 2; with vbr, odd-indexed
// frames are 626-byte 192 kbit/s frames instead. For n = 10 without vbr, three frames are padded:
// 10 × 417 + 3 = 4173 bytes.
Bytes Frames(int n, bool vbr = false) {
  Bytes out;
  for (int i = 0; i < n; ++i) {
    const Bytes f = vbr && i % 2 == 1 ? MpegFrame(0xFB, 0xB0, 0x44, 626) : Mpeg1Frame(i % 3 == 2);  // 192k
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

TEST(Mp3FrameWalk, CountsFramesAndFindsTheData) {
  Bytes id3v24{'I', 'D', '3', 4, 0, 0x10, 0, 0, 0x01, 0x00};  // 128 bytes of tag, with a footer
  // The size bytes 0x01 0x00 give a 128-byte tag body after the 10-byte header. Version 4 with
  // flag 0x10 adds a 10-byte footer, so frames start at 148 here and at 138 for version 3.
  id3v24.resize(10 + 128 + 10, 0);
  Bytes id3v23{'I', 'D', '3', 3, 0, 0x10, 0, 0, 0x01, 0x00};  // footer flag means nothing before version 4
  id3v23.resize(10 + 128, 0);
  Bytes tag{'T', 'A', 'G'};
  tag.resize(128, 0);
  tag[60] = 0xFF;  // a frame start inside the trailing tag is not walked
  tag[61] = 0xFB;
  tag[62] = 0x90;
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // One 432-byte frame at 24000 Hz; two of them give 864 bytes and 2 × 576 = 1152 samples.
  const Bytes mpeg2 = MpegFrame(0xF3, 0xD4, 0x44, 432);
  // dataStart and dataSize give the byte range of the frames; totalFrames counts samples, 1152 per
  // MPEG-1 frame. In VBR the even frames 0, 2, 4, 6 and 8, with 2 and 8 padded, take 2087 bytes
  // and the odd ones 5 × 626 = 3130, for 5217 in all. Three frames are 1252 bytes; cut to 1152,
  // dataSize is the 1152 present while all three frames count, 3456 samples.
  const struct {
    const char* name;
    Bytes file;
    int result, dataStart, dataSize, totalFrames;
  } cases[] = {
      {"CBR", Frames(10), 0, 0, 4173, 11520},
      {"VBR", Frames(10, true), 0, 0, 5 * 626 + 4173 - 5 * 417 - 1, 11520},
      {"ID3v2.4 with footer", join({id3v24, Frames(4)}), 0, 148, 1669, 4608},
      {"ID3v2.3", join({id3v23, Frames(4)}), 0, 138, 1669, 4608},
      {"ID3v1 TAG at the end", join({Frames(4), tag}), 0, 0, 1669, 4608},
      {"MPEG-2 Layer III", join({mpeg2, mpeg2}), 0, 0, 864, 1152},
      {"garbage before the first frame", join({Bytes{1, 2, 3, 0xFF, 0x12}, Frames(2)}), 0, 5, 834, 2304},
      {"stray invalid header first", join({Bytes{0xFF, 0xF9, 0x90, 0x44}, Frames(2)}), -1, 0, 0, 0},
      // A frame start must begin a run of frames that agree, header to header.
      {"stray valid header first", join({Bytes{0xFF, 0xFB, 0x90, 0x44, 0}, Frames(3)}), -1, 0, 0, 0},
      {"a single frame", Frames(1), -1, 0, 0, 0},
      {"8-byte prefix of a frame", Bytes{0xFF, 0xFB, 0x90, 0x44, 0, 0, 0, 0}, -1, 0, 0, 0},
      {"second header of another rate", join({Mpeg1Frame(), mpeg2, Frames(2)}), -1, 0, 0, 0},
      {"nothing at the first frame's end", join({Mpeg1Frame(), Bytes(417, 0), Frames(2)}), -1, 0, 0, 0},
      {"truncated last frame", Head(Frames(3), 1152), 0, 0, 1152, 3456},
      {"no frame", Bytes(1000, 0x11), -1, 0, 0, 0},
      {"tag longer than the file", Bytes{'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F, 0xFF, 0xFB}, -1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o(c.file);
    ASSERT_EQ(o.result, c.result);
    if (c.result != 0) continue;
    EXPECT_EQ(o.converter.kind, kConverterAcm);
    EXPECT_EQ(o.converter.dataStart, c.dataStart);
    EXPECT_EQ(o.converter.dataSize, c.dataSize);
    EXPECT_EQ(o.converter.totalFrames, c.totalFrames);
    // PCM size is sample frames times the output block align.
    EXPECT_EQ(ConverterPcmSize(&o.converter), c.totalFrames * o.converter.outputFormat.blockAlign);
  }
}

// The ACM source format is 18 bytes of base format plus 12 extra. 16000 average bytes per second
// is 128000 bits / 8, and block size 417 is the unpadded frame length.
TEST(Mp3FrameWalk, TheSourceFormatIsAnMpegLayer3Format) {
  Opened o(Frames(3));
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.converter.acmSourceFormatSize, 30);
  const std::uint8_t* f = o.converter.acmSourceFormat;
  EXPECT_EQ(f[0] | (f[1] << 8), 0x55);
  EXPECT_EQ(f[12] | (f[13] << 8), 1);                                      // block align
  EXPECT_EQ(f[16] | (f[17] << 8), 12);                                     // extra size
  EXPECT_EQ(f[24] | (f[25] << 8), 417);                                    // block size
  EXPECT_EQ(f[28] | (f[29] << 8), 700);                                    // codec delay
  EXPECT_EQ(static_cast<int>(f[8] | (f[9] << 8) | (f[10] << 16)), 16000);  // 128 kbit/s
}

TEST(Mp3Decoding, EncodedToneDecodesToItsFrameCountAndSeeksBack) {
  const Bytes file = MakeMp3(44100, 2, 128, 1.0);
  WaveFormatEx f{};
  const Bytes pcm = DecodeAll(file, &f);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.samplesPerSec, 44100u);
  EXPECT_EQ(f.bitsPerSample, 16);
  // Output comes in whole frames: 1152 samples × 4 bytes for 16-bit stereo.
  ASSERT_EQ(pcm.size() % (1152 * 4), 0u);
  EXPECT_GE(pcm.size(), 44100u * 4);
  // The tone is there: some samples well away from zero.
  int loud = 0;
  for (std::size_t i = 0; i + 1 < pcm.size(); i += 2)
    if (std::abs(static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8))) > 4000) ++loud;
  EXPECT_GT(loud, 10000);

  // A backward seek restarts through the spare stream and gives the same bytes again.
  Opened o(file);
  ASSERT_EQ(o.result, 0);
  Bytes first(50000), again(50000);
  ASSERT_EQ(ConverterRead(&o.converter, first.data(), 50000), 50000);
  // Frame 2000 is byte 8000, behind the 50000 already read, so the next 42000 bytes must match
  // first from offset 8000.
  ConverterSeek(&o.converter, 2000);
  ASSERT_EQ(ConverterRead(&o.converter, again.data(), 42000), 42000);
  EXPECT_EQ(0, std::memcmp(first.data() + 8000, again.data(), 42000));
}

TEST(OggDecoding, MonoStreamOpensWithItsFormat) {
  const Bytes file = MakeOgg(44100, 1, 0.5);
  Opened o(file);
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(o.converter.kind, kConverterOgg);
  const WaveFormatEx& f = o.converter.outputFormat;
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.blockAlign, 2);
  EXPECT_EQ(f.avgBytesPerSec, 88200u);
  EXPECT_EQ(f.bitsPerSample, 16);
  // 0.5 s at 44100 Hz is 22050 frames of 2 bytes; 88200 is 44100 × 2.
  EXPECT_EQ(ConverterPcmSize(&o.converter), 22050 * 2);
  const Bytes pcm = DecodeAll(file);
  EXPECT_EQ(pcm.size(), 44100u);
}

TEST(OggDecoding, ALastGranuleBeyondTheByteRangeGivesNoSize) {
  // The last page claims about 2^31 sample frames: four bytes each are more PCM bytes than a size can hold.
  Bytes file = MakeOgg(44100, 2, 2.0);
  std::size_t last = 0;
  // Keeps the offset of the last page by its capture pattern.
  for (std::size_t i = 0; i + 4 <= file.size(); ++i)
    if (std::memcmp(file.data() + i, "OggS", 4) == 0) last = i;
  std::uint8_t* page = file.data() + last;
  const std::uint64_t granule = 0x7FFFFF00u;
  // Page header bytes 6 to 13 hold the granule position, least significant first.
  for (int i = 0; i < 8; ++i) page[6 + i] = static_cast<std::uint8_t>(granule >> (8 * i));
  // Byte 26 is the segment count, and the body length is the sum of the lacing values that follow
  // it.
  const int segments = page[26];
  long body = 0;
  for (int i = 0; i < segments; ++i) body += page[27 + i];
  ogg_page p{page, 27 + segments, page + 27 + segments, body};
  // Recomputes the checksum so the altered page still verifies.
  ogg_page_checksum_set(&p);
  Opened o(file);
  ASSERT_EQ(o.result, 0);
  ASSERT_EQ(o.converter.kind, kConverterOgg);
  // 0x7FFFFF00 frames × 4 bytes is beyond the int range, so the size is -1 while the open itself
  // succeeds.
  EXPECT_EQ(ConverterPcmSize(&o.converter), -1);
}

TEST(OggDecoding, ChainedLinksMustShareRateAndChannels) {
  const Bytes a = MakeOgg(44100, 2, 0.3, 1);
  Bytes same = a;
  const Bytes b = MakeOgg(44100, 2, 0.2, 2);
  same.insert(same.end(), b.begin(), b.end());
  {
    Opened o(same);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.converter.kind, kConverterOgg);
    // 0.3 s and 0.2 s at 44100 Hz are 13230 and 8820 frames of 4 bytes in stereo; the chain's size
    // is the sum of both links.
    EXPECT_EQ(ConverterPcmSize(&o.converter), (13230 + 8820) * 4);
  }
  // A second link at another rate or another channel count makes the open fail.
  for (const Bytes& other : {MakeOgg(22050, 2, 0.2, 2), MakeOgg(44100, 1, 0.2, 2)}) {
    Bytes chained = a;
    chained.insert(chained.end(), other.begin(), other.end());
    Opened o(chained);
    EXPECT_EQ(o.result, -1);
  }
}

TEST(OggDecoding, DamagedOggIsRefusedByEveryDecoder) {
  Bytes file = MakeOgg(44100, 2, 0.2);
  // Cut to 60 bytes, the Ogg data is too short for any decoder to open.
  file.resize(60);
  Opened o(file);
  EXPECT_EQ(o.result, -1);
}

}  // namespace
}  // namespace sound_test

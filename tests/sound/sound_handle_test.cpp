/*
 * Tests the sound-handle API by reading back the mixed output: loading a WAV into a handle with
 * several buffers, playing it once, overlapping, blocking or restarting, scaling it by volume,
 * stopping it, and refusing deleted, malformed or out-of-range handles. Each play test reads
 * Captured() once before the play and once after it, so the checked mix begins near that play.
 * Further fixtures check that start-up runs with no audio device and how the start-up log is
 * indented with and without device enumeration.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "engine/core/public_api.h"
#include "platform/audio/audio.h"
#include "platform/base/clock.h"
#include "tests/sound/sound_fixtures.h"

namespace sound_test {
namespace {

class PlainSounds : public HitSoundEngine {
 protected:
  // Index of the first nonzero sample, or -1.
  static long FirstSound(const std::vector<std::int16_t>& mix) {
    auto it = std::find_if(mix.begin(), mix.end(), [](std::int16_t v) { return v != 0; });
    // Returned as a long so that the -1 result and real offsets can be compared against 0 and used
    // in iterator arithmetic.
    return it == mix.end() ? -1 : static_cast<long>(it - mix.begin());
  }
};

TEST_F(PlainSounds, APlayPutsTheFileSamplesIntoTheMix) {
  const int h = LoadSoundFile("ssez\\hit.wav", 3, 0);
  ASSERT_NE(h, -1);
  // The mask selects bits 27 to 30 of the handle; the low bits index a slot, as the reload test
  // further down shows.
  EXPECT_EQ(h & 0x78000000, 0x10000000);
  EXPECT_EQ(GetSoundRecord(h)->bufferCount, 3);
  // The result is dropped so that the capture taken after the sleep holds this play and not
  // earlier mix.
  Captured();
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  platform::SleepMilliseconds(200);
  const std::vector<std::int16_t> mix = Captured();
  const long first = FirstSound(mix);
  ASSERT_GE(first, 0);
  // Room for the whole file plus at least 100 samples, so the silence check that follows covers a
  // real tail.
  ASSERT_GE(mix.size(), static_cast<std::size_t>(first) + samples_.size() + 100);
  EXPECT_TRUE(std::equal(samples_.begin(), samples_.end(), mix.begin() + first));
  // A one-shot play ends after its samples.
  EXPECT_TRUE(std::all_of(mix.begin() + first + static_cast<long>(samples_.size()), mix.end(),
                          [](std::int16_t v) { return v == 0; }));
  EXPECT_EQ(CheckSoundHandlePlaying(h), 0);
}

TEST_F(PlainSounds, VolumeScalesTheSamplesByTheDecibelLaw) {
  const int h = LoadSoundFile("ssez\\hit.wav", 1, 0);
  ASSERT_EQ(SetSoundHandleVolume(128, h), 0);
  std::int32_t volume = 0;
  GetSoundRecord(h)->slots[0].buffer->GetVolume(&volume);
  EXPECT_EQ(volume, -299);
  Captured();
  PlaySoundHandle(h, 1, 1);
  platform::SleepMilliseconds(200);
  const std::vector<std::int16_t> mix = Captured();
  const long first = FirstSound(mix);
  ASSERT_GE(first, 0);
  // Attenuation is in hundredths of a dB, so 10^(-299/2000) ≈ 0.708 is the amplitude for -2.99 dB.
  const double gain = std::pow(10.0, -299 / 2000.0);
  EXPECT_NEAR(gain, 0.708, 0.001);
  // Every 97th sample is checked; the 1.01 tolerance allows for rounding of the scaled 16-bit
  // value.
  for (std::size_t i = 0; i < samples_.size(); i += 97)
    EXPECT_NEAR(mix[static_cast<std::size_t>(first) + i], samples_[i] * gain, 1.01) << i;
}

TEST_F(PlainSounds, VolumeLaw) {
  // Attenuation follows 1000·log10(v/255), truncated toward zero, for example 1 → -2406.5 → -2406
  // and 254 → -1.7 → -1. Values of 255 and above clamp to 0, and 0 or below give the -10000 floor.
  const struct {
    int volume, attenuation;
  } cases[] = {{255, 0}, {300, 0}, {254, -1}, {128, -299}, {64, -600}, {1, -2406}, {0, -10000}, {-5, -10000}};
  const int h = LoadSoundFile("ssez\\hit.wav", 2, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    EXPECT_EQ(SoundVolumeToAttenuation(c.volume), c.attenuation);
    ASSERT_EQ(SetSoundHandleVolume(c.volume, h), 0);
    for (int b = 0; b < 2; ++b) {
      // Starts at 1, so a GetVolume that wrote nothing would fail the cases that expect 0.
      std::int32_t v = 1;
      GetSoundRecord(h)->slots[b].buffer->GetVolume(&v);
      EXPECT_EQ(v, c.attenuation);
    }
  }
}

TEST_F(PlainSounds, QuickPlaysOverlapRoundRobinAndStopSilencesAll) {
  const int h = LoadSoundFile("ssez\\hit.wav", 3, 0);
  SoundRecord* r = GetSoundRecord(h);
  // With three buffers, currentBuffer reads 1, 2, then wraps to 0 after the three plays.
  const int expected[] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
    EXPECT_EQ(r->currentBuffer, expected[i]);
    // Spacing the plays 10 ms apart starts each one at a different offset, so they sum in the mix.
    platform::SleepMilliseconds(10);
  }
  std::uint32_t status = 0;
  for (int b = 0; b < 3; ++b) {
    r->slots[b].buffer->GetStatus(&status);
    EXPECT_EQ(status & platform::kDsbStatusPlaying, 1u) << b;
  }
  // The three plays overlap: the mix is louder than any one of them.
  const std::vector<std::int16_t> mix = Captured();
  EXPECT_GT(*std::max_element(mix.begin(), mix.end()), 2 * 1000);
  ASSERT_EQ(StopSoundHandle(h), 0);
  EXPECT_EQ(CheckSoundHandlePlaying(h), 0);
  // After the stop, 50 ms of mix must exist and be all zero, which shows that all three buffers
  // were silenced and not only the current one.
  platform::SleepMilliseconds(50);
  const std::vector<std::int16_t> after = Captured();
  EXPECT_FALSE(after.empty());
  EXPECT_EQ(FirstSound(after), -1);
}

TEST_F(PlainSounds, PlayingAgainWithoutFromTopLeavesTheSoundOrRestartsIt) {
  const int h = LoadSoundFile("ssez\\hit.wav", 1, 0);
  platform::SoundBuffer* b = GetSoundRecord(h)->slots[0].buffer;
  PlaySoundHandle(h, 1, 1);
  // Enough time for the play cursor to have left 0, so that a rewind can be told from no movement.
  platform::SleepMilliseconds(20);
  std::uint32_t before = 0, after = 0;
  b->GetCurrentPosition(&before, nullptr);
  EXPECT_GT(before, 0u);
  // fromTop 0 on a sound that is playing keeps its position; the later fromTop 1 call moves it
  // back.
  EXPECT_EQ(PlaySoundHandle(h, 1, 0), 0);
  b->GetCurrentPosition(&after, nullptr);
  EXPECT_GE(after, before);
  EXPECT_EQ(PlaySoundHandle(h, 1, 1), 0);
  b->GetCurrentPosition(&after, nullptr);
  EXPECT_LT(after, before);
}

TEST_F(PlainSounds, BufferCountsOutsideTheRange) {
  // A count of 0 still gives a handle, but one with no buffers that refuses to play; 11 is clamped
  // to 10.
  const int none = LoadSoundFile("ssez\\hit.wav", 0, 0);
  ASSERT_NE(none, -1);
  EXPECT_EQ(GetSoundRecord(none)->bufferCount, 0);
  EXPECT_EQ(PlaySoundHandle(none, 1, 1), -1);
  const int many = LoadSoundFile("ssez\\hit.wav", 11, 0);
  ASSERT_NE(many, -1);
  EXPECT_EQ(GetSoundRecord(many)->bufferCount, 10);
}

TEST_F(PlainSounds, PlayTypeZeroWaitsUntilTheEnd) {
  const int h = LoadSoundFile("ssez\\hit.wav", 1, 0);
  const std::uint32_t start = platform::MillisecondClock();
  EXPECT_EQ(PlaySoundHandle(h, 0, 1), 0);
  // Play type 0 returns only once the sound has finished, so at least 100 ms pass and nothing is
  // playing afterwards.
  EXPECT_GE(platform::MillisecondClock() - start, 100u);
  EXPECT_EQ(CheckSoundHandlePlaying(h), 0);
}

TEST_F(PlainSounds, BadHandlesAndStaleHandles) {
  const int h = LoadSoundFile("ssez\\hit.wav", 1, 0);
  EXPECT_EQ(DeleteSoundHandle(h), 0);
  const int again = LoadSoundFile("ssez\\hit.wav", 1, 0);
  // The reload reuses the freed slot, so the low 16 bits match but the whole handle differs, and
  // the stale h is refused.
  EXPECT_EQ(again & 0xFFFF, h & 0xFFFF);
  EXPECT_NE(again, h);
  // The list holds the deleted handle, -1, 0, the live handle with its tag bits replaced by
  // 0x08000000, and the live handle with its low bits off by one.
  for (int bad : {h, -1, 0, 0x08000000 | (again & 0x07FFFFFF), again + 1}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(PlaySoundHandle(bad, 1, 1), -1);
    EXPECT_EQ(StopSoundHandle(bad), -1);
    EXPECT_EQ(SetSoundHandleVolume(100, bad), -1);
  }
  EXPECT_EQ(LoadSoundFile("ssez\\missing.wav", 1, 0), -1);
}

TEST_F(PlainSounds, EndEngineReleasesEveryBuffer) {
  LoadSoundFile("ssez\\hit.wav", 4, 0);
  // Four buffers plus the engine's silent buffer make 5.
  EXPECT_EQ(platform::LiveSoundBufferCount(), 5);  // with the silent buffer
  EXPECT_EQ(EndEngine(), 0);
  EXPECT_EQ(platform::LiveSoundBufferCount(), 0);
  EXPECT_EQ(TerminateSound(), -1);
}

class NoAudioDevice : public SoundEngine {};

// StartEngine still returns 0 with no output device, but every sound and music call fails with -1
// except StopMusicFile.
TEST_F(NoAudioDevice, TheEngineRunsSilent) {
  platform::RequestAudioOutput(platform::AudioOutputKind::None);
  WriteFile(directory_ + "/ssez/hit.wav", MakeWav(2, 44100, 16, ToBytes(Ramp(100, 2))));
  WriteFile(directory_ + "/bgm/t.mp3", MakeMp3(44100, 2, 128, 0.5));
  ASSERT_EQ(StartEngine(), 0);
  EXPECT_EQ(g_Sound.device, nullptr);
  EXPECT_EQ(LoadSoundFile("ssez\\hit.wav", 1, 0), -1);
  EXPECT_EQ(PlaySoundHandle(0x10000000, 1, 1), -1);
  EXPECT_EQ(StopSoundHandle(0x10000000), -1);
  EXPECT_EQ(SetSoundHandleVolume(100, 0x10000000), -1);
  EXPECT_EQ(PlayMusicFile("bgm\\t.mp3", 3), -1);
  EXPECT_EQ(SetMusicVolume(100), -1);
  EXPECT_EQ(StopMusicFile(), 0);  // nothing to stop
  EXPECT_EQ(ProcessMessage(), 0);
}

}  // namespace
}  // namespace sound_test

namespace sound_test {
namespace {

// Damaged files fail to load cleanly and leave no handle or buffer behind.
class SoundStartUp : public SoundEngine {
 protected:
  void TearDown() override {
    SoundEngine::TearDown();
    // Runs after the base TearDown, so that later tests start with enumeration available.
    platform::SetSoundDeviceEnumerationAvailable(true);
  }
  // Tabs of indent of the first log line (after its stamp) that starts with the text, or -1.
  int IndentOf(const std::string& text) const {
    std::istringstream in(Log());
    std::string line;
    while (std::getline(in, line)) {
      // The text after the first ':' (the stamp) is measured. If a line has no ':', npos + 1 wraps
      // to 0 and the whole line is scanned.
      const std::size_t start = line.find(':') + 1;
      const std::size_t end = line.find_first_not_of('\t', start);
      if (end != std::string::npos && line.compare(end, text.size(), text) == 0) return static_cast<int>(end - start);
    }
    return -1;
  }
};

// Without the device enumeration the start-up log lacks the device list and the capability lines that follow it,
// and, as only the inner indent is undone, what follows stays one level deeper; sound starts all the same.
TEST_F(SoundStartUp, WithoutTheDeviceEnumerationTheCapabilityLinesAreLeftOut) {
  for (const bool available : {true, false}) {
    SCOPED_TRACE(available);
    platform::SetSoundDeviceEnumerationAvailable(available);
    // Each round starts a fresh engine, so the log holds only that round's start-up.
    ResetDisplaySettings();
    ASSERT_EQ(StartEngine(), 0);
    EXPECT_NE(g_Sound.device, nullptr);
    const int start = IndentOf("DirectSound の初期化を行います");
    ASSERT_GE(start, 0);
    // The enumeration heading sits one tab deeper than the initialisation heading in both rounds.
    EXPECT_EQ(IndentOf("DirectSound デバイスを列挙します"), start + 1);
    EXPECT_EQ(IndentOf("DirectSound デバイスの列挙用関数のポインタ取得に失敗しました") >= 0, !available);
    const std::string log = Log();
    for (const char* listed :
         {"モジュール名:", "最大サンプリングレート:", "総サウンドメモリ領域:", "利用可能サンプリング精度",
          " プライマリ １６bit = ", "利用可能チャンネル", " セカンダリ MONO = "}) {
      EXPECT_EQ(log.find(listed) != std::string::npos, available) << listed;
    }
    EXPECT_EQ(IndentOf("DirectSound の初期化は正常に終了しました"), available ? start : start + 1);
    ASSERT_EQ(EndEngine(), 0);
  }
}

TEST_F(PlainSounds, DamagedFilesFailCleanly) {
  Bytes lying = MakeWav(2, 44100, 16, ToBytes(Ramp(100, 2)));
  lying[28] = 0xFF;  // average bytes per second far off: the format decides
  lying[29] = 0xFF;
  Bytes hugeFmt = MakeWav(2, 44100, 16, ToBytes(Ramp(100, 2)));
  // Bytes 16 to 19 are the fmt chunk size; these writes make it far larger than the file, so
  // loading must fail.
  hugeFmt[16] = 0xF0;
  hugeFmt[19] = 0x7F;
  const struct {
    const char* name;
    Bytes file;
    bool loads;
  } cases[] = {
      {"lying rate", lying, true},
      {"huge fmt chunk", hugeFmt, false},
      {"empty data", MakeWav(2, 44100, 16, Bytes()), false},
      {"zero channels", MakeWav(0, 44100, 16, ToBytes(Ramp(10, 2))), false},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, false},
      {"nothing", Bytes(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(directory_ + "/ssez/bad.wav", c.file);
    // Both counts are taken before the load, so a failed load can be shown to leave no handle or
    // buffer behind.
    const int live = g_Sound.liveCount;
    const int buffers = platform::LiveSoundBufferCount();
    const int h = LoadSoundFile("ssez\\bad.wav", 2, 0);
    EXPECT_EQ(h != -1, c.loads);
    if (h == -1) {
      EXPECT_EQ(g_Sound.liveCount, live);
      EXPECT_EQ(platform::LiveSoundBufferCount(), buffers);
    } else {
      EXPECT_EQ(GetSoundRecord(h)->format.avgBytesPerSec, 176400u);
    }
  }
}

}  // namespace
}  // namespace sound_test

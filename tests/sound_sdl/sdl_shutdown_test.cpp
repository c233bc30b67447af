// The engine's end with a working SDL sound device (SDL's dummy driver): a playing sound and playing music must not
// hold the shut-down up. The engine runs on the virtual clock, where every wait of the engine's own (a sleep, a
// timed wait of the background thread) moves the clock by what it asks for, whatever the machine's load.
#if defined(PLATFORM_HAVE_SDL)

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/core/api_lock.h"
#include "engine/core/public_api.h"
#include "platform/base/clock.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/sound_font.h"
#include "tests/support/test_skips.h"

namespace sound_test {
namespace {

class SdlSoundShutdown : public SoundEngine {
 public:
  void SetUp() override {
    SoundEngine::SetUp();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::RequestAudioOutput(platform::AudioOutputKind::Sdl);
    WriteFile(directory_ + "/ssez/hit.wav", MakeWav(2, 44100, 16, ToBytes(Ramp(44100, 2))));
    WriteFile(directory_ + "/bgm/t.ogg", MakeOgg(44100, 2, 3.0));
    WriteFile(directory_ + "/bgm/song.mid", MakeTestSong());
  }
  void TearDown() override {
    SoundEngine::TearDown();
    unsetenv("SDL_AUDIODRIVER");
  }

  // Plays a looping sound and the given music for a while, then ends the engine; the virtual milliseconds EndEngine
  // took. A real device's close holds the API lock for a while, long enough for the background message thread to
  // queue for it: the end begins with the thread queued, as the test holds the lock while the clock passes the
  // thread's next pass (EndEngine takes the lock again inside, and its teardown of the lock ends the test's hold).
  double PlayThenEnd(const char* music) {
    EXPECT_EQ(StartEngine(), 0);
    const int hit = LoadSoundFile("ssez\\hit.wav", 1, 0);
    EXPECT_NE(hit, -1);
    EXPECT_EQ(PlaySoundHandle(hit, 3, 1), 0);
    EXPECT_EQ(PlayMusicFile(music, 3), 0);
    for (int i = 0; i < 20; ++i) {
      ProcessMessage();
      platform::SleepMilliseconds(10);
    }
    ApiLock();
    platform::SleepMilliseconds(40);  // the background thread wakes, queues for the lock and waits on it
    {
      std::lock_guard lock(*g_ApiLock.guard);
      EXPECT_EQ(g_ApiLock.waiterCount, 1) << "the background thread is not queued: the test shows nothing";
    }
    const std::uint64_t start = platform::NowNanoseconds();
    const auto realStart = std::chrono::steady_clock::now();
    EndEngine();
    const double ms = static_cast<double>(platform::NowNanoseconds() - start) / 1e6;
    std::printf("EndEngine: %.3f ms of the virtual clock, %.3f s of real time\n", ms,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count());
    return ms;
  }
};

// The end's own waits come to about 20 ms (the background thread's last 17 ms sleep, the looks at it a millisecond
// apart); a background thread that notices the end only at its one-second polling step makes it about a second.
constexpr double kEndBoundMs = 250;

TEST_F(SdlSoundShutdown, EndsPromptlyWithStreamMusicPlaying) { EXPECT_LT(PlayThenEnd("bgm\\t.ogg"), kEndBoundMs); }

TEST_F(SdlSoundShutdown, EndsPromptlyWithMidiMusicPlaying) {
  if (!test_support::GeneralMidiSoundFontInstalled()) SKIP_MISSING() << "no General MIDI SoundFont installed";
  EXPECT_LT(PlayThenEnd("bgm\\song.mid"), kEndBoundMs);
}

}  // namespace
}  // namespace sound_test

#endif

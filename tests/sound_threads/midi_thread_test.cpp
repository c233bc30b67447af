#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <memory>

#include "engine/core/api_lock.h"
#include "engine/core/public_api.h"
#include "platform/midi/mci.h"
#include "platform/window/window.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/sound_font.h"
#include "tests/support/test_skips.h"

namespace sound_test {
namespace {

class MidiThread : public SoundEngine {};

// How long each wait of the test below lasts at most. The output thread pulls the mix at the real rate, which a loaded
// machine slows: the song's 0.2 s (about twenty pulls) take well under a second there. A song's end never posted
// fails the test in well under a minute.
constexpr auto kMidiThreadWait = std::chrono::seconds(20);

// An output thread pulls the mix at about the real rate while a short song loops through the sequencer. The song's
// end is noticed and posted by the output thread even while the main thread holds the API lock; the replay follows
// on the next message pass. The first round that fails ends the test.
TEST_F(MidiThread, TheSynthesiserRendersAndNotifiesWhileTheApiLockIsHeld) {
  if (!test_support::GeneralMidiSoundFontInstalled()) SKIP_MISSING() << "no General MIDI SoundFont installed";
  WriteFile(directory_ + "/bgm/short.mid", MakeMidi({{0, 0, 60, 0, 96}, {9, 0, 38, 0, 48}}, 192));  // 0.2 s
  platform::RequestAudioOutput(platform::AudioOutputKind::Pulled);
  ASSERT_EQ(StartEngine(), 0);
  auto output = std::make_unique<PulledOutput>();
  ASSERT_EQ(PlayMusicFile("bgm\\short.mid", 3), 0);
  // Whether the song's end has been posted and not yet taken.
  const auto endPosted = [] {
    platform::Message notify{};
    return platform::PeekMessage(&notify, 0, platform::win::kMmMciNotify, platform::win::kMmMciNotify, false);
  };
  const long seconds = static_cast<long>(kMidiThreadWait.count());
  for (int round = 0; round < 3; ++round) {
    // The song's end is waited for while the lock is held, not a time that covers it on an idle machine.
    ApiLock();
    bool posted = false;
    const auto held = std::chrono::steady_clock::now() + kMidiThreadWait;
    while (!(posted = endPosted()) && std::chrono::steady_clock::now() < held) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ApiUnlock();
    ASSERT_TRUE(posted) << "round " << round << ": the song's end was not posted within " << seconds
                        << " s while the API lock was held";
    const long before = output->Loud();
    const auto deadline = std::chrono::steady_clock::now() + kMidiThreadWait;
    while (output->Loud() <= before && std::chrono::steady_clock::now() < deadline) {
      ProcessMessage();
      SetMusicVolume(100 + round);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(output->Loud(), before) << "round " << round << ": no sound within " << seconds
                                      << " s of the notification (the song was not played again)";
    ASSERT_EQ(g_Music.midiPlaying, 1) << "round " << round;
    // The next round's end is a new one: a notification still queued (the replay's sound came before the pass that
    // takes it) is taken first.
    const auto taken = std::chrono::steady_clock::now() + kMidiThreadWait;
    while (endPosted() && std::chrono::steady_clock::now() < taken) ProcessMessage();
  }
  ASSERT_EQ(StopMusicFile(), 0);
  EXPECT_EQ(platform::mci::OpenDeviceCount(), 0);
  output.reset();
  EXPECT_EQ(EndEngine(), 0);
}

}  // namespace
}  // namespace sound_test

// The story director driven frame by frame: step sequences, conversations on input, actor moves and the hand-over
// into the endings with the settings file.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/public_api.h"
#include "engine/core/random.h"
#include "engine/sound/sound.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/flow/dialogue_box.h"
#include "game/flow/dialogue_text.h"
#include "game/flow/event_scene.h"
#include "game/flow/settings.h"
#include "game/flow/story_scenes.h"
#include "game/player/effects.h"
#include "game/player/pickups.h"
#include "tests/game_story/story_fixture.h"

namespace {

using story_test::kMain;
using story_test::Story;

// One frame of the story director with the given pad.
void SceneFrame(int pad) { run_story_scene(pad); }

// Runs scene frames, pressing MAIN on every other frame, until the step leaves `step`.
int RunStepPressing(int step, int limit = 5000) {
  // Odd frames release and even frames press, so each press is new. The count includes the frame
  // that changes the step.
  for (int n = 1; n <= limit; ++n) {
    const int pad = (n % 2 == 0) ? kMain : 0;
    map_buttons(pad);
    run_story_scene(pad);
    if (scene_state.step != step) return n;
  }
  return -1;
}

TEST_F(Story, HeroOnesArrivalWaitsOpensTalksClosesAndReturnsPlay) {
  story_event = 0;
  scene_state.step = 0;
  // initialised 0 makes the director set up event 0's scene again from the start.
  scene_state.initialised = 0;
  EXPECT_EQ(RunUntil(SceneFrame, 0, [] { return scene_state.step == 1; }), 100) << "wait 100";
  EXPECT_EQ(RunUntil(SceneFrame, 0, [] { return scene_state.step == 2; }), 46) << "open: until both are shown";
  EXPECT_EQ(scene_state.window_state, 1);
  // Talk: held MAIN does not skip the conversation.
  EXPECT_EQ(RunUntil(
                SceneFrame, kMain, [] { return scene_state.step != 2; }, 300),
            -1);
  EXPECT_EQ(scene_state.row, 0);
  EXPECT_EQ(scene_state.phase, 3) << "the held press only completed row 0";
  // Row 0 needs its confirmation, rows 1 to 3 a skip and a confirmation each: seven fresh presses.
  EXPECT_EQ(RunStepPressing(2), 14);
  // Seven presses on even frames means the step changes on frame 14, with four rows read.
  EXPECT_EQ(scene_state.step, 3);
  EXPECT_EQ(scene_state.row, 4);
  EXPECT_EQ(RunUntil(SceneFrame, 0, [] { return scene_state.step != 3; }), 46) << "close: until both are hidden";
  EXPECT_EQ(scene_state.portrait_state, 3);
  // The close leaves PlayerState at 22; only the next frame hands play back, clearing the step and
  // box_ready.
  EXPECT_EQ(PlayerState, 22);
  run_story_scene(0);
  EXPECT_EQ(PlayerState, 0);
  EXPECT_EQ(scene_state.step, 0);
  EXPECT_EQ(scene_state.box_ready, 0);
}

TEST_F(Story, EventsWithoutATimelineDoNothing) {
  // Events with no timeline, including negative and large ones, stay at step 0 with no frames
  // counted, even with MAIN held for 200 frames.
  for (int e : {1, 5, 13, 19, 20, 99, 100, -1}) {
    story_event = e;
    scene_state.step = 0;
    for (int f = 0; f < 200; ++f) run_story_scene(kMain);
    EXPECT_EQ(scene_state.step, 0) << e;
    EXPECT_EQ(scene_state.step_frames, 0) << e;
    // The mode stays whatever the fixture started with.
    EXPECT_EQ(game_mode, mode_title) << e;
  }
}

TEST_F(Story, FinalDestinationHandsItsFightToPlayThenLeavesForTheBossEvent) {
  story_event = 15;
  scene_state.step = 4;
  scene_state.tick = 0;
  // chars -200 and tick 0 are the walk-in state of step 4, which lasts 100 frames.
  scene_state.chars = -200;
  EXPECT_EQ(RunUntil(SceneFrame, 0, [] { return scene_state.step == 5; }), 100);
  EXPECT_EQ(scene_state.tick, 0) << "position cleared for the standing figure";
  scene_state.step = 8;
  run_story_scene(0);
  EXPECT_EQ(PlayerState, 0) << "the fight is normal play";
  EXPECT_EQ(scene_state.step, 8);
  // The enemy code sets step 9 and player state 22 when the guardian falls.
  scene_state.step = 9;
  PlayerState = 22;
  // An alpha rising by 2 from 0 is 252 after 126 frames and 254 after 127, the first past 253.
  EXPECT_EQ(RunUntil(SceneFrame, 0, [] { return game_mode == mode_boss_event; }), 127) << "alpha +2 past 253";
  EXPECT_EQ(story_event, 14);
  EXPECT_EQ(scene_state.step, 0);
  EXPECT_EQ(mx, 100);
  EXPECT_EQ(event_flags[3], 1);
}

TEST_F(Story, FinalDestinationSecondTalkTypesUndisturbedByTheStandingFigure) {
  story_event = 15;
  scene_state.step = 1;
  // Steps 1 and 2 (the open and the first talk page) are passed with fresh presses.
  ASSERT_GT(RunStepPressing(1), 0);
  ASSERT_GT(RunStepPressing(2), 0);
  EXPECT_EQ(scene_state.row, 3) << "page 0 ends at row 3";
  ASSERT_GT(RunUntil(SceneFrame, 0, [] { return scene_state.step == 6; }), 0);
  for (int f = 0; f < 10; ++f) run_story_scene(0);
  // After ten frames the typed line matches the first four bytes of row 3's line1, with step 6's
  // standing figure drawn meanwhile.
  EXPECT_EQ(std::string(scene_state.line1), std::string(dialogue_row(15, 3).line1).substr(0, 4))
      << "two characters after ten frames";
  ASSERT_GT(RunStepPressing(6), 0);
  EXPECT_EQ(scene_state.step, 7);
  EXPECT_EQ(scene_state.row, 5) << "page 1 ends at row 5";
}

TEST_F(Story, BossWalkInPushesTheHeroBackTwentyFivePixels) {
  game_mode = mode_boss_event;
  scene_state.step = 10;
  scene_state.actor_x = 640;
  scene_state.actor_y = 150;
  mx = 240;
  // Runs the boss event screen directly, without going through run_game_mode.
  const int frames = RunUntil(boss_event_screen, 0, [] { return scene_state.step == 11; });
  EXPECT_EQ(mx, 215);
  EXPECT_EQ(scene_state.actor_x, 320);
  // The actor covers 640 to 320, 2 pixels a frame over 160 frames, while mx goes from 240 to 215.
  EXPECT_EQ(frames, 160 + 201) << "160 walking frames, then 201 idle ones";
  EXPECT_EQ(story_event, 14);
}

TEST_F(Story, BossEventFlashLastsThreeHundredFiftyFiveFrames) {
  scene_state.step = 18;
  scene_state.flash_count = 255;
  int full_white_until = 0;
  const int frames = RunUntil(boss_event_screen, 0, [&full_white_until] {
    // Holds the last step_frames value seen while flash_count was still 255.
    if (scene_state.flash_count == 255) full_white_until = scene_state.step_frames;
    return scene_state.step == 19;
  });
  EXPECT_EQ(frames, 355);
  EXPECT_EQ(full_white_until, 100);
}

TEST_F(Story, BossEventEndsInTheLocationSelectWithTheGemOwned) {
  scene_state.step = 37;
  caption_code = 0;
  // The first run reaches step 38; the second waits for the caption the step raises.
  RunUntil(boss_event_screen, 0, [] { return scene_state.step == 38; });
  // The caption stand-in never retires the caption: retire it as draw_caption would.
  RunUntil(boss_event_screen, 0, [] { return caption_code != 0; });
  EXPECT_EQ(accessory_owned[7], 1);
  EXPECT_EQ(caption_code, 4000);
  // Retires the caption so that one director frame can move on to step 39.
  caption_code = 0;
  run_story_scene(0);
  EXPECT_EQ(scene_state.step, 39);
  // 255 frames after that, play goes to the location select.
  EXPECT_EQ(RunUntil(boss_event_screen, 0, [] { return game_mode == mode_location_select; }), 255);
}

TEST_F(Story, BossEventStartsFromBlackWithTheHeroOffScreen) {
  scene_state.step = 0;
  // The first frame of step 0 puts the hero at -100, 320 and the screen at full black, then moves
  // to step 1.
  boss_event_screen(0);
  EXPECT_EQ(scene_state.step, 1);
  EXPECT_EQ(mx, -100);
  EXPECT_EQ(my, 320);
  EXPECT_EQ(frame_counter, 255);
  RunUntil(boss_event_screen, 0, [] { return scene_state.step == 2; });
  EXPECT_EQ(frame_counter, 0);
  const int frames = RunUntil(boss_event_screen, 0, [] { return scene_state.step == 3; });
  EXPECT_EQ(frames, 501);
  // After 501 frames of walking, the hero has come from -100 to between 240 and 242.
  EXPECT_GT(mx, 239) << "walked in";
  EXPECT_LE(mx, 242);
}

TEST_F(Story, HeroZerosClosingSequenceChainsIntoTheNextEvent) {
  story_event = 16;
  scene_state.step = 12;
  // One frame at step 12 of event 16 moves the story to event 17 at step 0.
  run_story_scene(0);
  EXPECT_EQ(story_event, 17);
  EXPECT_EQ(scene_state.step, 0);
}

// The partner's slashes (event 14's strike, event 17's slash of the minions, the altar's consecration gesture) sound
// the slash of hero 0's own sound set, not an enemy's, on their frame.
TEST_F(Story, ThePartnersSlashesSoundHeroZerosSlash) {
  game_test::WriteBytes("ssez/tone.wav", game_test::TinyWav(44100));
  // Only the two slots being compared get a sound.
  for (int slot : {se_swing, se_mb_sab1}) sound_table[slot] = LoadSoundFile("ssez/tone.wav", 3, -1);
  struct Case {
    const char* what;
    int event, step, frame;
    void (*run)(int);
  };
  // Each case gives the event, the starting step, the step frame on which the slash plays, and the
  // screen function that runs it.
  const Case cases[] = {{"event 14 strike", 14, 19, 16, boss_event_screen},
                        {"event 17 slash", 17, 8, 138, SceneFrame},
                        {"altar gesture", 28, 8, 170, event_scene_screen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    story_event = c.event;
    reset_scene_state();
    scene_state.step = c.step;
    scene_state.step_frames = 0;
    // With screen_phase 2, event_scene_screen runs its altar steps; it is set back to 0 after the
    // loop.
    screen_phase = 2;  // the altar scene's steps
    // Taking exactly c.frame frames shows step_frames rises by one a frame from 0.
    ASSERT_EQ(RunUntil(c.run, 0, [&c] { return scene_state.step_frames == c.frame; }), c.frame);
    // Any sound from the frames so far is stopped, so only the slash frame's sound is heard.
    for (int slot : {se_swing, se_mb_sab1}) StopSoundHandle(sound_table[slot]);
    map_buttons(0);
    c.run(0);
    EXPECT_EQ(CheckSoundHandlePlaying(sound_table[se_swing]), 1);
    EXPECT_EQ(CheckSoundHandlePlaying(sound_table[se_mb_sab1]), 0);
  }
  screen_phase = 0;
}

TEST_F(Story, MinionsFallIntoTheirDyingStateAfterThePartnersSlash) {
  story_event = 17;
  scene_state.step = 8;
  enemy_count = 4;
  // Records 0, 2 and 3 are kind 18 and record 1 is kind 5; record 3 is free (state 0).
  const int kinds[4] = {18, 5, 18, 18};
  for (int i = 0; i < 4; ++i) {
    enemy_pool[i] = EnemyRecord{};
    enemy_pool[i].type = kinds[i];
    enemy_pool[i].state = i == 3 ? 0 : 1;
    enemy_pool[i].mode = 3;
    enemy_pool[i].timer = 9;
  }
  // The slash step lasts 150 frames.
  EXPECT_EQ(RunUntil(SceneFrame, 0, [] { return scene_state.step == 9; }), 150);
  // Live records of kind 18 are put into state 2, mode 1 and timer 0.
  for (int i : {0, 2}) {
    EXPECT_EQ(enemy_pool[i].state, 2);
    EXPECT_EQ(enemy_pool[i].mode, 1);
    EXPECT_EQ(enemy_pool[i].timer, 0);
  }
  EXPECT_EQ(enemy_pool[1].state, 1) << "other kinds are left alone";
  EXPECT_EQ(enemy_pool[3].state, 0) << "a free record stays free";
}

// The gems vanish in four sparkles each at their place plus -10..10 on each axis, each offset drawn x before y: the
// same seed drawn in that order gives the sparkles' places.
TEST_F(Story, VanishingGemsDrawTheirSparkleOffsetsXBeforeY) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    // All pickups and effects are cleared, so the only type 23 effects afterwards are this gem's
    // sparkles.
    for (Pickup& p : pickups) p = Pickup{};
    for (EffectRecord& e : effects) e = EffectRecord{};
    Pickup& gem = pickups[3];
    gem.active = 1;
    gem.kind = 121;
    gem.x = 700;
    gem.y = 400;
    story_event = 17;
    scene_state.step = 16;
    // Step 16 at frame 100 makes one frame vanish the gem and move to step 17.
    scene_state.step_frames = 100;
    SeedRandom(seed);
    int offsets[4][2];
    for (auto& o : offsets) {
      // Each offset is 0 to 20 minus 10, with x drawn before y, as the scene is expected to draw
      // them.
      o[0] = GetRandomUpTo(20) - 10;
      o[1] = GetRandomUpTo(20) - 10;
    }
    SeedRandom(seed);
    run_story_scene(0);
    ASSERT_EQ(scene_state.step, 17);
    EXPECT_EQ(gem.active, 0);
    int found = 0;
    for (const EffectRecord& e : effects) {
      if (e.active == 0 || e.type != 23) continue;
      ASSERT_LT(found, 4);
      // Effects are scanned in slot order, which the check pairs with draw order.
      EXPECT_EQ(e.x - 10, 700 + offsets[found][0]) << "sparkle " << found << " (spawn_effect adds 10 to x)";
      EXPECT_EQ(e.y, 400 + offsets[found][1]) << "sparkle " << found;
      ++found;
    }
    EXPECT_EQ(found, 4);
  }
}

TEST_F(Story, ClosingScenesStartTheEndingAndWriteTheClearLevel) {
  struct Case {
    int hero;
    int event;
    int step;
    int clear_before;
    int mode;
    int clear_after;
  };
  // Hero 0 raises clear level 0 to 1 but keeps 2, and hero 1 sets 2 from 0 or from 1; each hero
  // goes to its own ending.
  const Case cases[] = {{0, 17, 18, 0, mode_first_ending, 1},
                        {0, 17, 18, 2, mode_first_ending, 2},
                        {1, 18, 21, 0, mode_second_ending, 2},
                        {1, 18, 21, 1, mode_second_ending, 2}};
  for (const Case& c : cases) {
    // Each case removes the settings file, so the file read below is the one this case wrote.
    std::filesystem::remove("setting.dat");
    hero = c.hero;
    story_event = c.event;
    game_mode = mode_stage_play;
    reset_scene_state();
    scene_state.step = c.step;
    clear_level = static_cast<std::uint8_t>(c.clear_before);
    const int frames = RunUntil(SceneFrame, 0, [] { return game_mode != mode_stage_play; });
    // Hero 0's closing scene takes 255 frames and hero 1's takes 127.
    EXPECT_EQ(frames, c.hero == 0 ? 255 : 127) << "hero " << c.hero;
    EXPECT_EQ(game_mode, c.mode);
    EXPECT_EQ(clear_level, c.clear_after);
    // These are the values the Ending fixture's Enter sets.
    EXPECT_EQ(scene_state.step, 1);
    EXPECT_EQ(scene_state.step_frames, 0);
    EXPECT_EQ(frame_counter, 255);
    EXPECT_EQ(fade_counter, 0);
    if (c.hero == 1) {
      EXPECT_EQ(story_event, 19);
    }
    const auto bytes = game_test::ReadBytes("setting.dat");
    ASSERT_EQ(bytes.size(), 100u) << "settings written";
    std::uint8_t record[100];
    std::copy(bytes.begin(), bytes.end(), record);
    // The written record must pass the check when read back; the clear_level seen after the load
    // is the one the file holds.
    EXPECT_EQ(take_settings_record(record, 100), SettingsCheck::valid);
    EXPECT_EQ(clear_level, c.clear_after) << "the file holds the new clear level";
  }
}

}  // namespace

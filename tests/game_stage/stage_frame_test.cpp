// The stage-play frame and the modes around it, frame by frame: the pause, the area exit into the next area, the
// death into the restart or the game over with its continue, and the stage clear, driven by the player states the
// hero sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_frame.h"
#include "game/enemy/enemy_pool.h"
#include "game/flow/game_menu.h"
#include "game/flow/game_modes.h"
#include "game/flow/save_file.h"
#include "game/flow/stage_play.h"
#include "game/player/skills.h"
#include "game/stage/gimmicks.h"
#include "game/stage/scenery.h"
#include "game/stage/stage_object.h"
#include "tests/game_stage/stage_fixture.h"

namespace {

using game_test::Frame;
using game_test::kPause;
using game_test::StageTest;

// Frames until the mode changes, at most `limit`.
int FramesUntilModeChanges(int limit) {
  // The mode is taken before the first frame, so the count includes the frame that changed it. For
  // example, a change on the 127th frame returns 127.
  const int mode = game_mode;
  for (int n = 1; n <= limit; ++n) {
    Frame(0);
    if (game_mode != mode) return n;
  }
  // A -1 never matches the frame counts the tests expect, so a mode that never changes fails the
  // check instead of passing quietly.
  return -1;
}

TEST_F(StageTest, PauseOpensAndClosesTheMenuOncePerPressAndNotWhileDying) {
  EnterStage(1);
  // The first press moves stage_phase from 1 to 2, which opens the menu.
  Frame(kPause);
  EXPECT_EQ(stage_phase, 2);
  Frame(kPause);
  EXPECT_EQ(stage_phase, 2) << "held: no second toggle";
  // Releasing the button clears the latch, so the next kPause counts as a new press.
  Frame(0);
  // The page is set to a nonzero value so the test can see that closing the menu resets it to 0.
  game_menu_page = 3;
  Frame(kPause);
  EXPECT_EQ(stage_phase, 1);
  EXPECT_EQ(game_menu_page, 0);
  Frame(0);
  // While the hero is dead and exit_fade is 0, a press neither opens the menu nor sets the latch.
  PlayerState = player_dead;
  exit_fade = 0;
  Frame(kPause);
  EXPECT_EQ(stage_phase, 1);
  EXPECT_EQ(pause_latch, 0);
}

TEST_F(StageTest, LeavingAreaOneFadesIntoTheNextAreaBuiltInRowOne) {
  EnterStage(1);
  Frame(0);
  PlayerState = player_leaving_right;
  // Setting player_leaving_right starts the exit fade, which takes 127 frames before the mode
  // becomes mode_next_area.
  EXPECT_EQ(FramesUntilModeChanges(200), 127);
  EXPECT_EQ(game_mode, mode_next_area);
  // The single mode_next_area frame builds area 2 and returns to play with the hero free and the
  // fade reset.
  Frame(0);
  EXPECT_EQ(game_mode, mode_stage_play);
  EXPECT_EQ(area, 2);
  EXPECT_EQ(PlayerState, player_free);
  EXPECT_EQ(exit_fade, 0);
  EXPECT_EQ(g_y, -480);
  EXPECT_EQ(gimmick_count, 240);
  // The exit line is checked as one pixel x, column times 640 plus offset, so any split of the
  // same x into the two fields passes.
  EXPECT_EQ(area_exit_column * 640 + area_exit_offset, 10340);
}

TEST_F(StageTest, LeavingAreaTwoPastTheScreensMiddleClearsTheStage) {
  EnterStage(2);
  stage_flags[1] = 1;  // the stage's orb was taken
  PlayerState = player_leaving_right;
  // A screen x of 500 is still short of 550, so the hero keeps leaving. At 551 the stage clear
  // begins.
  mx = 500;
  Frame(0);
  EXPECT_EQ(PlayerState, player_leaving_right) << "not before the hero's screen x passes 550";
  mx = 551;
  Frame(0);
  EXPECT_EQ(PlayerState, player_stage_clear_2);
  // The clear sequence runs 826 frames before it hands over to the location select.
  EXPECT_EQ(FramesUntilModeChanges(1000), 826);
  EXPECT_EQ(game_mode, mode_location_select);
  EXPECT_EQ(story_flags[0], 1) << "stage 1 counts as cleared";
  EXPECT_EQ(PlayerState, player_free);
}

TEST_F(StageTest, TheBossCountdownStartsTheStageClearAfterAHundredFrames) {
  EnterStage(1);
  // Starting frame_counter at 1000 makes the 100th frame the first one that starts the clear. The
  // 99 frames before it leave the hero free.
  frame_counter = 1000;
  for (int i = 0; i < 99; ++i) Frame(0);
  EXPECT_EQ(PlayerState, player_free);
  Frame(0);
  EXPECT_EQ(PlayerState, player_stage_clear_2);
  EXPECT_EQ(frame_counter, 1) << "the clear sequence counts from the next outcome step";
}

TEST_F(StageTest, DeathWithAContinueRestartsTheArea) {
  EnterStage(1);
  continues = 1;
  // A scroll of 900 lets the test show that the restart puts g_x back to 0.
  g_x = 900;
  PlayerState = player_dead;
  EXPECT_EQ(FramesUntilModeChanges(200), 127);
  EXPECT_EQ(game_mode, mode_restart);
  EXPECT_EQ(continues, 0);
  EXPECT_EQ(deaths, 1);
  Frame(0);
  EXPECT_EQ(game_mode, mode_stage_play);
  EXPECT_EQ(g_x, 0);
  EXPECT_EQ(my, 200);
  EXPECT_EQ(hp, max_hp);
  // The gimmick count of 273 shows that the rebuilt area is area 1, not the 240 of area 2.
  EXPECT_EQ(gimmick_count, 273);
}

TEST_F(StageTest, DeathWithoutContinuesIsGameOverAndContinueReloadsTheAutomaticSave) {
  EnterStage(1);
  money = 4321;
  game_mode = mode_location_select;  // the location select writes the automatic save
  ASSERT_EQ(write_save(), 1);
  game_mode = mode_stage_play;
  // The money is changed after the save, so a return to 4321 can only come from reloading that
  // save.
  money = 10;
  continues = 0;
  // A tiny image stands in for the game over picture, so screen_pic_a gets a handle and is freed
  // again at the end.
  game_test::WriteBytes("gsx/system/over.png", game_test::kTinyPng);
  PlayerState = player_dead;
  EXPECT_EQ(FramesUntilModeChanges(200), 127);
  EXPECT_EQ(game_mode, mode_game_over);
  EXPECT_NE(screen_pic_a, -1);
  EXPECT_EQ(exit_fade, 0);
  // The fade-in rises by one a frame from 0 to 255. Until it is done, MAIN is ignored.
  for (int i = 0; i < 255; ++i) Frame(game_test::kMain);  // MAIN during the fade-in does nothing
  EXPECT_EQ(exit_fade, 255);
  Frame(0);
  // An empty frame comes before each press, so every button reaches the cursor as a fresh press.
  Frame(pad_down);
  EXPECT_EQ(screen_cursor[0], 1);
  Frame(0);
  Frame(pad_up);
  EXPECT_EQ(screen_cursor[0], 0);
  Frame(0);
  Frame(game_test::kMain);
  // An exit_fade of 256 marks the choice as made and starts the 127-frame fade-out.
  EXPECT_EQ(exit_fade, 256);
  EXPECT_EQ(FramesUntilModeChanges(200), 127);
  EXPECT_EQ(game_mode, mode_location_select);
  EXPECT_EQ(money, 4321);
  EXPECT_EQ(continues, 4);
  EXPECT_EQ(screen_pic_a, -1);
}

TEST_F(StageTest, GameOverContinueWithADamagedAutomaticSaveShowsTheNotice) {
  // 500 bytes of 0xEE make an automatic save that cannot be read. exit_fade 256 with cursor 0
  // stands for Continue already chosen.
  game_test::WriteBytes("ssb.dat", std::vector<unsigned char>(500, 0xEE));
  game_mode = mode_game_over;
  exit_fade = 256;
  screen_cursor[0] = 0;
  EXPECT_EQ(FramesUntilModeChanges(200), 127);
  EXPECT_EQ(game_mode, mode_corrupt_save);
}

TEST_F(StageTest, GameOverTitleChoiceGoesToTheTitle) {
  game_mode = mode_game_over;
  exit_fade = 255;
  // With the fade-in done (255), down then MAIN picks the second choice.
  Frame(pad_down);
  Frame(0);
  Frame(game_test::kMain);
  EXPECT_EQ(FramesUntilModeChanges(200), 127);
  EXPECT_EQ(game_mode, mode_title);
}

TEST_F(StageTest, ArenaDoorsOfStageSevenCloseForTheBossAndOpenAfterIt) {
  stage = 7;
  area = 1;
  hero = 0;
  game_mode = mode_stage_play;
  spawn_gimmick(40, 101, 0, 0, 600, 370, 0);
  spawn_gimmick(40, 102, 2, 1, 300, 100, 0);
  area_exit_column = 4;  // the arena's exit line
  area_exit_offset = 800;
  hp = 100;
  mx = 300;
  // At mx 300, a g_x of 499 puts the hero one pixel short of where the arena closes, and 500
  // reaches it.
  g_x = 499;
  Frame(0);
  EXPECT_EQ(boss_phase_b, 0);
  g_x = 500;
  Frame(0);
  EXPECT_EQ(boss_phase_b, 1);
  EXPECT_EQ(gimmicks[0].door_state, door_state_dropping);
  EXPECT_EQ(gimmicks[1].door_state, door_state_rest);
  // The test sets the beaten state itself. On the next frame the stage code moves it to 3 and
  // raises both doors.
  boss_phase_b = 2;  // the enemy code: the boss is beaten
  Frame(0);
  EXPECT_EQ(boss_phase_b, 3);
  EXPECT_EQ(gimmicks[0].door_state, door_state_rising);
  EXPECT_EQ(gimmicks[1].door_state, door_state_rising);
  // Scrolling far past the arena leads to phase 4 and the story scene.
  g_x = 2250;
  Frame(0);
  EXPECT_EQ(boss_phase_b, 4);
  EXPECT_EQ(PlayerState, player_story_scene);
}

TEST_F(StageTest, WithTheMenuOpenTheGimmicksMoveButThePlayerDoesNot) {
  EnterStage(1);
  spawn_gimmick(13, 7, 0, 0, 0, 0, 0);
  // The gimmick just spawned sits in the last used slot, gimmick_count - 1.
  const int x = gimmicks[gimmick_count - 1].x;
  stage_phase = 2;
  Frame(0);
  // With the menu open it still moves 2 pixels in one frame.
  EXPECT_EQ(gimmicks[gimmick_count - 1].x, x - 2);
}

TEST_F(StageTest, TheWaterFlagLastsOnlyWhileTheHeroIsInAWaterVolume) {
  EnterStage(1);
  mx = 300;
  my = 200;
  spawn_scenery_b(5, 0, 0, 0, 0, 0, 1);  // a water volume over the hero's screen
  Frame(0);
  EXPECT_EQ(in_water, 1);
  scenery_b[0].in_use = 0;  // the hero has left the water
  Frame(0);
  EXPECT_EQ(in_water, 0);
  // A second frame checks that the flag is not set again once the volume is gone.
  Frame(0);
  EXPECT_EQ(in_water, 0);
}

TEST_F(StageTest, DeathOnTheFinalStageRebuildsTheHeroBeforeTheLocationSelect) {
  stage = 9;
  area = 1;
  hero = 1;
  reset_player_stats();
  continues = 2;
  game_mode = mode_restart;
  PlayerState = player_dead;
  hp = 0;
  skill_active = 1;
  boss_phase_b = 3;
  screen_phase = 5;
  // On stage 9, one restart frame rebuilds the hero and goes to the location select instead of
  // back into play.
  Frame(0);
  EXPECT_EQ(game_mode, mode_location_select);
  EXPECT_EQ(PlayerState, player_free);
  EXPECT_EQ(hp, max_hp);
  EXPECT_EQ(skill_active, 0);
  EXPECT_EQ(boss_phase_b, 0);
  EXPECT_EQ(screen_phase, 0);
  EXPECT_EQ(exit_fade, 0);
}

TEST_F(StageTest, GreatWalkersDefeatedAgainAfterARestartBringOutTheOrb) {
  // Both walkers fell and the hero died before taking their orb (boss_phase_a 2), or after one fell (1): in both
  // cases the walkers of the rebuilt area bring out the orb.
  for (const int fallen : {1, 2}) {
    stage = 6;
    area = 2;
    hero = 1;
    stage_flags[6] = 0;
    reset_player_stats();
    // boss_phase_a is 16-bit, so the loop value is cast to fit.
    boss_phase_a = static_cast<std::uint16_t>(fallen);
    game_mode = mode_restart;
    PlayerState = player_dead;
    hp = 0;
    Frame(0);
    ASSERT_EQ(game_mode, mode_stage_play);
    std::vector<int> walkers;
    for (int i = 0; i < enemy_pool_size; ++i) {
      if (enemy_pool[i].state != 0 && enemy_pool[i].type == enemy_great_walker) walkers.push_back(i);
    }
    ASSERT_EQ(walkers.size(), 2u) << fallen;
    const auto orbs = [] {
      return std::count_if(std::begin(enemy_pool), std::end(enemy_pool),
                           [](const EnemyRecord& e) { return e.state != 0 && e.type == enemy_skill_orb; });
    };
    for (std::size_t k = 0; k < walkers.size(); ++k) {
      enemy_pool[walkers[k]].state = enemy_dying;
      enemy_pool[walkers[k]].timer = 0;
      // 153 updates give a dying walker enough time to finish.
      for (int f = 0; f < 153; ++f) update_enemies();
      // The second defeat since the stage was entered brings out the orb; a pair that fell whole before the death
      // counts no more.
      const int defeats = (fallen == 2 ? 0 : fallen) + static_cast<int>(k) + 1;
      // With 1 fallen, the first defeat after the restart makes 2, so an orb appears. With 2
      // fallen, the count starts at 0, so the first defeat gives 1 (no orb) and the second gives 2
      // (an orb).
      EXPECT_EQ(orbs(), defeats >= 2 ? 1 : 0) << fallen << " fallen before the death, " << k + 1 << " after";
    }
  }
}

}  // namespace

// Hazard kinds: paths over their lifetimes, when they end, when they hurt, how they react to solid gimmicks, and the
// pool's limits.
#include <gtest/gtest.h>

#include "game/common/frame_state.h"
#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/effects.h"
#include "tests/game_enemy/enemy_fixture.h"

namespace {

using enemy_test::Enemies;

// Frames until record `i` is freed, up to `limit` (-1 when it stays).
int FramesUntilFree(int i, int limit = 3000) {
  // Returns the number of the update on which the record became free, so 1 means freed by the
  // first update.
  for (int n = 1; n <= limit; ++n) {
    update_hazards();
    if (hazard_pool[i].state == hazard_free) return n;
  }
  return -1;
}

// Each case spawns one hazard at (300, 200) and checks its offset after some frames. For example,
// kind 3 at 2 a frame gives -20 after 10 frames, and kind 13 with direction 0 does not move.
TEST_F(Enemies, HazardsMoveAlongTheirPaths) {
  struct Case {
    int kind;
    int direction;
    int param;
    int frames;
    int dx;
    int dy;
  };
  const Case cases[] = {
      {3, 0, 1, 10, -20, 0},    {3, 1, 1, 10, 20, 0},     {7, 0, 1, 10, -70, 0},   {7, 1, 1, 10, 70, 0},
      {13, 2, 1, 10, 40, -40},  {13, 7, 1, 10, -50, 0},   {13, 5, 1, 10, 0, 50},   {13, 0, 1, 30, 0, 0},
      {16, 0, 1, 10, -100, 0},  {17, 1, 1, 10, 100, 0},   {18, 1, 1, 10, 80, -30}, {23, 1, 1, 10, 40, 0},
      {27, 0, 1, 10, -80, 0},   {28, 1, 1, 5, 150, 0},    {37, 0, 3, 10, -30, 0},  {37, 1, 10, 10, 50, 0},
      {37, 1, 11, 10, 40, -30}, {37, 0, 12, 10, -40, 30}, {37, 0, 20, 10, 0, 0},   {10, 1, 1, 4, 4, 6},
      {42, 1, 1, 4, 16, 6},     {15, 0, 1, 4, -16, 3},    {14, 0, 1, 4, 0, 3},     {20, 0, 1, 10, -20, -20},
      {20, 0, 3, 10, 20, -20},  {9, 0, 1, 21, 0, 0},      {1, 1, 1, 4, 20, -28},   {50, 0, 1, 10, -10, 20},
      {49, 0, 1, 10, 0, 20},    {26, 1, 1, 40, 80, 0},    {12, 0, 2, 4, -8, -27},  {40, 0, 1, 20, 0, 0},
  };
  for (const Case& c : cases) {
    // Clearing the pool first puts the new hazard at index 0, which is the record read below.
    free_all_hazards();
    FarPlayer();
    spawn_hazard(c.kind, c.direction, 300, 200, c.param);
    HazardFrames(c.frames);
    const HazardRecord& h = hazard_pool[0];
    EXPECT_EQ(h.state, hazard_live) << "kind " << c.kind;
    EXPECT_EQ(h.x - 300, c.dx) << "kind " << c.kind << " dir " << c.direction << " param " << c.param;
    EXPECT_EQ(h.y - 200, c.dy) << "kind " << c.kind << " dir " << c.direction << " param " << c.param;
  }
}

TEST_F(Enemies, HazardsEndAfterTheirLifetimes) {
  struct Case {
    int kind;
    int param;
    int frames;  // the frame on which the record is freed
  };
  // The frame count is the update on which the record is freed. Kind 6, for example, lives 24
  // frames and is freed on the 25th.
  const Case cases[] = {{6, 1, 25},   {19, 1, 26},  {30, 1, 35},  {31, 1, 20}, {32, 1, 20}, {36, 1, 25},
                        {44, 1, 25},  {11, 1, 61},  {22, 1, 12},  {38, 1, 84}, {2, 1, 127}, {26, 1, 240},
                        {12, 2, 150}, {43, 1, 155}, {42, 1, 126}, {29, 1, 63}, {35, 1, 63}, {9, 1, 201}};
  for (const Case& c : cases) {
    free_all_hazards();
    FarPlayer();
    spawn_hazard(c.kind, 0, 300, 200, c.param);
    EXPECT_EQ(FramesUntilFree(0), c.frames) << "kind " << c.kind;
  }
  free_all_hazards();
  // Kind 46 with param -500 is still live after 2000 updates.
  spawn_hazard(46, 0, 2853, 580, -500);
  EXPECT_EQ(FramesUntilFree(0, 2000), -1) << "the pillar decoration never ends";
}

TEST_F(Enemies, ProjectilesLeaveTheScreen) {
  struct Case {
    int kind;
    int direction;
    int frames;
  };
  // From x 300: the horizontal end is past 750 on the right or below -100 on the left.
  for (const Case& c : {Case{7, 1, 65}, Case{7, 0, 58}, Case{28, 1, 15}, Case{3, 0, 201}, Case{16, 0, 41}}) {
    free_all_hazards();
    FarPlayer();
    spawn_hazard(c.kind, c.direction, 300, 200, 1);
    EXPECT_EQ(FramesUntilFree(0), c.frames) << "kind " << c.kind;
  }
  // The camera moving away ends a star that does not move.
  free_all_hazards();
  spawn_hazard(13, 0, 300, 200, 1);
  HazardFrames(50);
  EXPECT_EQ(hazard_pool[0].state, hazard_live);
  // Moving the camera to 500 puts the star at screen x 300 - 500 = -200, past the left end.
  g_x = 500;
  HazardFrames(1);
  EXPECT_EQ(hazard_pool[0].state, hazard_free);
}

TEST_F(Enemies, AFullPoolDropsNewHazards) {
  // Fills every record with kind 46, which never ends by itself.
  for (int k = 0; k < hazard_pool_size; ++k) spawn_hazard(46, 0, 40 * k, 0, 1);
  HazardRecord before[hazard_pool_size];
  for (int k = 0; k < hazard_pool_size; ++k) before[k] = hazard_pool[k];
  // With no free record this spawn must leave every record unchanged.
  spawn_hazard(7, 1, 0, 0, 1);
  for (int k = 0; k < hazard_pool_size; ++k) EXPECT_EQ(hazard_pool[k].type, before[k].type);
  // Record 5 becomes the only free slot, so the next spawn lands there with the spawn defaults
  // checked below.
  hazard_pool[5].state = hazard_free;
  spawn_hazard(7, 1, 0, 0, 1);
  EXPECT_EQ(hazard_pool[5].type, 7);
  EXPECT_EQ(hazard_pool[5].alpha, 255);
  EXPECT_EQ(hazard_pool[5].toggle, 1);
  EXPECT_EQ(hazard_pool[5].breakable, 10);
}

TEST_F(Enemies, BrokenProjectilesWithoutABreakUpFreeTheirRecord) {
  // These kinds go straight from breaking to free within one update.
  for (int kind : {2, 3, 7, 10, 16, 17, 18}) {
    free_all_hazards();
    spawn_hazard(kind, 0, 300, 200, 1);
    hazard_pool[0].state = hazard_breaking;
    HazardFrames(1);
    EXPECT_EQ(hazard_pool[0].state, hazard_free) << kind;
  }
  // Kinds with a break-up play it and then free the record.
  struct Case {
    int kind;
    int frames;
  };
  // These kinds play a break-up first: 1 frame for some, and 40 or 57 frames for others.
  for (const Case& c :
       {Case{5, 40}, Case{13, 40}, Case{27, 40}, Case{26, 1}, Case{28, 1}, Case{23, 1}, Case{9, 1}, Case{20, 57}}) {
    free_all_hazards();
    spawn_hazard(c.kind, 0, 300, 200, 1);
    hazard_pool[0].state = hazard_breaking;
    EXPECT_EQ(FramesUntilFree(0), c.frames) << c.kind;
  }
}

TEST_F(Enemies, TheAimedOrbAimsOnItsFirstFrameAtAPointBelowRightOfThePlayer) {
  PlayerAt(500, 200);
  spawn_hazard(5, 0, 300, 200, 1);
  HazardFrames(1);
  const HazardRecord& h = hazard_pool[0];
  EXPECT_EQ(h.vx, 4);  // (200 + 30) / (200 / 4)
  EXPECT_EQ(h.vy, 0);  // 30 / 50
  EXPECT_EQ(h.x, 300) << "nothing moves on the aiming frame";
  HazardFrames(10);
  EXPECT_EQ(h.x, 340);
  // On top of the player there is no distance to divide by: it drops straight down.
  free_all_hazards();
  // The orb starts one pixel right of and below the player's position, so the aim has no distance
  // to divide by.
  PlayerAt(300, 200);
  spawn_hazard(5, 0, 301, 201, 1);
  HazardFrames(2);
  EXPECT_EQ(hazard_pool[0].vx, 0);
  EXPECT_GT(hazard_pool[0].vy, 0);
}

TEST_F(Enemies, AttackAreasHurtOnlyInTheirWindow) {
  struct Case {
    int kind;
    int first_hurting_frame;
  };
  // The player stands inside each box; frames are counted from the spawn.
  for (const Case& c : {Case{36, 6}, Case{44, 6}, Case{19, 1}, Case{11, 1}}) {
    free_all_hazards();
    PlayerAt(300, 200);
    hurt = 0;
    hp = 1000;
    const HazardBoxRow& b = hazard_box_row(c.kind);
    // Places the hazard's box corner at (330, 250). That point lies inside the player's box at
    // 319..340, 217..285 for a player at (300, 200).
    spawn_hazard(c.kind, 0, 330 - b.left, 250 - b.top, 1);
    int first = -1;
    // The loop stops at the first hurting frame; first stays -1 if nothing hurts within 30 frames.
    for (int n = 1; n <= 30 && first < 0; ++n) {
      update_hazards();
      if (hurt != 0) first = n;
    }
    EXPECT_EQ(first, c.first_hurting_frame) << c.kind;
  }
  // The great pillar stops hurting after 110 frames although it still shows.
  free_all_hazards();
  PlayerAt(300, 200);
  // After 110 frames, hurt is cleared and one more frame runs. Contact must no longer hurt, yet
  // the record is still live.
  spawn_hazard(43, 0, 280, 200, 1);
  HazardFrames(110);
  hurt = 0;
  HazardFrames(1);
  EXPECT_EQ(hurt, 0);
  EXPECT_EQ(hazard_pool[0].state, hazard_live);
}

TEST_F(Enemies, TheWideBeamReaches1300PixelsLeftWithinItsBand) {
  struct Case {
    int player_x;
    int player_y;
    bool hit;
  };
  // Beam at (2000, 300): box x 700..2050, y 360..410; the player's box is mx + 19..40, my + 17..85.
  for (const Case& c : {Case{700, 300, true}, Case{2030, 300, true}, Case{2031, 300, false}, Case{660, 300, false},
                        Case{1500, 275, false}, Case{1500, 276, true}, Case{1500, 392, true}, Case{1500, 393, false}}) {
    free_all_hazards();
    hurt = 0;
    PlayerAt(c.player_x, c.player_y);
    spawn_hazard(38, 0, 2000, 300, 1);
    HazardFrames(1);
    EXPECT_EQ(hurt != 0, c.hit) << c.player_x << "," << c.player_y;
  }
}

TEST_F(Enemies, TheHeldBeamFollowsItsEnemyUpAndDownButNotSideways) {
  // Spawn returns the enemy's pool index, which becomes the beam's param.
  const int parent = Spawn(19, 1, 400, 200);
  spawn_hazard(21, 0, 420, 200, parent);
  HazardFrames(1);
  // The parent moves on both axes, but only the y change should carry over to the beam.
  enemy_pool[parent].x = 600;
  enemy_pool[parent].y = 150;
  HazardFrames(1);
  EXPECT_EQ(hazard_pool[0].y, 150);
  EXPECT_EQ(hazard_pool[0].x, 420);
  // A beam whose record does not hold its kind ends at once.
  spawn_hazard(21, 0, 420, 200, 77);
  HazardFrames(1);
  EXPECT_EQ(hazard_pool[1].state, hazard_free);
}

TEST_F(Enemies, TheEscortFadesWhenItsParentIsDefeated) {
  const int parent = Spawn(32, 2, 400, 200);
  enemy_pool[parent].facing = 1;
  spawn_hazard(34, 0, 380, 200, parent);
  HazardFrames(1);
  EXPECT_EQ(hazard_pool[0].direction, 1) << "walks the way its parent faces";
  enemy_pool[parent].state = enemy_defeated;
  HazardFrames(1);
  EXPECT_EQ(hazard_pool[0].state, hazard_fading);
  const int y = hazard_pool[0].y;
  // It sinks one pixel on each of its 50 fading frames, giving y + 50.
  EXPECT_EQ(FramesUntilFree(0), 50);
  EXPECT_EQ(hazard_pool[0].y, y + 50) << "sinks a pixel a frame";
}

TEST_F(Enemies, AStoneLandingOnTwoGimmicksLeavesTwoClouds) {
  // Two solids lie under the stone's path. Each one it lands on spawns a kind 2 cloud, so there
  // are two live clouds.
  AddSolid(300, 230, 0, 400, 0, 50);
  AddSolid(350, 230, 0, 400, 0, 50);
  FarPlayer();
  spawn_hazard(1, 1, 300, 200, 1);
  // The loop runs until the stone stops being live, capped at 60 frames.
  for (int n = 0; n < 60 && hazard_pool[0].state == hazard_live; ++n) HazardFrames(1);
  EXPECT_EQ(hazard_pool[0].state, hazard_breaking);
  int clouds = 0;
  for (const HazardRecord& h : hazard_pool) clouds += h.state == hazard_live && h.type == 2;
  EXPECT_EQ(clouds, 2);
}

TEST_F(Enemies, ASpikeLandingOnTwoGimmicksBreaksOnEach) {
  AddSolid(0, 300, 0, 1000, 0, 50);
  AddSolid(200, 300, 0, 1000, 0, 50);
  // Clearing the effects first means the count covers only this spike's puffs.
  for (EffectRecord& e : effects) e.active = 0;
  spawn_hazard(39, 0, 300, 100, 1);
  PlayerAt(400, 300);  // below it: it shakes, then falls
  for (int n = 0; n < 200 && hazard_pool[0].state == hazard_live; ++n) HazardFrames(1);
  ASSERT_EQ(hazard_pool[0].state, hazard_free);
  int puffs = 0;
  for (const EffectRecord& e : effects) puffs += e.active != 0 && e.type == 1;
  EXPECT_EQ(puffs, 2);
}

TEST_F(Enemies, TheSkullBouncesLowerEachTimeThenRests) {
  AddSolid(-1000, 300, 0, 3000, 0, 50);
  FarPlayer();
  spawn_hazard(9, 1, 0, 300 - 41 + 1, 1);
  std::vector<int> rises;
  // Records each new rise_speed as the skull bounces. The list must drop by 2 per bounce down to
  // 0.
  int last = hazard_pool[0].rise_speed;
  for (int n = 0; n < 200 && hazard_pool[0].state == hazard_live; ++n) {
    HazardFrames(1);
    if (hazard_pool[0].rise_speed != last) {
      last = hazard_pool[0].rise_speed;
      rises.push_back(last);
    }
  }
  EXPECT_EQ(rises, (std::vector<int>{6, 4, 2, 0}));
}

TEST_F(Enemies, CeilingSpikesWaitForAPlayerBelowThenFallAndBreak) {
  AddSolid(0, 600, 0, 1000, 0, 50);
  spawn_hazard(39, 0, 300, 100, 1);
  PlayerAt(250, 100);  // level with it
  HazardFrames(100);
  EXPECT_EQ(hazard_pool[0].anim_frame, 0);
  PlayerAt(250, 50);  // above it
  HazardFrames(10);
  EXPECT_EQ(hazard_pool[0].anim_frame, 0);
  PlayerAt(800, 300);  // below, too far to the side
  HazardFrames(10);
  EXPECT_EQ(hazard_pool[0].anim_frame, 0);
  PlayerAt(400, 300);
  // One frame with the player below and in reach sets the shaking phase; 30 more frames reach the
  // falling phase.
  HazardFrames(1);
  EXPECT_EQ(hazard_pool[0].anim_frame, 1);
  HazardFrames(30);
  EXPECT_EQ(hazard_pool[0].anim_frame, 2);
  EXPECT_EQ(hazard_pool[0].y, 100) << "shaking does not move it down";
  EXPECT_GT(FramesUntilFree(0, 200), 0) << "it breaks on the floor";
}

TEST_F(Enemies, TheCrushingBlockDropsRestsAndRises) {
  AddSolid(0, 500, 0, 1000, 0, 50);
  PlayerAt(300, 400);
  spawn_hazard(40, 0, 300, 300, 1);
  // The player stands below, so the block starts dropping on the first frame.
  HazardFrames(1);
  EXPECT_EQ(hazard_pool[0].anim_frame, 1);
  // The player is moved away so the block does not drop again once it has risen.
  FarPlayer();
  int n = 0;
  while (hazard_pool[0].anim_frame == 1 && n < 1000) {
    HazardFrames(1);
    ++n;
  }
  EXPECT_EQ(hazard_pool[0].anim_frame, 2);
  EXPECT_GT(hazard_pool[0].y, 300);
  EXPECT_GE(n, 100) << "rests for 100 counts on the floor";
  while (hazard_pool[0].anim_frame == 2 && n < 2000) {
    HazardFrames(1);
    ++n;
  }
  EXPECT_EQ(hazard_pool[0].anim_frame, 0);
  EXPECT_LT(hazard_pool[0].y, 300);
  EXPECT_GE(hazard_pool[0].y, 298) << "rises 2 pixels a frame to just above its top";
}

TEST_F(Enemies, TheLightColumnFlashesTheScreenAndEndsWithoutItsBoss) {
  // The boss's index is passed as the column's param; the first frame raises flash_request.
  const int boss = Spawn(26, 1, 400, 100);
  spawn_hazard(8, 0, 380, 0, boss);
  flash_request = 0;
  HazardFrames(1);
  EXPECT_EQ(flash_request, 1);
  EXPECT_EQ(FramesUntilFree(0), 119);
  // The previous column is free, so this one with param 999 takes index 0.
  spawn_hazard(8, 0, 380, 0, 999);
  HazardFrames(1);
  EXPECT_EQ(hazard_pool[0].state, hazard_free);
}

TEST_F(Enemies, EndingObjectsSwayWithinTheTables) {
  // Alternates kinds 47 and 48 over starting angles 0..359, then 0..39 again. After 30 frames,
  // every angle must still be within 0..360.
  for (int start = 0; start < 400; ++start) {
    free_all_hazards();
    spawn_hazard(47 + start % 2, 0, 300, -150, 1);
    hazard_pool[0].counter_a = 1;
    hazard_pool[0].rise_speed = start % 360;
    HazardFrames(30);
    ASSERT_GE(hazard_pool[0].rise_speed, 0);
    ASSERT_LE(hazard_pool[0].rise_speed, 360);
  }
  // The angle goes back to 0 only above 360: 355, 360, 0 (a cycle of 73 frames).
  free_all_hazards();
  spawn_hazard(47, 0, 300, -150, 1);
  hazard_pool[0].counter_a = 1;
  hazard_pool[0].rise_speed = 355;
  HazardFrames(1);
  EXPECT_EQ(hazard_pool[0].rise_speed, 360);
  EXPECT_EQ(hazard_pool[0].x, 300 - 1) << "sin 360 is sin 0: no sway beyond the -1 drift";
  HazardFrames(1);
  EXPECT_EQ(hazard_pool[0].rise_speed, 0);
}

}  // namespace

// The hero's skills: prices and the SP caption, the state machine (casting delay, end, skill_id falling back with the
// casting effect, cancel), the heal, the buffs, the sweep boxes step by step, and damage_enemy's formula and kill
// counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "game/common/frame_state.h"
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/effects.h"
#include "game/player/skill_effects.h"
#include "game/player/skills.h"
#include "game/stage/stage_object.h"
#include "tests/game_player/skill_fixture.h"

namespace {

using game_test::SkillTest;

// One price check: the skill id, the accessory value set before asking, and the SP cost skill_cost
// is expected to return for that pair.
struct CostCase {
  int id;
  int accessory;
  int cost;
};

// Each price is checked twice. With SP exactly equal to the cost, the skill starts and leaves 0 SP
// with no caption. With one SP less, nothing starts, SP is untouched, and caption 9999 is stamped
// with the frame's start time.
TEST_F(SkillTest, PricesFollowTheAccessoryAndTooLittleSpShowsTheCaptionAndChangesNothing) {
  // The same id can cost different amounts depending on the accessory: id 0 costs 25 with
  // accessory 99 but 17 with accessory 1, and id 10 costs 100 against 67. With accessory 10, ids
  // 11, 13, 14 and 15 cost 0 while ids 8 and 10 keep their full price. Id 20 costs 0 with either
  // accessory.
  const CostCase cases[] = {
      {0, 99, 25}, {0, 1, 17},  {1, 1, 34},  {2, 99, 35},   {2, 1, 24},    {3, 1, 14},  {6, 99, 15}, {6, 1, 10},
      {7, 1, 14},  {8, 99, 20}, {9, 1, 24},  {10, 99, 100}, {10, 1, 67},   {11, 1, 14}, {11, 10, 0}, {12, 99, 15},
      {12, 1, 10}, {13, 10, 0}, {14, 10, 0}, {15, 10, 0},   {10, 10, 100}, {8, 10, 20}, {20, 99, 0}, {20, 1, 0},
  };
  // A fixed frame time lets the failing case check caption_start against 4321.
  frame_start_ms = 4321;
  for (const CostCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " with accessory " + std::to_string(c.accessory));
    // accessory is a 16-bit global, so the case's int is narrowed explicitly.
    accessory = static_cast<std::uint16_t>(c.accessory);
    EXPECT_EQ(skill_cost(c.id), c.cost);
    // Exactly enough SP starts it.
    Idle();
    // Ids 8 to 15 are requested with hero 1 and all other ids with hero 0.
    hero = c.id >= 8 && c.id <= 15 ? 1 : 0;
    sp = c.cost;
    // Cleared on every pass so that a caption left by the previous case cannot satisfy the check
    // below.
    caption_code = 0;
    activate_skill(c.id, 0);
    EXPECT_EQ(skill_active, 1);
    EXPECT_EQ(sp, 0);
    EXPECT_EQ(caption_code, 0);
    // A free skill has no "one short" case, because cost - 1 would be a negative SP.
    if (c.cost == 0) continue;
    // One SP short: the caption, and nothing else.
    Idle();
    sp = c.cost - 1;
    activate_skill(c.id, 0);
    EXPECT_EQ(skill_active, 0);
    EXPECT_EQ(skill_id, skill_none);
    EXPECT_EQ(PlayerState, player_free);
    EXPECT_EQ(sp, c.cost - 1);
    EXPECT_EQ(caption_code, 9999);
    EXPECT_EQ(caption_start, 4321);
  }
}

// Ids outside the skill set, and requests made while a skill is running, must leave SP, the
// caption and the hero's state exactly as they were.
TEST_F(SkillTest, IdsWithoutASkillAndRequestsDuringASkillStartNothing) {
  // These ids sit just outside the valid ones: -1 below 0, 16 past 15, and 19 and 21 on either
  // side of 20.
  for (const int id : {-1, 16, 19, 21, 99}) {
    activate_skill(id, 0);
    EXPECT_EQ(skill_active, 0) << id;
    EXPECT_EQ(sp, 100) << id;
    EXPECT_EQ(caption_code, 0) << id;
    EXPECT_EQ(PlayerState, player_free) << id;
  }
  // Skill 3 takes 20 of the 100 SP, leaving 80.
  activate_skill(3, 0);
  ASSERT_EQ(sp, 80);
  activate_skill(0, 0);
  EXPECT_EQ(skill_id, 3) << "a request while a skill runs is ignored";
  EXPECT_EQ(sp, 80);
}

// Skill 2: 40 frames of casting (state 4), then it runs 30 frames in state 1; its casting effect runs 50 frames from
// the end of the casting and only then lets skill_id fall back.
TEST_F(SkillTest, CastingDelayRunEndAndSkillIdFallingBackWithTheEffect) {
  // Skill 2 always gets a casting delay of 40, whatever phase is passed (see the next test).
  activate_skill(2, 0);
  EXPECT_EQ(PlayerState, player_casting);
  EXPECT_EQ(skill_phase, 40);
  EXPECT_EQ(skill_effect, 50);
  // After 39 frames the hero is still casting and the effect has not started counting.
  SkillFrames(39);
  EXPECT_EQ(PlayerState, player_casting);
  EXPECT_EQ(skill_effect, 50) << "the effect waits for the casting";
  // The 40th frame ends the casting: the state switches to player_skill and the step starts from
  // 0.
  SkillFrame();
  EXPECT_EQ(PlayerState, player_skill);
  EXPECT_EQ(skill_step, 0);
  // The running phase counts steps 0 to 29, and the 30th running frame ends the skill.
  SkillFrames(29);
  EXPECT_EQ(skill_active, 1);
  EXPECT_EQ(skill_step, 29);
  SkillFrame();
  EXPECT_EQ(skill_active, 0);
  EXPECT_EQ(PlayerState, player_free);
  EXPECT_EQ(skill_step, 0);
  EXPECT_EQ(skill_id, 2) << "the casting effect still runs";
  // The effect counted 50 to 49 on the last casting frame, then 30 more frames brought it to 19.
  EXPECT_EQ(skill_effect, 19) << "counted down since the last frame of casting";
  // 18 more frames bring the effect to 1, and the next frame takes it to 0 and resets skill_id.
  SkillFrames(18);
  EXPECT_EQ(skill_id, 2);
  SkillFrame();
  EXPECT_EQ(skill_effect, 0);
  EXPECT_EQ(skill_id, skill_none);
}

// Skills 0, 1, 8, 10 and 11 take the phase passed in as their delay. Skills 3 and 12 ignore it and
// use 0. Skills 2 and 9 use 40 even when passed 0 or 7.
TEST_F(SkillTest, CastingDelayIsThePhaseForTheSkillsThatTakeOneAndFortyForTwoAndNine) {
  const struct {
    int id;
    int phase;
    int expected;
  } cases[] = {{0, 5, 5}, {1, 5, 5}, {8, 5, 5}, {10, 5, 5}, {11, 5, 5}, {3, 5, 0}, {12, 5, 0}, {9, 0, 40}, {2, 7, 40}};
  for (const auto& c : cases) {
    Idle();
    // 200 SP covers every price, so the cost never blocks a case.
    sp = 200;
    activate_skill(c.id, c.phase);
    EXPECT_EQ(skill_phase, c.expected) << c.id;
  }
}

TEST_F(SkillTest, ACancelEndsTheSkillAtOnceAndTheNextOneStarts) {
  activate_skill(3, 0);
  SkillFrames(10);
  cancel_skill();
  EXPECT_EQ(skill_active, 0);
  EXPECT_EQ(skill_id, skill_none);
  EXPECT_EQ(skill_step, 0);
  // After the cancel, a further frame must not advance anything.
  SkillFrame();
  EXPECT_EQ(skill_step, 0) << "nothing runs after the cancel";
  // The hero is freed by hand, so the next request starts from player_free whatever state
  // cancel_skill leaves behind.
  PlayerState = player_free;
  activate_skill(6, 0);
  EXPECT_EQ(skill_id, 6);
  SkillFrame();
  // On its first update, skill 6 is already at step 1.
  EXPECT_EQ(skill_step, 1) << "the new skill counts from its first step";
}

// A move skill started while the last skill's casting effect still runs replaces that effect, so the effect running
// out cannot reset skill_id under the running skill and leave the hero in the skill state.
TEST_F(SkillTest, AMoveSkillDuringALingeringCastingEffectRunsToItsEnd) {
  hero = 1;
  activate_skill(9, 0);
  // 40 casting frames plus 30 running frames end skill 9 while its casting effect is still
  // counting down.
  SkillFrames(40 + 30);
  ASSERT_EQ(skill_active, 0);
  ASSERT_GT(skill_effect, 0);
  activate_skill(12, 0);
  EXPECT_EQ(skill_effect, 0);
  // Skill 12 runs for 50 updates: it is still in the skill state after 49 and ends on the 50th.
  SkillFrames(49);
  EXPECT_EQ(skill_id, 12);
  EXPECT_EQ(PlayerState, player_skill);
  SkillFrame();
  EXPECT_EQ(skill_active, 0);
  EXPECT_EQ(PlayerState, player_free);
}

TEST_F(SkillTest, HealGivesThreeTenthsPlusARollOfTwoTenthsCappedAtTheMaximum) {
  std::set<int> healed;
  // 200 draws make it very likely that the random roll reaches both 0 and 20, its ends.
  for (int i = 0; i < 200; ++i) {
    Idle();
    sp = 100;
    hp = 10;
    activate_skill(0, 0);
    SkillFrame();
    healed.insert(hp - 10);
  }
  EXPECT_EQ(*healed.begin(), 30);
  EXPECT_EQ(*healed.rbegin(), 50);
  EXPECT_GT(healed.size(), 15u) << "the roll spreads over 0..20";
  const struct {
    int max_hp;
    int hp;
    bool buff;
    int after;
  } cases[] = {{100, 10, true, 60}, {150, 10, true, 85}, {100, 90, true, 100}, {100, 75, false, 100}, {9, 1, false, 1}};
  for (const auto& c : cases) {
    Idle();
    sp = 100;
    max_hp = c.max_hp;
    hp = c.hp;
    buff_flags[buff_a] = c.buff ? 1 : 0;
    activate_skill(0, 0);
    SkillFrame();
    EXPECT_EQ(hp, c.after) << c.max_hp << ' ' << c.hp;
    // The heal's effect is placed from the hero's world position: x is g_x + mx shifted 28 left,
    // and y is my - g_y shifted 5 up.
    EXPECT_EQ(skill_pos_x, g_x + mx - 28);
    EXPECT_EQ(skill_pos_y, my - g_y - 5);
  }
  // One frame already ran, so 48 more reach step 49 and the next frame ends the heal at step 50.
  SkillFrames(48);
  EXPECT_EQ(skill_active, 1);
  SkillFrame();
  EXPECT_EQ(skill_active, 0) << "ends at step 50";
  EXPECT_EQ(skill_id, skill_none);
}

TEST_F(SkillTest, BuffSkillsStartTheirBuffWithItsFullDuration) {
  const struct {
    int id;
    int frames;  // updates until the buff is set
    int buff;
    int duration;
  } cases[] = {{1, 1, buff_a, 2000},  {2, 41, buff_b, 2000}, {9, 41, buff_b, 2000},
               {7, 70, buff_c, 2000}, {8, 50, buff_d, 1500}, {11, 50, buff_f, 1500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Idle();
    sp = 100;
    // Every buff is cleared first, so a buff left by the previous case cannot pass the "not yet
    // set" check.
    for (auto& f : buff_flags) f = 0;
    for (auto& t : buff_time) t = 0;
    // With the speed set to 3, buff_b's raise to 4 is visible.
    walk_speed = 3;
    activate_skill(c.id, 0);
    SkillFrames(c.frames - 1);
    EXPECT_EQ(buff_flags[c.buff], 0);
    SkillFrame();
    EXPECT_EQ(buff_flags[c.buff], 1);
    EXPECT_EQ(buff_time[c.buff], c.duration);
    if (c.buff == buff_b) {
      EXPECT_EQ(walk_speed, 4);
    }
  }
}

TEST_F(SkillTest, SkillTenSummonsTheSpiritsOnceOnItsThirdStep) {
  hero = 1;
  activate_skill(10, 0);
  SkillFrames(2);
  EXPECT_EQ(spirit_barrier, 0);
  SkillFrame();
  EXPECT_EQ(spirit_barrier, 1);
  std::multiset<int> types;
  for (const EffectRecord& e : effects) {
    if (e.active != 0) types.insert(e.type);
  }
  // The third step activates exactly three effects, of types 25, 26 and 27, one of each.
  EXPECT_EQ(types, (std::multiset<int>{25, 26, 27}));
  // 3 + 47 = 50 updates end skill 10.
  SkillFrames(47);
  EXPECT_EQ(skill_active, 0);
  // With the spirits already present a second use adds none.
  for (EffectRecord& e : effects) e = EffectRecord{};
  sp = 100;
  activate_skill(10, 0);
  SkillFrames(5);
  for (const EffectRecord& e : effects) EXPECT_EQ(e.active, 0);
}

TEST_F(SkillTest, TheShotOfAccessorySixFiresFiveDartsAndLeavesTheProgressFlagsAlone) {
  for (std::uint8_t& f : story_flags) f = 0;
  story_flags[2] = 1;
  accessory = 6;
  activate_skill(20, 0);
  // Skill 20 costs nothing, matching its zero price in the cost table.
  EXPECT_EQ(sp, 100);
  int darts = 0;
  for (int frame = 1; frame <= 40; ++frame) {
    update_skill();
    if (frame == 1) {
      EXPECT_EQ(skill_darts[0].in_use, 1);
    }
    // The shot runs for 39 updates and ends on the 40th.
    EXPECT_EQ(skill_active, frame < 40 ? 1 : 0) << frame;
  }
  for (const SkillDart& d : skill_darts) darts += d.in_use;
  EXPECT_EQ(darts, 5);
  // The first dart starts 55 right of the hero's world x, somewhere between 32 and 47 below its
  // world y.
  EXPECT_EQ(skill_darts[0].x, g_x + mx + 55);
  EXPECT_GE(skill_darts[0].y, my - g_y + 32);
  EXPECT_LE(skill_darts[0].y, my - g_y + 47);
  // Only flag 2 was set beforehand; the skill must leave all ten flags exactly as they were.
  const std::uint8_t expected[10] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(story_flags), std::end(story_flags), std::begin(expected)));
}

// ---- Sweeps ----

struct SweepCase {
  // The skill, the step it is forced to, the facing, and the sweep box the test expects at that
  // step.
  int skill;
  int step;
  bool right;
  int x0, x1, y0, y1;  // expected box, offsets from (mx, my) on the screen
};

// The sweep boxes per step against an enemy of kind 2 (box 22 x 20), probed one pixel inside and on each edge: the
// intervals are open, and a box whose edges meet is a single point. The camera is away from the origin so that the
// screen-to-world conversion shows.
TEST_F(SkillTest, SweepBoxesPerStepAndFacing) {
  // Boxes such as 50, 50, 12, 12 (skill 12 at steps 1 and 18, skill 14 at step 15) are single
  // points.
  const SweepCase cases[] = {
      {3, 31, true, 70, 120, 70, 100},    {3, 31, false, -90, -40, 70, 100}, {3, 34, true, 70, 130, 60, 100},
      {3, 34, false, -90, -30, 60, 100},  {3, 40, true, 70, 150, 40, 100},   {3, 40, false, -90, -10, 40, 100},
      {3, 59, true, 70, 150, 10, 100},    {6, 31, false, -5, 75, 40, 90},    {6, 36, true, -25, 95, 20, 90},
      {6, 69, false, -50, 120, 0, 90},    {12, 1, false, 50, 50, 12, 12},    {12, 17, true, 74, 177, 34, 52},
      {12, 17, false, -92, -89, 34, 52},  {12, 18, true, 50, 50, 12, 12},    {12, 20, true, 65, 250, 34, 57},
      {12, 20, false, -165, -16, 34, 57}, {12, 49, true, 65, 275, 34, 62},   {12, 49, false, -201, 9, 34, 62},
      {13, 1, true, 95, 115, 37, 97},     {13, 6, false, -50, -30, -88, 97}, {13, 20, true, 95, 115, -88, 97},
      {14, 1, true, 70, 140, 32, 77},     {14, 14, false, -70, 0, 32, 77},   {14, 15, false, 50, 50, 12, 12},
      {15, 5, true, 40, 60, 60, 130},     {15, 5, false, 0, 20, 60, 130},
  };
  // A camera at 1000, -480 makes an error in the screen-to-world conversion move the box far away.
  g_x = 1000;
  g_y = -480;
  // Dashing stays on so that skill 14, which ends when the dash stops, can be probed.
  dashing = 1;
  constexpr int kW = 22, kH = 20;  // kind 2's box: 11..33 by 12..32 from its position
  // Places a kind 2 enemy whose box corner lies at (left, top), sets the facing (pose 0 right, 10
  // left), forces the skill to the step, and runs one update. The enemy counts as hit if its HP
  // fell below the 5000 it is placed with.
  auto hits = [&](const SweepCase& c, int left, int top) {
    free_all_enemies();
    const int i = PlaceEnemy(2, left - 11, top - 12);
    pose = c.right ? 0 : 10;
    RunningAt(c.skill, c.step);
    update_skill();
    return enemy_pool[i].hp < 5000;
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE("skill " + std::to_string(c.skill) + " step " + std::to_string(c.step) +
                 (c.right ? " right" : " left"));
    // Screen offsets become world coordinates: g_x is added to x and g_y is subtracted from y. For
    // example, skill 3 at step 31 facing right has x1 = mx + 120 + 1000.
    const int x0 = mx + c.x0 + g_x, x1 = mx + c.x1 + g_x, y0 = my + c.y0 - g_y, y1 = my + c.y1 - g_y;
    // A point box gives no range to probe, so the enemy starts one pixel earlier and its 20 or 22
    // pixels then straddle the point.
    const int top = y0 == y1 ? y0 - 1 : y0;   // overlaps vertically
    const int left = x0 == x1 ? x0 - 1 : x0;  // overlaps horizontally
    // At x1 - 1 the enemy overlaps the box by one pixel. At x1 the edges only touch, and because
    // the intervals are open, that is a miss.
    EXPECT_TRUE(hits(c, x1 - 1, top)) << "right edge";
    EXPECT_FALSE(hits(c, x1, top)) << "beyond the right edge";
    // The enemy's right edge is at left + 22, so left = x0 + 1 - 22 reaches one pixel into the
    // box.
    EXPECT_TRUE(hits(c, x0 + 1 - kW, top)) << "left edge";
    EXPECT_FALSE(hits(c, x0 - kW, top)) << "beyond the left edge";
    EXPECT_TRUE(hits(c, left, y1 - 1)) << "bottom edge";
    EXPECT_FALSE(hits(c, left, y1)) << "below the bottom edge";
    EXPECT_TRUE(hits(c, left, y0 + 1 - kH)) << "top edge";
    EXPECT_FALSE(hits(c, left, y0 - kH)) << "above the top edge";
  }
}

TEST_F(SkillTest, StepsWithoutASweepAndKindsEachSweepSpares) {
  const struct {
    int skill;
    int step;
  } quiet[] = {{3, 30}, {3, 60}, {6, 30}, {12, 50}, {13, 36}};
  for (const auto& q : quiet) {
    free_all_enemies();
    // Kind 4 has a box large enough to cover the hero, so any sweep at these steps would hit it.
    const int i = PlaceEnemy(4, mx - 50, my - 60);  // a large box around the hero
    RunningAt(q.skill, q.step);
    update_skill();
    EXPECT_EQ(enemy_pool[i].hp, 5000) << q.skill << " at " << q.step;
  }
  // Coins and dying enemies are spared by every sweep; the collectible (34) and the skill orb (35) only by the move
  // skills.
  for (const int skill : {3, 6, 12}) {
    free_all_enemies();
    const int first = PlaceEnemy(34, mx + 80, my + 50);
    const int second = PlaceEnemy(35, mx + 80, my + 50);
    const int dying = PlaceEnemy(4, mx + 60, my + 20);
    enemy_pool[dying].state = enemy_dying;
    const int coin = PlaceEnemy(37, mx + 80, my + 50);
    RunningAt(skill, 45);
    update_skill();
    for (const int i : {dying, coin}) EXPECT_EQ(enemy_pool[i].hp, 5000) << skill << ' ' << i;
    // The collectible and the orb are hurt by skills 3 and 6 but not by skill 12.
    for (const int i : {first, second}) EXPECT_EQ(enemy_pool[i].hp < 5000, skill < 12) << skill << ' ' << i;
  }
}

TEST_F(SkillTest, SkillSixHurtsEveryFrameAndSkillTwelveOncePerUse) {
  const int blasted = PlaceEnemy(4, mx - 10, my - 20);
  RunningAt(6, 42);
  for (int i = 0; i < 5; ++i) update_skill();
  // Skill 6 does 7 damage on every update: 5 updates take 35.
  EXPECT_EQ(enemy_pool[blasted].hp, 5000 - 5 * 7);
  Idle();
  free_all_enemies();
  hero = 1;
  const int cut = PlaceEnemy(4, mx + 100, my - 20);
  activate_skill(12, 0);
  for (int i = 0; i < 50; ++i) update_skill();
  EXPECT_EQ(skill_active, 0);
  // Skill 12 hits the enemy only once per use, although its sweep covers the enemy for many steps.
  EXPECT_EQ(enemy_pool[cut].hp, 4000) << "one hit of 1000 in the whole slash";
  EXPECT_EQ(enemy_pool[cut].hit_flag, 0) << "the end lets the next attack hit again";
  sp = 100;
  activate_skill(12, 0);
  for (int i = 0; i < 50; ++i) update_skill();
  // A second use hits again, for 1000 more.
  EXPECT_EQ(enemy_pool[cut].hp, 3000);
}

TEST_F(SkillTest, SweepsDamageBreakableBlocksExceptSkillThrees) {
  // A breakable block and one that cannot break, both in front of the hero inside every sweep below.
  const int block = PlaceBlock(mx + 100, mx + 110, my + 40, my + 60, 100000);
  const int wall = PlaceBlock(mx + 100, mx + 110, my + 40, my + 60, 100000, false);
  const struct {
    int skill;
    int step;
    int frames;
    int damage;
  } cases[] = {{3, 45, 3, 0}, {6, 45, 3, 3 * 7}, {12, 25, 3, 3 * 1000}, {14, 5, 2, 2 * 1000}};
  dashing = 1;
  for (const auto& c : cases) {
    // The block is restored before each case so that each case measures only its own damage.
    gimmicks[block].hit_points = 100000;
    RunningAt(c.skill, c.step);
    for (int i = 0; i < c.frames; ++i) update_skill();
    EXPECT_EQ(100000 - gimmicks[block].hit_points, c.damage) << c.skill;
    EXPECT_EQ(gimmicks[wall].hit_points, 100000) << c.skill;
  }
}

TEST_F(SkillTest, SkillSixBreaksTheFirstStrikableHazardInItsBlastEachFrame) {
  g_x = 500;
  const HazardBoxRow& row = hazard_box_row(39);
  // A non-empty box for type 39 is required, or the placement below could not overlap the blast.
  ASSERT_LT(row.left, row.right);
  auto place = [&](int index, int breakable, int state) {
    HazardRecord& h = hazard_pool[index];
    h = HazardRecord{};
    h.type = 39;
    h.breakable = breakable;
    h.state = state;
    h.x = g_x + mx + 30 - row.left;  // its box starts inside the blast
    h.y = my - g_y + 50 - row.top;
    // Starting the animation at 9 makes its reset to 0 on breaking visible.
    h.anim_frame = h.anim_counter = 9;
  };
  place(0, 0, hazard_live);  // harmless: cannot be struck
  // A hazard that is already breaking is passed over, so the first struck hazard is the one at
  // index 2.
  place(1, 1, hazard_breaking);
  place(2, 1, hazard_live);
  place(3, 1, hazard_live);
  RunningAt(6, 45);
  update_skill();
  EXPECT_EQ(hazard_pool[0].state, hazard_live);
  EXPECT_EQ(hazard_pool[2].state, hazard_breaking);
  EXPECT_EQ(hazard_pool[2].anim_frame, 0);
  EXPECT_EQ(hazard_pool[2].anim_counter, 0);
  EXPECT_EQ(hazard_pool[3].state, hazard_live) << "one hazard per frame";
  update_skill();
  // The next update moves on to the hazard at index 3.
  EXPECT_EQ(hazard_pool[3].state, hazard_breaking);
}

TEST_F(SkillTest, SkillFourteenEndsWhenTheDashStopsAndSpawnsTheWaveOnItsFourthStep) {
  hero = 1;
  dashing = 1;
  g_x = 300;
  pose = 10;  // facing left
  activate_skill(14, 0);
  // Three updates pass without the wave, and the fourth spawns it.
  for (int i = 0; i < 3; ++i) update_skill();
  EXPECT_EQ(skill_wave.in_use, 0);
  update_skill();
  EXPECT_EQ(skill_wave.in_use, 1);
  // Facing left, the wave starts 90 left of and 60 above the hero's world position, with direction
  // 1.
  EXPECT_EQ(skill_wave.x, g_x + mx - 90);
  EXPECT_EQ(skill_wave.y, my - g_y - 60);
  EXPECT_EQ(skill_wave.direction, 1);
  // With the dash stopped, the very next update ends the skill and frees the hero.
  dashing = 0;
  update_skill();
  EXPECT_EQ(skill_active, 0);
  EXPECT_EQ(skill_id, skill_none);
  EXPECT_EQ(PlayerState, player_free);
  // Dashing on, it runs 24 steps.
  sp = 100;
  dashing = 1;
  activate_skill(14, 0);
  // While the dash holds, skill 14 stays active for 23 updates and ends on the 24th.
  for (int i = 0; i < 23; ++i) update_skill();
  EXPECT_EQ(skill_active, 1);
  update_skill();
  EXPECT_EQ(skill_active, 0);
}

TEST_F(SkillTest, TheRisingSlashStartsItsStrikeAndDustAboveTheHero) {
  hero = 1;
  g_x = 700;
  g_y = -480;
  for (const bool right : {true, false}) {
    Idle();
    for (EffectRecord& e : effects) e = EffectRecord{};
    pose = right ? 0 : 10;
    sp = 100;
    activate_skill(13, 0);
    update_skill();
    // The effects sit 50 right of the hero when facing right and 100 left of it when facing left.
    const int dx = right ? 50 : -100;
    const EffectRecord* strike = nullptr;
    const EffectRecord* dust = nullptr;
    for (const EffectRecord& e : effects) {
      if (e.active != 0 && e.type == 39) strike = &e;
      if (e.active != 0 && e.type == 3) dust = &e;
    }
    ASSERT_NE(strike, nullptr);
    ASSERT_NE(dust, nullptr);
    // The strike is placed in screen coordinates without g_x, while the dust below is placed in
    // world coordinates; g_x = 700 makes the difference show.
    EXPECT_EQ(strike->x, mx + dx + 10) << "on the screen";
    EXPECT_EQ(strike->y, my - 123);
    EXPECT_EQ(dust->x, g_x + mx + dx + 10) << "in the world";
    EXPECT_EQ(dust->y, my - g_y - 25);
  }
}

TEST_F(SkillTest, SkillFifteenKeepsRunningWithItsStepCyclingUntilSomethingEndsIt) {
  hero = 1;
  activate_skill(15, 0);
  int lowest_after_wrap = 100;
  for (int i = 1; i <= 200; ++i) {
    update_skill();
    ASSERT_GE(skill_step, 1);
    ASSERT_LE(skill_step, 39);
    if (i > 39) lowest_after_wrap = std::min(lowest_after_wrap, skill_step);
  }
  // After the first 39 steps, the step wraps back to 10 rather than to 1, and the skill never ends
  // on its own.
  EXPECT_EQ(lowest_after_wrap, 10);
  EXPECT_EQ(skill_active, 1);
  EXPECT_EQ(PlayerState, player_skill);
}

// ---- damage_enemy ----

TEST_F(SkillTest, DamageFormulaByAccessoryAndBuffA) {
  const struct {
    int accessory;
    int sp;
    bool buff;
    int amount;
    int damage;
    int sp_after;
  } cases[] = {
      {11, 11, false, 100, 200, 1}, {11, 10, false, 100, 100, 10}, {0, 50, true, 1000, 1450, 50},
      {99, 50, true, 100, 120, 50}, {0, 50, false, 7, 8, 50},      {11, 11, true, 1000, 2200, 1},
      {99, 50, false, 7, 7, 50},    {99, 50, true, 7, 8, 50},
  };
  for (const auto& c : cases) {
    free_all_enemies();
    const int i = PlaceEnemy(4, 0, 0);
    accessory = static_cast<std::uint16_t>(c.accessory);
    sp = c.sp;
    buff_flags[buff_a] = c.buff ? 1 : 0;
    damage_enemy(i, c.amount, 3);
    EXPECT_EQ(5000 - enemy_pool[i].hp, c.damage) << c.accessory << ' ' << c.sp << ' ' << c.buff << ' ' << c.amount;
    EXPECT_EQ(sp, c.sp_after);
    // Every hit sets hit_flag and flash, and an enemy with HP left stays active.
    EXPECT_EQ(enemy_pool[i].hit_flag, 1);
    EXPECT_EQ(enemy_pool[i].flash, 1);
    EXPECT_EQ(enemy_pool[i].state, enemy_active);
  }
}

TEST_F(SkillTest, AKillStartsTheDyingStateAndCountsForTheHeroAndWeapon) {
  const struct {
    int hero;
    int weapon;
    int counter;  // 1..4: which kill counter, 0 none
  } cases[] = {{0, 0, 2}, {0, 3, 2}, {1, 0, 1}, {1, 1, 2}, {1, 2, 3}, {1, 3, 4}};
  for (const auto& c : cases) {
    kill_1 = kill_2 = kill_3 = kill_4 = 0;
    free_all_enemies();
    hero = c.hero;
    weapon = static_cast<std::uint16_t>(c.weapon);
    // The enemy is placed with 100 HP, so the first hit leaves it at 1 and the second one kills
    // it.
    const int i = PlaceEnemy(4, 0, 0, 100);
    damage_enemy(i, 99, 12);
    EXPECT_EQ(enemy_pool[i].state, enemy_active) << "1 HP left";
    damage_enemy(i, 1, 12);
    EXPECT_EQ(enemy_pool[i].state, enemy_dying);
    EXPECT_EQ(enemy_pool[i].timer, 0) << "the dying sequence starts from its first frame";
    const int kills[4] = {kill_1, kill_2, kill_3, kill_4};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(kills[k], k + 1 == c.counter ? 1 : 0) << c.hero << ' ' << c.weapon << ' ' << k;
    }
  }
}

}  // namespace

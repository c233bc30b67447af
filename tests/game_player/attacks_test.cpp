// The hero's attacks against enemy records, gimmicks and hazards placed at known spots: the boxes, the damage of every
// attack under its modifiers, kills and their counters, the main shot's once-per-enemy marks and trail, breakable
// blocks, the sword's strike on projectiles, and the loot rolls with a seeded random generator.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/api_lock.h"
#include "engine/core/random.h"
#include "engine/graphics/screen_buffer.h"
#include "engine/sound/sound.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/combat.h"
#include "game/player/effects.h"
#include "game/player/melee.h"
#include "game/player/particles.h"
#include "game/player/pickups.h"
#include "game/player/shots.h"
#include "game/stage/stage_build.h"
#include "game/stage/stage_object.h"
#include "tests/game_stage/stage_fixture.h"
#include "tests/support/bmp_writer.h"

namespace {

// The hero stands at screen (100, 200) facing right, the camera at the origin, no critical hits unless a test asks.
class Attacks : public game_test::StageTest {
 protected:
  // Reset runs after the stage fixture's own setup, so every test starts with empty pools, the
  // camera at the origin and the hero at screen (100, 200). The table-driven tests call Reset
  // again for each case, because each case's setup changes globals and leaves its target in the
  // enemy pool.
  void SetUp() override {
    StageTest::SetUp();
    Reset();
  }

  // The stage's pools empty, the shots and effects free, a fresh player block, the seeded random generator.
  static void Reset() {
    // The fixed seed makes the critical and loot rolls draw the same sequence on every run, so the
    // counted shares and the two-pickup kill below repeat.
    SeedRandom(kDefaultRandomSeed);
    // Enemy() scans enemy_pool for a free slot, so the pools must be emptied first.
    clear_object_pools();
    // The light shot's damage doubles under mode_fall_scene, so each case starts back in ordinary
    // play.
    game_mode = mode_stage_play;
    // With the camera at the origin, world and screen coordinates are the same, which the box
    // numbers in Target rely on.
    g_x = g_y = 0;
    for (LightShot& s : light_shots) s = LightShot{};
    main_shot = MainShot{};
    for (ShotTrail& t : shot_trails) t = ShotTrail{};
    for (StageObject& g : gimmicks) g = StageObject{};
    for (EffectRecord& e : effects) e = EffectRecord{};
    for (ParticleGroup& g : particle_groups) g = ParticleGroup{};
    for (HitSpark& s : hit_sparks) s = HitSpark{};
    player_globals = PlayerGlobals{};
    // With a maximum of 100, the hp values in the accessory 8 cases read directly as percentages:
    // hp 19 is 19%.
    hp = max_hp = 100;
    sp = max_sp = 50;
    accessory = accessory_none;
    // A roll r in 0..100 is critical when r <= the threshold. CRI -1 gives a threshold of -1, so
    // no roll is critical. Setting CRI to 100 makes every roll critical. Accessory 0 would add
    // ten, but Reset uses accessory_none.
    CRI = -1;
    mx = 100;
    my = 200;
  }

  // An enemy of `kind` at world (x, y) with `health` HP.
  static EnemyRecord& Enemy(int kind, int x, int y, int health = 100000) {
    // The first free slot is found before the spawn, and the record in that slot is read back
    // after it.
    int index = 0;
    while (enemy_pool[index].state != enemy_free) ++index;
    spawn_enemy(kind, 0, 0, 0, x, y);
    EnemyRecord& e = enemy_pool[index];
    // Health is overwritten after the spawn, so damage reads as 100000 - hp. At the default of
    // 100000, no single attack in these tests kills.
    e.hp = e.max_hp = health;
    return e;
  }
  // The enemy every attack of Fire meets: a tall box at world 167..211 x 166..321.
  static EnemyRecord& Target(int health = 100000) { return Enemy(4, 120, 150, health); }
  // A solid gimmick with the world box (left, top)..(right, bottom); breakable with `points` when points > 0.
  static StageObject& Block(int index, int left, int top, int right, int bottom, int points = 0) {
    // The block is rebuilt from a blank record, so flags from an earlier test cannot carry over.
    StageObject& g = gimmicks[index];
    g = StageObject{};
    g.solid = 1;
    g.in_use = 1;
    g.x = left;
    g.y = top;
    // box_x1 and box_y1 hold the width and height from (x, y). Block(0, 150, 200, 400, 260) gives
    // x 150, y 200 and a 250 x 60 box.
    g.box_x1 = right - left;
    g.box_y1 = bottom - top;
    // A block with no points is solid but not breakable. damage_gimmick leaves such a block's hit
    // points alone even when they are set by hand.
    g.breakable = points > 0 ? 1 : 0;
    g.hit_points = points;
    return g;
  }

  // Counts the live effects of one type, for example the type 2 impacts left by a light shot.
  static int CountEffects(int type) {
    int n = 0;
    for (const EffectRecord& e : effects) n += e.active != 0 && e.type == type ? 1 : 0;
    return n;
  }
  // Returns the first live effect of the type in pool order, or nullptr when there is none.
  static const EffectRecord* FindEffect(int type) {
    for (const EffectRecord& e : effects) {
      if (e.active != 0 && e.type == type) return &e;
    }
    return nullptr;
  }
};

// The five attacks Fire can perform, one update each.
enum Attack { light_shot, main_shot_attack, mace, cut_1, cut_2 };
// Each case sets only the state its attack reads and runs one step. Both shots leave from (100,
// 220) facing right. The mace needs attack_timer 4, because a timer of 3 strikes nothing. The cuts
// use attack_count 5, the first count at which a cut lands.
void Fire(Attack a) {
  switch (a) {
    case light_shot:
      spawn_light_shot(100, 220, 1);
      update_light_shots();
      break;
    case main_shot_attack:
      spawn_main_shot(100, 220, 1);
      update_main_shot();
      break;
    case mace:
      attack_timer = 4;
      melee_hit_gimmicks();
      break;
    case cut_1:
    case cut_2:
      // cut_2 also uses count 5. The damage cases show that this count lands for the second cut
      // too.
      PlayerState = a == cut_1 ? player_attack_1 : player_attack_2;
      attack_count = 5;
      melee_hit_enemies();
      break;
  }
}

// Each case resets, applies its setup, spawns a fresh target and fires once. The damage is then
// read from the target's 100000 HP. Light shot traces: 10 becomes 20 when critical, and 40 when
// also in the falling stage. Halved, critical and buff A gives 10 / 2 × 2 = 10, then a fifth more,
// so 12. Main shot: 50 halved is 25, and 50 with buff A is 60.
TEST_F(Attacks, DamageOfEveryAttackUnderItsModifiers) {
  struct Case {
    const char* name;
    Attack attack;
    std::function<void()> setup;
    int damage;
  };
  // CRI 100 puts the threshold at the top of the roll range, so every roll is critical.
  const auto crit = [] { CRI = 100; };
  const Case cases[] = {
      {"light shot", light_shot, [] {}, 10},
      {"light shot critical", light_shot, crit, 20},
      {"light shot in the falling stage", light_shot, [] { game_mode = mode_fall_scene; }, 20},
      {"light shot critical in the falling stage", light_shot,
       [&] {
         game_mode = mode_fall_scene;
         crit();
       },
       40},
      {"light shot halved, critical, buff A", light_shot,
       [&] {
         // buff_kind 2 with Mimic_c above zero halves the shot. The next case shows Mimic_c 0
         // leaves it at full damage.
         buff_kind = 2;
         Mimic_c = 5;
         buff_flags[buff_a] = 1;
         crit();
       },
       12},
      {"light shot: the halving item without time left", light_shot,
       [] {
         buff_kind = 2;
         Mimic_c = 0;
       },
       10},
      {"main shot never critical", main_shot_attack, crit, 50},
      {"main shot halved", main_shot_attack,
       [] {
         buff_kind = 2;
         Mimic_c = 1;
       },
       25},
      {"main shot buff A", main_shot_attack, [] { buff_flags[buff_a] = 1; }, 60},
      {"mace", mace, [] {}, 40},
      {"mace critical", mace, crit, 80},
      {"mace accessory 2", mace, [] { accessory = 2; }, 50},
      {"mace accessory 8 at 9%, critical, buff A", mace,
       [&] {
         // 168 is 70, the figure for hp 19, doubled by the critical and raised by a fifth by buff
         // A.
         accessory = 8;
         hp = 9;
         crit();
         buff_flags[buff_a] = 1;
       },
       168},
      {"mace accessory 8 at 19%", mace,
       [] {
         // The accessory 8 bonus steps down as hp rises: hp 19 gives 70, 29 gives 60, 39 gives 50,
         // 49 gives 45, and 50 or more gives the plain 40.
         accessory = 8;
         hp = 19;
       },
       70},
      {"mace accessory 8 at 29%", mace,
       [] {
         accessory = 8;
         hp = 29;
       },
       60},
      {"mace accessory 8 at 39%", mace,
       [] {
         accessory = 8;
         hp = 39;
       },
       50},
      {"mace accessory 8 at 49%", mace,
       [] {
         accessory = 8;
         hp = 49;
       },
       45},
      {"mace accessory 8 at 50%", mace,
       [] {
         accessory = 8;
         hp = 50;
       },
       40},
      {"mace accessory 8 with no maximum", mace,
       [] {
         // With a zero maximum the mace stays at the plain 40.
         accessory = 8;
         max_hp = 0;
         hp = 0;
       },
       40},
      {"first cut", cut_1, [] {}, 500},
      {"first cut critical", cut_1, crit, 1000},
      {"cut with accessory 11 and 10 SP", cut_1,
       [] {
         // At exactly 10 SP, accessory 11 adds nothing. The next case, with 11 SP, doubles the cut
         // to 1000.
         accessory = 11;
         sp = 10;
       },
       500},
      {"cut with accessory 11 and 11 SP", cut_1,
       [] {
         accessory = 11;
         sp = 11;
       },
       1000},
      {"first cut, weapon 3, 400 kills, critical", cut_1,
       [&] {
         // Weapon 3's kill bonus is absent from the first cut: critical alone gives 1000.
         weapon = 3;
         kill_4 = 400;
         crit();
       },
       1000},
      {"second cut, weapon 3, 400 kills, critical", cut_2,
       [&] {
         // 400 kills raise the second cut to 1500, and the critical doubles it to 3000. The
         // following cases place the steps at 100 kills (1000), 999 kills (1500) and 1000 kills
         // (2000).
         weapon = 3;
         kill_4 = 400;
         crit();
       },
       3000},
      {"second cut, weapon 3, 99 kills", cut_2,
       [] {
         weapon = 3;
         kill_4 = 99;
       },
       500},
      {"second cut, weapon 3, 100 kills", cut_2,
       [] {
         weapon = 3;
         kill_4 = 100;
       },
       1000},
      {"second cut, weapon 3, 999 kills", cut_2,
       [] {
         weapon = 3;
         kill_4 = 999;
       },
       1500},
      {"second cut, weapon 3, 1000 kills", cut_2,
       [] {
         weapon = 3;
         kill_4 = 1000;
       },
       2000},
      {"second cut, weapon 2, 1000 kills", cut_2,
       [] {
         // With weapon 2, even 1000 kills leave the second cut at 500.
         weapon = 2;
         kill_4 = 1000;
       },
       500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    c.setup();
    EnemyRecord& e = Target();
    Fire(c.attack);
    EXPECT_EQ(100000 - e.hp, c.damage);
    // Every hit also sets the enemy's flash to 1.
    EXPECT_EQ(e.flash, 1);
  }
}

// Accessory 11 spends 10 SP only when more than 10 are held: 11 leaves 1, and 10 stays 10.
TEST_F(Attacks, AccessoryElevenSpendsTenSpOnlyAboveTen) {
  accessory = 11;
  for (const int start : {10, 11}) {
    sp = start;
    EnemyRecord& e = Target();
    Fire(cut_1);
    EXPECT_EQ(sp, start == 10 ? 10 : 1);
    // Freeing the target lets the next Target() take the same slot, so the next cut meets only one
    // enemy.
    e.state = enemy_free;
  }
}

// The roll r takes 101 values, 0..100, and hits when r <= threshold. CRI 5 plus ten for accessory
// 0 allows r in 0..15, 16 values, so about 3168 hits in 20000. Without accessory 0, six values
// give about 1188. The tolerance is 10%.
TEST_F(Attacks, CriticalChanceIsCriPlusTenWithAccessoryZero) {
  constexpr int kRolls = 20000;
  for (const int acc : {0, accessory_none}) {
    SCOPED_TRACE(acc);
    accessory = static_cast<std::uint16_t>(acc);
    CRI = 5;
    int hits = 0;
    for (int i = 0; i < kRolls; ++i) hits += roll_critical() ? 1 : 0;
    const double expected = (acc == 0 ? 16.0 : 6.0) / 101.0 * kRolls;  // r in 0..100, r <= threshold
    EXPECT_NEAR(hits, expected, expected * 0.1);
  }
}

// Each kill sets the state to dying, zeroes the timer (37 here) and adds to exactly one counter.
// Swords count by weapon: weapon 0 → kill_1, 1 → kill_2, 2 → kill_3, 3 → kill_4. With weapon 0,
// the mace counts in kill_2 and both shots in kill_1.
TEST_F(Attacks, KillsSetDyingStartTheSequenceAndCountByWeapon) {
  struct Case {
    Attack attack;
    int weapon_id;
    std::int32_t* counter;
  };
  const Case cases[] = {{light_shot, 0, &kill_1}, {main_shot_attack, 0, &kill_1},
                        {mace, 0, &kill_2},       {cut_1, 0, &kill_1},
                        {cut_2, 1, &kill_2},      {cut_1, 2, &kill_3},
                        {cut_2, 3, &kill_4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attack << " weapon " << c.weapon_id);
    Reset();
    weapon = static_cast<std::uint16_t>(c.weapon_id);
    // At 1 HP, any hit kills.
    EnemyRecord& e = Target(1);
    e.timer = 37;
    Fire(c.attack);
    EXPECT_EQ(e.state, enemy_dying);
    EXPECT_EQ(e.timer, 0);
    EXPECT_EQ(*c.counter, 1);
    EXPECT_EQ(kill_1 + kill_2 + kill_3 + kill_4, 1);
  }
}

// The mace's plain 40 is enough to kill at 39 HP.
TEST_F(Attacks, MaceKillsThirtyNineHpWithThePlainHitAndAccessoryTwelveRefillsOnSwordKills) {
  EnemyRecord& e = Target(39);
  Fire(mace);
  EXPECT_EQ(e.state, enemy_dying);

  // Accessory 12 gives 2 SP for a sword kill, capped at max_sp 50: 47 becomes 49, 48 becomes 50,
  // and 50 stays 50.
  accessory = 12;
  for (const int start : {47, 48, 50}) {
    sp = start;
    EnemyRecord& victim = Target(1);
    Fire(cut_1);
    EXPECT_EQ(sp, start < 50 ? start + 2 : 50) << start;
    victim.state = enemy_free;
  }
  sp = 10;
  Target(100000);
  Fire(cut_1);
  EXPECT_EQ(sp, 10) << "no refill without a kill";
}

// Kinds 4 and 36 take hits, while kinds 34, 35 and 37 do not. Dying or defeated enemies are not
// hit by any of the four attacks.
TEST_F(Attacks, OnlyLiveEnemiesOfHittableKindsAreHit) {
  const struct {
    int kind, state;
    bool hit;
  } cases[] = {{4, enemy_active, true},   {36, enemy_active, true},  {34, enemy_active, false},
               {35, enemy_active, false}, {37, enemy_active, false}, {4, enemy_dying, false},
               {4, enemy_defeated, false}};
  for (const auto& c : cases) {
    for (const Attack a : {light_shot, main_shot_attack, mace, cut_1}) {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << " state " << c.state << " attack " << a);
      Reset();
      const EnemyBoxRow& row = enemy_box_row(c.kind);
      // Subtracting the kind's box offsets puts the top-left corner of the enemy's box on world
      // (170, 210), whatever the kind.
      EnemyRecord& e = Enemy(c.kind, 170 - row.left, 210 - row.top);  // every attack's box meets (170, 210)
      e.state = c.state;
      Fire(a);
      EXPECT_EQ(e.hp < 100000, c.hit);
    }
  }
}

// A 1 x 1 breakable probe block at world (x, y): whether the attack damaged it.
bool ProbeHit(const std::function<void()>& attack, int x, int y) {
  // Every gimmick and shot is cleared before each probe, so a shot left from the previous probe
  // cannot strike this one.
  for (StageObject& g : gimmicks) g = StageObject{};
  StageObject& g = gimmicks[0];
  g.solid = 1;
  g.in_use = 1;
  g.x = x;
  g.y = y;
  g.box_x1 = g.box_y1 = 1;
  g.breakable = 1;
  // The block has many hit points so no attack breaks it. A change in hit points then shows the
  // attack's box covered the probe pixel.
  g.hit_points = 100000;
  for (LightShot& s : light_shots) s = LightShot{};
  main_shot = MainShot{};
  attack();
  return g.hit_points != 100000;
}

// Six probes per box: both inner corners hit, and one pixel past the left, right, top or bottom
// misses. Each box is half-open, left..right-1 by top..bottom-1. The hero at screen (100, 200)
// stands at world (400, 240), so "mace right" covers screen 150..204 by 205..289.
TEST_F(Attacks, EveryAttackBoxHasItsEdges) {
  struct Case {
    const char* name;
    std::function<void()> attack;
    int left, top, right, bottom;  // world box with the hero at screen (100, 200), camera at (300, -40)
  };
  const auto mace_facing = [](int p) {
    return [p] {
      // pose sets the facing. The cases use pose 0 for right and 10, 12 or 18 for left.
      pose = p;
      attack_timer = 4;
      melee_hit_gimmicks();
    };
  };
  const auto cut = [](int state, int p, int crouch, int w, int f) {
    return [=] {
      pose = p;
      crouching = static_cast<std::uint8_t>(crouch);
      weapon = static_cast<std::uint16_t>(w);
      buff_flags[buff_f] = static_cast<std::uint8_t>(f);
      PlayerState = state;
      // Count 9 lies between 5 and 13, where the first cut lands. The second cut uses the same
      // count.
      attack_count = 9;
      melee_hit_enemies();
    };
  };
  const auto shot = [](int dir) {
    return [dir] {
      // The shot starts at (1000, 1000), and its box is read after one step. Facing right, the box
      // is 1063..1092 by 1000..1019.
      spawn_light_shot(1000, 1000, dir);
      update_light_shots();
    };
  };
  // World = screen + (300, 40) with g_x 300 and g_y -40.
  const Case cases[] = {
      {"mace right", mace_facing(0), 450, 245, 505, 330},
      {"mace left", mace_facing(10), 355, 245, 410, 330},
      {"first cut right", cut(player_attack_1, 0, 0, 0, 0), 450, 245, 500, 310},
      {"first cut left", cut(player_attack_1, 12, 0, 0, 0), 360, 245, 410, 310},
      {"first cut crouching", cut(player_attack_1, 0, 1, 0, 0), 450, 280, 500, 330},
      {"first cut, weapon 1", cut(player_attack_1, 0, 0, 1, 0), 450, 245, 510, 310},
      {"first cut left, weapon 2", cut(player_attack_1, 10, 0, 2, 0), 370, 245, 410, 310},
      {"second cut right, buff F", cut(player_attack_2, 0, 0, 2, 1), 450, 250, 565, 340},
      {"second cut left", cut(player_attack_2, 18, 0, 0, 0), 325, 250, 410, 340},
      {"light shot right", shot(1), 1063, 1000, 1093, 1020},
      {"light shot left", shot(0), 972, 1000, 1002, 1020},
      {"light shot down", shot(3), 980, 1007, 1010, 1027},
      {"main shot against blocks",
       [] {
         spawn_main_shot(400, 300, 1);
         update_main_shot();
       },
       460, 300, 520, 340},
  };
  // Moving the camera checks that the melee boxes follow the hero's world position.
  g_x = 300;
  g_y = -40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const struct {
      int x, y;
      bool inside;
    } probes[] = {{c.left, c.top, true},   {c.right - 1, c.bottom - 1, true}, {c.left - 1, c.top, false},
                  {c.right, c.top, false}, {c.left, c.top - 1, false},        {c.left, c.bottom, false}};
    for (const auto& p : probes) EXPECT_EQ(ProbeHit(c.attack, p.x, p.y), p.inside) << p.x << ", " << p.y;
  }
}

// After its first step the shot's square covers world 160..219 by 220..279. Kind 2's box runs from
// (x + 11, y + 12) to (x + 33, y + 32). At x 128 the box's right edge is 161, past 160, so it
// hits. At x 127 the right edge is 160, so it misses.
TEST_F(Attacks, MainShotMeetsEnemiesWithASixtyPixelSquare) {
  // The shot flies at world (160, 220) after its first step; an enemy of kind 2 has box (11, 12)..(33, 32).
  const struct {
    int x, y;
    bool hit;
  } cases[] = {{160 - 32, 220, true}, {160 - 33, 220, false}, {220 - 12, 220, true}, {220 - 11, 220, false},
               {160, 280 - 13, true}, {160, 280 - 12, false}, {160, 220 - 31, true}, {160, 220 - 32, false}};
  for (const auto& c : cases) {
    Reset();
    EnemyRecord& e = Enemy(2, c.x, c.y);
    Fire(main_shot_attack);
    EXPECT_EQ(e.hp < 100000, c.hit) << c.x << ", " << c.y;
  }
}

// Five more steps add no damage, so the shot hurts a marked enemy once and leaves one type 36
// effect. When the shot flies past x 680, its end clears hit_flag and shot_request.
TEST_F(Attacks, MainShotHitsEachEnemyOnceAndItsEndClearsTheMarks) {
  EnemyRecord& e = Target();
  shot_request = 1;
  Fire(main_shot_attack);
  for (int i = 0; i < 5; ++i) update_main_shot();
  EXPECT_EQ(100000 - e.hp, 50);
  EXPECT_EQ(e.hit_flag, 1);
  EXPECT_EQ(CountEffects(36), 1);
  while (main_shot.active != 0) update_main_shot();
  EXPECT_EQ(e.hit_flag, 0);
  EXPECT_EQ(shot_request, 0);
  EXPECT_GT(main_shot.x, 680);
}

TEST_F(Attacks, MainShotEndingAtAWallOverAnEnemyLeavesNoMarkBehind) {
  EnemyRecord& e = Target();
  // The wall spans the target, so the shot hits and stops in the same update. Its end must still
  // clear the enemy's mark.
  Block(0, 150, 200, 400, 260);
  shot_request = 1;
  Fire(main_shot_attack);
  EXPECT_EQ(main_shot.active, 0);
  EXPECT_EQ(100000 - e.hp, 50);
  EXPECT_EQ(e.hit_flag, 0) << "the next main shot can hit it";
  EXPECT_EQ(shot_request, 0);
}

TEST_F(Attacks, MainShotBreaksThroughBreakableBlocksAndStopsAtTheFirstSolidOne) {
  // The crate loses 50 on each frame of overlap: 120, then 70, then 20, then below one, when it
  // breaks into a particle group. The shot flies on until its 60-pixel width overlaps the
  // unbreakable wall's 40 pixels.
  StageObject& crate = Block(0, 200, 220, 240, 260, 120);
  StageObject& wall = Block(1, 300, 220, 340, 260);
  Fire(main_shot_attack);
  EXPECT_EQ(crate.hit_points, 70) << "50 for the first frame of overlap";
  update_main_shot();
  EXPECT_EQ(crate.hit_points, 20);
  update_main_shot();
  EXPECT_EQ(crate.in_use, 0) << "broken";
  EXPECT_EQ(particle_groups[0].active, 1);
  int frames = 0;
  while (main_shot.active != 0 && frames < 100) {
    update_main_shot();
    ++frames;
  }
  EXPECT_EQ(main_shot.x + 60 > wall.x && main_shot.x < wall.x + 40, true) << main_shot.x;
  EXPECT_EQ(wall.in_use, 1);
}

TEST_F(Attacks, MainShotWaitsWhileOneFliesAndFreesTheTrailWhenItStarts) {
  for (ShotTrail& t : shot_trails) t.active = 1;
  // Facing left from x 100, the shot starts at x 60. Starting a shot frees every trail piece.
  spawn_main_shot(100, 220, 0);
  EXPECT_EQ(main_shot.x, 60);
  for (const ShotTrail& t : shot_trails) EXPECT_EQ(t.active, 0);
  // A second spawn while a shot flies changes neither its position nor its direction.
  spawn_main_shot(500, 500, 1);
  EXPECT_EQ(main_shot.x, 60) << "the flying shot is kept";
  EXPECT_EQ(main_shot.dir, 0);
}

// The first piece sits at x 160 with flip 1. Eight more draws free it with a glow count of 9.
TEST_F(Attacks, TrailPiecesFadeOverNineDrawsAndAFullTrailDropsThePiece) {
  Fire(main_shot_attack);
  EXPECT_EQ(shot_trails[0].active, 1);
  EXPECT_EQ(shot_trails[0].x, 160);  // spawned at the shot's x before its step, plus 10
  EXPECT_EQ(shot_trails[0].flip, 1);
  for (int i = 0; i < 8; ++i) draw_shot_trail();
  EXPECT_EQ(shot_trails[0].active, 0) << "freed on its ninth draw";
  EXPECT_EQ(shot_trails[0].glow_count, 9);
  // With all 40 pieces busy, a new piece is dropped, so slot 39 keeps its x of -7.
  for (ShotTrail& t : shot_trails) t.active = 1;
  shot_trails[39].x = -7;
  spawn_shot_trail(1, 2, 0);
  EXPECT_EQ(shot_trails[39].x, -7);
}

// The 15-point crate takes 10 and stops the shot. Both overlapping enemies, at x 120 and x 125,
// still take 10 each. This leaves one spark and three type 2 effects.
TEST_F(Attacks, LightShotStopsAtAGimmickAndStillHitsTheEnemyThere) {
  StageObject& crate = Block(0, 160, 200, 180, 260, 15);
  EnemyRecord& a = Target();
  EnemyRecord& b = Enemy(4, 125, 150);
  Fire(light_shot);
  EXPECT_EQ(light_shots[0].active, 0);
  EXPECT_EQ(crate.hit_points, 5);
  EXPECT_EQ(100000 - a.hp, 10);
  EXPECT_EQ(100000 - b.hp, 10);
  EXPECT_EQ(hit_sparks[0].active, 1);
  EXPECT_EQ(CountEffects(2), 3);
}

TEST_F(Attacks, LightShotsFlyThreeAtATimeAndNotInWater) {
  // Only three shots fly, so the fourth spawn is dropped. The third, spawned from x 200, starts at
  // 255, with its flash at (252, 303).
  for (int i = 0; i < 4; ++i) spawn_light_shot(100 * i, 300, 1);
  EXPECT_EQ(light_shots[2].x, 255);
  EXPECT_EQ(light_shots[2].flash_x, 252);
  EXPECT_EQ(light_shots[2].flash_y, 303);
  EXPECT_EQ(shot_pose, 1);
  // 30 steps move shot 0 from 55 to 295, 8 pixels a step.
  for (int i = 0; i < 30; ++i) update_light_shots();
  EXPECT_EQ(light_shots[0].x, 55 + 240);
  while (light_shots[2].active != 0) update_light_shots();
  EXPECT_GT(light_shots[2].x, 680);

  Reset();
  // Under water no shot is made. Only an impact, type 2, appears at x 55 for a left-facing spawn
  // from 100.
  in_water = 1;
  spawn_light_shot(100, 300, 0);
  EXPECT_EQ(light_shots[0].active, 0);
  const EffectRecord* impact = FindEffect(2);
  ASSERT_NE(impact, nullptr);
  EXPECT_EQ(impact->x, 80 - 35 + 10);
}

// Reads one 32-bit pixel of the back surface. Pitch is in bytes, and the top byte is masked off,
// leaving RGB.
std::uint32_t BackPixel(int x, int y) {
  ApiLockGuard lock;  // draws held back land first
  const platform::dd::Surface* back = GetBackSurface();
  std::uint32_t v;
  std::memcpy(&v, back->Pixels() + static_cast<std::ptrdiff_t>(y) * back->Pitch() + x * 4, 4);
  return v & 0xFFFFFF;
}

// A 24-bit BMP of w x h pixels of the given red.
std::vector<unsigned char> RedBmp(int w, int h, unsigned char red = 0xFF) {
  return test_bmp::Bmp24(w, h, [red](int, int) { return static_cast<std::uint32_t>(red) << 16; });
}

TEST_F(Attacks, MuzzleFlashShowsExceptInTheFallingStage) {
  game_test::WriteBytes("gsx/ef/all_01.bmp", RedBmp(96, 15));  // the flash cells, all red
  effect_sheets[6] = LoadGraphicFile("gsx/ef/all_01.bmp");
  ASSERT_GE(effect_sheets[6], 0);
  // Screen = world - g_x, and screen y = world y + g_y. The flash at world (152, 223) is read at
  // screen (112, 233).
  for (const int mode : {int{mode_stage_play}, int{mode_fall_scene}}) {
    SCOPED_TRACE(mode);
    Reset();
    game_mode = mode;
    g_x = 40;
    g_y = 10;
    SelectDrawTarget(-2);
    SetBlendMode(0, 255);
    DrawRectangle(0, 0, 640, 480, MakeColorValue(0, 0, 0), 1);
    spawn_light_shot(100, 220, 1);  // the flash at world (152, 223)
    update_light_shots();
    EXPECT_EQ(BackPixel(152 - 40, 223 + 10) != 0, mode == mode_stage_play);
  }
}

TEST_F(Attacks, ABoltFlyingRightHasOneDrawMoreThanOneFlyingLeft) {
  game_test::WriteBytes("gsx/ef/shot1.bmp", RedBmp(30, 20, 40));
  effect_sheets[0] = LoadGraphicFile("gsx/ef/shot1.bmp");
  ASSERT_GE(effect_sheets[0], 0);
  SelectDrawTarget(-2);
  SetBlendMode(0, 255);
  DrawRectangle(0, 0, 640, 480, MakeColorValue(0, 0, 0), 1);
  // Both bolts are made from red 40 cells. The right bolt's pixel must be at least 30 redder than
  // the left's.
  spawn_light_shot(100, 220, 1);  // drawn at (155, 220)
  spawn_light_shot(300, 220, 0);  // drawn at (280, 220)
  update_light_shots();
  const std::uint32_t right = BackPixel(160, 225) >> 16, left = BackPixel(285, 225) >> 16;
  EXPECT_GT(left, 0u);
  EXPECT_GE(right, left + 30) << "the plain draw of red 40 on top of the same ten added draws";
}

TEST_F(Attacks, MaceHitsTheFirstBlockOnlyAndEnemiesBehindASolidOne) {
  // The wall comes first in the pool at the same spot as the crate, so the swing strikes only the
  // wall. The enemy behind it still takes 40.
  StageObject& wall = Block(0, 150, 200, 170, 300);
  StageObject& crate = Block(1, 150, 200, 170, 300, 100);
  EnemyRecord& e = Target();
  Fire(mace);
  EXPECT_EQ(wall.in_use, 1);
  EXPECT_EQ(crate.hit_points, 100) << "only the first block in the pool is struck";
  EXPECT_EQ(100000 - e.hp, 40);
  Fire(mace);
  EXPECT_EQ(100000 - e.hp, 40) << "one hit per swing";
  // With the wall gone, a timer of 3 still strikes nothing, so the crate stays at 100.
  attack_timer = 3;
  wall.in_use = 0;
  melee_hit_gimmicks();
  EXPECT_EQ(crate.hit_points, 100) << "no hit before the swing's fourth picture";
}

// Each active frame cuts both blocks by 500: 1200, then 700, then 200, then below one, on the
// second cut's count 17. Counts 4, 14 and 18 land nothing.
TEST_F(Attacks, SwordCutsEveryBlockAndTheFirstProjectileInItsActiveFrames) {
  StageObject& a = Block(0, 150, 210, 170, 260, 1200);
  StageObject& b = Block(3, 180, 210, 190, 260, 1200);
  for (int i = 0; i < 3; ++i) {
    spawn_hazard(5, 0, 140, 190, 0);  // breakable, box (23, 29)..(66, 66)
  }
  // Hazard 0 is made harmless, so the first frame strikes hazard 1. Count 13 then strikes hazard
  // 2, one projectile per frame.
  hazard_pool[0].breakable = 0;
  hazard_pool[1].anim_frame = hazard_pool[1].anim_counter = hazard_pool[1].fall_speed = 9;
  struct {
    int state, count;
    bool active;
  } frames[] = {{player_attack_1, 4, false},  {player_attack_1, 5, true},  {player_attack_1, 13, true},
                {player_attack_1, 14, false}, {player_attack_2, 17, true}, {player_attack_2, 18, false}};
  int expected = 1200;
  for (const auto& f : frames) {
    PlayerState = f.state;
    attack_count = f.count;
    melee_hit_enemies();
    if (f.active) expected -= 500;
    if (expected < 1) break;
    EXPECT_EQ(a.hit_points, expected) << f.state << " " << f.count;
  }
  EXPECT_EQ(a.in_use, 0);
  EXPECT_EQ(b.in_use, 0);
  EXPECT_EQ(hazard_pool[0].state, hazard_live) << "harmless projectiles stay";
  EXPECT_EQ(hazard_pool[1].state, hazard_breaking);
  EXPECT_EQ(hazard_pool[1].anim_frame + hazard_pool[1].anim_counter + hazard_pool[1].fall_speed, 0);
  EXPECT_EQ(hazard_pool[2].state, hazard_breaking) << "the next frame strikes the next one";
}

TEST_F(Attacks, SwordSlashAndBloodSitByKindSideAndFacing) {
  struct Case {
    int kind, side, mirror_flag, type, x, y;
  };
  // In every listed case, side 1 gives type 11 and side 2 gives type 13, one higher when mirrored.
  // Kinds 26 and 39 and kind -1 fall to (960, 460), 40 up and left of the hit. Each stored x is
  // the listed spot plus 10.
  const Case cases[] = {{2, 1, 0, 11, 1000 - 90, 500 - 90}, {2, 1, 1, 12, 1000 - 120, 500 - 90},
                        {33, 2, 0, 13, 1070, 565},          {33, 2, 1, 14, 1040, 565},
                        {31, 1, 0, 11, 1000, 550},          {26, 1, 0, 11, 960, 460},
                        {39, 2, 0, 13, 960, 460},           {-1, 2, 0, 13, 960, 460}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " side " << c.side << " mirror " << c.mirror_flag);
    for (EffectRecord& e : effects) e = EffectRecord{};
    mirror = c.mirror_flag;
    spawn_enemy_hit_effect(c.kind, 1000, 500, c.side);
    EXPECT_EQ(effects[0].type, c.type);
    EXPECT_EQ(effects[0].x, c.x + 10);
    EXPECT_EQ(effects[0].y, c.y);
  }
  // A cut on kind 19 leaves blood of type 30 at e.x + 80 when not mirrored, or type 31 at e.x +
  // 30, always at e.y + 20.
  for (const int m : {0, 1}) {
    Reset();
    mirror = m;
    EnemyRecord& e = Enemy(19, 120, 120);
    Fire(cut_1);
    const EffectRecord* blood = FindEffect(m == 0 ? 30 : 31);
    ASSERT_NE(blood, nullptr) << m;
    EXPECT_EQ(blood->x, e.x + (m == 0 ? 70 : 20) + 10);
    EXPECT_EQ(blood->y, e.y + 20);
  }
}

// With the camera at (1000, -300), the hero stands at world (1100, 500). Pose 0 puts the burst at
// x 1075 and the other poses at 1015, at y 460. The mace leaves type 5 and the cuts type 15. Each
// enemy is placed on the side the hero faces.
TEST_F(Attacks, CriticalBurstsBesideTheHero) {
  CRI = 100;
  g_x = 1000;
  g_y = -300;
  struct Case {
    Attack attack;
    int p, type, x, y;
  };
  // The hero's world position is (1100, 500).
  const Case cases[] = {
      {mace, 0, 5, 1075, 460}, {mace, 10, 5, 1015, 460}, {cut_1, 0, 15, 1075, 460}, {cut_2, 11, 15, 1015, 460}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attack << " pose " << c.p);
    for (EffectRecord& e : effects) e = EffectRecord{};
    pose = c.p;
    Enemy(4, c.p == 0 ? 1120 : 1020, 450);
    Fire(c.attack);
    const EffectRecord* burst = FindEffect(c.type);
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->x, c.x + 10);
    EXPECT_EQ(burst->y, c.y);
  }
}

TEST_F(Attacks, ArmouredKindsSoundTheirArmourByAttack) {
  game_test::WriteBytes("ssez/tone.wav", game_test::TinyWav(44100));
  const int first = sound_table[se_mb_ardm] = LoadSoundFile("ssez/tone.wav", 3, -1);
  const int second = sound_table[se_mb_ardm_b] = LoadSoundFile("ssez/tone.wav", 3, -1);
  const int death = enemy_death_sounds[16] = LoadSoundFile("ssez/tone.wav", 3, -1);
  ASSERT_GE(first, 0);
  struct Case {
    Attack attack;
    int kind;
    bool first, second;
  };
  // Armoured kinds 15 and 16 play se_mb_ardm only on the first cut, and se_mb_ardm_b for every
  // other attack. Kind 4 plays neither.
  const Case cases[] = {{cut_1, 15, true, false},
                        {cut_2, 16, false, true},
                        {mace, 15, false, true},
                        {light_shot, 16, false, true},
                        {main_shot_attack, 15, false, true},
                        {cut_1, 4, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attack << " kind " << c.kind);
    Reset();
    // The handles are set again after Reset, and both are stopped, so the playing checks see only
    // this case's hit.
    sound_table[se_mb_ardm] = first;
    sound_table[se_mb_ardm_b] = second;
    for (const int h : {first, second}) StopSoundHandle(h);
    EnemyRecord& e = Enemy(c.kind, 140, 180);
    Fire(c.attack);
    ASSERT_LT(e.hp, 100000);
    EXPECT_EQ(CheckSoundHandlePlaying(first) == 1, c.first);
    EXPECT_EQ(CheckSoundHandlePlaying(second) == 1, c.second);
  }
  StopSoundHandle(death);
  EnemyRecord& e = Enemy(16, 140, 180, 1);
  Fire(mace);
  EXPECT_EQ(e.state, enemy_dying);
  EXPECT_EQ(CheckSoundHandlePlaying(death), 1) << "the kind's death sound";
  // The kind-16 death entry is set back to -1 after the check.
  enemy_death_sounds[16] = -1;
}

TEST_F(Attacks, BreakableGimmicksLoseHitPointsAndBreakBelowOne) {
  StageObject& crate = Block(5, 0, 0, 10, 10, 60);
  StageObject& wall = Block(6, 0, 0, 10, 10);
  wall.hit_points = 60;
  // 60 minus 59 leaves 1, which keeps the block. The next point takes it below one and breaks it
  // into a type 0 particle group.
  damage_gimmick(5, 59);
  EXPECT_EQ(crate.hit_points, 1);
  EXPECT_EQ(crate.in_use, 1);
  damage_gimmick(6, 500);
  EXPECT_EQ(wall.hit_points, 60);
  EXPECT_EQ(wall.in_use, 1);
  damage_gimmick(5, 1);
  EXPECT_EQ(crate.in_use, 0);
  EXPECT_EQ(particle_groups[0].active, 1);
  EXPECT_EQ(particle_groups[0].type, 0);
  // -1 and gimmick_pool_size lie just outside each end of the pool. These calls have no
  // expectation attached.
  damage_gimmick(-1, 10);
  damage_gimmick(gimmick_pool_size, 10);
}

// Without accessory 3 a drop needs a roll in 0..100. With it, the range shrinks to 0..70: kind 5's
// ten chances become 10/71 instead of 10/101. Kinds 31 and 40 never drop. A near-zero expectation
// allows one drop through the +1 in the tolerance.
TEST_F(Attacks, LootRollsByKindWithTheLuckyAccessoryAndTheExtraRoll) {
  constexpr int kRolls = 30000;
  const struct {
    int kind, acc;
    double share;  // chance that the table pickup drops
    int pickup;
  } cases[] = {{5, accessory_none, 10.0 / 101, 1},  {5, 3, 10.0 / 71, 1},
               {23, accessory_none, 30.0 / 101, 7}, {19, 3, 15.0 / 71, 9},
               {31, accessory_none, 0.0, 0},        {40, 3, 0.0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " accessory " << c.acc);
    accessory = static_cast<std::uint16_t>(c.acc);
    int dropped = 0;
    for (int i = 0; i < kRolls; ++i) {
      const int pickup = roll_table_pickup(c.kind);
      ASSERT_TRUE(pickup == 0 || pickup == c.pickup) << pickup;
      dropped += pickup != 0 ? 1 : 0;
    }
    EXPECT_NEAR(dropped, c.share * kRolls, 0.1 * c.share * kRolls + 1);
  }
  // Indexed by pickup kind, with slot 0 counting rolls that give nothing. Kinds 100..107 share 23
  // chances out of 101.
  int extra[108] = {};
  for (int i = 0; i < kRolls; ++i) {
    const int pickup = roll_extra_pickup();
    ASSERT_TRUE(pickup == 0 || (pickup >= 100 && pickup <= 107)) << pickup;
    ++extra[pickup == 0 ? 0 : pickup];
  }
  const double share[8] = {8, 4, 0, 0, 6, 3, 0, 2};  // kinds 100..107, out of 101
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(extra[100 + k], share[k] / 101 * kRolls, 0.12 * share[k] / 101 * kRolls + 1) << 100 + k;
  }
}

// Counts the live pickups in the pool.
int PickupsInPool() {
  int n = 0;
  for (const Pickup& p : pickups) n += p.active != 0 ? 1 : 0;
  return n;
}

TEST_F(Attacks, AKillLeavesItsRolledPickupsInThePool) {
  accessory = 3;
  bool two = false;
  for (int kill = 0; kill < 200 && !two; ++kill) {
    for (Pickup& p : pickups) p = Pickup{};
    // With accessory 3, kind 23 drops pickup 7 on 30 rolls in 71. Up to 200 kills are tried until
    // one also rolls the extra pickup at the same x.
    EnemyRecord& e = Enemy(23, 120, 150, 1);  // table pickup 7, chance 30 in 71
    Fire(mace);
    ASSERT_EQ(e.state, enemy_dying);
    e.state = enemy_free;
    const int n = PickupsInPool();
    ASSERT_LE(n, 2);
    if (n == 2) {
      two = true;
      EXPECT_EQ(pickups[0].kind, 7);
      EXPECT_GE(pickups[1].kind, 100) << "the extra recovery pickup";
      EXPECT_EQ(pickups[0].x, pickups[1].x);
    }
  }
  EXPECT_TRUE(two) << "one kill can leave two pickups";

  for (const int kind : {26, 27, 33, 36}) {
    for (Pickup& p : pickups) p = Pickup{};
    SeedRandom(kDefaultRandomSeed);
    // Kinds 26, 27, 33 and 36 drop nothing. Reseeding and comparing the next draw with a fresh
    // seed's first draw shows that 100 calls advanced the generator by none.
    for (int i = 0; i < 100; ++i) drop_loot(kind, 500, 300);
    EXPECT_EQ(PickupsInPool(), 0) << kind;
    const int next = GetRandomUpTo(1000);
    SeedRandom(kDefaultRandomSeed);
    EXPECT_EQ(GetRandomUpTo(1000), next) << kind << " draws no roll";
  }
}

}  // namespace

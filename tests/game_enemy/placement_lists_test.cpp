// The placement lists against their design (kinds, counts, parameters, room spans, guards, the places of the guarded
// entries), their entries inside rooms that hold geometry, enemies on floors and coins within the hero's reach, and
// the guards at placement.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/common/player_globals.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/placement_lists.h"
#include "game/stage/level_data.h"
#include "game/stage/stage_build.h"
#include "game/stage/stage_object.h"
#include "tests/support/split_text.h"
#include "tests/game_enemy/enemy_fixture.h"

namespace {

using enemy_test::Enemies;

// One kind's row in the design table: how many enemy entries of that kind the list holds and the
// set of parameters they use, so repeated parameters count once.
struct KindCount {
  int kind;
  int count;
  std::set<int> params;
};
// One parsed design row; hero is 0 for the "first" hero and 1 otherwise, and the four span fields
// are inclusive bounds on the room_x and room_y of the list's enemy entries.
struct ListDesign {
  int stage;
  int hero;
  int area;     // 1, or 2 for areas 2 and 3
  int entries;  // enemy entries, guarded ones included
  int col_lo, col_hi, row_lo, row_hi;
  std::vector<KindCount> kinds;
};

// The lists' design, as the placement design's table gives it, copied word for word: stage, hero, areas, enemy
// entries, the room columns / rows they span, and each kind with its count and parameters. The test reads its
// expectations from this text only.
// clang-format off
const char* const kListRows[] = {
    "| 1 | first | area 1 | 64 | 0..14 / 0..2 | 4 x3 (0); 5 x21 (1, 2, 3); 6 x2 (1); 7 x4 (2, 4, 5); 10 x1 (1); 37 x33 (1) |",
    "| 1 | first | areas 2, 3 | 66 | 1..15 / 1..2 | 4 x4 (0); 5 x19 (1, 2, 3); 6 x7 (1, 2); 7 x4 (2, 3); 37 x32 (1) |",
    "| 1 | second | area 1 | 76 | 1..14 / 0..2 | 4 x5 (0, 1); 5 x20 (1, 2, 3); 7 x2 (2, 4); 13 x9 (1, 2); 30 x6 (1); 35 x1 (stage - 1); 37 x27 (1); 38 x4 (1); 39 x2 (1) |",
    "| 1 | second | areas 2, 3 | 46 | 1..15 / 1..2 | 4 x6 (0, 1); 5 x10 (1, 2, 3); 7 x4 (2, 3); 13 x15 (1, 2); 30 x11 (1, 153, 154, 253, 254, 255) |",
    "| 2 | first | area 1 | 72 | 1..15 / 0..2 | 2 x8 (3); 4 x2 (0); 5 x11 (1, 2, 3); 6 x2 (1, 2); 9 x1 (1); 14 x5 (0); 37 x43 (1) |",
    "| 2 | first | areas 2, 3 | 76 | 1..12 / 0..3 | 2 x10 (3, 5, 7); 5 x14 (1, 2, 3); 6 x4 (1, 2); 9 x5 (1); 14 x7 (0); 37 x24 (1); 38 x9 (1); 39 x3 (1) |",
    "| 2 | second | area 1 | 85 | 0..15 / 0..2 | 5 x8 (1, 2, 3); 13 x5 (1, 2); 14 x14 (0); 30 x12 (1, 203, 204, 205, 206, 303, 305, 306); 32 x6 (2); 37 x34 (1); 38 x6 (1) |",
    "| 2 | second | areas 2, 3 | 115 | 1..12 / 0..3 | 5 x17 (1, 2, 3); 13 x11 (1, 2); 14 x13 (0); 30 x21 (1, 102, 223, 224, 333, 334, 335, 373, 374, 383, 384, 386); 32 x6 (2); 35 x1 (stage - 1); 37 x27 (1); 38 x16 (1); 39 x3 (1) |",
    "| 3 | first | area 1 | 57 | 1..12 / 0..3 | 3 x6 (1); 11 x16 (1, 203, 204, 252, 253, 254); 22 x5 (1, 2); 25 x3 (1); 37 x25 (1); 38 x2 (1) |",
    "| 3 | first | areas 2, 3 | 90 | 1..16 / 1..3 | 3 x8 (1); 11 x25 (1, 252, 253, 254, 304, 325); 21 x10 (2); 22 x8 (3); 25 x4 (1); 37 x18 (1); 38 x15 (1); 39 x2 (1) |",
    "| 3 | second | area 1 | 62 | 1..12 / 0..2 | 19 x8 (1, 2, 3); 29 x6 (150, 180, 200, 250); 30 x15 (1, 203, 204, 253, 254, 255); 37 x20 (1); 38 x13 (1) |",
    "| 3 | second | areas 2, 3 | 114 | 1..16 / 0..3 | 19 x26 (1, 2, 3); 29 x9 (220, 240, 250, 300, 310, 460, 550); 30 x16 (1, 233, 234, 252, 253, 254, 294, 295, 303, 305, 306); 35 x1 (stage - 1); 37 x39 (1); 38 x19 (1); 39 x4 (1) |",
    "| 4 | first | area 1 | 90 | 1..15 / 0..3 | 5 x14 (1, 2, 3); 6 x6 (1, 2); 8 x15 (1, 2); 10 x6 (1); 17 x1 (200); 23 x4 (1); 37 x29 (1); 38 x10 (1); 39 x5 (1) |",
    "| 4 | first | areas 2, 3 | 67 | 1..15 / 0..2 | 5 x3 (1, 2); 7 x3 (3); 8 x5 (1, 2); 10 x4 (1); 17 x7 (1, 200); 23 x7 (1); 37 x29 (1); 38 x7 (1); 39 x2 (1) |",
    "| 4 | second | area 1 | 96 | 1..15 / 0..3 | 15 x3 (1); 16 x13 (1); 18 x6 (1); 20 x9 (2); 24 x9 (1, 2); 34 x1 (2); 37 x34 (1); 38 x19 (1); 39 x2 (1) |",
    "| 4 | second | areas 2, 3 | 76 | 1..16 / 0..2 | 15 x10 (1); 16 x8 (1); 18 x3 (1); 20 x3 (1); 24 x13 (1, 2); 35 x1 (stage - 1); 37 x28 (1); 38 x8 (1); 39 x2 (1) |",
    "| 5 | first | area 1 | 66 | 1..14 / 0..2 | 5 x16 (1, 2, 3); 7 x8 (2, 3, 4, 5); 9 x7 (1); 12 x4 (1); 37 x26 (1); 38 x4 (1); 39 x1 (1) |",
    "| 5 | first | areas 2, 3 | 95 | 0..13 / 0..3 | 2 x2 (5, 7); 5 x22 (1, 2, 3); 7 x8 (2, 3, 4, 6); 9 x11 (1, 2); 12 x4 (1); 15 x1 (1); 37 x34 (1); 38 x10 (1); 39 x3 (1) |",
    "| 5 | second | area 1 | 75 | 1..14 / 0..2 | 7 x6 (2, 3, 4, 5); 12 x2 (1); 13 x11 (1, 2); 15 x12 (1); 37 x28 (1); 38 x16 (1) |",
    "| 5 | second | areas 2, 3 | 84 | 0..13 / 0..3 | 7 x8 (2, 3, 4); 12 x6 (1); 13 x8 (1, 2); 15 x15 (1); 35 x1 (stage - 1); 37 x36 (1); 38 x8 (1); 39 x2 (1) |",
    "| 6 | second | area 1 | 67 | 1..17 / 0..2 | 15 x8 (1); 16 x11 (1); 18 x4 (1); 24 x5 (1, 2); 28 x4 (1); 37 x26 (1); 38 x9 (1) |",
    "| 6 | second | areas 2, 3 | 93 | 0..17 / 0..3 | 15 x11 (1); 16 x14 (1); 18 x6 (1); 24 x6 (1, 2); 28 x8 (1); 31 x2 (1); 34 x1 (1); 37 x18 (1); 38 x21 (1); 39 x6 (1) |",
};
// clang-format on

std::vector<int> ints(const std::string& text) {
  // Collects every run of decimal digits in order and ignores everything else, minus signs
  // included; "1..15 / 0..2" gives {1, 15, 0, 2} and "5 x3 (1, 2)" gives {5, 3, 1, 2}, so kind and
  // count are always the first two numbers.
  std::vector<int> out;
  static const std::regex int_re(R"(\d+)");
  for (std::sregex_iterator it(text.begin(), text.end(), int_re), end; it != end; ++it)
    out.push_back(std::stoi(it->str()));
  return out;
}

// Each row is split on " | ", so the first cell keeps the row's leading "| " and the last keeps
// the closing " |"; ints() skips the former, and the kinds cell is cut at " |" before it is split
// on "; ".
std::vector<ListDesign> read_lists() {
  std::vector<ListDesign> out;
  for (const char* row : kListRows) {
    const std::vector<std::string> cell = test_support::SplitText(row, " | ");
    ListDesign d{};
    d.stage = ints(cell[0])[0];
    // Any hero text other than "first" is read as the second hero.
    d.hero = cell[1] == "first" ? 0 : 1;
    // "areas 2, 3" becomes area 2, which is the list that areas 2 and 3 share.
    d.area = cell[2] == "area 1" ? 1 : 2;
    d.entries = ints(cell[3])[0];
    const std::vector<int> span = ints(cell[4]);  // "1..15 / 0..2"
    d.col_lo = span[0];
    d.col_hi = span[1];
    d.row_lo = span[2];
    d.row_hi = span[3];
    for (const std::string& item :
         test_support::SplitText(cell[5].substr(0, cell[5].find(" |")), "; ")) {  // "5 x3 (1, 2)"
      const std::vector<int> n = ints(item);
      KindCount k{n[0], n[1], {}};
      // "(stage - 1)" would read as the digit 1, so the parameter is computed instead; the stage 4
      // row's kind 35 expects {3}.
      if (item.find("(stage - 1)") != std::string::npos) {
        k.params.insert(d.stage - 1);
      } else {
        // Every number after kind and count is a parameter; the set drops duplicates.
        k.params.insert(n.begin() + 2, n.end());
      }
      d.kinds.push_back(k);
    }
    out.push_back(d);
  }
  return out;
}

// Parsed once at static initialisation, so every test below reads the same table.
const std::vector<ListDesign> kLists = read_lists();

TEST_F(Enemies, ListsMatchTheirKindsCountsParametersAndSpans) {
  // Twenty-two rows: four lists for each of stages 1 to 5, plus two for stage 6.
  ASSERT_EQ(kLists.size(), 22u) << "four lists for each of stages 1 to 5, two for stage 6";
  for (const ListDesign& design : kLists) {
    int designed = 0;
    // The table is checked against itself first, so a typo in a count shows up even if the list
    // happens to agree with it.
    for (const KindCount& k : design.kinds) designed += k.count;
    EXPECT_EQ(designed, design.entries) << "the table's kinds add up to its entries";
    const auto list = placement_list(design.stage, design.hero, design.area);
    std::map<int, int> counts;
    std::map<int, std::set<int>> params;
    int entries = 0;
    // The 99 and -1 sentinels let the first entry set both ends of each span; a list with no enemy
    // entries keeps them and fails the span checks.
    int col_lo = 99, col_hi = -1, row_lo = 99, row_hi = -1;
    for (const Placement& e : list) {
      // Pickups are left out of the design's counts, kinds and spans, and are checked only by the
      // guarded-entry test.
      if (e.pickup) continue;
      ++entries;
      ++counts[e.kind];
      params[e.kind].insert(e.param);
      col_lo = std::min(col_lo, e.room_x);
      col_hi = std::max(col_hi, e.room_x);
      row_lo = std::min(row_lo, e.room_y);
      row_hi = std::max(row_hi, e.room_y);
      // The two kind-31 enemies of stage 6 share one room, the second at an offset in the next column.
      if (e.kind != 31) {
        // Every other entry's offset must fall inside one 640 by 480 room.
        EXPECT_TRUE(e.x >= 0 && e.x < 640 && e.y >= 0 && e.y < 480) << e.kind << " offset " << e.x << "," << e.y;
      }
    }
    const std::string name = "stage " + std::to_string(design.stage) + " hero " + std::to_string(design.hero) +
                             " area " + std::to_string(design.area);
    EXPECT_EQ(entries, design.entries) << name;
    EXPECT_EQ(std::make_pair(col_lo, col_hi), std::make_pair(design.col_lo, design.col_hi)) << name;
    EXPECT_EQ(std::make_pair(row_lo, row_hi), std::make_pair(design.row_lo, design.row_hi)) << name;
    // Matching the number of kinds first means a kind missing from the table fails here; the
    // per-kind loop then catches wrong counts and parameter sets.
    EXPECT_EQ(counts.size(), design.kinds.size()) << name;
    for (const KindCount& k : design.kinds) {
      EXPECT_EQ(counts[k.kind], k.count) << name << " kind " << k.kind;
      EXPECT_EQ(params[k.kind], k.params) << name << " kind " << k.kind;
    }
  }
  // Equal data pointers show that area 3 reads the very same storage as area 2, not a copy with
  // the same contents.
  EXPECT_EQ(placement_list(1, 0, 3).data(), placement_list(1, 0, 2).data()) << "area 3 takes the list of area 2";
  EXPECT_TRUE(placement_list(6, 0, 1).empty()) << "stage 6 has lists for the second hero only";
  EXPECT_TRUE(placement_list(6, 0, 2).empty());
  EXPECT_TRUE(placement_list(7, 0, 1).empty());
}

TEST_F(Enemies, StageOneEntriesStandInRoomsOfTheArea) {
  for (const ListDesign& design : kLists) {
    if (design.stage != 1) continue;
    // A room counts as part of the area only if the level data places at least one gimmick entry
    // there.
    const LevelDataSet* level = find_level_data(1, design.area);
    ASSERT_NE(level, nullptr);
    std::set<std::pair<int, int>> rooms;
    for (int k = 0; k < level->entry_count; ++k) {
      const LevelEntry& g = level->entries[k];
      if (g.kind == EntryKind::gimmick) rooms.insert({g.room_x, g.room_y});
    }
    for (const Placement& e : placement_list(1, design.hero, design.area)) {
      if (e.pickup) continue;
      EXPECT_TRUE(rooms.count({e.room_x, e.room_y}))
          << "kind " << e.kind << " in room " << e.room_x << "," << e.room_y << " (hero " << design.hero << ")";
    }
  }
}

// Stages 2 to 6: every enemy stands over a floor of its area within its kind's height, every coin hangs within the
// hero's jump over a floor. Guarded items and the fixed entries keep their own places; an enemy in a row below the
// area's floors comes up from below. A kind that stands is looked for under its whole standing box (the rest test
// holds it on the top of its floor), any other under its x + 10.
TEST_F(Enemies, EnemiesStandOnFloorsAndCoinsHangWithinReach) {
  struct Floor {
    int x0, x1, top;
  };
  // Stage 1 is covered by the room test above; for the other stages the globals stage, area and
  // hero must be set before build_stage() so the gimmicks come from the right level.
  for (const ListDesign& design : kLists) {
    if (design.stage == 1) continue;
    stage = design.stage;
    area = design.area;
    hero = design.hero;
    clear_object_pools();
    build_stage();
    std::vector<Floor> floors;
    for (int i = 0; i < gimmick_count; ++i) {
      const StageObject& g = gimmicks[i];
      // Each solid gimmick in use becomes a floor: its box's world x span and the top edge y +
      // box_y0.
      if (g.in_use == 1 && g.solid != 0) floors.push_back({g.x + g.box_x0, g.x + g.box_x1, g.y + g.box_y0});
    }
    const LevelDataSet* level = find_level_data(design.stage, design.area);
    ASSERT_NE(level, nullptr);
    for (const Placement& e : placement_list(design.stage, design.hero, design.area)) {
      // Skipped here are pickups, guarded entries and kind 31, whose places are checked elsewhere,
      // and entries in a row at or below level->rows, which come up from below.
      if (e.pickup || e.guard != PlacementGuard::none || e.kind == 31 || e.room_y >= level->rows) continue;
      // An entry is measured at its world x plus 10 and its world y; room 3 with x 100 gives 3 *
      // 640 + 100 + 10 = 2030.
      const int x = e.room_x * 640 + e.x + 10, y = e.room_y * 480 + e.y;
      int left = x, right = x + 1;
      if (enemy_stands(e.kind, e.param)) {
        const EnemyFeet box = enemy_standing_box(e.kind);
        // The standing box is relative to the entry's own x, hence the 10 taken back off.
        left = x - 10 + box.left;
        right = x - 10 + box.right;
      }
      int floor = -1;
      for (const Floor& f : floors) {
        // Takes the highest floor top at or below the entry that overlaps [left, right) strictly;
        // with tops 900 and 1100 under an entry at 850, the floor is 900.
        if (f.x0 < right && left < f.x1 && f.top >= y && (floor == -1 || f.top < floor)) floor = f.top;
      }
      SCOPED_TRACE("stage " + std::to_string(design.stage) + " hero " + std::to_string(design.hero) + " area " +
                   std::to_string(design.area) + " kind " + std::to_string(e.kind) + " at " + std::to_string(x) + ", " +
                   std::to_string(y));
      ASSERT_NE(floor, -1) << "nothing under it";
      // Kinds 37 and up are coins and must hang 20 to 130 above their floor; y 1000 over a top of
      // 1100 gives 100 and passes.
      if (e.kind >= 37) {
        EXPECT_TRUE(floor - y >= 20 && floor - y <= 130) << "a coin " << floor - y << " above its floor";
      } else {
        // An enemy may be placed up to 260 above the floor it lands on.
        EXPECT_LE(floor - y, 260) << "an enemy high over its floor";
      }
    }
  }
}

// Every guarded entry, and the two great walkers of stage 6, at its own place: the items the story needs stand
// where the level data is shaped for them, so a list that moves one is wrong.
TEST_F(Enemies, GuardedEntriesAndTheGreatWalkersStandAtTheirPlaces) {
  using G = PlacementGuard;
  struct Fixed {
    int stage, hero, area;
    Placement entry;
  };
  // Pickups carry world coordinates with both room fields 0, so same() ignores the room for them.
  auto pickup = [](int x, int y, int kind, G guard) { return Placement{kind, 0, 0, 0, x, y, true, guard}; };
  auto enemy = [](int kind, int param, int rx, int ry, int x, int y, G guard) {
    return Placement{kind, param, rx, ry, x, y, false, guard};
  };
  const Fixed fixed[] = {
      {1, 0, 1, pickup(6060, 1280, 120, G::stage_item)},
      {1, 0, 1, pickup(7500, 1280, 110, G::sp_item)},
      {1, 0, 2, pickup(9700, 1200, 109, G::hp_item)},
      {1, 1, 1, enemy(35, 0, 10, 1, 610, 360, G::stage_item)},
      {2, 0, 1, pickup(8680, 710, 109, G::hp_item)},
      {2, 0, 2, pickup(5600, 1420, 110, G::sp_item)},
      {2, 0, 2, pickup(6880, 1640, 121, G::stage_item)},
      {2, 1, 2, pickup(5600, 1420, 131, G::equipment_10)},
      {2, 1, 2, enemy(35, 1, 10, 3, 480, 200, G::stage_item)},
      {3, 0, 2, pickup(7320, 1740, 109, G::hp_item)},
      {3, 0, 2, pickup(7360, 1740, 110, G::sp_item)},
      {3, 0, 2, pickup(10140, 1520, 122, G::stage_item)},
      {3, 1, 2, pickup(7320, 1740, 132, G::equipment_11)},
      {3, 1, 2, enemy(35, 2, 15, 3, 150, 50, G::stage_item)},
      {4, 0, 1, pickup(7220, 1325, 130, G::equipment_6)},
      {4, 0, 1, pickup(8080, 450, 123, G::stage_item)},
      {4, 0, 2, pickup(5780, 460, 110, G::sp_item)},
      {4, 0, 2, pickup(9750, 300, 109, G::hp_item)},
      {4, 1, 1, enemy(34, 2, 11, 2, 140, 345, G::collectible)},
      {4, 1, 2, enemy(35, 3, 8, 1, 300, 230, G::stage_item)},
      {5, 0, 1, pickup(2580, 300, 110, G::sp_item)},
      {5, 0, 2, pickup(940, 780, 124, G::stage_item)},
      {5, 0, 2, pickup(4490, 780, 109, G::hp_item)},
      {5, 1, 2, enemy(35, 4, 7, 1, 180, 280, G::stage_item)},
      {6, 1, 2, enemy(34, 1, 3, 0, 180, 345, G::collectible)},
      {6, 1, 2, enemy(31, 1, 16, 3, 300, 130, G::none)},
      {6, 1, 2, enemy(31, 1, 16, 3, 700, 130, G::none)},
  };
  auto same = [](const Placement& a, const Placement& b) {
    // The room is compared only for enemies; a pickup's x and y already fix its place.
    return a.kind == b.kind && a.param == b.param && a.x == b.x && a.y == b.y && a.pickup == b.pickup &&
           a.guard == b.guard && (a.pickup || (a.room_x == b.room_x && a.room_y == b.room_y));
  };
  for (const ListDesign& design : kLists) {
    const std::string name = "stage " + std::to_string(design.stage) + " hero " + std::to_string(design.hero) +
                             " area " + std::to_string(design.area);
    std::vector<Placement> want;
    for (const Fixed& f : fixed) {
      if (f.stage == design.stage && f.hero == design.hero && f.area == design.area) want.push_back(f.entry);
    }
    std::vector<Placement> have;
    for (const Placement& e : placement_list(design.stage, design.hero, design.area)) {
      // Collects the guarded entries, pickups included, and every kind 31, which has no guard but
      // a fixed place.
      if (e.guard != PlacementGuard::none || e.kind == 31) have.push_back(e);
    }
    // Matching the sizes, and finding each wanted entry exactly once, leaves no room for extra
    // guarded entries.
    EXPECT_EQ(have.size(), want.size()) << name;
    for (const Placement& w : want) {
      int found = 0;
      for (const Placement& h : have) found += same(h, w);
      EXPECT_EQ(found, 1) << name << ": kind " << w.kind << " at " << w.x << ", " << w.y;
    }
  }
}

// The second hero's list of stage 2, areas 2 and 3, fills the pool by itself: the records the stage builder spawned
// first (ten chests in area 2, the boss in area 3) push the tail of the list out, in list order.
TEST_F(Enemies, TheLargestListLosesItsTailToTheBuildersOwnSpawns) {
  struct Case {
    int area;
    int item_taken;
    int builder_spawns;
    int missing;  // last enemy entries of the list that find no free record
  };
  // Stage 2's second-hero list has 115 enemy entries and one guarded orb; taking the stage item
  // drops the orb, so one more entry fits: area 2 goes from 10 missing to 9, and area 3 from 1 to
  // 0.
  for (const Case& c : {Case{2, 0, 10, 10}, Case{2, 1, 10, 9}, Case{3, 0, 1, 1}, Case{3, 1, 1, 0}}) {
    SCOPED_TRACE("area " + std::to_string(c.area) + " item taken " + std::to_string(c.item_taken));
    stage = 2;
    hero = 1;
    area = c.area;
    // stage_flags[2] is stage 2's taken-item flag, which decides whether the orb's guard holds.
    stage_flags[2] = static_cast<std::uint8_t>(c.item_taken);
    clear_object_pools();
    build_stage();
    std::vector<Placement> placed;
    for (const Placement& e : placement_list(2, 1, c.area)) {
      if (!e.pickup && placement_guard_holds(e)) placed.push_back(e);
    }
    // Placed entries plus the builder's spawns exceed the pool by the missing count: 115 + 10 =
    // 125 for area 2 with the item not taken.
    ASSERT_EQ(static_cast<int>(placed.size()) + c.builder_spawns, 115 + c.missing);
    EXPECT_EQ(enemy_count, 115);
    // Every record is taken, so the missing entries found no free slot to go into.
    for (const EnemyRecord& r : enemy_pool) ASSERT_NE(r.state, enemy_free) << "the pool is full";
    // The records after the builder's hold the list's entries in order; the rest of the list is not there.
    for (int k = 0; k < static_cast<int>(placed.size()); ++k) {
      const Placement& e = placed[k];
      // Entry k lands just after the builder's records; in area 2, entry 104 takes index 114 and
      // entries from 105 on are dropped.
      const int index = c.builder_spawns + k;
      if (index < 115) {
        const EnemyRecord& r = enemy_pool[index];
        // A record sits at the entry's world position without the +10 used in the floor test.
        EXPECT_EQ(std::make_tuple(r.type, r.x, r.y),
                  std::make_tuple(e.kind, e.room_x * 640 + e.x, e.room_y * 480 + e.y))
            << "entry " << k;
      } else {
        // A dropped entry must be one of the tail's coins of column 11 or kind 5 enemies of column
        // 12, which confirms that the list is filled in order.
        EXPECT_TRUE((e.kind == 37 && e.room_x == 11) || (e.kind == 5 && e.room_x == 12))
            << "the missing tail is coins of column 11 and enemies of column 12, not kind " << e.kind;
      }
    }
  }
}

TEST_F(Enemies, GuardedEntriesArePlacedOnlyWhileTheirItemIsNotTaken) {
  // Counts the stage 1 entries, either pickups or enemies, whose guard holds under the current
  // globals; it reads the globals on each call, so the expectations below follow the flags as they
  // change.
  auto placeable = [](int hero_id, int area_id, bool pickups) {
    int n = 0;
    for (const Placement& e : placement_list(1, hero_id, area_id)) n += e.pickup == pickups && placement_guard_holds(e);
    return n;
  };
  stage = 1;
  // With nothing taken, the first hero's area 1 list offers its two guarded pickups: the stage
  // item and the max-SP item.
  EXPECT_EQ(placeable(0, 1, true), 2);
  stage_flags[1] = 1;
  // Setting stage_flags[1] leaves all 64 enemy entries, since none of that list's enemies carry a
  // guard.
  EXPECT_EQ(placeable(0, 1, false), 64);
  EXPECT_EQ(placeable(0, 1, true), 1) << "the skill gem is gone, the max-SP item is still there";
  // Once sp_up[0] is set, the max-SP pickup drops out as well.
  sp_up[0] = 1;
  EXPECT_EQ(placeable(0, 1, true), 0);
  // The max-HP pickup of the area 2 list still holds until hp_up[0] is set.
  EXPECT_EQ(placeable(0, 2, true), 1);
  hp_up[0] = 1;
  EXPECT_EQ(placeable(0, 2, true), 0);
  // The second hero's list has 76 enemy entries; its guarded orb (kind 35, parameter 0) drops out
  // while stage_flags[1] is set.
  EXPECT_EQ(placeable(1, 1, false), 75) << "the second hero's skill item is gone";
  // The flag is cleared again before placing, so the orb's guard holds and all 76 entries spawn.
  stage_flags[1] = 0;
  hero = 1;
  area = 1;
  place_enemies_stage1();
  EXPECT_EQ(enemy_count, 76);
  int orbs = 0;
  // Exactly one active record should be that guarded orb.
  for (const EnemyRecord& e : enemy_pool) orbs += e.state == enemy_active && e.type == 35 && e.param == 0;
  EXPECT_EQ(orbs, 1);
}

}  // namespace

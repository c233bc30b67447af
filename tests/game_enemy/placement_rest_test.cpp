// Every standing enemy of every placement list comes to rest on a floor: in the area the list is built for, a kind
// with gravity runs its own handler until it stops falling, a kind that stands where it is placed is taken as placed,
// and either way the box it stands on must end on the top of a solid gimmick that stays where it is, at most a few
// pixels off, with nothing solid inside it above that, and out of the way of the platforms and lifts as they move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_frame.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/placement_lists.h"
#include "game/stage/gimmicks.h"
#include "game/stage/stage_build.h"
#include "game/stage/stage_object.h"
#include "tests/game_enemy/enemy_fixture.h"

namespace {

// A suite of its own: the sanitizer runs of the test script leave these sweeps over every list out by name.
class PlacementRest : public enemy_test::Enemies {};

// How far the bottom of the standing box may end from the top of its floor, either way.
constexpr int kFew = 4;
// Frames a falling kind is given to land: enough to fall a few hundred pixels, and short of kind 10's first leap.
constexpr int kFallFrames = 80;
// Frames over which a landed record must keep its height.
constexpr int kStillFrames = 10;
// The hero stands this far above the record, outside every standing kind's sight and inside its parking range, so
// that the record neither wakes nor goes home while it falls.
constexpr int kHeroAbove = 420;

// Frames over which the platforms and lifts are run to find where they pass: longer than a platform's way out and
// back.
constexpr int kMoverFrames = 1200;

struct Solid {
  int left, right, top, bottom;
};

bool moves(const StageObject& g) { return g.type == gimmick_platform || g.type == gimmick_lift; }

// The solid gimmicks of the area just built that stay where they are.
std::vector<Solid> solids() {
  std::vector<Solid> out;
  for (const StageObject& g : gimmicks) {
    if (g.in_use == 1 && g.solid != 0 && !moves(g)) {
      out.push_back({g.x + g.box_x0, g.x + g.box_x1, g.y + g.box_y0, g.y + g.box_y1});
    }
  }
  return out;
}

// The boxes the platforms and lifts of the area just built pass through, found by running the gimmicks' own frame
// (the hero far off); the area is built again after.
std::vector<Solid> mover_sweeps() {
  std::vector<Solid> out;
  std::vector<int> movers;
  for (int i = 0; i < gimmick_pool_size; ++i) {
    const StageObject& g = gimmicks[i];
    if (g.in_use == 1 && moves(g)) {
      movers.push_back(i);
      out.push_back({g.x + g.box_x0, g.x + g.box_x1, g.y + g.box_y0, g.y + g.box_y1});
    }
  }
  mx = my = 20000;
  for (int frame = 0; frame < kMoverFrames; ++frame) {
    update_gimmicks();
    for (std::size_t k = 0; k < movers.size(); ++k) {
      const StageObject& g = gimmicks[movers[k]];
      Solid& s = out[k];
      s = {std::min(s.left, g.x + g.box_x0), std::max(s.right, g.x + g.box_x1), std::min(s.top, g.y + g.box_y0),
           std::max(s.bottom, g.y + g.box_y1)};
    }
  }
  clear_object_pools();
  build_stage();
  return out;
}

// Entries at places the story fixes, with a solid tile of the level data in their box above their floor: each is held
// only to stand on the top of its floor. The second great walker of stage 6 (room (16, 3) + (700, 130)) reaches into
// room (17, 3), where the tile at (80, 120) meets its upper body.
struct Fixed {
  int stage, hero, area, kind, room_x, room_y, x, y;
};
constexpr Fixed kOverlapped[] = {{6, 1, 2, 31, 16, 3, 700, 130}};

bool overlapped(int stage_id, int hero_id, int area_id, const Placement& p) {
  for (const Fixed& f : kOverlapped) {
    if (f.stage == stage_id && f.hero == hero_id && f.area == area_id && f.kind == p.kind && f.room_x == p.room_x &&
        f.room_y == p.room_y && f.x == p.x && f.y == p.y) {
      return true;
    }
  }
  return false;
}

// Entries of the hand-placed lists kept where they were put, not on a floor (scripts/placement_gen.py, KEPT): the
// casters over the top of stage 6's tower, whose floor lies too high in the area's top row for their box to end on
// it, hover clear of the way down, and the one in column 13 over the floor the way through crosses.
constexpr Fixed kKept[] = {{6, 1, 2, 28, 17, 0, 256, 65},
                           {6, 1, 2, 28, 17, 0, 352, 65},
                           {6, 1, 2, 28, 17, 0, 448, 65},
                           {6, 1, 2, 28, 17, 0, 544, 65},
                           {6, 1, 2, 28, 13, 0, 20, 425}};

bool kept(int stage_id, int hero_id, int area_id, const Placement& p) {
  return std::ranges::any_of(kKept, [&](const Fixed& f) {
    return f.stage == stage_id && f.hero == hero_id && f.area == area_id && f.kind == p.kind && f.room_x == p.room_x &&
           f.room_y == p.room_y && f.x == p.x && f.y == p.y;
  });
}

std::string box_text(const Solid& b) {
  return "(" + std::to_string(b.left) + ".." + std::to_string(b.right) + ", " + std::to_string(b.top) + ".." +
         std::to_string(b.bottom) + ")";
}

// Empty when the standing box of `kind` at (x, y) rests on the top of a solid that stays, within kFew pixels, (unless
// `inside_too`) nothing solid lies in the box above that, and no platform or lift passes through it; else what is
// wrong.
std::string rest_fault(const std::vector<Solid>& level, const std::vector<Solid>& sweeps, int kind, int x, int y,
                       bool inside_too) {
  const EnemyFeet box = enemy_standing_box(kind);
  const int left = x + box.left, right = x + box.right, top = y + box.top, bottom = y + box.bottom;
  for (const Solid& s : sweeps) {
    if (s.left < right && left < s.right && s.top < bottom && top < s.bottom) {
      return "its box " + box_text({left, right, top, bottom}) + " is in the way of a platform or lift, which passes " +
             box_text(s);
    }
  }
  bool floor = false;
  int nearest = -1;
  for (const Solid& s : level) {
    if (!(s.left < right && left < s.right)) continue;
    if (s.top < bottom - kFew && top < s.bottom && !inside_too) {
      return "its box " + box_text({left, right, top, bottom}) + " meets the solid box " + box_text(s);
    }
    if (s.top >= bottom - kFew && s.top <= bottom + kFew) floor = true;
    if (s.top >= bottom - kFew && (nearest == -1 || s.top < nearest)) nearest = s.top;
  }
  if (floor) return {};
  return nearest == -1 ? std::string("no floor under its box")
                       : "its box ends " + std::to_string(nearest - bottom) + " px above the floor";
}

// Spawns the entry alone as enemy_pool[0] and, for a kind with gravity, runs its handler until it stops falling; empty
// when it then stands still in play, else what went wrong.
std::string settle(const Placement& p) {
  free_all_enemies();
  spawn_enemy(p.kind, p.param, p.room_x, p.room_y, p.x, p.y);
  EnemyRecord& e = enemy_pool[0];
  if (enemy_rest_row(p.kind).rest == EnemyRest::in_place) return {};
  g_x = e.x - 300;
  g_y = 240 - e.y;
  mx = e.x - g_x;
  my = e.y + g_y - kHeroAbove;
  // Judged once its height has held for kStillFrames frames, before a kind that patrols walks far.
  int still = 0, last_y = e.y;
  for (int frame = 1; frame <= kFallFrames && still < kStillFrames && e.state == enemy_active; ++frame) {
    update_enemies();
    still = e.y == last_y ? still + 1 : 0;
    last_y = e.y;
  }
  if (e.state != enemy_active) return "it left play (state " + std::to_string(e.state) + ")";
  if (still < kStillFrames) return "it is still falling at y " + std::to_string(e.y);
  return {};
}

struct List {
  int stage, hero, area;
};

// Every placement list: stages 1 to 6, both heroes (stage 6 has the second hero's only), areas 1 and 2.
std::vector<List> every_list() {
  std::vector<List> lists;
  for (int s = 1; s <= 6; ++s) {
    for (int h = 0; h <= 1; ++h) {
      if (s == 6 && h == 0) continue;
      for (int a = 1; a <= 2; ++a) lists.push_back({s, h, a});
    }
  }
  return lists;
}

// Builds the list's area.
void build(const List& list) {
  stage = list.stage;
  hero = list.hero;
  area = list.area;
  clear_object_pools();
  build_stage();
}

std::string entry_text(const List& list, const Placement& p) {
  return "stage " + std::to_string(list.stage) + " hero " + std::to_string(list.hero) + " area " +
         std::to_string(list.area) + ": kind " + std::to_string(p.kind) + " param " + std::to_string(p.param) +
         " at room (" + std::to_string(p.room_x) + ", " + std::to_string(p.room_y) + ") + (" + std::to_string(p.x) +
         ", " + std::to_string(p.y) + ")";
}

TEST_F(PlacementRest, EveryStandingEnemyOfEveryListComesToRestOnAFloor) {
  std::vector<std::string> faults;
  int standing = 0;
  for (const List& list : every_list()) {
    build(list);
    const std::vector<Solid> sweeps = mover_sweeps();
    const std::vector<Solid> level = solids();
    for (const Placement& p : placement_list(list.stage, list.hero, list.area)) {
      if (p.pickup || !enemy_stands(p.kind, p.param) || kept(list.stage, list.hero, list.area, p)) continue;
      ++standing;
      std::string fault = settle(p);
      const EnemyRecord& e = enemy_pool[0];
      if (fault.empty()) {
        fault = rest_fault(level, sweeps, p.kind, e.x, e.y, overlapped(list.stage, list.hero, list.area, p));
      }
      if (!fault.empty()) faults.push_back(entry_text(list, p) + ": " + fault);
    }
  }
  EXPECT_GT(standing, 400) << "the lists hold their standing enemies";
  std::string shown;
  for (const std::string& f : faults) shown += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << standing << " standing entries do not rest on a floor:\n"
                              << shown;
}

// A walker that strikes with a swing (kind 16) throws the hero back from its blow; where it stands near a pit, a
// falling floor or a crate, a blow during a jump past it drops him in. Every such walker of every list rests where, on
// either side of its box, firm floor (solid, staying, neither falling nor killing nor breaking) runs on at its feet'
// height for kSwingMargin pixels, the seams between tiles aside, up to a wall that stops the throw, or up to a step
// down onto firm floor (a lower floor, not a pit, a falling floor or spikes).
constexpr int kSwingMargin = 160;
constexpr int kSeam = 8;
// A solid meeting this many rows above the feet stops a hero thrown along the floor.
constexpr int kWallRows = 40;

bool firm(const StageObject& g) {
  return g.in_use == 1 && g.solid != 0 && !moves(g) && g.type != gimmick_door && g.type != gimmick_deadly_floor &&
         g.type != gimmick_falling_floor && g.type != gimmick_falling_crate && g.type != gimmick_falling_block;
}

using Spans = std::vector<std::pair<int, int>>;  // [x0, x1)

// The spans seen from the other side: x turned to -x.
Spans mirrored(const Spans& spans) {
  Spans out;
  for (const auto& [x0, x1] : spans) out.emplace_back(-x1, -x0);
  return out;
}

struct Ground {
  Spans floors;                              // firm floor at the feet' height
  Spans walls;                               // solids meeting the rows just above the feet
  std::vector<std::pair<int, Solid>> below;  // every staying solid under the feet, and whether it is firm (first)
};

// How far along +x the floors run on without a gap wider than a seam from `start`; max() where a wall or a step
// down onto firm floor ends them.
int run_end(Spans floors, const Ground& g, int start, int sign) {
  std::ranges::sort(floors);
  int reach = start;
  for (const auto& [x0, x1] : floors) {
    if (x0 > reach + kSeam) break;
    reach = std::max(reach, x1);
  }
  for (const auto& [x0, x1] : sign > 0 ? g.walls : mirrored(g.walls)) {
    if (x0 <= reach + kSeam && x1 > reach) return std::numeric_limits<int>::max();
  }
  // What a hero leaving the edge lands on: the highest solid under the column just past it.
  const int probe = sign * (reach + kSeam + 1);
  const std::pair<int, Solid>* landing = nullptr;
  for (const auto& b : g.below) {
    if (b.second.left <= probe && probe < b.second.right &&
        (landing == nullptr || b.second.top < landing->second.top)) {
      landing = &b;
    }
  }
  return landing != nullptr && landing->first != 0 ? std::numeric_limits<int>::max() : reach;
}

TEST_F(PlacementRest, EverySwingingWalkerStandsWithFirmFloorToEitherSide) {
  std::vector<std::string> faults;
  int walkers = 0;
  for (const List& list : every_list()) {
    build(list);
    for (const Placement& p : placement_list(list.stage, list.hero, list.area)) {
      if (p.pickup || p.kind != 16) continue;
      ++walkers;
      const std::string fault = settle(p);
      if (!fault.empty()) {
        faults.push_back(entry_text(list, p) + ": " + fault);
        continue;
      }
      const EnemyRecord& e = enemy_pool[0];
      const EnemyFeet box = enemy_standing_box(p.kind);
      const int feet = e.y + box.bottom;
      Ground ground;
      for (const StageObject& g : gimmicks) {
        if (g.in_use != 1 || g.solid == 0 || moves(g)) continue;
        const Solid b{g.x + g.box_x0, g.x + g.box_x1, g.y + g.box_y0, g.y + g.box_y1};
        if (firm(g) && std::abs(b.top - feet) <= kFew) ground.floors.emplace_back(b.left, b.right);
        if (b.top < feet - kFew && b.bottom > feet - kWallRows) ground.walls.emplace_back(b.left, b.right);
        if (b.top > feet + kFew) ground.below.emplace_back(firm(g) ? 1 : 0, b);
      }
      const int middle = e.x + (box.left + box.right) / 2;
      const int right = run_end(ground.floors, ground, middle, 1), need_right = e.x + box.right + kSwingMargin;
      const int left = -run_end(mirrored(ground.floors), ground, -middle, -1);
      const int need_left = e.x + box.left - kSwingMargin;
      if (left > need_left || right < need_right) {
        faults.push_back(entry_text(list, p) + ": firm floor at its feet (y " + std::to_string(feet) +
                         ") runs from x " + std::to_string(left) + " to " + std::to_string(right) +
                         ", its blows need " + std::to_string(need_left) + " to " + std::to_string(need_right));
      }
    }
  }
  EXPECT_GT(walkers, 0) << "the lists hold swinging walkers";
  std::string shown;
  for (const std::string& f : faults) shown += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << walkers << " swinging walkers:\n" << shown;
}

}  // namespace

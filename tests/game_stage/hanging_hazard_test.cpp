// Every waiting stage hazard of every area, for both heroes, hangs where it can come down on the hero: the ceiling
// spikes and slabs (kinds 39, 41) and the crushing blocks (40) as the stage builder places them. The piece's own fall,
// run from where it waits, finds the floor under it; a hero standing on that floor beneath it must be clear of it (a
// standing hero's height between the piece's contact box and the floor) and inside the piece's own sight test, so that
// it leaves its wait, shakes and comes down as the hero passes under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/hazard_kinds.h"
#include "game/enemy/hazard_pool.h"
#include "game/player/player_update.h"
#include "game/stage/gimmicks.h"
#include "game/stage/level_data.h"
#include "game/stage/stage_build.h"
#include "game/stage/stage_object.h"
#include "tests/game_stage/stage_fixture.h"

namespace hanging_hazards {

std::string at_text(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

std::string gimmick_text(int g) {
  const StageObject& o = gimmicks[g];
  return "gimmick type " + std::to_string(o.type) + " at " + at_text(o.x, o.y);
}

// The solid gimmicks the piece's floor box meets where it stands now.
std::vector<int> floors_met(const HazardRecord& h) {
  std::vector<int> out;
  if (h.type == hazard_crushing_block) {
    for (int g = hazard_kinds::crushing_block_floor(h); g >= 0; g = hazard_kinds::crushing_block_floor(h, g + 1)) {
      out.push_back(g);
    }
  } else {
    for (int g = hazard_kinds::ceiling_trap_floor(h); g >= 0; g = hazard_kinds::ceiling_trap_floor(h, g + 1)) {
      out.push_back(g);
    }
  }
  return out;
}

// Runs the piece's own fall from where it waits (a copy of its record) until it meets a floor or passes world y
// `bottom`. Returns the floors it comes to rest on (none when it falls out) and leaves the copy where it stops.
std::vector<int> fall(HazardRecord& h, int bottom) {
  while (h.y <= bottom) {
    if (h.type == hazard_crushing_block) {
      if (hazard_kinds::crushing_block_drop(h) > 0) return floors_met(h);
    } else {
      hazard_kinds::ceiling_trap_fall(h);
      if (hazard_kinds::ceiling_trap_floor(h) >= 0) return floors_met(h);
    }
  }
  return {};
}

bool sees(const HazardRecord& h, int hero_x, int hero_y) {
  return h.type == hazard_crushing_block ? hazard_kinds::crushing_block_sees(h, hero_x, hero_y)
                                         : hazard_kinds::ceiling_trap_sees(h, hero_x, hero_y);
}

// The hero standing on gimmick g at world x: its feet box on g, and its body clear of every solid gimmick.
bool stands_on(int g, int hero_x, int hero_y) {
  const StageObject& o = gimmicks[g];
  const HeroBox& feet = hero_boxes.feet;
  if (!enemy_detail::boxes_meet(o.x + o.box_x0, o.x + o.box_x1, o.y + o.box_y0, o.y + o.box_y1, hero_x + feet.x0,
                                hero_x + feet.x1, hero_y + feet.y0, hero_y + feet.y1)) {
    return false;
  }
  return !enemy_detail::any_obstacle(hero_x + hero_contact.left, hero_x + hero_contact.right, hero_y + hero_contact.top,
                                     hero_y + hero_contact.bottom);
}

// Empty when the piece, as placed, hangs where it can come down on the hero; else why it does not.
std::string hang_fault(const HazardRecord& placed, int area_bottom) {
  HazardRecord h = placed;
  const std::vector<int> floors = fall(h, area_bottom);
  if (floors.empty()) {
    return "no floor under it down to the area's bottom (world y " + std::to_string(area_bottom) + ")";
  }
  if (h.y == placed.y) {
    return "its fall box meets " + gimmick_text(floors.front()) + " where it waits: it never comes down";
  }
  // The places beneath it: the hero's contact box under the piece's, standing on a floor the piece lands on.
  const HazardBoxRow& box = hazard_box_row(placed.type);
  const int piece_left = placed.x + box.left, piece_right = placed.x + box.right;
  const int piece_bottom = placed.y + box.bottom;
  bool any_place = false, clear_place = false, seen_place = false;
  int floor_top = 0, stand_y = 0;
  for (int g : floors) {
    const StageObject& o = gimmicks[g];
    const int hero_y = o.y - o.stand_offset;
    for (int hero_x = piece_left - hero_contact.right + 1; hero_x < piece_right - hero_contact.left; ++hero_x) {
      if (!stands_on(g, hero_x, hero_y)) continue;
      const bool clear = piece_bottom <= hero_y + hero_contact.top;
      const bool seen = sees(placed, hero_x, hero_y);
      if (clear && seen) return {};
      if (!any_place) {
        floor_top = o.y + o.box_y0;
        stand_y = hero_y;
      }
      any_place = true;
      clear_place |= clear;
      seen_place |= seen;
    }
  }
  const std::string floor_name = "the floor under it (" + gimmick_text(floors.front()) + ", top at world y " +
                                 std::to_string(gimmicks[floors.front()].y + gimmicks[floors.front()].box_y0) + ")";
  if (!any_place) return "no place for the hero to stand beneath it on " + floor_name;
  std::string why;
  if (!clear_place) {
    why += "its contact box ends " + std::to_string(floor_top - piece_bottom) + " px above " + floor_name +
           ", a standing hero needs " + std::to_string(floor_top - (stand_y + hero_contact.top));
  }
  if (!seen_place) {
    if (!why.empty()) why += "; ";
    const int below = stand_y - placed.y;
    why += "a hero standing beneath it (world y " + std::to_string(stand_y) + ", " +
           std::to_string(below < 0 ? -below : below) + (below < 0 ? " px above" : " px below") +
           " its y) is outside its sight";
  }
  if (why.empty()) why = "no place beneath it is both clear of it and in its sight";
  return why;
}

struct AreaHero {
  int stage, area, hero;
};

// Test parameters print as the area they stand for.
void PrintTo(const AreaHero& a, std::ostream* out) {
  *out << "stage " << a.stage << " area " << a.area << " hero " << a.hero;
}

std::vector<AreaHero> every_area_and_hero() {
  std::vector<AreaHero> out;
  for (int i = 0; i < level_data_set_count; ++i) {
    for (int h : {0, 1}) out.push_back({level_data_sets[i].stage, level_data_sets[i].area, h});
  }
  return out;
}

class HangingHazards : public game_test::StageTest, public ::testing::WithParamInterface<AreaHero> {};
class HangingHazardCheck : public game_test::StageTest {};

TEST_P(HangingHazards, EveryWaitingPieceHangsOverAPlaceToStandInItsSight) {
  const AreaHero& a = GetParam();
  const LevelDataSet* set = find_level_data(a.stage, a.area);
  ASSERT_NE(set, nullptr);
  int placed = 0;
  for (int i = 0; i < set->entry_count; ++i) {
    const LevelEntry& e = set->entries[i];
    if (e.kind == EntryKind::hazard && hazard_kinds::waits_overhead(e.type) &&
        (e.hero == entry_both_heroes || e.hero == a.hero)) {
      ++placed;
    }
  }
  stage = a.stage;
  area = a.area;
  hero = a.hero;
  reset_player_stats();
  stage_entry();
  clear_object_pools();
  build_stage();
  std::vector<HazardRecord> pieces;
  for (const HazardRecord& h : hazard_pool) {
    if (h.state == hazard_live && hazard_kinds::waits_overhead(h.type)) pieces.push_back(h);
  }
  ASSERT_EQ(static_cast<int>(pieces.size()), placed) << "the hazard pool did not take every placement";
  const int area_bottom = set->rows * screen_h;
  for (const HazardRecord& h : pieces) {
    const std::string fault = hang_fault(h, area_bottom);
    EXPECT_EQ(fault, "") << "kind " << h.type << " at world " << at_text(h.x, h.y) << ", stage " << a.stage << " area "
                         << a.area << " hero " << a.hero << ": " << fault;
  }
}

// The check itself on one floor of five tiles and one piece over it, placed by how far above the standing hero's y it
// waits (the hero stands 95 above the tiles' top): just clear of a standing hero's contact box or a pixel into it, at
// the edge of its sight, resting on the floor, inside it, and over no floor at all.
TEST_F(HangingHazardCheck, JudgesOnePieceOverOneFloor) {
  struct Case {
    int kind, rise;     // the piece's world y is the standing hero's less `rise`
    bool over_floor;    // else 1000 px right of the floor's end
    const char* fault;  // a part of the fault expected, empty for none
  };
  const Case cases[] = {
      {hazard_ceiling_spike, 17, true, ""},  // its contact box (bottom 34) ends at the hero's (top 17)
      {hazard_ceiling_spike, 16, true, "its contact box ends 77 px above the floor under it"},
      // 55 above the floor's top, where it rests: too low, and the hero is never below it
      {hazard_ceiling_spike, -40, true, "ends 21 px above the floor under it"},
      {hazard_ceiling_spike, -40, true, "40 px above its y) is outside its sight"},
      {hazard_ceiling_spike, 479, true, ""},
      {hazard_ceiling_spike, 480, true, "outside its sight"},
      {hazard_ceiling_spike, 200, false, "no floor under it"},
      {hazard_ceiling_trap, 13, true, ""},
      {hazard_ceiling_trap, 12, true, "its contact box ends 77 px above the floor under it"},
      {hazard_crushing_block, 60, true, ""},
      {hazard_crushing_block, 59, true, "its contact box ends 77 px above the floor under it"},
      {hazard_crushing_block, 299, true, ""},
      {hazard_crushing_block, 300, true, "outside its sight"},
      {hazard_crushing_block, -6, true, "where it waits: it never comes down"},  // its fall box reaches into the floor
  };
  for (int column = 0; column < 5; ++column) spawn_gimmick(1, 0, 0, 1, 128 * column, 360, 0);
  const int stand_y = gimmicks[0].y - gimmicks[0].stand_offset;
  for (const Case& c : cases) {
    free_all_hazards();
    spawn_hazard(c.kind, 1, c.over_floor ? 300 : 1640, stand_y - c.rise, 1);
    ASSERT_EQ(hazard_pool[0].type, c.kind);
    const std::string fault = hang_fault(hazard_pool[0], 1920);
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " rise " + std::to_string(c.rise) + ": " + fault);
    if (*c.fault == '\0') {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryArea, HangingHazards, ::testing::ValuesIn(every_area_and_hero()),
                         [](const ::testing::TestParamInfo<AreaHero>& param) {
                           return "hero" + std::to_string(param.param.hero) + "_stage" +
                                  std::to_string(param.param.stage) + "_area" + std::to_string(param.param.area);
                         });

}  // namespace hanging_hazards

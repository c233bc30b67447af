// Every ladder of every area, for both heroes, climbed by the hero's own update at every grip the update allows: put
// on the lowest segment of a stack at each x where its reach meets the ladder and holding up, the hero has to come
// out at the top (standing on the top segment, or above a stack of body segments only), not stop with its head under
// a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/player/player_update.h"
#include "game/stage/ladders.h"
#include "game/stage/level_data.h"
#include "game/stage/stage_build.h"
#include "game/stage/stage_object.h"
#include "tests/game_stage/stage_fixture.h"

namespace {

// A suite of its own: the sanitizer runs of the test script leave this sweep over every area out by name.
class LadderClimb : public game_test::StageTest {};

struct Stack {
  int x = 0;
  int top = 0;     // world y of the highest segment
  int bottom = 0;  // world y of the lowest segment
  bool has_top_piece = false;
};

// The band of a segment the hero's reach box has to meet to hold the ladder (player update), as offsets from the
// segment's x, and the hero's x offsets from the segment that meet it: the grips a player can climb with.
constexpr int kBandLeft = 30, kBandRight = 60;
constexpr int kFirstGrip = kBandLeft - hero_boxes.reach.x1 + 1;
constexpr int kLastGrip = kBandRight - hero_boxes.reach.x0 - 1;
static_assert(kFirstGrip == -9 && kLastGrip == 36, "a change of the reach box changes the grips");

// The stacks of the ladder pool as the area was built: the segments of one world x.
std::vector<Stack> ladder_stacks() {
  std::map<int, Stack> by_x;
  for (const LadderRecord& s : ladders) {
    if (s.part == 0) continue;
    auto [it, fresh] = by_x.try_emplace(s.x, Stack{s.x, s.y, s.y, false});
    Stack& stack = it->second;
    stack.top = std::min(stack.top, s.y);
    stack.bottom = std::max(stack.bottom, s.y);
    stack.has_top_piece |= s.part == ladder_part_top;
  }
  std::vector<Stack> out;
  for (const auto& [x, stack] : by_x) out.push_back(stack);
  return out;
}

int hero_world_y() { return my - g_y; }

// The solid gimmicks across the head's column (head box 20..40) whose underside is at most 30 below world y: what a
// climb that stopped at y bumped into.
std::string blocks_over(int world_x, int y) {
  std::string out;
  for (int i = 0; i < gimmick_count; ++i) {
    const StageObject& g = gimmicks[i];
    if (g.in_use != 1 || g.solid == 0) continue;
    const int bottom = g.y + g.box_y1;
    if (g.x + g.box_x0 < world_x + 40 && world_x + 20 < g.x + g.box_x1 && bottom >= y && bottom <= y + 30) {
      out += " type " + std::to_string(g.type) + " at (" + std::to_string(g.x) + ", " + std::to_string(g.y) + ")";
    }
  }
  return out.empty() ? " nothing" : out;
}

// The hero put on the stack's lowest segment at x offset `grip` from it, climbing; holds up until it is out at the
// top or has stopped rising. Returns the highest world y the hero reached.
int climb(const Stack& stack, int grip, int out_at) {
  const int world_x = stack.x + grip;
  const int start_y = stack.bottom + 82 - 97;  // feet at the lowest segment's foot
  g_x = world_x - 200;
  mx = 200;
  g_y = 300 - start_y;
  my = 300;
  PlayerState = player_free;
  jumping = falling = rising = dashing = crouching = 0;
  ladder = ladder_move = 0;
  on_ladder = 1;
  fall_speed = 1;
  int highest = hero_world_y();
  int still = 0;
  const int limit = (stack.bottom - stack.top) / 2 + 200;
  for (int frame = 0; frame < limit && still < 60 && highest > out_at; ++frame) {
    update_player(pad_up);
    const int y = hero_world_y();
    still = y < highest ? 0 : still + 1;
    highest = std::min(highest, y);
  }
  return highest;
}

TEST_F(LadderClimb, EveryLadderLeadsOutAtItsTop) {
  ASSERT_GT(level_data_set_count, 0);
  int climbed = 0;
  for (int i = 0; i < level_data_set_count; ++i) {
    const LevelDataSet& set = level_data_sets[i];
    for (int hero_id : {0, 1}) {
      stage = set.stage;
      area = set.area;
      hero = hero_id;
      reset_player_stats();
      stage_entry();
      clear_object_pools();
      build_stage();
      game_mode = mode_stage_play;
      for (const Stack& stack : ladder_stacks()) {
        // On top of a top segment the hero stands 95 above it; off a body segment it climbs until its reach leaves
        // the segment, 96 above it. A block over the ladder stops the head well below either.
        const int out_at = stack.top - 90;
        std::string stuck;
        for (int grip = kFirstGrip; grip <= kLastGrip; ++grip) {
          const int highest = climb(stack, grip, out_at);
          if (highest > out_at) {
            stuck += "\n  grip " + std::to_string(grip) + ": stops at world y " + std::to_string(highest) +
                     "; over its head:" + blocks_over(stack.x + grip, highest);
          }
          ++climbed;
        }
        EXPECT_TRUE(stuck.empty()) << set.source << " hero " << hero_id << ": the ladder at world x " << stack.x
                                   << " (segments " << stack.top << ".." << stack.bottom
                                   << (stack.has_top_piece ? ", top piece" : ", body only") << ")" << stuck;
      }
    }
  }
  EXPECT_GT(climbed, 100 * (kLastGrip - kFirstGrip + 1));
}

}  // namespace

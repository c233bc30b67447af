/*
 * Runs each pooled enemy record's per-kind handler once a frame and holds helpers the handlers
 * share: trig tables, an aimed velocity step and a threshold cell picker. For each record,
 * update_enemies applies the hit-flash tint, then calls the handler chosen by the record's type.
 * It restores full brightness afterwards, so a tint reaches only that record.
 */
#include "game/enemy/enemy_frame.h"

#include <cmath>

#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/enemy/enemy_common.h"
#include "game/enemy/enemy_contact.h"
#include "game/enemy/enemy_kinds.h"
#include "game/enemy/enemy_pool.h"

namespace enemy_detail {

CellDrawWatch cell_draw_watch;

// sin and cos scaled by 1000, full_turn steps per turn, filled at start-up by trig_tables'
// constructor.
short sin_table[full_turn];
short cos_table[full_turn];

namespace {

struct TrigTables {
  TrigTables() {
    for (int d = 0; d < full_turn; ++d) {
      constexpr double pi = 3.14159265358979323846, scale = 1000.0;
      // Step d maps to the angle d * 2π / full_turn; a quarter turn gives sin 1000, cos 0.
      const double r = d * pi / (full_turn / 2.0);
      sin_table[d] = static_cast<short>(std::lround(scale * std::sin(r)));
      cos_table[d] = static_cast<short>(std::lround(scale * std::cos(r)));
    }
  }
} trig_tables;

}  // namespace

Step aimed_step(int dx, int dy, int divisor) {
  // The distance is truncated: dx 300, dy 400 gives 500; with divisor 5, n is 100 and the step
  // ((300 + 30) / 100, (400 + 30) / 100) = (3, 4).
  const int d = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  const int n = d / divisor;
  // A distance under the divisor gives no movement and avoids dividing by zero.
  if (n == 0) return {0, 0};
  constexpr int bias = 30;  // toward the middle of the hero's cell
  return {(dx + bias) / n, (dy + bias) / n};
}

}  // namespace enemy_detail

namespace enemy_kinds {

// For example, t 15 with upper {9, 19}, cells {0, 120} and after 240 returns 120. cells must hold
// at least as many entries as upper.
int cell_by(int t, std::initializer_list<int> upper, std::initializer_list<int> cells, int after) {
  auto c = cells.begin();
  for (int u : upper) {
    if (t <= u) return *c;
    ++c;
  }
  return after;
}

}  // namespace enemy_kinds

namespace {

using namespace enemy_kinds;

// Handlers by kind (the kind's index); the collectibles share one.
constexpr Handler handlers[enemy_kind_count] = {
    nullptr,         hopper,          flyer,           jumper,          heavy_walker,
    small_floater,   large_floater,   leaper,          thrower,         caster,
    vertical_hopper, small_flier,     burst_caster,    armoured_walker, hanging_shooter,
    arm_shooter,     swinging_walker, inertia_flyer,   scripted_walker, slammer,
    runner,          crawler,         ambusher,        glow_runner,     splitting_caster,
    charging_walker, hovering_caster, brawler,         card_caster,     leaping_ambusher,
    diving_flyer,    great_walker,    escorted_walker, giant,           collectible,
    collectible,     chest,           collectible,     collectible,     collectible,
};

// Kind 0 and out-of-range kinds give null, so update_enemies skips them.
Handler handler_of(int kind) { return kind >= 0 && kind < enemy_kind_count ? handlers[kind] : nullptr; }

}  // namespace

void update_enemies() {
  if (enemy_count <= 0) return;
  // enemy_count is read again after every record: a record spawned by a handler is run in the same frame.
  for (int i = 0; i < enemy_loop_end(); ++i) {
    apply_hit_flash(i);
    EnemyRecord& e = enemy_pool[i];
    if (const Handler handler = handler_of(e.type)) handler(i, e);
    SetBrightnessRGB(bright_full, bright_full, bright_full);
  }
}

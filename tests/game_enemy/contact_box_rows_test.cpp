// The contact boxes of every enemy kind and every hazard kind, edge by edge: the player's box (x + 19 .. x + 40,
// y + 17 .. y + 85 of mx, my) overlapping an edge by a pixel is touched, one just meeting it is not; a touch costs the
// kind's damage, or collects a pickup.
#include <gtest/gtest.h>

#include "game/common/player_globals.h"
#include "game/enemy/enemy_contact.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "tests/game_enemy/enemy_fixture.h"
#include "tests/game_enemy/scene_rows.h"

namespace scene {
namespace {

using enemy_test::Enemies;

struct BoxRow {
  int kind;
  int left, top, right, bottom, damage;
};

// The enemy kinds' boxes and contact damage.
constexpr BoxRow kEnemyBoxes[] = {
    {1, 28, 25, 60, 52, 10},     {2, 11, 12, 33, 32, 20},    {3, 32, 27, 68, 59, 20},    {4, 47, 16, 91, 171, 20},
    {5, 23, 21, 48, 48, 15},     {6, 48, 40, 100, 100, 20},  {7, 21, 13, 52, 41, 20},    {8, 14, 13, 44, 75, 15},
    {9, 15, 18, 82, 126, 20},    {10, 30, 35, 55, 65, 20},   {11, 13, 13, 49, 31, 10},   {12, 38, 26, 91, 94, 20},
    {13, 33, 26, 88, 127, 20},   {14, 55, 41, 80, 133, 20},  {15, 44, 33, 76, 134, 15},  {16, 40, 30, 80, 140, 25},
    {17, 13, 7, 35, 45, 25},     {18, 79, 72, 122, 175, 30}, {19, 50, 40, 120, 145, 35}, {20, 27, 18, 54, 143, 20},
    {21, 20, 18, 102, 40, 10},   {22, 22, 13, 39, 66, 15},   {23, 43, 39, 66, 84, 20},   {24, 33, 19, 70, 65, 30},
    {25, 15, 25, 46, 46, 20},    {26, 29, 14, 52, 104, 20},  {27, 44, 35, 98, 143, 25},  {28, 47, 43, 102, 189, 30},
    {29, 18, 24, 41, 42, 20},    {30, 13, 13, 49, 31, 10},   {31, 52, 95, 148, 272, 40}, {32, 12, 14, 35, 50, 25},
    {33, 142, 93, 209, 233, 50}, {34, 3, 2, 16, 61, 0},      {35, 1, 1, 19, 19, 0},      {36, 5, 6, 44, 56, 0},
    {37, 6, 1, 17, 26, 0},       {38, 1, 1, 19, 16, 0},      {39, 5, 10, 41, 30, 0},
};

// The hazard kinds' boxes and contact damage (kinds whose box is empty never touch).
constexpr BoxRow kHazardBoxes[] = {
    {1, 4, 4, 12, 12, 15},        {3, 47, 24, 80, 71, 20},   {5, 23, 29, 66, 66, 15},    {6, 16, 7, 125, 115, 30},
    {7, 36, 16, 83, 48, 20},      {8, 73, 54, 180, 240, 35}, {9, 6, 5, 33, 35, 20},      {10, 0, 0, 20, 20, 15},
    {11, 55, 48, 142, 139, 20},   {12, 7, 10, 26, 28, 15},   {13, -22, -22, 23, 23, 20}, {14, 11, 14, 47, 47, 15},
    {15, 5, 5, 23, 23, 15},       {16, 10, 2, 55, 16, 30},   {17, 3, 4, 42, 11, 15},     {18, 8, 6, 33, 17, 15},
    {19, 50, 100, 95, 170, 25},   {20, 10, 10, 30, 27, 25},  {21, 26, 32, 107, 174, 40}, {22, 26, 32, 107, 174, 35},
    {23, 26, 32, 66, 130, 30},    {25, 20, 20, 78, 78, 10},  {26, 5, 5, 30, 30, 15},     {27, 6, 8, 56, 28, 30},
    {28, 5, 6, 109, 12, 25},      {30, 0, 0, 80, 60, 25},    {31, 0, 0, 80, 35, 25},     {32, 0, 0, 120, 150, 60},
    {34, 11, 12, 33, 32, 10},     {36, 20, 30, 60, 150, 35}, {37, 3, 2, 23, 9, 20},      {38, -1300, 60, 50, 110, 60},
    {39, 6, 4, 18, 34, 20},       {40, 13, 14, 145, 77, 35}, {41, 9, 9, 160, 30, 30},    {42, 43, 39, 66, 84, 20},
    {43, 0, -200, 186, 480, 100}, {44, 0, 0, 120, 140, 80},
};

// The player's offsets (mx - sx, my - sy) that touch each edge of a box by a pixel, and those that just meet it.
struct Touch {
  int dx, dy;
  bool touches;
  const char* edge;
};
std::vector<Touch> Touches(const BoxRow& b) {
  const int mid_x = (b.left + b.right) / 2 - 29, mid_y = (b.top + b.bottom) / 2 - 51;
  return {
      {b.left + 1 - 40, mid_y, true, "left"},     {b.left - 40, mid_y, false, "left"},
      {b.right - 1 - 19, mid_y, true, "right"},   {b.right - 19, mid_y, false, "right"},
      {mid_x, b.top + 1 - 85, true, "top"},       {mid_x, b.top - 85, false, "top"},
      {mid_x, b.bottom - 1 - 17, true, "bottom"}, {mid_x, b.bottom - 17, false, "bottom"},
  };
}

TEST_F(Enemies, EveryEnemyKindIsTouchedWithinItsBoxAndCostsItsDamage) {
  for (const BoxRow& b : kEnemyBoxes) {
    for (const Touch& t : Touches(b)) {
      SCOPED_TRACE(testing::Message() << "kind " << b.kind << ", " << t.edge << " edge");
      EnemyRecord& e = SpawnEnemy(b.kind, 1);
      scene::PlayerAt(e, t.dx, t.dy);
      check_enemy_contact(subject);
      const bool pickup = b.kind >= 34 && b.kind != 36;
      const bool touched = pickup ? e.state == enemy_collected : hurt != 0;
      EXPECT_EQ(touched, t.touches);
      if (!pickup) {
        EXPECT_EQ(hp, t.touches ? 100 - b.damage : 100);
      }
    }
  }
}

TEST_F(Enemies, EveryHazardKindIsTouchedWithinItsBoxAndCostsItsDamage) {
  for (const BoxRow& b : kHazardBoxes) {
    for (const Touch& t : Touches(b)) {
      SCOPED_TRACE(testing::Message() << "hazard " << b.kind << ", " << t.edge << " edge");
      HazardRecord& h = scene::SpawnHazard(b.kind, 0, 1);
      scene::PlayerAt(h, t.dx, t.dy);
      check_hazard_contact(0);
      EXPECT_EQ(hurt != 0, t.touches);
      EXPECT_EQ(hp, t.touches ? 100 - b.damage : 100);
    }
  }
}

}  // namespace
}  // namespace scene

// Every tile of the level data reads as its box: a tile one stands on shows a floor cell, a wall block a wall cell, a
// tile that is not solid the background cell, pillars and crates their own cells. A data set's design asks for a few
// uses of a cell of another look (its cell sets); each stands once, at the place the table names, where a player
// sees it least. And no picture of a tile that is not solid is drawn over a solid tile, which would hide it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/stage/level_data.h"

namespace {

enum class Look { floor, wall, background, pillar, crate, own };

const char* Name(Look look) {
  switch (look) {
    case Look::floor: return "a floor";
    case Look::wall: return "a wall";
    case Look::background: return "the background";
    case Look::pillar: return "a pillar";
    case Look::crate: return "a crate";
    case Look::own: break;
  }
  return "its own picture";
}

// What each gimmick type's box is. Doors draw from their own sheet, the tile wall always shows the background cell
// and the invisible strip is not drawn.
Look BoxOf(int type) {
  switch (type) {
    case 1:
    case 6:
    case 10:
    case 11:
    case 13:
    case 14:
    case 15:
    case 16: return Look::floor;
    case 3:
    case 12: return Look::wall;
    case 0:
    case 2: return Look::background;
    case 7: return Look::pillar;
    case 8: return Look::crate;
    default: return Look::own;
  }
}

// What each cell of the stage tile sheets shows (rows of the cell table).
Look LookOf(int cell) {
  switch (cell) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 5:
    case 7:   // the plank
    case 11:  // the half floor
    case 12:  // the narrow floor
    case 14:  // the half tile
      return Look::floor;
    case 6:
    case 9:
    case 10:
    case 13:  // the narrow wall
      return Look::wall;
    case 2: return Look::background;
    case 15:
    case 16: return Look::pillar;
    case 17: return Look::crate;
    default: return Look::own;
  }
}

bool Solid(int type) { return BoxOf(type) != Look::background && BoxOf(type) != Look::own; }

// The uses of a cell of another look the design asks for, one per data set, type and cell, each where a player sees it
// least: under another picture, below the lowest row the camera shows, or where no route of either hero comes near,
// walled in as far as the area allows and never on an area's first screen. ("Far from the routes" gives the nearest
// approach of the hero's body to the tile's picture on the committed routes.)
struct OtherLook {
  int stage, area, type, cell, room_x, room_y, x, y;
  const char* why;
};
constexpr OtherLook kOtherLooks[] = {
    {1, 1, 0, 0, 8, 2, 256, 240, "under the tile wall of its screen and the floor drawn over it"},
    {1, 1, 2, 0, 5, 1, 128, 360, "ground fill under the floors of column 5, the routes 435 px away"},
    {1, 1, 2, 1, 5, 1, 384, 360, "ground fill under the floors of column 5, the routes 435 px away"},
    {1, 1, 2, 6, 5, 1, 512, 360, "ground fill under the floors of column 5, the routes 435 px away"},
    {1, 2, 6, 10, 6, 2, 256, 0, "under the wall drawn over it, in the walls beneath the floor of column 6"},
    {1, 2, 3, 2, 9, 0, 128, 360, "high over the walks of column 9, the routes 734 px away"},
    {1, 2, 2, 1, 9, 0, 512, 0, "at the top of column 9, the routes 1094 px away"},
    {1, 2, 2, 6, 10, 0, 256, 0, "at the top of column 10, the routes 1094 px away"},
    {1, 2, 2, 0, 11, 1, 128, 0, "over the walks of column 11, the routes 614 px away"},
    {2, 1, 2, 0, 12, 2, 0, 0, "under the tile wall of its screen"},
    {2, 1, 2, 1, 12, 2, 128, 0, "under the tile wall of its screen"},
    {2, 1, 2, 6, 12, 0, 384, 273, "over the walks of column 12, the routes 325 px away"},
    {2, 2, 2, 0, 4, 2, 256, 0, "under the floor drawn over it"},
    {2, 2, 3, 2, 0, 3, 128, 240, "walled in on four sides below the start, the routes 306 px away"},
    {2, 2, 1, 6, 0, 3, 128, 360, "walled in on three sides at the bottom of column 0, the routes 378 px away"},
    {2, 2, 1, 10, 0, 3, 256, 360, "walled in on three sides at the bottom of column 0, the routes 322 px away"},
    {2, 2, 2, 6, 6, 0, 512, 0, "at the top of column 6, the routes 1271 px away"},
    {2, 2, 2, 1, 6, 1, 0, 240, "beside the walls of column 6, the routes 568 px away"},
    {2, 2, 2, 9, 7, 0, 0, 120, "at the top of column 7, the routes 1151 px away"},
    {3, 1, 1, 6, 6, 2, 128, 360, "at the bottom of column 6, the routes 298 px away"},
    {3, 1, 2, 0, 9, 1, 0, 120, "over the walks of column 9, the routes 374 px away"},
    {3, 2, 3, 2, 12, 0, 128, 240, "walled in on three sides at the top of column 12, the routes 1092 px away"},
    {3, 2, 2, 0, 12, 0, 0, 360, "at the top of column 12, the routes 972 px away"},
    {3, 2, 2, 6, 12, 0, 512, 360, "at the top of column 12, the routes 972 px away"},
    {3, 2, 1, 6, 13, 1, 128, 240, "over the walks of column 13, the routes 676 px away"},
    {3, 2, 1, 2, 13, 1, 256, 240, "over the walks of column 13, the routes 742 px away"},
    {4, 1, 2, 0, 11, 2, 512, 0, "under the floor drawn over it"},
    {4, 1, 2, 5, 2, 0, 512, 240, "at the top of column 2, the routes 854 px away"},
    {4, 1, 2, 9, 4, 0, 0, 240, "at the top of column 4, the routes 854 px away"},
    {4, 1, 1, 10, 13, 3, 256, 300, "walled in on three sides at the bottom of column 13, the routes 453 px away"},
    {4, 2, 2, 0, 0, 2, 0, 0, "below the lowest row the camera shows"},
    {4, 2, 3, 0, 4, 1, 384, 360, "walled in on three sides under the floors of column 4, the routes 254 px away"},
    {5, 1, 2, 0, 1, 1, 0, 240, "beside the walls of column 1, the routes 374 px away"},
    {5, 1, 2, 1, 1, 1, 512, 240, "beside the walls of column 1, the routes 374 px away"},
    {5, 2, 0, 1, 4, 3, 384, 360, "under the wall drawn over it"},
    {5, 2, 2, 0, 2, 2, 512, 0, "beside the walls of column 2, the routes 209 px away"},
    {5, 2, 2, 1, 0, 0, 0, 120, "two rows over the start, the routes 783 px away"},
    {5, 2, 2, 6, 14, 2, 0, 120, "over the last walk, the routes 591 px away"},
    {5, 2, 2, 9, 14, 2, 128, 120, "over the last walk, the routes 591 px away"},
    {5, 2, 3, 2, 1, 3, 128, 360, "walled in on three sides at the bottom of column 1, the routes 518 px away"},
    {5, 2, 1, 9, 13, 2, 256, 0, "walled in on three sides in column 13, the routes 457 px away"},
    {6, 1, 2, 0, 16, 1, 0, 0, "at the top of column 16, the routes 569 px away"},
    {6, 2, 2, 0, 0, 0, 128, 240, "two rows over the start, the routes 854 px away"},
    {7, 1, 2, 6, 4, 1, 384, 408, "under the wall drawn over it, in the ground under the arena's far end"},
    {7, 1, 2, 9, 4, 1, 256, 408, "under the wall drawn over it, in the ground under the arena's far end"},
    {7, 1, 3, 2, 4, 1, 512, 408, "the ground under the arena's far end, where the background cell reads as its fill"},
};

std::string Place(const LevelDataSet& set, const LevelEntry& e) {
  std::ostringstream s;
  s << set.source << ": type " << e.type << " cell " << e.sub << " at room (" << e.room_x << ", " << e.room_y
    << ") offset (" << e.x << ", " << e.y << ")";
  return s.str();
}

TEST(LevelCells, EveryTileShowsACellThatReadsAsItsBox) {
  std::set<std::tuple<int, int, int, int>> kinds;  // stage, area, type, cell
  for (const OtherLook& o : kOtherLooks) {
    EXPECT_TRUE(kinds.insert({o.stage, o.area, o.type, o.cell}).second)
        << "the table names two places for " << o.stage << "/" << o.area << " type " << o.type << " cell " << o.cell;
    EXPECT_NE(BoxOf(o.type), LookOf(o.cell)) << "the table names a cell that reads as its box: " << o.why;
  }
  std::vector<int> found(std::size(kOtherLooks), 0);
  for (int s = 0; s < level_data_set_count; ++s) {
    const LevelDataSet& set = level_data_sets[s];
    for (int i = 0; i < set.entry_count; ++i) {
      const LevelEntry& e = set.entries[i];
      if (e.kind != EntryKind::gimmick) continue;
      const Look box = BoxOf(e.type), look = LookOf(e.sub);
      if (box == Look::own || look == box) continue;
      bool listed = false;
      for (std::size_t k = 0; k < std::size(kOtherLooks) && !listed; ++k) {
        const OtherLook& o = kOtherLooks[k];
        if (o.stage == set.stage && o.area == set.area && o.type == e.type && o.cell == e.sub && o.room_x == e.room_x &&
            o.room_y == e.room_y && o.x == e.x && o.y == e.y) {
          listed = true;
          ++found[k];
        }
      }
      EXPECT_TRUE(listed) << Place(set, e) << " shows " << Name(look) << ", its box is " << Name(box);
    }
  }
  for (std::size_t k = 0; k < std::size(kOtherLooks); ++k) {
    const OtherLook& o = kOtherLooks[k];
    EXPECT_EQ(found[k], 1) << "stage " << o.stage << " area " << o.area << ": type " << o.type << " cell " << o.cell
                           << " at room (" << o.room_x << ", " << o.room_y << ") offset (" << o.x << ", " << o.y
                           << ") (" << o.why << ")";
  }
}

// The entries of a data set draw in their order: a background picture drawn later at the place of a solid tile, or a
// tile wall later in its screen, would cover the tile.
TEST(LevelCells, NoBackgroundPictureCoversASolidTile) {
  for (int s = 0; s < level_data_set_count; ++s) {
    const LevelDataSet& set = level_data_sets[s];
    for (int i = 0; i < set.entry_count; ++i) {
      const LevelEntry& e = set.entries[i];
      if (e.kind != EntryKind::gimmick || !Solid(e.type)) continue;
      for (int k = i + 1; k < set.entry_count; ++k) {
        const LevelEntry& o = set.entries[k];
        if (o.kind != EntryKind::gimmick || o.room_x != e.room_x || o.room_y != e.room_y) continue;
        const bool covers = o.type == 50 || (BoxOf(o.type) == Look::background && o.x == e.x && o.y == e.y);
        EXPECT_FALSE(covers) << Place(set, e) << " is drawn over by " << Place(set, o);
      }
    }
  }
}

}  // namespace

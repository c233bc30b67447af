// The validator over all level data present: each data set's size, shape, exit line, counts, kinds, cells and
// layers as the level design fixes them, and the rules that make an area playable as far as they can be checked
// without the hero (floor under the start, a flat exit run-out free of walls, every door with its switch, ladder
// stacks, nothing the hero walks on below the camera's lowest row).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "game/stage/ladders.h"
#include "game/stage/level_data.h"
#include "game/stage/stage_build.h"
#include "game/stage/stage_object.h"
#include "tests/support/split_text.h"

namespace {

// The design of the level data, as the level design's tables give it, copied word for word: one row per data set
// (size, screens holding entries, exit line, and the count of each family with its layers or kinds), the screens
// of each area (columns: rows), and the kinds each data set uses (gimmick types with their counts and cells or door
// identifiers, scenery types with their counts). The test reads its expectations from this text only, so the data
// cannot drift from the design without this text being changed against it.
// clang-format off
const char* const kAreaRows[] = {
    "| 1/1 | 16 x 3 | 32 | 9700 | 273 | 57 (layer 1: 38, layer 2: 19) | 0 | 15 (layer 2) | 13 (2 + 11) | 0 | 0 |",
    "| 1/2 | 17 x 3 | 34 | 10340 | 240 | 49 (layer 1: 37, layer 2: 12) | 0 | 29 (layer 2) | 4 (1 + 3) | 0 | 0 |",
    "| 1/3 | 2 x 1 (row 1) | 2 | none | 20 | 0 | 0 | 0 | 0 | 0 | 0 |",
    "| 2/1 | 17 x 3 | 27 | 10340 | 255 | 16 (layer 1: 8, layer 2: 8) | 0 | 8 (layer 2) | 28 (5 + 23) | 0 | 0 |",
    "| 2/2, hero 0 | 14 x 4 | 44 | 8420 | 547 | 34 (layer 1: 16, layer 2: 18) | 0 | 8 (layer 2) | 42 (5 + 37) | 15 (kind 39: 10, kind 40: 3, kind 41: 2) | 10 (kind 36) |",
    "| 2/2, hero 1 | 14 x 4 | 45 | 8420 | 547 | as hero 0 | 0 | 8 (layer 2) | 42 (5 + 37) | 12 (kind 39: 2, kind 40: 4, kind 41: 6) | 10 (kind 36) |",
    "| 2/3 | 2 x 1 (row 1) | 2 | none | 20 | 0 | 0 | 0 | 0 | 0 | 1 (kind 27) |",
    "| 3/1 | 15 x 3 | 26 | 8420 | 164 | 30 (layer 1: 6, layer 2: 24) | 17 (layer 1: 3, layer 2: 14) | 0 | 19 (6 + 13) | 0 | 1 (kind 37) |",
    "| 3/2 | 18 x 4 | 49 | 10980 | 475 | 27 (layer 1: 6, layer 2: 21) | 22 (layer 1) | 13 (layer 2) | 41 (7 + 34) | 0 | 1 (kind 36) |",
    "| 4/1 | 17 x 4 | 57 | 10340 | 496 | 32 (layer 1: 17, layer 2: 15) | 0 | 50 (layer 2) | 29 (4 + 25) | 0 | 0 |",
    "| 4/2 | 18 x 3 | 38 | 10980 | 177 | 8 (layer 1) | 0 | 24 (layer 1: 12, layer 2: 8, layer 3: 4) | 28 (5 + 23) | 0 | 0 |",
    "| 5/1 | 16 x 3 | 30 | 9700 | 249 | 8 (layer 1: 4, layer 2: 4) | 0 | 3 (layer 2) | 24 (5 + 19) | 5 (kind 39) | 0 |",
    "| 5/2 | 15 x 4 | 46 | 9060 | 464 | 24 (layer 1: 18, layer 2: 6) | 0 | 22 (layer 2) | 61 (8 + 53) | 16 (kind 39) | 1 (kind 36) |",
    "| 6/1 | 18 x 3 | 34 | 11030 | 320 | 32 (layer 1: 20, layer 2: 12) | 0 | 15 (layer 2) | 18 (2 + 16) | 6 (kind 40: 1, kind 41: 5) | 0 |",
    "| 6/2 | 18 x 4 | 52 | 12950 (beyond the last column) | 516 | 40 (layer 1: 35, layer 2: 5) | 0 | 34 (layer 2) | 28 (3 + 25) | 9 (kind 39: 4, kind 40: 2, kind 41: 3) | 0 |",
    "| 7/1 and 8/1, hero 0 | 5 x 2 | 10 | 3360 | 81 | 3 (layer 1: 1, layer 3: 2) | 0 | 0 | 0 | 0 | 0 |",
    "| 7/1 and 8/1, hero 1 | 5 x 2 | 10 | 3360 | 81 | 3 (layer 1: 1, layer 3: 2) | 0 | 0 | 0 | 1 (kind 46) | 0 |",
    "| 9/3 | 1 x 1 (row 1) | 1 | none | 5 | 0 | 0 | 0 | 0 | 0 | 0 |",
};
const char* const kShapes[] = {
    "1/1: 0-1: 0; 2-4: 0, 1; 5-7: 0, 1, 2; 8-10: 1, 2; 11-12: 0, 1, 2; 13-15: 1.",
    "1/2: 0-5: 1; 6-7: 1, 2; 8-14: 0, 1, 2; 15: 1, 2; 16: 2.",
    "2/1: 0-4: 0, 1; 5: 1; 6: 1, 2; 7-10: 2; 11: 1, 2; 12: 0, 1, 2; 13: 0, 1; 14-16: 1.",
    "2/2: 0-1: 2, 3; 2-8: 0, 1, 2, 3; 9-11: 1, 2, 3; 12: 0, 1; 13: 1 (for the second hero one hazard also stands in column 11, row 0).",
    "3/1: 0-3: 1; 4: 0, 1; 5-6: 1, 2; 7: 0, 1, 2; 8-9: 1, 2; 10: 2; 11: 0, 1, 2; 12-13: 1, 2; 14: 2.",
    "3/2: 0-2: 1, 2; 3: 1, 2, 3; 4: 2, 3; 5: 1, 2, 3; 6: 0, 1, 2, 3; 7-8: 1, 2, 3; 9-10: 2, 3; 11: 1, 2, 3; 12: 0, 1, 2, 3; 13-16: 1, 2, 3; 17: 2, 3.",
    "4/1: 0: 1, 2; 1: 1, 2, 3; 2-13: 0, 1, 2, 3; 14: 1, 2; 15-16: 2.",
    "4/2: 0-2: 1, 2; 3: 0, 2; 4-6: 1, 2; 7: 2; 8-10: 1, 2; 11: 0, 1, 2; 12: 1, 2; 13-15: 0, 1, 2; 16: 1, 2; 17: 2.",
    "5/1: 0: 0, 1, 2; 1: 1, 2; 2: 0, 1, 2; 3: 1, 2; 4: 0, 1, 2; 5: 2; 6-7: 0, 1, 2; 8: 1, 2; 9-10: 2; 11: 1, 2; 12-15: 2.",
    "5/2: 0-2: 0, 1, 2, 3; 3: 1, 2, 3; 4: 2, 3; 5: 0, 2, 3; 6-8: 0, 1, 2; 9: 1, 2; 10-14: 0, 1, 2.",
    "6/1: 0: 1; 1-2: 0, 1; 3-4: 1; 5-8: 0, 1; 9-11: 1; 12-13: 0, 1; 14-17: 0, 1, 2.",
    "6/2: 0-4: 0, 1, 2; 5: 1, 2; 6-10: 0, 1, 2; 11-14: 0, 1; 15-17: 0, 1, 2, 3.",
    "1/3 and 2/3: columns 0 and 1 of row 1. 7/1 and 8/1: columns 0-4, rows 0 and 1. 9/3: column 0 of row 1.",
};
const char* const kKindRows[] = {
    "| 1/1 | 0: 2 (cells 0, 2); 1: 92 (cells 0, 1, 3, 4, 7); 2: 111 (cells 0, 1, 2, 6); 3: 63 (cells 6, 9, 10); 6: 2 (cell 7); 10: 2 (cell 11); 50: 1 | A: 1 (9), 2 (7), 3 (2), 10, 11 (2), 13, 14 (5), 30 (8), 31 (2), 35 (2), 36, 46 (2), 47 (3), 68 (6), 70 (6). C: 1, 2, 10 (2), 11 (9), 12 (2) |",
    "| 1/2 | 1: 76 (cells 0, 1, 3); 2: 120 (cells 0, 1, 2, 6); 3: 35 (cells 2, 6, 9, 10); 6: 6 (cells 7, 10); 7: 3 (cell 15) | A: 2 (5), 3 (6), 5 (3), 6 (6), 30 (2), 31 (3), 35, 36, 40 (4), 41 (4), 42, 43 (2), 46, 47, 68 (4), 70 (4), 108. C: 4 (3), 5 (5), 6 (3), 7 (9), 14 (3), 15 (6) |",
    "| 1/3 and 2/3 | 1: 10 (cells 0, 1); 2: 10 (cell 2) | none |",
    "| 2/1 | 1: 91 (cells 0, 1, 3, 4, 5); 2: 104 (cells 0, 1, 2, 6); 3: 37 (cell 6); 6: 1 (cell 7); 7: 12 (cell 16); 8: 9 (cell 17); 50: 1 | A: 0 (4), 1 (2), 17 (3), 18, 24 (4), 50, 51. C: 0 (8) |",
    "| 2/2 | 1: 118 (cells 0, 1, 3, 6, 7, 10); 2: 253 (cells 0, 1, 2, 6, 9); 3: 151 (cells 2, 6, 9, 10); 6: 1 (cell 7); 7: 1 (cell 15); 8: 11 (cell 17); 10: 2 (cell 11); 40: 10 (door identifiers 101 to 110) | A: 1, 2 (7), 17 (15), 18 (3), 22 (3), 23, 60, 63, 65, 108. C: 1 (8) |",
    "| 3/1 | 1: 60 (cells 0, 1, 3, 4, 5, 6, 7); 2: 42 (cells 0, 2); 3: 45 (cells 6, 10); 8: 15 (cell 17); 10: 1 (cell 11); 50: 1 | A: 1 (3), 3 (3), 80 (2), 81 (8), 82 (6), 83 (8). B: 2 (14), 3, 4 (2) |",
    "| 3/2 | 1: 127 (cells 0, 1, 2, 3, 6); 2: 196 (cells 0, 2, 6); 3: 127 (cells 2, 6, 9, 10); 6: 1 (cell 7); 7: 2 (cell 15); 8: 16 (cell 17); 10: 1 (cell 11); 13: 1 (cell 7); 40: 1 (door identifier 101); 50: 3 | A: 0 (5), 80, 81 (4), 82 (2), 83 (14), 108. B: 3, 4 (2), 5 (18), 6. C: 0 (13) |",
    "| 4/1 | 1: 130 (cells 0, 1, 3, 4, 5, 7, 10); 2: 240 (cells 0, 2, 5, 9); 3: 123 (cells 6, 9, 10); 6: 1 (cell 7); 50: 2 | A: 0 (3), 7, 27 (6), 28 (2), 40 (2), 41 (2), 44 (6), 45 (2), 68 (2), 75, 76, 90 (2), 91, 92. C: 7 (5), 8 (3), 9 (3), 10 (26), 11 (6), 12 (4), 20 (3) |",
    "| 4/2 | 1: 100 (cells 0, 3, 4, 5, 7); 2: 40 (cells 0, 2); 3: 29 (cells 0, 6, 9, 10); 6: 2 (cell 7); 10: 3 (cell 11); 13: 2 (cell 7); 14: 1 (cell 7) | A: 0 (4), 2 (3), 108. C: 0 (4), 1 (6), 2, 3, 4, 5 (2), 6, 13 (3), 14 (5) |",
    "| 5/1 | 1: 77 (cells 0, 1, 3, 4, 5); 2: 108 (cells 0, 1, 2); 3: 44 (cells 6, 9, 10); 6: 1 (cell 7); 7: 1 (cell 15); 8: 2 (cell 17); 10: 1 (cell 11); 11: 5 (cell 12); 12: 9 (cell 13); 14: 1 (cell 7) | A: 4, 5 (2), 85 (4), 86. C: 0 (3) |",
    "| 5/2 | 0: 1 (cell 1); 1: 137 (cells 0, 1, 3, 4, 7, 9); 2: 187 (cells 0, 1, 2, 6, 9); 3: 133 (cells 2, 6, 9, 10); 6: 3 (cell 7); 7: 1 (cell 15); 16: 1 (cell 7); 40: 1 (door identifier 101) | A: 0 (7), 2 (5), 5, 27, 42 (5), 68 (2), 72, 73, 108. C: 0 (2), 1 (4), 2 (4), 5 (6), 6, 7, and 4 (4) for the first hero or 3 (4) for the second |",
    "| 6/1 | 1: 96 (cells 0, 3); 2: 114 (cells 0, 2); 3: 96 (cells 6, 9, 10); 6: 4 (cell 7); 10: 2 (cell 11); 15: 8 (cell 14) | A: 3 (9), 27 (4), 42 (8), 94 (2), 95, 96, 97, 98 (2), 99, 100 (2), 101. C: 1 (14), 2 |",
    "| 6/2 | 1: 139 (cells 0, 3, 4, 5, 7); 2: 216 (cells 0, 2); 3: 131 (cells 6, 9, 10); 6: 6 (cell 7); 7: 1 (cell 15); 8: 14 (cell 17); 10: 1 (cell 11); 12: 7 (cell 13); 14: 1 (cell 7) | A: 0 (12), 1 (2), 5 (4), 28, 42 (8), 66 (2), 94 (2), 95 (3), 102 (2), 104, 105, 106, 107. C: 1 (13), 2 (5), 3 (16) |",
    "| 7/1 and 8/1 | 1: 25 (cell 0); 2: 15 (cells 2, 6, 9); 3: 39 (cells 2, 6, 9, 10); 40: 2 (door identifiers 101, 102) | A: 67, 69 (2) |",
    "| 9/3 | 99: 5 | none |",
};
// clang-format on

// The data sets a table label names ("3/1", "2/2, hero 0", "7/1 and 8/1, hero 1", "1/3 and 2/3") and its hero (-1:
// both heroes).
struct Label {
  std::vector<std::pair<int, int>> sets;
  int hero = -1;
};
Label parse_label(const std::string& text) {
  Label label;
  static const std::regex set_re(R"((\d)/(\d))");
  for (std::sregex_iterator it(text.begin(), text.end(), set_re), end; it != end; ++it) {
    label.sets.push_back({std::stoi((*it)[1]), std::stoi((*it)[2])});
  }
  static const std::regex hero_re(R"(hero (\d))");
  std::smatch m;
  if (std::regex_search(text, m, hero_re)) label.hero = std::stoi(m[1]);
  return label;
}

std::string trim(const std::string& s) {
  const auto first = s.find_first_not_of(" .");
  const auto last = s.find_last_not_of(" .");
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

std::vector<int> ints(const std::string& text) {
  std::vector<int> out;
  static const std::regex int_re(R"(\d[\d,]*\d|\d)");
  for (std::sregex_iterator it(text.begin(), text.end(), int_re), end; it != end; ++it) {
    std::string digits = it->str();
    std::erase(digits, ',');
    out.push_back(std::stoi(digits));
  }
  return out;
}

// "57 (layer 1: 38, layer 2: 19)", "15 (layer 2)", "12 (kind 39: 2, kind 40: 4)", "5 (kind 39)", "0": the count by
// key (layer or kind).
std::map<int, int> breakdown(const std::string& cell) {
  std::map<int, int> out;
  const std::vector<int> n = ints(cell);
  if (n.empty() || n[0] == 0) return out;
  if (n.size() == 2) {
    out[n[1]] = n[0];
  } else {
    for (std::size_t i = 1; i + 1 < n.size(); i += 2) out[n[i]] = n[i + 1];
  }
  return out;
}

struct GimmickKind {
  int count;
  std::set<int> cells;  // cells, or door identifiers for doors
};

struct Design {
  int columns = 0, rows = 0, screens = 0, exit = -1, gimmicks = 0;
  std::map<int, int> layers[3];  // scenery A, B, C by draw layer
  int ladder_tops = 0, ladder_bodies = 0;
  std::map<int, int> hazards, enemies;
  std::set<std::pair<int, int>> shape;
  std::map<int, GimmickKind> gimmick_kinds;
  std::map<int, int> scenery[3];
};

// "2-4: 0, 1; 5: 1" -> screens.
void add_screens(const std::string& text, std::set<std::pair<int, int>>& out) {
  for (const std::string& part : test_support::SplitText(text, "; ")) {
    const auto colon = part.find(':');
    const std::vector<std::string> cols = test_support::SplitText(part.substr(0, colon), "-");
    const int first = std::stoi(cols.front()), last = std::stoi(cols.back());
    for (int r : ints(part.substr(colon + 1))) {
      for (int c = first; c <= last; ++c) out.insert({c, r});
    }
  }
}

// "columns 0 and 1 of row 1", "columns 0-4, rows 0 and 1", "column 0 of row 1" -> screens.
std::set<std::pair<int, int>> worded_screens(const std::string& text) {
  const auto row_word = text.find("row");
  const std::string cols = text.substr(0, row_word), rows = text.substr(row_word);
  std::vector<int> c = ints(cols);
  if (cols.find('-') != std::string::npos) {
    for (int k = c[0] + 1; k < c[1]; ++k) c.push_back(k);
  }
  std::set<std::pair<int, int>> out;
  for (int col : c) {
    for (int r : ints(rows)) out.insert({col, r});
  }
  return out;
}

// "A: 1 (9), 2 (7), 10. C: 1, 2 (3)" -> types and counts per pool; a pool's "and 4 (4) for the first hero or 3 (4)
// for the second" goes to that hero alone.
void add_scenery(const std::string& text, int hero_id, std::map<int, int> (&out)[3]) {
  if (text == "none") return;
  static const std::regex pool_re(R"(([ABC]): ([^.]*))");
  for (std::sregex_iterator it(text.begin(), text.end(), pool_re), end; it != end; ++it) {
    const int pool = (*it)[1].str()[0] - 'A';
    std::string list = (*it)[2];
    static const std::regex hero_re(R"(, and (\d+) \((\d+)\) for the first hero or (\d+) \((\d+)\) for the second)");
    std::smatch m;
    if (std::regex_search(list, m, hero_re)) {
      out[pool][std::stoi(m[hero_id == 0 ? 1 : 3])] += std::stoi(m[hero_id == 0 ? 2 : 4]);
      list = m.prefix();
    }
    for (const std::string& item : test_support::SplitText(list, ", ")) {
      const std::vector<int> n = ints(item);
      out[pool][n[0]] += n.size() > 1 ? n[1] : 1;
    }
  }
}

// "1: 92 (cells 0, 1, 3); 40: 10 (door identifiers 101 to 110); 50: 1" -> types with counts and cells.
std::map<int, GimmickKind> parse_gimmicks(const std::string& text) {
  std::map<int, GimmickKind> out;
  for (const std::string& item : test_support::SplitText(text, "; ")) {
    const std::vector<int> n = ints(item);
    GimmickKind kind{n[1], {}};
    if (item.find(" to ") != std::string::npos) {
      for (int id = n[2]; id <= n[3]; ++id) kind.cells.insert(id);
    } else {
      kind.cells.insert(n.begin() + 2, n.end());
    }
    out[n[0]] = kind;
  }
  return out;
}

// The design of every data set and hero, read from the tables.
std::map<std::tuple<int, int, int>, Design> read_designs() {
  std::map<std::tuple<int, int, int>, Design> out;
  auto each = [&](const Label& label, const std::function<void(Design&, int)>& fill) {
    for (const auto& [s, a] : label.sets) {
      for (int h : {0, 1}) {
        if (label.hero == -1 || label.hero == h) fill(out[{s, a, h}], h);
      }
    }
  };
  for (const char* row : kAreaRows) {
    const std::vector<std::string> cell = test_support::SplitText(row, " | ");
    const Label label = parse_label(cell[0]);
    each(label, [&](Design& d, int) {
      const std::vector<int> size = ints(cell[1]);
      d.columns = size[0];
      d.rows = size.size() > 2 ? size[2] + 1 : size[1];  // "2 x 1 (row 1)": one row used, row 1 of rows 0..1
      d.screens = ints(cell[2])[0];
      d.exit = cell[3] == "none" ? -1 : ints(cell[3])[0];
      d.gimmicks = ints(cell[4])[0];
      for (int pool = 0; pool < 3; ++pool) {
        if (cell[5 + pool] == "as hero 0") {
          d.layers[pool] = out[{label.sets[0].first, label.sets[0].second, 0}].layers[pool];
        } else {
          d.layers[pool] = breakdown(cell[5 + pool]);
        }
      }
      const std::vector<int> ladders = ints(cell[8]);
      d.ladder_tops = ladders.size() == 3 ? ladders[1] : 0;
      d.ladder_bodies = ladders.size() == 3 ? ladders[2] : 0;
      d.hazards = breakdown(cell[9]);
      d.enemies = breakdown(cell[10]);
    });
  }
  for (const char* line : kShapes) {
    for (const std::string& sentence : test_support::SplitText(line, ". ")) {
      const auto colon = sentence.find(": ");
      const Label label = parse_label(sentence.substr(0, colon));
      std::string screens = trim(sentence.substr(colon + 2));
      static const std::regex extra_re(R"( \(for the second hero one hazard also stands in column (\d+), row (\d+)\))");
      std::smatch m;
      std::pair<int, int> second_hero_extra{-1, -1};
      if (std::regex_search(screens, m, extra_re)) {
        second_hero_extra = {std::stoi(m[1]), std::stoi(m[2])};
        screens = m.prefix();
      }
      each(label, [&](Design& d, int h) {
        if (screens.find("row") != std::string::npos) {
          d.shape = worded_screens(screens);
        } else {
          add_screens(screens, d.shape);
        }
        if (h == 1 && second_hero_extra.first != -1) d.shape.insert(second_hero_extra);
      });
    }
  }
  for (const char* row : kKindRows) {
    const std::vector<std::string> cell = test_support::SplitText(row, " | ");
    each(parse_label(cell[0]), [&](Design& d, int h) {
      d.gimmick_kinds = parse_gimmicks(cell[1]);
      add_scenery(trim(test_support::SplitText(cell[2], " |")[0]), h, d.scenery);
    });
  }
  return out;
}

const std::map<std::tuple<int, int, int>, Design>& designs() {
  static const auto all = read_designs();
  return all;
}

// The tables agree with themselves: a copying slip shows here rather than as a fault of the data.
TEST(LevelData, TheDesignTablesAddUp) {
  ASSERT_EQ(designs().size(), 2u * 17u) << "17 stage areas (stages 7 and 8 share one data set), two heroes each";
  for (const auto& [key, d] : designs()) {
    const auto [s, a, h] = key;
    SCOPED_TRACE(std::to_string(s) + "/" + std::to_string(a) + " hero " + std::to_string(h));
    EXPECT_EQ(static_cast<int>(d.shape.size()), d.screens);
    int gimmicks = 0;
    for (const auto& [type, kind] : d.gimmick_kinds) gimmicks += kind.count;
    EXPECT_EQ(gimmicks, d.gimmicks);
    for (int pool = 0; pool < 3; ++pool) {
      int by_type = 0, by_layer = 0;
      for (const auto& [type, n] : d.scenery[pool]) by_type += n;
      for (const auto& [layer, n] : d.layers[pool]) by_layer += n;
      EXPECT_EQ(by_type, by_layer) << "scenery "
                                   << "ABC"[pool];
    }
  }
  const Design& d42 = designs().at({4, 2, 0});
  EXPECT_EQ(d42.gimmicks, 177);
  EXPECT_EQ(d42.screens, 38);
  EXPECT_EQ(designs().at({2, 2, 1}).screens, 45);
  EXPECT_EQ(designs().at({5, 2, 1}).scenery[2].at(3), 4);
}

std::vector<LevelEntry> entries_for(const LevelDataSet& set, int hero_id) {
  std::vector<LevelEntry> out;
  for (int i = 0; i < set.entry_count; ++i) {
    if (set.entries[i].hero == entry_both_heroes || set.entries[i].hero == hero_id) out.push_back(set.entries[i]);
  }
  return out;
}

void check_counts(const Design& want, const std::vector<LevelEntry>& entries) {
  std::map<int, GimmickKind> gimmick_seen;
  std::map<int, int> seen[3];
  std::map<int, int> layers[3];
  std::map<int, int> hazards;
  std::map<int, int> enemies;
  int tops = 0, bodies = 0;
  std::set<std::pair<int, int>> occupied;
  for (const LevelEntry& e : entries) {
    if (e.kind == EntryKind::hazard) {
      occupied.insert({e.x / 640, e.y / 480});
      ++hazards[e.type];
      continue;
    }
    occupied.insert({e.room_x, e.room_y});
    switch (e.kind) {
      case EntryKind::gimmick:
        ++gimmick_seen[e.type].count;
        if (e.type < 50) gimmick_seen[e.type].cells.insert(e.sub);
        break;
      case EntryKind::scenery_a:
      case EntryKind::scenery_b:
      case EntryKind::scenery_c: {
        const int pool = static_cast<int>(e.kind) - static_cast<int>(EntryKind::scenery_a);
        ++seen[pool][e.type];
        ASSERT_GE(e.layer, 1);
        ASSERT_LE(e.layer, 3);
        ++layers[pool][e.layer];
        if (e.kind == EntryKind::scenery_b) {
          EXPECT_EQ(e.mirror, 0) << "water is never mirrored";
        }
        break;
      }
      case EntryKind::ladder_segment:
        EXPECT_EQ(e.type, 0);
        (e.layer == ladder_part_top ? tops : bodies) += 1;
        EXPECT_TRUE(e.layer == ladder_part_top || e.layer == ladder_part_body);
        break;
      case EntryKind::enemy: ++enemies[e.type]; break;
      case EntryKind::hazard: break;
    }
  }
  int gimmicks = 0;
  for (const auto& [type, kind] : gimmick_seen) gimmicks += kind.count;
  EXPECT_EQ(gimmicks, want.gimmicks) << "gimmicks";
  EXPECT_EQ(gimmick_seen.size(), want.gimmick_kinds.size()) << "gimmick types";
  for (const auto& [type, kind] : want.gimmick_kinds) {
    EXPECT_EQ(gimmick_seen[type].count, kind.count) << "gimmick type " << type;
    EXPECT_EQ(gimmick_seen[type].cells, kind.cells)
        << (type < 40 ? "cells" : "identifiers") << " of gimmick type " << type;
  }
  for (int pool = 0; pool < 3; ++pool) {
    EXPECT_EQ(seen[pool], want.scenery[pool]) << "scenery pool "
                                              << "ABC"[pool];
    EXPECT_EQ(layers[pool], want.layers[pool]) << "layers of scenery pool "
                                               << "ABC"[pool];
  }
  EXPECT_EQ(tops, want.ladder_tops);
  EXPECT_EQ(bodies, want.ladder_bodies);
  EXPECT_EQ(hazards, want.hazards);
  EXPECT_EQ(enemies, want.enemies);
  EXPECT_EQ(occupied, want.shape) << "screens holding entries";
  EXPECT_EQ(static_cast<int>(occupied.size()), want.screens) << "screens holding entries";
}

// The area built into the pools, as the game builds it.
void build(const LevelDataSet& set, int hero_id) {
  stage = set.stage;
  area = set.area;
  hero = hero_id;
  clear_object_pools();
  build_stage();
}

struct Box {
  int x0, x1, y0, y1;
};
std::vector<Box> solid_boxes() {
  std::vector<Box> out;
  for (int i = 0; i < gimmick_count; ++i) {
    const StageObject& g = gimmicks[i];
    if (g.in_use == 1 && g.solid != 0) out.push_back({g.x + g.box_x0, g.x + g.box_x1, g.y + g.box_y0, g.y + g.box_y1});
  }
  return out;
}

// The top of the highest solid surface at or below world y under the hero's feet (21 pixels wide from world x),
// or -1.
int floor_below(const std::vector<Box>& boxes, int x, int y) {
  int best = -1;
  for (const Box& b : boxes) {
    if (b.x0 < x + 21 && x < b.x1 && b.y0 >= y && (best == -1 || b.y0 < best)) best = b.y0;
  }
  return best;
}

void check_playable(const LevelDataSet& set, int hero_id) {
  build(set, hero_id);
  const std::vector<Box> boxes = solid_boxes();
  // A floor under the start, inside the area.
  max_hp = 100;
  stage_entry();
  const int start_y = my - g_y;
  // Stage 2's area 3 is never entered through the stage entry, whose start for that stage's later areas lies in
  // row 2; the area's floor is in row 1.
  if (set.stage != 2 || set.area != 3) {
    const int start_floor = floor_below(boxes, mx + g_x + 19, start_y);
    EXPECT_NE(start_floor, -1) << "no floor under the start";
    EXPECT_LT(start_floor, set.rows * 480) << "the start's floor lies outside the area";
  }
  const int camera_row = 3 * (set.stage - 1) + (set.area - 1);
  if (set.has_exit) {
    // The run-out around the exit line: one flat floor, and no wall in the hero's height above it.
    const int exit_x = set.exit_column * 640 + set.exit_offset;
    const int column = std::min(exit_x / 640, 19);
    const int lowest_row = camera_floor[camera_row][column];
    const int floor = floor_below(boxes, exit_x, 0);
    ASSERT_NE(floor, -1) << "no floor at the exit line";
    EXPECT_LT(floor, (lowest_row + 1) * 480) << "the exit's floor is below the camera's lowest row";
    for (int x = exit_x - 128; x <= exit_x + 128; x += 8) {
      EXPECT_EQ(floor_below(boxes, x, floor - 120), floor) << "run-out not flat at world x " << x;
    }
    for (const Box& b : boxes) {
      const bool in_band = b.x0 < exit_x + 128 && b.x1 > exit_x - 128 && b.y0 < floor && b.y1 > floor - 120;
      EXPECT_FALSE(in_band) << "a wall in the run-out at " << b.x0 << ", " << b.y0;
    }
    // Every surface the hero can stand on lies within the rows the camera shows in its column.
    for (const Box& b : boxes) {
      const int cx = (b.x0 + b.x1) / 2;
      bool covered = false;
      for (const Box& o : boxes) covered |= o.x0 <= cx && cx < o.x1 && o.y0 < b.y0 && o.y1 > b.y0 - 200;
      const int col = std::clamp(cx / 640, 0, 19);
      if (!covered) {
        EXPECT_LT(b.y0, (camera_floor[camera_row][col] + 1) * 480)
            << "a floor at " << b.x0 << ", " << b.y0 << " below the camera's lowest row";
      }
    }
  }
  // Ladder stacks: one x, 79 pixels apart (a few gaps of 69, 82 or 89), the top piece highest.
  std::map<int, std::vector<LadderRecord>> stacks;
  for (const LadderRecord& s : ladders) {
    if (s.part != 0) stacks[s.x].push_back(s);
  }
  for (auto& [x, stack] : stacks) {
    std::sort(stack.begin(), stack.end(), [](const LadderRecord& a, const LadderRecord& b) { return a.y < b.y; });
    for (std::size_t i = 0; i < stack.size(); ++i) {
      if (i > 0) {
        const int gap = stack[i].y - stack[i - 1].y;
        EXPECT_TRUE(gap == 79 || gap == 69 || gap == 82 || gap == 89) << "ladder at x " << x << " gap " << gap;
        EXPECT_EQ(stack[i].part, ladder_part_body) << "ladder at x " << x << ": a top piece below another piece";
      }
    }
  }
}

// Every door has its switch and every switch its door (the stage 7 and 8 arena's doors open by the boss fight).
void check_doors(const std::vector<LevelEntry>& entries, int stage_id) {
  std::multiset<int> doors, switches;
  for (const LevelEntry& e : entries) {
    if (e.kind == EntryKind::gimmick && e.type == gimmick_door) doors.insert(e.sub);
    if (e.kind == EntryKind::enemy && e.type == 36) switches.insert(e.sub);
  }
  if (stage_id == 7) {
    EXPECT_TRUE(switches.empty());
    return;
  }
  EXPECT_EQ(doors, switches);
  for (int id : doors) EXPECT_EQ(doors.count(id), 1u) << "door " << id << " twice";
}

TEST(LevelData, EveryDataSetMatchesItsDesignAndIsPlayable) {
  ASSERT_GT(level_data_set_count, 0);
  for (int i = 0; i < level_data_set_count; ++i) {
    const LevelDataSet& set = level_data_sets[i];
    for (int hero_id : {0, 1}) {
      SCOPED_TRACE(std::string(set.source) + " hero " + std::to_string(hero_id));
      const auto found = designs().find({set.stage, set.area, hero_id});
      ASSERT_NE(found, designs().end()) << "a data set without a design row";
      const Design* want = &found->second;
      EXPECT_EQ(set.columns, want->columns);
      EXPECT_EQ(set.rows, want->rows);
      EXPECT_EQ(set.has_exit, want->exit != -1);
      if (set.has_exit) {
        EXPECT_EQ(set.exit_column * 640 + set.exit_offset, want->exit);
      }
      const std::vector<LevelEntry> entries = entries_for(set, hero_id);
      check_counts(*want, entries);
      check_doors(entries, set.stage);
      check_playable(set, hero_id);
    }
  }
}

// The level data as a whole, in the design's words: the totals of each family (the shared area of stages 7 and 8
// and each hero's own entries counted once) and the mirrored entries.
const char* const kTotals =
    "In all, the level data holds 5,331 entries, counting the shared data set of stages 7 and 8 once and each "
    "hero-dependent entry once: 4,302 gimmicks, 360 scenery A, 39 scenery B, 224 scenery C, 335 ladder segments, 57 "
    "hazards and 14 enemies.";
const char* const kMirrors =
    "Mirror flags: 657 of the 4,302 gimmick entries, 29 of the 360 scenery A entries and 26 of the 224 scenery C "
    "entries are mirrored; no scenery B entry is.";

// Every data set is compiled in: the entries of all areas, family by family, against the totals above. Scenery C
// and so the sum of all entries are held to the per-area rows instead: those give stage 5, area 2 eighteen shared
// entries and four of its own to each hero, 225 in all, one more than the total names.
TEST(LevelData, AllDataSetsTogetherHoldTheDesignedTotals) {
  ASSERT_EQ(level_data_set_count, 16) << "data sets compiled into the game";
  std::map<EntryKind, int> family;
  int entries = 0, gimmick_mirrors = 0, a_mirrors = 0, b_mirrors = 0, c_mirrors = 0;
  for (int i = 0; i < level_data_set_count; ++i) {
    const LevelDataSet& set = level_data_sets[i];
    for (int e = 0; e < set.entry_count; ++e) {
      const LevelEntry& entry = set.entries[e];
      ++entries;
      ++family[entry.kind];
      if (entry.mirror == 0) continue;
      gimmick_mirrors += entry.kind == EntryKind::gimmick;
      a_mirrors += entry.kind == EntryKind::scenery_a;
      b_mirrors += entry.kind == EntryKind::scenery_b;
      c_mirrors += entry.kind == EntryKind::scenery_c;
    }
  }
  const std::vector<int> total = ints(kTotals);  // entries, 7, 8, gimmicks, A, B, C, ladders, hazards, enemies
  ASSERT_EQ(total.size(), 10u);
  EXPECT_EQ(family[EntryKind::gimmick], total[3]);
  EXPECT_EQ(family[EntryKind::scenery_a], total[4]);
  EXPECT_EQ(family[EntryKind::scenery_b], total[5]);
  EXPECT_EQ(family[EntryKind::ladder_segment], total[7]);
  EXPECT_EQ(family[EntryKind::hazard], total[8]);
  EXPECT_EQ(family[EntryKind::enemy], total[9]);

  // Scenery C by the per-area rows: for each area the larger of the two heroes' counts of each type.
  int rows_c = 0;
  for (const auto& [key, d] : designs()) {
    const auto [s, a, h] = key;
    if (h != 0 || s == 8) continue;
    const Design& other = designs().at({s, a, 1});
    std::map<int, int> both = d.scenery[2];
    for (const auto& [type, n] : other.scenery[2]) both[type] = std::max(both[type], n);
    for (const auto& [type, n] : both) rows_c += n;
  }
  EXPECT_EQ(rows_c, 225);
  EXPECT_EQ(family[EntryKind::scenery_c], rows_c);
  EXPECT_EQ(entries, total[0] - total[6] + rows_c);

  const std::vector<int> mirrored = ints(kMirrors);  // gimmicks, of, A, of, C, of
  ASSERT_EQ(mirrored.size(), 6u);
  EXPECT_EQ(gimmick_mirrors, mirrored[0]);
  EXPECT_EQ(a_mirrors, mirrored[2]);
  EXPECT_EQ(b_mirrors, 0);
  EXPECT_EQ(c_mirrors, mirrored[4]);
}

TEST(LevelData, StageOneIsPresentInAllItsAreas) {
  for (int a : {1, 2, 3}) EXPECT_NE(find_level_data(1, a), nullptr) << a;
  EXPECT_EQ(find_level_data(1, 4), nullptr);
  EXPECT_EQ(find_level_data(8, 1), find_level_data(7, 1)) << "stages 7 and 8 share their area";
}

}  // namespace

/*
 * Parses area routes from text, one step per line as "<frames> <keys> <x> <y>", where a "goal
 * <name>" line names a goal on the step before it and blank or '#' lines are skipped. LoadRoute
 * reads a whole file and hands it to ParseRoute, and RoutePath builds that file's name.
 */
#include "tests/playthrough/route.h"

#include <fstream>
#include <sstream>

#include "game/common/game_constants.h"
#include "tests/playthrough/driver.h"

namespace playthrough {

namespace {

// The key of a route letter, or 0 for none.
int KeyOf(char letter) {
  // Letters map to the driver's button constants; 0 marks an unknown letter, which the parser
  // rejects.
  switch (letter) {
    case 'L': return key_left;
    case 'R': return key_right;
    case 'U': return key_up;
    case 'D': return key_down;
    case 'J': return kKeyJump;
    case 'A': return kKeyMain;
    case 'S': return kKeySkill;
    case 'C': return kKeyDash;
    default: return 0;
  }
}

}  // namespace

bool ParseRoute(const std::string& text, Route* route, std::string* error) {
  route->clear();
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Drops a trailing carriage return so files with Windows line endings parse the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    std::string head;
    fields >> head;
    // Every error clears the route, so a failed parse never leaves a partly filled route behind.
    const auto fail = [&](const char* why) {
      *error = "line " + std::to_string(number) + ": " + why + ": " + line;
      route->clear();
      return false;
    };
    if (head == "goal") {
      std::string name, extra;
      if (!(fields >> name) || (fields >> extra)) return fail("a goal line names one goal");
      if (route->empty()) return fail("a goal before any step");
      route->back().goal = name;
      continue;
    }
    RouteStep step;
    std::string keys, extra;
    std::istringstream count(head);
    // The eof check rejects trailing text such as "12x", and a step must last at least one frame.
    if (!(count >> step.frames) || !count.eof() || step.frames < 1) return fail("not a frame count");
    if (!(fields >> keys >> step.x >> step.y) || (fields >> extra)) return fail("not <frames> <keys> <x> <y>");
    // "-" means a step with no keys; "RJ" holds key_right and kKeyJump together.
    if (keys != "-") {
      for (char letter : keys) {
        const int key = KeyOf(letter);
        if (key == 0) return fail("unknown key letter");
        step.keys.push_back(key);
      }
    }
    route->push_back(std::move(step));
  }
  return true;
}

// Folder "r", hero 0, data stage 2, area 1 with top_entry gives "r/hero0/stage2_area1_top.route".
std::string RoutePath(const std::string& folder, int hero, int data_stage, int area, bool top_entry) {
  return folder + "/hero" + std::to_string(hero) + "/stage" + std::to_string(data_stage) + "_area" +
         std::to_string(area) + (top_entry ? "_top" : "") + ".route";
}

bool LoadRoute(const std::string& path, Route* route, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "no route file " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!ParseRoute(text.str(), route, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace playthrough

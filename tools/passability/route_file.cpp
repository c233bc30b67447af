/*
 * Turns a Route into the text of a route file and back, and writes or reads such files.
 * FormatRoute writes the header as '#' lines, then one line for each route line. ParseRoute resets
 * the route, reads the header keys it knows from the '#' lines, and checks every other line. Pads
 * become key words through KeysFromPad and come back through PadFromKeys. WriteRouteFile writes a
 * temporary file and renames it over the path. ReadRouteFile loads the whole file and parses it,
 * putting the path in front of any error.
 */
#include "tools/passability/route_file.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/passability/area_run.h"

namespace passability {

// For example, "routes", stage 6, area 2, hero 1 with top_entry set gives
// "routes/hero1/stage6_area2_top.route".
std::string RoutePath(const std::string& directory, int stage, int area, int hero, bool top_entry, bool restart) {
  return directory + "/hero" + std::to_string(hero) + "/stage" + std::to_string(stage) + "_area" +
         std::to_string(area) + (top_entry ? "_top" : "") + (restart ? "_restart" : "") + ".route";
}

std::string FormatRoute(const Route& route) {
  std::ostringstream out;
  char digest[32];
  // Sixteen hex digits, zero-padded; ParseRoute reads them back with a base-16 conversion.
  std::snprintf(digest, sizeof digest, "%016" PRIx64, route.digest);
  out << "# written by " << route.written_by << "\n";
  out << "# digest " << digest << " (level data set and placement list of this stage, area and hero)\n";
  out << "# start stage " << route.stage << " area " << route.area << " hero " << route.hero
      << (route.top_entry ? " top" : "") << (route.restart ? " restart" : "") << "\n";
  out << "# goals";
  for (const std::string& g : route.goals) out << ' ' << g;
  out << "\n";
  if (!route.blocked.empty()) out << "# blocked " << route.blocked << "\n";
  out << "# lines: <frames> <keys> <x> <y>, x y = the hero's world position after the line (mx + g_x, my - g_y)\n";
  out << "# rules: HP kept full (enemies push but do not kill); an arena boss counts as beaten when it appears\n";
  for (const RouteLine& line : route.lines) {
    if (!line.goal.empty()) {
      out << "goal " << line.goal << "\n";
    } else {
      out << line.frames << ' ' << KeysFromPad(line.pad) << ' ' << line.x << ' ' << line.y << "\n";
    }
  }
  return out.str();
}

bool ParseRoute(const std::string& text, Route* route, std::string* error) {
  *route = Route{};
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Names the line number counted so far; the error text is written only when a string was given.
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // Drops the carriage return of Windows line endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    if (first[0] == '#') {
      std::string key;
      words >> key;
      if (first != "#") key = first.substr(1);
      // The word "by" is read and dropped; the rest of the line is kept, less one leading space.
      if (key == "written") {
        std::string by;
        words >> by;
        std::getline(words, route->written_by);
        if (!route->written_by.empty() && route->written_by[0] == ' ') route->written_by.erase(0, 1);
      } else if (key == "digest") {
        std::string hex;
        words >> hex;
        route->digest = std::strtoull(hex.c_str(), nullptr, 16);
      } else if (key == "start") {
        std::string s, a, h, top;
        // The label words (stage, area, hero) are read into unused strings and not checked.
        words >> s >> route->stage >> a >> route->area >> h >> route->hero;
        if (!words) return fail("malformed start");
        if (words >> top) {
          route->top_entry = top == "top";
          route->restart = top == "restart";
          if (!route->top_entry && !route->restart) return fail("unknown start '" + top + "'");
        }
      } else if (key == "blocked") {
        std::getline(words, route->blocked);
        if (!route->blocked.empty() && route->blocked[0] == ' ') route->blocked.erase(0, 1);
      } else if (key == "goals") {
        std::string g;
        while (words >> g) route->goals.push_back(g);
      }
      continue;
    }
    RouteLine r;
    if (first == "goal") {
      if (!(words >> r.goal)) return fail("a goal line needs a name");
    } else {
      std::string keys, rest;
      std::size_t used = 0;
      try {
        // The whole word must be a number of at least 1. "12x" fails because only 2 of its 3
        // characters are used, and "abc" throws, which leaves used at 0.
        r.frames = std::stoi(first, &used);
      } catch (...) {
        used = 0;
      }
      if (used != first.size() || r.frames < 1) return fail("not a frame count: '" + first + "'");
      if (!(words >> keys >> r.x >> r.y)) return fail("expected <frames> <keys> <x> <y>");
      r.pad = PadFromKeys(keys);
      if (r.pad < 0) return fail("unknown keys '" + keys + "'");
    }
    // A trailing word fails both goal lines and frame lines.
    std::string extra;
    if (words >> extra) return fail("unexpected '" + extra + "'");
    route->lines.push_back(r);
  }
  if (route->stage == 0) return fail("no start line");
  return true;
}

bool WriteRouteFile(const std::string& path, const Route& route, std::string* error) {
  std::error_code ec;
  // A failure to create the folders is not reported here; the open of the temporary file then
  // fails.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const std::string temporary = path + ".tmp";
  {
    // Binary mode writes each "\n" as it is, on every platform.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << FormatRoute(route);
    if (!out) {
      if (error != nullptr) *error = "cannot write " + temporary;
      return false;
    }
  }
  // The file at path is replaced only after the whole text was written to the temporary one.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    if (error != nullptr) *error = "cannot rename " + temporary + ": " + ec.message();
    return false;
  }
  return true;
}

bool ReadRouteFile(const std::string& path, Route* route, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (!ParseRoute(text.str(), route, error)) {
    if (error != nullptr) *error = path + ": " + *error;
    return false;
  }
  return true;
}

// Goal lines keep frames at 0, so they add nothing.
int RouteFrames(const Route& route) {
  int frames = 0;
  for (const RouteLine& line : route.lines) frames += line.frames;
  return frames;
}

}  // namespace passability

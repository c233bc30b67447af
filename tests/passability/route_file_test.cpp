// Route files: the header and lines read back as written, and malformed files are refused with the line.
#include <gtest/gtest.h>

#include <string>

#include "game/common/game_constants.h"
#include "tools/passability/area_run.h"
#include "tools/passability/route_file.h"

namespace {

// The engine the searches and replays start ends before the process does, so its background thread never outlives
// the statics it uses.
class HeadlessGameEnvironment : public ::testing::Environment {
 public:
  // gtest calls this once, after the last test of the whole run, so a test that starts the game
  // never has to stop it itself.
  void TearDown() override { passability::StopHeadlessGame(); }
};
// The environment is registered while statics are initialised, before RUN_ALL_TESTS runs, and
// gtest takes ownership of it; the pointer itself is never read.
[[maybe_unused]] ::testing::Environment* const headless_game_environment =
    ::testing::AddGlobalTestEnvironment(new HeadlessGameEnvironment);

// Each case is checked in both directions, so the letters must come back in the order written, for
// example R before J before C, and no keys at all is written as "-".
TEST(RouteFile, KeysWordsAndPadBitsConvertBothWays) {
  const struct {
    const char* keys;
    int pad;
  } cases[] = {
      {"-", 0},
      {"R", pad_right},
      {"LJ", pad_left | pad_jump},
      {"RJC", pad_right | pad_jump | pad_dash},
      {"UDAS", pad_up | pad_down | pad_main | pad_skill},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(passability::PadFromKeys(c.keys), c.pad) << c.keys;
    EXPECT_EQ(passability::KeysFromPad(c.pad), c.keys);
  }
  // An unknown letter anywhere in the keys, or no letters at all, gives -1 rather than a partial
  // pad.
  EXPECT_EQ(passability::PadFromKeys("RX"), -1);
  EXPECT_EQ(passability::PadFromKeys(""), -1);
}

TEST(RouteFile, AWrittenRouteReadsBack) {
  passability::Route route;
  route.written_by = "passability search, 2026-01-02";
  route.digest = 0x0123456789abcdefULL;
  route.stage = 6;
  route.area = 2;
  route.hero = 1;
  route.top_entry = true;
  route.goals = {"switch101", "exit", "run-out"};
  route.lines = {{"", 8, pad_right, 62, 250}, {"switch101", 0, 0, 0, 0}, {"", 30, pad_jump | pad_left, 10, -20}};
  const std::string text = passability::FormatRoute(route);
  passability::Route back;
  std::string error;
  ASSERT_TRUE(passability::ParseRoute(text, &back, &error)) << error;
  EXPECT_EQ(back.written_by, route.written_by);
  EXPECT_EQ(back.digest, route.digest);
  EXPECT_EQ(back.stage, 6);
  EXPECT_EQ(back.area, 2);
  EXPECT_EQ(back.hero, 1);
  EXPECT_TRUE(back.top_entry);
  EXPECT_EQ(back.goals, route.goals);
  // Formatting the parsed route again must give the very same text, so a round trip loses and
  // reorders nothing.
  EXPECT_EQ(passability::FormatRoute(back), text);
  // 38 is the two move lines, 8 + 30; the goal line between them adds its 0 frames.
  EXPECT_EQ(passability::RouteFrames(back), 38);
  // The hero gets a folder of his own, and a top entry gets the _top suffix.
  EXPECT_EQ(passability::RoutePath("r", 6, 2, 1, true, false), "r/hero1/stage6_area2_top.route");

  // A route from the restart place.
  route.top_entry = false;
  // With top_entry cleared and restart set, the start line ends in the word restart, and the path
  // gets the _restart suffix.
  route.restart = true;
  const std::string restart_text = passability::FormatRoute(route);
  EXPECT_NE(restart_text.find("# start stage 6 area 2 hero 1 restart\n"), std::string::npos) << restart_text;
  ASSERT_TRUE(passability::ParseRoute(restart_text, &back, &error)) << error;
  EXPECT_FALSE(back.top_entry);
  EXPECT_TRUE(back.restart);
  EXPECT_EQ(passability::FormatRoute(back), restart_text);
  EXPECT_EQ(passability::RoutePath("r", 5, 2, 0, false, true), "r/hero0/stage5_area2_restart.route");
}

TEST(RouteFile, MalformedLinesAreRefusedWithTheirNumber) {
  const std::string head = "# start stage 1 area 1 hero 0\n";
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {head + "8 R 1 2\nx R 1 2\n", "line 3: not a frame count"},
      {head + "0 R 1 2\n", "line 2: not a frame count"},
      {head + "8 Q 1 2\n", "line 2: unknown keys 'Q'"},
      {head + "8 R 1\n", "line 2: expected"},
      {head + "8 R 1 2 3\n", "line 2: unexpected '3'"},
      {head + "goal\n", "line 2: a goal line needs a name"},
      {"8 R 1 2\n", "no start line"},
      {"# start stage 1 area 1 hero 0 bottom\n", "line 1: unknown start 'bottom'"},
  };
  // A substring match lets an error carry more detail after the expected words, as after
  // "expected".
  for (const auto& c : cases) {
    passability::Route route;
    std::string error;
    EXPECT_FALSE(passability::ParseRoute(c.text, &route, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace

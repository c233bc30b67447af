// The level compiler refuses damaged level data with the file and line, and writes nothing then.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/bounded_command.h"

namespace {

// status holds the tool's exit code, or -1 when the run gave no status; errors holds everything
// the tool wrote to standard error.
struct CompileResult {
  int status;
  std::string errors;
};

// Writes text as area.txt in a directory of its own, runs the level compiler with the output path
// first and the input second, and collects its standard error from a file. It also checks that a
// failed run left no out.cpp, then deletes the directory.
CompileResult Compile(const std::string& text) {
  // One directory per process: test runs of other build trees on the same machine use the same temporary folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("level-compiler-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "area.txt") << text;
  // Clears any out.cpp left from an earlier call, so the check after a failed run only sees what
  // this run wrote.
  std::filesystem::remove(dir / "out.cpp");
  const std::string command = std::string(LEVEL_COMPILER_TOOL) + " " + (dir / "out.cpp").string() + " " +
                              (dir / "area.txt").string() + " 2> " + (dir / "errors.txt").string();
  const test_support::CommandRun compiled = test_support::RunCommand(command);
  EXPECT_TRUE(compiled.status.has_value()) << compiled.Failure();
  std::ifstream errors(dir / "errors.txt");
  // WEXITSTATUS turns the raw wait status into the tool's exit code.
  CompileResult run{compiled.status ? WEXITSTATUS(*compiled.status) : -1,
                    std::string(std::istreambuf_iterator<char>(errors), {})};
  if (run.status != 0) {
    EXPECT_FALSE(std::filesystem::exists(dir / "out.cpp"));
  }
  errors.close();
  std::filesystem::remove_all(dir);
  return run;
}

TEST(LevelCompiler, AcceptsAWellFormedAreaAndNamesTheLineOfEachFault) {
  const std::string head = "stage 1\narea 1\nsize 2 1\nexit 1 100\n";
  EXPECT_EQ(Compile(head + "room 0 0\nrow 1 0 240 0 128 256\nladder 10 20 top\nhero 1 hazard 39 100 200 1\n").status,
            0);
  const struct {
    std::string text;
    const char* error;
  } faults[] = {
      {head + "gimmick 1 0 0 0\n", "area.txt:5: gimmick before any 'room'"},
      {head + "room 0 0\ngimmick 1 zero 0 0\n", "area.txt:6: not a number: 'zero'"},
      {head + "room 0 0\nscenery_a 1 0 0 4\n", "area.txt:6: a draw layer is 1, 2 or 3"},
      {head + "room 0 0\nladder 0 0 middle\n", "area.txt:6: a ladder segment is 'top' or 'body'"},
      {head + "room 0 0\ngimmick 1 0 0 0 mirror extra\n", "area.txt:6: unexpected 'extra'"},
      {head + "room 0 0\nportal 1 2\n", "area.txt:6: unknown statement 'portal'"},
      {head + "hero 2 room 0 0\n", "area.txt:5: the hero is 0 or 1"},
      {"size 2 1\n", "needs 'stage' 1..9 and 'area' 1..3"},
  };
  // Each fault must end with exit status 1. Its message only has to appear somewhere in the error
  // text. The last case has no stage or area, so it expects no line number.
  for (const auto& f : faults) {
    const CompileResult run = Compile(f.text);
    EXPECT_EQ(run.status, 1) << f.error;
    EXPECT_NE(run.errors.find(f.error), std::string::npos) << run.errors;
  }
}

}  // namespace

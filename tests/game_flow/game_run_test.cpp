// The real game, headless, in a process of its own: scripted input, a fixed number of frames, then Escape.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "game/common/frame_state.h"
#include "game/flow/main_loop.h"
#include "tests/game_flow/game_fixture.h"
#include "tests/support/child_wait.h"

namespace game_run_test {

constexpr int key_escape = 1;

void StepScript() { platform::headless::StepInputScript(); }

// Runs game_main in a child process with `frames` idle frames, then Escape held; returns its exit status.
int RunGame(int frames) {
  std::vector<platform::headless::InputFrame> script(static_cast<std::size_t>(frames));
  script.push_back({{key_escape}, {}});
  const pid_t child = fork();
  if (child == 0) {
    platform::headless::SetInputScript(std::move(script));
    set_frame_start_hook(StepScript);
    std::_Exit(game_main() & 0xFF);
  }
  int status = 0;
  if (child < 0) return -1000;
  if (!test_support::WaitForChild(child, &status)) {
    ADD_FAILURE() << test_support::ChildHung();
    return -1000;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
}

// No engine started in this process: the child starts its own.
class GameRun : public engine_test::HeadlessEngine {};

TEST_F(GameRun, RunsFramesAndEndsOnEscapeWritingTheSettings) {
  ASSERT_EQ(RunGame(120), 0);
  const std::vector<unsigned char> settings = game_test::ReadBytes("setting.dat");
  ASSERT_EQ(settings.size(), 100u);
  for (int b = 1; b <= 8; ++b) EXPECT_EQ(settings[b], b);
  EXPECT_EQ(settings[13], 100);
  EXPECT_EQ(settings[15], 1);
}

TEST_F(GameRun, DamagedSettingsAreRepairedOnTheWay) {
  std::vector<unsigned char> record(100, 0);
  record[13] = 40;
  record[50] = 0x77;
  game_test::WriteBytes("setting.dat", record);
  // The notice waits for A, B, C or X: the child's first scripted frame holds A.
  std::vector<platform::headless::InputFrame> script = {{{30}, {}}};
  const pid_t child = fork();
  if (child == 0) {
    script.resize(40);
    script.push_back({{key_escape}, {}});
    platform::headless::SetInputScript(std::move(script));
    platform::headless::StepInputScript();  // A held from the start
    set_frame_start_hook(StepScript);
    std::_Exit(game_main() & 0xFF);
  }
  int status = 0;
  ASSERT_TRUE(test_support::WaitForChild(child, &status)) << test_support::ChildHung();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::vector<unsigned char> settings = game_test::ReadBytes("setting.dat");
  ASSERT_EQ(settings.size(), 100u);
  for (int b = 1; b <= 8; ++b) EXPECT_EQ(settings[b], b);
  EXPECT_EQ(settings[13], 100) << "a damaged record's volume is not trusted";
  EXPECT_EQ(settings[14], 100);
  EXPECT_EQ(settings[15], 1) << "the window";
  EXPECT_EQ(settings[50], 0x77) << "bytes the game never sets are kept";
}

// Every start-up writes the settings back before the first frame runs: a valid file is replaced by a new one holding
// the record as the game keeps it (the graphics byte as 1, the rest as read).
TEST_F(GameRun, StartUpRewritesTheSettingsBeforeTheFirstFrame) {
  std::vector<unsigned char> record(100, 0);
  for (int b = 1; b <= 8; ++b) record[b] = static_cast<unsigned char>(b);
  record[13] = 80;
  record[14] = 60;
  record[15] = 1;
  record[16] = 7;
  game_test::WriteBytes("setting.dat", record);
  struct stat before {};
  ASSERT_EQ(stat("setting.dat", &before), 0);
  const pid_t child = fork();
  if (child == 0) {
    set_frame_start_hook([] { std::_Exit(42); });
    game_main();
    std::_Exit(1);
  }
  int status = 0;
  ASSERT_TRUE(test_support::WaitForChild(child, &status)) << test_support::ChildHung();
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 42) << "the first frame was reached";
  struct stat after {};
  ASSERT_EQ(stat("setting.dat", &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced";
  std::vector<unsigned char> expected = record;
  expected[16] = 1;
  EXPECT_EQ(game_test::ReadBytes("setting.dat"), expected);
}

// Each frame lasts at least 17 ms from the moment its start time was taken, also when the time between two frames
// ran long (here 40 ms slept before the start time of every fifth frame is taken): the wait only lengthens a frame
// and never makes up for a slow one.
std::vector<int> frame_lengths;
void RecordFrameLength() {
  static int pass = 0;
  const int now = GetMillisecondCount(0);
  if (pass > 0) frame_lengths.push_back(now - frame_start_ms);
  if (++pass % 5 == 0) SleepUntilMillisecondCount(now + 40);
  StepScript();
}

TEST_F(GameRun, EveryFrameLastsSeventeenMillisecondsFromItsStart) {
  std::vector<platform::headless::InputFrame> script(60);
  script.push_back({{key_escape}, {}});
  const std::string path = (std::filesystem::current_path() / "frame_lengths.txt").string();
  const pid_t child = fork();
  if (child == 0) {
    platform::headless::SetInputScript(std::move(script));
    set_frame_start_hook(RecordFrameLength);
    const int result = game_main();
    {
      std::ofstream out(path);
      for (int length : frame_lengths) out << length << '\n';
    }
    std::_Exit(result & 0xFF);
  }
  int status = 0;
  ASSERT_TRUE(test_support::WaitForChild(child, &status)) << test_support::ChildHung();
  ASSERT_TRUE(WIFEXITED(status));
  std::ifstream in(path);
  std::vector<int> lengths;
  for (int length = 0; in >> length;) lengths.push_back(length);
  ASSERT_GE(lengths.size(), 50u);
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    EXPECT_GE(lengths[i], 17) << "frame " << i + 1;
    EXPECT_LE(lengths[i], 18) << "frame " << i + 1 << ": the wait ends once the 17 ms are due";
  }
}

}  // namespace game_run_test

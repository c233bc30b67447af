// The level generator (scripts/level_gen.py) run into a scratch folder: every file it writes must be the committed
// level file of that name. An area designed by hand but missing from the generator's HAND_WRITTEN list would be
// rewritten by it, and so differs; so does a generated area edited by hand.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LevelGenerator, WritesOnlyTheCommittedLevelFiles) {
  char pattern[] = "/tmp/level_gen_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path out = pattern;
  const fs::path root = SOURCE_ROOT;
  const std::string command =
      "python3 '" + (root / "scripts" / "level_gen.py").string() + "' --out '" + out.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  std::array<char, 256> chunk{};
  while (fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr) said += chunk.data();
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;

  int written = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
    ++written;
    const std::string name = entry.path().filename().string();
    const fs::path committed = root / "game" / "stage" / "levels" / name;
    ASSERT_TRUE(fs::exists(committed)) << name << " is not a level file of the tree";
    EXPECT_TRUE(ReadAll(entry.path()) == ReadAll(committed))
        << "the generator would rewrite " << name
        << ": list the area in HAND_WRITTEN if it is designed by hand, else run scripts/level_gen.py";
  }
  EXPECT_GT(written, 0) << said;
  fs::remove_all(out);
}

}  // namespace

// The generators of the level data (scripts/level_gen.py) and of the enemy placement lists
// (scripts/placement_gen.py) run into a scratch folder: every file they write must be the committed file of that name.
// An area or list made by hand but missing from the generator's list of hand-made ones (HAND_WRITTEN, HAND_PLACED)
// would be rewritten by it, and so differs; so does a generated area or list edited by hand.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/bounded_command.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Generator {
  const char* script;     // under scripts/
  const char* committed;  // the folder of the files it writes, under the source root
  const char* hand_made;  // the script's list of what was made by hand
};

TEST(LevelGenerators, WriteOnlyTheCommittedFiles) {
  const fs::path root = SOURCE_ROOT;
  for (const Generator& g : {Generator{"level_gen.py", "game/stage/levels", "HAND_WRITTEN"},
                             Generator{"placement_gen.py", "game/enemy", "HAND_PLACED"}}) {
    SCOPED_TRACE(g.script);
    char pattern[] = "/tmp/level_gen_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path out = pattern;
    const std::string command =
        "python3 '" + (root / "scripts" / g.script).string() + "' --out '" + out.string() + "' 2>&1";
    const test_support::CommandRun generated = test_support::RunCommand(command, true);
    const std::string& said = generated.output;
    ASSERT_TRUE(generated.Succeeded()) << generated.Failure() << "\n" << said;

    int written = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
      ++written;
      const std::string name = entry.path().filename().string();
      const fs::path committed = root / g.committed / name;
      ASSERT_TRUE(fs::exists(committed)) << name << " is not a file of " << g.committed;
      EXPECT_TRUE(ReadAll(entry.path()) == ReadAll(committed))
          << "the generator would rewrite " << name << ": list what was made by hand in " << g.hand_made
          << ", else run scripts/" << g.script;
    }
    EXPECT_GT(written, 0) << said;
    fs::remove_all(out);
  }
}

}  // namespace

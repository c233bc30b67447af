// The placeholder asset tree for the tests that run the game on it. Drawing and encoding the tree takes seconds (five
// under AddressSanitizer, fourteen under ThreadSanitizer), so a test executable draws it once, into a directory
// beside itself named for the executable's size and modification time, and each test copies that tree. A rebuilt
// executable draws its own; the tree of the build before is removed then.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tools/placeholder/asset_writers.h"

namespace engine_test {

// Puts the placeholder tree into `dir`, keeping files already there as WritePlaceholderTree(dir, false, ...) does.
// False, with `result->error` set, when the tree cannot be drawn or copied.
inline bool CopyPlaceholderTree(const std::filesystem::path& dir, PlaceholderTreeResult* result) {
  namespace fs = std::filesystem;
  *result = {};
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  struct stat st {};
  if (ec || stat(exe.c_str(), &st) != 0) return WritePlaceholderTree(dir, false, result);
  const fs::path root = exe.parent_path() / "placeholder-trees";
  const std::string stem = exe.filename().string() + "-";
  const std::string name = stem + std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
                           std::to_string(st.st_mtim.tv_nsec);
  const fs::path tree = root / name;
  if (!fs::is_directory(tree, ec)) {
    // Drawn in a directory of its own and renamed into place, so that a test in another process finds the whole
    // tree or none; the loser of a race removes its copy.
    fs::create_directories(root, ec);
    std::string pattern = (root / (".drawing-" + stem + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      result->error = "cannot make a directory in " + root.string();
      return false;
    }
    const fs::path drawn = pattern;
    if (!WritePlaceholderTree(drawn, true, result)) {
      fs::remove_all(drawn, ec);
      return false;
    }
    fs::rename(drawn, tree, ec);
    if (ec) fs::remove_all(drawn, ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec)) {
      const std::string other = entry.path().filename().string();
      if (other != name && other.rfind(stem, 0) == 0) fs::remove_all(entry.path(), ec);
    }
  }
  fs::copy(tree, dir, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
  if (ec) {
    result->error = "cannot copy " + tree.string() + " to " + dir.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace engine_test

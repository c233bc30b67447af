// The placeholder asset tree for the tests that run the game on it. Drawing and encoding the tree takes seconds (five
// under AddressSanitizer, fourteen under ThreadSanitizer), so the tests share one drawing: the first to need it draws
// it into a directory beside the executable, while the others wait on a lock, and each test copies that tree.
// The directory is named for the pixels of one labelled picture drawn on the spot (the labels come from a system
// font) and for the code that draws it. That code lies in the libraries PLACEHOLDER_LIBRARIES names (the placeholder
// library, the engine and the platform layer, whose font code draws the labels): an executable linked after each of
// them was last made holds their current code and shares the tree named for their sizes and modification times with
// the other executables of the build; an executable linked before keeps a tree named for its own size and
// modification time. So a rebuilt library, a stale executable rebuilt or a changed font draws the tree again; the one
// that draws a tree removes the older trees of the same name (the shared ones, or that executable's).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tools/placeholder/asset_table.h"
#include "tools/placeholder/asset_writers.h"

namespace engine_test {

// A hash of the pixels of the smallest labelled picture of the tree.
inline std::uint64_t PlaceholderDrawingPrint() {
  const std::vector<PlaceholderImage>& images = PlaceholderImages();
  int pick = -1;
  for (int i = 0; i < static_cast<int>(images.size()); ++i) {
    bool labelled = false;
    for (const PlaceholderRect& r : images[i].rects) labelled = labelled || (r.text != nullptr && r.text[0] != '\0');
    if (labelled && (pick < 0 || images[i].width * images[i].height < images[pick].width * images[pick].height)) {
      pick = i;
    }
  }
  std::uint64_t hash = 14695981039346656037ull;
  if (pick < 0) return hash;
  for (std::uint8_t byte : DrawPlaceholderImage(images[pick], pick).rgb) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

// Puts the placeholder tree into `dir`, keeping files already there as WritePlaceholderTree(dir, false, ...) does.
// Only `result->error` is set: false, with it, when the tree can be neither drawn nor copied. Should the shared tree
// be out of reach (an unwritable build directory), the tree is written into `dir` directly.
inline bool CopyPlaceholderTree(const std::filesystem::path& dir, PlaceholderTreeResult* result) {
  namespace fs = std::filesystem;
  *result = {};
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  struct stat st {};
  if (ec || stat(exe.c_str(), &st) != 0) return WritePlaceholderTree(dir, false, result);
  static const std::uint64_t print = PlaceholderDrawingPrint();  // once per process
  const fs::path root = exe.parent_path() / "placeholder-trees";
  const auto version = [](const struct stat& file) {
    return std::to_string(file.st_size) + "-" + std::to_string(file.st_mtim.tv_sec) + "." +
           std::to_string(file.st_mtim.tv_nsec) + "-";
  };
  std::string stem = exe.filename().string() + "-";
  std::string code = version(st);
#ifdef PLACEHOLDER_LIBRARIES
  const auto modified = [](const struct stat& file) { return std::pair(file.st_mtim.tv_sec, file.st_mtim.tv_nsec); };
  std::string libraries;
  bool current = true;
  for (const char* path : {PLACEHOLDER_LIBRARIES}) {
    struct stat library {};
    current = current && stat(path, &library) == 0 && modified(st) >= modified(library);
    libraries += version(library);
  }
  if (current) {
    stem = "libraries-";
    code = libraries;
  }
#endif
  const std::string name = stem + code + std::to_string(print);
  const fs::path tree = root / name;
  if (!fs::is_directory(tree, ec)) {
    fs::create_directories(root, ec);
    const int lock = open((root / ("." + stem + "lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
      if (lock >= 0) close(lock);
      return WritePlaceholderTree(dir, false, result);
    }
    if (!fs::is_directory(tree, ec)) {
      // Drawn aside and renamed into place, so that a drawing cut short never passes for a tree. The lock holder
      // also removes what such a drawing, or an older build, left.
      for (const fs::directory_entry& entry : fs::directory_iterator(root, ec)) {
        const std::string other = entry.path().filename().string();
        if (other.rfind(stem, 0) == 0 || other.rfind(".drawing-" + stem, 0) == 0) fs::remove_all(entry.path(), ec);
      }
      const fs::path drawn = root / (".drawing-" + name);
      PlaceholderTreeResult drawing;
      if (WritePlaceholderTree(drawn, true, &drawing)) fs::rename(drawn, tree, ec);
      if (!fs::is_directory(tree, ec)) fs::remove_all(drawn, ec);
    }
    close(lock);
    if (!fs::is_directory(tree, ec)) return WritePlaceholderTree(dir, false, result);
  }
  fs::copy(tree, dir, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
  if (ec) {
    result->error = "cannot copy " + tree.string() + " to " + dir.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace engine_test

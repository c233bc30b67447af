#include "engine/core/files/temp_file.h"

#include <string>

#include "engine/core/string_util.h"

// Refuses a temporary directory of 256 bytes or more. When the created path would not fit
// kMaxPath, the file is closed and deleted before failing.
platform::FileHandle CreateTempFile(char* pathOut) {
  std::string directory;
  if (!platform::GetTempDirectory(&directory) || directory.size() >= 256) return platform::kInvalidFileHandle;
  std::string path;
  const platform::FileHandle file = platform::CreateTempFileIn(directory, &path);
  if (file == platform::kInvalidFileHandle) return file;
  if (path.size() + 1 > static_cast<size_t>(kMaxPath)) {
    platform::CloseFile(file);
    platform::DeleteFileEngine(path.c_str());
    return platform::kInvalidFileHandle;
  }
  if (pathOut != nullptr) CopyString(pathOut, path.c_str());
  return file;
}

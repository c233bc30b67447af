#include "game/flow/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "game/flow/save_file.h"
#include "game/flow/settings.h"
#include "platform/files/path.h"

namespace {

bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is only durable once the directory entry itself has reached the disk.
bool sync_directory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// Creates `name`, whose last six characters are replaced by letters and digits that no existing file in the folder
// has, as mkstemp does, but with `mode` given to open: a new file's mode then comes from the umask (and a default ACL
// of the folder) as any other file's does, where mkstemp always makes it private.
int create_unique_file(std::vector<char>& name, mode_t mode) {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<std::uint64_t> counter{0};
  constexpr std::size_t unique_length = 6;
  char* const unique = name.data() + std::strlen(name.data()) - unique_length;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Time, process and a per-process count, mixed (splitmix64): two writers, in one process or two, draw apart.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t bits = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                         (static_cast<std::uint64_t>(::getpid()) << 40) ^
                         ((counter.fetch_add(1, std::memory_order_relaxed) + 1) * 0x9E3779B97F4A7C15ull);
    bits = (bits ^ bits >> 30) * 0xBF58476D1CE4E5B9ull;
    bits = (bits ^ bits >> 27) * 0x94D049BB133111EBull;
    bits ^= bits >> 31;
    for (std::size_t i = 0; i < unique_length; ++i, bits /= sizeof letters - 1) {
      unique[i] = letters[bits % (sizeof letters - 1)];
    }
    const int fd = ::open(name.data(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is EEXIST
}

}  // namespace

bool write_file_atomically(const char* path, const void* bytes, std::size_t size) {
  if (path == nullptr || path[0] == '\0' || (bytes == nullptr && size > 0)) return false;
  const std::string target = path;
  // Each writer gets its own temporary file, so two writers never write into the same one.
  std::vector<char> temp(target.begin(), target.end());
  const char suffix[] = ".tmpXXXXXX";  // remove_stale_temp_files knows this form
  temp.insert(temp.end(), suffix, suffix + sizeof suffix);
  // A replaced regular file keeps its permission bits. Its set-user-ID, set-group-ID and sticky bits are not for a
  // data file, and whatever else is in the name's place (a link to a device, a named pipe) has a mode that is not a
  // data file's either: the new file then gets the mode the umask gives any new file.
  struct stat old {};
  const bool keeps_mode = ::lstat(path, &old) == 0 && S_ISREG(old.st_mode);
  const int fd = create_unique_file(temp, keeps_mode ? S_IRUSR | S_IWUSR : 0666);
  if (fd < 0) return false;
  // Read and write for the owner, whatever the old mode or the umask: what the game writes must read back.
  struct stat created {};
  bool ok = ::fstat(fd, &created) == 0;
  const mode_t mode = ((keeps_mode ? old.st_mode : created.st_mode) & 0777) | S_IRUSR | S_IWUSR;
  if (ok && (created.st_mode & 07777) != mode) ok = ::fchmod(fd, mode) == 0;
  ok = ok && write_all(fd, static_cast<const char*>(bytes), size) && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  errno = error;
  if (!ok || ::rename(temp.data(), path) != 0) {
    const int failure = errno;
    ::unlink(temp.data());
    errno = failure;
    return false;
  }
  // The new contents are in place; a directory that cannot be synced does not undo that.
  sync_directory(directory_of(target));
  return true;
}

std::string game_file_path(const char* name) { return platform::ToNativePath(name); }

FileRead read_file_start(const char* path, void* buffer, std::size_t capacity, std::size_t* length) {
  *length = 0;
  // Opened non-blocking, a named pipe (or a device) in a game file's place cannot hold the open up: it is refused
  // below as unreadable. A regular file gets its blocking status flags back.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? FileRead::missing : FileRead::unreadable;
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
    const int error = !stated || S_ISREG(st.st_mode) ? errno : S_ISDIR(st.st_mode) ? EISDIR : not_regular_file_error;
    ::close(fd);
    errno = error;
    return FileRead::unreadable;
  }
  char* at = static_cast<char*>(buffer);
  while (*length < capacity) {
    const ssize_t n = ::read(fd, at + *length, capacity - *length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return FileRead::unreadable;
    }
    if (n == 0) break;
    *length += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return FileRead::read;
}

void report_file_problem(const char* what, const char* path, int error) {
  const char* reason = error == not_regular_file_error ? "not a regular file" : std::strerror(error);
  std::fprintf(stderr, "selvarinthaxis: %s %s: %s\n", what, path, reason);
}

int remove_stale_temp_files(const char* const* names, int count) {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return 0;
  constexpr std::size_t unique_length = 6;  // the XXXXXX that write_file_atomically fills
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const char* entry_name = entry->d_name;
    const std::size_t entry_length = std::strlen(entry_name);
    for (int i = 0; i < count; ++i) {
      const std::size_t base = std::strlen(names[i]);
      if (entry_length != base + 4 + unique_length || ::strncasecmp(entry_name, names[i], base) != 0 ||
          std::strncmp(entry_name + base, ".tmp", 4) != 0) {
        continue;
      }
      struct stat st {};
      if (::lstat(entry_name, &st) == 0 && S_ISREG(st.st_mode) && ::unlink(entry_name) == 0) ++removed;
      break;
    }
  }
  ::closedir(dir);
  return removed;
}

int prepare_game_files() {
  // A file-size limit then fails the write (EFBIG), which the writers report, and the old file stays.
  ::signal(SIGXFSZ, SIG_IGN);
  // The engine's double-start check lets one game run in this folder, so no other writer is using these names.
  const char* const names[] = {settings_file_name, save_slot_files[0], save_slot_files[1], save_slot_files[2],
                               auto_save_file};
  return remove_stale_temp_files(names, static_cast<int>(sizeof names / sizeof names[0]));
}

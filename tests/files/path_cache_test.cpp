// The path layer's listing cache: changes made behind its back are seen by the next lookup, with and without the
// kernel's change notification; what it already knows saves opening; it stays within its bounds.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "files_test_util.h"
#include "platform/files/file.h"
#include "platform/files/path.h"
#include "tests/support/child_wait.h"
#include "tests/support/test_skips.h"

namespace {

namespace fs = std::filesystem;

// Writes one byte. WriteFile also creates any missing parent folders.
void Touch(const fs::path& path) { files_test::WriteFile(path, {1}); }

// What the system offers for watching the scratch folders, asked of the system itself, and whether the path layer
// keeps a watch on one.
struct PathCacheWatchProbe {
  // The reason is used as the skip message.
  std::string systemLacks;  // why the kernel's change notification cannot serve the scratch folders; empty when it can
  bool layerWatches = false;
};

// Asks the kernel whether the scratch folder's file system is one it fully reports and whether an
// inotify watch can be placed on it. It then makes the path layer look something up, so its own
// watch count can be compared with what the system allows.
PathCacheWatchProbe ProbePathCacheWatching() {
  PathCacheWatchProbe probe;
  files_test::ScratchDirectory scratch;
  // File systems whose every change the kernel sees (elsewhere, on a network or user-space file system, the layer
  // rightly keeps no watch).
  const unsigned long kLocal[] = {EXT4_SUPER_MAGIC,  TMPFS_MAGIC, XFS_SUPER_MAGIC,
                                  BTRFS_SUPER_MAGIC, RAMFS_MAGIC, OVERLAYFS_SUPER_MAGIC};
  struct statfs info {};
  if (statfs(scratch.path().c_str(), &info) != 0) {
    probe.systemLacks = "the scratch folder's file system cannot be asked: " + std::string(std::strerror(errno));
  } else if (std::find(std::begin(kLocal), std::end(kLocal), static_cast<unsigned long>(info.f_type)) ==
             std::end(kLocal)) {
    char type[32];
    // The type is shown in hexadecimal only in the message. No other use is made of it.
    std::snprintf(type, sizeof type, "%#lx", static_cast<unsigned long>(info.f_type));
    probe.systemLacks =
        std::string("the scratch folder is on a file system (type ") + type + ") not known here to report every change";
  } else if (const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC); fd < 0) {
    probe.systemLacks = "no inotify instance: " + std::string(std::strerror(errno));
  } else {
    // The probe's watch is dropped with its inotify descriptor. Only whether it could be made
    // matters.
    if (inotify_add_watch(fd, scratch.path().c_str(), IN_CREATE | IN_DELETE | IN_ONLYDIR) < 0)
      probe.systemLacks = "no inotify watch on the scratch folder: " + std::string(std::strerror(errno));
    ::close(fd);
  }
  // The result is ignored: the lookup only makes the layer list the current scratch folder and, if
  // it watches, add a watch.
  platform::ToNativePath("X");
  probe.layerWatches = platform::GetPathCacheCounts().watches > 0;
  return probe;
}

constexpr const char* kPathCacheKeepsNoWatch =
    "the system gives inotify watches on the scratch folders, yet the path layer keeps none";

// Directories kept open until the end of the test program.
class HeldDirectories {
 public:
  void Hold(const fs::path& dir) { fds_.push_back(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }
  // Every descriptor is closed here. The single instance is static inside a case below, so its
  // folders stay open past that case's scratch directory.
  ~HeldDirectories() {
    for (int fd : fds_) ::close(fd);
  }

 private:
  std::vector<int> fds_;
};

// Runs each test with listings kept by change notification (true) and by time stamps alone (false).
class PathCache : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The TimeStamps variant turns watching off and needs no probe.
    platform::SetDirectoryWatching(GetParam());
    if (!GetParam()) return;
    const PathCacheWatchProbe probe = ProbePathCacheWatching();
    if (!probe.systemLacks.empty()) SKIP_INTENDED() << probe.systemLacks;
    // A system that can watch while the layer does not is a failure, not a skip.
    ASSERT_TRUE(probe.layerWatches) << kPathCacheKeepsNoWatch;
  }
  // Turns watching back on, so tests outside this suite run with it.
  void TearDown() override { platform::SetDirectoryWatching(true); }
};

struct ChangeCase {
  const char* what;
  std::function<void(const fs::path&)> setUp;
  // Resolving these fills the cache with listings that the change then makes stale.
  std::vector<const char*> warm;  // resolved before the change, so their directories are listed
  std::function<void(const fs::path&)> change;
  // A missing part keeps its engine spelling, while existing parts take their on-disk case. For
  // example, "DIR\\SUB\\F.TXT" after the rename is expected as "DIR/SUB/F.TXT".
  std::vector<std::pair<const char*, const char*>> after;  // engine path -> native path below the scratch directory
};

TEST_P(PathCache, ChangesMadeBehindItsBackAreSeenByTheNextLookup) {
  // In the case-twin case, "Data.Bin" matches neither name exactly, so the smallest one wins.
  // "DATA.BIN" sorts before "data.bin" because upper-case letters come first in byte order.
  const ChangeCase cases[] = {
      {"a new file",
       [](const fs::path& d) { Touch(d / "Data.bin"); },
       {"DATA.BIN"},
       [](const fs::path& d) { Touch(d / "Later.bin"); },
       {{"LATER.BIN", "Later.bin"}, {"DATA.BIN", "Data.bin"}}},
      {"a case twin: the exact name wins, else the smallest",
       [](const fs::path& d) { Touch(d / "data.bin"); },
       {"DATA.BIN"},
       [](const fs::path& d) { Touch(d / "DATA.BIN"); },
       {{"DATA.BIN", "DATA.BIN"}, {"Data.Bin", "DATA.BIN"}, {"data.bin", "data.bin"}}},
      {"a deleted file",
       [](const fs::path& d) { Touch(d / "Data.bin"); },
       {"DATA.BIN"},
       [](const fs::path& d) { fs::remove(d / "Data.bin"); },
       {{"DATA.BIN", "DATA.BIN"}}},
      {"a renamed file",
       [](const fs::path& d) { Touch(d / "Old.txt"); },
       {"OLD.TXT"},
       [](const fs::path& d) { fs::rename(d / "Old.txt", d / "New.txt"); },
       {{"OLD.TXT", "OLD.TXT"}, {"NEW.TXT", "New.txt"}}},
      {"a renamed directory",
       [](const fs::path& d) { Touch(d / "Dir/Sub/F.txt"); },
       {"DIR\\SUB\\F.TXT"},
       [](const fs::path& d) { fs::rename(d / "Dir", d / "Moved"); },
       {{"MOVED\\SUB\\F.TXT", "Moved/Sub/F.txt"}, {"DIR\\SUB\\F.TXT", "DIR/SUB/F.TXT"}}},
      {"a directory replaced by another of the same name",
       [](const fs::path& d) {
         // Dir gets F.txt and Staging gets G.txt, so the replacement can be told from the old
         // folder.
         Touch(d / "Dir/Sub/F.txt");
         Touch(d / "Staging/Sub/G.txt");
       },
       {"DIR\\SUB\\F.TXT"},
       [](const fs::path& d) {
         // The new Dir has the same name and inner path as the old one, so any listing kept for
         // the old Dir/Sub would still claim F.txt.
         fs::remove_all(d / "Dir");
         fs::rename(d / "Staging", d / "Dir");
       },
       {{"DIR\\SUB\\G.TXT", "Dir/Sub/G.txt"}, {"DIR\\SUB\\F.TXT", "Dir/Sub/F.TXT"}}},
      {"a directory made again in another case",
       [](const fs::path& d) { Touch(d / "Dir/Sub/F.txt"); },
       {"DIR\\SUB\\F.TXT"},
       [](const fs::path& d) {
         // The folder comes back spelled in lower case, so the old listing's spelling must not be
         // reused.
         fs::remove_all(d / "Dir");
         Touch(d / "dir/sub/f.txt");
       },
       {{"DIR\\SUB\\F.TXT", "dir/sub/f.txt"}}},
      {"an empty directory held open (so its own removal is reported late) replaced by a rename",
       [](const fs::path& d) {
         fs::create_directory(d / "Dir");
         Touch(d / "Staging/G.txt");
       },
       {"DIR\\F.TXT"},
       [](const fs::path& d) {
         // The descriptor keeps the old, empty Dir alive after the rename, so the kernel reports
         // its removal late.
         static HeldDirectories held;
         held.Hold(d / "Dir");
         // The rename puts Staging in place of the empty Dir in a single step.
         fs::rename(d / "Staging", d / "Dir");
       },
       {{"DIR\\G.TXT", "Dir/G.txt"}}},
      {"a directory behind a symbolic link",
       [](const fs::path& d) {
         Touch(d / "Real/A.txt");
         // The link target is relative, so it is taken from the link's own folder: Link points to
         // Real.
         fs::create_directory_symlink("Real", d / "Link");
       },
       {"LINK\\A.TXT"},
       [](const fs::path& d) { Touch(d / "Real/B.txt"); },
       {{"LINK\\B.TXT", "Link/B.txt"}}},
      {"a symbolic link pointed elsewhere",
       [](const fs::path& d) {
         Touch(d / "One/A.txt");
         Touch(d / "Two/B.txt");
         fs::create_directory_symlink("One", d / "Link");
       },
       {"LINK\\A.TXT"},
       [](const fs::path& d) {
         // The link name stays the same while its target changes to Two.
         fs::remove(d / "Link");
         fs::create_directory_symlink("Two", d / "Link");
       },
       {{"LINK\\B.TXT", "Link/B.txt"}, {"LINK\\A.TXT", "Link/A.TXT"}}},
      {"a symbolic link whose target's parent was replaced",
       [](const fs::path& d) {
         Touch(d / "Base/Real/A.txt");
         fs::create_directory_symlink("Base/Real", d / "Link");
       },
       {"LINK\\A.TXT"},
       [](const fs::path& d) {
         // The link itself is untouched, but "Base/Real" now names a new folder that holds only
         // B.txt.
         fs::rename(d / "Base", d / "Old");
         Touch(d / "Base/Real/B.txt");
       },
       {{"LINK\\B.TXT", "Link/B.txt"}, {"LINK\\A.TXT", "Link/A.TXT"}}},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    files_test::ScratchDirectory scratch;
    c.setUp(scratch.path());
    for (const char* path : c.warm) platform::ToNativePath(path);
    c.change(scratch.path());
    for (const auto& [engine, native] : c.after) {
      const fs::path expected = scratch.path() / native;
      // When knownMissing is set, the layer claims an absence without opening anything, so it must
      // never say that of a path that exists.
      const platform::NativePath resolved = platform::ResolveNativePath(engine);
      EXPECT_EQ(resolved.path, expected.string()) << engine;
      // symlink_status is used so that a link counts as existing by itself, whatever it points to.
      const bool exists = fs::exists(fs::symlink_status(expected));
      if (resolved.knownMissing) {
        EXPECT_FALSE(exists) << engine;
      }
      const platform::FileHandle file = platform::OpenFileForRead(engine);
      // Opening must succeed exactly when the expected native path exists.
      EXPECT_EQ(file != platform::kInvalidFileHandle, exists) << engine;
      if (file != platform::kInvalidFileHandle) platform::CloseFile(file);
    }
  }
}

TEST_P(PathCache, WhatIsKnownMissingIsNotOpened) {
  files_test::ScratchDirectory scratch;
  Touch(scratch.path() / "Gsx/Image.png");
  struct Case {
    const char* engine;
    bool missing;
  };
  // NONE does not exist, so "GSX\\NONE\\X.PNG" is known missing. "NONE\\..\\GSX\\IMAGE.PNG" is
  // not, and neither is "GSX", which is a folder. "GSX\\..\\NONE.TXT" lands in the listed scratch
  // folder, where there is no such name.
  const Case cases[] = {
      {"GSX.PAC", true}, {"GSX\\NONE\\X.PNG", true}, {"NONE\\..\\GSX\\IMAGE.PNG", false}, {"GSX\\IMAGE.PNG", false},
      {"GSX", false},    {"GSX\\..\\NONE.TXT", true}};
  for (const Case& c : cases) {
    // Only listings kept by notification can vouch for an absence.
    EXPECT_EQ(platform::ResolveNativePath(c.engine).knownMissing, c.missing && GetParam()) << c.engine;
  }
  // Even an open that the cache refuses sets errno to ENOENT, as a failed system open would.
  EXPECT_EQ(platform::OpenFileForRead("GSX.PAC"), platform::kInvalidFileHandle);
  EXPECT_EQ(errno, ENOENT);
}

TEST_P(PathCache, StaysWithinItsBounds) {
  files_test::ScratchDirectory scratch;
  // 1100 folders is more than the 1024 listings the cache may hold, so older listings have to be
  // dropped along the way.
  constexpr int kDirectories = 1100;
  for (int i = 0; i < kDirectories; ++i) Touch(scratch.path() / ("Dir" + std::to_string(i)) / "File.txt");
  for (int i = 0; i < kDirectories; ++i) {
    const std::string name = "Dir" + std::to_string(i);
    ASSERT_EQ(platform::ToNativePath("DIR" + std::to_string(i) + "\\FILE.TXT"),
              (scratch.path() / name / "File.txt").string());
    const platform::PathCacheCounts counts = platform::GetPathCacheCounts();
    ASSERT_LE(counts.listingsHeld, 1024u);
    // Every watch belongs to a listing that is still held.
    ASSERT_LE(counts.watches, counts.listingsHeld);
  }
}

// Names the two variants by the parameter: Notified for true, TimeStamps for false.
INSTANTIATE_TEST_SUITE_P(Watching, PathCache, ::testing::Values(true, false),
                         [](const auto& param) { return param.param ? "Notified" : "TimeStamps"; });

// Time stamps cannot vouch for a directory changed a moment ago; a watched listing needs no such wait.
TEST(PathCacheNotified, AFreshlyChangedDirectoryIsListedOnce) {
  // This test and the two after it leave watching on, as PathCache's TearDown leaves it.
  const PathCacheWatchProbe probe = ProbePathCacheWatching();
  if (!probe.systemLacks.empty()) SKIP_INTENDED() << probe.systemLacks;
  ASSERT_TRUE(probe.layerWatches) << kPathCacheKeepsNoWatch;
  files_test::ScratchDirectory scratch;
  Touch(scratch.path() / "Gsx/Sub/Image.png");
  platform::ToNativePath("GSX\\SUB\\IMAGE.PNG");
  // listingsRead counts how many times a folder was actually read. Only growth during the loop is
  // measured.
  const std::uint64_t before = platform::GetPathCacheCounts().listingsRead;
  for (int i = 0; i < 200; ++i) platform::ToNativePath("GSX\\SUB\\IMAGE.PNG");
  // The allowance covers other programs changing the directories above the scratch directory meanwhile.
  EXPECT_LT(platform::GetPathCacheCounts().listingsRead - before, 20u);
  // Even with so few rereads, a file added afterwards is found by the very next lookup.
  Touch(scratch.path() / "Gsx/Sub/Other.png");
  EXPECT_EQ(platform::ToNativePath("GSX\\SUB\\OTHER.PNG"), (scratch.path() / "Gsx/Sub/Other.png").string());
}

// Events lost to a full queue: the listings they concerned must not be trusted.
TEST(PathCacheNotified, AnOverflowedQueueForgetsEveryListing) {
  // The kernel's per-instance queue limit. One more creation than it holds is enough to overflow
  // the queue.
  std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
  int limit = 0;
  // Creating a file for each slot of a very large limit would take too long, so the test skips.
  if (!(limitFile >> limit) || limit > 100000) SKIP_INTENDED() << "queue limit unknown or too large to fill";
  const PathCacheWatchProbe probe = ProbePathCacheWatching();
  if (!probe.systemLacks.empty()) SKIP_INTENDED() << probe.systemLacks;
  ASSERT_TRUE(probe.layerWatches) << kPathCacheKeepsNoWatch;
  files_test::ScratchDirectory scratch;
  Touch(scratch.path() / "Busy/Seed.txt");
  Touch(scratch.path() / "Quiet/Seed.txt");
  platform::ToNativePath("BUSY\\SEED.TXT");
  platform::ToNativePath("QUIET\\SEED.TXT");
  // limit + 1 creations in Busy alone overflow the queue, since each creation queues at least one
  // event.
  for (int i = 0; i <= limit; ++i) Touch(scratch.path() / "Busy" / std::to_string(i));
  Touch(scratch.path() / "Quiet/Late.txt");  // its event no longer fits
  // Quiet's listing was read before the overflow, so it must be dropped and read again, not
  // trusted.
  EXPECT_EQ(platform::ToNativePath("QUIET\\LATE.TXT"), (scratch.path() / "Quiet/Late.txt").string());
}

// A forked child shares the parent's notification queue unless it lets go of it; reading it there would take the
// parent's events (here those of a directory the parent lists after the fork).
TEST(PathCacheNotified, AForkedChildLeavesTheParentsEventsAlone) {
  const PathCacheWatchProbe probe = ProbePathCacheWatching();
  if (!probe.systemLacks.empty()) SKIP_INTENDED() << probe.systemLacks;
  ASSERT_TRUE(probe.layerWatches) << kPathCacheKeepsNoWatch;
  files_test::ScratchDirectory scratch;
  Touch(scratch.path() / "Dir/Seed.txt");
  // The lookup before the fork makes the layer set up its notification queue, so the child
  // inherits it.
  platform::ToNativePath("X");
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child waits for the parent's signal, then resolves the path itself. It exits 1 if the pipe
  // gave no byte.
  if (child == 0) {
    char byte = 0;
    const bool woken = read(go[0], &byte, 1) == 1;
    platform::ToNativePath("DIR\\LATE.TXT");
    _exit(woken ? 0 : 1);
  }
  // Dir is listed only after the fork. The event for Late.txt then arrives on the queue the child
  // inherited.
  platform::ToNativePath("DIR\\SEED.TXT");
  Touch(scratch.path() / "Dir/Late.txt");
  ASSERT_EQ(write(go[1], "g", 1), 1);
  int status = 0;
  // Waits a short while for the child to end, so a hung child fails the test instead of stalling
  // it.
  const bool ended = test_support::WaitForChild(child, &status, test_support::kShortChildSeconds);
  close(go[0]);
  close(go[1]);
  ASSERT_TRUE(ended) << "the child that lists the folder after the fork: "
                     << test_support::ChildHung(test_support::kShortChildSeconds);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The parent must still see Late.txt, so the child's lookup did not consume the event.
  EXPECT_EQ(platform::ToNativePath("DIR\\LATE.TXT"), (scratch.path() / "Dir/Late.txt").string());
}

}  // namespace

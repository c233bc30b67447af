/*
 * Tests for the global file-function table. Switching archive use swaps between the archive-aware
 * set and the plain set while one of those default sets is installed, and leaves a caller's own
 * table in place. The tests also check that FileOpen, the file stream functions and
 * ResolveFullPath all go through whichever table is installed. Each test resets the file layer
 * before and after it runs, so no table, open file or cached path carries over between tests.
 */
#include "engine/core/files/file_functions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/archive/archive_file_layer.h"
#include "engine/core/files/plain_file.h"
#include "engine/core/public_api.h"
#include "engine/core/string_util.h"
#include "files_test_util.h"

namespace {

// Counts calls to CustomOpen. The test clears it just before the one FileOpen it checks.
int g_customOpens = 0;

StreamHandle CustomOpen(const char*, int, int) {
  ++g_customOpens;
  // A fixed handle, so the test can see from FileOpen's result that the call reached this slot.
  return 77;
}
int CustomGetCurrentDir(char* buffer) {
  // A fixed engine-form directory, so ResolveFullPath's result shows which table's getCurrentDir
  // it asked.
  CopyString(buffer, "C:\\FAKE\\DIR");
  return 0;
}

// Starts from the plain set so the other slots still work. Replacing open and getCurrentDir makes
// the table match neither default set, so IsDefaultFileFunctions reports 0.
FileFunctionTable CustomTable() {
  FileFunctionTable t = PlainFileFunctions();
  t.open = CustomOpen;
  t.getCurrentDir = CustomGetCurrentDir;
  return t;
}

class FileFunctions : public ::testing::Test {
 protected:
  void SetUp() override { files_test::ResetFileLayer(); }
  void TearDown() override { files_test::ResetFileLayer(); }
};

TEST_F(FileFunctions, DefaultSetFollowsTheArchiveSetting) {
  EXPECT_EQ(g_FileFunctions.open, &OpenArchiveAwareFile);
  EXPECT_EQ(IsDefaultFileFunctions(), 1);
  // The argument means "use archives", while archiveOff holds the inverse: passing 0 sets
  // archiveOff to 1 and installs the plain set.
  EXPECT_EQ(SetUseArchiveFilesBody(0), 0);
  EXPECT_EQ(g_System.archiveOff, 1);
  EXPECT_EQ(g_FileFunctions.open, &OpenPlainFile);
  EXPECT_EQ(IsDefaultFileFunctions(), 1);
  // The same value again changes nothing.
  const FileFunctionTable before = g_FileFunctions;
  SetUseArchiveFilesBody(0);
  // Compared byte by byte, so a repeated call that rewrote any slot would fail.
  EXPECT_EQ(std::memcmp(&before, &g_FileFunctions, sizeof before), 0);
  // Any nonzero value counts as on: 5 clears archiveOff and brings back the archive-aware read.
  SetUseArchiveFilesBody(5);
  EXPECT_EQ(g_System.archiveOff, 0);
  EXPECT_EQ(g_FileFunctions.read, &ArchiveAwareRead);
}

TEST_F(FileFunctions, CallersOwnTableSurvivesTheArchiveSwitch) {
  const FileFunctionTable custom = CustomTable();
  EXPECT_EQ(InstallFileFunctions(&custom), 0);
  EXPECT_EQ(IsDefaultFileFunctions(), 0);
  // Off and then on again, with a caller's table installed, must leave its slots alone.
  SetUseArchiveFilesBody(0);
  SetUseArchiveFilesBody(1);
  EXPECT_EQ(g_FileFunctions.open, &CustomOpen);
  g_customOpens = 0;
  EXPECT_EQ(FileOpen("anything"), 77);
  EXPECT_EQ(g_customOpens, 1);
  // The idle-check slot does not count for the default test.
  FileFunctionTable almost = ArchiveAwareFileFunctions();
  almost.idleCheck = PlainFileIdleCheck;
  InstallFileFunctions(&almost);
  EXPECT_EQ(IsDefaultFileFunctions(), 1);
  // nullptr installs the default set for the current setting: archives are on here, so the
  // archive-aware set.
  InstallFileFunctions(nullptr);
  EXPECT_EQ(g_FileFunctions.idleCheck, &ArchiveAwareIdleCheck);
}

TEST_F(FileFunctions, FileStreamAndPathResolutionFollowTheInstalledTable) {
  files_test::ScratchDirectory scratch;
  files_test::WriteFile(scratch.path() / "f.bin", {1, 2, 3, 4, 5});
  const StreamFunctions* file = GetFileStreamFunctions();
  for (int archiveOff : {0, 1}) {
    // archiveOff 0 turns archives on, so the body runs once with each default set.
    SetUseArchiveFilesBody(archiveOff == 0 ? 1 : 0);
    // The upper-case name must find the lower-case "f.bin" written above.
    StreamSource source{*file, FileOpen("F.BIN")};
    ASSERT_NE(source.handle, 0);
    std::uint8_t buffer[8];
    // Seek to 1 from the start, then read 2 items of 2 bytes: file bytes 2 to 5 land in
    // buffer[0..3], so buffer[3] is 5 and tell is 5.
    EXPECT_EQ(source.functions.seek(source.handle, 1, 0), 0);
    EXPECT_EQ(source.functions.read(buffer, 2, 2, source.handle), 2);
    EXPECT_EQ(buffer[3], 5);
    EXPECT_EQ(source.functions.tell(source.handle), 5);
    // Reaching the end exactly does not set the flag; only the following read that gets nothing
    // makes eof report -1.
    EXPECT_EQ(source.functions.eof(source.handle), 0);
    EXPECT_EQ(source.functions.read(buffer, 1, 1, source.handle), 0);
    EXPECT_EQ(source.functions.eof(source.handle), -1);
    EXPECT_EQ(source.functions.idleCheck(source.handle), 1);
    EXPECT_EQ(source.functions.close(source.handle), 0);
  }

  char out[kMaxPath];
  // The backslash path is joined to the current directory, which is the scratch directory.
  ASSERT_EQ(ResolveFullPath("x\\y", out, nullptr), 0);
  EXPECT_EQ(platform::ToNativePath(out), (scratch.path() / "x/y").string());
  const FileFunctionTable custom = CustomTable();
  InstallFileFunctions(&custom);
  ASSERT_EQ(ResolveFullPath("x\\y", out, nullptr), 0);
  // With the custom table, the result is that table's directory, a backslash, then the relative
  // path.
  EXPECT_STREQ(out, "C:\\FAKE\\DIR\\x\\y");
}

TEST_F(FileFunctions, CurrentDirectorySlotsOfTheArchiveAwareSet) {
  files_test::ScratchDirectory scratch;
  std::filesystem::create_directory(scratch.path() / "Saves");
  char buffer[kMaxPath];
  // The archive-aware set returns the current directory in engine form, which maps back to the
  // scratch directory.
  EXPECT_EQ(FileGetCurrentDir(buffer), 0);
  EXPECT_EQ(platform::ToNativePath(buffer), scratch.path().string());
  // "SAVES" reaches the folder "Saves", so the name is matched without regard to letter case.
  EXPECT_EQ(FileSetCurrentDir("SAVES"), 0);
  EXPECT_EQ(std::filesystem::current_path(), scratch.path() / "Saves");
  // A missing directory also returns 0, as success does, unlike the plain set's 1 or 0.
  EXPECT_EQ(FileSetCurrentDir("MISSING"), 0);
  // The engine-form buffer read above takes the process back to the scratch directory.
  EXPECT_EQ(FileSetCurrentDir(buffer), 0);
  EXPECT_EQ(std::filesystem::current_path(), scratch.path());
}

}  // namespace

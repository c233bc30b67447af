/*
 * Tests the archive-aware file layer. FileOpen takes engine paths with backslashes, looks for an
 * archive named after a directory on the path (using the extension and key currently set), and
 * opens members from it, falling back to plain files otherwise. The tests also cover the read,
 * seek, tell, eof and close calls per handle, the cache of open archives, the handle limit and bad
 * handles, and MakeFullPath. Archives are built by running the packer tool on files written into a
 * scratch directory, or in process with WriteArchive. The fixture resets the layer around each
 * test and sets extension "PAC" and key "3842", the key the packer is given with -k. IsMember
 * looks into g_ArchiveLayer's slots to tell a member (kind 1) from other handles.
 */
#include "engine/core/archive/archive_file_layer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "engine/core/archive/archive_writer.h"
#include "engine/core/files/file_functions.h"
#include "engine/core/log.h"
#include "engine/core/mem_stream.h"
#include "engine/core/files/plain_file.h"
#include "engine/core/public_api.h"
#include "engine/core/string_util.h"
#include "files_test_util.h"
#include "platform/base/debug_output.h"

namespace {

using files_test::Bytes;
namespace fs = std::filesystem;

// Runs the packer tool; its output line.
std::string Pack(const std::string& arguments) {
  // stderr is merged into the pipe so the packer's error text appears in failure messages.
  const std::string command = std::string(ARCHIVE_PACKER_PATH) + " " + arguments + " 2>&1";
  // pclose is the deleter. If popen fails the pointer is null, the loop does not run, and the
  // output is empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char buffer[256];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;
  return output;
}

bool IsMember(StreamHandle handle) {
  // Clearing kFileHandleTag's bits gives the slot index. An index out of range, an empty slot, or
  // a slot of another kind is not a member.
  const auto slot = static_cast<std::uint32_t>(handle) & ~kFileHandleTag;
  return slot < kMaxOpenFiles && g_ArchiveLayer.files[slot] != nullptr && g_ArchiveLayer.files[slot]->kind == 1;
}

class ArchiveLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    files_test::ResetFileLayer();
    SetArchiveExtensionBody("PAC");
    SetArchiveKeyStringBody("3842");
  }
  void TearDown() override { files_test::ResetFileLayer(); }

  // gsx/ with stored and compressible files, a subdirectory and mixed-case names, packed into GSX.PAC.
  void MakeGsx() {
    // Two random (incompressible) files, three text files and one empty file. The assertion below
    // relies on the packer reporting exactly 6 files with 3 compressed.
    files_ = {
        {"gsx/Title.png", files_test::RandomBytes(20000, 1)},
        {"gsx/script.TXT", files_test::TextBytes(60000, 2)},
        {"gsx/sub/A.png", files_test::RandomBytes(3000, 3)},
        {"gsx/sub/Map.Dat", files_test::TextBytes(9000, 4)},
        {"gsx/sub/Deeper/mixed.Case.bin", files_test::TextBytes(70000, 5)},
        {"gsx/sub/Deeper/empty", {}},
    };
    for (const auto& [path, data] : files_) files_test::WriteFile(scratch_.path() / path, data);
    const std::string output = Pack("-k 3842 gsx GSX.PAC");
    ASSERT_NE(output.find("6 files (3 compressed)"), std::string::npos) << output;
  }

  files_test::ScratchDirectory scratch_;
  std::map<std::string, Bytes> files_;
};

// The engine path a test asks for: backslashes and another letter case than on disk.
std::string RequestPath(const std::string& path) {
  // Letters at even indices are upper-cased and the rest lower-cased. For example, "gsx/sub/A.png"
  // becomes "GsX\SuB\A.PnG".
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    out += c == '/' ? '\\' : (i % 2 == 0 ? static_cast<char>(std::toupper(c)) : static_cast<char>(std::tolower(c)));
  }
  return out;
}

TEST_F(ArchiveLayer, PackedMembersReadExactlyByWholeAndPartialReads) {
  MakeGsx();
  // The seed is fixed, so the random seeks and read sizes repeat from run to run.
  std::mt19937 gen(99);
  for (const auto& [path, data] : files_) {
    const std::string request = RequestPath(path);
    const StreamHandle h = FileOpen(request.c_str());
    ASSERT_NE(h, 0) << request;
    EXPECT_EQ(static_cast<std::uint32_t>(h) & 0xF0000000u, 0xF0000000u);
    EXPECT_TRUE(IsMember(h)) << request;
    // A whole read in 1000-byte steps must match the data, leave the end flag at -1, and leave
    // tell at the size.
    EXPECT_EQ(files_test::ReadAllThroughTable(h, 1000), data) << request;
    EXPECT_EQ(FileEof(h), -1);
    EXPECT_EQ(FileTell(h), static_cast<int>(data.size()));

    for (int round = 0; round < 40 && !data.empty(); ++round) {
      // Origin 0 is the start, 1 the current position and 2 the end. Seeking by target - base
      // always lands on target. For a 3000-byte file, origin 2 and target 1200 give an offset of
      // -1800.
      const int origin = static_cast<int>(gen() % 3);
      const int target = static_cast<int>(gen() % data.size());
      const int base = origin == 0 ? 0 : origin == 1 ? FileTell(h) : static_cast<int>(data.size());
      ASSERT_EQ(FileSeek(h, target - base, origin), 0);
      EXPECT_EQ(FileEof(h), 0);
      ASSERT_EQ(FileTell(h), target);
      const int want = static_cast<int>(gen() % 5000);
      Bytes buffer(static_cast<size_t>(want));
      const int got = FileRead(buffer.data(), 1, want, h);
      // A read stops at the end. Asking for 4000 bytes at 1200 in a 3000-byte file gives 1800.
      const int expected = std::min(want, static_cast<int>(data.size()) - target);
      ASSERT_EQ(got, expected) << request << " at " << target;
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + got, data.begin() + target)) << request;
    }
    EXPECT_EQ(FileClose(h), 0);
  }
  // Every handle is closed, but the archive stays cached.
  EXPECT_EQ(g_ArchiveLayer.fileCount, 0);
  EXPECT_EQ(g_ArchiveLayer.archiveCount, 1);
}

// Through the table a member counts bytes, not items, and delivers a partial item at its end; a plain file beside it
// counts whole items.
TEST_F(ArchiveLayer, MembersCountBytesWherePlainFilesCountItems) {
  MakeGsx();
  const Bytes& a = files_["gsx/sub/A.png"];
  const StreamHandle h = FileOpen("gsx\\sub\\a.png");
  ASSERT_TRUE(IsMember(h));
  std::uint8_t buffer[16];
  // Three 4-byte items come back as 12, a count of bytes. From 2990, the same request yields the
  // last 10 bytes, including a partial item.
  EXPECT_EQ(FileRead(buffer, 4, 3, h), 12);
  EXPECT_EQ(FileTell(h), 12);
  FileSeek(h, -10, 2);
  EXPECT_EQ(FileRead(buffer, 4, 3, h), 10);
  EXPECT_TRUE(std::equal(buffer, buffer + 10, a.end() - 10));
  EXPECT_EQ(FileTell(h), 3000);
  EXPECT_EQ(FileEof(h), 0);
  // A read at the end returns 0 and sets the end flag to -1. A later read keeps it set until the
  // seek below clears it.
  EXPECT_EQ(FileRead(buffer, 4, 1, h), 0);
  EXPECT_EQ(FileEof(h), -1);
  // The end flag holds until a seek.
  EXPECT_EQ(FileRead(buffer, 1, 4, h), 0);
  FileSeek(h, -2, 2);
  EXPECT_EQ(FileEof(h), 0);
  EXPECT_EQ(FileRead(buffer, 1, 4, h), 2);
  EXPECT_EQ(buffer[1], a[2999]);
  // An item size of 0 reads nothing.
  EXPECT_EQ(FileRead(buffer, 0, 4, h), 0);
  FileClose(h);

  files_test::WriteFile(scratch_.path() / "loose.bin", a);
  const StreamHandle plain = FileOpen("loose.bin");
  ASSERT_NE(plain, 0);
  ASSERT_FALSE(IsMember(plain));
  // The plain copy of the same file reports 3 whole items for the same request.
  EXPECT_EQ(FileRead(buffer, 4, 3, plain), 3);
  FileClose(plain);
}

// A read of no items reports the end when it is made at the end, and reads nothing elsewhere: alike for a member, a
// plain file (direct and threaded) and a memory stream.
TEST_F(ArchiveLayer, AReadOfNoItemsAtTheEndSetsEof) {
  MakeGsx();
  const Bytes& a = files_["gsx/sub/A.png"];
  files_test::WriteFile(scratch_.path() / "loose.bin", a);
  struct Case {
    const char* what;
    StreamSource source;
  };
  // Each kind is driven only through its function table. A zero-item read at 10 leaves eof 0 and
  // tell at 10, while one made at the end (3000) sets eof.
  const Case cases[] = {
      {"member", {*GetFileStreamFunctions(), FileOpen("gsx\\sub\\a.png")}},
      {"plain file", {*GetFileStreamFunctions(), FileOpen("loose.bin")}},
      {"threaded plain file", {*GetFileStreamFunctions(), FileOpen("loose.bin", 1)}},
      {"memory stream",
       {*GetMemStreamFunctions(),
        reinterpret_cast<StreamHandle>(OpenMemStream(a.data(), static_cast<std::uint32_t>(a.size())))}},
  };
  ASSERT_TRUE(IsMember(cases[0].source.handle));
  ASSERT_FALSE(IsMember(cases[1].source.handle));
  for (const Case& c : cases) {
    const StreamSource& s = c.source;
    ASSERT_NE(s.handle, 0) << c.what;
    std::uint8_t buffer[4] = {};
    // A seek to 10 followed by a read of no items must not move the position.
    ASSERT_EQ(s.functions.seek(s.handle, 10, 0), 0);
    EXPECT_EQ(s.functions.read(buffer, 4, 0, s.handle), 0) << c.what;
    EXPECT_EQ(s.functions.eof(s.handle), 0) << c.what;
    EXPECT_EQ(s.functions.tell(s.handle), 10) << c.what;
    // Right after a seek to the end, eof is still 0; only the zero-item read sets it.
    ASSERT_EQ(s.functions.seek(s.handle, 0, 2), 0);
    EXPECT_EQ(s.functions.eof(s.handle), 0) << c.what;
    EXPECT_EQ(s.functions.read(buffer, 4, 0, s.handle), 0) << c.what;
    EXPECT_NE(s.functions.eof(s.handle), 0) << c.what;
    EXPECT_EQ(s.functions.tell(s.handle), 3000) << c.what;
    EXPECT_EQ(s.functions.close(s.handle), 0) << c.what;
  }
}

TEST_F(ArchiveLayer, SecondFileOfTheArchiveTakesTheFastPath) {
  // data/IMG.PAC beside data/img; then DATA.PAC beside data, made from other contents.
  const Bytes a = files_test::RandomBytes(500, 1);
  const Bytes b = files_test::RandomBytes(600, 2);
  files_test::WriteFile(scratch_.path() / "data/img/a.png", a);
  files_test::WriteFile(scratch_.path() / "data/img/b.png", b);
  files_test::WriteFile(scratch_.path() / "data/img2/q.txt", {'q'});
  // data/img is packed into data/IMG.PAC, beside the directory it replaces.
  ASSERT_NE(Pack("-k 3842 data/img data/IMG.PAC").find("2 files"), std::string::npos);

  StreamHandle h = FileOpen("data\\img\\a.png");
  ASSERT_TRUE(IsMember(h));
  EXPECT_EQ(files_test::ReadAllThroughTable(h, 64), a);
  FileClose(h);
  // A directory whose name only begins like the remembered one is searched, not taken as the same archive.
  h = FileOpen("data\\img2\\q.txt");
  ASSERT_NE(h, 0);
  EXPECT_FALSE(IsMember(h));
  FileClose(h);

  // DATA.PAC is built from "other", so its img/b.png differs from data/img/b.png and shows which
  // archive answered.
  const Bytes otherB = files_test::RandomBytes(600, 3);
  const Bytes c = files_test::RandomBytes(70, 4);
  files_test::WriteFile(scratch_.path() / "other/img/b.png", otherB);
  files_test::WriteFile(scratch_.path() / "other/c.txt", c);
  ASSERT_NE(Pack("-k 3842 other DATA.PAC").find("2 files"), std::string::npos);

  // Inside the remembered directory: no search, so the shallower DATA.PAC is not seen.
  h = FileOpen("DATA\\IMG\\B.PNG");
  ASSERT_TRUE(IsMember(h));
  EXPECT_EQ(files_test::ReadAllThroughTable(h, 64), b);
  FileClose(h);
  // Outside it: the search from the shallowest directory finds DATA.PAC.
  h = FileOpen("data\\c.txt");
  ASSERT_TRUE(IsMember(h));
  EXPECT_EQ(files_test::ReadAllThroughTable(h, 64), c);
  FileClose(h);
  // After the open of data\c.txt, data\img\b.png also comes from DATA.PAC rather than
  // data/IMG.PAC.
  h = FileOpen("data\\img\\b.png");
  ASSERT_TRUE(IsMember(h));
  EXPECT_EQ(files_test::ReadAllThroughTable(h, 64), otherB);
  FileClose(h);
}

TEST_F(ArchiveLayer, MissingMemberIsNotLookedForOnDisk) {
  MakeGsx();
  files_test::WriteFile(scratch_.path() / "gsx/extra.txt", {'x'});
  files_test::WriteFile(scratch_.path() / "loose.txt", {'l'});
  // A file present on disk under gsx but absent from the archive gives 0, as does a directory of
  // the archive. Neither failure leaves a handle or an archive reference behind.
  EXPECT_EQ(FileOpen("gsx\\extra.txt"), 0);
  EXPECT_EQ(FileOpen("gsx\\sub"), 0);  // a directory of the archive
  EXPECT_EQ(g_ArchiveLayer.fileCount, 0);
  for (int i = 0; i < kMaxCachedArchives; ++i) {
    if (g_ArchiveLayer.archives[i] != nullptr) {
      EXPECT_EQ(g_ArchiveLayer.archives[i]->referenceCount, 0);
    }
  }
  // Paths under no archive open the plain file by the path as given.
  StreamHandle h = FileOpen("loose.txt");
  ASSERT_NE(h, 0);
  EXPECT_FALSE(IsMember(h));
  FileClose(h);
  // Without the archive the plain file opens.
  fs::remove(scratch_.path() / "GSX.PAC");
  // The cached GSX.PAC is released before the next open, which then finds no archive and opens the
  // plain file.
  ReleaseUnusedArchives();
  h = FileOpen("gsx\\extra.txt");
  ASSERT_NE(h, 0);
  EXPECT_FALSE(IsMember(h));
  FileClose(h);
}

TEST_F(ArchiveLayer, PlainOnlyModeIgnoresArchives) {
  MakeGsx();
  // With archives turned off, the open yields a plain handle that PlainFileSize accepts. Turning
  // them back on puts OpenArchiveAwareFile back into the table.
  EXPECT_EQ(SetUseArchiveFiles(0), 0);
  const StreamHandle h = FileOpen("gsx\\sub\\A.png");
  ASSERT_NE(h, 0);
  EXPECT_EQ(PlainFileSize(h), 3000) << "a plain-set handle";
  EXPECT_EQ(files_test::ReadAllThroughTable(h, 700), files_["gsx/sub/A.png"]);
  FileClose(h);
  EXPECT_EQ(SetUseArchiveFiles(1), 0);
  EXPECT_EQ(g_FileFunctions.open, &OpenArchiveAwareFile);
}

TEST_F(ArchiveLayer, SettingsChooseTheArchiveAndItsKey) {
  MakeGsx();
  struct Case {
    const char* what;
    const char* extension;
    const char* key;
    bool member;
  };
  // The cases cover a 64-character extension, which is refused. An empty extension leaves the
  // default. Lower case "pac" still finds GSX.PAC. A wrong or empty key disables the archive. A
  // 20-character key keeps its first 12 characters, "384238423842", which still opens it.
  const std::string longExtension(64, 'P');
  const Case cases[] = {
      {"PAC with the key", "PAC", "3842", true},
      {"the default extension ZUR finds no archive", "", "3842", false},
      {"an extension of 64 characters is refused", longExtension.c_str(), "3842", false},
      {"lower-case extension", "pac", "3842", true},
      {"a wrong key makes the archive unusable", "PAC", "0000", false},
      {"an empty key makes the archive unusable", "PAC", "", false},
      {"a key string cut to 12 characters", "PAC", "384238423842XXXXXXXX", true},
  };
  for (const Case& c : cases) {
    // The layer is reset for each case, so no archive cached by an earlier case decides the
    // result.
    files_test::ResetFileLayer();
    SetArchiveExtensionBody(c.extension);
    SetArchiveKeyStringBody(c.key);
    const StreamHandle h = FileOpen("gsx\\sub\\a.png");
    ASSERT_NE(h, 0) << c.what;  // the plain file is there when the archive is not usable
    EXPECT_EQ(IsMember(h), c.member) << c.what;
    FileClose(h);
  }
  // Twenty characters are cut to the first 12. A null key clears keyStringSet.
  SetArchiveKeyString("0123456789abcdefghij");
  EXPECT_STREQ(g_ArchiveLayer.keyString, "0123456789ab");
  SetArchiveKeyString(nullptr);
  EXPECT_EQ(g_ArchiveLayer.keyStringSet, 0);
  SetArchiveExtension("DAT");
  EXPECT_STREQ(g_ArchiveLayer.extension, "DAT");
}

TEST_F(ArchiveLayer, HandleLimitAndBadHandles) {
  MakeGsx();
  std::string logged;
  // Debug output is captured, logging is turned on and the start-up directory is set for the limit
  // message below. All three are restored afterwards.
  platform::SetDebugOutputSink([&logged](std::string_view text) { logged += text; });
  const int savedLogOff = g_System.logOff;
  g_System.logOff = 0;
  CopyString(g_System.startupDirectory, platform::ToEnginePath(scratch_.path().string()).c_str());

  std::vector<StreamHandle> handles;
  // kMaxOpenFiles handles, alternating between two members, fill every slot. One more open gives 0
  // and logs the limit message.
  for (int i = 0; i < kMaxOpenFiles; ++i) {
    handles.push_back(FileOpen(i % 2 == 0 ? "gsx\\title.png" : "gsx\\sub\\deeper\\mixed.case.bin"));
    ASSERT_NE(handles.back(), 0) << i;
  }
  EXPECT_EQ(FileOpen("gsx\\title.png"), 0);
  EXPECT_NE(logged.find("同時に開けるファイルの数が限界を超えました\r\n"), std::string::npos);
  // Closing one handle frees its slot, and the next open returns that same handle value.
  FileClose(handles[100]);
  const StreamHandle again = FileOpen("gsx\\title.png");
  EXPECT_EQ(again, handles[100]);  // the freed slot
  for (StreamHandle h : handles) EXPECT_EQ(FileClose(h), 0);
  EXPECT_EQ(g_ArchiveLayer.fileCount, 0);

  platform::SetDebugOutputSink({});
  g_System.logOff = savedLogOff;
  g_System.startupDirectory[0] = '\0';

  std::uint8_t buffer[4];
  const StreamHandle closed = handles[0];
  // The handles are 0, a closed handle, tagged values, all bits set, an untagged value, -1, and a
  // value above 32 bits. Every call returns -1 except FileIdleCheck, which returns 1.
  for (StreamHandle h :
       {StreamHandle{0}, closed, StreamHandle{0xF0000000u | 511}, StreamHandle{0xF0000000u | 512},
        StreamHandle{0xFFFFFFFFu}, StreamHandle{0x12345678}, StreamHandle{-1}, StreamHandle{0x1F0000000ll}}) {
    EXPECT_EQ(FileClose(h), -1) << h;
    EXPECT_EQ(FileTell(h), -1) << h;
    EXPECT_EQ(FileSeek(h, 0, 0), -1) << h;
    EXPECT_EQ(FileRead(buffer, 1, 4, h), -1) << h;
    EXPECT_EQ(FileEof(h), -1) << h;
    EXPECT_EQ(FileIdleCheck(h), 1) << h;
  }
  // A handle kept in a 32-bit int (sign-extended on the way back) still works.
  const int narrow = static_cast<int>(FileOpen("gsx\\title.png"));
  // The tag sets the int's sign bit, so the narrowed handle is negative and sign-extends when cast
  // back.
  EXPECT_LT(narrow, 0);
  EXPECT_EQ(FileRead(buffer, 1, 4, static_cast<StreamHandle>(narrow)), 4);
  EXPECT_EQ(FileClose(static_cast<StreamHandle>(narrow)), 0);
}

TEST_F(ArchiveLayer, CacheKeepsArchivesUntilReleasedAndMakesRoomWhenFull) {
  // 513 directories, each with its archive beside it.
  std::vector<std::uint8_t> image;
  std::string error;
  ArchiveWriterEntry root;
  root.directory = true;
  // One image holding a single file "f" with bytes {1, 2, 3} is written as D0.PAC through
  // D512.PAC.
  ArchiveWriterEntry file;
  file.name = "f";
  file.data = {1, 2, 3};
  root.children.push_back(file);
  ASSERT_TRUE(WriteArchive(root, MakeArchiveWriteOptions("3842"), &image, &error));
  for (int i = 0; i <= kMaxCachedArchives; ++i)
    files_test::WriteFile(scratch_.path() / ("D" + std::to_string(i) + ".PAC"), image);

  // d0's member stays open, so its archive stays referenced. The archives opened in the loop are
  // closed again and left unused.
  const StreamHandle kept = FileOpen("d0\\f");
  ASSERT_TRUE(IsMember(kept));
  for (int i = 1; i < kMaxCachedArchives; ++i) {
    const StreamHandle h = FileOpen(("d" + std::to_string(i) + "\\f").c_str());
    ASSERT_TRUE(IsMember(h)) << i;
    FileClose(h);
  }
  EXPECT_EQ(g_ArchiveLayer.archiveCount, kMaxCachedArchives);
  // The 513th archive: the unused ones are released first.
  const StreamHandle h = FileOpen("d512\\f");
  ASSERT_TRUE(IsMember(h));
  // Making room released every unused archive, leaving only d0 and d512. The kept handle still
  // reads 1, 2, 3.
  EXPECT_EQ(g_ArchiveLayer.archiveCount, 2);
  std::uint8_t buffer[3];
  EXPECT_EQ(FileRead(buffer, 1, 3, kept), 3);
  EXPECT_EQ(buffer[2], 3);
  FileClose(h);
  FileClose(kept);
  // Once both handles are closed, releasing empties the cache.
  ReleaseUnusedArchives();
  EXPECT_EQ(g_ArchiveLayer.archiveCount, 0);
}

TEST(MakeFullPath, UpperCasesAndResolvesAgainstTheCurrentDirectory) {
  files_test::ScratchDirectory scratch;
  char cwd[kMaxPath];
  // A null path gives the current directory, the scratch directory, upper-cased in engine form.
  ASSERT_EQ(MakeFullPath(nullptr, cwd), 0);
  std::string upper = platform::ToEnginePath(scratch.path().string());
  UpperCaseSjis(upper.data());
  EXPECT_EQ(std::string(cwd), upper);
  struct Case {
    const char* path;
    std::string expected;  // empty: -1
  };
  // The cases cover mixed separators, resolving "." and "..", dropping a trailing separator, and
  // keeping a last "." or "..". A root-relative path takes C:, a drive-relative path takes the
  // drive's root, and ".." above the root stays at the root. SJIS names are kept as they are, and
  // an empty component gives -1.
  const Case cases[] = {
      {"gsx\\sub/a.png", upper + "\\GSX\\SUB\\A.PNG"},
      {".\\a\\..\\b", upper + "\\B"},
      {"dir\\", upper + "\\DIR"},
      // A last "." or ".." is kept as it is; before a separator it is resolved.
      {"dir\\..", upper + "\\DIR\\.."},
      {"a\\.", upper + "\\A\\."},
      {"..\\x\\..\\.", upper.substr(0, upper.rfind('\\')) + "\\."},
      {"\\top\\x", "C:\\TOP\\X"},
      {"d:x", "D:\\X"},
      {"d:\\..\\..\\y", "D:\\Y"},
      {"テ\\表\\b", upper + "\\テ\\表\\B"},
      {"a\\\\b", ""},
  };
  for (const Case& c : cases) {
    char out[kMaxPath];
    // The output is compared only when the result is 0.
    const int result = MakeFullPath(c.path, out);
    if (c.expected.empty()) {
      EXPECT_EQ(result, -1) << c.path;
    } else {
      ASSERT_EQ(result, 0) << c.path;
      EXPECT_EQ(std::string(out), c.expected) << c.path;
    }
  }
}

}  // namespace

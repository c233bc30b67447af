/*
 * Checks the log writer through LogFixture: WriteLog and LogPrintf stamp a number and colon where
 * a new line begins, turn each lone LF into CR LF without splitting Shift-JIS double-byte
 * characters, and send the same text without the stamp to the debugger copy kept in debug_. The
 * indent level adds tabs after the stamp, StartLog empties the file or creates none, and the
 * switch-off flag silences both outputs.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <regex>

#include "engine/core/public_api.h"
#include "log_fixture.h"

namespace {

using Log = LogFixture;

// Only one stamp: b follows a line break inside the same call and gets none, and c, from a second
// call, gets none either, as the first call's text did not end in a line break.
TEST_F(Log, StampsLineStartsAndTurnsLfIntoCrLf) {
  WriteLog("a\nb");
  WriteLog("c\n");
  const std::string text = LogText();
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]+:a\r\nbc\r\n"))) << text;
  EXPECT_EQ(debug_, "a\r\nbc\r\n");
}

TEST_F(Log, TextWithCrLfIsWrittenUnchanged) {
  WriteLog("x\r\ny\r\n");
  EXPECT_EQ(Unstamped(), "x\r\ny\r\n");
}

TEST_F(Log, IndentPutsTabsAfterTheStampInFileAndDebugger) {
  IncreaseLogIndent();
  IncreaseLogIndent();
  WriteLog("one\n");
  DecreaseLogIndent();
  WriteLog("two\n");
  DecreaseLogIndent();
  DecreaseLogIndent();  // never below 0
  WriteLog("three\n");
  EXPECT_TRUE(std::regex_match(LogText(), std::regex("[0-9]+:\t\tone\r\n[0-9]+:\ttwo\r\n[0-9]+:three\r\n")))
      << LogText();
  EXPECT_EQ(debug_, "\t\tone\r\n\ttwo\r\nthree\r\n");
}

TEST_F(Log, DoubleByteCharactersAreNotSplitByTheConversion) {
  // 0x81 0x0A would be a lead byte followed by a byte that merely looks like LF: it must not become CR LF.
  const char text[] = {'\x81', '\n', 'z', '\n', '\0'};
  WriteLog(text);
  // The lead byte 0x81 takes the LF after it as its second byte, so only the LF after z gains a
  // CR.
  EXPECT_EQ(Unstamped(), std::string("\x81\nz\r\n"));
}

TEST_F(Log, LongTextsTakeTheLargeBuffer) {
  std::string text;
  // 600 bytes go in and 800 come out, as each of the 200 LFs gains a CR.
  for (int i = 0; i < 200; ++i) text += "ab\n";
  WriteLog(text.c_str());
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += "ab\r\n";
  EXPECT_EQ(Unstamped(), expected);
}

TEST_F(Log, LogPrintfAppendsLineEndAndReturnsMinusOne) {
  EXPECT_EQ(LogPrintf("value %d", 42), -1);
  EXPECT_EQ(WriteLog("x\n"), -1);
  EXPECT_EQ(Unstamped(), "value 42\r\nx\r\n");
}

TEST_F(Log, SwitchedOffWritesNothingAnywhere) {
  // Passing 0 sets logOff to 1: the flag's sense is the opposite of the argument's.
  SetLogFileOutput(0);
  EXPECT_EQ(g_System.logOff, 1);
  WriteLog("hidden\n");
  EXPECT_EQ(LogText(), "");
  EXPECT_EQ(debug_, "");
  SetLogFileOutput(1);
  EXPECT_EQ(g_System.logOff, 0);
}

TEST_F(Log, StartWithLogOffCreatesNoFile) {
  std::filesystem::remove(dir_ + "/Log.txt");
  g_System.logOff = 1;
  StartLog();
  WriteLog("nothing\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Log.txt"));
  g_System.logOff = 0;
}

TEST_F(Log, StartLogEmptiesAnOldLog) {
  WriteLog("old\n");
  StartLog();
  EXPECT_EQ(LogText(), "");
}

TEST_F(Log, GoesInsideAStartUpDirectoryWhoseLastByteIsABackslashTrailByte) {
  // 0x95 0x5C is one double-byte character: its second byte is no separator, so the log name still needs one.
  const std::string sub = dir_ + "/" + platform::Cp932ToUtf8("\x95\x5C");
  // Removed first, so that the single entry counted below can only be the new directory.
  std::filesystem::remove(dir_ + "/Log.txt");
  ASSERT_TRUE(std::filesystem::create_directory(sub));
  CopyString(g_System.startupDirectory, platform::ToEnginePath(sub).c_str());
  StartLog();
  WriteLog("inside\n");
  EXPECT_TRUE(std::filesystem::exists(sub + "/Log.txt"));
  // Nothing beside the directory (the log's name glued to the directory's would be).
  const auto entries = std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator());
  EXPECT_EQ(entries, 1);
}

TEST_F(Log, JapaneseTextIsWrittenAsCp932) {
  WriteLog("ログ\n");
  EXPECT_EQ(Unstamped(), std::string("\x83\x8D\x83\x4F\r\n"));
}

}  // namespace

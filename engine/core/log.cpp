/*
 * Text logging to a file in the start-up directory and to the debug output, plus an on-screen log
 * drawn with its own font. StartLog names and empties the file and sets the clock base. Each
 * WriteLog converts line ends, opens the file for append, writes and closes it again, so nothing
 * stays open between calls. A line's first write gets a millisecond stamp and the current indent,
 * and logMidLine carries whether the last write ended mid-line. In user window mode text goes only
 * to the debug output.
 */
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/mem_alloc.h"
#include "engine/core/string_util.h"
#include "engine/core/system_record.h"
#include "engine/core/window/window.h"
#include "engine/graphics/color_data.h"
#include "engine/graphics/ddraw_device.h"
#include "engine/graphics/font.h"
#include "platform/base/clock.h"
#include "platform/base/debug_output.h"
#include "platform/files/file.h"

ScreenLog g_ScreenLog{};

namespace {

constexpr int kSmallBuffer = 256;

// The log file's engine path: the log file name inside the start-up directory. A backslash ends the directory only
// as a character of its own, not as the second byte of a double-byte one.
std::string LogFilePath() {
  // Example: a directory whose last character is double-byte with a backslash as its second byte
  // still gets a backslash appended.
  std::string path = g_System.startupDirectory;
  bool endsWithSeparator = false;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsSjisLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
      endsWithSeparator = false;
    } else {
      endsWithSeparator = path[i] == '\\';
    }
  }
  if (!endsWithSeparator) path += '\\';
  return path + g_System.logFileName;
}

void WriteAll(platform::FileHandle file, const char* data, size_t size) {
  std::uint32_t done = 0;
  if (file != platform::kInvalidFileHandle) platform::WriteToFile(file, data, static_cast<std::uint32_t>(size), &done);
}

// Bytes the CRLF conversion of text needs, terminator included.
size_t ConvertedSize(const char* text) {
  size_t size = std::strlen(text) + 1;
  // Each LF may gain a CR, so one extra byte per LF: "a\nb" needs 3 + 1 + 1 = 5 bytes.
  for (const char* p = text; *p != '\0'; ++p) size += *p == '\n' ? 1 : 0;
  return size;
}

// LF becomes CRLF, skipping double-byte characters; at the first LF that already has its CR the rest is copied as
// it stands.
void ConvertLineEnds(const char* text, char* out) {
  const char* p = text;
  while (const char* lf = FindCharSjis(p, '\n')) {
    // Stopping here means text that already uses CRLF gains no second CR.
    if (lf > text && lf[-1] == '\r') break;
    const size_t before = static_cast<size_t>(lf - p);
    std::memcpy(out, p, before);
    out += before;
    *out++ = '\r';
    *out++ = '\n';
    p = lf + 1;
  }
  std::strcpy(out, p);
}

}  // namespace

int StartLog() {
  if (g_System.logOff == 1 || g_System.userWindowMode == 1) return 1;
  if (g_System.logDatedName == 1) {
    const platform::LocalTime t = platform::GetLocalTime();
    // The dated name is "Log" followed by the six numbers joined by underscores, then ".txt"; the
    // first number has no underscore before it.
    const int parts[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    CopyString(g_System.logFileName, "Log");
    char number[16];
    for (int i = 0; i < 6; ++i) {
      if (i > 0) AppendString(g_System.logFileName, "_");
      AppendString(g_System.logFileName, IntToString(parts[i], number, 10));
    }
    AppendString(g_System.logFileName, ".txt");
  } else {
    CopyString(g_System.logFileName, "Log.txt");
  }
  // The log starts empty.
  const std::string path = LogFilePath();
  platform::DeleteFileEngine(path.c_str());
  const platform::FileHandle file = platform::CreateNewFile(path.c_str());
  if (file != platform::kInvalidFileHandle) platform::CloseFile(file);
  g_System.logIndent = 0;
  g_System.logMidLine = 0;
  // WriteLog's stamps count milliseconds from this moment.
  g_System.logStartTime = platform::MillisecondClock();
  return 1;
}

int WriteLog(const char* text) {
  // User window mode writes even when file logging is off.
  if (g_System.logOff == 1 && g_System.userWindowMode != 1) return -1;

  char small[kSmallBuffer];
  const size_t needed = ConvertedSize(text);
  char* converted = small;
  // Text needing more than 256 bytes after conversion gets a heap buffer, freed at the end.
  if (needed > sizeof small) {
    converted = static_cast<char*>(MemAlloc(static_cast<int>(needed), nullptr, -1));
    if (converted == nullptr) return -1;
  }
  ConvertLineEnds(text, converted);
  const size_t length = std::strlen(converted);

  if (g_System.userWindowMode == 1) {
    platform::DebugOutput(converted);
  } else if (g_System.startupDirectory[0] != '\0') {
    const std::string path = LogFilePath();
    const platform::FileHandle fd = platform::OpenFileForAppend(path.c_str());
    // Stamp and indent are written only at the start of a line, so several calls that build one
    // line share one stamp.
    if (g_System.logMidLine == 0) {
      if (g_System.logStampOff != 1) {
        char stamp[16];
        const int n = std::snprintf(stamp, sizeof stamp,
                                    "%d:", static_cast<int>(platform::MillisecondClock() - g_System.logStartTime));
        WriteAll(fd, stamp, static_cast<size_t>(n));
      }
      if (g_System.logIndent > 0) {
        char tabs[256];
        std::memset(tabs, '\t', static_cast<size_t>(g_System.logIndent));
        WriteAll(fd, tabs, static_cast<size_t>(g_System.logIndent));
        platform::DebugOutput(std::string_view(tabs, static_cast<size_t>(g_System.logIndent)));
      }
    }
    WriteAll(fd, converted, length);
    platform::DebugOutput(converted);
    // An empty text also sets the mid-line flag, so the next write gets no stamp.
    g_System.logMidLine = (length == 0 || converted[length - 1] != '\n') ? 1 : 0;
    if (fd != platform::kInvalidFileHandle) platform::CloseFile(fd);
  }

  if (converted != small) MemFree(converted);
  return -1;
}

int LogPrintf(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // One byte is held back for the newline: at most 1022 characters, then "\n" and the terminator.
  std::vsnprintf(buffer, sizeof buffer - 1, format, args);
  va_end(args);
  std::strcat(buffer, "\n");
  return WriteLog(buffer);
}

int IncreaseLogIndent() {
  // The cap of 255 keeps the indent within the 256-tab buffer of WriteLog.
  if (g_System.logIndent < 255) ++g_System.logIndent;
  return 0;
}

int DecreaseLogIndent() {
  if (g_System.logIndent > 0) --g_System.logIndent;
  return 0;
}

int SetLogFileOutputBody(int on) {
  g_System.logOff = on == 0 ? 1 : 0;
  return 0;
}

int GetScreenLogLineCount() { return g_ScreenLog.lineCount; }

int SetupScreenLog() {
  // Needs the DirectDraw object and the main window; once setUp is 1, later calls return at once.
  if (GetDirectDrawObject() == nullptr || GetMainWindowHandle() == platform::WindowHandle{}) return -1;
  ScreenLog& log = g_ScreenLog;
  if (log.setUp == 1) return 0;
  log.setUp = 1;
  log.fontSize = 16;
  log.fontHandle = -1;
  // fontReleased at 1 makes EnsureScreenLogFont create the font now.
  log.fontReleased = 1;
  EnsureScreenLogFont();
  log.lineCount = 0;
  std::memset(log.lines, 0, sizeof(log.lines));
  return 0;
}

int EnsureScreenLogFont() {
  ScreenLog& log = g_ScreenLog;
  if (log.setUp == 0 && SetupScreenLog() < 0) return 0;
  if (log.fontReleased == 1) {
    log.fontHandle = CreateFontToHandle(nullptr, log.fontSize, 4, 1, -1, -1, 0, -1, -1);
    log.fontReleased = 0;
    // The flag's address goes to the font code; whenever the flag is back at 1, the next call
    // creates the font again.
    SetFontLostFlag(log.fontHandle, &log.fontReleased);
  }
  return 0;
}

int DrawScreenLog() {
  ScreenLog& log = g_ScreenLog;
  if (log.setUp == 0) SetupScreenLog();
  EnsureScreenLogFont();
  int width = 640, height = 480;
  QueryScreenSizeBody(&width, &height);
  // Example: a 480-pixel screen and a 16-pixel font give 30 rows, then capped at kScreenLogLines.
  int rows = log.fontSize > 0 ? height / log.fontSize : 0;
  if (rows > kScreenLogLines) rows = kScreenLogLines;
  const auto white = static_cast<std::uint32_t>(MakeColorValueBody(255, 255, 255));
  const auto black = static_cast<std::uint32_t>(MakeColorValueBody(0, 0, 0));
  for (int i = 0; i < rows; ++i) {
    // Each line is terminated before drawing, so a full line cannot run past its slot.
    log.lines[i][kScreenLogLineBytes - 1] = '\0';
    DrawStringWithFont(0, i * log.fontSize, log.lines[i], white, log.fontHandle, black, 0);
  }
  return 0;
}

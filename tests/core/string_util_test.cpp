/*
 * Table-driven checks of the core string, path, memory and number helpers. Several of them step
 * over Shift-JIS double-byte characters, so a second byte that equals a backslash or a lowercase
 * letter is never taken for one.
 */
#include "engine/core/string_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <cstring>
#include <string>

namespace {

// StringToInt reads the first number in the text. It gives -1 when there is no digit and no minus,
// and 0 when a minus is not followed straight by a digit, as in --5. Only the first run of digits
// counts, so 7 8 gives 7.
TEST(StringUtil, StringToInt) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"x-12y", -12},
      {"abc", -1},
      {"", -1},
      {"42", 42},
      {"  7 8", 7},
      {"-", 0},
      {"a-b", 0},
      {"--5", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", INT_MIN},                             // wraps in int arithmetic
      {"123456789012345678901234567890123", -1505606453},  // a run past 32 digits, wrapped like the rest
  };
  for (const Case& c : cases) EXPECT_EQ(StringToInt(c.text), c.expected) << c.text;
}

// IntToString writes lowercase digits with a leading minus in any radix and returns the buffer it
// was given; INT_MIN comes out whole.
TEST(StringUtil, IntToString) {
  struct Case {
    int value, radix;
    const char* expected;
  } cases[] = {
      {0, 10, "0"},
      {-255, 16, "-ff"},
      {255, 2, "11111111"},
      {35, 36, "z"},
      {INT_MIN, 10, "-2147483648"},
      {INT_MAX, 16, "7fffffff"},
      {12, 0, "12"},  // bad radix taken as 10
  };
  for (const Case& c : cases) {
    char buffer[40];
    EXPECT_EQ(IntToString(c.value, buffer, c.radix), buffer);
    EXPECT_STREQ(buffer, c.expected) << c.value << " radix " << c.radix;
  }
}

// ResolveFullPath joins path to base, turning / into a backslash and dropping . and .. parts. A ..
// above the root leaves the bare drive, and a doubled separator fails with -1. A leading backslash
// starts at base's drive root, and a drive-relative E:rel starts at that drive's root, not at
// base.
TEST(StringUtil, ResolveFullPath) {
  struct Case {
    const char* path;
    const char* base;
    int result;
    const char* expected;
  } cases[] = {
      {"..\\b", "C:\\a", 0, "C:\\b"},
      {"..", "C:\\", 0, "C:"},
      {"..\\..\\..", "C:\\a\\b", 0, "C:"},
      {"a\\\\b", "C:\\x", -1, nullptr},
      {"sub/file.txt", "C:\\dir\\", 0, "C:\\dir\\sub\\file.txt"},
      {".\\x\\.\\y", "C:\\d", 0, "C:\\d\\x\\y"},
      {"\\root\\f", "D:\\deep\\dir", 0, "D:\\root\\f"},
      {"E:\\abs\\f", "C:\\base", 0, "E:\\abs\\f"},
      {"E:rel", "C:\\base", 0, "E:\\rel"},
      // A double-byte character whose second byte is 0x5C is not a separator.
      {"\x83\x5C\\f", "C:\\d", 0, "C:\\d\\\x83\x5C\\f"},
      {"\x95\x5C\\..\\x", "C:\\BASE", 0, "C:\\BASE\\x"},  // ".." removes the whole double-byte name
  };
  for (const Case& c : cases) {
    char out[kMaxPath] = {};
    EXPECT_EQ(ResolveFullPath(c.path, out, c.base), c.result) << c.path;
    if (c.expected != nullptr) {
      EXPECT_STREQ(out, c.expected) << c.path;
    }
  }
  // A last "." or ".." is resolved, or kept as it is when asked; one before a separator is always resolved.
  const struct {
    const char* path;
    const char* resolved;
    const char* asItIs;
  } finals[] = {
      {"b\\..", "C:\\a", "C:\\a\\b\\.."},
      {"b\\.", "C:\\a\\b", "C:\\a\\b\\."},
      {"..\\.", "C:", "C:\\."},
      {"..\\b", "C:\\b", "C:\\b"},
  };
  for (const auto& f : finals) {
    char resolved[kMaxPath] = {}, asItIs[kMaxPath] = {};
    EXPECT_EQ(ResolveFullPath(f.path, resolved, "C:\\a"), 0);
    // Worked through ..\. on C:\a: the .. removes a, leaving C:, and the final . then either
    // disappears or is kept as C:\. when asked.
    EXPECT_EQ(ResolveFullPath(f.path, asItIs, "C:\\a", kMaxPath, FinalComponent::kAsItIs), 0);
    EXPECT_STREQ(resolved, f.resolved) << f.path;
    EXPECT_STREQ(asItIs, f.asItIs) << f.path;
  }
  char out[kMaxPath];
  // A null path yields base unchanged.
  EXPECT_EQ(ResolveFullPath(nullptr, out, "C:\\keep"), 0);
  EXPECT_STREQ(out, "C:\\keep");
  std::string longPath(300, 'a');
  EXPECT_EQ(ResolveFullPath(longPath.c_str(), out, "C:\\"), -1);  // does not fit
}

TEST(StringUtil, ShiftJisAwareHelpers) {
  const char text[] =
      "\x83\x5C"
      "a\\b";  // a double-byte character ending in 0x5C, then a real backslash
  // Bytes 0 and 1 form one character and byte 2 is a, so the real backslash is at offset 3.
  EXPECT_EQ(FindCharSjis(text, '\\'), text + 3);
  EXPECT_EQ(FindCharSjis(text, 'x'), nullptr);
  char upper[] = "ab\x82\x61z";  // the second byte 0x61 ("a") of a double-byte character stays
  UpperCaseSjis(upper);
  EXPECT_STREQ(upper, "AB\x82\x61Z");
  EXPECT_EQ(StringDiffers("abc", "abc"), 0);
  EXPECT_EQ(StringDiffers("abc", "abd"), 1);
  // StringDiffers only says whether the strings differ, and a shorter prefix counts as different.
  EXPECT_EQ(StringDiffers("ab", "abc"), 1);
}

TEST(StringUtil, MemoryHelpers) {
  char a[8] = "abcdefg";
  char b[8] = "abcdefX";
  EXPECT_EQ(MemDiffers(a, b, 6), 0);
  EXPECT_EQ(MemDiffers(a, b, 7), 1);
  // A negative count compares nothing and reports no difference.
  EXPECT_EQ(MemDiffers(a, b, -3), 0);
  EXPECT_EQ(CompareMemory(a, b, 7), 1);
  char overlap[] = "0123456789";
  // Overlap is handled in both directions: bytes 2 to 7 become 012345, giving 0101234589; moving
  // back copies 012345 from offset 2 to offset 0, giving 0123454589.
  MoveMemoryBlock(overlap + 2, overlap, 6);
  EXPECT_STREQ(overlap, "0101234589");
  MoveMemoryBlock(overlap, overlap + 2, 6);
  EXPECT_STREQ(overlap, "0123454589");
  FillMemory(a, 'z', 3);
  EXPECT_EQ(std::string(a, 4), "zzzd");
  char copy[8];
  // All 8 bytes are copied, the terminating zero included, so copy reads as a string.
  CopyMemoryBlock(copy, b, 8);
  EXPECT_STREQ(copy, "abcdefX");
  char s[16];
  CopyString(s, "ab");
  AppendString(s, "cd");
  EXPECT_STREQ(s, "abcd");
}

TEST(StringUtil, NumberConversionsTruncateTowardZero) {
  EXPECT_EQ(DoubleToInt(-2.7), -2);
  EXPECT_EQ(DoubleToInt(2.7), 2);
  EXPECT_EQ(FloatToInt(-0.9f), 0);
  EXPECT_EQ(DoubleToInt(1e300), INT_MIN);  // out of range: the processor's "integer indefinite"
  EXPECT_EQ(FloatToInt(std::numeric_limits<float>::quiet_NaN()), INT_MIN);
  const double rect[4] = {1.9, -1.9, 0.5, -0.5};
  int out[4];
  DoubleRectToInt(rect, out);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], -1);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(AbsInt(-5), 5);
  // The negation of INT_MIN does not fit an int, so the value comes back unchanged.
  EXPECT_EQ(AbsInt(INT_MIN), INT_MIN);
  EXPECT_EQ(AbsFloat(-1.5f), 1.5f);
  EXPECT_EQ(SqrtFloat(9.0f), 3.0f);
  float s = 0, c = 0;
  SinCosFloat(0.0f, &s, &c);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(c, 1.0f);
}

TEST(StringUtil, FormatString) {
  char buffer[32];
  EXPECT_EQ(FormatString(buffer, "%d-%s", 7, "x"), 0);
  EXPECT_STREQ(buffer, "7-x");
}

}  // namespace

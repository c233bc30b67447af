/*
 * Tests the engine's character input. Bytes go into a ring with PutCharCode and come out with
 * GetCharCode, which hands back a double-byte character only once both of its bytes are queued.
 * Key input fields are made with CreateKeyInput and fed from that ring by ProcessKeyInput. Each
 * test starts from an empty ring with no fields. The table-driven test types bytes into a fresh
 * field and checks its text, cursor and end flags.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/window/char_input.h"
#include "engine/core/window/key_input.h"
#include "engine/core/system_record.h"

namespace {

class CharInput : public ::testing::Test {
 protected:
  // Every test runs with codePageClass 1, the setting the lead-byte and double-byte cases below
  // are written for.
  void SetUp() override {
    g_System.codePageClass = 1;
    g_CharRing = CharCodeRing{};
    DeleteAllKeyInputs();
  }
  void TearDown() override { DeleteAllKeyInputs(); }
  // Each byte must be accepted. A failed ASSERT ends only this helper, and gtest still records the
  // test as failed.
  void Type(const std::string& bytes) {
    for (const char c : bytes) ASSERT_EQ(PutCharCode(static_cast<std::uint8_t>(c)), 0);
  }
};

// 1024 puts succeed and the 1025th returns -1, so the capacity is exactly 1024. Taking one code
// frees exactly one slot, and that slot lies across the wrap of the indexes.
TEST_F(CharInput, TheRingHoldsAThousandAndTwentyFourCodes) {
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(PutCharCode('a'), 0) << i;
  EXPECT_EQ(PutCharCode('b'), -1);
  std::uint8_t out[2];
  EXPECT_EQ(GetCharCode(out, 1), 1);
  EXPECT_EQ(PutCharCode('c'), 0);  // room again, across the wrap
  EXPECT_EQ(PutCharCode('d'), -1);
}

// GetCharCode returns the number of bytes of the next character, and 0 while only its lead byte
// has arrived. A second argument of 0 reads the character without taking it.
TEST_F(CharInput, ALeadByteWaitsForItsSecondByte) {
  std::uint8_t out[2] = {};
  PutCharCode(0x82);
  EXPECT_EQ(GetCharCode(out, 1), 0);
  PutCharCode(0xA0);
  EXPECT_EQ(GetCharCode(out, 0), 2);  // peek leaves it
  EXPECT_EQ(GetCharCode(out, 1), 2);
  EXPECT_EQ(out[0], 0x82);
  EXPECT_EQ(out[1], 0xA0);
  EXPECT_EQ(GetCharCode(out, 1), 0);
  PutCharCode(0x1D);  // a control code is never a lead byte
  EXPECT_EQ(GetCharCode(out, 1), 1);
  EXPECT_EQ(IsInputControlCode(0x1D), 1);
  EXPECT_EQ(IsInputControlCode('A'), 0);
}

// With length 4, "a", 0x82 0xA0 and "b" count as 3 characters. With length 3 they count as 2,
// because the double-byte pair still fits. An embedded NUL ends the count early.
TEST_F(CharInput, CountStringCharsCountsDoubleByteCharactersOnce) {
  EXPECT_EQ(CountStringChars("a\x82\xa0"
                             "b",
                             4),
            3);
  EXPECT_EQ(CountStringChars("a\x82\xa0"
                             "b",
                             3),
            2);
  EXPECT_EQ(CountStringChars("ab\0cd", 5), 2);
  EXPECT_EQ(CountStringChars("abc", 0), 0);
  // A lead byte cut off by the terminator counts as one character, and the count stops there instead of stepping
  // over the terminator (the IME's cursor byte position may lie beyond the text).
  const auto cut = std::make_unique<char[]>(3);
  // The heap block is exactly 3 bytes ("a", 0x82 and the terminator), so a read past the
  // terminator runs off the allocation, where a memory checker would report it.
  std::memcpy(cut.get(), "a\x82", 3);
  EXPECT_EQ(CountStringChars(cut.get(), 1024), 2);
}

// One typing scenario: the flags passed to CreateKeyInput, the bytes typed, and the expected text,
// cursor byte position and ended and cancelled flags.
struct EditCase {
  const char* name;
  int maxLength, cancelAllowed, singleByteOnly, digitsOnly;
  std::string typed;
  std::string text;
  int cursor;
  int ended, cancelled;
};

// In the full-field case, maxLength 4 and typing ABCDE give ABCE: once the field is full, E
// replaces the last character D rather than being dropped. In the tricky case, both bytes are
// 0x81, so backspace must find character starts by scanning from the beginning of the text, not by
// stepping back one byte.
TEST_F(CharInput, KeyInputFieldsEditByTheRules) {
  const std::string bs = "\x08", del = "\x10", left = "\x1d", right = "\x1c", enter = "\x0d", esc = "\x1b";
  const std::string kana = "\x82\xa0";    // a double-byte character
  const std::string hyou = "\x95\x5c";    // its trail byte is a backslash
  const std::string tricky = "\x81\x81";  // its trail byte is also a lead byte
  const EditCase cases[] = {
      {"plain typing", 10, 0, 0, 0, "abc", "abc", 3, 0, 0},
      {"full field drops its last character", 4, 0, 0, 0, "ABCDE", "ABCE", 4, 0, 0},
      {"digits only: minus at the start only", 10, 0, 0, 1, "-1-2a3", "-123", 4, 0, 0},
      {"single-byte only drops double-byte", 10, 0, 1, 0, "a" + kana + "b", "ab", 2, 0, 0},
      {"backspace removes a whole double-byte character", 10, 0, 0, 0, "a" + kana + bs, "a", 1, 0, 0},
      {"backspace after a trail byte that looks like a lead", 10, 0, 0, 0, tricky + "x" + bs + bs, "", 0, 0, 0},
      {"left then insert", 10, 0, 0, 0, "ac" + left + "b", "abc", 2, 0, 0},
      {"left over a double-byte character", 10, 0, 0, 0, "x" + tricky + left + "y", "xy" + tricky, 2, 0, 0},
      {"delete at the cursor", 10, 0, 0, 0, "a" + hyou + "b" + left + left + del, "ab", 1, 0, 0},
      {"right moves over a double-byte character", 10, 0, 0, 0, kana + "z" + left + left + right + "y", kana + "yz", 3,
       0, 0},
      {"enter ends and later input waits", 10, 0, 0, 0, "ab" + enter + "c", "ab", 2, 1, 0},
      {"escape cancels when allowed", 10, 1, 0, 0, "ab" + esc, "ab", 2, 1, 1},
      {"escape is ignored otherwise", 10, 0, 0, 0, "ab" + esc + "c", "abc", 3, 0, 0},
      {"a character longer than the field is dropped", 1, 0, 0, 0, kana + "a", "a", 1, 0, 0},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets an empty ring and its own handle, and a single ProcessKeyInput call consumes
    // everything typed.
    g_CharRing = CharCodeRing{};
    const int handle = CreateKeyInput(c.maxLength, c.cancelAllowed, c.singleByteOnly, c.digitsOnly);
    ASSERT_NE(handle, -1);
    Type(c.typed);
    EXPECT_EQ(ProcessKeyInput(), 0);
    const KeyInputSlot* s = GetKeyInputSlot(handle);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->buffer, static_cast<std::size_t>(s->length)), c.text);
    // The buffer must stay NUL-terminated exactly at length after every edit.
    EXPECT_EQ(std::strlen(s->buffer), static_cast<std::size_t>(s->length));
    EXPECT_EQ(s->cursor, c.cursor);
    EXPECT_EQ(s->ended, c.ended);
    EXPECT_EQ(s->cancelled, c.cancelled);
    EXPECT_EQ(DeleteKeyInput(handle), 0);
  }
}

// The newest field becomes the active one. The IME stays on until the last remaining field is
// deleted.
TEST_F(CharInput, HandlesAreCheckedAndTheLastDeleteSwitchesTheImeOff) {
  EXPECT_EQ(ProcessKeyInput(), 0);  // no active handle
  const int a = CreateKeyInput(8, 0, 0, 0);
  const int b = CreateKeyInput(8, 0, 0, 0);
  EXPECT_EQ(g_KeyInput.active, b);
  SetImeEnabled(1);
  EXPECT_EQ(DeleteKeyInput(a), 0);
  EXPECT_EQ(DeleteKeyInput(a), -1);  // already gone
  EXPECT_EQ(g_Ime.enabled, 1);
  EXPECT_EQ(DeleteKeyInput(b), 0);
  EXPECT_EQ(g_KeyInput.active, -1);
  EXPECT_EQ(g_Ime.enabled, 0);
  EXPECT_EQ(DeleteKeyInput(0x12345678), -1);
  // A length whose buffer size (length + terminator) does not fit an int is refused.
  EXPECT_EQ(CreateKeyInput(std::numeric_limits<int>::max(), 0, 0, 0), -1);
  EXPECT_EQ(CreateKeyInput(0, 0, 0, 0), -1);
  // A handle that was deleted but is still set as active makes ProcessKeyInput fail rather than
  // edit freed state.
  g_KeyInput.active = b;  // a stale active handle
  EXPECT_EQ(ProcessKeyInput(), -1);
  g_KeyInput.active = -1;
}

}  // namespace

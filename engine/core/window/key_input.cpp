/*
 * Manages up to kMaxKeyInputs text fields in a fixed table. Each field is addressed by a handle
 * that packs a type tag, a rolling check number and a slot index. ProcessKeyInput drains the
 * character ring into the one active field: single-byte control codes edit the field or end it,
 * and every other character is inserted at the cursor. Text is handled in bytes, with two-byte
 * characters recognised by their lead byte. Character boundaries are found by walking from the
 * start of the text. Deleting the last field in use turns the input method off.
 */
#include "engine/core/window/key_input.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/core/window/char_input.h"
#include "engine/core/mem_alloc.h"

KeyInputTable g_KeyInput{{}, -1, 0};

namespace {

// Handle layout: type tag in the 0x78000000 bits, check number in bits 16 to 26, slot in the low
// 16 bits. Slot 2 with check 5 gives 0x50000000 | 0x50000 | 2 = 0x50050002.
constexpr int kKeyHandleTypeMask = 0x78000000;
constexpr int kKeyCheckShift = 16;
constexpr int kKeyCheckMask = 0x7FF;
constexpr int kKeySlotMask = 0xFFFF;

bool IsLead(const char* text, int at) { return IsCharLeadByte(static_cast<std::uint8_t>(text[at])); }

// Start of the character that ends at `at` (exclusive), found by walking from the start of the text, so a trail
// byte that looks like a lead byte is never taken for one.
int PreviousBoundary(const KeyInputSlot& s, int at) {
  int i = 0, previous = 0;
  while (i < at) {
    previous = i;
    // A lead byte counts as two bytes only when another byte follows within the length. In "aXY",
    // where X is a lead byte, at = 3 steps i through 0, 1, 3 and returns 1.
    i += (IsLead(s.buffer, i) && i + 1 < s.length) ? 2 : 1;
  }
  return previous;
}

int CharSizeAt(const KeyInputSlot& s, int at) { return (IsLead(s.buffer, at) && at + 1 < s.length) ? 2 : 1; }

void RemoveBytes(KeyInputSlot& s, int at, int n) {
  // The count includes the terminator, so the buffer stays zero-terminated after the removal.
  std::memmove(s.buffer + at, s.buffer + at + n, static_cast<std::size_t>(s.length - at - n + 1));
  s.length -= n;
}

void InsertChar(KeyInputSlot& s, const std::uint8_t* bytes, int size) {
  if (s.digitsOnly == 1) {
    const bool digit = size == 1 && bytes[0] >= '0' && bytes[0] <= '9';
    // A digits-only field accepts one ASCII digit, or '-' only while the cursor is at the start.
    const bool minus = size == 1 && bytes[0] == '-' && s.cursor == 0;
    if (!digit && !minus) return;
  }
  if (s.singleByteOnly == 1 && size == 2) return;
  // Make room by dropping the last character until the new one fits; a character longer than the field is dropped.
  while (s.length + size > s.maxLength) {
    if (s.length == 0) return;
    const bool cursorAtEnd = s.cursor == s.length;
    const int last = PreviousBoundary(s, s.length);
    RemoveBytes(s, last, s.length - last);
    // Example with maxLength 4: "abcd" with the cursor at 1, typing 'x', first drops 'd' and then
    // inserts, giving "axbc" with the cursor at 2.
    if (cursorAtEnd || s.cursor > s.length) s.cursor = s.length;
  }
  // Moves the tail, terminator included, one character to the right so the new bytes go in at the
  // cursor.
  std::memmove(s.buffer + s.cursor + size, s.buffer + s.cursor, static_cast<std::size_t>(s.length - s.cursor + 1));
  std::memcpy(s.buffer + s.cursor, bytes, static_cast<std::size_t>(size));
  s.cursor += size;
  s.length += size;
}

void Apply(KeyInputSlot& s, const std::uint8_t* bytes, int size) {
  // Only single-byte codes can be editing commands. Two-byte characters always go to InsertChar.
  if (size == 1) {
    switch (bytes[0]) {
      case kCharBackspace:
        if (s.cursor > 0) {
          const int start = PreviousBoundary(s, s.cursor);
          const int n = s.cursor - start;
          s.cursor = start;
          RemoveBytes(s, start, n);
        }
        return;
      case kCharDelete:
        if (s.cursor < s.length) RemoveBytes(s, s.cursor, CharSizeAt(s, s.cursor));
        return;
      case kCharRight:
        if (s.cursor < s.length) s.cursor += CharSizeAt(s, s.cursor);
        return;
      case kCharLeft:
        if (s.cursor > 0) s.cursor = PreviousBoundary(s, s.cursor);
        return;
      case kCharTab:
      case kCharUp:
      // Tab, up and down are consumed and do nothing.
      case kCharDown: return;
      case kCharEnter: s.ended = 1; return;
      case kCharEscape:
        // Esc ends the field as cancelled only when cancelling is allowed. Otherwise it is
        // consumed and ignored.
        if (s.cancelAllowed == 1) {
          s.cancelled = 1;
          s.ended = 1;
        }
        return;
      default: break;
    }
  }
  InsertChar(s, bytes, size);
}

}  // namespace

int ResetKeyInputTable() {
  for (KeyInputSlot& s : g_KeyInput.slots) s = KeyInputSlot{};
  g_KeyInput.active = -1;
  return 0;
}

int CreateKeyInput(int maxLength, int cancelAllowed, int singleByteOnly, int digitsOnly) {
  // The buffer holds the text and its terminator; its size must fit an int.
  if (maxLength < 1 || maxLength == std::numeric_limits<int>::max()) return -1;
  for (int i = 0; i < kMaxKeyInputs; ++i) {
    KeyInputSlot& s = g_KeyInput.slots[i];
    if (s.inUse == 1) continue;
    // The zeroed buffer makes the new field an empty, terminated string.
    auto* buffer = static_cast<char*>(ENGINE_ALLOC_ZEROED(maxLength + 1));
    if (buffer == nullptr) return -1;
    // The 11-bit check advances on every creation, so a handle to a freed slot that has since been
    // reused fails the check until 2048 more fields have been created.
    g_KeyInput.nextCheck = (g_KeyInput.nextCheck + 1) & kKeyCheckMask;
    s = KeyInputSlot{1, g_KeyInput.nextCheck, 0, 0, 0, maxLength, 0, buffer, cancelAllowed, singleByteOnly, digitsOnly};
    const int handle = kKeyInputHandleType | (s.check << kKeyCheckShift) | i;
    // The newest field becomes the active one.
    g_KeyInput.active = handle;
    return handle;
  }
  return -1;
}

KeyInputSlot* GetKeyInputSlot(int handle) {
  // Rejects a negative handle, a wrong type tag, a slot of 20 or more, an unused slot, or a stale
  // check number.
  if (handle < 0 || (handle & kKeyHandleTypeMask) != kKeyInputHandleType) return nullptr;
  const int slot = handle & kKeySlotMask;
  if (slot >= kMaxKeyInputs) return nullptr;
  KeyInputSlot& s = g_KeyInput.slots[slot];
  if (s.inUse != 1 || s.check != ((handle >> kKeyCheckShift) & kKeyCheckMask)) return nullptr;
  return &s;
}

int ProcessKeyInput() {
  if (g_KeyInput.active == -1) return 0;
  KeyInputSlot* s = GetKeyInputSlot(g_KeyInput.active);
  if (s == nullptr) return -1;
  // Reads one character at a time and stops when the ring gives none or the field ends. Once a
  // field has ended it takes nothing more, and later characters stay in the ring.
  while (s->ended == 0) {
    std::uint8_t bytes[2];
    const int size = GetCharCode(bytes, 1);
    if (size == 0) break;
    Apply(*s, bytes, size);
  }
  return 0;
}

int DeleteKeyInput(int handle) {
  KeyInputSlot* s = GetKeyInputSlot(handle);
  if (s == nullptr) return -1;
  MemFree(s->buffer);
  *s = KeyInputSlot{};
  if (g_KeyInput.active == handle) g_KeyInput.active = -1;
  // The input method is turned off only when no slot is in use any more.
  for (const KeyInputSlot& other : g_KeyInput.slots)
    if (other.inUse == 1) return 0;
  SetImeEnabled(0);
  return 0;
}

int DeleteAllKeyInputs() {
  for (int i = 0; i < kMaxKeyInputs; ++i) {
    const KeyInputSlot& s = g_KeyInput.slots[i];
    // Each in-use slot's handle is rebuilt from its check number and index, so DeleteKeyInput
    // accepts it.
    if (s.inUse == 1) DeleteKeyInput(kKeyInputHandleType | (s.check << kKeyCheckShift) | i);
  }
  g_KeyInput.active = -1;
  return 0;
}

/*
 * Reads a scrambled archive: OpenArchiveState reads and unscrambles the header and the whole table
 * block into memory, and every later lookup walks that copy through bounds-checked helpers. A path
 * is resolved one component at a time: each component becomes a name key, and the current
 * directory's file entries are scanned for one with the same word count, byte sum and padded name.
 * The state's currentDir is a shared cursor. ChangeArchiveDirectory moves it, and
 * FindArchiveFileEntry moves it and then puts it back. An open member either holds a decompressed
 * copy or reads stored bytes on demand through the state's file handle, unscrambling them by file
 * position.
 */
#include "engine/core/archive/archive_reader.h"

#include <cstring>

#include "engine/core/archive/archive_lz.h"
#include "engine/core/mem_alloc.h"
#include "engine/core/files/plain_file.h"
#include "engine/core/string_util.h"

namespace {

// Little-endian: byte 0 is the low byte, so the bytes 0x34 0x12 give 0x1234.
std::uint16_t LoadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Little-endian 32-bit load; each byte is widened to 32 bits before shifting, so byte 3 lands in
// the top bits without passing through a signed int.
std::uint32_t LoadArchiveU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// These are 8-bit rotations. SwapNibbles is a rotation by 4, so 0xAB becomes 0xBA, and the two
// by-3 rotations undo each other.
std::uint8_t SwapNibbles(std::uint8_t b) { return static_cast<std::uint8_t>(b << 4 | b >> 4); }
std::uint8_t RotateRight3(std::uint8_t b) { return static_cast<std::uint8_t>(b >> 3 | b << 5); }
std::uint8_t RotateLeft3(std::uint8_t b) { return static_cast<std::uint8_t>(b << 3 | b >> 5); }
std::uint8_t Not(std::uint8_t b) { return static_cast<std::uint8_t>(~b); }

// Fields are little-endian at fixed offsets 0, 2, 4, 8, 12, 16 and 20, so raw must hold at least
// 24 already unscrambled bytes.
ArchiveHeader ParseHeader(const std::uint8_t* raw) {
  ArchiveHeader h;
  h.magic = LoadU16(raw);
  h.version = LoadU16(raw + 2);
  h.tableSize = LoadArchiveU32(raw + 4);
  h.dataOffset = LoadArchiveU32(raw + 8);
  h.tableOffset = LoadArchiveU32(raw + 12);
  h.fileTableOffset = LoadArchiveU32(raw + 16);
  h.dirTableOffset = LoadArchiveU32(raw + 20);
  return h;
}

// Entries from kArchiveFirstCompressingVersion on carry the compressed-size field and so use the
// V2 size; older entries use the V0 size.
int FileEntrySize(const ArchiveState* state) {
  return state->header.version >= kArchiveFirstCompressingVersion ? kArchiveFileEntrySizeV2 : kArchiveFileEntrySizeV0;
}

// True when [offset, offset + size) lies inside the table block.
bool InTable(const ArchiveState* state, std::uint64_t offset, std::uint64_t size) {
  // Subtracting only after offset is known not to exceed tableSize means the check cannot wrap.
  // With tableSize 100 and offset 96, a size of 4 passes and a size of 5 fails.
  return offset <= state->header.tableSize && size <= state->header.tableSize - offset;
}

// The directory entry at an offset of the directory table, or NULL when it lies outside the block.
const std::uint8_t* DirEntry(const ArchiveState* state, std::uint32_t offset) {
  // The position is checked from the block's start, but the pointer is taken from dirTable; both
  // name the same byte because dirTable is table plus dirTableOffset. Offset 0 is the root's
  // entry.
  const std::uint64_t at = static_cast<std::uint64_t>(state->header.dirTableOffset) + offset;
  return InTable(state, at, kArchiveDirEntrySize) ? state->dirTable + offset : nullptr;
}

// The entries of a directory; false (no entries) when they do not all lie inside the block.
bool DirEntries(const ArchiveState* state, std::uint32_t dirOffset, const std::uint8_t** first, std::uint32_t* count) {
  const std::uint8_t* dir = DirEntry(state, dirOffset);
  if (dir == nullptr) return false;
  *count = LoadArchiveU32(dir + kArchiveDirCount);
  const std::uint32_t firstOffset = LoadArchiveU32(dir + kArchiveDirFirst);
  const std::uint64_t at = static_cast<std::uint64_t>(state->header.fileTableOffset) + firstOffset;
  // The entry span is multiplied in 64 bits, so a huge count cannot wrap and slip past the check.
  if (!InTable(state, at, static_cast<std::uint64_t>(*count) * static_cast<std::uint64_t>(FileEntrySize(state)))) {
    return false;
  }
  *first = state->fileTable + firstOffset;
  return true;
}

bool NameMatches(const ArchiveState* state, const std::uint8_t* entry, const ArchiveNameKey* key) {
  // A key with word count 0 comes from a failed MakeArchiveNameKey and matches nothing.
  if (key->words == 0) return false;
  const std::uint32_t nameOffset = LoadArchiveU32(entry + kArchiveEntryName);
  // Name offsets count from the block's first byte, where the name table starts.
  if (!InTable(state, nameOffset, 4)) return false;
  const std::uint8_t* record = state->table + nameOffset;
  // The word count and byte sum act as a cheap filter before the name bytes are compared.
  if (LoadU16(record) != key->words || LoadU16(record + 2) != key->sum) return false;
  const std::uint32_t bytes = static_cast<std::uint32_t>(key->words) * 4;
  if (!InTable(state, static_cast<std::uint64_t>(nameOffset) + 4, bytes)) return false;
  // Both sides are zero-padded, so the comparison also tells apart names that share a prefix, such
  // as AB and ABC, which both take one word.
  return std::memcmp(record + 4, key->name, bytes) == 0;
}

bool IsDirectory(const std::uint8_t* entry) {
  return (LoadArchiveU32(entry + kArchiveEntryAttributes) & kArchiveDirectoryAttribute) != 0;
}

// The first entry of the current directory with a matching name and the wanted kind, or NULL.
const std::uint8_t* FindEntry(const ArchiveState* state, const ArchiveNameKey* key, bool directory) {
  const std::uint8_t* entry = nullptr;
  std::uint32_t count = 0;
  // The scan is linear over the current directory's entries. Nothing is found when that
  // directory's entry list does not fit the block.
  if (!DirEntries(state, state->currentDir, &entry, &count)) return nullptr;
  const int entrySize = FileEntrySize(state);
  for (std::uint32_t i = 0; i < count; ++i, entry += entrySize) {
    // A file and a subdirectory with the same name are told apart by the directory flag, so each
    // kind is searched separately.
    if (IsDirectory(entry) == directory && NameMatches(state, entry, key)) return entry;
  }
  return nullptr;
}

// Length in bytes of the component at p: up to a backslash or the end, double-byte characters taken whole.
int PathComponentLength(const char* p) {
  const char* q = p;
  while (*q != '\0' && *q != '\\') q += (IsSjisLeadByte(static_cast<unsigned char>(*q)) && q[1] != '\0') ? 2 : 1;
  return static_cast<int>(q - p);
}

bool HasSeparator(const char* path) { return path[PathComponentLength(path)] == '\\'; }

// True when no name follows the component at p: the path ends there, or only backslashes follow it.
bool IsLastComponent(const char* p) {
  const char* rest = p + PathComponentLength(p);
  while (*rest == '\\') ++rest;
  return *rest == '\0';
}

// Reads count bytes at a file position of the archive and unscrambles them; the bytes read.
std::uint32_t ReadAt(ArchiveState* state, std::uint32_t position, void* buffer, std::uint32_t count) {
  // Seeks only when the handle is somewhere else, so sequential reads skip the seek. Members
  // sharing one handle still read correctly because every call names its own position.
  if (static_cast<std::uint32_t>(PlainFileTell(state->file)) != position &&
      PlainFileSeek(state->file, static_cast<int>(position), 0) != 0) {
    return 0;
  }
  const int got = PlainFileRead(buffer, 1, static_cast<int>(count), state->file);
  if (got <= 0) return 0;
  // Only the bytes actually read are unscrambled, and their key phase comes from their file
  // position.
  UnscrambleArchiveData(static_cast<std::uint32_t>(got), position, buffer, state->key);
  return static_cast<std::uint32_t>(got);
}

// An all-zero state has file 0, which the other functions treat as empty.
void ClearState(ArchiveState* state) { std::memset(state, 0, sizeof *state); }

// Frees whatever a partial open obtained, leaves the state empty and returns OpenArchiveState's
// failure value.
int FailOpen(ArchiveState* state) {
  if (state->table != nullptr) MemFree(state->table);
  if (state->file != 0) ClosePlainFile(state->file);
  ClearState(state);
  return -1;
}

}  // namespace

// The key string is cycled over the 12 bytes, so abcde gives key[i] = s[i % 5]. Each byte then
// goes through its own fixed transform.
void MakeArchiveKey(const char* keyString, std::uint8_t key[kArchiveKeySize]) {
  const size_t length = keyString != nullptr ? std::strlen(keyString) : 0;
  for (int i = 0; i < kArchiveKeySize; ++i) {
    key[i] = length == 0 ? kArchiveKeyFiller : static_cast<std::uint8_t>(keyString[static_cast<size_t>(i) % length]);
  }
  // Every transform below is an inversion, rotation or XOR of a single byte, so each one is
  // one-to-one.
  key[0] = Not(key[0]);
  key[1] = SwapNibbles(key[1]);
  key[2] ^= kArchiveKeyXor2;
  key[3] = Not(SwapNibbles(key[3]));
  key[4] = Not(key[4]);
  key[5] ^= kArchiveKeyXor5;
  key[6] = Not(key[6]);
  key[7] = Not(RotateRight3(key[7]));
  key[8] = RotateLeft3(key[8]);
  key[9] ^= kArchiveKeyXor9;
  key[10] = SwapNibbles(key[10]) ^ kArchiveKeyXor10;
  key[11] ^= kArchiveKeyXor11;
}

void MakeSecondArchiveKey(std::uint8_t key[kArchiveKeySize]) {
  std::memset(key, kArchiveSecondKeyByte, kArchiveKeySize);
}

void UnscrambleArchiveData(std::uint32_t count, std::uint32_t filePosition, void* data,
                           const std::uint8_t key[kArchiveKeySize]) {
  auto* p = static_cast<std::uint8_t*>(data);
  // The first byte's key index is its file position mod 12, so data at position 10 starts with
  // key[10].
  std::uint32_t k = filePosition % kArchiveKeySize;
  std::uint32_t i = 0;
  // Up to the next key start, then whole 12-byte groups, then the rest.
  for (; i < count && k != 0; ++i) {
    // The key index wraps from 11 to 0, so this prologue ends exactly at a key start or at count.
    p[i] ^= key[k];
    k = k == kArchiveKeySize - 1 ? 0 : k + 1;
  }
  std::uint32_t words[3];
  std::memcpy(words, key, sizeof words);
  // Example with filePosition 10 and count 30: the first 2 bytes use key[10] and key[11], two
  // 12-byte groups cover the next 24, and the last 4 bytes use key[0] to key[3]. XORing memcpy'd
  // words gives the same bytes as XORing byte by byte, on any byte order.
  for (; count - i >= kArchiveKeySize; i += kArchiveKeySize) {
    std::uint32_t v[3];
    std::memcpy(v, p + i, sizeof v);
    v[0] ^= words[0];
    v[1] ^= words[1];
    v[2] ^= words[2];
    std::memcpy(p + i, v, sizeof v);
  }
  // At this point i sits on a key start, so the tail begins again at key[0].
  for (k = 0; i < count; ++i, ++k) p[i] ^= key[k];
}

// The state must be zeroed or closed before the first call, because file is read before
// ClearState. A state that already holds a file is refused, not reopened.
int OpenArchiveState(ArchiveState* state, const char* path, const char* keyString) {
  if (state->file != 0) return -1;
  ClearState(state);
  state->file = OpenPlainFile(path, 0, 0);
  if (state->file == 0) return -1;
  const std::int64_t fileSize = PlainFileSize(state->file);
  // The size must fit an int, since seek offsets and allocation sizes are ints, and must hold a
  // full header.
  if (fileSize < kArchiveHeaderSize || fileSize > 0x7FFFFFFF) return FailOpen(state);
  state->fileSize = static_cast<std::uint32_t>(fileSize);

  std::uint8_t raw[kArchiveHeaderSize];
  // The handle was just opened, so this reads from position 0, which is the header's key phase.
  if (PlainFileRead(raw, 1, kArchiveHeaderSize, state->file) != kArchiveHeaderSize) return FailOpen(state);
  std::uint8_t plain[kArchiveHeaderSize];
  MakeArchiveKey(keyString, state->key);
  // raw stays scrambled so that the second key can be tried on the original bytes; unscrambling
  // plain a second time would XOR both keys in.
  std::memcpy(plain, raw, sizeof plain);
  UnscrambleArchiveData(kArchiveHeaderSize, 0, plain, state->key);
  ArchiveHeader header = ParseHeader(plain);
  if (header.magic != kArchiveMagic) {
    // state->key keeps whichever key produced the magic, and ReadAt uses it for every later read.
    MakeSecondArchiveKey(state->key);
    std::memcpy(plain, raw, sizeof plain);
    UnscrambleArchiveData(kArchiveHeaderSize, 0, plain, state->key);
    header = ParseHeader(plain);
  }
  if (header.magic != kArchiveMagic || header.version > kArchiveMaxVersion) return FailOpen(state);
  state->header = header;

  // The table block must lie in the file and hold the root directory; the data area must start inside the file.
  if (static_cast<std::uint64_t>(header.tableOffset) + header.tableSize > state->fileSize ||
      header.dataOffset > state->fileSize || header.fileTableOffset > header.tableSize ||
      !InTable(state, header.dirTableOffset, kArchiveDirEntrySize)) {
    return FailOpen(state);
  }
  // tableSize is at most fileSize, which is at most 0x7FFFFFFF, so the int cast cannot go
  // negative.
  state->table = static_cast<std::uint8_t*>(ENGINE_ALLOC(static_cast<int>(header.tableSize)));
  if (state->table == nullptr) return FailOpen(state);
  // ReadAt unscrambles with tableOffset as the phase, matching where the block sits in the file.
  if (ReadAt(state, header.tableOffset, state->table, header.tableSize) != header.tableSize) return FailOpen(state);
  state->fileTable = state->table + header.fileTableOffset;
  state->dirTable = state->table + header.dirTableOffset;
  state->currentDir = 0;
  return 0;
}

// Closing an empty state does nothing and returns 0. Entry pointers from FindArchiveFileEntry and
// open members point into the table freed here.
int CloseArchiveState(ArchiveState* state) {
  if (state->file == 0) return 0;
  ClosePlainFile(state->file);
  if (state->table != nullptr) MemFree(state->table);
  ClearState(state);
  return 0;
}

int MakeArchiveNameKey(const char* name, ArchiveNameKey* key, int* length) {
  // Zeroing first means any failure leaves a key that matches nothing. *length is set even when
  // the call fails.
  key->words = 0;
  key->sum = 0;
  const int n = PathComponentLength(name);
  if (length != nullptr) *length = n;
  // Padding adds at least one zero byte: 5 bytes pad to 8 (two words), 4 also pad to 8, and an
  // empty name gives one zero word.
  const int padded = (n + 4) & ~3;
  if (padded > kArchiveNameKeySize) return -1;
  std::uint32_t sum = 0;
  for (int i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    // Double-byte pairs are copied and summed as they are, never upper-cased. A lead byte in the
    // last position is handled as a single byte.
    if (IsSjisLeadByte(c) && i + 1 < n) {
      key->name[i] = c;
      key->name[i + 1] = static_cast<unsigned char>(name[i + 1]);
      sum += c + static_cast<unsigned char>(name[i + 1]);
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    key->name[i] = c;
    sum += c;
  }
  // The padding zeros are part of the bytes NameMatches compares.
  std::memset(key->name + n, 0, static_cast<size_t>(padded - n));
  key->sum = static_cast<std::uint16_t>(sum);
  key->words = static_cast<std::uint16_t>(padded / 4);
  return 0;
}

// The target is validated before currentDir moves, so currentDir always names an entry inside the
// block, and a failure leaves it unchanged.
int EnterArchiveSubdirectory(ArchiveState* state, const ArchiveNameKey* key) {
  const std::uint8_t* entry = FindEntry(state, key, true);
  if (entry == nullptr) return -1;
  const std::uint32_t target = LoadArchiveU32(entry + kArchiveEntryData);
  if (DirEntry(state, target) == nullptr) return -1;
  state->currentDir = target;
  return 0;
}

int ChangeArchiveDirectory(ArchiveState* state, const char* path, int restore, ArchiveNameKey* keyOut,
                           const char** stopAt) {
  // saved is used only to undo a failed multi-component walk when restore is 1.
  const std::uint32_t saved = state->currentDir;
  if (stopAt != nullptr) *stopAt = nullptr;
  // These three forms are matched only as whole paths. In ..\a, the .. goes through the component
  // walk and is looked up as an ordinary name.
  if (std::strcmp(path, ".") == 0) return 0;
  if (std::strcmp(path, "\\") == 0) {
    state->currentDir = 0;
    return 0;
  }
  if (std::strcmp(path, "..") == 0) {
    const std::uint8_t* dir = DirEntry(state, state->currentDir);
    // In archives the writer builds, the root's parent field is kArchiveNoParent, so .. at the
    // root fails.
    const std::uint32_t parent = dir != nullptr ? LoadArchiveU32(dir + kArchiveDirParent) : kArchiveNoParent;
    if (parent == kArchiveNoParent || DirEntry(state, parent) == nullptr) return -1;
    state->currentDir = parent;
    return 0;
  }
  ArchiveNameKey key;
  key.words = 0;
  if (!HasSeparator(path)) {
    // One name (an empty one too): that subdirectory of the current directory.
    const int entered = MakeArchiveNameKey(path, &key, nullptr) == 0 ? EnterArchiveSubdirectory(state, &key) : -1;
    if (keyOut != nullptr) *keyOut = key;
    if (entered != 0 && stopAt != nullptr) *stopAt = path;
    return entered;
  }
  const char* p = path;
  // Walking \a\b\: the empty first component resets to the root, a and b are entered in turn, and
  // the trailing backslash is skipped to reach the terminator.
  while (*p != '\0') {
    int length = PathComponentLength(p);
    if (length == 0) {
      // An empty component before a backslash: back to the root.
      state->currentDir = 0;
      ++p;
      continue;
    }
    if (MakeArchiveNameKey(p, &key, &length) != 0 || EnterArchiveSubdirectory(state, &key) != 0) {
      if (keyOut != nullptr) *keyOut = key;
      if (stopAt != nullptr) *stopAt = p;
      // With restore 0, currentDir stays at the last directory entered, which is the failing
      // component's parent; FindArchiveFileEntry depends on that.
      if (restore == 1) state->currentDir = saved;
      return -1;
    }
    p += length;
    if (*p == '\\') ++p;
  }
  // A path made only of backslashes never builds a key, so keyOut then gets words 0.
  if (keyOut != nullptr) *keyOut = key;
  return 0;
}

// currentDir is restored on every path, so a lookup leaves the state as it found it.
const std::uint8_t* FindArchiveFileEntry(const char* path, ArchiveState* state) {
  const std::uint32_t saved = state->currentDir;
  ArchiveNameKey key;
  const std::uint8_t* entry = nullptr;
  if (HasSeparator(path)) {
    const char* stop = nullptr;
    // A path that ends in a directory names no file; neither does one whose walk stops before its last component.
    // The component the walk stopped at is looked up as a file when no other name follows it (backslashes may).
    if (ChangeArchiveDirectory(state, path, 0, &key, &stop) != 0 && stop != nullptr && IsLastComponent(stop)) {
      entry = FindEntry(state, &key, false);
    }
  } else if (MakeArchiveNameKey(path, &key, nullptr) == 0) {
    entry = FindEntry(state, &key, false);
  }
  state->currentDir = saved;
  return entry;
}

int OpenArchiveMember(ArchiveMember* member, ArchiveState* state, const char* path) {
  // Zeroing first leaves a failed member with null data, so CloseArchiveMember on it frees
  // nothing.
  std::memset(member, 0, sizeof *member);
  const std::uint8_t* entry = FindArchiveFileEntry(path, state);
  if (entry == nullptr) return -1;
  const std::uint32_t size = LoadArchiveU32(entry + kArchiveEntrySize);
  // start is 64-bit so that dataOffset plus a large entry offset cannot wrap past the file-size
  // checks.
  const std::uint64_t start =
      static_cast<std::uint64_t>(state->header.dataOffset) + LoadArchiveU32(entry + kArchiveEntryData);
  if (size > 0x7FFFFFFFu) return -1;
  // Versions before compression have no compressed-size field, so their members are read as
  // stored.
  const std::uint32_t compressedSize = state->header.version >= kArchiveFirstCompressingVersion
                                           ? LoadArchiveU32(entry + kArchiveEntryCompressedSize)
                                           : kArchiveStoredMember;
  if (compressedSize == kArchiveStoredMember) {
    if (start + size > state->fileSize) return -1;
  } else {
    // The compressed bytes must lie in the file, and the decoder can yield at most so much from them.
    if (compressedSize < kArchiveLzHeaderSize || start + compressedSize > state->fileSize ||
        size > (compressedSize - kArchiveLzHeaderSize) * kArchiveLzMaxExpansion) {
      return -1;
    }
    auto* work = static_cast<std::uint8_t*>(ENGINE_ALLOC(static_cast<int>(compressedSize)));
    // A zero-size member still requests one byte, so data is non-null, which ok requires.
    auto* data = static_cast<std::uint8_t*>(ENGINE_ALLOC(size > 0 ? static_cast<int>(size) : 1));
    bool ok = work != nullptr && data != nullptr &&
              ReadAt(state, static_cast<std::uint32_t>(start), work, compressedSize) == compressedSize &&
              DecodeArchiveLz(work, compressedSize, data, size) == static_cast<int>(size);
    if (work != nullptr) MemFree(work);
    if (!ok) {
      if (data != nullptr) MemFree(data);
      return -1;
    }
    // Non-null data makes ReadArchiveMember copy from memory; stored members keep data null and
    // read through the file.
    member->data = data;
  }
  member->state = state;
  member->entry = entry;
  member->size = size;
  member->filePosition = static_cast<std::uint32_t>(start);
  member->position = 0;
  member->eof = 0;
  return 0;
}

void CloseArchiveMember(ArchiveMember* member) {
  if (member->data != nullptr) MemFree(member->data);
  std::memset(member, 0, sizeof *member);
}

// A read that ends exactly at the end returns its bytes with eof 0, and only the next call returns
// 0 and sets eof. A count of 0, or a failed file read, returns 0 without setting eof or advancing.
int ReadArchiveMember(ArchiveMember* member, void* buffer, std::uint32_t count) {
  if (member->eof == 1) return 0;
  if (member->position >= member->size) {
    member->eof = 1;
    return 0;
  }
  std::uint32_t n = member->size - member->position;
  if (count < n) n = count;
  if (n > 0 && member->data != nullptr) {
    std::memcpy(buffer, member->data + member->position, n);
  } else if (n > 0) {
    // Stored bytes are read at the member's file position plus its offset, so the key phase
    // matches. A short read advances position only by the bytes that arrived.
    n = ReadAt(member->state, member->filePosition + member->position, buffer, n);
  }
  member->position += n;
  member->eof = 0;
  return static_cast<int>(n);
}

// Origin 1 counts from the current position, 2 from the end, and any other value from the start.
// The sum is 64-bit. Example: size 100, position 90, offset 20 from current gives 110, clamped to
// 100.
int SeekArchiveMember(ArchiveMember* member, int offset, int origin) {
  std::int64_t target = offset;
  if (origin == 1) target += member->position;
  if (origin == 2) target += member->size;
  if (target < 0) target = 0;
  if (target > static_cast<std::int64_t>(member->size)) target = member->size;
  member->position = static_cast<std::uint32_t>(target);
  member->eof = 0;
  return 0;
}

/*
 * Opens files either as members of a cached archive or as plain files, and hands out tagged slot
 * handles; tell, seek, read, eof and close route each handle by its record's kind.
 * OpenArchiveAwareFile builds the full upper-cased path and first tries the directory of the
 * archive found last. Otherwise SearchArchive walks the path from its root. Both go through
 * OpenArchiveCached, which keeps one reference-counted ArchiveRecord per archive path. All tables,
 * the extension, the key string and the last-archive memory live in g_ArchiveLayer, which
 * ClearArchiveTables zeroes before any use.
 */
#include "engine/core/archive/archive_file_layer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/mem_alloc.h"
#include "engine/core/files/plain_file.h"
#include "engine/core/string_util.h"
#include "platform/files/path.h"

ArchiveLayerState g_ArchiveLayer{};

namespace {

constexpr char kDefaultExtension[] = "ZUR";

// Accepts only values whose high word is 0 or all ones and whose low word carries the tag, so
// 0xF0000003 and 0xFFFFFFFFF0000003 both give slot 3. A slot already freed yields null, so a
// closed handle fails like an unknown one.
FileHandleRecord* LookUpHandle(StreamHandle handle) {
  // Handles also arrive sign-extended from a 32-bit int.
  const auto value = static_cast<std::uint64_t>(handle);
  const auto high = static_cast<std::uint32_t>(value >> 32);
  const auto low = static_cast<std::uint32_t>(value);
  if ((high != 0 && high != 0xFFFFFFFFu) || (low & kFileHandleTag) != kFileHandleTag) return nullptr;
  const std::uint32_t slot = low & ~kFileHandleTag;
  if (slot >= static_cast<std::uint32_t>(kMaxOpenFiles)) return nullptr;
  return g_ArchiveLayer.files[slot];
}

// Bounds-checked because the index comes from a file record, and it never takes a count below
// zero.
void DropReference(int index) {
  if (index < 0 || index >= kMaxCachedArchives) return;
  ArchiveRecord* record = g_ArchiveLayer.archives[index];
  if (record != nullptr && record->referenceCount > 0) --record->referenceCount;
}

// Leaves fileCount alone: only slots that Accept counted are uncounted, by CloseArchiveAwareFile.
void FreeSlot(int slot) {
  MemFree(g_ArchiveLayer.files[slot]);
  g_ArchiveLayer.files[slot] = nullptr;
}

// Slot 5 becomes 0xF0000005; the tag bits keep every valid handle apart from the failure value 0.
StreamHandle Accept(int slot) {
  ++g_ArchiveLayer.fileCount;
  return static_cast<StreamHandle>(kFileHandleTag | static_cast<std::uint32_t>(slot));
}

// Length of the component at p of a full path: up to a backslash or the end, double-byte characters whole.
int ComponentLength(const char* p) {
  // A lead byte followed by the terminator counts as one byte, so the walk never steps past the
  // end.
  const char* q = p;
  while (*q != '\0' && *q != '\\') q += (IsSjisLeadByte(static_cast<unsigned char>(*q)) && q[1] != '\0') ? 2 : 1;
  return static_cast<int>(q - p);
}

// prefix + "." + extension into out; false when it does not fit.
bool MakeArchivePath(const char* prefix, int prefixLength, char* out) {
  // An extension length of 0 means none is set, and the default is used.
  const char* extension = g_ArchiveLayer.extensionLength > 0 ? g_ArchiveLayer.extension : kDefaultExtension;
  const int extensionLength = static_cast<int>(std::strlen(extension));
  // The check counts the prefix, the dot, the extension and the terminator. A 12-byte prefix with
  // "ZUR" needs 17 of the 256 bytes.
  if (prefixLength + 1 + extensionLength + 1 > kArchivePathSize) return false;
  std::memcpy(out, prefix, static_cast<size_t>(prefixLength));
  out[prefixLength] = '.';
  std::memcpy(out + prefixLength + 1, extension, static_cast<size_t>(extensionLength) + 1);
  return true;
}

// Walks the full path from its start for the shallowest directory with an archive beside it. The file name itself
// is never tried, nor the bare drive. Returns the cache index (the member path behind the directory in *member),
// or -1.
int SearchArchive(const char* full, const char** member) {
  const char* p = full;
  while (*p != '\0') {
    const int length = ComponentLength(p);
    // An empty component (a leading or doubled backslash) ends the search. So does the last
    // component, which has no backslash behind it; this is why the file name is never tried.
    if (length == 0 || p[length] != '\\') return -1;
    // Only a two-byte first component such as "C:" counts as the drive.
    const bool drive = p == full && length == 2 && p[1] == ':';
    const auto prefixLength = static_cast<int>(p + length - full);
    char archivePath[kArchivePathSize];
    if (!drive && MakeArchivePath(full, prefixLength, archivePath)) {
      // A hint of -1 makes the cache scan by path. A hit or a new open adds a reference, which the
      // caller's file record then carries.
      const int index = OpenArchiveCached(-1, archivePath);
      if (index >= 0) {
        *member = p + length + 1;
        // For "C:\GAME\DATA\IMG\A.BMP", if "C:\GAME.ZUR" is missing and "C:\GAME\DATA.ZUR" exists,
        // the member is "IMG\A.BMP" and the remembered prefix length is 12.
        g_ArchiveLayer.lastArchiveIndex = index;
        CopyString(g_ArchiveLayer.lastArchivePath, archivePath);
        g_ArchiveLayer.lastPrefixLength = prefixLength;
        return index;
      }
    }
    p += length + 1;
  }
  return -1;
}

}  // namespace

// Every member is a pointer, an int or a char array, so zero bytes leave empty tables. The zero
// lastPrefixLength also turns the fast path off.
void ClearArchiveTables() { std::memset(&g_ArchiveLayer, 0, sizeof g_ArchiveLayer); }

void ReleaseUnusedArchives() {
  for (int i = 0; i < kMaxCachedArchives; ++i) {
    ArchiveRecord* record = g_ArchiveLayer.archives[i];
    // Archives that an open member or a pending lookup still references are kept.
    if (record == nullptr || record->referenceCount >= 1) continue;
    CloseArchiveState(&record->state);
    MemFree(record);
    g_ArchiveLayer.archives[i] = nullptr;
    --g_ArchiveLayer.archiveCount;
  }
}

int SetArchiveExtensionBody(const char* extension) {
  const size_t length = extension != nullptr ? std::strlen(extension) : 0;
  // A null, empty or over-long (64 or more bytes) extension restores the default. Every path
  // returns 0.
  if (length == 0 || length >= kArchiveExtensionSize) {
    g_ArchiveLayer.extension[0] = '\0';
    g_ArchiveLayer.extensionLength = 0;
    return 0;
  }
  std::memcpy(g_ArchiveLayer.extension, extension, length + 1);
  g_ArchiveLayer.extensionLength = static_cast<int>(length);
  return 0;
}

int SetArchiveExtensionForward(const char* extension) { return SetArchiveExtensionBody(extension); }

int SetArchiveKeyStringBody(const char* keyString) {
  // Null clears the key, so archives are opened without a key string.
  if (keyString == nullptr) {
    g_ArchiveLayer.keyStringSet = 0;
    g_ArchiveLayer.keyString[0] = '\0';
    return 0;
  }
  g_ArchiveLayer.keyStringSet = 1;
  // Strings longer than 12 bytes are cut to their first 12, and the buffer's 13th byte holds the
  // terminator.
  const size_t length = std::min<size_t>(std::strlen(keyString), kArchiveKeyStringMax);
  std::memcpy(g_ArchiveLayer.keyString, keyString, length);
  g_ArchiveLayer.keyString[length] = '\0';
  return 0;
}

int SetArchiveKeyStringForward(const char* keyString) { return SetArchiveKeyStringBody(keyString); }

int MakeFullPath(const char* path, char* out) {
  char current[kMaxPath];
  // Fails with -1 when the current directory cannot be read.
  if (platform::GetCurrentDirectoryEngine(current, sizeof current) == 0) return -1;
  // Upper-casing both the base and the result lets cached archive paths, which are built from
  // these full paths, match by plain strcmp.
  UpperCaseSjis(current);
  if (ResolveFullPath(path, out, current, kMaxPath, FinalComponent::kAsItIs) != 0) return -1;
  UpperCaseSjis(out);
  return 0;
}

// Every success adds exactly one reference. A valid hint that names the same path skips the scan.
int OpenArchiveCached(int hint, const char* path) {
  ArchiveLayerState& layer = g_ArchiveLayer;
  if (hint >= 0 && hint < kMaxCachedArchives && layer.archives[hint] != nullptr &&
      std::strcmp(layer.archives[hint]->path, path) == 0) {
    ++layer.archives[hint]->referenceCount;
    return hint;
  }
  for (int i = 0; i < kMaxCachedArchives; ++i) {
    if (layer.archives[i] != nullptr && std::strcmp(layer.archives[i]->path, path) == 0) {
      ++layer.archives[i]->referenceCount;
      return i;
    }
  }
  // The path must fit the record's path buffer with its terminator.
  if (std::strlen(path) >= kArchivePathSize) return -1;
  // When the cache is full, unreferenced archives are evicted first; if all are still referenced,
  // the open fails.
  if (layer.archiveCount >= kMaxCachedArchives) ReleaseUnusedArchives();
  if (layer.archiveCount >= kMaxCachedArchives) return -1;
  ArchiveState state{};
  // The key string is passed only while one is set; otherwise the reader gets null.
  if (OpenArchiveState(&state, path, layer.keyStringSet == 1 ? layer.keyString : nullptr) != 0) return -1;
  auto* record = static_cast<ArchiveRecord*>(ENGINE_ALLOC_ZEROED(sizeof(ArchiveRecord)));
  if (record == nullptr) {
    CloseArchiveState(&state);
    return -1;
  }
  record->referenceCount = 1;
  record->state = state;
  CopyString(record->path, path);
  // If no free entry turns up, the freshly opened archive is closed and freed again.
  for (int i = 0; i < kMaxCachedArchives; ++i) {
    if (layer.archives[i] == nullptr) {
      layer.archives[i] = record;
      ++layer.archiveCount;
      return i;
    }
  }
  CloseArchiveState(&record->state);
  MemFree(record);
  return -1;
}

StreamHandle OpenArchiveAwareFile(const char* path, int useThread, int) {
  ArchiveLayerState& layer = g_ArchiveLayer;
  // Logs and returns 0 when the open-file limit is reached or no slot is free.
  if (layer.fileCount >= kMaxOpenFiles) return WriteLog("同時に開けるファイルの数が限界を超えました\n"), 0;
  int slot = 0;
  while (slot < kMaxOpenFiles && layer.files[slot] != nullptr) ++slot;
  if (slot == kMaxOpenFiles) return WriteLog("同時に開けるファイルの数が限界を超えました\n"), 0;
  auto* record = static_cast<FileHandleRecord*>(ENGINE_ALLOC_ZEROED(sizeof(FileHandleRecord)));
  if (record == nullptr) return WriteLog("ファイルの情報を格納するメモリの確保に失敗しました\n"), 0;
  // The record is placed in the slot before the path is checked, so FreeSlot can release it on
  // every failure path.
  layer.files[slot] = record;
  if (path == nullptr) {
    FreeSlot(slot);
    return 0;
  }
  // The record starts as an archive member and becomes a plain file only once OpenPlainFile
  // succeeds.
  record->kind = 1;

  char full[kMaxPath];
  int index = -1;
  const char* member = nullptr;
  if (MakeFullPath(path, full) == 0) {
    // With lastArchivePath "C:\GAME\DATA.ZUR" and prefix 12, "C:\GAME\DATA\SND\B.WAV" matches its
    // first 12 bytes, has a backslash at 12, and gets the member "SND\B.WAV". When this reopening
    // fails, no search follows, and the path goes on to the plain-file open.
    const int prefix = layer.lastPrefixLength;
    // The fast path: a path inside the directory of the archive found last (the prefix ends at a separator).
    if (prefix > 0 && std::strncmp(full, layer.lastArchivePath, static_cast<size_t>(prefix)) == 0 &&
        full[prefix] == '\\') {
      index = OpenArchiveCached(layer.lastArchiveIndex, layer.lastArchivePath);
      if (index >= 0) member = full + prefix + 1;
    } else {
      index = SearchArchive(full, &member);
    }
  }

  if (index >= 0) {
    record->archiveIndex = index;
    // On success, the reference taken by the lookup becomes the open file's. On failure it is
    // dropped.
    if (OpenArchiveMember(&record->member, &layer.archives[index]->state, member) == 0) return Accept(slot);
    // A member missing from its archive is not looked for on disk.
    DropReference(index);
    FreeSlot(slot);
    return 0;
  }

  // The plain file is opened with the caller's path as given, not the upper-cased full path.
  record->plainFile = OpenPlainFile(path, useThread, 0);
  if (record->plainFile == 0) {
    FreeSlot(slot);
    return 0;
  }
  record->kind = 0;
  return Accept(slot);
}

int CloseArchiveAwareFile(StreamHandle handle) {
  FileHandleRecord* record = LookUpHandle(handle);
  if (record == nullptr) return -1;
  // Releases the archive reference before the member is closed; the archive itself stays cached
  // until ReleaseUnusedArchives.
  if (record->kind == 1) {
    DropReference(record->archiveIndex);
    CloseArchiveMember(&record->member);
  } else {
    ClosePlainFile(record->plainFile);
  }
  // LookUpHandle has already checked the slot, so the low bits without the tag index it directly.
  FreeSlot(static_cast<int>(static_cast<std::uint32_t>(handle) & ~kFileHandleTag));
  --g_ArchiveLayer.fileCount;
  return 0;
}

int ArchiveAwareTell(StreamHandle handle) {
  const FileHandleRecord* record = LookUpHandle(handle);
  if (record == nullptr) return -1;
  return record->kind == 1 ? static_cast<int>(record->member.position) : PlainFileTell(record->plainFile);
}

int ArchiveAwareSeek(StreamHandle handle, int offset, int origin) {
  FileHandleRecord* record = LookUpHandle(handle);
  if (record == nullptr) return -1;
  return record->kind == 1 ? SeekArchiveMember(&record->member, offset, origin)
                           : PlainFileSeek(record->plainFile, offset, origin);
}

// Plain files return whatever PlainFileRead returns; archive members return a byte count.
int ArchiveAwareRead(void* buffer, int itemSize, int itemCount, StreamHandle handle) {
  FileHandleRecord* record = LookUpHandle(handle);
  if (record == nullptr) return -1;
  if (record->kind == 0) return PlainFileRead(buffer, itemSize, itemCount, record->plainFile);
  // A member delivers bytes: the result counts bytes, and a partial item at the end arrives as far as it goes. A read
  // of no bytes still reports the end when the member is there.
  if (itemSize < 0 || itemCount < 0) return 0;
  // The product is taken in 64 bits so it cannot wrap. For example, 4-byte items times 3 ask for
  // 12 bytes.
  const std::uint64_t bytes = static_cast<std::uint64_t>(itemSize) * static_cast<std::uint64_t>(itemCount);
  // The result is an int: a request beyond its range reads as much as the range can report.
  const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0x7FFFFFFF));
  return ReadArchiveMember(&record->member, buffer, count);
}

int ArchiveAwareEof(StreamHandle handle) {
  const FileHandleRecord* record = LookUpHandle(handle);
  if (record == nullptr) return -1;
  // A member at its end reports -1, otherwise 0.
  if (record->kind == 1) return record->member.eof != 0 ? -1 : 0;
  return PlainFileEof(record->plainFile);
}

// Always reports 1, whatever the handle.
int ArchiveAwareIdleCheck(StreamHandle) { return 1; }

int ArchiveAwareSetCurrentDir(const char* path) {
  if (path != nullptr) platform::SetCurrentDirectoryEngine(path);
  return 0;
}

int ArchiveAwareGetCurrentDir(char* buffer) {
  // The buffer is taken to hold kArchivePathSize bytes. On failure it is left as an empty string.
  if (platform::GetCurrentDirectoryEngine(buffer, kArchivePathSize) == 0) buffer[0] = '\0';
  return 0;
}

// Music: one piece at a time, tried as MIDI and otherwise played as a stream sound. In music mode 0 a MIDI file is
// written to a temporary file and played by the sequencer device; in mode 1 it plays as a DirectMusic segment. Both
// render through the MIDI synthesiser into the engine's mix.
#include <cstring>
#include <string>

#include "engine/core/files/file_functions.h"
#include "engine/core/log.h"
#include "engine/core/mem_alloc.h"
#include "engine/core/window/message.h"
#include "engine/core/system_record.h"
#include "engine/core/files/temp_file.h"
#include "engine/sound/sound.h"
#include "platform/audio/audio.h"
#include "platform/files/file.h"
#include "platform/midi/mci.h"

// Keeps MIDI pieces as handle-addressed records in g_Music. AddMusicData takes a slot and a
// serial, CreateMusicFromMemory copies the data (and in mode 1 builds and downloads a segment),
// and the play, stop and delete calls find the record again through GetMusicRecord. Only one piece
// plays at a time: nowPlaying is stopped before another starts. In mode 0 the sequencer's end
// arrives as a window notification handled by HandleMidiNotify, which replays or closes the
// device; in mode 1 UpdateMusicPlayState polls the performance. PlayMusicFileBody sits on top,
// holding one current piece and falling back to a stream sound when MIDI playback fails.
MusicSystem g_Music{};

namespace {

namespace mci = platform::mci;
namespace dmusic = platform::dmusic;

// A handle passes only if bits 27 to 30 carry the music type, the low 16 bits name a slot below
// kMaxMusicHandles, and bits 16 to 26 equal that slot's serial. A handle to a freed and reused
// slot is therefore refused once the serial has moved on.
MusicRecord* GetMusicRecord(int handle) {
  if (g_Sound.device == nullptr || handle < 0 || (handle & 0x78000000) != kMusicHandleType) return nullptr;
  const int slot = handle & 0xFFFF;
  if (slot >= kMaxMusicHandles) return nullptr;
  MusicRecord* record = g_Music.records[slot];
  if (record == nullptr || record->serial != ((static_cast<std::uint32_t>(handle) >> 16) & 0x7FFu)) return nullptr;
  return record;
}

// The 11-bit serial is ORed with 0x5800 so that shifting it up 16 also sets the type bits. For
// example, serial 5 in slot 3 gives 0x58050003, which GetMusicRecord reads back as slot 3, serial
// 5.
int MakeMusicHandle(std::uint32_t serial, int slot) {
  return static_cast<int>(((serial | 0x5800u) << 16) | static_cast<std::uint32_t>(slot));
}

void DeleteTempMidiFile() {
  if (g_Music.tempPath[0] != '\0') platform::DeleteFileEngine(g_Music.tempPath);
}

void CloseSequencer() {
  mci::MciGenericParms close{};
  mci::SendCommand(static_cast<mci::DeviceId>(g_Music.mciDevice), mci::kMciClose, 0, &close);
}

// Writes the MIDI data to a new temporary file and plays it on the sequencer with an end notification to the main
// window. -1 on any failure, with the device closed again.
int PlayThroughSequencer(const MusicRecord* record) {
  // A file left from an earlier piece is removed before tempPath is reused.
  DeleteTempMidiFile();
  char path[260] = {};
  const platform::FileHandle temp = CreateTempFile(path);
  if (temp == platform::kInvalidFileHandle) return -1;
  std::uint32_t written = 0;
  platform::WriteToFile(temp, record->midiData, record->midiSize, &written);
  platform::CloseFile(temp);
  std::memcpy(g_Music.tempPath, path, sizeof g_Music.tempPath);
  mci::MciOpenParms open{};
  open.deviceType = "sequencer";
  open.elementName = g_Music.tempPath;
  if (mci::SendCommand(0, mci::kMciOpen, mci::kMciOpenType | mci::kMciOpenElement, &open) != 0) {
    DeleteTempMidiFile();
    return -1;
  }
  g_Music.mciDevice = static_cast<int>(open.deviceId);
  mci::MciStatusParms status{};
  status.item = mci::kMciSeqStatusPort;
  if (mci::SendCommand(open.deviceId, mci::kMciStatus, mci::kMciStatusItem, &status) != 0) {
    CloseSequencer();
    WriteLog("ＭＩＤＩ演奏開始処理でエラーが起きました１\n");
    DeleteTempMidiFile();
    return -1;
  }
  // Only a sequencer whose port is the MIDI mapper is played; any other port closes the device
  // again.
  if ((status.returnValue & 0xFFFF) != mci::kMciSeqMapper) {
    CloseSequencer();
    return WriteLog("ＭＩＤＩ演奏開始処理でエラーが起きました２\n");
  }
  mci::MciPlayParms play{};
  // The end-of-play notification goes to the main window, which is how HandleMidiNotify comes to
  // run.
  play.callback = g_System.mainWindow;
  if (mci::SendCommand(open.deviceId, mci::kMciPlay, mci::kMciNotify, &play) != 0) {
    CloseSequencer();
    return WriteLog("ＭＩＤＩ演奏に失敗しました\n");
  }
  g_Music.tempFileExists = 1;
  return 0;
}

}  // namespace

int AddMusicData() {
  if (g_Music.liveCount >= kMaxMusicHandles) return WriteLog("ミュージックデータの数が許容量を越えました終了します");
  int slot;
  bool atHint = false;
  // While nextIndex is below the limit, slots are handed out in order from it. Once it has reached
  // the limit, the first empty slot is searched for, and the liveCount check above guarantees one
  // exists.
  if (g_Music.nextIndex >= kMaxMusicHandles) {
    for (slot = 0; g_Music.records[slot] != nullptr; ++slot) {
    }
  } else {
    slot = g_Music.nextIndex;
    atHint = true;
  }
  auto* record = static_cast<MusicRecord*>(ENGINE_ALLOC_ZEROED(static_cast<int>(sizeof(MusicRecord))));
  if (record == nullptr) return WriteLog("メモリ領域の確保に失敗しました in AddMusicData");
  record->serial = static_cast<std::uint32_t>(g_Music.nextSerial);
  // Serials cycle through 0..2047, the 11 bits a handle carries.
  g_Music.nextSerial = g_Music.nextSerial >= 2047 ? 0 : g_Music.nextSerial + 1;
  g_Music.records[slot] = record;
  ++g_Music.liveCount;
  if (atHint) g_Music.nextIndex = slot + 1;
  return MakeMusicHandle(record->serial, slot);
}

int CreateMusicFromMemory(const void* data, int size) {
  if (g_Sound.device == nullptr || data == nullptr || size < 0) return -1;
  const int handle = AddMusicData();
  if (handle == -1) return -1;
  MusicRecord* record = GetMusicRecord(handle);
  // At least one byte is allocated, so an empty piece still gets a block and the null test catches
  // only a failed allocation.
  record->midiData = ENGINE_ALLOC(size > 0 ? size : 1);
  if (record->midiData == nullptr) {
    WriteLog("ミュージックデータを一時的に保存しておくメモリ領域の確保に失敗しました\n");
    DeleteMusicHandle(handle);
    return -1;
  }
  std::memcpy(record->midiData, data, static_cast<std::size_t>(size));
  record->midiSize = static_cast<std::uint32_t>(size);
  if (g_Sound.musicMode == 1) {
    // In mode 1 the data must parse as a segment here; in mode 0 nothing checks it until the
    // sequencer opens the temporary file.
    if (!dmusic::Succeeded(
            g_Sound.loader->GetSegmentFromMemory(record->midiData, record->midiSize, &record->segment))) {
      record->segment = nullptr;
      WriteLog("ミュージックデータから DirectMusicSegment8 を取得する処理が失敗しました\n");
      DeleteMusicHandle(handle);
      return -1;
    }
    // The segment is marked as a standard MIDI file and downloaded to the performance before it
    // can play.
    record->segment->SetParam(dmusic::Param::StandardMidiFile, 0xFFFFFFFFu, 0, 0, nullptr);
    g_Sound.performance->Download(record->segment);
  }
  record->playing = 0;
  return handle;
}

int LoadMusicMem(const char* name) {
  if (g_Sound.device == nullptr || name == nullptr) return -1;
  const StreamHandle file = FileOpen(name, 0, 1);
  if (file == 0) return LogPrintf("ミュージックファイル %s の読み込みに失敗しました in LoadMusicMem", name);
  // The size is what FileTell reports after the seek with origin 2; the stream then returns to the
  // start to read it.
  FileSeek(file, 0, 2);
  const int size = FileTell(file);
  FileSeek(file, 0, 0);
  void* block = size >= 0 ? ENGINE_ALLOC(size > 0 ? size : 1) : nullptr;
  if (block == nullptr) {
    FileClose(file);
    return LogPrintf("ミュージックファイル %s を読み込むメモリ領域の確保に失敗しました in LoadMusicMem", name);
  }
  if (size > 0) FileRead(block, size, 1, file);
  FileClose(file);
  const int handle = CreateMusicFromMemory(block, size);
  MemFree(block);
  return handle;
}

int PlayMusicHandle(int handle, int playType) {
  MusicRecord* record = GetMusicRecord(handle);
  if (record == nullptr) return -1;
  // Only one piece plays at a time: the previous one is stopped, whatever its handle.
  if (g_Music.nowPlaying != 0) StopMusicHandle(g_Music.nowPlaying);
  if (g_Sound.musicMode == 0) {
    if (PlayThroughSequencer(record) == -1) return -1;
  } else {
    // Play type 3 repeats without end; any other type plays once.
    record->segment->SetRepeats(playType == 3 ? dmusic::kRepeatInfinite : 0);
    g_Sound.performance->PlaySegmentEx(record->segment, dmusic::kSegFlagRefTime, 0);
    g_Music.tempFileExists = 0;
  }
  g_Music.midiPlaying = 1;
  g_Music.nowPlaying = handle;
  g_Music.midiLoop = playType == 3 ? 1 : 0;
  record->playing = 1;
  record->started = 0;
  // Play type 0 waits here, pumping window messages (the sequencer's end notification arrives this
  // way) until the piece stops or ProcessMessageBody returns nonzero. It then removes the
  // temporary file.
  if (playType == 0) {
    do {
      if (ProcessMessageBody() != 0) break;
    } while (GetMusicPlaying(handle) == 1);
    if (g_Music.tempFileExists == 1) {
      DeleteTempMidiFile();
      g_Music.tempFileExists = 0;
    }
  }
  return 0;
}

int HandleMidiNotify(platform::WParam, platform::LParam) {
  // With looping on, the end of play restarts the sequencer from the top with a new end
  // notification. Otherwise a device still marked playing is closed and marked stopped.
  if (g_Music.midiLoop == 1) {
    mci::MciPlayParms play{};
    play.callback = g_System.mainWindow;
    play.from = 0;
    mci::SendCommand(static_cast<mci::DeviceId>(g_Music.mciDevice), mci::kMciPlay, mci::kMciNotify | mci::kMciFrom,
                     &play);
    g_Music.midiPlaying = 1;
  } else if (g_Music.midiPlaying == 1) {
    CloseSequencer();
    g_Music.midiPlaying = 0;
  }
  return 0;
}

int StopMusicHandle(int handle) {
  MusicRecord* record = GetMusicRecord(handle);
  if (record == nullptr) return -1;
  // Looping is cleared first so that the HandleMidiNotify call below closes the sequencer instead
  // of restarting it. The message pass then lets the device's pending notifications arrive.
  g_Music.midiLoop = 0;
  if (g_Sound.musicMode == 0) {
    HandleMidiNotify();
    for (int i = 0; i < 5; ++i) ProcessMessageBody();
  } else {
    g_Sound.performance->StopEx(record->segment, 0, 0);
  }
  if (g_Music.tempFileExists == 1) {
    DeleteTempMidiFile();
    g_Music.tempFileExists = 0;
  }
  record->playing = 0;
  record->started = 0;
  return 0;
}

int GetMusicPlaying(int handle) {
  const MusicRecord* record = GetMusicRecord(handle);
  if (record == nullptr) return -1;
  // In mode 0 the single sequencer's state answers for any valid handle; in mode 1 the record's
  // own flag answers, as kept by UpdateMusicPlayState.
  return g_Sound.musicMode == 0 ? g_Music.midiPlaying : static_cast<int>(record->playing);
}

int DeleteMusicHandle(int handle) {
  MusicRecord* record = GetMusicRecord(handle);
  if (record == nullptr) return -1;
  if (GetMusicPlaying(handle) == 1) StopMusicHandle(handle);
  if (record->midiData != nullptr) MemFree(record->midiData);
  if (record->segment != nullptr) {
    g_Sound.performance->Unload(record->segment);
    record->segment->Release();
  }
  const int slot = handle & 0xFFFF;
  MemFree(record);
  g_Music.records[slot] = nullptr;
  --g_Music.liveCount;
  if (g_Music.nowPlaying == handle) g_Music.nowPlaying = 0;
  // Deleting the highest slot pulls nextIndex down to one past the highest record left, or to 0
  // when none are left. With records at 0, 1 and 4 and nextIndex 5, deleting 4 leaves nextIndex at
  // 2.
  if (slot == g_Music.nextIndex - 1) {
    int top = slot - 1;
    while (top >= 0 && g_Music.records[top] == nullptr) --top;
    g_Music.nextIndex = g_Music.liveCount == 0 ? 0 : top + 1;
  }
  return 0;
}

int DeleteAllMusic() {
  if (g_Sound.device == nullptr) return -1;
  for (int slot = 0; slot < kMaxMusicHandles; ++slot) {
    MusicRecord* record = g_Music.records[slot];
    // Each live record's handle is rebuilt from its serial and slot so that it passes
    // DeleteMusicHandle's checks.
    if (record != nullptr) DeleteMusicHandle(MakeMusicHandle(record->serial, slot));
  }
  return 0;
}

int UpdateMusicPlayState() {
  if (g_Sound.device == nullptr) return -1;
  if (g_Sound.musicMode == 0) {
    // The sequencer reports its end through HandleMidiNotify. The headless output mixes only when asked: let it
    // reach the present, so that a song's end is noticed and its notification posted.
    if (g_Music.midiPlaying == 1) platform::MixUpToNow();
    return 0;
  }
  // Slots at or above nextIndex hold no records while it is below the limit, so the scan stops
  // there.
  for (int slot = 0; slot < g_Music.nextIndex && slot < kMaxMusicHandles; ++slot) {
    MusicRecord* record = g_Music.records[slot];
    if (record == nullptr || record->playing == 0 || record->segment == nullptr) continue;
    const bool plays = g_Sound.performance->IsPlaying(record->segment) != dmusic::kFalse;
    // A segment may not report playing immediately after PlaySegmentEx. Until it has been seen
    // playing (started), playing stays 1; afterwards it follows IsPlaying, so a finished piece
    // reads 0.
    if (record->started == 1) {
      record->playing = plays ? 1 : 0;
    } else if (plays) {
      record->started = 1;
    }
  }
  return 0;
}

int PlayMusicFileBody(const char* name, int playType) {
  // The current piece, sound or music, is deleted before the next one is loaded.
  if (g_Music.current != 0) {
    if (g_Music.currentIsSound == 1) {
      DeleteSoundHandle(g_Music.current);
    } else {
      DeleteMusicHandle(g_Music.current);
    }
    g_Music.current = 0;
  }
  g_Music.current = LoadMusicMem(name);
  if (g_Music.current == -1) {
    g_Music.current = 0;
    return -1;
  }
  g_Music.currentIsSound = 0;
  // A load failure returns -1 at once. Only a play failure falls back to loading the file as a
  // stream sound, with streamCreateMode set to 2 for that load and then restored.
  if (PlayMusicHandle(g_Music.current, playType) != -1) return 0;
  DeleteMusicHandle(g_Music.current);
  const int mode = g_Sound.streamCreateMode;
  g_Sound.streamCreateMode = 2;
  g_Music.current = LoadSoundFileBody(name, 1, -1);
  g_Sound.streamCreateMode = mode;
  if (g_Music.current == -1) {
    g_Music.current = 0;
    return -1;
  }
  PlaySoundHandleBody(g_Music.current, playType, 1);
  g_Music.currentIsSound = 1;
  return 0;
}

int StopMusicFileBody() {
  if (g_Music.current == 0) return 0;
  if (g_Music.currentIsSound == 1) {
    StopSoundHandleBody(g_Music.current);
    DeleteSoundHandle(g_Music.current);
  } else {
    StopMusicHandle(g_Music.current);
    DeleteMusicHandle(g_Music.current);
  }
  g_Music.current = 0;
  return 0;
}

int SetMusicVolumeBody(int volume) {
  if (g_Sound.device == nullptr) return -1;
  if (g_Music.currentIsSound == 1) {
    // A piece playing as a sound takes the sound volume law; in mode 0 a MIDI piece's volume is
    // left unchanged.
    SetSoundHandleVolumeBody(volume, g_Music.current);
  } else if (g_Sound.musicMode == 1) {
    // Volumes above 255 are taken as 255, as for sounds: the master volume never rises above its start-up value.
    const long long base = g_Sound.musicVolumeBase;
    const int v = volume > 255 ? 255 : volume;
    // Below 255, the range from -10000 to base is scaled by v/256. With base 0, volume 128 gives
    // 10000*128/256 - 10000 = -5000, and volume 0 gives -10000.
    const std::int32_t master =
        v == 255 ? static_cast<std::int32_t>(base) : static_cast<std::int32_t>((base + 10000) * v / 256 - 10000);
    g_Sound.performance->SetGlobalParam(dmusic::Param::PerfMasterVolume, &master, sizeof master);
  }
  return 0;
}

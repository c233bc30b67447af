// Sound start-up and shut-down: the sound device, its primary buffer (or in music mode 1 the DirectMusic performance
// that makes the device) and the silent buffer that loops for the whole run.
#include <cstring>
#include <iterator>
#include <string>

#include "engine/core/log.h"
#include "engine/sound/sound.h"
#include "platform/files/file.h"
#include "platform/files/path.h"

// Shared sound state used by every function here. A non-null device means sound has started:
// InitializeSound refuses to run when it is set, and TerminateSound and DeleteAllSounds refuse to
// run when it is not.
SoundSystem g_Sound{};

int SoundDeviceEnumCallback(const char* description, const char* module, void*) {
  LogPrintf("モジュール名:%15s  ドライバ記述:%s ", module, description);
  return 1;
}

// Converts a NUL-terminated UTF-16 description, or all 128 units if there is no NUL, into CP932
// bytes in out. Surrogate pairs are joined into one code point. Each code point is encoded as
// UTF-8 and passed to Utf8ToCp932. At most size - 1 bytes are written, followed by a terminator,
// so size must be at least 1.
void PortDescriptionToAnsi(const char16_t (&wide)[128], char* out, int size) {
  int n = 0;
  for (std::size_t i = 0; i < std::size(wide) && wide[i] != 0; ++i) {
    std::uint32_t c = wide[i];
    // Example: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
    // surrogate without its partner stays in 0xD800–0xDFFF and is written as "?".
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < std::size(wide) && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00u);
      ++i;
    }
    // "?" is the fallback for unpaired surrogates and for characters the conversion leaves
    // unchanged or empties.
    std::string ansi = "?";
    if (c < 0x80) {
      ansi.assign(1, static_cast<char>(c));
    } else if (c < 0xD800 || c >= 0xE000) {
      std::string utf8;
      // The UTF-8 form depends on the code point range. For example, 0x3042 encodes as E3 81 82.
      if (c < 0x800) {
        utf8 = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
      } else if (c < 0x10000) {
        utf8 = {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
      } else {
        utf8 = {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
      }
      // The conversion keeps what it cannot convert as it was: a character CP932 lacks.
      const std::string converted = platform::Utf8ToCp932(utf8);
      if (converted != utf8 && !converted.empty()) ansi = converted;
    }
    // A character that does not fit whole ends the string instead of being cut, so a two-byte
    // CP932 character is never split. With size 256, at most 255 bytes plus the NUL are written.
    if (n + static_cast<int>(ansi.size()) > size - 1) break;
    std::memcpy(out + n, ansi.data(), ansi.size());
    n += static_cast<int>(ansi.size());
  }
  out[n] = '\0';
}

namespace {

int EnumThunk(const char* description, const char* module, void* context) {
  return SoundDeviceEnumCallback(description, module, context);
}

// Returns "OK" when bit is set in flags and "NO" otherwise; it is used only for the capability
// lines in the log.
const char* Ok(std::uint32_t flags, std::uint32_t bit) { return (flags & bit) != 0 ? "OK" : "NO"; }

// Has no null check, so callers must first know that a device exists.
void ReleaseDevice() {
  g_Sound.device->Release();
  g_Sound.device = nullptr;
}

namespace dmusic = platform::dmusic;

// Releases the DirectMusic objects of a start-up that failed before a sound device existed.
void ReleaseMusicObjects() {
  if (g_Sound.performance != nullptr) g_Sound.performance->Release();
  if (g_Sound.loader != nullptr) g_Sound.loader->Release();
  g_Sound.performance = nullptr;
  g_Sound.loader = nullptr;
}

// Tries port indices from 0 upward until EnumPort returns anything other than kOk, and logs each
// port as an output or input port. A fresh zeroed caps with its size set is used for each index.
void LogMusicPorts(dmusic::DirectMusic* music) {
  for (std::uint32_t index = 0;; ++index) {
    dmusic::PortCaps caps{};
    caps.size = 308;
    if (music->EnumPort(index, &caps) != dmusic::kOk) break;
    char description[256];
    PortDescriptionToAnsi(caps.description, description, sizeof description);
    LogPrintf("%s  Device%d:%s ", caps.portClass == dmusic::kPortClassOutput ? "出力ポート" : "入力ポート",
              static_cast<int>(index), description);
  }
}

// Music mode 1: the loader, the performance and its sound device. 0 when started, 1 when DirectMusic cannot be had
// and the music mode fell back to 0, -1 on failure.
int StartDirectMusic() {
  WriteLog("DirectSound8 の初期化を行います\n");
  // A loader failure is not fatal. Setting musicMode to 0 and returning 1 makes InitializeSound
  // call itself again and take the DirectSound path.
  if (!dmusic::Succeeded(dmusic::CreateLoader(&g_Sound.loader))) {
    g_Sound.loader = nullptr;
    WriteLog("DirectMusicLoader8 オブジェクトの作成に失敗しました\n");
    WriteLog("前バージョンでの初期化処理に移ります\n");
    g_Sound.musicMode = 0;
    return 1;
  }
  if (!dmusic::Succeeded(dmusic::CreatePerformance(&g_Sound.performance))) {
    // The failed create leaves no object to release, so the pointer is cleared before
    // ReleaseMusicObjects runs.
    g_Sound.performance = nullptr;
    WriteLog("DirectMusicPerformance オブジェクトの作成に失敗しました\n");
    ReleaseMusicObjects();
    return -1;
  }
  dmusic::DirectMusic* music = nullptr;
  dmusic::DirectMusic* music8 = nullptr;
  // These two DirectMusic interfaces are used only to log the ports, and both are released
  // straight after.
  if (!dmusic::Succeeded(dmusic::CreateDirectMusic(&music))) {
    WriteLog("DirectMusic オブジェクトの取得に失敗しました\n");
    ReleaseMusicObjects();
    return -1;
  }
  if (!dmusic::Succeeded(music->QueryInterface8(&music8))) {
    music->Release();
    WriteLog("DirectMusic8 オブジェクトの取得に失敗しました\n");
    ReleaseMusicObjects();
    return -1;
  }
  LogMusicPorts(music8);
  music8->Release();
  music->Release();
  dmusic::DirectMusic* given = nullptr;
  platform::SoundDevice* device = nullptr;
  dmusic::AudioParams params{40, 1, 5, dmusic::kAudioFeaturesAll, 0, 44100};
  // InitAudio creates the sound device the performance plays through. That device becomes
  // g_Sound.device, which is the flag InitializeSound and TerminateSound test. The returned
  // DirectMusic object is not kept.
  if (!dmusic::Succeeded(g_Sound.performance->InitAudio(&given, &device, 0, dmusic::kAudioPathSharedStereoPlusReverb,
                                                        64, dmusic::kAudioFeaturesAll, &params))) {
    WriteLog("DirectMusicPerformanceオブジェクトの初期化に失敗しました\n");
    ReleaseMusicObjects();
    return -1;
  }
  if (given != nullptr) given->Release();
  g_Sound.device = device;
  // Reads the performance's master volume into musicVolumeBase; the result of this call is not
  // checked.
  g_Sound.performance->GetGlobalParam(dmusic::Param::PerfMasterVolume, &g_Sound.musicVolumeBase,
                                      sizeof g_Sound.musicVolumeBase);
  return 0;
}

// Music mode 0: the sound device with its primary buffer. 0 or -1.
int StartDirectSound() {
  // The steps run in a fixed order: create, Initialize, cooperative level, primary buffer, then
  // format. Every failure after creation releases the device, so a failed start leaves device
  // null.
  WriteLog("DirectSound の初期化を行います\n");
  WriteLog("DirectSound インターフェースの取得を行います....  ");
  platform::SoundDevice* device = nullptr;
  if (!platform::AudioSucceeded(platform::CreateSoundDevice(&device))) {
    g_Sound.device = nullptr;
    return WriteLog("DirectSoundインターフェースの作成に失敗しました\n");
  }
  g_Sound.device = device;
  WriteLog("成功\n");
  WriteLog("引き続きインターフェースの初期化処理...  ");
  if (!platform::AudioSucceeded(device->Initialize(nullptr))) {
    WriteLog("初期化に失敗しました\n");
    ReleaseDevice();
    return -1;
  }
  WriteLog("成功\n");
  if (!platform::AudioSucceeded(device->SetCooperativeLevel(0, platform::kDsSclPriority))) {
    WriteLog("DirectSoundの協調レベルの設定に失敗しました\n");
    ReleaseDevice();
    return -1;
  }
  // The primary buffer is described by its flags alone; its format is set afterwards through
  // SetFormat.
  platform::SoundBufferDesc primaryDesc{36, platform::kDsbCapsPrimaryBuffer, 0, nullptr};
  if (!platform::AudioSucceeded(device->CreateSoundBuffer(&primaryDesc, &g_Sound.primary))) {
    WriteLog("DirectSoundのプライマリサウンドバッファの作成に失敗しました\n");
    g_Sound.primary = nullptr;
    ReleaseDevice();
    return -1;
  }
  platform::SoundDeviceCaps caps{};
  device->GetCaps(&caps);
  WaveFormatEx primaryFormat{};
  primaryFormat.formatTag = platform::kWaveFormatPcm;
  // Example: caps with stereo and 16-bit and a maximum rate of 48000 give 2 channels, 16 bits,
  // 44100 Hz, blockAlign 4 and 176400 bytes per second. A maximum rate of 22050 would be used as
  // it is.
  primaryFormat.channels = (caps.flags & platform::kDsCapsPrimaryStereo) != 0 ? 2 : 1;
  primaryFormat.bitsPerSample = (caps.flags & platform::kDsCapsPrimary16Bit) != 0 ? 16 : 8;
  primaryFormat.samplesPerSec = caps.maxSecondarySampleRate > 44100 ? 44100 : caps.maxSecondarySampleRate;
  primaryFormat.blockAlign = static_cast<std::uint16_t>(primaryFormat.bitsPerSample / 8 * primaryFormat.channels);
  primaryFormat.avgBytesPerSec = primaryFormat.blockAlign * primaryFormat.samplesPerSec;
  // A failed SetFormat is only logged; start-up still reports success.
  if (!platform::AudioSucceeded(g_Sound.primary->SetFormat(&primaryFormat)))
    WriteLog("DirectSoundのプライマリサウンドバッファのフォーマット設定に失敗しました\n");
  return 0;
}

// At this point device is set, so DeleteAllSounds passes its check and clears any records left in
// the handle table.
int FinishInitializeSound() {
  WriteLog("DirectSound の初期化は正常に終了しました\n");
  DeleteAllSounds(0);
  return 0;
}

}  // namespace

int InitializeSound() {
  // Calling this twice without TerminateSound fails instead of creating a second device.
  if (g_Sound.device != nullptr) return -1;
  if (g_Sound.musicMode == 1) {
    const int started = StartDirectMusic();
    // This recursion happens at most once, because StartDirectMusic has already set musicMode to
    // 0.
    if (started == 1) return InitializeSound();
    if (started == -1) return -1;
  } else if (StartDirectSound() == -1) {
    return -1;
  }
  platform::SoundDevice* device = g_Sound.device;
  platform::SoundDeviceCaps caps{};

  // The silent buffer: 100 frames of silence looping for the whole run.
  const WaveFormatEx silentFormat{platform::kWaveFormatPcm, 2, 44100, 176400, 4, 16, 0};
  // Two channels of 16-bit sound at 44100 Hz give blockAlign 4 and 176400 bytes per second, so 400
  // bytes is 100 frames, about 2.3 ms. A failure anywhere in the silent buffer is only logged;
  // start-up continues without it.
  platform::SoundBufferDesc silentDesc{36, platform::kDsbCapsStatic | platform::kDsbCapsGlobalFocus, 400,
                                       &silentFormat};
  if (!platform::AudioSucceeded(device->CreateSoundBuffer(&silentDesc, &g_Sound.silent))) {
    g_Sound.silent = nullptr;
    WriteLog("無音バッファの作成に失敗しました");
  } else {
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    // The lock may hand back a second part; that part is cleared only when it is present.
    if (!platform::AudioSucceeded(g_Sound.silent->Lock(0, 400, &p1, &n1, &p2, &n2, 0))) {
      WriteLog("無音バッファのロックに失敗しました");
      g_Sound.silent->Release();
      g_Sound.silent = nullptr;
    } else {
      std::memset(p1, 0, n1);
      if (p2 != nullptr) std::memset(p2, 0, n2);
      g_Sound.silent->Unlock(p1, n1, p2, n2);
      g_Sound.silent->Play(platform::kDsbPlayLooping);
    }
  }

  // Resets the stream settings and makes the stream list empty; UpdateStreamSounds walks this
  // list.
  g_Sound.streamCreateMode = 0;
  g_Sound.oggBytesPerSample = 2;
  InitLinkList(&g_Sound.streamHead, &g_Sound.streamTail);

  // The indent is raised twice: once for the whole device report and once for the device list.
  IncreaseLogIndent();
  device->GetCaps(&caps);
  WriteLog("DirectSound デバイスを列挙します\n");
  IncreaseLogIndent();
  if (!platform::EnumerateSoundDevices(EnumThunk, nullptr)) {
    // Without the device list the capability lines are left out too; only the inner indent is undone, so the rest of
    // the log stays one level deeper.
    WriteLog("DirectSound デバイスの列挙用関数のポインタ取得に失敗しました\n");
    DecreaseLogIndent();
    return FinishInitializeSound();
  }
  DecreaseLogIndent();
  // Rates are shown in kHz and memory in KB. For example, 44100 Hz is shown as 44.10.
  LogPrintf("最大サンプリングレート:%.2fKHz 最小サンプリングレート:%.2fKHz ", caps.maxSecondarySampleRate / 1000.0,
            caps.minSecondarySampleRate / 1000.0);
  LogPrintf("総サウンドメモリ領域:%.2fKB 空きサウンドメモリ領域:%.2fKB \n", caps.totalHwMemBytes / 1024.0,
            caps.freeHwMemBytes / 1024.0);
  WriteLog("利用可能サンプリング精度\n");
  LogPrintf(" プライマリ １６bit = %s  ８bit = %s ", Ok(caps.flags, platform::kDsCapsPrimary16Bit),
            Ok(caps.flags, platform::kDsCapsPrimary8Bit));
  LogPrintf(" セカンダリ １６bit = %s  ８bit = %s \n", Ok(caps.flags, platform::kDsCapsSecondary16Bit),
            Ok(caps.flags, platform::kDsCapsSecondary8Bit));
  WriteLog("利用可能チャンネル\n");
  LogPrintf(" プライマリ MONO = %s  STEREO = %s ", Ok(caps.flags, platform::kDsCapsPrimaryMono),
            Ok(caps.flags, platform::kDsCapsPrimaryStereo));
  LogPrintf(" セカンダリ MONO = %s  STEREO = %s \n", Ok(caps.flags, platform::kDsCapsSecondaryMono),
            Ok(caps.flags, platform::kDsCapsSecondaryStereo));
  DecreaseLogIndent();
  return FinishInitializeSound();
}

// Returns -1 if sound was never started. Sounds and music are deleted while device is still set,
// because DeleteAllSounds checks it. The performance is stopped and closed down before it is
// released. The buffers are released before the device they came from, which goes last.
int TerminateSound() {
  if (g_Sound.device == nullptr) return -1;
  FinishCaptureFile();
  DeleteAllSounds(0);
  DeleteAllMusic();
  // Only a MIDI file this run made: an empty name would resolve to the working directory itself.
  if (g_Music.tempPath[0] != '\0') platform::DeleteFileEngine(g_Music.tempPath);
  // Cleared so that a later shutdown does not delete the file again.
  g_Music.tempPath[0] = '\0';
  if (g_Sound.performance != nullptr) {
    g_Sound.performance->StopEx(nullptr, 0, 0);
    g_Sound.performance->CloseDown();
    g_Sound.performance->Release();
    g_Sound.performance = nullptr;
  }
  if (g_Sound.loader != nullptr) {
    g_Sound.loader->Release();
    g_Sound.loader = nullptr;
  }
  if (g_Sound.primary != nullptr) {
    g_Sound.primary->Stop();
    g_Sound.primary->Release();
    g_Sound.primary = nullptr;
  }
  if (g_Sound.silent != nullptr) {
    g_Sound.silent->Stop();
    g_Sound.silent->Release();
    g_Sound.silent = nullptr;
  }
  ReleaseDevice();
  WriteLog("DirectSound の終了処理は正常に終了しました\n");
  return 0;
}

// Rebuilds each live slot's handle from the record serial and the slot index, then deletes it with
// value passed through.
int DeleteAllSounds(int value) {
  if (g_Sound.device == nullptr) return -1;
  for (int slot = 0; slot < kMaxSoundHandles; ++slot) {
    SoundRecord* record = g_Sound.records[slot];
    if (record == nullptr) continue;
    // Example: serial 3 in slot 5 gives ((3 | 0x1000) << 16) | 5 = 0x10030005.
    DeleteSoundHandle(static_cast<int>(((record->serial | 0x1000u) << 16) | static_cast<std::uint32_t>(slot)), value);
  }
  return 0;
}

/*
 * Handles MCI commands for a sequencer device only. Open reads and validates a MIDI file and gives
 * it a synthesiser of its own; play starts the song from its beginning; status reports the port;
 * close stops the song and frees the device. Devices live in a table keyed by ids and guarded by
 * g_mciMutex. Notifications go to the window given with a play: successful when the song ends,
 * superseded when a new play replaces one still waiting, aborted when close cuts one short.
 */
#include "platform/midi/mci.h"

#include <map>
#include <memory>
#include <mutex>
#include <strings.h>
#include <vector>

#include "platform/files/file.h"
#include "platform/midi/midi_synth.h"
#include "platform/midi/smf.h"

namespace platform::mci {
namespace {

// Larger files are not taken for MIDI.
constexpr std::int64_t kMaxSongBytes = 16 * 1024 * 1024;

// One open sequencer: the song read at open and the synthesiser that plays it.
struct Device {
  std::vector<std::uint8_t> song;
  std::unique_ptr<midi::MidiSynth> synth;
  WindowHandle notifyWindow = 0;  // of the play whose notification waits
};

// The device table. The synthesisers' end handlers never take this lock (they only post), so commands may hold it
// while they call into the synthesiser and the mixer.
std::mutex g_mciMutex;
std::map<DeviceId, std::unique_ptr<Device>> g_devices;
// Ids start at 1 and skip 0 on wrap-around, so 0 never names a device.
DeviceId g_nextId = 1;

void Notify(WindowHandle window, std::uint32_t code, DeviceId id) {
  // A zero window means no notification was asked for; posting rather than sending keeps end
  // handlers from waiting on a window.
  if (window != 0) PostMessage(window, win::kMmMciNotify, code, static_cast<LParam>(id));
}

bool ReadSong(const char* path, std::vector<std::uint8_t>* song, MciError* error) {
  const FileHandle file = OpenFileForRead(path);
  if (file == kInvalidFileHandle) {
    *error = kMciErrFileNotFound;
    return false;
  }
  const std::int64_t size = GetFileSize(file);
  // Empty files and files over kMaxSongBytes are refused before any read, and a short read fails
  // too.
  bool ok = size > 0 && size <= kMaxSongBytes;
  if (ok) {
    song->resize(static_cast<std::size_t>(size));
    std::uint32_t done = 0;
    ok = ReadFromFile(file, song->data(), static_cast<std::uint32_t>(size), &done) && done == song->size();
  }
  CloseFile(file);
  // Every failure after the file opened, a failed read included, reports kMciErrInvalidFile.
  if (!ok || !midi::IsStandardMidiFile(song->data(), song->size())) {
    *error = kMciErrInvalidFile;
    return false;
  }
  return true;
}

MciError Open(std::uint32_t flags, MciOpenParms* p) {
  if (p == nullptr || (flags & kMciOpenType) == 0 || p->deviceType == nullptr) return kMciErrMissingParameter;
  // The device type is compared without regard to case; the element name is the file's path.
  if (strcasecmp(p->deviceType, "sequencer") != 0) return kMciErrInvalidDeviceName;
  if ((flags & kMciOpenElement) == 0 || p->elementName == nullptr) return kMciErrMissingParameter;
  auto device = std::make_unique<Device>();
  MciError error = 0;
  if (!ReadSong(p->elementName, &device->song, &error)) return error;
  device->synth = midi::MidiSynth::Create();
  if (device->synth == nullptr) return kMciErrHardware;
  // The file is read and the synthesiser made before the lock is taken, so a slow open holds no
  // other command back.
  std::lock_guard lock(g_mciMutex);
  const DeviceId id = g_nextId++;
  if (g_nextId == 0) g_nextId = 1;
  g_devices[id] = std::move(device);
  p->deviceId = id;
  return 0;
}

MciError Play(Device* device, DeviceId id, std::uint32_t flags, const MciPlayParms* p) {
  // A play can start only at the song's beginning: from must be 0 and to is not supported.
  if ((flags & (kMciFrom | kMciNotify)) != 0 && p == nullptr) return kMciErrMissingParameter;
  if ((flags & kMciTo) != 0) return kMciErrUnsupportedFunction;
  if ((flags & kMciFrom) != 0 && p->from != 0) return kMciErrOutOfRange;
  // A play without a start leaves a playing device as it is.
  if ((flags & kMciFrom) == 0 && device->synth->Playing()) return 0;
  const WindowHandle window = (flags & kMciNotify) != 0 ? p->callback : 0;
  midi::MidiSynth::EndHandler onEnd;
  // The handler captures window and id by value and only posts, so it never touches the device or
  // the table.
  if (window != 0) onEnd = [window, id] { Notify(window, kMciNotifySuccessful, id); };
  bool superseded = false;
  // Repeats 0 plays the song once; superseded is set when a play still waiting to notify was
  // replaced.
  if (!device->synth->Play(device->song, 0, std::move(onEnd), &superseded)) return kMciErrInvalidFile;
  if (superseded) Notify(device->notifyWindow, kMciNotifySuperseded, id);
  // Zero when this play asked for no notification, so a later supersede or abort posts nothing.
  device->notifyWindow = window;
  return 0;
}

}  // namespace

MciError SendCommand(DeviceId id, std::uint32_t message, std::uint32_t flags, void* params) {
  if (message == kMciOpen) return Open(flags, static_cast<MciOpenParms*>(params));
  // A closing device is moved here so its synthesiser is destroyed after the lock is released.
  std::unique_ptr<Device> closing;
  {
    std::lock_guard lock(g_mciMutex);
    const auto it = g_devices.find(id);
    if (it == g_devices.end()) return kMciErrInvalidDeviceId;
    Device* device = it->second.get();
    switch (message) {
      // Play runs under the table's lock, which is allowed because end handlers never take it.
      case kMciPlay: return Play(device, id, flags, static_cast<const MciPlayParms*>(params));
      case kMciStatus: {
        auto* p = static_cast<MciStatusParms*>(params);
        if (p == nullptr || (flags & kMciStatusItem) == 0) return kMciErrMissingParameter;
        // Only the port item is answered, and it always reports the mapper.
        if (p->item != kMciSeqStatusPort) return kMciErrUnsupportedFunction;
        p->returnValue = kMciSeqMapper;
        return 0;
      }
      case kMciClose:
        // Stop returns true only when a play with a pending notification was cut short, and that
        // play is told it was aborted.
        if (device->synth->Stop()) Notify(device->notifyWindow, kMciNotifyAborted, id);
        closing = std::move(it->second);
        g_devices.erase(it);
        break;
      default: return kMciErrUnrecognizedCommand;
    }
  }
  closing.reset();  // leaves the mix outside the table's lock
  return 0;
}

int OpenDeviceCount() {
  std::lock_guard lock(g_mciMutex);
  return static_cast<int>(g_devices.size());
}

}  // namespace platform::mci

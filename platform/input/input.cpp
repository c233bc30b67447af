/*
 * Keeps one process-wide hub of keyboard, virtual-key and pad state behind a single mutex, and
 * serves it through DirectInput-style objects and multimedia joystick calls. Feeding functions
 * such as AttachPad, SetPadAxis and SetKeyDown write the hub and set the notification events of
 * open devices with that id. Devices made by DirectInputObject::Create read the state back through
 * GetDeviceState, mapping each axis into that device's own range and dead zone. Switch functions
 * arm faults, acquire failures and lost acquisition, which later device calls consume. Running
 * effects set each pad's rumble, which is logged in a bounded list and handed to the sink outside
 * the hub's lock.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/base/clock.h"
#include "platform/files/path.h"

namespace platform {

namespace {

// present and plugged differ after DetachPad: the slot stays present, so Create still succeeds,
// but enumeration skips it and reads return centred values.
struct PadSlot {
  bool present = false;  // the slot belongs to a pad (plugged or not)
  bool plugged = false;
  // Set by LosePadAcquisition. The next GetDeviceState on any device of this pad clears it,
  // unacquires every device with that id and returns kDiErrInputLost.
  bool lost = false;
  PadDescription description;
  std::int32_t axes[kPadAxisCount] = {};
  std::uint32_t buttons = 0;
  std::uint32_t pov = kPovCentred;
  // AttachPad carries these over, so re-attaching in the same slot records no rumble change.
  // RemovePad and ResetInputDevices zero them without calling the sink.
  std::uint16_t rumbleLow = 0, rumbleHigh = 0;
};

// PadSlotOf gives a valid index only for ids that pass IsPadId. Create admits only the keyboard,
// the mouse and such ids, so every device's id is one of those.
bool IsPadId(InputDeviceId id) { return id >= kPadDeviceBase && id < kPadDeviceBase + kMaxInputPads; }
int PadSlotOf(InputDeviceId id) { return static_cast<int>(id - kPadDeviceBase); }

}  // namespace

// Every field is read and written only under mutex. The mutex is not recursive, so hooks, sinks
// and enumeration callbacks run after it is released.
struct InputHub {
  std::mutex mutex;
  // Each entry is 0x80 when down and 0 when up.
  std::uint8_t keys[256] = {};         // by DirectInput key code
  // Rebuilt from keys by UpdateVirtualKey. Entries written by SetVirtualKeyDown last until the
  // next recomputation of that entry.
  std::uint8_t virtualKeys[256] = {};  // by virtual-key code
  PadSlot pads[kMaxInputPads];
  DirectInputAvailability availability7 = DirectInputAvailability::Available;
  DirectInputAvailability availability8 = DirectInputAvailability::Available;
  std::uint32_t keyboardFaults = 0, mouseFaults = 0;
  // Each failing Acquire on the keyboard uses one up. A zero or negative count makes none fail.
  int keyboardAcquireFailures = 0;
  bool keyboardLost = false;
  InputDeviceCounters counters{};
  // InputDevice::Release removes its own entry. SignalDevices, UpdateRumble and the
  // lost-acquisition handling walk this list.
  std::vector<InputDevice*> devices;  // every device not yet released
  RumbleSink rumbleSink = nullptr;
  static constexpr std::size_t kMaxRumbleChanges = 4096;
  // Once it holds kMaxRumbleChanges entries, the oldest is dropped for each new one.
  std::vector<RumbleChange> rumbleChanges;
  DeviceScanHook scanHook = nullptr;

  // Several devices can share one id, and each of them that has an event gets it set. Callers
  // already hold the lock.
  void SignalDevices(InputDeviceId id) {
    for (InputDevice* d : devices)
      if (d->id_ == id && d->event_) d->event_->Set();
  }

  // ORs every key code that maps to this virtual key. Releasing one of two keys that share it
  // leaves it down while the other is still held.
  void UpdateVirtualKey(int virtualKey) {
    if (virtualKey == 0) return;
    std::uint8_t down = 0;
    for (int code = 0; code < 256; ++code)
      if (VirtualKeyForKeyCode(code) == virtualKey) down |= keys[code];
    virtualKeys[virtualKey] = down;
    // The side-less shift, control and menu keys follow their left and right keys.
    virtualKeys[vk::kShift] = virtualKeys[vk::kLeftShift] | virtualKeys[vk::kRightShift];
    virtualKeys[vk::kControl] = virtualKeys[vk::kLeftControl] | virtualKeys[vk::kRightControl];
    virtualKeys[vk::kMenu] = virtualKeys[vk::kLeftMenu] | virtualKeys[vk::kRightMenu];
  }

  // Recomputes a pad's rumble from its running effects. True when it changed: the caller then hands it to the sink
  // with DeliverRumble once it has let go of the hub's lock.
  bool UpdateRumble(int slot) {
    // Each pad's rumble is the largest strength per motor across running effects, not their sum.
    std::uint32_t low = 0, high = 0;
    for (InputDevice* d : devices) {
      if (d->id_ != kPadDeviceBase + static_cast<InputDeviceId>(slot)) continue;
      for (InputEffect* e : d->effects_) {
        if (!e->running_) continue;
        // 64-bit maths is needed because 10000 × 10000 × 65535 is about 6.5e12, which overflows 32
        // bits.
        std::uint64_t magnitude = static_cast<std::uint64_t>(std::clamp(e->params_.magnitude, 0, 10000));
        std::uint64_t gain = std::min<std::uint32_t>(e->params_.gain, 10000);
        // Scales to 0..65535. For example, magnitude 5000 and gain 10000 give 5000×10000×65535/1e8
        // = 32767.
        auto strength = static_cast<std::uint32_t>(magnitude * gain * 65535 / (10000ull * 10000ull));
        // Constant-force effects drive the low motor and every other kind drives the high one.
        if (e->params_.kind == EffectKind::ConstantForce) low = std::max(low, strength);
        else high = std::max(high, strength);
      }
    }
    PadSlot& p = pads[slot];
    // An unchanged pair adds no log entry, and the caller then skips delivery.
    if (low == p.rumbleLow && high == p.rumbleHigh) return false;
    p.rumbleLow = static_cast<std::uint16_t>(low);
    p.rumbleHigh = static_cast<std::uint16_t>(high);
    if (rumbleChanges.size() >= kMaxRumbleChanges) rumbleChanges.erase(rumbleChanges.begin());
    rumbleChanges.push_back(RumbleChange{MillisecondClock(), slot, p.rumbleLow, p.rumbleHigh});
    return true;
  }
};

namespace {

// Declared ahead so that DeliverRumble can use the hub before its definition.
InputHub& Hub();

// Hands a pad's current rumble to the sink. The hub's lock is not held while the sink runs: the sink takes its
// back-end's lock, and the back-end holds that lock while it calls into the hub, so holding both here would invert
// their order. Deliveries keep their order through a lock of their own, taken before either.
void DeliverRumble(int slot) {
  static std::mutex delivery;
  std::lock_guard order(delivery);
  // Values are read fresh under the hub lock. If another change landed after the caller's, both
  // deliveries may pass the same latest pair.
  RumbleSink sink = nullptr;
  std::uint16_t low = 0, high = 0;
  {
    std::lock_guard lock(Hub().mutex);
    sink = Hub().rumbleSink;
    low = Hub().pads[slot].rumbleLow;
    high = Hub().pads[slot].rumbleHigh;
  }
  // Without a sink the change is only kept in the log.
  if (sink) sink(slot, low, high);
}

InputHub& Hub() {
  // Function-local static, so it is built on first use and its initialisation is thread-safe.
  static InputHub hub;
  return hub;
}

// The hook is copied under the lock and run after releasing it. It can then call feeding functions
// such as AttachPad, which take the same non-recursive mutex.
void RunScanHook() {
  DeviceScanHook hook;
  {
    std::lock_guard lock(Hub().mutex);
    hook = Hub().scanHook;
  }
  if (hook) hook();
}

// Maps a raw -32768..32767 value into [minimum, maximum], with the dead zone in 1/10000 of the
// half range. Twice-values keep half steps exact. For example, raw 16384, range -1000..1000 and
// dead zone 2000 give fraction 5000 and twiceOffset 3000×2000/8000 = 750, so the result is 375.
std::int32_t MapAxis(std::int32_t raw, std::int32_t minimum, std::int32_t maximum, std::uint32_t deadZone) {
  std::int64_t magnitude = raw < 0 ? -static_cast<std::int64_t>(raw) : raw;
  // -32768 has magnitude 32768, so it also counts as full deflection.
  std::int64_t fraction = magnitude >= 32767 ? 10000 : magnitude * 10000 / 32767;  // 0..10000 of the half range
  std::int64_t dz = std::min<std::uint32_t>(deadZone, 10000);
  std::int64_t twiceCentre = static_cast<std::int64_t>(minimum) + maximum;
  std::int64_t span = static_cast<std::int64_t>(maximum) - minimum;
  // Inside the dead zone, or with a zone of 10000, the result is the centre. For 0..65535 that is
  // 65535/2 = 32767.
  if (fraction <= dz || dz >= 10000) return static_cast<std::int32_t>(twiceCentre / 2);
  std::int64_t twiceOffset = (fraction - dz) * span / (10000 - dz);
  return static_cast<std::int32_t>((twiceCentre + (raw < 0 ? -twiceOffset : twiceOffset)) / 2);
}

// Offsets are byte offsets of consecutive 4-byte axes, so 8 gives axis 2. Unaligned or
// out-of-range offsets give -1.
int AxisIndex(int offset) {
  if (offset < 0 || offset % 4 != 0 || offset / 4 >= kPadAxisCount) return -1;
  return offset / 4;
}

}  // namespace

// ---- Effects
// ---------------------------------------------------------------------------------------------------------

InputResult InputEffect::SetRunning(bool running) {
  int slot = -1;
  {
    std::lock_guard lock(Hub().mutex);
    // The device is cleared by InputDevice::Release, after which the effect can only report loss.
    if (!device_) return kDiErrInputLost;
    running_ = running;
    // CreateEffect admits only pad devices, so device_'s id is a pad id here.
    if (Hub().UpdateRumble(PadSlotOf(device_->id_))) slot = PadSlotOf(device_->id_);
  }
  if (slot >= 0) DeliverRumble(slot);
  return kDiOk;
}

// Both arguments are ignored, and starting just marks the effect as running.
InputResult InputEffect::Start(std::uint32_t, std::uint32_t) { return SetRunning(true); }

InputResult InputEffect::Stop() { return SetRunning(false); }

void InputEffect::Release() {
  int slot = -1;
  {
    std::lock_guard lock(Hub().mutex);
    if (device_) {
      running_ = false;
      auto& list = device_->effects_;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
      if (Hub().UpdateRumble(PadSlotOf(device_->id_))) slot = PadSlotOf(device_->id_);
    }
    // Decremented even when the device is gone, because InputDevice::Release leaves openEffects
    // alone. The pointer is invalid once this call returns.
    --Hub().counters.openEffects;
  }
  if (slot >= 0) DeliverRumble(slot);
  delete this;
}

// ---- Devices
// ---------------------------------------------------------------------------------------------------------

InputResult InputDevice::SetDataFormat(InputDataFormat format) {
  std::lock_guard lock(Hub().mutex);
  InputHub& h = Hub();
  // The format cannot change while the device is acquired.
  if (acquired_) return kDiErrGeneric;
  if (id_ == kSysKeyboard) {
    if (h.keyboardFaults & kSysFaultDataFormat) return kDiErrGeneric;
  } else if (id_ == kSysMouse) {
    if (h.mouseFaults & kSysFaultDataFormat) return kDiErrGeneric;
  } else if (h.pads[PadSlotOf(id_)].description.faults & kPadFaultDataFormat) {
    return kDiErrGeneric;
  }
  formatSet_ = true;
  format_ = format;
  return kDiOk;
}

InputResult InputDevice::SetCooperativeLevel(std::uintptr_t, std::uint32_t flags) {
  std::lock_guard lock(Hub().mutex);
  InputHub& h = Hub();
  bool exclusive = flags & kCoopExclusive, nonExclusive = flags & kCoopNonExclusive;
  bool foreground = flags & kCoopForeground, background = flags & kCoopBackground;
  // Exactly one of exclusive or non-exclusive, and one of foreground or background, is required.
  // Exclusive|NonExclusive is rejected.
  if (exclusive == nonExclusive || foreground == background) return kDiErrInvalidParam;
  // Pads give 0 here and are checked against their own fault bits below.
  std::uint32_t faults = id_ == kSysKeyboard ? h.keyboardFaults : id_ == kSysMouse ? h.mouseFaults : 0;
  if (faults & kSysFaultCooperative) return kDiErrGeneric;
  if (IsPadId(id_) && (h.pads[PadSlotOf(id_)].description.faults & kPadFaultCooperative)) return kDiErrGeneric;
  return kDiOk;
}

// The size is ignored, and only the keyboard can be made to fail.
InputResult InputDevice::SetBufferSize(std::uint32_t) {
  std::lock_guard lock(Hub().mutex);
  if (id_ == kSysKeyboard && (Hub().keyboardFaults & kSysFaultBufferSize)) return kDiErrGeneric;
  return kDiOk;
}

InputResult InputDevice::SetAxisRange(int axisOffset, std::int32_t minimum, std::int32_t maximum) {
  std::lock_guard lock(Hub().mutex);
  int axis = AxisIndex(axisOffset);
  // minimum must be strictly below maximum, so an empty range is rejected.
  if (!IsPadId(id_) || axis < 0 || minimum >= maximum) return kDiErrInvalidParam;
  const PadDescription& d = Hub().pads[PadSlotOf(id_)].description;
  if ((axis == 0 && (d.faults & kPadFaultRangeX)) || (axis == 1 && (d.faults & kPadFaultRangeY))) return kDiErrGeneric;
  // Axis index 2 needs hasZ and index 5 needs hasR. Other axes are always accepted.
  if ((axis == 2 && !d.hasZ) || (axis == 5 && !d.hasR)) return kDiErrUnsupported;
  axes_[axis].minimum = minimum;
  axes_[axis].maximum = maximum;
  return kDiOk;
}

InputResult InputDevice::SetAxisDeadZone(int axisOffset, std::uint32_t deadZone) {
  std::lock_guard lock(Hub().mutex);
  int axis = AxisIndex(axisOffset);
  // Dead zones run from 0 to 10000, and MapAxis relies on that bound.
  if (!IsPadId(id_) || axis < 0 || deadZone > 10000) return kDiErrInvalidParam;
  const PadDescription& d = Hub().pads[PadSlotOf(id_)].description;
  if ((axis == 0 && (d.faults & kPadFaultDeadZoneX)) || (axis == 1 && (d.faults & kPadFaultDeadZoneY)))
    return kDiErrGeneric;
  if ((axis == 2 && !d.hasZ) || (axis == 5 && !d.hasR)) return kDiErrUnsupported;
  axes_[axis].deadZone = deadZone;
  return kDiOk;
}

InputResult InputDevice::SetEventNotification(Event* event) {
  std::lock_guard lock(Hub().mutex);
  InputHub& h = Hub();
  // A null event always succeeds, which clears notification.
  if (event) {
    if (id_ == kSysKeyboard && (h.keyboardFaults & kSysFaultEvent)) return kDiErrGeneric;
    if (IsPadId(id_) && (h.pads[PadSlotOf(id_)].description.faults & kPadFaultEvent)) return kDiErrGeneric;
  }
  event_ = event;
  return kDiOk;
}

InputResult InputDevice::Acquire() {
  std::lock_guard lock(Hub().mutex);
  InputHub& h = Hub();
  // SetDataFormat must come first.
  if (!formatSet_) return kDiErrInvalidParam;
  if (id_ == kSysKeyboard && h.keyboardAcquireFailures > 0) {
    --h.keyboardAcquireFailures;
    return kDiErrGeneric;
  }
  acquired_ = true;
  // Counts every successful call, including repeats on an already acquired device.
  ++h.counters.acquires;
  return kDiOk;
}

InputResult InputDevice::Unacquire() {
  std::lock_guard lock(Hub().mutex);
  acquired_ = false;
  return kDiOk;
}

InputResult InputDevice::Poll() {
  std::lock_guard lock(Hub().mutex);
  // Nothing is refreshed here: reads always see the hub's current state.
  return acquired_ ? kDiOk : kDiErrNotAcquired;
}

InputResult InputDevice::GetDeviceState(std::uint32_t size, void* data) {
  std::lock_guard lock(Hub().mutex);
  InputHub& h = Hub();
  if (!formatSet_ || data == nullptr) return kDiErrInvalidParam;
  std::uint32_t expected = format_ == InputDataFormat::Keyboard   ? kKeyboardStateBytes
                           : format_ == InputDataFormat::Joystick ? kJoystickStateBytes
                                                                  : kMouseStateBytes;
  // The size must match the chosen format exactly.
  if (size != expected) return kDiErrInvalidParam;

  if (id_ == kSysKeyboard) {
    ++h.counters.keyboardReads;
    // The lost flag is checked before acquisition, so the first read after LoseKeyboardAcquisition
    // reports loss and unacquires every keyboard device.
    if (h.keyboardLost) {
      h.keyboardLost = false;
      for (InputDevice* d : h.devices)
        if (d->id_ == kSysKeyboard) d->acquired_ = false;
      return kDiErrInputLost;
    }
    if (!acquired_) return kDiErrNotAcquired;
    // A keyboard device given another format reads all zeros.
    if (format_ == InputDataFormat::Keyboard) std::memcpy(data, h.keys, 256);
    else std::memset(data, 0, size);
    return kDiOk;
  }
  if (id_ == kSysMouse) {
    if (!acquired_) return kDiErrNotAcquired;
    // The mouse always reads as zeros while acquired.
    std::memset(data, 0, size);
    return kDiOk;
  }

  ++h.counters.padReads;
  PadSlot& p = h.pads[PadSlotOf(id_)];
  if (p.lost) {
    p.lost = false;
    for (InputDevice* d : h.devices)
      if (d->id_ == id_) d->acquired_ = false;
    return kDiErrInputLost;
  }
  if (!acquired_) return kDiErrNotAcquired;
  if (format_ != InputDataFormat::Joystick) {
    std::memset(data, 0, size);
    return kDiOk;
  }
  JoystickState s{};
  std::int32_t* out[kPadAxisCount] = {&s.x, &s.y, &s.z, &s.rx, &s.ry, &s.rz};
  for (int a = 0; a < kPadAxisCount; ++a)
    *out[a] = MapAxis(p.plugged ? p.axes[a] : 0, axes_[a].minimum, axes_[a].maximum, axes_[a].deadZone);
  s.pov[0] = p.plugged ? p.pov : kPovCentred;
  s.pov[1] = s.pov[2] = s.pov[3] = kPovCentred;
  for (int b = 0; b < 32; ++b)
    s.buttons[b] = (p.plugged && b < p.description.buttonCount && (p.buttons >> b & 1)) ? 0x80 : 0;
  std::memcpy(data, &s, sizeof s);
  return kDiOk;
}

InputResult InputDevice::GetDeviceInfo(InputDeviceInstance* info) {
  std::lock_guard lock(Hub().mutex);
  if (!info) return kDiErrInvalidParam;
  std::memset(info, 0, sizeof *info);
  info->instance = id_;
  info->product = id_;
  if (id_ == kSysKeyboard) {
    info->type = 3;
    std::snprintf(info->instanceName, sizeof info->instanceName, "Keyboard");
  } else if (id_ == kSysMouse) {
    info->type = 2;
    std::snprintf(info->instanceName, sizeof info->instanceName, "Mouse");
  } else {
    const PadDescription& d = Hub().pads[PadSlotOf(id_)].description;
    info->type = kDeviceTypeGameController;
    // Names are converted to CP932, and snprintf cuts them to the buffer size.
    std::snprintf(info->instanceName, sizeof info->instanceName, "%s", Utf8ToCp932(d.instanceName).c_str());
    std::snprintf(info->productName, sizeof info->productName, "%s", Utf8ToCp932(d.productName).c_str());
    // Pads return early because their product name comes from the description. Keyboard and mouse
    // copy the instance name instead.
    return kDiOk;
  }
  std::snprintf(info->productName, sizeof info->productName, "%s", info->instanceName);
  return kDiOk;
}

InputResult InputDevice::CreateEffect(const EffectParams& params, InputEffect** effect) {
  std::lock_guard lock(Hub().mutex);
  if (!effect) return kDiErrInvalidParam;
  *effect = nullptr;
  if (!IsPadId(id_)) return kDiErrUnsupported;
  const PadDescription& d = Hub().pads[PadSlotOf(id_)].description;
  if (!d.forceFeedback) return kDiErrUnsupported;
  if (params.kind == EffectKind::Sine && (d.faults & kPadFaultSineEffect)) return kDiErrGeneric;
  if (params.kind == EffectKind::ConstantForce && (d.faults & kPadFaultConstantEffect)) return kDiErrGeneric;
  // The caller owns the effect until its Release. The device's list keeps only a raw pointer.
  auto* e = new InputEffect(this, params);
  effects_.push_back(e);
  ++Hub().counters.openEffects;
  *effect = e;
  return kDiOk;
}

void InputDevice::Release() {
  int slot = -1;
  {
    std::lock_guard lock(Hub().mutex);
    InputHub& h = Hub();
    // Removed first so that UpdateRumble no longer counts this device's effects.
    h.devices.erase(std::remove(h.devices.begin(), h.devices.end(), this), h.devices.end());
    // Effects still held by the caller stay valid objects but no longer reach the device.
    for (InputEffect* e : effects_) {
      e->running_ = false;
      e->device_ = nullptr;
    }
    if (IsPadId(id_) && !effects_.empty()) {
      effects_.clear();
      if (h.UpdateRumble(PadSlotOf(id_))) slot = PadSlotOf(id_);
    }
    --h.counters.openDevices;
  }
  if (slot >= 0) DeliverRumble(slot);
  // The caller's pointer is invalid after this returns.
  delete this;
}

// ---- The DirectInput object
// ------------------------------------------------------------------------------------------

InputResult CreateDirectInput(int version, DirectInputObject** object) {
  if (!object) return kDiErrInvalidParam;
  *object = nullptr;
  DirectInputAvailability a;
  {
    std::lock_guard lock(Hub().mutex);
    // Only versions 7 and 8 exist.
    if (version != 7 && version != 8) return kDiErrNotRegistered;
    a = version == 7 ? Hub().availability7 : Hub().availability8;
  }
  if (a == DirectInputAvailability::CreateFails) return kDiErrNotRegistered;
  // Run after the lock is released, before the object is handed out. The caller frees the object
  // with Release.
  RunScanHook();
  *object = new DirectInputObject(version);
  return kDiOk;
}

InputResult DirectInputObject::Initialize(int versionCode) {
  std::lock_guard lock(Hub().mutex);
  DirectInputAvailability a = version_ == 7 ? Hub().availability7 : Hub().availability8;
  if (a == DirectInputAvailability::InitializeFails) return kDiErrGeneric;
  // versionCode must be version_ × 0x100, for example 0x800 for version 8.
  if (versionCode != version_ * 0x100) return kDiErrGeneric;
  initialised_ = true;
  return kDiOk;
}

InputResult DirectInputObject::EnumDevices(int deviceType, EnumCallback callback, void* context, std::uint32_t) {
  if (!initialised_) return kDiErrNotAcquired;
  if (!callback) return kDiErrInvalidParam;
  // Other device types enumerate nothing but still succeed.
  if (deviceType != kDeviceTypeGameController) return kDiOk;
  RunScanHook();
  // A snapshot is taken under the lock, and callbacks run after it is released. A callback can
  // therefore call Create, which takes the lock.
  std::vector<InputDeviceInstance> found;
  {
    std::lock_guard lock(Hub().mutex);
    for (int slot = 0; slot < kMaxInputPads; ++slot) {
      const PadSlot& p = Hub().pads[slot];
      if (!p.present || !p.plugged) continue;
      InputDeviceInstance info{};
      info.instance = info.product = kPadDeviceBase + static_cast<InputDeviceId>(slot);
      info.type = kDeviceTypeGameController;
      std::snprintf(info.instanceName, sizeof info.instanceName, "%s", Utf8ToCp932(p.description.instanceName).c_str());
      std::snprintf(info.productName, sizeof info.productName, "%s", Utf8ToCp932(p.description.productName).c_str());
      found.push_back(info);
    }
  }
  for (const InputDeviceInstance& info : found)
    if (callback(&info, context) == kEnumStop) break;
  return kDiOk;
}

InputResult DirectInputObject::Create(InputDeviceId id, InputDevice** device) {
  if (!device) return kDiErrInvalidParam;
  *device = nullptr;
  if (!initialised_) return kDiErrNotAcquired;
  std::lock_guard lock(Hub().mutex);
  InputHub& h = Hub();
  if (id == kSysKeyboard) {
    if (h.keyboardFaults & kSysFaultCreate) return kDiErrGeneric;
  } else if (id == kSysMouse) {
    if (h.mouseFaults & kSysFaultCreate) return kDiErrGeneric;
  } else if (IsPadId(id)) {
    const PadSlot& p = h.pads[PadSlotOf(id)];
    // Present but unplugged pads can still be created, and their reads return centred values.
    if (!p.present) return kDiErrNotRegistered;
    if (p.description.faults & kPadFaultCreate) return kDiErrGeneric;
  } else {
    return kDiErrNotRegistered;
  }
  auto* d = new InputDevice(id);
  h.devices.push_back(d);
  ++h.counters.openDevices;
  *device = d;
  return kDiOk;
}

InputResult DirectInputObject::CreateDevice(InputDeviceId id, InputDevice** device) {
  // CreateDevice is served only by version 8 objects, and CreateDeviceEx only by version 7.
  if (version_ != 8) {
    if (device) *device = nullptr;
    return kDiErrUnsupported;
  }
  return Create(id, device);
}

InputResult DirectInputObject::CreateDeviceEx(InputDeviceId id, InputDevice** device) {
  if (version_ != 7) {
    if (device) *device = nullptr;
    return kDiErrUnsupported;
  }
  return Create(id, device);
}

void DirectInputObject::Release() { delete this; }

// ---- Multimedia joystick functions
// -------------------------------------------------------------------------------------

std::uint32_t JoyGetDevCaps(std::uint32_t id, JoyCaps* caps) {
  // The id is the pad slot itself, counted from 0.
  if (!caps || id >= kMaxInputPads) return kJoyErrParms;
  RunScanHook();
  std::lock_guard lock(Hub().mutex);
  const PadSlot& p = Hub().pads[id];
  if (!p.present || !p.plugged) return kJoyErrUnplugged;
  std::memset(caps, 0, sizeof *caps);
  std::snprintf(caps->name, sizeof caps->name, "%s", Utf8ToCp932(p.description.productName).c_str());
  caps->numButtons = static_cast<std::uint32_t>(std::clamp(p.description.buttonCount, 0, 32));
  // X and Y are always counted, plus Z and R when the pad has them.
  caps->numAxes = 2u + (p.description.hasZ ? 1u : 0u) + (p.description.hasR ? 1u : 0u);
  caps->caps = (p.description.hasZ ? kJoyCapsHasZ : 0u) | (p.description.hasR ? kJoyCapsHasR : 0u);
  return kJoyNoError;
}

std::uint32_t JoyGetPosEx(std::uint32_t id, JoyInfoEx* info) {
  if (!info || info->size != kJoyInfoExSize || id >= kMaxInputPads) return kJoyErrParms;
  std::lock_guard lock(Hub().mutex);
  ++Hub().counters.joyReads;
  const PadSlot& p = Hub().pads[id];
  if (!p.present || !p.plugged) return kJoyErrUnplugged;
  // Shifts -32768..32767 to 0..65535.
  auto position = [&](PadAxis a) { return static_cast<std::uint32_t>(p.axes[static_cast<int>(a)] + 32768); };
  info->xpos = position(PadAxis::X);
  info->ypos = position(PadAxis::Y);
  // Missing Z or R axes report 32767.
  info->zpos = p.description.hasZ ? position(PadAxis::Z) : 32767;
  info->rpos = p.description.hasR ? position(PadAxis::Rz) : 32767;
  info->upos = position(PadAxis::Rx);
  info->vpos = position(PadAxis::Ry);
  // For example, buttonCount 4 gives mask 0xF. Counts of 32 or more use every bit, which avoids a
  // 32-bit shift.
  std::uint32_t mask = p.description.buttonCount >= 32  ? 0xFFFFFFFFu
                       : p.description.buttonCount <= 0 ? 0u
                                                        : (1u << p.description.buttonCount) - 1;
  info->buttons = p.buttons & mask;
  info->buttonNumber = static_cast<std::uint32_t>(std::popcount(info->buttons));
  // A centred POV reports 0xFFFF, and other values pass through unchanged.
  info->pov = p.pov == kPovCentred ? 0xFFFFu : p.pov;
  return kJoyNoError;
}

void GetSystemKeyboardState(std::uint8_t state[256]) {
  std::lock_guard lock(Hub().mutex);
  ++Hub().counters.systemKeyboardReads;
  // The caller's buffer must hold 256 bytes.
  std::memcpy(state, Hub().virtualKeys, 256);
}

// ---- Feeding
// ---------------------------------------------------------------------------------------------------------

int AttachPad(const PadDescription& description, int slot) {
  std::lock_guard lock(Hub().mutex);
  InputHub& h = Hub();
  // A negative slot picks the first slot that is not present, and -1 is returned when all are
  // taken.
  if (slot < 0) {
    for (int s = 0; s < kMaxInputPads; ++s)
      if (!h.pads[s].present) {
        slot = s;
        break;
      }
    if (slot < 0) return -1;
  }
  if (slot >= kMaxInputPads) return -1;
  PadSlot& p = h.pads[slot];
  std::uint16_t low = p.rumbleLow, high = p.rumbleHigh;
  // An explicit slot is overwritten even if a pad is already there.
  p = PadSlot{};
  p.rumbleLow = low;
  p.rumbleHigh = high;
  p.present = p.plugged = true;
  p.description = description;
  h.SignalDevices(kPadDeviceBase + static_cast<InputDeviceId>(slot));
  return slot;
}

// Keeps the description and present flag, so open devices remain usable and re-attaching can reuse
// the slot.
void DetachPad(int slot) {
  std::lock_guard lock(Hub().mutex);
  if (slot < 0 || slot >= kMaxInputPads) return;
  PadSlot& p = Hub().pads[slot];
  if (!p.present) return;
  p.plugged = false;
  std::fill(std::begin(p.axes), std::end(p.axes), 0);
  p.buttons = 0;
  p.pov = kPovCentred;
  Hub().SignalDevices(kPadDeviceBase + static_cast<InputDeviceId>(slot));
}

void RemovePad(int slot) {
  std::lock_guard lock(Hub().mutex);
  if (slot < 0 || slot >= kMaxInputPads) return;
  // Clears rumble as well, with no log entry and no sink call.
  Hub().pads[slot] = PadSlot{};
  Hub().SignalDevices(kPadDeviceBase + static_cast<InputDeviceId>(slot));
}

bool IsPadAttached(int slot) {
  std::lock_guard lock(Hub().mutex);
  return slot >= 0 && slot < kMaxInputPads && Hub().pads[slot].present && Hub().pads[slot].plugged;
}

void SetPadAxis(int slot, PadAxis axis, std::int32_t value) {
  std::lock_guard lock(Hub().mutex);
  // Ignored for unplugged pads, and the value is clamped to the raw axis range.
  if (slot < 0 || slot >= kMaxInputPads || !Hub().pads[slot].plugged) return;
  Hub().pads[slot].axes[static_cast<int>(axis)] = std::clamp(value, -32768, 32767);
  Hub().SignalDevices(kPadDeviceBase + static_cast<InputDeviceId>(slot));
}

void SetPadButton(int slot, int button, bool down) {
  std::lock_guard lock(Hub().mutex);
  // Only buttons 0..31 exist in the 32-bit mask.
  if (slot < 0 || slot >= kMaxInputPads || !Hub().pads[slot].plugged || button < 0 || button >= 32) return;
  std::uint32_t bit = 1u << button;
  std::uint32_t& b = Hub().pads[slot].buttons;
  b = down ? (b | bit) : (b & ~bit);
  Hub().SignalDevices(kPadDeviceBase + static_cast<InputDeviceId>(slot));
}

void SetPadPov(int slot, std::uint32_t pov) {
  std::lock_guard lock(Hub().mutex);
  if (slot < 0 || slot >= kMaxInputPads || !Hub().pads[slot].plugged) return;
  Hub().pads[slot].pov = pov;
  Hub().SignalDevices(kPadDeviceBase + static_cast<InputDeviceId>(slot));
}

void LosePadAcquisition(int slot) {
  std::lock_guard lock(Hub().mutex);
  if (slot < 0 || slot >= kMaxInputPads) return;
  // Set even for an empty slot, and consumed by the next pad read.
  Hub().pads[slot].lost = true;
}

void SetKeyDown(int keyCode, bool down) {
  std::lock_guard lock(Hub().mutex);
  if (keyCode < 0 || keyCode > 255) return;
  InputHub& h = Hub();
  std::uint8_t value = down ? 0x80 : 0;
  // An unchanged key does no recomputation and signals nothing.
  if (h.keys[keyCode] == value) return;
  h.keys[keyCode] = value;
  h.UpdateVirtualKey(VirtualKeyForKeyCode(keyCode));
  h.SignalDevices(kSysKeyboard);
}

void SetVirtualKeyDown(int virtualKey, bool down) {
  std::lock_guard lock(Hub().mutex);
  if (virtualKey < 0 || virtualKey > 255) return;
  // Writes directly and signals nothing. UpdateVirtualKey overwrites the entry when it recomputes
  // it, and any key change recomputes shift, control and menu.
  Hub().virtualKeys[virtualKey] = down ? 0x80 : 0;
}

void ReleaseAllKeys() {
  std::lock_guard lock(Hub().mutex);
  InputHub& h = Hub();
  bool any = false;
  for (std::uint8_t k : h.keys) any |= k != 0;
  std::memset(h.keys, 0, sizeof h.keys);
  std::memset(h.virtualKeys, 0, sizeof h.virtualKeys);
  // Devices are signalled only if a DirectInput key was down. Entries set only through
  // SetVirtualKeyDown do not count.
  if (any) h.SignalDevices(kSysKeyboard);
}

// ---- Switches
// ----------------------------------------------------------------------------------------------------------

void SetDirectInputAvailability(int version, DirectInputAvailability availability) {
  std::lock_guard lock(Hub().mutex);
  // Versions other than 7 and 8 are ignored.
  if (version == 7) Hub().availability7 = availability;
  if (version == 8) Hub().availability8 = availability;
}

void SetSystemDeviceFaults(InputDeviceId device, std::uint32_t faults) {
  std::lock_guard lock(Hub().mutex);
  if (device == kSysKeyboard) Hub().keyboardFaults = faults;
  if (device == kSysMouse) Hub().mouseFaults = faults;
}

void FailKeyboardAcquire(int count) {
  std::lock_guard lock(Hub().mutex);
  // A value of zero or less makes no Acquire fail.
  Hub().keyboardAcquireFailures = count;
}

void LoseKeyboardAcquisition() {
  std::lock_guard lock(Hub().mutex);
  Hub().keyboardLost = true;
}

// Leaves the device list, sink, scan hook and rumble log untouched. The open counts survive
// because those objects are still alive.
void ResetInputDevices() {
  std::lock_guard lock(Hub().mutex);
  InputHub& h = Hub();
  std::memset(h.keys, 0, sizeof h.keys);
  std::memset(h.virtualKeys, 0, sizeof h.virtualKeys);
  for (PadSlot& p : h.pads) p = PadSlot{};
  h.availability7 = h.availability8 = DirectInputAvailability::Available;
  h.keyboardFaults = h.mouseFaults = 0;
  h.keyboardAcquireFailures = 0;
  h.keyboardLost = false;
  int open = h.counters.openDevices, effects = h.counters.openEffects;
  h.counters = InputDeviceCounters{};
  h.counters.openDevices = open;
  h.counters.openEffects = effects;
}

InputDeviceCounters GetInputDeviceCounters() {
  std::lock_guard lock(Hub().mutex);
  return Hub().counters;
}

void SetRumbleSink(RumbleSink sink) {
  std::lock_guard lock(Hub().mutex);
  Hub().rumbleSink = sink;
}

std::vector<RumbleChange> GetRumbleChanges() {
  std::lock_guard lock(Hub().mutex);
  // Returns a copy, so later changes do not affect it.
  return Hub().rumbleChanges;
}

void ClearRumbleChanges() {
  std::lock_guard lock(Hub().mutex);
  Hub().rumbleChanges.clear();
}

void SetDeviceScanHook(DeviceScanHook hook) {
  std::lock_guard lock(Hub().mutex);
  Hub().scanHook = hook;
}

}  // namespace platform

// Input start-up, shut-down and device re-acquisition.
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/input_window_link.h"
#include "platform/base/clock.h"

// The one record every input function here shares: the DirectInput object and its version flag,
// mouse, keyboard and its event, the pad records and their count, and the user flags.
// InitializeInput zeroes it whole, keeping only noDirectInput.
InputSystemRecord g_Input{};

namespace {

using platform::InputResult;
using platform::InputSucceeded;

// Version 8 objects create devices through CreateDevice, others through CreateDeviceEx, so
// g_Input.directInput and directInput8 must already be set by TryDirectInput.
InputResult CreateInputDevice(platform::InputDeviceId id, platform::InputDevice** device) {
  if (g_Input.directInput8) return g_Input.directInput->CreateDevice(id, device);
  return g_Input.directInput->CreateDeviceEx(id, device);
}

// A polled-device result counts as set up as well as plain success, so such a device keeps its
// event.
bool EventSetUp(InputResult r) { return r == platform::kDiOk || r == platform::kDiPolledDevice; }

// Releases the partly set-up device, if any, before the fatal exit; since this never returns,
// callers carry on as though each step had succeeded.
[[noreturn]] void FailSystemDevice(platform::InputDevice* device, const char* message) {
  if (device) device->Release();
  InputFatalExit(message);
}

// Non-exclusive and background, so the mouse is shared with other programs and read while the
// window is inactive; any failed step ends the program.
void SetUpMouse() {
  WriteLog("マウスデバイスの初期化... ");
  platform::InputDevice* mouse = nullptr;
  if (!InputSucceeded(CreateInputDevice(platform::kSysMouse, &mouse)))
    FailSystemDevice(nullptr, "マウスデバイスの取得に失敗しました");
  if (!InputSucceeded(mouse->SetDataFormat(platform::InputDataFormat::Mouse2)))
    FailSystemDevice(mouse, "マウスデバイスのデータ形式の設定に失敗しました");
  if (!InputSucceeded(
          mouse->SetCooperativeLevel(InputMainWindow(), platform::kCoopNonExclusive | platform::kCoopBackground)))
    FailSystemDevice(mouse, "マウスデバイスの協調レベルの設定に失敗しました");
  g_Input.mouse = mouse;
  WriteLog("初期化成功\n");
}

// Returns 1 when the keyboard event could not be attached: the keyboard is then kept unacquired and without its
// event (its first read acquires it), and start-up ends there.
int SetUpKeyboard() {
  g_Input.lastKeyboardPoll = platform::MillisecondClock();
  WriteLog("キーボードデバイスの初期化... ");
  platform::InputDevice* keyboard = nullptr;
  if (!InputSucceeded(CreateInputDevice(platform::kSysKeyboard, &keyboard)))
    FailSystemDevice(nullptr, "キーボードデバイスの取得に失敗しました");
  if (!InputSucceeded(keyboard->SetDataFormat(platform::InputDataFormat::Keyboard)))
    FailSystemDevice(keyboard, "キーボードデバイスのデータ形式の設定に失敗しました");
  if (!InputSucceeded(
          keyboard->SetCooperativeLevel(InputMainWindow(), platform::kCoopNonExclusive | platform::kCoopBackground)))
    FailSystemDevice(keyboard, "キーボードデバイスの協調レベルの設定に失敗しました");
  // The buffer size of 100 is optional: failure is only logged and set-up goes on.
  if (!InputSucceeded(keyboard->SetBufferSize(100))) WriteLog("キーボードのプロパティ設定に失敗しました\n");
  g_Input.keyboard = keyboard;
  // On failure the device's notification is cleared before the event is deleted, so the device is
  // never left pointing at a freed event.
  auto* event = new platform::Event;
  if (!EventSetUp(keyboard->SetEventNotification(event))) {
    WriteLog("キーボードイベントのセットアップが失敗しました\n");
    keyboard->SetEventNotification(nullptr);
    delete event;
    return 1;
  }
  g_Input.keyboardEvent = event;
  // Two tries at acquiring; a second failure is fatal.
  if (!InputSucceeded(keyboard->Acquire()) && !InputSucceeded(keyboard->Acquire()))
    InputFatalExit("キーボードデバイスの取得に失敗しました");
  WriteLog("初期化成功\n");
  // Stamped again after acquiring, so the time marks the end of set-up; the stamp taken at the
  // start stands when set-up returns early.
  g_Input.lastKeyboardPoll = platform::MillisecondClock();
  return 0;
}

// Tries one DirectInput version; true when the object is created and initialised.
bool TryDirectInput(int version) {
  platform::DirectInputObject* object = nullptr;
  // Only the version 7 failure logs the result code, formatted with snprintf into a 64-byte buffer
  // so it is cut short rather than overrun.
  InputResult r = platform::CreateDirectInput(version, &object);
  if (!InputSucceeded(r)) {
    if (version == 7) {
      WriteLog("取得に失敗。\n");
      char text[64];
      std::snprintf(text, sizeof text, "エラーコード 0x%x\n", static_cast<unsigned>(r));
      WriteLog(text);
    } else {
      WriteLog("取得に失敗。");
    }
    return false;
  }
  WriteLog("成功\n");
  IncreaseLogIndent();
  WriteLog("引き続き初期化処理... ");
  // The version goes in as its hundreds form: 7 becomes 0x700, 8 becomes 0x800. On failure
  // directInput is reset to null, so InitializeInput sees no object.
  if (!InputSucceeded(object->Initialize(version * 0x100))) {
    // The indent raised for this attempt stays raised.
    WriteLog("初期化に失敗。");
    object->Release();
    g_Input.directInput = nullptr;
    return false;
  }
  WriteLog("初期化成功\n");
  DecreaseLogIndent();
  g_Input.directInput = object;
  g_Input.directInput8 = version == 8 ? 1 : 0;
  return true;
}

int StartFallbackInput() {
  IncreaseLogIndent();
  int count = 0;
  // Asks the system joystick caps for ids 0 upward and stops at the first id that fails, so a pad
  // after a gap is not counted; at most kMaxJoypads. Each counted pad notes whether it has both Z
  // and R axes.
  for (std::uint32_t id = 0; id < kMaxJoypads; ++id) {
    platform::JoyCaps caps{};
    if (platform::JoyGetDevCaps(id, &caps) != platform::kJoyNoError) break;
    g_Input.pads[count].hasZAndR = (caps.caps & platform::kJoyCapsHasZ) && (caps.caps & platform::kJoyCapsHasR) ? 1 : 0;
    ++count;
  }
  g_Input.padCount = count;
  char text[64];
  std::snprintf(text, sizeof text, "パッドの数は %d 個です\n", count);
  WriteLog(text);
  DecreaseLogIndent();
  // A non-null marker, so a later InitializeInput returns early and TerminateInput and
  // ReacquireInputDevices take the fallback path through InputUsesFallback.
  g_Input.directInput = InputFallbackMarker();
  WriteLog("入力関連の初期化をしました\n");
  return 0;
}

// The device is unacquired and its notification dropped before effects are stopped and released,
// then the device is released and only then is the event deleted. Every pointer is nulled, so a
// second call releases nothing twice.
void ReleasePad(JoypadRecord& pad) {
  if (pad.device) {
    pad.device->Unacquire();
    pad.device->SetEventNotification(nullptr);
  }
  for (platform::InputEffect** effect : {&pad.constantEffect, &pad.periodicEffect}) {
    if (*effect == nullptr) continue;
    (*effect)->Stop();
    (*effect)->Release();
    *effect = nullptr;
  }
  if (pad.device) pad.device->Release();
  pad.device = nullptr;
  delete pad.event;
  pad.event = nullptr;
}

// Both kinds act on X and Y with infinite duration, gain and magnitude 10000 and no trigger
// button. The sine adds polar direction, a 1.5 s period and an envelope rising from 0 over 0.5 s
// and fading to 0 over 1 s.
platform::EffectParams PadEffectParams(platform::EffectKind kind) {
  platform::EffectParams p{};
  p.kind = kind;
  p.axes[0] = platform::kAxisOffsetX;
  p.axes[1] = platform::kAxisOffsetY;
  p.directions[0] = p.directions[1] = 0;
  p.durationUs = platform::kEffectInfinite;
  p.gain = 10000;
  p.triggerButton = platform::kEffectNoTrigger;
  p.startDelayUs = 0;
  p.magnitude = 10000;
  if (kind == platform::EffectKind::Sine) {
    p.polar = true;
    p.offset = 0;
    p.phase = 0;
    p.periodUs = 1500000;
    p.envelope = true;
    p.attackLevel = 0;
    p.attackTimeUs = 500000;
    p.fadeLevel = 0;
    p.fadeTimeUs = 1000000;
  }
  return p;
}

}  // namespace

int InitializeInput() {
  // Already started, with a DirectInput object or the fallback marker: nothing is done.
  if (g_Input.directInput != nullptr) return 0;
  const int noDirectInput = g_Input.noDirectInput;
  std::memset(&g_Input, 0, sizeof g_Input);
  // Restored after the memset, so a choice made before start-up survives it.
  g_Input.noDirectInput = noDirectInput;
  if (noDirectInput == 1) return StartFallbackInput();

  WriteLog("DirectInput関係初期化処理\n");
  IncreaseLogIndent();
  WriteLog("DirectInput7 の取得中... ");
  // Version 7 is tried first, version 8 only when 7 fails.
  bool haveDirectInput = TryDirectInput(7);
  if (!haveDirectInput) {
    WriteLog("DirectInput8 の取得を試みます...");
    haveDirectInput = TryDirectInput(8);
  }
  if (!haveDirectInput) {
    WriteLog("DirectInput を使用しません。\n");
    DecreaseLogIndent();
    g_Input.directInput = nullptr;
    g_Input.noDirectInput = 1;
    return StartFallbackInput();
  }

  InputBringWindowToTop();
  InputMessagePass();
  WriteLog("ジョイパッドの初期化... \n");
  g_Input.padCount = 0;
  // AddPadDevice is called once for each attached game controller until it returns kEnumStop.
  g_Input.directInput->EnumDevices(platform::kDeviceTypeGameController, AddPadDevice, nullptr,
                                   platform::kEnumAttachedOnly);
  WriteLog("ジョイパッドの初期化は正常に終了しました\n");
  SetUpMouse();
  if (SetUpKeyboard() == 1) return 1;  // the start-up's indent stays raised
  DecreaseLogIndent();
  WriteLog("DirectInput 関連の初期化は正常に終了しました\n");
  return 0;
}

int AddPadDevice(const platform::InputDeviceInstance* instance, void*) {
  // A full pad table ends the enumeration.
  if (g_Input.padCount >= kMaxJoypads) return platform::kEnumStop;
  WriteLog("入力装置を見つけました\n");
  platform::InputDevice* device = nullptr;
  if (!InputSucceeded(CreateInputDevice(instance->instance, &device))) {
    WriteLog("入力装置の取得に失敗しました\n");
    return platform::kEnumContinue;
  }
  platform::InputDeviceInstance info{};
  device->GetDeviceInfo(&info);
  IncreaseLogIndent();
  LogPrintf("デバイスの登録名:%s", info.instanceName);
  LogPrintf("デバイスの製品登録名:%s", info.productName);
  DecreaseLogIndent();

  // Releases the device and keeps enumerating, so one bad device does not stop the others from
  // being added.
  auto fail = [&](const char* message) {
    device->Release();
    WriteLog(message);
    return platform::kEnumContinue;
  };
  if (!InputSucceeded(device->SetDataFormat(platform::InputDataFormat::Joystick)))
    return fail("ジョイパッドデバイスではありませんでした、又は設定に失敗しました\n");
  if (!InputSucceeded(
          device->SetCooperativeLevel(InputMainWindow(), platform::kCoopExclusive | platform::kCoopForeground)))
    return fail("ジョイパッドデバイスの協調レベルの設定に失敗しました\n");
  // The X and Y range and dead zone are required; the Z and Rz calls ignore their results, so a
  // pad without those axes is still added.
  if (!InputSucceeded(device->SetAxisRange(platform::kAxisOffsetX, -1000, 1000)))
    return fail("ジョイパッドデバイスのＸ軸関係の設定に失敗しました\n");
  if (!InputSucceeded(device->SetAxisRange(platform::kAxisOffsetY, -1000, 1000)))
    return fail("ジョイパッドデバイスのＹ軸関係の設定に失敗しました\n");
  device->SetAxisRange(platform::kAxisOffsetZ, -1000, 1000);
  device->SetAxisRange(platform::kAxisOffsetRz, -1000, 1000);
  if (!InputSucceeded(device->SetAxisDeadZone(platform::kAxisOffsetX, 2500)))
    return fail("ジョイパッドデバイスのＸ軸の無効ゾーンの設定に失敗しました\n");
  if (!InputSucceeded(device->SetAxisDeadZone(platform::kAxisOffsetY, 2500)))
    return fail("ジョイパッドデバイスのＹ軸の無効ゾーンの設定に失敗しました\n");
  device->SetAxisDeadZone(platform::kAxisOffsetZ, 2500);
  device->SetAxisDeadZone(platform::kAxisOffsetRz, 2500);

  JoypadRecord& pad = g_Input.pads[g_Input.padCount];
  pad.periodicEffect = nullptr;
  pad.constantEffect = nullptr;
  // A failed effect leaves its pointer null and the pad is still added without it.
  if (!InputSucceeded(device->CreateEffect(PadEffectParams(platform::EffectKind::Sine), &pad.periodicEffect)))
    pad.periodicEffect = nullptr;
  if (!InputSucceeded(
          device->CreateEffect(PadEffectParams(platform::EffectKind::ConstantForce), &pad.constantEffect))) {
    pad.constantEffect = nullptr;
    WriteLog("周期的エフェクトの作成に失敗しました。\n");
  }
  pad.vibrationOn = 0;
  pad.vibrationPower = 10000;
  pad.constantEffectRunning = 0;
  pad.periodicEffectRunning = 0;

  pad.device = device;
  pad.event = new platform::Event;
  // On failure the pad's slot is released and reset to defaults; padCount is not advanced, so the
  // next device reuses the slot.
  if (!EventSetUp(device->SetEventNotification(pad.event))) {
    WriteLog("ジョイパッドイベントのセットアップが失敗しました\n");
    ReleasePad(pad);
    pad = JoypadRecord{};
    return platform::kEnumContinue;
  }
  // The result is ignored; ReacquireInputDevices acquires again later.
  device->Acquire();
  std::memset(&pad.state, 0, sizeof pad.state);
  ++g_Input.padCount;
  WriteLog("ジョイパッドの追加は正常に終了しました\n");
  return g_Input.padCount < kMaxJoypads ? platform::kEnumContinue : platform::kEnumStop;
}

int TerminateInput() {
  if (g_Input.directInput == nullptr) return 0;
  // Fallback mode holds no devices; clearing directInput lets InitializeInput start again.
  if (InputUsesFallback()) {
    WriteLog("入力関連の終了処理... 完了\n");
    g_Input.directInput = nullptr;
    g_Input.padCount = 0;
    return 0;
  }
  WriteLog("DirectInput 関連の終了処理... 完了\n");
  // Pads, keyboard and mouse are released before the DirectInput object they were created from;
  // the keyboard event is deleted only after the keyboard is released.
  for (int i = 0; i < g_Input.padCount; ++i) ReleasePad(g_Input.pads[i]);
  g_Input.padCount = 0;
  if (g_Input.keyboard) {
    g_Input.keyboard->Unacquire();
    g_Input.keyboard->Release();
    g_Input.keyboard = nullptr;
  }
  delete g_Input.keyboardEvent;
  g_Input.keyboardEvent = nullptr;
  if (g_Input.mouse) {
    g_Input.mouse->Unacquire();
    g_Input.mouse->Release();
    g_Input.mouse = nullptr;
  }
  g_Input.directInput->Release();
  g_Input.directInput = nullptr;
  return 0;
}

// Unacquires and acquires each pad and the keyboard, ignoring the results; the mouse is left as it
// is.
int ReacquireInputDevices() {
  if (g_Input.directInput == nullptr || InputUsesFallback()) return 0;
  for (int i = 0; i < g_Input.padCount; ++i) {
    if (!g_Input.pads[i].device) continue;
    g_Input.pads[i].device->Unacquire();
    g_Input.pads[i].device->Acquire();
  }
  if (g_Input.keyboard) {
    g_Input.keyboard->Unacquire();
    g_Input.keyboard->Acquire();
  }
  return 0;
}

// The user flags are only set or cleared here, and each setter always returns 0.
int SetInputUserFlag1() {
  g_Input.userFlag1 = 1;
  return 0;
}
int ClearInputUserFlag1() {
  g_Input.userFlag1 = 0;
  return 0;
}
int SetInputUserFlag2() {
  g_Input.userFlag2 = 1;
  return 0;
}
int ClearInputUserFlag2() {
  g_Input.userFlag2 = 0;
  return 0;
}

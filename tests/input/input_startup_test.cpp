// Input start-up: the DirectInput 7, DirectInput 8 and multimedia-joystick paths, pad set-up and its failures,
// shut-down and the lazy restart.
#include <cstring>
#include <string>

#include <gmock/gmock.h>

#include "engine/core/log.h"
#include "engine/core/public_api.h"
#include "platform/base/debug_output.h"
#include "platform/files/path.h"
#include "tests/input/input_fixture.h"

namespace {

using platform::DirectInputAvailability;

TEST_F(InputTest, DirectInput7IsUsedWhenAvailable) {
  // With nothing made to fail, start-up opens the keyboard, mouse and keyboard event, plus the pad
  // with both effects and vibration power 10000. A second call returns 0 and leaves padCount at 1,
  // so devices are not enumerated twice.
  AttachTestPad();
  ASSERT_EQ(InitializeInput(), 0);
  ASSERT_NE(g_Input.directInput, nullptr);
  EXPECT_FALSE(InputUsesFallback());
  EXPECT_EQ(g_Input.directInput->Version(), 7);
  EXPECT_EQ(g_Input.directInput8, 0);
  EXPECT_EQ(g_Input.noDirectInput, 0);
  EXPECT_NE(g_Input.keyboard, nullptr);
  EXPECT_NE(g_Input.mouse, nullptr);
  EXPECT_NE(g_Input.keyboardEvent, nullptr);
  EXPECT_EQ(g_Input.padCount, 1);
  EXPECT_NE(g_Input.pads[0].periodicEffect, nullptr);
  EXPECT_NE(g_Input.pads[0].constantEffect, nullptr);
  EXPECT_EQ(g_Input.pads[0].vibrationPower, 10000);
  EXPECT_EQ(InitializeInput(), 0) << "a second start-up returns at once";
  EXPECT_EQ(g_Input.padCount, 1);
}

TEST_F(InputTest, FallsBackToDirectInput8WhenVersion7IsMissing) {
  // A DirectInput-8-only system: the devices must come from the version-8 creation call, which the version-7
  // object refuses (and the reverse), so a wrong call shows as a missing keyboard or pad.
  for (DirectInputAvailability how : {DirectInputAvailability::CreateFails, DirectInputAvailability::InitializeFails}) {
    // ResetInput tears down the previous iteration's start-up and devices, so each failure mode
    // starts clean.
    ResetInput();
    platform::SetDirectInputAvailability(7, how);
    AttachTestPad();
    ASSERT_EQ(InitializeInput(), 0);
    ASSERT_FALSE(InputUsesFallback());
    EXPECT_EQ(g_Input.directInput->Version(), 8);
    EXPECT_EQ(g_Input.directInput8, 1);
    EXPECT_NE(g_Input.keyboard, nullptr);
    EXPECT_EQ(g_Input.padCount, 1);
  }
}

TEST_F(InputTest, FallsBackToJoystickFunctionsWithoutDirectInput) {
  // Version 7 cannot be created and version 8 fails to initialise, leaving only the joystick
  // functions. The keyboard stays null and openDevices stays 0.
  platform::SetDirectInputAvailability(7, DirectInputAvailability::CreateFails);
  platform::SetDirectInputAvailability(8, DirectInputAvailability::InitializeFails);
  AttachTestPad();
  ASSERT_EQ(InitializeInput(), 0);
  EXPECT_TRUE(InputUsesFallback());
  EXPECT_EQ(g_Input.noDirectInput, 1);
  EXPECT_EQ(g_Input.padCount, 1);
  EXPECT_EQ(g_Input.keyboard, nullptr);
  EXPECT_EQ(platform::GetInputDeviceCounters().openDevices, 0);

  // The flag survives a restart: even with DirectInput back, the next start-up goes straight to the fallback.
  TerminateInput();
  // TerminateInput leaves noDirectInput set (only ResetInput zeroes g_Input), so DirectInput
  // coming back makes no difference.
  platform::SetDirectInputAvailability(7, DirectInputAvailability::Available);
  platform::SetDirectInputAvailability(8, DirectInputAvailability::Available);
  ASSERT_EQ(InitializeInput(), 0);
  EXPECT_TRUE(InputUsesFallback());
}

TEST_F(InputTest, FallbackCountsJoysticksUpToTheFirstMissingId) {
  UseFallbackOnly();
  platform::PadDescription noR;
  noR.hasR = false;
  // Ids 0, 1 and 3 are filled and id 2 is empty, so counting stops after two pads and the pad at
  // id 3 is never seen.
  AttachTestPad({}, 0);
  AttachTestPad(noR, 1);
  AttachTestPad({}, 3);
  ASSERT_EQ(InitializeInput(), 0);
  EXPECT_EQ(g_Input.padCount, 2);
  EXPECT_EQ(g_Input.pads[0].hasZAndR, 1);
  // The pad at id 1 lacks its R axis, which clears hasZAndR.
  EXPECT_EQ(g_Input.pads[1].hasZAndR, 0);
}

TEST_F(InputTest, EnumerationStopsAtEightPads) {
  // Nine pads are attached, but the ninth is neither kept nor left open: openDevices counts 8 pads
  // plus keyboard and mouse.
  for (int i = 0; i < 9; ++i) AttachTestPad();
  ASSERT_EQ(InitializeInput(), 0);
  EXPECT_EQ(g_Input.padCount, 8);
  for (int i = 0; i < 8; ++i) EXPECT_NE(g_Input.pads[i].device, nullptr) << i;
  EXPECT_EQ(platform::GetInputDeviceCounters().openDevices, 8 + 2);  // pads, keyboard, mouse
}

TEST_F(InputTest, PadSetUpFailuresSkipOnlyThatPad) {
  // Each failing pad sits in slot 0; the good pad behind it must take pad slot 0 and no device may leak.
  const std::uint32_t faults[] = {
      platform::kPadFaultCreate,    platform::kPadFaultDataFormat, platform::kPadFaultCooperative,
      platform::kPadFaultRangeX,    platform::kPadFaultRangeY,     platform::kPadFaultDeadZoneX,
      platform::kPadFaultDeadZoneY, platform::kPadFaultEvent,
  };
  // Each injected failure breaks one step of the bad pad's set-up. Because the bad pad is attached
  // first, it is enumerated first.
  for (std::uint32_t fault : faults) {
    ResetInput();
    platform::PadDescription bad;
    bad.faults = fault;
    bad.instanceName = "bad";
    AttachTestPad(bad);
    platform::PadDescription good;
    good.instanceName = "good";
    const int goodSlot = AttachTestPad(good);
    ASSERT_EQ(InitializeInput(), 0) << "fault " << fault;
    ASSERT_EQ(g_Input.padCount, 1) << "fault " << fault;
    platform::InputDeviceInstance info{};
    g_Input.pads[0].device->GetDeviceInfo(&info);
    // The instance number shows which attached pad took pad slot 0.
    EXPECT_EQ(info.instance, platform::kPadDeviceBase + static_cast<unsigned>(goodSlot)) << "fault " << fault;
    EXPECT_EQ(platform::GetInputDeviceCounters().openDevices, 1 + 2) << "fault " << fault;
    // Only the good pad's two effects stay open, so anything the bad pad created has been
    // released.
    EXPECT_EQ(platform::GetInputDeviceCounters().openEffects, 2) << "fault " << fault;
  }
}

TEST_F(InputTest, PadWithoutEffectsStillWorks) {
  struct Case {
    const char* name;
    platform::PadDescription description;
    bool periodic, constant;
  };
  platform::PadDescription noFeedback;
  noFeedback.forceFeedback = false;
  platform::PadDescription noSine;
  noSine.faults = platform::kPadFaultSineEffect;
  platform::PadDescription noConstant;
  noConstant.faults = platform::kPadFaultConstantEffect;
  const Case cases[] = {{"no force feedback", noFeedback, false, false},
                        {"sine fails", noSine, false, true},
                        {"constant fails", noConstant, true, false}};
  // Each case strips one or both effects, and the pad must still be counted and read.
  for (const Case& c : cases) {
    ResetInput();
    const int slot = AttachTestPad(c.description);
    ASSERT_EQ(InitializeInput(), 0) << c.name;
    ASSERT_EQ(g_Input.padCount, 1) << c.name;
    EXPECT_EQ(g_Input.pads[0].periodicEffect != nullptr, c.periodic) << c.name;
    EXPECT_EQ(g_Input.pads[0].constantEffect != nullptr, c.constant) << c.name;
    // NextTick moves the clock so the query reads the devices again; the pad's button 2 must show
    // as 0x40.
    platform::SetPadButton(slot, 2, true);
    NextTick();
    EXPECT_EQ(GetPadInputBitsBody(1), 0x40) << c.name;
  }
}

// Start-up ends with 1 and an unacquired keyboard; its first read acquires it. A query that restarts input that way
// answers 0, not the 1 that would read as a held key.
TEST_F(InputTest, KeyboardEventFailureEndsStartUpWithOneAndTheKeyboardStillWorks) {
  // The keyboard event and buffer-size steps fail. Start-up then ends with 1 and no keyboard
  // event, but the keyboard itself remains.
  platform::SetSystemDeviceFaults(platform::kSysKeyboard, platform::kSysFaultEvent | platform::kSysFaultBufferSize);
  const int indent = g_System.logIndent;
  EXPECT_EQ(InitializeInput(), 1);
  EXPECT_EQ(g_Input.keyboardEvent, nullptr);
  ASSERT_NE(g_Input.keyboard, nullptr);
  EXPECT_EQ(g_System.logIndent, indent + 1) << "start-up returned before lowering its indent";
  platform::SetKeyDown(platform::dik::kA, true);
  NextTick();
  EXPECT_EQ(IsKeyDownBody(platform::dik::kA), 1);

  // After shutdown, the first query restarts input and returns that restart's result, 0, although
  // the key is held. Only the read after the next tick sees the key.
  TerminateInput();
  EXPECT_EQ(platform::GetInputDeviceCounters().openDevices, 0);
  EXPECT_EQ(IsKeyDownBody(platform::dik::kA), 0);
  EXPECT_NE(g_Input.directInput, nullptr);
  NextTick();
  EXPECT_EQ(IsKeyDownBody(platform::dik::kA), 1);
}

TEST_F(InputTest, KeyboardAcquireIsTriedTwice) {
  // The first acquire fails, so a successful key read shows the second try succeeded.
  platform::FailKeyboardAcquire(1);
  ASSERT_EQ(InitializeInput(), 0);
  platform::SetKeyDown(platform::dik::kEscape, true);
  NextTick();
  EXPECT_EQ(IsKeyDownBody(platform::dik::kEscape), 1);
}

TEST_F(InputTest, TerminateReleasesEverythingAndTheNextQueryRestarts) {
  AttachTestPad();
  AttachTestPad();
  ASSERT_EQ(InitializeInput(), 0);
  // Two pads, keyboard and mouse.
  EXPECT_EQ(platform::GetInputDeviceCounters().openDevices, 4);
  EXPECT_EQ(TerminateInput(), 0);
  EXPECT_EQ(g_Input.directInput, nullptr);
  EXPECT_EQ(platform::GetInputDeviceCounters().openDevices, 0);
  EXPECT_EQ(platform::GetInputDeviceCounters().openEffects, 0);
  EXPECT_EQ(TerminateInput(), 0) << "terminating twice is harmless";

  platform::SetKeyDown(platform::dik::kEscape, true);
  EXPECT_EQ(IsKeyDown(platform::dik::kEscape), 0) << "the restarting query returns the start-up's result";
  EXPECT_NE(g_Input.directInput, nullptr);
  NextTick();
  EXPECT_EQ(IsKeyDown(platform::dik::kEscape), 1);
}

TEST_F(InputTest, NoRestartOnceTheWindowIsClosing) {
  // A pending close keeps the queries from restarting input: they return 0 and directInput stays
  // null.
  SetCloseRequested(true);
  platform::SetKeyDown(platform::dik::kEscape, true);
  EXPECT_EQ(IsKeyDownBody(platform::dik::kEscape), 0);
  EXPECT_EQ(GetPadInputBitsBody(0x1001), 0);
  EXPECT_EQ(g_Input.directInput, nullptr);
}

TEST_F(InputTest, ReacquireBringsBackALostKeyboardAndPad) {
  const int slot = AttachTestPad();
  ASSERT_EQ(InitializeInput(), 0);
  platform::SetKeyDown(platform::dik::kZ, true);
  platform::SetPadButton(slot, 0, true);
  // Both devices are released by hand; after ReacquireInputDevices their state reads must return
  // kDiOk.
  g_Input.keyboard->Unacquire();
  g_Input.pads[0].device->Unacquire();
  EXPECT_EQ(ReacquireInputDevices(), 0);
  std::uint8_t keys[256];
  EXPECT_EQ(g_Input.keyboard->GetDeviceState(256, keys), platform::kDiOk);
  platform::JoystickState state;
  EXPECT_EQ(g_Input.pads[0].device->GetDeviceState(sizeof state, &state), platform::kDiOk);
}

TEST_F(InputTest, UserFlags) {
  // Each flag is set and cleared on its own, leaving the other as it was.
  SetInputUserFlag1();
  SetInputUserFlag2();
  EXPECT_EQ(g_Input.userFlag1, 1);
  EXPECT_EQ(g_Input.userFlag2, 1);
  ClearInputUserFlag1();
  EXPECT_EQ(g_Input.userFlag1, 0);
  EXPECT_EQ(g_Input.userFlag2, 1);
  ClearInputUserFlag2();
  EXPECT_EQ(g_Input.userFlag2, 0);
}

// The start-up log, read back through the debugger output.
class InputLogTest : public InputTest {
 protected:
  // With the user-window setting the log goes only to the debugger output, which the test reads.
  void SetUp() override {
    InputTest::SetUp();
    // Logging is switched on after the base set-up turned it off.
    g_System.logOff = 0;
    g_System.userWindowMode = 1;
    // The sink converts each CP932 chunk to UTF-8 and drops carriage returns, so expected texts
    // use bare newlines.
    platform::SetDebugOutputSink([this](std::string_view text) {
      for (char c : platform::Cp932ToUtf8(text))
        if (c != '\r') log_ += c;
    });
  }
  void TearDown() override {
    // The sink is cleared before the base TearDown shuts input down, so that shutdown no longer
    // reaches log_.
    platform::SetDebugOutputSink({});
    g_System.logOff = 1;
    g_System.userWindowMode = 0;
    InputTest::TearDown();
  }

  // True when the texts appear in the log in this order.
  bool LogHasInOrder(std::initializer_list<const char*> texts) const {
    // Each search starts just past the previous match, so the texts must appear in this order
    // without overlapping. The first missing text gives false.
    std::size_t at = 0;
    for (const char* t : texts) {
      const std::string text = platform::Cp932ToUtf8(t);  // the literals are compiled to CP932
      at = log_.find(text, at);
      if (at == std::string::npos) return false;
      at += text.size();
    }
    return true;
  }

  std::string log_;
};

TEST_F(InputLogTest, DirectInputStartUpLog) {
  platform::PadDescription pad;
  pad.instanceName = "Pad One";
  pad.productName = "Product One";
  AttachTestPad(pad);
  ASSERT_EQ(InitializeInput(), 0);
  TerminateInput();
  // Traces the whole version-7 start-up, through the pad's instance and product names, mouse and
  // keyboard, to the shutdown.
  EXPECT_TRUE(
      LogHasInOrder({"DirectInput関係初期化処理\n", "DirectInput7 の取得中... ", "成功\n", "引き続き初期化処理... ",
                     "初期化成功\n", "ジョイパッドの初期化... \n", "入力装置を見つけました\n",
                     "デバイスの登録名:Pad One\n", "デバイスの製品登録名:Product One\n",
                     "ジョイパッドの追加は正常に終了しました\n", "ジョイパッドの初期化は正常に終了しました\n",
                     "マウスデバイスの初期化... 初期化成功\n", "キーボードデバイスの初期化... 初期化成功\n",
                     "DirectInput 関連の初期化は正常に終了しました\n", "DirectInput 関連の終了処理... 完了\n"}))
      << log_;
  EXPECT_EQ(g_System.logIndent, 0) << "indentation is balanced";
}

TEST_F(InputLogTest, FallbackStartUpLog) {
  platform::SetDirectInputAvailability(7, DirectInputAvailability::CreateFails);
  platform::SetDirectInputAvailability(8, DirectInputAvailability::InitializeFails);
  AttachTestPad();
  ASSERT_EQ(InitializeInput(), 0);
  TerminateInput();
  // Expected in order: the version-7 failure with its error code, the version-8 attempt and its
  // failed initialisation, then the fallback's pad count and shutdown.
  EXPECT_TRUE(
      LogHasInOrder({"DirectInput7 の取得中... ", "取得に失敗。\n", "エラーコード 0x80040154\n",
                     "DirectInput8 の取得を試みます...", "成功\n", "初期化に失敗。", "DirectInput を使用しません。\n",
                     "パッドの数は 1 個です\n", "入力関連の初期化をしました\n", "入力関連の終了処理... 完了\n"}))
      << log_;
  EXPECT_EQ(g_System.logIndent, 1) << "the failed version-8 initialisation keeps its indent";
}

// The indent raised for an interface whose initialisation fails is not lowered again, so each such failure leaves
// the log one step deeper; creation failures and success leave it as it was.
TEST_F(InputTest, FailedInitialisationsLeaveTheLogIndented) {
  struct Case {
    DirectInputAvailability seven, eight;
    int indent;
  };
  // The indent equals the number of versions whose initialisation fails. For example, version 7
  // failing to initialise and version 8 failing creation gives 1. Every case still starts with 0.
  const Case cases[] = {
      {DirectInputAvailability::Available, DirectInputAvailability::Available, 0},
      {DirectInputAvailability::CreateFails, DirectInputAvailability::Available, 0},
      {DirectInputAvailability::InitializeFails, DirectInputAvailability::Available, 1},
      {DirectInputAvailability::CreateFails, DirectInputAvailability::InitializeFails, 1},
      {DirectInputAvailability::InitializeFails, DirectInputAvailability::CreateFails, 1},
      {DirectInputAvailability::InitializeFails, DirectInputAvailability::InitializeFails, 2},
  };
  for (const Case& c : cases) {
    ResetInput();
    // ResetInput does not touch logIndent, so each case sets it back to 0.
    g_System.logIndent = 0;
    platform::SetDirectInputAvailability(7, c.seven);
    platform::SetDirectInputAvailability(8, c.eight);
    ASSERT_EQ(InitializeInput(), 0);
    EXPECT_EQ(g_System.logIndent, c.indent) << static_cast<int>(c.seven) << " " << static_cast<int>(c.eight);
  }
}

TEST_F(InputLogTest, PadSetUpFailureMessages) {
  struct Case {
    std::uint32_t fault;
    const char* message;
  };
  const Case cases[] = {
      {platform::kPadFaultCreate, "入力装置の取得に失敗しました\n"},
      {platform::kPadFaultDataFormat, "ジョイパッドデバイスではありませんでした、又は設定に失敗しました\n"},
      {platform::kPadFaultCooperative, "ジョイパッドデバイスの協調レベルの設定に失敗しました\n"},
      {platform::kPadFaultRangeX, "ジョイパッドデバイスのＸ軸関係の設定に失敗しました\n"},
      {platform::kPadFaultRangeY, "ジョイパッドデバイスのＹ軸関係の設定に失敗しました\n"},
      {platform::kPadFaultDeadZoneX, "ジョイパッドデバイスのＸ軸の無効ゾーンの設定に失敗しました\n"},
      {platform::kPadFaultDeadZoneY, "ジョイパッドデバイスのＹ軸の無効ゾーンの設定に失敗しました\n"},
      {platform::kPadFaultConstantEffect, "周期的エフェクトの作成に失敗しました。\n"},
      {platform::kPadFaultEvent, "ジョイパッドイベントのセットアップが失敗しました\n"},
  };
  // One start-up per injected failure. Each must still return 0, and clearing log_ makes sure the
  // message is found in that case's own log.
  for (const Case& c : cases) {
    ResetInput();
    log_.clear();
    platform::PadDescription pad;
    pad.faults = c.fault;
    AttachTestPad(pad);
    ASSERT_EQ(InitializeInput(), 0);
    EXPECT_NE(log_.find(platform::Cp932ToUtf8(c.message)), std::string::npos) << platform::Cp932ToUtf8(c.message);
  }
}

using InputDeathTest = InputTest;

TEST_F(InputDeathTest, SystemDeviceFailuresEndTheProcess) {
  // The threadsafe style runs each death test in a freshly started child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    platform::InputDeviceId device;
    std::uint32_t fault;
    int acquireFailures;
    const char* message;
  };
  // The last case has no device failure set; two failed keyboard acquires are enough to end the
  // process.
  const Case cases[] = {
      {platform::kSysMouse, platform::kSysFaultCreate, 0, "マウスデバイスの取得に失敗しました"},
      {platform::kSysMouse, platform::kSysFaultDataFormat, 0, "マウスデバイスのデータ形式の設定に失敗しました"},
      {platform::kSysMouse, platform::kSysFaultCooperative, 0, "マウスデバイスの協調レベルの設定に失敗しました"},
      {platform::kSysKeyboard, platform::kSysFaultCreate, 0, "キーボードデバイスの取得に失敗しました"},
      {platform::kSysKeyboard, platform::kSysFaultDataFormat, 0, "キーボードデバイスのデータ形式の設定に失敗しました"},
      {platform::kSysKeyboard, platform::kSysFaultCooperative, 0, "キーボードデバイスの協調レベルの設定に失敗しました"},
      {platform::kSysKeyboard, 0, 2, "キーボードデバイスの取得に失敗しました"},
  };
  for (const Case& c : cases) {
    ResetInput();
    platform::SetSystemDeviceFaults(c.device, c.fault);
    platform::FailKeyboardAcquire(c.acquireFailures);
    // Inside the child, the sink writes the converted log to stderr, where EXPECT_EXIT matches the
    // message; start-up must exit with code 255.
    EXPECT_EXIT(
        {
          platform::SetDebugOutputSink([](std::string_view text) {
            const std::string utf8 = platform::Cp932ToUtf8(text);
            fputs(utf8.c_str(), stderr);
          });
          g_System.logOff = 0;
          g_System.userWindowMode = 1;
          InitializeInput();
        },
        ::testing::ExitedWithCode(255), ::testing::HasSubstr(platform::Cp932ToUtf8(c.message)));
  }
}

}  // namespace

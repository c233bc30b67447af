// The pad word: keyboard fold-in, pad axes with range and dead zone, buttons, pad numbers, polling and the
// fallback axis mapping.
#include <climits>

#include "engine/core/public_api.h"
#include "tests/input/input_fixture.h"

namespace {

namespace dik = platform::dik;
using platform::PadAxis;

// One keyboard key and the single pad-word bit it is expected to set.
struct KeyCase {
  int keyCode;
  int bit;
};
// Arrows and numpad 2/4/6/8 share the four direction bits 0x1..0x8, and the ten other keys take
// one bit each up to 0x2000, so all fourteen bits pressed at once make 0x3FFF.
constexpr KeyCase kKeyBits[] = {
    {dik::kDown, 0x1},    {dik::kNumpad2, 0x1},   {dik::kLeft, 0x2},     {dik::kNumpad4, 0x2}, {dik::kRight, 0x4},
    {dik::kNumpad6, 0x4}, {dik::kUp, 0x8},        {dik::kNumpad8, 0x8},  {dik::kZ, 0x10},      {dik::kX, 0x20},
    {dik::kC, 0x40},      {dik::kA, 0x80},        {dik::kS, 0x100},      {dik::kD, 0x200},     {dik::kQ, 0x400},
    {dik::kW, 0x800},     {dik::kEscape, 0x1000}, {dik::kSpace, 0x2000},
};

// Runs every keyboard case twice: the parameter false keeps the DirectInput path, while true calls
// UseFallbackOnly before InitializeInput, so the fallback path must give the same bits.
class PadWordKeyboardTest : public InputTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    if (GetParam()) UseFallbackOnly();
    ASSERT_EQ(InitializeInput(), 0);
  }
};

TEST_P(PadWordKeyboardTest, EachKeyGivesItsBit) {
  // Each key is held alone for one tick. Requests 0x1001 (keyboard flag plus pad 1) and 0x1000
  // (keyboard only) must both show its bit, while a plain 1 must not, since no pad is attached
  // here.
  for (const KeyCase& k : kKeyBits) {
    platform::SetKeyDown(k.keyCode, true);
    NextTick();
    EXPECT_EQ(GetPadInputBits(0x1001), k.bit) << "key " << k.keyCode;
    EXPECT_EQ(GetPadInputBits(0x1000), k.bit) << "keyboard only, key " << k.keyCode;
    EXPECT_EQ(GetPadInputBits(1), 0) << "without the keyboard flag, key " << k.keyCode;
    // The key is let go before the next case, and the NextTick at the top of that case makes the
    // release visible, so no bit from an earlier key leaks into a later check.
    platform::SetKeyDown(k.keyCode, false);
  }
  NextTick();
  EXPECT_EQ(GetPadInputBits(0x1001), 0);
}

TEST_P(PadWordKeyboardTest, KeysCombine) {
  for (const KeyCase& k : kKeyBits) platform::SetKeyDown(k.keyCode, true);
  platform::SetKeyDown(dik::kB, true);  // not part of the word
  NextTick();
  EXPECT_EQ(GetPadInputBits(0x1001), 0x3FFF);
}

INSTANTIATE_TEST_SUITE_P(Paths, PadWordKeyboardTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Fallback" : "DirectInput"; });

// A DirectInput pad: range -1000..1000 with a 25 % dead zone.
class PadWordTest : public InputTest {
 protected:
  // Exactly one pad is attached before InitializeInput, so it is pad 1 and pads[0]; slot_ is the
  // device layer's index for it, which the setter calls take.
  void SetUp() override {
    InputTest::SetUp();
    slot_ = AttachTestPad();
    ASSERT_EQ(InitializeInput(), 0);
    ASSERT_EQ(g_Input.padCount, 1);
  }
  // Advances one tick before reading so state set since the last call is picked up; the request
  // defaults to pad 1 without the keyboard.
  int Word(int request = 1) {
    NextTick();
    return GetPadInputBits(request);
  }
  int slot_ = 0;
};

TEST_F(PadWordTest, AxesPastTheDeadZoneGiveDirections) {
  struct Case {
    std::int32_t x, y;
    int bits;
  };
  // A quarter of 32768 is 8192, so ±8000 stays centred and ±8300 gives a direction. Negative X is
  // left (0x2), positive X right (0x4), negative Y up (0x8) and positive Y down (0x1).
  const Case cases[] = {
      {0, 0, 0},         {-32768, 0, 0x2},     {32767, 0, 0x4},      {0, -32768, 0x8},
      {0, 32767, 0x1},   {-32768, 32767, 0x3}, {32767, -32768, 0xC}, {8000, 0, 0},
      {-8000, -8000, 0},                      // inside the 25 % dead zone (8191)
      {8300, 0, 0x4},    {-8300, 8300, 0x3},  // just outside it
  };
  for (const Case& c : cases) {
    platform::SetPadAxis(slot_, PadAxis::X, c.x);
    platform::SetPadAxis(slot_, PadAxis::Y, c.y);
    EXPECT_EQ(Word(), c.bits) << c.x << "," << c.y;
  }
  // The raw extremes must land on the set range ends, 1000 and -1000; GetPadInputBits is called
  // only so the pad is read into state.
  platform::SetPadAxis(slot_, PadAxis::X, 32767);
  NextTick();
  GetPadInputBits(1);
  EXPECT_EQ(g_Input.pads[0].state.x, 1000) << "the set range";
  platform::SetPadAxis(slot_, PadAxis::X, -32768);
  NextTick();
  GetPadInputBits(1);
  EXPECT_EQ(g_Input.pads[0].state.x, -1000);
}

TEST_F(PadWordTest, ButtonNIsBit4PlusN) {
  // Buttons 0..23 fill bits 4..27; buttons 24..31 would need bits 28..35 and must add nothing.
  for (int b = 0; b < 24; ++b) {
    platform::SetPadButton(slot_, b, true);
    EXPECT_EQ(Word(), 1 << (4 + b)) << "button " << b;
    platform::SetPadButton(slot_, b, false);
  }
  for (int b = 24; b < 32; ++b) {
    platform::SetPadButton(slot_, b, true);
    EXPECT_EQ(Word(), 0) << "button " << b << " is not in the word";
    platform::SetPadButton(slot_, b, false);
  }
  platform::SetPadPov(slot_, 9000);
  EXPECT_EQ(Word(), 0) << "the point-of-view hat is not in the word";
}

TEST_F(PadWordTest, KeyboardAndPadCombine) {
  platform::SetPadButton(slot_, 0, true);
  platform::SetKeyDown(dik::kZ, true);
  EXPECT_EQ(Word(0x1001), 0x10) << "Z and button 0 are one bit";
  platform::SetKeyDown(dik::kLeft, true);
  platform::SetPadAxis(slot_, PadAxis::X, 32767);
  // Bits are ORed, so keyboard left and stick right both appear: 0x10 | 0x2 | 0x4 = 0x16.
  EXPECT_EQ(Word(0x1001), 0x10 | 0x2 | 0x4) << "the keyboard may add left to a pad pushed right";
  platform::SetPadButton(slot_, 8, true);
  // Button 8 is bit 4+8 = 12, which is 0x1000, the same bit as Esc.
  EXPECT_EQ(Word(0x1001) & 0x1000, 0x1000) << "button 8 shares Esc's bit";
}

TEST_F(PadWordTest, PadNumbers) {
  platform::SetPadButton(slot_, 1, true);
  platform::SetKeyDown(dik::kW, true);
  struct Case {
    int request;
    int bits;
  };
  // Button 1 gives 0x20 and W gives 0x800. The keyboard is read only when 0x1000 is set, and the
  // rest must name the attached pad exactly. So 2, 9, 0x2001, INT_MIN and 0x80000001 read no pad,
  // while 0x1002 and INT_MAX give just W.
  const Case cases[] = {
      {1, 0x20},        {0x1001, 0x820}, {2, 0},      {0x1002, 0x800}, {0, 0},
      {0x1000, 0x800},  {9, 0},          {0x2001, 0}, {INT_MIN, 0},    {static_cast<int>(0x80000001u), 0},
      {INT_MAX, 0x800},  // the keyboard bit is set in it; no such pad
  };
  for (const Case& c : cases) EXPECT_EQ(Word(c.request), c.bits) << std::hex << c.request;
}

// With no pad attached, the keyboard flag still yields Space's 0x2000, while a pad number alone
// yields 0.
TEST_F(InputTest, NoPadsGiveOnlyKeyboardBits) {
  ASSERT_EQ(InitializeInput(), 0);
  platform::SetKeyDown(dik::kSpace, true);
  NextTick();
  EXPECT_EQ(GetPadInputBits(0x1001), 0x2000);
  EXPECT_EQ(GetPadInputBits(1), 0);
  EXPECT_EQ(GetPadInputBits(2), 0);
}

TEST_F(PadWordTest, KeyboardOnlyRequestNeverPollsAPad) {
  platform::SetPadButton(slot_, 0, true);
  // The device layer counts pad reads; a keyboard-only request must leave the count unchanged even
  // with a button held.
  const int reads = platform::GetInputDeviceCounters().padReads;
  EXPECT_EQ(Word(0x1000), 0);
  EXPECT_EQ(platform::GetInputDeviceCounters().padReads, reads);
}

TEST_F(PadWordTest, PadIsReadOncePerTickUnlessItSignalled) {
  // Word() reads the pad for this tick; the five further calls in the same tick must not read
  // again.
  Word();
  const int reads = platform::GetInputDeviceCounters().padReads;
  for (int i = 0; i < 5; ++i) GetPadInputBits(1);
  EXPECT_EQ(platform::GetInputDeviceCounters().padReads, reads);
  // Pressing a button signals new data, so the next call reads once more without a tick. The call
  // after it must not, which gives exactly reads + 1.
  platform::SetPadButton(slot_, 3, true);
  EXPECT_EQ(GetPadInputBits(1), 0x80) << "new pad data is read within the same millisecond";
  GetPadInputBits(1);
  EXPECT_EQ(platform::GetInputDeviceCounters().padReads, reads + 1);
}

TEST_F(PadWordTest, LostPadIsAcquiredAgainBetweenMessagePasses) {
  platform::SetPadButton(slot_, 0, true);
  EXPECT_EQ(Word(), 0x10);
  platform::SetPadButton(slot_, 0, false);
  platform::SetPadButton(slot_, 1, true);
  // After acquisition is lost, the next tick must acquire the pad again and read button 1's 0x20
  // rather than keep the old 0x10.
  platform::LosePadAcquisition(slot_);
  EXPECT_EQ(Word(), 0x20) << "read again after acquiring";

  // A pass that reports the end of the application stops the retry; the old state stays.
  platform::SetPadButton(slot_, 2, true);
  platform::LosePadAcquisition(slot_);
  // With the message pass reporting a quit, PollPadState gives up with -1 and leaves the state as
  // last read: button 1 still holds 0x80 and button 2 stays 0.
  SetMessagePassQuits(true);
  NextTick();
  EXPECT_EQ(PollPadState(0), -1);
  EXPECT_EQ(g_Input.pads[0].state.buttons[2], 0);
  EXPECT_EQ(g_Input.pads[0].state.buttons[1], 0x80);
}

TEST_F(PadWordTest, UnpluggedPadReadsCentredAndComesBack) {
  platform::SetPadButton(slot_, 5, true);
  platform::SetPadAxis(slot_, PadAxis::X, -32768);
  EXPECT_EQ(Word(), 0x200 | 0x2);
  // A detached pad must clear its state, so neither button 5 (0x200) nor the left stick (0x2)
  // stays set.
  platform::DetachPad(slot_);
  EXPECT_EQ(Word(), 0) << "no button stays held by a pad that is gone";
  // Attaches again into the same slot_ with a default description; button 6 is bit 10, which is
  // 0x400.
  platform::AttachPad({}, slot_);
  platform::SetPadButton(slot_, 6, true);
  EXPECT_EQ(Word(), 0x400) << "the pad plugged back in is read through the same device";
}

TEST_F(InputTest, PollPadStateRefusesIndexesOutOfRange) {
  ASSERT_EQ(InitializeInput(), 0);
  // Valid indexes are 0..7. 8, 100 and -1 are refused with -1, while slot 7, empty here, succeeds
  // with nothing read.
  EXPECT_EQ(PollPadState(8), -1);
  EXPECT_EQ(PollPadState(100), -1);
  EXPECT_EQ(PollPadState(-1), -1);
  EXPECT_EQ(PollPadState(7), 0) << "a slot without a pad reads nothing";
}

// The fallback maps the joystick functions' 0..65535 axes itself.
TEST_F(InputTest, FallbackAxisMapping) {
  // The expected values fit a linear scale from the dead-zone edges 24576 and 40960 out to ±1000,
  // truncated toward zero. For example, 10000 gives (10000−24576)·1000/24576 ≈ −593.1, so −593,
  // and 50000 gives (50000−40960)·1000/24575 ≈ 367.9, so 367. Raw values between the edges read 0.
  UseFallbackOnly();
  const int slot = AttachTestPad();
  ASSERT_EQ(InitializeInput(), 0);
  struct Case {
    std::uint32_t raw;
    std::int32_t mapped;
  };
  const Case cases[] = {
      {0, -1000}, {1, -999},  {10000, -593}, {24575, 0},   {24576, 0},   {30000, 0},
      {32767, 0}, {40960, 0}, {40961, 0},    {50000, 367}, {65534, 999}, {65535, 1000},
  };
  for (const Case& c : cases) {
    // Raw 0..65535 is shifted down by 32768 for the signed setter, so raw 0 becomes -32768 and
    // 65535 becomes 32767; all four axes get the same value.
    for (PadAxis axis : {PadAxis::X, PadAxis::Y, PadAxis::Z, PadAxis::Rz})
      platform::SetPadAxis(slot, axis, static_cast<std::int32_t>(c.raw) - 32768);
    NextTick();
    ASSERT_EQ(PollPadState(0), 0);
    EXPECT_EQ(g_Input.pads[0].state.x, c.mapped) << c.raw;
    EXPECT_EQ(g_Input.pads[0].state.y, c.mapped) << c.raw;
    EXPECT_EQ(g_Input.pads[0].state.z, c.mapped) << c.raw;
    EXPECT_EQ(g_Input.pads[0].state.rz, c.mapped) << c.raw;
  }
}

TEST_F(InputTest, FallbackPadWord) {
  UseFallbackOnly();
  platform::PadDescription noZ;
  noZ.hasZ = false;
  const int slot = AttachTestPad(noZ);
  ASSERT_EQ(InitializeInput(), 0);
  // Raw 10000 maps to -593, past the dead zone, so it reads as left (0x2). Button 23 gives bit 27,
  // and button 24 would be bit 28, outside the word.
  platform::SetPadAxis(slot, PadAxis::X, 10000 - 32768);
  // Z is set although the description has hasZ false, to show that it is not read.
  platform::SetPadAxis(slot, PadAxis::Z, 32767);
  platform::SetPadButton(slot, 23, true);
  platform::SetPadButton(slot, 24, true);
  NextTick();
  EXPECT_EQ(GetPadInputBits(1), 0x2 | (1 << 27)) << "raw 10000 is left; button 24 is outside the word";
  EXPECT_EQ(g_Input.pads[0].state.z, 0) << "Z and R only when the joystick has both";

  // Removing the pad makes the next read fail, which must zero both the word and the stored axes.
  platform::RemovePad(slot);
  NextTick();
  EXPECT_EQ(GetPadInputBits(1), 0) << "a failed read clears the state";
  EXPECT_EQ(g_Input.pads[0].state.x, 0);
}

TEST_F(InputTest, FallbackPadIsReadOncePerTick) {
  UseFallbackOnly();
  const int slot = AttachTestPad();
  ASSERT_EQ(InitializeInput(), 0);
  NextTick();
  GetPadInputBits(1);
  // Unlike the DirectInput pad, the fallback has no signal for new data: a button pressed within
  // the tick is neither read nor counted until NextTick.
  const int reads = platform::GetInputDeviceCounters().joyReads;
  platform::SetPadButton(slot, 0, true);
  EXPECT_EQ(GetPadInputBits(1), 0);
  EXPECT_EQ(platform::GetInputDeviceCounters().joyReads, reads);
  NextTick();
  EXPECT_EQ(GetPadInputBits(1), 0x10);
}

}  // namespace

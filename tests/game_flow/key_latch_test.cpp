// The menu key latch every menu screen reads its keys through.
#include <gtest/gtest.h>

#include "game/common/mode_state.h"
#include "game/common/screen_helpers.h"

namespace {

TEST(KeyLatch, AKeyActsOnceUntilEveryKeyIsUpAndAScreenNotReadyLeavesTheLatchAsItIs) {
  struct Frame {
    bool down;
    bool ready;
    bool acts;
    int latch_after;
  };
  // One run of frames from a released latch.
  const Frame frames[] = {
      {true, true, true, 1},     // pressed: acts
      {true, true, false, 1},    // still held: nothing
      {false, true, false, 0},   // all up: released
      {true, false, false, 0},   // pressed while the screen is not ready: nothing, the latch stays released
      {true, true, true, 1},     // the same press once the screen is ready: acts
      {false, false, false, 0},  // released even while not ready
      {true, true, true, 1},
  };
  key_latch = 0;
  int i = 0;
  for (const Frame& f : frames) {
    EXPECT_EQ(latch_keys(f.down, f.ready), f.acts) << "frame " << i;
    EXPECT_EQ(key_latch, f.latch_after) << "frame " << i;
    ++i;
  }
}

}  // namespace

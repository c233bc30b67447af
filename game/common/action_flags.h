// The actions held this frame: map_buttons (game/flow/settings.h) turns the pad word into them through the button map
// at the start of every frame; the hero's update, the falling stage and the screens read them.
#pragma once

#include <cstdint>

// Action numbers 1..8; action_flags[n - 1] is action n.
enum ActionNumber : int {
  action_main = 1,
  action_jump = 2,
  action_dash = 3,
  action_skill = 4,
  action_main_change = 5,
  action_pause = 6,
  action_q_r = 7,
  action_q_l = 8,
};

inline constexpr int action_count = action_q_l;
// Eight action bytes MAIN..Q_L, 1 while held this frame, behind an unused byte cleared at start-up.
extern std::uint8_t action_flags_lead;
extern std::uint8_t action_flags[action_count];

inline bool action_held(int action) { return action_flags[action - 1] != 0; }

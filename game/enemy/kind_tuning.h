// Timings and offsets of the enemy kinds that code outside their handlers plans around (the playthrough driver fights
// the great walkers and the giant and keeps clear of the card casters' cards), written once for both.
#pragma once

// The frames a hidden strike box lives before it is freed: kind 23's (hazard_hidden_box), kind 20's (_2) and the
// others' (_3 of kind 16, _4 of the great walker).
inline constexpr int hidden_box_frames = 26, hidden_box_2_frames = 35, hidden_box_other_frames = 20;

// The great walker (kind 31): its modes, the frames of its roar and of its walk cycle, and its swing, which raises a
// ground wave (a hidden box 4) at frame `swing`, wave_left_dx or wave_right_dx from the walker's x (facing left or
// right) and wave_dy below its y.
enum GreatWalkerMode : int { great_walker_idling, great_walker_walking, great_walker_swinging, great_walker_roaring };
struct GreatWalkerTuning {
  int roar, walk_cycle, swing, swing_end, wave_left_dx, wave_right_dx, wave_dy;
};
inline constexpr GreatWalkerTuning great_walker_tuning{30, 80, 30, 80, -50, 123, 80};

// The card caster (kind 28): hovering (mode 0), it counts up to volley_ready and then starts a volley, whose first
// card flies at frame first_card.
struct CardCasterTuning {
  int volley_ready, first_card;
};
inline constexpr CardCasterTuning card_caster_tuning{50, 30};

// The giant (kind 33): its modes (4 is unused), and its swing, which strikes with a fading box 2 at frame
// swing_strike, swing_right_dx or swing_left_dx from its x (facing right or left) and swing_dy below its y.
enum GiantMode : int {
  giant_waiting,
  giant_choosing,
  giant_walking,
  giant_swinging,
  giant_unused,
  giant_striking,
  giant_beaming,
  giant_volleying
};
struct GiantTuning {
  int swing_strike, swing_right_dx, swing_left_dx, swing_dy;
};
inline constexpr GiantTuning giant_tuning{40, 200, 35, 100};

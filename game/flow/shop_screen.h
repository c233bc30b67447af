// The shop (game mode 20) and the cathedral (game mode 22): the hero walks in, the resident talks through the
// dialogue box, and a small command menu offers buying (shop only), talking and leaving.
#pragma once

// Steps of a visit's scene (scene_state.step). The shop and the cathedral share the greeting, the menu, the gift and
// the farewell; between the menu and the gift the shop has its list and its chosen talk, the cathedral its talk only.
enum VisitStep : int {
  step_greet_open = 0,
  step_greet_talk,
  step_greet_close,
  step_menu,
  step_list,
  step_confirm,
  step_cathedral_talk_open = 5,
  step_cathedral_talk,
  step_cathedral_talk_close,
  step_shop_talk_open = 7,
  step_shop_talk,
  step_shop_talk_close,
  step_gift_caption = 10,
  step_gift_wait,
  step_farewell_open = 20,
  step_farewell_talk,
  step_farewell_close,
  step_walk_out,
};

// Phases of a visit (screen_phase).
enum VisitPhase : int { visit_fade_in = 0, visit_walk_in, visit_stage, visit_walk_out };

inline constexpr int shop_goods_columns = 5;
// Prices by [good][hero]; accessories are row 0, consumables row 1 of the list.
extern const int shop_accessory_prices[shop_goods_columns][2];
extern const int shop_consumable_prices[shop_goods_columns][2];
// How many of each consumable a hero can carry, by [hero][item].
extern const int consumable_limits[2][shop_goods_columns];

// One frame of the shop, given the frame's pad word.
void shop_screen(int pad);
// Sets story_event to a talk of the hero's shopkeeper; a qualifying hero receives a once-only gift with it.
void pick_shop_talk();

// One frame of the cathedral, given the frame's pad word.
void cathedral_screen(int pad);
// Sets story_event to a talk of the hero's cathedral resident; may hand over a once-only gift.
void pick_cathedral_talk();

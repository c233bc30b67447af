// The hero's per-frame control: the pad and the action flags turned into walking, dashing, jumping, wall kicks,
// ladders, falling and landing on gimmicks, attacks and charging, skill requests and selection, the hurt and attack
// timers, the camera that follows the hero, the area exit and the fall death.
#pragma once

// One frame of the hero, given the frame's pad word (bits 1 down, 2 left, 4 right, 8 up). Stage play calls it before
// anything is drawn, not while the game menu is open.
void update_player(int pad);

// The camera scroll g_y may not go below in the hero's screen column (the column's lowest screen row).
int camera_floor_scroll();

// Hero boxes against the stage, offsets from (mx, my), tested with strict overlap on all four sides.
struct HeroBox {
  int x0, x1, y0, y1;
};
struct HeroBoxes {
  HeroBox feet, ladder_top, reach, head, wall_right, wall_left, wall_left_jump;
};
inline constexpr HeroBoxes hero_boxes{{15, 40, 83, 97}, {17, 40, 83, 97}, {23, 40, 83, 97}, {20, 40, 5, 25},
                                      {35, 50, 12, 92}, {0, 25, 12, 92},  {0, 25, 12, 97}};

// The hero moves on the screen while left of scroll_x and above scroll_y; beyond, the camera moves instead.
inline constexpr int scroll_x = 300, scroll_y = 300;
// The frames the main button is held charge the shot, up to full_charge: released full, it fires the charged shot.
inline constexpr int full_charge = 100;
// stand_gimmick while the hero stands on no gimmick.
inline constexpr int no_gimmick = 9999;

// Frames a sword attack holds the hero (the first cut, crouched, a little longer).
inline constexpr int attack_frames = 28, crouched_attack_frames = 32;

// The hero's body against enemies and hazards, offsets from (mx, my): x left..right, y top..bottom (from crouched_top
// while crouching or dashing); and its middle, from which the enemies' sights and the aims are measured.
struct HeroContact {
  int left, right, top, crouched_top, bottom, mid_x, mid_y;
};
inline constexpr HeroContact hero_contact{19, 40, 17, 45, 85, 30, 50};

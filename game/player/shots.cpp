#include "game/player/shots.h"

#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/player/combat.h"
#include "game/player/effects.h"
#include "game/player/particles.h"
#include "game/stage/stage_object.h"

LightShot light_shots[light_shot_count];
MainShot main_shot;
ShotTrail shot_trails[shot_trail_count];

namespace {

constexpr double quarter_turn = 1.570796012878418;

int shot_sheet(int index) { return effect_sheets[index]; }

// The light shot: ten layers added at 30, 8 pixels a frame across or 7 down; its box 30 x 20; its damage 10 (20 in
// the falling stage); its picture changes every five frames of an 11-frame cycle.
constexpr int shot_dir_down = 3;
constexpr int light_layers = 10, light_strength = 30, light_speed = 8, light_fall_speed = 7, light_cycle = 11;
constexpr int light_w = 30, light_h = 20, light_damage = 10, light_fall_damage = 20, light_buff_a_bonus = 2;
// Its muzzle flash: six 16-pixel cells of two frames.
constexpr int flash_cell = 16, flash_h = 15, flash_frames = 11;
// The main shot: 10 pixels a frame, a box 60 wide (40 high against gimmicks, 60 against enemies), 50 damage (25
// under the halving buff, 10 more under buff A).
constexpr int main_speed = 10, main_w = 60, main_gimmick_h = 40, main_damage = 50, main_halved_damage = 25;
constexpr int main_buff_a_bonus = 10;
// Shots end this far off the screen.
constexpr int off_right = 680, off_left = -40, main_off_left = -100;

// The puff of a shot's hit, centred on the shot.
void impact_at(int x, int y) {
  constexpr int half_puff = 35;
  spawn_effect(x - half_puff, y - half_puff, effect_puff);
}

// The light shot's damage before the critical roll: 20 in the falling stage, else 10, halved under the halving buff.
int light_shot_base_damage() {
  int damage = game_mode == mode_fall_scene ? light_fall_damage : light_damage;
  if (buff_kind == roulette_weak_shots && Mimic_c > 0) damage /= 2;
  return damage;
}

void draw_light_shot(LightShot& s) {
  const int picture = shot_sheet(s.frame >= light_cycle / 2 ? sheet_shot_2 : sheet_shot_1);
  const int x = s.x - g_x;
  const int y = s.y + g_y;
  switch (s.dir) {
    case 1:
      DrawGraphAt(x, y, picture, 1);
      SetBlendMode(blend_add, light_strength);
      for (int k = 0; k < light_layers; ++k) DrawGraphAt(x, y, picture, 1);
      s.x += light_speed;
      break;
    case 0:
      SetBlendMode(blend_add, light_strength);
      for (int k = 0; k < light_layers; ++k) DrawGraphMirrored(x, y, picture, 1);
      s.x -= light_speed;
      break;
    case shot_dir_down:
      SetBlendMode(blend_add, light_strength);
      for (int k = 0; k < light_layers; ++k) DrawGraphRotated(x, y, 1.0, quarter_turn, picture, 1, 0);
      s.y += light_fall_speed;
      break;
    default: break;
  }
  SetBlendMode(blend_none, 0);
}

bool off_screen(int screen_pos) { return screen_pos > off_right || screen_pos < off_left; }

void hit_with_light_shot(LightShot& s, EnemyRecord& e) {
  impact_at(s.x, s.y);
  s.active = 0;
  spawn_hit_spark(s.x, s.y);
  int damage = light_shot_base_damage();
  if (roll_critical()) {
    spawn_effect(s.x - 85, s.y - 80, effect_critical);
    damage *= 2;
  }
  if (buff_flags[buff_a] != 0) damage += light_buff_a_bonus;
  apply_enemy_damage(e, damage, ArmourHit::second, kill_1);
}

void update_light_shot(LightShot& s) {
  if (++s.frame >= light_cycle) s.frame = 0;
  s.age += 1;
  draw_light_shot(s);
  if (s.dir == 0 || s.dir == 1) {
    if (off_screen(s.x - g_x)) s.active = 0;
  } else if (s.dir == shot_dir_down) {
    if (off_screen(s.y + g_y)) s.active = 0;
  }
  if (game_mode != mode_fall_scene && s.age <= flash_frames) {
    const int k = s.age / 2;
    DrawGraphPart(s.flash_x - g_x, s.flash_y + g_y, flash_cell * k, 0, flash_cell, flash_h, shot_sheet(sheet_all_01), 1,
                  0);
  }
  const HitBox bolt{s.x, s.y, s.x + light_w, s.y + light_h};
  const int g = solid_gimmick_at(bolt);
  if (g >= 0) {
    s.active = 0;
    impact_at(s.x, s.y);
    damage_gimmick(g, light_damage);
  }
  for (int i = 0; i < enemy_loop_end(); ++i) {
    EnemyRecord& e = enemy_pool[i];
    if (hero_can_hit(e) && boxes_meet(bolt, enemy_hit_box(e))) hit_with_light_shot(s, e);
  }
}

void end_main_shot() {
  main_shot.active = 0;
  shot_request = 0;
  clear_enemy_hit_flags();
}

void draw_glow(int alpha) {
  const ShotTrail& first = shot_trails[0];
  SetBrightnessRGB(64, 54, bright_full);
  SetBlendMode(blend_alpha, alpha);
  DrawGraphPart(first.x - g_x - 150, first.y - 120 + g_y, 367, 13, 310, 317, shot_sheet(sheet_tr_all_04), 1, 0);
  SetBlendMode(blend_none, 0);
  SetBrightnessRGB(bright_full, bright_full, bright_full);
}

}  // namespace

void spawn_light_shot(int x, int y, int direction) {
  for (LightShot& s : light_shots) {
    if (s.active != 0) continue;
    shot_pose = 1;
    play_se(se_light_shot);
    s.y = y;
    s.flash_y = y + 3;
    s.active = 1;
    s.dir = direction;
    s.frame = 0;
    s.age = 0;
    s.x = direction == 1 ? x + 55 : x - 20;
    s.flash_x = direction == 1 ? x + 52 : x - 14;
    if (in_water != 0) {
      impact_at(s.x, s.y);
      s.active = 0;
    }
    return;
  }
}

void update_light_shots() {
  for (LightShot& s : light_shots) {
    if (s.active == 1) update_light_shot(s);
  }
}

void spawn_main_shot(int x, int y, int direction) {
  if (main_shot.active != 0) return;
  for (ShotTrail& t : shot_trails) t.active = 0;
  main_shot.y = y;
  main_shot.active = 1;
  main_shot.dir = direction;
  main_shot.x = direction == 1 ? x + 50 : x - 40;
}

void update_main_shot() {
  MainShot& s = main_shot;
  if (s.active != 1) return;
  spawn_shot_trail(s.x, s.y, s.dir == 1 ? 1 : 0);
  draw_shot_trail();
  s.x += s.dir == 1 ? main_speed : -main_speed;
  // The shot's end is applied after this update's hits, so that the hit marks it sets are cleared with it.
  bool ends = s.x - g_x > off_right || s.x - g_x < main_off_left;
  const int g = solid_gimmick_at({s.x, s.y, s.x + main_w, s.y + main_gimmick_h});
  if (g >= 0) {
    spawn_effect(s.x - 20, s.y, effect_blue_burst);
    if (gimmicks[g].breakable == 0) ends = true;
    damage_gimmick(g, main_damage);
  }
  const HitBox box{s.x, s.y, s.x + main_w, s.y + main_w};
  for (int i = 0; i < enemy_loop_end(); ++i) {
    EnemyRecord& e = enemy_pool[i];
    if (e.hit_flag != 0 || !hero_can_hit(e) || !boxes_meet(box, enemy_hit_box(e))) continue;
    spawn_effect(s.x, s.y, effect_blue_burst);
    e.hit_flag = 1;
    int damage = buff_kind == roulette_weak_shots && Mimic_c > 0 ? main_halved_damage : main_damage;
    if (buff_flags[buff_a] != 0) damage += main_buff_a_bonus;
    apply_enemy_damage(e, damage, ArmourHit::second, kill_1);
  }
  if (ends) end_main_shot();
}

void spawn_shot_trail(int x, int y, int flip) {
  for (ShotTrail& t : shot_trails) {
    if (t.active != 0) continue;
    t.x = x + 10;
    t.y = y;
    t.active = 1;
    t.glow_count = 0;
    t.fade = 0;
    t.flip = flip;
    return;
  }
}

void draw_shot_trail() {
  for (ShotTrail& t : shot_trails) {
    if (t.active != 1) continue;
    SetBlendMode(blend_add, alpha_opaque - t.fade);
    DrawGraphPart(t.x - g_x, t.y + g_y, 0, 119, 66, 36, shot_sheet(sheet_all_01), 1, t.flip == 1 ? 1 : 0);
    SetBlendMode(blend_none, 0);
    // Each trail piece fades by 30 an update and goes after nine.
    constexpr int fade = 30, gone = 250;
    t.fade += fade;
    if (t.fade > gone) t.active = 0;
  }
  // The glow behind the shot, brighter every fifth update.
  constexpr int glow = 64, extra_glow = 48, extra_every = 5;
  shot_trails[0].glow_count += 1;
  draw_glow(glow);
  if (shot_trails[0].glow_count % extra_every == 0) draw_glow(extra_glow);
}

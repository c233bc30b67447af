/*
 * Runs a stage frame. stage_play_screen handles the pause toggle, moves the hero only while
 * stage_phase is 1, and draws the background and the layered scenery behind and in front of the
 * gimmicks and ladders. It then runs either the game menu (phase 2) or play_frame, which updates
 * enemies, shots, pickups and effects and draws the HUD. outcomes then runs every frame and turns
 * PlayerState into the next area, the stage clear, the in-stage story scene or the death fade. The
 * area exit, the death and the stage clear share exit_fade through fade_out_ended.
 */
#include "game/flow/stage_play.h"

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/game_constants.h"
#include "game/common/hero_facing.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/screen_helpers.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_contact.h"
#include "game/enemy/enemy_frame.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/flow/captions.h"
#include "game/flow/dialogue_box.h"
#include "game/flow/game_menu.h"
#include "game/flow/game_modes.h"
#include "game/flow/item_texts.h"
#include "game/flow/logo_screen.h"
#include "game/flow/story_scenes.h"
#include "game/player/effects.h"
#include "game/player/hero_sprite.h"
#include "game/player/hud.h"
#include "game/player/melee.h"
#include "game/player/particles.h"
#include "game/player/pickups.h"
#include "game/player/player_update.h"
#include "game/player/shots.h"
#include "game/player/skill_effects.h"
#include "game/player/skills.h"
#include "game/stage/gimmicks.h"
#include "game/stage/ladders.h"
#include "game/stage/scenery.h"
#include "game/stage/stage_object.h"

std::uint8_t pause_latch;
std::uint8_t debug_flag;
// When this is 0 after area 1 of stage 6, next_area_mode sets my to 320 and g_y to -960 for the
// new area.
int stage6_top_exit;

bool new_pause_press(bool allowed) {
  if (!action_held(action_pause) || !allowed) {
    pause_latch = 0;
    return false;
  }
  if (pause_latch != 0) return false;
  pause_latch = 1;
  return true;
}

void close_game_menu() {
  stage_phase = 1;
  game_menu_page = page_top;
  menu_counter_a = menu_counter_b = 0;
}

namespace {

// Once frame_counter reaches 1000, play_frame counts it on by one per frame and at 1100 starts the
// stage clear: a 100-frame delay.
constexpr int stage_clear_countdown_start = 1000;
constexpr int stage_clear_countdown_end = 1100;

// The background layers follow the camera's vertical scroll at a tenth of its speed.
int layer_y() { return g_y / 10; }

void draw_slot(int x, int y, int slot, int transparent) { DrawGraphAt(x, y, background_slots[slot], transparent); }

// Draws five slots side by side, each screen_w wide, scrolling at 1/dx_div of the camera. Example:
// with g_x 800 and dx_div 4, every slot is drawn 200 pixels left of its place.
void draw_layers(int first_slot, int dx_div, int y, int transparent) {
  for (int k = 0; k < 5; ++k) draw_slot(screen_w * k - g_x / dx_div, y, first_slot + k, transparent);
}

// Slots 0 and 1, scrolling at a twentieth of the camera's speed.
void draw_far_sky() {
  draw_slot(-(g_x / 20), 0, 0, 0);
  draw_slot(screen_w - g_x / 20, 0, 1, 0);
}

// Fills from screen_h + layer_y() down to screen_h, so it shows only when g_y is negative.
// Example: g_y -960 gives layer_y -96 and a strip over the bottom 96 rows.
void draw_black_strip() { DrawRectangle(0, screen_h + layer_y(), screen_w, screen_h, MakeColorValue(0, 0, 0), 1); }

// reset_param goes to the closing SetBlendMode; stages 5 and 6 pass 0, the other callers
// full_level.
void darken(int alpha, int reset_param) {
  SetBlendMode(blend_alpha, alpha);
  DrawRectangle(0, 0, screen_w, screen_h, MakeColorValue(0, 0, 0), 1);
  SetBlendMode(blend_none, reset_param);
}

void draw_default_background() {
  draw_far_sky();
  draw_layers(3, 4, layer_y(), 0);
  draw_black_strip();
}

// The black fade-out shared by the area exit, the death and the stage clear; true in the frame it ends.
bool fade_out_ended() {
  SetBlendMode(blend_alpha, exit_fade);
  DrawRectangle(0, 0, screen_w, screen_h, MakeColorValue(0, 0, 0), 1);
  SetBlendMode(blend_none, full_level);
  if (exit_fade <= 253) exit_fade += 2;
  return exit_fade > 253;
}

// PAUSE counts only in the states up to player_melee and in player_attack_1. It opens the game
// menu from play (stage_phase 1 to 2, with its screen phase reset) and closes it from the menu.
// With any other stage_phase nothing happens.
void pause_toggle() {
  const bool pausable = PlayerState <= player_melee || PlayerState == player_attack_1;
  if (!new_pause_press(pausable)) return;
  if (stage_phase == 1) {
    stage_phase = 2;
    screen_phase = 0;
  } else if (stage_phase == 2) {
    close_game_menu();
  }
}

// Sets the blend and brightness that draw_hero_sprite then uses; play_frame resets both right
// after the sprite, so the tint lasts for that one draw. Hero 0 flashes red on every fifth
// charge_glow at full charge, or from 70 with accessory 5; hero 1 flashes from charge 100. Buff A
// flashes yellow on every fifth step of glow_counter, which runs 0..100.
void hero_glow() {
  const bool hero0_glow = hero == 0 && charge_glow % 5 == 0 && (charge == 100 || (charge >= 70 && accessory == 5));
  const bool hero1_glow = hero == 1 && charge >= 100 && charge_glow % 5 == 0;
  if (hero0_glow || hero1_glow) {
    SetBlendMode(blend_add, full_level);
    SetBrightnessRGB(full_level, 0, 0);
  }
  if (buff_flags[buff_a] != 0) {
    glow_counter = glow_counter >= 100 ? 0 : glow_counter + 1;
    if (glow_counter % 5 == 0) {
      SetBlendMode(blend_add, full_level);
      SetBrightnessRGB(full_level, full_level, 0);
    }
  }
}

// Acts in stages 7 and 8 only. In boss_phase_b 0, once the hero's world x reaches 800 and the door
// with sub 101 exists, the door drops and the boss is spawned (kind 26 for hero 0, 33 for hero 1).
// Without that door it tries again next frame. Phase 1 does nothing here. Phase 2 raises every
// door with sub 101 or 102. Phase 3 waits for the camera to pass arena_end_scroll, then starts
// story event 16 or 18 and moves to phase 4.
void boss_trigger() {
  if (stage != 7 && stage != 8) return;
  switch (boss_phase_b) {
    case 0:
      if (mx + g_x >= 800) {
        if (StageObject* door = find_door(101)) {
          door->door_state = door_state_dropping;
          boss_phase_b = 1;
          if (hero == 1) play_bgm("bgm/boss.mp3", play_loop);
          if (hero == 0) {
            spawn_enemy(26, 0, 1, 1, 600, 260);
          } else {
            spawn_enemy(33, 1, 1, 1, 600, 100);
          }
        }
      }
      break;
    case 2:
      for (int i = 0; i < gimmick_count && i < gimmick_pool_size; ++i) {
        if (gimmicks[i].sub == 101 || gimmicks[i].sub == 102) gimmicks[i].door_state = door_state_rising;
      }
      boss_phase_b = 3;
      break;
    case 3:
      if (g_x > arena_end_scroll) {
        PlayerState = player_story_scene;
        scene_state.step = 0;
        scene_state.row = 0;
        story_event = hero == 0 ? 16 : 18;
        reset_scene_state();
        boss_phase_b = 4;
      }
      break;
    default: break;
  }
}

// Runs after the background and scenery, so its sprites draw over them. While PlayerState is
// player_stage_clear_2, enemies and hazards stop updating, but shots, effects and the HUD go on.
void play_frame() {
  if (PlayerState != player_stage_clear_2) update_enemies();
  hero_glow();
  boss_trigger();
  if (PlayerState != player_stage_clear_2 && frame_counter >= stage_clear_countdown_start) {
    frame_counter += 1;
    if (frame_counter >= stage_clear_countdown_end) {
      PlayerState = player_stage_clear_2;
      frame_counter = 0;
    }
  }
  draw_hero_sprite();
  // Clears the tint hero_glow set, so only the hero sprite was drawn with it.
  SetBlendMode(blend_none, 0);
  SetBrightnessRGB(full_level, full_level, full_level);
  if (charge > 30) spawn_particle(mx + 30, my + 50, 0);
  update_particles();
  if (caption_code != 0) draw_caption();
  // The shot starts at the hero's world position (screen mx plus g_x, screen my minus g_y), 50
  // pixels down while crouching and 25 otherwise.
  if (shot_request != 0) {
    const int y = my - g_y + (crouching != 0 ? 50 : 25);
    spawn_main_shot(mx + g_x, y, facing_right() ? 1 : 0);
  }
  if (PlayerState != player_stage_clear_2) update_hazards();
  update_light_shots();
  update_main_shot();
  update_hit_sparks();
  update_effects();
  update_skill_shots_a();
  update_skill_shots_b();
  update_skill_shots_c();
  update_skill_shots_d();
  melee_hit_gimmicks();
  melee_hit_enemies();
  update_pickups();
  update_skill();
  if (skill_effect != 0 && skill_phase == 0) draw_skill_effect();
  update_particle_groups();
  update_scenery_a(3);
  update_scenery_c(3);
  in_water = 0;  // pool B sets it again below when the hero is still in a water volume
  update_scenery_b(1);
  // The darkness roulette dims the play field while Mimic_c is above 0; the HUD is drawn after it,
  // undimmed.
  if (buff_kind == roulette_darkness && Mimic_c > 0) darken(180, full_level);
  draw_hud();
  respawn_far_enemies();
  if (debug_flag != 0) draw_debug_overlay();
  update_screen_index();
}

// The letters of the stage clear: from frame 15 + 15i each letter shows, then all glow out from counter 200.
void draw_clear_letters() {
  const int sheet = menu_pics[menu_pic_acce];
  auto draw_pass = [&](int shown) {
    for (int i = 0; i < shown; ++i) {
      // Letters 0..4 sit at x 0..240 and take sheet row 280; letters 5..9 sit at x 300..540 and
      // take sheet row 380. All are drawn at y 165.
      const int x = i < 5 ? 60 * i : 300 + 60 * (i - 5);
      const int sx = i < 5 ? 100 * i : 100 * (i - 5);
      const int sy = i < 5 ? 280 : 380;
      DrawGraphPart(x, 165, sx, sy, 100, 100, sheet, 1, 0);
    }
  };
  // Before 200, letter i appears at frame 15 + 15i, so frame 45 shows three letters. Every pass
  // after the first adds an additive copy, ten passes in all. From 200 the number of passes is 40
  // - counter/10: 20 at 200 (a sudden brightening), 10 at 300, and none from 400.
  if (frame_counter < 200) {
    int shown = 0;
    for (int i = 0; i < 10; ++i) shown += frame_counter >= 15 + 15 * i ? 1 : 0;
    for (int pass = 0; pass < 10; ++pass) {
      if (pass > 0) SetBlendMode(blend_add, 64);
      draw_pass(shown);
      SetBlendMode(blend_none, full_level);
    }
  } else {
    const int passes = 40 - frame_counter / 10;
    for (int pass = 0; pass < passes; ++pass) {
      if (pass > 0) SetBlendMode(blend_add, 64);
      draw_pass(10);
      SetBlendMode(blend_none, full_level);
    }
  }
}

void menu_music() { play_bgm(hero == 0 ? "bgm/menu1.mp3" : "bgm/menu2.mp3", play_loop); }

// frame_counter is raised first, so the first frame is 1 and the music stop and clear sound happen
// once. The letters show for 700 frames before the fade starts; the || keeps fade_out_ended from
// running earlier.
void stage_clear() {
  frame_counter += 1;
  if (frame_counter == 1) {
    StopMusicFile();
    play_se(se_clear);
  }
  draw_clear_letters();
  if (frame_counter < 700 || !fade_out_ended()) return;
  if (stage == water_stage) StopSoundHandle(sound_table[se_water]);
  // stage indexes stage_flags and story_flags[stage - 1] only within 1..10.
  if (stage >= 1 && stage <= 10 && stage_flags[stage] != 0) story_flags[stage - 1] = 1;
  menu_music();
  game_mode = mode_location_select;
  frame_counter = 0;
  SetBrightnessRGB(full_level, full_level, full_level);
  exit_fade = 0;
  PlayerState = player_free;
  reset_player_stats();
}

// Waits for the fade. With no continues left, it loads the game over picture into screen_pic_a,
// which game_over_screen draws. Otherwise a continue is spent, the death is counted and
// restart_mode rebuilds the stage.
void death() {
  if (!fade_out_ended()) return;
  if (continues < 1) {
    if (stage == water_stage) StopSoundHandle(sound_table[se_water]);
    game_mode = mode_game_over;
    if (screen_pic_a != -1) DeleteGraphic(screen_pic_a, 0);
    screen_pic_a = LoadGraphicFile("gsx/system/over.png");
    exit_fade = 0;
    StopMusicFile();
    PlayerState = player_free;
    reset_player_stats();
  } else {
    continues -= 1;
    deaths += 1;
    game_mode = mode_restart;
  }
}

// Runs every frame after play_frame or the menu. Leaving right from area 1 fades out and builds
// the next area. In later areas it starts the stage clear once mx passes 550, with frame_counter
// zeroed for the letters.
void outcomes(int pad) {
  if (PlayerState == player_stage_clear_2) {
    stage_clear();
  } else if (PlayerState == player_story_scene) {
    run_story_scene(pad);
  } else if (PlayerState == player_leaving_right) {
    if (area == 1) {
      if (fade_out_ended()) {
        game_mode = mode_next_area;
        // Screen row 0 means the hero left from the top.
        if (stage == 6) stage6_top_exit = screen_row == 0 ? 1 : 0;
      }
    } else if (mx > 550) {
      PlayerState = player_stage_clear_2;
      frame_counter = 0;
    }
  } else if (PlayerState == player_dead) {
    death();
  }
}

}  // namespace

// Each case draws from far to near. Stage 3 adds slot 7 at 3200 beyond the five layers, and a near
// pair (8, 9) at half speed, stacked twice. Stage 4 area 2 draws slot 9 at a quarter of the
// horizontal and half of the vertical speed, with a mirrored copy from x 2100, then a row of nine
// slot-8 panels 530 lower.
void draw_stage_background() {
  switch (stage) {
    case 1:
      draw_far_sky();
      if (area == 1) {
        draw_layers(3, 4, layer_y(), 1);
      } else {
        for (int k = 0; k < 5; ++k) draw_slot(screen_w * k - g_x / 4, layer_y(), 8, 0);
      }
      draw_black_strip();
      break;
    case 2:
      draw_layers(3, 4, layer_y(), 0);
      draw_layers(8, 4, layer_y() + screen_h, 0);
      darken(128, full_level);
      break;
    case 3:
      draw_layers(3, 4, layer_y(), 0);
      draw_slot(3200 - g_x / 4, layer_y(), 7, 0);
      draw_slot(-(g_x / 2), layer_y(), 8, 1);
      draw_slot(screen_w - g_x / 2, layer_y(), 9, 1);
      draw_slot(-(g_x / 2), layer_y() + screen_h, 8, 1);
      draw_slot(screen_w - g_x / 2, layer_y() + screen_h, 9, 1);
      break;
    case 4:
      if (area == 1) {
        draw_default_background();
        break;
      }
      draw_slot(-(g_x / 4), g_y / 2, 9, 1);
      DrawGraphPart(2100 - g_x / 4, g_y / 2, 0, 0, 2100, 1020, background_slots[9], 1, 1);
      for (int k = 0; k < 9; ++k) draw_slot(screen_w * k - g_x / 2, g_y / 2 + 530, 8, 1);
      break;
    case 5:
    case 6:
      draw_default_background();
      darken(stage == 5 ? 184 : 168, 0);
      break;
    case 7:
    case 8:
      draw_layers(3, 4, layer_y(), 0);
      draw_slot(-(g_x / 2), layer_y(), 8, 1);
      draw_slot(screen_w - g_x / 2, layer_y(), 9, 1);
      break;
    case 9: draw_slot(0, 0, 3, 0); break;
    default: draw_default_background(); break;
  }
}

// The order matters. The pause toggle comes before the player update, so a frame that opens the
// menu no longer moves the hero. Scenery pass 2, the gimmicks and the ladders sit behind pass 1,
// and play_frame draws the sprites and HUD last. facing_left is kept as the inverse of
// facing_right each frame.
void stage_play_screen(int pad) {
  pause_toggle();
  if (stage_phase == 1) update_player(pad);
  draw_stage_background();
  update_scenery_c(2);
  update_scenery_b(2);
  update_scenery_a(2);
  update_gimmicks();
  draw_ladders();
  update_scenery_c(1);
  update_scenery_a(1);
  if (skill_effect != 0 && skill_phase == 0) draw_skill_aura();
  facing_left = facing_right() ? 0 : 1;
  if (stage_phase == 2) {
    run_game_menu(pad);
  } else if (stage_phase == 1) {
    play_frame();
  }
  outcomes(pad);
}

// World x is mx + g_x and world y is my - g_y. Negative positions give 0, and positions at or past
// 11520 or 3360 leave the last index unchanged.
void update_screen_index() {
  const int x = mx + g_x;
  if (x < 11520) screen_col = x < 0 ? 0 : x / screen_w;
  const int y = my - g_y;
  if (y < 3360) screen_row = y < 0 ? 0 : y / screen_h;
}

// Writes values in a column at x 550 from y 30, one line per 20 pixels: the six movement values,
// the six buff timers named from the menu rows, then tea, money and counters. Posture flags sit 60
// pixels apart along y 460. Red lines mark the screen-height boundaries in world y, shifted by
// g_y.
void draw_debug_overlay() {
  const int white = white_value();
  const int values[] = {g_x, g_y, charge, jump, ladder, dash};
  const char* const labels[] = {"g_x", "g_y", "charge", "jump  ", "ladder", "dash  "};
  int y = 30;
  for (int i = 0; i < 6; ++i, y += 20) DrawTextFormatted(550, y, white, "%s：%d", labels[i], values[i]);
  for (int i = 0; i < 6; ++i, y += 20) {
    const char* name = menu_item_name(menu_row_skill + i);
    DrawTextFormatted(550, y, white, "%s：%d", name != nullptr ? name : "", buff_time[i]);
  }
  DrawTextFormatted(550, y, white, "お茶    ：%d", tea);
  DrawTextFormatted(550, y + 20, white, "お金 :%5d", money);
  DrawTextFormatted(550, y + 40, white, "CRI     :%d %%", CRI);
  DrawTextFormatted(550, y + 60, white, "Mimic_c :%d %%", Mimic_c);
  const int kills[] = {kill_1, kill_2, kill_3, kill_4};
  for (int i = 0; i < 4; ++i) DrawTextFormatted(550, y + 80 + 20 * i, white, "kill_%d :%d %%", i + 1, kills[i]);
  DrawTextFormatted(5, 5, white, "%s", rising != 0 ? "上" : "下");
  const struct {
    bool on;
    const char* label;
  } postures[] = {{jumping != 0, "ｼﾞｬﾝﾌﾟ中"},    {on_ladder != 0, "ﾊｼｺﾞ中"},  {ladder_near != 0, "ﾊｼｺﾞOK"},
                  {falling != 0, "落下中"},      {crouching != 0, "ｼｬｶﾞﾐ中"}, {PlayerState == player_skill, "ｽｷﾙ中"},
                  {wall_contact != 0, "壁蹴OK"}, {dashing != 0, "ﾀﾞｯｼｭ中"},   {dash_jump != 0, "ﾀﾞｯｼｭJ"}};
  int x = 0;
  for (const auto& p : postures) {
    if (p.on) DrawTextFormatted(x, 460, white, "%s", p.label);
    x += 60;
  }
  DrawTextFormatted(560, 420, white, "mx:%d", mx);
  DrawTextFormatted(560, 440, white, "my:%d", my);
  DrawTextFormatted(3, 440, white, "(%3d,%3d)", screen_col, screen_row);
  for (int bx = 0; bx <= 450; bx += 50) DrawRectangle(bx, 457, bx + 50, 475, white, 0);
  for (int row = 6; row >= -5; --row) DrawTextFormatted(600, 240 - 20 * row, white, "%7d", row);
  const int red = MakeColorValue(full_level, 0, 0);
  for (int k = 1; k <= 3; ++k) DrawLineSegment(0, g_y + screen_h * k, screen_w, g_y + screen_h * k, red);
}

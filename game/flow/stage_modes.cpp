#include "game/flow/stage_modes.h"

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/screen_helpers.h"
#include "game/common/stage_state.h"
#include "game/flow/game_menu.h"
#include "game/flow/game_modes.h"
#include "game/flow/hero_select.h"
#include "game/flow/logo_screen.h"
#include "game/flow/save_file.h"
#include "game/flow/stage_play.h"
#include "game/player/skills.h"
#include "game/stage/gimmicks.h"
#include "game/stage/stage_build.h"

namespace {

// What modes 2 and 3 share before the area is built again.
void reset_for_rebuild() {
  exit_fade = 0;
  SetBrightnessRGB(full_level, full_level, full_level);
  g_x = g_y = 0;
  menu_counter_a = menu_counter_b = menu_counter_c = 0;
  game_menu_page = page_top;
  clear_object_pools();
}

void play_menu_music() { play_bgm(hero == 0 ? "bgm/menu1.mp3" : "bgm/menu2.mp3", play_loop); }

void stage_full_black(int alpha) {
  SetBlendMode(blend_alpha, alpha);
  DrawRectangle(0, 0, screen_w, screen_h, MakeColorValue(0, 0, 0), 1);
  SetBlendMode(blend_none, full_level);
}

void game_over_choice(int pad) {
  // The highlight pulses on a count that runs up to 40; at 40 a frame shows none and the count starts again.
  if (frame_counter >= pulse_period) {
    frame_counter = 0;
  } else {
    const int sheet = menu_pics[menu_pic_system_sheet];
    const int times = pulse_times(frame_counter);
    for (int i = 0; i < times; ++i) {
      SetBlendMode(blend_add, 48);
      if (screen_cursor[0] == 0) {
        DrawGraphPart(243, 267, 486, 395, 155, 38, sheet, 1, 0);
      } else {
        DrawGraphPart(261, 315, 516, 442, 126, 38, sheet, 1, 0);
      }
      SetBlendMode(blend_none, full_level);
    }
    ++frame_counter;
  }
  const bool main = action_held(action_main);
  const bool up = (pad & pad_up) != 0;
  const bool down = (pad & pad_down) != 0;
  if (!latch_keys(main || up || down)) return;
  if (main) {
    exit_fade = 256;
  } else {
    StopSoundHandle(sound_table[se_cursor]);
    play_se(se_cursor);
    screen_cursor[0] = screen_cursor[0] == 0 ? 1 : 0;
  }
}

void leave_game_over() {
  exit_fade = 0;
  if (screen_cursor[0] == 0) {
    // Continue from the automatic save; a damaged one goes to the corrupt-save notice instead.
    if (!read_save()) {
      game_mode = mode_corrupt_save;
      StopMusicFile();
    } else {
      screen_phase = 0;
      clear_screen_counters();
      title_fade = 0;
      continues = 4;
      SetBrightnessRGB(full_level, full_level, full_level);
      play_menu_music();
      init_game_state();
      game_mode = mode_location_select;
    }
  } else {
    game_mode = mode_title;
    StopMusicFile();
    menu_counter_b = 0;
    screen_phase = 0;
  }
  DeleteGraphic(screen_pic_a, 0);
  screen_pic_a = -1;
}

}  // namespace

void next_area_mode() {
  reset_for_rebuild();
  if (area < 3) area += 1;
  build_stage();
  reset_player_stats();
  game_mode = mode_stage_play;
  PlayerState = player_free;
  start_camera();
  if (stage == 6 && stage6_top_exit == 0) {
    my = 320;
    g_x = 0;
    g_y = -960;
  }
  if (stage == 4 && area == 2) {
    // The second area has a tile sheet of its own, keyed on magenta like every stage tile sheet.
    SetTransparentColor(full_level, 0, full_level);
    if (stage_background != -1) DeleteGraphic(stage_background, 0);
    stage_background = LoadGraphicFile("gsx/fld/04_2.png");
    SetTransparentColor(0, 0, 0);
  }
  boss_phase_b = 0;
}

void restart_mode() {
  reset_for_rebuild();
  build_stage();
  reset_player_stats();
  stage_entry();
  game_mode = mode_stage_play;
  PlayerState = player_free;
  skill_active = 0;
  boss_phase_b = 0;
  // The great walkers' defeats count up to the second, which brings out the orb. When both had fallen and the hero
  // died before taking their orb, the orb went with the old pools and the rebuilt pair's defeats would count past 2
  // and never bring it out again: the count starts over. One fallen walker still counts, as it does on the way.
  if (boss_phase_a >= 2) boss_phase_a = 0;
  if (stage == 7 || stage == 8) play_bgm("bgm/stage_7.mp3", play_loop);
  if (stage == 9) {
    // The final boss has no retry: the hero, rebuilt and healed, goes back to the location select.
    screen_phase = 0;
    clear_screen_counters();
    play_menu_music();
    game_mode = mode_location_select;
  }
}

void game_over_screen(int pad) {
  if (exit_fade < full_level) {
    DrawGraphAt(0, 0, screen_pic_a, 1);
    stage_full_black(full_level - exit_fade);
    exit_fade += 1;
    frame_counter = menu_counter_a = screen_cursor[0] = 0;
    return;
  }
  DrawGraphAt(0, 0, screen_pic_a, 1);
  DrawGraphPart(189, 250, 698, 0, 262, 138, menu_pics[menu_pic_system_sheet], 1, 0);
  if (exit_fade == full_level) {
    game_over_choice(pad);
    return;
  }
  stage_full_black(exit_fade - full_level);
  exit_fade += 2;
  if (exit_fade - full_level >= 254) leave_game_over();
}

/*
 * Runs one screen per frame by game_mode and supplies the title screen, the two start-up modes and
 * the resources-missing notice. The modes hand over to each other through shared globals:
 * screen_phase, the menu and fade counters and the screen_pic_a..c handles, which each switch
 * resets or loads for the next screen. Start-up goes from the first frame to sound loading and
 * then the logo, and either step turns to the resources-missing notice when assets_ok is 0. On the
 * title, phase 0 starts the music, phase 1 takes input, and phase 2 fades out and calls
 * leave_title.
 */
#include "game/flow/game_modes.h"

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/screen_helpers.h"
#include "game/flow/ending_screens.h"
#include "game/flow/event_scene.h"
#include "game/flow/hero_select.h"
#include "game/flow/location_select.h"
#include "game/flow/logo_screen.h"
#include "game/flow/option_screens.h"
#include "game/flow/prologue_screen.h"
#include "game/flow/save_file.h"
#include "game/flow/settings.h"
#include "game/flow/shop_screen.h"
#include "game/flow/sound_room.h"
#include "game/flow/stage_modes.h"
#include "game/flow/stage_play.h"
#include "game/flow/story_scenes.h"
#include "game/stage/fall_stage.h"

int title_cursor;
int title_fade;
int exit_fade;
bool quit_requested;

namespace {

// y is the screen row of an entry's highlight; src_x and width pick its part from the title
// sheet's row at y 422, 49 pixels high.
struct TitleEntry {
  int y, src_x, width;
};
// Indexed by title_cursor, one entry per TitleEntryIndex value.
constexpr TitleEntry title_entries[title_quit + 1] = {
    {244, 28, 105}, {280, 132, 105}, {316, 242, 125}, {353, 370, 125}, {388, 502, 88}};

// The title's choice once its fade-out is complete.
void leave_title() {
  // The quit entry falls to the default, since choosing it sets quit_requested instead of starting
  // the fade.
  switch (title_cursor) {
    case title_new_game:
      screen_phase = 0;
      clear_screen_counters();
      title_fade = 0;
      menu_counter_a = menu_counter_b = frame_counter = fade_counter = scene_timer = 0;
      // The fade left the brightness low, so each switch restores it before the next screen draws.
      SetBrightnessRGB(full_level, full_level, full_level);
      game_mode = mode_hero_select;
      screen_pic_a = LoadGraphicFile("gsx/system/stand_01.png");
      screen_pic_b = LoadGraphicFile("gsx/system/stand_03.png");
      screen_pic_c = LoadGraphicFile("gsx/cr/common.png");
      // With clear_level 0 the hero select skips its own screen and starts the menu music itself,
      // so the select music is only wanted once a clear makes the choice visible.
      if (clear_level >= 1) play_bgm("bgm/select.mp3", play_loop);
      break;
    case title_load:
      game_mode = mode_load;
      screen_cursor[1] = 0;
      screen_phase = 0;
      title_fade = 0;
      SetBrightnessRGB(full_level, full_level, full_level);
      break;
    case title_sound_room:
      StopMusicFile();
      game_mode = mode_sound_room;
      menu_counter_a = menu_counter_b = screen_cursor[1] = screen_phase = 0;
      title_fade = fade_counter = scene_timer = 0;
      frame_counter = full_level;
      screen_pic_a = LoadGraphicFile("gsx/system/sroom.png");
      screen_pic_b = LoadGraphicFile("gsx/system/slist1.png");
      screen_pic_c = LoadGraphicFile("gsx/system/slist2.png");
      SetBrightnessRGB(full_level, full_level, full_level);
      break;
    case title_options:
      screen_phase = screen_cursor[1] = fade_counter = menu_counter_b = title_fade = 0;
      game_mode = mode_sound_options;
      SetBrightnessRGB(full_level, full_level, full_level);
      StopMusicFile();
      play_bgm("bgm/sys.mp3", play_loop);
      screen_pic_a = LoadGraphicFile("gsx/system/sys.png");
      screen_pic_b = LoadGraphicFile("gsx/system/op.png");
      screen_pic_c = LoadGraphicFile("gsx/system/op2.png");
      break;
    default: break;
  }
}

}  // namespace

// counter is taken by reference so the caller's counter (fade_counter on the title) carries the
// pulse from frame to frame.
void draw_pulsing_part(int& counter, int x, int y, int src_x, int src_y, int width, int height, int handle) {
  const int times = pulse_times(counter);
  for (int i = 0; i < times; ++i) {
    SetBlendMode(blend_add, 48);
    DrawGraphPart(x, y, src_x, src_y, width, height, handle, 1, 0);
    SetBlendMode(blend_none, full_level);
  }
  step_pulse(counter);
}

void title_screen(int pad) {
  // Phase 0 lasts one frame: it starts the title music and moves to phase 1, the phase in which
  // input is handled.
  if (screen_phase == 0) {
    screen_phase = 1;
    play_bgm("bgm/title.mp3", play_loop);
  }
  const int sheet = menu_pics[menu_pic_title_sheet];
  DrawGraphAt(0, 0, menu_pics[menu_pic_title], 0);
  DrawGraphPart(0, 0, 0, 0, 530, 295, sheet, 1, 0);
  const TitleEntry& entry = title_entries[title_cursor];
  draw_pulsing_part(fade_counter, 268, entry.y, entry.src_x, 422, entry.width, 49, sheet);

  // title_fade climbs by 4 from 0, so it lands exactly on 248 (frame 62, the loading picture is
  // drawn once) and on 252 (frame 63, the chosen screen is entered).
  if (screen_phase == 2) {
    title_fade += 4;
    SetBrightnessRGB(full_level - title_fade, full_level - title_fade, full_level - title_fade);
    if (title_fade == 248) DrawGraphAt(0, 0, loading_pic, 0);
    if (title_fade >= 252) leave_title();
  }

  const bool main = action_held(action_main);
  const bool up = (pad & pad_up) != 0;
  const bool down = (pad & pad_down) != 0;
  // latch_keys gets whether any of the three keys is down and whether the title is in phase 1;
  // nothing below runs when it returns false.
  if (!latch_keys(main || up || down, screen_phase == 1)) return;
  if (main) {
    // Quitting needs no fade: the flag is set and the phase stays as it is.
    if (title_cursor == title_quit) {
      quit_requested = true;
    } else if (title_cursor == title_sound_room && clear_level < 1) {
      play_se(se_refuse);
    } else {
      screen_phase = 2;
      play_se(se_decide);
    }
  } else if (up) {
    play_se(se_cursor);
    // The list wraps: up on the first entry goes to quit, and down on quit goes back to the first.
    title_cursor = title_cursor == title_new_game ? title_quit : title_cursor - 1;
  } else {
    play_se(se_cursor);
    title_cursor = title_cursor == title_quit ? title_new_game : title_cursor + 1;
  }
}

void first_frame_mode() {
  game_mode = mode_sound_loading;
  // The first frame only picks the next mode; nothing is loaded yet.
  if (assets_ok == 0) game_mode = mode_resources_missing;
}

void sound_loading_mode() {
  load_sound_effects();
  // Sound effects are loaded in their own one-frame mode, and the logo's picture is loaded here
  // for the logo screen that follows.
  apply_se_volume();  // the saved effect volume holds from the first sound on
  game_mode = mode_logo;
  logo_pic = LoadGraphicFile("gsx/system/staff.png");
  // assets_ok is checked again after this mode's loads.
  if (assets_ok == 0) game_mode = mode_resources_missing;
}

// Takes no pad word and changes no mode, so the notice is drawn on each frame for as long as
// game_mode stays here.
void resources_missing_screen() {
  DrawRectangle(0, 0, screen_w, screen_h, MakeColorValue(0, 0, 0), 1);
  const int colour = MakeColorValue(128, 128, full_level);
  DrawTextFormatted(40, 50, colour, "%s", "データが存在しません。");
  DrawTextFormatted(40, 80, colour, "%s", "正しい位置にSelvarinthaxis.exeを置くか、");
  DrawTextFormatted(40, 110, colour, "%s", "リソースデータを正しい位置においてください。");
  DrawTextFormatted(40, 400, colour, "%s", "Escキー：終了");
}

void run_game_mode(int pad) {
  switch (game_mode) {
    case mode_title: title_screen(pad); break;
    case mode_stage_play: stage_play_screen(pad); break;
    case mode_next_area: next_area_mode(); break;
    case mode_restart: restart_mode(); break;
    case mode_game_over: game_over_screen(pad); break;
    case mode_fall_scene: fall_scene_screen(pad); break;
    case mode_hero_select: hero_select_screen(pad); break;
    case mode_location_select: location_select_screen(pad); break;
    case mode_prologue: prologue_screen(pad); break;
    // Saving and loading share the slot screen, which tells them apart by game_mode.
    case mode_save:
    case mode_load: save_slot_screen(pad); break;
    case mode_shop: shop_screen(pad); break;
    case mode_cathedral: cathedral_screen(pad); break;
    case mode_event_scene: event_scene_screen(pad); break;
    case mode_boss_event: boss_event_screen(pad); break;
    case mode_first_ending: first_ending_screen(pad); break;
    case mode_second_ending: second_ending_screen(pad); break;
    case mode_first_frame: first_frame_mode(); break;
    case mode_sound_loading: sound_loading_mode(); break;
    case mode_sound_options: sound_options_screen(pad); break;
    case mode_button_assignment: button_config_screen(pad); break;
    case mode_input_test: input_test_screen(pad); break;
    case mode_sound_room: sound_room_screen(pad); break;
    case mode_corrupt_save: corrupt_save_screen(pad); break;
    case mode_resources_missing: resources_missing_screen(); break;
    case mode_logo: logo_screen(pad); break;
    default: break;  // every value without a screen: the cleared screen only
  }
}

/*
 * Runs the hub between stages, one call of location_select_screen a frame. Each frame keeps the
 * cursors in range, then does one of three things: it hands the frame to the game menu while
 * stage_phase is 2, it draws the hub and reads input, or, once the level is level_leaving, it
 * draws the fade and at its end switches game mode. Picking the castle opens the stage list.
 * Picking a stage runs choose_stage at once, and the end of the fade runs enter_stage, which saves
 * and builds that stage. frame_counter is shared: it is the highlight's pulse count on the place
 * and stage levels and the fade's alpha while leaving, and restart_highlight zeroes it at each
 * level change.
 */
#include "game/flow/location_select.h"

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/screen_helpers.h"
#include "game/common/stage_state.h"
#include "game/flow/dialogue_box.h"
#include "game/flow/game_menu.h"
#include "game/flow/logo_screen.h"
#include "game/flow/save_file.h"
#include "game/flow/settings.h"
#include "game/flow/stage_play.h"
#include "game/stage/gimmicks.h"
#include "game/stage/stage_build.h"

namespace {

// Help lines indexed by Place, so their order must follow the enum.
constexpr const char* place_help[6] = {
    "ミルトフェザン城へ行きます。", "オルネスタ大聖堂へ行きます。",       "アイテム屋へ行きます。",
    "ステータスを閲覧します。",     "データのセーブ・ロードを行います。", "タイトルへ戻ります。"};
constexpr const char* stage_help = "ステージを選択してください。";

// Field images by stage list entry 0..6, loaded by choose_stage; entries 5 and 6 share one image.
constexpr const char* field_paths[7] = {"gsx/fld/01.png", "gsx/fld/02.png", "gsx/fld/03.png", "gsx/fld/04.png",
                                        "gsx/fld/05.png", "gsx/fld/06.png", "gsx/fld/06.png"};

// Stage music by stage 1..9 and hero; null plays nothing.
constexpr const char* stage_music[10][2] = {{nullptr, nullptr},
                                            {"bgm/stage_1.mp3", "bgm/stage_1_2.mp3"},
                                            {"bgm/stage_2.mp3", "bgm/stage_2_2.mp3"},
                                            {"bgm/stage_3.mp3", "bgm/stage_3_2.mp3"},
                                            {"bgm/stage_4.mp3", "bgm/stage_4_2.mp3"},
                                            {"bgm/stage_5.mp3", "bgm/stage_5_2.mp3"},
                                            {"bgm/stage_6.mp3", "bgm/stage_6.mp3"},
                                            {nullptr, nullptr},
                                            {"bgm/stage_7.mp3", "bgm/stage_7.mp3"},
                                            {nullptr, nullptr}};

// A place caption: a bracketed title and four lines centred with blanks, with the part of the location sheet that
// pictures it.
struct Caption {
  const char* lines[5];
  // Top-left corner of the caption's 210 x 120 picture in the location sheet (menu_pic_menu_04).
  int src_x, src_y;
};

constexpr Caption monastery = {
    {"【修道院】", "     城の外れに建つ", "      古い修道院。", "      静けさの奥に", "   魔物の気配が潜む。"}, 0, 0};
constexpr Caption prison = {{"【牢獄・地下墓地】", " 罪人を閉じ込めた牢獄と", "  その下に広がる墓地。",
                             "       死者たちが", "   眠らずにさまよう。"},
                            210,
                            0};
constexpr Caption waterway = {
    {"【地下水路】", "  城の下を流れる水路。", "      暗い水の音が", "    どこまでも続く。", "   足元に気をつけよ。"},
    420,
    0};
constexpr Caption main_castle = {
    {"【本城】", "       城の中心。", "   かつての栄華の跡に", "        兵の影が", "    うごめいている。"}, 0, 120};
constexpr Caption stairs_garden = {{"【大階段・庭園】", "   城の上へ続く階段と", "    荒れ果てた庭園。",
                                    "     吹き抜ける風が", "    冷たく頬を打つ。"},
                                   210,
                                   120};
constexpr Caption altar = {
    {"【祭壇】", "    城の最奥の祭壇。", " すべての始まりの場所。", "      その扉は今、", "     開かれている。"},
    0,
    240};
constexpr Caption knight_order = {
    {"【騎士団】", " 城を守る騎士団の詰所。", "  主を失った騎士たちが", "     今も剣を構え、", "     侵入者を待つ。"},
    420,
    120};
// Index 0 is used for hero 0 and index 1 for the other hero, as draw_screen chooses.
constexpr Caption cathedral_caption[2] = {
    {{"【大聖堂】", "  町を見下ろす大聖堂。", "   祈りと癒しの場所。", "      ここで新たな", "    スキルを授かる。"},
     0,
     360},
    {{"【大聖堂】", "  町を見下ろす大聖堂。", "    祈りの声が響く。", "       心を静め、", "    力を授かる場所。"},
     0,
     360}};
constexpr Caption shop_caption[2] = {
    {{"【アイテム屋】", "   町の小さな道具屋。", "    旅の品がそろう。", "         お金で", "    買い物ができる。"},
     420,
     360},
    {{"【よろず屋】", "   町外れのよろず屋。", "    珍しい品が並ぶ。", "         お金で", "    買い物ができる。"},
     420,
     360}};

// Entries 0..4 are the same for both heroes. Entry 5 is the altar for hero 0 and the knight order
// for hero 1, and entry 6, offered only to hero 1, is the altar. location_select_screen's clamp
// keeps the entry non-negative.
const Caption& stage_caption(int entry) {
  static constexpr const Caption* list[5] = {&monastery, &prison, &waterway, &main_castle, &stairs_garden};
  if (entry < 5) return *list[entry];
  if (entry == 5) return hero == 0 ? altar : knight_order;
  return altar;
}

// True when stage flags 1..last are all non-zero; with last below 1 the loop does not run and the
// result is true.
bool stage_flags_set(int last) {
  for (int s = 1; s <= last; ++s) {
    if (stage_flags[s] == 0) return false;
  }
  return true;
}

// The stage list has grown beyond the five first stages.
bool list_grown() { return hero == 0 ? stage_flags_set(5) : stage_flags_set(6); }

// The old picture is freed before the new one is loaded, so repeated visits don't pile up handles;
// -1 marks no picture.
void reload(int& handle, const char* path) {
  if (handle != -1) DeleteGraphic(handle, 0);
  handle = LoadGraphicFile(path);
}

// Moves frame_counter as a triangle wave: it climbs by one a frame to 21, then falls back to 0.
// draw_screen draws the additive highlight that many times, so the highlight brightens and dims.
void step_highlight() {
  if (screen_cursor[cursor_highlight_falling] == 0) {
    if (++frame_counter > 20) screen_cursor[cursor_highlight_falling] = 1;
  } else {
    if (--frame_counter < 1) screen_cursor[cursor_highlight_falling] = 0;
  }
}

// Restarts the pulse dark and rising. input calls it after every level change, and when that
// change is to level_leaving it also starts leave's fade from 0.
void restart_highlight() {
  frame_counter = 0;
  screen_cursor[cursor_highlight_falling] = 0;
}

// Draws the picture at (30, 55), then the title and the four lines, all in one brown.
void draw_caption_box(const Caption& c) {
  DrawGraphPart(30, 55, c.src_x, c.src_y, 210, 120, menu_pics[menu_pic_menu_04], 1, 0);
  const int colour = MakeColorValue(54, 46, 43);
  DrawTextFormatted(70, 190, colour, "%s", c.lines[0]);
  for (int i = 1; i < 5; ++i) DrawTextFormatted(50, 220 + 15 * (i - 1), colour, "%s", c.lines[i]);
}

void draw_screen() {
  const int menu = menu_pics[menu_pic_menu_02];
  const int map = menu_pics[menu_pic_menu_03];
  const int place = screen_cursor[cursor_place];
  const int level = screen_cursor[cursor_level];
  DrawGraphAt(0, 0, menu_pics[menu_pic_menu_back_02], 0);
  DrawGraphPart(0, 0, 0, 147, 270, 333, menu, 1, 0);
  DrawGraphPart(280, 0, 280, 160, 360, 320, menu, 1, 0);
  DrawGraphPart(0, 345, 0, 55, 640, 71, menu, 1, 0);
  DrawGraphPart(0, 425, 0, 0, 640, 50, menu, 1, 0);
  // The right-hand map shows the castle for the castle, the town for the cathedral and the shop,
  // and nothing for the other three places.
  if (place == place_castle) {
    DrawGraphPart(360, 45, 0, 0, 208, 208, map, 1, 0);
    DrawGraphPart(415, 255, 0, 215, 112, 33, map, 1, 0);
  } else if (place == place_cathedral || place == place_shop) {
    DrawGraphPart(360, 45, 208, 0, 208, 208, map, 1, 0);
    DrawGraphPart(370, 255, 118, 215, 305, 33, map, 1, 0);
  }

  const int h = hero == 0 ? 0 : 1;
  // Captions show only for the two town places on the place level and for every stage entry on the
  // stage list; the leaving level shows none.
  if (level == level_places) {
    if (place == place_cathedral) draw_caption_box(cathedral_caption[h]);
    if (place == place_shop) draw_caption_box(shop_caption[h]);
  } else if (level == level_stages) {
    draw_caption_box(stage_caption(screen_cursor[cursor_stage]));
  }

  const int icons = menu_pics[menu_pic_menu_01];
  // The six place icons sit 90 pixels apart, the same spacing as the highlight at 55 + 90 * place.
  for (int i = 0; i < 6; ++i) DrawGraphPart(70 + 90 * i, 358, 45 * i, 390, 45, 45, icons, 1, 0);

  const int marker = effect_sheets[sheet_tr_all_04];
  // Each highlight layer below is added at half strength, so the number of layers, frame_counter,
  // sets the pulse's brightness; the leaving level draws none.
  SetBlendMode(blend_add, 128);
  if (level == level_places) {
    for (int k = 0; k < frame_counter; ++k) {
      DrawGraphPart(55 + 90 * place, 343, 10, 395, 74, 74, effect_sheets[sheet_ch_01], 1, 0);
      if (place == place_cathedral) DrawGraphPart(500, 67, 7, 596, 25, 25, marker, 1, 0);
      if (place == place_shop) DrawGraphPart(468, 150, 7, 596, 25, 25, marker, 1, 0);
    }
  } else if (level == level_stages) {
    // Marker positions by stage entry; the % 7 keeps the index inside the table.
    static constexpr int spots[7][2] = {{450, 170}, {525, 60}, {540, 220}, {450, 70}, {370, 180}, {370, 65}, {370, 65}};
    int x = spots[screen_cursor[cursor_stage] % 7][0];
    int y = spots[screen_cursor[cursor_stage] % 7][1];
    // Hero 1's entry 5 is the knight order, which is marked at a different spot from hero 0's
    // altar.
    if (screen_cursor[cursor_stage] == 5 && hero != 0) {
      x = 390;
      y = 140;
    }
    for (int k = 0; k < frame_counter; ++k) {
      // Once the list has grown, a red-tinted marker also stands at (370, 65), the spot of the
      // added last entry: entry 5 for hero 0, entry 6 for hero 1.
      if (list_grown()) {
        SetBrightnessRGB(full_level, 0, 0);
        DrawGraphPart(370, 65, 7, 596, 25, 25, marker, 1, 0);
        SetBrightnessRGB(full_level, full_level, full_level);
      }
      DrawGraphPart(x, y, 7, 596, 25, 25, marker, 1, 0);
    }
  }
  SetBlendMode(blend_none, full_level);

  // The stage list has its own help line; every other level, leaving too, shows the place's.
  DrawTextFormatted(40, 445, white_value(), "%s", level == level_stages ? stage_help : place_help[place]);
}

// The chosen stage: field image, StageId and area, the final boss override, the enemy sheets and how it opens.
void choose_stage() {
  const int entry = screen_cursor[cursor_stage];
  area = 1;
  // The field image is loaded with full red plus full blue as the transparent colour, and black is
  // set back as the transparent colour afterwards.
  SetTransparentColor(full_level, 0, full_level);
  reload(stage_background, field_paths[entry]);
  // List entries map to stages 1..6 and 8, and hero 0's entry 5 becomes stage 7 instead; for
  // example, hero 1 choosing entry 6 plays stage 8.
  static constexpr int stage_by_entry[7] = {1, 2, 3, 4, 5, 6, 8};
  stage = entry == 5 && hero == 0 ? 7 : stage_by_entry[entry];
  if (stage == 1) area3_right_limit = 640;
  if (entry == 5 && hero == 0) reload(scene_background, "gsx/system/saidan.png");
  SetTransparentColor(0, 0, 0);
  // For hero 0, if two or more of story_flags 0..4 are set while event_flags[3] is still zero, any
  // chosen entry becomes stage 9, starting in area 3.
  if (hero == 0) {
    int set = 0;
    for (int i = 0; i < 5; ++i) set += story_flags[i] != 0 ? 1 : 0;
    if (set >= 2 && event_flags[3] == 0) {
      stage = 9;
      area = 3;
    }
  }
  load_enemy_images();
  // Hero 1's first stage opens on story event 0; setting event_flags[0] means this happens only
  // once.
  if (hero == 1 && event_flags[0] == 0) {
    scene_state.step = 0;
    scene_state.step_frames = 0;
    reset_scene_state();
    PlayerState = player_story_scene;
    story_event = 0;
    event_flags[0] = 1;
  } else {
    PlayerState = player_free;
  }
  // Both boss phase counters start from zero for every stage.
  boss_phase_a = 0;
  boss_phase_b = 0;
}

// Main acts on the highlighted place or stage, jump goes back from the stage list, and left or
// right moves the cursor with wrap-around. Each branch returns early when latch_keys refuses the
// press.
void input(int pad) {
  const int level = screen_cursor[cursor_level];
  if (action_held(action_main)) {
    if (!latch_keys(true)) return;
    play_se(se_decide);
    if (level == level_places) {
      switch (screen_cursor[cursor_place]) {
        case place_castle: screen_cursor[cursor_level] = level_stages; break;
        case place_cathedral:
          scene_state.step = 0;
          scene_state.step_frames = 0;
          reset_scene_state();
          reload(screen_pic_a, "gsx/system/church.png");
          screen_cursor[cursor_level] = level_leaving;
          break;
        case place_shop:
          reload(screen_pic_a, "gsx/system/shop_in.png");
          screen_cursor[cursor_level] = level_leaving;
          break;
        // Status does not leave the screen: stage_phase 2 makes location_select_screen run the
        // game menu over the hub from the next frame.
        case place_status: stage_phase = 2; break;
        // Save and title also leave through the fade, and leave picks their mode by place.
        default: screen_cursor[cursor_level] = level_leaving; break;
      }
    } else {
      // Only the stage level reaches this line. cursor_place is still place_castle, so the fade
      // ends in enter_stage.
      screen_cursor[cursor_level] = level_leaving;
      choose_stage();
    }
    restart_highlight();
    return;
  }
  if (action_held(action_jump)) {
    if (!latch_keys(true)) return;
    play_se(se_refuse);
    // On the place level, jump only plays the refuse sound.
    if (level == level_stages) screen_cursor[cursor_level] = level_places;
    restart_highlight();
    return;
  }
  const bool left = (pad & pad_left) != 0;
  const bool right = (pad & pad_right) != 0;
  if (!latch_keys(left || right)) return;
  const int step = right ? 1 : -1;
  if (level == level_places) {
    // On places the cursor sound is cut and played again, so it starts over with each move.
    StopSoundHandle(sound_table[se_cursor]);
    play_se(se_cursor);
    // Adding place_count before the modulo keeps the result non-negative: from place 0, left gives
    // (0 - 1 + 6) % 6 = 5, the title.
    screen_cursor[cursor_place] = (screen_cursor[cursor_place] + step + place_count) % place_count;
  } else {
    play_se(se_cursor);
    const int count = offered_stage_entries();
    // The stage count is read on each press, so a list that has grown to 6 or 7 entries wraps at
    // its new end.
    screen_cursor[cursor_stage] = (screen_cursor[cursor_stage] + step + count) % count;
  }
}

// The order is: stop the music, write the save, set up the stage, clear its pools, build it, and
// load its images before its music starts. Stage 9 loads the images numbered 7 instead of its
// entry's.
void enter_stage() {
  StopMusicFile();
  write_save();
  game_mode = mode_stage_play;
  frame_counter = 0;
  screen_cursor[cursor_level] = level_places;
  stage_entry();
  clear_object_pools();
  build_stage();
  load_stage_images(stage == 9 ? 7 : screen_cursor[cursor_stage]);
  // stage_music is indexed by stage number, not by entry. Rows 7 and 9 are null, so stages 7 and 9
  // start without music here.
  const char* music = stage_music[stage][hero == 0 ? 0 : 1];
  if (music != nullptr) play_bgm(music, play_loop);
  // Stage 7 goes straight into an event scene with its portrait. Stage 9 stays in stage play but
  // opens on story event 15 with mx at 100.
  if (stage == 7) {
    reload(right_portrait_sheet, "gsx/system/stand_02.png");
    screen_phase = 0;
    frame_counter = full_level;
    game_mode = mode_event_scene;
  } else if (stage == 9) {
    PlayerState = player_story_scene;
    mx = 100;
    story_event = 15;
    scene_state.step = 0;
    scene_state.step_frames = 0;
    reset_scene_state();
    reload(right_portrait_sheet, "gsx/system/stand_06.png");
  }
  if (stage == water_stage) PlaySoundHandle(sound_table[se_water], play_loop, 1);
}

// Each frame darkens the screen by fade_step, with the alpha capped at full_level. Past 246 the
// loading picture covers the screen, and past 249 the chosen place's mode starts.
void leave() {
  frame_counter += fade_step;
  SetBlendMode(blend_alpha, frame_counter > full_level ? full_level : frame_counter);
  DrawRectangle(0, 0, screen_w, screen_h, MakeColorValue(0, 0, 0), 1);
  SetBlendMode(blend_none, full_level);
  if (frame_counter > 246) DrawGraphAt(0, 0, loading_pic, 0);
  if (frame_counter <= 249) return;
  switch (screen_cursor[cursor_place]) {
    case place_castle: enter_stage(); break;
    case place_cathedral:
    case place_shop:
      game_mode = screen_cursor[cursor_place] == place_cathedral ? mode_cathedral : mode_shop;
      StopMusicFile();
      screen_phase = 0;
      frame_counter = full_level;
      break;
    case place_save:
      screen_phase = 0;
      game_mode = mode_save;
      frame_counter = full_level;
      break;
    default:  // place_title
      game_mode = mode_title;
      StopMusicFile();
      screen_phase = 0;
      menu_counter_b = 0;
      break;
  }
  // This makes the next visit to the hub open on the place level.
  if (game_mode != mode_location_select) screen_cursor[cursor_level] = level_places;
}

// The game menu opened from the status entry closes on a new PAUSE press too, as it does in a stage.
void close_menu_on_pause() {
  if (new_pause_press(true)) close_game_menu();
}

}  // namespace

int offered_stage_entries() {
  if (hero == 0) return stage_flags_set(5) ? 6 : 5;
  return stage_flags_set(6) ? 7 : 6;
}

void location_select_screen(int pad) {
  map_buttons(pad);
  // Cursors restored from elsewhere are kept inside the entries this screen can show.
  if (screen_cursor[cursor_place] < 0 || screen_cursor[cursor_place] >= place_count) screen_cursor[cursor_place] = 0;
  int& stage_entry = screen_cursor[cursor_stage];
  // The stage entry is checked against the current count, so a cursor left past the end of a
  // shorter list goes back to 0.
  if (stage_entry < 0 || stage_entry >= offered_stage_entries()) stage_entry = 0;
  const bool leaving = screen_cursor[cursor_level] == level_leaving;
  // The pulse does not advance while leaving, because frame_counter then holds the fade.
  if (!leaving) step_highlight();
  if (stage_phase == 2) close_menu_on_pause();
  // stage_phase is tested again because close_menu_on_pause may have run close_game_menu.
  if (stage_phase == 2) {
    run_game_menu(pad);
    return;
  }
  draw_screen();
  if (leaving) {
    leave();
  } else {
    input(pad);
  }
}

/*
 * Draws and drives the in-game menu. game_menu_screen redraws the whole frame on every call
 * (status bars, skill list, equipment, stage marks, money and help line), then the active page and
 * the cursor glow, and finally routes a latched input to that page's handler. The pages share
 * game_menu_page, menu_phase, menu_anim and the cursor pair menu_counter_a (column) and
 * menu_counter_b (row). Each subpage steps menu_phase through an opening animation, a steady phase
 * that takes input and a closing animation, then returns to page_top. The item page also applies
 * consumables, runs the vial's random roll and can warp back to location select.
 */
#include "game/flow/game_menu.h"

#include <cstdio>
#include <cstring>

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/frame_state.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/screen_helpers.h"
#include "game/common/stage_state.h"
#include "game/flow/item_texts.h"
#include "game/flow/logo_screen.h"
#include "game/player/effects.h"

// Selects which page game_menu_screen draws and feeds input to.
int game_menu_page;
// The current page's own state-machine value; its meaning differs per page.
int menu_phase;
// The phase's animation counter: an outline step, a panel alpha or a slide offset, depending on
// page and phase.
int menu_anim;

// Per hero row, the maximum count of each of the five consumables, shown as the denominator on the
// item page.
const int item_limits[2][5] = {{5, 5, 9, 1, 2}, {2, 2, 9, 1, 1}};

namespace {

constexpr const char* hero0_profile[2] = {"町の修道院に仕える修道女。", "メイスと魔法で戦う。"};
constexpr const char* hero1_profile[2] = {"城に招かれた流浪の剣士。", "四振りの刀を使い分ける。"};

int white() { return white_value(); }
int black() { return MakeColorValue(0, 0, 0); }

// Any hero other than 0 maps to row 1, so tables indexed by this have exactly two rows.
int hero_row() { return hero == 0 ? 0 : 1; }

// Alpha is clamped to 0..full_level. Repeating the fill passes times stacks the translucent colour
// to deepen it.
void full_screen(int r, int g, int b, int alpha, int passes) {
  SetBlendMode(blend_alpha, alpha < 0 ? 0 : (alpha > full_level ? full_level : alpha));
  for (int i = 0; i < passes; ++i) DrawRectangle(0, 0, screen_w, screen_h, MakeColorValue(r, g, b), 1);
  SetBlendMode(blend_none, full_level);
}

void grey_box(int x1, int y1, int x2, int y2, int alpha) {
  SetBlendMode(blend_alpha, alpha < 0 ? 0 : (alpha > full_level ? full_level : alpha));
  DrawRectangle(x1, y1, x2, y2, MakeColorValue(64, 64, 64), 1);
  SetBlendMode(blend_none, full_level);
}

// Hero row r's skills start at menu_row_skill + 8r. Column 0 is drawn as the name, 1 as the help
// text and 2 as the cost text.
const char* skill_row(int row, int column) { return menu_text[menu_row_skill + 8 * hero_row() + row][column]; }
bool skill_learned(int row) { return learned[hero_row()][row] == 1; }
// Only values 0..14 map to an accessory cell; anything else draws as dashes.
bool accessory_valid(int a) { return a >= 0 && a < 15; }
bool weapon_valid() { return weapon < 4; }

// ---- The frame common to every page ----------------------------------------------------------------------------

void draw_bar(int y_box, int y_line, int value, int maximum, const int (*colours)[3]) {
  // Draws the dark track maximum pixels wide, then ten one-pixel lines value pixels long. Callers
  // clamp value to maximum first.
  DrawRectangle(432, y_box, 432 + maximum, y_box + 11, MakeColorValue(40, 40, 40), 1);
  if (value <= 0) return;
  for (int i = 0; i < 10; ++i) {
    const int k = i < 6 ? i : 9 - i;  // the gradient and back: 0..5, then 3..0 mirrored through the two whites
    // k runs 0,1,2,3,4,5,3,2,1,0, and c caps it at 4. So rows 4 and 5 draw white and the others
    // take colours[k], shading the bar symmetrically.
    const int c = k < 4 ? k : 4;
    const int r = c == 4 ? full_level : colours[c][0];
    const int g = c == 4 ? full_level : colours[c][1];
    const int b = c == 4 ? full_level : colours[c][2];
    DrawLineSegment(432, y_line + i, 432 + value, y_line + i, MakeColorValue(r, g, b));
  }
}

void draw_status_bars() {
  static constexpr int hp_colours[4][3] = {{76, 176, 128}, {106, 198, 143}, {137, 222, 159}, {166, 242, 174}};
  static constexpr int sp_colours[4][3] = {{88, 168, 203}, {119, 189, 220}, {149, 209, 237}, {169, 222, 247}};
  draw_bar(21, 21, hp < max_hp ? hp : max_hp, max_hp, hp_colours);
  draw_bar(36, 36, sp < max_sp ? sp : max_sp, max_sp, sp_colours);
  // Places the end cap by the larger maximum: x 450 below 110, moving 10 pixels per further 10 up
  // to 500 from 150 on. For example, max_hp 125 and max_sp 90 give x 470.
  const int larger = max_hp > max_sp ? max_hp : max_sp;
  int cap = 500;
  if (larger < 110) {
    cap = 450;
  } else if (larger < 120) {
    cap = 460;
  } else if (larger < 130) {
    cap = 470;
  } else if (larger < 140) {
    cap = 480;
  } else if (larger < 150) {
    cap = 490;
  }
  DrawGraphPart(cap, 18, 590, 0, 10, 32, menu_pics[menu_pic_menu_01], 1, 0);
}

void draw_skill_list() {
  const int icons = menu_pics[menu_pic_menu_01];
  // Learned rows show the name, the cost text (without the SP prefix for hero 1's rows 4..7), an
  // icon chosen by hero row and row, and a marker on the assigned skill.
  for (int row = 0; row < 8; ++row) {
    const int y = 90 + 40 * row;
    if (!skill_learned(row)) {
      DrawTextFormatted(80, y, white(), "%s", "    ? ? ? ? ? ? ?  ");
      continue;
    }
    DrawTextFormatted(80, y, white(), "%s", skill_row(row, 0));
    if (hero == 1 && row >= 4) {
      DrawTextFormatted(240, y, white(), "%s", skill_row(row, 2));
    } else {
      DrawTextFormatted(hero == 0 ? 290 : 240, y, white(), "SP %s", skill_row(row, 2));
    }
    DrawGraphPart(45, y - 6, 24 * (8 * hero_row() + row), 440, 24, 24, icons, 1, 0);
    // Hero 1's selection is stored offset by 8, matching top_main's assignment.
    const bool assigned = hero == 0 ? skill_sel_0 == row : skill_sel_1 == row + 8;
    if (assigned) DrawGraphPart(20, y - 4, 7, 596, 25, 25, effect_sheets[sheet_tr_all_04], 1, 0);
  }
}

void draw_equipment() {
  const int acce = menu_pics[menu_pic_acce];
  if (hero == 0) {
    DrawGraphPart(430, 96, main_form == 1 ? 48 : 0, 192, 48, 48, acce, 1, 0);
    DrawTextFormatted(495, 109, white(), "%s", main_form == 1 ? main_shot_name : mace_name);
  } else if (weapon_valid()) {
    DrawGraphPart(413, 92, 48 * weapon, 240, 48, 48, acce, 1, 0);
    DrawTextFormatted(495, 109, white(), "%s", menu_text[menu_row_sword + weapon][0]);
  }
  if (!accessory_valid(accessory)) {
    DrawTextFormatted(495, 175, white(), "%s", "---");
    return;
  }
  static constexpr int row_y[3] = {0, 96, 144};
  // Accessories 0..4, 5..9 and 10..14 sit in sheet rows y 0, 96 and 144, in column accessory mod
  // 5. For example, accessory 12 is in group 2 at x 96, y 144.
  const int group = accessory < 5 ? 0 : (accessory < 10 ? 1 : 2);
  DrawGraphPart(430, 160, 48 * (accessory % 5), row_y[group], 48, 48, acce, 1, 0);
  DrawTextFormatted(487, 175, white(), "%s", menu_text[menu_row_accessory + accessory][0]);
}

void draw_stage_marks() {
  const int last = hero == 0 ? 5 : 6;
  // Hero 0 draws marks 1..5 once. Hero 1 draws marks 1..6 seven times, the last six passes with
  // additive blending to brighten them. Only nonzero stage_flags entries draw.
  for (int pass = 0; pass < (hero == 0 ? 1 : 7); ++pass) {
    if (pass == 1) SetBlendMode(blend_add, 32);
    for (int k = 1; k <= last; ++k) {
      if (stage_flags[k] != 0) DrawGraphPart(420 + 28 * (k - 1), 290, 24 * (k - 1), 0, 24, 24, item_icons, 1, 0);
    }
  }
  SetBlendMode(blend_none, full_level);
}

void draw_money_and_continues() {
  const int sheet = menu_pics[menu_pic_menu_01];
  static constexpr int xs[5] = {535, 548, 561, 574, 587};
  static constexpr int steps[5] = {10000, 1000, 100, 10, 1};
  // Negative money shows as 0. Leading places draw only once the amount reaches them, and the
  // units digit always draws, so 305 draws 3, 0, 5 at x 561, 574, 587.
  const int shown = money < 0 ? 0 : money;
  for (int i = 0; i < 5; ++i) {
    if (i < 4 && shown < steps[i]) continue;
    const int digit = (shown / steps[i]) % 10;
    DrawGraphPart(xs[i], 335, 12 * digit, 460, 12, 20, sheet, 1, 0);
  }
  DrawTextFormatted(560, 355, white(), "%s", "Plix");
  DrawGraphPart(530, 378, 120 + 40 * hero_row(), 440, 32, 32, sheet, 1, 0);
  DrawTextFormatted(570, 386, white(), "× %d", continues);
}

void help(const char* text) { DrawTextFormatted(30, 448, white(), "%s", text); }

void help_named(const char* name, int desc_x, const char* description) {
  DrawTextFormatted(30, 448, MakeColorValue(full_level, full_level, 128), "%s", name);
  DrawTextFormatted(desc_x, 448, white(), ": %s", description);
}

void draw_help() {
  const int column = menu_counter_a;
  const int row = menu_counter_b;
  switch (game_menu_page) {
    case page_top:
      // In column 0 the help line shows the hovered skill's description, or a not-learned notice.
      // Column 1 shows one line per command.
      if (column == 0) {
        if (row < 0 || row > 7) return;
        help(skill_learned(row) ? skill_row(row, 1) : "このスキルはまだ習得してません。");
        return;
      }
      if (row == command_weapon && hero == 0) {
        // The current form or sword name goes into a fixed 160-byte buffer; snprintf truncates
        // anything longer instead of overrunning.
        char line[160];
        std::snprintf(line, sizeof line, "メイン攻撃の種類を変更します。（現在は%sにセットされています）",
                      main_form == 1 ? main_shot_name : mace_name);
        help(line);
      } else if (row == command_weapon) {
        char line[160];
        std::snprintf(line, sizeof line, "装備している刀を変更します。（現在は 「%s」にセットされています）",
                      weapon_valid() ? menu_text[menu_row_sword + weapon][0] : "");
        help(line);
      } else if (row == command_accessories) {
        help("装備中のアクセサリを変更します。");
      } else if (row == command_status) {
        help("ステータスの詳細を閲覧します。");
      } else if (row == command_items) {
        help("所持しているアイテムを閲覧・使用します。");
      } else if (row == command_close) {
        help("メニュー画面を終了します。");
      }
      return;
    case page_accessories: {
      if (row > 1 || column < 0 || column > 4) return;
      // Row 0 is accessories 0..4. Row 1 is hero-specific: 5..9 for hero 0, 10..14 for hero 1.
      const int a = row == 0 ? column : column + 5 + 5 * hero_row();
      if (accessory_owned[a] != 0) {
        help_named(menu_text[menu_row_accessory + a][0], 170, menu_text[menu_row_accessory + a][1]);
      } else {
        help("? ? ? ? ?");
      }
      return;
    }
    case page_items:
      // Item columns 0..4 use menu_text rows 0..4 directly. The back column 5 gets no help line.
      if (column >= 0 && column <= 4) help_named(menu_text[column][0], 140, menu_text[column][1]);
      return;
    case page_swords:
      if (row >= 0 && row < 4) help(sword_owned[row] == 1 ? menu_text[menu_row_sword + row][1] : "　---");
      return;
    default: return;
  }
}

void draw_glow() {
  const int column = menu_counter_a;
  const int row = menu_counter_b;
  int x;
  int y;
  // Pages without a case, status and swords, draw no glow.
  switch (game_menu_page) {
    case page_top:
      if (column == 0) {
        x = 17;
        y = 66 + 40 * row;
      } else if (row <= 1) {
        x = 396;
        y = 75 + 66 * row;
      } else {
        x = 394;
        y = 150 + 52 * row;
      }
      break;
    case page_accessories:
      if (row == 2) {
        x = 278;
        y = 237;
      } else {
        x = 150 + 65 * column;
        y = 105 + 65 * row;
      }
      break;
    case page_items:
      x = 120 + 65 * column;
      y = 210;
      break;
    default: return;
  }
  // The glow is stacked pulse_times(frame_counter) times. Input resets frame_counter to 0, so the
  // pulse restarts after every move.
  const int times = pulse_times(frame_counter);
  SetBlendMode(blend_add, 32);
  for (int i = 0; i < times; ++i) DrawGraphPart(x, y, 7, 596, 25, 25, effect_sheets[sheet_tr_all_04], 1, 0);
  SetBlendMode(blend_none, full_level);
}

void draw_top_cursor() {
  const int sheet = menu_pics[menu_pic_menu_01];
  const int row = menu_counter_b;
  if (menu_counter_a == 0) {
    DrawGraphPart(26, 75 + 40 * row, 0, 300, 360, 40, sheet, 1, 0);
  } else if (row <= 1) {
    DrawGraphPart(405, row == 0 ? 84 : 150, 360, 300, 63, 61, sheet, 1, 0);
  } else {
    // Rows 2..4 map to entries 0..2.
    static constexpr int ys[3] = {263, 315, 367};
    DrawGraphPart(403, ys[(row - 2) % 3], 430, 300, 65, 33, sheet, 1, 0);
  }
}

// ---- Accessory page --------------------------------------------------------------------------------------------

constexpr int outline[7][4] = {{407, 157, 460, 207}, {393, 155, 462, 212}, {376, 151, 464, 218}, {347, 145, 468, 229},
                               {303, 135, 474, 244}, {242, 122, 480, 265}, {146, 100, 494, 300}};

void draw_outline(int step) {
  // Steps 0..6 grow from a small rectangle to the full 146,100..494,300 panel; out-of-range steps
  // are clamped.
  const int* r = outline[step < 0 ? 0 : (step > 6 ? 6 : step)];
  DrawRectangle(r[0], r[1], r[2], r[3], MakeColorValue(64, 64, 64), 0);
}

// A page's grey panel fades in and out by menu_anim. True once it is fully in, or out.
constexpr int panel_fade_step = 15;
constexpr int panel_faded_in_level = 240;
// Starting from 0, this returns true after 16 calls (16 x 15 = 240).
bool fade_panel_in() {
  menu_anim += panel_fade_step;
  return menu_anim >= panel_faded_in_level;
}
bool fade_panel_out() {
  menu_anim -= panel_fade_step;
  return menu_anim <= panel_fade_step;
}

// Phases: 0 grows the outline over 7 frames, 1 fades the panel in, 2 (the fall-through below)
// shows the grid and takes input, 3 fades the panel out, and 4 shrinks the outline back and
// returns to the top page with the cursor on the accessories command.
void accessory_page() {
  switch (menu_phase) {
    case 0:
      draw_outline(menu_anim);
      if (++menu_anim >= 7) {
        menu_phase = 1;
        menu_anim = 0;
      }
      return;
    case 1:
      // Phase 0 left menu_anim at 0, so the fade starts transparent.
      grey_box(146, 100, 494, 300, menu_anim);
      if (fade_panel_in()) menu_phase = 2;
      return;
    case 3:
      grey_box(146, 100, 494, 300, menu_anim);
      if (fade_panel_out()) {
        menu_phase = 4;
        menu_anim = 6;
      }
      return;
    case 4:
      draw_outline(menu_anim);
      if (--menu_anim < 0) {
        game_menu_page = page_top;
        menu_counter_a = 1;
        menu_counter_b = command_accessories;
        menu_phase = 0;
        menu_anim = 0;
      }
      return;
    default: break;
  }
  const int acce = menu_pics[menu_pic_acce];
  DrawGraphPart(138, 94, 0, 0, 364, 214, menu_pics[menu_pic_menu_05], 1, 0);
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 5; ++column) {
      const int x = 166 + 65 * column;
      const int y = 120 + 65 * row;
      DrawRectangle(x, y, x + 48, y + 48, white(), 0);
      const int a = row == 0 ? column : column + 5 + 5 * hero_row();
      // Unowned slots keep only their empty outline.
      if (accessory_owned[a] == 0) continue;
      DrawGraphPart(x, y, 48 * column, row == 0 ? 0 : (hero == 0 ? 96 : 144), 48, 48, acce, 1, 0);
      if (accessory == a) DrawGraphPart(x + 36, y, 7, 596, 12, 12, effect_sheets[sheet_tr_all_04], 1, 0);
    }
  }
  const int sheet = menu_pics[menu_pic_menu_01];
  DrawGraphPart(287, 245, 384, 0, 48, 48, acce, 1, 0);
  // Row 2 is the single back slot below the grid.
  if (menu_counter_b == 2) {
    DrawGraphPart(283, 241, 500, 300, 56, 56, sheet, 1, 0);
  } else {
    DrawGraphPart(162 + 65 * menu_counter_a, 116 + 65 * menu_counter_b, 500, 300, 56, 56, sheet, 1, 0);
  }
}

// Confirming row 2 starts closing from full alpha. On the grid, confirming an owned accessory
// equips it, or unequips it if it is already worn.
void accessory_input(int pad, bool main) {
  if (main) {
    if (menu_counter_b == 2) {
      menu_phase = 3;
      menu_anim = full_level;
      return;
    }
    const int column = menu_counter_a;
    const int a = menu_counter_b == 0 ? column : column + 5 + 5 * hero_row();
    // Short-circuiting keeps accessory_owned from being read while the column is out of range.
    if (column < 0 || column > 4 || accessory_owned[a] == 0) return;
    play_se(se_menu_confirm);
    accessory = static_cast<std::uint16_t>(accessory == a ? accessory_none : a);
    return;
  }
  if ((pad & (pad_left | pad_right)) != 0) {
    play_se(se_menu_move);
    // Adding 4 mod 5 steps left with wraparound. Row 2 ignores left and right because it has a
    // single slot.
    if (menu_counter_b != 2) menu_counter_a = (menu_counter_a + ((pad & pad_right) != 0 ? 1 : 4)) % 5;
  } else if ((pad & (pad_up | pad_down)) != 0) {
    play_se(se_menu_move);
    // Up and down wrap over the three rows by adding 2 or 1 mod 3.
    menu_counter_b = (menu_counter_b + ((pad & pad_down) != 0 ? 1 : 2)) % 3;
  }
}

// ---- Item page -------------------------------------------------------------------------------------------------

void item_leave_to_hub() {
  // Leaving by feather stops the water loop on the water stage and all music, restores brightness,
  // and returns to location select with the hero's hub music, a freed player and reset stats.
  if (stage == water_stage) StopSoundHandle(sound_table[se_water]);
  StopMusicFile();
  game_menu_page = page_top;
  stage_phase = 1;
  game_mode = mode_location_select;
  frame_counter = 0;
  menu_counter_a = menu_counter_b = 0;
  menu_phase = 0;
  SetBrightnessRGB(full_level, full_level, full_level);
  play_bgm(hero == 0 ? "bgm/menu1.mp3" : "bgm/menu2.mp3", play_loop);
  PlayerState = player_free;
  reset_player_stats();
}

void set_buff(int flag, bool on, int time) {
  // Clearing leaves buff_time untouched; only the flag is changed.
  buff_flags[flag] = on ? 1 : 0;
  if (on) buff_time[flag] = time;
}

void roll() {
  // The kind is applied at once. Kinds without a case set Mimic_c to 500 plus a random amount.
  buff_kind = static_cast<std::uint16_t>(GetRandomUpTo(8) + 1);
  switch (buff_kind) {
    case roulette_full_hp: hp = max_hp; break;
    case roulette_no_sp: sp = 0; break;
    case roulette_buffs:
      if (hero == 0) {
        set_buff(buff_a, true, buff_duration_both);
        set_buff(buff_c, true, buff_duration_both);
      } else {
        set_buff(buff_d, true, buff_duration_hero1);
        set_buff(buff_f, true, buff_duration_hero1);
        // The spirit effects spawn only when the spirit flag is off, so a second buff roll does
        // not stack another set.
        if (buff_flags[buff_spirit] == 0) {
          buff_flags[buff_spirit] = 1;
          spawn_effect(mx, my, effect_fire_spirit);
          spawn_effect(mx, my, effect_fire_spirit_2);
          spawn_effect(mx, my, effect_fire_spirit_3);
        }
      }
      set_buff(buff_b, true, buff_duration_both);
      walk_speed = walk_speed_fast;
      break;
    case roulette_no_buffs:
      if (hero == 0) {
        set_buff(buff_a, false, 0);
        set_buff(buff_c, false, 0);
      } else {
        set_buff(buff_d, false, 0);
        set_buff(buff_f, false, 0);
        buff_flags[buff_spirit] = 0;
      }
      set_buff(buff_b, false, 0);
      walk_speed = walk_speed_normal;
      break;
    case roulette_low_hp: hp = 5; break;
    default: Mimic_c = static_cast<std::int16_t>(500 + GetRandomUpTo(1500)); break;
  }
  // Moves to the result banner, which waits for a confirm press.
  menu_phase = item_rolled;
}

void result_flash() {
  const int kind = buff_kind;
  // Triple money and low HP request a screen flash on counts 215 and 185. Other kinds from 1 up to
  // below roulette_low_hp tint the screen in that kind's colour at fade_counter/5 alpha.
  const bool flash_frame = fade_counter == 215 || fade_counter == 185;
  if (kind == roulette_triple_money && flash_frame) flash_request = flash_yellow;
  if (kind == roulette_low_hp && flash_frame) flash_request = flash_white;
  static constexpr int colours[10][3] = {{0, 0, 0},   {255, 255, 0}, {255, 128, 0}, {0, 0, 0},       {0, 0, 0},
                                         {0, 0, 255}, {128, 64, 64}, {255, 255, 0}, {255, 255, 255}, {0, 0, 0}};
  if (kind != roulette_low_hp && kind != roulette_triple_money && kind >= 1 && kind < roulette_low_hp) {
    full_screen(colours[kind][0], colours[kind][1], colours[kind][2], fade_counter / 5, 5);
  }
  // Counts down 10 per frame from the full_level set by use_item. At 10 or below, choosing resumes
  // and kinds from roulette_full_hp up are cleared to none.
  fade_counter -= 10;
  if (fade_counter <= 10) {
    menu_phase = item_choosing;
    if (buff_kind >= roulette_full_hp) buff_kind = roulette_none;
  }
}

void item_page() {
  // Fading phases draw only the grey panel. Fading out returns to the top page with the cursor on
  // the items command and leaves the phase ready to fade in next time.
  if (menu_phase == item_fading_in || menu_phase == item_fading_out) {
    grey_box(100, 200, 545, 300, menu_anim);
    if (menu_phase == item_fading_in) {
      if (fade_panel_in()) menu_phase = item_choosing;
    } else {
      if (fade_panel_out()) {
        game_menu_page = page_top;
        menu_counter_a = 1;
        menu_counter_b = command_items;
        menu_phase = item_fading_in;
      }
    }
    return;
  }
  const int acce = menu_pics[menu_pic_acce];
  DrawGraphPart(100, 200, 0, 220, 445, 100, menu_pics[menu_pic_menu_05], 1, 0);
  // Slots 0..4 are consumables and slot 5 is the back icon.
  for (int i = 0; i < consumable_count; ++i) DrawGraphPart(136 + 65 * i, 225, 48 * i, 48, 48, 48, acce, 1, 0);
  DrawGraphPart(136 + 65 * 5, 225, 384, 0, 48, 48, acce, 1, 0);
  DrawGraphPart(128 + 65 * menu_counter_a, 217, 500, 300, 56, 56, menu_pics[menu_pic_menu_01], 1, 0);
  for (int i = 0; i < consumable_count; ++i) {
    DrawTextFormatted(163 + 65 * i, 260, black(), "%d/%d", static_cast<std::int16_t>(item_count[i]),
                      item_limits[hero_row()][i]);
  }
  switch (menu_phase) {
    case item_used: {
      const int column = menu_counter_a;
      if (column == item_potion) full_screen(0, full_level, 0, fade_counter / 5, 5);
      if (column == item_ether) full_screen(0, 0, full_level, fade_counter / 5, 5);
      if (column == item_elixir) full_screen(full_level, 0, full_level, fade_counter / 5, 5);
      fade_counter -= 10;
      if (fade_counter <= 10) menu_phase = item_choosing;
      break;
    }
    case item_warping:
      // The white overlay's alpha rises 2 per frame from 0; at 254 the menu leaves for location
      // select.
      full_screen(full_level, full_level, full_level, fade_counter, 5);
      fade_counter += 2;
      if (fade_counter >= 254) item_leave_to_hub();
      break;
    // Rolling lasts one frame, because roll() sets item_rolled immediately.
    case item_rolling: roll(); break;
    case item_rolled:
      // buff_kind picks a 40-pixel row of the result banner in item_icons.
      if (buff_kind >= 1) DrawGraphPart(145, 231, 290, 40 * (buff_kind - 1), 350, 40, item_icons, 1, 0);
      break;
    case item_roll_flash: result_flash(); break;
    default: break;
  }
}

void use_item(int column) {
  // Items work only during stage play.
  if (game_mode != mode_stage_play) return;
  const bool have = static_cast<std::int16_t>(item_count[column]) > 0;
  // The feather is refused unless the current stage is 1..10 and its story flag, story_flags[stage
  // - 1], is set.
  const bool cleared = stage >= 1 && stage <= 10 && story_flags[stage - 1] != 0;
  if (!have || (column == item_feather && !cleared)) {
    play_se(se_refuse);
    return;
  }
  // The count is spent before the effect, so a successful use always consumes one.
  --item_count[column];
  switch (column) {
    // Potion and ether add potion_amount, capped at the maximum. For example, hp 90 of 100 with an
    // amount of 30 gives 100.
    case item_potion: hp = hp + potion_amount > max_hp ? max_hp : hp + potion_amount; break;
    case item_ether: sp = sp + potion_amount > max_sp ? max_sp : sp + potion_amount; break;
    case item_elixir:
      hp = max_hp;
      sp = max_sp;
      break;
    default: break;
  }
  if (column == item_feather) {
    fade_counter = 0;
    play_se(se_warp);
    menu_phase = item_warping;
    return;
  }
  // Non-warp items count fade_counter down from full_level for their tint; the vial rolls and the
  // others show their colour.
  fade_counter = full_level;
  play_se(se_heal);
  menu_phase = column == item_vial ? item_rolling : item_used;
}

void item_input(int pad, bool main) {
  if (main) {
    // Confirming the roll banner starts its flash. Other phases than choosing ignore confirm.
    if (menu_phase == item_rolled) {
      menu_phase = item_roll_flash;
      return;
    }
    if (menu_phase != item_choosing) return;
    if (menu_counter_a == consumable_count) {  // the back entry
      play_se(se_menu_confirm);
      menu_phase = item_fading_out;
      menu_anim = full_level;
    } else if (menu_counter_a >= 0 && menu_counter_a < consumable_count) {
      use_item(menu_counter_a);
    }
    return;
  }
  if (menu_phase != item_choosing || (pad & (pad_left | pad_right)) == 0) return;
  play_se(se_menu_move);
  // Adding 5 mod 6 steps left; six slots include back.
  menu_counter_a = (menu_counter_a + ((pad & pad_right) != 0 ? 1 : 5)) % 6;
}

// ---- Status page -----------------------------------------------------------------------------------------------

void status_page() {
  // Phases: 0 fades in, 1 is shown, 2 fades out to the top page. The cursor is kept, so it returns
  // on the status command.
  if (menu_phase != 1) {
    grey_box(130, 120, 511, 346, menu_anim);
    if (menu_phase == 0) {
      if (fade_panel_in()) menu_phase = 1;
    } else {
      if (fade_panel_out()) {
        game_menu_page = page_top;
        menu_phase = 0;
      }
    }
    return;
  }
  // The status panel sits in the system sheet's free space below the save slots' bar and captions.
  DrawGraphPart(130, 120, 0, 250, 381, 226, menu_pics[menu_pic_system_sheet], 1, 0);
  if (hero == 0) {
    // The last argument mirrors the portrait when mirror is 1.
    DrawGraphPart(171, 153, 0, 0, 57, 108, hero_body[0], 1, mirror == 1 ? 1 : 0);
  } else {
    DrawGraphPart(137, 153, 0, 0, 120, 108, hero_body[0], 1, mirror == 1 ? 1 : 0);
  }
  const char* const* profile = hero == 0 ? hero0_profile : hero1_profile;
  DrawTextFormatted(163, 281, white(), "%s", profile[0]);
  DrawTextFormatted(163, 302, white(), "%s", profile[1]);
  if (hero == 0) {
    DrawTextFormatted(283, 168, white(), "魔弾で倒した数　　：　%5d", kill_1);
    DrawTextFormatted(283, 188, white(), "メイスで倒した数　：　%5d", kill_2);
    DrawTextFormatted(283, 208, white(), "気絶した回数　　　：　%5d", deaths);
  } else {
    // Hero 1's first counter stays hidden until sword 2 is owned.
    if (sword_owned[2] == 1) {
      DrawTextFormatted(283, 168, white(), "奪った魂の数　　　：　%5d", kill_3);
    } else {
      DrawTextFormatted(283, 168, white(), "%s", "? ? ? ? ? 　　　　：　    0");
    }
    DrawTextFormatted(283, 188, white(), "被ダメージ回数　　：　%5d", hits_taken);
    DrawTextFormatted(283, 208, white(), "気絶した回数　　　：　%5d", deaths);
  }
  DrawTextFormatted(hero == 0 ? 300 : 292, 231, white(), "%s", status_title_text());
}

// ---- Sword page ------------------------------------------------------------------------------------------------

void sword_icon(int x, int y, int sword) {
  // Unowned or out-of-range swords draw the cell at x 192.
  const bool owned = sword >= 0 && sword < 4 && sword_owned[sword] == 1;
  DrawGraphPart(x, y, owned ? 48 * sword : 192, 240, 48, 48, menu_pics[menu_pic_acce], 1, 0);
}

void sword_page() {
  // Darkens the equipped-sword slot on every frame while the page is open.
  SetBlendMode(blend_alpha, 96);
  DrawRectangle(413, 92, 461, 140, black(), 1);
  SetBlendMode(blend_none, full_level);
  // An invalid weapon value is drawn as sword 0.
  const int current = weapon_valid() ? weapon : 0;
  switch (menu_phase) {
    // Phase 0 slides the current sword right 4 pixels per frame for 12 frames. Phase 1 spreads the
    // four icons by menu_anim per index until the spacing is 48. Phase 3 collapses them, and phase
    // 4 slides back and returns to the top page on the weapon command.
    case 0:
      sword_icon(413 + menu_anim, 92, current);
      menu_anim += 4;
      if (menu_anim >= 48) {
        menu_phase = 1;
        menu_anim = 0;
      }
      return;
    case 1:
    case 3:
      for (int i = 0; i < 4; ++i) sword_icon(461, 92 + menu_anim * i, i);
      menu_anim += menu_phase == 1 ? 8 : -8;
      if (menu_phase == 1 && menu_anim >= 48) menu_phase = 2;
      if (menu_phase == 3 && menu_anim <= 0) {
        menu_phase = 4;
        menu_anim = 48;
      }
      return;
    case 4:
      sword_icon(413 + menu_anim, 92, current);
      menu_anim -= 4;
      if (menu_anim <= 0) {
        menu_counter_a = 1;
        menu_counter_b = command_weapon;
        menu_phase = 0;
        menu_anim = 0;
        game_menu_page = page_top;
      }
      return;
    default: break;
  }
  // The steady phase draws the icons at the full 48-pixel spacing that phase 1 ended on.
  for (int i = 0; i < 4; ++i) sword_icon(461, 92 + 48 * i, i);
  DrawGraphPart(453, 85 + 48 * menu_counter_b, 500, 300, 56, 56, menu_pics[menu_pic_menu_01], 1, 0);
}

void sword_input(int pad, bool main) {
  const int row = menu_counter_b;
  if (main) {
    // Only owned swords can be equipped; equipping one starts the closing collapse.
    if (row < 0 || row > 3 || sword_owned[row] != 1) return;
    play_se(se_menu_confirm);
    weapon = static_cast<std::uint16_t>(row);
    menu_phase = 3;
    return;
  }
  if ((pad & (pad_up | pad_down)) == 0) return;
  play_se(se_menu_move);
  // Adding 3 mod 4 steps up with wraparound.
  menu_counter_b = (menu_counter_b + ((pad & pad_down) != 0 ? 1 : 3)) % 4;
}

// ---- Top page --------------------------------------------------------------------------------------------------

void open_page(int page, bool cursor_home) {
  // Zeroing phase and animation makes the page start its opening animation. cursor_home also
  // zeroes the cursor for grid pages; clamp_cursor then fits any kept value to the new page.
  play_se(se_menu_confirm);
  game_menu_page = page;
  menu_phase = 0;
  menu_anim = 0;
  if (cursor_home) menu_counter_a = menu_counter_b = 0;
}

void top_main() {
  const int row = menu_counter_b;
  // Column 0 toggles the assigned skill. Hero 0 hears confirm even on unlearned rows but assigns
  // only learned ones. Hero 1 can assign only rows 0..3, stored plus 8, and rows 4..7 are refused.
  if (menu_counter_a == 0) {
    if (row < 0 || row > 7) return;
    if (hero == 0) {
      play_se(se_menu_confirm);
      if (skill_learned(row)) skill_sel_0 = skill_sel_0 == row ? skill_none : row;
      return;
    }
    if (!skill_learned(row)) return;
    if (row >= 4) {
      play_se(se_refuse);
      return;
    }
    play_se(se_menu_confirm);
    skill_sel_1 = skill_sel_1 == row + 8 ? skill_none : row + 8;
    return;
  }
  switch (row) {
    case command_weapon:
      // The weapon command works only while the player state is player_free.
      if (PlayerState != player_free) return;
      if (hero == 0) {
        play_se(se_menu_confirm);
        main_form = main_form == 1 ? 0 : 1;
      } else {
        open_page(page_swords, false);
        menu_counter_a = 0;
      }
      return;
    case command_accessories: open_page(page_accessories, true); return;
    case command_status: open_page(page_status, false); return;
    case command_items: open_page(page_items, true); return;
    case command_close:
      // Closing sets stage_phase to 1 and homes the cursor for the next opening.
      play_se(se_menu_move);
      stage_phase = 1;
      game_menu_page = page_top;
      menu_counter_a = menu_counter_b = 0;
      return;
    default: return;
  }
}

void top_input(int pad, bool main) {
  if (main) {
    top_main();
    return;
  }
  // Column 0's eight skill rows wrap; column 1's five commands stop at rows 0 and 4.
  int& column = menu_counter_a;
  int& row = menu_counter_b;
  bool moved = false;
  if ((pad & pad_up) != 0) {
    if (column == 0) {
      row = (row + 7) % 8;
      moved = true;
    } else if (row > 0) {
      --row;
      moved = true;
    }
  } else if ((pad & pad_down) != 0) {
    if (column == 0) {
      row = (row + 1) % 8;
      moved = true;
    } else if (row < 4) {
      ++row;
      moved = true;
    }
  } else if ((pad & pad_right) != 0 && column == 0) {
    column = 1;
    // Maps a skill row to the nearest command: 0 goes to 0, 1 and 2 go to 1, and 7 goes to 4.
    row = (row + 1) / 2;
    moved = true;
  } else if ((pad & pad_left) != 0 && column == 1) {
    static constexpr int hero0_rows[5] = {0, 1, 3, 5, 7};
    static constexpr int hero1_rows[5] = {0, 1, 2, 3, 3};
    column = 0;
    // Maps a command back to a skill row per hero; for example, hero 0 on command 2 returns to row
    // 3.
    row = (hero == 0 ? hero0_rows : hero1_rows)[row];
    moved = true;
  }
  if (moved) {
    play_se(se_menu_move);
    frame_counter = 0;
  }
}

// Keeps the cursor inside the page it is on, so a value left by another screen never indexes past a table.
void clamp_cursor() {
  int columns = 1;
  int rows = 1;
  switch (game_menu_page) {
    case page_top:
      columns = 2;
      // Column 1 holds 5 commands and column 0 holds 8 skills. Items has one row; status has no
      // case, so its cursor is left alone.
      rows = menu_counter_a == 1 ? 5 : 8;
      break;
    case page_accessories:
      columns = 5;
      rows = 3;
      break;
    case page_items: columns = 6; break;
    case page_swords: rows = 4; break;
    default: return;
  }
  if (menu_counter_a < 0 || menu_counter_a >= columns) menu_counter_a = 0;
  if (menu_counter_b < 0 || menu_counter_b >= rows) menu_counter_b = 0;
}

}  // namespace

// Hero 0: title 1..9 from kill_2 minus kill_1. For example, a difference of 120 gives 3 and -40
// gives 6. Hero 1: the largest of four kill counters picks the group (ties go to the earliest),
// and thresholds give tier 1..4, with group 3 needing 150 for tier 3. The result 4*group+tier is
// 1..16; kill_3 at 260 as the largest gives 10.
int status_title() {
  if (hero == 0) {
    const int d = kill_2 - kill_1;
    if (d >= 500) return 1;
    if (d >= 250) return 2;
    if (d >= 100) return 3;
    if (d >= 30) return 4;
    if (d >= -30) return 5;
    if (d >= -100) return 6;
    if (d >= -250) return 7;
    if (d > -500) return 8;
    return 9;
  }
  const int kills[4] = {kill_1, kill_2, kill_3, kill_4};
  int group = 0;
  for (int g = 1; g < 4; ++g) {
    if (kills[g] > kills[group]) group = g;
  }
  const int k = kills[group];
  int tier = 4;
  if (k >= 500) {
    tier = 1;
  } else if (k >= 250) {
    tier = 2;
  } else if (k >= (group == 3 ? 150 : 100)) {
    tier = 3;
  }
  return 4 * group + tier;
}

// Centres the title in 22 or 24 columns using strlen, which counts bytes. It returns a static
// buffer that the next call overwrites. For example, a 10-byte title at width 24 gets 7 spaces on
// each side.
const char* status_title_text() {
  static constexpr const char* hero0_titles[9] = {"聖女の鉄槌",   "メイスの申し子", "メイス使い",
                                                  "メイスが友達", "バランス型",     "魔力への目覚め",
                                                  "魔法使いの卵", "大魔導師",       "悪霊退散！"};
  static constexpr const char* hero1_titles[16] = {"剣聖",
                                                   "鮮烈の一激",
                                                   "さらに磨かれた剣術",
                                                   "基本に忠実",
                                                   "神々しい太刀筋",
                                                   "見えない太刀筋",
                                                   "避けがたい太刀筋",
                                                   "新たな太刀筋",
                                                   "黄泉を制する者",
                                                   "呪いを制する者",
                                                   "恐怖を制する者",
                                                   "怨念にかられた者",
                                                   "今こそ、こんにゃくを！",
                                                   "一振りで建物さえも両断",
                                                   "一振りで乗り物ですら両断",
                                                   "一振りでモンスターを両断"};
  const int t = status_title();
  const char* text = hero == 0 ? hero0_titles[t - 1] : hero1_titles[t - 1];
  const int width = hero == 0 ? 22 : 24;
  static char padded[64];
  const int length = static_cast<int>(std::strlen(text));
  const int left = length < width ? (width - length) / 2 : 0;
  const int right = length < width ? width - length - left : 0;
  std::snprintf(padded, sizeof padded, "%*s%s%*s", left, "", text, right, "");
  return padded;
}

void game_menu_screen(int pad) {
  // screen_phase 0 marks a fresh opening; it resets to the top page once.
  if (screen_phase == 0) {
    screen_phase = 1;
    game_menu_page = page_top;
    menu_counter_a = menu_counter_b = menu_phase = 0;
  }
  // Clamped before drawing, so every table lookup below sees a cursor valid for the current page.
  clamp_cursor();
  // frame_counter cycles 0..pulse_period and drives the glow pulse.
  frame_counter = frame_counter < pulse_period ? frame_counter + 1 : 0;

  DrawGraphAt(0, 0, hero_menu_back, 0);
  DrawGraphPart(0, 0, 0, 0, 640, 60, menu_pics[menu_pic_menu_01], 1, 0);
  draw_status_bars();
  draw_skill_list();
  draw_equipment();
  draw_stage_marks();
  draw_money_and_continues();
  draw_help();
  switch (game_menu_page) {
    case page_accessories: accessory_page(); break;
    case page_items: item_page(); break;
    case page_status: status_page(); break;
    case page_swords: sword_page(); break;
    default: draw_top_cursor(); break;
  }
  draw_glow();

  const bool main = action_held(action_main);
  const bool direction = (pad & (pad_up | pad_down | pad_left | pad_right)) != 0;
  // Input proceeds only when latch_keys accepts the confirm or direction press. Drawing happens
  // first, so an input's effect shows on the next frame.
  if (!latch_keys(main || direction)) return;
  frame_counter = 0;
  switch (game_menu_page) {
    case page_top: top_input(pad, main); break;
    case page_accessories: accessory_input(pad, main); break;
    case page_items: item_input(pad, main); break;
    case page_status:
      // Status takes confirm only while fully shown, then starts fading out from full alpha.
      if (main && menu_phase == 1) {
        play_se(se_menu_confirm);
        menu_phase = 2;
        menu_anim = full_level;
      }
      break;
    case page_swords: sword_input(pad, main); break;
    default: break;
  }
}

void run_game_menu(int pad) {
  // Runs the menu only when game_menu_page lies between page_top and page_swords.
  if (game_menu_page >= page_top && game_menu_page <= page_swords) game_menu_screen(pad);
}

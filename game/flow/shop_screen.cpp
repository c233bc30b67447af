/*
 * Runs the shop and cathedral visit screens, one frame per call. Each screen draws its background
 * and the resident's idle animation, then dispatches on screen_phase: a fade from black that
 * starts the music and loads the portrait, the hero's walk in from the left, the stage, and the
 * walk out back to the location select. On the stage, scene_state.step carries the visit through
 * the greeting talk, the command menu, the goods list and confirm box (shop only) or a chosen
 * talk, an optional gift caption, and the farewell talk. The input handlers run after drawing and
 * use a key latch so a held button acts once. pick_shop_talk and pick_cathedral_talk set
 * story_event and may grant an item once, replacing the random talk with a gift event.
 */
#include "game/flow/shop_screen.h"

#include <cstdint>

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/frame_state.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/screen_helpers.h"
#include "game/flow/captions.h"
#include "game/flow/dialogue_box.h"
#include "game/flow/hero_select.h"
#include "game/flow/item_texts.h"
#include "game/flow/logo_screen.h"
#include "game/flow/settings.h"

// Indexed [column][hero_index()]; for example column 1 costs 10000 for hero 0 and 20000 for any
// other hero.
const int shop_accessory_prices[shop_goods_columns][2] = {
    {3000, 6000}, {10000, 20000}, {7000, 14000}, {5000, 10000}, {6000, 12000}};
const int shop_consumable_prices[shop_goods_columns][2] = {
    {100, 500}, {400, 2000}, {50, 500}, {1000, 10000}, {800, 3000}};
// Indexed the other way round, [hero_index()][column]: hero 0 may hold 5 of consumable 0, any
// other hero 2.
const int consumable_limits[2][shop_goods_columns] = {{5, 5, 9, 1, 2}, {2, 2, 9, 1, 1}};

namespace {

// Cells of the shop sheet (gsx/system/shop.png).
struct Cell {
  // Source rectangle of a cell within its sheet, in pixels.
  int src_x, src_y, width, height;
};
// The shop sheet's cells, by what they show.
struct ShopSheet {
  Cell command_panel, shop_entries, shop_highlight, cathedral_entries, list_panel, money_panel, confirm_box,
      yes_no_highlight, sold_out_mark, limit_mark, back_button, bottom_panel;
};
// The initialisers follow the field order of ShopSheet, so reordering either breaks the other.
constexpr ShopSheet shop_sheet{{0, 0, 150, 90},    {150, 0, 100, 76},   {250, 0, 100, 22},   {150, 76, 100, 50},
                               {0, 130, 380, 190}, {380, 130, 150, 40}, {380, 170, 180, 90}, {380, 260, 60, 22},
                               {560, 130, 48, 48}, {560, 178, 48, 48},  {380, 290, 60, 30},  {0, 320, 614, 80}};
// Cells of the menu sheet (the 12 x 20 digits and the two cursor frames) and the counter tile of the field sheet
// s_03 (its top left holds other pieces).
struct MenuCursors {
  int digit_src_x, digit_src_y;
  Cell slot_cursor, back_cursor;
  int counter_tile_x, counter_tile_y;
};
// Digits sit side by side from (0, 460), so digit d starts at x 12 * d.
constexpr MenuCursors menu_cells{0, 460, {120, 460, 64, 64}, {184, 460, 76, 46}, 100, 426};
// The glow sprite of the effect sheet tr_all_04.
constexpr Cell glow = {7, 596, 25, 25};

bool is_hero_0() { return hero == 0; }
// Any hero other than 0 uses the second column of the price tables and the second row of the
// limits.
int hero_index() { return hero == 0 ? 0 : 1; }

// a plus GetRandomUpTo(b - a); every caller passes a <= b.
int range(int a, int b) { return a + GetRandomUpTo(b - a); }

void draw_cell(int x, int y, const Cell& c, int handle, int mirror = 0) {
  // Draws the whole cell at (x, y); mirror is passed through unchanged.
  DrawGraphPart(x, y, c.src_x, c.src_y, c.width, c.height, handle, 1, mirror);
}

void full_black(int alpha) {
  // Veils the screen in black at `alpha`, then restores unblended drawing so later draws are not
  // faded too.
  SetBlendMode(blend_alpha, alpha);
  DrawRectangle(0, 0, screen_w, screen_h, MakeColorValue(0, 0, 0), 1);
  SetBlendMode(blend_none, full_level);
}

// The pulsing glow at the cursor: drawn additively up to 20 times over a 41-frame period.
void draw_glow(int x, int y) {
  const int times = pulse_times(glow_counter);
  for (int i = 0; i < times; ++i) {
    SetBlendMode(blend_add, 32);
    draw_cell(x, y, glow, effect_sheets[sheet_tr_all_04]);
    SetBlendMode(blend_none, full_level);
  }
  // glow_counter runs 0..pulse_period and wraps; each path here calls draw_glow at most once a
  // frame, so it steps once per frame.
  if (++glow_counter > pulse_period) glow_counter = 0;
}

// The resident's idle cell from fade_counter: the first cell most of the time, a short two-cell blink.
int idle_cell(int counter) { return counter < 200 ? 0 : (counter < 210 ? 1 : 2); }

void step_idle_counter() {
  if (++fade_counter >= 220) fade_counter = 0;
}

void draw_standing_hero() {
  // Hero 0 is one 57-wide cell; the other hero is two 120-wide layers drawn over each other,
  // shifted 50 px left.
  if (is_hero_0()) {
    DrawGraphPart(mx, my, 0, 0, 57, 108, hero_body[0], 1, 0);
  } else {
    DrawGraphPart(mx - 50, my, 0, 0, 120, 108, hero_body[0], 1, 0);
    DrawGraphPart(mx - 50, my, 0, 0, 120, 108, hero_body[1], 1, 0);
  }
}

// A talk chosen from the menu starts afresh at its first row.
void start_talk_scene_step() {
  SceneState& s = scene_state;
  // step_frames is 0 only on the step's first frame, so the reset happens once.
  if (s.step_frames == 0) {
    s.phase = typing_line1;
    s.row = s.chars = s.page = 0;
  }
  open_scene_step();
}

// The gift caption: raised on the step's first frame, the step moves on once it has run out.
void caption_step(int code) {
  SceneState& s = scene_state;
  if (s.step_frames == 0) {
    caption_code = code;
    caption_start = frame_start_ms;
  }
  // Counting on keeps the caption from being raised again next frame.
  ++s.step_frames;
  draw_caption();
  // caption_code back at 0 marks the caption's end.
  if (caption_code == 0) next_scene_step();
}

void wait_then_menu() {
  // Holds for 51 frames, then returns to the command menu with step_frames cleared for it.
  if (++scene_state.step_frames >= 51) {
    scene_state.step = step_menu;
    scene_state.step_frames = 0;
  }
}

void load_portrait(const char* path) {
  // -1 means no portrait is loaded; the old one is freed before its handle is overwritten.
  if (right_portrait_sheet != -1) DeleteGraphic(right_portrait_sheet, 0);
  right_portrait_sheet = LoadGraphicFile(path);
}

// Phase 0: the fade from black; `on_start` runs once, on the fade's first frame.
template <typename Start>
void entry_fade(Start on_start) {
  // frame_counter counts down here; on_start only runs on the frame the counter lands exactly on
  // 252.
  frame_counter -= fade_step;
  full_black(frame_counter);
  if (frame_counter == 252) on_start();
  // Once the veil is within one step of clear, the hero is placed off screen at x -100 and
  // frame_counter is freed for the walk cycle.
  if (frame_counter <= fade_step) {
    screen_phase = visit_walk_in;
    frame_counter = 0;
    scene_state.step = step_greet_open;
    mx = -100;
    my = 320;
    reset_scene_state();
  }
}

void walk_in() {
  draw_menu_hero(0);
  // frame_counter doubles as the walking animation counter in this phase.
  if (++frame_counter >= walk_cycle_frames) frame_counter = 0;
  // Moves right by scene_walk_speed a frame until x passes 320, then starts the greeting with the
  // command cursor on its first entry.
  if (mx <= 320) {
    mx += scene_walk_speed;
  } else {
    screen_phase = visit_stage;
    screen_cursor[0] = 0;
    scene_state.step = step_greet_open;
    scene_state.step_frames = 0;
    scene_state.box_ready = 0;
    reset_scene_state();
  }
}

// Phase 3: the walk out to the left, then back to the location select with the hero's menu music. The walking
// cell is the one frame_counter holds (the leave command set it to 0); the walk out does not step it.
void walk_out() {
  draw_menu_hero(1);
  // Each frame moves left until x falls below -80; the reset below runs once, on the first frame
  // past that.
  if (mx >= -80) {
    mx -= scene_walk_speed;
    return;
  }
  frame_counter = 0;
  screen_phase = visit_fade_in;
  // Clears every cursor and counter so the next visit starts on first entries and screen_phase is
  // back at the fade.
  screen_cursor[0] = screen_cursor[1] = 0;
  menu_counter_a = menu_counter_b = 0;
  scene_state.step = step_greet_open;
  game_mode = mode_location_select;
  StopMusicFile();
  play_bgm(is_hero_0() ? "bgm/menu1.mp3" : "bgm/menu2.mp3", play_loop);
  // The background is freed and marked -1 so it is not freed twice.
  if (screen_pic_a != -1) DeleteGraphic(screen_pic_a, 0);
  screen_pic_a = -1;
}

// ---- Shop ----------------------------------------------------------------------------------------------------

int good_price(int row, int column) {
  // Row 0 holds accessories, row 1 consumables; row 2 (back) never reaches here because can_buy
  // and draw_list stop first.
  return row == 0 ? shop_accessory_prices[column][hero_index()] : shop_consumable_prices[column][hero_index()];
}

bool accessory_sold_out(int column) { return accessory_owned[column] != 0; }
bool consumable_at_limit(int column) { return item_count[column] >= consumable_limits[hero_index()][column]; }

// A good can be bought only if it is neither owned nor at its limit and money covers it; the back
// row never can.
bool can_buy(int row, int column) {
  if (row == 0) return !accessory_sold_out(column) && money >= good_price(row, column);
  if (row == 1) return !consumable_at_limit(column) && money >= good_price(row, column);
  return false;
}

void draw_money() {
  // Clamped to 0..99999 for five digit places.
  const int value = money < 0 ? 0 : (money > 99999 ? 99999 : money);
  constexpr int xs[5] = {270, 283, 296, 309, 322};
  int divisor = 10000;
  for (int i = 0; i < 5; ++i, divisor /= 10) {
    // Leading zeros are skipped and the last place always drawn, so the number is right aligned:
    // 1234 draws at x 283..322, 0 draws one digit at 322.
    if (i < 4 && value < divisor) continue;
    const int d = value / divisor % 10;
    DrawGraphPart(xs[i], 45, menu_cells.digit_src_x + 12 * d, menu_cells.digit_src_y, 12, 20,
                  menu_pics[menu_pic_menu_01], 1, 0);
  }
}

void draw_list() {
  const int sheet = menu_pics[menu_pic_shop];
  const int icons = menu_pics[menu_pic_acce];
  const int white = white_value();
  draw_cell(130, 85, shop_sheet.list_panel, sheet);
  draw_cell(205, 35, shop_sheet.money_panel, sheet);
  draw_money();
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < shop_goods_columns; ++column) {
      // Slots are 48 px on a 65 px pitch; the icon sheet holds each good at the same row and
      // column in 48 px cells.
      const int x = 166 + 65 * column, y = 120 + 65 * row;
      DrawRectangle(x, y, x + 48, y + 48, white, 0);
      DrawGraphPart(x, y, 48 * column, 48 * row, 48, 48, icons, 1, 0);
      // Owned accessories and consumables at their limit are dimmed and marked.
      const bool covered = row == 0 ? accessory_sold_out(column) : consumable_at_limit(column);
      if (covered) {
        SetBlendMode(blend_alpha, 128);
        DrawRectangle(x, y, x + 48, y + 48, MakeColorValue(0, 0, 0), 1);
        SetBlendMode(blend_none, full_level);
        draw_cell(x, y, row == 0 ? shop_sheet.sold_out_mark : shop_sheet.limit_mark, sheet);
      }
    }
  }
  draw_cell(290, 248, shop_sheet.back_button, sheet);
  // menu_counter_b is the row (2 is the back button), menu_counter_a the column.
  const int row = menu_counter_b, column = menu_counter_a;
  if (row == 2) {
    draw_cell(282, 240, menu_cells.back_cursor, menu_pics[menu_pic_menu_01]);
    draw_glow(278, 237);
  } else {
    draw_cell(158 + 65 * column, 112 + 65 * row, menu_cells.slot_cursor, menu_pics[menu_pic_menu_01]);
    draw_glow(150 + 65 * column, 105 + 65 * row);
  }
  draw_cell(13, 320, shop_sheet.bottom_panel, sheet);
  // The back row shows only its icon in the bottom panel, with no name, price or note.
  if (row == 2) {
    DrawGraphPart(50, 343, 384, 0, 48, 48, icons, 1, 0);
    return;
  }
  DrawGraphPart(50, 343, 48 * column, 48 * row, 48, 48, icons, 1, 0);
  const char* name = shop_goods_name(row, column);
  const char* description = shop_goods_description(row, column);
  // A missing name or description prints as blank rather than passing null to the format.
  DrawTextFormatted(115, 340, white, " %s", name != nullptr ? name : "");
  DrawTextFormatted(115, 358, white, " %s", description != nullptr ? description : "");
  DrawTextFormatted(115, 376, white, " %5d Plix", good_price(row, column));
  const int blue = MakeColorValue(64, 64, full_level);
  // At most one note shows: owned first, then at limit, then not enough money.
  if (row == 0 && accessory_sold_out(column)) {
    DrawTextFormatted(210, 376, blue, "%s", "(すでに持っています)");
  } else if (row == 1 && consumable_at_limit(column)) {
    DrawTextFormatted(210, 376, blue, "%s", "(これ以上持てません)");
  } else if (money < good_price(row, column)) {
    DrawTextFormatted(210, 376, MakeColorValue(full_level, 64, 64), "%s", "(お金が足りません)");
  }
}

void buy_selected() {
  const int row = menu_counter_b, column = menu_counter_a;
  // Checked again on confirm, so money never drops below zero and no limit is passed.
  if (!can_buy(row, column)) return;
  money -= good_price(row, column);
  if (row == 0) {
    accessory_owned[column] = 1;
  } else {
    ++item_count[column];
  }
  play_se(se_purchase);
}

void shop_main() {
  SceneState& s = scene_state;
  // Runs on a press of the main action; the step decides what it means.
  if (s.step == step_menu) {
    const int entry = screen_cursor[0];
    if (entry == 0) {
      s.step = step_list;
    } else if (entry == 1) {
      reset_scene_state();
      pick_shop_talk();
      s.step = step_shop_talk_open;
    } else {
      s.step = step_farewell_open;
      s.box_ready = 0;
      frame_counter = 0;
      reset_scene_state();
    }
    // Every command starts its step fresh with the cursors at the top left and the confirm box on
    // its first answer.
    s.step_frames = 0;
    screen_cursor[0] = screen_cursor[1] = 0;
    menu_counter_a = menu_counter_b = 0;
  } else if (s.step == step_list) {
    // Entering the confirm box from here always opens it on the first answer (buy).
    screen_cursor[1] = 0;
    const int row = menu_counter_b, column = menu_counter_a;
    if (row == 2) {
      screen_cursor[0] = 0;
      menu_counter_a = menu_counter_b = 0;
      frame_counter = 0;
      s.step = step_menu;
    } else if (can_buy(row, column)) {
      s.step = step_confirm;
    }
  } else if (s.step == step_confirm) {
    // Answer 0 buys; either answer returns to the list.
    if (screen_cursor[1] == 0) buy_selected();
    s.step = step_list;
  }
}

void shop_input(int pad) {
  SceneState& s = scene_state;
  const bool main = action_held(action_main);
  const bool moved = (pad & (pad_down | pad_left | pad_right | pad_up)) != 0;
  // Main and the four directions share one latch, so a held press acts once; main wins over
  // directions in the same frame.
  if (!latch_keys(main || moved)) return;
  if (main) {
    shop_main();
    return;
  }
  const int vertical = (pad & pad_down) ? 1 : ((pad & pad_up) ? -1 : 0);
  const int horizontal = (pad & pad_right) ? 1 : ((pad & pad_left) ? -1 : 0);
  if (s.step == step_menu && vertical != 0) {
    // Adding 3 keeps the remainder non-negative: up from entry 0 gives (0 - 1 + 3) % 3 = 2, the
    // last entry.
    screen_cursor[0] = (screen_cursor[0] + vertical + 3) % 3;
  } else if (s.step == step_list) {
    if (vertical != 0) menu_counter_b = (menu_counter_b + vertical + 3) % 3;
    // The column is kept on the back row, so moving back up returns to the same column.
    if (horizontal != 0) menu_counter_a = (menu_counter_a + horizontal + 5) % 5;
  } else if (s.step == step_confirm && horizontal != 0) {
    // Left picks answer 0 (buy), right answer 1.
    screen_cursor[1] = horizontal < 0 ? 0 : 1;
  }
}

void shop_command_menu() {
  const int sheet = menu_pics[menu_pic_shop];
  constexpr int highlight_y[3] = {211, 238, 261};
  constexpr int glow_y[3] = {213, 240, 263};
  const int entry = screen_cursor[0];
  draw_cell(450, 200, shop_sheet.command_panel, sheet);
  draw_cell(490, 210, shop_sheet.shop_entries, sheet);
  draw_cell(490, highlight_y[entry], shop_sheet.shop_highlight, sheet);
  draw_glow(468, glow_y[entry]);
}

void shop_stage(int pad) {
  SceneState& s = scene_state;
  draw_standing_hero();
  switch (s.step) {
    case step_greet_open:
      // The greeting event depends on the hero; story_event is then read by the talk step.
      story_event = is_hero_0() ? 20 : 22;
      open_scene_step();
      break;
    case step_greet_talk: talk_scene_step(story_event, pad); break;
    case step_greet_close:
      if (close_scene_step()) next_scene_step();
      break;
    case step_menu: shop_command_menu(); break;
    case step_list:
    case step_confirm:
      draw_list();
      if (s.step == step_confirm) {
        draw_cell(415, 350, shop_sheet.confirm_box, menu_pics[menu_pic_shop]);
        draw_cell(screen_cursor[1] == 0 ? 440 : 500, 410, shop_sheet.yes_no_highlight, menu_pics[menu_pic_shop]);
      }
      break;
    case step_shop_talk_open: start_talk_scene_step(); break;
    case step_shop_talk: talk_scene_step(story_event, pad); break;
    case step_shop_talk_close:
      if (close_scene_step()) {
        s.step_frames = 0;
        const int e = story_event;
        // Only these events come from the gift branches of pick_shop_talk; they get the gem sound
        // and a caption instead of the menu.
        if (e == 36 || e == 56 || e == 58 || e == 59) {
          s.step = step_gift_caption;
          play_se(se_gem);
        } else {
          s.step = step_menu;
        }
      }
      break;
    case step_gift_caption: {
      // Event 36 gives accessory caption +2, 56 sword caption +2, 58 accessory caption +6, and the
      // remaining gift, 59, accessory caption +4.
      const int code = story_event == 36   ? accessory_caption_base + 2
                       : story_event == 56 ? sword_caption_base + 2
                       : story_event == 58 ? accessory_caption_base + 6
                                           : accessory_caption_base + 4;
      caption_step(code);
      break;
    }
    case step_gift_wait: wait_then_menu(); break;
    case step_farewell_open: open_scene_step(); break;
    case step_farewell_talk: talk_scene_step(is_hero_0() ? 21 : 23, pad); break;
    case step_farewell_close:
      if (close_scene_step()) next_scene_step();
      break;
    // The stage hands over to the walk_out phase, which moves the hero off.
    case step_walk_out: screen_phase = visit_walk_out; break;
    default: break;
  }
  // Input runs after drawing, so a step it sets is first drawn on the next frame.
  shop_input(pad);
}

// ---- Cathedral ------------------------------------------------------------------------------------------------

void cathedral_input(int pad) {
  SceneState& s = scene_state;
  if (action_held(action_main)) {
    // The action fires only on the frame key_latch is still 0; holding main, up or down keeps it
    // at 1 until released.
    if (key_latch == 0 && s.step == step_menu) {
      if (screen_cursor[0] == 0) {
        reset_scene_state();
        pick_cathedral_talk();
        s.step = step_cathedral_talk_open;
      } else {
        s.step = step_farewell_open;
        s.box_ready = 0;
        frame_counter = 0;
        reset_scene_state();
      }
      s.step_frames = 0;
    }
    key_latch = 1;
  } else if ((pad & pad_up) != 0) {
    // With two entries, up and down both just toggle between them.
    if (key_latch == 0 && s.step == step_menu) screen_cursor[0] = (screen_cursor[0] + 1) % 2;
    key_latch = 1;
  } else if ((pad & pad_down) != 0) {
    if (key_latch == 0 && s.step == step_menu) screen_cursor[0] = (screen_cursor[0] + 1) % 2;
    key_latch = 1;
  } else {
    key_latch = 0;
  }
}

void cathedral_stage(int pad) {
  SceneState& s = scene_state;
  draw_standing_hero();
  switch (s.step) {
    case step_greet_open:
      story_event = is_hero_0() ? 24 : 26;
      open_scene_step();
      break;
    case step_greet_talk: talk_scene_step(story_event, pad); break;
    case step_greet_close:
      if (close_scene_step()) next_scene_step();
      break;
    case step_menu: {
      const int sheet = menu_pics[menu_pic_shop];
      const int entry = screen_cursor[0];
      draw_cell(450, 200, shop_sheet.command_panel, sheet);
      draw_cell(490, 220, shop_sheet.cathedral_entries, sheet);
      draw_cell(490, entry == 0 ? 220 : 248, shop_sheet.shop_highlight, sheet);
      draw_glow(468, entry == 0 ? 223 : 250);
      break;
    }
    case step_cathedral_talk_open: start_talk_scene_step(); break;
    case step_cathedral_talk: talk_scene_step(story_event, pad); break;
    case step_cathedral_talk_close:
      if (close_scene_step()) {
        s.step_frames = 0;
        // Event 29 is only set by the gift branch of pick_cathedral_talk.
        if (story_event == 29) {
          s.step = step_gift_caption;
          play_se(se_gem);
        } else {
          s.step = step_menu;
        }
      }
      break;
    case step_gift_caption: caption_step(accessory_caption_base + 5); break;
    case step_gift_wait: wait_then_menu(); break;
    case step_farewell_open: open_scene_step(); break;
    case step_farewell_talk: talk_scene_step(is_hero_0() ? 25 : 27, pad); break;
    case step_farewell_close:
      if (close_scene_step()) next_scene_step();
      break;
    case step_walk_out: screen_phase = visit_walk_out; break;
    default: break;
  }
}

}  // namespace

void shop_screen(int pad) {
  map_buttons(pad);
  // The background covers the whole 640 x 480 screen, so earlier drawing this frame is hidden.
  DrawGraphPart(0, 0, 0, 0, 640, 480, screen_pic_a, 0, 0);
  DrawGraphPart(460, 260, menu_cells.counter_tile_x, menu_cells.counter_tile_y, 50, 45, field_images[3], 1, 0);
  DrawGraphPart(520, 260, menu_cells.counter_tile_x, menu_cells.counter_tile_y, 50, 45, field_images[3], 1, 0);
  const int cell = idle_cell(fade_counter);
  // Hero 0's resident uses 57 px cells on the sheet's second row; the other hero's resident uses
  // the offsets in xs and is drawn mirrored.
  if (is_hero_0()) {
    DrawGraphPart(530, 325, 57 * cell, 108, 57, 108, portrait_sheets[3], 1, 0);
  } else {
    constexpr int xs[3] = {0, 285, 342};
    DrawGraphPart(530, 325, xs[cell], 0, 57, 108, portrait_sheets[2], 1, 1);
  }
  // Stepped after the cell is read, so the blink timing follows idle_cell exactly.
  step_idle_counter();

  switch (screen_phase) {
    case visit_fade_in:
      entry_fade([] {
        // Runs once per visit, from the fade's start.
        play_bgm(is_hero_0() ? "bgm/shop.mp3" : "bgm/shop2.mp3", play_loop);
        load_portrait(is_hero_0() ? "gsx/system/stand_04.png" : "gsx/system/stand_05.png");
      });
      break;
    case visit_walk_in: walk_in(); break;
    case visit_stage: shop_stage(pad); break;
    case visit_walk_out: walk_out(); break;
    default: break;
  }
}

void pick_shop_talk() {
  if (is_hero_0()) {
    int talk;
    // The first draw picks the 80..89 talks; otherwise a second draw chooses between the 37..39
    // and 30..35 groups.
    if (GetRandomUpTo(1) == 0) {
      talk = range(80, 89);
    } else if (GetRandomUpTo(2) == 0) {
      talk = range(37, 39);
    } else {
      talk = range(30, 35);
      // Talk 35 needs accessory 5 owned; otherwise one more draw is made from 30..34.
      if (talk == 35 && accessory_owned[5] == 0) talk = range(30, 34);
    }
    story_event = talk;
    const bool all_common =
        accessory_owned[0] && accessory_owned[1] && accessory_owned[2] && accessory_owned[3] && accessory_owned[4];
    // Once accessories 0..4 are all owned, the next talk becomes gift event 36; marking accessory
    // 9 owned keeps it from repeating.
    if (all_common && accessory_owned[9] == 0) {
      accessory_owned[9] = 1;
      story_event = 36;
    }
    return;
  }
  int talk = range(40, 55);
  // Talks 54 and 55 need swords 1 and 2; otherwise one more draw is made from 40..53.
  if ((talk == 54 && sword_owned[1] == 0) || (talk == 55 && sword_owned[2] == 0)) talk = range(40, 53);
  story_event = talk;
  const bool all_common =
      accessory_owned[0] && accessory_owned[1] && accessory_owned[2] && accessory_owned[3] && accessory_owned[4];
  // At most one gift per talk, in this priority; each is guarded by its own flag or item so it is
  // given once.
  if (all_common && accessory_owned[12] == 0) {
    accessory_owned[12] = 1;
    story_event = 59;
  } else if (event_flags[20] == 0 && kill_2 >= 500 && kill_3 >= 500) {
    event_flags[20] = 1;
    sword_owned[3] = 1;
    story_event = 56;
  } else if (event_flags[21] == 0 && kill_4 >= 500) {
    event_flags[21] = 1;
    accessory_owned[14] = 1;
    story_event = 58;
  }
}

void cathedral_screen(int pad) {
  map_buttons(pad);
  DrawGraphPart(0, 0, 0, 0, 640, 480, screen_pic_a, 0, 0);
  const int cell = idle_cell(fade_counter);
  if (is_hero_0()) {
    DrawGraphPart(430, 325, 57 * cell, 0, 57, 108, portrait_sheets[1], 1, 1);
  } else {
    DrawGraphPart(530, 325, 57 * cell, 0, 57, 108, portrait_sheets[4], 1, 1);
  }
  step_idle_counter();

  switch (screen_phase) {
    case visit_fade_in:
      entry_fade([] {
        // talk_count rises on every cathedral visit and is read by pick_cathedral_talk.
        ++talk_count;
        play_bgm("bgm/church.mp3", play_loop);
        load_portrait(is_hero_0() ? "gsx/system/stand_02.png" : "gsx/system/stand_07.png");
      });
      break;
    case visit_walk_in: walk_in(); break;
    case visit_stage: cathedral_stage(pad); break;
    case visit_walk_out: walk_out(); break;
    default: break;
  }
  // Runs in every phase to keep key_latch up to date, but only acts in step_menu.
  cathedral_input(pad);
}

void pick_cathedral_talk() {
  if (is_hero_0()) {
    int talk = range(60, 67);
    // Talk 60 is always kept; 61..67 need learned[0][talk - 61], so 63 needs learned[0][2], else
    // one more draw is made from 69..78.
    if (!(talk == 60 || learned[0][talk - 61] == 1)) talk = range(69, 78);
    story_event = talk;
    // Event 79 comes once, after event flag 3 is set; otherwise a kill_2 lead of at least 300 over
    // kill_1 gives accessory 8 with event 68.
    if (event_flags[3] != 0 && event_flags[4] == 0) {
      event_flags[4] = 1;
      story_event = 79;
    } else if (kill_2 - kill_1 > 299 && accessory_owned[8] == 0) {
      accessory_owned[8] = 1;
      story_event = 68;
    }
    return;
  }
  story_event = range(90, 99);
  // Compared as a signed 16-bit value; from the 16th visit on, the first talk without accessory 13
  // becomes gift event 29.
  if (static_cast<std::int16_t>(talk_count) > 15 && accessory_owned[13] == 0) {
    accessory_owned[13] = 1;
    story_event = 29;
  }
}

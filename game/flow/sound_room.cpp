/*
 * Runs the sound room. Each frame draws the track list over its base picture, the pulsing cursor,
 * and the chosen track's title with three lines of notes, then fades in, reads input or fades out
 * to the title. The cursor is a column (menu_counter_a) and a row (menu_counter_b).
 * sound_room_table_row turns the pair into an index shared by the file list and the text table.
 * clear_level decides which rows and which column the cursor can reach. Leaving frees the three
 * screen pictures.
 */
#include "game/flow/sound_room.h"

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/resources.h"
#include "game/common/screen_helpers.h"
#include "game/flow/game_modes.h"
#include "game/flow/logo_screen.h"
#include "game/flow/settings.h"

// 0 while browsing. Choosing the back entry sets it to 1; after that each frame adds 2 and darkens
// the screen by it until 252, when the screen hands over to the title.
int leave_fade;

// Indexed by table row. The text table has two more rows than this list (a blank row and the back
// entry), so handle_input only plays rows below sound_room_track_count.
const char* const sound_room_files[sound_room_track_count] = {
    "bgm/title.mp3",     "bgm/menu1.mp3",     "bgm/church.mp3",    "bgm/shop.mp3",      "bgm/sys.mp3",
    "bgm/stage_1.mp3",   "bgm/stage_2.mp3",   "bgm/stage_3.mp3",   "bgm/stage_4.mp3",   "bgm/stage_5.mp3",
    "bgm/fall.mp3",      "bgm/stage_7.mp3",   "bgm/iv.mp3",        "bgm/mboss.mp3",     "bgm/ending_g.mp3",
    "bgm/select.mp3",    "bgm/sofne.mp3",     "bgm/menu2.mp3",     "bgm/shop2.mp3",     "bgm/stage_1_2.mp3",
    "bgm/stage_2_2.mp3", "bgm/stage_3_2.mp3", "bgm/stage_4_2.mp3", "bgm/stage_5_2.mp3", "bgm/stage_6.mp3",
    "bgm/boss.mp3",      "bgm/ending_l.mp3",
};

// Column 0 reads rows 0 to 14 and column 1 reads rows 14 to 28 (see sound_room_table_row). Row 27
// is blank and row 28 is the back entry's text.
const SoundRoomText sound_room_texts[sound_room_table_rows] = {
    {"01  Selvarinthaxis", {"タイトル画面の曲。", "古城に眠る物語の幕開けを告げる旋律。", ""}},
    {"02  Galeo", {"ガレオの拠点で流れる曲。", "次の行き先を決める、戦いの合間のひととき。", ""}},
    {"03  Cathedral",
     {"大聖堂の曲。", "ソフネの祈りが響く、静かで厳かな場所。", "ここに来ると、少しだけ心が落ち着く。"}},
    {"04  daily life", {"ヌベトの店の曲。", "何気ない毎日の、のんびりとした空気。", ""}},
    {"05  Sabbath", {"オプション画面の曲。", "戦いを離れて、ひと休み。", ""}},
    {"06  Ruin's Phantasm", {"ステージ１の曲。", "崩れた城壁に残る、在りし日の幻影。", ""}},
    {"07  Hollow", {"ステージ２の曲。", "がらんどうの回廊に、足音だけが響く。", ""}},
    {"08  Underground water world", {"ステージ３の曲。", "地底に広がる水の世界。", "流れに足を取られないように。"}},
    {"09  Trip Style", {"ステージ４の曲。", "軽やかな足取りで、どこまでも。", ""}},
    {"10  Labyrinth", {"ステージ５の曲。", "出口の見えない迷宮。", "同じ景色に見えても、道は少しずつ違っている。"}},
    {"11  Free Fall", {"落下ステージの曲。", "底の見えない縦穴を、ひたすら落ちていく。", ""}},
    {"12  Sign", {"ステージ７の曲。", "城の最深部が近いことを告げる兆し。", ""}},
    {"13  Sacredness", {"祭壇のイベントの曲。", "神器が眠る祭壇の、張り詰めた空気。", ""}},
    {"14  Critical Strike", {"中ボス戦の曲。", "一瞬の油断が命取りになる戦い。", ""}},
    {"15  Flowering Cherry blossoms",
     {"第一のシナリオのエンディング。", "舞い散る花びらの中で、物語はひとつの終わりを迎える。", ""}},
    {"16  Select", {"主人公選択の曲。", "どちらの物語を歩むのか。", ""}},
    {"17  Sofne", {"ソフネのテーマ。", "穏やかで、どこか寂しげな旋律。", ""}},
    {"18  Lisel", {"リセルの拠点で流れる曲。", "流浪の剣士の、つかの間の休息。", ""}},
    {"19  Another daily life", {"ブラムの店の曲。", "同じ町の、もう一つの日常。", ""}},
    {"20  Another View", {"ステージ１の曲（第二のシナリオ）。", "同じ廃墟も、違う目で見れば違う景色になる。", ""}},
    {"21  Retribution", {"ステージ２の曲（第二のシナリオ）。", "報いを受けるのは、誰なのか。", ""}},
    {"22  Splash Stream", {"ステージ３の曲（第二のシナリオ）。", "水しぶきを上げて駆け抜ける。", ""}},
    {"23  Long Long Road", {"ステージ４の曲（第二のシナリオ）。", "果てしなく続く長い道のり。", ""}},
    {"24  Spiral Corridor", {"ステージ５の曲（第二のシナリオ）。", "螺旋を描いて続く回廊。", ""}},
    {"25  Epic", {"ステージ６の曲。", "リセルだけが辿り着く、もう一つの戦場。", ""}},
    {"26  DECISIVE", {"ボス戦の曲。", "全てを懸けた、決着の時。", ""}},
    {"27  Last Light", {"第二のシナリオのエンディング。", "最後に残った光が、静かに夜明けを照らす。", ""}},
    {"", {"", "", ""}},
    {"タイトルへ戻ります。", {"", "", ""}},
};

namespace {

// The lowest cursor row in column 0, and the clamp for any row index.
constexpr int last_row = 14;
constexpr int back_row = 14;  // of column 1

// Black over the whole screen at the given opacity; the blend mode goes back to none afterwards,
// so later drawing is opaque.
void room_black_box(int alpha) {
  SetBlendMode(blend_alpha, alpha);
  DrawRectangle(0, 0, screen_w, screen_h, MakeColorValue(0, 0, 0), 1);
  SetBlendMode(blend_none, full_level);
}

// Frees a picture only when the handle is set, then marks it -1, so a second call does nothing.
void delete_pic(int& handle) {
  if (handle != -1) DeleteGraphic(handle, 0);
  handle = -1;
}

// screen_pic_a is the base list. 240x25 strips at the same place in screen_pic_b are copied over
// it: the 15 rows of column 0 and the back entry once clear_level is 1, and the 14 upper rows of
// column 1 at level 2. Example: row 3 is drawn at y = 23 * 4 = 92.
void draw_track_list() {
  DrawGraphAt(0, 0, screen_pic_a, 0);
  if (clear_level >= 1) {
    for (int row = 0; row <= last_row; ++row) {
      const int y = 23 * (row + 1);
      DrawGraphPart(80, y, 80, y + 2, 240, 25, screen_pic_b, 1, 0);
    }
    DrawGraphPart(370, 346, 370, 348, 240, 25, screen_pic_b, 1, 0);
  }
  if (clear_level >= 2) {
    for (int row = 0; row <= 13; ++row) {
      const int y = 23 * (row + 1);
      DrawGraphPart(370, y, 370, y + 2, 240, 25, screen_pic_b, 1, 0);
    }
  }
}

// The glow sits at x 80 for column 0 and at 370 (80 + 290) for column 1. It is drawn additively
// pulse_times(fade_counter) times, so more stacked copies make it brighter. step_pulse then moves
// the pulse on by one frame.
void draw_cursor_glow() {
  const int x = 80 + 290 * menu_counter_a;
  const int times = pulse_times(fade_counter);
  for (int i = 0; i < times; ++i) {
    SetBlendMode(blend_add, 32);
    DrawGraphPart(x, 23 * (menu_counter_b + 1), x, 23 * menu_counter_b + 25, 240, 24, screen_pic_c, 1, 0);
  }
  SetBlendMode(blend_none, full_level);
  step_pulse(fade_counter);
}

// Looks the text up by the same table row the cursor would play, so the notes follow the cursor
// without a separate index.
void draw_track_text() {
  const SoundRoomText& text = sound_room_texts[sound_room_table_row(menu_counter_a, menu_counter_b)];
  DrawTextFormatted(30, 413, MakeColorValue(198, 198, full_level), "%s", text.title);
  const int white = white_value();
  DrawTextFormatted(30, 428, white, "%s", text.lines[0]);
  DrawTextFormatted(30, 442, white, "%s", text.lines[1]);
  DrawTextFormatted(30, 456, white, "%s", text.lines[2]);
}

// Row 14 of column 1 maps to table row 28, the back entry.
bool on_back_entry() { return menu_counter_a == 1 && menu_counter_b == back_row; }

// Column 0 wraps over rows 0..14, so up from 0 goes to 14. Column 1 moves only at clear level 2
// and cycles 1..12 then 14. It skips row 13 (the blank table row 27) and row 0 (which would repeat
// table row 14). Down from 12 goes to 14, and down from 14 goes to 1.
void move_vertically(bool up) {
  int& row = menu_counter_b;
  if (menu_counter_a == 0) {
    row = up ? (row == 0 ? last_row : row - 1) : (row == last_row ? 0 : row + 1);
    return;
  }
  if (clear_level != 2) return;
  if (up) {
    row = row == 1 ? back_row : row == back_row ? 12 : row - 1;
  } else {
    row = row == back_row ? 1 : row == 12 ? back_row : row + 1;
  }
}

// Switches column only on rows used in both columns: at clear level 1 just the back row, at level
// 2 rows 1..12 and the back row. On rows 0 and 13 the cursor stays where it is.
void move_sideways() {
  const int row = menu_counter_b;
  const bool flips =
      (clear_level == 1 && row == back_row) || (clear_level == 2 && ((row >= 1 && row <= 12) || row == back_row));
  if (flips) menu_counter_a = 1 - menu_counter_a;
}

// latch_keys gates the frame, so a held key acts once. The main action wins over direction keys,
// and vertical wins over sideways. Music stops before either choice, so the back entry leaves in
// silence and a chosen track starts from its beginning.
void handle_input(int pad) {
  const bool main = action_held(action_main);
  const bool up = (pad & pad_up) != 0;
  const bool down = (pad & pad_down) != 0;
  const bool sideways = (pad & (pad_left | pad_right)) != 0;
  if (!latch_keys(main || up || down || sideways)) return;
  if (main) {
    StopMusicFile();
    if (on_back_entry()) {
      leave_fade = 1;
    } else {
      const int track = sound_room_table_row(menu_counter_a, menu_counter_b);
      if (track < sound_room_track_count) play_bgm(sound_room_files[track], play_loop);
    }
  } else if (up || down) {
    move_vertically(up);
  } else {
    move_sideways();
  }
}

}  // namespace

// Rows are clamped to 0..14. Example: column 1, row 3 gives 17 (the text "18  Lisel"); column 0,
// row 20 is clamped to 14.
int sound_room_table_row(int column, int row) {
  if (row < 0) row = 0;
  if (row > last_row) row = last_row;
  return column == 0 ? row : row + 14;
}

// Draws before it decides, so the list shows under both fades. Input is read only in phase 1 and
// not while leaving.
void sound_room_screen(int pad) {
  draw_track_list();
  if (leave_fade == 0) draw_cursor_glow();
  draw_track_text();

  // Phase 0 lowers frame_counter by fade_step each frame and draws black at that opacity. It ends
  // once the value is at or below fade_step.
  if (screen_phase == 0) {
    frame_counter -= fade_step;
    room_black_box(frame_counter);
    if (frame_counter <= fade_step) {
      frame_counter = 0;
      screen_phase = 1;
    }
    return;
  }
  if (leave_fade > 0) {
    leave_fade += 2;
    room_black_box(leave_fade);
    // At 252 the screen returns to the title with its cursor on the sound room entry and the
    // shared counters zeroed for the next mode.
    if (leave_fade >= 252) {
      leave_fade = 0;
      screen_phase = 0;
      title_cursor = title_sound_room;
      frame_counter = fade_counter = 0;
      game_mode = mode_title;
      delete_pic(screen_pic_a);
      delete_pic(screen_pic_b);
      delete_pic(screen_pic_c);
    }
    return;
  }
  handle_input(pad);
}

/*
 * Keeps the game's 500-byte save record and runs the save/load screen. build_save_record packs the
 * player globals into save_record, using put24 for big-endian 24-bit counts; take_save_record
 * unpacks bytes back into the globals and checks every field. write_save and read_save wrap these
 * with the file name chosen by save_file_name and the atomic writer. save_slot_screen is a phase
 * machine over screen_phase: reading loads the three slot headers, and choosing moves
 * screen_cursor[1]. Confirming, writing, loading or leaving follow, and writing returns to reading
 * so the list shows the new save.
 */
#include "game/flow/save_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/frame_state.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/screen_helpers.h"
#include "game/flow/atomic_file.h"
#include "game/flow/captions.h"
#include "game/flow/hero_select.h"
#include "game/flow/logo_screen.h"

std::uint8_t save_record[save_record_size];
std::uint8_t save_headers[3][save_header_size];

namespace {

// Width of each 24-bit field; the four kill counters sit back to back at field_kills + 3 k.
constexpr int number_bytes = 3;

// The hero 1 record keeps accessories 0..4 and 10..14 in its ten bytes; hero 0 keeps 0..9.
int accessory_entry(int h, int k) { return h == 1 && k >= 5 ? k + 5 : k; }

// Collapses any nonzero value to 1, so the record's boolean bytes are only ever 0 or 1, which the
// reader's checks require.
std::uint8_t flag(int value) { return value != 0 ? 1 : 0; }

// Clamps to 0 .. save_money_limit, then writes big-endian: 70000 (0x011170) gives 0x01, 0x11,
// 0x70; -5 gives three zeros; 20,000,000 gives 0xFF three times.
void put24(std::uint8_t* at, int value) {
  if (value < 0) value = 0;
  if (value > save_money_limit) value = save_money_limit;
  at[0] = static_cast<std::uint8_t>(value >> 16);
  at[1] = static_cast<std::uint8_t>(value >> 8);
  at[2] = static_cast<std::uint8_t>(value);
}

// The inverse of put24; the result is always 0 .. 0xFFFFFF and never negative.
int get24(const std::uint8_t* at) { return (at[0] << 16) | (at[1] << 8) | at[2]; }

// The automatic save when `auto_mode` is running, else the slot of screen_cursor[1] (none for the back entry).
const char* save_file_name(int auto_mode) {
  // write_save passes the location select and read_save the game-over mode, so those two modes use
  // the automatic save, while the save/load screen uses the cursor's slot.
  if (game_mode == auto_mode) return auto_save_file;
  const int slot = screen_cursor[1];
  // A cursor outside 0..2 (the back entry) gives no file, which both callers turn into a return of
  // 0.
  return slot >= 0 && slot < 3 ? save_slot_files[slot] : nullptr;
}

bool is_saved_game(const std::uint8_t* header) {
  // The hero byte holds first_saved_hero plus the hero's index; any other value, such as the zero
  // of a freshly created file, means the slot holds no game.
  return header[field_hero] == first_saved_hero || header[field_hero] == first_saved_hero + 1;
}

// Says on screen (a caption) and in the log that a save file could not be read or written.
void report_save_problem(int caption, const char* what, const char* path, int error) {
  // Setting caption_start to this frame's time is what lets draw_caption show the message from now
  // on.
  report_file_problem(what, path, error);
  caption_code = caption;
  caption_start = frame_start_ms;
}

// Reads the first 50 bytes of every slot file; a missing one is created empty (500 zero bytes) and shows empty. One
// that is there but cannot be read shows empty, is said, and is kept as it is.
void read_slot_headers() {
  static const std::uint8_t empty_record[save_record_size] = {};
  for (int i = 0; i < 3; ++i) {
    // The header is zeroed first, so a missing or unreadable file shows as an empty slot.
    std::memset(save_headers[i], 0, save_header_size);
    const std::string path = game_file_path(save_slot_files[i]);
    std::size_t length = 0;
    switch (read_file_start(path.c_str(), save_headers[i], save_header_size, &length)) {
      case FileRead::missing:
        // A created file holds 500 zeros, so its hero byte marks it empty on later reads too.
        if (!write_file_atomically(path.c_str(), empty_record, save_record_size)) {
          report_file_problem("could not create", path.c_str(), errno);
        }
        break;
      case FileRead::unreadable:
        report_save_problem(save_unreadable_caption_code, "cannot read (kept as it is)", path.c_str(), errno);
        break;
      case FileRead::read:
        if (length != static_cast<std::size_t>(save_header_size)) {
          std::memset(save_headers[i], 0, save_header_size);  // a truncated header shows as an empty slot
        }
        break;
    }
  }
}

void draw_dark_bar(int slot) {
  // Covers one slot row (y 80, 210 or 340) with a 640 by 124 part of the system sheet; it darkens
  // unselected rows and all rows while reading.
  DrawGraphPart(0, 80 + 130 * slot, 0, 0, 640, 124, menu_pics[menu_pic_system_sheet], 1, 0);
}

void draw_slot(int i) {
  const std::uint8_t* h = save_headers[i];
  // Rows are 130 pixels apart (y 102, 232, 362), matching the dark bars.
  const int y0 = 102 + 130 * i;
  const int menu = menu_pics[menu_pic_menu_01];
  if (!is_saved_game(h)) {
    DrawGraphPart(255, y0 + 33, 17, 177, 110, 21, menu_pics[menu_pic_system_sheet], 1, 0);
    return;
  }
  // 0 or 1; it picks the portrait (source y 0 or 57) and the rows of the learned and stage icons.
  const int saved_hero = h[field_hero] - first_saved_hero;
  DrawGraphPart(47, y0, 0, saved_hero == 0 ? 0 : 57, 235, 55, menu, 1, 0);
  DrawGraphPart(320, y0, 0, 318, 283, 35, menu, 1, 0);
  // The header shows only the first eight of the ten learned bytes, 27 pixels apart from x 380.
  for (int k = 0; k < 8; ++k) {
    if (h[field_learned + k] != 1) continue;
    DrawGraphPart(380 + 27 * k, y0 + 6, 27 * k, saved_hero == 0 ? 204 : 232, 24, 21, menu, 1, 0);
  }
  DrawGraphPart(320, y0 + 38, 0, 353, 227, 40, menu, 1, 0);
  for (int k = 0; k < 6; ++k) {
    if (h[field_stage_flags + k] != 1) continue;
    // Stage icons are 30 pixels apart for hero 0 and 27 for hero 1.
    const int x = 380 + (saved_hero == 0 ? 30 : 27) * k;
    DrawGraphPart(x, y0 + 45, 24 * k, saved_hero == 0 ? 96 : 120, 24, 24, item_icons, 1, 0);
  }
  // The year is two big-endian bytes (0x01, 0x02 gives 258), followed by month, day, hour and
  // minute; numbers are printed without zero padding, so 9:05 shows as 9:5.
  DrawTextFormatted(115, y0 + 68, MakeColorValue(0, 0, 0), "%d/%d/%d  %d:%d", (h[field_year] << 8) | h[field_year + 1],
                    h[field_year + 2], h[field_year + 3], h[field_year + 4], h[field_year + 5]);
}

void finish_load() {
  load_hero_images();  // with the hero's own menu background
  StopMusicFile();
  frame_counter = menu_counter_a = menu_counter_b = screen_phase = 0;
  init_game_state();
  game_mode = mode_location_select;
  // hero was just set by take_save_record, so the music follows the loaded game.
  play_bgm(hero == 1 ? "bgm/menu2.mp3" : "bgm/menu1.mp3", play_loop);
  init_game_state();
  game_mode = mode_location_select;
}

// The slot list's input through the key latch.
void choose_slot(int pad) {
  const bool main = action_held(action_main);
  const bool up = (pad & pad_up) != 0;
  const bool down = (pad & pad_down) != 0;
  // Nothing below runs unless latch_keys passes the held state of main, up or down.
  if (!latch_keys(main || up || down)) return;
  int& cursor = screen_cursor[1];
  // Main takes precedence over a direction held in the same frame. On the back entry it starts the
  // leaving fade from frame_counter 0; when saving it asks for confirmation; when loading it
  // accepts only a slot whose header holds a game and refuses an empty one.
  if (main) {
    if (cursor == slot_back_entry) {
      play_se(se_cursor);
      frame_counter = 0;
      screen_phase = slots_leaving;
    } else if (game_mode == mode_save) {
      screen_phase = slots_confirming;
    } else if (is_saved_game(save_headers[cursor])) {
      play_se(se_gem);
      screen_phase = slots_loading;
    } else {
      play_se(se_refuse);
    }
    return;
  }
  // Stopping the cursor sound first makes quick moves restart it instead of overlapping copies.
  StopSoundHandle(sound_table[se_cursor]);
  play_se(se_cursor);
  if (up) {
    // The list wraps: up from slot 0 goes to the back entry, and down from the back entry goes to
    // slot 0.
    cursor = cursor == 0 ? slot_back_entry : cursor - 1;
  } else {
    cursor = cursor == slot_back_entry ? 0 : cursor + 1;
  }
}

// Yes (0) or no (1) for saving into the slot under the cursor.
void confirm_save(int pad) {
  const int c = screen_cursor[1];
  const int sheet = menu_pics[menu_pic_system_sheet];
  DrawGraphPart(282, 103 + 130 * c, 0, 600, 350, 77, menu_pics[menu_pic_menu_05], 1, 0);
  DrawGraphPart(308, 126 + 130 * c, 474, 171, 154, 31, sheet, 1, 0);
  DrawGraphPart(465, 126 + 130 * c, 667, 171, 133, 31, sheet, 1, 0);
  // menu_counter_a 0 highlights yes and 1 highlights no; the reading phase sets it to 1, so each
  // confirmation starts on no.
  if (menu_counter_a == 0) {
    DrawGraphPart(468, 126 + 130 * c, 810, 171, 55, 31, sheet, 1, 0);
  } else {
    DrawGraphPart(522, 126 + 130 * c, 864, 171, 75, 31, sheet, 1, 0);
  }

  const bool main = action_held(action_main);
  const bool left = (pad & pad_left) != 0;
  const bool right = (pad & pad_right) != 0;
  if (!latch_keys(main || left || right)) return;
  // Main acts first: yes goes on to writing, and no returns to the list without writing.
  if (main) {
    if (menu_counter_a == 0) {
      play_se(se_gem);
      screen_phase = slots_writing;
    } else {
      screen_phase = slots_choosing;
    }
  } else if (left && menu_counter_a != 0) {
    play_se(se_cursor);
    menu_counter_a = 0;
  } else if (right && !left && menu_counter_a != 1) {
    play_se(se_cursor);
    menu_counter_a = 1;
  }
}

void leave_screen() {
  // The fade grows by fade_step per frame from 0. Past 251 the screen resets its cursors and goes
  // to the location select after saving or to the title after loading.
  frame_counter += fade_step;
  SetBlendMode(blend_alpha, frame_counter);
  DrawRectangle(0, 0, screen_w, screen_h, MakeColorValue(0, 0, 0), 1);
  SetBlendMode(blend_none, full_level);
  if (frame_counter <= 251) return;
  const bool saving = game_mode == mode_save;
  screen_phase = frame_counter = 0;
  screen_cursor[1] = 0;
  screen_cursor[0] = 0;
  game_mode = saving ? mode_location_select : mode_title;
}

}  // namespace

void build_save_record(const int date[5]) {
  std::uint8_t* r = save_record;
  // The record is zeroed first, so bytes no field uses are written as 0.
  std::memset(r, 0, save_record_size);
  const int h = hero == 1 ? 1 : 0;
  r[field_hero] = static_cast<std::uint8_t>(first_saved_hero + h);
  for (int i = 0; i < 10; ++i) r[field_learned + i] = static_cast<std::uint8_t>(learned[h][i]);
  // stage_flags 1..10 land in bytes field_stage_flags + 0..9.
  for (int s = 1; s <= 10; ++s) r[field_stage_flags - 1 + s] = flag(stage_flags[s]);
  r[field_year] = static_cast<std::uint8_t>(date[0] >> 8);
  r[field_year + 1] = static_cast<std::uint8_t>(date[0]);
  // date[1..4] (month, day, hour, minute) fill field_year + 2 .. + 5, after the two year bytes.
  for (int i = 1; i < 5; ++i) r[field_year + 1 + i] = static_cast<std::uint8_t>(date[i]);
  put24(r + field_money, money);
  // Hero 1's k = 7, for example, saves accessory_owned[12].
  for (int k = 0; k < 10; ++k) r[field_accessories + k] = flag(accessory_owned[accessory_entry(h, k)]);
  for (int i = 0; i < consumable_count; ++i) r[field_items + i] = static_cast<std::uint8_t>(item_count[i]);
  r[field_accessory] = static_cast<std::uint8_t>(accessory);
  for (int i = 0; i < 5; ++i) r[field_swords + i] = static_cast<std::uint8_t>(sword_owned[i]);
  // The same byte means the form flag for hero 0 and the weapon number for hero 1.
  r[field_form] = h == 0 ? flag(main_form) : static_cast<std::uint8_t>(weapon);
  r[field_skill] = static_cast<std::uint8_t>(h == 0 ? skill_sel_0 : skill_sel_1);
  for (int i = 0; i < 10; ++i) r[field_buffs + i] = flag(buff_flags[i]);
  for (int i = 0; i < 10; ++i) r[field_story_flags + i] = flag(story_flags[i]);
  for (int i = 0; i < 5; ++i) r[field_hp_up + i] = hp_up[i] == 1 ? 1 : 0;
  for (int i = 0; i < 5; ++i) r[field_sp_up + i] = sp_up[i] == 1 ? 1 : 0;
  r[field_continues] = static_cast<std::uint8_t>(continues);
  // Each counter is clamped by put24 to 0 .. 0xFFFFFF.
  put24(r + field_kills, kill_1);
  put24(r + field_kills + number_bytes, kill_2);
  put24(r + field_kills + 2 * number_bytes, kill_3);
  put24(r + field_kills + 3 * number_bytes, kill_4);
  put24(r + field_hits_taken, hits_taken);
  put24(r + field_deaths, deaths);
  for (int i = 0; i < 50; ++i) r[field_event_flags + i] = flag(event_flags[i]);
  r[field_talk_count] = static_cast<std::uint8_t>(talk_count);
}

int take_save_record(const std::uint8_t* bytes, std::size_t length) {
  if (length > static_cast<std::size_t>(save_record_size)) length = save_record_size;
  std::memset(save_record, 0, save_record_size);
  // Bytes beyond length stay 0, and a record shorter than 500 bytes is marked corrupt below.
  if (length > 0) std::memcpy(save_record, bytes, length);
  const std::uint8_t* r = save_record;
  bool valid = length == static_cast<std::size_t>(save_record_size);
  // A flag byte above 1 marks the record corrupt and is stored as 0; for example, byte 2 gives 0
  // and sets valid to false.
  auto check_flag = [&valid](std::uint8_t b) {
    if (b > 1) valid = false;
    return static_cast<std::uint8_t>(b == 1 ? 1 : 0);
  };

  // A bad hero byte leaves hero as it was, and that earlier hero then picks which arrays the rest
  // of the record fills.
  if (is_saved_game(r)) {
    hero = r[field_hero] - first_saved_hero;
  } else {
    valid = false;
  }
  const int h = hero == 1 ? 1 : 0;
  for (int i = 0; i < 10; ++i) {
    // Learned bytes are stored as read, unlike check_flag, so a 2 stays 2 even though it marks the
    // record corrupt.
    learned[h][i] = r[field_learned + i];
    if (r[field_learned + i] > 1) valid = false;
  }
  for (int s = 1; s <= 10; ++s) stage_flags[s] = check_flag(r[field_stage_flags - 1 + s]);
  money = get24(r + field_money);
  for (int k = 0; k < 10; ++k) accessory_owned[accessory_entry(h, k)] = check_flag(r[field_accessories + k]);
  // Every field is written to the globals even when an earlier check has failed; only the return
  // value reports corruption.
  for (int i = 0; i < consumable_count; ++i) item_count[i] = r[field_items + i];
  accessory = r[field_accessory];
  // Out-of-range equipment would index the item and skill tables beyond their ends: such a record is corrupt.
  if (accessory > 14 && accessory != accessory_none) valid = false;
  for (int i = 0; i < 5; ++i) {
    sword_owned[i] = r[field_swords + i];
    if (r[field_swords + i] > 1) valid = false;
  }
  // Hero 0 accepts skills 0..7 or skill_none; hero 1 accepts skills 8..11 or skill_none and
  // weapons 0..3.
  if (h == 0) {
    if (r[field_form] > 1) valid = false;
    main_form = r[field_form] == 1 ? 1 : 0;
    skill_sel_0 = r[field_skill];
    if (skill_sel_0 > 7 && skill_sel_0 != skill_none) valid = false;
  } else {
    weapon = r[field_form];
    if (weapon > 3) valid = false;
    skill_sel_1 = r[field_skill];
    if ((skill_sel_1 < 8 || skill_sel_1 > 11) && skill_sel_1 != skill_none) valid = false;
  }
  for (int i = 0; i < 10; ++i) buff_flags[i] = check_flag(r[field_buffs + i]);
  for (int i = 0; i < 10; ++i) story_flags[i] = check_flag(r[field_story_flags + i]);
  for (int i = 0; i < 5; ++i) hp_up[i] = check_flag(r[field_hp_up + i]);
  for (int i = 0; i < 5; ++i) sp_up[i] = check_flag(r[field_sp_up + i]);
  continues = r[field_continues];
  if (continues > 9) valid = false;
  kill_1 = get24(r + field_kills);
  kill_2 = get24(r + field_kills + number_bytes);
  kill_3 = get24(r + field_kills + 2 * number_bytes);
  kill_4 = get24(r + field_kills + 3 * number_bytes);
  hits_taken = get24(r + field_hits_taken);
  deaths = get24(r + field_deaths);
  for (int i = 0; i < 50; ++i) event_flags[i] = check_flag(r[field_event_flags + i]);
  talk_count = r[field_talk_count];
  // Returns 1 only for a full 500-byte record with a valid hero byte that passes every check.
  return valid ? 1 : 0;
}

int write_save() {
  const char* name = save_file_name(mode_location_select);
  if (name == nullptr) return 0;
  // build_save_record reads only the first five entries: year, month, day, hour and minute.
  int now[6] = {};
  GetLocalDateTime(now);
  build_save_record(now);
  const std::string path = game_file_path(name);
  // A slot that cannot be read was said when the slot list read it, before the player chose to save over it. The
  // automatic save has no such screen: what is in its place and cannot be read (a named pipe, a link to a device, a
  // loop of links) is said here, once the new save has replaced it.
  int unreadable_error = 0;
  // The pointer comparison works because save_file_name returns this same constant for the
  // automatic save.
  if (name == auto_save_file) {
    std::uint8_t first_byte = 0;
    std::size_t length = 0;
    // Reading one byte is enough to learn whether the old file is unreadable before it is
    // replaced.
    if (read_file_start(path.c_str(), &first_byte, 1, &length) == FileRead::unreadable) unreadable_error = errno;
  }
  if (write_file_atomically(path.c_str(), save_record, save_record_size)) {
    if (unreadable_error != 0)
      report_file_problem("cannot read (replaced by the new save)", path.c_str(), unreadable_error);
    return 1;
  }
  report_save_problem(save_failed_caption_code, "could not save to", path.c_str(), errno);
  return 0;
}

int read_save() {
  // The game-over mode reads the automatic save (the continue); any other mode reads the cursor's
  // slot.
  const char* name = save_file_name(mode_game_over);
  if (name == nullptr) return 0;
  const std::string path = game_file_path(name);
  std::uint8_t bytes[save_record_size] = {};
  std::size_t length = 0;
  const FileRead result = read_file_start(path.c_str(), bytes, sizeof bytes, &length);
  if (result == FileRead::unreadable) report_file_problem("cannot read (kept as it is)", path.c_str(), errno);
  // A missing or unreadable file returns 0 before take_save_record runs, so the globals keep their
  // values.
  if (result != FileRead::read) return 0;
  return take_save_record(bytes, length);
}

void save_slot_screen(int pad) {
  DrawGraphAt(0, 0, menu_pics[menu_pic_save], 0);
  const int menu = menu_pics[menu_pic_menu_01];
  DrawGraphPart(565, 459, 565, 154, 75, 21, menu, 1, 0);
  if (screen_cursor[1] == slot_back_entry) DrawGraphPart(565, 458, 565, 176, 75, 21, menu, 1, 0);

  // Entered at start and again after each write: every row is darkened, the headers are reread,
  // and the cursor returns to slot 0 with the confirmation on no.
  if (screen_phase == slots_reading) {
    for (int i = 0; i < 3; ++i) draw_dark_bar(i);
    read_slot_headers();
    menu_counter_a = 1;
    screen_cursor[1] = 0;
    screen_phase = slots_choosing;
    return;
  }

  if (screen_phase == slots_choosing) {
    // The heading comes from source y 148 when saving and 203 when loading.
    const int caption_y = game_mode == mode_save ? 148 : 203;
    DrawGraphPart(63, 25, 13, caption_y, 238, 21, menu_pics[menu_pic_system_sheet], 1, 0);
  }
  for (int i = 0; i < 3; ++i) draw_slot(i);
  // Only the cursor's row stays bright; with the back entry chosen, all three rows are darkened.
  for (int i = 0; i < 3; ++i) {
    if (i != screen_cursor[1]) draw_dark_bar(i);
  }
  draw_caption();

  switch (screen_phase) {
    case slots_choosing: choose_slot(pad); break;
    case slots_confirming: confirm_save(pad); break;
    case slots_writing:
      // Whether or not the write succeeds, the list is reread, so a new save shows at once; a
      // failed write also plays the refusal sound.
      if (write_save() == 0) play_se(se_refuse);
      screen_phase = slots_reading;
      break;
    case slots_loading:
      // The load is reached only for a slot whose header holds a game; a file that then fails any
      // check sends the game to the corrupt-save mode.
      if (read_save() == 1) {
        finish_load();
      } else {
        game_mode = mode_corrupt_save;
      }
      break;
    case slots_leaving: leave_screen(); break;
    default: break;
  }
}

// Draws its black screen and two red lines every frame; nothing here changes game_mode.
void corrupt_save_screen(int) {
  DrawRectangle(0, 0, screen_w, screen_h, MakeColorValue(0, 0, 0), 1);
  const int red = MakeColorValue(full_level, 0, 0);
  DrawTextFormatted(50, 50, red, "%s", "セーブデータが破損しています。");
  DrawTextFormatted(50, 80, red, "%s", "Escキーを押して、ゲームを終了して下さい。");
}

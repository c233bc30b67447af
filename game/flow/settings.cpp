#include "game/flow/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/screen_helpers.h"
#include "game/flow/atomic_file.h"

std::uint8_t settings_record[settings_record_size];
int button_map[pad_button_count + 1];
int button_map_edit[pad_button_count + 1];
int bgm_volume;
int se_volume;
std::uint8_t window_flag;
std::uint8_t texture_graphics_flag;
std::uint8_t clear_level;

namespace {

void write_marker() {
  std::uint8_t* m = settings_record + settings_marker;
  if (clear_level == 1) {
    m[0] = static_cast<std::uint8_t>(GetRandomUpTo(6));
    m[1] = static_cast<std::uint8_t>(GetRandomUpTo(5));
    m[2] = static_cast<std::uint8_t>(GetRandomUpTo(5));
    m[3] = static_cast<std::uint8_t>(marker_sum_1 - m[0] - m[1] - m[2]);
  } else if (clear_level == 2) {
    m[0] = static_cast<std::uint8_t>(GetRandomUpTo(8));
    m[1] = static_cast<std::uint8_t>(GetRandomUpTo(8));
    m[2] = static_cast<std::uint8_t>(GetRandomUpTo(8));
    m[3] = static_cast<std::uint8_t>(marker_sum_2 - m[0] - m[1] - m[2]);
  } else {
    std::memset(m, 0, settings_marker_size);
  }
}

// Reads the file's record into bytes when it holds exactly one whole record (*whole tells which).
FileRead read_settings_file(const std::string& path, std::uint8_t* bytes, bool* whole) {
  std::uint8_t file[settings_record_size + 1];
  std::size_t length = 0;
  const FileRead result = read_file_start(path.c_str(), file, sizeof file, &length);
  *whole = result == FileRead::read && length == static_cast<std::size_t>(settings_record_size);
  if (*whole) std::memcpy(bytes, file, settings_record_size);
  return result;
}

// Whether a settings file that cannot be written has been said since start-up: it is said once (on stderr and on
// screen), not again at every later write that meets it.
bool settings_problem_said = false;

enum class SettingsWrite { written, failed, failed_said_before };

// Writes the record whole, replacing the file in one step. A file that is there but cannot be read is kept (it may
// hold the player's settings), and a file that cannot be written leaves the game running on its globals; either is
// said once.
SettingsWrite write_settings_file() {
  const std::string path = game_file_path(settings_file_name);
  std::uint8_t on_disk[settings_record_size];
  bool whole = false;
  const char* problem = nullptr;
  if (read_settings_file(path, on_disk, &whole) == FileRead::unreadable) {
    problem = "cannot read (kept as it is, settings not saved)";
  } else if (!write_file_atomically(path.c_str(), settings_record, settings_record_size)) {
    problem = "could not save settings to";
  }
  if (problem == nullptr) {
    settings_problem_said = false;
    return SettingsWrite::written;
  }
  if (settings_problem_said) return SettingsWrite::failed_said_before;
  report_file_problem(problem, path.c_str(), errno);
  settings_problem_said = true;
  return SettingsWrite::failed;
}

constexpr const char* damaged_lines[] = {"環境設定データが破損しています。", "デフォルトの状態にセットしました。"};
constexpr const char* unsaved_lines[] = {"環境設定データを保存できませんでした。", "設定はゲームの終了まで有効です。"};
constexpr int notice_lines = 2;
// The least time the notice of a failed write shows, so that a key still held from the screen before does not
// close it unseen.
constexpr int unsaved_notice_ms = 1000;

// Draws the notice's red lines, 30 pixels apart from 50, 50, until A, B, C or X is held (not before `least_ms` have
// passed) or the game is asked to quit. Text on the engine's default target does not reach the window by itself
// here: each pass draws on the back screen and presents it, so the notice is seen while it waits.
void show_notice(const char* const* lines, int count, int least_ms) {
  ChangeDefaultFontSize(12);
  ChangeDefaultFontThickness(2);
  const int red = MakeColorValue(full_level, 0, 0);
  SelectDrawTarget(-2);
  const int start = GetMillisecondCount(0);
  while (ProcessMessage() == 0) {
    const bool held = IsKeyDown(key_a) || IsKeyDown(key_b) || IsKeyDown(key_c) || IsKeyDown(key_x);
    if (held && GetMillisecondCount(0) - start >= least_ms) break;
    ClearCurrentDrawScreen();
    for (int i = 0; i < count; ++i) DrawTextFormatted(50, 50 + 30 * i, red, "%s", lines[i]);
    PresentBackScreen();
    if (least_ms > 0) WaitPumpingMessagesEntry(16);
  }
}

}  // namespace

int clear_level_from_marker(const std::uint8_t* marker) {
  const int sum = marker[0] + marker[1] + marker[2] + marker[3];
  if (sum == marker_sum_1) return 1;
  if (sum == marker_sum_2) return 2;
  return 0;
}

SettingsCheck take_settings_record(const std::uint8_t* bytes, std::size_t length) {
  if (length > settings_record_size) length = settings_record_size;
  std::memset(settings_record, 0, sizeof settings_record);
  if (length > 0) std::memcpy(settings_record, bytes, length);

  button_map[0] = 0;
  for (int b = 1; b <= pad_button_count; ++b) button_map[b] = settings_record[b];
  clear_level = static_cast<std::uint8_t>(clear_level_from_marker(settings_record + settings_marker));
  bgm_volume = settings_record[settings_bgm_volume] > max_volume ? max_volume : settings_record[settings_bgm_volume];
  se_volume = settings_record[settings_se_volume] > max_volume ? max_volume : settings_record[settings_se_volume];

  bool invalid = length < static_cast<std::size_t>(settings_record_size);
  bool seen[action_count + 1] = {};
  for (int b = 0; b <= pad_button_count; ++b) {
    const int a = button_map[b];
    if (a > action_count || seen[a]) {
      invalid = true;
      continue;
    }
    seen[a] = true;
  }
  if (settings_record[settings_window] <= 1) {
    window_flag = settings_record[settings_window];
  } else {
    // A damaged window byte gives the window, as the repaired record says.
    window_flag = 1;
    invalid = true;
  }
  texture_graphics_flag = settings_record[settings_graphics] == 0 ? 1 : 0;
  return invalid ? SettingsCheck::invalid : SettingsCheck::valid;
}

void repair_settings_record() {
  for (int b = 1; b <= pad_button_count; ++b) {
    button_map[b] = b;
    settings_record[b] = static_cast<std::uint8_t>(b);
  }
  // A damaged record's volumes and window byte are not trusted: the game goes on windowed at full volume, as after a
  // missing file, and the record says the same. The marker bytes, and so the clear level read from them, are kept.
  settings_record[settings_bgm_volume] = settings_record[settings_se_volume] = max_volume;
  settings_record[settings_window] = 1;
  bgm_volume = se_volume = max_volume;
  window_flag = 1;
  texture_graphics_flag = 1;
}

void read_settings() {
  settings_problem_said = false;
  const std::string path = game_file_path(settings_file_name);
  std::uint8_t bytes[settings_record_size] = {};
  std::size_t length = 0;
  const FileRead result = read_file_start(path.c_str(), bytes, sizeof bytes, &length);
  if (result != FileRead::read) {
    // An unreadable file is said (by the write, which keeps it); the game runs on the defaults.
    for (int b = 1; b <= 8; ++b) button_map[b] = b;
    clear_level = 0;
    bgm_volume = 100;
    se_volume = 100;
    window_flag = 1;
    texture_graphics_flag = 1;
    save_settings();
    return;
  }
  if (take_settings_record(bytes, length) == SettingsCheck::valid) return;

  // The repaired record keeps the damaged one's marker, so a game ended during the notice keeps its clear level.
  repair_settings_record();
  if (write_settings_file() == SettingsWrite::failed) {
    const char* const lines[] = {damaged_lines[0], damaged_lines[1], unsaved_lines[0], unsaved_lines[1]};
    show_notice(lines, 2 * notice_lines, unsaved_notice_ms);
  } else {
    show_notice(damaged_lines, notice_lines, 0);
  }
}

void save_settings() {
  for (int b = 1; b <= 8; ++b) settings_record[b] = static_cast<std::uint8_t>(button_map[b]);
  write_marker();
  settings_record[settings_bgm_volume] = static_cast<std::uint8_t>(bgm_volume);
  settings_record[settings_se_volume] = static_cast<std::uint8_t>(se_volume);
  settings_record[settings_window] = window_flag != 0 ? 1 : 0;
  settings_record[settings_graphics] = texture_graphics_flag == 0 ? 1 : 0;
  if (write_settings_file() == SettingsWrite::failed) show_notice(unsaved_lines, notice_lines, unsaved_notice_ms);
  WaitPumpingMessagesEntry(500);
}

void map_buttons(int pad) {
  std::memset(action_flags, 0, sizeof action_flags);
  for (int b = 1; b <= pad_button_count; ++b) {
    if ((pad & pad_button(b)) == 0) continue;
    const int a = button_map[b];
    if (a >= 1 && a <= action_count) action_flags[a - 1] = 1;
  }
}

void assign_button(int button) {
  if (button < 1 || button > 8) return;
  const int a = menu_counter_b + 1;
  for (int k = 1; k <= pad_button_count; ++k) {
    if (button_map_edit[k] == a) {
      button_map_edit[k] = button_map_edit[button];
      button_map_edit[button] = a;
      return;
    }
  }
  button_map_edit[button] = a;
}

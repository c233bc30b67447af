/*
 * Starts the engine and runs the frame loop. game_main sets up the window before StartEngine, then
 * reads the settings, chooses the screen mode and texture use from them, loads the common images
 * and enters mode_first_frame. run_frame then clears the screen, reads the pad, runs the current
 * mode, draws the flash, presents the frame and sleeps out the rest of frame_ms. The loop ends on
 * Escape, on quit_requested, or when ProcessMessage ends it.
 */
#include "game/flow/main_loop.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/frame_state.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/screen_helpers.h"
#include "game/flow/atomic_file.h"
#include "game/flow/game_modes.h"
#include "game/flow/settings.h"

namespace {

constexpr const char* window_title = "Selvarinthaxis  ver 1.0.1";
constexpr int icon_resource = 101;

void (*frame_start_hook)() = nullptr;

// The resources-missing screen also says so on stderr, once, with the folder the game looked in.
void report_missing_resources() {
  // Static, so the message is printed once per process, on the first frame found in that mode.
  static bool reported = false;
  if (reported || game_mode != mode_resources_missing) return;
  reported = true;
  char folder[4096];
  // If the folder can't be read, the message names "." instead.
  if (getcwd(folder, sizeof folder) == nullptr) std::strcpy(folder, ".");
  std::fprintf(stderr, "selvarinthaxis: game data missing or damaged in %s (it needs gsx/, ssez/ and bgm/ there)\n",
               folder);
}

void start_up_before_engine() {
  ChangeWindowMode(1);
  SetWindowTitle(window_title);
  SetLogFileOutput(0);
  SetWindowIconResource(icon_resource);
  ChangeDefaultFontThickness(2);
}

void choose_screen_mode() {
  // window_flag 1 keeps the window and its icon; any other value selects a 640 x 480, 32-bit, 60
  // Hz full screen.
  if (window_flag == 1) {
    ChangeWindowMode(1);
    SetWindowTitle(window_title);
    SetLogFileOutput(0);
    SetWindowIconResource(icon_resource);
  } else {
    SelectScreenMode(640, 480, 32, 60);
    ChangeWindowMode(0);
    SetWindowTitle(window_title);
    SetLogFileOutput(0);
  }
}

// One pass of the frame loop; false when the loop is to end.
bool run_frame() {
  if (frame_start_hook != nullptr) frame_start_hook();
  // Escape or a quit request ends the loop before anything is drawn that frame.
  if (IsKeyDown(key_escape) || quit_requested) return false;
  ClearCurrentDrawScreen();
  frame_start_ms = GetMillisecondCount(0);
  const int pad = GetPadInputBits(0x1001);
  map_buttons(pad);
  run_game_mode(pad);
  report_missing_resources();
  draw_flash();
  // The request is cleared after drawing, so a flash lasts one frame unless a mode requests it
  // again.
  flash_request = 0;
  PresentBackScreen();
  // Unsigned: the millisecond clock wraps at 2^32, so a signed difference would overflow after 24.8 days of uptime.
  // The thread sleeps until the count is due instead of spinning on it.
  const int frame_end_ms = static_cast<int>(static_cast<unsigned>(frame_start_ms) + static_cast<unsigned>(frame_ms));
  while (static_cast<unsigned>(GetMillisecondCount(0)) - static_cast<unsigned>(frame_start_ms) <
         static_cast<unsigned>(frame_ms)) {
    SleepUntilMillisecondCount(frame_end_ms);
  }
  // A non-zero result from ProcessMessage ends the loop.
  return ProcessMessage() == 0;
}

}  // namespace

void set_frame_start_hook(void (*hook)()) { frame_start_hook = hook; }

void draw_flash() {
  int r = full_level, g = full_level, b = full_level, alpha = 128;
  switch (flash_request) {
    case flash_hero:
      // Hero 0's flash is black; every other hero's is white.
      if (hero == 0) r = g = b = 0;
      break;
    case flash_white: break;
    // The alpha comes from scene_state.step_frames, so the scene's step timer drives this fade.
    case flash_fading_white: alpha = scene_state.step_frames; break;
    case flash_yellow: b = 0; break;
    default: return;
  }
  SetBlendMode(blend_alpha, alpha);
  DrawRectangle(0, 0, screen_w, screen_h, MakeColorValue(r, g, b), 1);
  SetBlendMode(blend_none, full_level);
}

int game_main() {
  screen_phase = 0;
  assets_ok = 1;
  start_up_before_engine();
  if (StartEngine() == -1) return -1;
  prepare_game_files();
  SetUseArchiveFiles(1);
  SetArchiveExtension("sss");
  // Maps each index 0..pad_button_count to itself before the settings are read.
  for (int i = 0; i <= pad_button_count; ++i) button_map[i] = i;
  action_flags_lead = 0;
  for (std::uint8_t& flag : action_flags) flag = 0;

  read_settings();
  // Runs after read_settings and uses window_flag and texture_graphics_flag as they stand after
  // it.
  choose_screen_mode();
  if (texture_graphics_flag == 0) {
    SetUseTextureGraphics(0);
    SetUseVideoMemoryFlag(0);
  }
  SetUseArchiveFiles(1);
  SetArchiveExtension("PAC");
  SetArchiveKeyString("3842");
  // The settings are written back right after they are read.
  save_settings();
  load_common_images();
  SelectDrawTarget(-2);
  game_mode = mode_first_frame;
  stage_phase = 1;
  ChangeDefaultFontSize(12);
  ChangeDefaultFontThickness(2);

  if (ProcessMessage() == 0) {
    while (run_frame()) {
    }
  }
  EndEngine();
  return 0;
}

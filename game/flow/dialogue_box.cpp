/*
 * Runs a conversation one frame at a time over the shared scene_state. dialogue_box types the
 * current row's two lines, two bytes per step, and draws the speaker tag and both lines. On a MAIN
 * press it either shows the row whole or moves to the next row, counting pages against
 * page_end_table. draw_portraits slides the portrait pair and the text window by their SlideState.
 * The open, talk and close step functions wrap these two for a scene. reset_scene_state must run
 * first: it parks the positions and sets box_ready to 0, so the next dialogue_box starts the
 * conversation at row 0.
 */
#include "game/flow/dialogue_box.h"

#include <cstring>

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/screen_helpers.h"
#include "game/flow/dialogue_text.h"
#include "game/flow/settings.h"

// Stays -1 until a screen stores a sheet here; draw_portrait_pair passes it to DrawGraphPart as it
// stands.
int right_portrait_sheet = -1;

namespace {

// The frames a character takes to type, the portraits' cell size, and the window's top and the portraits' x when
// shown and hidden, with how far they slide a frame.
struct DialogueLayout {
  int typing_frames, portrait_width, portrait_height, window_shown_y, window_hidden_y, window_slide_speed,
      left_portrait_shown_x, left_portrait_hidden_x, right_portrait_hidden_x, portrait_slide_speed;
};
// Worked numbers: a 40-byte line gains two bytes every 5 frames, so it types in 20 steps, or 100
// frames. The window rises from 500 to 380 at 5 a frame in 24 frames. The left portrait moves 7 a
// frame until it is at least 10, so from -300 it stops at 15 after 45 frames, and the right one
// stops at 385.
constexpr DialogueLayout layout{5, 350, 500, 380, 500, 5, 10, -300, 700, 7};

// CP932 lead bytes in 0x81..0x9F and 0xE0..0xFC begin a two-byte character; every other byte
// stands alone.
bool cp932_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Bounded at 79 bytes, so even an unterminated line gives a length that leaves room for a zero
// byte in an 80-byte buffer.
int line_length(const char* line) { return static_cast<int>(strnlen(line, dialogue_line_bytes - 1)); }

// Shows the first 2 x chars bytes of `line` in `buffer` (never half a character); the rest of the buffer is zero.
void type_into(char* buffer, const char* line, int chars) {
  const int length = line_length(line);
  int shown = 2 * chars;
  // Capped at 79 so the copy always leaves at least one zero byte behind it.
  if (shown > dialogue_line_bytes - 1) shown = dialogue_line_bytes - 1;
  // Example: for a line made only of two-byte characters, chars 3 gives 6 bytes, which is three
  // whole characters. If the line starts with one single-byte character, the same 6 would split
  // the third two-byte character, so only 5 bytes are kept.
  const int whole = cp932_whole_prefix(line, length, shown);
  std::memcpy(buffer, line, static_cast<std::size_t>(whole));
  // Zeroes the buffer, taken to be dialogue_line_bytes long, up to its end, so nothing is left
  // beyond the prefix.
  std::memset(buffer + whole, 0, static_cast<std::size_t>(dialogue_line_bytes - whole));
}

// Runs when MAIN is pressed during typing. It puts the whole line in at once, with the same zero
// fill as type_into.
void show_whole(char* buffer, const char* line) {
  const int length = line_length(line);
  std::memcpy(buffer, line, static_cast<std::size_t>(length));
  std::memset(buffer + length, 0, static_cast<std::size_t>(dialogue_line_bytes - length));
}

// The tag and its colour depend on the speaker, the hero and the game mode. speaker_none or any
// other value draws no tag.
void draw_tag(int event, int row, std::uint16_t speaker) {
  const char* tag = nullptr;
  int r = 0, g = 0, b = 0;
  if (speaker == speaker_hero) {
    if (hero == 0) {
      tag = "【ガレオ】", r = 196, g = 196, b = full_level;
    } else {
      tag = "【リセル】", r = full_level, g = 168, b = 168;
    }
  } else if (speaker == speaker_other) {
    if (game_mode == mode_shop) {
      if (hero == 0) {
        tag = "【ヌベト】", r = full_level, g = 128, b = full_level;
      } else {
        tag = "【ブラム】", r = full_level, g = 128, b = 0;
      }
    } else if (game_mode == mode_cathedral) {
      // Hero 1's cathedral resident is the priest.
      if (hero == 1) {
        tag = "【 神父 】", r = g = b = 196;
      } else {
        tag = "【ソフネ】", r = 128, g = 128, b = full_level;
      }
    } else {
      // In event 14 the other speaker's tag is hidden until row 20.
      tag = (event == 14 && row < 20) ? "【？？？】" : "【 ザミ 】";
      r = 180, g = 104, b = full_level;
    }
  }
  if (tag != nullptr) DrawTextFormatted(90, 391, MakeColorValue(r, g, b), "%s", tag);
}

// Expression cell of a portrait code, or -1 for no portrait.
int portrait_cell(const char* code) {
  // Only the first character is read, so "1" to "5" give cells 0 to 4 whatever follows. Cells sit
  // portrait_width apart in the sheet.
  if (code[0] >= '1' && code[0] <= '5') return code[0] - '1';
  return -1;
}

void draw_portrait_pair(int row) {
  // Reads rows of story_event, not of the event given to dialogue_box, so portraits and text match
  // only when the two are the same.
  const DialogueRow& r = dialogue_row(story_event, row);
  const int left = portrait_cell(r.left);
  const int right = portrait_cell(r.right);
  if (left >= 0) {
    // Drawn 50 pixels left of the slide x. The left portrait comes from the hero's stand sheet,
    // the right one from right_portrait_sheet.
    DrawGraphPart(scene_state.left_x - 50, 0, left * layout.portrait_width, 0, layout.portrait_width,
                  layout.portrait_height, hero_stand, 1, 0);
  }
  if (right >= 0) {
    DrawGraphPart(scene_state.right_x - 50, 0, right * layout.portrait_width, 0, layout.portrait_width,
                  layout.portrait_height, right_portrait_sheet, 1, 0);
  }
}

void draw_window() {
  SetBlendMode(blend_alpha, 190);
  DrawGraphPart(37, scene_state.window_y, 0, 0, 566, 83, menu_pics[menu_pic_menu_05], 1, 0);
  SetBlendMode(blend_none, full_level);
}

}  // namespace

// Walks forward from the start, because only the bytes before a given byte show whether it is a
// lead byte or a trail byte. Returns 0 when limit is 0 or less.
int cp932_whole_prefix(const char* text, int length, int limit) {
  if (limit > length) limit = length;
  int at = 0;
  while (at < limit) {
    const int width = cp932_lead_byte(static_cast<unsigned char>(text[at])) ? 2 : 1;
    if (at + width > limit) break;
    at += width;
  }
  return at;
}

void dialogue_box(int event, int pad) {
  SceneState& s = scene_state;
  map_buttons(pad);
  if (s.box_ready == 0) {
    s.phase = typing_line1;
    s.row = 0;
    s.chars = 0;
    s.page = 0;
    s.box_ready = 1;
  }
  // Rows past the table read as empty rows.
  const DialogueRow& row = dialogue_row(event, s.row);

  // tick counts frames, and each typing_frames-th frame adds one step. A line is done once 2 ×
  // chars reaches its length, so an empty line finishes on its first step.
  if (++s.tick == layout.typing_frames) {
    ++s.chars;
    if (s.phase == typing_line1) {
      type_into(s.line1, row.line1, s.chars);
      if (2 * s.chars >= line_length(row.line1)) {
        s.phase = typing_line2;
        s.chars = 0;
      }
    } else if (s.phase == typing_line2) {
      type_into(s.line2, row.line2, s.chars);
      if (2 * s.chars >= line_length(row.line2)) {
        s.phase = row_complete;
        s.chars = 0;
      }
    }
  }

  draw_tag(event, s.row, row.speaker);
  const int white = white_value();
  DrawTextFormatted(100, 413, white, "%s", s.line1);
  DrawTextFormatted(100, 435, white, "%s", s.line2);
  // tick also keeps counting during row_complete and wraps back to 0 here.
  if (s.tick == layout.typing_frames) s.tick = 0;

  if (!latch_keys(action_held(action_main))) return;
  // A press on a finished row moves to the next row; a press while typing completes both lines at
  // once.
  if (s.phase == row_complete) {
    ++s.row;
    s.phase = typing_line1;
    s.chars = 0;
    std::memset(s.line1, 0, sizeof s.line1);
    std::memset(s.line2, 0, sizeof s.line2);
    // A page ends when the new row count equals the event's page_end_table entry. That counts the
    // page and moves the scene on one step with its frame count at 0, which is how a talk step
    // ends. Events outside 0..100 never end a page here.
    const bool known_event = event >= 0 && event < dialogue_event_count;
    if (known_event && s.page >= 0 && s.page < dialogue_pages_per_event &&
        static_cast<std::uint32_t>(s.row) == page_end_table[event * dialogue_pages_per_event + s.page]) {
      ++s.page;
      ++s.step;
      s.step_frames = 0;
    }
  } else {
    show_whole(s.line1, row.line1);
    show_whole(s.line2, row.line2);
    s.phase = row_complete;
  }
}

void draw_portraits() {
  SceneState& s = scene_state;
  switch (s.portrait_state) {
    case slide_in:
      draw_portrait_pair(s.row);
      if (s.left_x < layout.left_portrait_shown_x) {
        s.left_x += layout.portrait_slide_speed;
        s.right_x -= layout.portrait_slide_speed;
      } else {
        s.portrait_state = slide_shown;
      }
      break;
    case slide_shown: draw_portrait_pair(s.row); break;
    case slide_out:
      // The confirming press has already moved the row on: show the row that was just confirmed.
      draw_portrait_pair(s.row > 0 ? s.row - 1 : 0);
      // From 15, stepping 7 a frame reaches exactly -300 after 45 frames. The right portrait goes
      // back to 700.
      if (s.left_x > layout.left_portrait_hidden_x) {
        s.left_x -= layout.portrait_slide_speed;
        s.right_x += layout.portrait_slide_speed;
      } else {
        s.portrait_state = slide_hidden;
      }
      break;
    // slide_hidden draws nothing.
    default: break;
  }
  switch (s.window_state) {
    case slide_in:
      draw_window();
      if (s.window_y > layout.window_shown_y) {
        s.window_y -= layout.window_slide_speed;
      } else {
        s.window_state = slide_shown;
      }
      break;
    case slide_shown: draw_window(); break;
    case slide_out:
      draw_window();
      if (s.window_y < layout.window_hidden_y) {
        s.window_y += layout.window_slide_speed;
      } else {
        s.window_state = slide_hidden;
      }
      break;
    default: break;
  }
}

// Leaves step alone, since that belongs to the caller. box_ready 0 makes the next dialogue_box
// reset row, page, phase and chars.
void reset_scene_state() {
  SceneState& s = scene_state;
  s.row = 0;
  s.initialised = 1;
  s.window_state = slide_hidden;
  s.window_y = layout.window_hidden_y;
  s.portrait_state = slide_hidden;
  s.left_x = layout.left_portrait_hidden_x;
  s.right_x = layout.right_portrait_hidden_x;
  s.box_ready = 0;
  s.step_frames = 0;
  s.tick = 0;
  s.flash_count = 0;
  s.actor_frames = 0;
}

bool open_scene_step() {
  SceneState& s = scene_state;
  // step_frames 0 marks the step's first frame, and only that frame starts both slides.
  if (s.step_frames == 0) s.window_state = s.portrait_state = slide_in;
  ++s.step_frames;
  draw_portraits();
  if (s.window_state != slide_shown || s.portrait_state != slide_shown) return false;
  next_scene_step();
  return true;
}

void talk_scene_step(int event, int pad) {
  draw_portraits();
  dialogue_box(event, pad);
}

bool close_scene_step() {
  SceneState& s = scene_state;
  // Unlike opening, closing does not advance the step; the caller does that when this returns
  // true.
  if (s.step_frames == 0) s.window_state = s.portrait_state = slide_out;
  ++s.step_frames;
  draw_portraits();
  return s.window_state == slide_hidden && s.portrait_state == slide_hidden;
}

void next_scene_step() {
  ++scene_state.step;
  scene_state.step_frames = 0;
}

void draw_screen_box(int r, int g, int b, int alpha) {
  SetBlendMode(blend_alpha, alpha);
  DrawRectangle(0, 0, screen_w, screen_h, MakeColorValue(r, g, b), 1);
  SetBlendMode(blend_none, full_level);
}

#include "game/flow/captions.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/public_api.h"
#include "game/common/frame_state.h"
#include "game/common/game_constants.h"
#include "game/common/player_globals.h"
#include "game/common/screen_helpers.h"
#include "game/common/stage_state.h"
#include "game/flow/item_texts.h"
#include "game/player/pickups.h"

namespace {

struct Box {
  int x1, y1, x2, y2;
};
// The caption boxes by width.
struct CaptionBoxes {
  Box narrow, medium, wide;
};
constexpr CaptionBoxes caption_boxes{{230, 50, 410, 80}, {180, 50, 460, 80}, {150, 50, 490, 80}};

constexpr const char* sacred_treasure_caption = "神器を手に入れたことにより、新たな力が備わった！";
constexpr const char* gemstone_power_caption = "ジェムストーンに、魔力が込められていた！";
constexpr const char* sp_low_caption = "  SPが足りない。  ";
constexpr const char* save_failed_caption = "セーブできませんでした。";
constexpr const char* save_unreadable_caption = "読み込めないセーブデータがあります。";

// Hero 1's skill caption by stage 1..6.
constexpr int hero1_chain_codes[6] = {9012, 9013, 9015, 9010, 9014, 9011};

// Widths in bytes (6 pixels each at the caption font) that centre a text drawn from its class's text x in its box.
constexpr int narrow_width = 20;
constexpr int wide_width = 23;
// Every skill caption is padded to this one width.
constexpr int skill_width = 41;

// The caption built for a code; each call replaces the previous text.
char built_caption[128];

// `text` with blanks before and after so that it spans `width` bytes with the text in the middle (a text as wide
// or wider stands unpadded).
const char* centred(const char* text, int width) {
  const int length = static_cast<int>(std::strlen(text));
  const int left = length < width ? (width - length) / 2 : 0;
  const int right = length < width ? width - length - left : 0;
  std::snprintf(built_caption, sizeof built_caption, "%*s%s%*s", left, "", text, right, "");
  return built_caption;
}

// "<name> 獲得", centred to `width`, or null for a thing without a name.
const char* obtained(const char* name, int width) {
  if (name == nullptr) return nullptr;
  char text[96];
  std::snprintf(text, sizeof text, "%s 獲得", name);
  return centred(text, width);
}

const char* money_caption(int code) {
  char text[32];
  std::snprintf(text, sizeof text, "+%d Plix", pickup_money(code));
  return centred(text, narrow_width);
}

const char* skill_caption(int code) {
  const char* name = skill_name(caption_skill(code));
  if (name == nullptr) return nullptr;
  char text[96];
  std::snprintf(text, sizeof text, "スキル「%s」%s", name,
                code < hero1_skill_caption_base ? "を覚えた！" : "を会得した！");
  const int length = static_cast<int>(std::strlen(text));
  std::snprintf(built_caption, sizeof built_caption, "%s%*s", text, length < skill_width ? skill_width - length : 0,
                "");
  return built_caption;
}

// Text x of a code with a text.
int text_x(int code) {
  if (code == sp_low_caption_code) return 270;
  if (code >= accessory_caption_base && code <= last_accessory_caption) return 250;
  if (code == sacred_treasure_caption_code || code == gemstone_power_caption_code) return 180;
  if (code == save_failed_caption_code) return 248;      // 24 bytes in the medium box
  if (code == save_unreadable_caption_code) return 212;  // 36 bytes in the medium box
  if (caption_skill(code) >= 0) return 205;
  return 260;
}

const Box& box_of(int code) {
  if (code == sp_low_caption_code || code < accessory_caption_base) return caption_boxes.narrow;
  if (code <= gemstone_power_caption_code) return caption_boxes.wide;
  return caption_boxes.medium;
}

// The follow-up of the sacred treasure and gemstone power captions: the skill the stage's treasure taught; 0 for
// stages without one.
int chained_code() {
  if (hero == 0) return stage >= 1 && stage <= 5 ? hero0_skill_caption_base - 1 + stage : 0;
  if (hero == 1 && stage >= 1 && stage <= 6) return hero1_chain_codes[stage - 1];
  return 0;
}

}  // namespace

int caption_duration(int code) { return code >= sword_caption_base && code != sp_low_caption_code ? 3500 : 1000; }

const char* caption_text(int code) {
  if (pickup_money(code) > 0) return money_caption(code);
  if (code >= key_item_caption_base && code <= key_item_caption_base + 4) {
    return obtained(key_item_name(code - key_item_caption_base), narrow_width);
  }
  if (code >= gemstone_caption_base && code <= gemstone_caption_base + 5) {
    return obtained(gemstone_name(code - gemstone_caption_base), narrow_width);
  }
  if (caption_sword(code) >= 0) return obtained(sword_name(caption_sword(code)), narrow_width);
  if (caption_accessory(code) >= 0) return obtained(accessory_name(caption_accessory(code)), wide_width);
  if (code == sacred_treasure_caption_code) return sacred_treasure_caption;
  if (code == gemstone_power_caption_code) return gemstone_power_caption;
  if (caption_skill(code) >= 0) return skill_caption(code);
  if (code == sp_low_caption_code) return sp_low_caption;
  if (code == save_failed_caption_code) return save_failed_caption;
  if (code == save_unreadable_caption_code) return save_unreadable_caption;
  return nullptr;
}

void draw_caption() {
  const int code = caption_code;
  if (code == 0) return;
  const char* text = caption_text(code);
  if (text == nullptr) {
    caption_code = 0;
    return;
  }
  const int now = frame_start_ms;
  // 64-bit so that a start time far from now cannot overflow the difference.
  if (static_cast<std::int64_t>(now) - caption_start < caption_duration(code)) {
    const Box& box = box_of(code);
    SetBlendMode(blend_alpha, 168);
    DrawRectangle(box.x1, box.y1, box.x2, box.y2, white_value(), 1);
    DrawRectangle(box.x1 + 2, box.y1 + 2, box.x2 - 2, box.y2 - 2, MakeColorValue(122, 143, 231), 0);
    SetBlendMode(blend_none, full_level);
    ChangeDefaultFontSize(12);
    ChangeDefaultFontThickness(2);
    DrawTextFormatted(text_x(code), 59, MakeColorValue(0, 0, 0), "%s", text);
    return;
  }
  if (code == sacred_treasure_caption_code || code == gemstone_power_caption_code) {
    caption_code = chained_code();
    caption_start = now;
    return;
  }
  caption_code = 0;
}

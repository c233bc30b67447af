#include "tests/playthrough/driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "engine/core/random.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/scene_state.h"
#include "game/common/screen_helpers.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/enemy/kind_tuning.h"
#include "game/flow/game_menu.h"
#include "game/flow/game_modes.h"
#include "game/flow/location_select.h"
#include "game/flow/main_loop.h"
#include "game/flow/save_file.h"
#include "game/flow/shop_screen.h"
#include "game/flow/stage_play.h"
#include "game/player/combat.h"
#include "game/player/melee.h"
#include "game/player/pickups.h"
#include "game/player/player_update.h"
#include "game/player/skills.h"
#include "game/stage/level_data.h"
#include "game/stage/stage_object.h"
#include "platform/display/headless_display.h"
#include "platform/input/headless_input_script.h"
#include "tools/passability/area_run.h"
#include "tools/passability/search.h"

namespace playthrough {

namespace {

constexpr int kKeyPause = key_d;
constexpr int kKeyNextSkill = key_q;
constexpr int kHealSkill = skill_heal;
// Frames the hero walks towards a recovery item before it gives up on it.
constexpr int kPickupPatience = 150;

// Stage frames the walker backs off to the left when the way ahead stays shut, before it tries again.
constexpr int kBackOffAfter = 400;
constexpr int kBackOffFrames = 40;
// Frames the fighter keeps at one enemy whose hit points do not fall before it walks on past it.
constexpr int kFightPatience = 300;
// Gap between the hero's body and an enemy's hit box from which the close attacks are struck (they reach 60).
constexpr int kMeleeReach = 50;
// Following a route: a waypoint within this many pixels (each way) counts as reached; off the route, the nearest
// waypoint within kResyncRadius (summed both ways) among kResyncBehind before and kResyncAhead after the current step
// picks it up again; the walk back towards a waypoint gives up on it after kSteerLimit frames.
constexpr int kOnRoute = 4;
constexpr int kResyncRadius = 24;
constexpr int kResyncBehind = 20;
constexpr int kResyncAhead = 120;
constexpr int kSteerLimit = 240;
// Frames a walking step may take beyond its own before the hero counts as off the route.
constexpr int kWalkSlack = 60;
// Planning along a route: the plan heads for a waypoint about this many route frames ahead (on a floor where one is
// near), or for the next goal before it, within a budget of simulated frames; each hit point lost costs
// kHitPointCost frames for a hero of 100 hit points, more in proportion for a sturdier one (the second hero's later
// stages, where the walkers' swings reach it, are passed only when its plans keep clear of them).
constexpr int kPlanHorizon = 150;
constexpr int kNearHorizon = 30;  // a nearer target when the usual ones are out of reach
constexpr int kStandingSearch = 200;
constexpr long kPlanBudget = 30000;
constexpr int kHitPointCost = 30;
constexpr int kRouteFramesAfterFailure = 60;
constexpr int kWaitAfterFailure = 20;
constexpr int kFailuresBeforeRoute = 2;
constexpr int kFailuresBeforeHealing = 1;
constexpr int kMaxBudgetScale = 2;
constexpr int kAreaFailuresBeforeRoute = 24;
constexpr int kPlanTargets = 3;
// A plan that falls short of its target is not taken when it ends this far below both the hero and the target.
constexpr int kDropLimit = 120;
constexpr int kOrbReach = 800;
// Coins worth fetching off the route (the kinds worth 50 and 500; the shop's healing items cost up to 500) within
// this many pixels across and up, and no lower than the hero's own floor (a way down may not lead back).
constexpr int kCoinReachX = 480;
constexpr int kCoinReachUp = 240;
constexpr int kCoinReachDown = 100;  // the coin's top above the hero's feet
// Frames between an ending's milestone and its picture: it opens on white for longer than other screens fade in.
constexpr int kEndingCaptureDelay = 400;
// The prologue holds black for about 285 frames, then fades its four text strips in one after another: the picture is
// taken once all four show, before the first press can end the scene.
constexpr int kPrologueCaptureDelay = 800;
// The boss event fades in from black over about 85 frames and the hero walks in some 200 frames later: the picture
// is taken with the hero in sight, before the first talk.
constexpr int kBossEventCaptureDelay = 420;

const char* ErrandName(ErrandKind kind) {
  switch (kind) {
    case ErrandKind::new_game: return "new game";
    case ErrandKind::load: return "load";
    case ErrandKind::save: return "save";
    case ErrandKind::stage: return "stage";
    case ErrandKind::ending: return "ending";
    case ErrandKind::buy: return "buy";
  }
  return "?";
}

bool SceneMode(int mode) {
  return mode == mode_logo || mode == mode_first_frame || mode == mode_sound_loading || mode == mode_prologue ||
         mode == mode_event_scene || mode == mode_boss_event || mode == mode_first_ending || mode == mode_second_ending;
}

void Hold(const std::vector<int>& keys) {
  platform::headless::SetInputScript({{keys, {}}});
  platform::headless::StepInputScript();
}

Driver* installed = nullptr;

// Per enemy record of the area: the hit points last seen and the frames fought since they last fell; for a great
// walker also the x it was last seen at and the frames it has stood there idling.
struct Foe {
  bool seen = false;
  int hp = 0;
  int still = 0;
  int x = 0;
  int parked = 0;
};
Foe foes[enemy_pool_size];

// The bosses: the hovering caster, the brawler of the story scene, the great walkers (the last of them leaves the
// stage's orb behind) and the giant of the arena.
bool Boss(const EnemyRecord& e) {
  return e.type == enemy_hovering_caster || e.type == enemy_brawler || e.type == enemy_great_walker ||
         e.type == enemy_giant;
}

// True when a floor the hero can stand on (and that stays) lies under the screen columns `ahead` .. `ahead` + 25
// pixels right of its feet (hero_boxes.feet), no deeper than `depth` pixels below them.
bool FloorAhead(int ahead, int depth) {
  const HeroBox& f = hero_boxes.feet;
  const int x0 = mx + f.x0 + ahead, x1 = mx + f.x1 + ahead, feet = my + f.y1;
  for (const StageObject& g : gimmicks) {
    if (g.in_use != 1 || g.solid == 0 || g.type == gimmick_deadly_floor || g.type == gimmick_falling_floor) continue;
    const int left = g.x + g.box_x0 - g_x, right = g.x + g.box_x1 - g_x, top = g.y + g.box_y0 + g_y;
    if (right > x0 && left < x1 && top >= feet - 60 && top <= feet + depth) return true;
  }
  return false;
}

bool OnFallingFloor() {
  return stand_gimmick >= 0 && stand_gimmick < gimmick_pool_size &&
         gimmicks[stand_gimmick].type == gimmick_falling_floor;
}

// True when a floor lies under the 25 columns `ahead` pixels beyond the hero's feet on the given side.
bool FloorBeside(bool right, int ahead) { return FloorAhead(right ? ahead : -ahead - 25, 160); }

// True when `first`, held for a frame or two, only starts what `next` goes on with (the dash before a dash jump).
bool IsLeadIn(const std::vector<int>& first, const std::vector<int>& next) {
  return !first.empty() && std::all_of(first.begin(), first.end(), [&](int k) {
    return std::find(next.begin(), next.end(), k) != next.end();
  }) && first.size() < next.size();
}

// Whether a box lies on the right of the hero standing at world x `hx`, and the gap between the hero's body
// (hero_contact) and the box on that side (negative where they overlap).
bool BoxOnRight(const HitBox& box, int hx) { return (box.left + box.right) / 2 >= hx + hero_contact.mid_x; }
int BodyGap(const HitBox& box, int hx) {
  return BoxOnRight(box, hx) ? box.left - (hx + hero_contact.right) : hx + hero_contact.left - box.right;
}

bool WalksOnly(const std::vector<int>& keys) {
  return std::all_of(keys.begin(), keys.end(), [](int k) { return k == key_left || k == key_right; });
}

// How far across from the hero a boss is still fought: a screen, and for the giant two, since the hero keeps ahead
// of its flame blobs until they fade, which may take it off the screen.
int BossSight(const EnemyRecord& e) { return e.type == enemy_giant ? 2 * screen_w : screen_w; }

// The record of a boss within sight of the hero, -1 for none; with `walkers`, only the great walkers, to which the
// plans lead (WalkerKeys fights them; FightKeys takes the other bosses).
int BossAround(bool walkers) {
  for (int i = 0; i < enemy_loop_end(); ++i) {
    const EnemyRecord& e = enemy_pool[i];
    if (e.state == enemy_active && Boss(e) && (!walkers || e.type == enemy_great_walker) &&
        std::abs(e.x - (g_x + mx)) < BossSight(e) && std::abs(e.y - (my - g_y)) < screen_h) {
      return i;
    }
  }
  return -1;
}

// The great walker to fight while the stage's orb is still to win, -1 for none: the one furthest right, since the
// hero comes at them from the right, clear of the other walker; else one still dying, whose fall brings out the orb
// (the hero waits by it). None once the orb is out: a walker that comes back then is left alone.
int WalkerToFight() {
  if (stage < 0 || stage >= static_cast<int>(std::size(stage_flags)) || stage_flags[stage] != 0) return -1;
  int best = -1, dying = -1;
  for (int i = 0; i < enemy_loop_end(); ++i) {
    const EnemyRecord& e = enemy_pool[i];
    if (e.type == enemy_skill_orb && e.state == enemy_active) return -1;
    if (e.type != enemy_great_walker) continue;
    if (e.state == enemy_dying) dying = i;
    if (e.state == enemy_active && (best < 0 || e.x > enemy_pool[best].x)) best = i;
  }
  return best >= 0 ? best : dying;
}

// A great walker's reach: its body (the hit box) and its ground wave, a box at the body's height reaching
// WaveReach(false) beyond the body's left side (WaveReach(true) beyond its right side), which it raises at frame
// `swing` of its swing for hidden_box_other_frames frames. The hero stands on the walker's floor WalkerFloor() below
// its cell's top: the walker's box ends on the floor, the hero's feet a few pixels into it.
int WaveReach(bool right) {
  const EnemyBoxRow& body = enemy_box_row(enemy_great_walker);
  const HazardBoxRow& wave = hazard_box_row(hazard_hidden_box_4);
  const GreatWalkerTuning& w = great_walker_tuning;
  return right ? w.wave_right_dx + wave.right - body.right : body.left - (w.wave_left_dx + wave.left);
}
int WalkerFloor() { return enemy_box_row(enemy_great_walker).bottom - hero_boxes.feet.y1 + 5; }
// The frames of a swing in which the wave may hurt, with a frame or two to spare each way.
constexpr int kWaveFrom = great_walker_tuning.swing - 2;
constexpr int kWaveTo = great_walker_tuning.swing + hidden_box_other_frames + 2;
// The fight keeps within this gap of the body; closer than kWalkerClose it steps back (touching the body hurts).
constexpr int kWalkerZone = 300;
constexpr int kWalkerClose = 8;
// The sword's swing from a walk reaches 59 pixels beyond the hero's body; it is started a few steps before that.
constexpr int kSwingReach = 56;
constexpr int kSwingStart = 74;
constexpr int kSwingFrames = 9;  // from the press to the hit, and a frame to stop
// The plans head for the walkers from within this many pixels of them.
constexpr int kWalkerApproach = 2000;
// A walker walks at the hero once the hero's middle is between its x + kWalkerSightLeft and x + kWalkerSightRight;
// one that has stood idling for kWalkerWait frames with the hero outside that window never comes, and the hero walks
// in.
constexpr int kWalkerSightLeft = -200;
constexpr int kWalkerSightRight = 400;
constexpr int kWalkerWait = 60;
// Height over the walkers' floor from which the hero drops down beside them, and the columns it looks along for it.
constexpr int kWalkerAbove = 200;
constexpr int kWalkerHigh = 700;  // the floors above their heads lie no higher than this
// The casters' cards: jumped when this near, the jump taking the hero's body out of their way for a while.
constexpr int kCardNear = 40;
constexpr int kCardJumpFrames = 40;
// The card casters: each starts a volley once its count (the flag) reaches volley_ready and throws its first card
// first_card frames in, and more up to the volley's end (mode 0 again). A strike at one holds the hero for its
// attack_frames, and a frame or two more.
constexpr int kStrikeFrames = attack_frames + 2;
constexpr int kCardClear = 60;  // the gap to a caster from which its card can be jumped
// A held jump lifts the hero's feet 128 pixels.
constexpr int kJumpRise = 128;
// The giant's volley: the hero keeps this far from its body while it throws, and from the flame blobs coming at it;
// one it cannot run from is jumped with this gap to go, rolling at it 4 pixels a frame (the jump takes the body over
// its top within 5 frames and keeps it there for some 40).
constexpr int kVolleyKeep = 160;
constexpr int kBlobKeep = 80;
constexpr int kBlobJumpFrom = 20;
constexpr int kBlobJumpTo = 36;
// The giant's beam comes out at frame kBeamFrame of its cast, kBeamMouthDy below the giant's y, and is gone by
// kBeamEnd.
constexpr int kBeamFrame = 50;
constexpr int kBeamMouthDy = 50;
constexpr int kBeamEnd = 140;
int FramesBeforeCard(const EnemyRecord& caster) {
  if (caster.type != enemy_card_caster) return 1 << 20;
  const CardCasterTuning& c = card_caster_tuning;
  return caster.mode == 0 ? c.volley_ready - caster.flag + c.first_card
                          : 0;  // within a volley a card may come at any time
}

}  // namespace

Driver::Driver(std::deque<Errand> errands, DriverOptions options)
    : errands_(std::move(errands)), options_(std::move(options)) {}

void InstallDriver(Driver* driver) {
  installed = driver;
  set_frame_start_hook([] { installed->Frame(); });
}

void Driver::Frame() {
  // One generator for the whole run, seeded before the first frame's draws.
  if (record_.frames == 0) SeedRandom(options_.seed);
  ++record_.frames;
  Capture();
  if (!over_) Observe();
  if (!over_ && record_.frames > options_.frame_limit) {
    std::string where = "mode " + std::to_string(game_mode);
    if (game_mode == mode_stage_play) {
      where = "stage " + std::to_string(stage) + " area " + std::to_string(area) + ", furthest x " +
              std::to_string(furthest_x_);
    }
    Finish("frame limit reached in " + where);
  }
  // Once over, the run idles until the last milestone's picture is taken, then leaves.
  if (over_) {
    Hold(captures_.empty() ? std::vector<int>{key_escape} : std::vector<int>{});
  } else {
    Hold(Decide());
  }
}

void Driver::Milestone(const std::string& name, int delay) {
  record_.milestones.push_back(std::to_string(record_.frames) + " " + name);
  std::string file;
  // A milestone met again (a retry after a death) is digested but not saved again.
  bool first = true;
  for (std::size_t i = 0; i + 1 < record_.milestones.size(); ++i) {
    const std::string& m = record_.milestones[i];
    first = first && m.compare(m.find(' ') + 1, std::string::npos, name) != 0;
  }
  if (first && !options_.capture_prefix.empty()) {
    char number[16];
    std::snprintf(number, sizeof number, "%02zu-", record_.milestones.size());
    file = options_.capture_prefix + number + name + ".png";
    for (std::size_t i = options_.capture_prefix.size(); i < file.size(); ++i) {
      if (file[i] == ' ' || file[i] == ',') file[i] = '_';
    }
  }
  // Screens open with a fade: the picture is taken a little later, once the screen shows.
  captures_.push_back({record_.frames + delay, file});
}

// Digests (and saves) the milestone pictures due this frame; the framebuffer holds the frame presented last.
void Driver::Capture() {
  while (!captures_.empty() && captures_.front().frame <= record_.frames) {
    const platform::headless::Framebuffer shown = platform::headless::GetFramebuffer();
    std::uint64_t h = record_.frame_digest == 0 ? 1469598103934665603ull : record_.frame_digest;
    for (std::uint32_t p : shown.pixels) h = (h ^ p) * 1099511628211ull;
    record_.frame_digest = h;
    if (!captures_.front().file.empty()) platform::headless::SaveFramebufferPng(captures_.front().file);
    captures_.pop_front();
  }
}

void Driver::Finish(const std::string& failure) {
  over_ = true;
  record_.failure = failure;
  record_.finished = failure.empty();
}

void Driver::NextErrand() {
  errands_.pop_front();
  slot_written_ = false;
  left_location_ = false;
  shop_done_ = false;
  shop_refusals_ = bought_ = 0;
  shop_count_ = -1;
  if (errands_.empty()) Finish("");
}

// Notes what the last frame did: milestones, deaths, continues, and errands that are done.
void Driver::Observe() {
  const int mode = game_mode;
  const int previous = last_mode_;
  last_mode_ = mode;
  if (mode == mode_corrupt_save) return Finish("the save to load is corrupt");
  if (mode == mode_resources_missing) return Finish("resources missing");

  // The game counts every death, on a stage and in the falling stage; loads and continues set the count back.
  if (deaths > last_deaths_ &&
      (mode == mode_stage_play || mode == mode_restart || mode == mode_game_over || mode == mode_fall_scene)) {
    record_.deaths += deaths - last_deaths_;
  }
  last_deaths_ = deaths;
  if (mode == mode_stage_play && PlayerState == player_story_scene && last_player_state_ != player_story_scene) {
    Milestone("scene of stage " + std::to_string(stage));
  }
  last_player_state_ = PlayerState;
  if (mode == mode_stage_play && stage * 10 + area != last_stage_area_) {
    last_stage_area_ = stage * 10 + area;
    stage_frames_ = 0;
    // A retry of the same area keeps its furthest point and its stall: only new ground or hits count as progress.
    if (last_stage_area_ != stalled_area_) {
      stalled_area_ = last_stage_area_;
      furthest_x_ = stalled_frames_ = 0;
    }
    for (Foe& foe : foes) foe = {};
    fetch_given_up_ = 0;
    fetch_target_ = -1;
    StartRoute();
    Milestone("stage " + std::to_string(stage) + " area " + std::to_string(area));
  }
  if (mode != mode_stage_play) last_stage_area_ = -1;
  if (mode == previous) {
    if (mode == mode_save && screen_phase == slots_writing) slot_written_ = true;
    return;
  }

  // A new mode this frame.
  if (previous == mode_game_over && mode == mode_location_select) ++record_.continues_used;
  if (mode == mode_title && record_.milestones.empty()) Milestone("title");
  if (mode == mode_prologue) Milestone("prologue", kPrologueCaptureDelay);
  if (mode == mode_boss_event) Milestone("boss event", kBossEventCaptureDelay);
  if (mode == mode_event_scene) Milestone("altar event");
  if (mode == mode_game_over) Milestone("game over");
  if (mode == mode_fall_scene) Milestone("falling stage");
  if (mode == mode_first_ending || mode == mode_second_ending) {
    Milestone(mode == mode_first_ending ? "first ending" : "second ending", kEndingCaptureDelay);
  }
  if (errands_.empty()) return;
  const Errand errand = errands_.front();
  switch (errand.kind) {
    case ErrandKind::new_game:
      if (mode == mode_location_select) {
        Milestone("new game, hero " + std::to_string(hero));
        NextErrand();
      }
      break;
    case ErrandKind::load:
      if (previous == mode_load && mode == mode_location_select) {
        Milestone("loaded slot " + std::to_string(errand.arg));
        NextErrand();
      }
      break;
    case ErrandKind::save:
      if (previous == mode_save && mode == mode_location_select && slot_written_) {
        Milestone("saved slot " + std::to_string(errand.arg));
        NextErrand();
      }
      break;
    case ErrandKind::buy:
      if (previous == mode_shop && mode == mode_location_select) {
        Milestone("bought " + std::to_string(bought_) + " of item " + std::to_string(errand.arg));
        NextErrand();
      }
      break;
    case ErrandKind::stage:
      if (previous == mode_location_select && mode != mode_save && mode != mode_title) left_location_ = true;
      // Back from a cleared stage or a won boss event; a continue or a lost final fight tries the stage again.
      if (left_location_ && mode == mode_location_select &&
          (previous == mode_stage_play || previous == mode_boss_event)) {
        Milestone("back from stage-list entry " + std::to_string(errand.arg));
        NextErrand();
      } else if (left_location_ && mode == mode_location_select) {
        left_location_ = false;
      } else if (mode == mode_first_ending || mode == mode_second_ending) {
        NextErrand();
      }
      break;
    case ErrandKind::ending:
      if (mode == mode_title && (previous == mode_first_ending || previous == mode_second_ending)) {
        Milestone("title after the ending");
        NextErrand();
      }
      break;
  }
}

std::vector<int> Driver::Tap(int key) {
  pressed_last_ = !pressed_last_;
  return pressed_last_ ? std::vector<int>{key} : std::vector<int>{};
}

std::vector<int> Driver::Decide() {
  const int mode = game_mode;
  if (SceneMode(mode)) return Tap(kKeyMain);
  switch (mode) {
    case mode_title: return TitleKeys();
    case mode_hero_select: return HeroSelectKeys();
    case mode_location_select: return LocationKeys();
    case mode_save:
    case mode_load: return SlotScreenKeys();
    case mode_game_over: return GameOverKeys();
    case mode_shop: return ShopKeys();
    case mode_stage_play: return StageKeys();
    case mode_fall_scene: return FallKeys();
    default: return {};
  }
}

std::vector<int> Driver::TitleKeys() {
  const ErrandKind kind = errands_.front().kind;
  if (kind != ErrandKind::new_game && kind != ErrandKind::load) {
    Finish(std::string("at the title with a ") + ErrandName(kind) + " errand");
    return {};
  }
  if (screen_phase != 1) return {};
  const int wanted = kind == ErrandKind::new_game ? title_new_game : title_load;
  return Tap(title_cursor == wanted ? kKeyMain : key_down);
}

std::vector<int> Driver::HeroSelectKeys() {
  if (screen_phase != 0) return {};
  if (menu_counter_b != 0) return Tap(key_up);
  const int wanted = errands_.front().kind == ErrandKind::new_game ? errands_.front().arg : 0;
  if (menu_counter_a != wanted) return Tap(wanted == 1 ? key_right : key_left);
  return Tap(kKeyMain);
}

std::vector<int> Driver::LocationKeys() {
  if (stage_phase == 2) return GameMenuKeys();  // the game menu is open: close it
  const Errand errand = errands_.front();
  const int level = screen_cursor[cursor_level];
  if (level == level_leaving) return {};
  int place = place_castle;
  if (errand.kind == ErrandKind::save) place = place_save;
  if (errand.kind == ErrandKind::buy) place = place_shop;
  if (errand.kind == ErrandKind::load || errand.kind == ErrandKind::new_game) place = place_title;
  if (errand.kind == ErrandKind::ending) {
    Finish("at the location select while waiting for an ending");
    return {};
  }
  if (level == level_stages) {
    if (errand.kind != ErrandKind::stage) return Tap(kKeyJump);
    return Tap(screen_cursor[cursor_stage] == errand.arg ? kKeyMain : key_right);
  }
  return Tap(screen_cursor[cursor_place] == place ? kKeyMain : key_right);
}

std::vector<int> Driver::SlotScreenKeys() {
  const int slot = errands_.front().arg;
  if (screen_phase == slots_confirming) return Tap(menu_counter_a == 0 ? kKeyMain : key_left);  // yes is on the left
  if (screen_phase != slots_choosing) return {};
  const bool saving = game_mode == mode_save;
  if (saving && errands_.front().kind != ErrandKind::save) {
    Finish("on the save screen without a save errand");
    return {};
  }
  const int wanted = saving && slot_written_ ? slot_back_entry : slot;
  return Tap(screen_cursor[1] == wanted ? kKeyMain : key_down);
}

// The shop: through the greeting, into the list, the wanted consumable bought (yes is on the left) until the shop
// refuses it, then back, leave, and through the farewell.
std::vector<int> Driver::ShopKeys() {
  if (screen_phase != visit_stage) return {};
  const int item = errands_.front().kind == ErrandKind::buy ? errands_.front().arg : 0;
  if (shop_count_ >= 0 && item_count[item] > shop_count_) {
    ++bought_;
    shop_refusals_ = 0;
  }
  shop_count_ = item_count[item];
  switch (scene_state.step) {
    case step_greet_talk:
    case step_shop_talk:
    case step_farewell_talk: return Tap(kKeyMain);
    case step_menu: return Tap(screen_cursor[0] == (shop_done_ ? 2 : 0) ? kKeyMain : key_down);
    case step_list: {
      const int row = shop_done_ ? 2 : 1;
      if (menu_counter_b != row) return Tap(key_down);
      if (!shop_done_ && menu_counter_a != item) return Tap(key_right);
      std::vector<int> keys = Tap(kKeyMain);
      if (!keys.empty() && !shop_done_ && ++shop_refusals_ > 3) shop_done_ = true;
      return keys;
    }
    case step_confirm: return Tap(screen_cursor[1] == 0 ? kKeyMain : key_left);
    default: return {};
  }
}

std::vector<int> Driver::GameOverKeys() {
  if (exit_fade != full_level) return {};  // the game over's fade has come in and waits for a choice
  return Tap(screen_cursor[0] == 0 ? kKeyMain : key_up);
}

// The open game menu: while `healing_` is set, the item page and the healing item (the potion) used until the hit
// points are no longer low or no item is left; then the menu closed by its close command.
std::vector<int> Driver::GameMenuKeys() {
  const bool used = !healing_ || item_count[item_potion] == 0 || !Low();
  if (game_menu_page == page_items) {  // the item page: the potion, then the back entry (after the consumables)
    if (menu_phase != item_choosing) return {};
    const int column = used ? consumable_count : item_potion;
    if (menu_counter_a != column) return Tap(used ? key_right : key_left);
    return Tap(kKeyMain);
  }
  if (game_menu_page != page_top) return Tap(kKeyMain);  // another page: leave it
  // The top page: column 1 holds the commands.
  if (menu_counter_a != 1) return Tap(key_right);
  const int row = used ? command_close : command_items;
  if (menu_counter_b != row) return Tap(menu_counter_b < row ? key_down : key_up);
  if (used) healing_ = heal_for_plan_ = false;
  return Tap(kKeyMain);
}

// Hit points low enough for a healing item: a third left, or half when a plan found no way on.
bool Driver::Low() const { return hp * 3 < max_hp || (heal_for_plan_ && hp * 2 < max_hp); }

std::vector<int> Driver::StageKeys() {
  if (stage_phase == 2) return GameMenuKeys();
  // The first hero's healing skill: chosen once, cast from the ground when half the hit points are gone and the
  // skill points pay for it (they come back whole in every area, the items do not).
  const bool heal_skill = hero == 0 && learned[0][kHealSkill] != 0;
  if (heal_skill && PlayerState == player_free && !healing_) {
    if (skill_sel_0 != kHealSkill) return Tap(kKeyNextSkill);
    const bool on_ground = jumping == 0 && falling == 0 && on_ladder == 0;
    if (hp * 2 < max_hp && sp >= skill_cost(kHealSkill) && on_ground && skill_effect == 0) return Tap(kKeySkill);
  }
  // Low on hit points with a healing item at hand and no skill to heal with: PAUSE opens the game menu to use it.
  const bool skill_heals = heal_skill && sp >= skill_cost(kHealSkill);
  if (PlayerState == player_free && (healing_ || (Low() && item_count[item_potion] > 0 && !skill_heals))) {
    healing_ = true;
    return Tap(kKeyPause);
  }
  if (PlayerState == player_story_scene) {
    return auto_walk_left != 0 || auto_walk_right != 0 ? std::vector<int>{} : Tap(kKeyMain);
  }
  if (PlayerState != player_free && PlayerState != player_hurt && PlayerState != player_melee &&
      PlayerState != player_attack_1 && PlayerState != player_attack_2) {
    return {};
  }
  ++stage_frames_;
  const int x = g_x + mx;
  if (x > furthest_x_) {
    furthest_x_ = x;
    stalled_frames_ = 0;
  } else if (++stalled_frames_ > options_.stuck_limit) {
    Finish("stuck in stage " + std::to_string(stage) + " area " + std::to_string(area) + " at x " +
           std::to_string(furthest_x_));
    return {};
  }
  // Along a route the plans take care of the enemies in the way (striking them or keeping clear); a boss is the
  // driver's own fight (the great walkers once the hero stands on their floor).
  const bool plans = options_.plan && !route_.empty() && (BossAround(false) < 0 || BossAround(true) >= 0);
  bool fighting = false;
  std::vector<int> keys = WalkerKeys(&fighting);
  if (!fighting && !plans) keys = FightKeys(&fighting);
  if (!fighting && !plans) {
    bool fetching = false;
    std::vector<int> fetch = FetchKeys(&fetching);
    if (fetching) {
      route_resync_ = true;  // off the route to the item: picked up again after it
      return fetch;
    }
  }
  if (!options_.trace_path.empty() && stage_frames_ % options_.trace_every == 0) {
    std::FILE* trace = std::fopen(options_.trace_path.c_str(), "a");
    if (trace != nullptr) {
      const EnemyRecord* foe = fighting ? &enemy_pool[target_] : nullptr;
      std::fprintf(trace,
                   "frame %d stage %d area %d at %d,%d hp %d/%d/%d player %d jump %d fall %d ladder %d/%d boss %d "
                   "target %d kind %d mode %d/%d at %d,%d hp %d route %d/%zu off %d plan %zu/%zu to %d",
                   record_.frames, stage, area, x, my - g_y, hp, max_hp, item_count[item_potion], PlayerState,
                   int{jumping}, int{falling}, int{on_ladder}, int{ladder_near}, boss_phase_b, fighting ? target_ : -1,
                   foe ? foe->type : 0, foe ? foe->mode : 0, foe ? foe->timer : 0, foe ? foe->x : 0, foe ? foe->y : 0,
                   foe ? foe->hp : 0, step_, route_.size(), off_route_, plan_line_, plan_.size(), plan_step_);
      // The enemies about the hero, to tell what bars the way.
      for (int i = 0; i < enemy_loop_end(); ++i) {
        const EnemyRecord& e = enemy_pool[i];
        if (e.state != enemy_active || std::abs(e.x - x) > 320 || std::abs(e.y - (my - g_y)) > 240) continue;
        std::fprintf(trace, " near %d:%d@%d,%d/hp%d/mode%d", i, e.type, e.x, e.y, e.hp, e.mode);
      }
      // The hazards still about that have hurt the hero, to tell what the hit points were lost to.
      for (const HazardRecord& h : hazard_pool) {
        if (h.state != hazard_free && h.touched != 0) std::fprintf(trace, " touched %d@%d,%d", h.type, h.x, h.y);
      }
      std::fputc('\n', trace);
      std::fclose(trace);
    }
  }
  if (fighting) {
    route_resync_ = true;  // the fight may have moved the hero off the route
    return keys;
  }
  if (route_.empty()) return WalkKeys();
  if (plans) {
    bool planned = false;
    std::vector<int> plan_keys = PlanKeys(&planned);
    if (planned) return plan_keys;
  }
  std::vector<int> route_keys = RouteKeys();
  if (fire_) {
    fire_ = false;
    if (!Tap(kKeyMain).empty()) route_keys.push_back(kKeyMain);
  }
  return route_keys;
}

// Loads the route of the area just entered, when the routes folder has one; without one the walker finds the way.
void Driver::StartRoute() {
  route_.clear();
  step_ = held_ = off_route_ = furthest_step_ = 0;
  plan_.clear();
  coins_given_up_.reset();
  route_frames_ = goal_floor_ = wait_frames_ = plan_failures_ = area_failures_ = 0;
  heal_for_plan_ = false;
  route_resync_ = false;
  resync_floor_ = -1;
  if (options_.routes_folder.empty()) return;
  const LevelDataSet* set = find_level_data(stage, area);
  if (set == nullptr) return;
  std::string error;
  const bool top_entry = stage == 6 && area == 2 && stage6_top_exit != 0;  // area 2 entered from area 1's top exit
  if (!LoadRoute(RoutePath(options_.routes_folder, hero, set->stage, area, top_entry), &route_, &error)) {
    route_.clear();
  }
}

// Follows the area's route: each step's keys held for its frames (a plain walk until the hero reaches the step's
// column), then on to the next when the hero stands where the step left it. Off the route (after a fight, a hit or a
// miss) it picks the route up again at the waypoint nearest the hero, or in the middle of a walk whose floor the hero
// stands on, or else walks back towards the next waypoint (jumping where a wall stops it) until it is near enough.
// Past the route's end the walker takes over.
std::vector<int> Driver::RouteKeys() {
  const int x = g_x + mx, y = my - g_y;
  const int n = static_cast<int>(route_.size());
  const auto distance = [&](const RouteStep& s) { return std::abs(x - s.x) + std::abs(y - s.y); };
  // A step that only walks one way, and whether the hero is on its stretch of floor short of its end.
  const auto walk_way = [](const RouteStep& s) {
    int way = 0;
    for (int k : s.keys) {
      if (k != key_left && k != key_right) return 0;
      way += k == key_right ? 1 : -1;
    }
    return way;
  };
  // A walk that starts in the air (the end of a jump over a pit) is no stretch of floor to pick up.
  const auto on_stretch = [&](int j) {
    const int way = walk_way(route_[j]);
    if (way == 0 || std::abs(y - route_[j].y) > kOnRoute) return false;
    if (j > 0 && std::abs(route_[j - 1].y - route_[j].y) > kOnRoute) return false;
    const int from = j > 0 ? route_[j - 1].x : x;
    return way > 0 ? x >= from - kOnRoute && x < route_[j].x : x <= from + kOnRoute && x > route_[j].x;
  };
  const bool on_ground = jumping == 0 && falling == 0;
  for (int guard = 0; guard <= n; ++guard) {
    if (step_ > furthest_step_) {
      furthest_step_ = step_;
      stalled_frames_ = 0;  // a waypoint further on is progress
    }
    if (route_resync_) {
      route_resync_ = false;
      // After a step of its own the route goes on from the step just done at the earliest (waypoints that lie
      // close together would otherwise send it back to redo the same steps for ever); after a fight it may go
      // back a little. Of waypoints equally near, the earlier one is taken (a route that comes back the same way
      // passes near its own earlier waypoints).
      const int done = resync_floor_;
      const int from = done >= 0 ? done : std::max(0, step_ - kResyncBehind);
      resync_floor_ = -1;
      // It skips no goal: the waypoints looked at end with the first one ahead that reaches a goal.
      int end = std::min(n, step_ + kResyncAhead);
      for (int j = step_; j < end; ++j) {
        if (!route_[j].goal.empty()) end = j + 1;
      }
      int best = -1, best_distance = kResyncRadius + 1;
      for (int j = from; j < end; ++j) {
        if (distance(route_[j]) < best_distance) {
          best = j;
          best_distance = distance(route_[j]);
        }
      }
      held_ = 0;
      if (best >= 0) {
        step_ = best + 1;
        // A dash jump starts with a frame of the dash alone: picked up at that frame's waypoint, the frame is
        // played again (unless it was the step just done), since both keys pressed at once start the dash without
        // the jump.
        if (best != done && best + 1 < n && route_[best].frames <= 2 &&
            IsLeadIn(route_[best].keys, route_[best + 1].keys)) {
          step_ = best;
        }
      } else {
        for (int j = std::max(0, step_ - kResyncBehind); j < end && best < 0; ++j) {
          if (on_ground && on_stretch(j)) best = j;
        }
        if (best >= 0) step_ = best;
      }
      off_route_ = best < 0 ? 1 : 0;
    }
    if (step_ >= n) return WalkKeys();
    const RouteStep& s = route_[step_];
    if (off_route_ > 0) {
      if (distance(s) <= kResyncRadius) {  // near enough to the waypoint: on from it
        ++step_;
        held_ = off_route_ = 0;
        continue;
      }
      if (on_ground && on_stretch(step_)) {
        held_ = off_route_ = 0;
        continue;
      }
      if (++off_route_ > kSteerLimit) {  // that waypoint is out of reach: try the next
        ++step_;
        off_route_ = 1;
        continue;
      }
      // Towards the waypoint, with a fresh jump where a wall stops the hero or the waypoint lies above.
      const int key = s.x >= x ? key_right : key_left;
      since_progress_ = x != last_x_ ? 0 : since_progress_ + 1;
      last_x_ = x;
      if (jump_frames_ > 0) {
        --jump_frames_;
        return jump_frames_ > 3 ? std::vector<int>{key, kKeyJump} : std::vector<int>{key};
      }
      if (on_ground && (since_progress_ > 6 || (s.y < y - 40 && std::abs(s.x - x) < 80))) jump_frames_ = 14;
      return {key};
    }
    const int way = walk_way(s);
    const bool walked = way != 0 && held_ > 0 && (way > 0 ? x >= s.x : x <= s.x);
    if (!walked && held_ < (way != 0 ? s.frames + kWalkSlack : s.frames)) {
      ++held_;
      return s.keys;
    }
    if (std::abs(x - s.x) > kOnRoute || std::abs(y - s.y) > kOnRoute) {
      route_resync_ = true;
      resync_floor_ = step_;
    }
    ++step_;
    held_ = 0;
  }
  return WalkKeys();
}

// Plays the plan's lines, checking after each that the hero stands where the plan said; on any difference, at the
// plan's end, or after keys of another kind, it plans again from the game as it is. Not `planned` (the route follower
// takes the frame) past the route's end, on an arena's way out, or for a while after a plan that found no way on.
std::vector<int> Driver::PlanKeys(bool* planned) {
  if (plan_frame_ != record_.frames - 1) plan_.clear();
  if (!plan_.empty() && plan_held_ == plan_[plan_line_].frames) {
    const PlannedLine& line = plan_[plan_line_];
    if (g_x + mx != line.x || my - g_y != line.y) {
      ++record_.replans;
      plan_.clear();
    } else if (++plan_line_ == plan_.size()) {
      if (plan_step_ >= 0) step_ = plan_step_ + 1;
      plan_.clear();
    } else {
      plan_held_ = 0;
    }
  }
  if (step_ > furthest_step_) {
    furthest_step_ = step_;
    stalled_frames_ = 0;  // a waypoint further on is progress
  }
  if (plan_.empty()) {
    if (wait_frames_ > 0) {
      --wait_frames_;
      *planned = true;
      return StrikeNear();
    }
    if (route_frames_ > 0) {
      --route_frames_;
      return {};
    }
    if (!MakePlan()) {
      // No way on found: the hero waits for the enemies to move and plans again with a larger budget (at half its
      // hit points it heals first, to make room for the hits the plan may take); every few failures in a row the
      // route is followed by position for a while, and an area whose plans keep failing is left to it.
      if (++plan_failures_ >= kFailuresBeforeHealing) heal_for_plan_ = true;
      if (area_failures_ >= kAreaFailuresBeforeRoute) return LeaveToRoute();
      if (plan_failures_ % kFailuresBeforeRoute != 0) {
        wait_frames_ = kWaitAfterFailure;
        *planned = true;
        return {};
      }
      route_frames_ = kRouteFramesAfterFailure;
      route_resync_ = true;
      return {};
    }
    plan_failures_ = 0;
    if (area_failures_ >= kAreaFailuresBeforeRoute) {
      plan_.clear();
      return LeaveToRoute();
    }
    // An empty plan waits: the run-out after the exit line.
    if (plan_.empty()) {
      *planned = true;
      return {};
    }
  }
  *planned = true;
  plan_frame_ = record_.frames;
  ++plan_held_;
  return passability::KeysOfPad(plan_[plan_line_].pad);
}

// Leaves the rest of the area's try to the route follower, which walks back to the step the plans had not yet got
// past and follows the route from there.
std::vector<int> Driver::LeaveToRoute() {
  route_frames_ = 1 << 30;
  route_resync_ = false;
  off_route_ = 1;
  held_ = 0;
  return {};
}

namespace {

// The live goal that a route step reached: of the step's goal name, not met yet, the one nearest to where the route
// met it. False when there is none.
bool LiveGoal(const RouteStep& s, passability::Goal* goal) {
  int best = 1 << 30;
  for (const passability::Goal& g : passability::AreaGoals()) {
    const int d = g.kind == passability::GoalKind::exit || g.kind == passability::GoalKind::end_of_room
                      ? 0
                      : std::abs(g.x - (s.x + hero_contact.mid_x)) + std::abs(g.y - (s.y + hero_contact.mid_y));
    if (g.name == s.goal && d < best && !passability::GoalReached(g)) {
      best = d;
      *goal = g;
    }
  }
  return best < (1 << 30);
}

}  // namespace

// The plan's target `horizon` route frames on from `from`: the first goal line before it (the live goal of that name
// nearest to where the route met it; goals already met are passed over, moving `from` on), else a waypoint where
// the hero stands (the next step walks on from the same height) at or a little beyond the horizon, else the one the
// horizon meets. The step is -1 for none, -2 for the run-out after the exit and -3 for an arena's way out.
int Driver::PlanTarget(int* from, int horizon, passability::Goal* target) const {
  const int n = static_cast<int>(route_.size());
  int frames = 0;
  for (int j = *from; j < n; ++j) {
    const RouteStep& s = route_[j];
    if (s.goal == "run-out") {
      *from = j + 1;
      return -2;
    }
    if (s.goal == "arena") return -3;
    if (!s.goal.empty()) {
      if (LiveGoal(s, target)) return j;
      if (*from == j) *from = j + 1;
      continue;
    }
    frames += s.frames;
    if (frames < horizon && j + 1 < n) continue;
    const auto standing = [&](int k) {
      return k + 1 < n && route_[k + 1].goal.empty() && WalksOnly(route_[k + 1].keys) &&
             route_[k + 1].y == route_[k].y && (k == 0 || route_[k - 1].y == route_[k].y);
    };
    int pick = j;
    int k = j;
    for (int more = 0; k < n && more < kStandingSearch && route_[k].goal.empty(); more += route_[k].frames, ++k) {
      if (standing(k)) {
        pick = k;
        break;
      }
    }
    // No floor before the next goal: the goal itself, rather than a place in mid-air (a plan that ends in a jump may
    // leave the hero where no move saves it, over a pit or on spikes).
    if (pick == j && !standing(j) && k < n && !route_[k].goal.empty() && route_[k].goal != "run-out" &&
        route_[k].goal != "arena" && LiveGoal(route_[k], target)) {
      return k;
    }
    *target = passability::PlaceGoal(route_[pick].x + hero_contact.mid_x, route_[pick].y + hero_contact.mid_y,
                                     standing(pick));
    return pick;
  }
  return -1;
}

// The first waypoint at least kNearHorizon route frames on where the hero walks on a floor (the next line goes on
// from the same height), before the next goal; -1 for none.
int Driver::NearTarget(passability::Goal* target) const {
  const int n = static_cast<int>(route_.size());
  int frames = 0;
  for (int k = step_; k + 1 < n && route_[k].goal.empty(); ++k) {
    frames += route_[k].frames;
    if (frames >= kNearHorizon && WalksOnly(route_[k].keys) && route_[k + 1].y == route_[k].y) {
      *target = passability::PlaceGoal(route_[k].x + hero_contact.mid_x, route_[k].y + hero_contact.mid_y, true);
      return k;
    }
  }
  return -1;
}

// Plans from the game as it is towards the route's next goal or a waypoint about kPlanHorizon route frames on; when
// no way there is found, towards waypoints further on (the route may come down to where the hero is), or for a goal
// to where the route came at it from, or a floor a few steps on; failing all, the way to the place nearest the first
// target where the hero stands, unless that drops it far below. The way to a great walker still to fight is
// planned, and an orb or a coin of worth off the route fetched, first. False when there is nothing to plan (the
// route's end, an arena) or no move leads nearer.
bool Driver::MakePlan() {
  plan_line_ = 0;
  plan_held_ = 0;
  plan_step_ = -1;
  passability::PlanOptions options;
  options.frame_budget = kPlanBudget * std::min(1 + plan_failures_, kMaxBudgetScale);
  options.damage_weight = kHitPointCost * std::max(100, static_cast<int>(max_hp)) / 100;
  // After failures in a row any hit short of death is allowed.
  options.min_hp = plan_failures_ >= kFailuresBeforeHealing
                       ? 1
                       : std::max(1, std::min(static_cast<int>(hp) / 2, static_cast<int>(max_hp) / 4));
  // A goal that the route follower walked past (after a failed plan) is gone back for.
  passability::Goal missed;
  for (int j = goal_floor_; j < step_; ++j) {
    const std::string& name = route_[j].goal;
    if (!name.empty() && name != "exit" && name != "run-out" && LiveGoal(route_[j], &missed)) {
      step_ = j;
      break;
    }
  }
  goal_floor_ = step_;
  // A great walker to fight: a plan to its floor just beyond the reach of its wave on its right, where the driver's
  // own fight takes over.
  const int walker = WalkerToFight();
  if (walker >= 0 && std::abs(enemy_pool[walker].x - (g_x + mx)) < kWalkerApproach) {
    const EnemyRecord& e = enemy_pool[walker];
    const int x = enemy_hit_box(e).right + WaveReach(true) + 8 - hero_contact.left;  // the hero's cell
    const int floor = e.y + WalkerFloor();
    passability::Goal goal = passability::PlaceGoal(x + hero_contact.mid_x, floor + hero_contact.mid_y, true);
    // From above and from the left, the way in passes over the walkers (not down among them): from floor to floor
    // of those just above their heads, the next one ahead each time, up to the one over the place, to drop from
    // there.
    const int hx = g_x + mx;
    if (my - g_y < floor - kWalkerAbove && hx < x) {
      int west = e.x;
      for (int i = 0; i < enemy_loop_end(); ++i) {
        if (enemy_pool[i].type == enemy_great_walker && enemy_pool[i].state == enemy_active) {
          west = std::min(west, enemy_pool[i].x);
        }
      }
      int next = 1 << 30, next_stand = 0;
      for (const StageObject& g : gimmicks) {
        if (g.in_use != 1 || g.solid == 0 || g.type == gimmick_deadly_floor || g.type == gimmick_falling_floor)
          continue;
        const int left = g.x + g.box_x0, stand = g.y - g.stand_offset;
        if (stand >= floor - kWalkerAbove || stand < floor - kWalkerHigh) continue;
        if (left > std::max(hx + hero_contact.right, west - 100) && left < x + kWalkerAbove && left < next) {
          next = left;
          next_stand = stand;
        }
      }
      if (next < 1 << 30) goal = passability::PlaceGoal(next + 40, next_stand + hero_contact.mid_y, true);
    }
    return Take(PlanTo(goal, options));
  }
  // An orb that appeared on the way (a boss's reward, not on the route) is fetched first.
  for (const passability::Goal& g : passability::AreaGoals()) {
    if (g.name != "item35" || std::abs(g.x - (g_x + mx)) > kOrbReach || passability::GoalReached(g)) continue;
    const bool on_route =
        std::any_of(route_.begin() + step_, route_.end(), [](const RouteStep& r) { return r.goal == "item35"; });
    if (on_route) break;
    if (Take(PlanTo(g, options))) return true;
  }
  if (FetchCoin(options)) return true;
  passability::Plan first;
  int reached_step = -1;
  int tried = -1;
  int from = step_;
  int first_target_y = -1;  // the hero's height at the first target, -1 for a target that has none (an exit)
  for (int attempt = 0; attempt < kPlanTargets; ++attempt) {
    passability::Goal target;
    const int horizon = attempt == 0 ? kPlanHorizon : kPlanHorizon * 3 * attempt;
    int start = from;
    const int target_step = PlanTarget(&start, horizon, &target);
    if (attempt == 0) {
      step_ = from = start;
      if (target_step >= 0 && target.kind != passability::GoalKind::exit &&
          target.kind != passability::GoalKind::end_of_room) {
        first_target_y = target.y - 50;
      }
    }
    if (target_step == -2) return true;  // the run-out: an empty plan, no keys
    if (target_step < 0 || target_step <= tried) break;
    tried = target_step;  // targets further on only
    // Only the first target gets the larger budget of a retry.
    if (attempt == 1) options.frame_budget = kPlanBudget;
    passability::Plan plan = PlanTo(target, options);
    if (plan.reached) {
      first = std::move(plan);
      reached_step = target_step;
      break;
    }
    if (attempt == 0) first = std::move(plan);
    if (target.kind != passability::GoalKind::place) {
      // A goal out of reach from here: the plan goes to where the route came at it from, then at the goal again.
      if (target_step > 0) {
        const RouteStep& before = route_[target_step - 1];
        options.frame_budget = kPlanBudget;
        passability::Plan approach = PlanTo(
            passability::PlaceGoal(before.x + hero_contact.mid_x, before.y + hero_contact.mid_y, false), options);
        if (approach.reached && !approach.lines.empty()) first = std::move(approach);
      }
      break;
    }
  }
  // Far targets out of reach: a floor along the route a few steps on (the search may lose its way over a run of
  // ledges when a lower floor looks nearer to a far target).
  if (reached_step < 0 && first_target_y >= 0) {
    passability::Goal near;
    const int near_step = NearTarget(&near);
    if (near_step >= 0) {
      options.frame_budget = kPlanBudget;
      passability::Plan plan = PlanTo(near, options);
      if (plan.reached) {
        first = std::move(plan);
        reached_step = near_step;
      }
    }
  }
  plan_step_ = reached_step;
  if (reached_step < 0) {
    ++area_failures_;
    // A plan that falls short and drops the hero well below both where it stands and its target may leave it where
    // no way leads back: the hero waits and plans again instead.
    const int lowest = std::max(my - g_y, first_target_y) + kDropLimit;
    if (first_target_y >= 0 && !first.lines.empty() && first.lines.back().y > lowest) return false;
  }
  return Take(first);
}

// Plans the way to the nearest coin of worth within reach; a coin the search cannot reach is not tried again in the
// area's try. False when none is near or reached.
bool Driver::FetchCoin(const passability::PlanOptions& options) {
  const int hx = g_x + mx, hy = my - g_y;
  while (true) {
    int best = -1, best_distance = 1 << 30;
    for (int i = 0; i < enemy_loop_end(); ++i) {
      const EnemyRecord& e = enemy_pool[i];
      if ((e.type != enemy_coin_large && e.type != enemy_money_bag) || e.state != enemy_active || coins_given_up_[i])
        continue;
      const int dx = std::abs(e.x - hx), dy = e.y - hy;
      if (dx > kCoinReachX || dy < -kCoinReachUp || dy > kCoinReachDown) continue;
      if (dx + std::abs(dy) < best_distance) {
        best = i;
        best_distance = dx + std::abs(dy);
      }
    }
    if (best < 0) return false;
    const EnemyRecord& e = enemy_pool[best];
    passability::Plan plan = PlanTo({"coin", passability::GoalKind::item, best, e.x, e.y}, options);
    if (plan.reached && Take(plan)) return true;
    coins_given_up_[best] = true;
  }
}

passability::Plan Driver::PlanTo(const passability::Goal& goal, const passability::PlanOptions& options) {
  passability::Plan plan = passability::PlanFromHere(goal, options);
  ++record_.plans;
  record_.planned_frames += plan.simulated_frames;
  return plan;
}

bool Driver::Take(const passability::Plan& plan) {
  for (const passability::RouteLine& line : plan.lines) plan_.push_back({line.frames, line.pad, line.x, line.y});
  return !plan_.empty();
}

// Walks to a recovery item lying on the hero's own floor nearby while the hero lacks what it gives, along floor
// that holds; gives up on one it has not reached after a while.
std::vector<int> Driver::FetchKeys(bool* fetching) {
  const bool wants_hp = hp < max_hp, wants_sp = hero == 0 && sp < max_sp;
  const bool on_ground = jumping == 0 && falling == 0;
  if (!on_ground || (!wants_hp && !wants_sp)) return {};
  int best = -1, best_distance = 1 << 30;
  for (int i = 0; i < pickup_pool_size; ++i) {
    const Pickup& p = pickups[i];
    if (p.active != 1 || p.landed == 0 || (fetch_given_up_ >> i & 1) != 0) continue;
    const bool heals = p.kind == pickup_heal_10 || p.kind == pickup_heal_20 || p.kind == pickup_heal_40 ||
                       p.kind == pickup_heal_full || p.kind == pickup_refill;
    const bool fills = p.kind == pickup_sp_10 || p.kind == pickup_sp_20 || p.kind == pickup_sp_40;
    if (!(heals && wants_hp) && !(fills && wants_sp)) continue;
    // Screen boxes: the item's 24 pixels against the hero's body and the height it stands in.
    const int dx = p.x - g_x + 12 - (mx + 25), top = p.y + g_y;
    if (std::abs(dx) > 250 || top + 24 <= my || top >= my + 100) continue;
    if (std::abs(dx) < best_distance) {
      best = i;
      best_distance = std::abs(dx);
    }
  }
  if (best != fetch_target_) {
    fetch_target_ = best;
    fetch_frames_ = 0;
  }
  if (best < 0) return {};
  const bool right = pickups[best].x - g_x + 12 > mx + 25;
  if (++fetch_frames_ > kPickupPatience || !FloorBeside(right, 5)) {
    fetch_given_up_ |= 1u << best;
    return {};
  }
  *fetching = true;
  return {right ? key_right : key_left};
}

// Faces the nearest enemy the hero can hurt, ahead or just behind, and strikes it with fresh presses from where the
// attack meets its hit box; gives up on one whose hit points stand still for a while (one the hero cannot reach) and
// walks on, except on a boss, which keeps the way shut until it falls.
std::vector<int> Driver::FightKeys(bool* fighting) {
  const int hx = g_x + mx, hy = my - g_y;
  int best = -1, best_distance = 1 << 30;
  for (int i = 0; i < enemy_loop_end(); ++i) {
    const EnemyRecord& e = enemy_pool[i];
    if (!hero_can_hit(e) || e.hp <= 0) continue;
    if (foes[i].still > kFightPatience && !Boss(e)) continue;
    const HitBox box = enemy_hit_box(e);
    // Another enemy is fought only where the hero's attack meets it standing: the shot flies level at the height
    // of the hero's chest, the swings reach from its head to its feet. One above or below is walked past.
    const bool shot = hero == 0 && main_form == 1;
    if (!Boss(e) && (box.bottom <= hy + (shot ? 35 : 5) || box.top >= hy + (shot ? 55 : 100))) continue;
    const int dx = (box.left + box.right) / 2 - (hx + hero_contact.mid_x);
    const int dy = (box.top + box.bottom) / 2 - (hy + hero_contact.mid_y);
    // A boss is fought wherever it stands within sight; others only ahead or just behind.
    const int behind = Boss(e) ? -BossSight(e) : -160, ahead = Boss(e) ? BossSight(e) : 320;
    if (dx < behind || dx > ahead || dy < -220 || dy > 220) continue;
    const int distance = std::abs(dx) + std::abs(dy);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  if (best < 0) return {};
  const EnemyRecord& e = enemy_pool[best];
  Foe& foe = foes[best];
  if (!foe.seen || foe.hp != e.hp) {
    if (foe.seen) stalled_frames_ = 0;  // a hit is progress
    foe = {true, e.hp, 0};
  }
  ++foe.still;
  target_ = best;
  *fighting = true;
  if (e.type == enemy_giant) {
    bool dodging = false;
    std::vector<int> keys = DodgeGiant(e, &dodging);
    if (dodging) return keys;
  }
  const bool looks_right = facing_right();
  const HitBox box = enemy_hit_box(e);
  const bool on_right = BoxOnRight(box, hx);
  const int gap = BodyGap(box, hx);
  // The first hero's shot reaches across the screen; the mace and the second hero's swords about 60 pixels.
  const int reach = hero == 0 && main_form == 1 ? 260 : kMeleeReach;
  if (gap > reach || OnFallingFloor()) {  // no stand on a floor that drops away
    // Out of reach: on along the route, which leads past it (a boss keeps the way shut: the hero goes at it).
    if (!route_.empty() && !Boss(e)) {
      *fighting = false;
      return {};
    }
    // The giant, left behind while the hero kept clear of its flame blobs, is closed on at a dash over the bare floor.
    if (e.type == enemy_giant && jumping == 0 && falling == 0 && FloorBeside(on_right, 40)) {
      const int key = on_right ? key_right : key_left;
      if (gap < 2 * reach || (dashing == 0 && dash != 0)) return {key};
      return {key, kKeyDash};
    }
    return on_right ? WalkKeys() : std::vector<int>{key_left};
  }
  if (Boss(e)) return StrikeKeys(box);
  if (!route_.empty()) {
    // On a route the hero stops to fight only where the route just walks on the ground; elsewhere (a jump, a dash,
    // a climb) it keeps to the route's inputs, the first hero firing its shot on the way, which does not stop it.
    const bool on_ground = jumping == 0 && falling == 0;
    const std::vector<int>& held = step_ < static_cast<int>(route_.size()) ? route_[step_].keys : std::vector<int>{};
    const bool walking = std::all_of(held.begin(), held.end(), [](int k) { return k == key_left || k == key_right; });
    if (!on_ground || !walking) {
      *fighting = false;
      fire_ = hero == 0 && main_form == 1 && on_right == looks_right;
      return {};
    }
  }
  if (on_right != looks_right) return {on_right ? key_right : key_left};
  return Tap(kKeyMain);
}

// While the hero waits for a way on, it strikes the nearest enemy within its attack's reach at its own height (one
// that bars the way may be struck down); no keys when none is.
std::vector<int> Driver::StrikeNear() {
  const int hx = g_x + mx, hy = my - g_y;
  if (jumping != 0 || falling != 0) return {};
  const int reach = hero == 0 && main_form == 1 ? 260 : kMeleeReach;
  int best = -1, best_gap = reach + 1;
  for (int i = 0; i < enemy_loop_end(); ++i) {
    const EnemyRecord& e = enemy_pool[i];
    if (!hero_can_hit(e) || e.hp <= 0) continue;
    const HitBox box = enemy_hit_box(e);
    if (box.bottom <= hy + 5 || box.top >= hy + 100) continue;
    const int gap = std::max(0, BodyGap(box, hx));
    if (gap < best_gap) {
      best = i;
      best_gap = gap;
    }
  }
  if (best < 0) return {};
  return StrikeKeys(enemy_hit_box(enemy_pool[best]));
}

// The great walkers, fought from their floor: the hero waits just beyond the reach of their ground waves while one
// is due, walks in to the nearest once they have passed, swings from the walk as the sword comes within reach and
// stops as soon as it hit (which ends a swing from a walk), and walks back out before the next wave; on the way it
// jumps the cards of the casters hovering there and strikes those down between their volleys. A hero on a ladder
// just over the floor climbs down first. Not `fighting` (the plans take the hero there) while the hero is away from
// the walkers' floor or between two of them.
std::vector<int> Driver::WalkerKeys(bool* fighting) {
  const int chosen = WalkerToFight();
  if (chosen < 0) return {};
  const int hx = g_x + mx, hy = my - g_y;
  struct Near {
    int record;
    bool right_side;  // the hero stands on the walker's right
    int gap;          // between the hero's body (x 19..40 of its cell) and the walker's
  };
  std::vector<Near> near;
  for (int i = 0; i < enemy_loop_end(); ++i) {
    const EnemyRecord& w = enemy_pool[i];
    if (w.type != enemy_great_walker || (w.state != enemy_active && i != chosen)) continue;
    if (std::abs(hy - (w.y + WalkerFloor())) > 8) continue;
    const HitBox box = enemy_hit_box(w);
    const int gap = BodyGap(box, hx);
    if (gap <= kWalkerZone) near.push_back({i, !BoxOnRight(box, hx), gap});
  }
  if (near.empty()) return {};
  const bool right_side = near.front().right_side;
  const Near* nearest = &near.front();
  for (const Near& n : near) {
    if (n.right_side != right_side) return {};
    if (n.gap < nearest->gap) nearest = &n;
  }
  *fighting = true;
  target_ = nearest->record;
  const EnemyRecord& e = enemy_pool[target_];
  if (e.state != enemy_active) return {};  // its fall brings out the orb
  Foe& foe = foes[target_];
  if (!foe.seen || foe.hp != e.hp) {
    if (foe.seen) stalled_frames_ = 0;  // a hit is progress
    foe = {true, e.hp, 0};
  }
  if (e.x != foe.x || (e.mode != great_walker_idling && e.mode != great_walker_roaring)) {
    foe.x = e.x;
    foe.parked = 0;
  } else {
    ++foe.parked;
  }
  const int gap = nearest->gap;
  const int toward = right_side ? key_left : key_right, away = right_side ? key_right : key_left;
  const int safe = (right_side ? WaveReach(true) : WaveReach(false)) + 4;
  const std::vector<int> back_off = gap < safe ? std::vector<int>{away} : std::vector<int>{};
  // A hero hanging on a ladder just over the floor walks nowhere and cannot swing: down onto the floor first.
  if (on_ladder != 0 && ladder_move == 0 && PlayerState == player_free) return {key_down};
  // Frames before a walker's wave may hurt (0 while it may): in its other modes a walker is a frame or two from
  // its swing.
  const auto quiet = [](const EnemyRecord& w) {
    const int t = w.timer;
    if (w.mode == great_walker_swinging) {
      return t < kWaveFrom ? kWaveFrom - t : t <= kWaveTo ? 0 : great_walker_tuning.swing_end - t + kWaveFrom;
    }
    return w.mode == great_walker_roaring ? great_walker_tuning.roar - t + kWaveFrom : kWaveFrom;
  };
  // True when a wave is due before the hero, `walk_in` pixels further in and after `spare` frames more, could be
  // back out of its reach.
  const auto pressed = [&](int walk_in, int spare) {
    for (const Near& n : near) {
      const EnemyRecord& w = enemy_pool[n.record];
      const int out = (safe - (n.gap - walk_in) + walk_speed_normal - 1) / walk_speed_normal;
      if (w.state == enemy_active && out > 0 && quiet(w) <= std::max(0, walk_in) / walk_speed_normal + spare + out) {
        return true;
      }
    }
    return false;
  };
  if (PlayerState == player_attack_1 || PlayerState == player_attack_2) {
    if (walk_attack == 0) return {};
    if (e.hit_flag != 0 || attack_count > melee_frames.first_cut_last_frame || gap <= kWalkerClose || pressed(0, 2)) {
      return {};
    }
    return {toward};
  }
  const bool on_ground = jumping == 0 && falling == 0;
  if (PlayerState != player_free) return {away};
  if (!on_ground) return back_off;  // a jump over a card: up, and back out of a wave's reach
  if (gap < kWalkerClose || pressed(0, 2)) return back_off;
  // A card flying at the hero's legs (casters hover by the walkers) is jumped where no wave will reach the jump.
  if (!pressed(0, kCardJumpFrames)) {
    for (const HazardRecord& h : hazard_pool) {
      if (h.state != hazard_live || h.type != hazard_card) continue;
      const HitBox cb = hazard_hit_box(h);
      if (cb.bottom <= hy + hero_contact.top || cb.top >= hy + hero_contact.bottom) continue;
      const int ahead = h.direction == 0 ? cb.left - (hx + hero_contact.right) : hx + hero_contact.left - cb.right;
      if (ahead >= 0 && ahead < kCardNear) return {kKeyJump};
    }
  }
  // Another enemy near on the hero's floor (a card caster hovers there) is struck first, from where the waves do
  // not reach.
  int other = -1, other_gap = 1 << 30;
  for (int i = 0; i < enemy_loop_end(); ++i) {
    const EnemyRecord& o = enemy_pool[i];
    if (o.type == enemy_great_walker || !hero_can_hit(o) || o.hp <= 0) continue;
    const HitBox ob = enemy_hit_box(o);
    if (ob.bottom <= hy + 5 || ob.top >= hy + 70) continue;
    const int d = BodyGap(ob, hx);
    if (d < other_gap && d < kWalkerZone) {
      other = i;
      other_gap = d;
    }
  }
  if (other >= 0) {
    const HitBox ob = enemy_hit_box(enemy_pool[other]);
    const bool other_right = BoxOnRight(ob, hx);
    const bool toward_walkers = other_right != right_side;
    // A card thrown from close by comes too soon to be jumped, and one thrown during a strike finds the hero unable
    // to: while a card is due the hero keeps back from the caster, free to jump.
    if (FramesBeforeCard(enemy_pool[other]) <= kStrikeFrames) {
      if (other_gap < kCardClear && (toward_walkers || gap - walk_speed_normal >= safe)) {
        return {other_right ? key_left : key_right};
      }
      return {};
    }
    if (other_gap > kMeleeReach) {
      if (!toward_walkers || gap - walk_speed_normal >= safe) return {other_right ? key_right : key_left};
    } else if (gap >= safe) {
      return StrikeKeys(ob);
    }
  }
  // A walker left idling, the hero just outside its window (where a plan or a wave left it): the hero walks in until
  // it comes, well short of its wave's reach.
  const int mid = hx + hero_contact.mid_x;
  const bool unseen = right_side ? mid >= e.x + kWalkerSightRight : mid <= e.x + kWalkerSightLeft;
  if (foe.parked > kWalkerWait && unseen && gap - walk_speed_normal >= safe) return {toward};
  // Time for a swing: in to the sword's reach, the swing, and back out, before any wave.
  if (pressed(std::max(0, gap - kSwingReach), kSwingFrames + 3)) return back_off;
  if (gap > kSwingStart) return {toward};
  std::vector<int> keys = Tap(kKeyMain);
  keys.push_back(toward);
  return keys;
}

// Strikes at a box within reach without touching it: a turn takes a step, so the hero first steps back when the step
// would meet the box, and out of it when it already does.
std::vector<int> Driver::StrikeKeys(const HitBox& box) {
  const int hx = g_x + mx;
  const bool on_right = BoxOnRight(box, hx);
  const int gap = BodyGap(box, hx);
  const bool looks_right = facing_right();
  const int away = on_right ? key_left : key_right;
  if (gap < 0) return {away};
  if (on_right != looks_right) return {gap < 4 ? away : on_right ? key_right : key_left};
  return Tap(kKeyMain);
}

// The arena's giant shows each attack before it lands, by its mode and timer: the swing strikes a low box before it
// from frame 46 to 64, the strike drops a pillar at frame 80 where the hero stood when it began, the beam sweeps the
// floor before it at the height of its mouth from frame kBeamFrame, and the volley throws flame blobs that drop from
// its front to the floor and roll along it until they fade. Its body stands taller than the hero's jump, so the hero
// does not get behind it: it runs out of the swing's and the pillar's columns away from the giant (it jumps the swing
// where no floor leads away), crouches under the beam where that takes its body below it, and keeps ahead of the
// blobs coming at it (from the giant's front while it still throws), jumping one that it cannot run from.
// `dodging` is set while such an attack is under way and the keys are the hero's answer.
std::vector<int> Driver::DodgeGiant(const EnemyRecord& e, bool* dodging) {
  constexpr int kFar = 1 << 20;
  const int hx = g_x + mx, hy = my - g_y;
  const HitBox box = enemy_hit_box(e);
  const int centre = (box.left + box.right) / 2;
  const bool right = e.facing == 1;
  const bool on_ground = jumping == 0 && falling == 0;
  const bool striking = PlayerState == player_attack_1 || PlayerState == player_attack_2;
  const int body_lo = hx + hero_contact.left, body_hi = hx + hero_contact.right;
  const int t = e.timer;
  // Away from the giant at a dash, a dash held to its end let go for a frame to start another.
  const bool giant_on_right = centre >= hx + hero_contact.mid_x;
  const auto run_away = [&] {
    const int key = giant_on_right ? key_left : key_right;
    if (dashing == 0 && dash != 0) return std::vector<int>{key};
    return std::vector<int>{key, kKeyDash};
  };
  const bool way_away = FloorBeside(!giant_on_right, 40) && !(wall_contact != 0 && fled_x_ == hx);

  // The flame blobs coming at the hero (on its side of their thrower, moving its way): the gap from the hero's body
  // to the nearest one's box, and whether that one rolls low enough to be jumped.
  int blob_gap = kFar;
  bool blob_low = false;
  for (const HazardRecord& h : hazard_pool) {
    if (h.state != hazard_live || h.type != hazard_flame_blob) continue;
    const HitBox b = hazard_hit_box(h);
    const int gap = h.direction == 0 ? b.left - body_hi : body_lo - b.right;
    if (gap + (b.right - b.left) + (body_hi - body_lo) < 0) continue;  // past the hero
    if (gap < blob_gap) {
      blob_gap = gap;
      blob_low = b.top > hy + hero_contact.bottom - kJumpRise + 8;
    }
  }
  const bool volleying = e.mode == giant_volleying;
  const int giant_gap = BodyGap(box, hx);
  if (blob_gap < kFar || (volleying && giant_gap < kVolleyKeep)) {
    // No walk at a blob: the hero runs from a near one and waits for a far one to come or fade.
    *dodging = true;
    since_progress_ = 0;
    if (!on_ground) return {kKeyJump};  // a jump over a blob held to its top
    if ((blob_gap < kBlobKeep || giant_gap < kVolleyKeep) && way_away && !striking) {
      fled_x_ = hx;
      return run_away();
    }
    // Nowhere to run: the blob is jumped as it comes, the body over it for the whole of its pass.
    if (blob_low && blob_gap >= kBlobJumpFrom && blob_gap <= kBlobJumpTo && !striking) return {kKeyJump};
    return {};
  }
  fled_x_ = -1;

  int lo = 0, hi = 0;  // the world columns the hero's body (hero_contact) must keep out of
  int side = 0;        // the way out: -1 left, 1 right, 0 up
  // The columns of a hazard's box spawned at world x `at`, and 8 more on each side.
  const auto columns = [&](int kind, int at) {
    const HazardBoxRow& b = hazard_box_row(kind);
    lo = at + b.left - 8;
    hi = at + b.right + 8;
  };
  switch (e.mode) {
    case giant_swinging:
      if (t >= 68) return {};
      columns(hazard_fading_box_2, e.x + (right ? giant_tuning.swing_right_dx : giant_tuning.swing_left_dx));
      side = giant_on_right ? -1 : 1;
      if (!FloorBeside(side > 0, 100)) side = 0;  // the jump's top just clears the strike
      break;
    case giant_striking:
      if (t < 1 || t > 195) return {};
      columns(hazard_great_pillar, e.counter2);
      side = hx + hero_contact.mid_x < centre ? -1 : 1;
      if (!FloorBeside(side > 0, 100)) side = -side;
      break;
    case giant_beaming: {
      if (t > kBeamEnd) return {};
      // The beam's band, from the live beam once it is out, else from the giant's mouth; under it while crouched,
      // the hero crouches from before it comes until it is gone, and strikes nothing that would stand it up.
      const HazardBoxRow& b = hazard_box_row(hazard_wide_beam);
      int band_bottom = e.y + kBeamMouthDy + b.bottom;
      for (const HazardRecord& h : hazard_pool) {
        if (h.state == hazard_live && h.type == hazard_wide_beam) band_bottom = hazard_hit_box(h).bottom;
      }
      const bool in_front = right ? body_hi >= box.left : body_lo <= box.right;
      if (!in_front || band_bottom > hy + hero_contact.crouched_top - 2) return {};
      // Until then it walks in (a walk keeps it on the floor) and strikes while a strike ends before the beam.
      *dodging = true;
      if (!on_ground || striking) return {};
      if (giant_gap > kMeleeReach && t < kBeamFrame - 4) return {giant_on_right ? key_right : key_left};
      if (t < kBeamFrame - attack_frames - 6) return StrikeKeys(box);
      return {key_down};
    }
    default: return {};
  }
  *dodging = true;
  if (body_hi < lo || body_lo > hi || (side == 0 && t < 8)) {
    // Out of reach of the attack (or before the swing needs an answer): strike the giant within the swords' reach.
    if (giant_gap > kMeleeReach || !on_ground || striking) return {};
    return StrikeKeys(box);
  }
  if (side == 0) {
    // Up, so that the jump's highest stretch (frames 11 to 38 of it) covers the box's frames.
    if (!on_ground) return {kKeyJump};
    return t >= 30 && !striking ? std::vector<int>{kKeyJump} : std::vector<int>{};
  }
  const int key = side > 0 ? key_right : key_left;
  if (!on_ground) return {key};
  if ((side > 0) == giant_on_right) return {key};  // the pillar's way out past the giant: a walk
  if (dashing == 0 && dash != 0) return {key};
  return {key, kKeyDash};
}

// The falling stage: the hero floats freely, so it steers away from the enemies near it and back towards the middle
// of the shaft, firing all the while.
std::vector<int> Driver::FallKeys() {
  double ax = (300 - mx) * 0.002, ay = (200 - my) * 0.002;
  for (int i = 0; i < enemy_loop_end(); ++i) {
    const EnemyRecord& e = enemy_pool[i];
    if (e.state != enemy_active) continue;
    const double dx = mx + hero_contact.mid_x - (e.x + 40), dy = my + hero_contact.mid_y - (e.y + 40);
    const double d2 = dx * dx + dy * dy;
    if (d2 > 250.0 * 250.0) continue;
    const double push = 4000.0 / (d2 + 100.0);
    ax += dx * push / 10;
    ay += dy * push / 10;
  }
  std::vector<int> keys;
  if (ax > 0.05) keys.push_back(key_right);
  if (ax < -0.05) keys.push_back(key_left);
  if (ay > 0.05) keys.push_back(key_down);
  if (ay < -0.05) keys.push_back(key_up);
  pressed_last_ = !pressed_last_;
  if (pressed_last_) keys.push_back(kKeyMain);
  return keys;
}

// Walks right, jumps when a step or wall stops it, climbs a ladder it stands beside and dash-jumps off its top, and
// backs off a little when the way ahead stays shut.
std::vector<int> Driver::WalkKeys() {
  const int x = g_x + mx;
  since_progress_ = x > last_x_ ? 0 : since_progress_ + 1;
  last_x_ = x;
  if (back_frames_ > 0) {
    --back_frames_;
    return back_frames_ < 12 ? std::vector<int>{key_left, kKeyJump} : std::vector<int>{key_left};
  }
  if (stalled_frames_ > 0 && stalled_frames_ % kBackOffAfter == 0) {
    back_frames_ = kBackOffFrames;
    return {key_left};
  }
  if (climbing_) {
    if (on_ladder != 0 || ladder_move != 0) return {key_up};
    climbing_ = false;
    dash_jump_frames_ = 16;
  }
  if (dash_jump_frames_ > 0) {
    --dash_jump_frames_;
    if (dash_jump_frames_ >= 13) return {key_right, kKeyDash};
    return {key_right, kKeyDash, kKeyJump};
  }
  const bool on_ground = jumping == 0 && falling == 0;
  if (on_ground && ladder_near != 0 && on_ladder_top == 0 && jump_frames_ == 0) {
    climbing_ = true;
    return {key_up};
  }
  if (jump_frames_ > 0) {
    if (--jump_frames_ == 0) jump_frames_ = -4;
    return {key_right, kKeyJump};
  }
  if (jump_frames_ < 0) ++jump_frames_;
  // A pit, a deadly floor or a falling one just ahead, or a falling floor underfoot: on with a running jump.
  if (on_ground && jump_frames_ == 0 && (OnFallingFloor() || !FloorAhead(30, 160))) {
    dash_jump_frames_ = 16;
    return {key_right, kKeyDash};
  }
  if (since_progress_ > 6 && on_ground && jump_frames_ == 0) jump_frames_ = 10;
  return {key_right};
}

}  // namespace playthrough

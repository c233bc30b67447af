#include "tools/passability/area_run.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "engine/core/public_api.h"
#include "engine/core/random.h"
#include "engine/graphics/draw_state.h"
#include "game/common/frame_state.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/placement_lists.h"
#include "game/flow/game_modes.h"
#include "game/flow/hero_select.h"
#include "game/flow/settings.h"
#include "game/flow/stage_modes.h"
#include "game/flow/stage_play.h"
#include "game/player/pickups.h"
#include "game/player/player_update.h"
#include "game/stage/level_data.h"
#include "game/stage/scenery.h"
#include "game/stage/stage_build.h"
#include "game/stage/stage_object.h"
#include "platform/base/backend.h"
#include "platform/base/clock.h"
#include "platform/input/headless_input_script.h"
#include "platform/window/headless_window.h"
#include "platform/window/window.h"

namespace passability {

namespace {

constexpr char kKeyLetters[] = "LRUDJASC";
constexpr int kKeyBits[] = {pad_left, pad_right, pad_up, pad_down, pad_jump, pad_main, pad_skill, pad_dash};

constexpr int kArenaBossKinds[] = {enemy_hovering_caster, enemy_giant};
// How near (world pixels) the hero's middle comes to a place goal: across and down, and up (a crate where the place
// was planned to be on the floor holds the hero a little higher).
constexpr int kPlaceReach = 8;
constexpr int kPlaceReachUp = 48;
// The arena's goal line: a hero this far across the world has taken the camera past arena_end_scroll (the hero
// walks at screen x scroll_x while the camera follows).
constexpr int kArenaEndX = 2600;
static_assert(kArenaEndX > arena_end_scroll + scroll_x);

bool BodyOnSpikes() {
  for (const StageObject& s : scenery_a) {
    if (s.in_use != 0 && s.type == scenery_spikes && hero_on_spikes(s)) return true;
  }
  return false;
}

}  // namespace

std::string KeysFromPad(int pad) {
  std::string keys;
  for (int i = 0; i < 8; ++i) {
    if ((pad & kKeyBits[i]) != 0) keys += kKeyLetters[i];
  }
  return keys.empty() ? "-" : keys;
}

int PadFromKeys(const std::string& keys) {
  if (keys == "-") return 0;
  if (keys.empty()) return -1;
  int pad = 0;
  for (char c : keys) {
    int bit = -1;
    for (int i = 0; i < 8; ++i) {
      if (kKeyLetters[i] == c) bit = kKeyBits[i];
    }
    if (bit < 0) return -1;
    pad |= bit;
  }
  return pad;
}

namespace {
bool started = false;
std::string headless_work_directory;  // the temporary working directory, removed when the process ends

void RemoveHeadlessWorkDirectory() {
  if (headless_work_directory.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(headless_work_directory, ignored);
  headless_work_directory.clear();
}
}  // namespace

bool StartHeadlessGame(std::string* error) {
  if (started) return true;
  platform::RequestBackend(platform::BackendKind::Headless);
  platform::SetClockMode(platform::ClockMode::Virtual);
  platform::headless::SetDesktop(1920, 1080, 32);
  // The engine writes its log into the working directory: keep it out of the caller's.
  std::string pattern = (std::filesystem::temp_directory_path() / "passability-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    if (error != nullptr) *error = "cannot make a temporary working directory";
    return false;
  }
  // Removed at exit also where the caller never stops the engine (a test process ends with it running).
  static const bool removed_at_exit = std::atexit(RemoveHeadlessWorkDirectory) == 0;
  (void)removed_at_exit;
  headless_work_directory = pattern;
  std::filesystem::create_directory(pattern + "/locks");
  platform::SetInstanceLockDirectory(pattern + "/locks");
  ChangeWindowMode(1);
  if (StartEngine() != 0) {
    if (error != nullptr) *error = "the headless engine did not start";
    return false;
  }
  SetDrawClipArea(0, 0, 0, 0);
  // A search is a plain batch job: an interrupt ends it at once rather than asking the game to close.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  for (int b = 0; b <= 8; ++b) button_map[b] = b;
  assets_ok = 1;
  started = true;
  return true;
}

void StopHeadlessGame() {
  if (!started) return;
  EndEngine();
  started = false;
  RemoveHeadlessWorkDirectory();
}

int PlayStage(int data_stage, int hero_id) { return data_stage == 7 && hero_id == 1 ? 8 : data_stage; }

bool HasRestartStart(int data_stage, int area_number) { return area_number == 2 && data_stage != 9; }

std::vector<AreaStart> EveryAreaStart(int only_hero) {
  std::vector<AreaStart> starts;
  for (int h = 0; h < 2; ++h) {
    if (only_hero >= 0 && h != only_hero) continue;
    for (int i = 0; i < level_data_set_count; ++i) {
      const LevelDataSet& set = level_data_sets[i];
      starts.push_back({set.stage, set.area, h, false, {}});
      if (set.stage == 6 && set.area == 2) starts.push_back({set.stage, set.area, h, true, {}});
      if (HasRestartStart(set.stage, set.area)) starts.push_back({set.stage, set.area, h, false, {}, true});
    }
  }
  return starts;
}

void EnterArea(const AreaStart& start) {
  player_globals = PlayerGlobals{};
  for (int& t : buff_time) t = 0;
  hero = start.hero;
  game_mode = mode_hero_select;
  init_game_state();
  for (auto& flag : collect_flags) flag = 0;
  stage = PlayStage(start.stage, start.hero);
  area = start.area;
  stage_phase = 1;
  pause_latch = 0;
  frame_counter = exit_fade = 0;
  story_event = 0;
  boss_phase_a = boss_phase_b = 0;
  area_exit_column = area_exit_offset = 0;
  if (start.build) {
    stage_entry();
    clear_object_pools();
    start.build();
  } else if (start.restart) {
    // As a death with a continue left restarts the area (the game's mode 3).
    restart_mode();
  } else if (start.area == 1 || stage == 9) {
    // As the location select enters a stage (the opening scenes of stages 7 and 9 skipped).
    stage_entry();
    clear_object_pools();
    build_stage();
    if (stage == 9) mx = 100;
  } else {
    area = start.area - 1;
    stage6_top_exit = start.top_entry ? 1 : 0;
    next_area_mode();
  }
  game_mode = mode_stage_play;
  PlayerState = player_free;
  stand_gimmick = no_gimmick;
  SeedRandom(1);
}

void StepFrame(int pad) {
  if (boss_phase_b == 1) {
    for (int i = 0; i < enemy_loop_end(); ++i) {
      for (int kind : kArenaBossKinds) {
        if (enemy_pool[i].type == kind && enemy_pool[i].state == enemy_active) enemy_pool[i].state = enemy_free;
      }
    }
    boss_phase_b = 2;
  }
  // Full hit points let enemies push without killing; a hero the frame left at none (spikes, the deadly floor) stays
  // so, and so dies.
  if (hp > 0) hp = max_hp;
  map_buttons(pad);
  run_game_mode(pad);
  // The protection after a hit would carry the hero over spikes, but in play that hit costs hit points the search
  // does not count: spikes kill whenever they are touched.
  if (BodyOnSpikes()) hp = 0;
}

std::vector<int> KeysOfPad(int pad) {
  static constexpr int kKeyOfBit[8][2] = {{pad_down, key_down}, {pad_left, key_left}, {pad_right, key_right},
                                          {pad_up, key_up},     {pad_main, key_z},    {pad_jump, key_x},
                                          {pad_dash, key_c},    {pad_skill, key_a}};
  std::vector<int> keys;
  for (const auto& k : kKeyOfBit) {
    if ((pad & k[0]) != 0) keys.push_back(k[1]);
  }
  return keys;
}

void StepLiveFrame(int pad) {
  platform::headless::SetInputScript({{KeysOfPad(pad), {}}});
  platform::headless::StepInputScript();
  frame_start_ms += frame_ms;
  map_buttons(pad);
  run_game_mode(pad);
  flash_request = 0;
}

int HeroX() { return mx + g_x; }
int HeroY() { return my - g_y; }
// A hero without hit points only waits out its hurt reaction before it dies.
bool HeroDead() { return PlayerState == player_dead || hp <= 0; }
bool HeroOnGround() { return jumping == 0 && falling == 0; }
bool HeroOnLadder() { return on_ladder != 0; }
bool HeroAgainstWall() { return wall_contact != 0; }

std::vector<Goal> AreaGoals() {
  std::vector<Goal> goals;
  // A list shared by areas 2 and 3 places the goals of both; only those inside this area's screens count.
  const LevelDataSet* set = find_level_data(stage, area);
  auto inside = [&](int x, int y) {
    return set == nullptr || (x < set->columns * screen_w && y < set->rows * screen_h);
  };
  for (int i = 0; i < enemy_loop_end(); ++i) {
    const EnemyRecord& e = enemy_pool[i];
    if (e.state != enemy_active || !inside(e.x, e.y)) continue;
    if (e.type == enemy_item || e.type == enemy_skill_orb) {
      goals.push_back({"item" + std::to_string(e.type), GoalKind::item, i, e.x, e.y});
    } else if (e.type == enemy_chest) {
      goals.push_back({"switch" + std::to_string(e.param), GoalKind::switch_chest, i, e.x, e.y});
    }
  }
  for (int i = 0; i < pickup_pool_size; ++i) {
    const Pickup& p = pickups[i];
    if (p.active == 1 && p.kind >= pickup_gem_first && p.kind <= pickup_gem_last && inside(p.x, p.y)) {
      goals.push_back({"gem", GoalKind::gem, i, p.x, p.y});
    }
  }
  if (stage == 7 || stage == 8) {
    goals.push_back({"arena", GoalKind::arena, -1, kArenaEndX, 0});
  } else if (area == 3) {
    goals.push_back({"end", GoalKind::end_of_room, -1, area3_right_limit - 56, 0});
  } else {
    goals.push_back({"exit", GoalKind::exit, -1, area_exit_column * screen_w + area_exit_offset + 1, 0});
    goals.push_back({"run-out", GoalKind::run_out, -1, 0, 0});
  }
  return goals;
}

bool GoalReached(const Goal& goal) {
  switch (goal.kind) {
    case GoalKind::item:
    case GoalKind::switch_chest: return enemy_pool[goal.record].state != enemy_active;
    case GoalKind::gem: return pickups[goal.record].active == 0;
    case GoalKind::exit: return PlayerState == player_leaving_right || PlayerState == player_stage_clear_2;
    case GoalKind::run_out:
      return area == 1 ? game_mode == mode_next_area : PlayerState == player_stage_clear_2 && !HeroDead();
    case GoalKind::arena: return boss_phase_b >= 4;
    case GoalKind::end_of_room: return HeroX() >= goal.x && HeroOnGround();
    case GoalKind::place: {
      const int x = HeroX() + hero_contact.mid_x, y = HeroY() + hero_contact.mid_y;
      return std::abs(x - goal.x) <= kPlaceReach && y - goal.y <= kPlaceReach && goal.y - y <= kPlaceReachUp &&
             (goal.record == 0 || HeroOnGround() || HeroOnLadder()) && !HeroDead();
    }
  }
  return false;
}

Goal PlaceGoal(int x, int y, bool standing) { return {"place", GoalKind::place, standing ? 1 : 0, x, y}; }

std::uint64_t AreaDigest(int data_stage, int area_number, int hero_id) {
  Fnv f;
  if (const LevelDataSet* set = find_level_data(data_stage, area_number)) {
    f.add(set->columns);
    f.add(set->rows);
    f.add(set->has_exit ? set->exit_column * screen_w + set->exit_offset : -1);
    for (int i = 0; i < set->entry_count; ++i) {
      const LevelEntry& e = set->entries[i];
      if (e.hero != entry_both_heroes && e.hero != hero_id) continue;
      for (std::int64_t v : {static_cast<std::int64_t>(e.kind), std::int64_t{e.type}, std::int64_t{e.sub},
                             std::int64_t{e.room_x}, std::int64_t{e.room_y}, std::int64_t{e.x}, std::int64_t{e.y},
                             std::int64_t{e.mirror}, std::int64_t{e.layer}}) {
        f.add(v);
      }
    }
  }
  for (const Placement& p : placement_list(data_stage, hero_id, area_number)) {
    for (std::int64_t v :
         {std::int64_t{p.kind}, std::int64_t{p.param}, std::int64_t{p.room_x}, std::int64_t{p.room_y},
          std::int64_t{p.x}, std::int64_t{p.y}, std::int64_t{p.pickup ? 1 : 0}, static_cast<std::int64_t>(p.guard)}) {
      f.add(v);
    }
  }
  return f.h;
}

}  // namespace passability

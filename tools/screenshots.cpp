// Takes the screenshots a reviewer of the placeholder art needs, headless, into one folder: the title, the places
// screen with each entry selected and the stage list, the shop, the save screen, a stage at rest, the hero's
// attacks, skills, an enemy hit, the hero hit, a boss, and a look into every stage for both heroes. Each session is
// the real game in a process of its own on the placeholder tree, played by the playthrough's driver (the same
// player as scripts/playthrough.sh) from a new game or from files crafted for a point of the story; this program
// only holds the driver back where a picture needs a quiet moment, and saves the presented frames.
//
//   screenshots OUTPUT_DIR
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/scene_state.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/flow/location_select.h"
#include "game/flow/main_loop.h"
#include "game/flow/save_file.h"
#include "game/flow/shop_screen.h"
#include "game/player/hero_sprite.h"
#include "platform/display/headless_display.h"
#include "platform/input/headless_input_script.h"
#include "tests/playthrough/driver.h"
#include "tests/playthrough/segments.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKeyS = 31;  // S: change the main attack under the default button map

using playthrough::Errand;
using playthrough::ErrandKind;

std::string output_dir;

// A session's own hook around the driver: it may hold keys of its own for this frame (true) or leave the frame to
// the driver (false), and it says when the session has all its pictures.
struct Session {
  std::string name;
  playthrough::Progress start;  // crafted start files; hero -1 starts from nothing
  std::deque<Errand> errands;
  int frame_limit;
  std::function<bool(std::vector<int>* keys)> overlay;
  std::function<bool()> done;
};

playthrough::Driver* driver = nullptr;
Session* session = nullptr;
int frames = 0;
std::vector<std::string> taken;

void Hold(const std::vector<int>& keys) {
  platform::headless::SetInputScript({{keys, {}}});
  platform::headless::StepInputScript();
}

// Saves the frame presented last as <output>/<name>.png, once per name.
void Shot(const std::string& name) {
  for (const std::string& t : taken) {
    if (t == name) return;
  }
  taken.push_back(name);
  platform::headless::SaveFramebufferPng(output_dir + "/" + name + ".png");
  std::printf("  %s.png (frame %d)\n", name.c_str(), frames);
  std::fflush(stdout);
}
bool Taken(const std::string& name) {
  for (const std::string& t : taken) {
    if (t == name) return true;
  }
  return false;
}

void Frame() {
  ++frames;
  const bool finished = session->done() || frames > session->frame_limit;
  if (finished) {
    Hold({key_escape});
    return;
  }
  static int last_mode = -1;
  if (std::getenv("SCREENSHOTS_TRACE") != nullptr && game_mode != last_mode) {
    std::fprintf(stderr, "frame %d mode %d stage %d area %d player %d\n", frames, game_mode, stage, area, PlayerState);
  }
  last_mode = game_mode;
  driver->Frame();
  std::vector<int> keys;
  if (session->overlay(&keys)) Hold(keys);
}

// Runs the session in a child process in a fresh directory under the placeholder tree; false when it failed.
bool Run(Session& s) {
  std::printf("== %s\n", s.name.c_str());
  std::fflush(stdout);
  const fs::path dir = fs::temp_directory_path() / ("screenshots-" + s.name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0 || !playthrough::WriteResources()) std::_Exit(3);
    playthrough::CraftFiles(s.start);
    playthrough::DriverOptions options;
    options.frame_limit = s.frame_limit + 1000;
    options.routes_folder = PLAYTHROUGH_ROUTES_DIR;
    playthrough::Driver d(s.errands, options);
    driver = &d;
    session = &s;
    set_frame_start_hook(Frame);
    game_main();
    std::_Exit(s.done() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  fs::remove_all(dir);
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) std::printf("  %s: not every picture was taken\n", s.name.c_str());
  return ok;
}

// ---- What the sessions look at ----

// Frames spent so far in the current game mode (and, in stage play, in the current area).
struct Timer {
  int mode = -1, place = -1, count = 0;
  int Tick() {
    const int p = game_mode == mode_stage_play ? stage * 10 + area : -1;
    if (game_mode != mode || p != place) {
      mode = game_mode;
      place = p;
      count = 0;
    }
    return ++count;
  }
};

constexpr const char* kPlaceNames[place_count] = {"castle", "cathedral", "shop", "status", "save", "title"};

// The menus: the title, each entry of the places screen at its brightest, the stage list, the shop's goods and the
// save screen's slots.
Session Menus() {
  Session s;
  s.name = "menus";
  s.errands = {{ErrandKind::new_game, 0}, {ErrandKind::buy, 0}, {ErrandKind::save, 1}};
  s.frame_limit = 6000;
  auto timer = std::make_shared<Timer>();
  auto place = std::make_shared<int>(0);
  s.overlay = [timer, place](std::vector<int>* keys) {
    const int t = timer->Tick();
    if (game_mode == mode_title && !Taken("01-title")) {
      if (screen_phase == 1 && t > 60) Shot("01-title");
      return true;
    }
    if (game_mode == mode_location_select && !Taken("03-stage-list")) {
      // The highlight counts up to 21 and back; each entry is taken at the top, where it is drawn brightest.
      if (*place < place_count) {
        screen_cursor[cursor_level] = level_places;
        screen_cursor[cursor_place] = *place;
        if (frame_counter == 21 && screen_cursor[cursor_highlight_falling] == 1) {
          char name[48];
          std::snprintf(name, sizeof name, "02-places-%d-%s", *place, kPlaceNames[*place]);
          Shot(name);
          ++*place;
        }
      } else {
        screen_cursor[cursor_level] = level_stages;
        screen_cursor[cursor_stage] = 0;
        if (frame_counter == 21 && screen_cursor[cursor_highlight_falling] == 1) {
          Shot("03-stage-list");
          screen_cursor[cursor_level] = level_places;
          screen_cursor[cursor_place] = place_castle;
          money = 3000;
        }
      }
      keys->clear();
      return true;
    }
    // The shop's menu and its list of goods, and the save screen's slots, each held still for a moment.
    static int held = 0;
    const char* wanted = nullptr;
    if (game_mode == mode_shop && screen_phase == visit_stage && scene_state.step == step_menu) wanted = "04-shop";
    if (game_mode == mode_shop && screen_phase == visit_stage && scene_state.step == step_list)
      wanted = "04-shop-goods";
    if (game_mode == mode_save && screen_phase == slots_choosing) wanted = "05-save";
    if (wanted == nullptr || Taken(wanted)) {
      held = 0;
      return false;
    }
    if (++held == 40) Shot(wanted);
    keys->clear();
    return true;
  };
  s.done = [] { return Taken("05-save"); };
  return s;
}

// The index of an enemy (not an item, coin or chest) whose hit flash started this frame, or -1.
int EnemyJustHit() {
  static int last_flash[enemy_pool_size];
  int hit = -1;
  for (int i = 0; i < enemy_pool_size; ++i) {
    const EnemyRecord& e = enemy_pool[i];
    const bool foe = e.state != enemy_free && e.type > enemy_none && e.type < enemy_item;
    if (foe && e.flash != 0 && last_flash[i] == 0 && hit < 0) hit = i;
    last_flash[i] = e.flash;
  }
  return hit;
}

// Horizontal distance from the hero's front to the nearest enemy ahead, level with the hero's body, that can be
// struck; -1 when none is within `reach`.
int EnemyAhead(int reach) {
  const int hero_x = g_x + mx + 40;
  const int top = my - g_y + 5, bottom = my - g_y + 90;
  int best = -1;
  for (int i = 0; i < enemy_loop_end(); ++i) {
    const EnemyRecord& e = enemy_pool[i];
    if (e.state != enemy_active || e.type >= enemy_item) continue;
    const EnemyBoxRow& box = enemy_box_row(e.type);
    if (e.y + box.bottom <= top || e.y + box.top >= bottom) continue;
    const int d = e.x + box.left - hero_x;
    if (d + (box.right - box.left) > 0 && d < reach && (best < 0 || d < best)) best = d < 0 ? 0 : d;
  }
  return best;
}

// Right, with a jump when a step or a wall holds the hero back.
std::vector<int> WalkKeys() {
  static int last_x = 0, since_progress = 0, jump_frames = 0;
  const int x = g_x + mx;
  since_progress = x > last_x ? 0 : since_progress + 1;
  last_x = x;
  if (jump_frames > 0) {
    if (--jump_frames == 0) jump_frames = -4;
    return {key_right, key_x};
  }
  if (jump_frames < 0) ++jump_frames;
  if (since_progress > 6 && jumping == 0 && falling == 0 && jump_frames == 0) jump_frames = 10;
  return {key_right};
}

// Stage 1 with the first hero: at rest, shooting, swinging the mace, three skills, an enemy hit and the hero hit.
Session Action() {
  Session s;
  s.name = "action";
  s.errands = {{ErrandKind::new_game, 0}, {ErrandKind::stage, 0}};
  s.frame_limit = 8000;
  auto timer = std::make_shared<Timer>();
  auto step = std::make_shared<int>(0);
  auto wait = std::make_shared<int>(0);
  s.overlay = [timer, step, wait](std::vector<int>* keys) {
    const int t = timer->Tick();
    const int hit = EnemyJustHit();
    if (game_mode != mode_stage_play || stage != 1) return false;
    if (PlayerState == player_story_scene) return false;
    if (hp > 0) hp = max_hp;
    // The stage as it opens, the hero standing.
    if (*step == 0) {
      if (t == 90) {
        Shot("06-stage-at-rest");
        *step = 1;
        *wait = 0;
      }
      return true;
    }
    ++*wait;
    switch (*step) {
      case 1:  // a light shot
        if (*wait == 1) main_form = 1;
        *keys = *wait < 3 ? std::vector<int>{key_z} : std::vector<int>{};
        if (*wait == 8) {
          Shot("07-hero-attack-shot");
          *step = 2;
          *wait = 0;
        }
        return true;
      case 2:  // the mace: change the main attack, then swing
        if (*wait < 4) {
          *keys = *wait == 1 ? std::vector<int>{kKeyS} : std::vector<int>{};
          return true;
        }
        *keys = *wait < 7 ? std::vector<int>{key_z} : std::vector<int>{};
        if (PlayerState == player_melee && melee_frame == 4) {
          Shot("07-hero-attack-mace");
          *step = 3;
          *wait = 0;
        }
        if (*wait > 60) *step = 3, *wait = 0;
        return true;
      case 3:
      case 4:
      case 5: {  // skills: the sweep, the blast and the ring
        static constexpr int kSkills[3] = {skill_sweep, skill_blast, skill_ring};
        static constexpr const char* kNames[3] = {"08-skill-sweep", "08-skill-blast", "08-skill-ring"};
        static constexpr int kAt[3] = {40, 60, 70};
        const int k = *step - 3;
        if (*wait == 1) {
          learned[0][kSkills[k]] = 1;
          skill_sel_0 = kSkills[k];
          sp = max_sp = 999;
        }
        if (*wait < 30) {  // the last skill's effects die down first
          keys->clear();
          return true;
        }
        *keys = *wait < 32 ? std::vector<int>{key_a} : std::vector<int>{};
        if (*wait == 30 + kAt[k]) {
          Shot(kNames[k]);
          *step += 1;
          *wait = 0;
        }
        return true;
      }
      case 6:  // walks on and strikes the first enemy that comes near
        if (*wait == 1) {
          for (auto& b : buff_flags) b = 0;
        }
        if (hit >= 0) {
          *step = 7;
          *wait = 0;
        }
        *keys = EnemyAhead(70) >= 0 ? (*wait % 4 < 2 ? std::vector<int>{key_z} : std::vector<int>{}) : WalkKeys();
        return true;
      case 7:
        if (*wait == 2) {
          Shot("09-enemy-hit");
          *step = 8;
          *wait = 0;
        }
        return false;
      case 8:  // walks on into the enemies until one hurts the hero
        if (hurt != 0 && hurt_count >= 2 && hurt_count <= 4) {
          Shot("10-hero-hit");
          *step = 9;
        }
        *keys = WalkKeys();
        return true;
      default: return false;
    }
  };
  s.done = [step] { return *step >= 9; };
  return s;
}

// The final boss of the first hero's story: the scene before the fight and the fight, from files of that point of
// the story.
Session Boss() {
  Session s;
  s.name = "boss";
  s.start = {0, 0, {1, 2}, {0, 1}, {}};
  s.errands = {{ErrandKind::load, 0}, {ErrandKind::stage, 2}};
  s.frame_limit = 12000;
  auto timer = std::make_shared<Timer>();
  auto fight = std::make_shared<int>(0);
  s.overlay = [timer, fight](std::vector<int>*) {
    const int t = timer->Tick();
    if (hp > 0) hp = max_hp;
    if (game_mode != mode_stage_play || stage != 9) return false;
    if (PlayerState == player_story_scene && t == 150) Shot("11-boss-scene");
    bool boss = false;
    for (int i = 0; i < enemy_loop_end(); ++i) {
      boss = boss || (enemy_pool[i].state == enemy_active && enemy_pool[i].type == enemy_brawler);
    }
    if (boss && PlayerState != player_story_scene) {
      ++*fight;
      if (*fight == 60) Shot("11-boss");
      if (*fight == 240) Shot("11-boss-fight");
    }
    return false;
  };
  s.done = [] { return Taken("11-boss-fight"); };
  return s;
}

// A look into each stage: the driver plays the stage from files of that point of the story, and the picture is
// taken a while into each area.
Session Stage(int hero_id, int entry, int area_frames) {
  Session s;
  s.name = "hero" + std::to_string(hero_id) + "-stage-entry-" + std::to_string(entry);
  std::vector<int> flags;
  for (int k = 1; k <= entry; ++k) flags.push_back(k);
  s.start = {hero_id == 1 ? 1 : 0, hero_id, flags, {}, hero_id == 1 ? std::vector<int>{0} : std::vector<int>{3}};
  s.errands = {{ErrandKind::load, 0}, {ErrandKind::stage, entry}};
  s.frame_limit = 20000;
  auto timer = std::make_shared<Timer>();
  auto areas = std::make_shared<int>(0);
  const std::string prefix = "12-hero" + std::to_string(hero_id) + "-";
  s.overlay = [timer, areas, prefix, area_frames](std::vector<int>*) {
    const int t = timer->Tick();
    if (hp > 0) hp = max_hp;
    if (game_mode == mode_stage_play && PlayerState != player_story_scene && t == area_frames) {
      Shot(prefix + "stage" + std::to_string(stage) + "-area" + std::to_string(area));
      ++*areas;
    }
    return false;
  };
  s.done = [areas] { return *areas >= 2; };
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screenshots OUTPUT_DIR\n");
    return 2;
  }
  output_dir = fs::absolute(argv[1]).string();
  fs::create_directories(output_dir);
  std::vector<Session> sessions = {Menus(), Action(), Boss()};
  for (int entry = 0; entry < 5; ++entry) sessions.push_back(Stage(0, entry, 400));
  for (int entry = 0; entry < 6; ++entry) sessions.push_back(Stage(1, entry, 400));
  if (const char* only = std::getenv("SCREENSHOTS_ONLY")) {
    std::vector<Session> kept;
    for (Session& s : sessions) {
      if (s.name.find(only) != std::string::npos) kept.push_back(s);
    }
    sessions = kept;
  }
  int failed = 0;
  for (Session& s : sessions) {
    frames = 0;
    taken.clear();
    failed += Run(s) ? 0 : 1;
  }
  return failed == 0 ? 0 : 1;
}

/*
 * Plays the in-stage and boss-event story scenes as step machines. run_story_scene picks an event
 * by story_event, and each event reads scene_state's step, advances it with next_scene_step and
 * counts frames in step_frames. Three-step conversations (open, talk, close) alternate with timed
 * waits, walks and animations; the talk step shows the current story_event's text. Events hand
 * over by setting story_event (16 to 17) or the game mode (15 to the boss event, 14 to the
 * location select). Events 17 and 18 end in start_ending, which loads the ending pictures, sets
 * clear_level and saves the settings.
 */
#include "game/flow/story_scenes.h"

#include "engine/core/public_api.h"
#include "game/common/frame_state.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/screen_helpers.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/enemy/hazard_pool.h"
#include "game/flow/captions.h"
#include "game/flow/dialogue_box.h"
#include "game/flow/logo_screen.h"
#include "game/flow/settings.h"
#include "game/player/effects.h"
#include "game/player/pickups.h"

namespace {

// Sound-set entries the scenes play.

// The cells of the scenes' figures: the hero, the partner and the boss, and the width of the boss's wide cells.
struct CellSize {
  int w, h;
};
struct SceneCells {
  CellSize hero, partner, boss;
  int boss_wide;
};
// Sizes in pixels: hero 57x108, partner 120x108, boss 198x293, and the boss's wide cells 350
// across.
constexpr SceneCells sizes{{57, 108}, {120, 108}, {198, 293}, 350};

// Every scene function reads and writes scene_state through this alias.
SceneState& s = scene_state;

int hero_sheet() { return hero_body[0]; }
int partner_sheet() { return portrait_sheets[0]; }

// Wait N: counts frames and goes on after N of them.
void wait_step(int frames) {
  // The counter is raised before the test, so with step_frames at 0, wait_step(100) moves on in
  // its 100th call.
  if (++s.step_frames >= frames) next_scene_step();
}

// A conversation takes three steps: open, talk, close.
constexpr int conversation_steps = 3;

// Example: in_conversation(step, 3) holds for steps 3, 4 and 5.
bool in_conversation(int step, int first) { return step >= first && step < first + conversation_steps; }

// Steps first, first + 1, first + 2: open, talk, close. True on the frame the close ends.
bool conversation(int first, int pad) {
  // Returning true only when the close ends lets a caller set up the following step exactly once.
  if (s.step == first) {
    open_scene_step();
  } else if (s.step == first + 1) {
    talk_scene_step(story_event, pad);
  } else if (s.step == first + 2 && close_scene_step()) {
    next_scene_step();
    return true;
  }
  return false;
}

// Centres the random value on zero by subtracting 10.
int random_offset() { return GetRandomUpTo(20) - 10; }

// Four sparkle effects around a world point; each offset is drawn x before y.
void vanish_effects(int x, int y) {
  for (int i = 0; i < 4; ++i) {
    const int dx = random_offset();
    const int dy = random_offset();
    spawn_effect(x + dx, y + dy, 23);
  }
}

// Every alive minion of kind 18 goes into its dying sequence.
void dissolve_minions() {
  constexpr int kind = enemy_scripted_walker;
  // Each minion plays its kind's death sound and gets effect 15 up and left of its position; mode
  // 1 and timer 0 are set along with the dying state.
  for (int i = 0; i < enemy_loop_end(); ++i) {
    EnemyRecord& e = enemy_pool[i];
    if (e.type != kind || e.state == enemy_free) continue;
    e.state = enemy_dying;
    e.mode = 1;
    e.timer = 0;
    PlaySoundHandle(enemy_death_sounds[kind], play_background, 1);
    spawn_effect(e.x - 25, e.y - 40, 15);
  }
}

// Every active enemy of `kind` vanishes in sparkles and is freed.
void vanish_enemies(int kind) {
  // The vanish sound plays once after the loop, even when no enemy matched.
  for (int i = 0; i < enemy_loop_end(); ++i) {
    EnemyRecord& e = enemy_pool[i];
    if (e.type != kind || e.state == enemy_free) continue;
    vanish_effects(e.x, e.y);
    e.state = enemy_free;
  }
  play_se(se_vanish);
}

// Every active pickup of kind 120 or above vanishes in sparkles and is freed.
void vanish_pickups() {
  // Kinds 120 to 124 are the pickups event 17 spawns in step 13.
  for (Pickup& p : pickups) {
    if (p.active == 0 || p.kind < 120) continue;
    vanish_effects(p.x, p.y);
    p.active = 0;
  }
  play_se(se_vanish);
}

void hero_walk() {
  // Walk cells are on the sheet's second row (y 108), one per 4 frames. The hero moves right by
  // scene_walk_speed each frame, and frame_counter wraps at walk_cycle_frames.
  DrawGraphPart(mx, my, sizes.hero.w * (frame_counter / 4), sizes.hero.h, sizes.hero.w, sizes.hero.h, hero_sheet(), 1,
                0);
  if (++frame_counter >= walk_cycle_frames) frame_counter = 0;
  mx += scene_walk_speed;
}

void partner_walk(int y) {
  // Eight cells of 8 frames each, wrapping at 64: cells 0..3 on the first row and 4..7 on the
  // second. Example: frame_counter 40 gives cell 5, x 120 on row 108. The partner moves 2 pixels
  // right per frame.
  const int cell = (frame_counter / 8) % 8;
  DrawGraphPart(s.actor_x, y, sizes.partner.w * (cell % 4), cell < 4 ? 0 : sizes.partner.h, sizes.partner.w,
                sizes.partner.h, partner_sheet(), 1, 1);
  if (++frame_counter >= 64) frame_counter = 0;
  s.actor_x = static_cast<std::int16_t>(s.actor_x + 2);
}

// ---- Event 0: hero 1's arrival -------------------------------------------------------------------------------
void event_0(int pad) {
  // Waits 100 frames and talks in steps 1..3. In step 4 it gives control back and clears the scene
  // counters, so the next scene starts at step 0.
  if (s.step == 0) {
    wait_step(100);
  } else if (s.step <= 3) {
    conversation(1, pad);
  } else if (s.step == 4) {
    PlayerState = player_free;
    s.step = 0;
    s.step_frames = 0;
    s.box_ready = 0;
  }
}

// ---- Event 15: the final destination --------------------------------------------------------------------------
constexpr int guard_kind = enemy_brawler;

// Four cells of 8 frames each: 0, 150, 300, then back to 150.
int guard_cell(int counter) {
  static constexpr int cells[4] = {0, 150, 300, 150};
  return cells[(counter / 8) % 4];
}

// The standing figure animates on actor_frames: chars is the typewriter's while the conversation runs.
void draw_standing_guard() {
  DrawGraphPart(490, 260, guard_cell(s.actor_frames), 0, 150, 150, enemy_images[guard_kind], 1, 0);
  if (++s.actor_frames >= 32) s.actor_frames = 0;
}

void event_15(int pad) {
  if (s.step == 0) {
    wait_step(100);
  } else if (s.step <= 3) {
    // After the talk the guard starts at the top (tick 0) with chars at -200. guard_cell then gets
    // 0 for the first 200 frames, so the figure holds one cell while it falls.
    if (conversation(1, pad)) {
      s.tick = 0;
      s.chars = -200;
    }
  } else if (s.step == 4) {
    // The spare counter (chars) animates the figure, the spare position (tick) is its height.
    DrawGraphPart(490, s.tick, guard_cell(s.chars < 0 ? 0 : s.chars), 0, 150, 150, enemy_images[guard_kind], 1, 0);
    if (++s.chars >= 32) s.chars = 0;
    // The guard falls 20 pixels a frame and is clamped at 260, so it lands in its 13th frame and
    // the step sound plays once, on landing.
    if (s.tick < 260) {
      s.tick += 20;
      if (s.tick > 260) s.tick = 260;
      if (s.tick == 260) {
        play_se(se_step);
      }
    }
    // After 100 frames both spare counters are zeroed, so the standing animation in steps 5..7
    // starts from its first cell.
    if (++s.step_frames >= 100) {
      next_scene_step();
      s.tick = 0;
      s.chars = 0;
    }
  } else if (s.step <= 7) {
    draw_standing_guard();
    conversation(5, pad);
  } else if (s.step == 8) {
    // Runs once: with PlayerState free, outcomes stops calling the scene. The guard becomes a live
    // enemy at the same spot with the mid-boss music, and step_frames is zeroed for step 9's fade.
    if (PlayerState == player_story_scene) {
      PlayerState = player_free;
      s.step_frames = 0;
      play_bgm("bgm/mboss.mp3", play_loop);
      spawn_enemy(guard_kind, 0, 0, 1, 490, 260);
    }
  } else if (s.step == 9) {
    // Black fade of 2 per frame. Past 253 it moves to the boss event with event 14 from step 0 and
    // event_flags[3] set.
    s.step_frames += 2;
    draw_screen_box(0, 0, 0, s.step_frames);
    if (s.step_frames > 253) {
      screen_phase = 0;
      screen_cursor[0] = screen_cursor[1] = 0;
      frame_counter = 0;
      PlayerState = player_story_scene;
      mx = 100;
      game_mode = mode_boss_event;
      story_event = 14;
      s.step = 0;
      s.box_ready = 0;
      reset_scene_state();
      event_flags[3] = 1;
    }
  }
}

// ---- Event 14: the boss event in the castle garden (mode 30) --------------------------------------------------
void hold_raised_boss() {
  // The boss's third wide cell (x 700 on row 586), drawn 54 pixels left of the standing position
  // and held between animations.
  DrawGraphPart(s.actor_x - 54, s.actor_y, 700, 586, sizes.boss_wide, sizes.boss.h, boss_sheet, 1, 0);
}

void draw_idle_partner(int x, int y) {
  // Cycles with glow_counter over 220 frames: cell 120 until 200, 240 for 200..209 and 360 for
  // 210..219.
  int cell = 120;
  if (glow_counter >= 210) {
    cell = 360;
  } else if (glow_counter >= 200) {
    cell = 240;
  }
  DrawGraphPart(x, y, cell, 216, sizes.partner.w, sizes.partner.h, partner_sheet(), 1, 0);
  if (++glow_counter >= 220) glow_counter = 0;
}

void event_14_boss_walk_in() {
  // From actor_x 640 the boss walks left 2 pixels a frame to 320 (160 frames), cycling 8 cells of
  // 10 frames on row 293. actor_x stays even, so each listed x is met once and the hero moves 25
  // pixels back in all. step_frames counts only once the boss stands: 201 idle frames.
  if (s.actor_x > 320) {
    DrawGraphPart(s.actor_x, s.actor_y, sizes.boss.w * (s.actor_frames / 10), sizes.boss.h, sizes.boss.w, sizes.boss.h,
                  boss_sheet, 1, 0);
    if (++s.actor_frames >= 80) s.actor_frames = 0;
    s.actor_x = static_cast<std::int16_t>(s.actor_x - 2);
    // The hero steps back as the boss passes.
    const int x = s.actor_x;
    if (x == 400 || x == 394 || x == 388 || x == 382 || x == 376) mx -= 5;
    return;
  }
  draw_scene_boss();
  if (++s.step_frames >= 201) next_scene_step();
}

void event_14_raise() {
  const int f = s.step_frames;
  // Frames 0..29 show the standing cell. The wide cells 0, 350 and 700 start at 30, 40 and 50, and
  // the last one is held until frame 101.
  if (f < 30) {
    DrawGraphPart(s.actor_x, s.actor_y, 0, 0, sizes.boss.w, sizes.boss.h, boss_sheet, 1, 0);
  } else {
    const int cell = f < 40 ? 0 : (f < 50 ? 350 : 700);
    DrawGraphPart(s.actor_x - 54, s.actor_y, cell, 586, sizes.boss_wide, sizes.boss.h, boss_sheet, 1, 0);
  }
  if (++s.step_frames >= 101) next_scene_step();
}

void event_14_flash() {
  // Counts before testing, so frames 1..20 only hold the pose, and frame 21 stops the music and
  // spawns effect 15 once. From then on, the white box uses flash_count (set to full_level when
  // step 17 closed), and the scene is drawn at brightness full_level - flash_count. After frame
  // 100 flash_count falls by one per frame; the && keeps it from falling earlier.
  const int f = ++s.step_frames;
  if (f <= 20) {
    hold_raised_boss();
    return;
  }
  if (f == 21) {
    StopMusicFile();
    spawn_effect(250, 250, 15);
  }
  draw_screen_box(full_level, full_level, full_level, s.flash_count);
  const int level = full_level - s.flash_count;
  SetBrightnessRGB(level, level, level);
  hold_raised_boss();
  static constexpr int partner_cells[4] = {0, 120, 240, 120};
  DrawGraphPart(300, 320, partner_cells[(s.chars / 8) % 4], 324, sizes.partner.w, sizes.partner.h, partner_sheet(), 1,
                0);
  if (++s.chars >= 32) s.chars = 0;
  SetBrightnessRGB(full_level, full_level, full_level);
  update_effects();
  if (f > 100 && --s.flash_count <= 0) {
    s.flash_count = 0;
    next_scene_step();
  }
}

void event_14_strike() {
  const int f = s.step_frames;
  if (f < 30) {
    hold_raised_boss();
  } else if (f < 182) {
    const int cell = (f - 30) / 8;  // 0..18: rows 1172 .. 2344, four cells each, three in the last
    DrawGraphPart(s.actor_x - 54, s.actor_y, sizes.boss_wide * (cell % 4), 1172 + sizes.boss.h * (cell / 4),
                  sizes.boss_wide, sizes.boss.h, boss_sheet, 1, 0);
  }
  // Up to frame 30 the partner takes cells 360, 480 and 600 for 8 frames each, then idles.
  if (f <= 30) {
    const int cell = f < 8 ? 360 : (f < 16 ? 480 : 600);
    DrawGraphPart(300, 320, cell, 324, sizes.partner.w, sizes.partner.h, partner_sheet(), 1, 0);
  } else {
    draw_idle_partner(325, 320);
  }
  if (f == 16) play_se(se_swing);  // the slash of hero 0's own sound set
  if (f == 40) play_bgm("bgm/church.mp3", play_loop);
  if (++s.step_frames >= 250) {
    // Zeroes glow_counter so the idle partner in steps 20..22 starts its cycle from the beginning.
    glow_counter = 0;
    next_scene_step();
  }
}

void event_14_glint() {
  const int f = s.step_frames;
  const int sheet = effect_sheets[sheet_tr_all_01];
  // Frames 81..104 show a sparkle at 430,350. The two extra layers are left out in frames 90..95,
  // so it dims in the middle.
  if (f >= 81 && f <= 104) {
    SetBlendMode(blend_alpha, 96);
    DrawGraphPart(430, 350, 579, 44, 61, 60, sheet, 1, 0);
    if (f <= 89 || f >= 96) {
      SetBlendMode(blend_alpha, 64);
      DrawGraphPart(430, 350, 579, 44, 61, 60, sheet, 1, 0);
      SetBlendMode(blend_add, 128);
      DrawGraphPart(430, 350, 579, 44, 61, 60, sheet, 1, 0);
    }
    SetBlendMode(blend_none, full_level);
  }
  if (++s.step_frames >= 151) next_scene_step();
}

void event_14(int pad) {
  // Draws the garden first each frame, and the standing hero over it in steps 3..39 except 32,
  // where hero_walk draws the hero. Steps: 0 load, 1 fade in, 2 walk in, 3..5 talk, 6 sound and
  // music, 7..9 talk, 10 boss walks in, 11..13 talk, 14 raise, 15..17 talk, 18 flash, 19 strike,
  // 20..22 talk, 23 partner leaves, 24..26 talk, 27 wait, 28 glint, 29..31 talk, 32 hero walks, 33
  // wait, 34..36 talk, 37 wait, 38 gift, 39 fade out.
  DrawGraphAt(0, 0, scene_background, 0);
  const int step = s.step;
  if (step >= 3 && step <= 39 && step != 32) draw_scene_hero();
  switch (step) {
    case 0:
      // Frees whatever the handles held before loading. The screen starts black with frame_counter
      // at full_level and the hero off-screen at x -100.
      if (boss_sheet != -1) DeleteGraphic(boss_sheet, 0);
      boss_sheet = LoadGraphicFile("gsx/ey/e31.png");
      if (scene_background != -1) DeleteGraphic(scene_background, 0);
      scene_background = LoadGraphicFile("gsx/system/teien.png");
      frame_counter = full_level;
      draw_screen_box(0, 0, 0, full_level);
      g_x = g_y = 0;
      mx = -100;
      my = 320;
      next_scene_step();
      break;
    case 1:
      frame_counter -= fade_step;
      draw_screen_box(0, 0, 0, frame_counter);
      if (frame_counter < 4) {
        frame_counter = 0;
        next_scene_step();
      }
      break;
    case 2:
      // The hero stands for 200 frames, then walks in until mx passes 239. The step ends at frame
      // 501 whatever the position.
      if (s.step_frames >= 200 && mx <= 239) {
        hero_walk();
      } else {
        draw_scene_hero();
      }
      if (++s.step_frames >= 501) next_scene_step();
      break;
    case 6:
      ++s.step_frames;
      if (s.step_frames == 80) play_se(se_mb_um);
      if (s.step_frames >= 200) {
        s.actor_x = 640;
        s.actor_y = 150;
        s.actor_frames = 0;
        play_bgm("bgm/iv.mp3", play_loop);
        next_scene_step();
      }
      break;
    case 10: event_14_boss_walk_in(); break;
    case 14: event_14_raise(); break;
    case 18: event_14_flash(); break;
    case 19: event_14_strike(); break;
    case 23:
      // actor_x was set to 325 when step 22 closed, so the partner walks right from where it
      // idled; the step ends at 800.
      partner_walk(320);
      if (s.actor_x >= 800) next_scene_step();
      break;
    case 27:
    case 33: wait_step(100); break;
    case 28: event_14_glint(); break;
    case 32:
      hero_walk();
      if (mx > 400) next_scene_step();
      break;
    case 37: wait_step(50); break;
    case 38:
      if (++s.step_frames == 30) {
        play_se(se_gem);
        // In frame 30 the accessory is given and its caption starts. The step waits until
        // caption_code is 0 again before moving on.
        accessory_owned[accessory_7] = 1;
        caption_code = accessory_caption_base;
        caption_start = frame_start_ms;
      }
      if (caption_code != 0) {
        draw_caption();
      } else if (s.step_frames >= 30) {
        next_scene_step();
      }
      break;
    case 39:
      // Fades to black by 1 per frame. Past 254 it goes to the location select with hero 0's menu
      // music.
      draw_screen_box(0, 0, 0, s.step_frames);
      if (++s.step_frames > 254) {
        s.step_frames = 0;
        frame_counter = 0;
        screen_phase = 0;
        screen_cursor[0] = screen_cursor[1] = 0;
        game_mode = mode_location_select;
        play_bgm("bgm/menu1.mp3", play_loop);
      }
      break;
    default:
      if (in_conversation(step, 3)) {
        conversation(3, pad);
      } else if (in_conversation(step, 7)) {
        conversation(7, pad);
      } else if (in_conversation(step, 11)) {
        draw_scene_boss();
        conversation(11, pad);
      } else if (in_conversation(step, 15)) {
        hold_raised_boss();
        if (conversation(15, pad)) {
          s.chars = 0;
          s.flash_count = full_level;
        }
      } else if (in_conversation(step, 20)) {
        draw_idle_partner(325, 320);
        if (conversation(20, pad)) {
          s.actor_x = 325;
          s.chars = 0;
        }
      } else if (in_conversation(step, 24)) {
        conversation(24, pad);
      } else if (in_conversation(step, 29)) {
        // Zeroes frame_counter so the walk in step 32 starts on its first cell.
        if (conversation(29, pad)) frame_counter = 0;
      } else if (in_conversation(step, 34)) {
        conversation(34, pad);
      }
      break;
  }
}

// ---- Event 16: hero 0's closing sequence ------------------------------------------------------------------------
void event_16(int pad) {
  // Steps: 0 wait, 1 the hero walks right until the camera passes 2499, 2..4 talk, 5 darken, 6
  // caption strip, 7 lighten, 8 partner walks in, 9..11 talk, 12 hand over to event 17.
  switch (s.step) {
    case 0: wait_step(50); break;
    case 1:
      if (g_x > 2499) {
        auto_walk_right = 0;
        next_scene_step();
      } else {
        auto_walk_right = 1;
      }
      break;
    case 5:
      // Holds for 100 frames, then darkens by 2 per frame from 0 (zeroed when step 4 closed) until
      // past 100: 51 frames.
      if (++s.step_frames > 100) frame_counter += 2;
      draw_screen_box(0, 0, 0, frame_counter);
      if (frame_counter > 100) next_scene_step();
      break;
    case 6:
      draw_screen_box(0, 0, 0, 100);
      SetBlendMode(blend_add, 48);
      // The strip is drawn five times additively over a 100-alpha black box, which brightens it.
      for (int i = 0; i < 5; ++i) DrawGraphPart(133, 150, 475, 509, 374, 28, menu_pics[menu_pic_system_sheet], 1, 0);
      SetBlendMode(blend_none, full_level);
      wait_step(151);
      break;
    case 7:
      // Lightens by 1 per frame from 102 until below 3, 100 frames. The partner then starts
      // off-screen at x -100.
      frame_counter -= 1;
      draw_screen_box(0, 0, 0, frame_counter);
      if (frame_counter < 3) {
        frame_counter = 0;
        s.actor_x = -100;
        next_scene_step();
      }
      break;
    case 8:
      partner_walk(300);
      if (s.actor_x > 150) {
        pose = 12;
        next_scene_step();
      }
      break;
    case 12:
      // The scene state is reset before step is zeroed; the next call of run_story_scene picks up
      // event 17.
      reset_scene_state();
      s.step = 0;
      story_event = 17;
      break;
    default:
      if (s.step >= 2 && s.step <= 4) {
        if (conversation(2, pad)) frame_counter = 0;
      } else if (s.step >= 9 && s.step <= 11) {
        draw_scene_partner(1);
        conversation(9, pad);
      }
      break;
  }
}

// ---- Event 17: continuation of 16 -------------------------------------------------------------------------------
constexpr int minion_kind = enemy_scripted_walker;

void event_17_slash() {
  struct Frame {
    int until;
    int x, y;
    int shift;
  };
  // Each entry is held until frame `until`, and shift draws the wider cells 20 pixels left.
  // Example: frame 100 falls in the entry ending at 114, so cell 600,108 is drawn at actor_x - 20.
  static constexpr Frame frames[] = {{50, 120, 216, 0},  {58, 0, 432, 0},    {66, 120, 432, 0},   {74, 240, 432, 0},
                                     {82, 360, 432, 0},  {87, 480, 432, 20}, {114, 600, 108, 20}, {122, 360, 432, 0},
                                     {130, 240, 432, 0}, {138, 120, 432, 0}, {150, 0, 432, 0}};
  const int f = s.step_frames;
  for (const Frame& frame : frames) {
    if (f < frame.until) {
      DrawGraphPart(s.actor_x - frame.shift, 300, frame.x, frame.y, sizes.partner.w, sizes.partner.h, partner_sheet(),
                    1, 0);
      break;
    }
  }
  if (f == 74) play_se(se_mb_u1);
  if (f == 138) play_se(se_swing);  // the slash of hero 0's own sound set
  // At 150 every live minion, such as the three spawned in step 3, starts dying.
  if (++s.step_frames >= 150) {
    dissolve_minions();
    next_scene_step();
  }
}

void event_17(int pad) {
  const int step = s.step;
  // The partner faces the other way in steps 0..3 and from step 10 on. Steps 4 and 8 draw it
  // themselves.
  const bool mirrored = step <= 3 || step >= 10;
  if (step != 4 && step != 8) draw_scene_partner(mirrored ? 1 : 0);
  switch (step) {
    case 3:
      if (++s.step_frames >= 51) {
        // After 51 frames, three minions 80 pixels apart at y 180.
        spawn_enemy(minion_kind, 1, 3, 1, 250, 180);
        spawn_enemy(minion_kind, 1, 3, 1, 330, 180);
        spawn_enemy(minion_kind, 1, 3, 1, 410, 180);
        next_scene_step();
      }
      break;
    case 4:
      // The partner walks to x 250 while the hero auto-walks right until mx passes 479. pose 12 is
      // set only in the frame the walk stops, because only then is auto_walk_right still nonzero.
      if (s.actor_x < 250) {
        partner_walk(300);
      } else {
        draw_scene_partner(0);
      }
      if (mx > 479) {
        if (auto_walk_right != 0) pose = 12;
        auto_walk_right = 0;
      } else {
        auto_walk_right = 1;
      }
      break;
    case 8: event_17_slash(); break;
    case 9: wait_step(151); break;
    case 13:
      if (++s.step_frames >= 101) {
        // Five pickups, kinds 120 to 124, at one point offset from the hero; vanish_pickups frees
        // them in step 16.
        for (int kind = 120; kind <= 124; ++kind) spawn_pickup(mx + 2460, my + 520, kind);
        next_scene_step();
      }
      break;
    case 14: wait_step(151); break;
    case 15: wait_step(101); break;
    case 16: {
      const int f = s.step_frames;
      // A white flash on each even frame from 62 to 78: nine flashes.
      if (f >= 62 && f <= 78 && f % 2 == 0) flash_request = flash_white;
      if (++s.step_frames >= 101) {
        vanish_pickups();
        next_scene_step();
      }
      break;
    }
    case 17: wait_step(151); break;
    case 18:
      // The fading white is requested every frame, with effect 24 near the hero every 5 frames.
      // After full_level frames, start_ending takes over.
      flash_request = flash_fading_white;
      if (s.step_frames % 5 == 0) spawn_effect(g_x + mx - 50, my - g_y - 40, 24);
      if (++s.step_frames >= full_level) start_ending();
      break;
    default:
      if (step <= 2) {
        if (conversation(0, pad)) {
          play_se(se_mb_e01);
          play_se(se_mb_e01);
        }
      } else if (in_conversation(step, 5)) {
        conversation(5, pad);
      } else if (in_conversation(step, 10)) {
        conversation(10, pad);
      }
      break;
  }
}

// ---- Event 18: hero 1's closing sequence ------------------------------------------------------------------------
void draw_floating_object() {
  // Drawn relative to the hero, offset right by frame_counter and down by fade_counter. Event 18
  // uses these two counters as the object's drift.
  DrawGraphPart(frame_counter + 50 + mx, fade_counter + 30 + my, 0, 270, 24, 96, item_icons, 1, 0);
}

void event_18(int pad) {
  const int step = s.step;
  // The object floats from step 5 until it bursts in the 50th frame of step 12.
  if ((step >= 5 && step <= 11) || (step == 12 && s.step_frames < 50)) draw_floating_object();
  switch (step) {
    case 0: wait_step(50); break;
    case 1:
      if (g_x > 2499) {
        auto_walk_right = 0;
        next_scene_step();
      } else {
        auto_walk_right = 1;
      }
      break;
    case 5:
      // On every fifth frame the object drifts one pixel right and one pixel up: 60 pixels each
      // over the 300-frame wait.
      if (s.step_frames % 5 == 0) {
        ++frame_counter;
        --fade_counter;
      }
      wait_step(300);
      break;
    case 6:
      if (++s.step_frames >= 100) {
        // Six enemies of kind 35, one for each parameter 0..5, start beside the hero; step 10
        // makes them vanish.
        for (int p = 0; p <= 5; ++p) spawn_enemy(35, p, 4, 1, mx - 50, my + 30);
        next_scene_step();
      }
      break;
    case 7: wait_step(50); break;
    case 8: wait_step(40); break;
    case 9: wait_step(150); break;
    case 10: {
      const int f = s.step_frames;
      if (f >= 62 && f <= 78 && f % 2 == 0) flash_request = flash_white;
      if (++s.step_frames >= 101) {
        vanish_enemies(35);
        next_scene_step();
      }
      break;
    }
    case 11:
    case 16: wait_step(150); break;
    case 12:
      // In frame 50 the object bursts. Its point is turned into world coordinates (x plus g_x, y
      // minus g_y) for the effect and the two pickups, and the drawing above stops in that same
      // frame.
      if (++s.step_frames == 50) {
        play_se(se_chime);
        const int x = frame_counter + 50 + mx + g_x;
        const int y = fade_counter + 30 + my - g_y;
        spawn_effect(x, y, 1);
        spawn_pickup(x, y, 111);
        spawn_pickup(x, y, 112);
      }
      if (s.step_frames >= 150) next_scene_step();
      break;
    case 20:
      // The hero auto-walks left until mx falls below -199. Step 21 then fades to white by 2 per
      // frame and calls start_ending at 254.
      if (mx < -199) {
        auto_walk_left = 0;
        next_scene_step();
      } else {
        auto_walk_left = 1;
      }
      break;
    case 21:
      s.step_frames += 2;
      draw_screen_box(full_level, full_level, full_level, s.step_frames);
      if (s.step_frames >= 254) start_ending();
      break;
    default:
      if (in_conversation(step, 2)) {
        conversation(2, pad);
      } else if (in_conversation(step, 13)) {
        conversation(13, pad);
      } else if (in_conversation(step, 17)) {
        conversation(17, pad);
      }
      break;
  }
}

}  // namespace

// Sets up the scene state on first use. story_event values without a case leave the frame with no
// scene drawn.
void run_story_scene(int pad) {
  if (s.initialised == 0) reset_scene_state();
  switch (story_event) {
    case 0: event_0(pad); break;
    case 14: event_14(pad); break;
    case 15: event_15(pad); break;
    case 16: event_16(pad); break;
    case 17: event_17(pad); break;
    case 18: event_18(pad); break;
    default: break;
  }
}

// Plays event 14 whatever story_event held before.
void boss_event_screen(int pad) {
  story_event = 14;
  run_story_scene(pad);
}

void start_ending() {
  // Starts on white at step 1, with frame_counter at full_level and fade_counter at 0. Each reload
  // frees the old handle first, and a null path leaves it at -1. Hero 0 loads four backgrounds,
  // frees the hazards and raises clear_level to at least 1. Hero 1 loads one background, clears
  // the other three and sets clear_level to 2, the level at which the sound room opens its second
  // column. save_settings runs after clear_level is set.
  draw_screen_box(full_level, full_level, full_level, full_level);
  s.step_frames = 0;
  s.step = 1;
  frame_counter = full_level;
  fade_counter = 0;
  reset_scene_state();
  StopMusicFile();
  auto reload = [](int& slot, const char* path) {
    if (slot != -1) DeleteGraphic(slot, 0);
    slot = path != nullptr ? LoadGraphicFile(path) : -1;
  };
  reload(scene_background, nullptr);
  if (hero == 0) {
    reload(ending_sheet, "gsx/system/g_end.png");
    reload(ending_backgrounds[0], "gsx/system/g_end_back1.png");
    reload(ending_backgrounds[1], "gsx/system/g_end_back2.png");
    reload(ending_backgrounds[2], "gsx/system/g_end_back3.png");
    reload(ending_backgrounds[3], "gsx/system/g_end_back4.png");
    reload(staff_sheet, "gsx/system/staff.png");
    game_mode = mode_first_ending;
    free_all_hazards();
    if (clear_level == 0) clear_level = 1;
  } else {
    reload(ending_sheet, "gsx/system/l_end.png");
    reload(ending_backgrounds[0], "gsx/system/l_end_back1.png");
    for (int i = 1; i < 4; ++i) reload(ending_backgrounds[i], nullptr);
    reload(staff_sheet, "gsx/system/staff.png");
    game_mode = mode_second_ending;
    story_event = 19;
    clear_level = 2;
  }
  save_settings();
}

void draw_scene_hero() {
  // A 180-frame idle cycle: cell 0 until 150, then 57, 114 and 57 for 10 frames each.
  int x = 0;
  if (frame_counter >= 170) {
    x = 57;
  } else if (frame_counter >= 160) {
    x = 114;
  } else if (frame_counter >= 150) {
    x = 57;
  }
  DrawGraphPart(mx, my, x, 0, sizes.hero.w, sizes.hero.h, hero_sheet(), 1, 0);
  if (++frame_counter >= 180) frame_counter = 0;
}

void draw_scene_boss() {
  // Four cells of 10 frames each (0, 198, 396, then back to 198), wrapping at 40.
  static constexpr int cells[4] = {0, 198, 396, 198};
  DrawGraphPart(s.actor_x, s.actor_y, cells[(s.actor_frames / 10) % 4], 0, sizes.boss.w, sizes.boss.h, boss_sheet, 1,
                0);
  if (++s.actor_frames >= 40) s.actor_frames = 0;
}

void draw_scene_partner(int mirrored) {
  // Row 216 of the partner sheet, with cells 120, 240, 360 and 240 for 8 frames each.
  // frame_counter wraps at walk_cycle_frames and is the same counter the hero's walk and idle
  // cycles step.
  static constexpr int cells[4] = {120, 240, 360, 240};
  DrawGraphPart(s.actor_x, 300, cells[(frame_counter / 8) % 4], 216, sizes.partner.w, sizes.partner.h, partner_sheet(),
                1, mirrored);
  if (++frame_counter >= walk_cycle_frames) frame_counter = 0;
}

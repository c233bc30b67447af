/*
 * Plays a scripted altar cutscene one frame per call. event_scene_screen draws the doors,
 * background, partner and altar item on every call. It then moves screen_phase from a black
 * fade-in (0) to the hero walking in (1), and finally to the numbered steps that steps() runs by
 * scene.step. Those steps alternate dialogue (open, talk, close) with timed animations counted by
 * scene.step_frames, scene.tick and scene_timer. The last step fades to black and hands control to
 * mode_fall_scene. All progress lives in shared globals such as mx, my, frame_counter,
 * screen_cursor and scene_state, so each call resumes where the previous one stopped.
 */
#include "game/flow/event_scene.h"

#include "engine/core/public_api.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/screen_helpers.h"
#include "game/flow/dialogue_box.h"
#include "game/flow/hero_select.h"
#include "game/flow/logo_screen.h"
#include "game/player/skill_effects.h"
#include "game/player/skills.h"

namespace {

// Alias of the shared scene_state, so every helper below reads and writes the same step, counters
// and door positions.
SceneState& scene = scene_state;

constexpr int altar_event = 28;
constexpr int light_picture = 8;  // "gsx/smg/08.png"

int hero_first_sheet() { return hero_body[0]; }
int hero_third_sheet() { return hero_body[2]; }
int partner_sheet() { return portrait_sheets[0]; }

// The hero poses differ only in their source cell in hero_body[0]; each draws a 57x108 cell at the
// hero's current mx, my.
void hero_standing() { DrawGraphPart(mx, my, 0, 0, 57, 108, hero_first_sheet(), 1, 0); }
void hero_facing() { DrawGraphPart(mx, my, 171, 0, 57, 108, hero_first_sheet(), 1, 0); }
void hero_kneeling() { DrawGraphPart(mx, my, 456, 540, 57, 108, hero_first_sheet(), 1, 0); }

// Both doors use the same 82x175 cell. Phase 0 places them, and step 4 pushes them apart.
void draw_doors() {
  const int sheet = menu_pics[menu_pic_system_sheet];
  DrawGraphPart(scene.actor_x, scene.actor_y, 398, 305, 82, 175, sheet, 1, 0);
  DrawGraphPart(scene.door2_x, scene.door2_y, 398, 305, 82, 175, sheet, 1, 0);
}

// fade_counter wraps at 220, so cell 120 shows for counts 0..199, cell 240 for 200..209 and cell
// 360 for 210..219: a long hold and then a short two-cell motion.
void partner_idle() {
  int cell = 120;
  if (fade_counter >= 210) {
    cell = 360;
  } else if (fade_counter >= 200) {
    cell = 240;
  }
  DrawGraphPart(420, 310, cell, 216, 120, 108, partner_sheet(), 1, 0);
  if (++fade_counter >= 220) fade_counter = 0;
}

// Step 8: the partner's consecration gesture by the step's frame count.
void partner_gesture() {
  struct Frame {
    int until;
    int x;
    int cell_x, cell_y;
  };
  // Each entry applies while step_frames is below its until value, so entries must stay sorted by
  // until. For example, frame 60 passes 58 but not 66 and draws cell 120,432 at x 420.
  static constexpr Frame frames[] = {
      {50, 420, 120, 216},  {58, 420, 0, 432},   {66, 420, 120, 432},  {74, 420, 240, 432},  {82, 420, 360, 432},
      {90, 400, 480, 432},  {98, 400, 600, 432}, {106, 400, 600, 0},   {114, 400, 600, 432}, {122, 400, 480, 432},
      {130, 400, 600, 432}, {138, 400, 600, 0},  {146, 400, 600, 432}, {154, 420, 360, 432}, {162, 420, 240, 432},
      {170, 420, 120, 432}, {178, 420, 0, 432}};
  const int f = scene.step_frames;
  bool drawn = false;
  for (const Frame& frame : frames) {
    if (f < frame.until) {
      DrawGraphPart(frame.x, 310, frame.cell_x, frame.cell_y, 120, 108, partner_sheet(), 1, 0);
      drawn = true;
      break;
    }
  }
  // After frame 177 the table is used up, and the idle loop draws the partner until frame 190 ends
  // the step.
  if (!drawn) partner_idle();
  if (f == 74) play_se(se_mb_u1);
  if (f == 170) play_se(se_swing);  // the slash of hero 0's own sound set
  // Primes skill_effect to 50 for consecration's sub-phase 0, which counts it down, and moves
  // scene.step on to 9.
  if (f == 190) {
    skill_id = 1;
    skill_effect = 50;
    play_se(se_cast);
    ++scene.step;
  }
}

// Advances the walk frame, wrapping at walk_cycle_frames, and moves the hero right by
// scene_walk_speed; phase 1 and step 3 both use it.
void walk_hero() {
  draw_menu_hero(0);
  if (++frame_counter >= walk_cycle_frames) frame_counter = 0;
  mx += scene_walk_speed;
}

// Step 9: the consecration's three sub-phases (screen_cursor[0]) with the spare counter (tick).
void consecration() {
  hero_standing();
  // A reference into screen_cursor[0]; phase 1 zeroes it before the steps begin, so the
  // consecration starts in sub-phase 0.
  int& sub = screen_cursor[0];
  if (sub == 0) {
    if (skill_effect > 0) {
      --skill_effect;
      spawn_sparkle();
      draw_skill_aura();
      update_sparkles();
    }
    // Tested on its own rather than as an else, so a skill_effect already at or below zero goes
    // straight to sub-phase 1.
    if (skill_effect <= 0) {
      sub = 1;
      scene.tick = 50;
      play_se(se_cast);  // the sound of hero 0's speed-raising skill
    }
    return;
  }
  if (sub == 1) {
    // tick runs from 50 down to 1, so the 74x20 strip slides from my+15 up to my-34.
    DrawGraphPart(mx - 8, my - 35 + scene.tick, 0, 216, 74, 20, effect_sheets[sheet_all_01], 1, 0);
    if (--scene.tick <= 0) {
      sub = 2;
      scene.tick = 50;
      play_se(se_aura);  // the sound of hero 1's critical-raising skill
    }
    return;
  }
  const int c = scene.tick;
  // Picks one of three cells by tick mod 10: remainders 0..3 give 265, 4..6 give 201, 7..9 give
  // 137. For example, tick 47 has remainder 7 and draws cell 137.
  const int cell_x = c % 10 < 4 ? 265 : (c % 10 < 7 ? 201 : 137);
  // As tick falls from 50 to 1, the column's alpha drops from 110 to 12 and its repeat count from
  // 15 to 5, so it thins while it fades.
  SetBlendMode(blend_alpha, 2 * c + 10);
  for (int i = 0; i < c / 5 + 5; ++i) {
    DrawGraphPart(mx, my - 110 + c, cell_x, 484, 53, 104, effect_sheets[sheet_tr_all_04], 1, 0);
  }
  SetBlendMode(blend_alpha, c + 5);
  for (int i = 0; i < c / 10 + 2; ++i) {
    // The stretched light picture widens as tick falls, spanning mx-70..mx+122 at tick 50 and
    // mx-168..mx+220 at tick 1. Meanwhile its alpha (55 down to 6) and its pass count (7 down to
    // 2) both shrink.
    DrawGraphStretched(mx - 170 + 2 * c, my - 150 + 2 * c, mx + 222 - 2 * c, my + 242 - 2 * c,
                       gallery_pics[light_picture], 1);
  }
  SetBlendMode(blend_none, full_level);
  if (--scene.tick <= 0) {
    next_scene_step();
    scene.tick = 0;
    scene_timer = 0;
  }
}

// Step 10 counts its own frames: standing below 100, kneeling from 100 to 199, then rising one
// pixel per frame until my reaches 220, then fading out.
void rising() {
  const int f = ++scene.step_frames;
  if (f < 100) {
    hero_standing();
    return;
  }
  if (f < 200) {
    hero_kneeling();
    scene.tick = 0;
    return;
  }
  if (my > 220) {
    --my;
    // tick cycles 0..63, and tick/8 picks one of eight 57-pixel cells, so each rising cell holds
    // for eight frames.
    DrawGraphPart(mx, my, 57 * (scene.tick / 8), 432, 57, 108, hero_third_sheet(), 1, 0);
    if (++scene.tick >= 64) scene.tick = 0;
    return;
  }
  scene_timer += 2;
  // scene_timer grows by 2 per frame and the alpha is clamped at 0. The step ends once the timer
  // reaches 254, after 127 frames.
  SetBlendMode(blend_alpha, full_level - scene_timer > 0 ? full_level - scene_timer : 0);
  hero_kneeling();
  SetBlendMode(blend_none, full_level);
  if (scene_timer >= 254) {
    next_scene_step();
    scene.tick = 0;
    scene_timer = 0;
  }
}

void fade_out() {
  // The screen stays clear for 80 frames. After that, tick rises by 2 per frame as the black box's
  // alpha, reaching 254 about 127 frames later.
  if (++scene.step_frames > 80) scene.tick += 2;
  draw_screen_box(0, 0, 0, scene.tick);
  if (scene.tick >= 254) {
    // Clears the shared screen and menu counters before switching mode, so the fall scene starts
    // from zero.
    frame_counter = 0;
    screen_phase = 0;
    screen_cursor[0] = screen_cursor[1] = 0;
    menu_counter_a = menu_counter_b = 0;
    scene.step = 0;
    game_mode = mode_fall_scene;
    StopMusicFile();
    play_bgm("bgm/fall.mp3", play_loop);
    // -1 marks that no background is loaded. The handle is reset after deletion so it is never
    // freed twice.
    if (scene_background != -1) DeleteGraphic(scene_background, 0);
    scene_background = -1;
    mx = 290;
    my = 50;
  }
}

// Steps 0-2 and 5-7 are dialogue. step_frames is zeroed on every talk frame, so the timed step
// after each dialogue counts from 0.
void steps(int pad) {
  switch (scene.step) {
    case 0:
      hero_facing();
      open_scene_step();
      break;
    case 1:
      hero_standing();
      talk_scene_step(story_event, pad);
      scene.step_frames = 0;
      break;
    case 2:
      hero_facing();
      if (close_scene_step()) next_scene_step();
      break;
    case 3:
      // Step 3 walks the hero to x 340 and then kneels. White flashes land on step_frames 105,
      // 110, 115, 120 and 125, and frame 251 plays the door sound and advances.
      if (mx <= 340) {
        walk_hero();
        break;
      }
      if (frame_counter >= walk_cycle_frames) frame_counter = 0;
      hero_kneeling();
      ++scene.step_frames;
      if (scene.step_frames >= 105 && scene.step_frames <= 125 && scene.step_frames % 5 == 0) {
        draw_screen_box(full_level, full_level, full_level, 168);
      }
      if (scene.step_frames > 250) {
        next_scene_step();
        play_se(se_door);
      }
      break;
    case 4:
      hero_kneeling();
      // The doors move apart by one pixel each on even step_frames values, one to each side.
      if (scene.step_frames % 2 == 0) {
        scene.actor_x = static_cast<std::int16_t>(scene.actor_x - 1);
        scene.door2_x = static_cast<std::int16_t>(scene.door2_x + 1);
      }
      if (++scene.step_frames >= 50) next_scene_step();
      break;
    case 5:
      hero_kneeling();
      open_scene_step();
      break;
    case 6:
      hero_kneeling();
      talk_scene_step(story_event, pad);
      scene.step_frames = 0;
      break;
    case 7:
      hero_kneeling();
      if (close_scene_step()) {
        next_scene_step();
        scene.tick = 0;
      }
      break;
    case 8:
      // Step 8 only counts frames here; partner_gesture, called from event_scene_screen, reads
      // that count and ends the step at 190.
      hero_standing();
      ++scene.step_frames;
      break;
    case 9: consecration(); break;
    case 10: rising(); break;
    case 11: fade_out(); break;
    default: break;
  }
}

}  // namespace

void event_scene_screen(int pad) {
  // Draw order sets layering: doors, then the background, then the partner and the altar item.
  draw_doors();
  DrawGraphAt(0, 0, scene_background, 1);
  if (hero == 0) {
    if (screen_phase == 2 && scene.step == 8) {
      partner_gesture();
    } else {
      partner_idle();
    }
  }
  // The 130x130 picture is shown only while scene.row is between 8 and 10.
  if (scene.row >= 8 && scene.row <= 10) DrawGraphPart(255, 140, 247, 0, 130, 130, menu_pics[menu_pic_acce], 1, 0);

  if (screen_phase == 0) {
    // frame_counter is expected to start at full_level. That first frame starts the music, places
    // both doors and selects the altar event, and then the counter falls by fade_step per frame as
    // the black overlay's alpha.
    if (frame_counter == full_level) {
      play_bgm("bgm/iv.mp3", play_loop);
      scene.actor_x = 282;
      scene.actor_y = 140;
      scene.door2_x = 364;
      scene.door2_y = 140;
      story_event = altar_event;
    }
    frame_counter -= fade_step;
    draw_screen_box(0, 0, 0, frame_counter);
    // Once the fade is nearly clear, swaps in the right-hand portrait sheet, freeing any old one,
    // and puts the hero off screen at -100,320 to walk in.
    if (frame_counter < 4) {
      if (right_portrait_sheet != -1) DeleteGraphic(right_portrait_sheet, 0);
      right_portrait_sheet = LoadGraphicFile("gsx/system/stand_06.png");
      frame_counter = 0;
      scene.step = 0;
      screen_phase = 1;
      mx = -100;
      my = 320;
    }
    return;
  }
  if (screen_phase == 1) {
    walk_hero();
    // Past x 300 the hero stops, and phase 2 starts with the dialogue sub-state cleared.
    if (mx > 300) {
      screen_phase = 2;
      screen_cursor[0] = 0;
      scene.step = 0;
      scene.box_ready = 0;
      reset_scene_state();
    }
    return;
  }
  steps(pad);
}

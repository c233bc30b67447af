/*
 * Runs one frame of the hero. update_player clears the per-frame flags, then calls the steps in a
 * fixed order: landing on gimmicks, ladders, climbing, walking, the hero's own main button, skill
 * use and selection, dashing, the jump button, jump and fall motion, and the form change. The
 * hero's place is split between its screen position (mx, my) and the camera scroll (g_x, g_y). The
 * helpers move one or the other, depending on scroll_x and scroll_y and on the column's camera
 * floor. The button handlers keep latches so that a held button acts once per press, and the
 * background follows the frame's change of scroll at the end.
 */
#include "game/player/player_update.h"

#include "engine/core/public_api.h"
#include "game/common/action_flags.h"
#include "game/common/game_constants.h"
#include "game/common/mode_state.h"
#include "game/common/player_globals.h"
#include "game/common/resources.h"
#include "game/common/scene_state.h"
#include "game/common/stage_state.h"
#include "game/enemy/enemy_pool.h"
#include "game/player/effects.h"
#include "game/player/shots.h"
#include "game/player/skills.h"
#include "game/stage/ladders.h"
#include "game/stage/stage_object.h"

namespace {

// Cleared whenever the button is up or the hero is not hero 0.
std::uint8_t change_latch;  // MAIN_CHANGE acts once per press

// Only the jump and fall flags count, so a hero on a ladder is on the ground here; callers test
// on_ladder as well.
bool on_ground() { return jumping == 0 && falling == 0; }
bool skill_running(int id) { return skill_id == id; }
// Hero 1's row of learned skills starts at its first skill.
bool learned_1(int id) { return learned[1][id - skill_aura] != 0; }

// Strict overlap of the hero box (offsets from mx, my) with a screen rectangle.
bool meets(const HeroBox& box, int left, int right, int top, int bottom) {
  // Touching edges miss. For example, box x0 15 and x1 40 with mx 100 spans 115..140, so a
  // rectangle whose left is 140 does not meet it.
  return left < mx + box.x1 && mx + box.x0 < right && top < my + box.y1 && my + box.y0 < bottom;
}

bool meets_gimmick(const HeroBox& box, const StageObject& g) {
  // The gimmick's world x becomes a screen x by subtracting g_x, while its y adds g_y: the
  // vertical scroll has the opposite sign to the horizontal one.
  return meets(box, g.x + g.box_x0 - g_x, g.x + g.box_x1 - g_x, g.y + g.box_y0 + g_y, g.y + g.box_y1 + g_y);
}

// The first solid gimmick in use that the box meets, or null.
StageObject* gimmick_hit(const HeroBox& box) {
  // When several gimmicks overlap the box, index order decides which is returned.
  for (StageObject& g : gimmicks) {
    if (g.in_use == 1 && g.solid != 0 && meets_gimmick(box, g)) return &g;
  }
  return nullptr;
}

void cancel_melee() {
  melee_count = 0;
  PlayerState = player_free;
  // Resets the per-enemy hit marks, so the next swing can strike the same enemies again.
  clear_enemy_hit_flags();
}

void end_attack() {
  attack_count = 0;
  PlayerState = player_free;
  clear_enemy_hit_flags();
}

// Moves the camera down by h, stopped at the column's lowest row; there the hero moves on the screen by `rest`
// until it is 500 pixels down.
void scroll_down_to_floor(int h, int rest) {
  // Lowering g_y moves the camera down. Example: h 6, g_y -100 and floor -104 give -106, which is
  // clamped to -104, and my then grows by rest.
  g_y -= h;
  const int floor = camera_floor_scroll();
  if (g_y < floor) {
    g_y = floor;
    if (my < 500) my += rest;
  }
}

// Falls by h: on the screen above scroll_y, else by the camera.
void fall_by(int h) {
  if (my < scroll_y) {
    my += h;
  } else {
    scroll_down_to_floor(h, h);
  }
}

// The step sound plays only on the first landing after landed was cleared, which falling or a jump
// does.
void land_at(int screen_y) {
  // A melee swing started in the air ends on touch-down.
  if (PlayerState == player_melee && (jumping != 0 || falling != 0)) cancel_melee();
  jumping = falling = head_bump = on_ladder = dash_jump = 0;
  my = screen_y;
  if (landed == 0) {
    landed = 1;
    play_se(se_step);
  }
  // A dive ends when the hero lands, freeing it.
  if (skill_running(skill_dive)) {
    skill_active = 0;
    PlayerState = player_free;
    skill_step = 0;
    skill_id = skill_none;
    clear_enemy_hit_flags();
  }
  fall_speed = jump = jump_anim = kick_push = wall_kicks = 0;
  // Tells ladders_step that the hero stands on something, so no fall starts this frame.
  on_solid = 1;
}

void buff_countdown(int buff, int duration) {
  if (buff_flags[buff] == 0) return;
  buff_time[buff] -= 1;
  // When the timer drops below 1, it is reloaded with the full duration for the next use and the
  // buff ends. For example, time 1 becomes 0, then duration, and the flag is cleared.
  if (buff_time[buff] < 1) {
    buff_time[buff] = duration;
    buff_flags[buff] = 0;
  }
}

// Hero 0 counts buffs a, b and c; hero 1 counts a, b, d and f, the last two with their own
// duration.
void run_buffs() {
  if (hero == 0) {
    buff_countdown(buff_a, buff_duration_both);
    buff_countdown(buff_b, buff_duration_both);
    walk_speed = buff_flags[buff_b] != 0 ? walk_speed_fast : walk_speed_normal;
    buff_countdown(buff_c, buff_duration_both);
  } else {
    buff_countdown(buff_a, buff_duration_both);
    buff_countdown(buff_b, buff_duration_both);
    buff_countdown(buff_d, buff_duration_hero1);
    buff_countdown(buff_f, buff_duration_hero1);
  }
  // The roulette buff lasts while Mimic_c counts down; at zero its kind is cleared.
  if (Mimic_c > 0) {
    Mimic_c -= 1;
    if (Mimic_c == 0) buff_kind = roulette_none;
  }
  // The swift accessory always forces the fast speed. Otherwise buff b being off restores the
  // normal speed, so for hero 1 a running buff b leaves walk_speed as it was.
  if (accessory == accessory_swift) {
    walk_speed = walk_speed_fast;
  } else if (buff_flags[buff_b] == 0) {
    walk_speed = walk_speed_normal;
  }
}

void run_splash(std::uint16_t& counter, int slot) {
  // Setting the counter to 1 starts it: the sound plays on that frame, and the counter then climbs
  // to 31, where it stops at 0, so each start plays the sound once.
  if (counter == 0) return;
  if (counter == 1) play_se(slot);
  counter += 1;
  if (counter > 30) counter = 0;
}

// Hurt, melee and hero 1's attack timers; false when the rest of the timers are skipped this frame.
void run_timers() {
  // For the first 29 counts the state is forced to hurt. At count 30 the hero is freed and the
  // other timers are skipped for that frame, and the hurt flag stays set until the count passes
  // 100.
  if (hurt != 0 && PlayerState != player_dead) {
    if (hurt_count < 30) PlayerState = player_hurt;
    hurt_count += 1;
    if (hurt_count > 100) {
      hurt_count = 0;
      hurt = 0;
    }
    if (hurt_count == 30) {
      PlayerState = player_free;
      return;
    }
  }
  // A melee swing lasts 21 frames; the return keeps the attack timers from running during it.
  if (PlayerState == player_melee) {
    melee_count += 1;
    if (melee_count >= 21) cancel_melee();
    return;
  }
  if (PlayerState == player_attack_1) {
    attack_count += 1;
    if (attack_count >= (crouching != 0 ? crouched_attack_frames : attack_frames)) end_attack();
  } else if (PlayerState == player_attack_2) {
    attack_count += 1;
    if (attack_count >= attack_frames) end_attack();
  }
}

void run_drain() {
  // Only hero 1 with the blood pact drains. After each lost point the count restarts at 40, so one
  // HP goes every 41 frames.
  if (hero != 1 || accessory != accessory_blood_pact || hp <= 0) return;
  if (drain_count == 0) {
    hp -= 1;
    drain_count = 40;
    // Draining the last point kills the hero with the same state as any other death.
    if (hp < 1) {
      hurt_count = 1;
      PlayerState = player_dead;
      skill_step = 0;
    }
  } else {
    drain_count -= 1;
  }
}

// Set to 1 by a wall kick. The hero is pushed 8 pixels against its facing on counts 1 and 3, 16 in
// all. The count keeps rising until land_at clears it.
void kick_push_step() {
  if (kick_push == 0) return;
  if (kick_push == 1 || kick_push == 3) {
    if (!facing_right()) {
      if (mx < scroll_x) {
        mx += 8;
      } else {
        g_x += 8;
      }
    } else {
      g_x -= 8;
    }
  }
  kick_push += 1;
}

// Every solid gimmick under the feet box lands the hero, so the last one in index order decides my
// and stand_gimmick.
void land_on_gimmicks() {
  for (int i = 0; i < gimmick_pool_size; ++i) {
    StageObject& g = gimmicks[i];
    if (g.in_use != 1 || g.solid == 0 || !meets_gimmick(hero_boxes.feet, g)) continue;
    land_at(g.y + g_y - g.stand_offset);
    stand_gimmick = i;
    g.stood_on = 1;
    // A deadly floor kills on contact through the normal hurt path.
    if (g.type == gimmick_deadly_floor) {
      hp = 0;
      hurt = 1;
    }
  }
}

// The ladder tops the hero meets while it is not climbing or rising act as a floor, with the hero
// 95 above the top. 95 plus the feet box bottom of 97 puts the feet just below the top row.
void ladders_step() {
  for (const LadderRecord& l : ladders) {
    if (l.part != ladder_part_top || on_ladder != 0 || rising != 0) continue;
    const int lx = l.x - g_x, ly = l.y + g_y;
    if (!meets(hero_boxes.ladder_top, lx, lx + ladder_segment_width, ly, ly + 1)) continue;
    land_at(ly - 95);
    on_ladder_top = 1;
  }
  ladder_near = 0;
  // The reach box is tested against a 30-pixel band in the ladder's middle, 82 high. Any ladder
  // part other than 0 counts as near.
  for (const LadderRecord& l : ladders) {
    if (l.part == 0) continue;
    const int lx = l.x - g_x, ly = l.y + g_y;
    if (!meets(hero_boxes.reach, lx + 30, lx + 60, ly, ly + 82)) continue;
    ladder_near = 1;
    if (l.part != ladder_part_top || on_ladder == 0 || ladder_move != 0) continue;
    // On a ladder, a top 45..75 below my starts the upward climb-off; a top 83..97 below my starts
    // the downward move.
    if (ly < my + 75 && my + 45 < ly) {
      ladder = 0;
      ladder_move = 2;
      my -= 7;
    } else if (ly < my + 97 && my + 83 < ly + 1) {
      ladder = 0;
      ladder_move = 1;
      my += 7;
    }
  }
  // Move 1 carries the hero 62 pixels down in all (7, then 10, 10, 15 and 20 at counts 1, 14, 28
  // and 35) and ends at 35. Move 2 carries it 52 up (7, then 10 at counts 1, 20 and 30, and 15 at
  // 40) and ends at 50.
  if (ladder_move == 1) {
    ladder += 1;
    if (ladder == 1 || ladder == 14) my += 10;
    if (ladder == 28) my += 15;
    if (ladder == 35) {
      my += 20;
      ladder = 0;
      ladder_move = 0;
    }
  } else if (ladder_move == 2) {
    ladder += 1;
    if (ladder == 1 || ladder == 20 || ladder == 30) my -= 10;
    if (ladder == 40) my -= 15;
    if (ladder > 49) {
      ladder = 0;
      ladder_move = 0;
    }
  }
  if (ladder_near == 0) on_ladder = 0;
  // on_solid was seeded from on_ladder and set by any landing above; with none of these and no
  // jump, the hero starts to fall.
  if (on_solid == 0 && jumping == 0) {
    falling = 1;
    moved = 0;
    landed = 0;
    walk_attack = 0;
  }
}

void climb(int pad) {
  // Climbing up needs mx below 600 and the free state. The ladder count runs 0..29 up, and going
  // down it wraps the other way to 30.
  if ((pad & pad_up) != 0 && mx < 600 && PlayerState == player_free) {
    tea = 0;
    if (ladder_near != 0 && on_ladder_top == 0 && ladder_move == 0) {
      head_bump = 0;
      ladder += 1;
      if (ladder > 29) ladder = 0;
      // A gimmick overhead stops the climb with the head under it. Near the top of the screen the
      // camera moves instead of the hero.
      if (const StageObject* g = gimmick_hit(hero_boxes.head)) {
        my = g->y + g->head_offset + g_y;
        head_bump = 1;
      } else if (my < 150) {
        g_y += 2;
      } else {
        my -= 2;
      }
      falling = 0;
      on_ladder = 1;
      jumping = rising = 0;
      jump = 0;
      // Climbing cancels any jump and leaves a fall speed of 1.
      fall_speed = 1;
    }
  }
  if ((pad & pad_down) != 0 && jumping == 0 && ladder_move == 0 && PlayerState == player_free) {
    tea = 0;
    if (on_ladder != 0 || on_ladder_top != 0) {
      ladder -= 1;
      if (ladder < 1) ladder = 30;
      if (ladder_near != 0) {
        // Going down moves the hero on the screen above scroll_y, else the camera, which is
        // clamped at the column floor like scroll_down_to_floor.
        if (my < scroll_y) {
          my += 2;
        } else {
          g_y -= 2;
          const int floor = camera_floor_scroll();
          if (g_y < floor) {
            g_y = floor;
            if (my < 500) my += fall_speed / 2 + 2;
          }
        }
      }
      on_ladder = 1;
    }
    // Holding down away from any ladder, and not falling, crouches; update_player clears the
    // crouch each frame.
    if (ladder_near == 0 && on_ladder == 0 && falling == 0) crouching = 1;
  }
}

// Walking or drifting in the air by one frame to the right (+1) or left (-1).
void walk(int dir, bool scripted) {
  tea = 0;
  // In the air only a dash jump counts as dashing; on the ground only the dash itself does. Water
  // takes 1 off the walking speed.
  const bool dash_case = jumping != 0 ? dash_jump != 0 : dashing != 0;
  const int a =
      dash_case ? (in_water != 0 ? water_dash_speed : dash_speed) : (in_water != 0 ? walk_speed - 1 : walk_speed);
  const HeroBox& wall = dir > 0        ? hero_boxes.wall_right
                        : jumping != 0 ? hero_boxes.wall_left_jump
                                       : hero_boxes.wall_left;
  if (jumping != 0) pose = dir > 0 ? 2 : pose_left + 2;
  // A wall stops the move and sets wall_contact, which jump_button reads for wall kicks.
  if (gimmick_hit(wall) != nullptr) {
    wall_contact = 1;
    return;
  }
  if (jumping == 0) moved = 1;
  if (dir > 0) {
    const bool leaving =
        jumping == 0 && (PlayerState == player_leaving_right || (story_event == 17 && scene_state.step == 4));
    if (leaving) {
      mx += walk_speed;
    } else if (area == 3) {
      // In area 3 the camera never scrolls right; the hero stops where its world x plus 50 reaches
      // the limit.
      if (g_x + mx + 50 < area3_right_limit) mx += dash_case ? dash_speed : walk_speed;
    } else if (mx < scroll_x) {
      mx += a;
    } else {
      g_x += a;
    }
  } else if (g_x < 1) {
    // Here the dash case counts either dash flag, in the air or not.
    const bool any_dash = dashing != 0 || dash_jump != 0;
    if (mx > 10)
      mx -= any_dash ? (in_water != 0 ? water_dash_speed : dash_speed) : (in_water != 0 ? walk_speed - 1 : walk_speed);
  } else if (scripted) {
    mx -= walk_speed;
  } else {
    g_x -= a;
  }
  // The walking animation runs only on the ground.
  if (jumping != 0) return;
  int& counter = dir > 0 ? walk_r : walk_l;
  // Each walking pose shows for walk_pose_frames frames.
  constexpr int walk_pose_frames = 4;
  if (counter >= walk_poses * walk_pose_frames) counter = 0;
  // Example: counter 0..3 shows the first walking pose, 4..7 the second, and so on, wrapping after
  // the last.
  pose = (dir > 0 ? 1 : pose_left + 1) + counter / walk_pose_frames;
  counter += 1;
}

// Nothing holds the hero in place: not crouching, climbing, diving (skill 15) or dead.
bool free_to_walk() {
  return crouching == 0 && on_ladder == 0 && ladder_move == 0 && !skill_running(skill_dive) &&
         PlayerState != player_dead;
}

// The states in which the pad walks the hero.
bool walking_state() {
  return PlayerState == player_free || (PlayerState == player_skill && skill_running(skill_dash_shot)) ||
         ((jumping != 0 || falling != 0) && PlayerState != player_hurt) ||
         (PlayerState == player_attack_1 && walk_attack != 0);
}

void walking(int pad) {
  if (free_to_walk()) {
    const bool pad_walk = walking_state();
    // Leaving right or an automatic walk moves the hero without the pad. The automatic left walk
    // is the scripted case. Both directions can run in one frame.
    if (((pad & pad_right) != 0 && pad_walk) || PlayerState == player_leaving_right || auto_walk_right != 0) {
      walk(+1, false);
    }
    if (((pad & pad_left) != 0 && pad_walk) || auto_walk_left != 0) walk(-1, auto_walk_left != 0);
  }
  // moved is cleared each frame and set only by a walk on the ground, so a walking attack ends the
  // frame the hero stops.
  if (moved == 0 && walk_attack != 0) {
    end_attack();
    walk_attack = 0;
  }
}

void charge_glow_step() {
  // The glow cycles 0..44 once the charge passes 29.
  if (charge > 29) {
    charge_glow += 1;
    if (charge_glow > 44) charge_glow = 0;
  }
}

void hero0_main() {
  const bool main = action_held(action_main);
  // In form 1 the first frame of a hold fires a light shot, or the dart skill with the darts
  // accessory when no skill effect runs; holding then charges.
  if (main_form == 1 && main && ladder_move == 0 && PlayerState == player_free && on_ladder == 0) {
    if (main_latch == 0) {
      if (accessory == accessory_darts && skill_effect == 0) {
        activate_skill(skill_dart_shot, 0);
      } else {
        // The shot starts 57 below my when crouched, else 35, and subtracting g_y turns the screen
        // y into a world y.
        spawn_light_shot(g_x + mx, my - g_y + (crouching != 0 ? 57 : 35), facing_right() ? 1 : 0);
      }
    }
    main_latch = 1;
    if (charge < full_charge) {
      charge += 1;
      if (charge == 30) play_se(se_charge);
    }
    charge_glow_step();
  } else {
    main_latch = 0;
    // A full charge, or over 74 with the quick-charge accessory, asks for the main shot through
    // shot_request.
    if ((charge >= full_charge || (charge > 74 && accessory == accessory_quick_charge)) &&
        PlayerState != player_leaving_right && PlayerState != 6) {
      play_se(se_shot_r);
      shot_request = 1;
      release_pose = 1;
    }
    charge = 0;
  }
  if (main_form == 0) {
    // Form 0 swings the melee on each new press, but not on a ladder.
    if (main && melee_latch == 0 && ladder_move == 0 && PlayerState == player_free) {
      tea = 0;
      if (on_ladder == 0) PlayerState = player_melee;
    }
    melee_latch = main ? 1 : 0;
  }
}

void hero1_main(int pad) {
  const bool main = action_held(action_main);
  // On a new press the first match wins: dash held gives the dash shot, up gives the upper cut,
  // down in the air gives the dive, and otherwise the sword.
  if (main && main_latch_1 == 0 && ladder_move == 0 && (PlayerState == player_free || PlayerState == player_attack_1)) {
    tea = 0;
    if (action_held(action_dash) && skill_active == 0 && on_ground() && on_ladder == 0 && learned_1(skill_dash_shot)) {
      activate_skill(skill_dash_shot, 0);
    } else if (on_ladder == 0 && on_ground() && learned_1(skill_upper_cut) &&
               (IsKeyDown(key_up) != 0 || (pad & pad_up) != 0)) {
      activate_skill(skill_upper_cut, 0);
    } else if (!on_ground() && on_ladder == 0 && learned_1(skill_dive) &&
               (IsKeyDown(key_down) != 0 || (pad & pad_down) != 0)) {
      activate_skill(skill_dive, 0);
      if (skill_running(skill_dive)) fall_speed = 0;
    } else if (on_ladder == 0) {
      // Weapon 3 from the free state, or a second press during an uncrouched first cut, starts the
      // second cut, though not during a walking attack.
      if ((PlayerState == player_free && weapon == 3) || (PlayerState == player_attack_1 && crouching == 0)) {
        if (walk_attack == 0) {
          clear_enemy_hit_flags();
          PlayerState = player_attack_2;
          attack_count = 0;
          if (buff_flags[buff_f] != 0) spawn_effect(mx, my, effect_sword_slash_wide);
        }
      } else if (PlayerState == player_free) {
        PlayerState = player_attack_1;
        attack_count = 0;
        if (buff_flags[buff_f] != 0) spawn_effect(mx, my, effect_sword_slash);
        // A first cut begun while walking becomes a walking attack, which ends when the hero
        // stops.
        if (moved != 0) walk_attack = 1;
      }
    }
  }
  if (main) {
    main_latch_1 = 1;
    // Holding charges the rising cut only while the state is below 20; any other state drops the
    // charge.
    if (PlayerState < 20) {
      if (learned_1(skill_rising_cut) && charge < full_charge) {
        charge += 1;
        if (charge == (weapon == 1 ? 79 : 99)) play_se(se_k_chm);
      }
      charge_glow_step();
    } else {
      charge = 0;
    }
  } else {
    main_latch_1 = 0;
    // Weapon 1 needs 80 frames of charge, others 100, which is full_charge and the cap.
    if (charge > (weapon == 1 ? 79 : 99) && on_ground() && on_ladder == 0 && PlayerState == player_free) {
      activate_skill(skill_rising_cut, 0);
    }
    charge = 0;
  }
}

void skill_button() {
  // Releasing SKILL, leaving the free state or a running skill effect rearms the press.
  if (!action_held(action_skill) || PlayerState != player_free || skill_effect != 0) {
    skill_latch = 0;
    return;
  }
  tea = 0;
  if (skill_latch != 0) return;
  // A press with no skill selected is taken like any other (the request starts nothing), so a skill chosen while
  // SKILL is still held waits for a new press.
  const int selected = hero == 0 ? skill_sel_0 : skill_sel_1;
  const bool anywhere = hero == 0 && (selected == skill_throw || selected == skill_bomb_throw);
  // A press refused for being in the air or on a ladder leaves the latch clear, so the held button
  // starts the skill as soon as it becomes allowed.
  if (on_ladder != 0 || (!anywhere && !on_ground())) return;
  activate_skill(selected, 0);
  skill_latch = 1;
}

// Ids below skill_aura index hero 0's row; the others index hero 1's row, counted from skill_aura.
bool learned_skill(int id) { return id < skill_aura ? learned[0][id] != 0 : learned[1][id - skill_aura] != 0; }

void select_skill() {
  const bool next = action_held(action_q_r), previous = action_held(action_q_l);
  if (!next && !previous) {
    q_latch = 0;
    return;
  }
  // With both buttons held, the next-skill button wins.
  if (PlayerState != player_free || q_latch != 0) return;
  q_latch = 1;
  std::int32_t& selected = hero == 0 ? skill_sel_0 : skill_sel_1;
  const int first = hero == 0 ? skill_heal : skill_aura, last = hero == 0 ? skill_ring : skill_reach;
  if (next) {
    // From no skill, next picks the first id directly. It then steps up to the next learned skill,
    // and past the last it returns to no skill.
    if (selected == skill_none) {
      selected = first;
      return;
    }
    for (int id = selected + 1; id <= last; ++id) {
      if (learned_skill(id)) {
        selected = id;
        return;
      }
    }
    selected = skill_none;
    return;
  }
  // From no skill, previous picks the highest learned skill above the first, else the first.
  // Stepping below the first returns to no skill.
  if (selected == skill_none) {
    selected = first;
    for (int id = last; id > first; --id) {
      if (learned_skill(id)) {
        selected = id;
        return;
      }
    }
    return;
  }
  for (int id = selected - 1; id >= first; --id) {
    if (learned_skill(id)) {
      selected = id;
      return;
    }
  }
  selected = skill_none;
}

void dash_step(int pad) {
  const bool held = action_held(action_dash);
  // A dash lasts at most 20 frames for hero 0 and 25 for hero 1, and needs a direction held on the
  // ground.
  const int limit = hero == 0 ? 20 : 25;
  const bool direction = IsKeyDown(key_left) != 0 || IsKeyDown(key_right) != 0 || (pad & (pad_left | pad_right)) != 0;
  const bool state_ok = PlayerState == player_free || (hero == 1 && skill_running(skill_dash_shot));
  if (held && dash < limit && state_ok && on_ground() && on_ladder == 0 && direction) {
    if (dash == 0) play_se(se_dash);
    dash += 1;
    dashing = 1;
    return;
  }
  dashing = 0;
  // At the limit dash stays there while the button is held, so a new dash needs a release.
  // Stopping early resets the dash, so it can restart at once.
  if (dash < limit || !held) dash = 0;
}

void jump_button() {
  if (!action_held(action_jump) || ladder_move != 0 || PlayerState != player_free || skill_running(skill_dive)) {
    jump_started = 0;
    jump_latch = 0;
    return;
  }
  // Pressing while falling, away from a wall, sets the latch with jump at 0, so the hold is
  // ignored until the button is released, even after landing.
  if (falling != 0 && wall_contact == 0) {
    jump = 0;
    jump_started = 1;
    jump_latch = 1;
    return;
  }
  tea = 0;
  // A held button carries on only while jump is above 0; once landing has reset it, a new press is
  // needed.
  if (jump_latch != 0 && jump == 0) return;
  const bool new_press = jump_latch == 0;
  jump_latch = 1;
  // A kick needs wall contact and either a fresh press during a jump whose hold has ended, or a
  // fall.
  const bool kick = wall_contact != 0 && ((new_press && jumping != 0 && jump_started == 0) || falling != 0);
  if (jump == 0) {  // also when this press kicks off a wall while falling: the kick follows the take-off
    landed = 0;
    jump_started = 1;
    play_se(se_jump);
    if (dashing != 0) {
      dash_jump = 1;
      spawn_effect(g_x + mx - 30, my - g_y - 30, effect_flash_row);
    } else {
      spawn_effect(g_x + mx - 35, my - g_y - 30, effect_flash_pair);
    }
  }
  if (on_ladder != 0) {
    on_ladder = 0;
    landed = 0;
  }
  // The kick restarts the jump from jump 0 and starts the push-back; holding dash makes it a dash
  // kick.
  if (kick) {
    if (action_held(action_dash)) {
      dashing = 1;
      dash = 1;
    }
    wall_kicks += 1;
    falling = head_bump = 0;
    rising = 1;
    jump = 0;
    fall_speed = 1;
    kick_push = 1;
    jumping = 1;
    jump_started = 1;
    play_se(se_jump);
    play_se(se_collide);
  }
  if (jump_started != 0) {
    jumping = 1;
    // Holding raises jump one per frame up to 8. jump_motion subtracts jump from the fall, so a
    // longer hold jumps higher.
    if (jump < 8) {
      jump += 1;
      rising = 1;
    }
  }
}

// Gravity grows while rising, and while falling only below 8 pixels per frame of either movement.
void gravity(int screen_dy, int camera_dy) {
  if (in_water != 0 && odd_frame == 0) return;
  // Example: 6 pixels on the screen with the camera still adds 1; a frame that moved both the
  // screen and the camera adds nothing.
  if (rising != 0 || (screen_dy < 8 && camera_dy == 0) || (camera_dy < 8 && screen_dy == 0)) fall_speed += 1;
}

void jump_motion(int frame_my, int frame_gy) {
  if (jumping == 0) return;
  jump_anim += 1;
  // Past the top, the jump animation loops over frames 15..34.
  if (rising == 0 && jump_anim > 34) jump_anim = 15;
  // A gimmick overhead puts the head under it and zeroes the fall speed, and the rest of the jump
  // falls straight.
  if (const StageObject* g = gimmick_hit(hero_boxes.head)) {
    my = g->y + g->head_offset + g_y;
    fall_speed = 0;
    head_bump = 1;
  }
  if (head_bump != 0 || skill_running(skill_dive)) {
    fall_by(fall_speed / 2);
    rising = 0;
  } else {
    const int h = fall_speed / 2;
    // Example: jump 8 and fall_speed 2 give h 1 and dy -11, so the hero rises 11. Rising lasts
    // while jump + 4 exceeds h.
    const int dy = h - jump - 4;
    my += dy;
    // Near the top of the screen with the camera not at its top, the rise scrolls the camera
    // instead; below scroll_y the fall scrolls it.
    if (my < 100 && rising != 0 && g_y < 0) {
      my -= dy;
      g_y -= dy;
    } else if (my > scroll_y && rising == 0) {
      my -= dy;
      scroll_down_to_floor(h, h - 10);
    }
    const bool was_rising = rising != 0;
    rising = jump + 4 > h ? 1 : 0;
    if (was_rising && rising == 0) jump_anim = 0;
  }
  gravity(my - frame_my, frame_gy - g_y);
}

void fall_motion() {
  if (falling == 0 || jumping != 0 || on_ladder != 0 || PlayerState == player_dead) return;
  tea = 0;
  jump_anim += 1;
  if (jump_anim > 14) jump_anim = 0;
  // Unlike jump_motion, a plain fall adds to the speed every frame.
  fall_speed += 1;
  fall_by(fall_speed / 2);
}

void main_change() {
  if (hero != 0 || !action_held(action_main_change)) {
    change_latch = 0;
    return;
  }
  // Outside the free state the press waits unlatched and toggles the form once the hero is free.
  if (ladder_move != 0 || PlayerState != player_free) return;
  tea = 0;
  if (change_latch != 0) return;
  change_latch = 1;
  play_se(se_form_change);
  main_form = static_cast<std::uint8_t>(1 - main_form);
}

}  // namespace

int camera_floor_scroll() {
  const int row = 3 * (stage - 1) + (area - 1);
  // Three areas per stage give 27 rows of 20 columns. Outside the table the current g_y is
  // returned, so no clamp happens.
  if (row < 0 || row >= 27 || screen_col < 0 || screen_col >= 20) return g_y;
  return -screen_h * camera_floor[row][screen_col];
}

void update_player(int pad) {
  if (area != 3 && g_x + mx > area_exit_column * screen_w + area_exit_offset && PlayerState != player_stage_clear_2) {
    PlayerState = player_leaving_right;
  }
  // Falling below the screen kills the hero.
  if (my > screen_h) PlayerState = player_dead;
  compute_critical_chance();
  run_buffs();
  if (game_mode == mode_stage_play && hero == 0 && PlayerState != player_story_scene) {
    // tea counts idle frames of hero 0; most actions zero it, and after 300 the idle pose shows.
    tea += 1;
    if (on_ladder != 0) {
      tea = 0;
      tea_pose = 0;
    } else {
      tea_pose = tea > 300 ? 1 : 0;
    }
  }
  run_splash(water_in_sound, se_water_in);
  run_splash(water_out_sound, se_water_out);
  run_timers();
  attack_timer = 0;
  // Flips every frame; gravity in water grows only on one of the two.
  odd_frame = static_cast<std::uint16_t>(1 - odd_frame);
  run_drain();

  // The scroll at the frame's start, for gravity and the background offsets at the end.
  const int frame_gx = g_x, frame_gy = g_y;
  prev_mx = mx;
  prev_my = my;
  moved = 0;
  // The crouch is cleared each frame except during attacks; holding down sets it again in climb.
  if (PlayerState != player_attack_1 && PlayerState != player_attack_2) crouching = 0;
  wall_contact = 0;
  if (jumping == 0) dash_jump = 0;
  kick_push_step();
  if (shot_pose != 0 && ++shot_pose >= 20) shot_pose = 0;
  if (release_pose != 0 && ++release_pose >= 30) release_pose = 0;
  // A walk counter that did not advance since the last frame is reset, so the walking animation
  // restarts after a stop.
  if (walk_r == walk_r_prev) walk_r = 0;
  if (walk_l == walk_l_prev) walk_l = 0;
  // Seeded from the ladder flag, then set by any landing below.
  on_solid = on_ladder;
  idle_anim += 1;
  if (idle_anim > (hero == 0 ? 39 : 59)) idle_anim = 0;
  on_ladder_top = 0;
  stand_gimmick = no_gimmick;
  walk_r_prev = walk_r;
  walk_l_prev = walk_l;

  land_on_gimmicks();
  ladders_step();
  climb(pad);
  walking(pad);
  if (hero == 0) {
    hero0_main();
  } else {
    hero1_main(pad);
  }
  skill_button();
  select_skill();
  dash_step(pad);
  jump_button();
  // prev_my and frame_gy let gravity see the whole frame's movement on the screen and by the
  // camera.
  jump_motion(prev_my, frame_gy);
  fall_motion();
  main_change();
  // With no walking on the ground, the walking poses fall back to the standing pose for their
  // side.
  if (walk_r == 0 && jumping == 0 && pose >= 1 && pose <= walk_poses) pose = 0;
  if (walk_l == 0 && jumping == 0 && pose > pose_left && pose <= pose_left + walk_poses) pose = pose_left;

  // The background moves against the camera's horizontal change and with its vertical one,
  // matching the signs of g_x and g_y.
  bg_x -= g_x - frame_gx;
  bg_y += g_y - frame_gy;
}

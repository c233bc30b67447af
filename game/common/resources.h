// The game's pictures and sound effects: fixed handle globals filled by five loaders at fixed moments, and the
// assets-ok flag that sends start-up to the resources-missing screen when a key resource failed to load.
#pragma once

#include <cstdint>

#include "engine/core/public_api.h"

extern std::uint8_t assets_ok;  // set to 1 by the entry code; cleared by a key resource that failed

// Common images, loaded once at start-up.
extern int loading_pic;  // "gsx/system/loading01.jpg"
inline constexpr int portrait_sheet_count = 5;
extern int portrait_sheets[portrait_sheet_count];  // zami, sofne, the shop owner of hero 1, nuvet, shinpu
extern int item_icons;                             // "gsx/system/item_01.png"
inline constexpr int field_image_count = 10;
extern int field_images[field_image_count];  // s_01, wall1, s_02, s_03..s_08, ladder_02
enum FieldImage : int {
  field_s01 = 0,
  field_wall1,
  field_s02,
  field_s03,
  field_s04,
  field_s05,
  field_s06,
  field_s07,
  field_s08,
  field_ladder,
};
inline constexpr int effect_sheet_count = 20;
extern int effect_sheets[effect_sheet_count];  // see effect_sheet_paths in resources.cpp
inline constexpr int projectile_sheet_count = 7;
extern int projectile_sheets[projectile_sheet_count];  // gr, bk, ds, km, clt_01, oni, blood01
inline constexpr int menu_pic_count = 12;
extern int menu_pics[menu_pic_count];  // see the indices below
inline constexpr int gallery_pic_count = 13;
extern int gallery_pics[gallery_pic_count];  // "gsx/smg/00.png" .. "12.png"

enum MenuPicture : int {
  menu_pic_menu_01 = 0,
  menu_pic_shop,
  menu_pic_menu_02,
  menu_pic_menu_back_02,
  menu_pic_menu_03,
  menu_pic_menu_04,
  menu_pic_menu_05,
  menu_pic_system_sheet,  // menu_06.png
  menu_pic_save,          // sv.jpg
  menu_pic_title,
  menu_pic_title_sheet,  // title2.png
  menu_pic_acce,
};

extern int logo_pic;  // "gsx/system/staff.png", loaded by the sound-loading mode

// Sound effects: 169 slots; a slot's number is the sound's identity for every screen, the hero, the stage and the
// enemies, each of which plays a sound by its slot. load_sound_effects fills 106 of them (107 loads: the third and
// fourth sounds of one enemy's numbered family share a slot), the others stay -1. One name per slot, by its file.
inline constexpr int sound_slot_count = 169;
extern int sound_table[sound_slot_count];
inline constexpr auto& sound_effect_table = sound_table;
enum SoundSlot : int {
  // ssez/my/: the hero's actions (ssez/my/k/: the second hero's sword and fire strikes)
  se_main_shot = 0,  // "ssez/my/shot.wav", the first sound loaded: a key resource
  se_shot_r,
  se_light_shot,  // "lshot.wav"
  se_bolt,
  se_bomb,
  se_dart,
  se_step,     // "step01.wav"
  se_jump,     // "jump1.wav"
  se_collide,  // "col2.wav"
  se_dash,
  se_charge,       // "Charge2.wav"
  se_form_change,  // "change.wav"
  se_critical,     // "cri1.wav"
  se_wi,
  se_swing,  // "swing24_b.wav"
  se_k_chm,
  se_k_oni2,
  se_k_sn2,
  se_k_z1,
  se_k_z1_b,  // the same file again
  se_k_z2,
  se_k_za,
  se_k_zc,
  se_k_zc0,
  se_k_k1,
  se_k_k2,
  se_k_z3 = 32,  // "ssez/my/k/z3.wav", also the fall of enemy kind 18
  // ssez/si/: skills
  se_heal = 26,
  se_buff,
  se_cast,
  se_cast_end,
  se_aura,
  se_charge3,
  se_ring = 33,  // "ring7.wav"
  se_summon,
  se_blast,         // "blast6.mp3"
  se_strike = 110,  // "strike.wav": skill 3's sweep
  se_hazard_break,  // "break.wav": a hazard broken by skill 6
  se_wave,          // "ssez/my/wave.wav": skill 14's wave
  se_explosion,     // "ssez/my/explode.wav": skill 5's bomb going off
  // ssez/etc/: stage sounds
  se_spikes = 36,  // "tog.wav"
  se_box,          // "box1.wav"
  se_heavy_hit,    // "ht1.wav"
  se_door,         // "door1.wav"
  se_floor_crack,  // "fail_f1.wav"
  se_water,        // "wa1.wav", the looping water of stage 3
  se_water_in,     // "w_in.wav"
  se_water_out,    // "w_out.wav"
  se_damage,       // "dmg.wav"
  se_damage_u,     // "dmu.wav"
  se_damage_b,     // "dmb.wav"
  se_chime,        // "mch.wav"
  se_chime_2,      // "mch2.wav"
  // ssez/mb/: enemies and bosses
  se_mace_hit,  // "mace_hit_01.wav"
  se_mb_um,
  se_mb_dp1,
  se_mb_dp2,
  se_mb_ar,
  se_mb_ardm,
  se_mb_ardm_b,  // the same file again
  se_mb_bk,
  se_mb_bl,
  se_mb_bn,
  se_mb_e05,  // enemy kind 22's leap
  se_mb_e06,  // enemy kind 22's death
  se_mb_ca,
  se_mb_ep1,
  se_mb_sab2,
  se_mb_e01,
  se_mb_e02,
  se_mb_e04,  // "e03.wav" then "e04.wav": enemy kind 16's swing; slot 67 stays empty
  se_mb_u1 = 68,
  se_mb_u2,
  se_mb_gx,
  se_mb_ir,
  se_mb_jt,
  se_mb_km,
  se_mb_lov,
  se_mb_nf,
  se_mb_rjump,
  se_mb_sab1,
  se_mb_spd,
  se_mb_th,
  se_mb_e08,
  se_mb_e09,
  se_mb_e10,
  se_mb_e11,
  se_mb_e12,
  se_mb_e07 = 100,  // enemy kind 18's footstep
  se_mb_rt = 166,
  // ssez/system/: menus, pickups, the clear jingle
  se_menu_move = 86,  // "sys_01.wav"
  se_menu_confirm,    // "on_01.wav"
  se_cursor,          // "cursor31.wav"
  se_decide,          // "cursor33.wav"
  se_refuse,          // "cursor7.wav"
  se_item_get,        // "iget.wav"
  se_je,
  se_item_bound,  // "ibound.wav"
  se_item_get_2,
  se_item_get_3,
  se_item_get_4,
  se_warp,         // "trp.wav"
  se_gem,          // "gem1.wav"
  se_vanish,       // "cls.wav"
  se_clear = 101,  // "clear.wav"
  se_purchase,     // "rg.wav"
};

// The file every load puts into its slot, in load order (107 rows).
struct SoundLoad {
  int slot;
  const char* path;
};
extern const SoundLoad sound_loads[107];

// Play types of PlaySoundHandle and PlayMusicFile.
inline constexpr int play_background = 1;
inline constexpr int play_loop = 3;

// Plays the sound effect in the slot from its start, in the background; a slot outside the table (such as -1 for
// none) plays nothing.
inline void play_se(int slot) {
  if (slot >= 0 && slot < sound_slot_count) PlaySoundHandle(sound_table[slot], play_background, 1);
}

// Stage images: background slots 0 and 1 the far sky pair, slot n + 2 background layer n (1..10; slot 2 unused);
// wall slots 1..16 (index 0 unused).
inline constexpr int background_slot_count = 13;
extern int background_slots[background_slot_count];
inline constexpr int wall_slot_count = 17;
extern int wall_slots[wall_slot_count];
// Enemy sheets by enemy kind.
inline constexpr int enemy_image_count = 50;
extern int enemy_images[enemy_image_count];
inline constexpr int enemy_death_sound_count = 40;
// The sound-effect slot of each enemy kind's death cry, played when the hero's attacks kill it; -1 for none: kinds the
// hero cannot kill (0, 34 and up) and kind 22, whose dying sequence plays its own.
inline constexpr int enemy_death_sound_slots[enemy_death_sound_count] = {
    -1,        se_mb_e08, se_mb_e08, se_mb_e08, se_mb_e08, se_mb_e08, se_mb_e09, se_mb_e09, se_mb_e09, se_mb_e09,
    se_mb_e09, se_mb_e10, se_mb_e10, se_mb_e10, se_mb_e10, se_mb_e02, se_mb_e02, se_mb_e11, se_mb_e11, se_mb_e11,
    se_mb_e11, se_mb_e11, -1,        se_mb_e12, se_mb_e12, se_mb_e12, se_mb_e12, se_mb_e12, se_mb_e10, se_mb_e10,
    se_mb_e10, se_mb_e10, se_mb_e10, se_mb_e12, -1,        -1,        -1,        -1,        -1,        -1};
// Each kind's death-sound handle, from the slots above once the sound effects are loaded.
extern int enemy_death_sounds[enemy_death_sound_count];
// Hero images.
inline constexpr int hero_body_count = 4;
extern int hero_body[hero_body_count];
inline constexpr int hero_weapon_count = 3;
extern int hero_weapon[hero_weapon_count];
extern int hero_stand;
extern int hero_menu_back;
extern int hero_common;

// Pictures the story scenes load and free themselves (game/flow/story_scenes.cpp), -1 until then; the hazards of the
// ending draw from the ending sheet. clear_resource_handles leaves them alone.
extern int scene_background;  // the scene's background picture
extern int boss_sheet;        // the boss actor's sheet, loaded by the boss event
// The ending's pictures: the ending sheet, four backgrounds and the staff sheet.
extern int ending_sheet;
extern int ending_backgrounds[4];
extern int staff_sheet;

void load_common_images();
void load_sound_effects();
void load_enemy_images();         // by stage and hero
void load_stage_images(int set);  // background set 0..7; above 7 loads nothing
void load_hero_images();          // by hero

// Fills every handle global with -1 (no picture, no sound): the state before anything is loaded.
void clear_resource_handles();

// Numbers the game's screens, enemies and tools share: the pad word's bits, the keyboard codes the game reads
// directly, and the kinds of enemies, hazards and gimmicks as the level data and the spawns number them.
#pragma once

// Bits of the pad word: the four directions, then pad buttons 1..8 from 0x10 up.
inline constexpr int pad_down = 0x01;
inline constexpr int pad_left = 0x02;
inline constexpr int pad_right = 0x04;
inline constexpr int pad_up = 0x08;
// The bit of pad button b (1..8).
constexpr int pad_button(int b) { return 0x10 << (b - 1); }
// The buttons under the default button map (button b -> action b).
inline constexpr int pad_main = pad_button(1);
inline constexpr int pad_jump = pad_button(2);
inline constexpr int pad_dash = pad_button(3);
inline constexpr int pad_skill = pad_button(4);

// Keyboard codes (DirectInput numbering) of the keys the game reads itself; the keyboard's default map folds
// Z, X, C, A, S, D, Q, W onto pad buttons 1..8.
inline constexpr int key_escape = 1;
inline constexpr int key_q = 16;
inline constexpr int key_a = 30;
inline constexpr int key_d = 32;
inline constexpr int key_z = 44;
inline constexpr int key_x = 45;
inline constexpr int key_c = 46;
inline constexpr int key_b = 48;
inline constexpr int key_up = 200;
inline constexpr int key_left = 203;
inline constexpr int key_right = 205;
inline constexpr int key_down = 208;

// Enemy kinds (EnemyRecord::type), named after their handlers.
enum EnemyKind : int {
  enemy_none = 0,
  enemy_hopper = 1,
  enemy_flyer = 2,
  enemy_jumper = 3,
  enemy_heavy_walker = 4,
  enemy_small_floater = 5,
  enemy_large_floater = 6,
  enemy_leaper = 7,
  enemy_thrower = 8,
  enemy_caster = 9,
  enemy_vertical_hopper = 10,
  enemy_small_flier = 11,
  enemy_burst_caster = 12,
  enemy_armoured_walker = 13,
  enemy_hanging_shooter = 14,
  enemy_arm_shooter = 15,
  enemy_swinging_walker = 16,
  enemy_inertia_flyer = 17,
  enemy_scripted_walker = 18,
  enemy_slammer = 19,
  enemy_runner = 20,
  enemy_crawler = 21,
  enemy_ambusher = 22,
  enemy_glow_runner = 23,
  enemy_splitting_caster = 24,
  enemy_charging_walker = 25,
  enemy_hovering_caster = 26,  // boss
  enemy_brawler = 27,          // boss of a story scene
  enemy_card_caster = 28,
  enemy_leaping_ambusher = 29,
  enemy_diving_flyer = 30,
  enemy_great_walker = 31,
  enemy_escorted_walker = 32,
  enemy_giant = 33,  // boss
  enemy_item = 34,   // a collectible item
  enemy_skill_orb = 35,
  enemy_chest = 36,
  enemy_coin_small = 37,  // worth 10
  enemy_coin_large = 38,  // worth 50
  enemy_money_bag = 39,   // worth 500
};
// What a coin of each kind is worth.
inline constexpr int coin_small_value = 10, coin_large_value = 50, money_bag_value = 500;

// Hazard kinds (HazardRecord::type), named after their handlers; a handler serving several kinds numbers them.
enum HazardKind : int {
  hazard_stone = 1,
  hazard_dust = 2,
  hazard_slow_wave = 3,
  hazard_aimed_orb = 5,
  hazard_burst = 6,
  hazard_fireball = 7,
  hazard_light_column = 8,
  hazard_skull = 9,
  hazard_drop = 10,
  hazard_magic_circle = 11,
  hazard_ghost_fire = 12,
  hazard_star = 13,
  hazard_fire_drop = 14,
  hazard_fire_drop_drifting = 15,
  hazard_bolt = 16,
  hazard_bolt_2 = 17,
  hazard_bolt_3 = 18,
  hazard_hidden_box = 19,
  hazard_rising_skull = 20,
  hazard_held_beam = 21,
  hazard_left_beam = 22,
  hazard_fire_wave = 23,
  hazard_tumbling_debris = 25,
  hazard_circling_ghost = 26,
  hazard_blade_wave = 27,
  hazard_arrow = 28,
  hazard_bouncing_debris = 29,
  hazard_hidden_box_2 = 30,
  hazard_hidden_box_3 = 31,
  hazard_hidden_box_4 = 32,
  hazard_escort = 34,
  hazard_bouncing_debris_2 = 35,
  hazard_fading_box = 36,
  hazard_card = 37,
  hazard_wide_beam = 38,
  hazard_ceiling_spike = 39,
  hazard_crushing_block = 40,
  hazard_ceiling_trap = 41,
  hazard_flame_blob = 42,
  hazard_great_pillar = 43,
  hazard_fading_box_2 = 44,
  hazard_debris_shard = 45,
  hazard_pillar_decoration = 46,
  hazard_ending_object = 47,
  hazard_ending_object_2 = 48,
  hazard_ending_object_3 = 49,
  hazard_ending_object_4 = 50,
};

// Gimmick types (StageObject::type) that code outside the gimmick table tests by number.
inline constexpr int gimmick_deadly_floor = 4;
inline constexpr int gimmick_falling_floor = 6;
inline constexpr int gimmick_falling_crate = 8;
inline constexpr int gimmick_falling_block = 9;
inline constexpr int gimmick_platform = 13;
inline constexpr int gimmick_lift = 14;
inline constexpr int gimmick_tile_wall = 50;
inline constexpr int gimmick_invisible = 99;

// The screen the game draws on; a stage's rooms are screen-sized.
inline constexpr int screen_w = 640;
inline constexpr int screen_h = 480;

// Degrees of a full turn: the size of the sine and cosine tables.
inline constexpr int full_turn = 360;

// Full alpha of SetBlendMode's parameter and full brightness of SetBrightnessRGB's channels.
inline constexpr int alpha_opaque = 255;
inline constexpr int bright_full = 255;

// Skill ids (skill_id, skill_sel_0/1): hero 0's skills 0..7, hero 1's selectable ones 8..11 and its move skills
// 12..15, and the dart shot of the dart accessory.
enum SkillId : int {
  skill_heal = 0,
  skill_power,  // buff A
  skill_haste,  // buff B, after a casting delay
  skill_sweep,
  skill_throw,       // a thrown projectile
  skill_bomb_throw,  // a bomb; pressed again, it goes off
  skill_blast,       // breaks hazards in its box
  skill_ring,        // buff C at its end
  skill_aura,        // hero 1: buff D
  skill_haste_2,     // hero 1: buff B, after a casting delay
  skill_spirits,     // hero 1: three circling fire spirits
  skill_reach,       // hero 1: buff F
  skill_rising_cut,  // hero 1's move skills from here
  skill_upper_cut,
  skill_dash_shot,
  skill_dive,            // runs until the hero lands
  skill_dart_shot = 20,  // the dart accessory's shot
};
inline constexpr int skill_none = 99;

// Accessory ids (accessory, accessory_owned[]); 99 is none.
enum AccessoryId : int {
  accessory_keen = 0,       // critical chance +10, skill damage +1/4
  accessory_thrift,         // skills cost less
  accessory_swift,          // faster walk, sword damage +10
  accessory_fortune,        // better drop odds
  accessory_double_pickup,  // pickups count twice
  accessory_quick_charge,   // the charged shot fills sooner
  accessory_darts,          // the main button fires the dart skill
  accessory_7,
  accessory_desperation,  // the mace hits harder as HP runs low
  accessory_guard,        // softens enemy contact
  accessory_blood_pact,   // hero 1: HP drains away, move skills free
  accessory_sp_strike,    // spends SP for heavier hits
  accessory_sp_drain,     // SP back for each kill
  accessory_keen_2,       // critical chance +20
  accessory_costume,      // hero 1's other costume
};
inline constexpr int accessory_none = 99;

// Effect types (spawn_effect), named after how they look.
enum EffectKind : int {
  effect_explosion = 1,
  effect_puff,
  effect_flash_pair,
  effect_kind_4,  // draws nothing
  effect_critical,
  effect_dash_trail_left,
  effect_dash_trail_right,
  effect_spark,
  effect_spark_mirrored,
  effect_flash_row,
  effect_cut_right,
  effect_cut_left,
  effect_cut_low_right,  // drawn mirrored
  effect_cut_low_left,
  effect_ring_burst,
  effect_sword_slash,
  effect_sword_slash_wide,
  effect_swing_slash,
  effect_aura,
  effect_glint,
  effect_kind_21,  // draws nothing
  effect_glint_small,
  effect_glint_small_2,
  effect_ring_burst_2,
  effect_fire_spirit,  // three spirits, 25..27
  effect_fire_spirit_2,
  effect_fire_spirit_3,
  effect_swirl,
  effect_glow_column,
  effect_blood,
  effect_blood_mirrored,
  effect_shard,
  effect_shard_mirrored,
  effect_bubble,
  effect_rising_streak,
  effect_blue_burst,
  effect_sparkle,
  effect_sparkle_2,
  effect_strike_column,
};

// SetBlendMode's modes.
enum BlendMode : int { blend_none = 0, blend_alpha, blend_add };

// Indices into effect_sheets ("gsx/ef/...", in the load order of resources.cpp).
enum EffectSheet : int {
  sheet_shot_1 = 0,
  sheet_shot_2,
  sheet_spark_1,
  sheet_spark_2,
  sheet_spark_3,
  sheet_ex01,
  sheet_all_01,
  sheet_all_02,
  sheet_explosion,  // EXPL3_3
  sheet_tr_all_01,
  sheet_tr_all_02,
  sheet_tr_all_03,
  sheet_tr_all_04,
  sheet_tr_all_05,
  sheet_tr_all_06,
  sheet_tr_all_07,
  sheet_aura,
  sheet_strike,
  sheet_ch_01,
  sheet_charge_01,
};

// Indices into projectile_sheets ("gsx/ep/...").
enum ProjectileSheet : int { proj_gr = 0, proj_bk, proj_ds, proj_km, proj_burst /* clt_01 */, proj_oni, proj_blood };

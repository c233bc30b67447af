/*
 * Loads and holds the game's picture and sound handles, with -1 standing for none. Every load here
 * goes through load_picture or load_sound, which record the path on failure and load nothing once
 * a quit has been signalled. The start-up loads mark a few files as required by clearing assets_ok
 * when they fail. The stage, enemy and hero loads free each old handle before loading into its
 * slot. Each load call ends with name_unloaded, which prints each newly failed path once per run
 * and empties the failure list.
 */
#include "game/common/resources.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "engine/core/public_api.h"
#include "game/common/player_globals.h"
#include "game/common/stage_state.h"
#include "platform/base/quit_request.h"

// Zero at program start; require only ever clears it.
std::uint8_t assets_ok;
int loading_pic = -1;
// The handle arrays that clear_resource_handles fills hold -1 for an empty slot.
int portrait_sheets[portrait_sheet_count];
int item_icons = -1;
int field_images[field_image_count];
int effect_sheets[effect_sheet_count];
int projectile_sheets[projectile_sheet_count];
int menu_pics[menu_pic_count];
int gallery_pics[gallery_pic_count];
int logo_pic = -1;
// Indexed by sound slot (the se_ numbers), not by position in sound_loads.
int sound_table[sound_slot_count];
int background_slots[background_slot_count];
int wall_slots[wall_slot_count];
int enemy_images[enemy_image_count];
int enemy_death_sounds[enemy_death_sound_count];
int hero_body[hero_body_count];
int hero_weapon[hero_weapon_count];
int hero_stand = -1;
int hero_menu_back = -1;
int hero_common = -1;
int scene_background = -1;
int boss_sheet = -1;
int ending_sheet = -1;
int ending_backgrounds[4] = {-1, -1, -1, -1};
int staff_sheet = -1;

namespace {

// Marks every slot of an array as empty; it frees nothing.
template <std::size_t N>
void fill_none(int (&slots)[N]) {
  for (int& s : slots) s = -1;
}

// Handle arrays start out empty before any code runs.
struct InitialHandles {
  // Runs during this file's static initialisation, so the arrays read -1 rather than 0 before the
  // first load. A 0 would count as a loaded handle to reload and would be passed to DeleteGraphic.
  InitialHandles() { clear_resource_handles(); }
} initial_handles;

// The paths are in index order: entry i of each path table loads into entry i of its handle array.
constexpr const char* portrait_sheet_paths[portrait_sheet_count] = {
    "gsx/cr/zami.png", "gsx/cr/sofne.png", "gsx/cr/shop2.png", "gsx/cr/nuvet.png", "gsx/cr/shinpu.png"};
constexpr const char* field_image_paths[field_image_count] = {
    "gsx/fld/s_01.png", "gsx/fld/wall1.png", "gsx/fld/s_02.bmp", "gsx/fld/s_03.png", "gsx/fld/s_04.png",
    "gsx/fld/s_05.png", "gsx/fld/s_06.png",  "gsx/fld/s_07.png", "gsx/fld/s_08.png", "gsx/fld/ladder_02.bmp"};
// The one field image whose failed load marks the start-up as missing resources.
constexpr int field_key_index = 8;  // s_08.png, the falling stage's shaft
constexpr const char* effect_sheet_paths[effect_sheet_count] = {
    "gsx/ef/shot1.png",     "gsx/ef/shot2.png",     "gsx/ef/spark1.png",    "gsx/ef/spark2.png",
    "gsx/ef/spark3.png",    "gsx/ef/ex01.png",      "gsx/ef/all_01.png",    "gsx/ef/all_02.png",
    "gsx/ef/EXPL3_3.png",   "gsx/ef/tr_all_01.png", "gsx/ef/tr_all_02.png", "gsx/ef/tr_all_03.png",
    "gsx/ef/tr_all_04.png", "gsx/ef/tr_all_05.png", "gsx/ef/tr_all_06.png", "gsx/ef/tr_all_07.png",
    "gsx/ef/aura.png",      "gsx/ef/strike.png",    "gsx/ef/ch_01.png",     "gsx/ef/charge_01.png"};
constexpr const char* projectile_sheet_paths[projectile_sheet_count] = {
    "gsx/ep/gr.png",     "gsx/ep/bk.png",  "gsx/ep/ds.png",     "gsx/ep/km.bmp",
    "gsx/ep/clt_01.png", "gsx/ep/oni.png", "gsx/ep/blood01.png"};
constexpr const char* menu_pic_paths[menu_pic_count] = {
    "gsx/system/menu_01.png", "gsx/system/shop.png",    "gsx/system/menu_02.png", "gsx/system/menu_back_02.jpg",
    "gsx/system/menu_03.png", "gsx/system/menu_04.png", "gsx/system/menu_05.png", "gsx/system/menu_06.png",
    "gsx/system/sv.jpg",      "gsx/system/title.png",   "gsx/system/title2.png",  "gsx/system/acce.png"};

}  // namespace

// 107 loads into 106 slots, in load order. The slot numbers the enemies play by number (32, 51, 59, 60, 63, 66, 68,
// 69, 100, 166) hold the files they name; "e03.wav" and "e04.wav" share slot 66.
const SoundLoad sound_loads[107] = {{se_main_shot, "ssez/my/shot.wav"},
                                    {se_shot_r, "ssez/my/shot_r.wav"},
                                    {se_light_shot, "ssez/my/lshot.wav"},
                                    {se_bolt, "ssez/my/bolt.wav"},
                                    {se_bomb, "ssez/my/bomb.wav"},
                                    {se_dart, "ssez/my/dart.wav"},
                                    {se_step, "ssez/my/step01.wav"},
                                    {se_jump, "ssez/my/jump1.wav"},
                                    {se_collide, "ssez/my/col2.wav"},
                                    {se_dash, "ssez/my/dash.wav"},
                                    {se_charge, "ssez/my/Charge2.wav"},
                                    {se_form_change, "ssez/my/change.wav"},
                                    {se_critical, "ssez/my/cri1.wav"},
                                    {se_wi, "ssez/my/wi.wav"},
                                    {se_swing, "ssez/my/swing24_b.wav"},
                                    {se_k_chm, "ssez/my/k/chm.wav"},
                                    {se_k_oni2, "ssez/my/k/oni2.wav"},
                                    {se_k_sn2, "ssez/my/k/sn2.wav"},
                                    {se_k_z1, "ssez/my/k/z1.wav"},
                                    {se_k_z1_b, "ssez/my/k/z1.wav"},
                                    {se_k_z2, "ssez/my/k/z2.wav"},
                                    {se_k_z3, "ssez/my/k/z3.wav"},
                                    {se_k_za, "ssez/my/k/za.wav"},
                                    {se_k_zc, "ssez/my/k/zc.wav"},
                                    {se_k_zc0, "ssez/my/k/zc0.wav"},
                                    {se_k_k1, "ssez/my/k/k1.wav"},
                                    {se_k_k2, "ssez/my/k/k2.wav"},
                                    {se_heal, "ssez/si/heal.wav"},
                                    {se_buff, "ssez/si/buff.wav"},
                                    {se_cast, "ssez/si/cast.wav"},
                                    {se_cast_end, "ssez/si/cast_end.wav"},
                                    {se_aura, "ssez/si/aura.wav"},
                                    {se_charge3, "ssez/si/charge3.wav"},
                                    {se_ring, "ssez/si/ring7.wav"},
                                    {se_summon, "ssez/si/summon.wav"},
                                    {se_blast, "ssez/si/blast6.mp3"},
                                    {se_strike, "ssez/si/strike.wav"},
                                    {se_hazard_break, "ssez/si/break.wav"},
                                    {se_wave, "ssez/my/wave.wav"},
                                    {se_explosion, "ssez/my/explode.wav"},
                                    {se_spikes, "ssez/etc/tog.wav"},
                                    {se_box, "ssez/etc/box1.wav"},
                                    {se_heavy_hit, "ssez/etc/ht1.wav"},
                                    {se_door, "ssez/etc/door1.wav"},
                                    {se_floor_crack, "ssez/etc/fail_f1.wav"},
                                    {se_water, "ssez/etc/wa1.wav"},
                                    {se_water_in, "ssez/etc/w_in.wav"},
                                    {se_water_out, "ssez/etc/w_out.wav"},
                                    {se_damage, "ssez/etc/dmg.wav"},
                                    {se_damage_u, "ssez/etc/dmu.wav"},
                                    {se_damage_b, "ssez/etc/dmb.wav"},
                                    {se_chime, "ssez/etc/mch.wav"},
                                    {se_chime_2, "ssez/etc/mch2.wav"},
                                    {se_mace_hit, "ssez/mb/mace_hit_01.wav"},
                                    {se_mb_u1, "ssez/mb/u1.wav"},
                                    {se_mb_u2, "ssez/mb/u2.wav"},
                                    {se_mb_um, "ssez/mb/um.wav"},
                                    {se_mb_dp1, "ssez/mb/dp1.wav"},
                                    {se_mb_dp2, "ssez/mb/dp2.wav"},
                                    {se_mb_ar, "ssez/mb/ar.wav"},
                                    {se_mb_ardm, "ssez/mb/ardm.wav"},
                                    {se_mb_ardm_b, "ssez/mb/ardm.wav"},
                                    {se_mb_bk, "ssez/mb/bk.wav"},
                                    {se_mb_bl, "ssez/mb/bl.wav"},
                                    {se_mb_bn, "ssez/mb/bn.wav"},
                                    {se_mb_ca, "ssez/mb/ca.wav"},
                                    {se_mb_ep1, "ssez/mb/ep1.wav"},
                                    {se_mb_gx, "ssez/mb/gx.wav"},
                                    {se_mb_ir, "ssez/mb/ir.wav"},
                                    {se_mb_jt, "ssez/mb/jt.wav"},
                                    {se_mb_km, "ssez/mb/km.wav"},
                                    {se_mb_lov, "ssez/mb/lov.wav"},
                                    {se_mb_nf, "ssez/mb/nf.wav"},
                                    {se_mb_rjump, "ssez/mb/rjump.wav"},
                                    {se_mb_rt, "ssez/mb/rt.wav"},
                                    {se_mb_sab1, "ssez/mb/sab1.wav"},
                                    {se_mb_sab2, "ssez/mb/sab2.wav"},
                                    {se_mb_spd, "ssez/mb/spd.wav"},
                                    {se_mb_th, "ssez/mb/th.wav"},
                                    {se_mb_e01, "ssez/mb/e01.wav"},
                                    {se_mb_e02, "ssez/mb/e02.wav"},
                                    {se_mb_e04, "ssez/mb/e03.wav"},
                                    {se_mb_e04, "ssez/mb/e04.wav"},
                                    {se_mb_e05, "ssez/mb/e05.wav"},
                                    {se_mb_e06, "ssez/mb/e06.wav"},
                                    {se_mb_e07, "ssez/mb/e07.wav"},
                                    {se_mb_e08, "ssez/mb/e08.wav"},
                                    {se_mb_e09, "ssez/mb/e09.wav"},
                                    {se_mb_e10, "ssez/mb/e10.wav"},
                                    {se_mb_e11, "ssez/mb/e11.wav"},
                                    {se_mb_e12, "ssez/mb/e12.wav"},
                                    {se_menu_move, "ssez/system/sys_01.wav"},
                                    {se_menu_confirm, "ssez/system/on_01.wav"},
                                    {se_cursor, "ssez/system/cursor31.wav"},
                                    {se_decide, "ssez/system/cursor33.wav"},
                                    {se_refuse, "ssez/system/cursor7.wav"},
                                    {se_item_get, "ssez/system/iget.wav"},
                                    {se_je, "ssez/system/je.wav"},
                                    {se_item_bound, "ssez/system/ibound.wav"},
                                    {se_item_get_2, "ssez/system/iget2.wav"},
                                    {se_item_get_3, "ssez/system/iget3.wav"},
                                    {se_item_get_4, "ssez/system/iget4.wav"},
                                    {se_warp, "ssez/system/trp.wav"},
                                    {se_gem, "ssez/system/gem1.wav"},
                                    {se_vanish, "ssez/system/cls.wav"},
                                    {se_purchase, "ssez/system/rg.wav"},
                                    {se_clear, "ssez/system/clear.wav"}};

namespace {

// Files that failed to load in the current load call, and those already named on stderr.
std::vector<std::string> unloaded;
// Only load_common_images clears this set, so between start-ups a path is printed once, however
// many later loads miss it.
std::set<std::string> named;

// Once a quit signal has come the game ends at its next message pass, so the loads skip their files until then: a
// start-up or stage load takes seconds on a busy machine. A skipped file is not a missing one.
bool ending() { return platform::QuitSignalled(); }

// Returns the engine's handle, or -1 when a quit is pending or the load fails. Only a real failure
// is recorded for naming.
int load_picture(const char* path) {
  if (ending()) return -1;
  const int handle = LoadGraphicFile(path);
  // A failure leaves -1 in the caller's slot, so a caller can test its slot directly.
  if (handle == -1) unloaded.emplace_back(path);
  return handle;
}
int load_sound(const char* path) {
  if (ending()) return -1;
  // A failed sound load follows the same rule as a picture: -1, recorded for naming.
  const int handle = LoadSoundFile(path, 3, -1);
  if (handle == -1) unloaded.emplace_back(path);
  return handle;
}

// A file the game cannot run without: its failed load sends the start-up to the resources-missing screen.
void require(int handle) {
  // This only clears the flag, so whatever sets it must run before the start-up loads for a clear
  // flag to mean a required file failed.
  if (handle == -1 && !ending()) assets_ok = 0;
}

// Names on stderr, once a run each, the files the load call could not load, so that a missing picture or sound is
// not only a blank on the screen or a silence. The start-up loads leave them unnamed when the assets-ok flag is clear:
// the resources-missing screen comes up then, and its own line names the folder.
void name_unloaded(bool at_start_up) {
  // A start-up call with the flag clear drops the list without printing it; every other call
  // prints.
  if (!at_start_up || assets_ok != 0) {
    for (const std::string& path : unloaded) {
      // insert's second member is false for a path already named, which keeps repeats off stderr.
      if (named.insert(path).second) {
        std::fprintf(stderr, "selvarinthaxis: cannot load %s; going on without it\n", path.c_str());
      }
    }
  }
  // The list is emptied either way, so the next load call reports only its own failures.
  unloaded.clear();
}

// Loads into a slot, freeing what the slot held before.
void reload(int& slot, const char* path) {
  // The old graphic is freed first, and a failed load then leaves -1 in the slot rather than the
  // freed handle.
  if (slot != -1) DeleteGraphic(slot, 0);
  slot = load_picture(path);
}

// Enemy sheet of a slot: "gsx/ey/eNN.png", with "_2" for the second hero's own sheet of slots 5, 7, 12 and 14.
// Slots 2 and 17 come both from the always-loaded list and from some stage lists: a second load replaces the first.
void load_enemy_sheet(int kind) {
  // Kind 40 takes a sheet with its own name instead of a numbered one.
  if (kind == 40) {
    reload(enemy_images[kind], "gsx/ey/ta.png");
    return;
  }
  // Only hero 1 uses the separate sheets of kinds 5, 7, 12 and 14; every other case takes the
  // plain name.
  const bool own_sheet = hero == 1 && (kind == 5 || kind == 7 || kind == 12 || kind == 14);
  // The two digits go at offsets 8 and 9, so only kinds 0..99 fit. For example, kind 7 gives
  // gsx/ey/e07.png.
  char path[32] = "gsx/ey/e00.png";
  path[8] = static_cast<char>('0' + kind / 10);
  path[9] = static_cast<char>('0' + kind % 10);
  // Overwrites from the dot, terminator included: hero 1's kind 12 gives gsx/ey/e12_2.png.
  if (own_sheet) std::memcpy(path + 10, "_2.png", 7);
  reload(enemy_images[kind], path);
}

// A stage's sheet kinds for hero 0, for hero 1, and for both heroes; unused entries are 0.
struct StageSheets {
  int hero0[8];
  int hero1[8];
  int both[8];
};
// Enemy sheets per stage (index stage - 1), lists ended by 0.
constexpr StageSheets stage_sheets[9] = {
    {{5, 7, 10, 6}, {5, 7, 13, 30, 33, 41}, {4}},
    {{14, 5, 6, 2, 9}, {14, 5, 2, 32, 13, 30}, {4}},
    {{3, 11, 21, 22, 25}, {29, 30, 19}, {}},
    {{5, 6, 8, 10, 23, 17, 7}, {24, 15, 16, 18, 20}, {}},
    {{5, 9, 12, 7, 15}, {24, 15, 7, 12, 13}, {}},
    {{}, {}, {15, 16, 18, 24, 31, 30, 28}},
    {{5, 6, 2, 17, 26, 18}, {33, 41, 23}, {}},
    {{5, 6, 2, 17, 26, 18}, {33, 41, 23}, {}},
    {{}, {}, {27}},
};

// Layer n of first..last goes to background slot first_layer + (n - first) + 2. For example, png
// layers 1..2 at first_layer 6 land in slots 8 and 9.
void load_layers(const char* folder, int first, int last, const char* ext, int first_layer) {
  for (int n = first; n <= last; ++n) {
    char path[40];
    // The layer number is zero-padded: layer 5 of gsx/bk/03/ with ext jpg is gsx/bk/03/05.jpg.
    std::snprintf(path, sizeof path, "%s%02d.%s", folder, n, ext);
    reload(background_slots[first_layer + (n - first) + 2], path);
  }
}

// Wall n is loaded from wNN.png in the folder into wall_slots[first_slot + (n - first)].
void load_walls(const char* folder, int first, int last, int first_slot) {
  for (int n = first; n <= last; ++n) {
    char path[40];
    std::snprintf(path, sizeof path, "%sw%02d.png", folder, n);
    reload(wall_slots[first_slot + (n - first)], path);
  }
}

// Used by sets 2 and 6, and by set 5 for hero 0. It loads five jpg layers into slots 3..7, two png
// layers into 8..9 and wall 1 into wall slot 1.
void load_stage3_set() {
  load_layers("gsx/bk/03/", 1, 5, "jpg", 1);
  load_layers("gsx/bk/03/", 1, 2, "png", 6);
  load_walls("gsx/st/03/", 1, 1, 1);
}

}  // namespace

// Forgets the handles without freeing them, so anything still loaded stays loaded with no slot
// naming it.
void clear_resource_handles() {
  // These six single handles are reset; the scene, boss, ending and staff sheets and the death
  // sounds are left as they are.
  loading_pic = item_icons = logo_pic = hero_stand = hero_menu_back = hero_common = -1;
  fill_none(portrait_sheets);
  fill_none(field_images);
  fill_none(effect_sheets);
  fill_none(projectile_sheets);
  fill_none(menu_pics);
  fill_none(gallery_pics);
  fill_none(sound_table);
  fill_none(background_slots);
  fill_none(wall_slots);
  fill_none(enemy_images);
  fill_none(hero_body);
  fill_none(hero_weapon);
}

// A failed load of portrait 0, the shaft field image or gallery picture 0 clears assets_ok. Any
// other miss is only printed.
void load_common_images() {
  // The start-up loads begin a run: its files are named afresh.
  named.clear();
  // The loading picture is not required, so a blank loading screen does not stop start-up.
  loading_pic = load_picture("gsx/system/loading01.jpg");
  for (int i = 0; i < portrait_sheet_count; ++i) portrait_sheets[i] = load_picture(portrait_sheet_paths[i]);
  require(portrait_sheets[0]);
  item_icons = load_picture("gsx/system/item_01.png");
  for (int i = 0; i < field_image_count; ++i) field_images[i] = load_picture(field_image_paths[i]);
  require(field_images[field_key_index]);
  for (int i = 0; i < effect_sheet_count; ++i) effect_sheets[i] = load_picture(effect_sheet_paths[i]);
  for (int i = 0; i < projectile_sheet_count; ++i) projectile_sheets[i] = load_picture(projectile_sheet_paths[i]);
  for (int i = 0; i < menu_pic_count; ++i) menu_pics[i] = load_picture(menu_pic_paths[i]);
  // Gallery files count from 00: gsx/smg/00.png, 01.png and on, one for each gallery slot.
  for (int i = 0; i < gallery_pic_count; ++i) {
    char path[24];
    std::snprintf(path, sizeof path, "gsx/smg/%02d.png", i);
    gallery_pics[i] = load_picture(path);
  }
  require(gallery_pics[0]);
  // Named as a start-up load, so nothing prints once a required file has failed.
  name_unloaded(true);
}

void load_sound_effects() {
  // Each load goes to its slot, not its position. Where two loads share a slot, the later handle
  // is the one kept.
  for (const SoundLoad& load : sound_loads) sound_table[load.slot] = load_sound(load.path);
  // The main shot sound is the only required sound.
  require(sound_table[se_main_shot]);
  name_unloaded(true);
  // Death sounds copy handles out of sound_table, so this copy must follow the loads above. A
  // negative slot means the kind has no death sound and gets -1.
  for (int kind = 0; kind < enemy_death_sound_count; ++kind) {
    const int slot = enemy_death_sound_slots[kind];
    enemy_death_sounds[kind] = slot < 0 ? -1 : sound_table[slot];
  }
}

void load_enemy_images() {
  // Every enemy sheet is freed first, so each stage starts from an empty set.
  for (int& slot : enemy_images) {
    DeleteGraphic(slot, 0);
    slot = -1;  // a stale handle could come to name a newer graphic
  }
  // The coin and switch sheets go into fixed slots 37 and 36 under their own file names.
  enemy_images[37] = load_picture("gsx/ey/coin1.png");
  enemy_images[36] = load_picture("gsx/ey/switch.png");
  // Kinds 40, 2 and 17 load for every stage. A stage list that names 2 or 17 again frees and
  // reloads it.
  for (int kind : {40, 2, 17}) load_enemy_sheet(kind);
  // Outside stages 1..9, only the always-loaded sheets come in.
  if (stage >= 1 && stage <= 9) {
    const StageSheets& sheets = stage_sheets[stage - 1];
    // Each loop walks all eight entries and skips zeros; it does not stop at the first zero.
    for (int kind : hero == 1 ? sheets.hero1 : sheets.hero0) {
      if (kind != 0) load_enemy_sheet(kind);
    }
    for (int kind : sheets.both) {
      if (kind != 0) load_enemy_sheet(kind);
    }
  }
  // The coin sheet is the only required enemy sheet.
  require(enemy_images[37]);
  // Not a start-up load, so its failures always print.
  name_unloaded(false);
}

void load_stage_images(int set) {
  // Only the slots a set names are replaced; every other slot keeps what an earlier set left in
  // it.
  switch (set) {
    // Set 0 loads slots 0 and 1 from 000.jpg and 001.jpg, png layers 01..06 into slots 3..8, walls
    // 1..6 into wall slots 1..6 and walls 7..12 into wall slots 11..16.
    case 0:
      reload(background_slots[0], "gsx/bk/01/000.jpg");
      reload(background_slots[1], "gsx/bk/01/001.jpg");
      load_layers("gsx/bk/01/", 1, 6, "png", 1);
      load_walls("gsx/st/01/", 1, 6, 1);
      load_walls("gsx/st/01/", 7, 12, 11);
      break;
    // Set 1 loads jpg layers 01..10 into slots 3..12 and walls 1..2.
    case 1:
      load_layers("gsx/bk/02/", 1, 10, "jpg", 1);
      load_walls("gsx/st/02/", 1, 2, 1);
      break;
    case 2:
    case 6: load_stage3_set(); break;
    // Set 3 loads five jpg layers into 3..7, 06.png into 8, the field picture 04_bk.png into slot
    // 9, and walls 1..13 into wall slots 1..13.
    case 3:
      load_layers("gsx/bk/04/", 1, 5, "jpg", 1);
      load_layers("gsx/bk/04/", 6, 6, "png", 6);
      reload(background_slots[7 + 2], "gsx/fld/04_bk.png");
      load_walls("gsx/st/04/", 1, 13, 1);
      break;
    case 4:
      load_layers("gsx/bk/05/", 1, 5, "jpg", 1);
      load_walls("gsx/st/05/", 1, 8, 1);
      break;
    // Set 5 depends on the hero: hero 1 gets stage 6's folders, hero 0 the stage 3 set.
    case 5:
      if (hero == 1) {
        load_layers("gsx/bk/06/", 1, 5, "jpg", 1);
        load_walls("gsx/st/06/", 1, 5, 1);
      } else {
        load_stage3_set();
      }
      break;
    // Set 7 loads one picture into slot 3, the slot layer 1 of other sets uses.
    case 7: reload(background_slots[1 + 2], "gsx/system/teien.png"); break;
    // Any other set number loads nothing, and its naming call finds nothing to print.
    default: break;
  }
  name_unloaded(false);
}

// The common sheet and the menu back are reloaded for both heroes.
void load_hero_images() {
  reload(hero_common, "gsx/cr/common.png");
  // Hero 1 has four body sheets, three weapon sheets and stand_03.
  if (hero == 1) {
    reload(hero_body[0], "gsx/cr/lisel1.png");
    reload(hero_body[1], "gsx/cr/lisel2.png");
    reload(hero_body[2], "gsx/cr/lisel3.png");
    reload(hero_body[3], "gsx/cr/lisel4.png");
    reload(hero_weapon[0], "gsx/cr/katana1.png");
    reload(hero_weapon[1], "gsx/cr/katana2.png");
    reload(hero_weapon[2], "gsx/cr/katana3.png");
    reload(hero_stand, "gsx/system/stand_03.png");
  } else {
    reload(hero_body[0], "gsx/cr/galeo1.png");
    reload(hero_body[1], "gsx/cr/galeo2.png");
    reload(hero_body[2], "gsx/cr/galeo3.png");
    reload(hero_stand, "gsx/system/stand_01.png");
  }
  reload(hero_menu_back, hero == 1 ? "gsx/system/menu_back2.png" : "gsx/system/menu_back.png");
  // Not a start-up load, so its failures always print.
  name_unloaded(false);
}

// The game menu: the hero's own screen opened over stage play or the location select (stage_phase 2). Top page with
// the skill list and commands, the accessory page, the item page, the status page and hero 1's sword page.
#pragma once

enum GameMenuPage : int { page_top = 0, page_accessories, page_items, page_status, page_swords };
extern int game_menu_page;  // a GameMenuPage
extern int menu_phase;      // the page's animation and interaction phase
extern int menu_anim;       // the phase's animation counter

// Phases of the item page (menu_phase): the panel fading in, the choice, the panel fading out, the flash of a used
// item, the warp out, and the roulette's roll, its result and that result's flash.
enum ItemPhase : int {
  item_fading_in,
  item_choosing,
  item_fading_out,
  item_used,
  item_warping,
  item_rolling = 6,
  item_rolled,
  item_roll_flash,
};
// The top page's command column (menu_counter_a 1), by row.
enum TopCommand : int { command_weapon, command_accessories, command_status, command_items, command_close };

// One frame of the menu while game_menu_page is one of its pages; other values do nothing.
void run_game_menu(int pad);
void game_menu_screen(int pad);

// Carrying limits of the consumables by hero.
extern const int item_limits[2][5];

// The status page's title: hero 0 1..9 from kill_2 - kill_1; hero 1 4 x group + tier (group 0..3 by the leading
// sword counter, tier 1..4), and its text padded with blanks to stand centred.
int status_title();
const char* status_title_text();

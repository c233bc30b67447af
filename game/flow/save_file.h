// The save file: one 500-byte record (big-endian numbers, no checksum) in three slot files and one automatic save,
// its writer and checking reader, the save/load screen (modes 15 and 16) and the corrupt-save screen (mode 94).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int save_record_size = 500;
inline constexpr int save_header_size = 50;
inline constexpr const char* save_slot_files[3] = {"sst.dat", "ssj.dat", "ssl.dat"};
inline constexpr const char* auto_save_file = "ssb.dat";
inline constexpr int save_money_limit = 0xFFFFFF;  // the widest value the record's 24-bit field holds

// Byte offsets of the save record's fields. Numbers of three bytes are big-endian; flags are 0 or 1.
enum SaveField : int {
  field_hero = 0,          // first_saved_hero + hero
  field_learned = 1,       // skills learned, ten flags
  field_stage_flags = 11,  // stages 1..10 cleared
  field_year = 21,         // two bytes, high first; month, day, hour and minute follow a byte each
  field_money = 27,
  field_accessories = 30,  // ten flags (see accessory_entry)
  field_items = 40,        // five counts
  field_accessory = 45,    // the one worn
  field_swords = 46,       // five flags
  field_form = 51,         // hero 0's main form flag, hero 1's weapon
  field_skill = 52,        // the skill assigned
  field_buffs = 53,        // ten flags
  field_story_flags = 63,  // ten flags
  field_hp_up = 73,        // five flags
  field_sp_up = 78,        // five flags
  field_continues = 83,
  field_kills = 84,  // four kill counts, three bytes each
  field_hits_taken = 96,
  field_deaths = 99,
  field_event_flags = 102,  // fifty flags
  field_talk_count = 152,
};
// The hero byte of a saved game: 5 for hero 0, 6 for hero 1; anything else is an empty slot.
inline constexpr int first_saved_hero = 5;

// Phases of the save and load screen (screen_phase): reading the slot headers, choosing a slot, confirming a save,
// writing it, reading the chosen slot, and fading out to leave.
enum SlotScreenPhase : int {
  slots_reading,
  slots_choosing,
  slots_confirming,
  slots_writing,
  slots_loading,
  slots_leaving = 10
};
// The cursor row (screen_cursor[1]) of the back entry, below the three slots.
inline constexpr int slot_back_entry = 3;

extern std::uint8_t save_record[save_record_size];      // the record as last built or read
extern std::uint8_t save_headers[3][save_header_size];  // the first 50 bytes of each slot file

// Fills save_record from the player globals and a date (year, month, day, hour, minute). No engine call.
void build_save_record(const int date[5]);
// Takes `length` bytes of a file into save_record (bytes beyond read as 0) and the player globals, in record order,
// and checks it. A short record is corrupt. Returns 1 when every check passed, 0 when it is corrupt. No engine call.
int take_save_record(const std::uint8_t* bytes, std::size_t length);

// Builds the record with the local date and time and writes it whole to "ssb.dat" (from the location select, mode
// 10) or to the slot of screen_cursor[1]. The old file is replaced only once the new one is complete: returns 1 when
// written, 0 when the file could not be written (the old one stays as it was).
int write_save();
// Reads "ssb.dat" (the continue, mode 4) or the slot of screen_cursor[1] into the globals: 1 valid, 0 corrupt. A
// file that cannot be opened is corrupt and leaves the globals untouched.
int read_save();

void save_slot_screen(int pad);     // modes 15 (save) and 16 (load)
void corrupt_save_screen(int pad);  // mode 94; the pad word is not used

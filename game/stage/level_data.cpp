/*
 * Finds the level data set for a stage and area by linear search, returning nullptr when none
 * matches.
 */
#include "game/stage/level_data.h"

const LevelDataSet* find_level_data(int stage_number, int area_number) {
  // Stage 8 plays the data set of stage 7.
  const int data_stage = stage_number == 8 ? 7 : stage_number;
  for (int i = 0; i < level_data_set_count; ++i) {
    const LevelDataSet& set = level_data_sets[i];
    if (set.stage == data_stage && set.area == area_number) return &set;
  }
  return nullptr;
}

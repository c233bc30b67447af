// The scenery pools and layers the stage draws after the gimmicks and ladders, in the order it draws them.
#pragma once

#include "game/stage/scenery.h"
#include "game/stage/stage_object.h"

namespace screen_test {

struct Pass {
  const char* pool;
  StageObject* records;
  int size;
  int layer;
  void (*update)(int);
};
inline const Pass kPasses[] = {
    {"scenery_c", scenery_c, scenery_c_pool_size, 1, update_scenery_c},
    {"scenery_a", scenery_a, scenery_a_pool_size, 1, update_scenery_a},
    {"scenery_a", scenery_a, scenery_a_pool_size, 3, update_scenery_a},
    {"scenery_c", scenery_c, scenery_c_pool_size, 3, update_scenery_c},
    {"scenery_b", scenery_b, scenery_b_pool_size, 1, update_scenery_b},
};

}  // namespace screen_test

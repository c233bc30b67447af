/*
 * Storage for the facing-left flag that stage play writes every frame.
 */
#include "game/common/hero_facing.h"

int facing_left;

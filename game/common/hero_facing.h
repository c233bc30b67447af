// The facing-left flag: stage play (game/flow/stage_play.h) writes it every frame, 1 while the hero's facing value
// lies outside 0..8; the enemies that throw debris read it.
#pragma once

extern int facing_left;

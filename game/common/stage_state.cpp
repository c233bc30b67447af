/*
 * Defines the stage-play globals; static storage starts every one of them at zero.
 */
#include "game/common/stage_state.h"

int stage;
int area;
int g_x, g_y;
int bg_x, bg_y;
int area_exit_column;
int area_exit_offset;
int area3_right_limit;

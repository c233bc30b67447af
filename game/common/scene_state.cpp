/*
 * Defines the shared scene block and story event; both start at zero, so the story director resets
 * the block first.
 */
#include "game/common/scene_state.h"

SceneState scene_state;
int story_event;

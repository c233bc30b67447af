// The one scene and dialogue state block that the dialogue box (game/flow/dialogue_box.h), the story scenes, the event
// scene, the prologue, the endings, the shop and the cathedral drive, and the story event in force. The enemies move
// a scene on at fixed points, and the hero's update and the pickups read it.
#pragma once

#include <cstdint>

struct SceneState {
  int initialised;   // 0 makes the story director reset the block before its next frame
  int step;          // step of the running scene; raised by one when a page of the conversation ends
  int row;           // current row 0..29 of the story event
  int phase;         // 1 typing line 1, 2 typing line 2, 3 row complete
  int step_frames;   // frames spent in the current step (counted by the callers)
  int tick;          // typewriter frame counter 0..4
  int chars;         // two-byte units shown of the line being typed
  int flash_count;   // the scenes' own counter
  int actor_frames;  // animation counter of the boss actor
  std::int16_t actor_x;
  std::int16_t actor_y;
  std::int16_t door2_x;  // the altar scene's second door half (the first is actor_x, actor_y)
  std::int16_t door2_y;
  int window_state;    // 0 sliding in, 1 shown, 2 sliding out, 3 hidden
  int window_y;        // top of the dialogue window on screen
  int box_ready;       // 0 makes the next dialogue_box call start the conversation afresh
  char line1[80];      // visible part of line 1
  char line2[80];      // visible part of line 2
  int page;            // current page 0..9
  int portrait_state;  // 0 sliding in, 1 shown, 2 sliding out, 3 hidden
  int left_x;
  int right_x;
};

extern SceneState scene_state;
extern int story_event;  // the story event in force

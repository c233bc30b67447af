# The game's rooms and their order: a file of game/ includes game headers of its own room, of a room below it or of a
# room on its level, never of a room above it, except for the includes listed below with their reasons.
#
#   level 0  common   the pieces every room shares: constants, picture and sound handles, the game's global state
#   level 1  stage    the world of a stage; its three rooms act on one another (the builder fills the enemy and
#            player   pickup pools, the hero stands on gimmicks and strikes enemies, the enemies hurt the hero and
#            enemy    spawn its effects), so they may include one another
#   level 2  flow     the entry, the main loop, the mode machine and every screen
#
# Every source file of game/ lies in one of these rooms. Runs at configure time (the top-level CMakeLists.txt calls
# check_game_rooms) and as the ctest test game_layering: cmake -DSOURCE_ROOT=<tree> -P CheckGameRooms.cmake. Fails
# naming every offending file, and every listed exception whose include is no longer there.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
endif()

set(game_room_levels common 0 stage 1 player 1 enemy 1 flow 2)

# The includes that run up, as "file -> header". Each is a call the game's design makes upward.
set(game_room_exceptions
    # A boss fight starts its own music (play_bgm of the logo screen's file, through which every music start applies
    # the music volume of the settings).
    "game/enemy/enemy_kinds_bosses.cpp -> game/flow/logo_screen.h"
    # The falling stage, the screen of game mode 6, starts the stage's music the same way.
    "game/stage/fall_stage.cpp -> game/flow/logo_screen.h")

function(game_room_level room out)
  list(FIND game_room_levels ${room} at)
  if(at EQUAL -1)
    set(${out} "" PARENT_SCOPE)
  else()
    math(EXPR at "${at} + 1")
    list(GET game_room_levels ${at} level)
    set(${out} ${level} PARENT_SCOPE)
  endif()
endfunction()

function(check_game_rooms root)
  file(GLOB_RECURSE sources RELATIVE ${root} ${root}/game/*.cpp ${root}/game/*.h)
  set(offences "")
  set(used_exceptions "")
  foreach(source IN LISTS sources)
    set(room "")
    set(level "")
    if(source MATCHES "^game/([^/]+)/")
      set(room ${CMAKE_MATCH_1})
      game_room_level(${room} level)
    endif()
    if(level STREQUAL "")
      string(APPEND offences "\n  ${source} lies in no room of game/")
      continue()
    endif()
    file(STRINGS ${root}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]game/")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "game/[^\">]*" header "${line}")
      set(header_room "")
      set(header_level "")
      if(header MATCHES "^game/([^/]+)/")
        set(header_room ${CMAKE_MATCH_1})
        game_room_level(${header_room} header_level)
      endif()
      if(header_level STREQUAL "")
        string(APPEND offences "\n  ${source} includes ${header}, which lies in no room of game/")
      elseif(header_level GREATER level)
        if("${source} -> ${header}" IN_LIST game_room_exceptions)
          list(APPEND used_exceptions "${source} -> ${header}")
        else()
          string(APPEND offences "\n  ${source} includes ${header}: ${header_room} lies above ${room}")
        endif()
      endif()
    endforeach()
  endforeach()
  foreach(exception IN LISTS game_room_exceptions)
    if(NOT exception IN_LIST used_exceptions)
      string(APPEND offences "\n  the exception \"${exception}\" is no longer an include; take it off the list")
    endif()
  endforeach()
  if(offences)
    message(FATAL_ERROR "A game file may include only headers of its own room, of a room below it or of one on its "
                        "level (common < stage, player, enemy < flow; cmake/CheckGameRooms.cmake):${offences}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT SOURCE_ROOT)
    message(FATAL_ERROR "usage: cmake -DSOURCE_ROOT=<source tree> -P CheckGameRooms.cmake")
  endif()
  check_game_rooms(${SOURCE_ROOT})
endif()

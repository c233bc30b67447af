/*
 * Storage for the held-action bytes and the unused lead byte before them.
 */
#include "game/common/action_flags.h"

std::uint8_t action_flags_lead;
std::uint8_t action_flags[action_count];

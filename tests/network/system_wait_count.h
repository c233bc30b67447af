// Timed waits made straight through the system, which the virtual clock does not see.
#pragma once

// Calls made so far on the calling thread that may wait: poll, ppoll or select with a time-out other than zero,
// nanosleep and clock_nanosleep.
int SystemTimedWaitCount();

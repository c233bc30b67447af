// Timed waits made straight through the system, which the virtual clock does not see.
#pragma once

// Calls made so far on the calling thread that may wait: poll, ppoll, select, pselect, epoll_wait or epoll_pwait with
// a time-out other than zero, sleep, usleep, nanosleep and clock_nanosleep (the threads library's timed waits on
// mutexes and condition variables are not counted: the platform's own waits go through the clock).
int SystemTimedWaitCount();

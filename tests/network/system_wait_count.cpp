// The suite's executable defines the system's waiting functions itself, so every call in the process comes here first
// (the engine is linked into it); each is counted on its thread and handed to the next definition (the C library's,
// or a sanitizer's in front of it).
#include "tests/network/system_wait_count.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

namespace {

thread_local int t_timedWaits = 0;

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

int SystemTimedWaitCount() { return t_timedWaits; }

extern "C" {

int poll(pollfd* fds, nfds_t count, int timeoutMs) {
  static const auto next = Next<int (*)(pollfd*, nfds_t, int)>("poll");
  if (timeoutMs != 0) ++t_timedWaits;
  return next(fds, count, timeoutMs);
}

int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  static const auto next = Next<int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*)>("ppoll");
  if (timeout == nullptr || timeout->tv_sec != 0 || timeout->tv_nsec != 0) ++t_timedWaits;
  return next(fds, count, timeout, mask);
}

int select(int count, fd_set* readable, fd_set* writable, fd_set* failed, timeval* timeout) {
  static const auto next = Next<int (*)(int, fd_set*, fd_set*, fd_set*, timeval*)>("select");
  if (timeout == nullptr || timeout->tv_sec != 0 || timeout->tv_usec != 0) ++t_timedWaits;
  return next(count, readable, writable, failed, timeout);
}

int pselect(int count, fd_set* readable, fd_set* writable, fd_set* failed, const timespec* timeout,
            const sigset_t* mask) {
  static const auto next = Next<int (*)(int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*)>("pselect");
  if (timeout == nullptr || timeout->tv_sec != 0 || timeout->tv_nsec != 0) ++t_timedWaits;
  return next(count, readable, writable, failed, timeout, mask);
}

int epoll_wait(int epoll, epoll_event* events, int count, int timeoutMs) {
  static const auto next = Next<int (*)(int, epoll_event*, int, int)>("epoll_wait");
  if (timeoutMs != 0) ++t_timedWaits;
  return next(epoll, events, count, timeoutMs);
}

int epoll_pwait(int epoll, epoll_event* events, int count, int timeoutMs, const sigset_t* mask) {
  static const auto next = Next<int (*)(int, epoll_event*, int, int, const sigset_t*)>("epoll_pwait");
  if (timeoutMs != 0) ++t_timedWaits;
  return next(epoll, events, count, timeoutMs, mask);
}

// The C library's sleep and usleep reach its nanosleep without passing through this file's.
unsigned sleep(unsigned seconds) {
  static const auto next = Next<unsigned (*)(unsigned)>("sleep");
  ++t_timedWaits;
  return next(seconds);
}

int usleep(useconds_t microseconds) {
  static const auto next = Next<int (*)(useconds_t)>("usleep");
  ++t_timedWaits;
  return next(microseconds);
}

int nanosleep(const timespec* duration, timespec* left) {
  static const auto next = Next<int (*)(const timespec*, timespec*)>("nanosleep");
  ++t_timedWaits;
  return next(duration, left);
}

int clock_nanosleep(clockid_t clock, int flags, const timespec* until, timespec* left) {
  static const auto next = Next<int (*)(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
  ++t_timedWaits;
  return next(clock, flags, until, left);
}

}  // extern "C"

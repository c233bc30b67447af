// Keeps every thread of the process on the processors the process was started on.
//
// Some graphics drivers learn the processor's cache layout by moving the calling thread to each processor of the
// machine in turn, and move their worker threads to all of them. Each move waits until the target processor runs
// the thread: on a loaded machine one move took seconds and a start-up stalled for minutes before the first window,
// and a game started on a chosen set of processors (taskset, a container) left it. The executable exports this
// definition (see platform/CMakeLists.txt), so a library's request goes through here: it is narrowed to the start-up
// set, and a request for none of those processors fails as one for an offline processor does.
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <cerrno>

namespace {

using SetAffinity = int (*)(pthread_t, size_t, const cpu_set_t*);

struct StartSet {
  cpu_set_t set{};
  bool known = false;
  StartSet() { known = sched_getaffinity(0, sizeof set, &set) == 0; }
};

const StartSet& TheStartSet() {
  static const StartSet start;
  return start;
}

// Read once before main, while the process still has the set it was started with.
[[maybe_unused]] const StartSet& g_readEarly = TheStartSet();

}  // namespace

extern "C" int pthread_setaffinity_np(pthread_t thread, size_t size, const cpu_set_t* set) noexcept {
  static const auto next = reinterpret_cast<SetAffinity>(dlsym(RTLD_NEXT, "pthread_setaffinity_np"));
  if (next == nullptr) return ENOSYS;
  const StartSet& start = TheStartSet();
  if (!start.known || size == 0) return next(thread, size, set);
  cpu_set_t narrowed;
  CPU_ZERO(&narrowed);
  const size_t bytes = size < sizeof narrowed ? size : sizeof narrowed;
  CPU_AND_S(bytes, &narrowed, set, &start.set);
  if (CPU_COUNT_S(bytes, &narrowed) == 0) return EINVAL;
  return next(thread, bytes, &narrowed);
}

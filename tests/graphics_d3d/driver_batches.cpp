#include "tests/graphics_d3d/driver_batches.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<std::uint64_t> g_batches{0};

// Whether code at `address` belongs to the GL driver's module (Mesa's DRI driver).
bool InDriver(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return false;
  return std::strstr(info.dli_fname, "_dri.so") != nullptr || std::strstr(info.dli_fname, "libgallium") != nullptr;
}

// 1: count the driver's broadcasts on this thread, 0: count none (a rasteriser thread after the first), -1: unknown.
thread_local int t_counts = -1;

bool CountsOnThisThread() {
  if (t_counts < 0) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    t_counts = std::strncmp(name, "llvmpipe-", 9) != 0 || std::strcmp(name, "llvmpipe-0") == 0 ? 1 : 0;
  }
  return t_counts == 1;
}

}  // namespace

// The test program's own definition comes before the C library's for every module, the driver included. The batch is
// counted before the broadcast, while the driver holds the fence's mutex: a thread that the broadcast wakes, and so
// one that waited for the fence, sees the count.
extern "C" int pthread_cond_broadcast(pthread_cond_t* cond) {
  using Broadcast = int (*)(pthread_cond_t*);
  static const auto real = reinterpret_cast<Broadcast>(dlvsym(RTLD_NEXT, "pthread_cond_broadcast", "GLIBC_2.3.2"));
  if (CountsOnThisThread() && InDriver(__builtin_return_address(0))) g_batches.fetch_add(1, std::memory_order_relaxed);
  return real(cond);
}

namespace test_support {

std::uint64_t DriverBatches() { return g_batches.load(std::memory_order_relaxed); }

}  // namespace test_support

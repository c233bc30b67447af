// Batches of work the GL driver received, counted by the driver's own work rather than by the device's calls: a
// flush made anywhere (by the device, inside the context's release, by the driver on its own) shows here.
#pragma once

#include <cstdint>

namespace test_support {

// Batches Mesa's software rasteriser (llvmpipe) has run in this process so far. Each batch (a "scene") ends with the
// rasteriser signalling the batch's fence, a pthread_cond_broadcast made from the driver's code: once on the calling
// thread when the driver has no rasteriser threads (LP_NUM_THREADS=0), else once on each of its threads, of which
// the first one's are counted. With rasteriser threads a batch is counted when the first thread has finished its part,
// some time after it was submitted: the count is whole, whatever the driver's threads, once something has waited for
// the driver's work (a read of GPU pixels into memory waits for every batch before it, which the threads run in
// order); before that it is exact only without rasteriser threads (LP_NUM_THREADS=0).
std::uint64_t DriverBatches();

}  // namespace test_support

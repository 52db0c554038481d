/*
 * Counts threads that were let go and still run, in one atomic counter that the two note functions
 * raise and lower.
 */
#include "foundation/sync/ThreadsLeftRunning.h"

#include <atomic>

namespace talvo {
namespace {

std::atomic<int32_t> leftRunning{0};

}  // namespace

void NoteThreadLeftRunning() { leftRunning.fetch_add(1, std::memory_order_acq_rel); }

void NoteLeftThreadEnded() { leftRunning.fetch_sub(1, std::memory_order_acq_rel); }

int32_t GetThreadsLeftRunning() { return leftRunning.load(std::memory_order_acquire); }

}  // namespace talvo

#include "platform/DriverMemory.h"

#include <malloc.h>

namespace talvo::platform {
namespace {

// The values glibc moves to by itself once a block of its largest mapped size has been freed:
// blocks up to 32 MiB come from the arenas, and up to 64 MiB of free memory stays at an arena's top.
constexpr int kMapThresholdBytes = 32 << 20;
constexpr int kTrimThresholdBytes = 64 << 20;

}  // namespace

void KeepFrameMemoryMapped() {
    // Setting either fixes both (glibc stops moving them), so both are set.
    mallopt(M_MMAP_THRESHOLD, kMapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
}

}  // namespace talvo::platform

#include "foundation/base/ProgramMalloc.h"

#include <malloc.h>

namespace talvo {
namespace {

constexpr int kMapThresholdBytes = 32 << 20;
constexpr int kTrimThresholdBytes = 64 << 20;

}  // namespace

void UseProgramMalloc() {
    // Setting either fixes both (glibc stops moving them), so both are set.
    mallopt(M_MMAP_THRESHOLD, kMapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
}

}  // namespace talvo

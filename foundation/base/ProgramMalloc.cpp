#include "foundation/base/ProgramMalloc.h"

#include <malloc.h>

#include <cstring>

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

bool UseProgramMallocUnlessAsked(int& argc, char** argv) {
    bool defaultMalloc = false;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--default_malloc") == 0) {
            defaultMalloc = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (!defaultMalloc) UseProgramMalloc();
    return !defaultMalloc;
}

}  // namespace talvo

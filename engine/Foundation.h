#pragma once
// What every other part needs before anything runs: the byte-order conversions and the file
// system with its numbered roots. Main thread only.

#include "foundation/fs/FileSystem.h"

namespace talvo {

struct Foundation {
    // A second call warns and changes nothing.
    static void Init(const FoundationInitParams& params);
    // Leaves the file-system roots as they are.
    static void Shutdown();
    static bool IsInitialized();
};

}  // namespace talvo

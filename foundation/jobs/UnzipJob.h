#pragma once
// Extracts a whole zip archive into a folder on a worker thread, optionally deleting the archive
// afterwards. The result is whether the extraction succeeded.

#include <atomic>

#include "foundation/path/Path.h"

namespace talvo {

struct UnzipJobInput {
    Path zipFile;
    Path targetFolder;
    // Deletes the archive after the extraction, whatever the extraction gave.
    bool deleteAfter = false;
    // Handed to the extraction: read each entry whole and write it in one go.
    bool viaMemory = false;
};

struct UnzipJob {
    using Input = UnzipJobInput;
    using Result = bool;
    static constexpr const char* kName = "UnzipJob";

    static Result Execute(Input input, const std::atomic<bool>& cancelled);
};

}  // namespace talvo

#pragma once
// Deletes a file, or a folder with everything in it, on a worker thread. The result is true when
// the path is gone (also when it never existed).

#include <atomic>

#include "foundation/jobs/JobInputDescription.h"
#include "foundation/path/Path.h"

namespace talvo {

struct FileDeleteJob {
    using Input = Path;
    using Result = bool;
    static constexpr const char* kName = "FileDeleteJob";

    static Result Execute(Input path, const std::atomic<bool>& cancelled);
    static JobInputDescription Describe(const Input& path) { return DescribeFilePath(path); }
};

}  // namespace talvo

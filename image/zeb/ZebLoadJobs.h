#pragma once
// The two reads of a ZEB level file, run as jobs on worker threads: the header, palette and frame
// table of the level, and one image record through the directory.

#include <atomic>
#include <cstdint>
#include <optional>

#include "foundation/path/Path.h"
#include "image/zeb/ZebFormat.h"

namespace talvo::image {

struct ZEBInfoLoadJobInput {
    Path path;
    bool headerOnly = false;
};

struct ZEBInfoLoadJobOutput {
    std::optional<ZebInfo> info;
};

struct ZEBInfoLoadJob {
    using Input = ZEBInfoLoadJobInput;
    using Result = ZEBInfoLoadJobOutput;
    static constexpr const char* kName = "ZEBInfoLoadJob";

    static Result Execute(Input input, const std::atomic<bool>& cancelled);
};

struct ZEBImageLoadJobInput {
    Path path;
    uint32_t index = 0;
};

struct ZEBImageLoadJobOutput {
    std::optional<ZebImageRecord> record;
};

struct ZEBImageLoadJob {
    using Input = ZEBImageLoadJobInput;
    using Result = ZEBImageLoadJobOutput;
    static constexpr const char* kName = "ZEBImageLoadJob";

    static Result Execute(Input input, const std::atomic<bool>& cancelled);
};

}  // namespace talvo::image

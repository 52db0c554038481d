#pragma once
// Rewrites an interlaced PNG or GIF source as a plain PNG (the tile cache's "-di" copy) on a
// worker thread. The copy is written under a temporary name and renamed into place only when it
// is complete, so an existing destination is always a finished rewrite.

#include <atomic>

#include "foundation/jobs/JobInputDescription.h"
#include "foundation/path/Path.h"
#include "image/data/ImageTypes.h"

namespace talvo::render {

struct DeinterlacerJobInput {
    Path source;
    Path destination;
    image::ImageFileFormat format = image::ImageFileFormat::PNG;
    bool deleteSource = false;  // after a successful rewrite
};

struct DeinterlacerJob {
    using Input = DeinterlacerJobInput;
    using Result = bool;
    static constexpr const char* kName = "DeinterlacerJob";
    // The band of rows one decode pass keeps.
    static constexpr int64_t kBandBytes = 67108864;

    static Result Execute(Input input, const std::atomic<bool>& cancelled);
    static JobInputDescription Describe(const Input& input);
};

}  // namespace talvo::render

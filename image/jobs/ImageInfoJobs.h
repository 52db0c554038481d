#pragma once
// Two small job kinds: a copy of an image file scaled to fit a maximum size, and reading an image
// file's header information off the main thread.

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/jobs/JobInputDescription.h"
#include "foundation/path/Path.h"
#include "foundation/types/IntegerGeometry.h"
#include "image/codecs/ImageLoader.h"

namespace talvo::render {

struct ResizeImageJobInput {
    Path source;
    Path outputFolder;
    std::string name;  // base name of the copy: "<name>_scaled.<source extension>"
    int32_t maxSize = 0;
};

struct ResizeImageJobResult {
    bool ok = false;
    int32_t width = 0;  // of the source, not the copy
    int32_t height = 0;
    bool resized = false;
    Path path{Root::Default};  // the copy, or the source when it is small enough
};

struct ResizeImageJob {
    using Input = ResizeImageJobInput;
    using Result = ResizeImageJobResult;
    static constexpr const char* kName = "ResizeImageJob";

    static Result Execute(Input input, const std::atomic<bool>& cancelled);
    static JobInputDescription Describe(const Input& input);
    // The size of the copy of a width x height image: the larger side becomes maxSize.
    static Size2i FitSize(int32_t width, int32_t height, int32_t maxSize);
};

struct GetImageInfoJobResult {
    bool failed = true;
    image::ImageFileInfo info;
};

struct GetImageInfoJob {
    using Input = Path;
    using Result = GetImageInfoJobResult;
    static constexpr const char* kName = "GetImageInfoJob";

    static Result Execute(Input path, const std::atomic<bool>& cancelled);
    static JobInputDescription Describe(const Input& path);
};

}  // namespace talvo::render

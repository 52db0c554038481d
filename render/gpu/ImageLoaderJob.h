#pragma once
// The job that decodes an image file for a streaming image on a worker thread: premultiplied,
// edges extended for filtering, and halved until it fits the largest texture.

#include <atomic>
#include <cstdint>

#include "foundation/jobs/JobInputDescription.h"
#include "foundation/path/Path.h"
#include "image/data/ImageData.h"

namespace talvo::render {

struct ImageLoaderJobInput {
    Path path;
    int32_t maxTextureSize = 0;
    image::ImageAllocPadding padding = image::ImageAllocPadding::Exact;
};

struct ImageLoaderJobResult {
    image::ImageDataPtr pixels;  // empty when loading failed
};

struct ImageLoaderJob {
    using Input = ImageLoaderJobInput;
    using Result = ImageLoaderJobResult;
    static constexpr const char* kName = "ImageLoaderJob";

    static Result Execute(Input input, const std::atomic<bool>& cancelled);
    static JobInputDescription Describe(const Input& input) { return DescribeFilePath(input.path); }
};

// Halves the image until its allocated size fits `maxTextureSize`, edges extended after each step.
// An odd side without a padding pixel to read is first given one, so the filter stays in its block.
[[nodiscard]] image::ImageDataPtr FitToTextureSize(image::ImageDataPtr image, int32_t maxTextureSize);

}  // namespace talvo::render

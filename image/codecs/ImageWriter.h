#pragma once
// Writing RGBA pixels as TGA, JPEG (quality 95) or PNG files, and the job that does it on a
// worker thread (screenshots, scaled copies). A failed write never leaves a partial file or loses
// the file that was there before: PNG rows are encoded into a temporary file renamed into place,
// the other writers encode in memory and write the file whole through the file system.

#include <atomic>
#include <cstdint>

#include "foundation/jobs/JobInputDescription.h"
#include "foundation/path/Path.h"
#include "image/data/ImageData.h"
#include "image/data/ImageTypes.h"

namespace talvo::PNG {
enum class Compression : uint8_t;
}

namespace talvo::image {

// Option 1 asks PNG for libpng's row filters and zlib level 6; kWriteOptionFast for the Paeth
// filter and level 1 (bulk output such as cache tiles); anything else for no filtering and level 3.
// GIF is not written.
inline constexpr int32_t kWriteOptionFast = 2;
PNG::Compression PngCompressionFor(int32_t option);
[[nodiscard]] bool WriteImage(int32_t stride, const uint8_t* firstPixel, int32_t channels, int32_t width,
                              int32_t height, const Path& path, ImageFileFormat format, int32_t option);
// The whole logical image.
[[nodiscard]] bool WriteImage(const ImageData& image, const Path& path, ImageFileFormat format, int32_t option);
// The w x h rectangle whose top-left pixel is (x, y).
[[nodiscard]] bool WriteImageRect(const ImageData& image, int32_t x, int32_t y, int32_t w, int32_t h, const Path& path,
                                  ImageFileFormat format, int32_t option);

struct ImageWriterJobInput {
    ImageDataPtr pixels;
    Path path;
    ImageFileFormat format = ImageFileFormat::PNG;
    int32_t option = 0;
    bool unpremultiply = false;  // write straight colour from premultiplied pixels
};

struct ImageWriterJob {
    using Input = ImageWriterJobInput;
    using Result = bool;
    static constexpr const char* kName = "ImageWriterJob";

    static Result Execute(Input input, const std::atomic<bool>& cancelled);
    static JobInputDescription Describe(const Input& input);
};

}  // namespace talvo::image

/*
 * Turns RGBA pixel buffers into TGA, JPEG or PNG files by dispatching on the requested format, and
 * wraps that in a job that can first undo premultiplied alpha. The whole-image and rectangle
 * writers both funnel into the stride-based WriteImage, the only place a format is chosen.
 */
#include "image/codecs/ImageWriter.h"

#include "foundation/jobs/JobInputDescription.h"
#include "foundation/log/Log.h"
#include "image/data/PixelOps.h"
#include "image/jpeg/JPEGWriter.h"
#include "image/png/PNGWriter.h"
#include "image/tga/TGAWriter.h"

namespace talvo::image {

// Option 1 gives Filtered and kWriteOptionFast (2) gives Fast; any other value, such as 0 or 3,
// falls to Unfiltered.
PNG::Compression PngCompressionFor(int32_t option) {
    return option == 1                  ? PNG::Compression::Filtered
           : option == kWriteOptionFast ? PNG::Compression::Fast
                                        : PNG::Compression::Unfiltered;
}

bool WriteImage(int32_t stride, const uint8_t* firstPixel, int32_t channels, int32_t width, int32_t height,
                const Path& path, ImageFileFormat format, int32_t option) {
    switch (format) {
    case ImageFileFormat::TGA:
        return TGA::WriteImageFile(path, width, height, stride, firstPixel);
    case ImageFileFormat::JPEG:
        return JPEG::WriteImageFile(path, width, height, stride, firstPixel, 95);
    case ImageFileFormat::PNG:
        return PNG::WriteImageFile(path, width, height, stride, firstPixel, channels, PngCompressionFor(option));
    case ImageFileFormat::GIF:
        log::Error("image::WriteImage: GIF format is not supported (%s)", path);
        return false;
    }
    return false;
}

bool WriteImage(const ImageData& image, const Path& path, ImageFileFormat format, int32_t option) {
    // The header's format field is the source channel count, which is what the PNG writer receives
    // as channels; the TGA and JPEG calls do not take it.
    return WriteImage(image.stride, image.Pixels(), image.format, image.width, image.height, path, format, option);
}

bool WriteImageRect(const ImageData& image, int32_t x, int32_t y, int32_t w, int32_t h, const Path& path,
                    ImageFileFormat format, int32_t option) {
    // Keeping the parent image's stride makes each of the h rows start one full allocated row
    // below the last, stepping over the pixels outside the rectangle.
    const auto* first = reinterpret_cast<const uint8_t*>(image.PixelAt(x, y));
    return WriteImage(image.stride, first, image.format, w, h, path, format, option);
}

bool ImageWriterJob::Execute(Input input, const std::atomic<bool>&) {
    if (!input.pixels) {
        log::Error("ImageWriterJob::Execute: Error saving while writing image to %s", input.path);
        return false;
    }
    // Changes the job's own pixels in place before they are written.
    if (input.unpremultiply) UnpremultiplyAlpha(*input.pixels);
    if (!WriteImage(*input.pixels, input.path, input.format, input.option)) {
        log::Error("ImageWriterJob::Execute: Error saving while writing image to %s", input.path);
        return false;
    }
    return true;
}

JobInputDescription ImageWriterJob::Describe(const Input& input) {
    return DescribeFilePath(input.path);
}

}  // namespace talvo::image

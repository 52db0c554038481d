#pragma once
// The two jobs of an animated GIF: one reads only the frame table (rectangles, palettes, timing,
// disposal, transparency and where each image descriptor starts in the file), the other decodes
// the palette indices of one frame by seeking straight to its descriptor.

#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/jobs/JobInputDescription.h"
#include "foundation/path/Path.h"
#include "image/data/ImageData.h"

namespace talvo::image {

// What a frame leaves behind before the next one is drawn.
enum class GIFDisposal : uint8_t {
    None = 0,
    RestoreBackground = 1,
    RestorePrevious = 2,
};

// The graphic control extension's 3-bit disposal method as a GIFDisposal.
GIFDisposal MapGIFDisposal(int32_t method);

struct GIFFrameInfo {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    GIFDisposal disposal = GIFDisposal::None;
    int32_t delay = 0;  // hundredths of a second
    int32_t transparentIndex = -1;
    uint32_t fileOffset = 0;  // where the image descriptor's fields begin
    std::vector<uint8_t> palette;  // local colour table, RGB triplets; empty when none
};

struct GIFInfoLoadJobResult {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t backgroundIndex = 0;
    std::vector<uint8_t> globalPalette;  // RGB triplets; empty when the file has none
    std::vector<GIFFrameInfo> frames;
    bool failed = true;  // false only when the whole file was read to its trailer with a frame
};

struct GIFInfoLoadJob {
    using Input = Path;
    using Result = GIFInfoLoadJobResult;
    static constexpr const char* kName = "GIFInfoLoadJob";
    static constexpr int32_t kBufferSize = 65536;

    static Result Execute(Input path, const std::atomic<bool>& cancelled);
    static JobInputDescription Describe(const Input& path) { return DescribeFilePath(path); }
};

struct GIFImageLoadJobInput {
    Path path;
    uint32_t fileOffset = 0;
};

struct GIFImageLoadJobResult {
    ImageDataPtr pixels;  // one palette index a byte, rows allocWidth * 4 apart; empty on failure
};

struct GIFImageLoadJob {
    using Input = GIFImageLoadJobInput;
    using Result = GIFImageLoadJobResult;
    static constexpr const char* kName = "GIFImageLoadJob";

    static Result Execute(Input input, const std::atomic<bool>& cancelled);
    static JobInputDescription Describe(const Input& input) { return DescribeFilePath(input.path); }
};

}  // namespace talvo::image

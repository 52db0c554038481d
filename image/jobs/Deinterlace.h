#pragma once
// Rewriting an interlaced PNG (Adam7) or GIF as a plain PNG whose rows run top to bottom, without
// holding the picture: the source is decoded once per band of rows (at most maxBytes of RGBA),
// and each band is appended to a PNG writer streaming to the output.

#include <cstdint>
#include <vector>

#include "image/png/PNGWriter.h"

namespace talvo {
class Stream;
}

namespace talvo::image {

// Rows in a band of at most maxBytes: limited to the height, at least 1.
int32_t BandRows(int64_t maxBytes, int32_t width, int32_t height);

// noFiltering: written with row filter none and zlib level 3. The writer is finished before
// returning; false when decoding or writing failed.
[[nodiscard]] bool DeinterlacePNG(Stream& input, Stream& output, int64_t maxBytes, bool noFiltering);

class GIFDeinterlacer {
public:
    GIFDeinterlacer(Stream& input, Stream& output, int64_t maxBytes, bool noFiltering);
    // Writes the first image of the GIF; the writer is finished on success.
    [[nodiscard]] bool Run();
    // Decode passes made so far.
    int32_t DecodePasses() const { return passes_; }

private:
    bool OnHeader(int32_t width, int32_t height, int32_t channels);
    bool OnRow(int32_t y, const uint8_t* pixels);

    Stream& input_;
    Stream& output_;
    int64_t maxBytes_;
    bool noFiltering_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bandStart_ = 0;
    int32_t bandEnd_ = 0;
    int32_t rowsReceived_ = 0;
    int32_t bandRows_ = 0;
    std::vector<uint8_t> band_;
    int32_t rowsWritten_ = 0;
    int32_t passes_ = 0;
    bool writerFailed_ = false;
    PNG::ImageWriter writer_;
};

}  // namespace talvo::image

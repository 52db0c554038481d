#pragma once
// Writing PNG files with libpng, row by row to a Stream (PNG::ImageWriter) or in one call.
// Input rows are always RGBA; the channel count picks what is written: 1 grey from R, 2 grey with
// alpha from R and A, 3 RGB, 4 RGBA.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/path/Path.h"
#include "image/codecs/EncodedImage.h"

namespace talvo {
class Stream;
}

namespace talvo::PNG {

// How rows are filtered and compressed. Unfiltered: no row filter, zlib level 3. Filtered:
// libpng's adaptive filters, zlib level 6 (smallest, slowest). Fast: for bulk output such as cache
// tiles, the Up filter and the fastest deflate level; a whole image at once goes through
// PNG::FastEncoder (libdeflate), rows one by one through libpng with zlib level 1.
enum class Compression : uint8_t { Unfiltered, Filtered, Fast };

class ImageWriter {
public:
    ImageWriter() = default;
    ~ImageWriter();
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;

    // noFiltering: row filter none and zlib level 3 (fast); otherwise libpng's filters and level 6.
    // flushInterval > 0 flushes libpng's output every that many rows.
    [[nodiscard]] bool Init(Stream& stream, int32_t width, int32_t height, int32_t channels, bool noFiltering,
                            int32_t flushInterval);
    [[nodiscard]] bool Init(Stream& stream, int32_t width, int32_t height, int32_t channels, Compression compression,
                            int32_t flushInterval);
    bool IsOpen() const { return png_ != nullptr && info_ != nullptr; }
    [[nodiscard]] bool WriteRow(const uint8_t* rgbaRow);
    [[nodiscard]] bool WriteImage(const uint8_t* firstPixel, int32_t stride);
    bool Flush();
    // Writes the end of the file and releases libpng; false when not open or libpng failed.
    bool Finish();

private:
    void Destroy();

    Stream* stream_ = nullptr;
    void* png_ = nullptr;   // png_structp
    void* info_ = nullptr;  // png_infop
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t channels_ = 0;
    std::unique_ptr<uint8_t[]> rowBuffer_;  // (R, A) pairs for 1 and 2 channels
};

// Creates the libpng structures and writes the header chunks (sRGB, perceptual).
[[nodiscard]] bool WriteImageInit(void*& png, void*& info, Stream& stream, int32_t width, int32_t height,
                                  int32_t channels, Compression compression, int32_t flushInterval);

[[nodiscard]] bool WriteImage(Stream& stream, int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel,
                              int32_t channels, bool noFiltering);
// Never leaves a partial file: rows are encoded into a temporary file that replaces the
// destination once whole (Fast: the image is encoded in memory, then written whole).
[[nodiscard]] bool WriteImageFile(const Path& path, int32_t width, int32_t height, int32_t stride,
                                  const uint8_t* firstPixel, int32_t channels, bool noFiltering);
[[nodiscard]] bool WriteImageFile(const Path& path, int32_t width, int32_t height, int32_t stride,
                                  const uint8_t* firstPixel, int32_t channels, Compression compression);

using image::EncodedImage;
EncodedImage EncodeImage(int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel, int32_t channels,
                         bool noFiltering);

}  // namespace talvo::PNG

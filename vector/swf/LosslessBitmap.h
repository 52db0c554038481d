#pragma once
// The pixels of DEFINEBITSLOSSLESS tags (colour-mapped, 15-bit and 24/32-bit, zlib-compressed),
// decoded row by row from an inflating reader, and the writers that turn SWF bitmaps into PNG
// files: a lossless bitmap streamed row by row, a JPEG merged with its separate alpha plane.

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/path/Path.h"
#include "vector/io/StreamReader.h"

namespace talvo::xvg::swf {

enum class BitmapStatus : uint8_t {
    Decoding = 0,
    SourceShort = 1,  // the pixel data ran out
    BadColourIndex = 2,
    Done = 3,  // every pixel decoded
};

class BitmapStream : public BufferedStreamReader {
public:
    BitmapStatus GetStatus() const { return status_; }
    uint16_t GetWidth() const { return width_; }
    uint16_t GetHeight() const { return height_; }

protected:
    explicit BitmapStream(IStreamReader* source) : BufferedStreamReader(source) {}
    // Pixels are made only through the buffer (Refill).
    int32_t ReadPast(uint8_t* /*out*/, uint32_t /*length*/) override { return -1; }

    uint16_t width_ = 0;
    uint16_t height_ = 0;
    uint8_t format_ = 0;
    uint8_t reserved_ = 4;
    uint8_t hasAlpha_ = 0;
    BitmapStatus status_ = BitmapStatus::Decoding;
};

// Read as a reader, it delivers R, G, B (and A with alpha) bytes per pixel with the row padding
// dropped; ReadPixel and ReadRow give RGBA.
class LosslessBitmapStream final : public BitmapStream {
public:
    // `colours`: the colour-table size of format 3 (max_col_index + 1), read at once; else 0.
    LosslessBitmapStream(IStreamReader* source, uint16_t width, uint16_t height, uint8_t format, bool hasAlpha,
                         uint32_t colours);

    bool ReadPixel(uint8_t out[4]);
    // One row of `rowBytes / 4` pixels at most (at most the width), then the row padding.
    bool ReadRow(uint8_t* out, uint32_t rowBytes);
    int32_t GetRowPadding() const { return rowPadding_; }

protected:
    int32_t Refill() override;

private:
    bool SkipPadding();
    void CountPixel();

    std::vector<uint8_t> colourTable_;
    int64_t pixelsDone_ = 0;
    int32_t sourcePixelSize_ = 4;
    int32_t entrySize_ = 4;
    int32_t rowPadding_ = 0;
};

// Streams the bitmap's rows into a PNG at `path` (RGB, or RGBA with alpha, un-premultiplied). The
// file appears only when every row was decoded and written: a bitmap whose data is short or holds
// a bad colour index fails (logged) and leaves no file. `cancelled`, when given, is looked at
// before every row: once it is set the write stops there, leaving no file either.
[[nodiscard]] bool SaveLosslessBitmapAsPNG(LosslessBitmapStream& stream, const Path& path, int32_t width,
                                           int32_t height, bool hasAlpha,
                                           const std::atomic<bool>* cancelled = nullptr);

// Decodes the JPEG file, takes one alpha byte per pixel from the reader (row by row; a short
// reader leaves the rest opaque), un-premultiplies and writes a PNG. Failures are logged.
[[nodiscard]] bool SavePNGFromJpegWithAlpha(const Path& jpegPath, const Path& pngPath, IStreamReader& alphaReader);
// The same from JPEG data in memory: no file but the PNG is ever written.
[[nodiscard]] bool SavePNGFromJpegWithAlpha(std::span<const uint8_t> jpeg, const Path& pngPath,
                                            IStreamReader& alphaReader);

}  // namespace talvo::xvg::swf

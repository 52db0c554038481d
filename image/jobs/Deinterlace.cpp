/*
 * Rewrites an interlaced PNG or GIF as a plain PNG while holding only a band of rows in memory.
 * Each band costs a full decode from the input's start position. Rows inside the band are kept,
 * the band is written in order, and the input is rewound for the next band. BandRows caps the band
 * at maxBytes of four-byte pixels, so a lower limit means more decodes.
 */
#include "image/jobs/Deinterlace.h"

#include <algorithm>
#include <cstring>

#include "foundation/fs/Stream.h"
#include "image/gif/GIFReader.h"
#include "image/png/PNGReader.h"

namespace talvo::image {
namespace {

// Adam7: first row, row step, first column and column step of each pass.
constexpr int32_t kY0[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr int32_t kDY[7] = {8, 8, 8, 4, 4, 2, 2};
constexpr int32_t kX0[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int32_t kDX[7] = {8, 8, 4, 4, 2, 2, 1};

// Shared by both deinterlacers: the band buffer and writing its rows.
struct Band {
    int32_t rows = 0;
    std::vector<uint8_t> pixels;

    void Size(int64_t maxBytes, int32_t width, int32_t height) {
        rows = BandRows(maxBytes, width, height);
        pixels.assign(static_cast<size_t>(rows) * static_cast<size_t>(width) * 4, 0);
    }
    uint8_t* Row(int32_t i, int32_t width) { return pixels.data() + static_cast<size_t>(i) * width * 4; }
};

bool WriteBandRows(PNG::ImageWriter& writer, Band& band, int32_t count, int32_t width) {
    for (int32_t i = 0; i < count; ++i) {
        if (!writer.WriteRow(band.Row(i, width))) return false;
    }
    return true;
}

}  // namespace

int32_t BandRows(int64_t maxBytes, int32_t width, int32_t height) {
    // Example: maxBytes 1,000,000 and width 1000 give 250 rows; the result is clamped to the
    // height but never below 1, and a width under 1 counts as 1.
    const int64_t rows = maxBytes / (int64_t{std::max(width, 1)} * 4);
    return static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(rows, height)));
}

bool DeinterlacePNG(Stream& input, Stream& output, int64_t maxBytes, bool noFiltering) {
    const int64_t start = input.GetPosition();
    PNG::ImageWriter writer;
    Band band;
    int32_t width = 0;
    int32_t height = 0;
    bool interlaced = true;
    bool opened = false;
    int32_t rowsWritten = 0;
    while (true) {
        bool failed = false;
        const bool decoded = PNG::ReadProgressive(
            input,
            [&](const ImageFileInfo& info) {
                // Every decode calls this, but the size, band and writer are set up on the first
                // decode only.
                if (opened) return true;
                width = info.width;
                height = info.height;
                interlaced = info.interlaced;
                band.Size(maxBytes, width, height);
                if (!writer.Init(output, width, height, info.channels, noFiltering, 0)) {
                    failed = true;
                    return false;
                }
                opened = true;
                return true;
            },
            [&](int32_t pass, int32_t row, const uint8_t* pixels) {
                // A plain file arrives as full rows, like the last pass of an interlaced one.
                const int32_t p = interlaced ? pass : 6;
                // Example: pass index 6, row 3 lands on image row 1 + 3 × 2 = 7; pass index 3, row
                // 2 lands on 0 + 2 × 4 = 8.
                const int32_t y = interlaced ? kY0[p] + row * kDY[p] : row;
                // Rows outside the band are dropped but the decode goes on, since later passes
                // still add pixels to rows inside it.
                if (y < rowsWritten || y >= rowsWritten + band.rows) return true;
                auto* out = reinterpret_cast<uint32_t*>(band.Row(y - rowsWritten, width));
                const auto* in = reinterpret_cast<const uint32_t*>(pixels);
                const int32_t x0 = interlaced ? kX0[p] : 0;
                const int32_t dx = interlaced ? kDX[p] : 1;
                // Columns step the same way: pass index 1 puts consecutive pass pixels at x = 4,
                // 12, 20 and so on.
                for (int32_t x = x0, i = 0; x < width; x += dx, ++i) {
                    std::memcpy(out + x, in + i, 4);
                }
                return true;
            });
        if (decoded && !failed) {
            // The last band may be shorter: height 10 with 4-row bands writes 4, 4, then 2.
            const int32_t count = std::min(height - rowsWritten, band.rows);
            if (!WriteBandRows(writer, band, count, width)) return false;
            rowsWritten += count;
        }
        // Rewinding after every decode lets the next band decode from the same start.
        input.Seek(start, SeekOrigin::Begin);
        if (!decoded || failed) {
            writer.Finish();
            return false;
        }
        if (rowsWritten >= height) return writer.Finish();
    }
}

GIFDeinterlacer::GIFDeinterlacer(Stream& input, Stream& output, int64_t maxBytes, bool noFiltering)
    : input_(input), output_(output), maxBytes_(maxBytes), noFiltering_(noFiltering) {}

bool GIFDeinterlacer::OnHeader(int32_t width, int32_t height, int32_t channels) {
    // Set-up happens only when passes_ is 1; other decodes reuse the size, band buffer and writer
    // and just move the window to the next unwritten rows.
    if (passes_ == 1) {
        width_ = width;
        height_ = height;
        bandRows_ = BandRows(maxBytes_, width, height);
        band_.assign(static_cast<size_t>(bandRows_) * static_cast<size_t>(width) * 4, 0);
        if (!writer_.Init(output_, width, height, channels, noFiltering_, 0)) {
            writerFailed_ = true;
            return false;
        }
    }
    bandStart_ = rowsWritten_;
    bandEnd_ = std::min(bandStart_ + bandRows_, height_);
    rowsReceived_ = 0;
    return true;
}

bool GIFDeinterlacer::OnRow(int32_t y, const uint8_t* pixels) {
    if (y < bandStart_ || y >= bandEnd_) return true;
    std::memcpy(band_.data() + static_cast<size_t>(y - bandStart_) * width_ * 4, pixels, static_cast<size_t>(width_) * 4);
    ++rowsReceived_;
    // Returning false once the band is full ends this decode early as a success, so the rest of
    // the file is not read.
    return rowsReceived_ < bandEnd_ - bandStart_;
}

bool GIFDeinterlacer::Run() {
    const int64_t start = input_.GetPosition();
    while (true) {
        input_.Seek(start, SeekOrigin::Begin);
        ++passes_;
        const bool decoded = GIF::ReadProgressive(
            input_, [&](const ImageFileInfo& info) { return OnHeader(info.width, info.height, info.channels); },
            [&](int32_t y, const uint8_t* pixels) { return OnRow(y, pixels); });
        if (!decoded || writerFailed_ || !writer_.IsOpen()) return false;
        // Rows are written from the start of the band buffer in image order, whatever order they
        // arrived in.
        for (int32_t i = 0; i < rowsReceived_; ++i) {
            if (!writer_.WriteRow(band_.data() + static_cast<size_t>(i) * width_ * 4)) return false;
        }
        rowsWritten_ += rowsReceived_;
        if (rowsWritten_ >= height_) return writer_.Finish();
        if (rowsReceived_ == 0) return false;  // the file holds fewer rows than it declares
    }
}

}  // namespace talvo::image

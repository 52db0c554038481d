/*
 * Builds a whole uncompressed 32-bit TGA file in memory and writes it in one call, reordering each
 * source pixel from R, G, B, A to the stored B, G, R, A order. Only the image type, size, depth
 * and descriptor header bytes are set; the rest stay zero.
 */
#include "image/tga/TGAWriter.h"

#include <climits>
#include <vector>

#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "image/tga/TGAHeader.h"

namespace talvo::TGA {

bool WriteImageFile(const Path& path, int32_t width, int32_t height, int32_t stride, const uint8_t* firstPixel) {
    // Computed in 64 bits before the range check; for example, 65535 x 65535 needs over 17 billion
    // bytes and is refused by the INT32_MAX bound.
    const int64_t size = kHeaderSize + int64_t{width} * height * 4;
    if (width < 1 || height < 1 || width > 65535 || height > 65535 || size > INT32_MAX) {
        log::Error("TGA::WriteImageFile: a %dx%d image does not fit a TGA file", width, height);
        return false;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(size), 0);
    buffer[2] = 2;
    buffer[12] = static_cast<uint8_t>(width);
    buffer[13] = static_cast<uint8_t>(width >> 8);
    buffer[14] = static_cast<uint8_t>(height);
    buffer[15] = static_cast<uint8_t>(height >> 8);
    buffer[16] = 32;
    // 40 sets bit 5 (top-to-bottom) and 8 alpha bits.
    buffer[17] = 40;
    uint8_t* out = buffer.data() + kHeaderSize;
    for (int32_t y = 0; y < height; ++y) {
        // stride counts the bytes between the starts of consecutive source rows.
        const uint8_t* in = firstPixel + static_cast<int64_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    // Succeeds only when every byte was written.
    return FileSystem::Get().WriteFile(path, buffer.data(), static_cast<int32_t>(size)) == size;
}

}  // namespace talvo::TGA

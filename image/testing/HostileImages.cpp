/*
 * Builds small files whose headers declare a far larger size than the data they carry. The JPEG is
 * a real 64 x 64 encoding whose frame header gets new dimensions and which is cut shortly after
 * its scan header. The PNG is built raw, with four rows of data under a header that may declare
 * any height.
 */
#include "image/testing/HostileImages.h"

#include <algorithm>

#include "image/data/ImageData.h"
#include "image/jpeg/JPEGWriter.h"
#include "image/testing/RawPng.h"

namespace talvo::image::test {

std::vector<uint8_t> JpegDeclaringSize(int32_t width, int32_t height) {
    ImageDataPtr image = ImageDataPtr::Create(64, 64, 3, ImageAllocPadding::Exact);
    for (int32_t y = 0; y < 64; ++y) {
        uint8_t* p = image->Row(y);
        for (int32_t x = 0; x < 64; ++x, p += 4) {
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 4);
            p[2] = static_cast<uint8_t>((x ^ y) * 4);
            p[3] = 255;
        }
    }
    const JPEG::EncodedImage encoded = JPEG::EncodeImage(64, 64, image->stride, image->Pixels(), 50);
    std::vector<uint8_t> bytes = encoded.bytes;
    size_t scan = bytes.size();
    // Walks the markers up to the first start-of-scan (FF DA), patching each baseline frame header
    // (FF C0) met on the way. The `i + 8` bound keeps all four patched bytes inside the buffer. If
    // no scan is found, `scan` stays at the size and nothing is cut.
    for (size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF) continue;
        if (bytes[i + 1] == 0xC0) {
            // After FF C0 come a two-byte length and a one-byte precision, so height sits at
            // offsets 5-6 and width at 7-8, big-endian. Only the low 16 bits survive: a width of
            // 70000 is written as 17, 112, which reads back as 4464.
            bytes[i + 5] = static_cast<uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<uint8_t>(height);
            bytes[i + 7] = static_cast<uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<uint8_t>(width);
        } else if (bytes[i + 1] == 0xDA) {
            scan = i;
            break;
        }
    }
    // The scan header and a little of its data.
    bytes.resize(std::min(bytes.size(), scan + 120));
    return bytes;
}

std::vector<uint8_t> PngDeclaringSize(int32_t width, int32_t height) {
    // Always four rows of `width` RGBA pixels, each 4 * width + 1 bytes with its filter byte,
    // whatever height is declared.
    return BuildRawPng({.width = width, .height = height}, RepeatedScanlines({90, 120, 150, 255}, width, 4));
}

}  // namespace talvo::image::test

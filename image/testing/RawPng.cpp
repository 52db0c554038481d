/*
 * Assembles PNG byte streams by hand with zlib. PngChunk frames data as a chunk, and
 * RepeatedScanlines makes raw row data. BuildRawPng compresses that data whole into one IDAT,
 * placed between the signature, an IHDR taken from the header, and IEND. Nothing checks that the
 * rows agree with the declared size.
 */
#include "image/testing/RawPng.h"

#include <zlib.h>

namespace talvo::image::test {
namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    // Big-endian, as PNG stores lengths and dimensions: 0x0102 becomes 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::vector<uint8_t> PngChunk(const std::string& type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunk;
    PutU32(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers type and data but not the four length bytes, hence the offset of 4. An empty
    // IEND still makes a 12-byte chunk.
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    PutU32(chunk, static_cast<uint32_t>(crc));
    return chunk;
}

std::vector<uint8_t> BuildRawPng(const RawPngHeader& header, const std::vector<uint8_t>& scanlines) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutU32(ihdr, static_cast<uint32_t>(header.width));
    PutU32(ihdr, static_cast<uint32_t>(header.height));
    // Compression method, filter method and interlace method are all 0: deflate, adaptive
    // filtering and no interlacing.
    ihdr.insert(ihdr.end(), {header.bitDepth, header.colorType, 0, 0, 0});
    const std::vector<uint8_t> first = PngChunk("IHDR", ihdr);
    png.insert(png.end(), first.begin(), first.end());
    std::vector<uint8_t> compressed(compressBound(static_cast<uLong>(scanlines.size())));
    uLongf size = compressed.size();
    compress2(compressed.data(), &size, scanlines.data(), static_cast<uLong>(scanlines.size()), 6);
    // compressBound leaves room for the worst case, and the buffer is then cut to the size
    // compress2 actually wrote.
    compressed.resize(size);
    const std::vector<uint8_t> idat = PngChunk("IDAT", compressed);
    png.insert(png.end(), idat.begin(), idat.end());
    const std::vector<uint8_t> end = PngChunk("IEND", {});
    png.insert(png.end(), end.begin(), end.end());
    return png;
}

std::vector<uint8_t> RepeatedScanlines(const std::vector<uint8_t>& pixel, int32_t width, int32_t rows) {
    std::vector<uint8_t> lines;
    // Each row is one filter byte plus `width` copies of `pixel`. For example, 4-byte pixels,
    // width 3 and 2 rows reserve 26 bytes.
    lines.reserve((pixel.size() * static_cast<size_t>(width) + 1) * static_cast<size_t>(rows));
    for (int32_t y = 0; y < rows; ++y) {
        lines.push_back(0);
        for (int32_t x = 0; x < width; ++x) lines.insert(lines.end(), pixel.begin(), pixel.end());
    }
    return lines;
}

}  // namespace talvo::image::test

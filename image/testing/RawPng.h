#pragma once
// Building PNG files chunk by chunk for tests, for what an encoder never writes: image data that
// ends before the last row, 16-bit samples without a gAMA chunk, a chunk damaged inside.

#include <cstdint>
#include <string>
#include <vector>

namespace talvo::image::test {

struct RawPngHeader {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t bitDepth = 8;
    uint8_t colorType = 6;  // 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA
};

// One chunk: length, type, data and CRC.
std::vector<uint8_t> PngChunk(const std::string& type, const std::vector<uint8_t>& data);

// Signature, IHDR, one IDAT with `scanlines` compressed (each row's filter byte and samples, as
// many rows as given, whatever the header declares) and IEND.
std::vector<uint8_t> BuildRawPng(const RawPngHeader& header, const std::vector<uint8_t>& scanlines);

// `rows` unfiltered rows of one repeated sample pattern (filter byte 0 each).
std::vector<uint8_t> RepeatedScanlines(const std::vector<uint8_t>& pixel, int32_t width, int32_t rows);

}  // namespace talvo::image::test

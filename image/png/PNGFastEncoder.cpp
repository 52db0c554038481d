/*
 * Builds a complete PNG in memory in one pass. Each RGBA row is packed to the requested channel
 * count, filtered into filtered_, deflated with libdeflate into output_, and wrapped in IHDR,
 * sRGB, one IDAT and IEND chunks. The buffers persist in the FastEncoder between calls and are
 * only grown, so the returned span points into output_ and is overwritten by the next Encode.
 * FinishChunk expects each chunk's data to sit 8 bytes past the chunk's start already, so data is
 * written first and the length, type and CRC around it afterwards.
 */
#include "image/png/PNGFastEncoder.h"

#include <libdeflate.h>

#include <array>
#include <climits>
#include <cstring>

#include "foundation/log/Log.h"

namespace talvo::PNG {
namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kFilterSub = 1;
constexpr uint8_t kFilterUp = 2;
constexpr size_t kChunkOverhead = 12;  // length, type, CRC

void PutBigEndian(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

// Fills in the length, type and CRC around `length` data bytes already at `chunk` + 8.
void FinishChunk(uint8_t* chunk, const char* type, size_t length) {
    PutBigEndian(chunk, static_cast<uint32_t>(length));
    std::memcpy(chunk + 4, type, 4);
    // The CRC covers the type and the data (length + 4 bytes from chunk + 4) but not the length
    // field, and is stored right after the data.
    PutBigEndian(chunk + 8 + length, libdeflate_crc32(0, chunk + 4, length + 4));
}

// RGBA pixels as the PNG's bytes per pixel, for fewer than 4 channels.
void PackRow(const uint8_t* rgba, int32_t width, int32_t channels, uint8_t* out) {
    switch (channels) {
    case 1:
        // Grey takes the red byte only; green and blue are ignored.
        for (int32_t x = 0; x < width; ++x) out[x] = rgba[4 * x];
        break;
    case 2:
        for (int32_t x = 0; x < width; ++x) {
            out[2 * x] = rgba[4 * x];
            out[2 * x + 1] = rgba[4 * x + 3];
        }
        break;
    default:
        for (int32_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, rgba + 4 * x, 3);
        break;
    }
}

}  // namespace

// Level 1 is libdeflate's fastest; a failed allocation leaves compressor_ null, which Encode
// reports as an error.
FastEncoder::FastEncoder() : compressor_(libdeflate_alloc_compressor(1)) {}

FastEncoder::~FastEncoder() {
    if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
}

std::span<const uint8_t> FastEncoder::Encode(int32_t width, int32_t height, int32_t stride,
                                             const uint8_t* firstPixel, int32_t channels) {
    if (compressor_ == nullptr || width < 1 || height < 1 || channels < 1 || channels > 4) {
        log::Error("PNG::FastEncoder::Encode: cannot encode %d x %d pixels of %d channels", width, height, channels);
        return {};
    }
    const auto bpp = static_cast<size_t>(channels);
    const size_t rowBytes = static_cast<size_t>(width) * bpp;
    const size_t filteredSize = (rowBytes + 1) * static_cast<size_t>(height);
    // Every row takes one filter byte plus its pixels: 3 pixels of 2 channels make 7 bytes a row,
    // so 14 bytes for 2 rows.
    if (filtered_.size() < filteredSize) filtered_.resize(filteredSize);
    if (channels != 4) {
        // Two packed rows alternate by y & 1, so the row above is still intact while the current
        // one is packed.
        for (std::vector<uint8_t>& row : packedRows_) {
            if (row.size() < rowBytes) row.resize(rowBytes);
        }
    }
    // One pass: each row packed (RGBA rows are used where they are) and filtered against the
    // packed row above.
    const uint8_t* above = nullptr;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* rgba = firstPixel + static_cast<int64_t>(y) * stride;
        const uint8_t* pixels = rgba;
        if (channels != 4) {
            uint8_t* packed = packedRows_[y & 1].data();
            PackRow(rgba, width, channels, packed);
            pixels = packed;
        }
        uint8_t* out = filtered_.data() + (rowBytes + 1) * static_cast<size_t>(y);
        // Up: each byte minus the byte directly above, modulo 256; a byte of 10 under one of 200
        // stores 66. Rows are compared after packing, so the subtraction works on the channels
        // actually written.
        if (above != nullptr) {
            out[0] = kFilterUp;
            for (size_t i = 0; i < rowBytes; ++i) out[1 + i] = static_cast<uint8_t>(pixels[i] - above[i]);
        } else {
            // Sub on the first row, which has no row above: the first pixel is copied and each
            // later byte is stored minus the byte one pixel to its left.
            out[0] = kFilterSub;
            std::memcpy(out + 1, pixels, bpp);
            for (size_t i = bpp; i < rowBytes; ++i) out[1 + i] = static_cast<uint8_t>(pixels[i] - pixels[i - bpp]);
        }
        // For 4 channels this points into the caller's pixels, which must stay unchanged for the
        // rest of the call.
        above = pixels;
    }

    // Signature 8, IHDR 12 + 13 = 25 and sRGB 12 + 1 = 13: 46 bytes come before the IDAT.
    const size_t headerSize = kSignature.size() + (kChunkOverhead + 13) + (kChunkOverhead + 1);
    const size_t bound = libdeflate_zlib_compress_bound(compressor_, filteredSize);
    // Room for the worst-case deflate output plus the IDAT and IEND chunk overheads, so no write
    // goes past the end of output_.
    const size_t outputSize = headerSize + kChunkOverhead + bound + kChunkOverhead;
    if (output_.size() < outputSize) output_.resize(outputSize);
    uint8_t* p = output_.data();
    std::memcpy(p, kSignature.data(), kSignature.size());
    p += kSignature.size();
    uint8_t* ihdr = p + 8;
    PutBigEndian(ihdr, static_cast<uint32_t>(width));
    PutBigEndian(ihdr + 4, static_cast<uint32_t>(height));
    ihdr[8] = 8;  // bit depth
    // PNG colour types: 0 grey, 4 grey with alpha, 2 RGB, 6 RGBA.
    ihdr[9] = channels == 1 ? 0 : channels == 2 ? 4 : channels == 3 ? 2 : 6;
    ihdr[10] = ihdr[11] = ihdr[12] = 0;  // deflate, adaptive filtering, no interlace
    FinishChunk(p, "IHDR", 13);
    p += kChunkOverhead + 13;
    p[8] = 0;  // sRGB, perceptual
    FinishChunk(p, "sRGB", 1);
    p += kChunkOverhead + 1;
    const size_t compressed = libdeflate_zlib_compress(compressor_, filtered_.data(), filteredSize, p + 8, bound);
    // libdeflate returns 0 when the output does not fit in bound; a PNG chunk length must also fit
    // in 31 bits, hence the INT32_MAX limit.
    if (compressed == 0 || compressed > INT32_MAX) {
        log::Error("PNG::FastEncoder::Encode: deflate failed for %d x %d pixels", width, height);
        return {};
    }
    FinishChunk(p, "IDAT", compressed);
    p += kChunkOverhead + compressed;
    FinishChunk(p, "IEND", 0);
    p += kChunkOverhead;
    // The span covers only the bytes written, which after an earlier larger image may be fewer
    // than output_.size().
    return {output_.data(), static_cast<size_t>(p - output_.data())};
}

}  // namespace talvo::PNG

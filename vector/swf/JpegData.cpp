#include "vector/swf/JpegData.h"

#include <algorithm>
#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace talvo::xvg::swf {

ImageFormat DetectImageFormat(std::span<const uint8_t> bytes) {
    auto startsWith = [&](std::initializer_list<uint8_t> prefix) {
        return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
    };
    if (startsWith({0xFF, 0xD8}) || startsWith({0xFF, 0xD9, 0xFF, 0xD8})) return ImageFormat::JPEG;
    if (startsWith({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::PNG;
    if (startsWith({'G', 'I', 'F', '8', '9', 'a'})) return ImageFormat::GIF;
    return ImageFormat::Unknown;
}

namespace {

bool IsMarkerPair(const uint8_t* at) { return at[0] == 0xFF && at[1] == 0xD9 && at[2] == 0xFF && at[3] == 0xD8; }

// Where the first FF D9 FF D8 at or after `from` begins, or `size`. Image data has an FF byte
// every few hundred bytes, but FF D9 almost never: sixteen places at a time are tested for it.
size_t FindMarkerPair(const uint8_t* data, size_t from, size_t size) {
    size_t i = from;
#ifdef __SSE2__
    const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i d9 = _mm_set1_epi8(static_cast<char>(0xD9));
    for (; i + 17 <= size; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, ff), _mm_cmpeq_epi8(next, d9))));
        for (; mask != 0; mask &= mask - 1) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            if (at + 4 <= size && IsMarkerPair(data + at)) return at;
        }
    }
#endif
    for (; i + 4 <= size; ++i) {
        if (IsMarkerPair(data + i)) return i;
    }
    return size;
}

}  // namespace

void StripJpegMarkerPairs(std::vector<uint8_t>& bytes) {
    // One pass with a write cursor. Each pair is found in the bytes as they were: removing one never
    // makes a new one, since the scan goes on after it and nothing before it is tested again.
    const size_t size = bytes.size();
    uint8_t* data = bytes.data();
    size_t write = 0;
    size_t read = 0;
    while (read < size) {
        const size_t at = FindMarkerPair(data, read, size);
        if (write != read) std::memmove(data + write, data + read, at - read);
        write += at - read;
        read = at == size ? size : at + 4;
    }
    bytes.resize(write);
}

std::vector<uint8_t> MergeJpegTables(const std::vector<uint8_t>& tables, const std::vector<uint8_t>& image) {
    if (image.size() <= 2) return tables;
    if (tables.size() < 3) {
        std::vector<uint8_t> out = image;
        out.insert(out.end(), tables.begin(), tables.end());
        return out;
    }
    std::vector<uint8_t> out;
    out.reserve(tables.size() + image.size() - 2);
    out.insert(out.end(), tables.begin(), tables.end() - 2);
    out.insert(out.end(), image.begin() + 2, image.end());
    out.insert(out.end(), tables.end() - 2, tables.end());
    return out;
}

}  // namespace talvo::xvg::swf

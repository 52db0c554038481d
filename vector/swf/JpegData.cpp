#include "vector/swf/JpegData.h"

#include <algorithm>
#include <array>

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

void StripJpegMarkerPairs(std::vector<uint8_t>& bytes) {
    // One pass with a write cursor; a removed pair lets the bytes after it be tested at the same
    // index, which the read cursor does by not moving.
    static constexpr std::array<uint8_t, 4> kPair{0xFF, 0xD9, 0xFF, 0xD8};
    size_t write = 0;
    size_t read = 0;
    const size_t size = bytes.size();
    while (read < size) {
        if (size - read >= 4 && std::equal(kPair.begin(), kPair.end(), bytes.begin() + static_cast<ptrdiff_t>(read))) {
            read += 4;
            continue;
        }
        bytes[write++] = bytes[read++];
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

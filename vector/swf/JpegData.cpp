#include "vector/swf/JpegData.h"

#include <algorithm>
#include <array>
#include <cstring>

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
    // One pass with a write cursor, jumping from one FF byte to the next; a removed pair lets the
    // bytes after it be tested at the same place, which the read cursor does by not moving.
    const size_t size = bytes.size();
    uint8_t* data = bytes.data();
    size_t write = 0;
    size_t read = 0;
    while (read < size) {
        const void* ff = std::memchr(data + read, 0xFF, size - read);
        const size_t at = ff != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(ff) - data) : size;
        if (at > read) {
            if (write != read) std::memmove(data + write, data + read, at - read);
            write += at - read;
            read = at;
        }
        if (read >= size) break;
        if (size - read >= 4 && data[read + 1] == 0xD9 && data[read + 2] == 0xFF && data[read + 3] == 0xD8) {
            read += 4;
            continue;
        }
        data[write++] = data[read++];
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

/*
 * Finds the first EXIF block among a JPEG's saved markers and scans the first TIFF directory's
 * 12-byte entries for the orientation tag. All reads go through a cursor that never steps past the
 * marker's bytes.
 */
#include "image/jpeg/ExifOrientation.h"

#include <cstdint>
#include <cstring>

#include "foundation/log/Log.h"

namespace talvo::JPEG {
namespace {

constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kTypeShort = 3;

// Bounds-checked reads of one marker's bytes in the TIFF block's byte order.
class MarkerReader {
public:
    MarkerReader(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

    bool Seek(uint64_t position) {
        // Seeking to exactly size is allowed; the next read from there then fails.
        if (position > size_) return false;
        position_ = static_cast<uint32_t>(position);
        return true;
    }
    uint32_t Position() const { return position_; }
    bool Bytes(uint8_t* out, uint32_t count) {
        // Position never exceeds size, so the subtraction cannot wrap.
        if (count > size_ - position_) return false;
        std::memcpy(out, data_ + position_, count);
        position_ += count;
        return true;
    }
    bool U16(uint16_t& value) {
        uint8_t b[2];
        if (!Bytes(b, 2)) return false;
        value = littleEndian_ ? static_cast<uint16_t>(b[0] | (b[1] << 8)) : static_cast<uint16_t>((b[0] << 8) | b[1]);
        return true;
    }
    bool U32(uint32_t& value) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        value = littleEndian_ ? (uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24)
                              : (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]});
        return true;
    }
    void SetLittleEndian(bool little) { littleEndian_ = little; }

private:
    const uint8_t* data_;
    uint32_t size_;
    uint32_t position_ = 0;
    bool littleEndian_ = true;
};

// The first directory of one EXIF block (the reader stands after "Exif\0\0").
void ReadDirectory(MarkerReader& reader, image::ImageOrientation& orientation) {
    uint8_t order[2];
    if (!reader.Bytes(order, 2)) return;
    // These are the two TIFF byte-order marks, little-endian then big-endian; anything else ends
    // the read and leaves the orientation untouched.
    if (order[0] == 0x49 && order[1] == 0x49) {
        reader.SetLittleEndian(true);
    } else if (order[0] == 0x4D && order[1] == 0x4D) {
        reader.SetLittleEndian(false);
    } else {
        return;
    }
    uint16_t magic = 0;
    if (!reader.U16(magic)) return;
    if (magic != 42) {
        log::Warn("Malformed TIFF header");
        return;
    }
    uint32_t offset = 0;
    uint16_t entries = 0;
    // The offset counts from the TIFF header, which starts 6 bytes into the marker, so an offset
    // of 8 puts the entry count at byte 14. The 64-bit sum makes a huge offset fail Seek instead
    // of wrapping.
    if (!reader.U32(offset) || !reader.Seek(uint64_t{6} + offset) || !reader.U16(entries)) return;
    const uint32_t first = reader.Position();
    for (uint32_t i = 0; i < entries; ++i) {
        uint16_t tag = 0;
        // Each entry is 12 bytes (tag, type, count, value), so entry i starts at first + 12 * i
        // whatever was read from the previous one.
        if (!reader.Seek(first + uint64_t{12} * i) || !reader.U16(tag)) return;
        if (tag != kOrientationTag) continue;
        uint16_t type = 0;
        uint32_t count = 0;
        uint16_t value = 0;
        if (!reader.U16(type)) return;
        if (type != kTypeShort) {
            log::Warn("Malformed TIFF header");
            return;
        }
        if (!reader.U32(count)) return;
        if (count != 1) log::Warn("More than one orientation block detected");
        // A single SHORT sits in the first two bytes of the entry's four-byte value field.
        if (!reader.U16(value)) return;
        // Values outside 1 to 8 are ignored. The loop keeps going, so a later orientation entry
        // overrides an earlier one.
        if (value >= 1 && value <= 8) orientation = static_cast<image::ImageOrientation>(value);
    }
}

}  // namespace

void ReadOrientation(jpeg_saved_marker_ptr markers, image::ImageOrientation& orientation) {
    static const uint8_t kExif[6] = {0x45, 0x78, 0x69, 0x66, 0x00, 0x00};
    for (jpeg_saved_marker_ptr marker = markers; marker != nullptr; marker = marker->next) {
        if (marker->data_length <= 5) continue;
        if (marker->data_length < 6 || std::memcmp(marker->data, kExif, 6) != 0) continue;
        MarkerReader reader(marker->data, marker->data_length);
        reader.Seek(6);
        ReadDirectory(reader, orientation);
        // The search stops at the first EXIF block even when its directory yielded nothing.
        return;
    }
}

}  // namespace talvo::JPEG

/*
 * Reads just enough of a zip archive's structure to find where each entry lives.
 * ReadZipHeaderOffsets scans back from the file's end for an end record whose directory holds the
 * expected entry count. It follows the zip64 locator when a field is saturated, then walks the
 * central directory and collects local header offsets. ReadZipEntryExtent turns one offset and a
 * compressed size into the entry's byte range, and ZipExtentsOverlap tells whether any two ranges
 * share bytes.
 */
#include "foundation/fs/ZipLayout.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/fs/File.h"

namespace talvo {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint64_t kEndSize = 22;
constexpr uint64_t kLocatorSize = 20;
constexpr uint64_t kZip64EndSize = 56;
constexpr uint64_t kCentralSize = 46;
constexpr uint64_t kLocalSize = 30;
constexpr uint64_t kMaxCommentSize = 0xffff;
constexpr uint16_t kZip64ExtraId = 0x0001;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return U16(p) | (static_cast<uint32_t>(U16(p + 2)) << 16); }
uint64_t U64(const uint8_t* p) { return U32(p) | (static_cast<uint64_t>(U32(p + 4)) << 32); }

// Fails when the seek lands elsewhere or a Read returns 0 or less, so a truncated file reports
// false rather than a partly filled buffer.
bool ReadAt(File& file, uint64_t offset, void* out, uint64_t count) {
    if (file.Seek(static_cast<int64_t>(offset), SeekOrigin::Begin) != static_cast<int64_t>(offset)) return false;
    auto* bytes = static_cast<uint8_t*>(out);
    uint64_t got = 0;
    while (got < count) {
        const auto piece = static_cast<int32_t>(std::min<uint64_t>(count - got, 1 << 20));
        const int32_t n = file.Read(bytes + got, piece);
        if (n <= 0) return false;
        got += static_cast<uint64_t>(n);
    }
    return true;
}

struct Directory {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t count = 0;
};

// The directory an end record at `at` describes, through its zip64 record where it has one.
bool DirectoryOf(File& file, uint64_t fileSize, const uint8_t* end, uint64_t at, Directory& dir) {
    dir.count = U16(end + 10);
    dir.size = U32(end + 12);
    dir.offset = U32(end + 16);
    // An all-ones field sends the lookup to the zip64 record. An archive that really holds 65535
    // entries takes this branch too.
    const bool zip64 = dir.count == 0xffff || dir.size == 0xffffffff || dir.offset == 0xffffffff;
    if (zip64 && at >= kLocatorSize) {
        uint8_t locator[kLocatorSize];
        // Without a zip64 record the plain numbers stand.
        if (ReadAt(file, at - kLocatorSize, locator, kLocatorSize) && U32(locator) == kZip64LocatorSignature) {
            const uint64_t recordAt = U64(locator + 8);
            uint8_t record[kZip64EndSize];
            // The check is written as fileSize - recordAt so a huge recordAt cannot overflow. A
            // locator that points at no valid zip64 record rejects this end record.
            if (recordAt > fileSize || fileSize - recordAt < kZip64EndSize ||
                !ReadAt(file, recordAt, record, kZip64EndSize) || U32(record) != kZip64EndSignature) {
                return false;
            }
            dir.count = U64(record + 32);
            dir.size = U64(record + 40);
            dir.offset = U64(record + 48);
        }
    }
    // Checked before anything is read or allocated by these numbers.
    return dir.offset <= fileSize && dir.size <= fileSize - dir.offset;
}

// The local header offsets of the directory's entries; false when it does not hold `count` of them.
bool ReadOffsets(File& file, const Directory& dir, std::vector<uint64_t>& offsets) {
    // Each central header takes at least 46 bytes, so a 460-byte directory holds at most 10. A
    // larger count fails before reserve allocates for it.
    if (dir.count > dir.size / kCentralSize) return false;
    std::string bytes(dir.size, '\0');
    if (!ReadAt(file, dir.offset, bytes.data(), dir.size)) return false;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    std::vector<uint64_t> found;
    found.reserve(dir.count);
    uint64_t at = 0;
    for (uint64_t i = 0; i < dir.count; ++i) {
        if (dir.size - at < kCentralSize || U32(data + at) != kCentralSignature) return false;
        const uint8_t* entry = data + at;
        const uint64_t nameLength = U16(entry + 28);
        const uint64_t extraLength = U16(entry + 30);
        const uint64_t commentLength = U16(entry + 32);
        const uint64_t length = kCentralSize + nameLength + extraLength + commentLength;
        if (dir.size - at < length) return false;
        uint64_t offset = U32(entry + 42);
        if (offset == 0xffffffff) {
            // The zip64 extra field holds, in order, the sizes that overflowed and then the offset.
            const uint8_t* extra = entry + kCentralSize + nameLength;
            const uint8_t* extraEnd = extra + extraLength;
            bool found64 = false;
            while (extraEnd - extra >= 4 && !found64) {
                const uint16_t id = U16(extra);
                const uint16_t size = U16(extra + 2);
                // A field whose stated size runs past the extra area ends the search, and the
                // offset stays 0xffffffff.
                if (static_cast<uint64_t>(extraEnd - extra - 4) < size) break;
                if (id == kZip64ExtraId) {
                    // The uncompressed size (header offset 24) precedes the compressed size
                    // (offset 20) in the field, and each is present only when saturated. With both
                    // saturated, the offset is at field bytes 16 to 23.
                    uint64_t skip = (U32(entry + 24) == 0xffffffff ? 8 : 0) + (U32(entry + 20) == 0xffffffff ? 8 : 0);
                    if (skip + 8 > size) return false;
                    offset = U64(extra + 4 + skip);
                    found64 = true;
                }
                extra += 4 + size;
            }
        }
        found.push_back(offset);
        at += length;
    }
    offsets = std::move(found);
    return true;
}

}  // namespace

bool ReadZipHeaderOffsets(File& file, uint64_t fileSize, uint64_t expectedCount, std::vector<uint64_t>& offsets) {
    if (fileSize < kEndSize) return false;
    // The end record is in the last 22 bytes plus at most a comment's length.
    const uint64_t tail = std::min(fileSize, kEndSize + kMaxCommentSize);
    std::string bytes(tail, '\0');
    if (!ReadAt(file, fileSize - tail, bytes.data(), tail)) return false;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // i runs from tail - 22 down to 0, so the end record nearest the file's end is tried first. A
    // 22-byte file tries only i = 0.
    for (uint64_t i = tail - kEndSize + 1; i-- > 0;) {
        if (U32(data + i) != kEndSignature) continue;
        Directory dir;
        // fileSize - tail + i is the record's file offset. A mismatched count or a bad directory
        // moves on to an earlier signature, since a comment can contain those four bytes.
        if (!DirectoryOf(file, fileSize, data + i, fileSize - tail + i, dir) || dir.count != expectedCount) continue;
        if (ReadOffsets(file, dir, offsets)) return true;
    }
    return false;
}

bool ReadZipEntryExtent(File& file, uint64_t fileSize, uint64_t offset, uint64_t compressedSize,
                        ZipEntryExtent& extent) {
    uint8_t header[kLocalSize];
    if (offset > fileSize || fileSize - offset < kLocalSize || !ReadAt(file, offset, header, kLocalSize) ||
        U32(header) != kLocalSignature) {
        return false;
    }
    const uint64_t dataBegin = offset + kLocalSize + U16(header + 26) + U16(header + 28);
    // Example: an entry at offset 100 with a 5-byte name and no extra field starts its data at
    // 135, and 40 compressed bytes give the extent [100, 175).
    if (dataBegin > fileSize || compressedSize > fileSize - dataBegin) return false;
    extent = ZipEntryExtent{offset, dataBegin + compressedSize};
    return true;
}

// The vector is taken by value, so sorting leaves the caller's order alone. Extents are half-open,
// so [0, 50) and [50, 80) do not overlap. Once sorted by begin, comparing neighbours is enough for
// extents whose begin does not pass their end.
bool ZipExtentsOverlap(std::vector<ZipEntryExtent> extents) {
    std::sort(extents.begin(), extents.end(),
              [](const ZipEntryExtent& a, const ZipEntryExtent& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < extents.size(); ++i) {
        if (extents[i].begin < extents[i - 1].end) return true;
    }
    return false;
}

}  // namespace talvo

#pragma once
// ZEB, the program's own format for animated palettised images: one file per resolution level,
// holding a colour table split into palettes, a frame table with timing, and indexed images (a
// reference covering the frame, optionally overridden by a delta rectangle). The readers seek to
// the blocks they need, so a header-and-palette parse never touches image data and one image is
// read without the others. Readers log why they fail (ERROR) and return an empty optional.

#include <cstdint>
#include <optional>
#include <vector>

namespace talvo {
class File;
class Stream;
}  // namespace talvo

namespace talvo::image {

inline constexpr uint16_t kZebCurrentVersion = 2;
inline constexpr uint16_t kZebNoDelta = 0xFFFF;
// Image format code of 16-bit colour indices (low byte first); every other code means 8-bit.
inline constexpr uint8_t kZebWideIndices = 3;
inline constexpr int32_t kZebFileBufferSize = 4096;

struct ZebHeader {
    uint16_t version = kZebCurrentVersion;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t imageCount = 0;
    uint32_t aux = 0;      // carried, never interpreted
    bool auxFlag = false;  // carried, never interpreted

    bool operator==(const ZebHeader&) const = default;
};

struct AnimFrameInfo {
    uint32_t start = 0;     // ms from the start of the animation
    uint32_t duration = 0;  // ms
    uint16_t reference = 0;
    uint16_t delta = kZebNoDelta;

    bool HasDelta() const { return delta != kZebNoDelta; }
    bool operator==(const AnimFrameInfo&) const = default;
};

struct ZebPalette {
    std::vector<uint32_t> paletteOffsets;
    std::vector<uint32_t> colours;  // straight RGBA, bytes R, G, B, A in memory order

    bool operator==(const ZebPalette&) const = default;
};

struct ZebInfo {
    ZebHeader header;
    ZebPalette palette;
    std::vector<AnimFrameInfo> frames;

    bool operator==(const ZebInfo&) const = default;
};

struct ZebImageRecord {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t palette = 0;
    int32_t transparentIndex = -1;
    int32_t referenceIndex = -1;
    uint8_t format = 0;
    std::vector<uint8_t> data;  // the colour indices, rows from the top, no padding

    bool IsWide() const { return format == kZebWideIndices; }
    size_t BytesPerIndex() const { return IsWide() ? 2 : 1; }
    // What width x height indices take; the data may not be shorter.
    size_t ExpectedDataSize() const { return size_t{width} * height * BytesPerIndex(); }
    // The colour index at (column, row); both must lie inside and the data must be complete.
    uint32_t IndexAt(int32_t column, int32_t row) const;
    bool operator==(const ZebImageRecord&) const = default;
};

// The whole level file: header, palette and frame table (version set to 2), or the header alone
// (version as stored, empty palette and frames).
[[nodiscard]] std::optional<ZebInfo> ParseZebFile(File& file, bool headerOnly);
[[nodiscard]] std::optional<ZebInfo> ParseZebStream(Stream& stream, bool headerOnly);
// One image record through the directory; fails without a message on a wrong magic or an index
// outside the directory (the caller reports the missing image).
[[nodiscard]] std::optional<ZebImageRecord> ReadZebImageByIndex(File& file, int32_t index);
[[nodiscard]] std::optional<ZebImageRecord> ReadZebImageByIndexFromStream(Stream& stream, int32_t index);

[[nodiscard]] std::optional<ZebHeader> ReadZebHeader(Stream& stream);
[[nodiscard]] std::optional<ZebPalette> ReadZebPalette(Stream& stream, uint16_t version);
[[nodiscard]] std::optional<AnimFrameInfo> ReadZebAnimFrameInfo(Stream& stream);
[[nodiscard]] std::optional<ZebImageRecord> ReadZebImageData(Stream& stream);

void WriteZebHeader(Stream& stream, const ZebHeader& header);
void WriteZebPalette(Stream& stream, const ZebPalette& palette, bool compress);
void WriteZebAnimFrameInfo(Stream& stream, const AnimFrameInfo& frame);
void WriteZebImageData(Stream& stream, const ZebImageRecord& record, bool compress, int32_t zlibLevel);

// The record on its own (no magic, no directory): header, uncompressed palette, u16 frame count, frames.
void WriteZebInfo(Stream& stream, const ZebInfo& info);
[[nodiscard]] std::optional<ZebInfo> ReadZebInfo(Stream& stream);

// A complete level file: magic, header (version 2), directory offset and size, palette, frame
// table, image records and directory.
void WriteZebFile(Stream& stream, const ZebInfo& info, const std::vector<ZebImageRecord>& images, bool compress);

}  // namespace talvo::image

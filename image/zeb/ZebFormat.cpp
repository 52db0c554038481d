/*
 * Reads and writes ZEB images: four magic bytes, a 13-byte header and an 8-byte directory field at
 * byte 17, then blocks for the palette, the animation frames and each image record, all located
 * through a directory. ParseZebStream follows the directory to the palette and frames.
 * ReadZebImageByIndexFromStream follows one directory entry to one record, so records are read one
 * at a time. WriteZebFile writes the blocks in order, appends the directory and only then goes
 * back to fill the directory field. WriteZebInfo and ReadZebInfo handle a separate sequential form
 * with no magic or directory.
 */
#include "image/zeb/ZebFormat.h"

#include <algorithm>
#include <cstring>

#include "foundation/fs/FileStream.h"
#include "foundation/fs/Stream.h"
#include "foundation/log/Log.h"
#include "image/zlib/Zlib.h"

namespace talvo::image {
namespace {

constexpr uint8_t kMagic[4] = {'Z', 'E', 'B', '2'};
constexpr int64_t kHeaderOffset = 4;
// The magic (4 bytes) plus the header (13 bytes): the field follows the header directly.
constexpr int64_t kDirectoryFieldOffset = 17;
constexpr int64_t kHeaderBytes = 13;
constexpr int64_t kFrameBytes = 12;
// The directory head holds four u32: palette offset and size, frame offset and size. One 8-byte
// offset and size follows for each image record.
constexpr int64_t kDirectoryHeadBytes = 16;
constexpr int64_t kDirectoryEntryBytes = 8;
constexpr int32_t kPaletteZlibLevel = 9;

bool HasMagic(Stream& stream) {
    uint8_t magic[4] = {};
    return stream.Seek(0, SeekOrigin::Begin) == 0 && stream.Read(magic, 4) == 4 && std::memcmp(magic, kMagic, 4) == 0;
}

// Reads exactly `count` bytes into `out`. Never allocates more than the stream still holds, so a
// hostile size field cannot ask for gigabytes.
bool ReadBytes(Stream& stream, uint64_t count, std::vector<uint8_t>& out) {
    const int64_t size = stream.GetSize();
    const int64_t position = stream.GetPosition();
    // size - min(size, position) is the number of bytes still unread, or 0 if the position is past
    // the end. A stream reporting a negative size or position skips this check and relies on the
    // reads failing.
    if (size >= 0 && position >= 0 && count > static_cast<uint64_t>(size - std::min(size, position))) return false;
    out.resize(count);
    uint64_t done = 0;
    while (done < count) {
        // Read takes an int32 count, so a large block is read in pieces of at most 1 GiB.
        const uint64_t chunk = std::min<uint64_t>(count - done, 1u << 30);
        const int32_t read = stream.Read(out.data() + done, static_cast<int32_t>(chunk));
        // A short read is followed by another one; only a read of nothing, or an error, ends the
        // loop.
        if (read <= 0) return false;
        done += static_cast<uint64_t>(read);
    }
    return true;
}

bool ReadDirectoryField(Stream& stream, uint32_t& offset, uint32_t& size) {
    return stream.Seek(kDirectoryFieldOffset, SeekOrigin::Begin) == kDirectoryFieldOffset &&
           stream.ReadU32LE(offset) == 4 && stream.ReadU32LE(size) == 4;
}

// The top byte is widened to uint32_t before the 24-bit shift; the lower three shifts stay within
// int.
uint32_t LoadLE32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

uint32_t PackRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Stores the bytes in memory order, so on any host a colour's bytes read r, g, b, a, as do the
    // colours of the raw block that is copied straight into colours.
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t colour;
    std::memcpy(&colour, bytes, 4);
    return colour;
}

std::vector<uint32_t> OffsetsFromBytes(const std::vector<uint8_t>& bytes, uint16_t version) {
    std::vector<uint32_t> offsets;
    // Version 2 and later store four-byte little-endian offsets, version 1 two-byte ones and
    // version 0 none. A trailing partial entry is dropped.
    if (version >= 2) {
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) offsets.push_back(LoadLE32(&bytes[i]));
    } else if (version == 1) {
        for (size_t i = 0; i + 2 <= bytes.size(); i += 2) offsets.push_back(bytes[i] | (bytes[i + 1] << 8));
    }
    return offsets;
}

bool ReadFrames(Stream& stream, uint64_t count, std::vector<AnimFrameInfo>& frames) {
    for (uint64_t i = 0; i < count; ++i) {
        std::optional<AnimFrameInfo> frame = ReadZebAnimFrameInfo(stream);
        if (!frame) return false;
        frames.push_back(*frame);
    }
    return true;
}

void PutLE32(std::vector<uint8_t>& out, uint32_t value) {
    for (int32_t shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

uint32_t ZebImageRecord::IndexAt(int32_t column, int32_t row) const {
    // The pixel's offset in row-major order, scaled by BytesPerIndex; a wide index is read as two
    // little-endian bytes.
    const size_t at = (static_cast<size_t>(row) * width + column) * BytesPerIndex();
    return IsWide() ? data[at] | (data[at + 1] << 8) : data[at];
}

std::optional<ZebHeader> ReadZebHeader(Stream& stream) {
    const int64_t start = stream.GetPosition();
    ZebHeader header;
    int64_t read = stream.ReadU16LE(header.version);
    read += stream.ReadU16LE(header.width);
    read += stream.ReadU16LE(header.height);
    read += stream.ReadU16LE(header.imageCount);
    read += stream.ReadU32LE(header.aux);
    read += stream.ReadBool(header.auxFlag);
    // Both the summed byte counts and the stream's own advance must come to 13.
    if (read != kHeaderBytes || stream.GetPosition() - start != kHeaderBytes) {
        log::Error("ZEB: Unable to parse header!");
        return std::nullopt;
    }
    // Newer versions are refused. Older ones are accepted, and their palette is then read
    // according to the version.
    if (header.version > kZebCurrentVersion) {
        log::Error("ZEB: Unable to parse ZEB of version %d!", header.version);
        return std::nullopt;
    }
    return header;
}

std::optional<ZebPalette> ReadZebPalette(Stream& stream, uint16_t version) {
    ZebPalette palette;
    bool compressed = false;
    uint32_t offsetField = 0;
    // The flag says whether both palette blocks are zlib data. The field after it is a byte count
    // when they are; otherwise it is a size whose unit depends on the version.
    if (stream.ReadBool(compressed) != 1 || stream.ReadU32LE(offsetField) != 4) {
        log::Error("ZEB: Unable to read palette offset data!");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    if (compressed) {
        if (!ReadBytes(stream, offsetField, bytes)) {
            log::Error("ZEB: Unable to read compressed palette offset data!");
            return std::nullopt;
        }
        std::vector<uint8_t> inflated;
        if (!zlib::Decompress(bytes.data(), bytes.size(), inflated)) {
            log::Error("ZEB: Unable to decompress palette offset data!");
            return std::nullopt;
        }
        palette.paletteOffsets = OffsetsFromBytes(inflated, version);
    } else {
        // Uncompressed, version 2 counts bytes and version 1 counts two-byte entries: a field of 5
        // in version 1 reads 10 bytes, which give five offsets.
        const uint64_t length = version >= 2 ? offsetField : version == 1 ? uint64_t{offsetField} * 2 : 0;
        if (!ReadBytes(stream, length, bytes)) {
            log::Error("ZEB: Unable to read palette offset data!");
            return std::nullopt;
        }
        palette.paletteOffsets = OffsetsFromBytes(bytes, version);
    }

    uint32_t colourField = 0;
    if (stream.ReadU32LE(colourField) != 4) {
        log::Error(compressed ? "ZEB: Unable to read compressed color data!" : "ZEB: Unable to read color data!");
        return std::nullopt;
    }
    if (compressed) {
        if (!ReadBytes(stream, colourField, bytes)) {
            log::Error("ZEB: Unable to read compressed color data!");
            return std::nullopt;
        }
        std::vector<uint8_t> rgb;
        if (!zlib::Decompress(bytes.data(), bytes.size(), rgb)) {
            log::Error("ZEB: Unable to decompress color data!");
            return std::nullopt;
        }
        palette.colours.reserve(rgb.size() / 3);
        // Compressed colours are RGB triples. Each gets an opaque alpha, and a trailing partial
        // triple is dropped.
        for (size_t i = 0; i + 3 <= rgb.size(); i += 3) palette.colours.push_back(PackRgba(rgb[i], rgb[i + 1], rgb[i + 2], 255));
    } else {
        // Uncompressed, the field counts four-byte colours stored as they lie in memory: 3 colours
        // read 12 bytes.
        if (!ReadBytes(stream, uint64_t{colourField} * 4, bytes)) {
            log::Error("ZEB: Unable to read color data!");
            return std::nullopt;
        }
        palette.colours.resize(colourField);
        if (colourField > 0) std::memcpy(palette.colours.data(), bytes.data(), bytes.size());
    }
    return palette;
}

std::optional<AnimFrameInfo> ReadZebAnimFrameInfo(Stream& stream) {
    const int64_t start = stream.GetPosition();
    AnimFrameInfo frame;
    int64_t read = stream.ReadU32LE(frame.start);
    read += stream.ReadU32LE(frame.duration);
    read += stream.ReadU16LE(frame.reference);
    read += stream.ReadU16LE(frame.delta);
    // Twelve bytes, two u32 and two u16, checked both by the summed counts and by the stream's
    // advance.
    if (read != kFrameBytes || stream.GetPosition() - start != kFrameBytes) {
        log::Error("ZEB: Unable to parse AnimFrameInfo!");
        return std::nullopt;
    }
    return frame;
}

std::optional<ZebImageRecord> ReadZebImageData(Stream& stream) {
    ZebImageRecord record;
    bool compressed = false;
    uint32_t size = 0;
    int64_t read = stream.ReadU16LE(record.x);
    read += stream.ReadU16LE(record.y);
    read += stream.ReadU16LE(record.width);
    read += stream.ReadU16LE(record.height);
    read += stream.ReadU16LE(record.palette);
    read += stream.ReadI32LE(record.transparentIndex);
    read += stream.ReadI32LE(record.referenceIndex);
    read += stream.ReadU8(record.format);
    read += stream.ReadBool(compressed);
    read += stream.ReadU32LE(size);
    std::vector<uint8_t> bytes;
    // The fixed part is 24 bytes: five u16, two i32, the format byte, the compressed flag and the
    // u32 size of the bytes that follow.
    if (read != 24 || !ReadBytes(stream, size, bytes)) {
        log::Error("ZEB: Unable to read image data!");
        return std::nullopt;
    }
    if (!compressed) {
        record.data = std::move(bytes);
        return record;
    }
    if (!zlib::Decompress(bytes.data(), bytes.size(), record.data)) {
        log::Error("ZEB: Image data decompression failed!");
        return std::nullopt;
    }
    return record;
}

std::optional<ZebInfo> ParseZebStream(Stream& stream, bool headerOnly) {
    if (!HasMagic(stream)) {
        log::Error("Error: Not a ZEB file.");
        return std::nullopt;
    }
    ZebInfo info;
    stream.Seek(kHeaderOffset, SeekOrigin::Begin);
    std::optional<ZebHeader> header = ReadZebHeader(stream);
    if (!header) return std::nullopt;
    info.header = *header;
    // headerOnly skips the directory, the palette and the frames.
    if (headerOnly) return info;

    uint32_t directoryOffset = 0, directorySize = 0;
    uint32_t paletteOffset = 0, paletteSize = 0, frameOffset = 0, frameSize = 0;
    // A short directory reads as zeros: the blocks it names then fail with their own messages.
    if (ReadDirectoryField(stream, directoryOffset, directorySize) &&
        stream.Seek(directoryOffset, SeekOrigin::Begin) == directoryOffset) {
        (void)stream.ReadU32LE(paletteOffset);
        (void)stream.ReadU32LE(paletteSize);
        (void)stream.ReadU32LE(frameOffset);
        (void)stream.ReadU32LE(frameSize);
    }
    // Only the palette offset, the frame offset and the frame size are used; the palette block
    // delimits itself.
    stream.Seek(paletteOffset, SeekOrigin::Begin);
    std::optional<ZebPalette> palette = ReadZebPalette(stream, info.header.version);
    if (!palette) return std::nullopt;
    info.palette = std::move(*palette);
    stream.Seek(frameOffset, SeekOrigin::Begin);
    // The frame count comes from the frame block's size: 40 bytes give 3 frames, and the 4 bytes
    // left over are ignored.
    if (!ReadFrames(stream, frameSize / kFrameBytes, info.frames)) return std::nullopt;
    // The returned header reports the current version, whatever version the file was read as.
    info.header.version = kZebCurrentVersion;
    return info;
}

std::optional<ZebInfo> ParseZebFile(File& file, bool headerOnly) {
    FileStream stream(file, kZebFileBufferSize);
    return ParseZebStream(stream, headerOnly);
}

std::optional<ZebImageRecord> ReadZebImageByIndexFromStream(Stream& stream, int32_t index) {
    uint32_t directoryOffset = 0, directorySize = 0;
    if (!HasMagic(stream) || !ReadDirectoryField(stream, directoryOffset, directorySize)) return std::nullopt;
    // The directory lists (directorySize - 16) / 8 records: 40 bytes list 3, the third at
    // directoryOffset + 32. An index outside them returns nothing, with no log message.
    const int64_t listed = directorySize < kDirectoryHeadBytes ? 0 : (directorySize - kDirectoryHeadBytes) / kDirectoryEntryBytes;
    if (index < 0 || index >= listed) return std::nullopt;
    const int64_t entry = int64_t{directoryOffset} + kDirectoryHeadBytes + kDirectoryEntryBytes * index;
    uint32_t recordOffset = 0, recordSize = 0;
    if (stream.Seek(entry, SeekOrigin::Begin) != entry || stream.ReadU32LE(recordOffset) != 4 ||
        stream.ReadU32LE(recordSize) != 4) {
        log::Error("ZEB: Unable to read image data!");
        return std::nullopt;
    }
    // The entry's size is not needed, because the record's own size field bounds what is read.
    stream.Seek(recordOffset, SeekOrigin::Begin);
    return ReadZebImageData(stream);
}

std::optional<ZebImageRecord> ReadZebImageByIndex(File& file, int32_t index) {
    FileStream stream(file, kZebFileBufferSize);
    return ReadZebImageByIndexFromStream(stream, index);
}

void WriteZebHeader(Stream& stream, const ZebHeader& header) {
    // Writes the same 13 bytes in the order ReadZebHeader reads them; the version written is the
    // caller's.
    stream.WriteU16LE(header.version);
    stream.WriteU16LE(header.width);
    stream.WriteU16LE(header.height);
    stream.WriteU16LE(header.imageCount);
    stream.WriteU32LE(header.aux);
    stream.WriteBool(header.auxFlag);
}

void WriteZebPalette(Stream& stream, const ZebPalette& palette, bool compress) {
    std::vector<uint8_t> offsets;
    // Offsets are always written as four-byte entries, the version 2 layout.
    for (uint32_t offset : palette.paletteOffsets) PutLE32(offsets, offset);
    std::vector<uint8_t> zipped;
    if (compress && zlib::Compress(offsets.data(), offsets.size(), zipped, kPaletteZlibLevel)) {
        std::vector<uint8_t> rgb;
        for (uint32_t colour : palette.colours) {
            uint8_t bytes[4];
            std::memcpy(bytes, &colour, 4);
            // Only the first three bytes in memory order, r, g and b, are kept; the reader
            // restores alpha 255.
            rgb.insert(rgb.end(), bytes, bytes + 3);
        }
        std::vector<uint8_t> zippedColours;
        if (zlib::Compress(rgb.data(), rgb.size(), zippedColours, kPaletteZlibLevel)) {
            // Nothing is written until both blocks have compressed, so a failed compression falls
            // back to the uncompressed form from the same stream position.
            stream.WriteBool(true);
            stream.WriteU32LE(static_cast<uint32_t>(zipped.size()));
            stream.Write(zipped.data(), static_cast<int32_t>(zipped.size()));
            stream.WriteU32LE(static_cast<uint32_t>(zippedColours.size()));
            stream.Write(zippedColours.data(), static_cast<int32_t>(zippedColours.size()));
            return;
        }
    }
    stream.WriteBool(false);
    // The offset field holds the byte count, as a version 2 reader expects, and the colour field
    // holds the number of colours.
    stream.WriteU32LE(static_cast<uint32_t>(offsets.size()));
    stream.Write(offsets.data(), static_cast<int32_t>(offsets.size()));
    stream.WriteU32LE(static_cast<uint32_t>(palette.colours.size()));
    stream.Write(palette.colours.data(), static_cast<int32_t>(palette.colours.size() * 4));
}

void WriteZebAnimFrameInfo(Stream& stream, const AnimFrameInfo& frame) {
    stream.WriteU32LE(frame.start);
    stream.WriteU32LE(frame.duration);
    stream.WriteU16LE(frame.reference);
    stream.WriteU16LE(frame.delta);
}

void WriteZebImageData(Stream& stream, const ZebImageRecord& record, bool compress, int32_t zlibLevel) {
    std::vector<uint8_t> zipped;
    // Compression is used only when it is asked for and succeeds; the flag written records which
    // bytes follow.
    const bool zip = compress && zlib::Compress(record.data.data(), record.data.size(), zipped, zlibLevel);
    const std::vector<uint8_t>& bytes = zip ? zipped : record.data;
    stream.WriteU16LE(record.x);
    stream.WriteU16LE(record.y);
    stream.WriteU16LE(record.width);
    stream.WriteU16LE(record.height);
    stream.WriteU16LE(record.palette);
    stream.WriteI32LE(record.transparentIndex);
    stream.WriteI32LE(record.referenceIndex);
    stream.WriteU8(record.format);
    stream.WriteBool(zip);
    stream.WriteU32LE(static_cast<uint32_t>(bytes.size()));
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Writes the sequential form that ReadZebInfo reads back: the header with the current version, an
// uncompressed palette, a u16 frame count and then the frames.
void WriteZebInfo(Stream& stream, const ZebInfo& info) {
    ZebHeader header = info.header;
    header.version = kZebCurrentVersion;
    WriteZebHeader(stream, header);
    WriteZebPalette(stream, info.palette, false);
    stream.WriteU16LE(static_cast<uint16_t>(info.frames.size()));
    for (const AnimFrameInfo& frame : info.frames) WriteZebAnimFrameInfo(stream, frame);
}

// Reads from the current position, without magic or directory, in the order WriteZebInfo writes.
std::optional<ZebInfo> ReadZebInfo(Stream& stream) {
    ZebInfo info;
    std::optional<ZebHeader> header = ReadZebHeader(stream);
    if (!header) return std::nullopt;
    info.header = *header;
    std::optional<ZebPalette> palette = ReadZebPalette(stream, info.header.version);
    if (!palette) return std::nullopt;
    info.palette = std::move(*palette);
    uint16_t count = 0;
    if (stream.ReadU16LE(count) != 2) {
        log::Error("ZEB: Unable to parse AnimFrameInfo!");
        return std::nullopt;
    }
    if (!ReadFrames(stream, count, info.frames)) return std::nullopt;
    info.header.version = kZebCurrentVersion;
    return info;
}

void WriteZebFile(Stream& stream, const ZebInfo& info, const std::vector<ZebImageRecord>& images, bool compress) {
    // Offsets are measured from base. The readers seek from the stream's start, so the two agree
    // when the file starts at position 0 of the stream it is later read from.
    const int64_t base = stream.GetPosition();
    stream.Write(kMagic, 4);
    ZebHeader header = info.header;
    header.version = kZebCurrentVersion;
    header.imageCount = static_cast<uint16_t>(images.size());
    WriteZebHeader(stream, header);
    stream.WriteU32LE(0);  // directory offset and size, filled in at the end
    stream.WriteU32LE(0);

    const auto here = [&] { return static_cast<uint32_t>(stream.GetPosition() - base); };
    const uint32_t paletteOffset = here();
    WriteZebPalette(stream, info.palette, compress);
    const uint32_t frameOffset = here();
    for (const AnimFrameInfo& frame : info.frames) WriteZebAnimFrameInfo(stream, frame);
    std::vector<uint32_t> recordOffsets;
    for (const ZebImageRecord& record : images) {
        recordOffsets.push_back(here());
        // Records are compressed at zlib level 6, while the palette uses kPaletteZlibLevel.
        WriteZebImageData(stream, record, compress, 6);
    }
    // One extra offset marks the end of the last record, so each record's size is the next offset
    // minus its own.
    recordOffsets.push_back(here());
    const uint32_t directoryOffset = here();
    stream.WriteU32LE(paletteOffset);
    stream.WriteU32LE(frameOffset - paletteOffset);
    stream.WriteU32LE(frameOffset);
    // Frames are written with no count; readers derive it from this size divided by 12.
    stream.WriteU32LE(static_cast<uint32_t>(info.frames.size() * kFrameBytes));
    for (size_t i = 0; i < images.size(); ++i) {
        stream.WriteU32LE(recordOffsets[i]);
        stream.WriteU32LE(recordOffsets[i + 1] - recordOffsets[i]);
    }
    const int64_t end = stream.GetPosition();
    // Patches the directory field at byte 17: for 2 images the directory is 16 + 2 × 8 = 32 bytes.
    // The stream then returns to the end, so later writes follow the directory.
    stream.Seek(base + kDirectoryFieldOffset, SeekOrigin::Begin);
    stream.WriteU32LE(directoryOffset);
    stream.WriteU32LE(static_cast<uint32_t>(kDirectoryHeadBytes + kDirectoryEntryBytes * images.size()));
    stream.Seek(end, SeekOrigin::Begin);
}

}  // namespace talvo::image

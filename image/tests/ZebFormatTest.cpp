// The ZEB level file: the byte layout field by field, the version rules of the palette block, the
// counts derived from table and directory sizes, the reader's failures and the round trips.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/fs/MemoryStream.h"
#include "foundation/log/LogCapture.h"
#include "image/testing/ZebComposer.h"
#include "image/zeb/ZebFormat.h"
#include "image/zlib/Zlib.h"

namespace talvo::image {
namespace {

// Little-endian byte building for hand-made files.
struct Bytes {
    // Bytes collected in file order.
    std::vector<uint8_t> b;
    Bytes& u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); return *this; }
    // Low byte first: u16(0x1234) appends 0x34 then 0x12, and u32 appends its low half, then its
    // high half.
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Bytes& raw(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
    size_t size() const { return b.size(); }
};

uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Red lands in the low byte. Alpha is widened before the shift, so values of 128 and above do
    // not shift into the sign bit of int.
    return r | (g << 8) | (b << 16) | (uint32_t{a} << 24);
}

// A whole file: magic, header, directory field, then the palette block at 25, the frame table and
// the directory; `images` are appended before the directory.
std::vector<uint8_t> HandMadeFile(uint16_t version, const Bytes& palette, uint32_t frameTableSize,
                                  const std::vector<uint8_t>& frames, uint32_t directorySize = 16,
                                  const char* magic = "ZEB2") {
    // The magic is followed by 13 header bytes: version, 4, 3 and 0 as 16-bit values, 7 as 32-bit,
    // and flag 1. That puts the directory offset at 17, its size at 21 and the palette at 25.
    Bytes file;
    file.raw({uint8_t(magic[0]), uint8_t(magic[1]), uint8_t(magic[2]), uint8_t(magic[3])});
    file.u16(version).u16(4).u16(3).u16(0).u32(7).u8(1);
    const uint32_t paletteAt = 25;
    const uint32_t framesAt = paletteAt + static_cast<uint32_t>(palette.size());
    const uint32_t directoryAt = framesAt + static_cast<uint32_t>(frames.size());
    file.u32(directoryAt).u32(directorySize);
    file.raw(palette.b).raw(frames);
    // The directory holds the palette offset, a zero field, the frame table offset and the frame
    // table size. That is 16 bytes, matching the default directorySize.
    file.u32(paletteAt).u32(0).u32(framesAt).u32(frameTableSize);
    return file.b;
}

std::optional<ZebInfo> Parse(const std::vector<uint8_t>& bytes, bool headerOnly = false) {
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    return ParseZebStream(stream, headerOnly);
}

Bytes PlainPalette(uint32_t offsetField, const std::vector<uint8_t>& offsetBytes, std::vector<uint32_t> colours) {
    Bytes p;
    // Flag 0 marks the uncompressed form: the offset field, its bytes, the colour count, then the
    // colours as 32-bit values.
    p.u8(0).u32(offsetField).raw(offsetBytes).u32(static_cast<uint32_t>(colours.size()));
    for (uint32_t c : colours) p.u32(c);
    return p;
}

// A single 12-byte record with the values 0, 100, 0 and 0xFFFF, read back as AnimFrameInfo{0, 100,
// 0, 0xFFFF}.
std::vector<uint8_t> OneFrame() { return Bytes().u32(0).u32(100).u16(0).u16(0xFFFF).b; }

TEST(ZebFormatTest, PaletteOffsetBytesDependOnTheVersion) {
    struct Case {
        uint16_t version;
        uint32_t offsetField;
        std::vector<uint8_t> offsetBytes;
        std::vector<uint32_t> offsets;
    };
    const std::vector<Case> cases = {
        // Version 1 counts 16-bit values: 5 means 10 bytes.
        {1, 5, {1, 0, 2, 0, 3, 0, 4, 0, 0x10, 0x20}, {1, 2, 3, 4, 0x2010}},
        // Version 2 counts bytes: 10 bytes hold two 32-bit values, the last two bytes are ignored.
        {2, 10, {1, 0, 0, 0, 2, 1, 0, 0, 9, 9}, {1, 0x102}},
        // Version 0 has no offset table.
        {0, 5, {}, {}},
    };
    // For version 0 the field says 5, yet no offset bytes are read, so the colour count must
    // follow the field directly.
    for (const Case& c : cases) {
        // A frame table size of 12 holds exactly the one record from OneFrame.
        const std::vector<uint8_t> file =
            HandMadeFile(c.version, PlainPalette(c.offsetField, c.offsetBytes, {Rgba(1, 2, 3, 4)}), 12, OneFrame());
        const std::optional<ZebInfo> info = Parse(file);
        ASSERT_TRUE(info) << c.version;
        EXPECT_EQ(info->palette.paletteOffsets, c.offsets) << c.version;
        EXPECT_EQ(info->palette.colours, std::vector<uint32_t>{Rgba(1, 2, 3, 4)}) << c.version;
        EXPECT_EQ(info->header.version, 2) << "a full parse always reads as version 2";
        const std::optional<ZebInfo> head = Parse(file, true);
        ASSERT_TRUE(head);
        EXPECT_EQ(head->header.version, c.version) << "a header-only parse keeps the stored version";
        EXPECT_TRUE(head->frames.empty() && head->palette.colours.empty());
        // The header-only parse returns the six values HandMadeFile wrote, with the flag byte 1
        // read as true.
        EXPECT_EQ(head->header, (ZebHeader{c.version, 4, 3, 0, 7, true}));
    }
}

TEST(ZebFormatTest, CompressedColoursAreTriplesWithOpaqueAlpha) {
    std::vector<uint8_t> offsets, colours;
    // One little-endian 32-bit offset, 5.
    const std::vector<uint8_t> offsetBytes = {5, 0, 0, 0};
    const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // 10 bytes: three colours
    ASSERT_TRUE(zlib::Compress(offsetBytes.data(), offsetBytes.size(), offsets, 9));
    ASSERT_TRUE(zlib::Compress(rgb.data(), rgb.size(), colours, 9));
    Bytes palette;
    // Flag 1 marks the compressed form: each zlib block is preceded by its compressed length.
    palette.u8(1).u32(static_cast<uint32_t>(offsets.size())).raw(offsets).u32(static_cast<uint32_t>(colours.size())).raw(colours);
    const std::optional<ZebInfo> info = Parse(HandMadeFile(2, palette, 12, OneFrame()));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->palette.paletteOffsets, std::vector<uint32_t>{5});
    // The tenth byte does not make a whole triple and is dropped, and each alpha is set to 255.
    EXPECT_EQ(info->palette.colours,
              (std::vector<uint32_t>{Rgba(1, 2, 3, 255), Rgba(4, 5, 6, 255), Rgba(7, 8, 9, 255)}));
}

TEST(ZebFormatTest, FrameTableSizeCountsWholeRecords) {
    Bytes frames;
    // Two 12-byte records plus a stray 0xEE make 25 bytes.
    frames.u32(0).u32(40).u16(0).u16(0xFFFF).u32(40).u32(60).u16(1).u16(2).u8(0xEE);
    // 25 / 12 rounds down to two records, so the trailing byte is ignored, not refused.
    const std::optional<ZebInfo> info = Parse(HandMadeFile(2, PlainPalette(0, {}, {1}), 25, frames.b));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->frames, (std::vector<AnimFrameInfo>{{0, 40, 0, 0xFFFF}, {40, 60, 1, 2}}));
}

TEST(ZebFormatTest, RefusedFilesNameTheirFault) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::string message;
    };
    std::vector<uint8_t> truncatedColours = HandMadeFile(2, PlainPalette(0, {}, {1, 2}), 12, OneFrame());
    // 25 + 1 flag + 4 offset field + 4 count − 4 = 30, the first byte of the colour count. With an
    // offset field of 0, the count follows the field directly.
    truncatedColours[25 + 1 + 4 + 4 - 4] = 200;  // the colour count claims 200 colours
    Bytes badZlib;
    // A compressed form whose offsets block is three bytes that are not a zlib stream, followed by
    // a colour size of zero.
    badZlib.u8(1).u32(3).raw({1, 2, 3}).u32(0);
    Bytes shortOffsets;
    // The field asks for 4000 offset bytes, far more than the file has left.
    shortOffsets.u8(0).u32(4000).raw({1, 2});
    const std::vector<uint8_t> good = HandMadeFile(2, PlainPalette(0, {}, {1}), 12, OneFrame());
    // The frame case declares 36 bytes, which is three records, but only 12 frame bytes and the
    // 16-byte directory follow. The short header keeps only the magic and 6 header bytes.
    const std::vector<Case> cases = {
        {"magic ZEB1", HandMadeFile(2, PlainPalette(0, {}, {1}), 12, OneFrame(), 16, "ZEB1"), "Error: Not a ZEB file."},
        {"empty", {}, "Error: Not a ZEB file."},
        {"version 3", HandMadeFile(3, PlainPalette(0, {}, {1}), 12, OneFrame()), "ZEB: Unable to parse ZEB of version 3!"},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 10), "ZEB: Unable to parse header!"},
        {"colours past the end", truncatedColours, "ZEB: Unable to read color data!"},
        {"offsets not zlib", HandMadeFile(2, badZlib, 12, OneFrame()), "ZEB: Unable to decompress palette offset data!"},
        {"offsets past the end", HandMadeFile(2, shortOffsets, 12, OneFrame()), "ZEB: Unable to read palette offset data!"},
        {"frame past the end", HandMadeFile(2, PlainPalette(0, {}, {1}), 36, OneFrame()), "ZEB: Unable to parse AnimFrameInfo!"},
    };
    for (const Case& c : cases) {
        log::LogCapture capture;
        // Each case must fail and leave its own message as the last error line.
        EXPECT_FALSE(Parse(c.file)) << c.what;
        // The zlib wrapper may log its own line first; the reader's own message comes last.
        const std::vector<std::string> errors = capture.Messages(log::LogLevel::Error);
        ASSERT_FALSE(errors.empty()) << c.what;
        EXPECT_EQ(errors.back(), c.message) << c.what;
    }
}

// format defaults to 0; the wide record below sets kZebWideIndices instead.
ZebImageRecord Record(uint16_t x, uint16_t y, uint16_t w, uint16_t h, std::vector<uint8_t> data, uint8_t format = 0) {
    ZebImageRecord r;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    r.format = format;
    r.data = std::move(data);
    return r;
}

TEST(ZebFormatTest, WrittenFilesReadBackImageByImage) {
    ZebInfo info;
    info.header = {2, 2, 2, 0, 0, false};
    // Palette offsets 0 and 2 mark where each sub-palette starts among the four colours.
    info.palette = {{0, 2}, {Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255), Rgba(0, 0, 255, 128), Rgba(9, 9, 9, 9)}};
    info.frames = {{0, 50, 0, 0xFFFF}, {50, 50, 0, 1}, {100, 70, 2, 0xFFFF}};
    // Two data bytes for one pixel: with kZebWideIndices the index is 16-bit little-endian,
    // 0x1234, as the last check confirms.
    ZebImageRecord wide = Record(0, 0, 1, 1, {0x34, 0x12}, kZebWideIndices);
    ZebImageRecord delta = Record(1, 0, 1, 2, {1, 0});
    delta.palette = 1;
    delta.referenceIndex = 0;
    delta.transparentIndex = 7;
    const std::vector<ZebImageRecord> images = {Record(0, 0, 2, 2, {0, 1, 1, 0}), delta, wide};
    for (bool compress : {false, true}) {
        MemoryStream stream(0, 256);
        // The same info and images are written once plainly and once compressed.
        WriteZebFile(stream, info, images, compress);
        const std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetSize());
        const std::optional<ZebInfo> read = Parse(bytes);
        ASSERT_TRUE(read);
        ZebInfo expected = info;
        // The writer sets the image count from the records it was given.
        expected.header.imageCount = 3;
        if (compress) {  // compressed colours are stored without alpha and read back opaque
            // For example, Rgba(0, 0, 255, 128) reads back with alpha 255, and Rgba(9, 9, 9, 9)
            // reads back as 0xFF090909.
            for (uint32_t& colour : expected.palette.colours) colour |= 0xFF000000u;
        }
        EXPECT_EQ(*read, expected) << compress;
        for (int32_t i = 0; i < 3; ++i) {
            // Each read gets its own stream over the same bytes.
            MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
            EXPECT_EQ(ReadZebImageByIndexFromStream(in, i), images[i]) << i;
        }
        log::LogCapture capture;
        // One index before the first image and one past the last of the three.
        for (int32_t outside : {-1, 3}) {
            MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
            EXPECT_FALSE(ReadZebImageByIndexFromStream(in, outside)) << outside;
        }
        std::vector<uint8_t> wrongMagic = bytes;
        // Turns the magic "ZEB2" into "ZEB1".
        wrongMagic[3] = '1';
        MemoryStream in(wrongMagic.data(), static_cast<int32_t>(wrongMagic.size()));
        EXPECT_FALSE(ReadZebImageByIndexFromStream(in, 0));
        EXPECT_TRUE(capture.Messages().empty()) << "the image read fails silently";
    }
    EXPECT_EQ(images[2].IndexAt(0, 0), 0x1234u);
}

TEST(ZebFormatTest, DirectorySizeListsWholeEntries) {
    // Directory size 40: (40 - 16) / 8 = three images; index 3 is not listed though a record exists.
    ZebInfo info;
    info.palette = {{0}, {1}};
    info.frames = {{0, 10, 0, 0xFFFF}};
    // Four identical 1 × 1 records.
    std::vector<ZebImageRecord> images(4, Record(0, 0, 1, 1, {0}));
    MemoryStream stream(0, 256);
    WriteZebFile(stream, info, images, false);
    std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetSize());
    // Only the low byte of the little-endian field at offset 21 is replaced.
    bytes[21] = 40;  // the directory size field
    for (int32_t i = 0; i < 4; ++i) {
        MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        // Indices 0 to 2 are listed and read; index 3's record is in the file but cannot be
        // reached.
        EXPECT_EQ(ReadZebImageByIndexFromStream(in, i).has_value(), i < 3) << i;
    }
}

TEST(ZebFormatTest, ImageRecordsFailOnShortOrCorruptData) {
    // 16 index bytes for 4 × 4 pixels.
    const ZebImageRecord record = Record(0, 0, 4, 4, std::vector<uint8_t>(16, 3));
    struct Case {
        bool compress;
        int32_t cut;       // bytes dropped from the end
        int32_t corruptAt;  // -1: none
        std::string message;
    };
    // Cutting 1 or 20 bytes from the plain form leaves too little image data. Flipping byte 30 of
    // the compressed form breaks the zlib stream.
    for (const Case& c : {Case{false, 1, -1, "ZEB: Unable to read image data!"},
                          Case{true, 0, 30, "ZEB: Image data decompression failed!"},
                          Case{false, 20, -1, "ZEB: Unable to read image data!"}}) {
        MemoryStream out(0, 64);
        WriteZebImageData(out, record, c.compress, 6);
        std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetSize() - c.cut);
        // XOR with 0xFF changes every bit of that byte.
        if (c.corruptAt >= 0) bytes[c.corruptAt] ^= 0xFF;
        MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        log::LogCapture capture;
        EXPECT_FALSE(ReadZebImageData(in));
        const std::vector<std::string> errors = capture.Messages(log::LogLevel::Error);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), c.message);
    }
}

TEST(ZebFormatTest, InfoSerialFormRoundTripsAtVersionTwo) {
    ZebInfo info;
    info.header = {2, 640, 480, 12, 99, true};
    info.palette = {{0, 256}, {Rgba(1, 2, 3, 4), Rgba(5, 6, 7, 8)}};
    info.frames = {{0, 40, 0, 0xFFFF}, {40, 40, 0, 1}};
    MemoryStream stream(0, 256);
    // Rewinding lets ReadZebInfo start at the first byte WriteZebInfo wrote.
    WriteZebInfo(stream, info);
    stream.Rewind();
    // The header's version is already 2, the value a full read reports.
    EXPECT_EQ(ReadZebInfo(stream), info);
}

TEST(ZebFormatTest, CompositionRuleOfDeltaIndices) {
    // Reference 2 x 1: index 0 (red) and its transparent index 1. Delta over both pixels: index 2
    // (blue, palette 1 starts at 1), its referenceIndex 0 lets the reference show, transparentIndex 1.
    ZebPalette palette{{0, 1}, {Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255), Rgba(0, 0, 255, 255), Rgba(0, 0, 200, 128)}};
    // Index 1 is the reference's transparent index, so its second pixel is empty.
    ZebImageRecord reference = Record(0, 0, 2, 1, {0, 1});
    reference.transparentIndex = 1;
    ZebImageRecord delta = Record(0, 0, 2, 1, {0, 0});
    delta.palette = 1;
    delta.referenceIndex = 0;
    // In the delta, index 0 lets the reference show through and index 1 is transparent.
    delta.transparentIndex = 1;
    struct Case {
        std::vector<uint8_t> deltaIndices;
        std::vector<uint8_t> expected;
    };
    // Delta index 2 of palette 1, which starts at colour 1, is colour 3, (0, 0, 200, 128).
    // Premultiplied, its blue becomes 200 × 128 / 255 ≈ 100.
    const std::vector<Case> cases = {
        {{0, 0}, {255, 0, 0, 255, 0, 0, 0, 0}},        // shows the reference, transparent where it is
        {{1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}},            // the delta's transparent index wins
        {{2, 2}, {0, 0, 100, 128, 0, 0, 100, 128}},    // a delta colour, premultiplied
    };
    for (const Case& c : cases) {
        delta.data = c.deltaIndices;
        // The result is 2 × 1 RGBA, so 8 bytes.
        EXPECT_EQ(test::ComposeZebFrame(palette, reference, &delta, 2, 1), c.expected);
    }
    // Without a delta, the reference alone is composed: red, then transparent.
    EXPECT_EQ(test::ComposeZebFrame(palette, reference, nullptr, 2, 1), (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace talvo::image

// Counts, lengths and offsets from the file are checked against what remains before they size
// anything: small hostile files read quickly, in little memory, and fail where they deserve to.
#include <gtest/gtest.h>

#include <algorithm>

#include "vector/testing/SilentFieldListener.h"
#include "vector/testing/SwfBuilder.h"
#include "foundation/log/LogCapture.h"
#include "vector/testing/FirstFrameReader.h"
#include "vector/swf/SWFStream.h"
#include "vector/swf/SwfReader.h"

namespace talvo::xvg::swf {
namespace {

using test::BitWriter;

std::vector<std::unique_ptr<Tag>> ReadAll(const std::vector<uint8_t>& file) {
    InputMemoryStream memory(file.data(), static_cast<uint32_t>(file.size()));
    SwfReader reader = OpenSwfReader(memory, nullptr);
    std::vector<std::unique_ptr<Tag>> tags;
    for (int i = 0; i < 100; ++i) {
        TagEntry entry = reader.NextTag();
        const bool end = entry.tag->code == TagCode::End;
        tags.push_back(std::move(entry.tag));
        if (end) break;
    }
    return tags;
}

TEST(HostileInputTest, FontOffsetsOutOfOrderFailTheFont) {
    BitWriter font;
    font.UI16(1);
    font.UI8(0);
    font.UI8(0);
    font.UI8(0);
    font.UI16(2);
    for (int offset : {6, 10, 8}) font.UI16(offset);  // glyph 1 would have -2 bytes
    for (int i = 0; i < 8; ++i) font.UI8(0);
    log::LogCapture log;
    const auto tags = ReadAll(test::MakeSwf(test::MakeTag(48, font.Get()), false));
    auto& f = dynamic_cast<DEFINEFONT&>(*tags[0]);
    EXPECT_EQ(f.glyph_shapes.size(), 1u);
    EXPECT_TRUE(f.codes.empty());
    EXPECT_TRUE(log.Contains(log::LogLevel::Warn, "offsets out of order"));
    EXPECT_EQ(tags[1]->code, TagCode::End);  // the next tag is found where the font ends
}

TEST(HostileInputTest, TinyFilesCannotAskForGigabytes) {
    // Lengths and counts near their limits over a few bytes of data.
    BitWriter jpeg;
    jpeg.UI16(1);
    for (int b : {0xFF, 0xD8, 0xFF, 0xE0}) jpeg.UI8(b);
    for (int i = 0; i < 100; ++i) jpeg.UI8(i);
    std::vector<uint8_t> huge = test::MakeTag(21, jpeg.Get(), true);
    huge[2] = 0xF0;
    huge[3] = 0xFF;
    huge[4] = 0xFF;
    huge[5] = 0x7F;  // 2 GiB claimed, 106 bytes present
    const std::vector<uint8_t> file = test::MakeSwf(huge, false);
    ASSERT_LT(file.size(), 200u);
    InputMemoryStream memory(file.data(), static_cast<uint32_t>(file.size()));
    const test::FirstFrameSummary summary = test::ReadFirstFrame(memory, false);
    EXPECT_EQ(summary.status, test::FirstFrameStatus::EndsEarly);
    EXPECT_LE(summary.bitmapBytes, 106u);

    BitWriter font;  // 65535 glyphs with wide offsets in a 20-byte body
    font.UI16(1);
    font.UI8(DEFINEFONT::kWideOffsets | DEFINEFONT::kHasLayout);
    font.UI8(0);
    font.UI8(0);
    font.UI16(65535);
    for (int i = 0; i < 13; ++i) font.UI8(0xFF);
    BitWriter shape;  // 65535 fill styles in a few bytes
    shape.UI16(2);
    shape.Rect(0, 1, 0, 1);
    shape.UI8(255);
    shape.UI16(65535);
    for (int i = 0; i < 8; ++i) shape.UI8(0);
    BitWriter lossless;  // 65535 x 65535 pixels from 10 bytes of zlib data
    lossless.UI16(3);
    lossless.UI8(5);
    lossless.UI16(65535);
    lossless.UI16(65535);
    lossless.Bytes(test::Deflate({1, 2, 3, 4, 5, 6, 7, 8}));
    const auto tags = ReadAll(test::MakeSwf(test::Concat({test::MakeTag(48, font.Get()), test::MakeTag(22, shape.Get()),
                                                          test::MakeTag(20, lossless.Get())}),
                                            false));
    auto& f = dynamic_cast<DEFINEFONT&>(*tags[0]);
    EXPECT_TRUE(f.glyph_shapes.empty());
    EXPECT_TRUE(f.advances.empty());
    auto& s = dynamic_cast<DEFINESHAPE&>(*tags[1]);
    EXPECT_LE(s.shape.fill_styles.size(), 8u);

    const std::vector<uint8_t> bitmapFile = test::MakeSwf(test::MakeTag(20, lossless.Get()), false);
    InputMemoryStream bitmapMemory(bitmapFile.data(), static_cast<uint32_t>(bitmapFile.size()));
    const test::FirstFrameSummary bitmap = test::ReadFirstFrame(bitmapMemory, false);
    EXPECT_EQ(bitmap.bitmapErrors, 1u);
    EXPECT_LE(bitmap.bitmapBytes, 65535u * 4);
}

TEST(HostileInputTest, DeeplyNestedSpritesStopAtALimit) {
    std::vector<uint8_t> sprite = test::MakeTag(0, {});
    for (int level = 0; level < 3000; ++level) {
        BitWriter body;
        body.UI16(static_cast<uint32_t>(level));
        body.UI16(1);
        body.Bytes(sprite);
        sprite = test::MakeTag(39, body.Get(), true);
    }
    log::LogCapture log;
    const auto tags = ReadAll(test::MakeSwf(sprite, false));
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0]->code, TagCode::DefineSprite);
    EXPECT_EQ(tags[1]->code, TagCode::End);
    EXPECT_TRUE(log.Contains(log::LogLevel::Warn, "is nested 8 deep"));
}

// Records what a listener is shown of raw data.
class DataListener final : public test::SilentFieldListener {
public:
    std::vector<uint8_t> shown;
    void OnData(const char*, const void* data, uint32_t count, uint32_t, const char*) override {
        if (data != nullptr) shown.insert(shown.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count);
    }
};

// A plain file whose last tag claims more bytes than the file holds, and its compressed twin, read
// alike. The bytes missing from the JPEG tables read as zeros; before, the field listener was shown
// whatever an earlier read had left in the caller's buffer, so the digests of twins, and even of two
// reads of one file, differed.
TEST(HostileInputTest, PlainAndCompressedTwinsReadAlike) {
    const std::vector<uint8_t> present{1, 2, 3, 4};
    InputMemoryStream memory(present.data(), static_cast<uint32_t>(present.size()));
    BufferedStreamReader buffered(&memory);  // as a file is read (the memory stream zero-fills itself)
    SWFStream stream(buffered);
    DataListener listener;
    stream.SetListener(&listener);
    std::vector<uint8_t> buffer(16, 0xAA);  // what an earlier read left
    EXPECT_EQ(stream.ReadData(buffer.data(), 16, "data"), 4);
    std::vector<uint8_t> expected(16, 0);
    std::copy(present.begin(), present.end(), expected.begin());
    EXPECT_EQ(listener.shown, expected);

    BitWriter place;
    place.UI8(0x06);
    place.UI16(1);
    place.UI16(1);
    place.Matrix(40, 40);
    std::vector<uint8_t> cut = test::MakeTag(8, {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x10, 0x0B, 0x0C}, true);
    cut[2] = 0xE8;  // 1000 bytes claimed, 10 present
    cut[3] = 0x03;
    const std::vector<uint8_t> tags = test::Concat({test::SquareShape(1, 400, 32), test::MakeTag(26, place.Get()), cut});
    const auto read = [](const std::vector<uint8_t>& file) {
        InputMemoryStream source(file.data(), static_cast<uint32_t>(file.size()));
        return test::ReadFirstFrame(source, true);
    };
    const test::FirstFrameSummary plain = read(test::MakeSwf(tags, false));
    ASSERT_EQ(plain.tags.size(), 3u);
    EXPECT_EQ(plain.tags[2].code, TagCode::JPEGTables);
    for (const bool compressed : {true, false}) {
        const test::FirstFrameSummary twin = read(test::MakeSwf(tags, compressed));
        EXPECT_EQ(twin.status, plain.status) << compressed;
        EXPECT_EQ(twin.digest, plain.digest) << compressed;
        EXPECT_EQ(twin.bitmapBytes, plain.bitmapBytes) << compressed;
    }
}

TEST(HostileInputTest, TruncatedFilesEndWithEnd) {
    // A header length of 0 and data cut inside a tag both read as END, never as a failure.
    std::vector<uint8_t> file = test::MakeSwf(test::Concat({test::MakeTag(9, {1, 2, 3}), test::MakeTag(1, {})}), false);
    file.erase(file.end() - 3, file.end());
    const auto tags = ReadAll(file);
    EXPECT_EQ(tags.back()->code, TagCode::End);
    std::vector<uint8_t> zeroLength = test::MakeSwf(test::MakeTag(1, {}), false);
    for (int i = 4; i < 8; ++i) zeroLength[i] = 0;
    const auto none = ReadAll(zeroLength);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0]->code, TagCode::End);
}

// A shape declaring 65,535 fill styles over a few bytes once drew nothing and said nothing; a whole
// shape says nothing.
TEST(HostileInputTest, AShapeWhoseStylesRunPastItsTagIsSaid) {
    BitWriter head;
    head.UI16(7);
    head.Rect(0, 2000, 0, 2000);
    head.UI8(0xFF);
    head.UI16(65535);
    for (int i = 0; i < 6; ++i) head.UI8(0);
    for (const auto& [tag, said] : {std::pair{test::MakeTag(22, head.Get()), true}, {test::SquareShape(7, 2000, 22), false}}) {
        log::LogCapture log;
        const auto tags = ReadAll(test::MakeSwf(tag, false));
        ASSERT_EQ(tags[0]->code, TagCode::DefineShape2);
        EXPECT_EQ(log.Contains(log::LogLevel::Warn, "shape 7: its styles run past the end of its tag"), said) << said;
    }
}

}  // namespace
}  // namespace talvo::xvg::swf

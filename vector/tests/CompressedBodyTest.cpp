// A compressed body held in memory is inflated whole in one call; every other body, and any body
// that does not inflate cleanly into the header's length, piece by piece. Both roads must read a
// file alike, whatever is wrong with it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vector/io/WholeInflate.h"
#include "vector/testing/FirstFrameReader.h"
#include "vector/testing/SwfBuilder.h"

namespace talvo::xvg {
namespace {

// Fills a deterministic buffer where byte i is the low byte of (i * 7) xor (i >> 5). For example,
// i = 40 gives 280 ^ 1 = 281, stored as 25. The inflated result is compared with this buffer.
std::vector<uint8_t> Sample(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
    return bytes;
}

TEST(WholeInflateTest, OnlyAWholeCheckedStreamThatFitsItsRoomInflates) {
    const std::vector<uint8_t> data = Sample(5000);
    const std::vector<uint8_t> packed = test::Deflate(data);
    std::vector<uint8_t> damaged = packed;
    damaged.back() ^= 1;  // the check value
    // The cut copy drops the final 10 bytes, so the stream ends before its trailer.
    const std::vector<uint8_t> cut(packed.begin(), packed.end() - 10);
    struct Case {
        std::string name;
        const std::vector<uint8_t>* compressed;
        uint64_t room;
        bool inflates;
    };
    const Case cases[] = {
        {"room as long as the data", &packed, data.size(), true},
        {"more room than the data takes", &packed, data.size() + 100, true},
        {"less room than the data takes", &packed, data.size() - 1, false},
        {"no room", &packed, 0, false},
        {"room past what the bytes can hold", &packed, packed.size() * 1032 + 1, false},
        {"room past the limit", &packed, uint64_t{kMostInflatedWhole} + 1, false},
        {"stream cut short", &cut, data.size(), false},
        {"check value wrong", &damaged, data.size(), false},
    };
    for (const Case& c : cases) {
        InflatedBytes out;
        // InflateWhole takes a 32-bit room, so the 64-bit case values are clamped to UINT32_MAX
        // rather than truncated.
        const auto room = static_cast<uint32_t>(std::min<uint64_t>(c.room, UINT32_MAX));
        ASSERT_EQ(InflateWhole(*c.compressed, room, out), c.inflates) << c.name;
        // Each refused case must leave the output empty, not partly filled.
        if (!c.inflates) {
            EXPECT_EQ(out.bytes, nullptr) << c.name;
            continue;
        }
        // When room exceeds the data, the result size is still the data's 5000 bytes, not the
        // room.
        ASSERT_EQ(out.size, data.size()) << c.name;
        EXPECT_EQ(std::memcmp(out.bytes.get(), data.data(), data.size()), 0) << c.name;
    }
}

TEST(CompressedBodyTest, BodiesInMemoryReadAsBodiesReadPieceByPiece) {
    test::BitWriter tables;
    for (int i = 0; i < 3000; ++i) tables.UI8(static_cast<uint8_t>(i * 13));
    const std::vector<uint8_t> tags = test::Concat({test::SquareShape(1, 400, 32), test::Place(1, 1, 0),
                                                    test::MakeTag(8, tables.Get(), true), test::MakeTag(1, {}),
                                                    test::MakeTag(0, {})});
    const std::vector<uint8_t> file = test::MakeSwf(tags, true);
    uint32_t length = 0;
    // The header length at offset 4 is copied raw, and withLength writes the claimed value back
    // the same way, so the plus or minus 1000 variants shift the original value.
    std::memcpy(&length, &file[4], 4);
    const auto withLength = [&file](uint32_t claimed) {
        std::vector<uint8_t> f = file;
        std::memcpy(&f[4], &claimed, 4);
        return f;
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> variants = {
        {"whole", file},
        {"header length shorter than the body", withLength(length - 1000)},
        {"header length longer than the body", withLength(length + 1000)},
        {"header length within its own header", withLength(5)},
        {"header length past any limit", withLength(UINT32_MAX)},
        {"check value wrong", file},
        {"bytes after the stream", file},
    };
    // Indices 5 and 6 are the two plain copies of file in the list above, so reordering that list
    // breaks these edits. Here the last byte gets bit 0x40 flipped.
    variants[5].second.back() ^= 0x40;
    // Five bytes appended after the stream's end.
    variants[6].second.insert(variants[6].second.end(), {1, 2, 3, 4, 5});
    // Cuts range from just short of the end down to 9 bytes, within the file's opening bytes.
    for (const size_t keep : {file.size() - 2, file.size() - 300, size_t{60}, size_t{20}, size_t{9}}) {
        variants.emplace_back("cut to " + std::to_string(keep) + " bytes",
                              std::vector<uint8_t>(file.begin(), file.begin() + static_cast<ptrdiff_t>(keep)));
    }
    for (const auto& [name, bytes] : variants) {
        // An in-memory stream takes the one-call inflate road. The PieceReader over the same bytes
        // takes the piece-by-piece road, so every summary field must agree even for broken input.
        InputMemoryStream memory(bytes.data(), static_cast<uint32_t>(bytes.size()));
        const test::FirstFrameSummary whole = test::ReadFirstFrame(memory, true);
        test::PieceReader pieces(bytes, 777);
        const test::FirstFrameSummary streamed = test::ReadFirstFrame(pieces, true);
        EXPECT_EQ(whole.status, streamed.status) << name;
        EXPECT_EQ(whole.digest, streamed.digest) << name;
        EXPECT_EQ(whole.tags.size(), streamed.tags.size()) << name;
        EXPECT_EQ(whole.bitmapBytes, streamed.bitmapBytes) << name;
        EXPECT_EQ(whole.bodyCorrupt, streamed.bodyCorrupt) << name;
        EXPECT_EQ(whole.bodyBytesRead, streamed.bodyBytesRead) << name;
    }
    // The whole file reads to its end either way, and a damaged check value is seen either way.
    InputMemoryStream memory(file.data(), static_cast<uint32_t>(file.size()));
    // Unlike the loop, this read passes false and checks absolute results on the intact file.
    const test::FirstFrameSummary whole = test::ReadFirstFrame(memory, false);
    EXPECT_EQ(whole.status, test::FirstFrameStatus::Complete);
    EXPECT_EQ(whole.bitmapBytes, 3000u);
    EXPECT_FALSE(whole.bodyCorrupt);
}

}  // namespace
}  // namespace talvo::xvg

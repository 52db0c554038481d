// The SWF primitive reads, the reader chain under them and the fixed-point types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "vector/testing/SwfBuilder.h"
#include "vector/io/StreamReader.h"
#include "vector/io/ZStream.h"
#include "vector/swf/Conversions.h"
#include "vector/swf/SWFStream.h"

namespace talvo::xvg::swf {
namespace {

using test::BitWriter;

struct Bytes {
    explicit Bytes(std::vector<uint8_t> b) : data(std::move(b)), memory(data.data(), static_cast<uint32_t>(data.size())) {}
    std::vector<uint8_t> data;
    InputMemoryStream memory;
};

TEST(SWFStreamTest, VariableLengthIntegers) {
    Bytes max({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x2A});
    SWFStream s(max.memory);
    EXPECT_EQ(s.ReadVU32(), 4294967295u);
    // 0xFF carries seven value bits and a set high bit four times, then 0x0F adds bits 28 to 31
    // and ends the number, giving 0xFFFFFFFF; the 0x2A after it must still be unread.
    EXPECT_EQ(s.ReadUI8(), 0x2A);  // exactly five bytes taken
    Bytes small({0x7F});
    SWFStream t(small.memory);
    // A byte below 0x80 ends the number at once, so 0x7F alone reads as 127.
    EXPECT_EQ(t.ReadVU32(), 127u);
}

TEST(SWFStreamTest, HalfPrecisionFloats) {
    // Little-endian IEEE half floats: 0x3C00 is 1.0, 0xC000 is -2.0, 0x7C00 is infinity, 0x0001 is
    // the smallest subnormal 2^-24, and 0x7C01 is a NaN.
    Bytes b({0x00, 0x3C, 0x00, 0xC0, 0x00, 0x7C, 0x01, 0x00, 0x01, 0x7C});
    SWFStream s(b.memory);
    EXPECT_EQ(s.ReadFloat16(), 1.0f);
    EXPECT_EQ(s.ReadFloat16(), -2.0f);
    EXPECT_EQ(s.ReadFloat16(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(s.ReadFloat16(), std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isnan(s.ReadFloat16()));
}

TEST(SWFStreamTest, BitFields) {
    BitWriter w;
    // Five plus eighteen plus seventeen bits fill exactly five bytes, so the UI8 after Align
    // starts a fresh byte.
    w.UB(0b11111, 5);         // SB(5) = -1
    w.UB(0b0'1'0000000000000000, 18);  // FB(18) = 1.0
    w.UB(0b1'0000000000000000, 17);    // FB(17) of the same low bits = -1.0
    w.Align();
    w.UI8(0x5A);
    Bytes b(w.Get());
    SWFStream s(b.memory);
    // A width of zero consumes no bits and yields zero, signed or not.
    EXPECT_EQ(s.ReadUB(0), 0u);
    EXPECT_EQ(s.ReadSB(0), 0);
    EXPECT_EQ(s.ReadSB(5), -1);
    EXPECT_EQ(s.ReadFB(18), Fixed(65536));
    // The same sixteen low zero bits with a set top bit read as -65536 in a 17-bit two's
    // complement field.
    EXPECT_EQ(s.ReadFB(17), Fixed(-65536));
    EXPECT_EQ(s.ReadUI8(), 0x5A);  // the integer read drops the pending bits
}

TEST(SWFStreamTest, BitFieldsStraddleBytes) {
    BitWriter w;
    w.UB(21, 5);
    w.UB(0x1234, 13);
    w.Align();
    w.UI8(0x77);
    Bytes b(w.Get());
    SWFStream s(b.memory);
    EXPECT_EQ(s.ReadUB(5), 21u);
    EXPECT_EQ(s.ReadUB(13), 0x1234u);
    EXPECT_EQ(s.ReadUI8(), 0x77);
    // Eighteen bits take three bytes once aligned, plus the UI8, so four bytes have been used.
    EXPECT_EQ(s.GetPosition(), 4);
}

TEST(SWFStreamTest, Strings) {
    Bytes b({'A', 'b', 'c', 0, 'A', 'b', 'c', 'd', 'X', 'h', 'i', 0, 'z'});
    SWFStream s(b.memory);
    // The field is four bytes wide whether or not a NUL comes early: "Abc" stops at its NUL, and
    // "Abcd" has none.
    EXPECT_EQ(s.ReadFixedString(4), "Abc");
    EXPECT_EQ(s.ReadFixedString(4), "Abcd");
    EXPECT_EQ(s.ReadUI8(), 'X');
    EXPECT_EQ(s.ReadString(), "hi");
    EXPECT_EQ(s.ReadString(), "z");  // the end of the data ends the string
    EXPECT_TRUE(s.AtEnd());
}

TEST(SWFStreamTest, LimitedStreamsDeliverTheirBodyOnly) {
    Bytes b({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    SWFStream outer(b.memory);
    // The body takes the next three bytes of `outer`, so reads through it stop at byte 3.
    SWFStream body(outer, 3);
    uint8_t buffer[10] = {};
    EXPECT_EQ(body.Read(buffer, 10), 3);
    EXPECT_EQ(buffer[2], 3);
    // Reading past the body's end yields zero rather than bytes from `outer`.
    EXPECT_EQ(body.ReadUI16(), 0);
    EXPECT_TRUE(body.AtEnd());
    SWFStream empty(outer, 0);
    EXPECT_EQ(empty.ReadUI8(), 0);
    // The body's reads advanced `outer` past its three bytes, so the next outer byte is 4.
    EXPECT_EQ(outer.ReadUI8(), 4);
    // A body nested in a body ends where its parent ends.
    SWFStream parent(outer, 2);
    // The child asks for 100 bytes, but only the two bytes its parent holds are available.
    SWFStream child(parent, 100);
    EXPECT_EQ(child.BytesLeft(), 2u);
}

TEST(SWFStreamTest, FixedPointValues) {
    EXPECT_EQ(static_cast<double>(Twips(30)), 1.5);
    EXPECT_EQ(static_cast<double>(Fixed8(384)), 1.5);
    EXPECT_EQ(static_cast<double>(Fixed(-32768)), -0.5);
    // 3.0 times 0.5 in 16.16 fixed point gives 1.5, or 98304.
    EXPECT_EQ(Fixed(3 * 65536) * Fixed(65536 / 2), Fixed(3 * 32768));
    EXPECT_EQ(Fixed(65536) / Fixed(3 * 65536), Fixed(21845));  // truncated
    EXPECT_EQ(Fixed(-65536) / Fixed(3 * 65536), Fixed(-21845));  // toward zero
    // Dividing by zero yields zero instead of trapping.
    EXPECT_EQ(Fixed(5) / Fixed(0), Fixed(0));
    // The raw product 200·65536·100·65536 is far above 2^32, so the result is only right if the
    // multiply is done in a wider type.
    EXPECT_EQ(Fixed(200 * 65536) * Fixed(100 * 65536), Fixed(20000 * 65536));  // no 32-bit overflow inside
    EXPECT_LT(Twips(-1), Twips(0));
    // 0.07 units is 1.4 twips of 0.05 and snaps to one twip; 0.075 is 1.5 twips and rounds up to
    // two, giving 0.1.
    EXPECT_FLOAT_EQ(SnapToTwips(0.07f), 0.05f);
    EXPECT_FLOAT_EQ(RoundToTwips(0.075f), 0.1f);
}

TEST(ZStreamTest, InflatesPieceByPieceAndReportsCorruptData) {
    std::vector<uint8_t> plain(100000);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
    const std::vector<uint8_t> packed = test::Deflate(plain);
    test::PieceReader source(packed, 17);
    BufferedStreamReader file(&source);
    ZStreamReader inflater(&file);
    std::vector<uint8_t> out(plain.size() + 10);
    // The request is ten bytes longer than the data, so the count returned shows where the
    // inflated stream ended.
    EXPECT_EQ(inflater.Read(out.data(), static_cast<uint32_t>(out.size())), static_cast<int32_t>(plain.size()));
    out.resize(plain.size());
    EXPECT_EQ(out, plain);
    EXPECT_FALSE(inflater.Failed());

    // Half the packed stream inflates to some output and then runs out before its end, which must
    // be reported as a failure.
    std::vector<uint8_t> cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
    test::PieceReader cutSource(cut, 4096);
    BufferedStreamReader cutFile(&cutSource);
    ZStreamReader cutInflater(&cutFile);
    std::vector<uint8_t> partial(plain.size());
    const int32_t got = cutInflater.Read(partial.data(), static_cast<uint32_t>(partial.size()));
    EXPECT_GT(got, 0);
    EXPECT_LT(got, static_cast<int32_t>(plain.size()));
    EXPECT_TRUE(cutInflater.Failed());

    // Bytes of 0xAB do not form a valid compressed stream, so nothing is inflated.
    std::vector<uint8_t> junk(64, 0xAB);
    test::PieceReader junkSource(junk, 64);
    BufferedStreamReader junkFile(&junkSource);
    ZStreamReader junkInflater(&junkFile);
    EXPECT_EQ(junkInflater.Read(partial.data(), 100), 0);
    EXPECT_TRUE(junkInflater.Failed());
}

// Short reads come through the buffer, long ones go past it into the caller's memory, and a
// reader over memory lends the source's own bytes: whichever way, every read delivers the next
// bytes and the position counts exactly what was delivered or skipped.
TEST(ZStreamTest, LongAndShortReadsDeliverTheSameBytesOverEverySource) {
    std::vector<uint8_t> plain(300000);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>((i * 13) ^ (i >> 7));
    const std::vector<uint8_t> packed = test::Deflate(plain);
    // Read sizes in turn; a negative one skips that many bytes (no buffer).
    const std::vector<int32_t> reads{1, 70000, 3, 40000, -50000, 8191, -5, 32768, 200000};
    for (bool inflating : {false, true}) {
        const std::vector<uint8_t>& stored = inflating ? packed : plain;
        for (uint32_t piece : {0u, 17u, 65536u}) {  // 0: an InputMemoryStream
            SCOPED_TRACE(testing::Message() << (inflating ? "inflating" : "plain") << ", piece " << piece);
            InputMemoryStream memory(stored.data(), static_cast<uint32_t>(stored.size()));
            test::PieceReader pieces(stored, piece);
            // Piece size 0 reads straight from memory instead of through the piece reader.
            BufferedStreamReader file(piece == 0 ? static_cast<IStreamReader*>(&memory) : &pieces);
            // The inflater exists only in the inflating runs, so it is built in place when needed
            // rather than always.
            std::optional<ZStreamReader> inflater;
            if (inflating) inflater.emplace(&file);
            IStreamReader& reader = inflating ? static_cast<IStreamReader&>(*inflater) : file;
            size_t at = 0;
            for (const int32_t read : reads) {
                const auto length = static_cast<uint32_t>(std::abs(read));
                const size_t expected = std::min<size_t>(length, plain.size() - at);
                // The 0xEE filler exposes any byte the read claims to deliver but never writes.
                std::vector<uint8_t> out(length, 0xEE);
                const int32_t got = reader.Read(read < 0 ? nullptr : out.data(), length);
                ASSERT_EQ(got, static_cast<int32_t>(expected)) << "read of " << read << " at " << at;
                if (read > 0) {
                    EXPECT_TRUE(std::equal(out.begin(), out.begin() + got, plain.begin() + static_cast<std::ptrdiff_t>(at)))
                        << "read of " << read << " at " << at;
                }
                at += static_cast<size_t>(got);
                // The position must count skipped bytes as well as delivered ones.
                ASSERT_EQ(reader.GetPosition(), static_cast<int64_t>(at)) << "after a read of " << read;
            }
            EXPECT_EQ(at, plain.size());
            if (inflating) EXPECT_FALSE(inflater->Failed());
        }
    }
}

// Collects everything written in memory; its position is the number of bytes gathered so far.
class VectorWriter final : public IStreamWriter {
public:
    int64_t GetPosition() override { return static_cast<int64_t>(bytes.size()); }
    int32_t Write(const void* data, int32_t length) override {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + length);
        return length;
    }
    std::vector<uint8_t> bytes;
};

TEST(ZStreamTest, WriterOutputInflatesBack) {
    std::vector<uint8_t> plain(50000, 'x');
    VectorWriter sink;
    {
        ZStreamWriter writer(&sink, 6);
        EXPECT_EQ(writer.Write(plain.data(), 20000), 20000);
        EXPECT_EQ(writer.Write(plain.data() + 20000, 30000), 30000);
    }
    // The writer's output has to inflate through the same reader chain to exactly the 50000 bytes
    // it was given.
    test::PieceReader source(sink.bytes, 8192);
    BufferedStreamReader file(&source);
    ZStreamReader inflater(&file);
    std::vector<uint8_t> out(plain.size());
    EXPECT_EQ(inflater.Read(out.data(), static_cast<uint32_t>(out.size())), 50000);
    EXPECT_EQ(out, plain);
}

}  // namespace
}  // namespace talvo::xvg::swf

/*
 * Checks the Stream base and its implementations. Typed writers lay values out byte by byte and
 * return the count written. Typed readers read them back and leave the target alone when the bytes
 * run short, and ReadString refuses a stored length that is negative or larger than what the
 * stream can deliver. Further tests cover WriteStream's chunked copy and short writes,
 * VectorStreamWrapper's inserting and zero-filling writes, clamping of seeks before the start,
 * SizeCalculatorStream's counting without storage, and the binary form of a Path; UnsizedStream
 * and RecordingStream wrap a VectorStreamWrapper to hide the size, or to record read sizes and cap
 * writes.
 */
#include "foundation/fs/Stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/fs/MemoryStream.h"
#include "foundation/fs/PathStream.h"
#include "foundation/fs/SizeCalculatorStream.h"
#include "foundation/fs/VectorStreamWrapper.h"
#include "foundation/log/LogCapture.h"

namespace talvo {
namespace {

using Bytes = std::vector<uint8_t>;

// Bytes of a stream that does not know its size, so strings are read without a size check.
class UnsizedStream final : public Stream {
public:
    // bytes_ is declared before inner_, so it is built first and inner_ wraps the moved-in vector;
    // swapping the declarations would have inner_ wrap a vector not yet constructed.
    explicit UnsizedStream(Bytes bytes) : bytes_(std::move(bytes)), inner_(bytes_) {}
    int32_t Read(void* d, int32_t n) override { return inner_.Read(d, n); }
    int32_t Write(const void* s, int32_t n) override { return inner_.Write(s, n); }
    // Reporting -1 for both sizes hides how many bytes are left, which forces ReadString onto its
    // path without a size check.
    int64_t GetMaxSize() override { return -1; }
    int64_t GetSize() override { return -1; }
    int64_t GetPosition() override { return inner_.GetPosition(); }
    int64_t Seek(int64_t o, SeekOrigin origin) override { return inner_.Seek(o, origin); }

private:
    Bytes bytes_;
    VectorStreamWrapper inner_;
};

// Runs write against a stream over a fresh vector and returns the bytes; the writer's own return
// value goes to result when one is given.
Bytes Written(const std::function<int32_t(Stream&)>& write, int32_t* result = nullptr) {
    Bytes out;
    VectorStreamWrapper stream(out);
    const int32_t n = write(stream);
    if (result != nullptr) *result = n;
    return out;
}

TEST(Stream, TypedWritersByteLayout) {
    // Each case gives the exact bytes: values without an endian suffix (Int32, UInt32, Float,
    // Double) come out little-endian, and strings as a four-byte little-endian length followed by
    // the bytes with no terminator; a null C string is written as length zero.
    struct Case {
        const char* name;
        std::function<int32_t(Stream&)> write;
        Bytes want;
    } cases[] = {
        {"U8", [](Stream& s) { return s.WriteU8(0xAB); }, {0xAB}},
        {"I8", [](Stream& s) { return s.WriteI8(-2); }, {0xFE}},
        {"Bool", [](Stream& s) { return s.WriteBool(true); }, {0x01}},
        {"U16LE", [](Stream& s) { return s.WriteU16LE(0x0102); }, {0x02, 0x01}},
        {"U16BE", [](Stream& s) { return s.WriteU16BE(0x0102); }, {0x01, 0x02}},
        {"I16LE", [](Stream& s) { return s.WriteI16LE(-2); }, {0xFE, 0xFF}},
        {"I16BE", [](Stream& s) { return s.WriteI16BE(-2); }, {0xFF, 0xFE}},
        {"U32LE", [](Stream& s) { return s.WriteU32LE(0x01020304); }, {0x04, 0x03, 0x02, 0x01}},
        {"U32BE", [](Stream& s) { return s.WriteU32BE(0x01020304); }, {0x01, 0x02, 0x03, 0x04}},
        {"Int32", [](Stream& s) { return s.WriteInt32(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"I32BE", [](Stream& s) { return s.WriteI32BE(-256); }, {0xFF, 0xFF, 0xFF, 0x00}},
        {"UInt32", [](Stream& s) { return s.WriteUInt32(7); }, {0x07, 0, 0, 0}},
        {"U64LE", [](Stream& s) { return s.WriteU64LE(0x0102030405060708); }, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"U64BE", [](Stream& s) { return s.WriteU64BE(0x0102030405060708); }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"I64LE", [](Stream& s) { return s.WriteI64LE(-2); }, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"Float", [](Stream& s) { return s.WriteFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"F32BE", [](Stream& s) { return s.WriteF32BE(1.0f); }, {0x3F, 0x80, 0x00, 0x00}},
        {"Double", [](Stream& s) { return s.WriteDouble(2.0); }, {0, 0, 0, 0, 0, 0, 0x00, 0x40}},
        {"F64BE", [](Stream& s) { return s.WriteF64BE(2.0); }, {0x40, 0, 0, 0, 0, 0, 0, 0}},
        {"String", [](Stream& s) { return s.WriteString("abc"); }, {3, 0, 0, 0, 'a', 'b', 'c'}},
        {"EmptyString", [](Stream& s) { return s.WriteString(""); }, {0, 0, 0, 0}},
        {"CString", [](Stream& s) { return s.WriteCString("hi"); }, {2, 0, 0, 0, 'h', 'i'}},
        {"NullCString", [](Stream& s) { return s.WriteCString(nullptr); }, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        int32_t result = 0;
        EXPECT_EQ(Written(c.write, &result), c.want) << c.name;
        // Every writer returns the total bytes written, so "abc" reports 7: 4 for the length and 3
        // for the text.
        EXPECT_EQ(result, static_cast<int32_t>(c.want.size())) << c.name;
    }
}

TEST(Stream, TypedReadersReadBackWhatWasWritten) {
    Bytes data;
    VectorStreamWrapper out(data);
    // Values at the edges of their ranges, mixed byte orders and a string with non-ASCII bytes,
    // written back to back into data.
    out.WriteU8(200);
    out.WriteI8(-100);
    out.WriteBool(true);
    out.WriteU16BE(0xBEEF);
    out.WriteI16LE(-12345);
    out.WriteU32BE(0xDEADBEEF);
    out.WriteInt32(std::numeric_limits<int32_t>::min());
    out.WriteU64BE(0x0123456789ABCDEF);
    out.WriteI64LE(-9);
    out.WriteF32BE(-0.5f);
    out.WriteDouble(3.25);
    out.WriteString("caf\xC3\xA9");

    MemoryStream in(data.data(), static_cast<int32_t>(data.size()));
    uint8_t u8 = 0;
    int8_t i8 = 0;
    bool b = false;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    uint64_t u64 = 0;
    int64_t i64 = 0;
    float f = 0;
    double d = 0;
    std::string s;
    EXPECT_EQ(in.ReadU8(u8), 1);
    EXPECT_EQ(in.ReadI8(i8), 1);
    EXPECT_EQ(in.ReadBool(b), 1);
    EXPECT_EQ(in.ReadU16BE(u16), 2);
    EXPECT_EQ(in.ReadI16LE(i16), 2);
    EXPECT_EQ(in.ReadU32BE(u32), 4);
    EXPECT_EQ(in.ReadInt32(i32), 4);
    EXPECT_EQ(in.ReadU64BE(u64), 8);
    EXPECT_EQ(in.ReadI64LE(i64), 8);
    EXPECT_EQ(in.ReadF32BE(f), 4);
    EXPECT_EQ(in.ReadDouble(d), 8);
    // The string takes 9 bytes: the 4-byte length plus its 5 bytes.
    EXPECT_EQ(in.ReadString(s), 9);
    EXPECT_EQ(u8, 200);
    EXPECT_EQ(i8, -100);
    EXPECT_TRUE(b);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i16, -12345);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(i32, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(u64, 0x0123456789ABCDEFu);
    EXPECT_EQ(i64, -9);
    EXPECT_EQ(f, -0.5f);
    EXPECT_EQ(d, 3.25);
    EXPECT_EQ(s, "caf\xC3\xA9");

    // At the end a reader returns what Read gave and leaves the value alone.
    i32 = 42;
    // The stream is now at its end, so the read gives 0 and i32 keeps 42.
    EXPECT_EQ(in.ReadInt32(i32), 0);
    EXPECT_EQ(i32, 42);
    const Bytes two = {1, 2};
    MemoryStream shortStream(two.data(), 2);
    // Only 2 of the 4 bytes exist; the reader returns 2 and u32 keeps the value read earlier,
    // 0xDEADBEEF.
    EXPECT_EQ(shortStream.ReadU32LE(u32), 2);
    EXPECT_EQ(u32, 0xDEADBEEFu);
}

TEST(Stream, ReadStringKeepsTheStringOnANegativeOrMissingLength) {
    const Bytes minusOne = {0xFF, 0xFF, 0xFF, 0xFF, 'x'};
    MemoryStream in(minusOne.data(), 5);
    std::string s = "keep";
    // The stored length is -1; ReadString returns the 4 bytes consumed for the length and leaves s
    // unchanged.
    EXPECT_EQ(in.ReadString(s), 4);
    EXPECT_EQ(s, "keep");

    const Bytes truncated = {3, 0};
    MemoryStream tiny(truncated.data(), 2);
    // Only 2 bytes of the length are present, so 2 is returned and s is kept.
    EXPECT_EQ(tiny.ReadString(s), 2);
    EXPECT_EQ(s, "keep");
}

// A corrupt length must not make the reader allocate what it says: the stream cannot deliver it.
TEST(Stream, ReadStringRefusesALengthTheStreamCannotHold) {
    // The stored length is 2147483647 (0x7FFFFFFF), with only 'a' and 'b' after it.
    const Bytes huge = {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};
    log::LogCapture capture;
    std::string s = "keep";

    MemoryStream memory(huge.data(), static_cast<int32_t>(huge.size()));
    // A sized stream compares the length with the bytes left and fails with -1 before reading the
    // text.
    EXPECT_EQ(memory.ReadString(s), -1);
    EXPECT_EQ(s, "keep");

    Bytes copy = huge;
    VectorStreamWrapper vector(copy);
    EXPECT_EQ(vector.ReadString(s), -1);

    const Bytes fiveOfThree = {5, 0, 0, 0, 'a', 'b', 'c'};
    MemoryStream shortOne(fiveOfThree.data(), 7);
    // Here the length, 5, is small but still above the 3 bytes left, so it fails the same way.
    EXPECT_EQ(shortOne.ReadString(s), -1);
    EXPECT_EQ(s, "keep");

    UnsizedStream unsized(huge);
    // Without a size the check cannot happen up front; the read stops when the stream runs dry
    // after 2 bytes and still returns -1.
    EXPECT_EQ(unsized.ReadString(s), -1);
    EXPECT_EQ(s, "keep");

    // Sized streams report the length against the bytes left; the unsized one reports how far it
    // got.
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"Stream::ReadString: stored length 2147483647 exceeds the 2 bytes left",
                                        "Stream::ReadString: stored length 2147483647 exceeds the 2 bytes left",
                                        "Stream::ReadString: stored length 5 exceeds the 3 bytes left",
                                        "Stream::ReadString: the stream ended after 2 of 2147483647 bytes"}));
}

TEST(Stream, ReadStringOfALongStringFromAnUnsizedStream) {
    // A long string read without a size check, with one 'y' at 150000 so any misplaced or lost
    // part of the text makes the comparison fail.
    std::string text(200000, 'z');
    text[150000] = 'y';
    Bytes bytes;
    VectorStreamWrapper(bytes).WriteString(text);
    UnsizedStream in(bytes);
    std::string s;
    // 200000 bytes of text plus the 4-byte length.
    EXPECT_EQ(in.ReadString(s), 200004);
    EXPECT_EQ(s, text);
}

// Serves reads from a vector and records their sizes; takes at most `writeLimit` bytes per write.
class RecordingStream final : public Stream {
public:
    // Same member order as UnsizedStream: bytes_ must be declared before inner_.
    explicit RecordingStream(Bytes bytes, int32_t writeLimit = std::numeric_limits<int32_t>::max())
        : bytes_(std::move(bytes)), inner_(bytes_), writeLimit_(writeLimit) {}
    int32_t Read(void* d, int32_t n) override {
        // Records the size of each request, so tests can see how the caller splits its reads.
        reads.push_back(n);
        return inner_.Read(d, n);
    }
    // Passes on at most writeLimit_ bytes, imitating a target that accepts only part of a write.
    int32_t Write(const void* s, int32_t n) override { return inner_.Write(s, std::min(n, writeLimit_)); }
    int64_t GetMaxSize() override { return -1; }
    int64_t GetSize() override { return inner_.GetSize(); }
    int64_t GetPosition() override { return inner_.GetPosition(); }
    int64_t Seek(int64_t o, SeekOrigin origin) override { return inner_.Seek(o, origin); }

    std::vector<int32_t> reads;
    const Bytes& Data() const { return bytes_; }

private:
    Bytes bytes_;
    VectorStreamWrapper inner_;
    int32_t writeLimit_;
};

TEST(Stream, WriteStreamCopiesThroughABoundedBuffer) {
    Bytes source(100000);
    // i * 7 cast to a byte gives a varying pattern, so a misplaced chunk would not compare equal.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7);
    RecordingStream from(source);
    Bytes target;
    VectorStreamWrapper to(target);
    EXPECT_EQ(to.WriteStream(from, 100000), 100000);
    EXPECT_EQ(target, source);
    // The copy goes through a 32768-byte buffer: three full reads make 98304, and the last read
    // asks only for the remaining 1696 to reach 100000.
    EXPECT_EQ(from.reads, (std::vector<int32_t>{32768, 32768, 32768, 1696}));

    // from sits at its end after the full copy, so nothing is copied.
    EXPECT_EQ(to.WriteStream(from, 100), 0) << "the source is at its end";
    from.Seek(99990, SeekOrigin::Begin);
    // From 99990 only 10 bytes remain, fewer than the 100 asked for.
    EXPECT_EQ(to.WriteStream(from, 100), 10) << "no more than the source holds";
    // Asking for zero bytes copies nothing, even with the stream as its own source.
    EXPECT_EQ(to.WriteStream(to, 0), 0);
}

TEST(Stream, WriteStreamLeavesUnwrittenBytesInTheSource) {
    RecordingStream from(Bytes{1, 2, 3, 4, 5, 6});
    RecordingStream to(Bytes{}, 4);
    // to accepts only 4 of the 6 bytes.
    EXPECT_EQ(to.WriteStream(from, 6), 4);
    // The source ends just past the accepted bytes, so 5 and 6 are still there to be read.
    EXPECT_EQ(from.GetPosition(), 4);
    EXPECT_EQ(to.Data(), (Bytes{1, 2, 3, 4}));
}

TEST(VectorStreamWrapper, WritesInsertAndFillGapsWithZeros) {
    Bytes v;
    VectorStreamWrapper s(v);
    // Seeking past the end is allowed; the next write fills the gap with zeros.
    EXPECT_EQ(s.Seek(5, SeekOrigin::Begin), 5);
    EXPECT_EQ(s.Write("ab", 2), 2);
    EXPECT_EQ(v, (Bytes{0, 0, 0, 0, 0, 'a', 'b'}));
    // The vector holds 7 bytes, so 2 before the end is position 5.
    EXPECT_EQ(s.Seek(-2, SeekOrigin::End), 5);
    // Writing inserts rather than overwrites, so 'a' and 'b' move back behind "XY".
    EXPECT_EQ(s.Write("XY", 2), 2);
    EXPECT_EQ(v, (Bytes{0, 0, 0, 0, 0, 'X', 'Y', 'a', 'b'})) << "bytes after the position move back";
    EXPECT_EQ(s.GetPosition(), 7);
    char buf[8];
    // From position 7 only the 2 moved bytes remain; the next read returns 0.
    EXPECT_EQ(s.Read(buf, 8), 2);
    EXPECT_EQ(s.Read(buf, 8), 0);
}

TEST(Stream, SeekBeforeTheBeginningStopsAtZero) {
    Bytes v = {1, 2, 3};
    VectorStreamWrapper vector(v);
    MemoryStream memory(16, 16);
    SizeCalculatorStream counter;
    for (Stream* s : std::initializer_list<Stream*>{&vector, &memory, &counter}) {
        // A negative target from either origin is clamped to 0 for each of the three kinds of
        // stream.
        EXPECT_EQ(s->Seek(-5, SeekOrigin::Begin), 0);
        EXPECT_EQ(s->GetPosition(), 0);
        EXPECT_EQ(s->Seek(-5, SeekOrigin::Current), 0);
    }
}

TEST(SizeCalculatorStream, CountsBytesWithoutStoringThem) {
    SizeCalculatorStream s;
    EXPECT_EQ(s.WriteInt32(1), 4);
    EXPECT_EQ(s.WriteString("ab"), 6);
    // 4 for the int plus 6 for the string (a 4-byte length and "ab").
    EXPECT_EQ(s.GetSize(), 10);
    EXPECT_EQ(s.GetPosition(), 10);
    // A path takes 4 bytes for its root, 4 for the length and 3 for "x/y", 11 in all, bringing the
    // size to 21.
    EXPECT_EQ(WritePath(s, Path(Root::Cache, "x/y")), 11);
    EXPECT_EQ(s.GetSize(), 21);
    EXPECT_EQ(s.Seek(-1, SeekOrigin::Current), 20);
    EXPECT_EQ(s.Seek(3, SeekOrigin::Begin), 3);

    log::LogCapture capture;
    // Seeking from the end is not supported: the call returns 0 and logs an error.
    EXPECT_EQ(s.Seek(0, SeekOrigin::End), 0);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"SizeCalculatorStream SEEK_END not supported."});
}

TEST(PathStream, BinaryForm) {
    Bytes bytes;
    VectorStreamWrapper out(bytes);
    // 11 bytes: the root's value 6 as four little-endian bytes, then the string's length 3 and its
    // bytes.
    EXPECT_EQ(WritePath(out, Path(Root::Cache, "a/b")), 11);
    EXPECT_EQ(bytes, (Bytes{6, 0, 0, 0, 3, 0, 0, 0, 'a', '/', 'b'}));

    // Rewind returns to the start of the same vector, so the record just written is read back.
    out.Rewind();
    Path read;
    EXPECT_TRUE(ReadPath(out, read));
    EXPECT_EQ(read, Path(Root::Cache, "a/b"));

    // A stored string is normalised again.
    const Bytes raw = {2, 0, 0, 0, 5, 0, 0, 0, 'a', '\\', '\\', 'b', '/'};
    MemoryStream in(raw.data(), static_cast<int32_t>(raw.size()));
    EXPECT_TRUE(ReadPath(in, read));
    // The result equals Path(Root::AppRoot, "a/b"): root value 2 reads as AppRoot, and the doubled
    // backslash and trailing slash of the stored text are folded away.
    EXPECT_EQ(read, Path(Root::AppRoot, "a/b"));
}

TEST(PathStream, ReadPathRejectsBrokenRecords) {
    // Each record goes wrong at a different step: within the root, before the length, at a
    // negative length, or inside the string.
    const Bytes cases[] = {
        {6, 0, 0},                               // root cut short
        {6, 0, 0, 0},                            // no length
        {6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},    // negative length
        {6, 0, 0, 0, 4, 0, 0, 0, 'a', 'b'},      // string cut short
    };
    // The capture keeps the logged errors out of the test output; their text is not checked here.
    log::LogCapture capture;
    for (const Bytes& bytes : cases) {
        MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        Path path(Root::Temporary, "kept");
        EXPECT_FALSE(ReadPath(in, path)) << ::testing::PrintToString(bytes);
        // A rejected record leaves the path it was given unchanged.
        EXPECT_EQ(path, Path(Root::Temporary, "kept"));
    }
}

}  // namespace
}  // namespace talvo

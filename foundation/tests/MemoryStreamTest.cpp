/*
 * Tests MemoryStream in three modes: an owned buffer that grows in whole steps, a writable view
 * over a caller's buffer that never grows, and a read-only view or empty stream that refuses
 * writes. Reading, writing and seeking share one position and one size. The tests also cover copy
 * and move, switching modes with SetData, SetWritableData and Reset, and WriteStream, which pulls
 * bytes from another stream straight into the buffer.
 */
#include "foundation/fs/MemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/fs/VectorStreamWrapper.h"
#include "foundation/log/LogCapture.h"

namespace talvo {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(MemoryStream, OwnedBufferGrowsByWholeSteps) {
    struct Case {
        // The fields are starting capacity, growth step, bytes written and the capacity expected
        // after the write.
        int32_t capacity, step, write, wantCapacity;
    } cases[] = {
        {0, 16384, 20000, 32768},
        {0, 16384, 16384, 32768},
        {0, 16384, 100, 16384},
        {100, 16384, 100, 100},  // fits: no growth
        {0, 10, 25, 30},
        {0, 0, 3, 4},  // a zero step is taken as 1
    };
    // When a write does not fit, capacity becomes the next whole multiple of the step above the
    // needed size, never equal to it. For example, 20000 or 16384 bytes at step 16384 both give
    // 32768, 25 bytes at step 10 give 30, and 3 bytes at step 1 give 4.
    for (const Case& c : cases) {
        MemoryStream s(c.capacity, c.step);
        const Bytes data(static_cast<std::size_t>(c.write), 0x5A);
        EXPECT_EQ(s.Write(data.data(), c.write), c.write);
        EXPECT_EQ(s.GetCapacity(), c.wantCapacity) << c.capacity << "/" << c.step << "/" << c.write;
        EXPECT_EQ(s.GetSize(), c.write);
        // An owned buffer reports -1 as its maximum size, meaning it has no cap.
        EXPECT_EQ(s.GetMaxSize(), -1);
        EXPECT_EQ(Bytes(s.GetData(), s.GetData() + c.write), data);
    }
}

TEST(MemoryStream, GrowingKeepsContentAndSeekingPastTheEndLeavesZeros) {
    MemoryStream s(4, 4);
    s.Write("abcd", 4);
    // Seeking 2 past the end of 4 bytes is allowed. Once the write lands at 6, the gap reads back
    // as zeros.
    EXPECT_EQ(s.Seek(2, SeekOrigin::End), 6);
    EXPECT_EQ(s.Write("xy", 2), 2);
    EXPECT_EQ(s.GetSize(), 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.GetData()), 8), std::string("abcd\0\0xy", 8));
    EXPECT_EQ(s.Seek(1, SeekOrigin::Begin), 1);
    char buf[3];
    EXPECT_EQ(s.Read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "bcd");
    EXPECT_EQ(s.Seek(100, SeekOrigin::Begin), 100) << "an owned buffer has no upper cap";
    // A read from beyond the size returns 0 bytes.
    EXPECT_EQ(s.Read(buf, 3), 0);
}

TEST(MemoryStream, WritableViewNeverGrows) {
    uint8_t buffer[10] = {};
    // The arguments are buffer, current length and capacity, and the capacity is a hard limit.
    MemoryStream s(buffer, 4, 10);
    EXPECT_EQ(s.GetSize(), 4);
    EXPECT_EQ(s.GetMaxSize(), 10);
    EXPECT_EQ(s.Seek(8, SeekOrigin::Begin), 8);
    // Only the 2 bytes that fit below capacity 10 are written, and the returned count says so.
    EXPECT_EQ(s.Write("12345", 5), 2);
    EXPECT_EQ(s.GetSize(), 10);
    EXPECT_EQ(buffer[8], '1');
    EXPECT_EQ(buffer[9], '2');
    EXPECT_EQ(s.Write("z", 1), 0);
    EXPECT_EQ(s.Seek(50, SeekOrigin::Begin), 10) << "a view caps the position at its capacity";
    // Reserve cannot enlarge a view, so it returns false.
    EXPECT_FALSE(s.Reserve(1));
    EXPECT_EQ(s.WritableData(), buffer);

    MemoryStream larger(buffer, 6, 2);
    EXPECT_EQ(larger.GetCapacity(), 6) << "capacity is the larger of length and capacity";
}

TEST(MemoryStream, ReadOnlyStreamsRefuseWrites) {
    const uint8_t bytes[3] = {1, 2, 3};
    // A const buffer gives a read-only view, and a default-constructed stream is read-only too.
    MemoryStream view(bytes, 3);
    MemoryStream empty;
    Bytes other = {9, 9};
    VectorStreamWrapper source(other);
    log::LogCapture capture;

    // Each refused write returns -1 and logs one error, in call order.
    EXPECT_EQ(view.Write("x", 1), -1);
    EXPECT_EQ(empty.Write("x", 1), -1);
    EXPECT_EQ(view.WriteStream(source, 2), -1);
    EXPECT_EQ(view.WritableData(), nullptr);
    EXPECT_EQ(view.GetData(), bytes);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"MemoryStream::Write: attempted to write to a read-only stream",
                                        "MemoryStream::Write: attempted to write to a read-only stream",
                                        "MemoryStream::WriteStream: attempted to write to a read-only stream",
                                        "MemoryStream::WritableData: attempted to access read-only stream"}));
    EXPECT_EQ(empty.GetMaxSize(), 0);
    // An empty stream has capacity 0, so seeks are capped at 0.
    EXPECT_EQ(empty.Seek(5, SeekOrigin::Begin), 0);
}

TEST(MemoryStream, CopyDuplicatesOwnedBuffersAndSharesViews) {
    MemoryStream owned(8, 8);
    owned.Write("abc", 3);
    // Copying an owned stream duplicates its bytes and its position, so writes to the copy leave
    // the source alone.
    MemoryStream copy(owned);
    EXPECT_NE(copy.GetData(), owned.GetData());
    EXPECT_EQ(copy.GetPosition(), 3);
    copy.Rewind();
    copy.Write("X", 1);
    EXPECT_EQ(owned.GetData()[0], 'a');
    EXPECT_EQ(copy.GetData()[0], 'X');

    uint8_t buffer[4] = {'v', 'i', 'e', 'w'};
    MemoryStream view(buffer, 4, 4);
    MemoryStream viewCopy = view;
    // Copying a view shares the caller's buffer instead of duplicating it.
    EXPECT_EQ(viewCopy.GetData(), buffer);

    MemoryStream moved(std::move(owned));
    EXPECT_EQ(moved.GetSize(), 3);
    EXPECT_EQ(moved.GetData()[2], 'c');
    EXPECT_EQ(owned.GetData(), nullptr);  // NOLINT(bugprone-use-after-move): moved-from state is specified
    EXPECT_FALSE(owned.IsWritable());
    EXPECT_EQ(owned.GetSize(), 0);

    // Copy assignment into an existing owned stream also duplicates the bytes.
    copy = moved;
    EXPECT_EQ(copy.GetData()[0], 'a');
    EXPECT_NE(copy.GetData(), moved.GetData());
}

TEST(MemoryStream, SetDataAndResetReleaseTheOwnedBuffer) {
    MemoryStream s(16, 16);
    s.Write("abc", 3);
    const uint8_t bytes[2] = {7, 8};
    // SetData drops the owned buffer and becomes a read-only view, restarting at position 0.
    s.SetData(bytes, 2);
    EXPECT_FALSE(s.IsWritable());
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.GetSize(), 2);
    uint8_t buffer[4] = {};
    s.SetWritableData(buffer, 0, 4);
    EXPECT_TRUE(s.IsWritable());
    // Writing 6 bytes into a view of capacity 4 stores only 4.
    EXPECT_EQ(s.Write("abcdef", 6), 4);
    // After Reset the stream holds no data and is not writable.
    s.Reset();
    EXPECT_EQ(s.GetData(), nullptr);
    EXPECT_FALSE(s.IsWritable());
}

TEST(MemoryStream, WriteStreamReadsStraightIntoTheBuffer) {
    Bytes source(40000, 0x11);
    source[39999] = 0x22;
    VectorStreamWrapper from(source);
    MemoryStream to(0, 16384);
    // By the growth rule, the next whole multiple of 16384 above 40000 is 49152.
    EXPECT_EQ(to.WriteStream(from, 1 << 30), 40000) << "no more than the source holds";
    EXPECT_EQ(to.GetCapacity(), 49152);
    EXPECT_EQ(to.GetData()[39999], 0x22);
    // The source is exhausted, so a second copy returns 0.
    EXPECT_EQ(to.WriteStream(from, 10), 0);

    uint8_t buffer[5] = {};
    MemoryStream view(buffer, 0, 5);
    from.Rewind();
    // The view takes only the 5 bytes that fit, and the source advances by just those 5.
    EXPECT_EQ(view.WriteStream(from, 100), 5);
    EXPECT_EQ(from.GetPosition(), 5);

    EXPECT_EQ(to.Seek(10, SeekOrigin::Begin), 10);
    EXPECT_EQ(to.WriteStream(to, 7), 7) << "copying a stream onto itself only moves the position";
    EXPECT_EQ(to.GetPosition(), 17);
}

}  // namespace
}  // namespace talvo

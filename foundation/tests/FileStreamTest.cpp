/*
 * Tests FileStream, a block buffer over a File, using CountingFile, an in-memory File that counts
 * the Read and Seek calls that reach it. The first test traces one-byte reads, seeks inside and
 * outside the current block, and reads at the end of the file. The second shows that a failing
 * file seek comes back as -1. The third writes typed values through a real FilePosix file, reads
 * them back with a smaller block, and shows a bad string length being refused.
 */
#include "foundation/fs/FileStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/fs/FilePosix.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"

namespace talvo {
namespace {

// A file in memory that counts the calls a FileStream makes.
class CountingFile final : public File {
public:
    explicit CountingFile(std::string content) : content_(std::move(content)) {}
    int32_t Read(void* d, int32_t n) override {
        ++reads;
        // Copies at most what lies between the position and the end. A position past the end gives
        // a negative span, which is clamped to 0, so such reads return 0.
        const int32_t k = std::max<int32_t>(0, std::min<int32_t>(n, static_cast<int32_t>(content_.size()) - pos_));
        std::memcpy(d, content_.data() + pos_, static_cast<std::size_t>(k));
        pos_ += k;
        return k;
    }
    int32_t Write(const void* s, int32_t n) override {
        // Overwrites in place and grows the string when the write runs past its end, as a file
        // would.
        content_.replace(static_cast<std::size_t>(pos_), static_cast<std::size_t>(n), static_cast<const char*>(s),
                         static_cast<std::size_t>(n));
        pos_ += n;
        return n;
    }
    int64_t GetSize() override { return static_cast<int64_t>(content_.size()); }
    int64_t Tell() override { return pos_; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override {
        ++seeks;
        // Any origin other than Begin or Current counts from the end. The call is counted even
        // when it fails.
        const int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos_ : GetSize();
        const int64_t target = base + offset;
        if (target < 0 || failSeeks) return -1;
        pos_ = static_cast<int32_t>(target);
        return pos_;
    }
    void Flush() override {}

    int reads = 0;
    int seeks = 0;
    // When set, every Seek fails with -1 after it is counted, whatever its target.
    bool failSeeks = false;
    const std::string& Content() const { return content_; }

private:
    std::string content_;
    int32_t pos_ = 0;
};

TEST(FileStream, ReadsWholeBlocksAndSeeksInsideThem) {
    CountingFile file("0123456789");
    FileStream s(file, 4);
    char c = 0;
    std::string got;
    // With block size 4, the first read loads "0123" and the fifth loads "4567". Six one-byte
    // reads therefore cost two file reads and leave the position at 6, inside the block [4,8).
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(s.Read(&c, 1), 1);
        got.push_back(c);
    }
    EXPECT_EQ(file.reads, 2) << "small reads are served from whole blocks";
    EXPECT_EQ(s.GetPosition(), 6);
    EXPECT_EQ(s.GetBufferedSize(), 4);
    // 6-2=4 and 4+3=7 both stay in [4,8), so the stream moves within its buffer. The loop then
    // reads "7", loads "89" and gets one empty read, which is why "6" is missing from got.
    EXPECT_EQ(s.Seek(-2, SeekOrigin::Current), 4);
    EXPECT_EQ(s.Seek(3, SeekOrigin::Current), 7);
    EXPECT_EQ(file.seeks, 0) << "both targets lie inside the current block";
    while (s.Read(&c, 1) == 1) got.push_back(c);
    EXPECT_EQ(got, "012345789");
    EXPECT_EQ(file.reads, 4) << "one more block and one empty read at the end";
    EXPECT_EQ(s.GetPosition(), 10);

    // Position 3 lies outside the last block [8,10), so this seek must go to the file.
    EXPECT_EQ(s.Seek(3, SeekOrigin::Begin), 3);
    EXPECT_EQ(file.seeks, 1);
    char buf[5] = {};
    EXPECT_EQ(s.Read(buf, 5), 5);
    EXPECT_EQ(std::string(buf, 5), "34567");
    // 10-4=6, and only four bytes remain after it, so the five-byte read returns 4.
    EXPECT_EQ(s.Seek(-4, SeekOrigin::End), 6);
    EXPECT_EQ(s.Read(buf, 5), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(s.GetSize(), 10);
    EXPECT_EQ(s.GetMaxSize(), -1);
}

TEST(FileStream, AFailedFileSeekIsReported) {
    CountingFile file("0123456789");
    FileStream s(file, 4);
    file.failSeeks = true;
    // Nothing has been read yet, so the seek goes to the file, and the file's failure is passed
    // on.
    EXPECT_EQ(s.Seek(9, SeekOrigin::Begin), -1);
    EXPECT_EQ(s.Seek(-1, SeekOrigin::Begin), -1);
}

TEST(FileStream, TypedDataThroughARealFile) {
    test::TempFolder dir;
    const std::string path = dir.File("data.bin");
    {
        // The inner scope destroys out before file, the reverse of their declaration, so any bytes
        // out still holds reach the file before it is reopened for reading.
        auto file = FilePosix::Open(path, FileOpenMode::FS_WRITE);
        ASSERT_NE(file, nullptr);
        FileStream out(*file, 1024);
        // Nine bytes for a five-character string means four bytes are written along with the
        // characters.
        EXPECT_EQ(out.WriteString("hello"), 9);
        EXPECT_EQ(out.WriteU32BE(0xCAFEF00D), 4);
    }
    auto file = FilePosix::Open(path, FileOpenMode::FS_READ);
    ASSERT_NE(file, nullptr);
    // A 4-byte block makes both the string and the number span several blocks.
    FileStream in(*file, 4);
    std::string s;
    uint32_t v = 0;
    EXPECT_EQ(in.ReadString(s), 9);
    EXPECT_EQ(in.ReadU32BE(v), 4);
    EXPECT_EQ(s, "hello");
    EXPECT_EQ(v, 0xCAFEF00Du);

    // A corrupt length is checked against what the file still holds.
    in.Rewind();
    // Position 5 lies inside the written string, so ReadString takes its length from the wrong
    // bytes. That length exceeds what is left, so ReadString returns -1 and s keeps its old value.
    EXPECT_EQ(in.Seek(5, SeekOrigin::Current), 5);
    log::LogCapture capture;
    EXPECT_EQ(in.ReadString(s), -1);
    EXPECT_EQ(s, "hello");
}

}  // namespace
}  // namespace talvo

// The outside SWF files: every one reads to the end of its first frame, plain and compressed
// encodings of a file read alike, and the tag sequence matches an independent parser's.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "vector/testing/SwfBuilder.h"
#include "TestData.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/LogCapture.h"
#include "vector/io/CoreReaderAdapter.h"
#include "vector/swf/FirstFrameReader.h"

namespace talvo::xvg::swf {
namespace {

FirstFrameSummary ReadBytes(const std::vector<uint8_t>& bytes) {
    InputMemoryStream source(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return ReadFirstFrame(source, true);
}

// The same file with its body inflated: an "FWS" twin of a "CWS" file.
std::vector<uint8_t> Inflated(const std::vector<uint8_t>& cws) {
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    std::vector<uint8_t> out(cws.begin(), cws.begin() + 8);
    out[0] = 'F';
    z.next_in = const_cast<Bytef*>(cws.data() + 8);
    z.avail_in = static_cast<uInt>(cws.size() - 8);
    std::vector<uint8_t> piece(1 << 16);
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = piece.data();
        z.avail_out = static_cast<uInt>(piece.size());
        result = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), piece.begin(), piece.end() - z.avail_out);
    }
    inflateEnd(&z);
    EXPECT_EQ(result, Z_STREAM_END);
    return out;
}

TEST(TestFilesTest, EveryFileReadsToTheEndOfItsFirstFrame) {
    TALVO_REQUIRE_SWF_TESTDATA();
    const auto files = test::SwfTestFiles();
    ASSERT_GT(files.size(), 30u);
    int32_t read = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = test::ReadWholeFile(path);
        ASSERT_GE(bytes.size(), 8u);
        if (bytes[0] == 'Z') continue;  // the LZMA file, refused below
        // Through the engine's Stream, as a loader would read it.
        MemoryStream memory(bytes.data(), static_cast<int32_t>(bytes.size()));
        CoreReaderAdapter<Stream> source(memory);
        log::LogCapture log;
        const FirstFrameSummary summary = ReadFirstFrame(source, false);
        EXPECT_EQ(summary.status, FirstFrameStatus::Complete);
        EXPECT_EQ(summary.bitmapErrors, 0u);
        EXPECT_FALSE(summary.bodyCorrupt);
        EXPECT_TRUE(log.Messages(log::LogLevel::Error).empty()) << ::testing::PrintToString(log.Messages());
        EXPECT_EQ(summary.tags.back().code, summary.tags.back().code == TagCode::End ? TagCode::End : TagCode::ShowFrame);
        ++read;
    }
    EXPECT_GT(read, 30);
}

TEST(TestFilesTest, TheLzmaFileIsRefused) {
    TALVO_REQUIRE_SWF_TESTDATA();
    const auto bytes = test::ReadWholeFile(test::SwfTestDataDir() / "parse/avm2_array_concat.swf");
    ASSERT_EQ(bytes.at(0), 'Z');
    log::LogCapture log;
    const FirstFrameSummary summary = ReadBytes(bytes);
    EXPECT_EQ(summary.kind, SwfKind::Lzma);
    EXPECT_EQ(summary.status, FirstFrameStatus::NotSwf);
    EXPECT_TRUE(log.Contains(log::LogLevel::Error, "OpenSwfReader: LZMA-compressed SWF files (ZWS) are not supported"));
}

TEST(TestFilesTest, PlainAndCompressedEncodingsReadAlike) {
    TALVO_REQUIRE_SWF_TESTDATA();
    for (const auto& path : test::SwfTestFiles()) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = test::ReadWholeFile(path);
        if (bytes[0] != 'C') continue;
        const FirstFrameSummary compressed = ReadBytes(bytes);
        const FirstFrameSummary plain = ReadBytes(Inflated(bytes));
        EXPECT_EQ(plain.kind, SwfKind::Plain);
        EXPECT_EQ(compressed.status, plain.status);
        EXPECT_EQ(compressed.digest, plain.digest);
        EXPECT_EQ(compressed.records, plain.records);
        EXPECT_EQ(compressed.bitmapBytes, plain.bitmapBytes);
        ASSERT_EQ(compressed.tags.size(), plain.tags.size());
        for (size_t i = 0; i < plain.tags.size(); ++i) {
            EXPECT_EQ(compressed.tags[i].code, plain.tags[i].code);
            EXPECT_EQ(compressed.tags[i].length, plain.tags[i].length);
            // The plain file counts its 8 header bytes, the inflated body does not.
            EXPECT_EQ(compressed.tags[i].offset + 8, plain.tags[i].offset);
        }
    }
}

// python3-yaswfp parses every tag of the file; its sequence must begin with the first frame's.
TEST(TestFilesTest, TagSequenceMatchesAnIndependentParser) {
    TALVO_REQUIRE_SWF_TESTDATA();
    if (std::system("/usr/bin/python3 -c 'import yaswfp' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Debian's python3-yaswfp is not installed (packages.txt lists it)";
    }
    std::string command = "/usr/bin/python3 " TALVO_SOURCE_DIR "/vector/tests/yaswfp_tags.py";
    // The other parser is slow on the two multi-megabyte files; the rest are compared.
    std::vector<std::filesystem::path> files;
    for (const auto& path : test::SwfTestFiles()) {
        if (std::filesystem::file_size(path) < 512 * 1024) files.push_back(path);
    }
    for (const auto& path : files) command += " '" + path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);

    int32_t compared = 0;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string path;
        fields >> path;
        SCOPED_TRACE(path);
        std::vector<TagInfo> theirs;
        std::string item;
        bool failed = false;
        while (fields >> item) {
            if (item == "ERROR") {
                failed = true;
                break;
            }
            TagInfo t;
            unsigned code = 0, length = 0;
            long long offset = 0;
            ASSERT_EQ(std::sscanf(item.c_str(), "%u,%u,%lld", &code, &length, &offset), 3);
            t.code = static_cast<TagCode>(code);
            t.length = length;
            t.offset = offset;
            theirs.push_back(t);
        }
        const std::vector<uint8_t> bytes = test::ReadWholeFile(path);
        if (failed) {
            // The other parser refuses LZMA bodies too.
            EXPECT_EQ(bytes.at(0), 'Z');
            continue;
        }
        const FirstFrameSummary ours = ReadBytes(bytes);
        ASSERT_LE(ours.tags.size(), theirs.size());
        for (size_t i = 0; i < ours.tags.size(); ++i) {
            EXPECT_EQ(ours.tags[i].code, theirs[i].code) << "tag " << i;
            EXPECT_EQ(ours.tags[i].length, theirs[i].length) << "tag " << i;
            EXPECT_EQ(ours.tags[i].offset, theirs[i].offset) << "tag " << i;
        }
        ++compared;
    }
    EXPECT_EQ(compared + 1, static_cast<int32_t>(files.size()));
}

}  // namespace
}  // namespace talvo::xvg::swf

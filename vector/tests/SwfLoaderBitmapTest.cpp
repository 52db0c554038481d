// Bitmaps extracted by the loader: written whole once, reused while they decode, rewritten when not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "vector/testing/SwfBuilder.h"
#include "TestData.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "vector/load/SwfLoader.h"

namespace talvo::xvg {
namespace {

namespace fs = std::filesystem;
using test::BitWriter;
using test::Concat;
using test::MakeTag;

SwfLoadResult LoadInto(const talvo::test::TempFolder& folder, const std::vector<uint8_t>& file) {
    InputMemoryStream source(file.data(), static_cast<uint32_t>(file.size()));
    return LoadSwf(SwfLoadParams{Path(Root::None, folder.File("bitmaps").c_str()), true}, source);
}

std::vector<std::string> FolderNames(const talvo::test::TempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.File("bitmaps"))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The file's time pushed into the past, so that a rewrite shows.
void Age(const std::string& path) { fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1)); }

TEST(SwfLoaderBitmapTest, LosslessBitmapIsWrittenOnceAndRewrittenWhenBroken) {
    BitWriter body;  // 2 x 2 ARGB pixels
    body.UI16(3);
    body.UI8(5);
    body.UI16(2);
    body.UI16(2);
    body.Bytes(test::Deflate(std::vector<uint8_t>(16, 0xFF)));
    const std::vector<uint8_t> file = test::MakeSwf(Concat({MakeTag(20, body.Get()), MakeTag(1, {})}), false);
    talvo::test::TempFolder folder;
    const std::string png = folder.File("bitmaps/3.png");

    const SwfLoadResult first = LoadInto(folder, file);
    ASSERT_EQ(first.status, SwfLoadStatus::Ok);
    const ImageDef& image = first.frameDef.images.at(3);
    EXPECT_EQ(image.path.GetString(), png);
    EXPECT_EQ(image.width, 2);
    ASSERT_TRUE(fs::exists(png));

    Age(png);
    const auto aged = fs::last_write_time(png);
    ASSERT_EQ(LoadInto(folder, file).status, SwfLoadStatus::Ok);
    EXPECT_EQ(fs::last_write_time(png), aged);  // reused, not written again

    // A file cut short (as an interrupted writer of old left it) is written again.
    fs::resize_file(png, 20);
    ASSERT_EQ(LoadInto(folder, file).status, SwfLoadStatus::Ok);
    EXPECT_GT(fs::file_size(png), 20u);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"3.png"});
}

// DEFINEBITSJPEG3 id 4: the outside test JPEG (227 x 149) with a half-transparent alpha plane;
// empty when the test data is absent.
std::vector<uint8_t> JpegWithAlphaSwf() {
    const auto jpegFile = test::SwfTestDataDir() / "../jpeg/testorig.jpg";
    if (!fs::exists(jpegFile)) return {};
    std::ifstream in(jpegFile, std::ios::binary);
    const std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BitWriter body;
    body.UI16(4);
    body.UI32(static_cast<uint32_t>(jpeg.size()));
    body.Bytes(jpeg);
    body.Bytes(test::Deflate(std::vector<uint8_t>(227 * 149, 128)));
    return test::MakeSwf(Concat({MakeTag(35, body.Get()), MakeTag(1, {})}), false);
}

TEST(SwfLoaderBitmapTest, JpegWithAlphaLeavesOnlyItsPng) {
    TALVO_REQUIRE_OUTSIDE_DATA(talvo::test::OutsideTestData("jpeg/testorig.jpg"));
    const std::vector<uint8_t> file = JpegWithAlphaSwf();
    talvo::test::TempFolder folder;
    const SwfLoadResult first = LoadInto(folder, file);
    ASSERT_EQ(first.status, SwfLoadStatus::Ok);
    EXPECT_EQ(first.frameDef.images.at(4).width, 227);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"4.png"});

    const std::string png = folder.File("bitmaps/4.png");
    Age(png);
    const auto aged = fs::last_write_time(png);
    const SwfLoadResult second = LoadInto(folder, file);
    ASSERT_EQ(second.status, SwfLoadStatus::Ok);
    EXPECT_EQ(second.frameDef.images.at(4).height, 149);
    EXPECT_EQ(fs::last_write_time(png), aged);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"4.png"});
}

TEST(SwfLoaderBitmapTest, ConcurrentLoadsOfOneFileAllSucceed) {
    // Loads of one file into one folder at once (two models of one SWF) never see another's file
    // half-written or taken away while they use it.
    TALVO_REQUIRE_OUTSIDE_DATA(talvo::test::OutsideTestData("jpeg/testorig.jpg"));
    const std::vector<uint8_t> file = JpegWithAlphaSwf();
    for (int round = 0; round < 16; ++round) {
        talvo::test::TempFolder folder;
        std::vector<SwfLoadStatus> statuses(8, SwfLoadStatus::NotRun);
        std::vector<int32_t> widths(8, 0);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < statuses.size(); ++i) {
            threads.emplace_back([&, i] {
                SwfLoadResult result = LoadInto(folder, file);
                statuses[i] = result.status;
                if (result.status == SwfLoadStatus::Ok) widths[i] = result.frameDef.images.at(4).width;
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(statuses, std::vector<SwfLoadStatus>(8, SwfLoadStatus::Ok)) << "round " << round;
        EXPECT_EQ(widths, std::vector<int32_t>(8, 227));
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"4.png"});
    }
}

// Reads the file through, and sets `cancel` once it has handed out `after` bytes.
class CancellingReader final : public IStreamReader {
public:
    CancellingReader(const std::vector<uint8_t>& data, size_t after, std::atomic<bool>& cancel)
        : memory_(data.data(), static_cast<uint32_t>(data.size())), after_(after), cancel_(cancel) {}
    int64_t GetPosition() override { return memory_.GetPosition(); }
    int32_t Read(void* buffer, uint32_t length) override {
        const int32_t got = memory_.Read(buffer, length);
        if (static_cast<size_t>(memory_.GetPosition()) > after_) cancel_ = true;
        return got;
    }

private:
    InputMemoryStream memory_;
    size_t after_;
    std::atomic<bool>& cancel_;
};

// A load given up in the middle of a bitmap leaves no part of it behind, keeps the bitmap it
// finished before, and the next load goes on from there.
TEST(SwfLoaderBitmapTest, CancelledLoadKeepsFinishedBitmapsAndTheNextResumes) {
    const std::vector<uint8_t> first = test::NoiseBitmap(3, 512), second = test::NoiseBitmap(4, 512);
    const std::vector<uint8_t> file = test::MakeSwf(Concat({first, second, MakeTag(1, {})}), false);
    talvo::test::TempFolder folder;
    const Path bitmaps(Root::None, folder.File("bitmaps").c_str());
    std::atomic<bool> cancel{false};
    // Set 100 KB into the second bitmap's 256 KB: its rows are under way (the file is read 64 KB at
    // a time).
    CancellingReader reader(file, file.size() - second.size() + 100000, cancel);
    log::LogCapture log;
    const SwfLoadResult cancelled = LoadSwf(SwfLoadParams{bitmaps, true, &cancel}, reader);
    EXPECT_EQ(cancelled.status, SwfLoadStatus::NotRun);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"3.png"}) << "no part of 4.png, finished or not";
    EXPECT_TRUE(log.Contains(log::LogLevel::Info, "SaveLosslessBitmapAsPNG: cancelled at row"));

    const std::string kept = folder.File("bitmaps/3.png");
    Age(kept);
    const auto aged = fs::last_write_time(kept);
    const SwfLoadResult resumed = LoadInto(folder, file);
    ASSERT_EQ(resumed.status, SwfLoadStatus::Ok);
    EXPECT_EQ(fs::last_write_time(kept), aged) << "the finished bitmap is reused";
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"3.png", "4.png"}));
    EXPECT_EQ(resumed.frameDef.images.at(4).width, 512);
}

TEST(SwfLoaderBitmapTest, MetadataOnlyMeasuresWithoutFiles) {
    TALVO_REQUIRE_SWF_TESTDATA();
    const auto jpegFile = test::SwfTestDataDir() / "../jpeg/testorig.jpg";
    TALVO_REQUIRE_OUTSIDE_DATA(jpegFile);
    std::ifstream in(jpegFile, std::ios::binary);
    const std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BitWriter good;
    good.UI16(4);
    good.Bytes(jpeg);
    BitWriter broken;  // a JPEG start marker and nothing readable after it
    broken.UI16(5);
    broken.Bytes({0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04});
    const std::vector<uint8_t> file =
        test::MakeSwf(Concat({MakeTag(21, good.Get()), MakeTag(21, broken.Get()), MakeTag(1, {})}), false);
    talvo::test::TempFolder folder;
    InputMemoryStream source(file.data(), static_cast<uint32_t>(file.size()));
    log::LogCapture log;
    const SwfLoadResult result = LoadSwf(SwfLoadParams{Path(Root::None, folder.File("bitmaps").c_str()), false}, source);
    ASSERT_EQ(result.status, SwfLoadStatus::Ok);
    const ImageDef& image = result.frameDef.images.at(4);
    EXPECT_TRUE(image.path.IsEmpty());
    EXPECT_EQ(image.width, 227);
    EXPECT_EQ(result.frameDef.images.at(5).width, 0);
    EXPECT_TRUE(log.Contains(log::LogLevel::Error, "SWFLoader::GetJPEGImageDef: Could not read image from swf"));
    EXPECT_FALSE(fs::exists(folder.File("bitmaps")));
}

}  // namespace
}  // namespace talvo::xvg

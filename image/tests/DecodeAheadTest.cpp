#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "image/codecs/DecodeAhead.h"
#include "image/codecs/ImageRegistry.h"
#include "image/codecs/ImageWriter.h"
#include "image/tests/TestImages.h"

namespace talvo::image {
namespace {

// Every row a load delivers, and the info it began with.
struct Recorder final : ImageLoaderCallbacks {
    std::function<bool(const ImageFileInfo&)> onInfo = [](const ImageFileInfo&) { return true; };
    size_t stopAfter = SIZE_MAX;
    ImageFileInfo info;
    std::vector<std::vector<uint8_t>> rows;

    bool OnImageInfo(const ImageFileInfo& i) override {
        info = i;
        return onInfo(i);
    }
    bool OnRows(const uint8_t* row) override {
        rows.emplace_back(row, row + int64_t{info.width} * 4);
        return rows.size() < stopAfter;
    }
};

class DecodeAheadTest : public test::TempFolderTest {
protected:
    // Tall enough for the rows to fill many of the queue's chunks.
    Path WriteStripes(int32_t width, int32_t height) {
        ImageDataPtr image = ImageDataPtr::Create(width, height, 4, ImageAllocPadding::Even);
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* p = image->Row(y);
            for (int32_t x = 0; x < width * 4; ++x) p[x] = static_cast<uint8_t>(x * 13 + y * 7);
        }
        const Path path = File("stripes.png");
        EXPECT_TRUE(WriteImage(*image, path, ImageFileFormat::PNG, 0));
        return path;
    }
};

TEST_F(DecodeAheadTest, DeliversWhatAPlainLoadDelivers) {
    const Path png = WriteStripes(3000, 700);
    Recorder plain, ahead;
    ASSERT_TRUE(LoadImageProgressive(png, plain));
    ASSERT_TRUE(LoadImageProgressiveAhead(png, ahead));
    EXPECT_EQ(ahead.info.width, 3000);
    ASSERT_EQ(ahead.rows.size(), 700u);
    EXPECT_TRUE(ahead.rows == plain.rows);
}

// A false from the callbacks stops the decoder, and the load still succeeds, as a plain one does.
TEST_F(DecodeAheadTest, CallbacksStopTheDecoder) {
    const Path png = WriteStripes(3000, 700);
    Recorder headerOnly;
    headerOnly.onInfo = [](const ImageFileInfo&) { return false; };
    EXPECT_TRUE(LoadImageProgressiveAhead(png, headerOnly));
    EXPECT_EQ(headerOnly.info.height, 700);
    EXPECT_TRUE(headerOnly.rows.empty());

    Recorder someRows;
    someRows.stopAfter = 5;
    EXPECT_TRUE(LoadImageProgressiveAhead(png, someRows));
    EXPECT_EQ(someRows.rows.size(), 5u);
}

// A file cut short fails the load; the rows before the cut stay delivered; a missing file fails
// before any callback.
TEST_F(DecodeAheadTest, ABrokenFileFailsTheLoad) {
    const Path png = WriteStripes(3000, 700);
    std::filesystem::resize_file(png.GetString(), std::filesystem::file_size(png.GetString()) / 2);
    log::LogCapture capture;
    Recorder plain, ahead;
    EXPECT_FALSE(LoadImageProgressive(png, plain));
    EXPECT_FALSE(LoadImageProgressiveAhead(png, ahead));
    EXPECT_EQ(ahead.rows.size(), plain.rows.size());
    EXPECT_GT(ahead.rows.size(), 0u);

    Recorder missing;
    EXPECT_FALSE(LoadImageProgressiveAhead(File("missing.png"), missing));
    EXPECT_EQ(missing.info.width, 0);
}

}  // namespace
}  // namespace talvo::image

/*
 * Tests the image jobs against files in a temporary folder. It covers PNG and GIF deinterlacing
 * into memory streams, DeinterlacerJob on whole files, ResizeImageJob's scaled copies,
 * GetImageInfoJob and LoadAndResizeImage. Each job gets a cancel flag that stays false. Failures
 * are checked through results, through the files left behind and through the errors captured from
 * the log.
 */
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <filesystem>
#include <sstream>

#include "foundation/fs/FileSystem.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "foundation/testing/TempFolder.h"
#include "image/codecs/ImageRegistry.h"
#include "image/codecs/ImageWriter.h"
#include "image/data/PixelOps.h"
#include "image/jobs/Deinterlace.h"
#include "image/jobs/DeinterlacerJob.h"
#include "image/jobs/ImageInfoJobs.h"
#include "image/tests/TestImages.h"
#include "image/tiles/LoadAndResizeImage.h"

namespace talvo::image {
namespace {

using test::Px;

class ImageJobsTest : public test::TempFolderTest {
protected:
    // Passed to every Execute as the cancel flag; it is never set, so no job is cancelled.
    const std::atomic<bool> notCancelled_{false};
};

TEST_F(ImageJobsTest, InterlacedPngsAreRewrittenRowForRowInBands) {
    TALVO_REQUIRE_TESTDATA("pngsuite/png");
    for (const char* name : {"basi0g01.png", "basi2c16.png", "basi3p02.png", "basi4a08.png", "basi6a16.png", "s09i3p02.png"}) {
        const std::string source = test::TestDataDir("pngsuite/png/") + name;
        const test::Rgba expected = test::Decode(source);
        // Bands of one row and of seven rows, then the whole picture in one band.
        for (int64_t band : {int64_t{1}, int64_t{7}, int64_t{1} << 26}) {
            const std::vector<uint8_t> bytes = test::ReadBytes(source);
            MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
            MemoryStream out(4096, 4096);
            // The band is given in bytes, as rows times width times 4. For a 32-pixel width that
            // is 128 and 896 bytes, and 2^33 for the whole-picture band.
            ASSERT_TRUE(DeinterlacePNG(in, out, band * expected.width * 4, true)) << name;
            ImageFile rewritten;
            // The rewritten stream is read twice, header then pixels, so it is rewound before each
            // read.
            out.Rewind();
            ImageFileInfo info;
            ASSERT_TRUE(GetImageLoader(ImageFileFormat::PNG)->GetImageInfo(out, info));
            EXPECT_FALSE(info.interlaced);
            out.Rewind();
            ASSERT_TRUE(GetImageLoader(ImageFileFormat::PNG)->LoadFromMemory(out, rewritten, ImageAllocPadding::Exact));
            // The rewrite must equal the original decode exactly for every band size.
            EXPECT_EQ(test::Compare(test::FromImage(*rewritten.data), expected).max, 0) << name << " band " << band;
        }
    }
    // The first pair of sizes pins BandRows at 1 row. The second pins it at 50, its last argument.
    EXPECT_EQ(BandRows(67108864, 16777216, 100), 1);
    EXPECT_EQ(BandRows(67108864, 100, 50), 50);
}

TEST_F(ImageJobsTest, GifDeinterlacerWritesTheFirstImage) {
    TALVO_REQUIRE_TESTDATA("gif");
    const std::string source = test::TestDataDir("gif/first_frame_transparency.gif");
    const test::Rgba expected = test::Decode(source);
    ASSERT_GT(expected.width, 0);
    for (int64_t rows : {int64_t{3}, int64_t{1000}}) {
        const std::vector<uint8_t> bytes = test::ReadBytes(source);
        MemoryStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
        MemoryStream out(4096, 4096);
        GIFDeinterlacer deinterlacer(in, out, rows * expected.width * 4, true);
        ASSERT_TRUE(deinterlacer.Run());
        // Three-row bands cost one decode pass per band, rounded up: a 50-row picture takes (50 +
        // 2) / 3 = 17. Bands of 1000 rows cover it in one pass.
        EXPECT_EQ(deinterlacer.DecodePasses(), rows == 3 ? (expected.height + 2) / 3 : 1);
        out.Rewind();
        ImageFile rewritten;
        ASSERT_TRUE(GetImageLoader(ImageFileFormat::PNG)->LoadFromMemory(out, rewritten, ImageAllocPadding::Exact));
        EXPECT_EQ(test::Compare(test::FromImage(*rewritten.data), expected).max, 0);
    }
}

TEST_F(ImageJobsTest, DeinterlacerJobWritesWholeFilesOnlyAndKeepsItsMessages) {
    TALVO_REQUIRE_TESTDATA("pngsuite/png");
    const std::vector<uint8_t> interlaced = test::ReadBytes(test::TestDataDir("pngsuite/png/basi2c08.png"));
    test::WriteBytes(folder_.File("source.png"), interlaced);
    // `cut.png` keeps only the first two thirds of the file, so decoding it runs into end of file.
    test::WriteBytes(folder_.File("cut.png"), std::vector<uint8_t>(interlaced.begin(), interlaced.begin() + interlaced.size() * 2 / 3));
    using render::DeinterlacerJob;

    // A rewrite that fails half way leaves no "-di" file for a later run to take as finished.
    log::LogCapture capture;
    EXPECT_FALSE(DeinterlacerJob::Execute({.source = File("cut.png"), .destination = File("cut-di.png")}, notCancelled_));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("cut-di.png")));
    // Only `source.png` and `cut.png` remain.
    EXPECT_EQ(FileCount(), 2);
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "End of file reached (unexpectedly) while reading PNG image file"));

    // With deleteSource, a successful rewrite removes the source file.
    EXPECT_TRUE(DeinterlacerJob::Execute({.source = File("source.png"), .destination = File("source-di.png"), .deleteSource = true},
                                         notCancelled_));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("source.png")));
    ImageFileInfo info;
    ASSERT_TRUE(GetImageFileInfo(File("source-di.png"), info));
    EXPECT_FALSE(info.interlaced);
    EXPECT_EQ(info.width, 32);

    // An existing destination counts as done without opening the source.
    EXPECT_TRUE(DeinterlacerJob::Execute({.source = File("gone.png"), .destination = File("source-di.png")}, notCancelled_));

    capture.Clear();
    // All three calls fail. TGA is refused as a target format, and a missing source cannot be
    // opened.
    EXPECT_FALSE(DeinterlacerJob::Execute({.source = File("cut.png"), .destination = File("t-di.png"), .format = ImageFileFormat::TGA},
                                          notCancelled_));
    EXPECT_FALSE(DeinterlacerJob::Execute({.source = File("cut.png"), .destination = File("j-di.png"), .format = ImageFileFormat::JPEG},
                                          notCancelled_));
    EXPECT_FALSE(DeinterlacerJob::Execute({.source = File("gone.png"), .destination = File("g-di.png")}, notCancelled_));
    talvo::test::ExpectLines(capture.Messages(log::LogLevel::Error),
                             {"DeinterlacerJob::Execute: format cannot be TGA", "FilePosix::Open: *",
                              "DeinterlacerJob::Execute: couldn't open " + Text("gone.png") + " for reading"});
    EXPECT_EQ(FileCount(), 2);  // cut.png and source-di.png
}

TEST_F(ImageJobsTest, ResizeImageJobFitsTheLargerSide) {
    struct Case {
        int32_t width, height, maxSize;
        int32_t copyWidth, copyHeight;  // 0 when no copy is made
    };
    // 400 x 100 at 128 scales both sides by 0.32 to 128 x 32. 500 x 1 at 100 keeps its single row.
    // 128 x 128 already fits, so no copy is made.
    const Case cases[] = {
        {400, 100, 128, 128, 32}, {100, 400, 128, 32, 128}, {200, 200, 128, 128, 128},
        {128, 128, 128, 0, 0},    {500, 1, 100, 100, 1},
    };
    for (const Case& c : cases) {
        ImageDataPtr image = test::MakeImage(c.width, c.height, 3, ImageAllocPadding::Even, [](int32_t x, int32_t y) {
            return Px(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 50, 255);
        });
        ASSERT_TRUE(WriteImage(*image, File("photo.jpg"), ImageFileFormat::JPEG, 0));
        const render::ResizeImageJobResult result = render::ResizeImageJob::Execute(
            {.source = File("photo.jpg"), .outputFolder = File("scaled"), .name = "abc", .maxSize = c.maxSize}, notCancelled_);
        EXPECT_TRUE(result.ok);
        // The result carries the source's size, not the copy's.
        EXPECT_EQ(result.width, c.width);
        EXPECT_EQ(result.height, c.height);
        EXPECT_EQ(result.resized, c.copyWidth != 0);
        // When no copy is made, `path` is the source itself.
        if (c.copyWidth == 0) {
            EXPECT_EQ(result.path, File("photo.jpg"));
            continue;
        }
        // A copy of a JPEG goes into outputFolder as name + "_scaled.jpg".
        EXPECT_EQ(result.path, File("scaled/abc_scaled.jpg"));
        ImageFileInfo info;
        ASSERT_TRUE(GetImageFileInfo(result.path, info));
        EXPECT_EQ(info.format, ImageFileFormat::JPEG);
        EXPECT_EQ(info.width, c.copyWidth) << c.width << "x" << c.height;
        EXPECT_EQ(info.height, c.copyHeight) << c.width << "x" << c.height;
    }
}

TEST_F(ImageJobsTest, ScaledCopiesKeepStraightAlphaAndRefuseOddNames) {
    // A translucent picture: the copy keeps its colour (it is not un-premultiplied a second time).
    ImageDataPtr image = test::MakeImage(64, 64, 4, ImageAllocPadding::Even, [](int32_t, int32_t) { return Px(100, 50, 20, 128); });
    ASSERT_TRUE(WriteImage(*image, File("glass.png"), ImageFileFormat::PNG, 1));
    const render::ResizeImageJobResult result = render::ResizeImageJob::Execute(
        {.source = File("glass.png"), .outputFolder = File("out"), .name = "glass", .maxSize = 20}, notCancelled_);
    ASSERT_TRUE(result.resized);
    ImageDataPtr copy = LoadImage(result.path, ImageAllocPadding::Exact);
    ASSERT_TRUE(copy);
    EXPECT_EQ(GetPixel(*copy, 5, 5), Px(100, 50, 20, 128));

    log::LogCapture capture;
    const render::ResizeImageJobResult escaped = render::ResizeImageJob::Execute(
        {.source = File("glass.png"), .outputFolder = File("out"), .name = "../../evil", .maxSize = 20}, notCancelled_);
    EXPECT_FALSE(escaped.ok);
    EXPECT_EQ(escaped.path, Path(Root::Default));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"ResizeImageJob::Execute: ../../evil is not a file name"}));

    // GIF sources cannot be written back.
    EXPECT_FALSE(render::ResizeImageJob::Execute(
                     {.source = File("missing.gif"), .outputFolder = File("out"), .name = "x", .maxSize = 20}, notCancelled_)
                     .ok);
}

TEST_F(ImageJobsTest, ImageInfoJobAndLoadAndResize) {
    // Red is twice the column, so column 100 holds 200.
    ImageDataPtr image = test::MakeImage(101, 51, 4, ImageAllocPadding::Even, [](int32_t x, int32_t) {
        return Px(static_cast<uint8_t>(x * 2), 0, 0, 255);
    });
    ASSERT_TRUE(WriteImage(*image, File("level.png"), ImageFileFormat::PNG, 0));
    const render::GetImageInfoJobResult info = render::GetImageInfoJob::Execute(File("level.png"), notCancelled_);
    EXPECT_FALSE(info.failed);
    EXPECT_EQ(info.info.width, 101);
    EXPECT_EQ(info.info.format, ImageFileFormat::PNG);

    // 51 x 26 is the rounded-up half: one box of 2 x 2 pixels per output pixel.
    ImageDataPtr half = LoadAndResizeImage(File("level.png"), 51, 26);
    ASSERT_TRUE(half);
    EXPECT_EQ(GetPixel(*half, 3, 3), Px(13, 0, 0, 255));  // (12 + 14) / 2
    // Width 101 is odd, so the last output column covers source column 100 alone and keeps its 200
    // unaveraged.
    EXPECT_EQ(GetPixel(*half, 50, 25), Px(200, 0, 0, 255));
    // A size other than the rounded-up half also loads; only the width is checked here.
    ImageDataPtr resampled = LoadAndResizeImage(File("level.png"), 50, 25);
    ASSERT_TRUE(resampled);
    EXPECT_EQ(resampled->width, 50);

    log::LogCapture capture;
    const render::GetImageInfoJobResult missing = render::GetImageInfoJob::Execute(File("missing.png"), notCancelled_);
    EXPECT_TRUE(missing.failed);
    EXPECT_EQ(missing.info.width, 0);
    EXPECT_FALSE(LoadAndResizeImage(File("missing.png"), 5, 5));
    const std::vector<std::string> errors = capture.Messages(log::LogLevel::Error);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "GetImageInfoJob::Execute: failed to get image info of " + Text("missing.png")),
              errors.end());
    // The last error logged comes from LoadAndResizeImage, the last call that failed.
    EXPECT_EQ(errors.back(), "LoadAndResizeImage: couldn't load image file: " + Text("missing.png"));
}

}  // namespace
}  // namespace talvo::image

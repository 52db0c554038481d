/*
 * Exercises the image registry and writers through files in a temporary folder: loaders are chosen
 * by a file's contents, progressive loading streams rows through callbacks that can stop it, GIF
 * writing is refused while rectangles of an image can be written, and the writer job
 * unpremultiplies before saving. Each failure is checked by the exact error lines logged while a
 * LogCapture is alive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "foundation/fs/FileSystem.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "foundation/testing/TempFolder.h"
#include "image/codecs/ImageRegistry.h"
#include "image/codecs/ImageWriter.h"
#include "image/data/PixelOps.h"
#include "image/png/PNGWriter.h"
#include "image/tests/TestImages.h"

namespace talvo::image {
namespace {

using test::Px;

using RegistryWriterTest = test::TempFolderTest;

// A PNG under a .jpg name is still recognised as PNG and loads, so the extension plays no part
// here.
TEST_F(RegistryWriterTest, RecognitionIsByContentNotByName) {
    ImageDataPtr image = test::MakeImage(3, 2, 4, ImageAllocPadding::Even, [](int32_t x, int32_t) { return Px(static_cast<uint8_t>(x), 1, 2, 255); });
    ASSERT_TRUE(WriteImage(*image, File("really-a-png.jpg"), ImageFileFormat::PNG, 1));
    ImageFileInfo info;
    ASSERT_TRUE(GetImageFileInfo(File("really-a-png.jpg"), info));
    EXPECT_EQ(info.format, ImageFileFormat::PNG);
    EXPECT_TRUE(LoadImage(File("really-a-png.jpg"), ImageAllocPadding::Exact));

    // The bytes "BM" and 60 zeros match no loader, and a file that does not exist fails at
    // opening; the error lines are checked in this order.
    folder_.WriteFile("picture.bmp", std::string("BM") + std::string(60, '\0'));
    log::LogCapture capture;
    EXPECT_EQ(FindImageLoader(File("picture.bmp")), nullptr);
    EXPECT_FALSE(GetImageFileInfo(File("picture.bmp"), info));
    EXPECT_FALSE(GetImageFileInfo(File("missing.png"), info));
    talvo::test::ExpectLines(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{Text("picture.bmp") + ": unsupported file format",
                                        "FilePosix::Open: *",
                                        "GetImageFileInfo: Failed to open " + Text("missing.png")}));
}

TEST_F(RegistryWriterTest, ProgressiveLoadsReportTheHeaderAndStopOnRequest) {
    ImageDataPtr image = test::MakeImage(4, 3, 4, ImageAllocPadding::Even, [](int32_t, int32_t y) { return Px(static_cast<uint8_t>(y), 0, 0, 255); });
    ASSERT_TRUE(WriteImage(*image, File("rows.png"), ImageFileFormat::PNG, 0));
    ASSERT_TRUE(WriteImage(*image, File("rows.tga"), ImageFileFormat::TGA, 0));
    int32_t rows = 0;
    ImageFileInfo seen;
    // The header callback stores the info and returns false through the comma operator, which
    // stops the load before any row; the load still reports success.
    InlineImageLoaderCallbacks headerOnly([&](const ImageFileInfo& info) { return seen = info, false; },
                                          [&](const uint8_t*) { return ++rows, true; });
    EXPECT_TRUE(LoadImageProgressive(File("rows.png"), headerOnly));
    EXPECT_EQ(seen.width, 4);
    EXPECT_EQ(rows, 0);
    // Each row's first byte is its y, so matching it against the counter proves the three rows
    // arrive top to bottom.
    InlineImageLoaderCallbacks all([](const ImageFileInfo&) { return true; },
                                   [&](const uint8_t* row) {
                                       EXPECT_EQ(row[0], rows);
                                       ++rows;
                                       return true;
                                   });
    EXPECT_TRUE(LoadImageProgressive(File("rows.png"), all));
    EXPECT_EQ(rows, 3);
    // TGA offers no row stream.
    EXPECT_FALSE(LoadImageProgressive(File("rows.tga"), all));
}

TEST_F(RegistryWriterTest, GifIsNotWrittenAndRectanglesAre) {
    ImageDataPtr image = test::MakeImage(4, 4, 3, ImageAllocPadding::Even, [](int32_t x, int32_t y) { return Px(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 255); });
    log::LogCapture capture;
    // The refusal comes before any file is created.
    EXPECT_FALSE(WriteImage(*image, File("out.gif"), ImageFileFormat::GIF, 0));
    EXPECT_FALSE(FileSystem::Get().Exists(File("out.gif")));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"image::WriteImage: GIF format is not supported (" + Text("out.gif") + ")"}));

    // The 2 x 2 rectangle at (1, 2) of a 3-channel image becomes a 2-wide PNG of format 3; its
    // pixel (1, 1) comes from source (2, 3).
    ASSERT_TRUE(WriteImageRect(*image, 1, 2, 2, 2, File("rect.png"), ImageFileFormat::PNG, 0));
    ImageDataPtr rect = LoadImage(File("rect.png"), ImageAllocPadding::Exact);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->width, 2);
    EXPECT_EQ(rect->format, 3);
    EXPECT_EQ(GetPixel(*rect, 1, 1), Px(2, 3, 0, 255));
}

TEST_F(RegistryWriterTest, WriterJobUnpremultipliesAndAFailedWriteKeepsTheEarlierFile) {
    // With unpremultiply set, the job turns 64 at alpha 128 into 64 x 255 / 128 = 127.5, rounded
    // to 128, before writing.
    ImageDataPtr premultiplied = test::MakeImage(1, 1, 4, ImageAllocPadding::Exact, [](int32_t, int32_t) { return Px(64, 0, 0, 128); });
    const std::atomic<bool> notCancelled{false};
    ASSERT_TRUE(ImageWriterJob::Execute({.pixels = std::move(premultiplied), .path = File("shot.png"),
                                         .format = ImageFileFormat::PNG, .option = 0, .unpremultiply = true},
                                        notCancelled));
    ImageDataPtr written = LoadImage(File("shot.png"), ImageAllocPadding::Exact);
    ASSERT_TRUE(written);
    EXPECT_EQ(GetPixel(*written, 0, 0), Px(128, 0, 0, 128));

    // An image the encoder refuses leaves the earlier screenshot whole, and no stray files.
    const std::vector<uint8_t> before = test::ReadBytes(folder_.File("shot.png"));
    // 70000 is wider than a TGA header's 16-bit width field can state.
    ImageDataPtr tooWide = ImageDataPtr::Create(70000, 1, 4, ImageAllocPadding::Exact);
    log::LogCapture capture;
    EXPECT_FALSE(ImageWriterJob::Execute({.pixels = std::move(tooWide), .path = File("shot.png"), .format = ImageFileFormat::TGA},
                                         notCancelled));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error).back(),
              "ImageWriterJob::Execute: Error saving while writing image to " + Text("shot.png"));
    // The earlier file keeps every byte and the folder holds only it, so the failed write left no
    // partial or temporary file behind.
    EXPECT_EQ(test::ReadBytes(folder_.File("shot.png")), before);
    EXPECT_EQ(FileCount(), 1);
}

}  // namespace
}  // namespace talvo::image

/*
 * Checks the JPEG codec against reference files and generated pictures. It compares decoded pixels
 * with a source within JPEG tolerance, checks the header info, and compares the row-by-row road
 * with the whole-picture road. It covers EXIF orientation on real files and on hand-built APP1
 * blocks, and matches the writer's bytes against the one-shot and reusable encoders. It also
 * covers how empty, cut, oversized and refused input fails. The Upright helper turns stored pixels
 * by an orientation matrix, so oriented files can be compared with the upright reference decode.
 */
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <span>
#include <vector>

#include "foundation/fs/FileSystem.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "image/codecs/ImageRegistry.h"
#include "image/codecs/ImageWriter.h"
#include "image/data/PixelOps.h"
#include "image/jpeg/ExifOrientation.h"
#include "image/jpeg/JPEGLoader.h"
#include "image/jpeg/JPEGWriter.h"
#include "image/tests/TestImages.h"

namespace talvo::image {
namespace {

using test::Px;

// Test-data path of a JPEG reference file; test::Decode takes it as it is, while the registry and
// loader calls take it through NativePath.
std::string Jpeg(const std::string& name) {
    return test::TestDataDir("jpeg/") + name;
}

// The stored picture turned upright: upright pixel (x, y) reads the stored pixel that the
// orientation matrix maps it to, in coordinates centred on the picture.
test::Rgba Upright(const test::Rgba& stored, ImageOrientation orientation) {
    // A zero top-left entry means the matrix swaps x and y, so the upright picture trades width
    // and height.
    const OrientationMatrix m = GetOrientationMatrix(orientation);
    const bool transposed = m.m00 == 0;
    test::Rgba out;
    out.width = transposed ? stored.height : stored.width;
    out.height = transposed ? stored.width : stored.height;
    // Turning moves pixels but never changes their count, so the buffer keeps the stored size.
    out.pixels.resize(stored.pixels.size());
    for (int32_t y = 0; y < out.height; ++y) {
        for (int32_t x = 0; x < out.width; ++x) {
            // Doubled centred coordinates keep the arithmetic in integers.
            const int32_t ux = 2 * x + 1 - out.width;
            const int32_t uy = 2 * y + 1 - out.height;
            // Identity on a width of 4: x = 3 gives ux = 3 and sx = (3 + 3) / 2 = 3. A mirror with
            // m00 = -1 sends x = 0, ux = -3, to sx = (3 + 3) / 2 = 3, the opposite column.
            const int32_t sx = (m.m00 * ux + m.m01 * uy + stored.width - 1) / 2;
            const int32_t sy = (m.m10 * ux + m.m11 * uy + stored.height - 1) / 2;
            // The whole four-byte pixel is copied from the stored position.
            std::memcpy(out.pixels.data() + (static_cast<size_t>(y) * out.width + x) * 4, stored.At(sx, sy), 4);
        }
    }
    return out;
}

TEST(JPEGCodecTest, BaselineAndProgressiveFilesMatchTheirSourceWithinJpegTolerance) {
    TALVO_REQUIRE_TESTDATA("jpeg");
    const test::Rgba source = test::LoadPpm(Jpeg("testorig.ppm"));
    // Both files are expected to decode close to the same PPM source and to share its header
    // facts.
    for (const char* name : {"testorig.jpg", "testimgint.jpg"}) {
        const test::Rgba decoded = test::Decode(Jpeg(name));
        const test::Difference d = test::Compare(decoded, source);
        // Quality-75 JPEG: small mean error, bounded peaks.
        EXPECT_LT(d.mean, 3.0) << name;
        EXPECT_LE(d.max, 64) << name;
        ImageFileInfo info;
        // The header query must report a three-channel JPEG that is not interlaced, for each file.
        ASSERT_TRUE(GetImageFileInfo(test::NativePath(Jpeg(name)), info));
        EXPECT_EQ(info.format, ImageFileFormat::JPEG);
        EXPECT_EQ(info.channels, 3);
        EXPECT_FALSE(info.interlaced);

        // The row stream gives the same pixels as the whole picture.
        test::Rgba rows{info.width, 0, {}};
        // The header callback accepts every picture; the row callback appends width × 4 bytes,
        // counts the row in rows.height and returns true to ask for the next one.
        InlineImageLoaderCallbacks callbacks([](const ImageFileInfo&) { return true; },
                                             [&](const uint8_t* row) {
                                                 rows.pixels.insert(rows.pixels.end(), row, row + rows.width * 4);
                                                 return ++rows.height, true;
                                             });
        ASSERT_TRUE(LoadImageProgressive(test::NativePath(Jpeg(name)), callbacks));
        // A max of 0: the row road must be bit-identical to the whole decode, not just close to
        // it.
        EXPECT_EQ(test::Compare(rows, decoded).max, 0) << name;
    }
}

TEST(JPEGCodecTest, ExifOrientationsAreReportedAndTurnUpright) {
    TALVO_REQUIRE_TESTDATA("jpeg");
    const test::Rgba upright = test::Decode(Jpeg("pillow-hopper.jpg"));
    ASSERT_GT(upright.width, 0);
    // Orientation values 2 to 8 each have their own file; the plain decode above stands for the
    // upright picture.
    for (int32_t value = 2; value <= 8; ++value) {
        const std::string file = Jpeg("pillow-hopper_orientation_" + std::to_string(value) + ".jpg");
        ImageFileInfo info;
        ASSERT_TRUE(GetImageFileInfo(test::NativePath(file), info)) << file;
        // The header query maps the EXIF value one to one onto ImageOrientation.
        EXPECT_EQ(info.orientation, static_cast<ImageOrientation>(value)) << file;

        // The whole-picture road reports no orientation and keeps the stored order.
        std::unique_ptr<File> opened = FileSystem::Get().OpenFile(test::NativePath(file), FileOpenMode::FS_READ);
        ImageFile image;
        ASSERT_TRUE(LoadImageFile(*opened, ImageAllocPadding::Exact, image));
        EXPECT_EQ(image.info.orientation, ImageOrientation::None);

        // Turning the stored pixels by the orientation from the header must bring them close to
        // the reference; the mean bound of 4 leaves room for each file's own JPEG loss.
        const test::Difference d = test::Compare(Upright(test::FromImage(*image.data), info.orientation), upright);
        EXPECT_LT(d.mean, 4.0) << file;
    }
}

TEST(JPEGCodecTest, GreyAndBrokenExifFilesDecode) {
    TALVO_REQUIRE_TESTDATA("jpeg");
    ImageFileInfo info;
    ASSERT_TRUE(GetImageFileInfo(test::NativePath(Jpeg("pillow-hopper_gray.jpg")), info));
    EXPECT_EQ(info.channels, 1);
    const test::Rgba grey = test::Decode(Jpeg("pillow-hopper_gray.jpg"));
    ASSERT_FALSE(grey.pixels.empty());
    for (size_t i = 0; i < grey.pixels.size(); i += 4) {
        // A grey file comes out as RGBA with R = G = B and opaque alpha in every pixel.
        ASSERT_TRUE(grey.pixels[i] == grey.pixels[i + 1] && grey.pixels[i] == grey.pixels[i + 2] && grey.pixels[i + 3] == 255);
    }

    ImageFileInfo broken;
    // A broken EXIF block must stop neither the header query nor the decode.
    EXPECT_TRUE(GetImageFileInfo(test::NativePath(Jpeg("pillow-invalid-exif.jpg")), broken));
    EXPECT_FALSE(test::Decode(Jpeg("pillow-invalid-exif.jpg")).pixels.empty());
}

// An APP1 marker body: "Exif\0\0", a little-endian TIFF header and one directory entry.
std::vector<uint8_t> ExifBlock(uint16_t type, uint32_t count, uint16_t value) {
    // Offset bytes 10–13 put the first directory 8 bytes past the TIFF header at index 6, where
    // the entry count 1 and the Orientation tag 0x0112 follow. Type, count and value are then
    // appended little-endian, with the value padded to its four-byte field.
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01};
    b.push_back(static_cast<uint8_t>(type));
    b.push_back(static_cast<uint8_t>(type >> 8));
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(count >> (8 * i)));
    b.push_back(static_cast<uint8_t>(value));
    b.push_back(static_cast<uint8_t>(value >> 8));
    b.push_back(0);
    b.push_back(0);
    return b;
}

// Wraps a body in an APP1 marker (JPEG_APP0 + 1) and returns what ReadOrientation leaves, None
// when it sets nothing. The body is taken by value, so its bytes live through the call.
ImageOrientation ReadFrom(std::vector<uint8_t> body) {
    jpeg_marker_struct marker{};
    marker.marker = JPEG_APP0 + 1;
    marker.data = body.data();
    marker.data_length = static_cast<unsigned>(body.size());
    ImageOrientation orientation = ImageOrientation::None;
    JPEG::ReadOrientation(&marker, orientation);
    return orientation;
}

TEST(JPEGCodecTest, ExifParserChecksTypesCountsAndBounds) {
    log::LogCapture capture;
    // Type 3 is the TIFF SHORT type, and value 6 reads as Rotate90.
    EXPECT_EQ(ReadFrom(ExifBlock(3, 1, 6)), ImageOrientation::Rotate90);
    // The same value typed as TIFF LONG (4) is not read as an orientation.
    EXPECT_EQ(ReadFrom(ExifBlock(4, 1, 6)), ImageOrientation::None);
    // A count of 2 is still read: value 3 gives Rotate180.
    EXPECT_EQ(ReadFrom(ExifBlock(3, 2, 3)), ImageOrientation::Rotate180);
    // 9 lies outside the eight EXIF orientations and is dropped.
    EXPECT_EQ(ReadFrom(ExifBlock(3, 1, 9)), ImageOrientation::None);
    // The four reads together must log exactly these two warnings, in this order, and nothing else
    // at Warn.
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
              (std::vector<std::string>{"Malformed TIFF header", "More than one orientation block detected"}));

    // Every truncation of a valid block reads nothing outside it and sets no orientation.
    const std::vector<uint8_t> full = ExifBlock(3, 1, 6);
    // full is 28 bytes with the value at index 24, so lengths 0 to 23 cover every prefix that
    // stops before the value.
    for (size_t length = 0; length + 4 < full.size(); ++length) {
        EXPECT_EQ(ReadFrom(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length))),
                  ImageOrientation::None)
            << length;
    }
    // A directory offset far outside the marker.
    std::vector<uint8_t> far = full;
    // The little-endian offset in bytes 10–13 becomes 0x7F0000FF, far past the 28-byte body.
    far[10] = 0xFF;
    far[13] = 0x7F;
    EXPECT_EQ(ReadFrom(far), ImageOrientation::None);
}

TEST(JPEGCodecTest, WriterDropsAlphaAndSizesItsBuffer) {
    // The first output buffer for a 1 × 1 picture is pinned at 4192 bytes.
    EXPECT_EQ(JPEG::InitialOutputSize(1, 1), 4192);
    talvo::test::TempFolder folder;
    // Left half red with alpha 0, right half blue with alpha 128; JPEG stores no alpha, so neither
    // may show through.
    ImageDataPtr image = test::MakeImage(16, 8, 4, ImageAllocPadding::Even, [](int32_t x, int32_t) {
        return x < 8 ? Px(200, 30, 30, 0) : Px(30, 30, 200, 128);
    });
    const Path path(Root::None, folder.File("out.jpg"));
    ASSERT_TRUE(WriteImage(*image, path, ImageFileFormat::JPEG, 0));
    ImageDataPtr back = LoadImage(path, ImageAllocPadding::Exact);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 16);
    // Pixels come back packed with red in the low byte and alpha in the top byte: alpha must be
    // 255, and red must be within 8 of 200.
    const uint32_t left = GetPixel(*back, 2, 4);
    EXPECT_EQ(left >> 24, 255u);
    EXPECT_NEAR(static_cast<int>(left & 0xFF), 200, 8);
    // Column 13 is in the right half: its blue, bits 16–23, must be near 200.
    EXPECT_NEAR(static_cast<int>((GetPixel(*back, 13, 4) >> 16) & 0xFF), 200, 8);

    // WriteImage with options 0 must produce exactly the bytes of EncodeImage at quality 95.
    const JPEG::EncodedImage encoded = JPEG::EncodeImage(16, 8, image->stride, image->Pixels(), 95);
    ASSERT_FALSE(encoded.failed);
    EXPECT_EQ(test::ReadBytes(folder.File("out.jpg")), encoded.bytes);
}

TEST(JPEGCodecTest, AReusedEncoderWritesTheBytesOfAFreshOne) {
    // Detail everywhere, so that a large picture outgrows the first output buffer.
    const auto noise = [](int32_t x, int32_t y) {
        const auto v = static_cast<uint32_t>(x * 2654435761u ^ y * 40503u);
        return Px(static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), 255);
    };
    JPEG::ReusableEncoder encoder;
    struct Case {
        int32_t width, height, quality;
    };
    // Small, then larger than the buffer the small one left, then small again.
    for (const Case c : {Case{16, 8, 95}, Case{300, 200, 100}, Case{33, 17, 75}}) {
        ImageDataPtr image = test::MakeImage(c.width, c.height, 4, ImageAllocPadding::Even, noise);
        const JPEG::EncodedImage fresh = JPEG::EncodeImage(c.width, c.height, image->stride, image->Pixels(), c.quality);
        ASSERT_FALSE(fresh.failed);
        const std::span<const uint8_t> reused = encoder.Encode(c.width, c.height, image->stride, image->Pixels(), c.quality);
        // The span is copied and compared before the next Encode call on the same encoder.
        EXPECT_TRUE(std::vector<uint8_t>(reused.begin(), reused.end()) == fresh.bytes) << c.width;
    }

    // A picture libjpeg refuses fails alone: the encoder still works after it.
    ImageDataPtr image = test::MakeImage(16, 8, 4, ImageAllocPadding::Even, noise);
    log::LogCapture capture;
    // A width of 0 makes the encode fail with an empty span; the capture keeps its error out of
    // the test log.
    EXPECT_TRUE(encoder.Encode(0, 8, image->stride, image->Pixels(), 95).empty());
    // The next call on the same encoder must still match a fresh encode byte for byte.
    const std::span<const uint8_t> after = encoder.Encode(16, 8, image->stride, image->Pixels(), 95);
    EXPECT_TRUE(std::vector<uint8_t>(after.begin(), after.end()) ==
                JPEG::EncodeImage(16, 8, image->stride, image->Pixels(), 95).bytes);
}

TEST(JPEGCodecTest, CorruptInputFailsOrEndsWithAWarning) {
    TALVO_REQUIRE_TESTDATA("jpeg");
    talvo::test::TempFolder folder;
    const std::vector<uint8_t> original = test::ReadBytes(Jpeg("testorig.jpg"));
    log::LogCapture capture;

    // Cut in half: decodes to the end with libjpeg's end-of-file warning.
    test::WriteBytes(folder.File("half.jpg"), std::vector<uint8_t>(original.begin(), original.begin() + original.size() / 2));
    ImageDataPtr half = LoadImage(Path(Root::None, folder.File("half.jpg")), ImageAllocPadding::Exact);
    EXPECT_TRUE(half);
    EXPECT_TRUE(capture.Contains(log::LogLevel::Warn, "JPEG: Premature end of JPEG file"));

    // Empty input fails with the input-empty error, from memory and from a file.
    capture.Clear();
    // A zero-byte file and a MemoryStream with no data must each log the same warning once.
    folder.WriteFile("empty.jpg", "");
    std::unique_ptr<File> empty = FileSystem::Get().OpenFile(Path(Root::None, folder.File("empty.jpg")), FileOpenMode::FS_READ);
    ImageFile image;
    EXPECT_FALSE(JPEGLoader().LoadFromFile(*empty, image, ImageAllocPadding::Exact));
    MemoryStream nothing;
    EXPECT_FALSE(JPEGLoader().LoadFromMemory(nothing, image, ImageAllocPadding::Exact));
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
              (std::vector<std::string>{"JPEG: Empty input file", "JPEG: Empty input file"}));

    // A header declaring 60000 x 60000 is refused before anything that size is allocated.
    std::vector<uint8_t> huge = original;
    // Finds the first SOF0 marker (FF C0). Under the JPEG standard, bytes 5–6 after it hold the
    // height and 7–8 the width, both big-endian, here set to 0xEA60 = 60000. The bound i + 8 <
    // size keeps every write inside the buffer.
    for (size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0xEA;
            huge[i + 6] = 0x60;
            huge[i + 7] = 0xEA;
            huge[i + 8] = 0x60;
            break;
        }
    }
    capture.Clear();
    MemoryStream hugeStream(huge.data(), static_cast<int32_t>(huge.size()));
    EXPECT_FALSE(JPEGLoader().LoadFromMemory(hugeStream, image, ImageAllocPadding::Exact));
    // The refusal comes from the pixel cap, 268435456 = 16384 × 16384, when the image is created,
    // and it is the only error logged.
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"ImageDataPtr::Create: 60000x60000 is larger than 268435456 pixels"}));
}

TEST(JPEGCodecTest, ProgressiveLoadStopsAfterTheFirstRow) {
    TALVO_REQUIRE_TESTDATA("jpeg");
    std::vector<uint8_t> bytes = test::ReadBytes(Jpeg("testorig.jpg"));
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    int32_t rows = 0;
    // The row callback counts the row and returns false, asking the loader to stop after the first
    // row.
    InlineImageLoaderCallbacks callbacks([](const ImageFileInfo&) { return true; }, [&](const uint8_t*) { return ++rows, false; });
    // Stopping at the callback's request still counts as success.
    EXPECT_TRUE(JPEGLoader().LoadProgressive(stream, callbacks));
    EXPECT_EQ(rows, 1);
}


// libjpeg only warns when a file ends inside its scan and makes up the rest as grey. The whole
// road shows what there is; the row-by-row road (the pyramids of large pictures) fails at the
// first made-up row instead of handing on thousands of them.
TEST(JPEGCodecTest, ARowByRowReadOfAFileCutInItsScanFails) {
    talvo::test::TempFolder folder;
    // 64 × 512 of varied pixels, so half the encoded bytes end well inside the scan.
    ImageDataPtr image = test::MakeImage(64, 512, 3, ImageAllocPadding::Even, [](int32_t x, int32_t y) {
        return Px(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 255);
    });
    const JPEG::EncodedImage encoded = JPEG::EncodeImage(64, 512, image->stride, image->Pixels(), 90);
    ASSERT_FALSE(encoded.failed);
    // Half the bytes: the header survives, and the scan loses its second part.
    std::vector<uint8_t> cut(encoded.bytes.begin(), encoded.bytes.begin() + static_cast<long>(encoded.bytes.size() / 2));
    const std::string file = folder.File("cut.jpg");
    test::WriteBytes(file, cut);

    int32_t rows = 0;
    InlineImageLoaderCallbacks callbacks([](const ImageFileInfo&) { return true; }, [&](const uint8_t*) { return ++rows, true; });
    log::LogCapture capture;
    // The row road hands on some rows, fewer than 512, then fails with an error naming the row
    // where the file ends.
    EXPECT_FALSE(LoadImageProgressive(test::NativePath(file), callbacks));
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 512);
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "JPEG::Reader::ReadProgressive: the file ends before row"));
    rows = 0;
    MemoryStream stream(cut.data(), static_cast<int32_t>(cut.size()));
    // The in-memory row road fails the same way, again before all 512 rows.
    EXPECT_FALSE(JPEGLoader().LoadProgressive(stream, callbacks));
    EXPECT_LT(rows, 512);
    // The header alone, and the whole road, are as before.
    ImageFileInfo info;
    EXPECT_TRUE(GetImageFileInfo(test::NativePath(file), info));
    EXPECT_TRUE(LoadImage(test::NativePath(file), ImageAllocPadding::Exact));
}
}  // namespace
}  // namespace talvo::image

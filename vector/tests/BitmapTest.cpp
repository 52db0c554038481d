// Bitmap data: format detection, JPEG assembly, lossless pixel decoding and the PNG writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "vector/testing/SwfBuilder.h"
#include "TestData.h"
#include "foundation/log/LogCapture.h"
#include "foundation/path/Path.h"
#include "foundation/testing/TempFolder.h"
#include "image/codecs/ImageRegistry.h"
#include "vector/io/ZStream.h"
#include "vector/swf/JpegData.h"
#include "vector/swf/LosslessBitmap.h"
#include "vector/swf/SwfReader.h"

namespace talvo::xvg::swf {
namespace {

// Each case pairs a head of bytes with the format expected: a start marker, or a start marker
// behind an end marker, means JPEG, the PNG signature means PNG, and only the 89a GIF head is
// known, so 87a and a lone byte come back Unknown.
TEST(BitmapTest, DetectsEmbeddedFormats) {
    struct Case {
        std::vector<uint8_t> head;
        ImageFormat format;
    };
    const Case cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, ImageFormat::JPEG},
        {{0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xDB}, ImageFormat::JPEG},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ImageFormat::PNG},
        {{'G', 'I', 'F', '8', '9', 'a'}, ImageFormat::GIF},
        {{'G', 'I', 'F', '8', '7', 'a'}, ImageFormat::Unknown},
        {{0xFF}, ImageFormat::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(DetectImageFormat(c.head), c.format);
}

TEST(BitmapTest, AssemblesJpegStreams) {
    std::vector<uint8_t> pairs{0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD8};
    // Both FF D9 FF D8 pairs, at offsets 0 and 4, are dropped, leaving only the start marker that
    // followed them.
    StripJpegMarkerPairs(pairs);
    EXPECT_EQ(pairs, (std::vector<uint8_t>{0xFF, 0xD8}));
    // Three bytes are shorter than a pair, so nothing can match and the data stays as it was.
    std::vector<uint8_t> short3{0xFF, 0xD9, 0xFF};
    StripJpegMarkerPairs(short3);
    EXPECT_EQ(short3.size(), 3u);
    // Long data is searched sixteen places at a time: pairs at every offset against the blocks,
    // at the very end, overlapping near-pairs (FF D9 FF D9 FF D8) and back to back.
    for (size_t offset = 0; offset < 40; ++offset) {
        // The filler is runs of FF broken every third byte by that byte's index; no index reaches
        // D8 or D9, so the filler holds no pair of its own.
        std::vector<uint8_t> data(80, 0xFF);
        for (size_t i = 0; i < data.size(); i += 3) data[i] = static_cast<uint8_t>(i);
        const std::vector<uint8_t> pair{0xFF, 0xD9, 0xFF, 0xD8};
        const std::vector<uint8_t> near{0xFF, 0xD9, 0xFF, 0xD9, 0xFF, 0xD8};
        // The near-pair goes in at `offset`, then two pairs at twice that place, so for small
        // offsets the pairs land inside or against the near-pair and against each other.
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(offset), near.begin(), near.end());
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(offset * 2), pair.begin(), pair.end());
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(offset * 2), pair.begin(), pair.end());
        data.insert(data.end(), pair.begin(), pair.end());
        std::vector<uint8_t> expected;  // the plain reading: test each place once, left to right
        // Once a pair is found the scan resumes after it, so bytes brought together by a removal
        // are not tested again. For FF D9 FF D9 FF D8 the only match is at place 2, leaving FF D9.
        for (size_t read = 0; read < data.size();) {
            if (read + 4 <= data.size() && std::equal(pair.begin(), pair.end(), data.begin() + static_cast<std::ptrdiff_t>(read))) {
                read += 4;
            } else {
                expected.push_back(data[read++]);
            }
        }
        StripJpegMarkerPairs(data);
        EXPECT_EQ(data, expected) << "offset " << offset;
        // 98 bytes go in, and the bound 80 + 6 + 12 - 8 = 90 can only be met by dropping at least
        // three whole pairs (12 bytes) at every offset.
        EXPECT_LT(data.size(), 80 + near.size() + 3 * pair.size() - 8) << "offset " << offset;
    }

    const std::vector<uint8_t> tables{0xFF, 0xD8, 0xDB, 0xFF, 0xD9};
    const std::vector<uint8_t> image{0xFF, 0xD8, 0xC0, 0xDA, 0xFF, 0xD9};
    // With no tables the image comes back as it is; a one-byte image leaves the tables as they
    // are.
    EXPECT_EQ(MergeJpegTables({}, image), image);
    EXPECT_EQ(MergeJpegTables(tables, {0x01}), tables);
    EXPECT_EQ(MergeJpegTables(tables, image),
              (std::vector<uint8_t>{0xFF, 0xD8, 0xDB, 0xC0, 0xDA, 0xFF, 0xD9, 0xFF, 0xD9}));
}

// `bytes` is declared before `memory`, so the vector is built before the stream that points into
// its data.
struct PixelSource {
    explicit PixelSource(std::vector<uint8_t> b) : bytes(std::move(b)), memory(bytes.data(), static_cast<uint32_t>(bytes.size())) {}
    std::vector<uint8_t> bytes;
    InputMemoryStream memory;
};

TEST(BitmapTest, DecodesLosslessPixelsRowByRow) {
    // Colour-mapped 3 x 2: a table of two RGB entries, rows of 3 indices padded by 1 byte.
    PixelSource mapped({10, 20, 30, 40, 50, 60, 0, 1, 0, 9, 1, 1, 0, 9});
    // Width 3, height 2 and format 3 with a table of two entries: each row of 3 index bytes is
    // padded to 4, and each output pixel takes 4 bytes.
    LosslessBitmapStream colours(&mapped.memory, 3, 2, 3, false, 2);
    EXPECT_EQ(colours.GetRowPadding(), 1);
    uint8_t row[12];
    ASSERT_TRUE(colours.ReadRow(row, sizeof row));
    // Pixel 1 of the first row has index 1, so its red is 40, and its fourth byte is 255 because
    // these pixels carry no alpha.
    EXPECT_EQ(row[4], 40);
    EXPECT_EQ(row[7], 255);
    ASSERT_TRUE(colours.ReadRow(row, sizeof row));
    // The last pixel of the second row has index 0, whose red is 10; after both rows have been
    // read the stream reports Done.
    EXPECT_EQ(row[8], 10);
    EXPECT_EQ(colours.GetStatus(), BitmapStatus::Done);

    PixelSource fifteen({0xE0, 0x03, 0, 0});
    // Format 4 uses two bytes a pixel, so a single pixel needs 2 bytes of padding. Its bytes, read
    // as 0x03E0, set all five green bits, which widen to 255.
    LosslessBitmapStream f(&fifteen.memory, 1, 1, 4, false, 0);
    EXPECT_EQ(f.GetRowPadding(), 2);
    uint8_t px[4];
    ASSERT_TRUE(f.ReadPixel(px));
    EXPECT_EQ((std::vector<uint8_t>(px, px + 4)), (std::vector<uint8_t>{0, 255, 0, 255}));

    PixelSource argb({0x80, 0x40, 0x20, 0x10});
    // In format 5 with alpha each pixel is 4 bytes, so no padding is needed, and the leading alpha
    // byte moves to the end.
    LosslessBitmapStream a(&argb.memory, 1, 1, 5, true, 0);
    EXPECT_EQ(a.GetRowPadding(), 0);
    ASSERT_TRUE(a.ReadPixel(px));
    EXPECT_EQ((std::vector<uint8_t>(px, px + 4)), (std::vector<uint8_t>{0x40, 0x20, 0x10, 0x80}));

    PixelSource bad({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 255, 0, 0, 0});
    // A table of 4 entries takes the first 12 bytes, so the index 255 that follows has no entry to
    // look up.
    LosslessBitmapStream b(&bad.memory, 1, 1, 3, false, 4);
    EXPECT_FALSE(b.ReadPixel(px));
    EXPECT_EQ(b.GetStatus(), BitmapStatus::BadColourIndex);

    // As a reader: RGB bytes with the padding dropped.
    PixelSource rgb({0, 1, 2, 3, 0, 4, 5, 6});
    LosslessBitmapStream reader(&rgb.memory, 2, 1, 5, false, 0);
    uint8_t out[8] = {};
    // Eight bytes are asked for but only six come back: each 4-byte pixel loses its first byte,
    // and out[5] is the blue of the second pixel.
    EXPECT_EQ(reader.Read(out, 8), 6);
    EXPECT_EQ(out[5], 6);
}

TEST(BitmapTest, LosslessPngIsWrittenWholeOrNotAtAll) {
    talvo::test::TempFolder folder;
    std::vector<uint8_t> pixels;
    // Each pixel is opaque, with its red byte equal to i & 255, so pixel 9 should read back with
    // red 9.
    for (int i = 0; i < 64 * 32; ++i) {
        for (int c : {255, i & 255, (i >> 3) & 255, 7}) pixels.push_back(static_cast<uint8_t>(c));
    }
    const std::vector<uint8_t> packed = test::Deflate(pixels);
    {
        // The packed bytes arrive 1000 at a time and pass through the buffer, then the inflater,
        // then the bitmap stream, so decoding has to work across many short reads.
        test::PieceReader source(packed, 1000);
        BufferedStreamReader buffered(&source);
        ZStreamReader inflater(&buffered);
        LosslessBitmapStream stream(&inflater, 64, 32, 5, true, 0);
        const Path path(Root::None, folder.File("bitmaps/1.png").c_str());
        ASSERT_TRUE(SaveLosslessBitmapAsPNG(stream, path, 64, 32, true));
        image::ImageDataPtr image = image::LoadImage(path, image::ImageAllocPadding::Exact);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 64);
        EXPECT_EQ(image->PixelAt(9, 0)[0] & 0xFF, 9u);  // red byte of pixel 9 (opaque: not changed)
    }
    // Cut short: the file is not left behind as if it were the bitmap.
    const std::vector<uint8_t> cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 3));
    test::PieceReader source(cut, 1000);
    BufferedStreamReader buffered(&source);
    ZStreamReader inflater(&buffered);
    LosslessBitmapStream stream(&inflater, 64, 32, 5, true, 0);
    const Path path(Root::None, folder.File("bitmaps/2.png").c_str());
    log::LogCapture log;
    EXPECT_FALSE(SaveLosslessBitmapAsPNG(stream, path, 64, 32, true));
    EXPECT_FALSE(std::filesystem::exists(folder.File("bitmaps/2.png")));
    EXPECT_TRUE(log.Contains(log::LogLevel::Error, "ends early"));
    // The folder still holds 1.png from the first save, so it is not empty.
    EXPECT_EQ(std::filesystem::directory_iterator(folder.File("bitmaps")) == std::filesystem::directory_iterator(), false);
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.File("bitmaps"))) ++files;
    EXPECT_EQ(files, 1u);  // no temporary left either
}

TEST(BitmapTest, JpegWithAlphaBecomesAPng) {
    TALVO_REQUIRE_SWF_TESTDATA();
    const auto jpegFile = test::SwfTestDataDir() / "../jpeg/testorig.jpg";
    TALVO_REQUIRE_OUTSIDE_DATA(jpegFile);
    talvo::test::TempFolder folder;
    const Path jpeg(Root::None, jpegFile.string().c_str());
    const Path png(Root::None, folder.File("3.png").c_str());
    // The alpha plane has one byte for each pixel of the 227 x 149 test image, and each byte is
    // 128.
    std::vector<uint8_t> alpha(227 * 149, 128);
    InputMemoryStream alphaReader(alpha.data(), static_cast<uint32_t>(alpha.size()));
    ASSERT_TRUE(SavePNGFromJpegWithAlpha(jpeg, png, alphaReader));
    image::ImageFileInfo info;
    ASSERT_TRUE(GetImageFileInfo(png, info));
    EXPECT_EQ(info.width, 227);
    EXPECT_EQ(info.channels, 4);

    log::LogCapture log;
    // A second stream is made over the same alpha bytes, because the first save has already read
    // through `alphaReader`.
    InputMemoryStream again(alpha.data(), static_cast<uint32_t>(alpha.size()));
    EXPECT_FALSE(SavePNGFromJpegWithAlpha(Path(Root::None, folder.File("missing.jpg").c_str()), png, again));
    // The PNG just written is passed in as the JPEG, which should fail as invalid JPEG data rather
    // than as a missing file.
    EXPECT_FALSE(SavePNGFromJpegWithAlpha(png, Path(Root::None, folder.File("4.png").c_str()), again));
    EXPECT_TRUE(log.Contains(log::LogLevel::Error, "SavePNGFromJpegWithAlpha: Could not open "));
    EXPECT_TRUE(log.Contains(log::LogLevel::Error, "SavePNGFromJpegWithAlpha: Invalid JPEG "));
    // From memory: a start marker with nothing decodable after it.
    const std::vector<uint8_t> broken{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02};
    // This overload takes the JPEG bytes from memory; when it fails, no 4.png may be left behind.
    EXPECT_FALSE(SavePNGFromJpegWithAlpha(broken, Path(Root::None, folder.File("4.png").c_str()), again));
    EXPECT_TRUE(log.Contains(log::LogLevel::Error, "SavePNGFromJpegWithAlpha: Could not decode the JPEG for "));
    EXPECT_FALSE(std::filesystem::exists(folder.File("4.png")));
}

TEST(BitmapTest, JpegImageDataEndsAtTheAlphaPlane) {
    // DEFINEBITSJPEG3: alpha data offset 6 over a 6-byte JPEG, then the alpha plane.
    const std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xD9, 0xFF, 0xD8};
    const std::vector<uint8_t> alpha = test::Deflate({1, 2, 3});
    test::BitWriter body;
    body.UI16(1);
    body.UI32(6);
    body.Bytes(jpeg);
    body.Bytes(alpha);
    test::BitWriter beyond;  // an offset past the tag body
    beyond.UI16(2);
    beyond.UI32(0x7FFFFFFF);
    beyond.Bytes(jpeg);
    const std::vector<uint8_t> file =
        test::MakeSwf(test::Concat({test::MakeTag(35, body.Get()), test::MakeTag(35, beyond.Get())}), false);
    InputMemoryStream memory(file.data(), static_cast<uint32_t>(file.size()));
    // Each NextTag gives the parsed tag together with a stream over that tag's body, and the reads
    // below use that stream.
    SwfReader reader = OpenSwfReader(memory, nullptr);
    TagEntry first = reader.NextTag();
    auto& tag = dynamic_cast<DEFINEBITSJPEG&>(*first.tag);
    EXPECT_TRUE(tag.HasAlpha());
    // The six JPEG bytes FF D8 FF D9 FF D8 end at the alpha offset, and stripping the inner pair
    // leaves FF D8; the alpha bytes come back still deflated.
    EXPECT_EQ(tag.ReadImageData(*first.stream), (std::vector<uint8_t>{0xFF, 0xD8}));  // marker pair stripped
    EXPECT_EQ(tag.ReadAlphaData(*first.stream), alpha);

    TagEntry second = reader.NextTag();
    auto& hostile = dynamic_cast<DEFINEBITSJPEG&>(*second.tag);
    log::LogCapture log;
    // An offset of 0x7FFFFFFF lies past this tag's body, so no image bytes are returned and the
    // offset is logged.
    EXPECT_TRUE(hostile.ReadImageData(*second.stream).empty());
    EXPECT_TRUE(log.Contains(log::LogLevel::Error, "alpha data offset 2147483647 lies beyond the tag body"));
}

}  // namespace
}  // namespace talvo::xvg::swf

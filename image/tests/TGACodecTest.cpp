/*
 * Tests the TGA decoder and writer in two ways. Files from the outside test data folder are
 * decoded through the generic loader and either compared byte for byte with reference pictures or
 * checked for the exact error they log. Small files built in memory by MakeTga go straight to
 * TGAReadImage through Read; these cases pin down colour-map bounds, truncation, run-length
 * packets that cross rows, origin bits and 16-bit colour expansion. The last test writes a picture
 * with WriteImage, checks its header and pixel bytes, and loads it back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/fs/MemoryStream.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "image/codecs/ImageRegistry.h"
#include "image/codecs/ImageWriter.h"
#include "image/data/PixelOps.h"
#include "image/tests/TestImages.h"
#include "image/tga/TGALoader.h"
#include "image/tga/TGAReader.h"

namespace talvo::image {
namespace {

using test::Px;

// TestDataDir puts a slash after the data root, so the result is the root, then tga/, then the
// name.
std::string Tga(const std::string& name) {
    return test::TestDataDir("tga/") + name;
}

// Up to 32 files are possible: 2 sizes × 4 modes × 2 origins × 2 compressions. A mode without a
// PNG reference is skipped, and so is any missing variant. The counter then makes sure at least 16
// files were really compared, so a sparse data folder cannot pass with nothing checked.
TEST(TGACodecTest, EverySupportedModeAndOriginMatchesItsReference) {
    TALVO_REQUIRE_TESTDATA("tga");
    int32_t compared = 0;
    for (const char* size : {"1x1", "200x32"}) {
        for (const char* mode : {"l", "p", "rgb", "rgba"}) {
            const std::string base = std::string(size) + "_" + mode;
            if (!std::filesystem::exists(Tga(base + ".png"))) continue;
            const test::Rgba reference = test::Decode(Tga(base + ".png"));
            for (const char* origin : {"bl", "tl"}) {
                for (const char* compression : {"raw", "rle"}) {
                    const std::string file = Tga(base + "_" + origin + "_" + compression + ".tga");
                    if (!std::filesystem::exists(file)) continue;
                    // Compare returns 256 when the sizes differ or the decode came back empty, so
                    // a failed decode fails here and cannot match.
                    EXPECT_EQ(test::Compare(test::Decode(file), reference).max, 0) << file;
                    ++compared;
                }
            }
        }
    }
    EXPECT_GE(compared, 16);
}

TEST(TGACodecTest, OtherOriginsIdFieldsAndRowCrossingRunsDecode) {
    TALVO_REQUIRE_TESTDATA("tga");
    EXPECT_FALSE(test::Decode(Tga("rgb32rle.tga")).pixels.empty());
    // Right-to-left files: the pixel the data's maker documents at (90, 90).
    const test::Rgba topRight = test::Decode(Tga("rgb32rle_top_right.tga"));
    const test::Rgba bottomRight = test::Decode(Tga("rgb32rle_bottom_right.tga"));
    // Only the widths are checked before At, which does no bounds checking of its own.
    ASSERT_GT(topRight.width, 90);
    ASSERT_GT(bottomRight.width, 90);
    // Only the first three bytes, R, G and B, are compared; alpha is left out.
    EXPECT_EQ(std::vector<uint8_t>(topRight.At(90, 90), topRight.At(90, 90) + 3), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bottomRight.At(90, 90), bottomRight.At(90, 90) + 3), (std::vector<uint8_t>{0, 255, 0}));
    EXPECT_FALSE(test::Decode(Tga("tga_id_field.tga")).pixels.empty());
    EXPECT_FALSE(test::Decode(Tga("cross_scan_line.tga")).pixels.empty());
    EXPECT_FALSE(test::Decode(Tga("rgba16.tga")).pixels.empty());
}

TEST(TGACodecTest, UnsupportedAndTruncatedFilesFailWithALoggedError) {
    TALVO_REQUIRE_TESTDATA("tga");
    // Each file must log exactly this one error line and give no pixels.
    const std::pair<const char*, const char*> cases[] = {
        {"p_16.tga", "TGAReadImage: colormap entry size 16 not supported"},
        {"la.tga", "TGAReadImage: only 8-bit grayscale images supported"},
        {"200x32_la_bl_raw.tga", "TGAReadImage: only 8-bit grayscale images supported"},
        {"cross_scan_line_truncated.tga", "TGAReadImage: the pixel data ends early"},
    };
    for (const auto& [file, message] : cases) {
        // A fresh capture on each pass keeps each file's messages apart.
        log::LogCapture capture;
        EXPECT_TRUE(test::Decode(Tga(file)).pixels.empty()) << file;
        EXPECT_EQ(capture.Messages(log::LogLevel::Error), (std::vector<std::string>{message})) << file;
    }
}

// A TGA in memory: header, optional colour map, then the given pixel bytes.
std::vector<uint8_t> MakeTga(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor,
                             std::vector<uint8_t> map, uint8_t mapBits, std::vector<uint8_t> pixels) {
    // The entry count is the map's bytes divided by bytes per entry: six bytes of 24-bit entries
    // give 2.
    const uint16_t mapLength = mapBits == 0 ? 0 : static_cast<uint16_t>(map.size() / (mapBits / 8));
    // This is the standard 18-byte TGA header. It has no ID field, and the colour-map type is 1
    // only when a map is given. The map starts at entry 0 and the origin is 0, 0; then come
    // little-endian width and height, depth and descriptor.
    std::vector<uint8_t> b = {0,
                              static_cast<uint8_t>(mapBits != 0 ? 1 : 0),
                              type,
                              0,
                              0,
                              static_cast<uint8_t>(mapLength),
                              static_cast<uint8_t>(mapLength >> 8),
                              mapBits,
                              0,
                              0,
                              0,
                              0,
                              static_cast<uint8_t>(width),
                              static_cast<uint8_t>(width >> 8),
                              static_cast<uint8_t>(height),
                              static_cast<uint8_t>(height >> 8),
                              depth,
                              descriptor};
    b.insert(b.end(), map.begin(), map.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// The ImageFile the reader fills is dropped; only the returned pixel data is checked.
ImageDataPtr Read(const std::vector<uint8_t>& bytes) {
    ImageFile image;
    return TGAReadImage(bytes.data(), static_cast<int64_t>(bytes.size()), ImageAllocPadding::Exact, image);
}

TEST(TGACodecTest, ColourIndicesOutsideTheMapAndShortInputAreRefused) {
    log::LogCapture capture;
    // Two map entries (B, G, R); index 5 lies outside.
    const std::vector<uint8_t> map = {0, 0, 255, 0, 255, 0};
    // Type 1 is uncompressed colour-mapped, and descriptor 0x20 means top row first. Indices 1 and
    // 0 both lie inside the two-entry map.
    EXPECT_TRUE(Read(MakeTga(1, 2, 1, 8, 0x20, map, 24, {1, 0})));
    EXPECT_FALSE(Read(MakeTga(1, 2, 1, 8, 0x20, map, 24, {1, 5})));
    // Type 9 is run-length colour-mapped. 0x83 has the run bit set and a count of 3 + 1, so this
    // is four pixels of index 7.
    EXPECT_FALSE(Read(MakeTga(9, 4, 1, 8, 0x20, map, 24, {0x83, 7})));
    // The map itself cut short, the pixels cut short, a run packet without its pixel.
    const std::vector<uint8_t> mapped = MakeTga(1, 2, 1, 8, 0x20, map, 24, {});
    // The 18-byte header plus 6 map bytes make 24; cutting at 21 leaves only one of the two
    // entries whole.
    EXPECT_FALSE(Read(std::vector<uint8_t>(mapped.begin(), mapped.begin() + 21)));
    // 3 × 2 pixels of 3 bytes need 18 bytes, but only 17 are given.
    EXPECT_FALSE(Read(MakeTga(2, 3, 2, 24, 0x20, {}, 0, std::vector<uint8_t>(17, 9))));
    // 0x82 announces a run of three, but no pixel value follows it.
    EXPECT_FALSE(Read(MakeTga(10, 3, 1, 32, 0x20, {}, 0, {0x82})));
    // A huge picture declared by a few bytes is refused before it is allocated.
    EXPECT_FALSE(Read(MakeTga(10, 20000, 10000, 32, 0x20, {}, 0, {0xFF, 1, 2, 3, 4})));
    // There are six errors for the six refused reads, in order. The map cut short by the read of
    // 21 bytes reports as pixel data ending early.
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"TGAReadImage: colour index 5 outside the colour map of 2 entries",
                                        "TGAReadImage: colour index 7 outside the colour map of 2 entries",
                                        "TGAReadImage: the pixel data ends early", "TGAReadImage: the pixel data ends early",
                                        "TGAReadImage: the pixel data ends early", "TGAReadImage: the pixel data ends early"}));
}

TEST(TGACodecTest, PixelRulesRunsAndPlacement) {
    // 16-bit true colour is opaque whatever bit 15 says.
    ImageDataPtr sixteen = Read(MakeTga(2, 1, 1, 16, 0x20, {}, 0, {0x1F, 0x7C}));
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(GetPixel(*sixteen, 0, 0), Px(248, 0, 248, 255));

    // A four-pixel run two pixels before the end of a 3-wide row fills into the next row, and the
    // last row ends inside a packet.
    ImageDataPtr run = Read(MakeTga(11, 3, 2, 8, 0x20, {}, 0, {0x00, 10, 0x83, 20, 0x83, 30}));
    ASSERT_TRUE(run);
    EXPECT_EQ(GetPixel(*run, 0, 0), Px(10, 10, 10, 255));
    EXPECT_EQ(GetPixel(*run, 2, 0), Px(20, 20, 20, 255));
    EXPECT_EQ(GetPixel(*run, 1, 1), Px(20, 20, 20, 255));
    EXPECT_EQ(GetPixel(*run, 2, 1), Px(30, 30, 30, 255));

    // Bottom-up storage (bit 5 clear) and right-to-left (bit 4).
    ImageDataPtr flipped = Read(MakeTga(3, 2, 2, 8, 0x10, {}, 0, {1, 2, 3, 4}));
    ASSERT_TRUE(flipped);
    EXPECT_EQ(GetPixel(*flipped, 1, 1), Px(1, 1, 1, 255));
    EXPECT_EQ(GetPixel(*flipped, 0, 0), Px(4, 4, 4, 255));

    // Headers that are not TGA.
    log::LogCapture capture;
    // Eighteen zero bytes declare image type 0.
    EXPECT_FALSE(Read(std::vector<uint8_t>(18, 0)));
    EXPECT_FALSE(TGALoader().MatchesSignature(std::vector<uint8_t>(18, 0).data(), 18));
    // Only Read logs; MatchesSignature rejects the same bytes without adding an error line.
    EXPECT_EQ(capture.Messages(log::LogLevel::Error), (std::vector<std::string>{"TGAReadImage: not a valid TGA file"}));
}

TEST(TGACodecTest, WriterProducesTopDown32BitFiles) {
    talvo::test::TempFolder folder;
    // Format 4 matches the four-byte pixels that MakeImage writes through PixelAt.
    ImageDataPtr image = test::MakeImage(2, 1, 4, ImageAllocPadding::Even, [](int32_t x, int32_t) {
        return x == 0 ? Px(1, 2, 3, 4) : Px(5, 6, 7, 8);
    });
    const Path path(Root::None, folder.File("out.tga"));
    ASSERT_TRUE(WriteImage(*image, path, ImageFileFormat::TGA, 0));
    const std::vector<uint8_t> bytes = test::ReadBytes(folder.File("out.tga"));
    // The file is 18 header bytes plus 2 pixels of 4 bytes.
    ASSERT_EQ(bytes.size(), 26u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[16], 32);
    // 40 is 0x28: bit 5 for top row first, plus 8 alpha bits.
    EXPECT_EQ(bytes[17], 40);
    // Pixels are stored B, G, R, A, so Px(1, 2, 3, 4) is written as 3, 2, 1, 4.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.end()), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    ImageDataPtr back = LoadImage(path, ImageAllocPadding::Exact);
    ASSERT_TRUE(back);
    EXPECT_EQ(GetPixel(*back, 1, 0), Px(5, 6, 7, 8));
    EXPECT_EQ(back->format, 4);
}

}  // namespace
}  // namespace talvo::image

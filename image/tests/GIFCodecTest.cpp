/*
 * Tests the GIF decoder with files from the test data and with GIFs built in memory by giflib's
 * encoder. The cases cover sizes, channel counts, interlaced row order, palettes with
 * transparency, signatures and a file with no image. EncodeGif writes a GifSpec into a byte vector
 * through WriteToVector. DecodeMemory then hands those bytes to GIFLoader through a MemoryStream.
 */
#include <gtest/gtest.h>

#include <gif_lib.h>

#include "foundation/fs/MemoryStream.h"
#include "foundation/log/LogCapture.h"
#include "image/codecs/ImageRegistry.h"
#include "image/data/PixelOps.h"
#include "image/gif/GIFLoader.h"
#include "image/gif/GIFReader.h"
#include "image/gif/GIFSupport.h"
#include "image/tests/TestImages.h"

namespace talvo::image {
namespace {

using test::Px;

std::string Gif(const std::string& name) {
    return test::TestDataDir("gif/") + name;
}

// A one-image GIF written with giflib's encoder. `rows` are given top to bottom and written in
// the file's row order.
struct GifSpec {
    int32_t screenWidth, screenHeight;
    int32_t width, height;
    std::vector<GifColorType> colours = {};  // a power of two in count
    // -1 writes no graphics control extension. Any value of 0 or more writes one naming that index
    // as transparent.
    int32_t transparent = -1;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows = {};
};

// giflib's output callback. UserData is the vector given to EGifOpen, and returning `count` tells
// giflib that every byte was taken.
int WriteToVector(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

std::vector<uint8_t> EncodeGif(const GifSpec& spec) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(spec.colours.size()), spec.colours.data());
    EGifSetGifVersion(gif, true);
    // Colour resolution 8 and background index 0, with `colours` as the global map. The image
    // descriptor below names no local map, so every pixel uses this one.
    EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, 8, 0, map);
    if (spec.transparent >= 0) {
        // Graphics control block: flags 1 sets the transparency bit, the delay is 0, and the last
        // byte is the transparent index.
        const GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(spec.transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, 0, 0, spec.width, spec.height, spec.interlaced, nullptr);
    std::vector<int32_t> order;
    if (spec.interlaced) {
        // The four interlace passes in file order. For 20 rows: 0, 8, 16, then 4, 12, then 2, 6,
        // 10, 14, 18, then the odd rows.
        const int32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p) {
            for (int32_t y = start[p]; y < spec.height; y += step[p]) order.push_back(y);
        }
    } else {
        for (int32_t y = 0; y < spec.height; ++y) order.push_back(y);
    }
    for (int32_t y : order) {
        // Copied because `spec` is const and EGifPutLine takes a mutable pointer. `rows` must hold
        // `height` rows of `width` indices.
        std::vector<uint8_t> row = spec.rows[static_cast<size_t>(y)];
        EGifPutLine(gif, row.data(), spec.width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// `index` is a plain function pointer, so only lambdas without captures fit. Each entry is
// rows[y][x] = index(x, y).
std::vector<std::vector<uint8_t>> Rows(int32_t width, int32_t height, uint8_t (*index)(int32_t x, int32_t y)) {
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width)));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = index(x, y);
    }
    return rows;
}

// `ok`, when given, receives the loader's own result. This lets a load that succeeds without any
// image be told apart from a failure.
ImageFile DecodeMemory(std::vector<uint8_t>& bytes, bool* ok = nullptr) {
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    ImageFile image;
    const bool result = GIFLoader().LoadFromMemory(stream, image, ImageAllocPadding::Exact);
    if (ok != nullptr) *ok = result;
    return image;
}

// Good files must report their size, channels and interlacing, then load. Bad files must fail with
// exactly one logged error.
TEST(GIFCodecTest, TestDataFilesDecodeOrFailWithALoggedError) {
    TALVO_REQUIRE_TESTDATA("gif");
    struct Case {
        const char* file;
        int32_t width, height, channels;
        bool interlaced;
    };
    const Case good[] = {
        {"hopper.gif", 128, 128, 3, false},           {"transparent.gif", 200, 150, 4, false},
        {"first_frame_transparency.gif", 50, 50, 4, true}, {"duplicate_frame.gif", 10, 10, 1, false},
        {"decompression_bomb_extents.gif", 100, 100, 3, false}, {"background_outside_palette.gif", 1, 1, 1, false},
        {"test.colors.gif", 807, 606, 3, false},     {"dispose_prev_first_frame.gif", 100, 50, 4, false},
    };
    for (const Case& c : good) {
        ImageFileInfo info;
        ASSERT_TRUE(GetImageFileInfo(test::NativePath(Gif(c.file)), info)) << c.file;
        EXPECT_EQ(info.width, c.width) << c.file;
        EXPECT_EQ(info.height, c.height) << c.file;
        EXPECT_EQ(info.channels, c.channels) << c.file;
        EXPECT_EQ(info.interlaced, c.interlaced) << c.file;
        EXPECT_EQ(info.format, ImageFileFormat::GIF);
        ImageDataPtr image = LoadImage(test::NativePath(Gif(c.file)), ImageAllocPadding::Exact);
        ASSERT_TRUE(image) << c.file;
        // Transparent pixels are transparent black.
        for (int32_t y = 0; y < image->height; ++y) {
            for (int32_t x = 0; x < image->width; ++x) {
                const uint32_t p = GetPixel(*image, x, y);
                // A pixel whose top byte is zero must be zero in every byte.
                if ((p >> 24) == 0) {
                    ASSERT_EQ(p, 0u) << c.file;
                }
            }
        }
    }
    // A '*' ends the part of a message that must match, and only the text before it is compared. A
    // message without '*' must match whole, since find gives npos and substr then takes
    // everything.
    const std::pair<const char*, const char*> bad[] = {
        {"no_palette.gif", "GIF::ReadProgressive: the image has no colour map"},
        {"zero_width.gif", "GIF::ReadProgressive: *"},
        {"decompression_bomb.gif", "GIF::ReadProgressive: *"},
    };
    for (const auto& [file, message] : bad) {
        log::LogCapture capture;
        EXPECT_FALSE(LoadImage(test::NativePath(Gif(file)), ImageAllocPadding::Exact)) << file;
        const std::vector<std::string> errors = capture.Messages(log::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << file;
        const std::string want(message);
        EXPECT_EQ(errors[0].substr(0, want.find('*')), want.substr(0, want.find('*'))) << file;
    }
}

TEST(GIFCodecTest, TheFirstImageSizeIsReportedNotTheScreen) {
    // The screen is 40 x 30 but the image 5 x 3. Odd columns use index 1, so pixel (1, 2) is blue,
    // and with no transparency there are three channels.
    GifSpec spec{.screenWidth = 40, .screenHeight = 30, .width = 5, .height = 3,
                 .colours = {{255, 0, 0}, {0, 0, 255}}, .rows = Rows(5, 3, [](int32_t x, int32_t) { return uint8_t(x % 2); })};
    std::vector<uint8_t> bytes = EncodeGif(spec);
    ImageFile image = DecodeMemory(bytes);
    ASSERT_TRUE(image.data);
    EXPECT_EQ(image.info.width, 5);
    EXPECT_EQ(image.info.height, 3);
    EXPECT_EQ(image.info.channels, 3);
    EXPECT_EQ(GetPixel(*image.data, 1, 2), Px(0, 0, 255, 255));
}

TEST(GIFCodecTest, InterlacedRowsArriveInPassOrderWithTheirRowNumbers) {
    GifSpec spec{.screenWidth = 1, .screenHeight = 20, .width = 1, .height = 20, .interlaced = true};
    // Colour i has red i * 8 and row y uses index y, so a row's first byte gives its number: row 4
    // starts with 32.
    for (int i = 0; i < 32; ++i) spec.colours.push_back({static_cast<GifByteType>(i * 8), 0, 0});
    spec.rows = Rows(1, 20, [](int32_t, int32_t y) { return static_cast<uint8_t>(y); });
    std::vector<uint8_t> bytes = EncodeGif(spec);

    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    std::vector<int32_t> order;
    // Decoding goes on only if the header reports interlacing. Otherwise no rows arrive and the
    // order check fails.
    ASSERT_TRUE(GIF::ReadProgressive(stream, [](const ImageFileInfo& info) { return info.interlaced; },
                                     [&](int32_t y, const uint8_t* row) {
                                         EXPECT_EQ(row[0], y * 8);
                                         order.push_back(y);
                                         return true;
                                     }));
    EXPECT_EQ(order, (std::vector<int32_t>{0, 8, 16, 4, 12, 2, 6, 10, 14, 18, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19}));

    // The whole picture lands in order; the loader's row stream stops after the header.
    ImageFile image = DecodeMemory(bytes);
    ASSERT_TRUE(image.data);
    for (int32_t y = 0; y < 20; ++y) EXPECT_EQ(GetPixel(*image.data, 0, y), Px(static_cast<uint8_t>(y * 8), 0, 0, 255));
    MemoryStream again(bytes.data(), static_cast<int32_t>(bytes.size()));
    int32_t rows = 0;
    InlineImageLoaderCallbacks callbacks([](const ImageFileInfo&) { return true; }, [&](const uint8_t*) { return ++rows, true; });
    EXPECT_TRUE(GIFLoader().LoadProgressive(again, callbacks));
    EXPECT_EQ(rows, 0);
}

TEST(GIFCodecTest, GreyPaletteWithTransparencyAndIndicesBeyondTheMap) {
    // Four greys with index 2 transparent; pixel x uses index x.
    GifSpec spec{.screenWidth = 4, .screenHeight = 1, .width = 4, .height = 1,
                 .colours = {{0, 0, 0}, {90, 90, 90}, {200, 200, 200}, {255, 255, 255}}, .transparent = 2,
                 .rows = Rows(4, 1, [](int32_t x, int32_t) { return static_cast<uint8_t>(x); })};
    std::vector<uint8_t> bytes = EncodeGif(spec);
    ImageFile image = DecodeMemory(bytes);
    ASSERT_TRUE(image.data);
    // An all-grey palette with a transparent index decodes to two channels, grey and alpha. The
    // transparent pixel comes out all zero.
    EXPECT_EQ(image.info.channels, 2);
    EXPECT_EQ(image.data->format, 2);
    EXPECT_EQ(GetPixel(*image.data, 1, 0), Px(90, 90, 90, 255));
    EXPECT_EQ(GetPixel(*image.data, 2, 0), Px(0, 0, 0, 0));
    EXPECT_EQ(GetPixel(*image.data, 3, 0), Px(255, 255, 255, 255));

    // Indices the file may hold beyond its map read opaque black from the 256-entry palette.
    ColorMapObject* map = GifMakeMapObject(4, spec.colours.data());
    GIF::Palette palette;
    // Fills the 256-entry palette from a 4-colour map, with index 2 as the transparent one.
    GIF::BuildPalette(*map, 2, palette);
    EXPECT_EQ(palette[77], Px(0, 0, 0, 255));
    EXPECT_EQ(palette[2], 0u);
    // With -1 no index is transparent, so the grey map needs one channel.
    EXPECT_EQ(GIF::GetChannelCount(*map, -1), 1);
    GifFreeMapObject(map);
}

TEST(GIFCodecTest, SignaturesAndAFileWithoutImages) {
    const GIFLoader loader;
    const uint8_t gif87[] = {'G', 'I', 'F', '8', '7', 'a'};
    const uint8_t gif89[] = {'G', 'I', 'F', '8', '9', 'a'};
    const uint8_t gix[] = {'G', 'I', 'X', '8', '9', 'a'};
    EXPECT_TRUE(loader.MatchesSignature(gif87, 6));
    EXPECT_TRUE(loader.MatchesSignature(gif89, 6));
    EXPECT_FALSE(loader.MatchesSignature(gix, 6));
    EXPECT_EQ(ProbeImageLoader(gix, 6), nullptr);

    // GIF89a header and a 1 x 1 logical screen (little-endian), followed by flags 0, background 0
    // and aspect 0. The trailer ';' comes next, with no image before it.
    std::vector<uint8_t> empty = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
    bool ok = false;
    ImageFile image = DecodeMemory(empty, &ok);
    // Such a file loads successfully but yields no pixel data.
    EXPECT_TRUE(ok);
    EXPECT_FALSE(image.data);
}

}  // namespace
}  // namespace talvo::image

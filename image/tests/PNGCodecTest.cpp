/*
 * Checks the PNG decoding and encoding roads against the PngSuite pictures, against hand-built raw
 * PNGs and against each other. Each suite file is decoded both whole and row by row. Its pixels
 * are compared with a BMP reference that is first put through the same gamma conversion the
 * decoders apply. Writer tests encode a picture, read it back, and compare bytes or pixels. Reader
 * tests feed truncated, empty, foreign or oversized-chunk streams and check both the result and
 * the exact error lines captured from the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "foundation/fs/FileSystem.h"
#include "foundation/fs/MemoryStream.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "image/codecs/ImageRegistry.h"
#include "image/data/PixelOps.h"
#include "image/png/PNGLoader.h"
#include "image/png/PNGReader.h"
#include "image/png/PNGWriter.h"
#include "image/testing/RawPng.h"
#include "image/tests/TestImages.h"

namespace talvo::image {
namespace {

using test::Px;

// Lists the suite's .png files sorted by path, keeping only names that start with 'x' when corrupt
// is true and only the others when it is false; sorting gives a fixed test order whatever order
// the directory yields.
std::vector<std::string> SuiteFiles(bool corrupt) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(test::TestDataDir("pngsuite/png"))) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".png" && (name[0] == 'x') == corrupt) files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Maps a file in the png folder to the same-named .bmp in a sibling bmp folder, for example
// pngsuite/png/a.png to pngsuite/bmp/a.bmp.
std::string Reference(const std::string& png) {
    std::filesystem::path p(png);
    return (p.parent_path().parent_path() / "bmp" / p.filename().replace_extension(".bmp")).string();
}

// Every row of a progressive load, through the registry's file road.
struct Rows {
    ImageFileInfo info;
    test::Rgba picture;
    bool ok = false;
};

// The header callback records the info and width; each row callback appends width times 4 bytes
// and counts one more row, so picture.height ends as the number of rows actually delivered. Both
// callbacks return true, so the load never stops early on their account, and info stays default if
// the load fails before a header.
Rows LoadRows(const Path& path) {
    Rows rows;
    InlineImageLoaderCallbacks callbacks(
        [&](const ImageFileInfo& info) {
            rows.info = info;
            rows.picture.width = info.width;
            return true;
        },
        [&](const uint8_t* row) {
            rows.picture.pixels.insert(rows.picture.pixels.end(), row, row + rows.picture.width * 4);
            ++rows.picture.height;
            return true;
        });
    rows.ok = LoadImageProgressive(path, callbacks);
    return rows;
}

// The file's gAMA exponent (1.0 when the chunk is absent or says sRGB-like 1/2.2, which the
// decoders leave alone).
double FileGamma(const std::string& file) {
    // Walks the chunks after the 8-byte signature: each is a 4-byte big-endian length, a 4-byte
    // type, the data and a 4-byte CRC, hence the step of 12 plus the length.
    const std::vector<uint8_t> d = test::ReadBytes(file);
    for (size_t i = 8; i + 12 <= d.size();) {
        const uint32_t n = uint32_t{d[i]} << 24 | uint32_t{d[i + 1]} << 16 | uint32_t{d[i + 2]} << 8 | d[i + 3];
        if (std::memcmp(&d[i + 4], "gAMA", 4) == 0) {
            const uint32_t g = uint32_t{d[i + 8]} << 24 | uint32_t{d[i + 9]} << 16 | uint32_t{d[i + 10]} << 8 | d[i + 11];
            // gAMA stores the exponent times 100000, so a stored 45455 gives 0.45455.
            return g / 100000.0;
        }
        i += 12 + n;
    }
    // With no gAMA chunk the result is 1/2.2, which DisplayReference treats as no conversion
    // because 1/(1/2.2 × 2.2) is 1.
    return 1 / 2.2;
}

// The reference with the file's gamma turned into display gamma 2.2, as libpng outputs it.
// Colour of pixels below alpha 128 is left out: un-premultiplying rounds it coarsely.
test::Rgba DisplayReference(const test::Rgba& reference, double gamma) {
    test::Rgba out = reference;
    // Example: gamma 1.0 gives exponent 1/2.2 ≈ 0.4545, so a stored 64 becomes lround(255 ×
    // 0.251^0.4545) = 136; gamma 0.45455 gives an exponent within 0.05 of 1 and leaves the pixels
    // as they are.
    const double exponent = 1.0 / (gamma * 2.2);
    const bool identity = std::abs(exponent - 1.0) < 0.05;
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
        // Only the three colour channels are converted; alpha at index 3 is copied unchanged.
        for (size_t c = 0; c < 3; ++c) {
            if (!identity) out.pixels[i + c] = static_cast<uint8_t>(std::lround(255.0 * std::pow(out.pixels[i + c] / 255.0, exponent)));
        }
    }
    return out;
}

int32_t MaxDifference(const test::Rgba& actual, const test::Rgba& expected) {
    // 256 is larger than any difference between 8-bit samples, so a size mismatch or an empty
    // decode fails every tolerance the tests use.
    if (actual.width != expected.width || actual.height != expected.height || actual.pixels.empty()) return 256;
    int32_t max = 0;
    for (size_t i = 0; i < actual.pixels.size(); i += 4) {
        // Where the reference alpha is below 128 only alpha is compared, since the loop then
        // starts at channel 3.
        const bool colourCounts = expected.pixels[i + 3] >= 128;
        for (size_t c = colourCounts ? 0 : 3; c < 4; ++c) {
            max = std::max(max, std::abs(int32_t{actual.pixels[i + c]} - int32_t{expected.pixels[i + c]}));
        }
    }
    return max;
}

// PngSuite stores most pictures with gamma 1.0; both decoding roads turn that into display
// gamma, so the raw reference pixels are compared after the same conversion (within 2 levels
// for the rounding of libpng's tables), and exactly where no conversion applies.
TEST(PNGCodecTest, PngSuiteDecodesToTheReferencePixels) {
    TALVO_REQUIRE_TESTDATA("pngsuite/png");
    int32_t compared = 0;
    int32_t exact = 0;
    for (const std::string& file : SuiteFiles(false)) {
        if (!std::filesystem::exists(Reference(file))) continue;
        const double gamma = FileGamma(file);
        const test::Rgba reference = DisplayReference(test::LoadBmp(Reference(file)), gamma);
        // Tolerance is 0 when the file's gamma times 2.2 is near 1, so the reference was left
        // unconverted, and 2 levels otherwise.
        const int32_t tolerance = std::abs(gamma * 2.2 - 1.0) < 0.05 ? 0 : 2;
        exact += tolerance == 0 ? 1 : 0;
        EXPECT_LE(MaxDifference(test::Decode(file), reference), tolerance) << file;
        ++compared;

        // The second road: the same file through the registry's progressive load.
        const Rows rows = LoadRows(test::NativePath(file));
        EXPECT_TRUE(rows.ok) << file;
        // Interlaced files are expected to load successfully but hand no rows to the row callback.
        if (rows.info.interlaced) {
            EXPECT_EQ(rows.picture.height, 0) << file;
        } else {
            EXPECT_LE(MaxDifference(rows.picture, reference), tolerance) << file << " (rows)";
        }
    }
    // The counts keep the loop from passing vacuously, for example when most reference BMPs are
    // missing and skipped above.
    EXPECT_GT(compared, 150);
    EXPECT_GT(exact, 10);
}

TEST(PNGCodecTest, CorruptSuiteFilesFailWithALoggedError) {
    TALVO_REQUIRE_TESTDATA("pngsuite/png");
    for (const std::string& file : SuiteFiles(true)) {
        // A fresh capture per file, so the error check below sees only this file's messages.
        log::LogCapture capture;
        ImageDataPtr image = LoadImage(test::NativePath(file), ImageAllocPadding::Exact);
        EXPECT_FALSE(image) << file;
        const Rows rows = LoadRows(test::NativePath(file));
        // Passes when the progressive road fails or delivers fewer rows than the header declares;
        // only a full, successful load of a non-empty picture counts as wrongly accepted.
        EXPECT_FALSE(rows.ok && rows.picture.height == rows.info.height && rows.info.height > 0) << file;
        EXPECT_FALSE(capture.Messages(log::LogLevel::Error).empty()) << file;
    }
}

TEST(PNGCodecTest, HeaderReportsChannelsAndInterlacing) {
    TALVO_REQUIRE_TESTDATA("pngsuite/png");
    struct Case {
        const char* file;
        int32_t channels;
        bool interlaced;
    };
    // Each file lists its own expected channel count and interlace flag; the decoded image's
    // format must equal that same count.
    const Case cases[] = {
        {"basn0g16.png", 1, false}, {"basn4a08.png", 2, false}, {"tbbn0g04.png", 2, false},
        {"basn3p08.png", 3, false}, {"tbbn3p08.png", 4, false}, {"basn6a08.png", 4, false},
        {"basi2c08.png", 3, true},
    };
    for (const Case& c : cases) {
        ImageFileInfo info;
        ASSERT_TRUE(GetImageFileInfo(test::NativePath(test::TestDataDir("pngsuite/png/") + c.file), info)) << c.file;
        EXPECT_EQ(info.channels, c.channels) << c.file;
        EXPECT_EQ(info.interlaced, c.interlaced) << c.file;
        EXPECT_EQ(info.format, ImageFileFormat::PNG);
        // Every case here is a 32-pixel-wide suite picture.
        EXPECT_EQ(info.width, 32);

        ImageDataPtr image = LoadImage(test::NativePath(test::TestDataDir("pngsuite/png/") + c.file), ImageAllocPadding::Exact);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format, c.channels) << c.file;
    }
}

TEST(PNGCodecTest, WriterRoundTripsEveryChannelCount) {
    talvo::test::TempFolder folder;
    // Pixel (x, y) is red 30x, green 50y, blue 77 and alpha 100+x, so each pixel differs from its
    // neighbours in red or green, and alpha varies across each row.
    ImageDataPtr image = test::MakeImage(7, 5, 4, ImageAllocPadding::Even, [](int32_t x, int32_t y) {
        return Px(static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 50), 77, static_cast<uint8_t>(100 + x));
    });
    for (int32_t channels = 1; channels <= 4; ++channels) {
        for (PNG::Compression compression :
             {PNG::Compression::Filtered, PNG::Compression::Unfiltered, PNG::Compression::Fast}) {
            // Each compression overwrites the same per-channel-count file, so after the loops
            // out4.png holds the last, Fast, encoding with 4 channels.
            const Path path(Root::None, folder.File("out" + std::to_string(channels) + ".png"));
            ASSERT_TRUE(PNG::WriteImageFile(path, image->width, image->height, image->stride, image->Pixels(), channels,
                                            compression));
            ImageFileInfo info;
            ASSERT_TRUE(GetImageFileInfo(path, info));
            EXPECT_EQ(info.channels, channels);
            ImageDataPtr back = LoadImage(path, ImageAllocPadding::Exact);
            ASSERT_TRUE(back);
            for (int32_t y = 0; y < 5; ++y) {
                for (int32_t x = 0; x < 7; ++x) {
                    const uint32_t p = GetPixel(*image, x, y);
                    // GetPixel packs red in the low byte and alpha in the top byte.
                    const uint8_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF, a = p >> 24;
                    // Fewer channels keep red as grey when there is no colour and force alpha to
                    // 255 when there is none. For (2, 3), with r 60, g 150, b 77 and a 102, one
                    // channel expects (60, 60, 60, 255) and two channels expect (60, 60, 60, 102).
                    const uint32_t expected = channels == 1   ? Px(r, r, r, 255)
                                              : channels == 2 ? Px(r, r, r, a)
                                              : channels == 3 ? Px(r, g, b, 255)
                                                              : p;
                    ASSERT_EQ(GetPixel(*back, x, y), expected) << channels << " channels at " << x << "," << y;
                }
            }
        }
    }
    // An in-memory encoding of the same picture, decoded through the loader's memory road, must
    // match the last file written pixel for pixel.
    const PNG::EncodedImage encoded = PNG::EncodeImage(7, 5, image->stride, image->Pixels(), 4, true);
    EXPECT_FALSE(encoded.failed);
    EXPECT_EQ(test::Compare(test::FromImage(*LoadImage(Path(Root::None, folder.File("out4.png")), ImageAllocPadding::Exact)),
                            [&] {
                                MemoryStream stream(encoded.bytes.data(), static_cast<int32_t>(encoded.bytes.size()));
                                ImageFile file;
                                EXPECT_TRUE(PNGLoader().LoadFromMemory(stream, file, ImageAllocPadding::Exact));
                                return test::FromImage(*file.data);
                            }())
                  .max,
              0);
}

// A PNG large enough to span several 4096-byte chunks, with noise so it does not compress away.
std::vector<uint8_t> NoisyPng(int32_t width, int32_t height, uint32_t seed) {
    // Each pixel takes the next value of a linear congruential sequence with its top byte forced
    // to 0xFF, so the picture is opaque and the same seed always gives the same bytes.
    ImageDataPtr image = ImageDataPtr::Create(width, height, 4, ImageAllocPadding::Exact);
    uint32_t state = seed;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            *image->PixelAt(x, y) = state | 0xFF000000u;
        }
    }
    return PNG::EncodeImage(width, height, image->stride, image->Pixels(), 4, true).bytes;
}

// Files are encoded row by row into a temporary file: the same bytes as an encoding in memory,
// across many blocks of output, and a write that fails leaves the file that was there and nothing else.
TEST(PNGCodecTest, AFileWrittenInRowsIsTheEncodingAndAFailureKeepsTheOldFile) {
    talvo::test::TempFolder folder;
    // Noise with no alpha forcing; only three channels are written, so the alpha bytes are
    // dropped.
    ImageDataPtr image = ImageDataPtr::Create(300, 200, 4, ImageAllocPadding::Exact);
    uint32_t state = 7;
    for (int32_t y = 0; y < image->height; ++y) {
        for (int32_t x = 0; x < image->width; ++x) {
            state = state * 1664525u + 1013904223u;
            *image->PixelAt(x, y) = state;
        }
    }
    const Path path(Root::None, folder.File("shot.png"));
    // Returns an empty vector when the file cannot be read, so a missing file compares unequal to
    // any non-empty encoding.
    auto readFile = [&] {
        int32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = FileSystem::Get().ReadFile(path, size);
        return bytes ? std::vector<uint8_t>(bytes.get(), bytes.get() + size) : std::vector<uint8_t>();
    };
    for (bool noFiltering : {true, false}) {
        ASSERT_TRUE(PNG::WriteImageFile(path, image->width, image->height, image->stride, image->Pixels(), 3,
                                        noFiltering));
        const std::vector<uint8_t> encoded =
            PNG::EncodeImage(image->width, image->height, image->stride, image->Pixels(), 3, noFiltering).bytes;
        // Keeps the encoding large: 300 × 200 pixels of 3 noisy bytes is 180000 raw bytes, which
        // compress poorly, so the write spans many output blocks.
        EXPECT_GT(encoded.size(), 128u * 1024u);
        EXPECT_EQ(readFile(), encoded) << noFiltering;
    }
    // The last successful write, made with noFiltering false, is the content the failing write
    // must leave in place.
    const std::vector<uint8_t> before = readFile();
    {
        log::LogCapture capture;
        // A zero width makes the write fail; the capture scope holds the error it logs.
        EXPECT_FALSE(PNG::WriteImageFile(path, 0, 200, image->stride, image->Pixels(), 3, true));
    }
    EXPECT_EQ(readFile(), before);
    // Exactly one entry in the folder means the failed write left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);
}

TEST(PNGCodecTest, ProgressiveReadEndsCleanlyOrReportsATruncatedStream) {
    // Sizes around exact multiples of the 4096-byte chunk.
    for (int32_t width = 30; width < 60; ++width) {
        // Seeding with the width makes each size's noise different while staying repeatable.
        std::vector<uint8_t> bytes = NoisyPng(width, 40, static_cast<uint32_t>(width));
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        int32_t rows = 0;
        ASSERT_TRUE(PNG::ReadProgressive(stream, [](const ImageFileInfo&) { return true; },
                                         [&](int32_t, int32_t, const uint8_t*) { return ++rows, true; }))
            << bytes.size();
        EXPECT_EQ(rows, 40);
        // Only records in the test output that a size landing on a chunk boundary was exercised;
        // it asserts nothing.
        if (bytes.size() % 4096 == 0) SUCCEED() << "exact multiple covered at width " << width;
    }

    std::vector<uint8_t> bytes = NoisyPng(64, 64, 7);
    // Cutting the encoding in half keeps the header and part of the image data, so some but not
    // all 64 rows arrive before the stream runs out.
    bytes.resize(bytes.size() / 2);
    MemoryStream half(bytes.data(), static_cast<int32_t>(bytes.size()));
    int32_t rows = 0;
    log::LogCapture capture;
    EXPECT_FALSE(PNG::ReadProgressive(half, [](const ImageFileInfo&) { return true; },
                                      [&](int32_t, int32_t, const uint8_t*) { return ++rows, true; }));
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 64);
    // The capture must hold exactly this one error line, not several.
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"End of file reached (unexpectedly) while reading PNG image file"}));
}

TEST(PNGCodecTest, ProgressiveStopsWhenTheReceiverSaysSo) {
    // The larger picture's data spans many read chunks: a stop in the middle of one must end the
    // read, not leave libpng spinning over the rest of the chunk.
    for (const int32_t height : {16, 200}) {
        // A 16×16 picture fits in few chunks, while 300×200 noise spans many.
        const std::vector<uint8_t> bytes = NoisyPng(height == 16 ? 16 : 300, height, 3);
        for (int32_t stopAfter : {0, 1, 5, 150}) {
            MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
            int32_t rows = 0;
            // The header callback returns false when stopAfter is 0, which ends the load before
            // any row. Otherwise the row callback returns false on row stopAfter, so stopAfter 5
            // gives 5 rows, and stopAfter 150 with 16 rows gives all 16.
            InlineImageLoaderCallbacks callbacks([&](const ImageFileInfo&) { return stopAfter > 0; },
                                                 [&](const uint8_t*) { return ++rows < stopAfter; });
            // A stop asked for by the receiver still counts as success.
            EXPECT_TRUE(PNGLoader().LoadProgressive(stream, callbacks));
            EXPECT_EQ(rows, std::min(stopAfter, height)) << height;
        }
    }
}

TEST(PNGCodecTest, EmptyFilesAndNonPngStreamsFail) {
    talvo::test::TempFolder folder;
    folder.WriteFile("empty.png", "");
    log::LogCapture capture;
    std::unique_ptr<File> file = FileSystem::Get().OpenFile(Path(Root::None, folder.File("empty.png")), FileOpenMode::FS_READ);
    ASSERT_TRUE(file);
    ImageFile image;
    EXPECT_FALSE(PNGLoader().LoadFromFile(*file, image, ImageAllocPadding::Exact));
    // An empty file fails without logging anything, while the text stream below logs exactly one
    // signature error; the same capture checks both in turn.
    EXPECT_TRUE(capture.Messages().empty());

    const std::string text = "definitely not a png file";
    MemoryStream stream(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
    EXPECT_FALSE(PNG::ReadProgressive(stream, [](const ImageFileInfo&) { return true; },
                                      [](int32_t, int32_t, const uint8_t*) { return true; }));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error), (std::vector<std::string>{"Not a PNG file: incorrect signature."}));
}


// Decodes PNG bytes on both roads: the whole picture and the rows of a progressive read.
struct BothRoads {
    ImageFile whole;
    bool wholeOk = false;
    test::Rgba rows;
    bool rowsOk = false;
};

BothRoads DecodeBothRoads(const std::vector<uint8_t>& bytes) {
    BothRoads out;
    // The whole road reads straight from the byte buffer; the progressive road reads the same
    // bytes through a stream and collects rows as LoadRows does.
    out.wholeOk = PNGLoader::LoadImage(bytes.data(), static_cast<int64_t>(bytes.size()), ImageAllocPadding::Exact, out.whole);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    InlineImageLoaderCallbacks callbacks(
        [&](const ImageFileInfo& info) {
            out.rows.width = info.width;
            return true;
        },
        [&](const uint8_t* row) {
            out.rows.pixels.insert(out.rows.pixels.end(), row, row + out.rows.width * 4);
            ++out.rows.height;
            return true;
        });
    out.rowsOk = PNGLoader().LoadProgressive(stream, callbacks);
    return out;
}

// One picture, one brightness whatever its size: 16-bit samples without a gAMA chunk come out
// as stored (the high byte) on the whole road as on the progressive one.
TEST(PNGCodecTest, SixteenBitSamplesWithoutGammaDecodeAsStoredOnBothRoads) {
    struct Case {
        uint8_t colorType;
        std::vector<uint8_t> sample;
        uint32_t expected;
    };
    for (const Case& c : {Case{0, {0x80, 0x80}, Px(128, 128, 128, 255)},
                          Case{2, {0x80, 0x80, 0x40, 0x40, 0xC0, 0xC0}, Px(128, 64, 192, 255)},
                          Case{4, {0x80, 0x80, 0xFF, 0xFF}, Px(128, 128, 128, 255)},
                          Case{6, {0x80, 0x80, 0x40, 0x40, 0xC0, 0xC0, 0xFF, 0xFF}, Px(128, 64, 192, 255)}}) {
        // An 8×4 picture in which every pixel repeats the sample bytes; each 16-bit sample has
        // equal high and low bytes, so 0x8080 should decode to 128 and 0x4040 to 64.
        const std::vector<uint8_t> bytes = test::BuildRawPng({.width = 8, .height = 4, .bitDepth = 16, .colorType = c.colorType},
                                                             test::RepeatedScanlines(c.sample, 8, 4));
        const BothRoads decoded = DecodeBothRoads(bytes);
        ASSERT_TRUE(decoded.wholeOk) << int{c.colorType};
        ASSERT_TRUE(decoded.rowsOk) << int{c.colorType};
        EXPECT_EQ(*decoded.whole.data->PixelAt(5, 2), c.expected) << int{c.colorType};
        ASSERT_EQ(decoded.rows.height, 4);
        uint32_t row;
        // Copies the packed pixel out of the row buffer so it compares as one 32-bit value, like
        // the whole road's pixel.
        std::memcpy(&row, decoded.rows.At(5, 2), 4);
        EXPECT_EQ(row, c.expected) << int{c.colorType};
    }
}

// Compressed data that ends before the last row (libpng only warns and goes on to the end
// chunk) is a damaged file on both roads, however few or many rows it holds.
TEST(PNGCodecTest, ImageDataEndingBeforeTheLastRowFailsOnBothRoads) {
    for (const int32_t stored : {0, 10}) {
        // The header declares 4000 rows but only stored rows of data are compressed, so the data
        // ends early.
        const std::vector<uint8_t> bytes = test::BuildRawPng({.width = 64, .height = 4000},
                                                             test::RepeatedScanlines({10, 20, 30, 255}, 64, stored));
        log::LogCapture capture;
        const BothRoads decoded = DecodeBothRoads(bytes);
        EXPECT_FALSE(decoded.wholeOk);
        EXPECT_FALSE(decoded.rowsOk);
        // The progressive road still hands over every row that was stored before it fails.
        EXPECT_EQ(decoded.rows.height, stored);
        EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "PNG::ReadProgressive: the image data ends after " +
                                                              std::to_string(stored) + " of 4000 rows"));
    }
    // All rows there: both roads succeed.
    const BothRoads whole = DecodeBothRoads(
        test::BuildRawPng({.width = 64, .height = 40}, test::RepeatedScanlines({10, 20, 30, 255}, 64, 40)));
    EXPECT_TRUE(whole.wholeOk);
    EXPECT_TRUE(whole.rowsOk);
    EXPECT_EQ(whole.rows.height, 40);
}
}  // namespace
}  // namespace talvo::image

namespace talvo::image {
namespace {

// A valid small PNG with a tEXt chunk inserted after IHDR that declares about 2 GB.
std::vector<uint8_t> PngWithHugeChunk() {
    // Offset 33 lies just after the 8-byte signature and the 25-byte IHDR chunk (4 length, 4 type,
    // 13 data, 4 CRC), so the inserted chunk comes first after the header; its first four bytes
    // are its declared length.
    std::vector<uint8_t> bytes = NoisyPng(4, 4, 1);
    const std::vector<uint8_t> chunk = {0x77, 0x00, 0x00, 0x00, 't', 'E', 'X', 't', 'k', 'e', 'y', 0, 'v'};
    bytes.insert(bytes.begin() + 33, chunk.begin(), chunk.end());
    return bytes;
}

TEST(PNGCodecTest, AChunkLongerThanTheFileIsRefusedBeforeLibpngAllocatesIt) {
    std::vector<uint8_t> bytes = PngWithHugeChunk();
    // One loader instance serves all three entry points, each with its own stream over the same
    // bytes.
    const PNGLoader loader;
    log::LogCapture capture;
    MemoryStream whole(bytes.data(), static_cast<int32_t>(bytes.size()));
    ImageFile image;
    EXPECT_FALSE(loader.LoadFromMemory(whole, image, ImageAllocPadding::Exact));
    MemoryStream header(bytes.data(), static_cast<int32_t>(bytes.size()));
    ImageFileInfo info;
    EXPECT_FALSE(loader.GetImageInfo(header, info));
    MemoryStream rows(bytes.data(), static_cast<int32_t>(bytes.size()));
    InlineImageLoaderCallbacks callbacks([](const ImageFileInfo&) { return true; }, [](const uint8_t*) { return true; });
    EXPECT_FALSE(loader.LoadProgressive(rows, callbacks));
    int32_t guardLines = 0;
    // Counts the guard's own line: the whole load, the header read and the progressive load should
    // each refuse the chunk once, giving 3.
    for (const std::string& line : capture.Messages(log::LogLevel::Error)) {
        guardLines += line == "PNG: a chunk declares 1996488704 bytes, more than the file holds" ? 1 : 0;
    }
    EXPECT_EQ(guardLines, 3);
}

}  // namespace
}  // namespace talvo::image

/*
 * Each helper here turns pictures into one shape: an Rgba of four bytes per pixel, top row first,
 * with no row padding. That lets Decode output and BMP or PPM references be compared byte by byte
 * with Compare. Decode goes through the generic LoadImage and gives an empty Rgba on failure,
 * which Compare reports as a difference of 256. MakeImage and Px build source pictures for writer
 * tests, and TempFolderTest gives each test its own folder.
 */
#pragma once
// Helpers of the image tests: the outside test data, reference pictures in BMP and PPM form, and
// comparing decoded pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/path/Path.h"
#include "foundation/testing/OutsideTestData.h"
#include "foundation/testing/TempFolder.h"
#include "image/codecs/ImageRegistry.h"
#include "image/data/ImageData.h"

namespace talvo::image::test {

// A subfolder given with a trailing slash, as in "tga/", lets callers append file names directly.
inline std::string TestDataDir(const std::string& sub) {
    return ::talvo::test::OutsideTestDataRoot().string() + "/" + sub;
}

#define TALVO_REQUIRE_TESTDATA(sub) TALVO_REQUIRE_OUTSIDE_DATA(::talvo::image::test::TestDataDir(sub))

inline Path NativePath(const std::string& file) {
    return Path(Root::None, file);
}

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is flushed and closed at the end of the statement; write failures are not
// reported.
inline void WriteBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A plain RGBA picture, top row first.
struct Rgba {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    // The offset is (y × width + x) × 4, with no bounds check. At width 200, pixel (90, 90) starts
    // at byte 72360.
    const uint8_t* At(int32_t x, int32_t y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

inline Rgba FromImage(const ImageData& image) {
    Rgba out{image.width, image.height, {}};
    for (int32_t y = 0; y < image.height; ++y) {
        // Copies width × 4 bytes per row, so any padding at the end of image rows is dropped. The
        // image must have four bytes per pixel.
        out.pixels.insert(out.pixels.end(), image.Row(y), image.Row(y) + image.width * 4);
    }
    return out;
}

// 32-bit BGRA bitmaps (BITMAPV5, bit fields), bottom-up or top-down.
inline Rgba LoadBmp(const std::string& file) {
    const std::vector<uint8_t> b = ReadBytes(file);
    // Reads a little-endian 32-bit value at byte offset o.
    auto u32 = [&](size_t o) { return uint32_t{b[o]} | uint32_t{b[o + 1]} << 8 | uint32_t{b[o + 2]} << 16 | uint32_t{b[o + 3]} << 24; };
    // Bytes 10, 18 and 22 hold the pixel-data offset, the width and the signed height from the
    // bitmap headers.
    const uint32_t offset = u32(10);
    const auto width = static_cast<int32_t>(u32(18));
    const auto rawHeight = static_cast<int32_t>(u32(22));
    const int32_t height = std::abs(rawHeight);
    Rgba out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (int32_t row = 0; row < height; ++row) {
        // A positive height means bottom-up storage, so stored row 0 becomes the last row. A
        // negative height means the rows are already top-down.
        const int32_t y = rawHeight > 0 ? height - 1 - row : row;
        for (int32_t x = 0; x < width; ++x) {
            // Rows are read as width × 4 bytes with no padding, which holds for 32-bit pixels.
            const uint8_t* p = b.data() + offset + (static_cast<size_t>(row) * width + x) * 4;
            uint8_t* q = out.pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
            // Stored B, G, R, A becomes R, G, B, A.
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = p[3];
        }
    }
    return out;
}

// Binary PPM (P6, maxval 255) as opaque RGBA.
inline Rgba LoadPpm(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int32_t width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    // Skips the single whitespace byte between the header and the pixel data.
    in.get();
    Rgba out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        char rgb[3];
        in.read(rgb, 3);
        out.pixels[i * 4] = static_cast<uint8_t>(rgb[0]);
        out.pixels[i * 4 + 1] = static_cast<uint8_t>(rgb[1]);
        out.pixels[i * 4 + 2] = static_cast<uint8_t>(rgb[2]);
        out.pixels[i * 4 + 3] = 255;
    }
    return out;
}

inline Rgba Decode(const std::string& file) {
    ImageDataPtr image = LoadImage(NativePath(file), ImageAllocPadding::Exact);
    // A failed load gives width and height 0 and no pixels.
    return image ? FromImage(*image) : Rgba{};
}

// The largest difference of any channel, and the mean absolute difference; sizes must agree.
struct Difference {
    int32_t max = 0;
    double mean = 0;
};

inline Difference Compare(const Rgba& a, const Rgba& b) {
    Difference d;
    // 256 is more than any real channel difference of 255. So a size mismatch or an empty first
    // picture can never pass a check for 0.
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return {256, 256};
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const int32_t diff = std::abs(int32_t{a.pixels[i]} - int32_t{b.pixels[i]});
        d.max = std::max(d.max, diff);
        sum += diff;
    }
    // The mean runs over every byte, alpha included.
    d.mean = sum / static_cast<double>(a.pixels.size());
    return d;
}

// A filled RGBA block for tests that need pixels.
inline ImageDataPtr MakeImage(int32_t width, int32_t height, int32_t format, ImageAllocPadding padding,
                              uint32_t (*pixel)(int32_t x, int32_t y)) {
    // The pixel callback is a plain function pointer, so only captureless lambdas fit. Each pixel
    // is written as one 32-bit value, so the format must hold four bytes per pixel.
    ImageDataPtr image = ImageDataPtr::Create(width, height, format, padding);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) *image->PixelAt(x, y) = pixel(x, y);
    }
    return image;
}

// Pixel value from bytes in memory order (R, G, B, A).
constexpr uint32_t Px(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Px(1, 2, 3, 4) is 0x04030201, which a little-endian machine lays out as 1, 2, 3, 4.
    return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{a} << 24;
}

// A fresh folder for files a test writes, with their paths as the file system and the log
// lines name them.
class TempFolderTest : public ::testing::Test {
protected:
    Path File(const std::string& name) const { return Path(Root::None, folder_.File(name)); }
    // Formats the Path with its stream operator, giving the same form the log lines use.
    std::string Text(const std::string& name) const {
        std::ostringstream out;
        out << File(name);
        return out.str();
    }
    int64_t FileCount() const {
        // Counts entries directly in the folder, not in its subfolders.
        return std::distance(std::filesystem::directory_iterator(folder_.Path()), std::filesystem::directory_iterator());
    }

    talvo::test::TempFolder folder_;
};

}  // namespace talvo::image::test

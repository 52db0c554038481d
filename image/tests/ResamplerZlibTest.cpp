#include <gtest/gtest.h>

#include <cmath>

#include "foundation/log/LogCapture.h"
#include "image/data/PixelOps.h"
#include "image/resample/Resampler.h"
#include "image/tests/TestImages.h"
#include "image/zlib/Zlib.h"

namespace talvo::image {
namespace {

using test::Px;

TEST(ResamplerTest, MagicKernelValues) {
    const ResamplerMagicFilter filter;
    EXPECT_FLOAT_EQ(filter.Support(), 1.5f);
    const std::pair<float, float> values[] = {{0, 0.75f},   {0.5f, 0.5f}, {-0.5f, 0.5f}, {1, 0.125f},
                                              {-1, 0.125f}, {1.5f, 0},    {-1.5f, 0},    {2, 0}};
    for (const auto& [x, y] : values) EXPECT_FLOAT_EQ(filter.Evaluate(x), y) << x;
    // Continuous at the joins.
    for (float join : {-0.5f, 0.5f}) EXPECT_NEAR(filter.Evaluate(join - 1e-4f), filter.Evaluate(join + 1e-4f), 1e-3f);
}

TEST(ResamplerTest, ContributionsForSameSizeAndHalving) {
    Resampler same;
    same.Setup(8, 8, 8, 8);
    const float* inner = same.HorizontalWeights(3);
    // The window ends one pixel late; that pixel's weight is 0.
    ASSERT_EQ(same.HorizontalContribution(3).count, 4);
    EXPECT_EQ(same.HorizontalContribution(3).first, 2);
    EXPECT_FLOAT_EQ(inner[3], 0.0f);
    EXPECT_FLOAT_EQ(inner[0], 0.125f);
    EXPECT_FLOAT_EQ(inner[1], 0.75f);
    EXPECT_FLOAT_EQ(inner[2], 0.125f);
    ASSERT_GE(same.HorizontalContribution(0).count, 2);
    EXPECT_NEAR(same.HorizontalWeights(0)[0], 6.0f / 7.0f, 1e-6f);
    EXPECT_NEAR(same.HorizontalWeights(0)[1], 1.0f / 7.0f, 1e-6f);

    // Halving 8 to 4 widens the support to 3 source pixels each side: output 1 centres on 3.
    Resampler half;
    half.Setup(8, 8, 4, 4);
    EXPECT_EQ(half.HorizontalContribution(1).first, 0);
    EXPECT_EQ(half.HorizontalContribution(1).last, 6);
    float sum = 0;
    for (int32_t k = 0; k < half.HorizontalContribution(1).count; ++k) sum += half.HorizontalWeights(1)[k];
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

TEST(ResamplerTest, TransparentRegionsStayTransparentWithoutFringes) {
    ImageDataPtr image = test::MakeImage(16, 16, 4, ImageAllocPadding::Even,
                                         [](int32_t x, int32_t) { return x < 8 ? Px(255, 255, 255, 0) : Px(200, 0, 0, 255); });
    ImageDataPtr out = Resize(*image, 6, 5);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->format, 4);
    EXPECT_EQ(GetPixel(*out, 0, 2), Px(0, 0, 0, 0));
    // The blended column keeps the opaque colour: no white bleeding in from transparent pixels.
    for (int32_t x = 0; x < 6; ++x) {
        const uint32_t p = GetPixel(*out, x, 2);
        if ((p >> 24) != 0) {
            EXPECT_EQ(p & 0xFFFFFF, Px(200, 0, 0, 0)) << x;
        }
    }
    // Same size is a slight blur, not a copy.
    ImageDataPtr stripes = test::MakeImage(6, 1, 3, ImageAllocPadding::Even,
                                           [](int32_t x, int32_t) { return x % 2 ? Px(255, 255, 255, 255) : Px(0, 0, 0, 255); });
    ImageDataPtr blurred = Resize(*stripes, 6, 1);
    EXPECT_EQ(GetPixel(*blurred, 2, 0), Px(64, 64, 64, 255));  // 0.25 * 255 from both neighbours
}

TEST(ResamplerTest, ARowRangeReadsOnlyTheRowsItNames) {
    // A tall source of which only the window of rows the range needs is handed over.
    ImageDataPtr image = test::MakeImage(40, 400, 3, ImageAllocPadding::Even,
                                         [](int32_t x, int32_t y) { return Px(static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y / 2), 9, 255); });
    ImageDataPtr whole = Resize(*image, 17, 133);
    Resampler resampler;
    resampler.Setup(40, 400, 17, 133);
    const int32_t first = 60, last = 70;
    const int32_t from = resampler.FirstSourceRow(first), to = resampler.LastSourceRow(last);
    // The window alone, in its own buffer, so that any read outside it would be caught.
    std::vector<uint8_t> window(static_cast<size_t>(to - from + 1) * image->stride);
    for (int32_t y = from; y <= to; ++y) std::memcpy(&window[static_cast<size_t>(y - from) * image->stride], image->Row(y), image->stride);
    std::vector<uint8_t> rows(static_cast<size_t>(last - first + 1) * 17 * 4);
    resampler.Process(first, last, window.data(), image->stride, rows.data(), 17 * 4);
    for (int32_t y = first; y <= last; ++y) {
        EXPECT_EQ(0, std::memcmp(&rows[static_cast<size_t>(y - first) * 17 * 4], whole->Row(y), 17 * 4)) << y;
    }
}

// Halving with the exact weights the kernel gives at scale 1/2 (1, 9, 22, 22, 9, 1 sixty-fourths,
// cut off and renormalised at the edges), blended premultiplied, computed in doubles.
std::vector<uint8_t> HalvedReference(const ImageData& image) {
    const int32_t width = image.width / 2, height = image.height / 2;
    auto taps = [](int32_t i, int32_t size) {
        std::vector<std::pair<int32_t, double>> out;
        const double w[] = {1, 9, 22, 22, 9, 1};
        for (int32_t k = 0; k < 6; ++k) {
            if (2 * i - 2 + k >= 0 && 2 * i - 2 + k < size) out.emplace_back(2 * i - 2 + k, w[k]);
        }
        return out;
    };
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            double sum[4] = {}, total = 0;
            for (const auto& [sy, wy] : taps(y, image.height)) {
                for (const auto& [sx, wx] : taps(x, image.width)) {
                    const uint8_t* p = image.Row(sy) + sx * 4;
                    for (int32_t c = 0; c < 3; ++c) sum[c] += wy * wx * p[c] * p[3];
                    sum[3] += wy * wx * p[3];
                    total += wy * wx;
                }
            }
            for (int32_t c = 0; c < 3; ++c) out.push_back(static_cast<uint8_t>(sum[3] > 0 ? std::floor(sum[c] / sum[3] + 0.5) : 0));
            out.push_back(static_cast<uint8_t>(std::floor(sum[3] / total + 0.5)));
        }
    }
    return out;
}

TEST(ResamplerTest, ExactHalvingBlendsPremultipliedWithTheKernelsWeights) {
    // Noise with every alpha from transparent to opaque, an opaque white block (the largest
    // sums), a transparent one, and opaque rows below (blended without premultiplying).
    ImageDataPtr image = test::MakeImage(70, 60, 4, ImageAllocPadding::Even, [](int32_t x, int32_t y) {
        const auto n = static_cast<uint32_t>(x * 7919 + y * 104729) * 2654435761u;
        const auto noise = [n](uint8_t alpha) {
            return Px(static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), alpha);
        };
        if (y >= 40) return x < 30 && y >= 50 ? Px(255, 255, 255, 255) : noise(255);
        if (x >= 40 && x < 52 && y < 14) return Px(255, 255, 255, 255);
        if (x < 12 && y >= 30) return Px(90, 20, 200, 0);
        return noise((n >> 29) < 3 ? 255 : static_cast<uint8_t>(n >> 5));
    });
    ImageDataPtr half = Resize(*image, 35, 30);
    ASSERT_TRUE(half);
    const std::vector<uint8_t> expected = HalvedReference(*image);
    int32_t ties = 0;
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 35; ++x) {
            for (int32_t c = 0; c < 4; ++c) {
                const int32_t got = half->Row(y)[x * 4 + c], want = expected[static_cast<size_t>((y * 35 + x) * 4 + c)];
                // Only the float blend at the edges may round a half the other way.
                const bool edge = x == 0 || y == 0 || x == 34 || y == 29;
                ASSERT_LE(std::abs(got - want), edge ? 1 : 0) << x << "," << y << " channel " << c;
                ties += got != want;
            }
        }
    }
    EXPECT_LE(ties, 4);
    EXPECT_EQ(GetPixel(*half, 22, 2), Px(255, 255, 255, 255));
    EXPECT_EQ(GetPixel(*half, 2, 17), Px(0, 0, 0, 0));
    EXPECT_EQ(GetPixel(*half, 5, 27), Px(255, 255, 255, 255));
}

TEST(ZlibTest, CompressAndDecompressRoundTrip) {
    std::vector<uint8_t> packed = {1, 2, 3};
    ASSERT_TRUE(zlib::Compress(nullptr, 0, packed, 6));
    EXPECT_GT(packed.size(), 0u);
    EXPECT_LT(packed.size(), 16u);
    std::vector<uint8_t> unpacked;
    ASSERT_TRUE(zlib::Decompress(packed.data(), packed.size(), unpacked));
    EXPECT_TRUE(unpacked.empty());

    // Exactly one 32768-byte buffer of output, at both ends of the compression range.
    std::vector<uint8_t> input(32768);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>((i * 7919) >> 5);
    for (int32_t level : {0, 9}) {
        ASSERT_TRUE(zlib::Compress(input.data(), input.size(), packed, level));
        unpacked.clear();
        ASSERT_TRUE(zlib::Decompress(packed.data(), packed.size(), unpacked));
        EXPECT_EQ(unpacked, input) << level;
    }
}

TEST(ZlibTest, TruncatedAndOversizedStreamsFail) {
    std::vector<uint8_t> input(200000, 'a');
    std::vector<uint8_t> packed;
    ASSERT_TRUE(zlib::Compress(input.data(), input.size(), packed, 6));
    log::LogCapture capture;
    std::vector<uint8_t> out;
    EXPECT_FALSE(zlib::Decompress(packed.data(), packed.size() / 2, out));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"zlib::Decompress: Exception during zlib decompression: (-5) "}));

    // A stream inflating past the cap stops at the cap instead of growing on.
    capture.Clear();
    out.clear();
    EXPECT_FALSE(zlib::Decompress(packed.data(), packed.size(), out, 65536));
    EXPECT_LE(out.size(), 65536u);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"zlib::Decompress: the output is larger than 65536 bytes"}));
    out.clear();
    EXPECT_TRUE(zlib::Decompress(packed.data(), packed.size(), out, 200000));
    EXPECT_EQ(out.size(), 200000u);

    // Garbage is not a zlib stream.
    const std::vector<uint8_t> garbage = {0x12, 0x34, 0x56, 0x78};
    out.clear();
    EXPECT_FALSE(zlib::Decompress(garbage.data(), garbage.size(), out));
}

}  // namespace
}  // namespace talvo::image

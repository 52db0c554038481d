#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "image/data/ImageData.h"
#include "image/data/PixelKernels.h"
#include "image/data/PixelOps.h"

namespace talvo::image {
namespace {

// Every colour with every alpha, one row per alpha: the premultiplied byte must be the colour
// times alpha over 255 rounded down, whichever kernel runs, and whatever the row's length (the
// vector kernel takes four pixels at a time and leaves the rest to the plain one).
TEST(PixelKernelsTest, PremultiplyGivesTheFloorOfColourTimesAlphaForEveryPair) {
    for (const int32_t width : {256, 255, 3}) {
        ImageDataPtr image = ImageDataPtr::Create(width, 256, 4, ImageAllocPadding::Exact);
        ASSERT_TRUE(image);
        for (int32_t a = 0; a < 256; ++a) {
            for (int32_t c = 0; c < width; ++c) {
                uint8_t* p = image->Row(a) + 4 * c;
                p[0] = static_cast<uint8_t>(c);
                p[1] = static_cast<uint8_t>(255 - c);
                p[2] = static_cast<uint8_t>(c ^ 0x5A);
                p[3] = static_cast<uint8_t>(a);
            }
        }
        std::vector<uint8_t> plain(static_cast<size_t>(width) * 4);
        for (int32_t a = 0; a < 256; ++a) {
            kernels::PremultiplyRowPlain(image->Row(a), plain.data(), width);
            std::vector<uint8_t> expected(plain.size());
            for (int32_t c = 0; c < width; ++c) {
                for (int k = 0; k < 3; ++k) expected[4 * c + k] = static_cast<uint8_t>(image->Row(a)[4 * c + k] * a / 255);
                expected[4 * c + 3] = static_cast<uint8_t>(a);
            }
            ASSERT_EQ(plain, expected) << "alpha " << a << ", width " << width;
        }
        PremultiplyAlphaInPlace(*image);
        for (int32_t a = 0; a < 256; ++a) {
            for (int32_t c = 0; c < width; ++c) {
                const uint8_t* p = image->Row(a) + 4 * c;
                ASSERT_EQ(p[0], c * a / 255) << "colour " << c << ", alpha " << a << ", width " << width;
                ASSERT_EQ(p[1], (255 - c) * a / 255);
                ASSERT_EQ(p[2], (c ^ 0x5A) * a / 255);
                ASSERT_EQ(p[3], a);
            }
        }
    }
}

// Random bytes in blocks of every small width, odd and even, with odd and even allocated widths:
// the dispatched halving equals the plain one byte for byte, the last column included.
TEST(PixelKernelsTest, VectorHalvingEqualsThePlainFilterAtEveryWidth) {
    if (!kernels::HasVectorKernels()) GTEST_SKIP() << "no vector kernels in this build";
    std::mt19937 random(55);
    for (int32_t allocWidth = 1; allocWidth <= 41; ++allocWidth) {
        std::vector<uint32_t> top(static_cast<size_t>(allocWidth)), bottom(top.size());
        for (uint32_t& p : top) p = random();
        for (uint32_t& p : bottom) p = random();
        for (const int32_t outWidth : {(allocWidth + 1) / 2, allocWidth / 2}) {
            std::vector<uint32_t> fast(static_cast<size_t>(outWidth) + 1, 0xDEADBEEF), plain(fast);
            kernels::HalveRow(top.data(), bottom.data(), fast.data(), outWidth, allocWidth);
            kernels::HalveRowPlain(top.data(), bottom.data(), plain.data(), outWidth, allocWidth);
            ASSERT_EQ(fast, plain) << "allocated width " << allocWidth << ", output width " << outWidth;
            EXPECT_EQ(fast.back(), 0xDEADBEEF) << "wrote past the output row";
        }
    }
}

// Halving within the block gives the same picture and header as halving into a new block, level
// after level down to 1 x 1, from blocks padded every way (odd sides with their margin).
TEST(PixelKernelsTest, HalvingInPlaceEqualsHalvingIntoANewBlockDownTheChain) {
    struct Case {
        int32_t width, height;
        ImageAllocPadding padding;
    };
    const Case cases[] = {{37, 23, ImageAllocPadding::Even}, {64, 48, ImageAllocPadding::Exact},
                          {45, 9, ImageAllocPadding::PowerOfTwo}, {1, 17, ImageAllocPadding::Even}};
    std::mt19937 random(7);
    for (const Case& c : cases) {
        ImageDataPtr chain = ImageDataPtr::Create(c.width, c.height, 4, c.padding);
        ASSERT_TRUE(chain);
        for (int32_t y = 0; y < chain->allocHeight; ++y) {
            for (int32_t x = 0; x < chain->allocWidth; ++x) *chain->PixelAt(x, y) = random();
        }
        ExtendEdges(*chain, 1);
        ImageDataPtr reference = CloneImageData(*chain);
        reference->width = c.width;
        reference->height = c.height;
        while (chain->width > 1 || chain->height > 1) {
            ImageDataPtr next = HalveImage(*reference);
            ASSERT_TRUE(HalveImageInPlace(chain)) << c.width << "x" << c.height;
            ASSERT_EQ(chain->width, next->width);
            ASSERT_EQ(chain->height, next->height);
            ASSERT_EQ(chain->allocWidth, next->allocWidth);
            ASSERT_EQ(chain->allocHeight, next->allocHeight);
            ASSERT_EQ(chain->stride, next->stride);
            for (int32_t y = 0; y < next->height; ++y) {
                for (int32_t x = 0; x < next->width; ++x) {
                    ASSERT_EQ(*chain->PixelAt(x, y), *next->PixelAt(x, y))
                        << c.width << "x" << c.height << " at level " << next->width << "x" << next->height << ", (" << x
                        << ", " << y << ")";
                }
            }
            ExtendEdges(*chain, 1);
            ExtendEdges(*next, 1);
            reference = std::move(next);
        }
    }
}

}  // namespace
}  // namespace talvo::image

/*
 * Checks the pixel block and its operations on small images whose expected bytes are worked out by
 * hand: padding and the 24-byte header, refused sizes, premultiplying and its inverse, box and
 * alpha-weighted halving over replicated edges, and the copy, fill, flip and swap utilities.
 * Refusals are matched against the exact error lines a LogCapture collects.
 */
#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "image/data/ImageData.h"
#include "image/data/ImageTypes.h"
#include "image/data/PixelOps.h"
#include "image/tests/TestImages.h"

namespace talvo::image {
namespace {

using test::Px;

// Even rounds each side up to even and PowerOfTwo up to a power of two (5 to 8, 65 to 128), so 1 x
// 1 grows to 2 x 2 under both.
TEST(ImageDataTest, PaddingRulesChooseTheAllocatedSize) {
    struct Case {
        int32_t w, h;
        ImageAllocPadding padding;
        int32_t allocW, allocH;
    };
    const Case cases[] = {
        {1, 1, ImageAllocPadding::Exact, 1, 1},      {1, 1, ImageAllocPadding::Even, 2, 2},
        {1, 1, ImageAllocPadding::PowerOfTwo, 2, 2}, {3, 5, ImageAllocPadding::PowerOfTwo, 4, 8},
        {3, 5, ImageAllocPadding::Even, 4, 6},       {64, 65, ImageAllocPadding::PowerOfTwo, 64, 128},
    };
    for (const Case& c : cases) {
        ImageDataPtr image = ImageDataPtr::Create(c.w, c.h, 4, c.padding);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->allocWidth, c.allocW) << c.w << "x" << c.h;
        EXPECT_EQ(image->allocHeight, c.allocH) << c.w << "x" << c.h;
        EXPECT_EQ(image->stride, c.allocW * 4);
        // A 24-byte header precedes allocW x allocH four-byte pixels: 3 x 5 PowerOfTwo takes 24 +
        // 4 x 4 x 8 = 152 bytes.
        EXPECT_EQ(ImageDataPtr::ComputeSize(c.w, c.h, c.padding), 24 + 4 * c.allocW * c.allocH);
        EXPECT_EQ(image->Pixels(), reinterpret_cast<uint8_t*>(image.get()) + 24);
    }
}

// The cap is 268435456 pixels; a zero side gets its own invalid-size message, and each message
// quotes the requested size, not the padded one.
TEST(ImageDataTest, OversizedOrEmptySizesAreRefusedBeforeAllocating) {
    log::LogCapture capture;
    EXPECT_FALSE(ImageDataPtr::Create(65535, 65535, 4, ImageAllocPadding::Exact));
    EXPECT_FALSE(ImageDataPtr::Create(16385, 16384, 4, ImageAllocPadding::PowerOfTwo));  // 32768 x 16384 allocated
    EXPECT_FALSE(ImageDataPtr::Create(0, 10, 4, ImageAllocPadding::Exact));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"ImageDataPtr::Create: 65535x65535 is larger than 268435456 pixels",
                                        "ImageDataPtr::Create: 16385x16384 is larger than 268435456 pixels",
                                        "ImageDataPtr::Create: invalid size 0x10"}));
}

// Premultiplying floors: 128 x 128 / 255 = 64.25 gives 64; alpha 0 clears the colour and alpha 255
// keeps it.
TEST(PixelOpsTest, PremultiplyAndUnpremultiplyFollowTheWorkedExamples) {
    ImageDataPtr image = test::MakeImage(4, 1, 4, ImageAllocPadding::Exact, [](int32_t x, int32_t) {
        const uint32_t pixels[] = {Px(255, 128, 0, 128), Px(10, 20, 30, 0), Px(3, 0, 0, 1), Px(200, 100, 50, 255)};
        return pixels[x];
    });
    ImageDataPtr premultiplied = ImageDataPtr::Create(4, 1, 4, ImageAllocPadding::Exact);
    PremultiplyAlpha(*image, *premultiplied);
    EXPECT_EQ(GetPixel(*premultiplied, 0, 0), Px(128, 64, 0, 128));
    EXPECT_EQ(GetPixel(*premultiplied, 1, 0), Px(0, 0, 0, 0));
    EXPECT_EQ(GetPixel(*premultiplied, 3, 0), Px(200, 100, 50, 255));

    // Unpremultiplying rounds instead: 64 x 255 / 128 = 127.5 returns 128.
    UnpremultiplyAlpha(*premultiplied);
    EXPECT_EQ(GetPixel(*premultiplied, 0, 0), Px(255, 128, 0, 128));

    // On the never-premultiplied original, alpha 0 gives black and 3 x 255 / 1 = 765 clamps to
    // 255.
    UnpremultiplyAlpha(*image);
    EXPECT_EQ(GetPixel(*image, 1, 0), Px(0, 0, 0, 0));
    EXPECT_EQ(GetPixel(*image, 2, 0), Px(255, 0, 0, 1));  // clamped
}

// A 3-channel source is copied as it is, fourth byte included, and the output takes format 3.
TEST(PixelOpsTest, PremultiplyCopiesOpaqueFormatsAndChecksTheDestinationSize) {
    ImageDataPtr rgb = test::MakeImage(2, 2, 3, ImageAllocPadding::Exact, [](int32_t, int32_t) { return Px(9, 8, 7, 6); });
    ImageDataPtr out = ImageDataPtr::Create(2, 2, 4, ImageAllocPadding::Exact);
    PremultiplyAlpha(*rgb, *out);
    EXPECT_EQ(out->format, 3);
    EXPECT_EQ(GetPixel(*out, 1, 1), Px(9, 8, 7, 6));
    PremultiplyAlphaInPlace(*rgb);
    EXPECT_EQ(GetPixel(*rgb, 0, 0), Px(9, 8, 7, 6));

    // A destination smaller than the source is reported and left untouched, its width 1 and marker
    // 42 alike.
    ImageDataPtr small = ImageDataPtr::Create(1, 2, 4, ImageAllocPadding::Exact);
    *small->PixelAt(0, 0) = 42;
    log::LogCapture capture;
    PremultiplyAlpha(*rgb, *small);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"image::PremultiplyAlpha: output size is smaller than input size."}));
    EXPECT_EQ(small->width, 1);
    EXPECT_EQ(GetPixel(*small, 0, 0), 42u);
}

// 1 + 2 + 3 + 3 = 9 over 4 truncates 2.25 to 2.
TEST(PixelOpsTest, BoxHalvingTruncatesAndUsesTheReplicatedPadding) {
    ImageDataPtr block = test::MakeImage(2, 2, 4, ImageAllocPadding::Exact, [](int32_t x, int32_t y) {
        const uint8_t v[] = {1, 2, 3, 3};
        return Px(v[y * 2 + x], 255, 0, 255);
    });
    ImageDataPtr half = HalveImage(*block);
    ASSERT_TRUE(half);
    EXPECT_EQ(GetPixel(*half, 0, 0), Px(2, 255, 0, 255));

    // 5 x 3: the last column and row of the output average the edge with its copy.
    ImageDataPtr odd = test::MakeImage(5, 3, 3, ImageAllocPadding::Even, [](int32_t x, int32_t y) {
        return Px(static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 100), 7, 255);
    });
    // Even padding allocates 6 x 4; ExtendEdges copies column 4 into column 5 and row 2 into row
    // 3.
    ExtendEdges(*odd, 1);
    EXPECT_EQ(GetPixel(*odd, 5, 1), GetPixel(*odd, 4, 1));
    EXPECT_EQ(GetPixel(*odd, 5, 3), GetPixel(*odd, 4, 2));
    // 5 x 3 halves, rounding up, to 3 x 2: output column 2 averages two copies of x = 4, red 160;
    // row 0 averages green 0 and 100 to 50, and row 1 averages row 2 with its copy, 200.
    ImageDataPtr halfOdd = Mipmap(*odd);
    ASSERT_TRUE(halfOdd);
    EXPECT_EQ(halfOdd->width, 3);
    EXPECT_EQ(halfOdd->height, 2);
    EXPECT_EQ(halfOdd->format, 3);
    EXPECT_EQ(GetPixel(*halfOdd, 2, 0), Px(160, 50, 7, 255));
    EXPECT_EQ(GetPixel(*halfOdd, 2, 1), Px(160, 200, 7, 255));

    // Every byte of a vectorised word matches the scalar formula.
    ImageDataPtr bytes = test::MakeImage(2, 2, 4, ImageAllocPadding::Exact, [](int32_t x, int32_t y) {
        return y == 0 ? (x == 0 ? 0xFFFFFFFFu : 0xFEFDFCFBu) : (x == 0 ? 0x03020100u : 0x7F80FF01u);
    });
    ImageDataPtr out = HalveImage(*bytes);
    // For the low byte, 0xFF + 0xFB + 0x00 + 0x01 = 507 must give 126, that is 507 / 4 truncated.
    for (int c = 0; c < 4; ++c) {
        uint32_t sum = 0;
        for (int i = 0; i < 4; ++i) sum += (GetPixel(*bytes, i % 2, i / 2) >> (8 * c)) & 0xFF;
        EXPECT_EQ((GetPixel(*out, 0, 0) >> (8 * c)) & 0xFF, sum / 4) << "channel " << c;
    }
}

// Colour is weighted by alpha, so the transparent black adds nothing and red stays 255, while
// alpha averages 255 / 4 = 63.75, truncated to 63.
TEST(PixelOpsTest, AlphaWeightedHalvingIgnoresTransparentColour) {
    ImageDataPtr block = test::MakeImage(2, 2, 4, ImageAllocPadding::Exact,
                                         [](int32_t x, int32_t y) { return x + y == 0 ? Px(255, 0, 0, 255) : Px(0, 0, 0, 0); });
    ImageDataPtr half = MipmapAlphaWeighted(*block);
    ASSERT_TRUE(half);
    EXPECT_EQ(GetPixel(*half, 0, 0), Px(255, 0, 0, 63));

    // With every alpha 0 the halved format-2 pixel is all zero, the colour 90 included.
    ImageDataPtr clear = test::MakeImage(2, 2, 2, ImageAllocPadding::Exact, [](int32_t, int32_t) { return Px(90, 90, 90, 0); });
    EXPECT_EQ(GetPixel(*Mipmap(*clear), 0, 0), Px(0, 0, 0, 0));

    ImageDataPtr tooSmall = ImageDataPtr::Create(1, 1, 4, ImageAllocPadding::Exact);
    ImageDataPtr big = ImageDataPtr::Create(6, 6, 4, ImageAllocPadding::Exact);
    log::LogCapture capture;
    // A 6 x 6 source needs at least a 3 x 3 output.
    MipmapSimple(*big, *tooSmall);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"image::MipmapSimple: output size is too small."}));
}

TEST(PixelOpsTest, UtilitiesCopyFillFlipAndSwap) {
    ImageDataPtr image = test::MakeImage(3, 3, 4, ImageAllocPadding::Exact,
                                         [](int32_t x, int32_t y) { return Px(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 9, 255); });
    // Compares the whole block, header included.
    ImageDataPtr copy = CloneImageData(*image);
    ASSERT_TRUE(copy);
    EXPECT_EQ(0, std::memcmp(copy.get(), image.get(), static_cast<size_t>(ImageDataPtr::ComputeSize(3, 3, ImageAllocPadding::Exact))));

    ImageDataPtr pot = CloneToPowerOfTwo(*image);
    EXPECT_EQ(pot->allocWidth, 4);
    EXPECT_EQ(GetPixel(*pot, 2, 2), GetPixel(*image, 2, 2));

    // Copies the 2 x 2 rectangle at (1, 1) to (0, 0); the copy's (2, 2) lies outside it and keeps
    // the cloned value.
    CopyRect(*image, 1, 1, 2, 2, *copy, 0, 0);
    EXPECT_EQ(GetPixel(*copy, 0, 0), GetPixel(*image, 1, 1));
    EXPECT_EQ(GetPixel(*copy, 1, 1), GetPixel(*image, 2, 2));
    EXPECT_EQ(GetPixel(*copy, 2, 2), GetPixel(*image, 2, 2));

    FillRect(*copy, 1, 0, 2, 1, 0xDEADBEEF);
    EXPECT_EQ(GetPixel(*copy, 2, 0), 0xDEADBEEFu);
    EXPECT_NE(GetPixel(*copy, 0, 0), 0xDEADBEEFu);

    // Reversing three rows swaps rows 0 and 2 and leaves the middle one in place.
    FlipRows(image->Pixels(), image->allocWidth, image->height);
    EXPECT_EQ(GetPixel(*image, 0, 0), Px(0, 2, 9, 255));
    EXPECT_EQ(GetPixel(*image, 0, 1), Px(0, 1, 9, 255));

    // Pixel (1, 0) holds (1, 2, 9, 255) after the flip; swapping the first and third bytes gives
    // (9, 2, 1, 255), and with format 2 the same call changes nothing.
    SwapRedBlue(*image);
    EXPECT_EQ(GetPixel(*image, 1, 0), Px(9, 2, 1, 255));
    image->format = 2;
    SwapRedBlue(*image);
    EXPECT_EQ(GetPixel(*image, 1, 0), Px(9, 2, 1, 255));
}

TEST(ImageTypesTest, NamesAndOrientationMatrices) {
    EXPECT_STREQ(ImageOrientationName(ImageOrientation::Rotate90), "Rotate90");
    EXPECT_STREQ(ImageOrientationName(static_cast<ImageOrientation>(9)), "?");
    EXPECT_STREQ(ImageFileFormatName(ImageFileFormat::GIF), "GIF");
    EXPECT_STREQ(ImageFileFormatName(static_cast<ImageFileFormat>(4)), "?");
    EXPECT_EQ(GetOrientationMatrix(ImageOrientation::Rotate90), (OrientationMatrix{0, 1, -1, 0}));
    EXPECT_EQ(GetOrientationMatrix(ImageOrientation::None), (OrientationMatrix{1, 0, 0, 1}));
    // Each of the nine values 0 to 8 must give a matrix whose product with its inverse is the
    // identity; Rotate90's inverse is its transpose.
    for (int32_t v = 0; v <= 8; ++v) {
        const OrientationMatrix m = GetOrientationMatrix(static_cast<ImageOrientation>(v));
        const OrientationMatrix i = GetInverseOrientationMatrix(static_cast<ImageOrientation>(v));
        // M x inverse = identity.
        EXPECT_EQ((OrientationMatrix{m.m00 * i.m00 + m.m01 * i.m10, m.m00 * i.m01 + m.m01 * i.m11,
                                     m.m10 * i.m00 + m.m11 * i.m10, m.m10 * i.m01 + m.m11 * i.m11}),
                  (OrientationMatrix{1, 0, 0, 1}))
            << v;
    }
    EXPECT_EQ(GetInverseOrientationMatrix(ImageOrientation::Rotate90), (OrientationMatrix{0, -1, 1, 0}));
}

}  // namespace
}  // namespace talvo::image

/*
 * Exercises the GL blitter on a live GPU fixture: plain texture copies, NV12-to-RGBA conversion
 * across range and matrix choices, row order, and recovery after a simulated device loss. Each
 * test builds small textures with the fixture's helpers, calls the blitter singleton, reads the
 * target back, compares pixels and then deletes what it made. NV12Picture owns a test picture's
 * luma and chroma textures. Near compares one pixel with a tolerance of one step per colour
 * channel and requires opaque alpha. ConvertNV12 combines the two to decode a single colour.
 */
#include "render/gl/GLBlitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "platform/GLDevice.h"
#include "platform/testing/PlatformFixture.h"

namespace talvo::render {
namespace {

using log::LogCapture;
using log::LogLevel;
using platform::test::GPUTest;
using platform::test::MakeTexture;
using platform::test::ReadTexture;
using platform::test::RGBA;

TEST_F(GPUTest, BlitCopiesTheSourceRowForRow) {
    const RGBA source[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};
    const GLuint sourceTexture = MakeTexture(GL_RGBA8, GL_RGBA, 2, 2, source);
    const GLuint target = MakeTexture(GL_RGBA8, GL_RGBA, 2, 2, nullptr);
    GLBlitter::Get().BlitTexture(target, sourceTexture);
    // The source array is listed row by row, so exact equality shows both the values and their row
    // order survive the copy.
    EXPECT_EQ(ReadTexture(target, 2, 2), std::vector<RGBA>(source, source + 4));
    glDeleteTextures(1, &sourceTexture);
    glDeleteTextures(1, &target);
}

TEST_F(GPUTest, BlitToSomethingThatIsNotATextureDrawsNothing) {
    LogCapture capture;
    // Name 0 is passed as both target and source; the blitter must log exactly this one error and
    // draw nothing.
    GLBlitter::Get().BlitTexture(0, 0);
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              std::vector<std::string>{"GLBlitter::DrawFullTarget: target 0 is not a 2D texture with storage"});
}

// An NV12 picture of one colour: `size` x `size` luma, half that chroma.
struct NV12Picture {
    GLuint luma = 0;
    GLuint chroma = 0;

    // A one-colour picture is the two-tone form with the same luma on top and bottom.
    NV12Picture(int size, uint8_t y, uint8_t cb, uint8_t cr) : NV12Picture(size, y, y, cb, cr) {}
    // The top half of the rows has `topY`, the bottom half `bottomY`.
    NV12Picture(int size, uint8_t topY, uint8_t bottomY, uint8_t cb, uint8_t cr) {
        std::vector<uint8_t> ys(static_cast<size_t>(size * size), bottomY);
        // The first half of the size*size bytes are the top rows when size is even; for size 4,
        // bytes 0 to 7 (rows 0 and 1) get topY.
        std::fill(ys.begin(), ys.begin() + size * size / 2, topY);
        std::vector<uint8_t> cbcr;
        // Chroma is halved in both directions, so size*size/4 interleaved Cb, Cr pairs: size 4
        // gives four pairs for a 2x2 RG8 texture.
        for (int i = 0; i < size * size / 4; ++i) {
            cbcr.push_back(cb);
            cbcr.push_back(cr);
        }
        luma = MakeTexture(GL_R8, GL_RED, size, size, ys.data());
        chroma = MakeTexture(GL_RG8, GL_RG, size / 2, size / 2, cbcr.data());
    }
    ~NV12Picture() {
        glDeleteTextures(1, &luma);
        glDeleteTextures(1, &chroma);
    }
};

::testing::AssertionResult Near(const RGBA& actual, const RGBA& expected) {
    // A channel is off only when it differs by more than one, so 254 against 255 passes and 253
    // fails; alpha must be exactly 255 whatever `expected.a` says.
    auto off = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) > 1; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) || actual.a != 255) {
        return ::testing::AssertionFailure() << "got (" << int(actual.r) << ", " << int(actual.g) << ", "
                                             << int(actual.b) << ", " << int(actual.a) << ")";
    }
    return ::testing::AssertionSuccess();
}

RGBA ConvertNV12(uint8_t y, uint8_t cb, uint8_t cr, bool fullRange, bool bt709) {
    NV12Picture picture(4, y, cb, cr);
    const GLuint target = MakeTexture(GL_RGBA8, GL_RGBA, 4, 4, nullptr);
    GLBlitter::Get().NV12ToRGBA(target, picture.luma, picture.chroma, fullRange, bt709);
    // Index 5 is row 1, column 1 of the 4x4 target, an interior pixel; the picture is uniform, so
    // any pixel should carry the colour.
    const RGBA pixel = ReadTexture(target, 4, 4)[5];
    glDeleteTextures(1, &target);
    return pixel;
}

TEST_F(GPUTest, NV12ConvertsKnownColoursWithTheTableOfRangeAndMatrix) {
    struct Case {
        const char* name;
        uint8_t y, cb, cr;
        bool fullRange, bt709;
        RGBA expected;
    };
    const RGBA white{255, 255, 255, 255};
    const RGBA black{0, 0, 0, 255};
    const RGBA red{255, 0, 0, 255};
    // Colour-bar code values of each standard; a red coded for one table decodes visibly
    // off-red through any other.
    const Case cases[] = {
        {"limited BT.601 white", 235, 128, 128, false, false, white},
        {"limited BT.601 black", 16, 128, 128, false, false, black},
        {"limited BT.601 red", 81, 90, 240, false, false, red},
        {"full BT.601 white", 255, 128, 128, true, false, white},
        {"full BT.601 black", 0, 128, 128, true, false, black},
        {"full BT.601 red", 76, 85, 255, true, false, red},
        {"limited BT.709 white", 235, 128, 128, false, true, white},
        {"limited BT.709 black", 16, 128, 128, false, true, black},
        {"limited BT.709 red", 63, 102, 240, false, true, red},
        {"full BT.709 white", 255, 128, 128, true, true, white},
        {"full BT.709 red", 54, 99, 255, true, true, red},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(ConvertNV12(c.y, c.cb, c.cr, c.fullRange, c.bt709), c.expected)) << c.name;
    }
    // Decoding the limited BT.601 red through the other matrix or the other range must miss red,
    // showing both flags change the output.
    EXPECT_FALSE(Near(ConvertNV12(81, 90, 240, false, true), red)) << "BT.601 red read as BT.709";
    EXPECT_FALSE(Near(ConvertNV12(81, 90, 240, true, false), red)) << "limited red read as full range";
}

TEST_F(GPUTest, NV12KeepsTheTopRowsOnTop) {
    // Top two luma rows are limited-range white (235), bottom two black (16), with neutral chroma.
    NV12Picture picture(4, 235, 16, 128, 128);
    const GLuint target = MakeTexture(GL_RGBA8, GL_RGBA, 4, 4, nullptr);
    GLBlitter::Get().NV12ToRGBA(target, picture.luma, picture.chroma, false, false);
    const std::vector<RGBA> pixels = ReadTexture(target, 4, 4);
    // Pixels 0 and 7 start and end rows 0 and 1, and 8 and 15 rows 2 and 3, so a vertically
    // flipped result swaps white and black.
    EXPECT_TRUE(Near(pixels[0], {255, 255, 255, 255}));
    EXPECT_TRUE(Near(pixels[7], {255, 255, 255, 255}));
    EXPECT_TRUE(Near(pixels[8], {0, 0, 0, 255}));
    EXPECT_TRUE(Near(pixels[15], {0, 0, 0, 255}));
    glDeleteTextures(1, &target);
}

TEST_F(GPUTest, ALostDeviceIsRecreatedWithWorkingObjects) {
    platform::GLDevice& device = platform::GLDevice::Get();
    // Converting before the loss makes the blitter build its GL objects on the first context, so
    // the later checks need them rebuilt.
    EXPECT_TRUE(Near(ConvertNV12(235, 128, 128, false, false), {255, 255, 255, 255}));
    EXPECT_FALSE(device.IsDeviceLost());

    device.SimulateDeviceLoss();
    EXPECT_TRUE(device.IsDeviceLost());
    const uint64_t generation = device.GetGeneration();
    // Capture starts before recreation, so it counts the recreation's info messages, which must
    // number exactly two.
    LogCapture capture;
    ASSERT_TRUE(device.RecreateDevice());
    EXPECT_FALSE(device.IsDeviceLost());
    EXPECT_GT(device.GetGeneration(), generation);
    EXPECT_EQ(capture.Messages(LogLevel::Info).size(), 2u);

    // The conversion's constant buffer belonged to the old context and is made again.
    EXPECT_TRUE(Near(ConvertNV12(76, 85, 255, true, false), {255, 0, 0, 255}));
    const RGBA source[1] = {{1, 2, 3, 4}};
    const GLuint sourceTexture = MakeTexture(GL_RGBA8, GL_RGBA, 1, 1, source);
    const GLuint target = MakeTexture(GL_RGBA8, GL_RGBA, 1, 1, nullptr);
    GLBlitter::Get().BlitTexture(target, sourceTexture);
    EXPECT_EQ(ReadTexture(target, 1, 1), std::vector<RGBA>(source, source + 1));
    // No error may be logged by recreation or by the conversion and copy that follow it.
    EXPECT_TRUE(capture.Messages(LogLevel::Error).empty());
}

}  // namespace
}  // namespace talvo::render

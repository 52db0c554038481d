/*
 * Tests the OpenGL device through its public calls. It covers start, second start and restart with
 * their log lines, the need for a started platform, the halving multisample search, and
 * whole-target blits. It also covers NV12 conversion for each range and matrix with row order
 * kept, and recreation after a simulated loss. Results are checked by reading back target texels
 * with the fixture's ReadTexture and by capturing log messages at each level. Source and target
 * textures come from the fixture's MakeTexture.
 */
#include "foundation/platform/GLDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PlatformFixture.h"
#include "foundation/log/LogCapture.h"

namespace talvo::platform {
namespace {

using log::LogCapture;
using log::LogLevel;
using test::GPUTest;
using test::MakeTexture;
using test::PlatformTest;
using test::ReadTexture;
using test::RGBA;

// rfind anchored at position 0 can only match at the start of the text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Expects seven log lines in order: created, description, the error from the second Init, shutting
// down, then created, description and shutting down from the restart.
TEST_F(PlatformTest, DeviceStartsOnceStopsAndStartsAgain) {
    GLDevice& device = GLDevice::Get();
    LogCapture capture;
    ASSERT_TRUE(device.Init());
    EXPECT_TRUE(device.IsInitialized());
    EXPECT_TRUE(device.GetMajorVersion() > 3 || (device.GetMajorVersion() == 3 && device.GetMinorVersion() >= 3));
    const uint64_t generation = device.GetGeneration();

    EXPECT_FALSE(device.Init());
    device.Shutdown();
    EXPECT_FALSE(device.IsInitialized());
    ASSERT_TRUE(device.Init());
    // Shutdown advanced the generation, and the new context advanced it again.
    EXPECT_GT(device.GetGeneration(), generation);
    device.Shutdown();

    const std::vector<std::string> lines = capture.Messages();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(StartsWith(lines[0], "Created OpenGL context ")) << lines[0];
    EXPECT_TRUE(StartsWith(lines[1], "Device description: ")) << lines[1];
    // The description part is at most 128 bytes, the cut that InitInternal makes.
    EXPECT_LE(lines[1].size(), std::string("Device description: ").size() + 128);
    EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{"GLDevice::Init: Already initialized"});
    EXPECT_EQ(lines[3], "Shutting down OpenGL");
    EXPECT_TRUE(StartsWith(lines[4], "Created OpenGL context ")) << lines[4];
    EXPECT_EQ(lines[6], "Shutting down OpenGL");
}

TEST_F(PlatformTest, DeviceNeedsThePlatform) {
    // With the platform shut down, SDL video is off, so Init fails at its first check with exactly
    // one error. The platform is started again before the test ends.
    Shutdown();
    LogCapture capture;
    EXPECT_FALSE(GLDevice::Get().Init());
    ASSERT_EQ(capture.Messages(LogLevel::Error).size(), 1u);
    EXPECT_NE(capture.Messages(LogLevel::Error)[0].find("Failed to create device"), std::string::npos);
    ASSERT_TRUE(Init("talvo-tests"));
}

TEST_F(GPUTest, MultisampleCountHalvesUntilSupported) {
    struct Case {
        GLenum format;
        int32_t requested;
        bool found;
        int32_t count;
        std::vector<std::string> warnings;
        std::string error;
    };
    const std::string halving = "GLDevice::GetBestMultisampleOptions: Requested sample count ";
    // Traces: 4 is found directly. 6 halves to 3 and then to 1, with two warnings. 0 never enters
    // the search. GL_RGB9_E5 fails the single-sample completeness check and halves to 0. The last
    // format raises the GL error the case names and stops there.
    const std::vector<Case> cases = {
        {GL_RGBA8, 4, true, 4, {}, ""},
        // No driver offers 6 or 3 samples.
        {GL_RGBA8, 6, true, 1, {halving + "6 not supported, attempting 3", halving + "3 not supported, attempting 1"}, ""},
        {GL_RGBA8, 0, false, 0, {}, "Failed to initialize SampleDesc"},
        // A format that cannot be rendered to has no single-sample target either; there is
        // nothing to halve to.
        {GL_RGB9_E5, 1, false, 0, {}, "Failed to initialize SampleDesc"},
        {0x1234, 1, false, 0, {}, "GL error 0x500: Failed to check msaa quality level"},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        SampleDesc desc;
        EXPECT_EQ(GLDevice::Get().GetBestMultisampleOptions(c.format, c.requested, &desc), c.found) << c.requested;
        // A failed search never writes desc, so its default count of 0 is expected.
        EXPECT_EQ(desc.count, c.count) << c.requested;
        EXPECT_EQ(desc.quality, 0);
        EXPECT_EQ(capture.Messages(LogLevel::Warn), c.warnings) << c.requested;
        const std::vector<std::string> errors = capture.Messages(LogLevel::Error);
        if (c.error.empty()) {
            EXPECT_TRUE(errors.empty()) << c.requested;
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.requested;
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        }
    }
}

TEST_F(GPUTest, BlitCopiesTheSourceRowForRow) {
    // Four distinct texels, one with alpha 128, so a flipped, swapped or blended write would
    // change what is read back.
    const RGBA source[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};
    const GLuint sourceTexture = MakeTexture(GL_RGBA8, GL_RGBA, 2, 2, source);
    const GLuint target = MakeTexture(GL_RGBA8, GL_RGBA, 2, 2, nullptr);
    GLDevice::Get().BlitTexture(target, sourceTexture);
    EXPECT_EQ(ReadTexture(target, 2, 2), std::vector<RGBA>(source, source + 4));
    glDeleteTextures(1, &sourceTexture);
    glDeleteTextures(1, &target);
}

TEST_F(GPUTest, BlitToSomethingThatIsNotATextureDrawsNothing) {
    LogCapture capture;
    // Texture 0 has no level-0 size, so DrawFullTarget logs and returns before any draw.
    GLDevice::Get().BlitTexture(0, 0);
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              std::vector<std::string>{"GLDevice::DrawFullTarget: target 0 is not a 2D texture with storage"});
}

// An NV12 picture of one colour: `size` x `size` luma, half that chroma.
struct NV12Picture {
    GLuint luma = 0;
    GLuint chroma = 0;

    NV12Picture(int size, uint8_t y, uint8_t cb, uint8_t cr) : NV12Picture(size, y, y, cb, cr) {}
    // The top half of the rows has `topY`, the bottom half `bottomY`.
    NV12Picture(int size, uint8_t topY, uint8_t bottomY, uint8_t cb, uint8_t cr) {
        // size must be even: chroma is size/2 on a side, with one interleaved cb,cr pair for each
        // 2x2 luma block. The first size*size/2 luma bytes, which are the top half of the rows,
        // take topY.
        std::vector<uint8_t> ys(static_cast<size_t>(size * size), bottomY);
        std::fill(ys.begin(), ys.begin() + size * size / 2, topY);
        std::vector<uint8_t> cbcr;
        for (int i = 0; i < size * size / 4; ++i) {
            cbcr.push_back(cb);
            cbcr.push_back(cr);
        }
        luma = MakeTexture(GL_R8, GL_RED, size, size, ys.data());
        chroma = MakeTexture(GL_RG8, GL_RG, size / 2, size / 2, cbcr.data());
    }
    // Owns both textures, so a copy of the picture would delete them twice.
    ~NV12Picture() {
        glDeleteTextures(1, &luma);
        glDeleteTextures(1, &chroma);
    }
};

::testing::AssertionResult Near(const RGBA& actual, const RGBA& expected) {
    // Allows a difference of 1 in each colour channel for rounding in the conversion, but alpha
    // must be exactly 255.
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
    GLDevice::Get().NV12ToRGBA(target, picture.luma, picture.chroma, fullRange, bt709);
    // Index 5 is row 1, column 1 of the 4x4 target, an inner texel. The picture is one colour, so
    // this texel stands for all of them.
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
    // Decoding limited BT.601 red with the BT.709 matrix, or as full range, must miss red. This
    // shows that each flag selects a different table.
    EXPECT_FALSE(Near(ConvertNV12(81, 90, 240, false, true), red)) << "BT.601 red read as BT.709";
    EXPECT_FALSE(Near(ConvertNV12(81, 90, 240, true, false), red)) << "limited red read as full range";
}

TEST_F(GPUTest, NV12KeepsTheTopRowsOnTop) {
    // Limited-range luma 235 on the top two rows and 16 on the bottom two gives white over black.
    // Indices 0 and 7 span rows 0-1, and indices 8 and 15 span rows 2-3.
    NV12Picture picture(4, 235, 16, 128, 128);
    const GLuint target = MakeTexture(GL_RGBA8, GL_RGBA, 4, 4, nullptr);
    GLDevice::Get().NV12ToRGBA(target, picture.luma, picture.chroma, false, false);
    const std::vector<RGBA> pixels = ReadTexture(target, 4, 4);
    EXPECT_TRUE(Near(pixels[0], {255, 255, 255, 255}));
    EXPECT_TRUE(Near(pixels[7], {255, 255, 255, 255}));
    EXPECT_TRUE(Near(pixels[8], {0, 0, 0, 255}));
    EXPECT_TRUE(Near(pixels[15], {0, 0, 0, 255}));
    glDeleteTextures(1, &target);
}

TEST_F(GPUTest, ALostDeviceIsRecreatedWithWorkingObjects) {
    GLDevice& device = GLDevice::Get();
    // Converts once first, so the NV12 buffer exists in the context about to be lost.
    EXPECT_TRUE(Near(ConvertNV12(235, 128, 128, false, false), {255, 255, 255, 255}));
    EXPECT_FALSE(device.IsDeviceLost());

    // SimulateDeviceLoss only sets a flag; the context itself keeps working until RecreateDevice
    // replaces it.
    device.SimulateDeviceLoss();
    EXPECT_TRUE(device.IsDeviceLost());
    const uint64_t generation = device.GetGeneration();
    LogCapture capture;
    ASSERT_TRUE(device.RecreateDevice());
    EXPECT_FALSE(device.IsDeviceLost());
    EXPECT_GT(device.GetGeneration(), generation);
    // Recreation logs only the two info lines of context creation.
    EXPECT_EQ(capture.Messages(LogLevel::Info).size(), 2u);

    // The conversion's constant buffer belonged to the old context and is made again.
    EXPECT_TRUE(Near(ConvertNV12(76, 85, 255, true, false), {255, 0, 0, 255}));
    // These textures are made after recreation because names from the old context are gone. The
    // blit shows that the new copy program, vertex array and sampler work.
    const RGBA source[1] = {{1, 2, 3, 4}};
    const GLuint sourceTexture = MakeTexture(GL_RGBA8, GL_RGBA, 1, 1, source);
    const GLuint target = MakeTexture(GL_RGBA8, GL_RGBA, 1, 1, nullptr);
    device.BlitTexture(target, sourceTexture);
    EXPECT_EQ(ReadTexture(target, 1, 1), std::vector<RGBA>(source, source + 1));
    EXPECT_TRUE(capture.Messages(LogLevel::Error).empty());
}

}  // namespace
}  // namespace talvo::platform

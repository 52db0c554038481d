// The pixel shaders' formulas, checked in pixels on small targets. Values are compared with a
// tolerance of a few 8-bit steps: llvmpipe's results depend on its SIMD width.
#include <glm/gtc/matrix_transform.hpp>

#include "render/gl/testing/GLFixture.h"
#include "foundation/types/HueColor.h"
#include "geometry/FillStyle.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render::test {
namespace {

constexpr RGBA kClear{0, 0, 255, 255};

class GLPixelShaderTest : public GLTest {
protected:
    // VS 0 over the whole target with the texture matrix left as it is.
    Block identityTextured = Block(96).M(0, glm::mat4(1.0f)).F(64, {1, 0, 0}).F(80, {0, 1, 0});
    Block identityTransform = Block(32).F(0, {1, 1, 1, 1});

    Draw TexturedQuad(PipelineIndex pipeline, const Block* pixelBlock, std::vector<TextureObject*> textures) {
        Draw draw;
        draw.pipeline = pipeline;
        draw.vertices = ClipQuad();
        draw.vertexBlock = &identityTextured;
        draw.pixelBlock = pixelBlock;
        draw.textures = std::move(textures);
        return draw;
    }

    // A quad over a target of width x height pixels whose vertices are given in those pixels (type 0).
    Draw PixelQuad(PipelineIndex pipeline, const Block* vertexBlock, const Block* pixelBlock, float width, float height) {
        Draw draw;
        draw.pipeline = pipeline;
        draw.vertices = {0, 0, width, 0, width, height, 0, height};
        draw.vertexBlock = vertexBlock;
        draw.pixelBlock = pixelBlock;
        return draw;
    }
};

// PS 1, 2 and 7 share the colour transform: scale and offset, the offset weighted by alpha, clamped,
// then everything scaled by the scale's alpha.
TEST_F(GLPixelShaderTest, ColourTransformOfTextureVertexColourAndMask) {
    const uint8_t texel[4] = {102, 51, 153, 204};  // (0.4, 0.2, 0.6, 0.8)
    TextureObject* texture = MakeTexture(1, 1, TextureFormat::RGBA8, texel);
    Block transform = Block(32).F(0, {0.5f, 1, 2, 0.5f}).F(16, {0.1f, 0, -0.5f, 0});
    Target target = MakeTarget(2, 2);
    auto pixels = Render(target, TexturedQuad(PipelineIndex::Texture2D, &transform, {texture}));
    // rgb = (0.2 + 0.08, 0.2, clamp(1.2 - 0.4)) = (0.28, 0.2, 0.8); times 0.5 with alpha 0.8.
    EXPECT_TRUE(Near(pixels[0], 0.14f, 0.1f, 0.4f, 0.4f));

    // PS 2: the vertex colour, premultiplied by VS 1, times the texture.
    const float color = PackedColor(255, 255, 255, 102);  // alpha 0.4
    Draw colored = TexturedQuad(PipelineIndex::Texture2DColor, &identityTransform, {texture});
    colored.vertices = {-1, 1, 0, 0, color, 1, 1, 1, 0, color, 1, -1, 1, 1, color, -1, -1, 0, 1, color};
    Target second = MakeTarget(2, 2);
    pixels = Render(second, colored);
    EXPECT_TRUE(Near(pixels[3], 0.16f, 0.08f, 0.24f, 0.32f));

    // PS 7: the red channel masks the vertex colour.
    const uint8_t mask = 153;  // 0.6
    Draw cutout = TexturedQuad(PipelineIndex::AlphaCutout, &identityTransform, {MakeTexture(1, 1, TextureFormat::R8, &mask)});
    const float red = PackedColor(255, 0, 0, 255);
    cutout.vertices = {-1, 1, 0, 0, red, 1, 1, 1, 0, red, 1, -1, 1, 1, red, -1, -1, 0, 1, red};
    Target third = MakeTarget(2, 2);
    pixels = Render(third, cutout);
    EXPECT_TRUE(Near(pixels[1], 0.6f, 0, 0, 0.6f));
}

TEST_F(GLPixelShaderTest, AlphaMaskDiscardsBelowOneHundredth) {
    const uint8_t full = 255;
    TextureObject* mask = MakeTexture(1, 1, TextureFormat::R8, &full);
    const float white = PackedColor(255, 255, 255, 255);
    for (float alpha : {0.01f, 0.009f}) {
        Block scale = Block(32).F(0, {1, 1, 1, alpha});
        Draw draw = TexturedQuad(PipelineIndex::AlphaMask, &scale, {mask});
        draw.vertices = {-1, 1, 0, 0, white, 1, 1, 1, 0, white, 1, -1, 1, 1, white, -1, -1, 0, 1, white};
        Target target = MakeTarget(1, 1, FramebufferDesc{}, kClear);
        const RGBA pixel = Render(target, draw)[0];
        if (alpha == 0.01f) {
            EXPECT_TRUE(Near(pixel, 0.01f, 0.01f, 0.01f, 0.01f)) << "kept";
        } else {
            EXPECT_EQ(pixel, kClear) << "discarded";
        }
    }
}

TEST_F(GLPixelShaderTest, SolidDashedAndVertexColours) {
    Block matrix = Block(64).M(0, PixelMatrix(8, 1));
    Block solid = Block(32).F(0, {1, 0.5f, 0, 0.5f, 0.5f});
    Target target = MakeTarget(8, 1);
    auto pixels = Render(target, PixelQuad(PipelineIndex::SolidFill, &matrix, &solid, 8, 1));
    EXPECT_TRUE(Near(pixels[0], 0.25f, 0.125f, 0, 0.25f));

    // PS 10 through VS 11: the dash coordinate 2 x texcoord reads a repeating on-off pattern.
    const uint8_t pattern[2] = {255, 0};
    TextureObject* dash = MakeTexture(2, 1, TextureFormat::R8, pattern);
    dash->SetWrapMode(TextureWrap::Repeat);
    Block dashVertex = Block(72).M(0, PixelMatrix(1, 1)).F(64, {0, 2});
    Block opaqueRed = Block(32).F(0, {1, 0, 0, 1, 1});
    Draw dashed;
    dashed.pipeline = PipelineIndex::DashedLine;
    dashed.vertices = UnitQuad();
    dashed.vertexBlock = &dashVertex;
    dashed.pixelBlock = &opaqueRed;
    dashed.textures = {dash};
    Target line = MakeTarget(8, 1);
    pixels = Render(line, dashed);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(pixels[x].r, (x % 4) < 2 ? 255 : 0) << x;
    }

    // PS 11 through VS 12: the vertex colour as it is, not premultiplied.
    Block identity = Block(64).M(0, glm::mat4(1.0f));
    const float color = PackedColor(255, 0, 0, 128);
    Draw debug;
    debug.pipeline = PipelineIndex::DebugTools;
    debug.vertices = {-1, 1, 0, color, 1, 1, 0, color, 1, -1, 0, color, -1, -1, 0, color};
    debug.vertexBlock = &identity;
    Target lines = MakeTarget(1, 1);
    EXPECT_TRUE(Near(Render(lines, debug)[0], 1, 0, 0, 128 / 255.0f));
}

// PS 4 through VS 2: two colours between the begin and end offsets along p0 -> p1.
TEST_F(GLPixelShaderTest, SimpleLinearGradient) {
    Block vertex = Block(104).M(0, PixelMatrix(1, 8)).F(64, {0, 0, 1, 0}).F(88, {0, 0, 8, 0});
    Block pixel = Block(48).F(0, {1, 0, 0, 1, 0, 0, 1, 1}).F(32, {0.25f, 0.75f, 1});
    Target target = MakeTarget(1, 8);
    const auto pixels = Render(target, PixelQuad(PipelineIndex::SimpleLinearGradient, &vertex, &pixel, 1, 8));
    // Row y sits at offset (y + 0.5) / 8 along the gradient, which runs down the target.
    EXPECT_TRUE(Near(pixels[1], 1, 0, 0, 1));
    EXPECT_TRUE(Near(pixels[4], 0.375f, 0, 0.625f, 1));
    EXPECT_TRUE(Near(pixels[7], 0, 0, 1, 1));
}

// PS 5 through VS 3: the offset is the distance from the focal point p0 relative to the distance
// from p0 to the circle around p1 along the same ray.
TEST_F(GLPixelShaderTest, FocalRadialGradient) {
    // Pixel centres lie on the axis y = 0; the circle of radius 4 around (4, 0) spans x 0 to 8.
    Block vertex = Block(96).M(0, PixelMatrix(8, 1)).F(64, {1, 0, 0, 1}).F(80, {0, -0.5f});
    Block pixel = Block(64).F(0, {2, 0, 4, 0}).F(16, {0, 0, 0, 1, 1, 1, 1, 1}).F(48, {0, 1, 4, 1});
    Target target = MakeTarget(8, 1);
    const auto pixels = Render(target, PixelQuad(PipelineIndex::SimpleRadialGradient, &vertex, &pixel, 8, 1));
    EXPECT_TRUE(Near(pixels[0], 0.75f, 0.75f, 0.75f, 1));    // 1.5 of the 2 to the left edge
    EXPECT_TRUE(Near(pixels[3], 0.25f, 0.25f, 0.25f, 1));    // 1.5 of the 6 to the right edge
    EXPECT_TRUE(Near(pixels[7], 5.5f / 6, 5.5f / 6, 5.5f / 6, 1));
}

// PS 6: the colour of entry round(offset * 255) of the block's row of the ramp atlas, after the pad,
// repeat or reflect spread.
TEST_F(GLPixelShaderTest, RampGradientLooksUpItsRowAfterTheSpread) {
    // Row 0 red (a wrong row shows), row 1 grey i / 255 at entry i.
    std::vector<uint8_t> texels(256 * 2 * 4, 255);
    for (int i = 0; i < 256; ++i) {
        texels[4 * i + 1] = texels[4 * i + 2] = 0;
        uint8_t* grey = &texels[4 * (256 + i)];
        grey[0] = grey[1] = grey[2] = static_cast<uint8_t>(i);
    }
    TextureObject* atlas = MakeTexture(256, 2, TextureFormat::RGBA8, texels.data());
    Block pixel = Block(48).F(0, {0, 0, 8, 0}).F(16, {0, 1, 0.75f}).I(28, {1, 0});
    Block vertex = Block(96).M(0, PixelMatrix(8, 1)).F(64, {1, 0, 0, 1});
    Draw draw = PixelQuad(PipelineIndex::RampGradient, &vertex, &pixel, 8, 1);
    draw.textures = {atlas};
    Target ramp = MakeTarget(8, 1);
    auto pixels = Render(ramp, draw);
    for (int x = 0; x < 8; ++x) {
        const float offset = (x + 0.5f) / 8;
        EXPECT_TRUE(Near(pixels[x], offset, offset, offset, 1)) << x;
    }

    // Offsets (x + 0.5) / 2: pixel 2 at 1.25.
    pixel.F(0, {0, 0, 2, 0});
    struct Case {
        GradientSpread spread;
        float atOneAndAQuarter;
    };
    for (const Case& c : {Case{GradientSpread::Pad, 1.0f}, Case{GradientSpread::Repeat, 0.25f},
                          Case{GradientSpread::Reflect, 0.75f}}) {
        pixel.I(32, {static_cast<int32_t>(c.spread)});
        Target target = MakeTarget(8, 1);
        pixels = Render(target, draw);
        const float v = c.atOneAndAQuarter;
        EXPECT_TRUE(Near(pixels[2], v, v, v, 1)) << static_cast<int32_t>(c.spread);
    }
}

// PS 12: reference indices through a palette, a delta inside its sub-rectangle that can make pixels
// transparent or replace them.
TEST_F(GLPixelShaderTest, IndexedCompositing) {
    std::vector<uint8_t> palette(256 * 4, 0);
    const uint8_t entries[4][4] = {{0, 0, 0, 0}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    std::copy(&entries[0][0], &entries[0][0] + 16, palette.begin());
    const uint8_t reference[4 * 2] = {1, 0, 1, 0, 1, 0, 1, 0};
    const uint8_t delta[2 * 2] = {0, 0, 2, 0};  // transparent, then green
    Block vertex = Block(80).M(0, glm::mat4(1.0f)).F(64, {2, 1, -1, 0});  // delta over the right half
    Block pixel = Block(52)
                      .F(0, {0, 0, 255.0f / 256, 1, 0, 0, 0, 0, 1, 7, 0.5f / 256, 0.5f})
                      .F(48, {1});
    Draw draw;
    draw.pipeline = PipelineIndex::IndexedCompositing;
    draw.vertices = ClipQuad();
    draw.vertexBlock = &vertex;
    draw.pixelBlock = &pixel;
    draw.textures = {MakeTexture(4, 1, TextureFormat::RG8, reference), MakeTexture(2, 1, TextureFormat::RG8, delta),
                     MakeTexture(256, 1, TextureFormat::RGBA8, palette.data())};
    Target target = MakeTarget(4, 1, FramebufferDesc{}, kClear);
    const auto pixels = Render(target, draw);
    EXPECT_EQ(pixels[0], (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixels[1], (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixels[2], (RGBA{0, 0, 0, 0}));
    EXPECT_EQ(pixels[3], (RGBA{0, 255, 0, 255}));
}

// PS 13: a box of `steps` texels built from bilinear taps two texels apart.
TEST_F(GLPixelShaderTest, AlphaBlurIsABoxOfTheStepCount) {
    uint8_t impulse[8 * 4] = {};
    impulse[4 * 4 + 3] = 255;
    TextureObject* texture = MakeTexture(8, 1, TextureFormat::RGBA8, impulse, TextureFilter::Linear);
    for (int32_t steps : {3, 5}) {
        Block pixel = Block(20).F(0, {1.0f / 8, 0, 0, 0}).I(16, {steps});
        Target target = MakeTarget(8, 1);
        const auto pixels = Render(target, TexturedQuad(PipelineIndex::Blur, &pixel, {texture}));
        for (int x = 0; x < 8; ++x) {
            const float expected = std::abs(x - 4) <= steps / 2 ? 1.0f / steps : 0.0f;
            EXPECT_TRUE(Near(pixels[x], 0, 0, 0, expected)) << steps << " steps, pixel " << x;
        }
    }
}

// PS 14: coverage 0.5 on the rounded edge, full about 0.7 pixels inside, none 0.7 outside.
TEST_F(GLPixelShaderTest, RoundedRectangleCoverage) {
    const uint8_t white[4] = {255, 255, 255, 255};
    Block pixel = Block(80).F(0, {8.5f, 8.5f, 1, 0, 0, 1, 4, 4, 2}).F(48, {1, 1, 1, 1});
    Target target = MakeTarget(16, 16);
    const auto pixels = Render(target, TexturedQuad(PipelineIndex::RoundRectImage, &pixel,
                                                    {MakeTexture(1, 1, TextureFormat::RGBA8, white)}));
    auto at = [&](int x, int y) { return pixels[y * 16 + x]; };
    EXPECT_TRUE(Near(at(14, 8), 0.5f, 0.5f, 0.5f, 0.5f));  // 6 from the centre: on the edge
    EXPECT_TRUE(Near(at(13, 8), 1, 1, 1, 1));
    EXPECT_TRUE(Near(at(15, 8), 0, 0, 0, 0));
    const float corner = 0.71f * (2 - std::sqrt(2.0f)) + 0.5f;  // (5, 5) from the centre
    EXPECT_TRUE(Near(at(13, 13), corner, corner, corner, corner));
    EXPECT_TRUE(Near(at(8, 2), 0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(GLPixelShaderTest, PalettedImageWithATransparentIndex) {
    std::vector<uint8_t> palette(256 * 4, 0);
    const uint8_t first[4] = {200, 0, 0, 255};
    const uint8_t hundredth[4] = {10, 20, 30, 255};
    const uint8_t last[4] = {0, 0, 90, 255};
    std::copy(first, first + 4, palette.begin());
    std::copy(hundredth, hundredth + 4, palette.begin() + 400);
    std::copy(last, last + 4, palette.begin() + 1020);
    const uint8_t indices[3] = {0, 100, 255};
    Draw draw;
    draw.pipeline = PipelineIndex::PalettedImage;
    draw.vertices = ClipQuad();
    draw.textures = {MakeTexture(3, 1, TextureFormat::R8, indices),
                     MakeTexture(256, 1, TextureFormat::RGBA8, palette.data())};
    for (float transparent : {255.0f, 100.0f}) {
        Block pixel = Block(8).F(0, {0.5f, transparent});
        draw.pixelBlock = &pixel;
        Target target = MakeTarget(3, 1, FramebufferDesc{}, kClear);
        const auto pixels = Render(target, draw);
        EXPECT_EQ(pixels[0], (RGBA{200, 0, 0, 255}));
        EXPECT_EQ(pixels[1], (transparent == 100.0f ? RGBA{} : RGBA{10, 20, 30, 255}));
        EXPECT_EQ(pixels[2], (transparent == 255.0f ? RGBA{} : RGBA{0, 0, 90, 255}));
    }
}

TEST_F(GLPixelShaderTest, MaskedImageRampsBetweenHalfAndSixtyFiveHundredths) {
    const uint8_t white[4] = {255, 255, 255, 255};
    const uint8_t mask[3 * 4] = {0, 0, 0, 128, 0, 0, 0, 147, 0, 0, 0, 166};
    Draw draw = TexturedQuad(PipelineIndex::MaskedImage, nullptr,
                             {MakeTexture(1, 1, TextureFormat::RGBA8, white), MakeTexture(3, 1, TextureFormat::RGBA8, mask)});
    Target target = MakeTarget(3, 1, FramebufferDesc{}, kClear);
    const auto pixels = Render(target, draw);
    for (int x = 0; x < 3; ++x) {
        const float alpha = std::clamp((mask[x * 4 + 3] / 255.0f - 0.5f) / 0.15f, 0.0f, 1.0f);
        EXPECT_TRUE(Near(pixels[x], alpha, alpha, alpha, alpha)) << x;
    }
}

// PS 19: transparency by the OKLab distance to the key, lightness difference squared first.
TEST_F(GLPixelShaderTest, ChromaKeyByOklabDistance) {
    const glm::vec3 key = LinearSrgbToOklab(0, 1, 0);
    const glm::vec3 sample = LinearSrgbToOklab(0, 0.6f, 0);
    glm::vec3 d = sample - key;
    d.x *= d.x;
    const float distance = glm::length(d);
    const uint8_t pixels[2 * 4] = {0, 255, 0, 255, 0, 153, 0, 255};
    for (int i = 0; i < 2; ++i) {
        Block pixel = Block(32).F(0, {key.x, key.y, key.z}).F(16, {0.01f, 0.01f, 2 * distance, 1});
        Target target = MakeTarget(1, 1, FramebufferDesc{}, kClear);
        const RGBA result = Render(target, TexturedQuad(PipelineIndex::ChromaKeyImage, &pixel,
                                                        {MakeTexture(1, 1, TextureFormat::RGBA8, pixels + 4 * i)}))[0];
        if (i == 0) {
            EXPECT_EQ(result, RGBA{}) << "the key itself";
        } else {
            EXPECT_TRUE(Near(result, 0, 0.3f, 0, 0.5f)) << "half the spill distance";
        }
    }
}

// PS 20: a horizontal Gaussian that leaves masked texels out; alpha is the weight that fed it.
// PS 21: a vertical Gaussian weighted by each texel's alpha. PS 22: an alpha-only Gaussian.
TEST_F(GLPixelShaderTest, BlurPasses) {
    // Left half red and masked, right half green.
    uint8_t colors[16 * 4] = {};
    uint8_t mask[16 * 4] = {};
    for (int x = 0; x < 16; ++x) {
        colors[x * 4 + (x < 8 ? 0 : 1)] = 255;
        colors[x * 4 + 3] = 255;
        mask[x * 4 + 3] = x < 8 ? 255 : 0;
    }
    Block texel = Block(8).F(0, {1.0f / 16, 1.0f / 16});
    Draw horizontal;
    horizontal.pipeline = PipelineIndex::HorizontalMaskedBlur;
    horizontal.vertices = ClipQuad();
    horizontal.pixelBlock = &texel;
    horizontal.textures = {MakeTexture(16, 1, TextureFormat::RGBA8, mask), MakeTexture(16, 1, TextureFormat::RGBA8, colors)};
    Target row = MakeTarget(16, 1);
    auto pixels = Render(row, horizontal);
    EXPECT_TRUE(Near(pixels[8], 0, 1, 0, 1));              // no red despite the red neighbours
    EXPECT_TRUE(Near(pixels[0], 0, 1, 0, 0.1079819f));    // only the tap 8 texels right is unmasked

    // A column with opaque red on top and transparent texels below: every pixel averages red only.
    uint8_t column[16 * 4] = {};
    for (int y = 0; y < 8; ++y) {
        column[y * 4] = column[y * 4 + 3] = 255;
    }
    Draw vertical = horizontal;
    vertical.pipeline = PipelineIndex::VerticalMaskedBlur;
    vertical.textures = {MakeTexture(1, 16, TextureFormat::RGBA8, column)};
    Target tall = MakeTarget(1, 16);
    pixels = Render(tall, vertical);
    EXPECT_TRUE(Near(pixels[15], 1, 0, 0, 1));
    EXPECT_TRUE(Near(pixels[3], 1, 0, 0, 1));

    // An alpha impulse spreads into weights that sum to one.
    uint8_t impulse[16 * 4] = {};
    impulse[8 * 4 + 3] = 255;
    Block step = Block(8).F(0, {1.0f / 16, 0});
    Draw gaussian = horizontal;
    gaussian.pipeline = PipelineIndex::GaussianBlur;
    gaussian.pixelBlock = &step;
    gaussian.textures = {MakeTexture(16, 1, TextureFormat::RGBA8, impulse, TextureFilter::Linear)};
    Target spread = MakeTarget(16, 1);
    pixels = Render(spread, gaussian);
    int sum = 0;
    for (const RGBA& pixel : pixels) {
        sum += pixel.a;
    }
    EXPECT_NEAR(sum, 255, 8);
    EXPECT_TRUE(Near(pixels[8], 0, 0, 0, 0.2666408f * (1 - 0.4861147f)));
}

// PS 16 and 17 through VS 14 and 15: a sprite whose corners VS 14 pushes out by one pixel; its
// texcoords follow, so the original edge keeps texcoord 0 and PS 16 covers it by half.
TEST_F(GLPixelShaderTest, AntialiasedSpriteEdges) {
    const glm::mat4 viewProjection = PixelMatrix(16, 16);
    Block vertex(368);
    vertex.M(0, glm::mat4(1.0f)).M(64, viewProjection).M(128, glm::inverse(viewProjection));
    vertex.F(192, {4.5f, 4.5f, 11.5f, 11.5f, 11.5f, 11.5f}).F(224, {std::sqrt(2.0f) * 2 / 16, 0});
    vertex.F(240 + 16, {1, 0, 0, 1});  // colour scale of index 1: red only
    const uint8_t white[4] = {255, 255, 255, 255};
    Block pixel = Block(80).F(0, {1, 0}).I(8, {0}).F(16, {1, 1, 1, 1}).F(48, {0, 0, 1, 1, 1, 1});
    Draw draw;
    draw.pipeline = PipelineIndex::SpriteAA;
    draw.vertices = {0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1};  // corners pushed out, colour index 1
    draw.vertexBlock = &vertex;
    draw.pixelBlock = &pixel;
    draw.textures = {MakeTexture(1, 1, TextureFormat::RGBA8, white)};
    Target target = MakeTarget(16, 16);
    auto pixels = Render(target, draw);
    const float expected[16] = {0, 0, 0, 0, 0.5f, 1, 1, 1, 1, 1, 1, 0.5f, 0, 0, 0, 0};
    for (int x = 2; x < 14; ++x) {
        const float c = expected[x];
        EXPECT_TRUE(Near(pixels[8 * 16 + x], c, c, c, c)) << x;
    }

    // The opaque pass skips the edge; PS 17 takes the colour transform of the vertices.
    pixel.I(8, {1});
    draw.pipeline = PipelineIndex::SpriteAAInterp;
    Target opaque = MakeTarget(16, 16);
    pixels = Render(opaque, draw);
    EXPECT_TRUE(Near(pixels[8 * 16 + 4], 1, 0, 0, 1));
    EXPECT_TRUE(Near(pixels[8 * 16 + 8], 1, 0, 0, 1));
    EXPECT_EQ(pixels[8 * 16 + 2], RGBA{});
}

}  // namespace
}  // namespace talvo::render::test

// The vertex shaders' placement and texcoord formulas, checked in pixels.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "render/gl/testing/GLFixture.h"

namespace talvo::render::test {
namespace {

constexpr RGBA kClear{0, 0, 255, 255};

class GLVertexShaderTest : public GLTest {
protected:
    Block identityTransform = Block(32).F(0, {1, 1, 1, 1});

    static glm::mat4 Scale(float x, float y) { return glm::scale(glm::mat4(1.0f), glm::vec3(x, y, 1.0f)); }

    // Columns of row `y` whose red channel is set.
    static std::vector<int> RedColumns(const std::vector<RGBA>& pixels, int width, int y) {
        std::vector<int> columns;
        for (int x = 0; x < width; ++x) {
            if (pixels[y * width + x].r != 0 && pixels[y * width + x] != kClear) {
                columns.push_back(x);
            }
        }
        return columns;
    }

    // A 256 x 1 ramp of the ramp-gradient shader, which reads entry i at offset i / 256: entry i is
    // colour(i / 256), opaque.
    template <class Colour>
    TextureObject* RampTexture(Colour colour) {
        std::vector<uint8_t> texels(256 * 4, 255);
        for (int i = 0; i < 256; ++i) {
            const glm::vec3 c = colour(i / 256.0f);
            for (int k = 0; k < 3; ++k) texels[4 * i + k] = static_cast<uint8_t>(std::lround(c[k] * 255.0f));
        }
        return MakeTexture(256, 1, TextureFormat::RGBA8, texels.data());
    }
};

// VS 0's texture matrix turns the image: the 180-degree orientation shows the last texel first.
TEST_F(GLVertexShaderTest, TextureMatrixOrientsTheImage) {
    const uint8_t texels[4] = {10, 20, 30, 40};
    Block vertex = Block(96).M(0, glm::mat4(1.0f)).F(64, {-1, 0, 1}).F(80, {0, -1, 1});
    Draw draw;
    draw.pipeline = PipelineIndex::Texture2D;
    draw.vertices = ClipQuad();
    draw.vertexBlock = &vertex;
    draw.pixelBlock = &identityTransform;
    draw.textures = {MakeTexture(2, 2, TextureFormat::R8, texels)};
    Target target = MakeTarget(2, 2);
    const auto pixels = Render(target, draw);
    EXPECT_EQ(pixels[0].r, 40);
    EXPECT_EQ(pixels[1].r, 30);
    EXPECT_EQ(pixels[3].r, 10);
}

// VS 3 pairs the inverse base's components (x, z) and (y, w): with only z set, the gradient runs
// down the target.
TEST_F(GLVertexShaderTest, RadialGradientBasePairing) {
    Block vertex = Block(96).M(0, PixelMatrix(1, 8)).F(64, {0, 0, 1, 0});
    // A one-row ramp from black to white, looked up along the x axis of gradient space.
    Block pixel = Block(48).F(0, {0, 0, 8, 0}).F(16, {0, 1, 0.5f}).I(28, {1, 0});
    Draw draw;
    draw.pipeline = PipelineIndex::RampGradient;
    draw.vertices = {0, 0, 1, 0, 1, 8, 0, 8};
    draw.vertexBlock = &vertex;
    draw.pixelBlock = &pixel;
    draw.textures = {RampTexture([](float t) { return glm::vec3(t); })};
    Target target = MakeTarget(1, 8);
    const auto pixels = Render(target, draw);
    for (int y = 0; y < 8; ++y) {
        const float v = (y + 0.5f) / 8;  // the offset is q.x / 8 with q.x = y + 0.5
        EXPECT_TRUE(Near(pixels[y], v, v, v, 1)) << y;
    }
}

// Both gradient vertex programs read the inverse matrix as the fill writes it, (m0, m1, m3, m4) and
// (m6, m7) of a column-major 3 x 3 matrix: under a rotated and skewed (non-symmetric) matrix the
// two-stop and the three-stop linear gradients match the analytic picture in every pixel.
TEST_F(GLVertexShaderTest, LinearGradientsUnderARotatedAndSkewedMatrix) {
    constexpr int kSide = 16;
    const double angle = 30.0 * 3.14159265358979 / 180.0;
    // Pixel -> gradient space: rotation by 30 degrees, a skew, a scale to 1/16 and a shift.
    const double m[9] = {std::cos(angle) / 16, -std::sin(angle) / 16, 0, (std::sin(angle) + 0.4) / 16,
                         std::cos(angle) / 16, 0, -0.3, 0.1, 1};
    const float p0[2] = {0.1f, 0.2f};
    const float p1[2] = {0.9f, 0.6f};
    auto offsetAt = [&](int x, int y) {
        const double px = x + 0.5, py = y + 0.5;
        const double qx = px * m[0] + py * m[3] + m[6] - p0[0];
        const double qy = px * m[1] + py * m[4] + m[7] - p0[1];
        const double ux = p1[0] - p0[0], uy = p1[1] - p0[1];
        return (qx * ux + qy * uy) / (ux * ux + uy * uy);
    };
    Block vertex = Block(112)
                       .M(0, PixelMatrix(kSide, kSide))
                       .F(64, {float(m[0]), float(m[1]), float(m[3]), float(m[4])})
                       .F(80, {float(m[6]), float(m[7]), p0[0], p0[1], p1[0], p1[1]});
    Draw draw;
    draw.vertices = {0, 0, kSide, 0, kSide, kSide, 0, kSide};
    draw.vertexBlock = &vertex;

    // Two stops: red at 0 to blue at 1.
    Block simple = Block(48).F(0, {1, 0, 0, 1, 0, 0, 1, 1}).F(32, {0, 1, 1});
    // Three stops: red at 0, green at 0.5, blue at 1, as a one-row ramp.
    Block ramp = Block(48).F(0, {p0[0], p0[1], p1[0], p1[1]}).F(16, {0, 1, 0.5f}).I(28, {1, 0});
    TextureObject* rampTexture = RampTexture([](float t) {
        return glm::vec3(std::max(0.0f, 1 - 2 * t), 1 - std::abs(2 * t - 1), std::max(0.0f, 2 * t - 1));
    });

    struct Case {
        PipelineIndex pipeline;
        const Block* pixel;
        bool threeStops;
    };
    for (const Case& c : {Case{PipelineIndex::SimpleLinearGradient, &simple, false},
                          Case{PipelineIndex::RampGradient, &ramp, true}}) {
        draw.pipeline = c.pipeline;
        draw.pixelBlock = c.pixel;
        draw.textures.clear();
        if (c.threeStops) draw.textures = {rampTexture};
        Target target = MakeTarget(kSide, kSide);
        const auto pixels = Render(target, draw);
        int wrong = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const float t = static_cast<float>(std::clamp(offsetAt(x, y), 0.0, 1.0));
                float r = 1 - t, g = 0, b = t;
                if (c.threeStops) {
                    r = std::max(0.0f, 1 - 2 * t);
                    g = 1 - std::abs(2 * t - 1);
                    b = std::max(0.0f, 2 * t - 1);
                }
                if (!Near(pixels[y * kSide + x], r, g, b, 1)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "pipeline " << static_cast<int32_t>(c.pipeline);
    }
}

// VS 4: tiles of 512 pixels overlapping by 8; the second of five columns spans image pixels 504 to
// 1000, its texcoords count from its origin 496, and the clip rectangle cuts it.
TEST_F(GLVertexShaderTest, TiledImageSpans) {
    std::vector<uint8_t> ramp(512);
    for (int i = 0; i < 512; ++i) {
        ramp[i] = static_cast<uint8_t>(i / 2);
    }
    TextureObject* texture = MakeTexture(512, 1, TextureFormat::R8, ramp.data());
    for (float clipRight : {2000.0f, 800.0f}) {
        // 8 image pixels per target pixel across, the whole tile height in the one row.
        Block vertex = Block(120).M(0, PixelMatrix(128, 1) * Scale(1.0f / 8, 1.0f / 512));
        vertex.F(64, {0, 0, clipRight, 512, 2000, 512, 5, 1, 1.0f / 512, 1.0f / 512}).I(112, {1});
        Draw draw;
        draw.pipeline = PipelineIndex::TiledImage;
        draw.vertices = {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0};
        draw.vertexBlock = &vertex;
        draw.pixelBlock = &identityTransform;
        draw.textures = {texture};
        Target target = MakeTarget(128, 1, FramebufferDesc{}, kClear);
        const auto pixels = Render(target, draw);
        const int last = clipRight == 800.0f ? 99 : 124;
        EXPECT_EQ(pixels[62], kClear) << clipRight;
        EXPECT_EQ(pixels[last + 1], kClear) << clipRight;
        // Pixel c shows image pixel 8c + 4, texel 8c + 4 - 496 of the tile.
        EXPECT_EQ(pixels[63].r, (8 * 63 + 4 - 496) / 2) << clipRight;
        EXPECT_EQ(pixels[last].r, (8 * last + 4 - 496) / 2) << clipRight;
    }
}

// VS 5: a fill that repeats the image; copies left of the first take the clip rectangle's left
// texcoord when texcoords are clamped.
TEST_F(GLVertexShaderTest, TiledBitmapFillRepetitions) {
    const uint8_t ramp[4] = {0, 80, 160, 240};
    TextureObject* texture = MakeTexture(4, 1, TextureFormat::R8, ramp);
    for (int32_t clamp : {0, 1}) {
        // Image pixels -512..512 across 8 target pixels: the copy at repetition -1 fills the left half.
        Block vertex = Block(120).M(0, PixelMatrix(8, 1) * glm::translate(glm::mat4(1.0f), glm::vec3(4, 0, 0)) *
                                           Scale(1.0f / 128, 1.0f / 512));
        vertex.F(64, {0.9f, 0, 0.1f, 1, 512, 512, 1, 1, 1.0f / 512, 1.0f / 512, -1, 0}).I(112, {0, clamp});
        Draw draw;
        draw.pipeline = PipelineIndex::TiledBitmapFill;
        draw.vertices = {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0};
        draw.vertexBlock = &vertex;
        draw.pixelBlock = &identityTransform;
        draw.textures = {texture};
        Target target = MakeTarget(8, 1, FramebufferDesc{}, kClear);
        const auto pixels = Render(target, draw);
        EXPECT_EQ(pixels[4], kClear);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(pixels[x].r, clamp != 0 ? 240 : ramp[x]) << "clamp " << clamp << ", pixel " << x;
        }
    }
}

// VS 6: a 3 x 3 UV matrix packed row by row into twelve floats.
TEST_F(GLVertexShaderTest, BitmapFillUvMatrix) {
    const uint8_t ramp[4] = {0, 80, 160, 240};
    // u = 0.5 x + 0.25, v = y: rows (0.5, 0, 0), (0, 1, 0), (0.25, 0, 1).
    Block vertex = Block(112).M(0, PixelMatrix(1, 1)).F(64, {0.5f, 0, 0, 0, 1, 0, 0.25f, 0, 1});
    Draw draw;
    draw.pipeline = PipelineIndex::BitmapFill;
    draw.vertices = {0, 0, 1, 0, 1, 1, 0, 1};
    draw.vertexBlock = &vertex;
    draw.pixelBlock = &identityTransform;
    draw.textures = {MakeTexture(4, 1, TextureFormat::R8, ramp)};
    Target target = MakeTarget(4, 1);
    const auto pixels = Render(target, draw);
    const uint8_t expected[4] = {80, 80, 160, 160};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(pixels[x].r, expected[x]) << x;
    }
}

// VS 10: a stroke keeps its width in pixels whatever the zoom; the dash coordinate runs along its
// length.
TEST_F(GLVertexShaderTest, NonScalingStrokeWidthAndDashes) {
    // A horizontal segment from (2, 8) to (14, 8); each end has a vertex on either side.
    const std::vector<float> vertices = {2, 8, 1, 0, 1, 0, 0,     14, 8, 1, 0, 1, 0, 12,
                                         14, 8, -1, 0, -1, 0, 12, 2, 8, -1, 0, -1, 0, 0};
    const std::vector<uint16_t> indices = {0, 1, 3, 3, 1, 2};
    const uint8_t pattern[2] = {255, 0};
    TextureObject* dash = MakeTexture(2, 1, TextureFormat::R8, pattern);
    dash->SetWrapMode(TextureWrap::Repeat);
    Block red = Block(32).F(0, {1, 0, 0, 1, 1});
    for (float zoom : {1.0f, 2.0f}) {
        const glm::mat4 matrix = PixelMatrix(16, 16) * glm::translate(glm::mat4(1.0f), glm::vec3(8, 8, 0)) *
                                 Scale(zoom, zoom) * glm::translate(glm::mat4(1.0f), glm::vec3(-8, -8, 0));
        const glm::mat2 inverse = glm::inverse(glm::mat2(glm::vec2(matrix[0]), glm::vec2(matrix[1])));
        Block vertex = Block(108).M(0, matrix).F(64, {inverse[0].x, inverse[0].y, inverse[1].x, inverse[1].y});
        vertex.F(80, {8, 8, 1.0f / 8, 1.0f / 8, 2, 0, 0.25f});
        for (PipelineIndex pipeline : {PipelineIndex::NonScalingStroke, PipelineIndex::NonScalingStrokeDashedLine}) {
            Draw draw;
            draw.pipeline = pipeline;
            draw.vertices = vertices;
            draw.indices = indices;
            draw.vertexBlock = &vertex;
            draw.pixelBlock = &red;
            draw.textures = {dash};
            Target target = MakeTarget(16, 16, FramebufferDesc{}, kClear);
            const auto pixels = Render(target, draw);
            int rows = 0;
            for (int y = 0; y < 16; ++y) {
                rows += pixels[y * 16 + 8].r != 0 && pixels[y * 16 + 8] != kClear ? 1 : 0;
            }
            if (pipeline == PipelineIndex::NonScalingStroke) {
                EXPECT_EQ(rows, 4) << "zoom " << zoom;  // two pixels to each side
            } else if (zoom == 1.0f) {
                // Dash coordinate (x - 2) / 4: on where its fraction is below one half.
                EXPECT_EQ(RedColumns(pixels, 16, 7), (std::vector<int>{2, 3, 6, 7, 10, 11}));
            }
        }
    }
}

}  // namespace
}  // namespace talvo::render::test

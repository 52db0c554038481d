// The OpenGL back end's conventions and state handling, checked in pixels.
#include <cstring>
#include <set>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include <SDL2/SDL.h>

#include "render/gl/testing/GLFixture.h"
#include "foundation/log/LogCapture.h"
#include "platform/GL.h"
#include "platform/GLDevice.h"
#include "platform/GLWindow.h"
#include "platform/Platform.h"
#include "render/gl/BufferObjectGL.h"
#include "render/gl/FramebufferGL.h"
#include "render/gl/RenderPipelineStateGL.h"
#include "render/gl/StreamBuilder.h"
#include "render/gl/StreamUpload.h"
#include "render/gl/TextureObjectGL.h"
#include "render/gl/testing/BufferReadBackCounter.h"

namespace talvo::render::test {
namespace {

constexpr RGBA kClear{0, 0, 255, 255};

class GLBackendTest : public GLTest {
protected:
    // Solid red over the rectangle (x, y, w, h) of a pixel space the size of the target.
    Draw SolidRect(float width, float height, float x, float y, float w, float h) {
        solidVertex = Block(64).M(0, PixelMatrix(width, height) *
                                         glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0.0f)) *
                                         glm::scale(glm::mat4(1.0f), glm::vec3(w, h, 1.0f)));
        Draw draw;
        draw.pipeline = PipelineIndex::SolidFill;
        draw.vertices = {0, 0, 1, 0, 1, 1, 0, 1};
        draw.vertexBlock = &solidVertex;
        draw.pixelBlock = &solidPixel;
        return draw;
    }

    Block solidVertex{64};
    Block solidPixel = Block(32).F(0, {1, 0, 0, 1, 1});
};

// Row 0 of every framebuffer is the top: geometry placed at the top of the picture comes back in the
// first rows, and viewport, scissor and readback rectangles count from the top-left corner.
TEST_F(GLBackendTest, RowZeroIsTheTop) {
    Target target = MakeTarget(8, 8, FramebufferDesc{}, kClear);
    const auto pixels = Render(target, SolidRect(8, 8, 0, 0, 8, 4));
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(pixels[y * 8 + 3], y < 4 ? (RGBA{255, 0, 0, 255}) : kClear) << "row " << y;
    }

    const float blue[4] = {0, 0, 1, 1};
    target.pass->Clear(blue, ClearFlag::Color, 0);
    target.pass->SetViewport(4, 0, 4, 4);  // the top-right quarter
    target.pass->SetScissor(0, 0, 6, 2);   // the top two rows, six columns wide
    const auto clipped = Render(target, SolidRect(1, 1, 0, 0, 1, 1));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool red = x >= 4 && x < 6 && y < 2;
            EXPECT_EQ(clipped[y * 8 + x], red ? (RGBA{255, 0, 0, 255}) : kClear) << x << ", " << y;
        }
    }
    RGBA corner[4];
    target.framebuffer->ReadPixels(Rect2i(4, 0, 2, 2), corner);
    EXPECT_EQ(corner[3], (RGBA{255, 0, 0, 255}));
}

// Matrices are 16 floats with the translation in elements 12 to 14; shaders multiply column vectors.
TEST_F(GLBackendTest, MatrixTranslationIsInElementsTwelveToFourteen) {
    Target target = MakeTarget(8, 8, FramebufferDesc{}, kClear);
    // A quarter of the size, moved right and down.
    solidVertex = Block(64).F(0, {0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, 0.5f, -0.5f, 0, 1});
    Draw draw;
    draw.pipeline = PipelineIndex::SolidFill;
    draw.vertices = {-1, -1, 1, -1, 1, 1, -1, 1};
    draw.vertexBlock = &solidVertex;
    draw.pixelBlock = &solidPixel;
    const auto pixels = Render(target, draw);
    // The square of clip space shrinks to x 0.25..0.75 and y -0.75..-0.25: columns 5 and 6, rows 5 and 6.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool red = x >= 5 && x < 7 && y >= 5 && y < 7;
            EXPECT_EQ(pixels[y * 8 + x], red ? (RGBA{255, 0, 0, 255}) : kClear) << x << ", " << y;
        }
    }
}

TEST_F(GLBackendTest, TexturesKeepTheirRowsAndFormats) {
    const uint8_t rgba[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const uint8_t bgra[2 * 2 * 4] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    const uint8_t r8[2 * 2] = {10, 20, 30, 40};
    const uint8_t rg8[2 * 2 * 2] = {10, 11, 20, 21, 30, 31, 40, 41};
    struct Case {
        TextureFormat format;
        const uint8_t* pixels;
        RGBA topRight;
        RGBA bottomLeft;
    };
    const Case cases[] = {
        {TextureFormat::RGBA8, rgba, {0, 255, 0, 255}, {0, 0, 255, 255}},
        {TextureFormat::BGRA8, bgra, {0, 255, 0, 255}, {0, 0, 255, 255}},
        {TextureFormat::R8, r8, {20, 0, 0, 255}, {30, 0, 0, 255}},
        {TextureFormat::RG8, rg8, {20, 21, 0, 255}, {30, 31, 0, 255}},
    };
    for (const Case& c : cases) {
        Target target = MakeTarget(2, 2);
        Draw draw;
        draw.pipeline = PipelineIndex::FullscreenTexture;
        draw.vertices = ClipQuad();
        draw.textures = {MakeTexture(2, 2, c.format, c.pixels)};
        const auto pixels = Render(target, draw);
        EXPECT_EQ(pixels[1], c.topRight) << static_cast<int>(c.format);
        EXPECT_EQ(pixels[2], c.bottomLeft) << static_cast<int>(c.format);
    }
}

TEST_F(GLBackendTest, SamplingFollowsFilterWrapAndMips) {
    // A 4 x 1 texture drawn with texcoords 0..2 across 8 pixels: repeat shows it twice, clamp
    // stretches its last texel.
    const uint8_t ramp[4] = {0, 80, 160, 240};
    TextureObject* texture = MakeTexture(4, 1, TextureFormat::R8, ramp);
    Block vertex = Block(96).M(0, glm::mat4(1.0f)).F(64, {2, 0, 0}).F(80, {0, 1, 0});
    Block pixel = Block(32).F(0, {1, 1, 1, 1});
    Draw draw;
    draw.pipeline = PipelineIndex::Texture2D;
    draw.vertices = ClipQuad();
    draw.vertexBlock = &vertex;
    draw.pixelBlock = &pixel;
    draw.textures = {texture};

    texture->SetWrapMode(TextureWrap::Repeat);
    Target repeated = MakeTarget(8, 1);
    auto pixels = Render(repeated, draw);
    EXPECT_EQ(pixels[5].r, 80);
    texture->SetWrapMode(TextureWrap::Clamp);
    Target clamped = MakeTarget(8, 1);
    pixels = Render(clamped, draw);
    EXPECT_EQ(pixels[5].r, 240);

    // Linear filtering halfway between texels 1 and 2; a mipmapped texture minified reads its
    // average, a one-level texture with the same filter is not black.
    vertex.F(64, {1, 0, 0.0625f});
    texture->SetFilter(TextureFilter::Linear);
    Target linear = MakeTarget(8, 1);
    pixels = Render(linear, draw);
    EXPECT_NEAR(pixels[3].r, 120, 2);

    const uint8_t checker[4 * 4] = {255, 0, 255, 0, 0, 255, 0, 255, 255, 0, 255, 0, 0, 255, 0, 255};
    draw.textures = {MakeTexture(4, 4, TextureFormat::R8, checker, TextureFilter::Linear, true)};
    vertex.F(64, {1, 0, 0});
    Target minified = MakeTarget(1, 1);
    pixels = Render(minified, draw);
    EXPECT_NEAR(pixels[0].r, 128, 3);
    draw.textures = {MakeTexture(4, 4, TextureFormat::R8, checker, TextureFilter::Linear, false)};
    Target oneLevel = MakeTarget(1, 1);
    pixels = Render(oneLevel, draw);
    EXPECT_NEAR(pixels[0].r, 128, 3);
}

TEST_F(GLBackendTest, ClearsIgnoreScissorAndWriteMasks) {
    Target target = MakeTarget(4, 4, FramebufferDesc{}, kClear);
    PipelineStateBlock noWrites = OpaqueState;
    noWrites.writeMask = 0;
    target.pass->SetScissor(0, 0, 1, 1);
    target.pass->SetPipeline(nullptr, noWrites);
    const float green[4] = {0, 1, 0, 1};
    target.pass->Clear(green, ClearFlag::Color, 0);  // a clear record: the pending clear came first
    Draw draw = SolidRect(4, 4, 0, 0, 4, 4);
    draw.state = noWrites;
    const auto pixels = Render(target, draw);  // masked out: draws nothing
    for (const RGBA& pixel : pixels) {
        EXPECT_EQ(pixel, (RGBA{0, 255, 0, 255}));
    }
}

TEST_F(GLBackendTest, BlendFactorsIncludingTheConstantColour) {
    struct Case {
        BlendFactorCode src;
        BlendFactorCode dst;
        float constant[4];
        float expected[4];
    };
    // Source: solid red at alpha 0.5, premultiplied to (0.5, 0, 0, 0.5); target: opaque blue.
    const Case cases[] = {
        {BlendFactorCode::One, BlendFactorCode::InvSrcAlpha, {}, {0.5f, 0, 0.5f, 1}},
        {BlendFactorCode::SrcAlpha, BlendFactorCode::Zero, {}, {0.25f, 0, 0, 0.25f}},
        {BlendFactorCode::ConstantColor, BlendFactorCode::One, {0.5f, 1, 1, 0.5f}, {0.25f, 0, 1, 1}},
        {BlendFactorCode::Zero, BlendFactorCode::ConstantColor, {0, 0, 0.5f, 0}, {0, 0, 0.5f, 0}},
    };
    solidPixel = Block(32).F(0, {1, 0, 0, 1, 0.5f});
    for (const Case& c : cases) {
        Target target = MakeTarget(2, 2, FramebufferDesc{}, kClear);
        Draw draw = SolidRect(2, 2, 0, 0, 2, 2);
        draw.state = PremultipliedAlphaState;
        draw.state.srcBlend = c.src;
        draw.state.dstBlend = c.dst;
        std::copy(c.constant, c.constant + 4, draw.state.blendColor);
        const auto pixels = Render(target, draw);
        EXPECT_TRUE(Near(pixels[0], c.expected[0], c.expected[1], c.expected[2], c.expected[3]))
            << int(c.src) << " " << int(c.dst);
    }
}

TEST_F(GLBackendTest, StencilAndDepthTests) {
    Target target = MakeTarget(4, 4, FramebufferDesc{true, true, 1}, kClear);
    // Mark the left half in the stencil without touching the colour.
    PipelineStateBlock mark = OpaqueState;
    mark.writeMask = 0;
    mark.stencilEnable = 1;
    mark.stencilReadMask = mark.stencilWriteMask = 0xFF;
    mark.stencilRef = 1;
    mark.stencilCompare = StencilCompareCode::Always;
    mark.stencilPassOp = StencilOpCode::Replace;
    Draw draw = SolidRect(4, 4, 0, 0, 2, 4);
    draw.state = mark;
    Record(target, draw);
    // Then fill everything where the stencil equals 1.
    PipelineStateBlock test = OpaqueState;
    test.stencilEnable = 1;
    test.stencilReadMask = 0xFF;
    test.stencilRef = 1;
    test.stencilCompare = StencilCompareCode::Equal;
    draw = SolidRect(4, 4, 0, 0, 4, 4);
    draw.state = test;
    auto pixels = Render(target, draw);
    EXPECT_EQ(pixels[4 + 1], (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixels[4 + 2], kClear);

    // Depth: a far quad drawn after a near one stays hidden behind it.
    Target depth = MakeTarget(2, 2, FramebufferDesc{true, false, 1}, kClear);
    PipelineStateBlock depthState = OpaqueState;
    depthState.depthEnable = depthState.depthWrite = 1;
    depthState.depthCompare = DepthCompareCode::Less;
    for (float z : {0.0f, 0.5f}) {
        solidVertex = Block(64).M(0, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, z)));
        Draw quad;
        quad.pipeline = PipelineIndex::SolidFill;
        quad.vertices = {-1, -1, 1, -1, 1, 1, -1, 1};
        quad.vertexBlock = &solidVertex;
        solidPixel = Block(32).F(0, {z == 0.0f ? 1.0f : 0.0f, z == 0.0f ? 0.0f : 1.0f, 0, 1, 1});
        quad.pixelBlock = &solidPixel;
        quad.state = depthState;
        Record(depth, quad);
    }
    backend->ExecuteRenderPass(*depth.pass);
    EXPECT_EQ(Read(depth)[0], (RGBA{255, 0, 0, 255}));
}

// A draw whose stencil test every pixel passes alike against what the last clear left, and that
// keeps it, needs no depth-stencil buffer. The first draw that could tell pixels apart makes the
// buffer, which holds what the clears asked for, also when a clear changes the value under a state
// already in force.
TEST_F(GLBackendTest, TheDepthStencilBufferIsMadeByTheFirstDrawThatNeedsIt) {
    auto stencilState = [](StencilCompareCode compare, int32_t reference, StencilOpCode passOp) {
        PipelineStateBlock state = OpaqueState;
        state.stencilEnable = 1;
        state.stencilReadMask = state.stencilWriteMask = 0xFF;
        state.stencilRef = static_cast<uint8_t>(reference);
        state.stencilCompare = compare;
        state.stencilPassOp = passOp;
        return state;
    };
    auto drawRect = [&](Target& target, float x, float width, const PipelineStateBlock& state,
                        std::initializer_list<float> color) {
        Draw draw = SolidRect(4, 4, x, 0, width, 4);
        draw.state = state;
        solidPixel = Block(32).F(0, color);
        Record(target, draw);
    };
    const float kNoColor[4] = {};
    const PipelineStateBlock equalTwo = stencilState(StencilCompareCode::Equal, 2, StencilOpCode::Keep);
    const RGBA red{255, 0, 0, 255}, green{0, 255, 0, 255};

    Target target = MakeTarget(4, 4, FramebufferDesc{true, true, 4}, kClear);
    auto* framebuffer = dynamic_cast<FramebufferGL*>(target.framebuffer.get());
    ASSERT_NE(framebuffer, nullptr);
    target.pass->Clear(kNoColor, ClearFlag::Stencil, 2);
    drawRect(target, 0, 4, equalTwo, {1, 0, 0, 1, 1});
    backend->ExecuteRenderPass(*target.pass);
    EXPECT_FALSE(framebuffer->HasDepthStencil());
    EXPECT_EQ(Read(target), std::vector<RGBA>(16, red));

    // Marking the left half makes the buffer, cleared to 2 first: the right half still passes.
    drawRect(target, 0, 2, stencilState(StencilCompareCode::Always, 5, StencilOpCode::Replace), {0, 0, 0, 1, 1});
    drawRect(target, 0, 4, equalTwo, {0, 1, 0, 1, 1});
    backend->ExecuteRenderPass(*target.pass);
    EXPECT_TRUE(framebuffer->HasDepthStencil());
    auto pixels = Read(target);
    EXPECT_EQ(pixels[4 + 1], (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(pixels[4 + 2], green);

    // A clear under a state in force: the draws after it test against the new value.
    Target cleared = MakeTarget(4, 4, FramebufferDesc{true, true, 1}, kClear);
    const PipelineStateBlock equalZero = stencilState(StencilCompareCode::Equal, 0, StencilOpCode::Keep);
    drawRect(cleared, 0, 4, equalZero, {1, 0, 0, 1, 1});
    cleared.pass->Clear(kNoColor, ClearFlag::Stencil, 7);
    drawRect(cleared, 0, 4, equalZero, {0, 1, 0, 1, 1});
    backend->ExecuteRenderPass(*cleared.pass);
    EXPECT_TRUE(dynamic_cast<FramebufferGL&>(*cleared.framebuffer).HasDepthStencil());
    EXPECT_EQ(Read(cleared), std::vector<RGBA>(16, red));
}

TEST_F(GLBackendTest, IndexWidthsPrimitivesAndBaseVertex) {
    // Six vertices of two quads: the left half and the right half of clip space.
    const std::vector<float> vertices = {-1, 1,  0, 1,  0, -1, -1, -1,   // left
                                         0,  1,  1, 1,  1, -1, 0,  -1};  // right
    solidVertex = Block(64).M(0, glm::mat4(1.0f));
    struct Case {
        bool wide;
        PrimitiveKind primitive;
        int32_t baseVertex;
        int32_t count;
        bool leftFilled;
        bool rightFilled;
    };
    const Case cases[] = {
        {false, PrimitiveKind::Triangles, 0, 6, true, false},
        {true, PrimitiveKind::Triangles, 4, 6, false, true},
        {false, PrimitiveKind::TriangleStrip, 0, 4, true, false},  // indices 0 1 3 2 as a strip
        {true, PrimitiveKind::Triangles, 0, 3, true, false},       // the upper-left half of the left quad
    };
    for (const Case& c : cases) {
        Target target = MakeTarget(4, 2, FramebufferDesc{}, kClear);
        BufferObject* indices = c.primitive == PrimitiveKind::TriangleStrip
                                    ? MakeIndices16({0, 1, 3, 2})
                                    : (c.wide ? MakeIndices32({0, 1, 3, 3, 1, 2}) : MakeIndices16({0, 1, 3, 3, 1, 2}));
        RenderPass& pass = *target.pass;
        pass.SetVertexUniforms(solidVertex.Data(), solidVertex.Size());
        pass.SetPixelUniforms(solidPixel.Data(), solidPixel.Size());
        pass.SetPipeline(pipelines.GetPipeline(PipelineIndex::SolidFill), OpaqueState);
        pass.DrawMeshRange(MakeVertices(vertices), 0, indices, 0, c.wide, c.primitive, c.baseVertex, 0, c.count);
        backend->ExecuteRenderPass(pass);
        const auto pixels = Read(target);
        EXPECT_EQ(pixels[0] == (RGBA{255, 0, 0, 255}), c.leftFilled) << static_cast<int>(c.primitive);
        EXPECT_EQ(pixels[3] == (RGBA{255, 0, 0, 255}), c.rightFilled) << static_cast<int>(c.primitive);
    }
}

// Meshes further into one buffer are drawn with a base vertex over attributes set once, also when
// a mesh does not start on a whole vertex; textures alternate between draws; uniform blocks sit at
// the device's offset alignment.
TEST_F(GLBackendTest, MeshesAtVertexOffsetsAlternatingTexturesAndAlignedUniforms) {
    EXPECT_EQ(backend->GetDeviceCaps().uniformOffsetAlignment, [] {
        GLint alignment = 0;
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
        return alignment;
    }());
    // Three quads of type 0 for the thirds of clip space: at bytes 0, 36 (half a vertex further)
    // and 68 of one buffer.
    std::vector<float> vertices;
    for (int third = 0; third < 3; ++third) {
        const float left = -1 + 2 * third / 3.0f, right = left + 2 / 3.0f;
        vertices.insert(vertices.end(), {left, 1, right, 1, right, -1, left, -1});
        if (third == 0) vertices.push_back(0);
    }
    BufferObject* buffer = MakeVertices(vertices);
    BufferObject* indices = MakeIndices16({0, 1, 3, 3, 1, 2});
    const uint8_t texels[2][4] = {{255, 255, 0, 255}, {0, 255, 255, 255}};
    TextureObject* textures[2] = {MakeTexture(1, 1, TextureFormat::RGBA8, texels[0]),
                                  MakeTexture(1, 1, TextureFormat::RGBA8, texels[1])};
    const RGBA colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}};
    const int32_t offsets[3] = {0, 36, 68};

    Target target = MakeTarget(6, 2, FramebufferDesc{}, kClear);
    RenderPass& pass = *target.pass;
    solidVertex = Block(64).M(0, glm::mat4(1.0f));
    for (int third = 0; third < 3; ++third) {
        const Block pixel = Block(32).F(0, {colours[third].r / 255.0f, colours[third].g / 255.0f,
                                            colours[third].b / 255.0f, 1, 1});
        pass.SetUniforms(solidVertex.Data(), solidVertex.Size(), pixel.Data(), pixel.Size());
        pass.SetPipeline(pipelines.GetPipeline(PipelineIndex::SolidFill), OpaqueState);
        pass.DrawMeshRange(buffer, offsets[third], indices, 0, false, PrimitiveKind::Triangles, 0, 0, 6);
    }
    backend->ExecuteRenderPass(pass);
    auto pixels = Read(target);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(pixels[x], colours[x / 2]) << x;
        EXPECT_EQ(pixels[6 + x], colours[x / 2]) << x;
    }

    // The textured pipeline over the thirds (type 3 quads), the textures alternating A, B, A.
    std::vector<float> textured;
    for (int third = 0; third < 3; ++third) {
        const float left = -1 + 2 * third / 3.0f, right = left + 2 / 3.0f;
        textured.insert(textured.end(), {left, 1, 0, 0, right, 1, 1, 0, right, -1, 1, 1, left, -1, 0, 1});
    }
    BufferObject* texturedBuffer = MakeVertices(textured);
    const Block vertex = Block(96).M(0, glm::mat4(1.0f)).F(64, {1, 0, 0}).F(80, {0, 1, 0});
    const Block identity = Block(32).F(0, {1, 1, 1, 1});
    for (int third = 0; third < 3; ++third) {
        pass.SetUniforms(vertex.Data(), vertex.Size(), identity.Data(), identity.Size());
        pass.SetPipeline(pipelines.GetPipeline(PipelineIndex::Texture2D), OpaqueState);
        pass.SetTexture(textures[third % 2]);
        pass.DrawMeshRange(texturedBuffer, third * 64, indices, 0, false, PrimitiveKind::Triangles, 0, 0, 6);
    }
    backend->ExecuteRenderPass(pass);
    pixels = Read(target);
    for (int x = 0; x < 6; ++x) {
        const uint8_t* texel = texels[(x / 2) % 2];
        EXPECT_EQ(pixels[x], (RGBA{texel[0], texel[1], texel[2], texel[3]})) << x;
    }
}

// Runs of compatible draws become single draw calls (instances with their own vertex blocks, or
// one multi-draw for shared blocks), and the picture stays exactly that of the separate draws,
// overlapping translucent quads included.
TEST_F(GLBackendTest, MergedDrawsDrawTheSamePicture) {
    BufferObject* quad = MakeVertices({0, 0, 1, 0, 1, 1, 0, 1});
    BufferObject* indices = MakeIndices16({0, 1, 3, 3, 1, 2, 0, 1, 3});
    const uint8_t texel[4] = {0, 128, 255, 255};
    TextureObject* texture = MakeTexture(1, 1, TextureFormat::RGBA8, texel);
    const Block red = Block(32).F(0, {1, 0, 0, 0.5f, 1});
    const Block green = Block(32).F(0, {0, 1, 0, 0.4f, 1});
    const Block identity = Block(32).F(0, {1, 1, 1, 1});
    auto at = [](float x, float y, float w, float h) {
        return PixelMatrix(32, 32) * glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0.0f)) *
               glm::scale(glm::mat4(1.0f), glm::vec3(w, h, 1.0f));
    };
    auto draw = [&](RenderPass& pass, const Block& vertex, const Block& pixel, PipelineIndex pipeline, int32_t first,
                    int32_t count) {
        pass.SetUniforms(vertex.Data(), vertex.Size(), pixel.Data(), pixel.Size());
        pass.SetPipeline(pipelines.GetPipeline(pipeline), PremultipliedAlphaState);
        pass.DrawMeshRange(quad, 0, indices, 0, false, PrimitiveKind::Triangles, 0, first, count);
    };
    auto render = [&](bool merge) {
        backend->SetMergeDraws(merge);
        Target target = MakeTarget(32, 32, FramebufferDesc{}, kClear);
        RenderPass& pass = *target.pass;
        for (int i = 0; i < 20; ++i) {  // one quad at many places, one colour
            draw(pass, Block(64).M(0, at(i, i * 0.7f, 8, 6)), red, PipelineIndex::SolidFill, 0, 6);
        }
        for (int i = 0; i < 10; ++i) {  // another colour
            draw(pass, Block(64).M(0, at(20 - i, i * 2.0f, 5, 9)), green, PipelineIndex::SolidFill, 0, 6);
        }
        const Block fixed = Block(64).M(0, at(4, 20, 10, 10));
        for (int i = 0; i < 6; ++i) {  // the same blocks over alternating ranges
            draw(pass, fixed, i < 3 ? green : red, PipelineIndex::SolidFill, (i % 2) * 6, i % 2 == 0 ? 6 : 3);
        }
        pass.SetTexture(texture);
        for (int i = 0; i < 5; ++i) {  // textured quads: the textured vertex block
            const Block vertex = Block(96).M(0, at(i * 5.0f, 26, 4, 4)).F(64, {1, 0, 0}).F(80, {0, 1, 0});
            draw(pass, vertex, identity, PipelineIndex::Texture2D, 0, 6);
        }
        const int64_t before = backend->GetDrawCallCount();
        backend->ExecuteRenderPass(pass);
        return std::make_pair(Read(target), backend->GetDrawCallCount() - before);
    };
    const auto [separate, separateDraws] = render(false);
    const auto [merged, mergedDraws] = render(true);
    EXPECT_EQ(separateDraws, 41);
    EXPECT_LE(mergedDraws, 10);
    int different = 0;
    for (size_t i = 0; i < separate.size(); ++i) different += separate[i] != merged[i] ? 1 : 0;
    EXPECT_EQ(different, 0);
    EXPECT_NE(separate[32 * 3 + 5], kClear);  // something was drawn
}

// A varied canvas: every quad with a colour and place of its own, images of many textures (one of
// them also sampled repeating, a sampler of its own), meshes over different ranges, translucent
// and overlapping. Merged, the runs of quads become a few streamed draws, the larger meshes a
// gathered draw, and the picture is exactly that of the separate draws.
TEST_F(GLBackendTest, VariedDrawsMergeAndDrawTheSamePicture) {
    BufferObject* quad = MakeVertices({0, 0, 1, 0, 1, 1, 0, 1});
    BufferObject* textured = MakeVertices({0, 0, 0, 0, 1, 0, 2, 0, 1, 1, 2, 2, 0, 1, 0, 2});
    BufferObject* indices = MakeIndices16({0, 1, 3, 3, 1, 2, 0, 1, 3});
    std::vector<TextureObject*> textures;
    for (int i = 0; i < 40; ++i) {  // more textures than a run's units
        const uint8_t texels[16] = {uint8_t(i * 6), 200, uint8_t(255 - i * 6), 255, 90, uint8_t(i * 6), 30, 255,
                                    10, 20, uint8_t(i * 5), 128, uint8_t(i * 3), 0, 0, 255};
        textures.push_back(MakeTexture(2, 2, TextureFormat::RGBA8, texels, i % 3 == 0 ? TextureFilter::Linear
                                                                                     : TextureFilter::Nearest));
    }
    auto at = [](float x, float y, float w, float h) {
        return PixelMatrix(48, 48) * glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0.0f)) *
               glm::scale(glm::mat4(1.0f), glm::vec3(w, h, 1.0f));
    };
    auto render = [&](bool merge) {
        backend->SetMergeDraws(merge);
        Target target = MakeTarget(48, 48, FramebufferDesc{}, kClear);
        RenderPass& pass = *target.pass;
        for (int i = 0; i < 60; ++i) {  // rectangles, each of its own colour
            const Block vertex = Block(64).M(0, at(float(i % 13) * 3, float(i % 7) * 5, 9, 7));
            const Block pixel = Block(32).F(0, {i / 60.0f, 1 - i / 60.0f, 0.5f, 0.3f + i / 120.0f, 0.9f});
            pass.SetUniforms(vertex.Data(), vertex.Size(), pixel.Data(), pixel.Size());
            pass.SetPipeline(pipelines.GetPipeline(PipelineIndex::SolidFill), PremultipliedAlphaState);
            pass.DrawMeshRange(quad, 0, indices, 0, false, PrimitiveKind::Triangles, 0, (i % 2) * 6, i % 2 ? 3 : 6);
        }
        for (int i = 0; i < 80; ++i) {  // images of 40 textures, each with its own colour transform
            const Block vertex =
                Block(96).M(0, at(float(i % 11) * 4, 10 + float(i % 9) * 4, 6, 6)).F(64, {1, 0, 0}).F(80, {0, 1, 0});
            const Block cxform = Block(32).F(0, {1, 1 - i / 160.0f, 1, 0.4f + i / 160.0f, 0, 0.1f, 0, 0});
            pass.SetUniforms(vertex.Data(), vertex.Size(), cxform.Data(), cxform.Size());
            pass.SetPipeline(pipelines.GetPipeline(PipelineIndex::Texture2D), PremultipliedAlphaState);
            if (i % 10 == 5) {
                pass.SetTextureAtSlot(textures[3], 0, TextureWrap::Repeat);
            } else {
                pass.SetTexture(textures[(i * 7) % textures.size()]);
            }
            pass.DrawMeshRange(textured, 0, indices, 0, false, PrimitiveKind::Triangles, 0, 0, 6);
        }
        for (int i = 0; i < 30; ++i) {  // meshes at offsets into one buffer, each at its own place
            const Block vertex = Block(64).M(0, at(30 - float(i), float(i) * 1.5f, 12, 5));
            const Block pixel = Block(32).F(0, {0.2f, 0.3f, i / 30.0f, 0.6f, 1});
            pass.SetUniforms(vertex.Data(), vertex.Size(), pixel.Data(), pixel.Size());
            pass.SetPipeline(pipelines.GetPipeline(PipelineIndex::SolidFill), PremultipliedAlphaState);
            pass.DrawMeshRange(quad, (i % 2) * 8, indices, 0, false, PrimitiveKind::Triangles, 0, 0, 6);
        }
        for (int i = 0; i < 30; ++i) {  // meshes of more than a quad's indices
            const Block vertex = Block(64).M(0, at(float(i), 40 - float(i), 7, 6));
            const Block pixel = Block(32).F(0, {i / 30.0f, 0.7f, 0.1f, 0.5f, 1});
            pass.SetUniforms(vertex.Data(), vertex.Size(), pixel.Data(), pixel.Size());
            pass.SetPipeline(pipelines.GetPipeline(PipelineIndex::SolidFill), PremultipliedAlphaState);
            pass.DrawMeshRange(quad, 0, indices, 0, false, PrimitiveKind::Triangles, 0, 0, 9);
        }
        const int64_t before = backend->GetDrawCallCount();
        backend->ExecuteRenderPass(pass);
        return std::make_pair(Read(target), backend->GetDrawCallCount() - before);
    };
    const auto [separate, separateDraws] = render(false);
    const auto [merged, mergedDraws] = render(true);
    EXPECT_EQ(separateDraws, 200);
    EXPECT_LE(mergedDraws, backend->CanGatherDraws() ? 8 : 38);
    int different = 0;
    for (size_t i = 0; i < separate.size(); ++i) different += separate[i] != merged[i] ? 1 : 0;
    EXPECT_EQ(different, 0);
    std::set<uint32_t> colours;
    for (const RGBA& pixel : separate) colours.insert(uint32_t(pixel.r) << 16 | uint32_t(pixel.g) << 8 | pixel.b);
    EXPECT_GT(colours.size(), 100u);  // a varied picture, not one colour
}

// Shapes filled solid, with two-colour linear and radial gradients and with ramp gradients (two
// rows of two ramp textures, padded, repeated and reflected), each stroked with a solid colour, in
// depth order: the fill pipelines alternate draw by draw. Merged they are gathered across the
// change of pipeline into a few draws, and the picture is exactly that of the separate draws.
// Hairlines (lines) between them end a run, as the primitive changes.
TEST_F(GLBackendTest, MixedFillsAndGradientsGatherAcrossPipelines) {
    // Two triangles and a third over the first: more than a quad's indices, so nothing streams.
    BufferObject* shape = MakeVertices({0, 0, 1, 0, 1, 1, 0, 1});
    BufferObject* indices = MakeIndices16({0, 1, 3, 3, 1, 2, 0, 1, 3, 0, 1, 2, 3, 0});
    // Three rows: the first texture holds rows 0 and 1, the second rows 1 and 2.
    std::vector<uint8_t> ramp(256 * 3 * 4);
    for (int i = 0; i < 256; ++i) {
        const uint8_t rows[3][4] = {{uint8_t(i), uint8_t(255 - i), 40, 255},
                                    {200, uint8_t(i), uint8_t(i / 2), 180},
                                    {uint8_t(255 - i), 60, uint8_t(i), 255}};
        for (int row = 0; row < 3; ++row) std::memcpy(&ramp[(row * 256 + i) * 4], rows[row], 4);
    }
    TextureObject* ramps[2] = {MakeTexture(256, 2, TextureFormat::RGBA8, ramp.data(), TextureFilter::Linear),
                               MakeTexture(256, 2, TextureFormat::RGBA8, ramp.data() + 1024, TextureFilter::Linear)};
    auto at = [](float x, float y, float w, float h) {
        return PixelMatrix(64, 64) * glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0.0f)) *
               glm::scale(glm::mat4(1.0f), glm::vec3(w, h, 1.0f));
    };
    auto render = [&](bool merge) {
        backend->SetMergeDraws(merge);
        Target target = MakeTarget(64, 64, FramebufferDesc{}, kClear);
        RenderPass& pass = *target.pass;
        for (int i = 0; i < 48; ++i) {
            const glm::mat4 matrix = at(float(i % 8) * 7, float(i / 8) * 9 + float(i % 3), 14, 11);
            // The gradient's space is the unit square of the shape, turned a little with i.
            const float turn = 0.1f * float(i % 5);
            Block gradientVertex = Block(112).M(0, matrix).F(64, {1, turn, -turn, 1, 0.1f, -0.05f, 0.1f, 0.2f, 0.9f, 0.7f});
            const PipelineIndex pipeline = i % 4 == 0 ? PipelineIndex::SolidFill
                                           : i % 4 == 1 ? PipelineIndex::SimpleLinearGradient
                                           : i % 4 == 2 ? PipelineIndex::SimpleRadialGradient
                                                        : PipelineIndex::RampGradient;
            if (pipeline == PipelineIndex::SolidFill) {
                const Block pixel = Block(32).F(0, {i / 48.0f, 0.5f, 1 - i / 48.0f, 0.8f, 0.9f});
                pass.SetUniforms(gradientVertex.Data(), 64, pixel.Data(), pixel.Size());
            } else if (pipeline == PipelineIndex::SimpleLinearGradient) {
                const Block pixel = Block(48).F(0, {1, 0, 0, 1, 0, i / 48.0f, 1, 0.5f, 0.2f, i % 8 == 1 ? 0.2f : 0.8f, 0.9f});
                pass.SetUniforms(gradientVertex.Data(), 112, pixel.Data(), pixel.Size());
            } else if (pipeline == PipelineIndex::SimpleRadialGradient) {
                const Block pixel = Block(64)
                                        .F(0, {0.4f, 0.5f, 0.5f, 0.5f, 0, 1, 0, 1, 1, 1, i / 48.0f, 0.6f})
                                        .F(48, {0, 1, 0.6f, 1});
                pass.SetUniforms(gradientVertex.Data(), 96, pixel.Data(), pixel.Size());
            } else {
                const Block pixel = Block(48)
                                        .F(0, {0.2f, 0.3f, 0.8f, 0.6f, 0.5f, 0.95f, i % 8 < 4 ? 0.25f : 0.75f})
                                        .I(28, {i % 8 == 3 ? 0 : 1, (i / 4) % 3});
                pass.SetUniforms(gradientVertex.Data(), 96, pixel.Data(), pixel.Size());
                pass.SetTextureAtSlot(ramps[(i / 4) % 2], 0, TextureWrap::Clamp);
            }
            pass.SetPipeline(pipelines.GetPipeline(pipeline), PremultipliedAlphaState);
            pass.DrawMeshRange(shape, 0, indices, 0, false, PrimitiveKind::Triangles, 0, 0, 9);
            // The stroke: solid, over the outline (triangles) or every seventh as a hairline.
            const Block stroke = Block(32).F(0, {0.1f, 0.1f, i / 48.0f, 1, 1});
            pass.SetUniforms(Block(64).M(0, at(float(i % 8) * 7, float(i / 8) * 9, 14, 2)).Data(), 64, stroke.Data(), 32);
            pass.SetPipeline(pipelines.GetPipeline(PipelineIndex::SolidFill), PremultipliedAlphaState);
            if (i % 7 == 6) {
                pass.DrawMeshRange(shape, 0, indices, 0, false, PrimitiveKind::Lines, 0, 10, 4);
            } else {
                pass.DrawMeshRange(shape, 0, indices, 0, false, PrimitiveKind::Triangles, 0, 0, 9);
            }
        }
        const int64_t before = backend->GetDrawCallCount();
        backend->ExecuteRenderPass(pass);
        return std::make_pair(Read(target), backend->GetDrawCallCount() - before);
    };
    const auto [separate, separateDraws] = render(false);
    const auto [merged, mergedDraws] = render(true);
    EXPECT_EQ(separateDraws, 96);
    // Six hairlines: a run before each, the hairline itself, and the run after the last.
    if (backend->CanGatherDraws()) EXPECT_LE(mergedDraws, 13);
    int different = 0;
    for (size_t i = 0; i < separate.size(); ++i) different += separate[i] != merged[i] ? 1 : 0;
    EXPECT_EQ(different, 0);
    std::set<uint32_t> colours;
    for (const RGBA& pixel : separate) colours.insert(uint32_t(pixel.r) << 16 | uint32_t(pixel.g) << 8 | pixel.b);
    EXPECT_GT(colours.size(), 200u);  // gradients drawn, not one colour per shape
}

// A run that ends after one draw is drawn with the program of longer runs of its pipeline, so the
// driver meets one program per pipeline; and a run spreading its textures over the units leaves a
// texture the pass set in slot 1 in place for later draws. Both draw the same picture as separate draws.
TEST_F(GLBackendTest, RunsOfOneDrawUseTheRunProgramAndKeepThePassesSlots) {
    BufferObject* textured = MakeVertices({0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1});
    BufferObject* indices = MakeIndices16({0, 1, 3, 3, 1, 2});
    std::vector<TextureObject*> textures;
    for (int i = 0; i < 4; ++i) {
        const uint8_t texels[16] = {uint8_t(60 * i), 40, 200, 255, 10, uint8_t(50 * i), 90, 255,
                                    220, 30, uint8_t(40 * i), 255, 0, 0, 0, 255};
        textures.push_back(MakeTexture(2, 2, TextureFormat::RGBA8, texels, TextureFilter::Nearest));
    }
    auto* image = static_cast<RenderPipelineStateGL*>(pipelines.GetPipeline(PipelineIndex::Texture2D));
    GLuint program = 0;
    GLint slot1 = 0;
    auto render = [&](bool merge, int images, bool solidAfter) {
        backend->SetMergeDraws(merge);
        Target target = MakeTarget(24, 24, FramebufferDesc{}, kClear);
        RenderPass& pass = *target.pass;
        pass.SetTextureAtSlot(textures[3], 1);
        for (int i = 0; i < images; ++i) {
            const Block vertex = Block(96)
                                     .M(0, PixelMatrix(24, 24) * glm::translate(glm::mat4(1.0f), glm::vec3(i * 5, i * 4, 0)) *
                                               glm::scale(glm::mat4(1.0f), glm::vec3(10, 9, 1)))
                                     .F(64, {1, 0, 0})
                                     .F(80, {0, 1, 0});
            const Block cxform = Block(32).F(0, {1, 1, 1, 0.8f, 0, 0, 0, 0});
            pass.SetUniforms(vertex.Data(), vertex.Size(), cxform.Data(), cxform.Size());
            pass.SetPipeline(image, PremultipliedAlphaState);
            pass.SetTexture(textures[i % 3]);
            pass.DrawMeshRange(textured, 0, indices, 0, false, PrimitiveKind::Triangles, 0, 0, 6);
        }
        if (solidAfter) {  // a pipeline without textures: slot 1 holds what the pass set there again
            pass.SetUniforms(solidVertex.Data(), solidVertex.Size(), solidPixel.Data(), solidPixel.Size());
            pass.SetPipeline(pipelines.GetPipeline(PipelineIndex::SolidFill), PremultipliedAlphaState);
            pass.DrawMeshRange(MakeVertices({0, 0, 0.1f, 0, 0.1f, 0.1f, 0, 0.1f}), 0, indices, 0, false,
                               PrimitiveKind::Triangles, 0, 0, 6);
        }
        backend->ExecuteRenderPass(pass);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        glActiveTexture(GL_TEXTURE1);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &slot1);
        glActiveTexture(GL_TEXTURE0);
        program = static_cast<GLuint>(current);
        return Read(target);
    };
    const std::vector<RGBA> single = render(true, 1, false);
    // Streamed or gathered, whichever the run took; not the pipeline's own program.
    const GLuint runPrograms[] = {image->GetStreamedProgramFor(1).program, image->GetGatheredProgramFor(0, 1).program};
    EXPECT_TRUE(program == runPrograms[0] || program == runPrograms[1]) << program;
    EXPECT_NE(program, image->GetProgram());
    EXPECT_EQ(single, render(false, 1, false));
    const std::vector<RGBA> merged = render(true, 3, true);
    EXPECT_EQ(slot1, static_cast<GLint>(static_cast<TextureObjectGL*>(textures[3])->GetTexture()));
    EXPECT_EQ(merged, render(false, 3, true));
}

// Quads streamed on the CPU take their vertices from the copy the buffer keeps of what was written;
// a rewrite reaches the copy, so the next frame draws what the buffer now holds.
TEST_F(GLBackendTest, StreamedQuadsFollowRewrittenVertices) {
    BufferObject* quad = MakeVertices({0, 0, 1, 0, 1, 1, 0, 1});
    BufferObject* indices = MakeIndices16({0, 1, 3, 3, 1, 2});
    auto render = [&](bool merge) {
        backend->SetMergeDraws(merge);
        Target target = MakeTarget(32, 32, FramebufferDesc{}, kClear);
        RenderPass& pass = *target.pass;
        for (int i = 0; i < 20; ++i) {
            const glm::mat4 place = PixelMatrix(32, 32) * glm::translate(glm::mat4(1.0f), glm::vec3(i, i * 1.3f, 0)) *
                                    glm::scale(glm::mat4(1.0f), glm::vec3(8, 6, 1));
            const Block vertex = Block(64).M(0, place);
            const Block pixel = Block(32).F(0, {1 - i / 20.0f, i / 20.0f, 0.4f, 0.7f, 1});
            pass.SetUniforms(vertex.Data(), vertex.Size(), pixel.Data(), pixel.Size());
            pass.SetPipeline(pipelines.GetPipeline(PipelineIndex::SolidFill), PremultipliedAlphaState);
            pass.DrawMeshRange(quad, 0, indices, 0, false, PrimitiveKind::Triangles, 0, 0, 6);
        }
        const int64_t before = backend->GetDrawCallCount();
        backend->ExecuteRenderPass(pass);
        return std::make_pair(Read(target), backend->GetDrawCallCount() - before);
    };
    const auto [wide, wideDraws] = render(true);
    EXPECT_EQ(wideDraws, 1);
    EXPECT_EQ(wide, render(false).first);
    const float narrow[8] = {0, 0, 0.5f, 0, 0.5f, 1, 0, 1};
    quad->Update(0, sizeof(narrow), narrow);
    const auto [merged, mergedDraws] = render(true);
    EXPECT_EQ(mergedDraws, 1);
    EXPECT_EQ(merged, render(false).first);
    EXPECT_NE(merged, wide);
}

// Streamed quads are built from the copies their buffers keep of small writes, frame after frame,
// without reading a buffer back; a quad whose bytes came in a write too large to copy is not
// streamed (the caller draws it on its own).
TEST_F(GLBackendTest, StreamedQuadsComeFromKeptCopiesWithoutReadBack) {
    constexpr int32_t kQuads = 100;
    const uint16_t quadIndices[6] = {0, 1, 3, 3, 1, 2};
    // A static index buffer, as meshes have.
    auto indexBuffer = backend->CreateBuffer(BufferKind::Index);
    indexBuffer->Allocate(sizeof(quadIndices), false);
    indexBuffer->Update(0, sizeof(quadIndices), quadIndices);
    auto* indices = static_cast<BufferObjectGL*>(indexBuffer.get());
    std::vector<BufferObjectGL*> quads;
    for (int32_t i = 0; i < kQuads; ++i) {
        quads.push_back(static_cast<BufferObjectGL*>(MakeVertices({0, 0, 1.0f + i, 0, 1.0f + i, 1, 0, 1})));
    }
    // One write of many quads, past what a buffer copies.
    std::vector<float> many;
    for (int32_t i = 0; i < 64; ++i) many.insert(many.end(), {0, 0, 1, 0, 1, 1, 0, 1});
    auto* large = static_cast<BufferObjectGL*>(MakeVertices(many));
    ASSERT_GT(static_cast<int64_t>(many.size() * sizeof(float)), KeptWrites::kMaxKeptBytes);
    VertexLayout layout;
    layout.attributes[0] = {VertexAttributeType::Float2, "position"};
    layout.attributeCount = 1;
    StreamedLayout streamed;
    const Block vertex = Block(64).M(0, glm::mat4(1.0f));
    const StreamBlock block{static_cast<const uint8_t*>(vertex.Data()), vertex.Size()};
    StreamBuilder builder;
    const int64_t readBacks = GetBufferReadBackCount();
    for (int32_t frame = 0; frame < 3; ++frame) {
        builder.Begin(layout, streamed);
        for (int32_t i = 0; i < kQuads; ++i) {
            ASSERT_TRUE(builder.Append(StreamSource{quads[i], 0, indices, 0, false, 6}, block, {}, 0));
        }
        EXPECT_FALSE(builder.Append(StreamSource{large, 32, indices, 0, false, 6}, block, {}, 0));
    }
    EXPECT_EQ(GetBufferReadBackCount(), readBacks);
    // The last quad's far corner (its fourth distinct vertex), placed by the identity.
    float corner[4];
    std::memcpy(corner, builder.GetVertices().data() + static_cast<size_t>(builder.GetStride()) * (4 * kQuads - 1), 16);
    EXPECT_EQ(corner[0], static_cast<float>(kQuads));
    EXPECT_EQ(builder.GetIndices().size(), size_t{6 * kQuads});
}

// The copies a buffer keeps follow its writes: a write inside a copy patches it, one reaching a copy
// otherwise drops it, a large write is copied only when asked, and a dropped range or cut storage
// drops the copies there.
TEST(KeptWritesTest, CopiesFollowTheWrites) {
    const std::vector<uint8_t> zeros(64, 0), ones(64, 1), twos(64, 2);
    std::vector<uint8_t> large(KeptWrites::kMaxKeptBytes + 1, 3);
    auto held = [](const KeptWrites& kept, int64_t offset, int64_t length) -> std::vector<uint8_t> {
        const uint8_t* bytes = kept.Find(offset, length);
        return bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>{};
    };
    constexpr KeptWrites::Keep kSmall = KeptWrites::Keep::WhenSmall;
    KeptWrites kept;
    kept.Note(0, 64, zeros.data(), kSmall);
    kept.Note(64, 64, ones.data(), kSmall);
    EXPECT_EQ(held(kept, 64, 64), ones);
    EXPECT_TRUE(held(kept, 32, 64).empty()) << "a range over two writes";
    kept.Note(8, 4, twos.data(), kSmall);  // inside the first copy
    EXPECT_EQ(held(kept, 4, 8), std::vector<uint8_t>({0, 0, 0, 0, 2, 2, 2, 2}));
    kept.Note(60, 8, twos.data(), kSmall);  // over both: both go, the write is kept
    EXPECT_TRUE(held(kept, 0, 8).empty());
    EXPECT_TRUE(held(kept, 100, 8).empty());
    EXPECT_EQ(held(kept, 60, 8), std::vector<uint8_t>(8, 2));
    const auto largeSize = static_cast<int64_t>(large.size());
    kept.Note(0, largeSize, large.data(), kSmall);  // reaches the copy, not copied
    EXPECT_TRUE(held(kept, 60, 8).empty());
    EXPECT_TRUE(held(kept, 0, 8).empty());
    kept.Note(0, largeSize, large.data(), KeptWrites::Keep::Always);  // a mesh drawn in small pieces
    EXPECT_EQ(held(kept, largeSize - 8, 8), std::vector<uint8_t>(8, 3));
    kept.Drop(largeSize - 1, 1);  // its block freed
    EXPECT_TRUE(held(kept, 0, 8).empty());
    // Rounds of writes that each reach two copies of the round before: the bytes held stay bounded.
    for (int32_t round = 0; round < 2000; ++round) {
        for (int64_t at = 0; at < 4032; at += 64) {
            if (round % 2 == 0) kept.Note(at, 64, twos.data(), kSmall);
            if (round % 2 == 1) kept.Note(at + 32, 48, ones.data(), kSmall);
        }
    }
    EXPECT_EQ(held(kept, 4000, 48), std::vector<uint8_t>(48, 1));
    EXPECT_LT(kept.GetHeldBytes(), size_t{256 * 1024});
    kept.Cut(4040);
    EXPECT_TRUE(held(kept, 4000, 8).empty());
    EXPECT_EQ(held(kept, 3936, 48), std::vector<uint8_t>(48, 1));
}

// Grown storage starts with the bytes the buffer held, under a new buffer name, and keeps its
// copies of them; a size not above the present one changes nothing. Shrunk storage keeps the
// bytes that fit.
TEST_F(GLBackendTest, AGrownOrShrunkBufferKeepsItsBytes) {
    std::vector<float> floats(16);
    for (size_t i = 0; i < floats.size(); ++i) floats[i] = float(i) + 0.5f;
    auto* buffer = static_cast<BufferObjectGL*>(MakeVertices(floats));
    const GLuint before = buffer->GetBuffer();
    ASSERT_TRUE(buffer->Grow(4096));
    EXPECT_EQ(buffer->GetSize(), 4096);
    EXPECT_NE(buffer->GetBuffer(), before);
    ASSERT_NE(buffer->FindKept(0, 64), nullptr);
    EXPECT_EQ(std::memcmp(buffer->FindKept(0, 64), floats.data(), 64), 0);
    std::vector<float> back(16);
    ASSERT_TRUE(buffer->ReadBack(0, 64, back.data()));
    EXPECT_EQ(back, floats);
    const float tail = 7.0f;
    buffer->Update(4092, sizeof(tail), &tail);
    float read = 0.0f;
    ASSERT_TRUE(buffer->ReadBack(4092, 4, &read));
    EXPECT_EQ(read, tail);
    const GLuint grown = buffer->GetBuffer();
    EXPECT_TRUE(buffer->Grow(1024));
    EXPECT_EQ(buffer->GetSize(), 4096);
    EXPECT_EQ(buffer->GetBuffer(), grown);

    // Shrunk, it keeps the bytes that still fit; a size not below the present one changes nothing.
    ASSERT_TRUE(buffer->Shrink(32));
    EXPECT_EQ(buffer->GetSize(), 32);
    EXPECT_EQ(buffer->FindKept(0, 32), nullptr) << "the copy reached past the storage";
    std::vector<float> kept(8);
    ASSERT_TRUE(buffer->ReadBack(0, 32, kept.data()));
    EXPECT_EQ(kept, std::vector<float>(floats.begin(), floats.begin() + 8));
    const GLuint shrunk = buffer->GetBuffer();
    EXPECT_TRUE(buffer->Shrink(64));
    EXPECT_EQ(buffer->GetBuffer(), shrunk);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Making and growing buffer storage never asks for the GL error: the question would wait for a driver
// thread to run everything queued before it, and pool pages are made and grown during frames. An
// error raised before them is still there afterwards, for the frame's own check.
TEST_F(GLBackendTest, MakingAndGrowingStorageLeaveTheErrorStateAlone) {
    for (const bool dynamic : {false, true}) {
        BufferObjectGL buffer(BufferKind::Vertex, true);
        glBindBuffer(GL_ARRAY_BUFFER, 0x7fffffff);  // not a buffer name: GL_INVALID_OPERATION
        buffer.Allocate(256, dynamic);
        ASSERT_TRUE(buffer.HasStorage()) << dynamic;
        EXPECT_TRUE(buffer.Grow(1024)) << dynamic;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << dynamic;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << dynamic;
    }
}

// A dynamic buffer, written straight into its mapping where the context keeps buffers mapped and
// through a mapping per write where not, holds what was written, also after it grew.
TEST_F(GLBackendTest, DynamicBuffersKeepTheirBytesMappedOrNot) {
    for (const bool persistent : {true, false}) {
        BufferObjectGL buffer(BufferKind::Vertex, persistent);
        buffer.Allocate(256, true);
        ASSERT_TRUE(buffer.HasStorage()) << persistent;
        std::vector<uint8_t> bytes(256);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 3 + (persistent ? 1 : 0));
        buffer.Update(0, 128, bytes.data());
        buffer.Update(128, 128, bytes.data() + 128);
        ASSERT_TRUE(buffer.Grow(1024)) << persistent;
        const uint8_t tail[4] = {9, 8, 7, 6};
        buffer.Update(1020, 4, tail);
        std::vector<uint8_t> back(256);
        ASSERT_TRUE(buffer.ReadBack(0, 256, back.data())) << persistent;
        EXPECT_EQ(back, bytes) << persistent;
        uint8_t readTail[4] = {};
        ASSERT_TRUE(buffer.ReadBack(1020, 4, readTail)) << persistent;
        EXPECT_EQ(std::memcmp(readTail, tail, 4), 0) << persistent;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A stream uploaded in pieces holds every byte once, in place, whatever its length against the piece.
TEST_F(GLBackendTest, StreamUploadsKeepEveryByte) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    for (const size_t length : {size_t{1}, kStreamUploadPieceBytes, kStreamUploadPieceBytes + 1,
                                3 * kStreamUploadPieceBytes + 17}) {
        std::vector<uint8_t> bytes(length);
        for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + length);
        UploadStream(GL_COPY_WRITE_BUFFER, bytes.data(), length);
        GLint size = 0;
        glGetBufferParameteriv(GL_COPY_WRITE_BUFFER, GL_BUFFER_SIZE, &size);
        std::vector<uint8_t> back(length);
        glGetBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(length), back.data());
        EXPECT_EQ(static_cast<size_t>(size), length);
        EXPECT_EQ(back, bytes) << length;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLBackendTest, MultisampledTargetIsResolvedAtPassEnd) {
    ASSERT_TRUE(backend->GetDeviceCaps().multisampling);
    Target target = MakeTarget(8, 8, FramebufferDesc{false, true, 4}, RGBA{0, 0, 0, 255});
    ASSERT_TRUE(target.framebuffer->IsMultisampled());
    solidVertex = Block(64).M(0, PixelMatrix(8, 8));
    Draw draw;
    draw.pipeline = PipelineIndex::SolidFill;
    draw.vertices = {0, 0, 8, 0, 0, 8};  // the triangle above the diagonal from top-right to bottom-left
    draw.indices = {0, 1, 2};
    draw.vertexBlock = &solidVertex;
    draw.pixelBlock = &solidPixel;
    const auto pixels = Render(target, draw);
    EXPECT_EQ(pixels[0], (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixels[63], (RGBA{0, 0, 0, 255}));
    // A pixel the diagonal cuts in half is partly covered.
    EXPECT_GT(pixels[7 * 8 + 0].r, 40);
    EXPECT_LT(pixels[7 * 8 + 0].r, 215);
}

TEST_F(GLBackendTest, CopyToAndReadPixelsOfARegion) {
    Target target = MakeTarget(4, 4, FramebufferDesc{}, kClear);
    Render(target, SolidRect(4, 4, 2, 1, 1, 1));  // one red pixel at (2, 1)
    TextureObject* copy = MakeTexture(2, 2, TextureFormat::RGBA8, nullptr);
    target.framebuffer->CopyTo(*copy, Rect2i(2, 1, 2, 2));
    Target shown = MakeTarget(2, 2);
    Draw draw;
    draw.pipeline = PipelineIndex::FullscreenTexture;
    draw.vertices = ClipQuad();
    draw.textures = {copy};
    const auto pixels = Render(shown, draw);
    EXPECT_EQ(pixels[0], (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixels[1], kClear);

    log::LogCapture capture;
    RGBA outside[4];
    target.framebuffer->ReadPixels(Rect2i(3, 3, 2, 2), outside);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"OffscreenFramebufferGL: region Rect2i(3, 3, 2, 2) outside the framebuffer of 4 x 4"});
}

TEST_F(GLBackendTest, TextureWithUnknownFormatBindsNothing) {
    log::LogCapture capture;
    TextureObject* unknown = MakeTexture(2, 2, static_cast<TextureFormat>(7), nullptr);
    EXPECT_EQ(unknown->GetNativeTexture(), 0u);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error), std::vector<std::string>{"TextureObject: Unknown format 7"});
    const uint8_t white[4] = {255, 255, 255, 255};
    Target target = MakeTarget(1, 1);
    Draw draw;
    draw.pipeline = PipelineIndex::FullscreenTexture;
    draw.vertices = ClipQuad();
    target.pass->SetTexture(MakeTexture(1, 1, TextureFormat::RGBA8, white));
    target.pass->SetTexture(unknown);  // binds nothing: slot 0 keeps the white texture
    Record(target, draw);
    backend->ExecuteRenderPass(*target.pass);
    EXPECT_EQ(Read(target)[0], (RGBA{255, 255, 255, 255}));
}

TEST_F(GLBackendTest, FramesCompleteAfterTheGpuFinishesThem) {
    Target target = MakeTarget(2, 2);
    for (int32_t frame = 0; frame < 3; ++frame) {
        backend->BeginFrame(frame);
        backend->EndFrame();
        Render(target, SolidRect(2, 2, 0, 0, 2, 2));
    }
    backend->BeginFrame(3);
    glFinish();
    backend->EndFrame();
    EXPECT_EQ(backend->GetCompletedFrame(), 2);
}

TEST_F(GLBackendTest, TextureUpdatesFromAnotherTextureAndFromNV12) {
    const uint8_t green[4] = {0, 255, 0, 255};
    TextureObject* source = MakeTexture(1, 1, TextureFormat::RGBA8, green);
    TextureObject* target = MakeTexture(2, 2, TextureFormat::RGBA8, nullptr);
    target->UpdateFromTexture(source->GetNativeTexture(), TextureSourceKind::Native);
    Target shown = MakeTarget(2, 2);
    Draw draw;
    draw.pipeline = PipelineIndex::FullscreenTexture;
    draw.vertices = ClipQuad();
    draw.textures = {target};
    EXPECT_EQ(Render(shown, draw)[3], (RGBA{0, 255, 0, 255}));

    log::LogCapture capture;
    target->UpdateFromTexture(source->GetNativeTexture(), static_cast<TextureSourceKind>(2));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"TextureObjectGL::UpdateFromTexture: unsupported texture type: 2"});

    // Video range luma 235 with neutral chroma is white; rows are 4 bytes apart.
    const uint8_t nv12[4 * 2 + 4] = {235, 235, 0, 0, 235, 235, 0, 0, 128, 128, 0, 0};
    target->UpdateFromNV12(nv12, 4, false, false);
    Target video = MakeTarget(2, 2);
    const auto pixels = Render(video, draw);
    EXPECT_TRUE(Near(pixels[0], 1, 1, 1, 1, 3));
    EXPECT_TRUE(Near(pixels[3], 1, 1, 1, 1, 3));
}

// A window framebuffer draws into the window's back buffer, multisampled and resolved at pass end,
// with the top of the picture in row 0 like every other framebuffer.
TEST_F(GLBackendTest, WindowFramebufferDrawsIntoTheBackBuffer) {
    SDL_Window* native = SDL_CreateWindow("test", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(native, nullptr) << SDL_GetError();
    std::unique_ptr<platform::GLWindow> window = platform::CreateGLWindow(native);
    ASSERT_TRUE(window->CreateSurface(Size2i(8, 8), 1));
    {
        auto framebuffer = backend->CreateWindowFramebuffer(*window, FramebufferDesc{true, true, 4});
        ASSERT_NE(framebuffer, nullptr);
        EXPECT_EQ(framebuffer->GetSize(), Size2i(8, 8));
        EXPECT_TRUE(framebuffer->IsMultisampled());
        EXPECT_EQ(framebuffer->GetColorTexture(), nullptr);
        Target target;
        target.framebuffer = std::move(framebuffer);
        target.pass = std::make_unique<RenderPass>(*backend, target.framebuffer.get());
        const float blue[4] = {0, 0, 1, 1};
        target.pass->Clear(blue, ClearFlag::Color | ClearFlag::Depth | ClearFlag::Stencil, 0);
        Record(target, SolidRect(8, 8, 0, 0, 8, 4));
        backend->ExecuteRenderPass(*target.pass);
    }
    GLuint readback = 0;
    glGenFramebuffers(1, &readback);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readback);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, window->GetBackBuffer(), 0);
    RGBA pixels[64];
    glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &readback);
    EXPECT_EQ(pixels[3 * 8 + 2], (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(pixels[4 * 8 + 2], kClear);

    window->ReleaseSurface();
    log::LogCapture capture;
    EXPECT_EQ(backend->CreateWindowFramebuffer(*window, FramebufferDesc{}), nullptr);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"RenderBackendGL::CreateFramebuffer: failed to initialize window framebuffer"});
    platform::DetachGLWindow(*window);
    window.reset();
    SDL_DestroyWindow(native);
}

// After the device is made again, objects of the old context must not release names the new
// context has handed to other objects.
TEST_F(GLBackendTest, DeviceResetKeepsNewObjectsFromOldReleases) {
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t green[4] = {0, 255, 0, 255};
    auto old = backend->CreateTexture(1, 1, TextureFormat::RGBA8, TextureFilter::Nearest, red, false);
    platform::GLDevice::Get().SimulateDeviceLoss();
    EXPECT_FALSE(backend->IsDeviceValid());
    pipelines.ReleasePipelines();
    ASSERT_TRUE(platform::GLDevice::Get().RecreateDevice());
    backend->ResetDevice();
    EXPECT_TRUE(backend->IsDeviceValid());
    ASSERT_TRUE(pipelines.CreatePipelines(*backend));

    TextureObject* fresh = MakeTexture(1, 1, TextureFormat::RGBA8, green);
    ASSERT_EQ(fresh->GetNativeTexture(), old->GetNativeTexture());  // the new context reuses the name
    old.reset();
    Target target = MakeTarget(1, 1);
    Draw draw;
    draw.pipeline = PipelineIndex::FullscreenTexture;
    draw.vertices = ClipQuad();
    draw.textures = {fresh};
    EXPECT_EQ(Render(target, draw)[0], (RGBA{0, 255, 0, 255}));
}

}  // namespace
}  // namespace talvo::render::test

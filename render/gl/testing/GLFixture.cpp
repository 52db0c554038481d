/*
 * Test fixture and helpers that bring up a real GL device and back end for each test. A test makes
 * a Target, whose offscreen framebuffer and pass start cleared, then describes a Draw. Render
 * records it, executes the pass and reads the pixels back as RGBA bytes. Textures and buffers made
 * through the fixture stay owned by it until TearDown, so the raw pointers handed out stay valid
 * for the whole test.
 */
#include "render/gl/testing/GLFixture.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/GLDevice.h"
#include "platform/Platform.h"

namespace talvo::render::test {

std::ostream& operator<<(std::ostream& out, const RGBA& c) {
    return out << "RGBA(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

::testing::AssertionResult Near(const RGBA& actual, float r, float g, float b, float a, float tolerance) {
    // Expected values are compared in byte units: r = 0.5 gives 127.5, so a read-back of 128 is
    // 0.5 away and passes the default tolerance of 2.5.
    const float expected[4] = {r * 255.0f, g * 255.0f, b * 255.0f, a * 255.0f};
    const uint8_t got[4] = {actual.r, actual.g, actual.b, actual.a};
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(got[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure() << actual << " is not near (" << expected[0] << ", " << expected[1]
                                                 << ", " << expected[2] << ", " << expected[3] << ") / 255";
        }
    }
    return ::testing::AssertionSuccess();
}

Block& Block::F(size_t offset, std::initializer_list<float> values) {
    // The offset is in bytes, not in floats; the values are written one after another from there.
    std::memcpy(bytes_.data() + offset, values.begin(), values.size() * sizeof(float));
    return *this;
}

Block& Block::I(size_t offset, std::initializer_list<int32_t> values) {
    std::memcpy(bytes_.data() + offset, values.begin(), values.size() * sizeof(int32_t));
    return *this;
}

Block& Block::M(size_t offset, const glm::mat4& matrix) {
    std::memcpy(bytes_.data() + offset, glm::value_ptr(matrix), sizeof(float) * 16);
    return *this;
}

float PackedColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t bytes[4] = {r, g, b, a};
    float value = 0;
    // The four bytes are copied bit for bit into the float, so the vertex data carries the colour
    // bytes unchanged through a float slot.
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

glm::mat4 PixelMatrix(float width, float height) {
    // The scale runs first, then the translation: x goes to x * 2 / width - 1 and y goes to 1 - y
    // * 2 / height. With a width of 100 and a height of 50, (0, 0) lands on (-1, 1) and (100, 50)
    // lands on (1, -1).
    return glm::translate(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 0.0f)) *
           glm::scale(glm::mat4(1.0f), glm::vec3(2.0f / width, -2.0f / height, 1.0f));
}

void GLTest::SetUp() {
    // The platform and the GL device must be up before the back end is created, and the pipelines
    // need the back end.
    ASSERT_TRUE(platform::Init("talvo-render-tests"));
    ASSERT_TRUE(platform::GLDevice::Get().Init());
    backend = RenderBackendGL::Create();
    ASSERT_NE(backend, nullptr);
    ASSERT_TRUE(pipelines.CreatePipelines(*backend));
}

void GLTest::TearDown() {
    // Pipelines, textures and buffers are released while the back end still exists; after that the
    // back end goes, and then the device and the platform in the reverse of their start-up order.
    pipelines.ReleasePipelines();
    textures_.clear();
    buffers_.clear();
    backend.reset();
    platform::GLDevice::Get().Shutdown();
    platform::Shutdown();
}

Target GLTest::MakeTarget(int32_t width, int32_t height, const FramebufferDesc& desc, RGBA clear) {
    Target target;
    target.framebuffer = backend->CreateOffscreenFramebuffer(Size2i(width, height), desc);
    EXPECT_NE(target.framebuffer, nullptr);
    target.pass = std::make_unique<RenderPass>(*backend, target.framebuffer.get());
    // The clear colour is given in bytes and converted to 0..1 for the pass, so 255 becomes 1.0.
    const float color[4] = {clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f};
    target.pass->Clear(color, ClearFlag::Color | ClearFlag::Depth | ClearFlag::Stencil, 0);
    return target;
}

std::vector<RGBA> GLTest::Read(Target& target) {
    const Size2i size = target.framebuffer->GetSize();
    // The product is taken in size_t so that the pixel count cannot overflow int.
    std::vector<RGBA> pixels(static_cast<size_t>(size.width) * size.height);
    target.framebuffer->ReadPixels(Rect2i(size), pixels.data());
    return pixels;
}

TextureObject* GLTest::MakeTexture(int32_t width, int32_t height, TextureFormat format, const void* pixels,
                                   TextureFilter filter, bool mipmapped) {
    textures_.push_back(backend->CreateTexture(width, height, format, filter, pixels, mipmapped));
    return textures_.back().get();
}

BufferObject* GLTest::MakeBuffer(BufferKind kind, const void* bytes, size_t size, bool dynamic) {
    auto buffer = backend->CreateBuffer(kind);
    // The buffer is sized to the data first, and then the whole range is filled from offset 0.
    buffer->Allocate(static_cast<int32_t>(size), dynamic);
    buffer->Update(0, static_cast<int32_t>(size), bytes);
    buffers_.push_back(std::move(buffer));
    return buffers_.back().get();
}

BufferObject* GLTest::MakeVertices(const std::vector<float>& floats) {
    return MakeBuffer(BufferKind::Vertex, floats.data(), floats.size() * sizeof(float), false);
}

BufferObject* GLTest::MakeIndices16(const std::vector<uint16_t>& indices) {
    return MakeBuffer(BufferKind::Index, indices.data(), indices.size() * sizeof(uint16_t), true);
}

BufferObject* GLTest::MakeIndices32(const std::vector<uint32_t>& indices) {
    return MakeBuffer(BufferKind::Index, indices.data(), indices.size() * sizeof(uint32_t), false);
}

void GLTest::Record(Target& target, const Draw& draw) {
    RenderPass& pass = *target.pass;
    if (draw.vertexBlock != nullptr) {
        pass.SetVertexUniforms(draw.vertexBlock->Data(), draw.vertexBlock->Size());
    }
    if (draw.pixelBlock != nullptr) {
        pass.SetPixelUniforms(draw.pixelBlock->Data(), draw.pixelBlock->Size());
    }
    pass.SetPipeline(pipelines.GetPipeline(draw.pipeline), draw.state);
    // A texture's position in the vector is the slot it is bound to.
    for (size_t slot = 0; slot < draw.textures.size(); ++slot) {
        pass.SetTextureAtSlot(draw.textures[slot], static_cast<int32_t>(slot));
    }
    // Each call uploads the draw's vertices and indices as fresh buffers that the fixture owns. It
    // draws every index as triangles, starting from vertex 0 and index 0. With the default
    // indices, {0, 1, 3} and {3, 1, 2} cover a four-corner quad.
    pass.DrawMeshRange(MakeVertices(draw.vertices), 0, MakeIndices16(draw.indices), 0, false,
                       PrimitiveKind::Triangles, 0, 0, static_cast<int32_t>(draw.indices.size()));
}

std::vector<RGBA> GLTest::Render(Target& target, const Draw& draw) {
    Record(target, draw);
    // The pass is executed before the read-back; otherwise Read would see only the clear.
    backend->ExecuteRenderPass(*target.pass);
    return Read(target);
}

// There are four floats per vertex: x, y, u, v. The corners run top-left (-1, 1; 0, 0), top-right,
// bottom-right, then bottom-left (-1, -1; 0, 1).
std::vector<float> GLTest::ClipQuad() { return {-1, 1, 0, 0, 1, 1, 1, 0, 1, -1, 1, 1, -1, -1, 0, 1}; }

// This uses the same vertex order as ClipQuad, with corners from (0, 0) to (1, 1) and texcoords
// equal to the position.
std::vector<float> GLTest::UnitQuad() { return {0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1}; }

}  // namespace talvo::render::test

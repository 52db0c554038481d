#pragma once
// Headless OpenGL for the back end's tests: the platform's device on SDL's driver (offscreen under
// test.sh), the GL back end with all pipelines, and small helpers to draw and read pixels back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include <glm/mat4x4.hpp>

#include "render/backend/PipelineTable.h"
#include "render/backend/RenderPass.h"
#include "render/gl/RenderBackendGL.h"

namespace talvo::render::test {

struct RGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const RGBA&) const = default;
};
std::ostream& operator<<(std::ostream& out, const RGBA& c);

// Each channel within `tolerance` of the expected value in 0..1 (x 255).
::testing::AssertionResult Near(const RGBA& actual, float r, float g, float b, float a, float tolerance = 2.5f);

// A uniform block written at the byte offsets its shader declares.
class Block {
public:
    explicit Block(size_t size) : bytes_(size, 0) {}
    Block& F(size_t offset, std::initializer_list<float> values);
    Block& I(size_t offset, std::initializer_list<int32_t> values);
    Block& M(size_t offset, const glm::mat4& matrix);
    const void* Data() const { return bytes_.data(); }
    int32_t Size() const { return static_cast<int32_t>(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
};

// Four bytes of a packed colour in a float slot of a vertex.
float PackedColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

struct Target {
    std::unique_ptr<IFramebuffer> framebuffer;
    std::unique_ptr<RenderPass> pass;
};

class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An offscreen target whose pass starts with a colour clear.
    Target MakeTarget(int32_t width, int32_t height, const FramebufferDesc& desc = FramebufferDesc{},
                      RGBA clear = RGBA{});
    std::vector<RGBA> Read(Target& target);
    TextureObject* MakeTexture(int32_t width, int32_t height, TextureFormat format, const void* pixels,
                               TextureFilter filter = TextureFilter::Nearest, bool mipmapped = false);
    BufferObject* MakeVertices(const std::vector<float>& floats);
    BufferObject* MakeIndices16(const std::vector<uint16_t>& indices);
    BufferObject* MakeIndices32(const std::vector<uint32_t>& indices);

    struct Draw {
        PipelineIndex pipeline = PipelineIndex::Texture2D;
        std::vector<float> vertices;               // four corners of a quad unless indices are given
        std::vector<uint16_t> indices = {0, 1, 3, 3, 1, 2};
        const Block* vertexBlock = nullptr;
        const Block* pixelBlock = nullptr;
        std::vector<TextureObject*> textures;      // slot by slot
        PipelineStateBlock state = OpaqueState;
    };
    // Records the draw into the target's pass.
    void Record(Target& target, const Draw& draw);
    // Records, executes and reads back.
    std::vector<RGBA> Render(Target& target, const Draw& draw);

    // A quad over the whole target in clip space with texcoords from the top-left (type 3).
    static std::vector<float> ClipQuad();
    // The unit square with texcoords (type 3).
    static std::vector<float> UnitQuad();

    std::unique_ptr<RenderBackendGL> backend;
    RenderPipelineManager pipelines;

private:
    BufferObject* MakeBuffer(BufferKind kind, const void* bytes, size_t size, bool dynamic);

    std::vector<std::unique_ptr<TextureObject>> textures_;
    std::vector<std::unique_ptr<BufferObject>> buffers_;
};

// Maps (x, y) in a width x height pixel space, y down, onto clip space: the matrix draw code builds.
glm::mat4 PixelMatrix(float width, float height);

}  // namespace talvo::render::test

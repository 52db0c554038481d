#pragma once
// Builds the vertex stream of a streamed run (StreamedShader.h) on the CPU: each draw's few source
// vertices, taken from the copies their static buffers keep of small writes (KeptWrites.h), are
// placed by the draw's matrix and extended with the draw's blocks and texture unit. Nothing is read
// back from the driver: a draw whose bytes no copy holds is not streamed.

#include <cstdint>
#include <vector>

#include "foundation/base/LargeBuffer.h"
#include "render/backend/RenderBackend.h"
#include "render/gl/StreamedShader.h"

namespace talvo::render {

class BufferObjectGL;

// Where one draw's vertices and indices come from.
struct StreamSource {
    const BufferObjectGL* vertices = nullptr;
    int64_t vertexBase = 0;  // byte offset of the draw's vertex 0 (base vertex included)
    const BufferObjectGL* indices = nullptr;  // null for a draw without indices
    int64_t indexOffset = 0;  // bytes into the index buffer
    bool uses32BitIndices = false;
    int32_t count = 0;  // indices, or vertices of a draw without indices
};

// A draw's uniform block as the device holds it: its bytes and size, or null.
struct StreamBlock {
    const uint8_t* bytes = nullptr;
    int32_t size = 0;
};

class StreamBuilder {
public:
    // The most indices (or vertices) a streamed draw may have: the two triangles of a quad.
    static constexpr int32_t kMaxDrawCount = 6;

    // Starts an empty stream for vertices of `layout` (attribute 0 two floats at offset 0).
    void Begin(const VertexLayout& layout, const StreamedLayout& streamed);
    // Appends one draw as triangles; false, with nothing appended, when no kept copy holds its
    // vertices or indices.
    [[nodiscard]] bool Append(const StreamSource& source, StreamBlock vertexBlock, StreamBlock fragmentBlock,
                              int32_t textureUnit);

    int32_t GetStride() const { return stride_; }
    // Where the source vertex's attribute `index` (1 and up) lies in a streamed vertex.
    int32_t GetSourceAttributeOffset(int32_t index) const;
    int32_t GetMemberOffset(int32_t member) const;
    int32_t GetFragmentUnitOffset(int32_t unit) const;
    int32_t GetTextureUnitOffset() const;
    // Written whole before they are read, so growing the stream clears nothing.
    using VertexBytes = std::vector<uint8_t, LargeBufferAllocator<uint8_t>>;
    const VertexBytes& GetVertices() const { return vertices_; }
    const std::vector<uint32_t>& GetIndices() const { return indices_; }

private:
    // A draw's source from the kept copies: its distinct vertices in order of first use (pointers
    // into the copies) and its indices into them.
    struct Source {
        const uint8_t* vertices[kMaxDrawCount] = {};
        uint8_t indices[kMaxDrawCount] = {};
        int32_t vertexCount = 0;
    };
    [[nodiscard]] bool FindSource(const StreamSource& source, Source& out) const;

    VertexLayout layout_;
    StreamedLayout streamed_;
    int32_t sourceStride_ = 0;
    int32_t restOffset_ = 0;  // where the source's attributes after the position start
    int32_t stride_ = 0;
    VertexBytes vertices_;
    std::vector<uint32_t> indices_;
};

}  // namespace talvo::render

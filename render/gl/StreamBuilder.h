#pragma once
// Builds the vertex stream of a streamed run (StreamedShader.h) on the CPU: each draw's few source
// vertices, read back from their buffers once and kept while the bytes they came from are
// unchanged, are placed by the draw's matrix and extended with the draw's blocks and texture unit.

#include <cstdint>
#include <unordered_map>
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
    // Appends one draw as triangles; false, with nothing appended, when its vertices cannot be read.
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
    // Draws whose source was read back from the buffers (each read waits for the driver).
    int64_t GetReadCount() const { return reads_; }
    const std::vector<uint32_t>& GetIndices() const { return indices_; }

private:
    // Where a draw's vertices and indices lie, by buffer serial: a copy is never taken for one of a
    // later buffer at the same address.
    struct SourceKey {
        uint64_t vertexSerial = 0;
        uint64_t indexSerial = 0;
        int64_t vertexBase = 0;
        int64_t indexOffset = 0;
        int32_t count = 0;
        bool uses32BitIndices = false;
        bool operator==(const SourceKey&) const = default;
    };
    struct SourceKeyHash {
        size_t operator()(const SourceKey& key) const;
    };
    // A draw's source read back: its distinct vertices and its indices into them.
    struct Shape {
        SourceKey key;
        StreamSource source;
        // The writes into the buffers when they were read, and the vertex bytes read.
        uint64_t vertexSerial = 0;
        uint64_t indexSerial = 0;
        uint64_t vertexWrites = 0;
        uint64_t indexWrites = 0;
        int64_t vertexBegin = 0;
        int64_t vertexBytes = 0;
        int32_t sourceStride = 0;
        std::vector<uint8_t> vertices;
        uint8_t indices[kMaxDrawCount] = {};
        int32_t vertexCount = 0;
    };
    // Copies kept: every distinct draw of a frame stays read once however many there are (a frame
    // of thousands of distinct quads reads nothing back in its steady state); past the bound they
    // are all dropped and read again. Kept in the order of first use, which later frames repeat:
    // the copy after the last one found is tried before the index.
    static constexpr size_t kMaxShapes = size_t{1} << 15;

    const Shape* FindShape(const StreamSource& source);
    // Whether the shape was read from `source` and no write reached its bytes since.
    static bool IsCurrent(Shape& shape, const StreamSource& source, int32_t sourceStride);
    [[nodiscard]] bool ReadShape(const StreamSource& source, Shape& shape) const;

    VertexLayout layout_;
    StreamedLayout streamed_;
    int32_t sourceStride_ = 0;
    int32_t restOffset_ = 0;  // where the source's attributes after the position start
    int32_t stride_ = 0;
    VertexBytes vertices_;
    std::vector<uint32_t> indices_;
    std::vector<Shape> shapes_;
    std::unordered_map<SourceKey, size_t, SourceKeyHash> shapeIndex_;
    size_t nextShape_ = 0;
    int64_t reads_ = 0;
};

}  // namespace talvo::render

#pragma once
// A CPU-side mesh: raw vertex and index bytes tagged with the vertex layout they follow, so one class
// serves every vertex format. Indices are unsigned little-endian, 16 or 32 bits wide.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/types/Bounds2D.h"
#include "geometry/VertexTypes.h"

namespace talvo::geometry {

class MeshData {
public:
    MeshData(VertexType vertexType, int32_t vertexCount, int32_t indexCount, bool uses32BitIndices);

    int32_t GetByteSize() const { return static_cast<int32_t>(vertices_.size() + indices_.size()); }
    VertexType GetVertexType() const { return vertexType_; }
    int32_t GetVertexStride() const { return vertexStride_; }
    bool Uses32BitIndices() const { return uses32BitIndices_; }
    int32_t GetIndexSize() const { return indexSize_; }
    int32_t GetVertexCount() const;
    int32_t GetIndexCount() const { return static_cast<int32_t>(indices_.size()) / indexSize_; }

    // The caller picks the accessor that matches Uses32BitIndices.
    uint16_t* GetIndices16(int32_t i) { return reinterpret_cast<uint16_t*>(indices_.data()) + i; }
    const uint16_t* GetIndices16(int32_t i) const { return reinterpret_cast<const uint16_t*>(indices_.data()) + i; }
    uint32_t* GetIndices32(int32_t i) { return reinterpret_cast<uint32_t*>(indices_.data()) + i; }
    const uint32_t* GetIndices32(int32_t i) const { return reinterpret_cast<const uint32_t*>(indices_.data()) + i; }
    // Index i whatever the index width.
    uint32_t GetIndex(int32_t i) const { return uses32BitIndices_ ? *GetIndices32(i) : *GetIndices16(i); }
    // Stores index i at the mesh's width (a 16-bit mesh keeps the low half).
    void SetIndex(int32_t i, uint32_t value) {
        if (uses32BitIndices_) {
            *GetIndices32(i) = value;
        } else {
            *GetIndices16(i) = static_cast<uint16_t>(value);
        }
    }

    // The vertex i seen as the record type V of this layout.
    template <class V>
    V* GetVertex(int32_t i) {
        return reinterpret_cast<V*>(vertices_.data() + static_cast<std::size_t>(i) * vertexStride_);
    }
    template <class V>
    const V* GetVertex(int32_t i) const {
        return reinterpret_cast<const V*>(vertices_.data() + static_cast<std::size_t>(i) * vertexStride_);
    }

    std::vector<uint8_t>& GetVertexBytes() { return vertices_; }
    const std::vector<uint8_t>& GetVertexBytes() const { return vertices_; }
    std::vector<uint8_t>& GetIndexBytes() { return indices_; }
    const std::vector<uint8_t>& GetIndexBytes() const { return indices_; }

    // New bytes are zero; shrinking keeps the capacity.
    void ResizeVertices(int32_t count);
    void ResizeIndices(int32_t count);
    void ReserveVertices(int32_t count);
    void ReserveIndices(int32_t count);

    // The rectangle the positions of vertices [first, first + count) span (every layout starts with
    // an x, y pair of floats); empty for an empty range. The range is cut to the vertices there are.
    TBounds2D<float> GetBounds(int32_t first, int32_t count) const;

    // Appending. Indices keep the mesh's width; the operations that compute indices refuse (logged,
    // nothing appended) a result a 16-bit mesh cannot hold, or a source of another vertex type.
    // `count` vertices of this layout, vertex after vertex.
    void AppendVertices(const void* vertices, int32_t count);
    // `count` indices of this mesh's width.
    void AppendIndices(const void* indices, int32_t count);
    // 16-bit indices with `add` added to each.
    [[nodiscard]] bool AppendIndices16(std::span<const uint16_t> indices, uint32_t add);
    // The other mesh's vertices, and its indices with `vertexOffset` added (0: as they are).
    [[nodiscard]] bool AppendMesh(const MeshData& other, uint32_t vertexOffset = 0);
    // The source's vertices picked by `picks`, in that order, each with the next index of its own.
    [[nodiscard]] bool AppendPickedVertices(const MeshData& source, std::span<const uint32_t> picks);

private:
    // False (logged under `method`) when a 16-bit mesh cannot hold `largest`.
    [[nodiscard]] bool FitsIndex(uint64_t largest, const char* method) const;

    std::vector<uint8_t> vertices_;
    std::vector<uint8_t> indices_;
    VertexType vertexType_;
    int32_t vertexStride_;
    bool uses32BitIndices_;
    int32_t indexSize_;
};

// Layout 0: a position.
struct PositionVertex {
    float x, y;
};
static_assert(sizeof(PositionVertex) == 8);

// Layout 5: a polyline point with the directions of its two segments, which the vertex shader uses to
// widen the line to a constant pixel width, and the length along the line.
struct StrokeVertex {
    float x, y;
    float tangent1x, tangent1y;
    float tangent2x, tangent2y;
    float strokeLength;
};
static_assert(sizeof(StrokeVertex) == 28);

}  // namespace talvo::geometry

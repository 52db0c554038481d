#pragma once
// A CPU-side mesh: raw vertex and index bytes tagged with the vertex layout they follow, so one class
// serves every vertex format. Indices are unsigned little-endian, 16 or 32 bits wide.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvo::render {

class MeshData {
public:
    MeshData(int32_t vertexType, int32_t vertexCount, int32_t indexCount, bool uses32BitIndices);

    int32_t GetByteSize() const { return static_cast<int32_t>(vertices_.size() + indices_.size()); }
    int32_t GetVertexType() const { return vertexType_; }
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

private:
    std::vector<uint8_t> vertices_;
    std::vector<uint8_t> indices_;
    int32_t vertexType_;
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

}  // namespace talvo::render

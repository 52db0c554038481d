/*
 * Stores a mesh as two byte buffers whose element counts follow from their sizes divided by the
 * vertex stride and the index size. Resizing and reserving take element counts. Appends either
 * copy raw bytes unchecked or, when they compute indices, check the vertex type and the largest
 * resulting index before writing anything, so a refused append leaves the mesh unchanged. Bounds
 * read the first two floats of each vertex.
 */
#include "geometry/MeshData.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/log/Log.h"
#include "geometry/VertexTypes.h"

namespace talvo::geometry {

MeshData::MeshData(VertexType vertexType, int32_t vertexCount, int32_t indexCount, bool uses32BitIndices)
    : vertexType_(vertexType),
      vertexStride_(geometry::GetVertexStride(vertexType)),
      uses32BitIndices_(uses32BitIndices),
      indexSize_(uses32BitIndices ? 4 : 2) {
    // Both buffers start zero-filled at the requested counts.
    ResizeVertices(vertexCount);
    ResizeIndices(indexCount);
}

int32_t MeshData::GetVertexCount() const {
    // 84 bytes at stride 28 is 3 vertices; a stride of 0 reports no vertices instead of dividing
    // by zero.
    return vertexStride_ == 0 ? 0 : static_cast<int32_t>(vertices_.size()) / vertexStride_;
}

void MeshData::ResizeVertices(int32_t count) { vertices_.resize(static_cast<std::size_t>(count) * vertexStride_); }

void MeshData::ResizeIndices(int32_t count) { indices_.resize(static_cast<std::size_t>(count) * indexSize_); }

namespace {

// Room for at least `bytes`; a buffer that is being appended to grows by doubling, so that
// reserving a little more before each of many appends stays linear in the total.
void ReserveGrowing(std::vector<uint8_t>& buffer, std::size_t bytes) {
    if (bytes <= buffer.capacity()) return;
    // A buffer with capacity 100 asked for 120 reserves 200, so repeated small reserves still grow
    // by doubling.
    buffer.reserve(std::max(bytes, 2 * buffer.capacity()));
}

}  // namespace

void MeshData::ReserveVertices(int32_t count) { ReserveGrowing(vertices_, static_cast<std::size_t>(count) * vertexStride_); }

void MeshData::ReserveIndices(int32_t count) { ReserveGrowing(indices_, static_cast<std::size_t>(count) * indexSize_); }

TBounds2D<float> MeshData::GetBounds(int32_t first, int32_t count) const {
    TBounds2D<float> bounds;
    const int32_t begin = std::max(first, 0);
    // Worked in 64 bits so first + count cannot overflow; first = -2 and count = 5 on a 10-vertex
    // mesh visit vertices 0 to 2.
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{first} + count, GetVertexCount()));
    for (int32_t i = begin; i < end; ++i) {
        float position[2];
        // memcpy reads the floats out of the byte buffer without relying on its alignment.
        std::memcpy(position, vertices_.data() + static_cast<std::size_t>(i) * vertexStride_, sizeof(position));
        bounds.Extend(glm::vec2(position[0], position[1]));
    }
    return bounds;
}

void MeshData::AppendVertices(const void* vertices, int32_t count) {
    if (count <= 0 || vertices == nullptr) return;
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    vertices_.insert(vertices_.end(), bytes, bytes + static_cast<std::size_t>(count) * vertexStride_);
}

void MeshData::AppendIndices(const void* indices, int32_t count) {
    if (count <= 0 || indices == nullptr) return;
    const auto* bytes = static_cast<const uint8_t*>(indices);
    indices_.insert(indices_.end(), bytes, bytes + static_cast<std::size_t>(count) * indexSize_);
}

bool MeshData::FitsIndex(uint64_t largest, const char* method) const {
    // The limit is 65535 for 16-bit indices and 4294967295 for 32-bit ones.
    const uint64_t limit = uses32BitIndices_ ? std::numeric_limits<uint32_t>::max() : std::numeric_limits<uint16_t>::max();
    if (largest <= limit) return true;
    log::Error("MeshData::%s: index %s does not fit the mesh's %d-bit indices", method, largest, indexSize_ * 8);
    return false;
}

bool MeshData::AppendIndices16(std::span<const uint16_t> indices, uint32_t add) {
    if (indices.empty()) return true;
    const uint16_t largest = *std::max_element(indices.begin(), indices.end());
    // The same add applies to every index, so only the largest needs checking. The check runs in
    // 64 bits so the sum cannot wrap: 65000 plus 1000 is refused by a 16-bit mesh.
    if (!FitsIndex(uint64_t{largest} + add, "AppendIndices16")) return false;
    const int32_t start = GetIndexCount();
    ResizeIndices(start + static_cast<int32_t>(indices.size()));
    for (std::size_t i = 0; i < indices.size(); ++i) {
        SetIndex(start + static_cast<int32_t>(i), indices[i] + add);
    }
    return true;
}

bool MeshData::AppendMesh(const MeshData& other, uint32_t vertexOffset) {
    if (other.vertexType_ != vertexType_) {
        log::Error("MeshData::AppendMesh: vertex type %d cannot join a mesh of type %d",
                   static_cast<int32_t>(other.vertexType_), static_cast<int32_t>(vertexType_));
        return false;
    }
    const int32_t count = other.GetIndexCount();
    uint64_t largest = 0;
    for (int32_t i = 0; i < count; ++i) largest = std::max<uint64_t>(largest, other.GetIndex(i));
    // Checked before the vertices are inserted; an other mesh with no indices skips the check and
    // only adds its vertices.
    if (count > 0 && !FitsIndex(largest + vertexOffset, "AppendMesh")) return false;
    // The same vertex type means the same stride, since the stride comes from the type.
    vertices_.insert(vertices_.end(), other.vertices_.begin(), other.vertices_.end());
    const int32_t start = GetIndexCount();
    ResizeIndices(start + count);
    for (int32_t i = 0; i < count; ++i) {
        SetIndex(start + i, other.GetIndex(i) + vertexOffset);
    }
    return true;
}

bool MeshData::AppendPickedVertices(const MeshData& source, std::span<const uint32_t> picks) {
    if (source.vertexType_ != vertexType_) {
        log::Error("MeshData::AppendPickedVertices: vertex type %d cannot join a mesh of type %d",
                   static_cast<int32_t>(source.vertexType_), static_cast<int32_t>(vertexType_));
        return false;
    }
    const int32_t sourceCount = source.GetVertexCount();
    for (const uint32_t pick : picks) {
        // Every pick is validated before anything is appended.
        if (pick >= static_cast<uint32_t>(sourceCount)) {
            log::Error("MeshData::AppendPickedVertices: vertex %d of %d", pick, sourceCount);
            return false;
        }
    }
    const int32_t first = GetVertexCount();
    // The new indices run from first to first + picks.size() - 1. With 65530 vertices, 10 picks
    // would need 65539, so a 16-bit mesh refuses them.
    if (!picks.empty() && !FitsIndex(uint64_t(first) + picks.size() - 1, "AppendPickedVertices")) return false;
    for (const uint32_t pick : picks) {
        AppendVertices(source.vertices_.data() + static_cast<std::size_t>(pick) * vertexStride_, 1);
    }
    const int32_t start = GetIndexCount();
    ResizeIndices(start + static_cast<int32_t>(picks.size()));
    for (std::size_t i = 0; i < picks.size(); ++i) {
        // Indices are sequential, so a vertex picked twice is stored twice.
        SetIndex(start + static_cast<int32_t>(i), static_cast<uint32_t>(first + i));
    }
    return true;
}

}  // namespace talvo::geometry

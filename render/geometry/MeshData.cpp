/*
 * Converts the element counts of MeshData to byte sizes: each vertex takes the stride listed for
 * its type and each index takes 4 or 2 bytes.
 */
#include "render/geometry/MeshData.h"

#include "render/geometry/VertexTypes.h"

namespace talvo::render {

MeshData::MeshData(int32_t vertexType, int32_t vertexCount, int32_t indexCount, bool uses32BitIndices)
    : vertexType_(vertexType),
      vertexStride_(render::GetVertexStride(vertexType)),
      uses32BitIndices_(uses32BitIndices),
      indexSize_(uses32BitIndices ? 4 : 2) {
    ResizeVertices(vertexCount);
    ResizeIndices(indexCount);
}

int32_t MeshData::GetVertexCount() const {
    // An unknown vertex type has stride 0 and reports no vertices instead of dividing by zero.
    return vertexStride_ == 0 ? 0 : static_cast<int32_t>(vertices_.size()) / vertexStride_;
}

// The count is widened to size_t before multiplying, so the product is not computed in 32 bits.
void MeshData::ResizeVertices(int32_t count) { vertices_.resize(static_cast<std::size_t>(count) * vertexStride_); }

void MeshData::ResizeIndices(int32_t count) { indices_.resize(static_cast<std::size_t>(count) * indexSize_); }

void MeshData::ReserveVertices(int32_t count) { vertices_.reserve(static_cast<std::size_t>(count) * vertexStride_); }

void MeshData::ReserveIndices(int32_t count) { indices_.reserve(static_cast<std::size_t>(count) * indexSize_); }

}  // namespace talvo::render

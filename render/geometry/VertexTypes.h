#pragma once
// The seven vertex types meshes are tagged with (0 to 6) and their sizes. The back end gives each
// type its attribute layout (render/backend/VertexLayouts.h), whose strides match these.

#include <cstdint>

namespace talvo::render {

inline constexpr int32_t kVertexTypeCount = 7;

// Bytes per vertex of a type: 8, 16, 16, 16, 20, 28, 16; 0 outside the table.
constexpr int32_t GetVertexStride(int32_t vertexType) {
    constexpr int32_t kStrides[kVertexTypeCount] = {8, 16, 16, 16, 20, 28, 16};
    return vertexType < 0 || vertexType >= kVertexTypeCount ? 0 : kStrides[vertexType];
}

}  // namespace talvo::render

#pragma once
// The seven vertex types meshes are tagged with (0 to 6) and their sizes. The back end gives each
// type its attribute layout (render/backend/VertexLayouts.h), whose strides match these.

#include <cstdint>

namespace talvo::geometry {

inline constexpr int32_t kVertexTypeCount = 7;

// The vertex types by what a vertex holds; records store the underlying numbers.
enum class VertexType : int32_t {
    Position2 = 0,
    Position3Color = 1,
    Position3Instance = 2,
    Position2Texcoord = 3,
    Position2TexcoordColor = 4,
    Stroke = 5,  // position, two tangents and the length along the stroke
    Sprite = 6,  // position, edge offset and colour-transform index
};

// Bytes per vertex of a type: 8, 16, 16, 16, 20, 28, 16; 0 outside the table.
constexpr int32_t GetVertexStride(VertexType vertexType) {
    constexpr int32_t kStrides[kVertexTypeCount] = {8, 16, 16, 16, 20, 28, 16};
    const auto i = static_cast<int32_t>(vertexType);
    return i < 0 || i >= kVertexTypeCount ? 0 : kStrides[i];
}

}  // namespace talvo::geometry

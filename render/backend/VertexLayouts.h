#pragma once
// The seven vertex layouts meshes are tagged with (vertex types 0 to 6).

#include <cstdint>

#include "render/backend/RenderBackend.h"

namespace talvo::render {

inline constexpr int32_t kVertexTypeCount = 7;

// The vertex types by what a vertex holds; meshes carry them as numbers.
enum class VertexType : int32_t {
    Position2 = 0,
    Position3Color = 1,
    Position3Instance = 2,
    Position2Texcoord = 3,
    Position2TexcoordColor = 4,
    Stroke = 5,  // position, two tangents and the length along the stroke
    Sprite = 6,  // position, edge offset and colour-transform index
};

// The layout of a vertex type; a type outside 0 to 6 logs an error and has no attributes.
VertexLayout GetVertexAttribs(int32_t vertexType);
// Bytes per vertex of a type: 8, 16, 16, 16, 20, 28, 16; 0 outside the table.
int32_t GetVertexStride(int32_t vertexType);

}  // namespace talvo::render

#pragma once
// The seven vertex layouts meshes are tagged with (vertex types 0 to 6).

#include <cstdint>

#include "render/backend/RenderBackend.h"

namespace talvo::render {

inline constexpr int32_t kVertexTypeCount = 7;

// The layout of a vertex type; a type outside 0 to 6 logs an error and has no attributes.
VertexLayout GetVertexAttribs(int32_t vertexType);
// Bytes per vertex of a type: 8, 16, 16, 16, 20, 28, 16; 0 outside the table.
int32_t GetVertexStride(int32_t vertexType);

}  // namespace talvo::render

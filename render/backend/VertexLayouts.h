#pragma once
// The attribute layouts of the seven vertex types (render/geometry/VertexTypes.h).

#include <cstdint>

#include "render/backend/RenderBackend.h"
#include "geometry/VertexTypes.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render {

// The layout of a vertex type; a type outside 0 to 6 logs an error and has no attributes.
VertexLayout GetVertexAttribs(VertexType vertexType);

}  // namespace talvo::render

#pragma once
// The quads the renderer keeps on the GPU for its own drawing. Every quad is two triangles with
// 16-bit indices (0, 1, 3) and (3, 1, 2) over corners in the order (a, a), (b, a), (b, b), (a, b).

#include <cstdint>

#include "foundation/types/Color.h"
#include "geometry/MeshData.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render {

// Vertex type 0 between (a, a) and (b, b).
MeshData BuildUnitQuad(float a, float b);
// Vertex type 3 with texture coordinates (0, 0), (1, 0), (1, 1), (0, 1).
MeshData BuildTexturedQuad(float a, float b);
// Vertex type 4: the textured quad with one colour on every corner.
MeshData BuildColoredTexturedQuad(float a, float b, const ColorPack& color);
// Vertex type 3 in clip space; the first vertex is the top-left corner (-1, 1) with (0, 0).
MeshData BuildFullscreenQuad();
// `count` quads of vertex type 2, quad j with its instance number j, for the tiled pipelines.
MeshData BuildInstancedQuads(int32_t count);

}  // namespace talvo::render

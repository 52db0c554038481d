#pragma once
// The output of tessellating a shape: a few large meshes, one per run of equal vertex layout, each with
// many indexed draw ranges naming the style they are painted with. Ranges use 16-bit indices relative
// to their first vertex, so large meshes are split into windows of 65535 vertices.

#include <cstdint>
#include <vector>

#include "foundation/types/Bounds2D.h"
#include "geometry/MeshData.h"
#include "geometry/Primitive.h"

namespace talvo::geometry {

struct DrawRange {
    PrimitiveKind primitive = PrimitiveKind::Triangles;  // a triangle list, or a line list
    int32_t firstVertex = 0;  // base vertex: the range's indices are relative to it
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
    // Fill style k (one-based) gives k - 1; stroke style k gives fillStyleCount + k - 1.
    int32_t fillIndex = 0;
    TBounds2D<float> bounds;  // of the range's vertex positions
};

struct TessMesh {
    MeshData mesh{VertexType::Position2, 0, 0, false};
    std::vector<DrawRange> ranges;
};

using TessJobResult = std::vector<TessMesh>;

// Adds `mesh` to the result: into the last mesh when its vertex layout matches, merged into the last
// range when primitive and style match and 16-bit indices still reach, split into vertex windows when
// it is too large for one range.
void AddMesh(TessJobResult& result, const MeshData& mesh, PrimitiveKind primitive, int32_t fillIndex);

// Where a mesh's vertices went, for ranges that draw them again: the result's mesh and the first
// vertex there. Not `IsValid` when the mesh was split or added nothing.
struct AddedVertices {
    int32_t mesh = -1;
    int32_t firstVertex = 0;
    int32_t count = 0;
    bool IsValid() const { return mesh >= 0; }
};

// As AddMesh, also saying where the vertices went when they lie in one piece.
AddedVertices AddMeshKeepingVertices(TessJobResult& result, const MeshData& mesh, PrimitiveKind primitive,
                                     int32_t fillIndex);

// A range over vertices added before (`indices` relative to their first vertex, each below their
// count): no vertex is added. False, and nothing added, when they no longer lie in the result's last
// mesh or an index is out of reach; the caller then adds the primitives with vertices of their own.
[[nodiscard]] bool AddSharedRange(TessJobResult& result, const AddedVertices& vertices, const std::vector<uint32_t>& indices,
                                  PrimitiveKind primitive, int32_t fillIndex);

}  // namespace talvo::geometry

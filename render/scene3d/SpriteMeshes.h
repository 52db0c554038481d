#pragma once
// The three meshes every card is drawn with (vertex type 6: position, edge offset, corner index):
// the outer quad, whose edges the sprite shader pushes one pixel out; the inner quad, pulled one
// pixel in, for the depth-writing pass of opaque cards; and the ring between the two, the
// feathered rim that the blended pass still has to draw around an opaque card.

#include <cstdint>

#include "foundation/base/NonCopyable.h"
#include "geometry/MeshData.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render {

class MeshManager;
class RenderPass;
struct GpuMesh;

MeshData MakeSpriteQuadMesh();
MeshData MakeSpriteInnerQuadMesh();
MeshData MakeSpriteRingMesh();

enum class SpriteMesh : int32_t { Outer = 0, Inner = 1, Ring = 2 };

class SpriteMeshes : NonCopyable {
public:
    // Permanent meshes of the mesh manager; made again after a device reset.
    void Create(MeshManager& meshes);
    void Release(MeshManager& meshes);
    bool IsCreated() const { return meshes_[0] != nullptr; }
    // Vertex buffer, index buffer and the draw of the whole mesh; nothing for a missing mesh.
    void Draw(RenderPass& pass, SpriteMesh mesh) const;

private:
    GpuMesh* meshes_[3] = {};
    int32_t indexCounts_[3] = {};
};

}  // namespace talvo::render

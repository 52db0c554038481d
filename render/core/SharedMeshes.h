#pragma once
// The quads every drawing routine shares: permanent meshes of the mesh manager, built when the
// renderer starts with a back end, released at shutdown and around a device reset.

#include <cstdint>

#include "foundation/base/NonCopyable.h"

namespace talvo::render {

class RenderPass;
class MeshManager;
struct GpuMesh;

enum class SharedMeshKind : int32_t {
    UnitQuad = 0,        // vertex type 0, (0, 0) to (1, 1)
    FullscreenQuad = 1,  // vertex type 3 in clip space
    TileQuads = 2,       // 8 instanced quads of vertex type 2
    TexturedQuad = 3,    // vertex type 3, (0, 0) to (1, 1)
};
inline constexpr int32_t kSharedMeshCount = 4;

class SharedMeshes : NonCopyable {
public:
    static constexpr int32_t kTileQuadCount = 8;

    // Uploads every quad as a permanent mesh of pool class 0.
    void Create(MeshManager& meshes);
    void Release(MeshManager& meshes);
    bool Has(SharedMeshKind kind) const;
    // Records the vertex buffer, index buffer and indexed draw of the whole mesh; nothing for a
    // missing mesh. A positive `indexCount` draws only that many first indices.
    void Draw(RenderPass& pass, SharedMeshKind kind, int32_t indexCount = 0) const;

private:
    GpuMesh* meshes_[kSharedMeshCount] = {};
    int32_t indexCounts_[kSharedMeshCount] = {};
};

}  // namespace talvo::render

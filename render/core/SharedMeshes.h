#pragma once
// The quads every drawing routine shares, kept on the GPU for the renderer's lifetime: built when
// the renderer starts with a back end, released at shutdown and around a device reset.

#include <cstdint>
#include <memory>

#include "foundation/base/NonCopyable.h"
#include "render/backend/RenderBackend.h"

namespace talvo::render {

class RenderPass;

enum SharedMeshKind : int32_t {
    kSharedUnitQuad = 0,        // vertex type 0, (0, 0) to (1, 1)
    kSharedFullscreenQuad = 1,  // vertex type 3 in clip space
    kSharedTileQuads = 2,       // 8 instanced quads of vertex type 2
    kSharedTexturedQuad = 3,    // vertex type 3, (0, 0) to (1, 1)
    kSharedMeshCount = 4,
};

class SharedMeshes : NonCopyable {
public:
    static constexpr int32_t kTileQuadCount = 8;

    // Uploads every quad; a mesh whose buffers cannot be made is logged and stays missing.
    void Create(RenderBackend& backend);
    void Release();
    bool Has(SharedMeshKind kind) const;
    // Records the vertex buffer, index buffer and indexed draw of the whole mesh; nothing for a
    // missing mesh.
    void Draw(RenderPass& pass, SharedMeshKind kind) const;

private:
    struct Mesh {
        std::unique_ptr<BufferObject> vertices;
        std::unique_ptr<BufferObject> indices;
        int32_t indexCount = 0;
    };
    Mesh meshes_[kSharedMeshCount];
};

}  // namespace talvo::render

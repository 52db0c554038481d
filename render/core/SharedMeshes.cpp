#include "render/core/SharedMeshes.h"

#include "foundation/log/Log.h"
#include "render/backend/RenderPass.h"
#include "render/backend/StandardMeshes.h"

namespace talvo::render {

namespace {

MeshData BuildShared(int32_t kind) {
    switch (kind) {
        case kSharedUnitQuad:
            return BuildUnitQuad(0.0f, 1.0f);
        case kSharedFullscreenQuad:
            return BuildFullscreenQuad();
        case kSharedTileQuads:
            return BuildInstancedQuads(SharedMeshes::kTileQuadCount);
        default:
            return BuildTexturedQuad(0.0f, 1.0f);
    }
}

std::unique_ptr<BufferObject> Upload(RenderBackend& backend, BufferKind kind, const std::vector<uint8_t>& bytes) {
    std::unique_ptr<BufferObject> buffer = backend.CreateBuffer(kind);
    if (buffer == nullptr) return nullptr;
    buffer->Allocate(static_cast<int32_t>(bytes.size()), false);
    if (!buffer->HasStorage()) return nullptr;
    buffer->Update(0, static_cast<int32_t>(bytes.size()), bytes.data());
    return buffer;
}

}  // namespace

void SharedMeshes::Create(RenderBackend& backend) {
    for (int32_t kind = 0; kind < kSharedMeshCount; ++kind) {
        const MeshData data = BuildShared(kind);
        Mesh& mesh = meshes_[kind];
        mesh.vertices = Upload(backend, BufferKind::Vertex, data.GetVertexBytes());
        mesh.indices = Upload(backend, BufferKind::Index, data.GetIndexBytes());
        mesh.indexCount = data.GetIndexCount();
        if (mesh.vertices == nullptr || mesh.indices == nullptr) {
            log::Error("SharedMeshes::Create: could not upload shared mesh %d", kind);
            mesh = Mesh{};
        }
    }
}

void SharedMeshes::Release() {
    for (Mesh& mesh : meshes_) {
        mesh = Mesh{};
    }
}

bool SharedMeshes::Has(SharedMeshKind kind) const { return meshes_[kind].vertices != nullptr; }

void SharedMeshes::Draw(RenderPass& pass, SharedMeshKind kind) const {
    const Mesh& mesh = meshes_[kind];
    if (mesh.vertices == nullptr) return;
    pass.DrawMeshRange(mesh.vertices.get(), 0, mesh.indices.get(), 0, false, PrimitiveKind::Triangles, 0, 0,
                       mesh.indexCount);
}

}  // namespace talvo::render

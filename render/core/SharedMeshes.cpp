#include "render/core/SharedMeshes.h"

#include <algorithm>

#include "render/backend/RenderPass.h"
#include "render/backend/StandardMeshes.h"
#include "render/gpu/MeshManager.h"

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

}  // namespace

void SharedMeshes::Create(MeshManager& meshes) {
    for (int32_t kind = 0; kind < kSharedMeshCount; ++kind) {
        const MeshData data = BuildShared(kind);
        meshes_[kind] = meshes.CreatePermanentMesh(data, 0);
        indexCounts_[kind] = data.GetIndexCount();
    }
}

void SharedMeshes::Release(MeshManager& meshes) {
    for (GpuMesh*& mesh : meshes_) {
        if (mesh != nullptr) {
            meshes.Release(mesh);
            mesh = nullptr;
        }
    }
}

bool SharedMeshes::Has(SharedMeshKind kind) const {
    const GpuMesh* mesh = meshes_[kind];
    return mesh != nullptr && mesh->vertexAllocation != nullptr && mesh->indexAllocation != nullptr;
}

void SharedMeshes::Draw(RenderPass& pass, SharedMeshKind kind, int32_t indexCount) const {
    if (!Has(kind)) return;
    const GpuMesh& mesh = *meshes_[kind];
    pass.DrawMeshRange(mesh.vertexAllocation->buffer, mesh.vertexAllocation->offset, mesh.indexAllocation->buffer,
                       mesh.indexAllocation->offset, false, PrimitiveKind::Triangles, 0, 0,
                       indexCount > 0 ? std::min(indexCount, indexCounts_[kind]) : indexCounts_[kind]);
}

}  // namespace talvo::render

/*
 * Builds the four shared quads on the CPU, uploads each one through the mesh manager, and keeps
 * its mesh and index count by kind so that draws can cap their index range. Create fills every
 * slot and Release empties them. Draw skips a slot whose mesh or either allocation is missing.
 */
#include "render/core/SharedMeshes.h"

#include <algorithm>

#include "render/backend/RenderPass.h"
#include "render/backend/StandardMeshes.h"
#include "render/gpu/MeshManager.h"

namespace talvo::render {

namespace {

MeshData BuildShared(SharedMeshKind kind) {
    switch (kind) {
        case SharedMeshKind::UnitQuad:
            return BuildUnitQuad(0.0f, 1.0f);
        case SharedMeshKind::FullscreenQuad:
            return BuildFullscreenQuad();
        case SharedMeshKind::TileQuads:
            return BuildInstancedQuads(SharedMeshes::kTileQuadCount);
        // Of the declared kinds, only TexturedQuad reaches this case.
        default:
            return BuildTexturedQuad(0.0f, 1.0f);
    }
}

}  // namespace

void SharedMeshes::Create(MeshManager& meshes) {
    for (int32_t kind = 0; kind < kSharedMeshCount; ++kind) {
        const MeshData data = BuildShared(static_cast<SharedMeshKind>(kind));
        meshes_[kind] = meshes.CreatePermanentMesh(data, 0);
        // The count comes from the CPU data, so it is stored even if no usable mesh results; Has
        // then reports the kind as missing.
        indexCounts_[kind] = data.GetIndexCount();
    }
}

void SharedMeshes::Release(MeshManager& meshes) {
    for (GpuMesh*& mesh : meshes_) {
        if (mesh != nullptr) {
            meshes.Release(mesh);
            // Nulling the slot makes a second Release do nothing.
            mesh = nullptr;
        }
    }
}

bool SharedMeshes::Has(SharedMeshKind kind) const {
    const GpuMesh* mesh = meshes_[static_cast<int32_t>(kind)];
    return mesh != nullptr && mesh->vertexAllocation != nullptr && mesh->indexAllocation != nullptr;
}

void SharedMeshes::Draw(RenderPass& pass, SharedMeshKind kind, int32_t indexCount) const {
    if (!Has(kind)) return;
    const auto index = static_cast<int32_t>(kind);
    const GpuMesh& mesh = *meshes_[index];
    pass.DrawMeshRange(mesh.vertexAllocation->buffer, mesh.vertexAllocation->offset, mesh.indexAllocation->buffer,
                       mesh.indexAllocation->offset, false, PrimitiveKind::Triangles, 0, 0,
                       indexCount > 0 ? std::min(indexCount, indexCounts_[index]) : indexCounts_[index]);
}

}  // namespace talvo::render

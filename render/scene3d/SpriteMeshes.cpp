/*
 * Builds the three sprite meshes from one unit square, each vertex carrying its corner index and
 * an edge offset (-1 for the inner quad, +1 for the outer), uploads them as permanent meshes and
 * draws each one whole. Create must run before Draw; Release clears the pointers, so IsCreated is
 * false until Create runs again.
 */
#include "render/scene3d/SpriteMeshes.h"

#include "render/backend/RenderPass.h"
#include "render/gpu/MeshManager.h"

namespace talvo::render {

namespace {

struct SpriteVertex {
    float x, y, offset, index;
};
static_assert(sizeof(SpriteVertex) == 16);

constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// Triangles 0-1-3 and 3-1-2 split the square along the diagonal from corner 1 to corner 3.
constexpr uint16_t kQuadIndices[6] = {0, 1, 3, 3, 1, 2};
// Inner corners 0-3, outer corners 4-7: two triangles per edge.
constexpr uint16_t kRingIndices[24] = {4, 5, 0, 0, 5, 1, 1, 5, 6, 6, 2, 1, 7, 3, 2, 2, 6, 7, 3, 7, 4, 4, 0, 3};

// Vertices first..first+3 get the same offset, so ring vertices 4-7 repeat corners 0-3 and differ
// only in offset.
void AddCorners(MeshData& mesh, int32_t first, float offset) {
    for (int32_t i = 0; i < 4; ++i) {
        *mesh.GetVertex<SpriteVertex>(first + i) = {kCorners[i][0], kCorners[i][1], offset, static_cast<float>(i)};
    }
}

MeshData Quad(float offset) {
    MeshData mesh(VertexType::Sprite, 4, 6, false);
    AddCorners(mesh, 0, offset);
    for (int32_t i = 0; i < 6; ++i) *mesh.GetIndices16(i) = kQuadIndices[i];
    return mesh;
}

}  // namespace

MeshData MakeSpriteQuadMesh() { return Quad(1.0f); }

MeshData MakeSpriteInnerQuadMesh() { return Quad(-1.0f); }

MeshData MakeSpriteRingMesh() {
    MeshData mesh(VertexType::Sprite, 8, 24, false);
    // Inner corners at -1 and outer at +1 from the same square, so the ring fills exactly the band
    // between the inner and outer quads.
    AddCorners(mesh, 0, -1.0f);
    AddCorners(mesh, 4, 1.0f);
    for (int32_t i = 0; i < 24; ++i) *mesh.GetIndices16(i) = kRingIndices[i];
    return mesh;
}

void SpriteMeshes::Create(MeshManager& meshes) {
    const MeshData data[3] = {MakeSpriteQuadMesh(), MakeSpriteInnerQuadMesh(), MakeSpriteRingMesh()};
    for (int32_t i = 0; i < 3; ++i) {
        meshes_[i] = meshes.CreatePermanentMesh(data[i], 0);
        // Index counts are kept because Draw needs them after the MeshData is gone.
        indexCounts_[i] = data[i].GetIndexCount();
    }
}

void SpriteMeshes::Release(MeshManager& meshes) {
    for (GpuMesh*& mesh : meshes_) {
        if (mesh != nullptr) meshes.Release(mesh);
        mesh = nullptr;
    }
}

void SpriteMeshes::Draw(RenderPass& pass, SpriteMesh kind) const {
    const GpuMesh* mesh = meshes_[static_cast<int32_t>(kind)];
    // A mesh that was never created, or whose allocations are gone, is skipped and draws nothing.
    if (mesh == nullptr || mesh->vertexAllocation == nullptr || mesh->indexAllocation == nullptr) return;
    pass.DrawMeshRange(mesh->vertexAllocation->buffer, mesh->vertexAllocation->offset, mesh->indexAllocation->buffer,
                       mesh->indexAllocation->offset, false, PrimitiveKind::Triangles, 0, 0,
                       indexCounts_[static_cast<int32_t>(kind)]);
}

}  // namespace talvo::render

/*
 * Builds small fixed meshes on the CPU: a position-only unit quad, textured quads, a coloured
 * textured quad, a fullscreen quad and a run of instanced quads. Each quad is four corner vertices
 * plus six 16-bit indices for two triangles, written by SetQuadIndices from kQuadIndices. The
 * vertex structs give the byte layout the vertex type of each MeshData expects.
 */
#include "render/backend/StandardMeshes.h"

namespace talvo::render {

namespace {

// Triangles 0-1-3 and 3-1-2 share the 1-3 diagonal.
constexpr uint16_t kQuadIndices[6] = {0, 1, 3, 3, 1, 2};

struct TexturedVertex {
    float x, y, u, v;
};

struct ColoredTexturedVertex {
    float x, y, u, v;
    ColorPack color;
};
static_assert(sizeof(ColoredTexturedVertex) == 20);

struct InstancedVertex {
    float x, y, z, instance;
};

// Quad n uses vertices 4n to 4n+3 and indices 6n to 6n+5; e.g. quad 2 writes 8, 9, 11, 11, 9, 10
// at indices 12 to 17. The values fit 16 bits up to quad 16383.
void SetQuadIndices(MeshData& mesh, int32_t quad) {
    for (int32_t i = 0; i < 6; ++i) {
        *mesh.GetIndices16(quad * 6 + i) = static_cast<uint16_t>(quad * 4 + kQuadIndices[i]);
    }
}

MeshData TexturedQuad(const float (&corners)[4][2]) {
    static constexpr float kTexcoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    MeshData mesh(VertexType::Position2Texcoord, 4, 6, false);
    for (int32_t i = 0; i < 4; ++i) {
        *mesh.GetVertex<TexturedVertex>(i) = {corners[i][0], corners[i][1], kTexcoords[i][0], kTexcoords[i][1]};
    }
    SetQuadIndices(mesh, 0);
    return mesh;
}

}  // namespace

MeshData BuildUnitQuad(float a, float b) {
    MeshData mesh(VertexType::Position2, 4, 6, false);
    *mesh.GetVertex<PositionVertex>(0) = {a, a};
    *mesh.GetVertex<PositionVertex>(1) = {b, a};
    *mesh.GetVertex<PositionVertex>(2) = {b, b};
    *mesh.GetVertex<PositionVertex>(3) = {a, b};
    SetQuadIndices(mesh, 0);
    return mesh;
}

// Corners in order (a,a), (b,a), (b,b), (a,b), so texcoord (0,0) lands on (a,a) and (1,1) on
// (b,b).
MeshData BuildTexturedQuad(float a, float b) { return TexturedQuad({{a, a}, {b, a}, {b, b}, {a, b}}); }

MeshData BuildColoredTexturedQuad(float a, float b, const ColorPack& color) {
    const MeshData textured = BuildTexturedQuad(a, b);
    // Created without indices; the textured quad's six are appended below.
    MeshData mesh(VertexType::Position2TexcoordColor, 4, 0, false);
    for (int32_t i = 0; i < 4; ++i) {
        const TexturedVertex& corner = *textured.GetVertex<TexturedVertex>(i);
        *mesh.GetVertex<ColoredTexturedVertex>(i) = {corner.x, corner.y, corner.u, corner.v, color};
    }
    mesh.AppendIndices(textured.GetIndexBytes().data(), textured.GetIndexCount());
    return mesh;
}

// Texcoord (0,0) lands on clip-space corner (-1,1) and (1,1) on (1,-1).
MeshData BuildFullscreenQuad() { return TexturedQuad({{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}); }

MeshData BuildInstancedQuads(int32_t count) {
    // Every quad covers the unit square at z 0; its fourth component carries the quad number, e.g.
    // 2.0 for vertices 8 to 11. A count of 0 gives an empty mesh.
    static constexpr float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    MeshData mesh(VertexType::Position3Instance, 4 * count, 6 * count, false);
    for (int32_t quad = 0; quad < count; ++quad) {
        for (int32_t i = 0; i < 4; ++i) {
            *mesh.GetVertex<InstancedVertex>(quad * 4 + i) = {kCorners[i][0], kCorners[i][1], 0.0f,
                                                              static_cast<float>(quad)};
        }
        SetQuadIndices(mesh, quad);
    }
    return mesh;
}

}  // namespace talvo::render

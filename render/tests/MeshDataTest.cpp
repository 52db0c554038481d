/*
 * Tests for MeshData, a mesh held in CPU memory as raw vertex and index bytes. They cover strides
 * and sizes per vertex type, zero-filled growth, deep copies, bounds of vertex ranges, appending
 * vertices, indices and whole meshes with index offsets, amortised growth under repeated reserves,
 * refusal of appends that would break the mesh, and the standard coloured textured quad. The
 * Indices and Xs helpers read indices back as uint32 whatever their stored width, and read the x
 * of each vertex.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "render/backend/StandardMeshes.h"
#include "geometry/MeshData.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render {
namespace {

// The expected byte size is vertices x stride + indices x index size. For type 5: 3 x 28 + 6 x 4 =
// 108.
TEST(MeshDataTest, StridesAndSizesFollowTheLayoutTable) {
    struct Case {
        int32_t type, vertices, indices;
        bool wide;
        int32_t stride, indexSize, byteSize;
    };
    // Type 7 has stride 0, so its five vertices add no bytes: 0 + 1 x 2 = 2.
    const Case cases[] = {
        {0, 1, 1, false, 8, 2, 10},  {1, 1, 0, false, 16, 2, 16}, {2, 0, 0, false, 16, 2, 0},
        {3, 2, 0, false, 16, 2, 32}, {4, 1, 0, false, 20, 2, 20}, {5, 3, 6, true, 28, 4, 108},
        {6, 1, 1, true, 16, 4, 20},  {7, 5, 1, false, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        MeshData mesh(static_cast<VertexType>(c.type), c.vertices, c.indices, c.wide);
        EXPECT_EQ(mesh.GetVertexStride(), c.stride);
        EXPECT_EQ(mesh.GetIndexSize(), c.indexSize);
        EXPECT_EQ(mesh.GetByteSize(), c.byteSize);
        EXPECT_EQ(mesh.GetIndexCount(), c.indices);
        // A layout with stride 0 holds no vertices, whatever count was asked for.
        EXPECT_EQ(mesh.GetVertexCount(), c.stride == 0 ? 0 : c.vertices);
        // A new mesh starts with every vertex byte zeroed.
        EXPECT_TRUE(std::all_of(mesh.GetVertexBytes().begin(), mesh.GetVertexBytes().end(),
                                [](uint8_t b) { return b == 0; }));
    }
}

TEST(MeshDataTest, ResizingZeroesNewBytesAndCopiesAreDeep) {
    // Ten Position2 vertices take 80 bytes; four 32-bit indices take 16.
    MeshData mesh(VertexType::Position2, 10, 4, true);
    std::fill(mesh.GetVertexBytes().begin(), mesh.GetVertexBytes().end(), uint8_t{7});
    *mesh.GetIndices32(3) = 0x12345678u;
    EXPECT_EQ(mesh.GetIndexBytes()[12], 0x78);  // little-endian at byte 4 x 3

    // Shrinking to 4 vertices keeps the first 32 bytes. Growing back to 10 zero-fills bytes 32 to
    // 79 instead of bringing back the old sevens.
    mesh.ResizeVertices(4);
    mesh.ResizeVertices(10);
    const std::vector<uint8_t>& bytes = mesh.GetVertexBytes();
    ASSERT_EQ(bytes.size(), 80u);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + 32, [](uint8_t b) { return b == 7; }));
    EXPECT_TRUE(std::all_of(bytes.begin() + 32, bytes.end(), [](uint8_t b) { return b == 0; }));

    // Reserving 100 32-bit indices guarantees at least 400 bytes of capacity without changing the
    // count.
    mesh.ReserveIndices(100);
    EXPECT_GE(mesh.GetIndexBytes().capacity(), 400u);
    EXPECT_EQ(mesh.GetIndexCount(), 4);

    // The copy owns its own bytes, so a later write to the original leaves it unchanged.
    MeshData copy(mesh);
    *mesh.GetIndices32(3) = 1;
    EXPECT_EQ(*copy.GetIndices32(3), 0x12345678u);
    EXPECT_EQ(copy.GetVertexType(), VertexType::Position2);
    EXPECT_TRUE(copy.Uses32BitIndices());
}

std::vector<uint32_t> Indices(const MeshData& mesh) {
    std::vector<uint32_t> indices;
    for (int32_t i = 0; i < mesh.GetIndexCount(); ++i) indices.push_back(mesh.GetIndex(i));
    return indices;
}

// Xs reads each vertex as a PositionVertex, which works for any layout whose position comes first.
std::vector<float> Xs(const MeshData& mesh) {
    std::vector<float> xs;
    for (int32_t i = 0; i < mesh.GetVertexCount(); ++i) xs.push_back(mesh.GetVertex<PositionVertex>(i)->x);
    return xs;
}

TEST(MeshDataTest, BoundsOfAVertexRange) {
    MeshData mesh(VertexType::Stroke, 4, 0, false);  // positions sit at the start of every layout, here 28 bytes apart
    const float positions[4][2] = {{1, 5}, {-2, 3}, {4, -1}, {0, 9}};
    // Only the first 8 bytes of each stroke vertex, its x and y, are set.
    for (int32_t i = 0; i < 4; ++i) std::memcpy(mesh.GetVertex<StrokeVertex>(i), positions[i], 8);
    struct Case {
        int32_t first, count;
        TBounds2D<float> expected;
    };
    // For example, the range 1+2 covers (-2, 3) and (4, -1), giving min (-2, -1) and max (4, 3).
    const Case cases[] = {
        {0, 4, TBounds2D<float>({-2, -1}, {4, 9})},
        {1, 2, TBounds2D<float>({-2, -1}, {4, 3})},
        {3, 1, TBounds2D<float>({0, 9}, {0, 9})},
        {2, 10, TBounds2D<float>({0, -1}, {4, 9})},  // cut to the mesh
        {1, 0, TBounds2D<float>()},                  // empty: min +FLT_MAX, max -FLT_MAX
    };
    for (const Case& c : cases) {
        // The range 2+10 is clipped to vertices 2 and 3, and a count of 0 gives the empty bounds.
        const TBounds2D<float> bounds = mesh.GetBounds(c.first, c.count);
        EXPECT_EQ(bounds.min, c.expected.min) << c.first << "+" << c.count;
        EXPECT_EQ(bounds.max, c.expected.max) << c.first << "+" << c.count;
    }
}

TEST(MeshDataTest, AppendingVerticesIndicesAndMeshes) {
    MeshData mesh(VertexType::Position2, 0, 0, false);
    const PositionVertex raw[2] = {{1, 10}, {2, 20}};
    mesh.AppendVertices(raw, 2);
    const uint16_t rawIndices[3] = {0, 1, 1};
    mesh.AppendIndices(rawIndices, 3);
    const uint16_t quad[6] = {0, 1, 3, 3, 1, 2};
    // The second argument is added to each index, so the quad 0,1,3,3,1,2 becomes
    // 100,101,103,103,101,102.
    EXPECT_TRUE(mesh.AppendIndices16(quad, 100));
    EXPECT_EQ(Indices(mesh), (std::vector<uint32_t>{0, 1, 1, 100, 101, 103, 103, 101, 102}));

    // A whole mesh as it is, then with its indices shifted; a 32-bit source joins a 16-bit mesh.
    MeshData other(VertexType::Position2, 2, 2, true);
    *other.GetVertex<PositionVertex>(0) = {3, 30};
    *other.GetVertex<PositionVertex>(1) = {4, 40};
    *other.GetIndices32(0) = 1;
    *other.GetIndices32(1) = 0;
    MeshData whole(VertexType::Position2, 0, 0, false);
    EXPECT_TRUE(whole.AppendMesh(other));
    // The second append shifts the indices by 2, giving 3, 2. The 32-bit source indices are stored
    // in the 16-bit target: 4 x 8 + 4 x 2 = 40 bytes.
    EXPECT_TRUE(whole.AppendMesh(other, 2));
    EXPECT_EQ(Xs(whole), (std::vector<float>{3, 4, 3, 4}));
    EXPECT_EQ(Indices(whole), (std::vector<uint32_t>{1, 0, 3, 2}));
    EXPECT_EQ(whole.GetByteSize(), 4 * 8 + 4 * 2);

    // Vertices picked by an index list get indices of their own, counted on from the mesh's end.
    const uint32_t picks[3] = {1, 0, 1};
    // Picks 1, 0, 1 copy vertices with x 4, 3, 4 and add the fresh indices 4, 5, 6, numbered from
    // the four vertices already there.
    EXPECT_TRUE(whole.AppendPickedVertices(other, picks));
    EXPECT_EQ(Xs(whole), (std::vector<float>{3, 4, 3, 4, 4, 3, 4}));
    EXPECT_EQ(Indices(whole), (std::vector<uint32_t>{1, 0, 3, 2, 4, 5, 6}));
}

TEST(MeshDataTest, ReservingBeforeEachOfManyAppendsGrowsByDoubling) {
    // A tessellation of thousands of small fill ranges reserves a little more before each one: the
    // buffers must not be copied whole every time.
    MeshData mesh(VertexType::Position2, 0, 0, false);
    const uint16_t triangle[3] = {0, 1, 2};
    const PositionVertex corners[3] = {{0, 0}, {1, 0}, {0, 1}};
    int32_t indexMoves = 0;
    int32_t vertexMoves = 0;
    const void* indices = nullptr;
    const void* vertices = nullptr;
    // 10,000 triangles raise the index count from 3 to 30,000. Doubling needs about 14
    // reallocations for that, well within the limit of 20. Growing only to the exact reserve would
    // move the buffers every time.
    for (int32_t i = 0; i < 10000; ++i) {
        mesh.ReserveIndices(mesh.GetIndexCount() + 3);
        mesh.ReserveVertices(mesh.GetVertexCount() + 3);
        mesh.AppendIndices(triangle, 3);
        mesh.AppendVertices(corners, 3);
        // A change in the address of the first element means the buffer was reallocated.
        indexMoves += mesh.GetIndices16(0) != indices;
        vertexMoves += mesh.GetVertex<PositionVertex>(0) != vertices;
        indices = mesh.GetIndices16(0);
        vertices = mesh.GetVertex<PositionVertex>(0);
    }
    EXPECT_EQ(mesh.GetIndexCount(), 30000);
    EXPECT_LE(indexMoves, 20);
    EXPECT_LE(vertexMoves, 20);
}

TEST(MeshDataTest, AppendsThatWouldBreakTheMeshAreRefused) {
    MeshData mesh(VertexType::Position2, 1, 1, false);
    const MeshData before = mesh;
    const uint16_t indices[2] = {0, 65000};
    const uint32_t outside[1] = {5};
    MeshData other(VertexType::Position2Texcoord, 1, 1, false);
    log::LogCapture capture;
    // 65,000 + 1,000 = 66,000 does not fit a 16-bit index, so the whole append is refused.
    EXPECT_FALSE(mesh.AppendIndices16(indices, 1000));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error,
                                 "MeshData::AppendIndices16: index 66000 does not fit the mesh's 16-bit indices"));
    // Shifting index 0 by 65,536 also overflows 16 bits.
    EXPECT_FALSE(mesh.AppendMesh(before, 65536));
    EXPECT_FALSE(mesh.AppendMesh(other));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "MeshData::AppendMesh: vertex type 3 cannot join a mesh of type 0"));
    // Pick 5 does not exist in a source mesh of one vertex.
    EXPECT_FALSE(mesh.AppendPickedVertices(before, outside));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "MeshData::AppendPickedVertices: vertex 5 of 1"));
    // Every refused append left both buffers exactly as they were.
    EXPECT_EQ(mesh.GetVertexBytes(), before.GetVertexBytes());
    EXPECT_EQ(mesh.GetIndexBytes(), before.GetIndexBytes());

    MeshData wide(VertexType::Position2, 0, 0, true);
    // A mesh with 32-bit indices accepts the same offset values.
    EXPECT_TRUE(wide.AppendIndices16(indices, 1000));
    EXPECT_EQ(Indices(wide), (std::vector<uint32_t>{1000, 66000}));
}

TEST(MeshDataTest, ColouredTexturedQuadCarriesOneColourOnEveryCorner) {
    const MeshData quad = BuildColoredTexturedQuad(0, 2, ColorPack(10, 20, 30, 40));
    ASSERT_EQ(quad.GetVertexType(), VertexType::Position2TexcoordColor);
    ASSERT_EQ(quad.GetVertexCount(), 4);
    EXPECT_EQ(Indices(quad), (std::vector<uint32_t>{0, 1, 3, 3, 1, 2}));
    // Each corner holds x, y, u and v. The expected corners span 0 to 2 in position and 0 to 1 in
    // texture coordinates.
    const float corners[4][4] = {{0, 0, 0, 0}, {2, 0, 1, 0}, {2, 2, 1, 1}, {0, 2, 0, 1}};
    for (int32_t i = 0; i < 4; ++i) {
        // Vertices are 20 bytes apart: four floats, then four colour bytes.
        const uint8_t* vertex = quad.GetVertexBytes().data() + 20 * i;
        float floats[4];
        std::memcpy(floats, vertex, sizeof(floats));
        EXPECT_TRUE(std::equal(floats, floats + 4, corners[i])) << i;
        // The colour bytes sit on every corner in the order they were passed, 10, 20, 30, 40.
        EXPECT_EQ(std::vector<uint8_t>(vertex + 16, vertex + 20), (std::vector<uint8_t>{10, 20, 30, 40})) << i;
    }
}

}  // namespace
}  // namespace talvo::render

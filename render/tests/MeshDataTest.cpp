#include <gtest/gtest.h>

#include <algorithm>

#include "render/geometry/MeshData.h"

namespace talvo::render {
namespace {

TEST(MeshDataTest, StridesAndSizesFollowTheLayoutTable) {
    struct Case {
        int32_t type, vertices, indices;
        bool wide;
        int32_t stride, indexSize, byteSize;
    };
    const Case cases[] = {
        {0, 1, 1, false, 8, 2, 10},  {1, 1, 0, false, 16, 2, 16}, {2, 0, 0, false, 16, 2, 0},
        {3, 2, 0, false, 16, 2, 32}, {4, 1, 0, false, 20, 2, 20}, {5, 3, 6, true, 28, 4, 108},
        {6, 1, 1, true, 16, 4, 20},  {7, 5, 1, false, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        MeshData mesh(c.type, c.vertices, c.indices, c.wide);
        EXPECT_EQ(mesh.GetVertexStride(), c.stride);
        EXPECT_EQ(mesh.GetIndexSize(), c.indexSize);
        EXPECT_EQ(mesh.GetByteSize(), c.byteSize);
        EXPECT_EQ(mesh.GetIndexCount(), c.indices);
        EXPECT_EQ(mesh.GetVertexCount(), c.stride == 0 ? 0 : c.vertices);
        EXPECT_TRUE(std::all_of(mesh.GetVertexBytes().begin(), mesh.GetVertexBytes().end(),
                                [](uint8_t b) { return b == 0; }));
    }
}

TEST(MeshDataTest, ResizingZeroesNewBytesAndCopiesAreDeep) {
    MeshData mesh(0, 10, 4, true);
    std::fill(mesh.GetVertexBytes().begin(), mesh.GetVertexBytes().end(), uint8_t{7});
    *mesh.GetIndices32(3) = 0x12345678u;
    EXPECT_EQ(mesh.GetIndexBytes()[12], 0x78);  // little-endian at byte 4 x 3

    mesh.ResizeVertices(4);
    mesh.ResizeVertices(10);
    const std::vector<uint8_t>& bytes = mesh.GetVertexBytes();
    ASSERT_EQ(bytes.size(), 80u);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + 32, [](uint8_t b) { return b == 7; }));
    EXPECT_TRUE(std::all_of(bytes.begin() + 32, bytes.end(), [](uint8_t b) { return b == 0; }));

    mesh.ReserveIndices(100);
    EXPECT_GE(mesh.GetIndexBytes().capacity(), 400u);
    EXPECT_EQ(mesh.GetIndexCount(), 4);

    MeshData copy(mesh);
    *mesh.GetIndices32(3) = 1;
    EXPECT_EQ(*copy.GetIndices32(3), 0x12345678u);
    EXPECT_EQ(copy.GetVertexType(), 0);
    EXPECT_TRUE(copy.Uses32BitIndices());
}

}  // namespace
}  // namespace talvo::render

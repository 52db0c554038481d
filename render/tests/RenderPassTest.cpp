/*
 * Checks the byte stream that RenderPass records into when backed by the recording back end. Each
 * setter appends a fixed-size record whose first byte is a code, and the test reads fields back at
 * exact offsets through At. SetUniforms also uploads its blocks, skips a block that equals its
 * stage's last one, and stores packed references in its records. The stream starts empty and grows
 * in steps, and the first Clear is kept aside rather than written to the stream. Discard empties
 * the stream, drops the pending clear and resets the upload sharing.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "render/recording/RecordingBackend.h"
#include "render/backend/RenderPass.h"
#include "render/backend/UniformBlockRef.h"

namespace talvo::render {
namespace {

// Copies sizeof(T) bytes out with memcpy, so a field at an offset that is not aligned for T is
// still read without a misaligned access.
template <class T>
T At(const RenderPass& pass, size_t offset) {
    T value;
    std::memcpy(&value, pass.GetData() + offset, sizeof(T));
    return value;
}

// Members are built in declaration order, so the framebuffer already exists when the pass is
// constructed around it.
class RenderPassTest : public ::testing::Test {
protected:
    RecordingBackend backend;
    std::unique_ptr<IFramebuffer> framebuffer = backend.CreateOffscreenFramebuffer(Size2i(8, 8), FramebufferDesc{});
    RenderPass pass{backend, framebuffer.get()};
};

// Readers and writers of the stream agree on these byte positions; a layout change must show here.
TEST_F(RenderPassTest, RecordsSitAtTheirNamedOffsets) {
    auto texture = backend.CreateTexture(2, 2, TextureFormat::RGBA8, TextureFilter::Linear, nullptr, false);
    auto buffer = backend.CreateBuffer(BufferKind::Vertex);
    RenderPipelineState pipeline{PipelineDesc{}};
    PipelineStateBlock state = OpaqueState;
    state.stencilRef = 9;

    pass.SetViewport(1, 2, 3, 4);                   // 0: 24 bytes
    pass.SetTextureAtSlot(texture.get(), 2);        // 24: 16
    pass.SetPipeline(&pipeline, state);             // 40: 48
    pass.SetVertexBuffer(buffer.get(), 64);         // 88: 16
    pass.SetIndexBuffer(buffer.get(), 32, true);    // 104: 16
    pass.DrawIndexed(PrimitiveKind::TriangleStrip, 5, 6, 7);  // 120: 16
    pass.SetWireframe(true);                        // 136: 8
    pass.CopyTarget(framebuffer.get(), 10, 11, 12, 13);  // 144: 32
    // The records above end at 144 + 32 = 176 bytes, with no padding between them.
    ASSERT_EQ(pass.GetSize(), 176u);

    // The leading bytes checked below (0, 3, 4, 7, 8, 12, 9, 13) pin each record's code.
    EXPECT_EQ(At<uint8_t>(pass, 0), 0);
    EXPECT_EQ(At<int32_t>(pass, 4), 1);
    // The viewport stores its four ints from offset 4, so the fourth argument lands at 4 + 3 * 4 =
    // 16.
    EXPECT_EQ(At<int32_t>(pass, 16), 4);
    EXPECT_EQ(At<uint8_t>(pass, 24), 3);
    EXPECT_EQ(At<int32_t>(pass, 28), 2);
    EXPECT_EQ(At<TextureObject*>(pass, 32), texture.get());
    EXPECT_EQ(At<uint8_t>(pass, 40), 4);
    EXPECT_EQ(At<RenderPipelineState*>(pass, 48), &pipeline);
    EXPECT_EQ(At<uint8_t>(pass, 56 + 23), 9);  // the state block's stencil reference
    EXPECT_EQ(At<float>(pass, 56 + 16), 1.0f);  // its constant colour's alpha
    EXPECT_EQ(At<uint8_t>(pass, 88), 7);
    EXPECT_EQ(At<int32_t>(pass, 92), 64);
    EXPECT_EQ(At<BufferObject*>(pass, 96), buffer.get());
    EXPECT_EQ(At<uint8_t>(pass, 104), 8);
    // A 1 here holds the true third argument of SetIndexBuffer.
    EXPECT_EQ(At<uint8_t>(pass, 105), 1);
    EXPECT_EQ(At<int32_t>(pass, 108), 32);
    EXPECT_EQ(At<BufferObject*>(pass, 112), buffer.get());
    EXPECT_EQ(At<uint8_t>(pass, 120), 12);
    EXPECT_EQ(At<uint8_t>(pass, 121), 4);
    // After the primitive byte at 121, the three counts sit in consecutive ints at 124, 128 and
    // 132.
    EXPECT_EQ(At<int32_t>(pass, 124), 5);
    EXPECT_EQ(At<int32_t>(pass, 128), 6);
    EXPECT_EQ(At<int32_t>(pass, 132), 7);
    EXPECT_EQ(At<uint8_t>(pass, 136), 9);
    EXPECT_EQ(At<uint8_t>(pass, 137), 1);
    EXPECT_EQ(At<uint8_t>(pass, 144), 13);
    EXPECT_EQ(At<IFramebuffer*>(pass, 152), framebuffer.get());
    EXPECT_EQ(At<int32_t>(pass, 160), 10);
    // The copy rectangle starts at 160, so its last int is at 160 + 3 * 4 = 172.
    EXPECT_EQ(At<int32_t>(pass, 172), 13);
}

TEST_F(RenderPassTest, UniformRecordsCarryTheUploadedReferences) {
    const uint8_t vertex[96] = {1};
    const uint8_t pixel[32] = {2};
    // One call writes two 16-byte records, one for the vertex block (code 5) and one for the pixel
    // block (code 6).
    pass.SetUniforms(vertex, sizeof(vertex), pixel, sizeof(pixel));
    ASSERT_EQ(pass.GetSize(), 32u);
    EXPECT_EQ(At<uint8_t>(pass, 0), 5);
    // Sizes in 16-byte units; the pixel block starts at the next multiple of the alignment (256).
    EXPECT_EQ(At<uint32_t>(pass, 8), PackUniformBlockRef(0, 6, 0));
    EXPECT_EQ(At<uint32_t>(pass, 12), 0u);
    EXPECT_EQ(At<uint8_t>(pass, 16), 6);
    // 32 bytes make 2 units, and the 96-byte vertex block pushes the pixel block to 256 bytes,
    // which is unit 16.
    EXPECT_EQ(At<uint32_t>(pass, 24), PackUniformBlockRef(0, 2, 16));
}

// A block equal to its stage's last one is not uploaded again; a changed block, or any block after
// the pass was replayed or discarded, is.
TEST_F(RenderPassTest, RepeatedBlocksShareTheirUpload) {
    const uint8_t vertexA[64] = {1};
    const uint8_t vertexB[64] = {2};
    const uint8_t pixel[32] = {3};
    // The three calls write six 16-byte records, and the reference word sits at byte 8 of each
    // one.
    auto references = [&] {
        pass.SetUniforms(vertexA, sizeof(vertexA), pixel, sizeof(pixel));
        pass.SetUniforms(vertexB, sizeof(vertexB), pixel, sizeof(pixel));
        pass.SetUniforms(vertexB, sizeof(vertexB), pixel, 16);
        std::vector<uint32_t> found;
        for (size_t at = 0; at < pass.GetSize(); at += 16) found.push_back(At<uint32_t>(pass, at + 8));
        return found;
    };
    const std::vector<uint32_t> first = references();
    ASSERT_EQ(first.size(), 6u);
    EXPECT_NE(first[0], first[2]);  // another vertex block
    EXPECT_EQ(first[1], first[3]);  // the same pixel block
    EXPECT_EQ(first[2], first[4]);
    EXPECT_NE(first[3], first[5]);  // a shorter one is another block
    // Traced: vertexA at unit 0, the pixel block at 16, vertexB at 32, and the new 16-byte block
    // at 48, since the repeated blocks took no space.
    EXPECT_EQ(first[5], PackUniformBlockRef(0, 1, 48));
    // After Discard the same pixel block no longer matches a previous upload.
    pass.Discard();
    const std::vector<uint32_t> again = references();
    EXPECT_NE(again[1], first[3]);  // a new recording uploads anew
}

TEST_F(RenderPassTest, StreamGrowsBeforeARecordWouldReachItsEnd) {
    EXPECT_EQ(pass.GetCapacity(), 0u);
    pass.SetWireframe(false);
    // The first record allocates 1024 bytes, and each wireframe record is 8 bytes.
    EXPECT_EQ(pass.GetCapacity(), 1024u);
    while (pass.GetSize() < 1016) {
        pass.SetWireframe(false);
    }
    EXPECT_EQ(pass.GetCapacity(), 1024u);
    // A record that would end exactly at the capacity already triggers growth, so the capacity
    // doubles to 2048 instead of filling up.
    pass.SetWireframe(true);  // would end exactly at 1024
    EXPECT_EQ(pass.GetCapacity(), 2048u);
    // Byte 1017 is the value byte of the record written at 1016, and 1009 belongs to the record
    // just before it.
    EXPECT_EQ(At<uint8_t>(pass, 1017), 1);
    EXPECT_EQ(At<uint8_t>(pass, 1009), 0);
    // 128 records are already written, so two more bring the count to 130.
    for (int i = 128; i < 130; ++i) {
        pass.SetWireframe(false);
    }
    EXPECT_EQ(pass.GetSize(), 130u * 8);
    EXPECT_EQ(pass.GetCapacity(), 2048u);
}

TEST_F(RenderPassTest, FirstClearIsPendingAndLaterOnesAreRecords) {
    const float red[4] = {1, 0, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    // The first clear goes into the pending slot and writes nothing to the stream.
    pass.Clear(red, ClearFlag::Color, 0);
    EXPECT_TRUE(pass.HasPendingClear());
    EXPECT_EQ(pass.GetSize(), 0u);
    pass.Clear(blue, ClearFlag::Color | ClearFlag::Stencil, 3);
    // The second clear becomes a 24-byte record: the code at 0, four floats from 4, the flags at
    // 20 and the stencil value at 21.
    ASSERT_EQ(pass.GetSize(), 24u);
    // The pending slot still holds the first clear's red.
    EXPECT_EQ(pass.GetPendingClear().color[0], 1.0f);
    EXPECT_EQ(At<uint8_t>(pass, 0), 10);
    EXPECT_EQ(At<float>(pass, 4 + 8), 1.0f);  // blue
    EXPECT_EQ(At<uint8_t>(pass, 20), ToBits(ClearFlag::Color | ClearFlag::Stencil));
    EXPECT_EQ(At<uint8_t>(pass, 21), 3);

    pass.Discard();
    EXPECT_FALSE(pass.HasPendingClear());
    EXPECT_EQ(pass.GetSize(), 0u);
}

}  // namespace
}  // namespace talvo::render

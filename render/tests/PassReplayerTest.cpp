/*
 * Tests how a recorded render pass is replayed into a RecordingBackend, which logs each device
 * call it receives so the tests can check call order and arguments. Each test fills the fixture's
 * RenderPass with records such as clears, pipelines, buffers, textures, uniforms and copies. It
 * then calls ExecuteRenderPass and inspects GetCalls or CountCalls. The cases cover the state the
 * pass opens with, how pipeline records issue only the state that changed, records dropped for
 * null arguments, and how a corrupt record ends the replay. Execution also empties the pass, so
 * the same pass can be filled and submitted again.
 */
#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "render/recording/RecordingBackend.h"
#include "render/backend/RenderPass.h"
#include "render/backend/UniformBlockRef.h"

namespace talvo::render {
namespace {

// Reduces the recorded calls to their kinds, so a whole call sequence can be compared with one
// EXPECT_EQ.
std::vector<CallKind> Kinds(const std::vector<RecordedCall>& calls) {
    std::vector<CallKind> kinds;
    for (const auto& call : calls) {
        kinds.push_back(call.kind);
    }
    return kinds;
}

class PassReplayerTest : public ::testing::Test {
protected:
    // Logs device calls instead of drawing them; GetCalls returns them in issue order, and the
    // second submission below relies on ClearCalls emptying that log.
    RecordingBackend backend;
    // An 8 x 8 offscreen target; BeginPass is expected to carry this pointer (see
    // calls[0].framebuffer).
    std::unique_ptr<IFramebuffer> framebuffer = backend.CreateOffscreenFramebuffer(Size2i(8, 8), FramebufferDesc{});
    // Declared after backend and framebuffer, so both are already built when the pass is
    // constructed from them.
    RenderPass pass{backend, framebuffer.get()};
    // Both pipelines are built from the same default desc, so the tests can tell them apart only
    // by address.
    RenderPipelineState pipelineA{PipelineDesc{}};
    RenderPipelineState pipelineB{PipelineDesc{}};
};

TEST_F(PassReplayerTest, EmptyPassTouchesNothing) {
    // With no records at all the replay issues no call, not even BeginPass or EndPass.
    backend.ExecuteRenderPass(pass);
    EXPECT_TRUE(backend.GetCalls().empty());
}

TEST_F(PassReplayerTest, PendingClearRunsFirstAndThePassEndsEmpty) {
    const float red[4] = {1, 0, 0, 1};
    const float green[4] = {0, 1, 0, 1};
    // This Clear is recorded before anything else; it is expected right after the two pass-opening
    // state calls and ahead of the viewport.
    pass.Clear(red, ClearFlag::Color, 0);
    pass.SetViewport(0, 0, 4, 4);
    // A Clear recorded after other records keeps its place, between SetViewport and EndPass.
    pass.Clear(green, ClearFlag::Color, 0);
    backend.ExecuteRenderPass(pass);

    using K = CallKind;
    EXPECT_EQ(Kinds(backend.GetCalls()), (std::vector<K>{K::BeginPass, K::ApplyBlendState, K::ApplyDepthStencilState,
                                                         K::Clear, K::SetViewport, K::Clear, K::EndPass}));
    const auto& calls = backend.GetCalls();
    EXPECT_EQ(calls[0].framebuffer, framebuffer.get());
    // The pass opens with PremultipliedAlphaState applied, blend state first, then depth-stencil
    // state.
    EXPECT_EQ(calls[1].state, PremultipliedAlphaState);
    EXPECT_EQ(calls[3].clear.color[0], 1.0f);
    EXPECT_EQ(calls[5].clear.color[1], 1.0f);
    // Replaying consumes the stream: the pass is left with zero bytes and no pending clear.
    EXPECT_EQ(pass.GetSize(), 0u);
    EXPECT_FALSE(pass.HasPendingClear());

    // Nothing carries over: the next submission starts from the reset state again.
    backend.ClearCalls();
    // Only a viewport is recorded this time, so no Clear may appear, even though the first
    // submission had two.
    pass.SetViewport(0, 0, 1, 1);
    backend.ExecuteRenderPass(pass);
    EXPECT_EQ(backend.CountCalls(K::Clear), 0u);
    EXPECT_EQ(backend.CountCalls(K::BeginPass), 1u);
}

TEST_F(PassReplayerTest, PipelineRecordsChangeOnlyWhatDiffers) {
    PipelineStateBlock stencil = PremultipliedAlphaState;
    stencil.stencilEnable = 1;
    stencil.stencilReadMask = 0xFF;
    stencil.stencilWriteMask = 0xFF;
    stencil.stencilCompare = StencilCompareCode::Equal;
    stencil.stencilRef = 1;
    PipelineStateBlock stencilRef2 = stencil;
    stencilRef2.stencilRef = 2;
    PipelineStateBlock opaqueOtherColour = OpaqueState;
    opaqueOtherColour.blendColor[0] = 0.5f;

    pass.SetPipeline(&pipelineA, PremultipliedAlphaState);  // same state as the pass begins with
    pass.SetPipeline(&pipelineA, PremultipliedAlphaState);  // nothing new
    pass.SetPipeline(&pipelineA, stencil);                  // depth-stencil only
    pass.SetPipeline(&pipelineA, stencilRef2);              // a new reference value
    pass.SetPipeline(&pipelineB, stencilRef2);              // shaders only
    pass.SetPipeline(&pipelineB, OpaqueState);              // blend and depth-stencil
    pass.SetPipeline(&pipelineB, opaqueOtherColour);        // blending off: the colour is ignored
    pass.SetPipeline(nullptr, opaqueOtherColour);           // unbinds the shaders
    backend.ExecuteRenderPass(pass);

    // Each change becomes one number: the pipeline as 1 for A, 2 for B and 0 otherwise (here
    // null), the depth-stencil state as its stencilRef, and the blend state as its blendEnable.
    std::vector<std::pair<CallKind, int>> changes;
    for (const auto& call : backend.GetCalls()) {
        if (call.kind == CallKind::ApplyPipeline) {
            changes.emplace_back(call.kind, call.pipeline == &pipelineA ? 1 : call.pipeline == &pipelineB ? 2 : 0);
        } else if (call.kind == CallKind::ApplyDepthStencilState) {
            changes.emplace_back(call.kind, call.state.stencilRef);
        } else if (call.kind == CallKind::ApplyBlendState) {
            changes.emplace_back(call.kind, call.state.blendEnable);
        }
    }
    using K = CallKind;
    // Trace: the pass opens with blending on and stencilRef 0. A adds one pipeline change. The
    // stencil block moves the reference to 1, and stencilRef2 moves it to 2. B changes only the
    // pipeline. OpaqueState turns blending off and resets depth-stencil to reference 0. The next
    // block differs only in an ignored blend colour, so it adds nothing. Null then unbinds the
    // pipeline.
    EXPECT_EQ(changes, (std::vector<std::pair<K, int>>{
                           {K::ApplyBlendState, 1}, {K::ApplyDepthStencilState, 0},  // pass begin
                           {K::ApplyPipeline, 1},
                           {K::ApplyDepthStencilState, 1},
                           {K::ApplyDepthStencilState, 2},
                           {K::ApplyPipeline, 2},
                           {K::ApplyBlendState, 0}, {K::ApplyDepthStencilState, 0},
                           {K::ApplyPipeline, 0},
                       }));
}

// Equality compares fields only where they take effect: the blend colour only with blending on,
// stencil masks and ops only with stencil on, and writeMask in every case.
TEST_F(PassReplayerTest, StateBlockEqualityIgnoresUnusedParts) {
    PipelineStateBlock a = OpaqueState;
    PipelineStateBlock b = OpaqueState;
    b.blendColor[2] = 0.25f;
    EXPECT_EQ(a, b);  // blending off in both
    a.blendEnable = b.blendEnable = 1;
    EXPECT_NE(a, b);

    PipelineStateBlock c = PremultipliedAlphaState;
    PipelineStateBlock d = PremultipliedAlphaState;
    d.stencilReadMask = 0x0F;
    d.stencilPassOp = StencilOpCode::Replace;
    EXPECT_EQ(c, d);  // stencil off in both
    c.stencilEnable = d.stencilEnable = 1;
    EXPECT_NE(c, d);

    PipelineStateBlock e = PremultipliedAlphaState;
    e.writeMask = 7;
    EXPECT_NE(e, PremultipliedAlphaState);
}

TEST_F(PassReplayerTest, DrawsTakeTheRememberedVertexBufferOnlyWithAPipeline) {
    auto vertices = backend.CreateBuffer(BufferKind::Vertex);
    auto indices = backend.CreateBuffer(BufferKind::Index);
    pass.SetVertexBuffer(vertices.get(), 16);
    pass.SetVertexBuffer(nullptr, 99);  // skipped: the remembered buffer stays
    // This Draw comes before any SetPipeline. It reaches the device with neither a pipeline nor
    // the vertex buffer remembered from SetVertexBuffer.
    pass.Draw(PrimitiveKind::Lines, 0, 2);  // no pipeline yet
    pass.SetPipeline(&pipelineA, PremultipliedAlphaState);
    pass.SetIndexBuffer(nullptr, 0, false);  // skipped
    // DrawMeshRange brings its own buffers. The vertex offset 32 goes into the draw. The index
    // buffer, offset 8 and the true flag arrive as one SetIndexBuffer call. The values 4, 6 and 3
    // become baseVertex, first and count.
    pass.DrawMeshRange(vertices.get(), 32, indices.get(), 8, true, PrimitiveKind::TriangleStrip, 4, 6, 3);
    backend.ExecuteRenderPass(pass);

    std::vector<DrawCall> draws;
    std::vector<RecordedCall> indexBuffers;
    for (const auto& call : backend.GetCalls()) {
        if (call.kind == CallKind::Draw) {
            draws.push_back(call.draw);
        } else if (call.kind == CallKind::SetIndexBuffer) {
            indexBuffers.push_back(call);
        }
    }
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].pipeline, nullptr);
    EXPECT_EQ(draws[0].vertexBuffer, nullptr);
    EXPECT_FALSE(draws[0].indexed);
    EXPECT_EQ(draws[0].primitive, PrimitiveKind::Lines);
    EXPECT_EQ(draws[0].count, 2);

    EXPECT_EQ(draws[1].pipeline, &pipelineA);
    EXPECT_EQ(draws[1].vertexBuffer, vertices.get());
    EXPECT_EQ(draws[1].vertexOffset, 32);
    EXPECT_TRUE(draws[1].indexed);
    EXPECT_EQ(draws[1].primitive, PrimitiveKind::TriangleStrip);
    EXPECT_EQ(draws[1].baseVertex, 4);
    EXPECT_EQ(draws[1].first, 6);
    EXPECT_EQ(draws[1].count, 3);

    // There is only one index-buffer call because the earlier null SetIndexBuffer was dropped.
    ASSERT_EQ(indexBuffers.size(), 1u);
    EXPECT_EQ(indexBuffers[0].buffer, indices.get());
    EXPECT_EQ(indexBuffers[0].offset, 8);
    EXPECT_TRUE(indexBuffers[0].flag);
}

TEST_F(PassReplayerTest, TexturesAndUniformsReachTheirSlotsAndStages) {
    auto texture = backend.CreateTexture(1, 1, TextureFormat::R8, TextureFilter::Nearest, nullptr, false);
    const float vertex[24] = {1.5f};
    const float pixel[8] = {0, 2.5f};
    pass.SetTexture(nullptr);  // skipped
    pass.SetTexture(texture.get());
    pass.SetTextureAtSlot(texture.get(), 2);
    // The vertex block is 24 floats (96 bytes) and the pixel block 8 floats (32 bytes). Each
    // becomes its own BindUniforms call, vertex stage first.
    pass.SetUniforms(vertex, sizeof(vertex), pixel, sizeof(pixel));
    backend.ExecuteRenderPass(pass);

    std::vector<RecordedCall> textures;
    std::vector<RecordedCall> uniforms;
    for (const auto& call : backend.GetCalls()) {
        if (call.kind == CallKind::BindTexture) {
            textures.push_back(call);
        } else if (call.kind == CallKind::BindUniforms) {
            uniforms.push_back(call);
        }
    }
    // The null texture produced no call, which leaves slot 0 from SetTexture and slot 2 from
    // SetTextureAtSlot.
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0].slot, 0);
    EXPECT_EQ(textures[1].slot, 2);
    ASSERT_EQ(uniforms.size(), 2u);
    EXPECT_EQ(uniforms[0].stage, ShaderStage::Vertex);
    EXPECT_EQ(uniforms[1].stage, ShaderStage::Pixel);
    ASSERT_EQ(uniforms[1].uniformBytes.size(), 32u);
    float seen = 0;
    // Reads the second pixel-stage float at byte offset 4; finding the 2.5 stored there shows the
    // bytes arrived intact.
    std::memcpy(&seen, uniforms[1].uniformBytes.data() + 4, sizeof(seen));
    EXPECT_EQ(seen, 2.5f);
}

TEST_F(PassReplayerTest, TargetCopiesReachTheDeviceWithTheirDestination) {
    auto other = backend.CreateOffscreenFramebuffer(Size2i(4, 4), FramebufferDesc{});
    pass.CopyTarget(nullptr, 0, 0, 1, 1);  // skipped
    // The null destination above was dropped; here the negative x is passed on unchanged in the
    // destination rectangle.
    pass.CopyTarget(other.get(), -2, 3, 4, 5);
    backend.ExecuteRenderPass(pass);
    ASSERT_EQ(backend.CountCalls(CallKind::CopyTarget), 1u);
    for (const auto& call : backend.GetCalls()) {
        if (call.kind != CallKind::CopyTarget) continue;
        EXPECT_EQ(call.framebuffer, other.get());
        EXPECT_EQ(call.rect, Rect2i(-2, 3, 4, 5));
    }
}

TEST_F(PassReplayerTest, DamagedStreamStopsAtTheBadRecord) {
    // An 8-byte record whose leading byte is 14, a value the replayer rejects in this test; the
    // rest is zero padding.
    struct Bogus {
        uint8_t opcode = 14;
        uint8_t pad[7] = {};
    };
    pass.SetViewport(0, 0, 1, 1);
    pass.Append(Bogus{});
    pass.SetScissor(0, 0, 1, 1);
    log::LogCapture capture;
    backend.ExecuteRenderPass(pass);
    // The error names the rejected value and its offset. The offset is 24, so the viewport record
    // before it fills bytes 0 to 23.
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"ReplayRenderPass: invalid record 14 at byte 24"});
    // Records before the bad one run and those after it are dropped, yet EndPass is still issued
    // and the pass is still emptied.
    EXPECT_EQ(backend.CountCalls(CallKind::SetViewport), 1u);
    EXPECT_EQ(backend.CountCalls(CallKind::SetScissor), 0u);
    EXPECT_EQ(backend.CountCalls(CallKind::EndPass), 1u);
    EXPECT_EQ(pass.GetSize(), 0u);
}

}  // namespace
}  // namespace talvo::render

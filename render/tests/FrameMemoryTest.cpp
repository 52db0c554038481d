// Frame tracking and the uniform pool that depends on it.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/log/LogCapture.h"
#include "render/recording/RecordingBackend.h"
#include "render/backend/RenderPass.h"
#include "render/backend/UniformBlockRef.h"

namespace talvo::render {
namespace {

TEST(FrameTrackerTest, FramesCompleteOnceTheirFencesSignal) {
    RecordingBackend backend;
    for (int32_t frame = 0; frame < 3; ++frame) {
        backend.BeginFrame(frame);
        backend.EndFrame();
    }
    backend.BeginFrame(3);  // fences frame 2
    EXPECT_EQ(backend.GetFrameTracker().GetPoolSize(), 3u);
    backend.EndFrame();
    EXPECT_EQ(backend.GetCompletedFrame(), -1);

    backend.SignalFences();
    backend.EndFrame();
    EXPECT_EQ(backend.GetCompletedFrame(), 2);
    // The three entries are free again and take the fences of the following frames.
    for (int32_t frame = 4; frame < 7; ++frame) {
        backend.BeginFrame(frame);
        backend.EndFrame();
    }
    EXPECT_EQ(backend.GetFrameTracker().GetPoolSize(), 3u);
    EXPECT_EQ(backend.GetCompletedFrame(), 2);
}

// A frame's passes run after its EndFrame; its fence must come after them, or the frame would be
// reported finished while the GPU may still be reading its memory.
TEST(FrameTrackerTest, AFrameIsFencedAfterItsPasses) {
    RecordingBackend backend;
    auto framebuffer = backend.CreateOffscreenFramebuffer(Size2i(4, 4), FramebufferDesc{});
    RenderPass pass(backend, framebuffer.get());

    backend.BeginFrame(0);
    backend.EndFrame();
    EXPECT_EQ(backend.GetFrameTracker().GetPoolSize(), 0u);
    backend.SignalFences();  // everything issued up to the passes has finished
    pass.SetViewport(0, 0, 4, 4);
    backend.ExecuteRenderPass(pass);
    backend.EndFrame();
    EXPECT_EQ(backend.GetCompletedFrame(), -1);

    backend.BeginFrame(1);
    EXPECT_EQ(backend.GetFrameTracker().GetPoolSize(), 1u);
    backend.EndFrame();
    EXPECT_EQ(backend.GetCompletedFrame(), -1);
    backend.SignalFences();
    backend.EndFrame();
    EXPECT_EQ(backend.GetCompletedFrame(), 0);
}

class UniformPoolTest : public ::testing::Test {
protected:
    RecordingBackend backend;
    std::unique_ptr<UniformBuffer> buffer = backend.CreateUniformBuffer();
    std::vector<uint8_t> bytes = std::vector<uint8_t>(UniformPool::kBufferBytes, 0xAB);

    const UniformPool& Pool() const { return static_cast<RecordingUniformBuffer&>(*buffer).GetPool(); }
};

// Blocks start at the device's offset alignment (raised to a multiple of 16 bytes) and take whole
// 16-byte units: 260 bytes take 17, so a block's tail is never cut off its bound range.
TEST_F(UniformPoolTest, BlocksGoAtTheDeviceAlignmentWithSizesInUnits) {
    const int32_t lengths[] = {20, 64, 352, 0, 260, 256};
    const uint32_t sizeUnits[] = {2, 4, 22, 1, 17, 16};
    struct Case {
        int32_t alignment;
        int32_t poolAlignment;
        uint32_t offsetUnits[6];
    };
    const Case cases[] = {
        {256, 256, {0, 16, 32, 64, 80, 112}},
        {16, 16, {0, 2, 6, 28, 29, 46}},
        {4, 16, {0, 2, 6, 28, 29, 46}},
        {48, 48, {0, 3, 9, 33, 36, 54}},
    };
    for (const Case& c : cases) {
        RecordingBackend device(DeviceCaps{.maxTextureSize = 4096, .multisampling = true,
                                           .uniformOffsetAlignment = c.alignment});
        auto uniforms = device.CreateUniformBuffer();
        EXPECT_EQ(static_cast<RecordingUniformBuffer&>(*uniforms).GetPool().GetAlignment(), c.poolAlignment);
        for (size_t i = 0; i < std::size(lengths); ++i) {
            EXPECT_EQ(uniforms->Upload(bytes.data(), lengths[i]), PackUniformBlockRef(0, sizeUnits[i], c.offsetUnits[i]))
                << c.alignment << ": " << lengths[i];
        }
    }
}

TEST_F(UniformPoolTest, FullBufferMovesToAnotherUntilTheGpuFinishedTheFirst) {
    backend.BeginFrame(0);
    // 4,080-byte blocks at 4,096-byte steps: the last of 256 ends at 1 MB exactly.
    for (uint32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(buffer->Upload(bytes.data(), 4080), PackUniformBlockRef(0, 255, i * 256)) << i;
    }
    EXPECT_EQ(buffer->Upload(bytes.data(), 16), PackUniformBlockRef(1, 1, 0));  // would end past 1 MB
    buffer->Reset();
    EXPECT_EQ(buffer->Upload(bytes.data(), 16), PackUniformBlockRef(2, 1, 0));  // frame 0 still in flight
    buffer->Reset();
    backend.EndFrame();

    backend.BeginFrame(1);
    backend.EndFrame();
    backend.BeginFrame(2);
    backend.SignalFences();
    backend.EndFrame();
    ASSERT_EQ(backend.GetCompletedFrame(), 1);
    EXPECT_EQ(buffer->Upload(bytes.data(), 16), PackUniformBlockRef(0, 1, 0));
    EXPECT_EQ(Pool().GetBufferCount(), 3u);
}

TEST_F(UniformPoolTest, BlocksThatCannotBeReferencedFail) {
    log::LogCapture capture;
    EXPECT_EQ(buffer->Upload(bytes.data(), 255 * 16 + 1), 0u);
    EXPECT_EQ(buffer->Upload(nullptr, 16), 0u);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"UniformBuffer::Upload: block of 4081 bytes is larger than 4080 bytes",
                                        "UniformBuffer::Upload: invalid block of 16 bytes"}));
    EXPECT_EQ(buffer->Upload(bytes.data(), 16), PackUniformBlockRef(0, 1, 0));
}

}  // namespace
}  // namespace talvo::render

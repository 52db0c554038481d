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

TEST_F(UniformPoolTest, BlocksGoAt256ByteStepsWithSizesInUnits) {
    struct Case {
        int32_t length;
        uint32_t offsetUnits;
        uint32_t sizeUnits;
    };
    // 260 bytes need two units; rounding the length down to 16-byte constants first would bind
    // only one and cut the block's tail off.
    const Case cases[] = {{20, 0, 1}, {64, 1, 1}, {352, 2, 2}, {0, 4, 1}, {260, 5, 2}, {256, 7, 1}};
    for (const Case& c : cases) {
        const uint32_t reference = buffer->Upload(bytes.data(), c.length);
        EXPECT_EQ(reference, PackUniformBlockRef(0, c.sizeUnits, c.offsetUnits)) << c.length;
    }
}

TEST_F(UniformPoolTest, FullBufferMovesToAnotherUntilTheGpuFinishedTheFirst) {
    backend.BeginFrame(0);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(buffer->Upload(bytes.data(), 255 * 256), PackUniformBlockRef(0, 255, i * 255));
    }
    EXPECT_EQ(buffer->Upload(bytes.data(), 4096), PackUniformBlockRef(0, 16, 4080));  // ends at 1 MB exactly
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
    EXPECT_EQ(buffer->Upload(bytes.data(), 255 * 256 + 1), 0u);
    EXPECT_EQ(buffer->Upload(nullptr, 16), 0u);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"UniformBuffer::Upload: block of 65281 bytes is larger than 65280 bytes",
                                        "UniformBuffer::Upload: invalid block of 16 bytes"}));
    EXPECT_EQ(buffer->Upload(bytes.data(), 16), PackUniformBlockRef(0, 1, 0));
}

}  // namespace
}  // namespace talvo::render

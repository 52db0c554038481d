// The persistently mapped ring streamed bytes are written into: it hands out bytes again only once
// the frame that used them is known finished, grows rather than overwrite what queued draws read,
// and pictures drawn from it match the unbatched ones while it wraps within and across frames.
#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "render/backend/FrameTracker.h"
#include "render/gl/StreamRing.h"
#include "render/gl/testing/GLFixture.h"

namespace talvo::render::test {
namespace {

// Fences that signal when the test says so.
class ManualFences final : public FenceSource {
public:
    Fence Place() override {
        placed_.push_back(false);
        return reinterpret_cast<Fence>(placed_.size());
    }
    Status Poll(Fence fence) override {
        return placed_[reinterpret_cast<size_t>(fence) - 1] ? Status::Signalled : Status::Pending;
    }
    void Delete(Fence) override {}
    void SignalAll() { std::fill(placed_.begin(), placed_.end(), true); }

private:
    std::vector<bool> placed_;
};

using StreamRingTest = GLTest;

TEST_F(StreamRingTest, BytesOfUnfinishedFramesAreNeverHandedOutAgain) {
    if (!StreamRing::IsOfferedByContext()) GTEST_SKIP() << "the context cannot map buffers persistently";
    ManualFences fences;
    FrameTracker frames(fences);
    StreamRing ring;
    constexpr size_t kCapacity = 64 * 1024;
    constexpr size_t kPiece = 20 * 1000;  // not a multiple of the alignment
    constexpr size_t kStep = 20032;       // the piece rounded up to the alignment
    ring.Init(&frames, true, kCapacity);

    frames.BeginFrame(0);
    const StreamRing::Span a = ring.Take(kPiece);
    const StreamRing::Span b = ring.Take(kPiece);
    frames.EndFrame();
    frames.BeginFrame(1);
    const StreamRing::Span c = ring.Take(kPiece);  // frame 0 is still on the GPU
    frames.EndFrame();
    ASSERT_NE(a.bytes, nullptr);
    ASSERT_NE(c.bytes, nullptr);
    EXPECT_EQ(a.offset, 0u);
    EXPECT_EQ(b.offset, kStep);
    EXPECT_EQ(c.offset, 2 * kStep);
    EXPECT_EQ(c.bytes, a.bytes + 2 * kStep);

    // Frame 0 finishes: its bytes come round again, frame 1's stay untouched.
    fences.SignalAll();
    frames.BeginFrame(2);
    frames.EndFrame();
    ASSERT_EQ(frames.GetCompletedFrame(), 0);
    const StreamRing::Span d = ring.Take(kPiece);
    const StreamRing::Span e = ring.Take(kPiece);
    EXPECT_EQ(d.offset, 0u);
    EXPECT_EQ(e.offset, kStep);
    EXPECT_EQ(ring.GetWrapCount(), 1);
    EXPECT_EQ(ring.GetStorageCount(), 1);

    // No room left before frame 1's bytes: a larger buffer rather than overwriting them.
    const StreamRing::Span f = ring.Take(kPiece);
    ASSERT_NE(f.bytes, nullptr);
    EXPECT_EQ(ring.GetStorageCount(), 2);
    EXPECT_EQ(ring.GetCapacity(), 2 * kCapacity);
    EXPECT_NE(f.buffer, a.buffer);
    EXPECT_EQ(f.offset, 0u);
}

TEST_F(StreamRingTest, OutsideFramesAFullRingTellsTheCallerInsteadOfGrowing) {
    if (!StreamRing::IsOfferedByContext()) GTEST_SKIP() << "the context cannot map buffers persistently";
    ManualFences fences;
    FrameTracker frames(fences);
    StreamRing ring;
    ring.Init(&frames, true, 8192);
    EXPECT_NE(ring.Take(3000).bytes, nullptr);
    EXPECT_NE(ring.Take(3000).bytes, nullptr);
    EXPECT_EQ(ring.Take(3000).bytes, nullptr);
    EXPECT_EQ(ring.Take(0).bytes, nullptr);
    EXPECT_EQ(ring.Take(StreamRing::kMaxBytes + 1).bytes, nullptr);
    EXPECT_EQ(ring.GetStorageCount(), 1);
    // Any finished frame frees bytes taken before the first frame.
    frames.BeginFrame(0);
    frames.EndFrame();
    fences.SignalAll();
    frames.BeginFrame(1);
    frames.EndFrame();
    EXPECT_EQ(ring.Take(3000).offset, 0u);

    StreamRing off;
    off.Init(&frames, false);
    EXPECT_EQ(off.Take(16).bytes, nullptr);
}

// Many frames of streamed quads, each frame's content different and each frame drawn into its own
// target, read back only after the last: with a ring far smaller than what the frames stream it
// wraps within frames and across them, and every picture is the unbatched one.
TEST_F(StreamRingTest, PicturesSurviveTheRingWrappingWithinAndAcrossFrames) {
    BufferObject* quad = MakeVertices({0, 0, 1, 0, 1, 1, 0, 1});
    BufferObject* indices = MakeIndices16({0, 1, 3, 3, 1, 2});
    constexpr int kFrames = 12;
    int32_t frameNumber = 0;
    auto drawFrames = [&](bool merge, bool ring) {
        backend->SetMergeDraws(merge);
        backend->SetStreamRing(ring, 16 * 1024);
        std::vector<Target> targets;
        for (int frame = 0; frame < kFrames; ++frame) {
            backend->BeginFrame(frameNumber++);
            // Three passes a frame, of different sizes, the last one larger than the ring at first.
            for (int part = 0; part < 3; ++part) {
                targets.push_back(MakeTarget(40, 40, FramebufferDesc{}, RGBA{0, 0, 255, 255}));
                RenderPass& pass = *targets.back().pass;
                const int quads = 30 + 60 * part + (frame % 4) * 10;
                for (int i = 0; i < quads; ++i) {
                    const float x = float((i * 7 + frame * 5 + part * 3) % 34);
                    const float y = float((i * 11 + frame * 3) % 34);
                    const Block vertex = Block(64).M(0, PixelMatrix(40, 40) *
                                                            glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0)) *
                                                            glm::scale(glm::mat4(1.0f), glm::vec3(6, 5, 1)));
                    const float t = float((i + frame * 13 + part * 29) % 64) / 64.0f;
                    const Block pixel = Block(32).F(0, {t, 1 - t, float(frame) / kFrames, 0.6f, 1});
                    pass.SetUniforms(vertex.Data(), vertex.Size(), pixel.Data(), pixel.Size());
                    pass.SetPipeline(pipelines.GetPipeline(PipelineIndex::SolidFill), PremultipliedAlphaState);
                    pass.DrawMeshRange(quad, 0, indices, 0, false, PrimitiveKind::Triangles, 0, 0, 6);
                }
                backend->ExecuteRenderPass(pass);
            }
            if (frame % 3 == 2) glFinish();  // some frames are known finished before the next begins
            backend->EndFrame();
        }
        std::vector<std::vector<RGBA>> pictures;
        for (Target& target : targets) pictures.push_back(Read(target));
        return pictures;
    };
    const std::vector<std::vector<RGBA>> unbatched = drawFrames(false, true);
    const std::vector<std::vector<RGBA>> streamed = drawFrames(true, true);
    const StreamRing& ring = backend->GetStreamRing();
    if (StreamRing::IsOfferedByContext()) {
        EXPECT_GT(ring.GetWrapCount(), 0);
        EXPECT_GT(ring.GetStorageCount(), 1);  // a frame outgrew the ring
    }
    ASSERT_EQ(unbatched.size(), streamed.size());
    for (size_t i = 0; i < unbatched.size(); ++i) EXPECT_EQ(unbatched[i], streamed[i]) << "pass " << i;
    // The copying path where the ring is off draws the same.
    const std::vector<std::vector<RGBA>> copied = drawFrames(true, false);
    EXPECT_EQ(copied, unbatched);
}

}  // namespace
}  // namespace talvo::render::test

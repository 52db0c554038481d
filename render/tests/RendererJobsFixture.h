#pragma once
// The headless renderer with the image jobs running, for resources that load over a few frames:
// frames run until a condition holds, each frame's end issuing jobs and uploads and their
// completions arriving between frames.

#include <cstdint>
#include <functional>

#include "foundation/testing/TestJobSystem.h"
#include "render/core/ImageResourceManager.h"
#include "render/core/testing/HeadlessRenderer.h"

namespace talvo::render::test {

class RendererWithJobsTest : public HeadlessRendererTest {
protected:
    explicit RendererWithJobsTest(int32_t maxFrames) : maxFrames_(maxFrames) {}

    void SetUp() override {
        HeadlessRendererTest::SetUp();
        if (HasFatalFailure()) return;
        jobs.Start();
    }
    void TearDown() override {
        // Resources go while the jobs that may still point at them can be cancelled.
        GetImageResourceManager().DestroyAll();
        jobs.Stop();
        HeadlessRendererTest::TearDown();
    }

    // `each` runs inside every frame, between its begin and end.
    bool RunFramesUntil(const std::function<bool()>& done, const std::function<void()>& each = {}) {
        for (int32_t frame = 0; frame < maxFrames_ && !done(); ++frame) {
            renderer.BeginFrame();
            if (each) each();
            renderer.EndFrame();
            if (!jobs.Settle()) return false;
        }
        return done();
    }

    talvo::testing::TestJobSystem jobs;

private:
    int32_t maxFrames_;
};

}  // namespace talvo::render::test

#pragma once
// The canvas fixture with the image jobs running, for images that load over a few frames.

#include "foundation/testing/TestJobSystem.h"
#include "render/canvas/testing/CanvasFixture.h"

namespace talvo::render::test {

class CanvasWithJobsTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        jobs.Start();
    }
    void TearDown() override {
        // Loads still in flight finish before the renderer lets go of their image.
        jobs.Settle();
        CanvasTest::TearDown();
        jobs.Stop();
    }

    talvo::testing::TestJobSystem jobs;
};

}  // namespace talvo::render::test

/*
 * Tests the mode controller over a scene holding a single rectangle, on a 16:9 camera, with a
 * recorder that logs the calls it makes on videos. The controller writes its results straight into
 * the scene: content and background opacity, and the first (presenter) and second (screen-share)
 * layers. Each test reads those back after changing a mode, the webcam flag, the presenter's video
 * size or the single-object state. Animated changes only move when Update is given times.
 */
#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "viewer/kesto/ViewModeController.h"
#include "viewer/tests/KestoDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;
using Calls = std::vector<std::string>;

class ViewModeControllerTest : public ::testing::Test {
protected:
    // The reset may itself record calls; clearing afterwards leaves each test only the calls it
    // causes.
    ViewModeControllerTest() {
        scene.GetCameraController().SetAspectRatio(16.0f / 9.0f);
        modes.Reset();
        videos.calls.clear();
    }
    // The vec4 packs position into x and y and size into z and w, all as fractions of the frame.
    void ExpectRect(const kesto::ScreenShareRect& rect, glm::vec4 expected) {
        EXPECT_NEAR(rect.position.x, expected.x, 1e-5);
        EXPECT_NEAR(rect.position.y, expected.y, 1e-5);
        EXPECT_NEAR(rect.size.x, expected.z, 1e-5);
        EXPECT_NEAR(rect.size.y, expected.w, 1e-5);
        EXPECT_FLOAT_EQ(rect.cornerRadius, 0.006f);
    }

    LoadedScene loaded{RootWithRects({"r"})};
    Scene& scene = loaded.scene;
    RecordingActions videos;
    // Declared after the scene and the recorder so it is built with both already alive.
    kesto::ViewModeController modes{scene, videos};
};

TEST_F(ViewModeControllerTest, ScreenShareRectanglesFitTheSharedVideoInTheFrame) {
    // 1920 x 1080 units with a margin of 18: full 1856 x 1044 at (32, 18); side 1044 x 587.25 at
    // (858, 246.375) in the square box of side 1044.
    modes.SetPresenterVideoSize(1280, 720);
    ExpectRect(modes.GetFullRect(), {32.0f / 1920, 18.0f / 1080, 1856.0f / 1920, 1044.0f / 1080});
    ExpectRect(modes.GetSideRect(), {858.0f / 1920, 246.375f / 1080, 1044.0f / 1920, 587.25f / 1080});
    // A missing side counts as a 1 x 1 video.
    modes.SetPresenterVideoSize(0, 720);
    const kesto::ScreenShareRect unknown = modes.GetFullRect();
    modes.SetPresenterVideoSize(1, 1);
    ExpectRect(unknown, {modes.GetFullRect().position.x, modes.GetFullRect().position.y, modes.GetFullRect().size.x,
                         modes.GetFullRect().size.y});
    // The layer follows at once when the mode shows it.
    modes.SetPresenterVideoSize(1280, 720);
    modes.SetViewMode(5, false);
    EXPECT_NEAR(scene.GetSecondLayer()->GetSize().x, 1856.0f / 1920, 1e-5);
    EXPECT_FLOAT_EQ(scene.GetSecondLayer()->GetValue(), 0.006f);
}

TEST_F(ViewModeControllerTest, ModesDecideWhatIsShownAndHidingTheContentPausesVideos) {
    // One row per mode and webcam setting, giving the expected opacities of content, presenter
    // layer and screen-share layer; the background stays at 1 for every row.
    const struct {
        int32_t mode;
        bool webcam;
        float content, presenter, screenShare;
    } cases[] = {
        {0, true, 1, 0, 0}, {1, true, 1, 1, 0}, {1, false, 1, 0, 0}, {2, false, 0, 1, 0},
        {4, true, 0, 1, 1}, {4, false, 0, 0, 1}, {5, true, 0, 0, 1}, {6, true, 0, 1, 1},
    };
    for (const auto& c : cases) {
        modes.EnableWebcam(c.webcam);
        modes.SetViewMode(c.mode, false);
        EXPECT_EQ(scene.GetContentOpacity(), c.content) << c.mode;
        EXPECT_EQ(scene.GetFirstLayer()->GetOpacity(), c.presenter) << c.mode << " " << c.webcam;
        EXPECT_EQ(scene.GetSecondLayer()->GetOpacity(), c.screenShare) << c.mode;
        EXPECT_EQ(scene.GetBackgroundOpacity(), 1.0f) << c.mode;
    }

    // Starts from mode 0, where the content is shown, and clears the calls so only the next two
    // changes count.
    modes.SetViewMode(0, false);
    videos.calls.clear();
    // Mode 5 hides the content, so one pause; mode 2 keeps it hidden and adds none.
    modes.SetViewMode(5, true);
    modes.SetViewMode(2, true);
    EXPECT_EQ(videos.calls, Calls{"PauseAllEmbeddedVideos()"});  // only when the content goes away

    log::LogCapture capture;
    // An unknown mode is logged and leaves the last good mode in place.
    modes.SetViewMode(7, false);
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "ViewModeController::SetViewMode: unknown view mode 7"));
    EXPECT_EQ(modes.GetMode(), 2);
}

TEST_F(ViewModeControllerTest, ChangesFadeOverHalfASecondAndTheSameModeAnimatedDoesNothing) {
    modes.SetViewMode(5, true);
    EXPECT_TRUE(modes.IsAnimating());
    modes.Update(10.0);  // the clips start here
    modes.Update(10.25);
    // A quarter second into the half-second fade: content falls from 1 to 0.5 and the screen-share
    // layer rises from 0 to 0.5.
    EXPECT_NEAR(scene.GetContentOpacity(), 0.5f, 1e-5);
    EXPECT_NEAR(scene.GetSecondLayer()->GetOpacity(), 0.5f, 1e-5);
    modes.Update(11.0);
    EXPECT_EQ(scene.GetContentOpacity(), 0.0f);
    EXPECT_FALSE(modes.IsAnimating());

    // Already in mode 5, an animated request starts nothing.
    modes.SetViewMode(5, true);
    EXPECT_FALSE(modes.IsAnimating());
    scene.GetSecondLayer()->SetOpacity(0.25f);
    modes.SetViewMode(5, false);  // re-applied at once
    EXPECT_EQ(scene.GetSecondLayer()->GetOpacity(), 1.0f);
}

TEST_F(ViewModeControllerTest, ASingleObjectHidesTheBackgroundAndThePresenterOfMode1) {
    modes.SetViewMode(1, false);
    modes.SetSingleObjectShown(true, false, 0.0f, 0.0f);
    modes.EnableWebcam(true);
    // In mode 1 the shown object keeps the presenter hidden even after the webcam is enabled.
    EXPECT_EQ(scene.GetFirstLayer()->GetOpacity(), 0.0f);
    EXPECT_EQ(scene.GetBackgroundOpacity(), 0.0f);
    modes.SetSingleObjectShown(false, true, 0.15f, 0.2f);
    modes.Update(0.0);
    modes.Update(0.1);
    EXPECT_EQ(scene.GetBackgroundOpacity(), 0.0f);  // still waiting for the delay
    modes.Update(1.0);
    EXPECT_EQ(scene.GetBackgroundOpacity(), 1.0f);
    EXPECT_EQ(scene.GetFirstLayer()->GetOpacity(), 1.0f);

    // The restored mode and webcam flag are reported back unchanged.
    modes.RestoreState({.mode = 2, .webcamEnabled = false});
    EXPECT_EQ(modes.GetState().mode, 2);
    EXPECT_FALSE(modes.GetState().webcamEnabled);
}

}  // namespace
}  // namespace talvo::viewer

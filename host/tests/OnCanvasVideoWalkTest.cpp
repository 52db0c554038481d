// A topic presentation whose video plays on the canvas, run as the program runs it: the program's
// media back end installed, on-canvas playback switched on in the engine's configuration and a clip
// made by the ffmpeg program at test time. Stepping onto the video plays it and stepping off pauses
// it; a presentation that starts on the video plays it once the player has opened the clip.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/media/MediaServices.h"
#include "foundation/testing/TempFolder.h"
#include "host/app/MediaBackEnd.h"
#include "host/tests/VideoBundle.h"
#include "mam/manager/MediaAssetManager.h"
#include "platform/SDLRunLoop.h"
#include "platform/testing/PlatformFixture.h"
#include "render/core/RenderSystemService.h"
#include "render/scene/ImageEntity.h"
#include "viewer/app/ViewerApp.h"
#include "viewer/app/ViewerAppImpl.h"
#include "viewer/navigation/NavigationCommand.h"
#include "viewer/views/OnCanvasVideoView.h"

namespace talvo::host {
namespace {

class OnCanvasVideoWalkTest : public platform::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (!HasFfmpegProgram()) GTEST_SKIP() << "the ffmpeg program is missing";
        render::RegisterRenderSystem();
        InstallMediaServices(HostMediaServices());
        EngineInitParams params;
        params.foundation.data_folder = folder.File("data");
        params.foundation.cache_folder = folder.File("cache");
        params.foundation.temp_folder = folder.File("temp");
        params.config_data["viewer.view.video.on_canvas_playback"] = true;
        ASSERT_TRUE(Engine::Get().Init(params, &loop));
        engineStarted = true;
        mediaAssets = mam::CreateMediaAssetManager(GetEngineScheduler());
        window = std::make_unique<platform::test::TestWindow>(320, 180);
        ASSERT_TRUE(app.Init(window->window.get()));
    }
    void TearDown() override {
        if (engineStarted) {
            app.Shutdown();
            mediaAssets.reset();
            Engine::Get().Shutdown();
            window.reset();
            InstallMediaServices({});
        }
        PlatformTest::TearDown();
    }

    // The bundle's video view, once the presentation opened.
    viewer::OnCanvasVideoView* Open() {
        if (app.OpenFromFileLocal(Path(Root::None, folder.File("bundle/talvo.xml")), "video-walk", std::string(),
                                  *mediaAssets, 0) != viewer::ViewerOpenResult::Opened) {
            return nullptr;
        }
        viewer::ZObject* object = app.GetImpl().GetViewer().GetPresentation().GetScene().FindObject("v");
        return object != nullptr ? dynamic_cast<viewer::OnCanvasVideoView*>(object->GetView()) : nullptr;
    }
    bool RunUntil(const std::function<bool()>& done, int turns = 3000) {
        for (int i = 0; i < turns && !done(); ++i) loop.RunOnce();
        return done();
    }
    platform::SDLRunLoop loop;
    test::TempFolder folder;
    bool engineStarted = false;
    std::unique_ptr<mam::IMediaAssetManager> mediaAssets;
    std::unique_ptr<platform::test::TestWindow> window;
    viewer::ViewerApp app;
};

TEST_F(OnCanvasVideoWalkTest, SteppingOntoTheVideoPlaysItAndSteppingOffPausesIt) {
    ASSERT_TRUE(WriteVideoBundle(folder.File("bundle"), false));
    viewer::OnCanvasVideoView* video = Open();
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(RunUntil([&] { return video->IsPrepared(); })) << "the program's player opens the clip";
    EXPECT_GT(video->GetDuration(), 9900) << "the ten-second clip";
    viewer::INavigationSystem& navigation = *app.GetNavigationSystem();
    EXPECT_EQ(navigation.GetCurrentPathPosition(), (viewer::PathPosition{0, 0}));
    EXPECT_FALSE(video->IsPlaying()) << "the page shows the video without playing it";

    navigation.ExecuteCommand(viewer::NavigationCommand::Step(true));
    EXPECT_EQ(navigation.GetCurrentPathPosition(), (viewer::PathPosition{0, 1}));
    ASSERT_TRUE(RunUntil([&] { return video->IsPlaying() && video->GetVideoEntity()->IsVisible(); }))
        << "the zoom to the video plays it and its frames show";
    ASSERT_TRUE(RunUntil([&] { return video->GetPosition() > 0; })) << "the playback moves on";

    navigation.ExecuteCommand(viewer::NavigationCommand::Step(false));
    EXPECT_TRUE(RunUntil([&] { return !video->IsPlaying(); })) << "back on the page the video pauses";
}

TEST_F(OnCanvasVideoWalkTest, APresentationThatStartsOnTheVideoPlaysItOnceThePlayerIsOpen) {
    ASSERT_TRUE(WriteVideoBundle(folder.File("bundle"), true));
    viewer::OnCanvasVideoView* video = Open();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(app.GetNavigationSystem()->GetCurrentPathPosition(), (viewer::PathPosition{0, 1}));
    // The navigation asked for the playback as it started, before the view had made its player; the
    // clip then plays on from its start rather than leaping to its end at the first frame.
    ASSERT_TRUE(RunUntil([&] { return video->IsPlaying() && video->GetVideoEntity()->IsVisible(); }));
    EXPECT_TRUE(RunUntil([&] { return video->GetPosition() > 0; }));
    EXPECT_TRUE(video->IsPlaying());
    EXPECT_LT(video->GetPosition(), 9000);
}

}  // namespace
}  // namespace talvo::host

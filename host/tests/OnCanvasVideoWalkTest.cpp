// A topic presentation whose video plays on the canvas, run as the program runs it: the program's
// media back end installed, on-canvas playback switched on in the engine's configuration and a clip
// made by the ffmpeg program at test time. The configuration reaches the viewer, and the program's
// player opens the clip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <tinyxml2.h>

#include "assets/manager/MediaAssetManager.h"
#include "document/generated/Model.h"
#include "document/tinyzdom2/xml/Document.h"
#include "engine/Engine.h"
#include "engine/media/MediaServices.h"
#include "foundation/testing/TempFolder.h"
#include "host/app/MediaBackEnd.h"
#include "platform/SDLRunLoop.h"
#include "platform/testing/PlatformFixture.h"
#include "render/core/RenderSystemService.h"
#include "viewer/app/ViewerApp.h"
#include "viewer/app/ViewerAppImpl.h"
#include "viewer/views/OnCanvasVideoView.h"

namespace talvo::host {
namespace {

namespace tz = tinyzdom2;

// A kesto document of a square, "r", and a video file, "v", side by side; the path goes from the
// square to the video.
bool WriteBundle(const std::string& folder) {
    tz::talvo root;
    root.SetTalvoType(tz::TalvoType(tz::TalvoType::kKesto));
    auto square = std::make_unique<tz::ZSquare>();
    square->SetId("r");
    square->SetWidth(480);
    square->SetHeight(270);
    square->SetLocalToWorld(tz::Transform2D{.x = -1000, .y = 0, .scale = 1});
    root.MutableZObjects().push_back(std::move(square));
    auto video = std::make_unique<tz::ZVideo>();
    video->SetId("v");
    video->SetVideoType("video");
    video->SetOnlineAssetUrl("https://videos.invalid/red.mp4");
    root.MutableZObjects().push_back(std::move(video));
    for (const char* target : {"r", "v"}) {
        auto step = std::make_unique<tz::FlyToObject>();
        step->SetTarget(target);
        root.MutablePath().push_back(std::move(step));
    }
    tinyxml2::XMLDocument document;
    if (!tinyzdom2::xml::WriteDocumentRoot(root, document).empty()) return false;
    std::filesystem::create_directories(folder + "/videos");
    if (document.SaveFile((folder + "/talvo.xml").c_str()) != tinyxml2::XML_SUCCESS) return false;
    // Two seconds of plain red.
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:size=64x48:rate=25:duration=2 "
                                "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + folder + "/videos/red.mp4'";
    return std::system(command.c_str()) == 0;
}

class OnCanvasVideoWalkTest : public platform::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "the ffmpeg program is missing";
        ASSERT_TRUE(WriteBundle(folder.File("bundle")));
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

TEST_F(OnCanvasVideoWalkTest, TheProgramsPlayerOpensTheClipOfAnOnCanvasVideo) {
    ASSERT_EQ(app.OpenFromFileLocal(Path(ROOT_NONE, folder.File("bundle/talvo.xml")), "video-walk", std::string(),
                                    *mediaAssets, 0),
              viewer::ViewerOpenResult::kOpened);
    viewer::Viewer& shown = app.GetImpl().GetViewer();
    auto* video =
        dynamic_cast<viewer::OnCanvasVideoView*>(shown.GetPresentation().GetScene().FindObject("v")->GetView());
    ASSERT_NE(video, nullptr) << "the video plays on the canvas";
    ASSERT_TRUE(RunUntil([&] { return video->IsPrepared(); })) << "the program's player opens the clip";
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_GT(video->GetDuration(), 1900) << "the two-second clip";
}

}  // namespace
}  // namespace talvo::host

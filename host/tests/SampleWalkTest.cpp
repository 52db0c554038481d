// Each sample presentation shipped with the program, stepped through in a window with the keys a
// user presses: every position of the path is reached, the camera lands on what that position shows,
// and nothing on the way logs an error.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "host/info/PresentationInfo.h"
#include "mam/manager/MediaAssetManager.h"
#include "platform/KeyCodes.h"
#include "platform/SDLRunLoop.h"
#include "platform/testing/PlatformFixture.h"
#include "render/canvas/CanvasRenderer.h"
#include "render/core/RenderSystemService.h"
#include "render/core/Renderer.h"
#include "render/vector/XVGServiceSet.h"
#include "viewer/app/PresentationNavigation.h"
#include "viewer/app/ViewerApp.h"
#include "viewer/app/ViewerAppImpl.h"

namespace talvo::host {
namespace {

struct Sample {
    const char* folder;
    int32_t documentType;
};

std::string SampleName(const ::testing::TestParamInfo<Sample>& info) {
    return info.param.documentType == viewer::kMorenDocumentType ? "Moren" : "Kesto";
}

bool Near(double a, double b, double scale) { return std::abs(a - b) <= 1e-4 * scale; }

// The camera is where the position's object puts it, up to rounding.
::testing::AssertionResult SameView(const viewer::Camera& live, const viewer::Camera& expected) {
    const double scale = std::max(std::abs(expected.sx), std::abs(expected.sy));
    const float turn = std::abs(live.r - expected.r);
    if (Near(live.px, expected.px, scale) && Near(live.py, expected.py, scale) && Near(live.sx, expected.sx, scale) &&
        Near(live.sy, expected.sy, scale) && std::min(turn, 360.0f - turn) < 0.01f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the camera is " << live << ", the position shows " << expected;
}

class SampleWalkTest : public platform::test::PlatformTest, public ::testing::WithParamInterface<Sample> {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        render::RegisterRenderSystem();
        // The program's vector-graphics services: the sample shows a SWF file.
        vectorGraphics = std::make_unique<render::XVGServiceSet>(render::Renderer::Get(), render::CanvasRenderer::Get());
        EngineInitParams params;
        params.foundation.data_folder = folder.File("data");
        params.foundation.cache_folder = folder.File("cache");
        params.foundation.temp_folder = folder.File("temp");
        ASSERT_TRUE(Engine::Get().Init(params, &loop));
        mediaAssets = mam::CreateMediaAssetManager(GetEngineScheduler());
        window = std::make_unique<platform::test::TestWindow>(480, 270);
        ASSERT_TRUE(app.Init(window->window.get()));
    }
    void TearDown() override {
        app.Shutdown();
        mediaAssets.reset();
        Engine::Get().Shutdown();
        vectorGraphics.reset();
        window.reset();
        PlatformTest::TearDown();
    }

    bool RunUntil(const std::function<bool()>& done, int turns = 3000) {
        for (int i = 0; i < turns && !done(); ++i) loop.RunOnce();
        return done();
    }
    // A key pressed and let go at once.
    void Press(int64_t key) {
        platform::Event event{};
        event.type = platform::EventType::KeyDown;
        event.key.keyCode = key;
        window->window->DispatchEvent(event);
        event.type = platform::EventType::KeyUp;
        window->window->DispatchEvent(event);
    }

    std::unique_ptr<render::XVGServiceSet> vectorGraphics;
    platform::SDLRunLoop loop;
    test::TempFolder folder;
    std::unique_ptr<mam::IMediaAssetManager> mediaAssets;
    std::unique_ptr<platform::test::TestWindow> window;
    viewer::ViewerApp app;
};

TEST_P(SampleWalkTest, EveryPositionIsReachedByTheKeysAndShownWithoutErrors) {
    const std::string bundle = std::string(TALVO_SOURCE_DIR) + "/" + GetParam().folder;
    const PresentationInfo info(bundle + "/talvo.json");
    EXPECT_NE(info.GetWindowTitle(), "talvo-viewer") << "the sample names itself";
    log::LogCapture capture;
    ASSERT_EQ(app.OpenFromFileLocal(Path(Root::None, bundle + "/talvo.xml"), info.oid, std::string(), *mediaAssets,
                                    info.logo_type),
              viewer::ViewerOpenResult::Opened);
    viewer::Viewer& shown = app.GetImpl().GetViewer();
    EXPECT_EQ(shown.GetPresentation().GetDocument().GetRoot().GetTalvoType().GetValue(), GetParam().documentType);
    viewer::INavigationSystem* navigation = shown.GetNavigationSystem();
    ASSERT_NE(navigation, nullptr);
    ASSERT_TRUE(RunUntil([&] { return shown.GetLoadingStatus() == viewer::LoadingStatus::Loaded; }))
        << "every object of the sample loads";

    const viewer::CameraController& cameras = shown.GetPresentation().GetScene().GetCameraController();
    auto settle = [&] {
        return RunUntil([&] { return !navigation->IsInFlight() && !navigation->GetAnimatingSignal().Get(); });
    };
    auto expectShown = [&](const viewer::PathPosition& position) {
        EXPECT_EQ(navigation->GetCurrentPathPosition(), position);
        EXPECT_TRUE(SameView(cameras.GetCamera(), navigation->GetCameraForObjectAt(position, cameras.GetAspectRatio())))
            << position;
    };

    // Home goes to the start; Right and Page Down step on, through fade-ins and zooms, until the path
    // ends; Left goes back, End to the last position and Home to the first again.
    Press(platform::keys::Home);
    ASSERT_TRUE(settle());
    const int count = navigation->GetNavigablePositionCount();
    ASSERT_GE(count, 5) << "the sample has a path worth walking";
    std::vector<viewer::PathPosition> visited{navigation->GetCurrentPathPosition()};
    EXPECT_EQ(visited.front(), navigation->GetNavigablePathPosition(0));
    expectShown(visited.front());
    for (int presses = 0; presses < 100; ++presses) {
        Press(presses % 2 == 0 ? platform::keys::Right : platform::keys::PageDown);
        ASSERT_TRUE(settle()) << "after " << visited.back();
        const viewer::PathPosition now = navigation->GetCurrentPathPosition();
        if (now == visited.back()) break;
        EXPECT_LT(visited.back(), now) << "steps go forward";
        expectShown(now);
        visited.push_back(now);
    }
    for (int i = 0; i < count; ++i) {
        const viewer::PathPosition position = navigation->GetNavigablePathPosition(i);
        EXPECT_NE(std::find(visited.begin(), visited.end(), position), visited.end()) << position << " is never shown";
    }
    ASSERT_GE(visited.size(), 2u);
    Press(platform::keys::Left);
    ASSERT_TRUE(settle());
    expectShown(visited[visited.size() - 2]);
    Press(platform::keys::Home);
    ASSERT_TRUE(settle());
    expectShown(visited.front());
    Press(platform::keys::End);
    ASSERT_TRUE(settle());
    expectShown(visited.back());

    EXPECT_TRUE(capture.Messages(log::LogLevel::Error).empty())
        << ::testing::PrintToString(capture.Messages(log::LogLevel::Error));
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleWalkTest,
                         ::testing::Values(Sample{"examples/sample/contents.portable", viewer::kMorenDocumentType},
                                           Sample{"examples/kesto-sample/contents.portable",
                                                  viewer::kKestoDocumentType}),
                         SampleName);

}  // namespace
}  // namespace talvo::host

#include "viewer/app/ViewerApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "image/codecs/ImageRegistry.h"
#include "mam/manager/MediaAssetManager.h"
#include "platform/KeyCodes.h"
#include "platform/SDLRunLoop.h"
#include "platform/testing/PlatformFixture.h"
#include "render/core/RenderSystemService.h"
#include "viewer/app/Screenshot.h"
#include "viewer/app/ViewerAppImpl.h"
#include "viewer/assets/paths/AssetPathGenerator.h"

namespace talvo::viewer {
namespace {

// A red frame above a blue one on a 16:9 canvas; the path visits the red one, then the blue one.
// With `fadeIn`, a narrower green frame in the middle of the red frame is revealed by the first step's action.
// Without a type it is a topic presentation whose frames lie in no topic, so every step of it shows
// the overview; `moren` makes it a presentation of frames on a path, whose steps show the frames.
std::string TwoFramesDocument(bool fadeIn = false, bool moren = false) {
    auto frame = [](const char* id, int y) {
        return std::string("<zRectangleFrame><localToWorld><transform2D x=\"0\" y=\"") + std::to_string(y) +
               "\" rotation=\"0\" scale=\"1\"/></localToWorld><id><string value=\"" + id +
               "\"/></id><height><double value=\"90\"/></height><width><double value=\"160\"/></width>"
               "</zRectangleFrame>";
    };
    auto colour = [](const char* id, const char* value) {
        return std::string("<styleDeclaration><styleBlock><styleBlock><color><color value=\"") + value +
               "\"/></color></styleBlock></styleBlock><styleSelector><simpleSelector value=\"#" + id +
               "\"/></styleSelector></styleDeclaration>";
    };
    return std::string("<talvo version=\"2\" xmlns=\"http://schema.talvo.invalid/schema/talvo/2\">") +
           "<aspectRatio><aspectRatio value=\"16:9\"/></aspectRatio>"
           "<documentStyle><documentStyle><styleDeclarations><array>" +
           colour("red", "#FF0000") + colour("blue", "#0000FF") + colour("dot", "#00FF00") +
           "</array></styleDeclarations></documentStyle></documentStyle>"
           "<path><array><flyToObject>" +
           (fadeIn ? "<actions><array><fadeInObject><target><ref value=\"dot\"/></target></fadeInObject></array>"
                     "</actions>"
                   : "") +
           "<target><ref value=\"red\"/></target></flyToObject>"
           "<flyToObject><target><ref value=\"blue\"/></target></flyToObject></array></path>"
           "<zObjects><array>" +
           frame("red", -100) + frame("blue", 100) +
           (fadeIn ? frame("dot", -100).replace(frame("dot", -100).find("160"), 3, "060") : "") +
           "</array></zObjects>" +
           (moren ? "<xFields><xField name=\"talvoType\"><xEnum type=\"TalvoType\" value=\"converted-from-moren\"/>"
                    "</xField></xFields>"
                  : "") +
           "</talvo>";
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb PixelAt(const uint8_t* rgba, int32_t stride, int32_t x, int32_t y) {
    const uint8_t* p = rgba + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
    return Rgb{p[0], p[1], p[2]};
}

// Frames are filled with their colour over the white page, so red and blue come out pale.
bool IsReddish(const Rgb& c) { return c.r > c.b + 40 && c.r > c.g + 40; }
bool IsBluish(const Rgb& c) { return c.b > c.r + 40 && c.b > c.g + 40; }

std::string FirstBytes(const std::string& path, size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    return in ? bytes : std::string();
}

// The viewer application on a 320 x 180 window, with the engine on a run loop of the test's own.
class ViewerAppTest : public platform::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        render::RegisterRenderSystem();
        // The saved viewer state and the caches stay in the test's own folder, so runs do not see each other's.
        EngineInitParams params;
        params.foundation.data_folder = folder.File("data");
        params.foundation.cache_folder = folder.File("cache");
        params.foundation.temp_folder = folder.File("temp");
        ASSERT_TRUE(Engine::Get().Init(params, &loop));
        mediaAssets = mam::CreateMediaAssetManager(GetEngineScheduler());
        window = std::make_unique<platform::test::TestWindow>(320, 180);
        ASSERT_TRUE(app.Init(window->window.get()));
    }
    void TearDown() override {
        app.Shutdown();
        mediaAssets.reset();
        Engine::Get().Shutdown();
        window.reset();
        PlatformTest::TearDown();
    }

    // Turns the run loop (a frame a turn while frames are requested) until `done` holds.
    bool RunUntil(const std::function<bool()>& done, int turns = 600) {
        for (int i = 0; i < turns && !done(); ++i) loop.RunOnce();
        return done();
    }
    void RunFrames(int turns) {
        for (int i = 0; i < turns; ++i) loop.RunOnce();
    }
    // The text opened with the media (none) in the test's folder.
    ViewerOpenResult OpenXml(const std::string& xml, const std::string& oid, const std::string& revision) {
        const Path media(Root::None, folder.File("media"));
        return app.OpenFromMemory(xml, oid, revision, *mediaAssets, 0, std::make_unique<AssetPathGenerator>(media, media));
    }
    void Open() { ASSERT_EQ(OpenXml(TwoFramesDocument(), "doc", "r1"), ViewerOpenResult::Opened); }

    platform::SDLRunLoop loop;
    std::unique_ptr<mam::IMediaAssetManager> mediaAssets;
    std::unique_ptr<platform::test::TestWindow> window;
    ViewerApp app;
    test::TempFolder folder;
};

TEST_F(ViewerAppTest, OpenResultsAndTheIdsOfTheLastSuccessfulOpen) {
    log::LogCapture log;
    EXPECT_EQ(app.OpenFromFileLocal(Path(Root::None, folder.File("absent.xml")), "x", "1", *mediaAssets, 0),
              ViewerOpenResult::FileUnreadable);
    EXPECT_TRUE(log.Contains(log::LogLevel::Error, "ViewerAppImpl::OpenFromFile: Couldn't open document file: "));
    EXPECT_EQ(OpenXml("<talvo", "x", "1"), ViewerOpenResult::NotDocumentXml);
    EXPECT_EQ(app.GetOid(), "");
    EXPECT_EQ(app.GetDocumentAspectRatio(), 0.0f);

    Open();
    EXPECT_EQ(app.GetOid(), "doc");
    EXPECT_EQ(app.GetXmlRevision(), "r1");
    EXPECT_FLOAT_EQ(app.GetDocumentAspectRatio(), 16.0f / 9.0f);

    // A failed open drops what was open; the ids stay those of the last successful open.
    EXPECT_EQ(OpenXml("<talvo><zObjects>", "other", "r9"), ViewerOpenResult::NotDocumentXml);
    EXPECT_FALSE(app.HasPathPosition(PathPosition{0, 0}));
    EXPECT_EQ(app.GetOid(), "doc");
    EXPECT_EQ(app.GetXmlRevision(), "r1");
    EXPECT_FLOAT_EQ(app.GetWindowAspectRatio(), 320.0f / 180.0f);
}

TEST_F(ViewerAppTest, ScreenshotIsWrittenUprightOnceAndASecondOneIsRefused) {
    Open();
    const std::string png = folder.File("shot.png");
    int calls = 0;
    bool result = false;
    ASSERT_TRUE(app.TakeScreenshot(Path(Root::None, png), [&](bool ok) { ++calls, result = ok; }, -1.0));
    log::LogCapture log;
    int refusedCalls = 0;
    EXPECT_FALSE(app.TakeScreenshot(Path(Root::None, folder.File("second.png")), [&](bool) { ++refusedCalls; }, -1.0));
    EXPECT_TRUE(log.Contains(log::LogLevel::Error, "ViewerAppImpl::TakeScreenshot: screenshot already in progress"));

    ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
    RunFrames(5);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(result);
    EXPECT_EQ(refusedCalls, 0);

    const image::ImageDataPtr picture = image::LoadImage(Path(Root::None, png), image::ImageAllocPadding::Exact);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 320);
    ASSERT_EQ(picture->height, 180);
    // The overview: the red frame above the blue one, as on the canvas (y grows downwards).
    double redRows = 0, blueRows = 0;
    int reds = 0, blues = 0;
    for (int32_t y = 0; y < picture->height; ++y) {
        for (int32_t x = 0; x < picture->width; ++x) {
            const Rgb c = PixelAt(picture->Pixels(), picture->stride, x, y);
            if (IsReddish(c)) redRows += y, ++reds;
            if (IsBluish(c)) blueRows += y, ++blues;
        }
    }
    ASSERT_GT(reds, 100);
    ASSERT_GT(blues, 100);
    EXPECT_LT(redRows / reds, 90.0);
    EXPECT_GT(blueRows / blues, 90.0);
}

// A one-shot picture is drawn only into the capture's target: with frames neither drawn into the
// window nor presented it loads and shows the same picture.
TEST_F(ViewerAppTest, AScreenshotWithoutShownFramesIsTheSameAsWithThem) {
    const auto shoot = [&](const std::string& name) -> image::ImageDataPtr {
        Open();
        bool written = false;
        EXPECT_TRUE(app.TakeScreenshot(Path(Root::None, folder.File(name)), [&](bool ok) { written = ok; }, -1.0));
        EXPECT_TRUE(RunUntil([&] { return written; }));
        return image::LoadImage(Path(Root::None, folder.File(name)), image::ImageAllocPadding::Exact);
    };
    const image::ImageDataPtr shown = shoot("shown.png");
    app.Shutdown();
    app.SetShowsFrames(false);
    ASSERT_TRUE(app.Init(window->window.get()));
    const image::ImageDataPtr unseen = shoot("unseen.png");
    ASSERT_TRUE(shown);
    ASSERT_TRUE(unseen);
    ASSERT_EQ(unseen->width, shown->width);
    ASSERT_EQ(unseen->height, shown->height);
    int differing = 0;
    for (int32_t y = 0; y < shown->height; ++y) {
        for (int32_t x = 0; x < shown->width; ++x) {
            const Rgb a = PixelAt(shown->Pixels(), shown->stride, x, y);
            const Rgb b = PixelAt(unseen->Pixels(), unseen->stride, x, y);
            differing += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 6 ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(ViewerAppTest, JpegNamesInAnyCaseAreWrittenAsJpeg) {
    struct Case {
        const char* name;
        image::ImageFileFormat format;
    };
    for (const Case& c : {Case{"a.jpg", image::ImageFileFormat::JPEG}, Case{"a.JPG", image::ImageFileFormat::JPEG},
                          Case{"a.jpeg", image::ImageFileFormat::JPEG}, Case{"a.JpEg", image::ImageFileFormat::JPEG},
                          Case{"a.png", image::ImageFileFormat::PNG}, Case{"a", image::ImageFileFormat::PNG},
                          Case{"a.jpg.png", image::ImageFileFormat::PNG},
                          Case{"dir.jpg/shot", image::ImageFileFormat::PNG}}) {
        EXPECT_EQ(ScreenshotFileFormat(Path(Root::None, c.name)), c.format) << c.name;
    }

    Open();
    const std::string jpeg = folder.File("shot.JPEG");
    bool written = false;
    ASSERT_TRUE(app.TakeScreenshot(Path(Root::None, jpeg), [&](bool ok) { written = ok; }, -1.0));
    ASSERT_TRUE(RunUntil([&] { return written; }));
    EXPECT_EQ(FirstBytes(jpeg, 3), std::string("\xFF\xD8\xFF"));
}

TEST_F(ViewerAppTest, ATimedOutScreenshotCallsDoneOnceAndTheNextOneStillWorks) {
    Open();
    RunFrames(2);  // the frame clock runs
    int calls = 0;
    bool result = true;
    ASSERT_TRUE(app.TakeScreenshot(Path(Root::None, folder.File("late.png")), [&](bool ok) { ++calls, result = ok; },
                                   0.0));
    ASSERT_TRUE(RunUntil([&] { return calls > 0; }, 10));
    RunFrames(10);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result);

    int nextCalls = 0;
    bool nextResult = false;
    ASSERT_TRUE(app.TakeScreenshot(Path(Root::None, folder.File("next.png")),
                                   [&](bool ok) { ++nextCalls, nextResult = ok; }, -1.0));
    ASSERT_TRUE(RunUntil([&] { return nextCalls > 0; }));
    RunFrames(5);
    EXPECT_EQ(nextCalls, 1);
    EXPECT_TRUE(nextResult);
    EXPECT_EQ(calls, 1);
}

TEST_F(ViewerAppTest, ThumbnailsShowTheirPathPositionsAndInvalidOnesAreRefused) {
    ASSERT_EQ(OpenXml(TwoFramesDocument(false, true), "doc", "r1"), ViewerOpenResult::Opened);
    struct Case {
        PathPosition position;
        bool (*expected)(const Rgb&);
    };
    for (const Case& c : {Case{{0, 0}, &IsReddish}, Case{{1, 0}, &IsBluish}}) {
        std::vector<uint8_t> pixels(64 * 36 * 4, 0);
        int calls = 0;
        bool ok = false;
        app.GenerateThumbnail(c.position, pixels.data(), 64, 36, [&](bool success) { ++calls, ok = success; });
        ASSERT_TRUE(RunUntil([&] { return calls > 0; })) << c.position;
        EXPECT_TRUE(ok);
        EXPECT_TRUE(c.expected(PixelAt(pixels.data(), 64 * 4, 32, 18))) << c.position;
    }

    log::LogCapture log;
    int calls = 0;
    std::vector<uint8_t> pixels(16 * 16 * 4, 0);
    app.GenerateThumbnail(PathPosition{2, 0}, pixels.data(), 16, 16, [&](bool) { ++calls; });
    RunFrames(5);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.Contains(log::LogLevel::Error, "Viewer::GenerateThumbnail: path position"));
}

// A thumbnail shows its position's own visibility: the dot that the first step's fade-in reveals is
// hidden at (0, 0) and shown at (0, 1), whatever the live view shows, and the live view keeps it.
TEST_F(ViewerAppTest, ThumbnailsShowWhatTheirPositionRevealsAndLeaveTheLiveViewAsItWas) {
    ASSERT_EQ(OpenXml(TwoFramesDocument(true, true), "doc", "r1"), ViewerOpenResult::Opened);
    INavigationSystem* navigation = app.GetImpl().GetViewer().GetNavigationSystem();
    ASSERT_NE(navigation, nullptr);
    ZObject* dot = app.GetImpl().GetViewer().GetPresentation().GetScene().FindObject("dot");
    ASSERT_NE(dot, nullptr);
    auto thumbnail = [&](const PathPosition& position) {
        std::vector<uint8_t> pixels(64 * 36 * 4, 0);
        bool ok = false;
        int calls = 0;
        app.GenerateThumbnail(position, pixels.data(), 64, 36, [&](bool success) { ++calls, ok = success; });
        EXPECT_TRUE(RunUntil([&] { return calls > 0; })) << position;
        EXPECT_TRUE(ok) << position;
        return pixels;
    };
    std::vector<std::vector<uint8_t>> hidden, revealed;
    ASSERT_TRUE(RunUntil([&] { return !navigation->IsInFlight(); }));
    for (const PathPosition live : {PathPosition{0, 0}, PathPosition{0, 1}}) {
        navigation->GoToPathPosition(live);
        ASSERT_TRUE(RunUntil([&] { return !navigation->IsInFlight() && !navigation->GetAnimatingSignal().Get(); }));
        const float liveOpacity = dot->GetOpacity();
        EXPECT_EQ(liveOpacity, live.action == 0 ? 0.0f : 1.0f) << live;
        hidden.push_back(thumbnail({0, 0}));
        revealed.push_back(thumbnail({0, 1}));
        EXPECT_EQ(dot->GetOpacity(), liveOpacity) << "the live view is left as it was, at " << live;
    }
    // Each position looks the same from wherever the live view stands, and the two differ by the dot.
    EXPECT_TRUE(hidden[0] == hidden[1]);
    EXPECT_TRUE(revealed[0] == revealed[1]);
    EXPECT_FALSE(hidden[0] == revealed[0]);
}

TEST_F(ViewerAppTest, KeysStepAlongThePathOnlyWhileInteractionIsOn) {
    Open();
    INavigationSystem* navigation = app.GetImpl().GetViewer().GetNavigationSystem();
    ASSERT_NE(navigation, nullptr);
    ASSERT_TRUE(RunUntil([&] { return app.GetImpl().GetViewer().GetLoadingStatus() == LoadingStatus::Loaded; }));
    // A step pressed during a flight only speeds the flight up; wait for the opening flight to land.
    auto landed = [&] { return RunUntil([&] { return !navigation->IsInFlight(); }); };
    ASSERT_TRUE(landed());
    // A key pressed and let go at once: a held key would repeat its step.
    auto press = [&](int64_t key, uint16_t modifiers = 0) {
        platform::Event event{};
        event.type = platform::EventType::KeyDown;
        event.key.keyCode = key;
        event.key.modifiers = modifiers;
        const bool handled = window->window->DispatchEvent(event);
        event.type = platform::EventType::KeyUp;
        window->window->DispatchEvent(event);
        return handled;
    };
    const PathPosition start = navigation->GetCurrentPathPosition();
    EXPECT_TRUE(press(platform::keys::Right));
    ASSERT_TRUE(RunUntil([&] { return !(navigation->GetCurrentPathPosition() == start); }));
    const PathPosition stepped = navigation->GetCurrentPathPosition();
    ASSERT_TRUE(landed());

    app.SetInteractionFlag(false);
    EXPECT_FALSE(press(platform::keys::Left));
    RunFrames(10);
    EXPECT_EQ(navigation->GetCurrentPathPosition(), stepped);
    app.SetInteractionFlag(true);
    // With the system key held a step key belongs to the system: taken, but no step.
    EXPECT_TRUE(press(platform::keys::Left, kModifierLeftGui));
    RunFrames(10);
    EXPECT_EQ(navigation->GetCurrentPathPosition(), stepped);
    EXPECT_TRUE(press(platform::keys::Left));
    EXPECT_TRUE(RunUntil([&] { return !(navigation->GetCurrentPathPosition() == stepped); }));
}

TEST_F(ViewerAppTest, ADoubleClickOnAFrameFliesToIt) {
    Open();
    INavigationSystem* navigation = app.GetImpl().GetViewer().GetNavigationSystem();
    ASSERT_NE(navigation, nullptr);
    ASSERT_TRUE(RunUntil([&] { return app.GetImpl().GetViewer().GetLoadingStatus() == LoadingStatus::Loaded; }));
    ASSERT_TRUE(RunUntil([&] { return !navigation->IsInFlight(); }));
    // The overview shows the red frame above the blue one; double-click low in the middle of the window.
    platform::Event click{};
    click.mouse.x = 160;
    click.mouse.y = 150;
    click.mouse.buttons = platform::kMouseButtonLeft;
    for (uint8_t clicks : {1, 2}) {
        click.mouse.clicks = clicks;
        click.type = platform::EventType::MouseDown;
        EXPECT_TRUE(window->window->DispatchEvent(click));
        click.type = platform::EventType::MouseUp;
        EXPECT_TRUE(window->window->DispatchEvent(click));
    }
    // The blue frame is the path's second step.
    EXPECT_TRUE(RunUntil([&] {
        return !navigation->IsInFlight() && navigation->GetCurrentPathPosition() == PathPosition{1, 0};
    }));
}

TEST_F(ViewerAppTest, TheHostsQueriesAnswerEmptyBeforeAnOpenAndFollowThePresentationAfter) {
    EXPECT_EQ(app.GetNavigator(), nullptr);
    EXPECT_EQ(app.GetNavigationSystem(), nullptr);
    EXPECT_EQ(app.GetLoadingStatus(), LoadingStatus::NothingLoaded);
    EXPECT_EQ(app.GetOid(), "");
    EXPECT_EQ(app.GetXmlRevision(), "");
    EXPECT_FALSE(app.GetPathAudioFlag());
    EXPECT_FALSE(app.HasAudioAt(PathPosition{0, 0}));
    app.SetVolume(0.25f);
    EXPECT_FLOAT_EQ(app.GetVolume(), 0.25f);

    // The activity callback is kept across opens; the host observes the loading status after its open.
    std::vector<UserActivityType> activities;
    app.SetUserActivityCallback([&activities](UserActivityType type) { activities.push_back(type); });
    Open();
    std::vector<LoadingStatus> statuses;
    app.GetLoadingStatusSignal().Connect(
        MakeObserver<LoadingStatus>([&statuses](const LoadingStatus& s) { statuses.push_back(s); }), false);
    ASSERT_NE(app.GetNavigationSystem(), nullptr);
    EXPECT_EQ(app.GetNavigator(), app.GetNavigationSystem());
    ASSERT_TRUE(RunUntil([&] { return app.GetLoadingStatus() == LoadingStatus::Loaded; }));
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), LoadingStatus::Loaded);
    EXPECT_FLOAT_EQ(app.GetLoadingProgress(), 1.0f);

    platform::Event key{};
    key.type = platform::EventType::KeyDown;
    key.key.keyCode = platform::keys::Right;
    EXPECT_TRUE(window->window->DispatchEvent(key));
    EXPECT_EQ(activities, std::vector<UserActivityType>{UserActivityType::StepForward});
}

TEST(ViewerAppStartTest, WithoutGraphicsInitFailsOnceAndShutdownOnlyStopsTheFrameLoop) {
    ASSERT_TRUE(platform::Init("talvo-tests"));
    {
        platform::test::TestWindow window(64, 64);
        ViewerApp app;
        log::LogCapture log;
        // The engine is not running: graphics cannot start.
        EXPECT_FALSE(app.Init(window.window.get()));
        EXPECT_TRUE(log.Contains(log::LogLevel::Error, "ViewerApp::Init: graphics initialization failed"));
        app.Shutdown();
        EXPECT_FALSE(Engine::Get().IsGraphicsInitialized());
    }
    platform::Shutdown();
}

}  // namespace
}  // namespace talvo::viewer

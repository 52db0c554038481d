// An embedded video of a topic presentation with on-canvas playback, drawn headless: the view gets
// its file from the asset manager, opens a player, keeps the frames hidden until playback starts,
// then draws them fitted into the object; a stop by navigation hides them again.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "engine/RenderSystem.h"
#include "engine/debugui/UIManager.h"
#include "engine/media/VideoPlayer.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/testing/TempFolder.h"
#include "foundation/testing/TestJobSystem.h"
#include "render/core/RenderSystemService.h"
#include "render/core/testing/HeadlessRenderer.h"
#include "viewer/assetmanager/AssetManager.h"
#include "viewer/assets/paths/AssetPathGenerator.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/tests/HeldDownloads.h"
#include "viewer/tests/NoMediaAssets.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/tests/SolidImages.h"
#include "viewer/views/ModelMaps.h"
#include "viewer/views/OnCanvasVideoView.h"
#include "viewer/views/SceneView.h"

namespace talvo::viewer {
namespace {

using namespace testing;
using render::test::Near;
using render::test::RGBA;

// A portrait video of 9 x 16 red pixels that hands its frame over on every update once opened.
// A test may hold the opening back (`opens`) or the frames (`framesFlow`).
class RedPlayer final : public IVideoPlayer {
public:
    void Open(const std::string& path) override {
        opened = path;
        open = opens;
    }
    int32_t AddObserver(OpenCallback) override { return 0; }
    void RemoveObserver(int32_t) override {}
    bool IsOpen() override { return open; }
    bool HasFailed() override { return false; }
    bool Update(double, IMediaPort* port, bool) override {
        if (!framesFlow) return false;
        const std::vector<uint8_t> pixels = [] {
            std::vector<uint8_t> p(9 * 16 * 4);
            for (size_t i = 0; i < p.size(); i += 4) p[i] = p[i + 3] = 255;
            return p;
        }();
        port->OnFrame(MediaFrame{.data = pixels.data(), .byteLength = static_cast<int32_t>(pixels.size())});
        return true;
    }
    int32_t GetWidth() override { return 9; }
    int32_t GetHeight() override { return 16; }
    MediaFormat GetInfo() override { return MediaFormat{.colourLayout = 1, .frameKind = 0, .width = 9, .height = 16}; }
    void Play() override { playing = true; }
    void Pause() override { playing = false; }
    bool IsPlaying() override { return playing; }
    void SeekTo(int32_t ms) override { position = ms; }
    int64_t GetPosition() override { return position; }
    bool HasEnded() override { return false; }
    int64_t GetDuration() override { return 10000; }
    void SetVolume(float) override {}
    float GetVolume() override { return 0.0f; }
    AudioNode* HasAudio() override { return sound; }

    std::string opened;
    AudioNode* sound = nullptr;
    bool open = false;
    bool opens = true;
    bool framesFlow = true;
    bool playing = false;
    int32_t position = -1;
};

class OnCanvasVideoViewTest : public render::test::HeadlessRendererTest {
protected:
    void SetUp() override {
        HeadlessRendererTest::SetUp();
        if (HasFatalFailure()) return;
        // Dear ImGui keeps its settings in the data folder: a temporary one, not the working folder.
        previousFolders = FileSystem::Get().GetParams();
        FoundationInitParams folders = previousFolders;
        folders.data_folder = temp.File("data");
        FileSystem::Get().Init(folders);
        jobs.Start();
        renderScene = renderer.CreateScene();
        maps = std::make_unique<common::ModelMaps>(Path(Root::None, temp.File("cache")), "",
                                                   *renderer.GetImageResourceManager());
        videoFile = temp.WriteFile("videos/clip.mp4", "frames");
        StartAssets();

        tz::talvo root = NewRoot(tz::TalvoType::kKesto);
        auto& video = AddObject<tz::ZVideo>(root, "v");
        video.SetVideoType("video");
        video.SetOnlineAssetUrl("https://videos.invalid/clip.mp4");
        loaded = std::make_unique<LoadedScene>(std::move(root), SceneOptions{.onCanvasVideoPlayback = true});
        InitView(nullptr);
    }
    // The viewer's own images, each of its own colour; the centre play button magenta.
    void WriteResources() {
        const std::pair<const char*, std::array<uint8_t, 3>> images[] = {
            {"play", {0, 0, 255}},    {"pause", {0, 255, 255}},     {"muted", {255, 128, 0}},
            {"unmuted", {128, 0, 255}}, {"play_center", {255, 0, 255}}, {"loading", {255, 255, 0}}};
        for (const auto& [name, rgb] : images) {
            WriteSolidImage(temp.File(std::string("resources/images/") + name + ".png"), 40, 24, rgb[0], rgb[1], rgb[2]);
        }
    }
    void StartAssets() {
        assets.Clear();
        assets.Init(nullptr, nullptr, mediaAssets,
                    std::make_unique<AssetPathGenerator>(Path(Root::None, temp.Path()), Path(Root::None, temp.Path())),
                    AssetManagerSettings{});
    }
    // A fresh start after the test has written files: the view, the image maps and the asset
    // manager forget what they found missing.
    void Reopen(UIManager* withUI) {
        view.Reset();
        maps = std::make_unique<common::ModelMaps>(Path(Root::None, temp.File("cache")), "",
                                                   *renderer.GetImageResourceManager());
        StartAssets();
        InitView(withUI);
    }
    void StartUI() {
        render::RegisterRenderSystem();
        std::shared_ptr<IRenderSystem> renderSystem = GetService<IRenderSystem>();
        ASSERT_NE(renderSystem, nullptr);
        ui.Init(*renderSystem);
    }

    // The 480 x 270 video object fills a 480 x 270 window, one unit a pixel.
    void InitView(UIManager* ui, IAudioManager* audio = nullptr) {
        view.Init(SceneViewSetup{.viewport = Rect2i(0, 0, 480, 270),
                                 .scene = &loaded->scene,
                                 .renderScene = renderScene,
                                 .models = ShapeModelMaker::FromRenderer(),
                                 .modelMaps = maps.get(),
                                 .resourceFolder = Path(Root::None, temp.File("resources")),
                                 .renderer = &renderer,
                                 .images = renderer.GetImageResourceManager(),
                                 .ui = ui,
                                 .audio = audio,
                                 .makeVideoPlayer = [this] { return &player; },
                                 .releaseVideoPlayer = [this](IVideoPlayer*) { ++released; }});
        view.SetAspectRatio(480.0f / 270.0f);
        loaded->scene.GetCameraController().SetCamera(Camera({0, 0}, 0.0f, {480, 270}));
        for (const auto& v : view.GetViews()) v->Load(&assets);
        assets.Update(0.5);
    }
    void TearDown() override {
        view.Reset();
        ui.Shutdown();
        maps.reset();
        if (renderScene != nullptr) renderer.DestroyScene(renderScene);
        if (context != nullptr) renderer.DestroyRenderContext(context);
        assets.Clear();
        jobs.Stop();
        FileSystem::Get().Init(previousFolders);
        HeadlessRendererTest::TearDown();
    }

    std::vector<RGBA> Draw(double time) {
        if (context == nullptr) {
            render::RenderContextDesc desc;
            desc.name = "video";
            desc.stencil = true;
            context = renderer.CreateRenderContext(Size2i(480, 270), desc);
        }
        for (int frame = 0; frame < 50; ++frame) {
            EXPECT_TRUE(jobs.Settle());
            view.Update(time);
            renderer.BeginFrame();
            context->Clear();
            const render::RenderSceneResult result = view.Render(*context, false, true);
            renderer.EndFrame();
            if (view.IsFullyLoaded() && !result.contentPending && !result.belowDesiredQuality) break;
        }
        return Read(*context);
    }

    test::TempFolder temp;
    FoundationInitParams previousFolders;
    talvo::testing::TestJobSystem jobs;
    std::unique_ptr<common::ModelMaps> maps;
    std::string videoFile;
    NoMediaAssets mediaAssets;
    AssetManager assets;
    RedPlayer player;
    UIManager ui;
    int released = 0;
    render::Scene* renderScene = nullptr;
    render::RenderContext* context = nullptr;
    std::unique_ptr<LoadedScene> loaded;
    SceneView view;
};

TEST_F(OnCanvasVideoViewTest, FramesShowFittedOnceThePlaybackStarts) {
    auto* object = static_cast<ZVideoEmbedded*>(loaded->scene.FindObject("v"));
    ASSERT_EQ(object->GetKind(), ZObjectKind::VideoEmbedded);
    auto* video = dynamic_cast<OnCanvasVideoView*>(object->GetView());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetState(), OnCanvasVideoView::State::Ready);

    std::vector<RGBA> pixels = Draw(0.0);
    EXPECT_EQ(player.opened, videoFile);
    ASSERT_TRUE(video->IsPrepared());
    EXPECT_TRUE(video->IsInInitialState());
    EXPECT_TRUE(Near(At(pixels, 480, 240, 135), 0, 0, 0, 1)) << "the poster, no frame before the playback starts";

    // A 9 x 16 video in a 480 x 270 object: 151.875 wide, centred.
    const TBounds2D<float> fitted = video->GetBounds();
    EXPECT_FLOAT_EQ(fitted.max.x - fitted.min.x, 151.875f);
    EXPECT_FLOAT_EQ(fitted.max.y - fitted.min.y, 270.0f);

    object->StartPlayback();
    EXPECT_TRUE(player.playing);
    pixels = Draw(0.1);
    EXPECT_TRUE(Near(At(pixels, 480, 240, 135), 1, 0, 0, 1)) << "the frame in the middle";
    EXPECT_TRUE(Near(At(pixels, 480, 240, 10), 1, 0, 0, 1)) << "the frame reaches the top";
    EXPECT_TRUE(Near(At(pixels, 480, 130, 135), 0, 0, 0, 1)) << "the poster left of the fitted frame";
    EXPECT_TRUE(Near(At(pixels, 480, 350, 135), 0, 0, 0, 1)) << "the poster right of the fitted frame";

    object->StopPlayback();
    EXPECT_FALSE(player.playing);
    EXPECT_EQ(player.position, 0);
    EXPECT_FALSE(video->IsInInitialState()) << "a stop by navigation does not bring the start screen back";
    pixels = Draw(0.2);
    EXPECT_TRUE(Near(At(pixels, 480, 240, 135), 0, 0, 0, 1)) << "hidden again";

    view.Reset();
    EXPECT_EQ(released, 1) << "the player goes back to where it came from";
    EXPECT_EQ(object->GetPlaybackController(), nullptr);
}

// The navigation may ask a video to play before its player has opened (a presentation that starts
// on it): the ask is kept until the player opens, unless a pause or stop came meanwhile.
TEST_F(OnCanvasVideoViewTest, APlayAskedBeforeThePlayerOpensIsHonouredOnceItOpens) {
    struct Case {
        const char* name;
        void (ZVideoEmbedded::*after)();  // what the navigation does after asking to play, if anything
        bool plays;
    };
    for (const Case& c : {Case{"play alone", nullptr, true}, Case{"play, then pause", &ZVideoEmbedded::PausePlayback, false},
                          Case{"play, then stop", &ZVideoEmbedded::StopPlayback, false}}) {
        SCOPED_TRACE(c.name);
        view.Reset();
        player = RedPlayer();
        player.opens = false;
        InitView(nullptr);
        auto* object = static_cast<ZVideoEmbedded*>(loaded->scene.FindObject("v"));
        auto* video = dynamic_cast<OnCanvasVideoView*>(object->GetView());
        ASSERT_NE(video, nullptr);

        object->StartPlayback();  // before there is a player at all
        Draw(0.0);
        EXPECT_EQ(player.opened, videoFile);
        EXPECT_FALSE(video->IsPrepared());
        object->StartPlayback();  // and again while it opens
        if (c.after != nullptr) (object->*c.after)();
        EXPECT_FALSE(player.playing);

        player.open = true;
        const std::vector<RGBA> pixels = Draw(0.1);
        ASSERT_TRUE(video->IsPrepared());
        EXPECT_EQ(player.playing, c.plays);
        EXPECT_FALSE(video->IsPlayPending());
        EXPECT_TRUE(Near(At(pixels, 480, 240, 135), c.plays ? 1 : 0, 0, 0, 1)) << "the frame, or the poster";
    }
}

// Between the start of the playback and the player's first frame the canvas shows the poster and
// reports its picture as still to come: a screenshot waits for the frame instead of taking the poster.
TEST_F(OnCanvasVideoViewTest, AStartedVideoWithoutAFrameIsContentStillToCome) {
    player.framesFlow = false;
    Draw(0.0);
    auto* object = static_cast<ZVideoEmbedded*>(loaded->scene.FindObject("v"));
    auto* video = dynamic_cast<OnCanvasVideoView*>(object->GetView());
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->IsPrepared());
    const auto render = [&](double time) {
        view.Update(time);
        renderer.BeginFrame();
        context->Clear();
        const render::RenderSceneResult result = view.Render(*context, false, true);
        renderer.EndFrame();
        return result;
    };
    EXPECT_FALSE(render(0.05).contentPending) << "a video not started waits for nothing";
    object->StartPlayback();
    EXPECT_TRUE(render(0.1).contentPending);
    EXPECT_TRUE(Near(At(Read(*context), 480, 240, 135), 0, 0, 0, 1)) << "the poster meanwhile";
    player.framesFlow = true;
    EXPECT_FALSE(render(0.2).contentPending);
    EXPECT_TRUE(Near(At(Read(*context), 480, 240, 135), 1, 0, 0, 1)) << "the frame";
}

// Records what the views attach; its output is a stand-in handle that is never followed.
class RecordingAudioManager final : public IAudioManager {
public:
    AudioNode* GetAudioOutput() override { return nullptr; }
    void AttachSource(AudioNode* source, bool enabled) override {
        calls.push_back(enabled ? "attach" : "attach disabled");
        attached = source;
    }
    void DetachSource(AudioNode* source) override {
        calls.push_back("detach");
        EXPECT_EQ(source, attached);
    }
    void UpdateSource(AudioNode*, bool) override { calls.push_back("update"); }
    std::vector<std::string> calls;
    AudioNode* attached = nullptr;
};

// The player's sound goes to the audio manager once the video is prepared, and leaves it with the view.
TEST_F(OnCanvasVideoViewTest, ThePlayersSoundIsAttachedWhilstTheViewLives) {
    alignas(16) static char stand_in[16];
    player.sound = reinterpret_cast<AudioNode*>(stand_in);
    RecordingAudioManager audio;
    view.Reset();
    InitView(nullptr, &audio);
    Draw(0.0);
    Draw(0.1);
    EXPECT_EQ(audio.calls, std::vector<std::string>{"attach"});
    EXPECT_EQ(audio.attached, player.sound);
    view.Reset();
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"attach", "detach"}));
}

// A primary click the overlay does not take pauses a playing video and plays a paused one; other
// buttons and a view without an overlay take no part.
TEST_F(OnCanvasVideoViewTest, AClickOnTheVideoPausesAndPlays) {
    auto* object = static_cast<ZVideoEmbedded*>(loaded->scene.FindObject("v"));
    auto* plain = dynamic_cast<IInputEventView*>(object->GetView());
    ASSERT_NE(plain, nullptr);
    Draw(0.0);
    const InputEvent click =
        MakePointerEvent(platform::EventType::MouseUp, PointerPayload{.x = 240, .y = 20, .buttons = platform::kMouseButtonLeft});
    EXPECT_FALSE(plain->HandleInputEvent(click));
    EXPECT_FALSE(player.playing) << "no overlay: the view takes no pointer events";

    view.Reset();
    StartUI();
    InitView(&ui);
    auto* video = dynamic_cast<OnCanvasVideoView*>(object->GetView());
    ASSERT_NE(video, nullptr);
    Draw(0.1);
    ASSERT_NE(video->GetOverlay(), nullptr);

    EXPECT_FALSE(video->HandleInputEvent(click));
    EXPECT_TRUE(player.playing);
    EXPECT_TRUE(Near(At(Draw(0.2), 480, 240, 135), 1, 0, 0, 1)) << "the click shows the frames";
    InputEvent right = click;
    right.pointer.buttons = platform::kMouseButtonRight;
    EXPECT_FALSE(video->HandleInputEvent(right));
    EXPECT_TRUE(player.playing);
    EXPECT_FALSE(video->HandleInputEvent(click));
    EXPECT_FALSE(player.playing);
    EXPECT_FALSE(video->HandleInputEvent(click));
    EXPECT_TRUE(player.playing);
}

// What the canvas shows in each phase: the thumbnail dimmed under the large play button before the
// first start, the frames (thumbnail hidden) while playing, the thumbnail again once the
// navigation stops the video.
TEST_F(OnCanvasVideoViewTest, ThePictureFollowsThePlayback) {
    WriteResources();
    WriteSolidImage(temp.File("videos/thumb_clip.mp4.jpg"), 480, 270, 0, 255, 0, image::ImageFileFormat::JPEG);
    view.Reset();
    StartUI();
    Reopen(&ui);
    auto* object = static_cast<ZVideoEmbedded*>(loaded->scene.FindObject("v"));
    auto* video = dynamic_cast<OnCanvasVideoView*>(object->GetView());
    ASSERT_NE(video, nullptr);

    std::vector<RGBA> pixels = Draw(0.0);
    ASSERT_TRUE(video->IsPrepared());
    EXPECT_EQ(video->GetPoster().GetPosterEntity(), nullptr) << "the thumbnail took the poster's place";
    EXPECT_TRUE(Near(At(pixels, 480, 240, 135), 0.8f, 0.12f, 0.8f, 1, 8)) << "the large play button at 0.8";
    EXPECT_TRUE(Near(At(pixels, 480, 240, 30), 0, 0.6f, 0, 1, 8)) << "the thumbnail dimmed under the start screen";
    EXPECT_TRUE(Near(At(pixels, 480, 40, 135), 0, 1, 0, 1, 8)) << "the thumbnail beside the fitted video";

    object->StartPlayback();
    pixels = Draw(0.1);
    EXPECT_TRUE(Near(At(pixels, 480, 240, 135), 1, 0, 0, 1)) << "the frame";
    EXPECT_TRUE(Near(At(pixels, 480, 40, 135), 1, 1, 1, 1)) << "the thumbnail hidden while the video plays";

    object->StopPlayback();
    pixels = Draw(0.2);
    EXPECT_TRUE(Near(At(pixels, 480, 240, 135), 0, 1, 0, 1, 8)) << "the thumbnail over the stopped video";
    EXPECT_TRUE(Near(At(pixels, 480, 40, 135), 0, 1, 0, 1, 8));
}

// A video file still downloading shows the spinner on its poster; the spinner goes with the file's arrival.
TEST_F(OnCanvasVideoViewTest, TheSpinnerTurnsWhileTheFileDownloads) {
    WriteResources();
    std::filesystem::remove(videoFile);
    HeldDownloads network;
    Reopen(nullptr);
    auto* video = dynamic_cast<OnCanvasVideoView*>(loaded->scene.FindObject("v")->GetView());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetState(), OnCanvasVideoView::State::Downloading);
    ASSERT_NE(video->GetPoster().GetSpinner(), nullptr);
    const std::vector<RGBA> pixels = Draw(0.0);
    EXPECT_TRUE(Near(At(pixels, 480, 240, 135), 1, 1, 0, 1)) << "the spinner in the middle";
    EXPECT_TRUE(Near(At(pixels, 480, 240, 60), 0, 0, 0, 1)) << "the poster around it";
    EXPECT_EQ(player.opened, "") << "nothing to open yet";
    view.Reset();
    StartAssets();  // the held download is cancelled while its service lives
}

}  // namespace
}  // namespace talvo::viewer

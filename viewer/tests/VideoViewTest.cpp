// Videos that do not play on the canvas, drawn headless from real image files: a black poster,
// the thumbnail in its place once loaded, a spinner while the video file downloads and a play
// button once the video can be played; and what the navigation is given to play.

#include "viewer/views/VideoView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "foundation/testing/TestJobSystem.h"
#include "render/core/testing/HeadlessRenderer.h"
#include "viewer/assetmanager/AssetManager.h"
#include "viewer/assets/paths/AssetPathGenerator.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/tests/HeldDownloads.h"
#include "viewer/tests/NoMediaAssets.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/tests/SolidImages.h"
#include "viewer/views/ModelMaps.h"
#include "viewer/views/SceneView.h"

namespace talvo::viewer {
namespace {

using namespace testing;
using render::test::Near;
using render::test::RGBA;

class VideoViewTest : public render::test::HeadlessRendererTest {
protected:
    void SetUp() override {
        HeadlessRendererTest::SetUp();
        if (HasFatalFailure()) return;
        jobs.Start();
        renderScene = renderer.CreateScene();
        maps = std::make_unique<common::ModelMaps>(Path(Root::None, temp.File("cache")), "",
                                                   *renderer.GetImageResourceManager());
        // The viewer's own images: a yellow spinner and a blue play button three times as wide as tall.
        WriteSolidImage(temp.File("resources/images/loading.png"), 32, 32, 255, 255, 0);
        WriteSolidImage(temp.File("resources/images/youtubestyleplay.png"), 60, 20, 0, 0, 255);
        StartAssets();
    }
    // Forgets every asset: downloads cancelled, files looked for anew.
    void StartAssets() {
        assets.Clear();
        assets.Init(nullptr, nullptr, mediaAssets,
                    std::make_unique<AssetPathGenerator>(Path(Root::None, temp.Path()), Path(Root::None, temp.Path())),
                    AssetManagerSettings{});
    }
    void TearDown() override {
        view.Reset();
        loaded.reset();
        maps.reset();
        if (renderScene != nullptr) renderer.DestroyScene(renderScene);
        if (context != nullptr) renderer.DestroyRenderContext(context);
        assets.Clear();
        jobs.Stop();
        HeadlessRendererTest::TearDown();
    }

    // One video object "v" of `type` at the origin, filling the window one unit a pixel.
    VideoView* Open(const std::string& type, const std::string& onlineId, SceneOptions options = {}) {
        tz::talvo root = NewRoot(tz::TalvoType::kKesto);
        auto& video = AddObject<tz::ZVideo>(root, "v");
        video.SetVideoType(type);
        video.SetOnlineAssetId(onlineId);
        video.SetOnlineAssetUrl("https://videos.invalid/clip.mp4");
        loaded = std::make_unique<LoadedScene>(std::move(root), options);
        ZObject* object = loaded->scene.FindObject("v");
        const TBounds2D<float> bounds = object->GetLocalBounds();
        size = Size2i(static_cast<int32_t>(bounds.GetWidth()), static_cast<int32_t>(bounds.GetHeight()));
        view.Init(SceneViewSetup{.viewport = Rect2i(0, 0, size.width, size.height),
                                 .scene = &loaded->scene,
                                 .renderScene = renderScene,
                                 .models = ShapeModelMaker::FromRenderer(),
                                 .modelMaps = maps.get(),
                                 .resourceFolder = Path(Root::None, temp.File("resources")),
                                 .renderer = &renderer,
                                 .images = renderer.GetImageResourceManager()});
        view.SetAspectRatio(bounds.GetWidth() / bounds.GetHeight());
        loaded->scene.GetCameraController().SetCamera(Camera({0, 0}, 0.0f, {bounds.GetWidth(), bounds.GetHeight()}));
        for (const auto& v : view.GetViews()) v->Load(&assets);
        return dynamic_cast<VideoView*>(object->GetView());
    }

    // Frames until images and downloads have settled, then the window read back.
    std::vector<RGBA> Draw() {
        if (context == nullptr) {
            render::RenderContextDesc desc;
            desc.name = "video";
            desc.stencil = true;
            context = renderer.CreateRenderContext(size, desc);
        }
        for (int frame = 0; frame < 100; ++frame) {
            EXPECT_TRUE(jobs.Settle());
            assets.Update(0.5);
            view.Update(0.0);
            renderer.BeginFrame();
            context->Clear();
            const render::RenderSceneResult result = view.Render(*context, false, true);
            renderer.EndFrame();
            if (frame > 2 && view.IsFullyLoaded() && !result.contentPending && !result.belowDesiredQuality) break;
        }
        return Read(*context);
    }
    RGBA Pixel(const std::vector<RGBA>& pixels, int32_t x, int32_t y) const { return At(pixels, size.width, x, y); }

    test::TempFolder temp;
    talvo::testing::TestJobSystem jobs;
    NoMediaAssets mediaAssets;
    AssetManager assets;
    std::unique_ptr<common::ModelMaps> maps;
    render::Scene* renderScene = nullptr;
    render::RenderContext* context = nullptr;
    std::unique_ptr<LoadedScene> loaded;
    SceneView view;
    Size2i size;
};

// A YouTube video can be played at once: its play target is its online id and its button, a third
// of the object wide, sits centred on the thumbnail, which is fitted by height.
TEST_F(VideoViewTest, AYouTubeVideoShowsItsThumbnailAndButtonAtOnce) {
    WriteSolidImage(temp.File("videos/thumb_yt1.jpg"), 320, 180, 0, 255, 0, image::ImageFileFormat::JPEG);
    VideoView* video = Open("youtube", "yt1");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetState(), VideoView::State::Ready);
    EXPECT_EQ(video->GetVideoType(), 0);
    EXPECT_EQ(video->GetVideoUrl(), "yt1");

    const std::vector<RGBA> pixels = Draw();
    ASSERT_EQ(size, Size2i(320, 240));
    EXPECT_TRUE(video->IsLoaded());
    EXPECT_EQ(video->GetPoster().GetPosterEntity(), nullptr) << "the thumbnail took the poster's place";
    ASSERT_NE(video->GetPoster().GetThumbnailEntity(), nullptr);
    const Affine2D& thumbnail = video->GetPoster().GetThumbnailEntity()->GetTransform();
    EXPECT_FLOAT_EQ(thumbnail.linear[0][0], 240.0 / 180.0);
    EXPECT_FLOAT_EQ(thumbnail.linear[1][1], 240.0 / 180.0);
    EXPECT_NEAR(thumbnail.TransformPoint({160, 90}).x, 0.0, 1e-9) << "centred";
    ASSERT_NE(video->GetPoster().GetButtonEntity(), nullptr);
    const Affine2D& button = video->GetPoster().GetButtonEntity()->GetTransform();
    EXPECT_NEAR(button.linear[0][0] * 60.0, 320.0 / 3.0, 1e-3);

    EXPECT_TRUE(Near(Pixel(pixels, 160, 120), 0, 0, 1, 1)) << "the button in the middle";
    EXPECT_TRUE(Near(Pixel(pixels, 90, 120), 0, 1, 0, 1, 8)) << "the thumbnail left of the button";
    EXPECT_TRUE(Near(Pixel(pixels, 160, 40), 0, 1, 0, 1, 8)) << "the thumbnail above the button";
}

// The fitting of thumbnails by video type, and what a video without a thumbnail or an online id shows.
TEST_F(VideoViewTest, VimeoThumbnailsFillTheObjectAndMissingOnesLeaveThePoster) {
    WriteSolidImage(temp.File("videos/thumb_vm1.jpg"), 320, 180, 0, 255, 0, image::ImageFileFormat::JPEG);
    VideoView* vimeo = Open("vimeo", "vm1");
    ASSERT_NE(vimeo, nullptr);
    Draw();
    ASSERT_NE(vimeo->GetPoster().GetThumbnailEntity(), nullptr);
    const Affine2D& scaled = vimeo->GetPoster().GetThumbnailEntity()->GetTransform();
    EXPECT_DOUBLE_EQ(scaled.linear[0][0], 1.0);
    EXPECT_FLOAT_EQ(scaled.linear[1][1], 240.0 / 180.0);

    view.Reset();
    VideoView* bare = Open("youtube", "");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetVideoUrl(), "") << "no id: nothing the navigation could play";
    const std::vector<RGBA> pixels = Draw();
    EXPECT_TRUE(bare->IsLoaded()) << "a view without a thumbnail still finishes loading";
    EXPECT_NE(bare->GetPoster().GetPosterEntity(), nullptr);
    EXPECT_TRUE(Near(Pixel(pixels, 20, 20), 0, 0, 0, 1)) << "the black poster";
}

// A video file downloads behind a spinner and then offers its file; where downloads are off it
// shows neither and never gets a target.
TEST_F(VideoViewTest, AVideoFileShowsTheSpinnerUntilItsFileIsThere) {
    auto network = std::make_unique<HeldDownloads>();
    VideoView* pending = Open("video", "");
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->GetState(), VideoView::State::Downloading);
    ASSERT_NE(pending->GetPoster().GetSpinner(), nullptr);
    std::vector<RGBA> pixels = Draw();
    ASSERT_EQ(size, Size2i(480, 270));
    // min(480 / 9, 270 / 6) = 45 units, centred.
    EXPECT_TRUE(Near(Pixel(pixels, 240, 135), 1, 1, 0, 1)) << "the spinner in the middle";
    EXPECT_TRUE(Near(Pixel(pixels, 240, 100), 0, 0, 0, 1)) << "the poster around it";
    EXPECT_TRUE(pending->GetVideoUrl().empty());

    view.Reset();
    StartAssets();
    network.reset();
    const std::string file = temp.WriteFile("videos/clip.mp4", "frames");
    VideoView* ready = Open("video", "");
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->GetState(), VideoView::State::Ready);
    EXPECT_EQ(ready->GetPoster().GetSpinner(), nullptr);
    EXPECT_EQ(ready->GetVideoType(), 1);
    EXPECT_EQ(ready->GetVideoUrl(), file);
    pixels = Draw();
    EXPECT_TRUE(Near(Pixel(pixels, 240, 135), 0, 0, 1, 1)) << "the button where the spinner was";

    view.Reset();
    VideoView* blocked = Open("video", "", SceneOptions{.disableVideoDownload = true});
    ASSERT_NE(blocked, nullptr);
    EXPECT_EQ(blocked->GetState(), VideoView::State::NotLoaded);
    EXPECT_EQ(blocked->GetPoster().GetSpinner(), nullptr);
    pixels = Draw();
    EXPECT_EQ(blocked->GetPoster().GetButtonEntity(), nullptr);
    EXPECT_TRUE(blocked->GetVideoUrl().empty());
    EXPECT_TRUE(Near(Pixel(pixels, 240, 135), 0, 0, 0, 1)) << "the poster alone";
}

}  // namespace
}  // namespace talvo::viewer

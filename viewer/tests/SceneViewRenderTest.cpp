// The scene view drawing on the OpenGL back end, headless: shapes land where the camera puts them,
// upright, inside the letter-boxed part of the window only; captures for thumbnails draw through
// another camera and leave the scene's camera and time alone.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/core/testing/HeadlessRenderer.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/views/SceneCapture.h"
#include "viewer/views/SceneView.h"

namespace talvo::viewer {
namespace {

using namespace testing;
using render::test::Near;
using render::test::RGBA;

// A filled shape of the given kind, `size` square, centred at (x, y), without border.
void AddFilledShape(tz::talvo& root, const std::string& id, int32_t type, double x, double y, double size) {
    auto& shape = AddObject<tz::ZShape>(root, id, tz::Transform2D{.x = x, .y = y});
    shape.SetShapeType(tz::ShapeType(type));
    shape.SetWidth(size);
    shape.SetHeight(size);
}

void Paint(Scene& scene, const char* id, Color color) {
    auto& shape = static_cast<ZShape&>(*scene.FindObject(id));
    shape.color = color;
    shape.alpha = 1.0;
    shape.thickness = 0;
    shape.borderThickness = 0;
}

class SceneViewRenderTest : public render::test::HeadlessRendererTest {
protected:
    void SetUp() override {
        HeadlessRendererTest::SetUp();
        if (HasFatalFailure()) return;
        renderScene = renderer.CreateScene();

        // A red square above and left of the centre, a blue disc below and right, and a green bar
        // wider than anything the camera shows.
        tz::talvo root = NewRoot();
        AddFilledShape(root, "red", tz::ShapeType::kRectangle, -50, -25, 30);
        AddFilledShape(root, "blue", tz::ShapeType::kOval, 50, 25, 30);
        auto& bar = AddObject<tz::ZShape>(root, "green", tz::Transform2D{.y = -45});
        bar.SetShapeType(tz::ShapeType(tz::ShapeType::kRectangle));
        bar.SetWidth(2000);
        bar.SetHeight(6);
        loaded = std::make_unique<LoadedScene>(std::move(root));
        Paint(loaded->scene, "red", Color(1, 0, 0));
        Paint(loaded->scene, "blue", Color(0, 0, 1));
        Paint(loaded->scene, "green", Color(0, 1, 0));

        // A 300 x 100 window showing a 2:1 picture: bars of 50 pixels left and right.
        view.Init(SceneViewSetup{.viewport = Rect2i(0, 0, 300, 100),
                                 .scene = &loaded->scene,
                                 .renderScene = renderScene,
                                 .models = ShapeModelMaker::FromRenderer(),
                                 .renderer = &renderer,
                                 .images = renderer.GetImageResourceManager()});
        view.SetAspectRatio(2.0f);
        // One world unit per pixel, world (0, 0) at the window's pixel (150, 50).
        loaded->scene.GetCameraController().SetCamera(Camera({0, 0}, 0.0f, {200, 100}));
        for (const auto& v : view.GetViews()) v->Load(nullptr);
        ASSERT_TRUE(view.IsFullyLoaded());
        view.Update(0.0);
    }
    void TearDown() override {
        view.Reset();
        renderer.DestroyScene(renderScene);
        for (render::RenderContext* context : contexts) renderer.DestroyRenderContext(context);
        HeadlessRendererTest::TearDown();
    }

    render::RenderContext& MakeContext(int32_t width, int32_t height) {
        render::RenderContextDesc desc;
        desc.name = "scene view";
        desc.stencil = true;
        contexts.push_back(renderer.CreateRenderContext(Size2i(width, height), desc));
        return *contexts.back();
    }

    // Draws one frame into a cleared context, draws until the shapes' meshes are there, and reads
    // the context back.
    template <class Draw>
    std::vector<RGBA> DrawFrames(render::RenderContext& context, Draw draw) {
        for (int frame = 0; frame < 200; ++frame) {
            renderer.BeginFrame();
            context.Clear();
            const render::RenderSceneResult result = draw(context);
            renderer.EndFrame();
            if (!result.contentPending && !result.belowDesiredQuality) break;
        }
        return Read(context);
    }

    render::Scene* renderScene = nullptr;
    std::vector<render::RenderContext*> contexts;
    std::unique_ptr<LoadedScene> loaded;
    SceneView view;
};

TEST_F(SceneViewRenderTest, ShapesDrawUprightWhereTheCameraPutsThemInsideTheLetterBox) {
    render::RenderContext& context = MakeContext(300, 100);
    const std::vector<RGBA> pixels =
        DrawFrames(context, [&](render::RenderContext& c) { return view.Render(c, false, true); });
    struct Case {
        const char* what;
        int32_t x, y;
        float r, g, b, a;
    };
    for (const Case& c : {Case{"red square, top left", 100, 25, 1, 0, 0, 1},
                          Case{"blue disc, bottom right", 200, 75, 0, 0, 1, 1},
                          Case{"default white background below the square", 100, 75, 1, 1, 1, 1},
                          Case{"default white background above the disc", 200, 25, 1, 1, 1, 1},
                          Case{"green bar inside the picture", 60, 5, 0, 1, 0, 1},
                          Case{"green bar inside the picture, right", 240, 5, 0, 1, 0, 1},
                          Case{"left bar of the letter box", 20, 5, 0, 0, 0, 0},
                          Case{"right bar of the letter box", 280, 5, 0, 0, 0, 0}}) {
        EXPECT_TRUE(Near(At(pixels, 300, c.x, c.y), c.r, c.g, c.b, c.a)) << c.what;
    }
}

TEST_F(SceneViewRenderTest, BackgroundFillsThePictureOnlyAndTheGridComesAndGoes) {
    // The scene's background is read-only to everyone but the scene; the test paints it directly.
    auto& background = const_cast<SceneBackground&>(*loaded->scene.GetBackground());
    background.fillType = FillType::Solid;
    background.color = Color(1, 1, 0);
    background.alpha = 1.0;
    render::RenderContext& context = MakeContext(300, 100);
    std::vector<RGBA> pixels =
        DrawFrames(context, [&](render::RenderContext& c) { return view.Render(c, false, true); });
    EXPECT_TRUE(Near(At(pixels, 300, 100, 75), 1, 1, 0, 1)) << "background below the square";
    EXPECT_TRUE(Near(At(pixels, 300, 100, 25), 1, 0, 0, 1)) << "the canvas over it";
    EXPECT_TRUE(Near(At(pixels, 300, 20, 75), 0, 0, 0, 0)) << "the letter box's bar";

    view.GetRenderLayerFlags().backgroundFill = false;
    pixels = DrawFrames(context, [&](render::RenderContext& c) { return view.Render(c, false, true); });
    EXPECT_TRUE(Near(At(pixels, 300, 100, 75), 0, 0, 0, 0)) << "fill switched off";

    SceneDebugSwitches& debug = view.GetDebugSwitches();
    debug.showGrid = true;
    DrawFrames(context, [&](render::RenderContext& c) { return view.Render(c, false, true); });
    ASSERT_NE(view.GetGrid(), nullptr);
    EXPECT_EQ(view.GetGrid()->GetEntity()->GetParent(), renderScene->GetRoot()) << "drawn with the canvas";
    debug.showGrid = false;
    DrawFrames(context, [&](render::RenderContext& c) { return view.Render(c, false, true); });
    EXPECT_EQ(view.GetGrid(), nullptr);
}

// The document background's linear gradient runs from its start colour at the top of the picture to
// its end colour at the bottom, inside the letter box only.
TEST_F(SceneViewRenderTest, LinearGradientBackgroundRunsTopToBottom) {
    auto& background = const_cast<SceneBackground&>(*loaded->scene.GetBackground());
    background.fillType = FillType::Linear;
    background.gradStartColor = Color(0, 0, 1);
    background.gradStartAlpha = 1.0;
    background.gradEndColor = Color(1, 1, 0);
    background.gradEndAlpha = 1.0;
    view.GetRenderLayerFlags().content = false;
    render::RenderContext& context = MakeContext(300, 100);
    const std::vector<RGBA> pixels =
        DrawFrames(context, [&](render::RenderContext& c) { return view.Render(c, false, true); });
    EXPECT_TRUE(Near(At(pixels, 300, 150, 1), 0, 0, 1, 1, 13.0f)) << "start colour at the top";
    EXPECT_TRUE(Near(At(pixels, 300, 150, 98), 1, 1, 0, 1, 13.0f)) << "end colour at the bottom";
    EXPECT_TRUE(Near(At(pixels, 300, 150, 50), 0.5f, 0.5f, 0.5f, 1, 13.0f)) << "half way";
    EXPECT_TRUE(Near(At(pixels, 300, 20, 50), 0, 0, 0, 0)) << "the letter box's bar";
}

TEST_F(SceneViewRenderTest, CentreCrossAndSwitchedOffContent) {
    render::RenderContext& context = MakeContext(300, 100);
    view.GetDebugSwitches().showCentreCross = true;
    view.GetRenderLayerFlags().content = false;
    const std::vector<RGBA> pixels =
        DrawFrames(context, [&](render::RenderContext& c) { return view.Render(c, false, true); });
    // The arms run along pixel edges through the centre (150, 50): either neighbouring row or
    // column may take them.
    const auto red = [&](int32_t x, int32_t y) { return Near(At(pixels, 300, x, y), 1, 0, 0, 1); };
    EXPECT_TRUE(red(170, 49) || red(170, 50)) << "the cross's arm, 30 pixels each way";
    EXPECT_TRUE(red(149, 30) || red(150, 30));
    EXPECT_FALSE(red(190, 49) || red(190, 50)) << "beyond the arm";
    EXPECT_TRUE(Near(At(pixels, 300, 100, 25), 1, 1, 1, 1)) << "no canvas, only the background";
}

TEST_F(SceneViewRenderTest, ThumbnailCaptureDrawsThroughItsOwnCameraAndRestoresTheScene) {
    const Camera sceneCamera = loaded->scene.GetCameraController().GetCamera();
    view.Update(7.0);
    render::CaptureQueue queue(renderer);
    // A 60 x 30 picture of the red square (a 2:1 camera over the 30-unit square leaves bars left and
    // right), then a 30 x 30 one of the blue disc drawn in the top-left corner of the same target.
    struct Shot {
        Camera camera;
        Size2i size;
        std::vector<RGBA> pixels;
        int completions = 0;
        bool success = false;
    };
    Shot square{.camera = Camera({-50, -25}, 0.0f, {60, 30}), .size = Size2i(60, 30)};
    Shot disc{.camera = Camera({50, 25}, 0.0f, {40, 40}), .size = Size2i(30, 30)};
    for (Shot* shot : {&square, &disc}) {
        shot->pixels.resize(static_cast<size_t>(shot->size.width) * shot->size.height);
        queue.RequestCapture({.width = shot->size.width,
                              .height = shot->size.height,
                              .pixels = {reinterpret_cast<uint8_t*>(shot->pixels.data()), shot->pixels.size() * 4},
                              .capture = MakeSceneCapture(view, shot->camera, 1.0, shot->size),
                              .completion =
                                  [shot](int32_t, bool success) {
                                      ++shot->completions;
                                      shot->success = success;
                                  },
                              .readImmediately = true});
    }
    for (int frame = 0; frame < 400 && disc.completions == 0; ++frame) {
        renderer.BeginFrame();
        renderer.EndFrame();
    }
    ASSERT_TRUE(disc.success && square.success);
    EXPECT_TRUE(Near(At(disc.pixels, 30, 15, 15), 0, 0, 1, 1));
    EXPECT_TRUE(Near(At(disc.pixels, 30, 1, 1), 1, 1, 1, 1)) << "background outside the disc";
    EXPECT_TRUE(Near(At(square.pixels, 60, 30, 15), 1, 0, 0, 1));
    EXPECT_TRUE(Near(At(square.pixels, 60, 5, 15), 1, 1, 1, 1)) << "background left of the 30-unit square";

    EXPECT_EQ(loaded->scene.GetCameraController().GetCamera(), sceneCamera);
    EXPECT_EQ(view.GetTime(), 7.0);
}

TEST(SceneRenderResults, MergedResultIsTheIncompleteOrTheFirstToExpire) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        render::RenderSceneResult below, above;
        bool expectAbove;
    };
    for (const Case& c : {
             Case{{}, {}, false},
             Case{{.nextFrameTime = 2.0}, {.nextFrameTime = 1.0}, true},
             Case{{.nextFrameTime = 1.0}, {.nextFrameTime = 2.0}, false},
             Case{{}, {.contentPending = true}, true},
             Case{{.belowDesiredQuality = true}, {.nextFrameTime = 1.0}, false},
             Case{{.contentPending = true}, {.belowDesiredQuality = true, .nextFrameTime = inf}, false},
         }) {
        const render::RenderSceneResult merged = MergeRenderResults(c.below, c.above);
        const render::RenderSceneResult& expected = c.expectAbove ? c.above : c.below;
        EXPECT_EQ(merged.contentPending, expected.contentPending);
        EXPECT_EQ(merged.belowDesiredQuality, expected.belowDesiredQuality);
        EXPECT_EQ(merged.nextFrameTime, expected.nextFrameTime);
    }
}

}  // namespace
}  // namespace talvo::viewer

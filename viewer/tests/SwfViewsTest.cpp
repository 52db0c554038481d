// SWF views over real files: the background's SWF layers (they ask the asset manager for their file,
// count as ready once it has arrived or failed for good, are placed with the latest transform once
// their content loads, since its offset is known only then, and draw behind the canvas), and the
// links a SWF's buttons carry, found under points of the object.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "foundation/testing/TestJobSystem.h"
#include "render/core/ImageResourceManager.h"
#include "render/core/Renderer.h"
#include "render/core/testing/HeadlessRenderer.h"
#include "render/vector/VectorDrawing.h"
#include "render/vector/XVGEntity.h"
#include "render/vector/testing/XVGTestServices.h"
#include "vector/testing/SwfBuilder.h"
#include "viewer/assetmanager/AssetManager.h"
#include "viewer/assets/paths/AssetPathGenerator.h"
#include "viewer/tests/NoMediaAssets.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/views/BackgroundLayerStack.h"
#include "viewer/views/SceneView.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// A red square of 40 x 40 pixels whose corner stands at (5, 5) in the file.
std::string RedSquareSwf() {
    using namespace xvg::test;
    const std::vector<uint8_t> bytes = MakeSwf(Concat({SquareShape(1, 800), Place(1, 1, 0), MakeTag(1, {})}), false);
    return std::string(bytes.begin(), bytes.end());
}

// Two squares of 40 x 40 pixels side by side, corners at (5, 5) and (105, 5): the left one is the up
// state of a button that opens `url`, the right one plain content.
std::string ButtonSwf(const std::string& url) {
    using namespace xvg::test;
    BitWriter button;
    button.UI16(2);
    button.UI8(0x09);  // hit and up states
    button.UI16(1);
    button.UI16(1);
    button.Matrix(0, 0);
    button.UI8(0);  // end of the records
    button.UI8(0x83);  // GETURL
    button.UI16(static_cast<uint32_t>(url.size() + 1 + 6));
    button.String(url);
    button.String("_blank");
    button.UI8(0);  // end of the actions
    const std::vector<uint8_t> bytes = MakeSwf(
        Concat({SquareShape(1, 800), MakeTag(7, button.Get()), Place(2, 1, 0), Place(1, 2, 2000), MakeTag(1, {})}),
        false);
    return std::string(bytes.begin(), bytes.end());
}

// Holds the answers of the XVG loader back until the test lets them through.
class HeldXVGLoader final : public render::IXVGLoader {
public:
    void Load(const Path& source, const Path& folder, render::XVGLoadListener& listener) override {
        held_.push_back({source, folder, &listener});
    }
    void Cancel(render::XVGLoadListener& listener) override {
        std::erase_if(held_, [&](const Held& h) { return h.listener == &listener; });
    }
    void TouchPendingRequest(const Path&) override {}
    void Release() {
        for (const Held& h : std::exchange(held_, {})) loader_.Load(h.source, h.folder, *h.listener);
    }
    size_t GetHeldCount() const { return held_.size(); }

private:
    struct Held {
        Path source;
        Path folder;
        render::XVGLoadListener* listener;
    };
    std::vector<Held> held_;
    render::test::ImmediateXVGLoader loader_;
};

// A document whose background is one SWF layer of 40 x 40 at `placement`, and an asset manager that
// finds its file in a temporary bundle (or not, with `withFile` false: downloads are off, so it fails).
struct SwfLayerWorld {
    explicit SwfLayerWorld(tz::Transform2D placement, bool withFile = true) {
        tz::talvo root = NewRoot();
        auto layer = tz::BackgroundLayer::Create("backgroundSwfGraphics");
        layer->SetOnlineAssetId("swf-layer");
        layer->SetAssetSourceFilename("layer.swf");
        layer->SetLocalToWorld(placement);
        layer->SetDepth(0);  // moves with the canvas
        auto& swf = static_cast<tz::BackgroundSwfGraphics&>(*layer);
        swf.SetWidth(40);
        swf.SetHeight(40);
        root.MutableBackground().MutableLayers().push_back(std::move(layer));
        AddShape(root);
        loaded = std::make_unique<LoadedScene>(std::move(root));

        auto paths = std::make_unique<AssetPathGenerator>(Path(Root::None, temp.File("bundle")),
                                                          Path(Root::None, temp.File("bundle")));
        const Path file = paths->GetSwfSymbolPath(GetLayer().GetMedia());
        if (withFile) temp.WriteFile(file.GetString().substr(temp.Path().size() + 1), RedSquareSwf());
        assets.Init(nullptr, nullptr, mediaAssets, std::move(paths), AssetManagerSettings{.downloadsEnabled = false});
    }
    ~SwfLayerWorld() {
        maps.Reset();
        assets.Clear();
    }

    // A blue 10 x 10 square on the canvas at (60, 0).
    static void AddShape(tz::talvo& root) {
        auto& shape = AddObject<tz::ZShape>(root, "blue", tz::Transform2D{.x = 60, .y = 0});
        shape.SetShapeType(tz::ShapeType(tz::ShapeType::kRectangle));
        shape.SetWidth(10);
        shape.SetHeight(10);
    }
    void PaintShape() {
        auto& shape = static_cast<ZShape&>(*loaded->scene.FindObject("blue"));
        shape.color = Color(0, 0, 1);
        shape.alpha = 1.0;
        shape.thickness = 0;
        shape.borderThickness = 0;
    }
    const BackgroundSwfGraphics& GetLayer() const {
        return static_cast<const BackgroundSwfGraphics&>(*loaded->scene.GetBackground()->GetLayers()[0]);
    }

    test::TempFolder temp;
    std::unique_ptr<LoadedScene> loaded;
    NoMediaAssets mediaAssets;
    AssetManager assets;
    common::ModelMaps maps{Path(Root::None, temp.File("cache")), "", render::GetImageResourceManager()};
};

class BackgroundSwfLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(render::Renderer::Get().InitWithoutBackend(nullptr));
        render::SetXVGLoader(&loader);
    }
    void TearDown() override {
        stack.reset();
        world.reset();
        render::SetXVGLoader(nullptr);
        render::GetImageResourceManager().DestroyAll();
        render::Renderer::Get().Shutdown();
    }

    void Build(tz::Transform2D placement, bool withFile = true) {
        stack.reset();  // before the model maps its views' models come from
        world = std::make_unique<SwfLayerWorld>(placement, withFile);
        world->maps.SetVectorGraphics(&render::GetModelManager(), nullptr);
        stack = std::make_unique<BackgroundLayerStack>(
            *world->loaded->scene.GetBackground(),
            BackgroundStackSetup{.renderer = &render::RendererInterface::Get(),
                                 .shapes = ShapeModelMaker::FromRenderer(),
                                 .models = &render::GetModelManager(),
                                 .modelMaps = &world->maps,
                                 .assets = &world->assets});
    }
    const BackgroundSwfView& View() const { return static_cast<const BackgroundSwfView&>(*stack->GetViews()[0]); }

    HeldXVGLoader loader;
    std::unique_ptr<SwfLayerWorld> world;
    std::unique_ptr<BackgroundLayerStack> stack;
};

TEST_F(BackgroundSwfLayerTest, ReadyOnceTheFileHasArrivedOrFailed) {
    Build(tz::Transform2D{});
    ASSERT_NE(View().GetSwfView().GetAsset(), nullptr) << "the file is asked for when the stack is built";
    EXPECT_TRUE(stack->IsReady());
    EXPECT_TRUE(stack->IsLoaded());
    EXPECT_EQ(loader.GetHeldCount(), 1u) << "the layer's model loads from the file";

    // A file that cannot be had must not hold up the loading status for ever.
    Build(tz::Transform2D{}, false);
    EXPECT_EQ(View().GetSwfView().GetAsset()->GetState(), AssetState::Failed);
    EXPECT_TRUE(stack->IsReady());
    EXPECT_EQ(loader.GetHeldCount(), 0u) << "no model load for a failed file (the first went with its view)";

    // Without an asset manager nothing is asked for, and nothing is ready.
    stack.reset();
    world = std::make_unique<SwfLayerWorld>(tz::Transform2D{});
    stack = std::make_unique<BackgroundLayerStack>(
        *world->loaded->scene.GetBackground(),
        BackgroundStackSetup{.renderer = &render::RendererInterface::Get(),
                             .shapes = ShapeModelMaker::FromRenderer(),
                             .modelMaps = &world->maps});
    EXPECT_FALSE(stack->IsReady());
}

TEST_F(BackgroundSwfLayerTest, ContentThatLoadsLateIsPlacedWithTheLatestTransform) {
    Build(tz::Transform2D{.x = 60, .y = 0});
    // The camera moves the layer while its content is still loading.
    const SimilarityTransform latest(7, 3, 0.5, 0);
    stack->GetViews()[0]->SetTransform(latest);
    ASSERT_EQ(loader.GetHeldCount(), 1u);
    loader.Release();
    // The square's corner (5, 5) and its size 40 put the content's offset at (25, 25), taken off
    // before the latest transform: the square is centred on the layer's origin.
    EXPECT_EQ(View().GetSwfView().GetContentOffset(), glm::vec2(25, 25));
    EXPECT_EQ(stack->GetViews()[0]->GetRenderEntity()->GetTransform(),
              Affine2D(latest) * Affine2D(glm::dvec2(-25, -25)));
}

class SwfLinkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(render::Renderer::Get().InitWithoutBackend(nullptr)); }
    void TearDown() override {
        view.reset();
        maps.Reset();
        loaded.reset();
        if (scene != nullptr) render::RendererInterface::Get().DestroyScene(scene);
        render::GetImageResourceManager().DestroyAll();
        render::Renderer::Get().Shutdown();
    }

    // A 140 x 40 SWF object over the file, flipped or not, loaded.
    SwfView& Load(const std::string& url, bool flipped) {
        view.reset();
        tz::talvo root = NewRoot();
        auto& swf = AddObject<tz::ZSwfGraphics>(root, "swf");
        swf.SetWidth(140);
        swf.SetHeight(40);
        swf.SetIsFlipped(flipped);
        loaded = std::make_unique<LoadedScene>(std::move(root));
        if (scene == nullptr) scene = render::RendererInterface::Get().CreateScene();
        maps.SetVectorGraphics(&render::GetModelManager(), nullptr);
        const std::string file = temp.WriteFile(url.empty() ? "plain.swf" : "button.swf", ButtonSwf(url));
        auto& object = static_cast<ZSwfGraphics&>(*loaded->scene.FindObject("swf"));
        view = std::make_unique<SwfView>(SwfViewResources{.scene = scene, .modelMaps = &maps}, object, object,
                                         SwfPlacementOptions{});
        view->SetLoadedCallback([this](bool ok) { loadedOk = ok; });
        view->LoadModel(url.empty() ? "plain" : "button", Path(Root::None, file));
        return *view;
    }

    test::TempFolder temp;
    render::test::ScopedXVGServices services;
    common::ModelMaps maps{Path(Root::None, temp.File("cache")), "", render::GetImageResourceManager()};
    std::unique_ptr<LoadedScene> loaded;
    render::Scene* scene = nullptr;
    std::unique_ptr<SwfView> view;
    bool loadedOk = false;
};

// The content's bounds (5, 5)-(145, 45) and the object's size put the content's offset at (75, 25):
// the button's square spans x -70 to -30 in the object, the plain one 30 to 70.
TEST_F(SwfLinkTest, AButtonsAddressIsTheLinkOverItsSquareOnly) {
    SwfView& swf = Load("www.example.com/deck", false);
    ASSERT_TRUE(loadedOk);
    ASSERT_EQ(swf.GetContentOffset(), glm::vec2(75, 25));
    EXPECT_TRUE(swf.HasLinks());
    struct Case {
        glm::dvec2 point;
        const char* url;
    };
    for (const Case& c : {Case{{-50, 0}, "www.example.com/deck"}, Case{{-70, -20}, "www.example.com/deck"},  // a corner
                          Case{{-29, 0}, ""}, Case{{50, 0}, ""}, Case{{0, 0}, ""}}) {
        EXPECT_EQ(swf.GetLinkAt(c.point), c.url) << c.point.x << ", " << c.point.y;
    }
    // Mirrored, the button stands on the right.
    SwfView& flipped = Load("www.example.com/deck", true);
    ASSERT_TRUE(loadedOk);
    EXPECT_EQ(flipped.GetLinkAt({50, 0}), "www.example.com/deck");
    EXPECT_EQ(flipped.GetLinkAt({-50, 0}), "");
}

TEST_F(SwfLinkTest, AButtonWithoutAnAddressIsNoLink) {
    SwfView& swf = Load("", false);
    ASSERT_TRUE(loadedOk);
    EXPECT_FALSE(swf.HasLinks());
    EXPECT_EQ(swf.GetLinkAt({-50, 0}), "");
}

class BackgroundSwfLayerRenderTest : public render::test::HeadlessRendererTest {
protected:
    void SetUp() override {
        HeadlessRendererTest::SetUp();
        jobs.Start();  // shapes are tessellated by jobs
        drawing = std::make_unique<render::VectorDrawing>(renderer, render::CanvasRenderer::Get());
    }
    void TearDown() override {
        jobs.Settle();
        view.Reset();
        if (renderScene != nullptr) renderer.DestroyScene(renderScene);
        if (context != nullptr) renderer.DestroyRenderContext(context);
        world.reset();
        drawing.reset();
        HeadlessRendererTest::TearDown();
        jobs.Stop();
    }

    talvo::testing::TestJobSystem jobs;
    render::test::ScopedXVGServices services;
    std::unique_ptr<render::VectorDrawing> drawing;
    std::unique_ptr<SwfLayerWorld> world;
    render::Scene* renderScene = nullptr;
    render::RenderContext* context = nullptr;
    SceneView view;
};

// A layer of depth 0 moves with the canvas: its square stands where the layer is placed, under the
// canvas's own shapes.
TEST_F(BackgroundSwfLayerRenderTest, TheLayerDrawsBehindTheCanvasWhereItIsPlaced) {
    world = std::make_unique<SwfLayerWorld>(tz::Transform2D{.x = 60, .y = 0});
    world->PaintShape();
    world->maps.SetVectorGraphics(&render::GetModelManager(), nullptr);
    renderScene = renderer.CreateScene();
    view.Init(SceneViewSetup{.viewport = Rect2i(0, 0, 300, 100),
                             .scene = &world->loaded->scene,
                             .renderScene = renderScene,
                             .models = ShapeModelMaker::FromRenderer(),
                             .modelMaps = &world->maps,
                             .renderer = &renderer,
                             .images = renderer.GetImageResourceManager(),
                             .assets = &world->assets});
    view.SetAspectRatio(3.0f);
    // One world unit per pixel, world (0, 0) at the window's pixel (150, 50).
    world->loaded->scene.GetCameraController().SetCamera(Camera({0, 0}, 0.0f, {300, 100}));
    for (const auto& v : view.GetViews()) v->Load(nullptr);
    view.Update(0.0);
    ASSERT_TRUE(view.GetBackgrounds()->IsReady());

    render::RenderContextDesc desc;
    desc.name = "background";
    desc.stencil = true;
    context = renderer.CreateRenderContext(Size2i(300, 100), desc);
    render::RenderSceneResult result{.contentPending = true};
    for (int frame = 0; frame < 100 && (result.contentPending || result.belowDesiredQuality); ++frame) {
        renderer.BeginFrame();
        context->Clear();
        result = view.Render(*context, false, true);
        renderer.EndFrame();
        ASSERT_TRUE(jobs.Settle());
    }
    EXPECT_FALSE(result.contentPending);
    const std::vector<render::test::RGBA> pixels = Read(*context);
    struct Case {
        const char* what;
        int32_t x, y;
        uint8_t r, g, b;
    };
    // The square covers world (40, -20) to (80, 20): pixels 190 to 230 across, 30 to 70 down.
    for (const Case& c : {Case{"the layer's square", 195, 35, 255, 0, 0}, Case{"the layer's square", 225, 65, 255, 0, 0},
                          Case{"the canvas's shape over it", 210, 50, 0, 0, 255},
                          Case{"the background fill left of it", 150, 50, 255, 255, 255},
                          Case{"the background fill below it", 210, 80, 255, 255, 255}}) {
        const render::test::RGBA p = At(pixels, 300, c.x, c.y);
        EXPECT_NEAR(p.r, c.r, 8) << c.what << " at " << c.x << ", " << c.y;
        EXPECT_NEAR(p.g, c.g, 8) << c.what << " at " << c.x << ", " << c.y;
        EXPECT_NEAR(p.b, c.b, 8) << c.what << " at " << c.x << ", " << c.y;
    }
}

}  // namespace
}  // namespace talvo::viewer

// The background behind the canvas: how layers fade with the zoom, how far they move with the
// camera, how the stack orders and masks their entities in each mode, and the debug canvas grid.

#include "viewer/views/BackgroundLayerStack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "render/core/ImageResourceManager.h"
#include "render/core/Renderer.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/views/CanvasGrid.h"

namespace talvo::viewer {
namespace {

using namespace testing;

TEST(BackgroundFadeTest, LayerOpacityByModeAndZoom) {
    using Mode = BackgroundLayerMode;
    struct Case {
        Mode mode;
        int layer;
        double zoom;
        float opacity;
    };
    // Two layers; layer 0 fades out between zoom 2 and 4.
    const Case cases[] = {
        {Mode::FadeBetweenTransparent, 0, 1.0, 1.0f},
        {Mode::FadeBetweenTransparent, 0, 2.0, 1.0f},
        {Mode::FadeBetweenTransparent, 0, 3.0, static_cast<float>(std::log2(2.0 / 3.0) + 1.0)},
        {Mode::FadeBetweenTransparent, 0, 4.0, 0.0f},
        {Mode::FadeBetweenTransparent, 0, 5.0, 0.0f},
        {Mode::FadeBetweenTransparent, 1, 5.0, 1.0f},  // the last layer always shows
        {Mode::AllFullAlpha, 0, 5.0, 1.0f},
        {Mode::Opaque, 1, 1.0, 0.0f},  // hidden by layer 0 until the zoom passes its fade scale
        {Mode::Opaque, 1, 2.0, 1.0f},
    };
    // With fade scales 2 and 8, layer 0 shows fully up to zoom 2 and is gone by 4. In between, its
    // opacity is log2(fadeScale / zoom) + 1, so zoom 3 gives log2(2 / 3) + 1 ≈ 0.415.
    for (const Case& c : cases) {
        BackgroundLayerFade fade;
        fade.Set(c.mode, {{.depth = 0, .fadeScale = 2}, {.depth = 1, .fadeScale = 8}});
        EXPECT_FLOAT_EQ(fade.GetLayerOpacity(c.layer, c.zoom), c.opacity)
            << "mode " << int(c.mode) << " layer " << c.layer << " zoom " << c.zoom;
    }
}

TEST(BackgroundFadeTest, ZoomAndParallax) {
    EXPECT_DOUBLE_EQ(GetBackgroundZoom(Camera({0, 0}, 0, {1536, 1000})), 0.768);
    // In these cases the factor is 1 / (depth * zoom + 1): 1 / 2 for depth and zoom of 1, and 1
    // when either is 0.
    EXPECT_DOUBLE_EQ(GetParallaxFactor(1, 1), 0.5);
    EXPECT_DOUBLE_EQ(GetParallaxFactor(0, 3), 1.0);
}

// Records the asset id of each image the stack asks it to load, in order; it never loads anything,
// so the images stay unfinished.
struct RecordingLoader final : ITiledImageLoader {
    void Load(render::TiledImage*, const MediaAsset& media) override { loaded.push_back(media.GetOnlineAssetId()); }
    std::vector<std::string> loaded;
};

class BackgroundLayerStackTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(render::Renderer::Get().InitWithoutBackend(nullptr)); }
    // The stack goes before the loaded scene it refers to, and all images are destroyed before the
    // renderer shuts down.
    void TearDown() override {
        stack.reset();
        loaded.reset();
        render::GetImageResourceManager().DestroyAll();
        render::Renderer::Get().Shutdown();
    }

    // Image layers of the given depths, each 100 x 50, in the mode given by its document text.
    void Build(const char* mode, std::vector<double> depths) {
        tz::talvo root = NewRoot();
        tz::background& background = root.MutableBackground();
        for (size_t i = 0; i < depths.size(); ++i) {
            auto layer = tz::BackgroundLayer::Create("backgroundImage");
            layer->SetDepth(depths[i]);
            layer->SetOnlineAssetId("layer" + std::to_string(i));
            auto& image = static_cast<tz::BackgroundImage&>(*layer);
            image.SetWidth(100);
            image.SetHeight(50);
            background.MutableLayers().push_back(std::move(layer));
        }
        background.MutableLayerType().SetFromText(mode);
        loaded = std::make_unique<LoadedScene>(std::move(root));
        stack = std::make_unique<BackgroundLayerStack>(
            *loaded->scene.GetBackground(),
            BackgroundStackSetup{.renderer = &render::RendererInterface::Get(),
                                 .shapes = ShapeModelMaker::FromRenderer(),
                                 .models = &render::GetModelManager(),
                                 .loader = &loader,
                                 .tiledImages = [](const MediaAsset& media) {
                                     return render::GetImageResourceManager().CreateTiledImage(media.GetOnlineAssetId());
                                 }});
    }
    // Collects the children of the stack's render root in the order the root holds them.
    std::vector<render::Entity*> RootChildren() const {
        std::vector<render::Entity*> children;
        for (render::Entity* child : static_cast<render::Entity*>(stack->GetRenderScene()->GetRoot())->GetChildren()) {
            children.push_back(child);
        }
        return children;
    }
    // With depths passed in rising order, view i belongs to the layer of depth i.
    render::Entity* LayerEntity(size_t i) const { return stack->GetViews()[i]->GetRenderEntity(); }

    RecordingLoader loader;
    std::unique_ptr<LoadedScene> loaded;
    std::unique_ptr<BackgroundLayerStack> stack;
};

TEST_F(BackgroundLayerStackTest, WithoutLayersTheSceneExistsAndIsReady) {
    // With no layers there is nothing to load, so the stack is ready and loaded at once and
    // creates no fill.
    Build("opaque", {});
    EXPECT_TRUE(stack->GetViews().empty());
    EXPECT_EQ(stack->GetRenderScene()->GetImpl()->GetName(), "Talvo background");
    EXPECT_TRUE(stack->IsReady());
    EXPECT_TRUE(stack->IsLoaded());
    EXPECT_EQ(stack->GetFillEntity(), nullptr);
}

TEST_F(BackgroundLayerStackTest, EntityOrderAndMaskByMode) {
    Build("fade-between-transparent-layers", {0, 1, 2});
    // In fade mode the root holds the layer entities directly, deepest first, with no group.
    EXPECT_EQ(RootChildren(), (std::vector{LayerEntity(2), LayerEntity(1), LayerEntity(0)}));
    EXPECT_EQ(stack->GetLayerGroup(), nullptr);
    EXPECT_EQ(loader.loaded, (std::vector<std::string>{"layer0", "layer1", "layer2"}));  // loading starts at once
    // Not ready, because the recording loader never finishes any image.
    EXPECT_FALSE(stack->IsReady());

    // In opaque mode the root holds the fill, then a group of the deeper layers masked by that
    // fill, and finally layer 0 itself.
    Build("opaque", {0, 1, 2});
    render::EntityGroup* group = stack->GetLayerGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(RootChildren(), (std::vector{stack->GetFillEntity(), static_cast<render::Entity*>(group), LayerEntity(0)}));
    std::vector<render::Entity*> masked;
    for (render::Entity* child : static_cast<render::Entity*>(group)->GetChildren()) masked.push_back(child);
    EXPECT_EQ(masked, (std::vector{LayerEntity(2), LayerEntity(1)}));
    EXPECT_EQ(static_cast<render::Entity*>(group)->GetMask(), stack->GetFillEntity());
    // The mask is layer 0's rectangle and follows layer 0's placement.
    EXPECT_EQ(stack->GetFillEntity()->GetBounds(), TBounds2D<float>(glm::vec2(-50, -25), glm::vec2(50, 25)));
    stack->PositionLayers(Camera({100, 50}, 0, {1536, 1000}));
    // Shifting layer 0's transform by (50, 25), half of the 100 x 50 image, gives the fill's
    // transform, so the mask stays centred on layer 0 as the camera moves.
    EXPECT_EQ(stack->GetFillEntity()->GetTransform(), LayerEntity(0)->GetTransform() * Affine2D(glm::dvec2(50, 25)));
}

TEST_F(BackgroundLayerStackTest, DeeperLayersMoveAndScaleLessAndTheStackTakesTheBackgroundOpacity) {
    Build("all-layers-full-alpha", {0, 1});
    stack->PositionLayers(Camera({100, 50}, 0, {1536, 1000}));
    // For depth 1 at background zoom 0.768 the parallax factor is 1 / (0.768 * 1 + 1).
    const double f = 1.0 / (0.768 + 1.0);  // 0.5656...
    // The image view centres the 100 x 50 image on the layer's origin: (-50, -25) in its own units.
    const Affine2D deep = LayerEntity(1)->GetTransform() * Affine2D(glm::dvec2(50, 25));
    // The deeper layer scales by f, and its translation is (1 - f) times the camera position (100,
    // 50), so it moves by only part of the camera's travel.
    EXPECT_NEAR(deep.linear[0][0], f, 1e-9);
    EXPECT_NEAR(deep.translation.x, (1 - f) * 100, 1e-9);  // 43.4389...
    EXPECT_NEAR(deep.translation.y, (1 - f) * 50, 1e-9);   // 21.7194...
    // Once the image offset is taken out, depth 0 is left with the identity and stays fixed in
    // canvas units.
    EXPECT_EQ(LayerEntity(0)->GetTransform() * Affine2D(glm::dvec2(50, 25)), Affine2D());

    loaded->scene.SetBackgroundOpacity(0.5f);
    // Background opacity goes onto the root of the stack's render scene on update rather than onto
    // each view, so in full-alpha mode the layer view keeps opacity 1.
    stack->Update(1.0);
    EXPECT_EQ(static_cast<render::Entity*>(stack->GetRenderScene()->GetRoot())->GetAlpha(), 0.5f);
    EXPECT_EQ(stack->GetViews()[1]->GetOpacity(), 1.0f);
}

TEST(CanvasGridTest, PerspectiveCamerasGetTheIdentityAndAnError) {
    render::UIModelImpl model;
    render::RenderCamera camera;
    camera.SetPerspective(1.0, 45.0, 1.0, 100.0);
    log::LogCapture capture;
    // Each call with a perspective camera returns the identity, logs the error once and adds
    // nothing to the model.
    EXPECT_EQ(BuildCanvasGrid(model, nullptr, camera, {}), Affine2D());
    EXPECT_EQ(BuildCanvasGrid(model, nullptr, camera, {}), Affine2D());
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>(2, "Canvas grid only works with ortho projection")));
    EXPECT_TRUE(model.IsEmpty());
}

TEST(CanvasGridTest, AWideAreaRepeatsOneMeshOfAtMostFiftyCells) {
    render::UIModelImpl model;
    render::RenderCamera camera;
    // 119 x 9 units seen, half a cell added on each side: 120 x 10 cells of 1 x 1.
    camera.position = glm::dvec3(0.25, 0.25, 0);
    camera.SetOrthographic(-59.5, 59.5, 4.5, -4.5, -1, 1);
    const Affine2D placed = BuildCanvasGrid(model, nullptr, camera, {});
    // The mesh holds at most 50 columns of cells, each a quad of 4 vertices and 6 indices, so 50 x
    // 10 cells are built rather than 120 x 10.
    EXPECT_EQ(model.GetVertices().size(), 50u * 10u * 4u);
    EXPECT_EQ(model.GetIndices().size(), 50u * 10u * 6u);
    const auto& commands = model.GetDrawCommands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_DOUBLE_EQ(commands[0].tx, 0.0);
    // The 120 columns take three draws of the one mesh, offset by 50 cells each; the offsets are
    // fractions of the whole grid, 50 / 120 and 100 / 120, because the returned transform spreads
    // the unit square over all 120 cells.
    EXPECT_DOUBLE_EQ(commands[1].tx, 50.0 / 120.0);
    EXPECT_DOUBLE_EQ(commands[2].tx, 100.0 / 120.0);
    for (const auto& command : commands) EXPECT_EQ(command.ty, 0.0);
    // The unit square lands on the cells from lo to hi in grid coordinates.
    EXPECT_EQ(placed.TransformPoint({0, 0}), glm::dvec2(-59, -4));
    EXPECT_EQ(placed.TransformPoint({1, 1}), glm::dvec2(61, 6));
}

}  // namespace
}  // namespace talvo::viewer

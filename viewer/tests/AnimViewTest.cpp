// The animated image view between the ZEB loader and its entity: sizing once the loader knows the
// image, failures that still finish loading, and requests cancelled when the view goes first.

#include "viewer/views/AnimView.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "render/core/Renderer.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/tiles/ZebAssetSource.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// Keeps the information requests for the test to answer; downloads never finish.
class PendingAssets final : public IZebAssetSource {
public:
    // Keeps each info callback in request order so a test can answer the newest request with
    // back() or the first with [0]; no answer is ever sent on its own.
    void RequestAssetInfo(const std::string&, InfoCallback callback) override { infoCallbacks.push_back(std::move(callback)); }
    // Each download gets an Asset owned by downloads, so the pointer given to the observer stays
    // valid as long as this source; nothing ever completes it.
    AssetObserver RequestZEBFile(const std::string& url, const Path& localPath, AssetObserver::Callback callback) override {
        downloads.push_back(std::make_unique<Asset>(url, localPath, url, 9, false));
        return AssetObserver(downloads.back().get(), std::move(callback));
    }
    int32_t GetFrameCounter() const override { return 1; }
    const Path& GetAssetFolder() const override { return folder; }

    std::vector<InfoCallback> infoCallbacks;
    std::vector<std::unique_ptr<Asset>> downloads;
    Path folder{Root::None, "/cache/media"};
};

// Builds a ready answer for asset "maid" with one file entry and the given pixel size; ZebOf(200,
// 100), for example, describes a 2:1 image.
mam::AssetInfoRequestResult ZebOf(int32_t width, int32_t height) {
    auto info = std::make_unique<mam::ZEBAssetInfo>();
    info->width = width;
    info->height = height;
    info->fileInfoList.push_back({.url = "https://host.invalid/l0.zeb", .localPath = Path(Root::None, "/cache/media/l0.zeb"), .path = "l0.zeb"});
    return mam::AssetInfoRequestResult("maid", mam::AssetStatus::ready, 1.0f, std::move(info));
}

class AnimViewTest : public ::testing::Test {
protected:
    // Order matters: the renderer is initialised before the loader gets its interface, and the
    // view is made last because it reads the "anim" object from the loaded scene.
    void SetUp() override {
        ASSERT_TRUE(render::Renderer::Get().InitWithoutBackend(nullptr));
        loader.Init(&assets, &render::RendererInterface::Get());
        tz::talvo root = NewRoot();
        auto& doc = AddObject<tz::ZAnimatedImage>(root, "anim", tz::Transform2D{.x = 1000, .y = 500, .scale = 400});
        doc.SetMediaAssetId("maid");
        loaded = std::make_unique<LoadedScene>(std::move(root));
        view = MakeView();
    }
    // Each call builds a fresh, unsized view over the same "anim" object, so every sizing case
    // starts from scratch.
    std::unique_ptr<AnimView> MakeView() {
        return std::make_unique<AnimView>(
            AnimViewResources{.scene = &scene, .images = &render::GetImageResourceManager(), .models = &render::GetModelManager(), .loader = &loader},
            static_cast<ZAnimatedImage*>(loaded->scene.FindObject("anim")), nullptr);
    }
    // The view goes first, so it can cancel its loader request while the loader still exists; then
    // the loader is cleared, and the renderer shuts down last.
    void TearDown() override {
        view.reset();
        loader.Clear();
        render::Renderer::Get().Shutdown();
    }

    PendingAssets assets;
    ZEBImageLoader loader;
    render::Scene scene;
    std::unique_ptr<LoadedScene> loaded;
    std::unique_ptr<AnimView> view;
};

TEST_F(AnimViewTest, TheLongerSideSpansOneUnitCentredOnTheOrigin) {
    struct Case {
        int32_t width, height;
        TBounds2D<float> bounds;
    };
    const Case cases[] = {
        {200, 100, TBounds2D<float>(glm::vec2(-0.5f, -0.25f), glm::vec2(0.5f, 0.25f))},
        {64, 64, TBounds2D<float>(glm::vec2(-0.5f), glm::vec2(0.5f))},
    };
    // Each case replaces the view and answers the newest info request, which is the one this
    // view's Load has just made.
    for (const Case& c : cases) {
        view = MakeView();
        view->Load(nullptr);
        assets.infoCallbacks.back()(ZebOf(c.width, c.height));
        // Bounds are the pixel size divided by the longer side, then centred: 200 x 100 becomes 1
        // x 0.5, spanning -0.5..0.5 by -0.25..0.25, while 64 x 64 becomes the unit square.
        EXPECT_EQ(view->GetBounds(), c.bounds);
        // Placement scale 400: the image covers 400 units along its longer side, centred on (1000, 500).
        const Affine2D& m = view->GetRenderEntity()->GetTransform();
        const glm::dvec2 corner = m.TransformPoint({0.0, 0.0});
        const glm::dvec2 far = m.TransformPoint({double(c.width), double(c.height)});
        // The width on the canvas is 400 times width over the longer side: 400 * 200 / 200 = 400
        // in both cases, because the width is the longer or equal side.
        EXPECT_NEAR(far.x - corner.x, 400.0 * c.width / std::max(c.width, c.height), 1e-4);
        EXPECT_NEAR(0.5 * (corner.x + far.x), 1000.0, 1e-4);
        EXPECT_NEAR(0.5 * (corner.y + far.y), 500.0, 1e-4);
        // Sizing marks the scene object's content as changed.
        EXPECT_TRUE(loaded->scene.FindObject("anim")->IsContentChanged());
        // Sized, but finished only once the image's state changes.
        EXPECT_FALSE(view->IsLoaded());
    }
}

TEST_F(AnimViewTest, AFailedAnswerFinishesWithZeroBounds) {
    log::LogCapture capture;
    view->Load(nullptr);
    // The answer carries no asset info and a status cast from a raw number; the view logs an error
    // yet still counts as loaded.
    assets.infoCallbacks[0](mam::AssetInfoRequestResult("maid", mam::AssetStatus(7), 0.0f, nullptr));
    EXPECT_TRUE(view->IsLoaded());
    // With nothing to show, the bounds collapse to a single point at the origin.
    EXPECT_EQ(view->GetBounds(), TBounds2D<float>(glm::vec2(0.0f), glm::vec2(0.0f)));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "AnimView::Load: failed to create model."));
}

TEST_F(AnimViewTest, DestroyingTheViewCancelsItsRequest) {
    view->Load(nullptr);
    // Each view load holds one request in the loader; destroying the view has to bring the count
    // back to zero before any answer arrives.
    EXPECT_EQ(loader.GetRequestCount(), 1u);
    view.reset();
    EXPECT_EQ(loader.GetRequestCount(), 0u);
    // The late answer reaches nobody.
    assets.infoCallbacks[0](ZebOf(10, 10));
}

}  // namespace
}  // namespace talvo::viewer

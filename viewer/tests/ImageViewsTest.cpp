// Image views: a masked image drawn cropped to its mask and centred on its object's origin, flipped
// or not, read back from the OpenGL back end; and the loading protocol of an image whose levels fail.

#include "viewer/views/ImageViews.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "image/data/ImageData.h"
#include "render/canvas/testing/CanvasFixture.h"
#include "render/core/ImageResourceManager.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/tests/ViewFixture.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// The mask, the expected bounds and the per-pixel checks below all assume these sizes.
constexpr int32_t kImageWidth = 100;
constexpr int32_t kImageHeight = 20;

// Red tells the column, green the row: a crop, shift or mirror shows as wrong numbers.
uint8_t ColumnRed(int32_t x) { return static_cast<uint8_t>(20 + 2 * x); }
// Rows 0 .. 19 give green 0 .. 190; columns 0 .. 99 give red 20 .. 218. Both fit in a byte without
// wrapping.
uint8_t RowGreen(int32_t y) { return static_cast<uint8_t>(10 * y); }

// Each pixel encodes its own column and row, so the readback can tell which source pixel landed
// where.
image::ImageDataPtr Columns() {
    image::ImageDataPtr image = image::ImageDataPtr::Create(kImageWidth, kImageHeight, 3, image::ImageAllocPadding::Exact);
    for (int32_t y = 0; y < kImageHeight; ++y) {
        uint8_t* p = image->Row(y);
        for (int32_t x = 0; x < kImageWidth; ++x, p += 4) {
            p[0] = ColumnRed(x);
            p[1] = RowGreen(y);
            p[2] = 0;
            p[3] = 255;
        }
    }
    return image;
}

// An image object 100 x 20 masked to x 10 .. 30, placed at (50, 20).
std::unique_ptr<LoadedScene> MaskedImage(bool flipped) {
    tz::talvo root = NewRoot();
    auto& image = AddObject<tz::ZImage>(root, "img", tz::Transform2D{.x = 50, .y = 20});
    image.SetWidth(kImageWidth);
    image.SetHeight(kImageHeight);
    image.SetIsFlipped(flipped);
    tz::Rectangle mask;
    mask.x = 10;
    mask.y = 0;
    mask.w = 20;
    mask.h = kImageHeight;
    // The mask is 20 × 20 over columns 10 .. 29, so the view's bounds are ±10 about the object's
    // origin.
    image.SetMask(mask);
    return std::make_unique<LoadedScene>(std::move(root));
}

// Supplies the canvas, `scene` and DrawSettled used to render and read pixels back.
class ImageViewsReadbackTest : public render::test::CanvasTest {};

TEST_F(ImageViewsReadbackTest, MaskedImageIsCroppedAndCentredFlippedOrNot) {
    struct Case {
        bool flipped;
        int32_t (*column)(int32_t canvasX);  // the image column a canvas pixel shows
    };
    // The crop lands on canvas x 40 .. 59. Unflipped, x 40 shows column 10. Flipped, x 40 shows
    // column 89 and x 59 shows column 70, so the mask is applied to the mirrored side.
    const Case cases[] = {
        {false, [](int32_t x) { return x - 30; }},   // columns 10 .. 29 at x 40 .. 59
        {true, [](int32_t x) { return 129 - x; }},   // columns 70 .. 89 (100 - 30 on), mirrored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flipped ? "flipped" : "not flipped");
        std::unique_ptr<LoadedScene> loaded = MaskedImage(c.flipped);
        auto* object = static_cast<ZImage*>(loaded->scene.FindObject("img"));
        // A fresh tiled image per case, released at the end of the loop body, so cases share no
        // resource.
        render::TiledImage* tiled = render::GetImageResourceManager().CreateTiledImage("columns", *Columns());
        ZImageView view(ImageViewResources{.scene = scene, .models = &render::GetModelManager()}, object, tiled, nullptr);
        EXPECT_EQ(view.GetBounds(), TBounds2D<float>(glm::vec2(-10, -10), glm::vec2(10, 10)));

        // The object sits at (50, 20), so on this 100 × 40 canvas the 20 × 20 crop covers x 40 ..
        // 59 and y 10 .. 29.
        const std::vector<render::test::RGBA> pixels = DrawSettled(100, 40);
        ASSERT_EQ(pixels.size(), 4000u);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 0; x < 100; ++x) {
                const render::test::RGBA& p = pixels[static_cast<size_t>(y) * 100 + x];
                const bool inside = x >= 40 && x < 60 && y >= 10 && y < 30;
                // Pixels on both sides of each crop border are skipped, because filtering blends
                // them.
                const bool edge = x == 39 || x == 40 || x == 59 || x == 60 || y == 9 || y == 10 || y == 29 || y == 30;
                if (edge) continue;  // filtering at the crop's border
                // Each channel may be off by 3. Green is compared with row y - 10 because the crop
                // starts at canvas row 10. Outside the crop, pixels must be fully transparent.
                const bool ok = inside ? (std::abs(p.r - ColumnRed(c.column(x))) <= 3 &&
                                          std::abs(p.g - RowGreen(y - 10)) <= 3 && p.a == 255)
                                       : p.a == 0;
                // Every wrong pixel is counted, but only the first three are reported, to keep the
                // output short.
                if (!ok && wrong++ < 3) ADD_FAILURE() << "at " << x << "," << y << ": " << int(p.r) << " " << int(p.g) << " " << int(p.a);
            }
        }
        EXPECT_EQ(wrong, 0);
        render::GetImageResourceManager().ReleaseResource(tiled);
    }
}

// Records the online id asked for and marks the image failed at once, inside the Load call.
struct FailingLoader final : ITiledImageLoader {
    void Load(render::TiledImage* image, const MediaAsset& media) override {
        requested.push_back(media.GetOnlineAssetId());
        image->MarkFailed();
    }
    std::vector<std::string> requested;
};

// Appends each observer callback to `log` in order, so the test can check their sequence.
struct Notices final : IEntityViewObserver {
    void OnViewLoading(EntityView*) override { log += "loading "; }
    void OnViewLoaded(EntityView*) override { log += "loaded "; }
    std::string log;
};

TEST(ImageViewsTest, AnImageWhoseLevelsFailStillFinishesButIsNeverReady) {
    tz::talvo root = NewRoot();
    auto& doc = AddObject<tz::ZImage>(root, "img");
    doc.SetWidth(64);
    doc.SetHeight(32);
    doc.SetOnlineAssetId(std::string("online-42"));
    LoadedScene loaded(std::move(root));
    ViewFixture fixture;
    FailingLoader loader;
    Notices notices;
    // Created in the fixture's manager and freed by DestroyAll only after the view's scope closes,
    // so the view never outlives its image.
    render::TiledImage* tiled = fixture.imageResources.CreateTiledImage("failing");
    {
        ZImageView view(ImageViewResources{.scene = &fixture.scene, .models = &fixture.models, .loader = &loader},
                        static_cast<ZImage*>(loaded.scene.FindObject("img")), tiled, &notices);
        EXPECT_TRUE(view.IsAsyncLoaded());
        // The size comes from the document's width and height before any level loads.
        EXPECT_EQ(tiled->GetSize(), Size2i(64, 32));  // told before anything loads
        view.Load(nullptr);
        EXPECT_EQ(loader.requested, std::vector<std::string>{"online-42"});
        // The loading and loaded notices are sent even though every level failed.
        EXPECT_EQ(notices.log, "loading loaded ");
        EXPECT_TRUE(view.IsLoaded());
        // Loading finished but produced nothing, so the view reports loaded yet not ready to
        // render.
        EXPECT_FALSE(view.IsReadyToRender());
    }
    fixture.imageResources.DestroyAll();
}

}  // namespace
}  // namespace talvo::viewer

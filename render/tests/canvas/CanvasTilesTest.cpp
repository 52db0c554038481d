// Tiled images on the canvas, headless on the OpenGL back end: a pyramid generated from a source
// picture, drawn at three zoom levels (one tile of a small level, two tiles of a middle one, a crop
// of the full level across tile borders), reads back as the source scaled.

#include <cmath>
#include <cstdlib>

#include "image/codecs/ImageWriter.h"
#include "render/core/ImageResourceManager.h"
#include "render/models/ImageModel.h"
#include "render/models/TiledImage.h"
#include "render/scene/ImageEntity.h"
#include "render/tests/ImageFiles.h"
#include "render/tests/canvas/CanvasFixture.h"

namespace talvo::render::test {
namespace {

constexpr int32_t kImageWidth = 1200;
constexpr int32_t kImageHeight = 900;
constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 360;

// Red grows to the right, green downwards: any misplaced or mis-scaled tile shows as a jump.
uint8_t Red(double x) { return static_cast<uint8_t>(std::lround(x * 255.0 / kImageWidth)); }
uint8_t Green(double y) { return static_cast<uint8_t>(std::lround(y * 255.0 / kImageHeight)); }

image::ImageDataPtr Ramp() {
    image::ImageDataPtr image =
        image::ImageDataPtr::Create(kImageWidth, kImageHeight, 3, image::ImageAllocPadding::Exact);
    for (int32_t y = 0; y < kImageHeight; ++y) {
        uint8_t* p = image->Row(y);
        for (int32_t x = 0; x < kImageWidth; ++x, p += 4) {
            p[0] = Red(x + 0.5);
            p[1] = Green(y + 0.5);
            p[2] = 128;
            p[3] = 255;
        }
    }
    return image;
}

class CanvasTilesTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        jobs.Start();
    }
    void TearDown() override {
        // Loads still in flight finish before the renderer lets go of their image.
        jobs.Settle();
        CanvasTest::TearDown();
        jobs.Stop();
    }

    talvo::test::TempFolder folder;
    ImageTestJobs jobs;
};

TEST_F(CanvasTilesTest, TiledImageAtThreeZoomLevelsIsTheSourceScaled) {
    const Path source(ROOT_NONE, folder.File("ramp.png"));
    ASSERT_TRUE(image::WriteImage(*Ramp(), source, image::ImageFileFormat::PNG, 0));
    TiledImage* tiled = GetImageResourceManager().CreateTiledImage("ramp", source, Path(ROOT_NONE, folder.File("cache")),
                                                                   false, false);
    ASSERT_NE(tiled, nullptr);
    // The entity takes its bounds from the image's size, known once the pyramid is described.
    tiled->Touch();
    ASSERT_TRUE(jobs.Settle());
    ASSERT_TRUE(tiled->GetImpl()->AreStaticLevelsLoaded());
    ImageEntity* entity = scene->CreateImageEntity(CreateImageModel(GetModelManager(), tiled));
    RenderContext* context = MakeCanvasContext(kWidth, kHeight);
    ASSERT_NE(context, nullptr);

    struct Case {
        double scale;
        glm::dvec2 offset;  // where the image's origin lands on the canvas
        int32_t visibleTiles;  // of the level the on-screen size wants
    };
    const Case cases[] = {
        {100.0 / kImageWidth, {10, 20}, 1},  // 100 x 75 on screen: the 150-pixel level, one tile
        {0.4, {0, 0}, 2},                    // 480 x 360: the 600-pixel level, two tiles
        {1.0, {-400, -300}, 4},              // full size, a crop across the tile borders at 496
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        entity->SetTransform(Affine2D(glm::dmat2(c.scale), c.offset));
        // The wanted level streams in over a few frames; the nearest loaded one stands in.
        RenderSceneResult result{.contentPending = true};
        std::vector<RGBA> pixels;
        for (int32_t frame = 0; frame < 50 && (result.contentPending || result.belowDesiredQuality); ++frame) {
            CanvasRenderer::Get().ResetStatistics();
            pixels = DrawScene(*context, &result);
            ASSERT_TRUE(jobs.Settle());
        }
        ASSERT_FALSE(result.contentPending || result.belowDesiredQuality);
        EXPECT_EQ(CanvasRenderer::Get().GetStatistics().tiledImagesDrawn, 1);
        EXPECT_EQ(CanvasRenderer::Get().GetStatistics().texturedDraws, c.visibleTiles);

        int32_t wrong = 0, checked = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const double u = (x + 0.5 - c.offset.x) / c.scale;
                const double v = (y + 0.5 - c.offset.y) / c.scale;
                // A pixel's width of filtering at the image's edges is left out.
                const double margin = 1.0 / c.scale;
                if (u < margin || v < margin || u > kImageWidth - margin || v > kImageHeight - margin) continue;
                ++checked;
                const RGBA p = At(pixels, kWidth, x, y);
                if (std::abs(p.r - Red(u)) > 6 || std::abs(p.g - Green(v)) > 6 || std::abs(p.b - 128) > 6 || p.a != 255) {
                    if (wrong++ < 3) ADD_FAILURE() << "at " << x << "," << y << ": " << int(p.r) << " " << int(p.g);
                }
            }
        }
        EXPECT_GT(checked, 5000);
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace talvo::render::test

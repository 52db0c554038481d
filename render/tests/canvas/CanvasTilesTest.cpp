// Tiled images on the canvas, headless on the OpenGL back end: a pyramid generated from a source
// picture, drawn at three zoom levels (one tile of a small level, two tiles of a middle one, a crop
// of the full level across tile borders), reads back as the source scaled.

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "image/codecs/ImageWriter.h"
#include "render/core/ImageResourceManager.h"
#include "render/core/Renderer.h"
#include "render/gpu/ImageManager.h"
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

class CanvasTilesTest : public CanvasWithJobsTest {
protected:
    // The ramp written as a PNG and cut into a pyramid whose static levels are loaded; null on failure.
    TiledImage* MakeRampPyramid(const char* name) {
        const Path source(Root::None, folder.File("ramp.png"));
        if (!image::WriteImage(*Ramp(), source, image::ImageFileFormat::PNG, 0)) return nullptr;
        TiledImage* tiled =
            GetImageResourceManager().CreateTiledImage(name, source, Path(Root::None, folder.File("cache")), false, false);
        if (tiled == nullptr) return nullptr;
        tiled->Touch();
        if (!jobs.Settle() || !tiled->GetImpl()->AreStaticLevelsLoaded()) return nullptr;
        return tiled;
    }

    // Draws until the wanted levels have streamed in (the nearest loaded ones stand in meanwhile).
    std::vector<RGBA> DrawUntilComplete(RenderContext& context, RenderSceneResult& result) {
        result = RenderSceneResult{.contentPending = true};
        std::vector<RGBA> pixels;
        for (int32_t frame = 0; frame < 50 && (result.contentPending || result.belowDesiredQuality); ++frame) {
            CanvasRenderer::Get().ResetStatistics();
            pixels = DrawScene(context, &result);
            if (!jobs.Settle()) break;
        }
        return pixels;
    }

    talvo::test::TempFolder folder;
};

TEST_F(CanvasTilesTest, TiledImageAtThreeZoomLevelsIsTheSourceScaled) {
    // The entity takes its bounds from the image's size, known once the pyramid is described.
    TiledImage* tiled = MakeRampPyramid("ramp");
    ASSERT_NE(tiled, nullptr);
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
        RenderSceneResult result;
        const std::vector<RGBA> pixels = DrawUntilComplete(*context, result);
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

// The first frame at full size has only the small levels: the finest of them stands in, and only
// the level one step finer is asked for, so the pyramid fills in from the coarse side.
TEST_F(CanvasTilesTest, FirstFrameShowsTheFinestSmallLevelAndAsksForTheNextStepOnly) {
    TiledImage* tiled = MakeRampPyramid("steps");
    ASSERT_NE(tiled, nullptr);
    TiledImageImpl& image = *tiled->GetImpl();
    const int32_t firstStatic = image.GetFirstStaticLevel();
    ASSERT_GE(firstStatic, 2);  // the full size is two steps or more from the small levels
    ImageEntity* entity = scene->CreateImageEntity(CreateImageModel(GetModelManager(), tiled));
    entity->SetTransform(Affine2D(glm::dmat2(1.0), glm::dvec2(-400, -300)));
    RenderContext* context = MakeCanvasContext(kWidth, kHeight);
    ASSERT_NE(context, nullptr);

    CanvasRenderer::Get().ResetStatistics();
    RenderSceneResult result;
    DrawScene(*context, &result);
    EXPECT_TRUE(result.belowDesiredQuality);
    EXPECT_FALSE(result.contentPending);
    EXPECT_EQ(CanvasRenderer::Get().GetStatistics().tiledImagesDrawn, 1);
    const int32_t frame = GetImageManager().GetFrameNumber();
    const std::vector<int32_t>& used = image.GetUsage().levelLastUsedFrames;
    ASSERT_EQ(static_cast<int32_t>(used.size()), image.GetLevelCount());
    for (int32_t level = 0; level < firstStatic; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(used[static_cast<size_t>(level)] == frame, level == firstStatic - 1);
    }
}

// A rectangle filled from the pyramid at full size, placed so that the canvas shows the image's
// bottom-right corner and what lies beyond it: repeated, the next copies' top-left corners; clamped,
// the edge pixels stretched. Both cross tile borders, so the fill marks the shape in the stencil and
// covers it with the tiles.
TEST_F(CanvasTilesTest, TiledBitmapFillRepeatsOrClampsAcrossTileAndImageBorders) {
    TiledImage* tiled = MakeRampPyramid("fill");
    ASSERT_NE(tiled, nullptr);
    auto* model = static_cast<ImageModelImpl*>(CreateImageModel(GetModelManager(), tiled)->GetModelImpl());
    RenderContext* context = MakeCanvasContext(kWidth, kHeight);
    ASSERT_NE(context, nullptr);
    // Image pixel (u, v) lands on canvas pixel (u - 1000, v - 700).
    const glm::mat3 imageToShape(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(-1000, -700, 1));
    for (const BitmapWrapMode wrap : {BitmapWrapMode::Repeat, BitmapWrapMode::Clamp}) {
        SCOPED_TRACE(static_cast<int32_t>(wrap));
        Entity* entity = scene->CreateEntity(
            MakeShape(Rect(0, 0, kWidth, kHeight, FillStyle(BitmapFillDef(1, model, wrap, imageToShape)))));
        RenderSceneResult result;
        const std::vector<RGBA> pixels = DrawUntilComplete(*context, result);
        ASSERT_FALSE(result.contentPending || result.belowDesiredQuality);
        EXPECT_GT(CanvasRenderer::Get().GetStatistics().texturedDraws, 1);  // the tiles, not one texture

        int32_t wrong = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                double u = x + 0.5 + 1000;
                double v = y + 0.5 + 700;
                // The seam between copies is a pixel of filtering either way.
                if (std::abs(u - kImageWidth) < 1.5 || std::abs(v - kImageHeight) < 1.5) continue;
                if (wrap == BitmapWrapMode::Repeat) {
                    u = std::fmod(u, kImageWidth);
                    v = std::fmod(v, kImageHeight);
                } else {
                    u = std::min(u, kImageWidth - 0.5);
                    v = std::min(v, kImageHeight - 0.5);
                }
                const RGBA p = At(pixels, kWidth, x, y);
                if (std::abs(p.r - Red(u)) > 6 || std::abs(p.g - Green(v)) > 6 || std::abs(p.b - 128) > 6 || p.a != 255) {
                    if (wrong++ < 3) ADD_FAILURE() << "at " << x << "," << y << ": " << int(p.r) << " " << int(p.g);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        scene->DestroyEntity(entity);
    }
}

}  // namespace
}  // namespace talvo::render::test

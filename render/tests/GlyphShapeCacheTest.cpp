// The glyph shape cache: one shape model per glyph with its bounds in glyph units, built once, and
// failed glyphs remembered with one warning each.

#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "render/models/ShapeModel.h"
#include "render/recording/RecordingBackend.h"
#include "render/text/GlyphShapeCache.h"

namespace talvo::render {
namespace {

using text::FaceHandle;
using text::GlyphKey;

class GlyphShapeCacheTest : public ::testing::Test {
protected:
    RecordingBackend backend;
    BufferManager buffers{&backend};
    MeshManager meshes{buffers};
    ModelManager models;
    text::FontManager fonts;
    GlyphShapeCache cache{models, meshes, fonts};
};

TEST_F(GlyphShapeCacheTest, AGlyphIsBuiltOnceWithItsOutlineAndBounds) {
    const GlyphKey h(FaceHandle::Default(), fonts.GetFace(FaceHandle::Default())->GetCharIndex('H'));
    const GlyphShapeEntry& entry = cache.GetShape(h);
    EXPECT_EQ(&cache.GetShape(h), &entry);
    EXPECT_EQ(models.GetModelCount(), 1u);

    ASSERT_NE(entry.model, nullptr);
    const ShapeModelImpl& shape = *entry.model->GetImplConst();
    EXPECT_TRUE(shape.IsGlyphShape());
    // The outline is unscaled glyph space (24 units to the em, y down): an H stands above the baseline.
    Shape2D outline = shape.GetShape();
    const TBounds2D<float> box = outline.GetBounds();
    EXPECT_LT(box.min.y, -10.0f);
    EXPECT_NEAR(box.max.y, 0.0f, 0.01f);
    // Bounds: top above the baseline, as tall as the outline.
    EXPECT_NEAR(entry.bounds.y, -box.min.y, 0.01f);
    EXPECT_NEAR(entry.bounds.height, box.max.y - box.min.y, 0.01f);
    EXPECT_NEAR(entry.bounds.x, box.min.x, 0.01f);
}

TEST_F(GlyphShapeCacheTest, AGlyphOfAMissingFaceWarnsOnceAndKeepsAnEmptyEntry) {
    const GlyphKey missing(FaceHandle::UserFont(5), 36);
    log::LogCapture capture;
    const GlyphShapeEntry& entry = cache.GetShape(missing);
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
              (std::vector<std::string>{"GlyphShapeCache: could not get outline for UserFont_5[36]",
                                        "GlyphShapeCache: could not get bounds for UserFont_5[36]"}));
    EXPECT_EQ(entry.bounds, text::FloatRect{});
    ASSERT_NE(entry.model, nullptr);
    // Nothing drawn beyond the contour's opening move.
    EXPECT_LE(entry.model->GetImplConst()->GetShape().GetVerbCount(), 1u);

    capture.Clear();
    EXPECT_EQ(&cache.GetShape(missing), &entry);
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(GlyphShapeCacheTest, GlyphMapBoundsComeFromTheOutlineBox) {
    text::GlyphOutlineMap glyphs;
    GlyphOutline triangle;
    triangle.MoveTo(2.0, -12.0);
    triangle.LineTo(10.0, 3.0);
    triangle.LineTo(2.0, 3.0);
    glyphs.emplace(65u, std::move(triangle));
    const FaceHandle face = fonts.AddGlyphMapFace(std::move(glyphs));

    const GlyphShapeEntry& entry = cache.GetShape(GlyphKey(face, 65));
    EXPECT_EQ(entry.bounds, (text::FloatRect{.x = 2.0f, .y = 12.0f, .width = 8.0f, .height = 15.0f}));
}

// Giving the cache up gives its models back to the model manager.
TEST_F(GlyphShapeCacheTest, DestroyingTheCacheReleasesItsModels) {
    {
        GlyphShapeCache local(models, meshes, fonts);
        (void)local.GetShape(GlyphKey(FaceHandle::Default(), 36));
        (void)local.GetShape(GlyphKey(FaceHandle::Default(), 37));
        EXPECT_EQ(models.GetModelCount(), 2u);
    }
    EXPECT_EQ(models.GetModelCount(), 0u);
}

}  // namespace
}  // namespace talvo::render

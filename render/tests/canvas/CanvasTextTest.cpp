// Text entities on the canvas, headless on the OpenGL back end: a line of text lands where its
// layout and the entity's transform put it, drawn from the atlas page at ordinary sizes and from
// glyph outlines once it is larger on screen than the largest glyph raster.

#include <memory>
#include <vector>

#include "render/canvas/testing/CanvasFixture.h"
#include "render/tests/TextLines.h"
#include "render/text/GlyphCaches.h"
#include "render/text/TextModel.h"
#include "text/content/TextContent.h"
#include "text/layout/TextLayout.h"

namespace talvo::render::test {
namespace {

constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 160;

class CanvasTextTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        caches = std::make_unique<GlyphCaches>(fonts);
    }
    void TearDown() override {
        CanvasTest::TearDown();
        caches.reset();
    }

    // "HI" in white at 40 pixels to the em, its box's top-left corner at (0, 0).
    text::TextModelData LayOutLine() { return LayOutHiLine(fonts, glm::vec2(0.0f, 0.0f)); }

    text::FontManager fonts;
    std::unique_ptr<GlyphCaches> caches;
};

TEST_F(CanvasTextTest, LineOfTextLandsWhereLayoutAndTransformPutItFromPagesAndFromOutlines) {
    struct Case {
        float scale;
        bool outlines;
    };
    for (const Case& c : {Case{1.0f, false}, Case{3.0f, true}}) {
        SCOPED_TRACE(c.scale);
        renderer.DestroyScene(scene);
        scene = renderer.CreateScene();
        RenderContext* context = MakeCanvasContext(kWidth, kHeight);
        ASSERT_NE(context, nullptr);
        const text::TextModelData data = LayOutLine();
        ASSERT_EQ(data.glyphs.size(), 2u);
        const glm::vec2 offset(20.0f, 12.0f);
        Entity* entity = scene->CreateEntity(CreateTextModel(*caches, data, false));
        entity->SetTransform(Affine2D(glm::dmat2(c.scale), glm::dvec2(offset)));

        // Outlines may need a frame to tessellate; the atlas stands in meanwhile.
        CanvasRenderer::Get().ResetStatistics();
        RenderSceneResult result;
        std::vector<RGBA> pixels = DrawScene(*context, &result);
        if (result.belowDesiredQuality) {
            CanvasRenderer::Get().ResetStatistics();
            pixels = DrawScene(*context, &result);
        }
        EXPECT_FALSE(result.belowDesiredQuality);
        const CanvasStatistics& stats = CanvasRenderer::Get().GetStatistics();
        EXPECT_EQ(stats.textsDrawn, 1);
        EXPECT_EQ(stats.shapeInstancesDrawn > 0, c.outlines);
        EXPECT_EQ(stats.glyphPagesDrawn > 0, !c.outlines);
        ExpectGlyphsWhereTheLayoutPutsThem(fonts, data, pixels, kWidth, kHeight, offset, c.scale);
    }
}

}  // namespace
}  // namespace talvo::render::test

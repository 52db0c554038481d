// Text cards of a 3D scene on the GL back end, read back: glyphs from the atlas page at ordinary
// sizes and from their outlines once the text is larger on screen than the largest glyph raster,
// and underlines as shapes at either size.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "render/canvas/CanvasRenderer.h"
#include "render/scene/Scene.h"
#include "render/tests/TextLines.h"
#include "render/tests/scene3d/Scene3DFixture.h"
#include "render/text/GlyphCaches.h"
#include "render/text/TextModel.h"
#include "text/content/TextContent.h"
#include "text/layout/TextLayout.h"

namespace talvo::render::test {
namespace {

constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 160;

class Scene3DTextTest : public Scene3DGLTest {
protected:
    void SetUp() override {
        Scene3DGLTest::SetUp();
        caches = std::make_unique<GlyphCaches>(fonts);
    }
    void TearDown() override {
        Scene3DGLTest::TearDown();
        caches.reset();
    }

    Entity3D* AddTextCard(const text::TextModelData& data, glm::vec2 offset, float scale) {
        auto* entity = static_cast<Entity3D*>(scene->CreateEntityFromTextModel(CreateTextModel(*caches, data, false)));
        const glm::mat4 transform =
            glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(offset, 0.0f)), glm::vec3(scale, scale, 1.0f));
        entity->SetTransform(glm::value_ptr(transform));
        return entity;
    }

    // Outlines may need a frame to tessellate; the atlas stands in meanwhile.
    std::vector<RGBA> DrawSettled(RenderContext& target) {
        RenderSceneResult result;
        std::vector<RGBA> pixels;
        for (int32_t frame = 0; frame < 10; ++frame) {
            scenes->ResetStatistics();
            pixels = Draw(target, PixelView(kWidth, kHeight), &result);
            if (!result.belowDesiredQuality) break;
        }
        EXPECT_FALSE(result.belowDesiredQuality);
        return pixels;
    }

    // The same text drawn by the canvas walk into a target of the same size.
    std::vector<RGBA> DrawOnCanvas(const text::TextModelData& data, glm::vec2 offset, float scale) {
        Scene* canvasScene = renderer.CreateScene();
        Entity* entity = canvasScene->CreateEntity(CreateTextModel(*caches, data, false));
        entity->SetTransform(Affine2D(glm::dmat2(scale), glm::dvec2(offset)));
        RenderContext* target = MakeTarget(kWidth, kHeight);
        std::vector<RGBA> pixels;
        for (int32_t frame = 0; frame < 10 && target != nullptr; ++frame) {
            renderer.BeginFrame();
            target->Clear();
            const RenderSceneResult result = CanvasRenderer::Get().RenderScene(
                *target, *canvasScene->GetImpl(), PixelView(kWidth, kHeight), false);
            renderer.EndFrame();
            pixels = Read(*target);
            if (!result.belowDesiredQuality) break;
        }
        renderer.DestroyScene(canvasScene);
        return pixels;
    }

    text::FontManager fonts;
    std::unique_ptr<GlyphCaches> caches;
};

TEST_F(Scene3DTextTest, GlyphsComeFromTheAtlasAndFromOutlinesWhenLargerThanTheLargestRaster) {
    struct Case {
        float scale;
        bool outlines;
    };
    // "HI" at 40 pixels to the em: 120 on screen at scale 3, beyond the largest raster.
    for (const Case& c : {Case{1.0f, false}, Case{3.0f, true}}) {
        SCOPED_TRACE(c.scale);
        renderer.DestroyScene3D(scene);
        scene = static_cast<Scene3D*>(renderer.CreateScene3D());
        RenderContext* target = MakeTarget(kWidth, kHeight);
        ASSERT_NE(target, nullptr);
        const text::TextModelData data = LayOutHiLine(fonts, glm::vec2(0.0f, 0.0f));
        ASSERT_EQ(data.glyphs.size(), 2u);
        const glm::vec2 offset(20.0f, 12.0f);
        AddTextCard(data, offset, c.scale);
        const std::vector<RGBA> pixels = DrawSettled(*target);
        EXPECT_EQ(scenes->GetStatistics().shapeInstancesDrawn > 0, c.outlines);
        EXPECT_EQ(scenes->GetStatistics().glyphPagesDrawn > 0, !c.outlines);
        ExpectGlyphsWhereTheLayoutPutsThem(fonts, data, pixels, kWidth, kHeight, offset, c.scale);
        if (!c.outlines) continue;

        // Drawn from the same outlines as the canvas draws them: the same crisp edges, where a
        // magnified raster would blur them over several pixels.
        const std::vector<RGBA> canvas = DrawOnCanvas(data, offset, c.scale);
        ASSERT_EQ(canvas.size(), pixels.size());
        int32_t lit = 0;
        int32_t differing = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            lit += pixels[i].r > 128 ? 1 : 0;
            differing += std::abs(pixels[i].r - canvas[i].r) > 24 ? 1 : 0;
        }
        ASSERT_GT(lit, 1000);
        EXPECT_LE(differing, lit / 100) << differing << " of " << lit << " lit pixels differ";
    }
}

TEST_F(Scene3DTextTest, AnUnderlineLiesOnTheRowsItsLayoutGivesAtEverySize) {
    CharacterStyleContainer style = DefaultCharacterStyle;
    style.SetFontSize(40.0f);
    style.SetColor(0xFFFFFFFF);
    style.SetUnderline(true);
    const text::TextContent content({MakeShared<Paragraph>("HI", ParagraphFormat(), style)}, -1.0);
    const text::TextLayout layout(fonts, nullptr, content, style);
    text::TextModelData data;
    layout.BuildGlyphGeometry(data, 0.0f, 0.0f);
    ASSERT_EQ(data.decorations.size(), 1u);
    const text::DecorationInstance line = data.decorations[0];
    ASSERT_GT(line.width, 10.0f);
    ASSERT_GT(line.thickness, 0.0f);

    for (const float scale : {1.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        renderer.DestroyScene3D(scene);
        scene = static_cast<Scene3D*>(renderer.CreateScene3D());
        RenderContext* target = MakeTarget(kWidth, kHeight);
        ASSERT_NE(target, nullptr);
        const glm::vec2 offset(10.0f, 4.0f);
        AddTextCard(data, offset, scale);
        const std::vector<RGBA> pixels = DrawSettled(*target);
        // The bar spans y - thickness .. y below the baseline, where "HI" has no ink.
        const float top = offset.y + (line.y - line.thickness) * scale;
        const float bottom = offset.y + line.y * scale;
        ASSERT_LT(bottom, kHeight);
        for (const float along : {0.25f, 0.5f, 0.75f}) {
            const int32_t x = static_cast<int32_t>(offset.x + (line.x + along * line.width) * scale);
            for (int32_t y = static_cast<int32_t>(top) - 3; y <= static_cast<int32_t>(bottom) + 3; ++y) {
                const float centre = static_cast<float>(y) + 0.5f;
                const int32_t red = pixels[static_cast<size_t>(y) * kWidth + x].r;
                if (centre > top + 0.5f && centre < bottom - 0.5f) {
                    EXPECT_GT(red, 200) << "x " << x << " y " << y;
                } else if (centre < top - 1.0f || centre > bottom + 1.0f) {
                    EXPECT_LT(red, 40) << "x " << x << " y " << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace talvo::render::test

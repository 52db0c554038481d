// A text card of a 3D scene, drawn from its glyph atlas page on the GL back end and read back.

#include <gtest/gtest.h>

#include <memory>

#include <glm/gtc/matrix_transform.hpp>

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

    text::FontManager fonts;
    std::unique_ptr<GlyphCaches> caches;
};

TEST_F(Scene3DTextTest, ATextCardShowsItsGlyphsWhereTheLayoutAndTransformPutThem) {
    RenderContext* target = MakeTarget(kWidth, kHeight);
    ASSERT_NE(target, nullptr);
    // "HI" in white at 40 pixels to the em.
    const text::TextModelData data = LayOutHiLine(fonts, glm::vec2(0.0f, 0.0f));
    ASSERT_EQ(data.glyphs.size(), 2u);
    auto* entity = static_cast<Entity3D*>(scene->CreateEntityFromTextModel(CreateTextModel(*caches, data, false)));
    const glm::vec2 offset(20.0f, 12.0f);
    entity->SetTransform(glm::value_ptr(glm::translate(glm::mat4(1.0f), glm::vec3(offset, 0.0f))));
    RenderSceneResult result;
    std::vector<RGBA> pixels = Draw(*target, PixelView(kWidth, kHeight), &result);
    if (result.belowDesiredQuality) pixels = Draw(*target, PixelView(kWidth, kHeight), &result);
    EXPECT_FALSE(result.belowDesiredQuality);
    ExpectGlyphsWhereTheLayoutPutsThem(fonts, data, pixels, kWidth, kHeight, offset, 1.0f);
}

}  // namespace
}  // namespace talvo::render::test

// The text model on the OpenGL back end, headless: a laid-out line of text drawn from its atlas page
// and read back, pages split where 16-bit indices end, incremental pages built over frames, atlas
// uses held by pages, decorations and glyph shapes.

#include <gtest/gtest.h>

#include <glm/gtc/type_ptr.hpp>

#include <memory>
#include <vector>

#include "platform/GPUManager.h"
#include "render/backend/PipelineTable.h"
#include "render/core/testing/HeadlessRenderer.h"
#include "render/models/ShapeModel.h"
#include "render/tests/GlyphTestFonts.h"
#include "render/tests/TextLines.h"
#include "render/text/GlyphCaches.h"
#include "render/text/TextModel.h"
#include "text/content/TextContent.h"
#include "text/layout/TextLayout.h"

namespace talvo::render {
namespace {

using test::RGBA;

// Every DrawPage frame is this size, and the pixel checks scan all of it; with PixelMatrix each
// model unit lands on one pixel, so a pixel's index is y * kWidth + x.
constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 80;

// Each test gets a fresh GlyphCaches over the fixture's fonts, made after the base set-up and
// dropped after the base tear-down; the base is given the address of the same FontManager.
class TextModelGLTest : public test::HeadlessRendererTest {
protected:
    TextModelGLTest() : HeadlessRendererTest(&fonts) {}

    void SetUp() override {
        HeadlessRendererTest::SetUp();
        caches = std::make_unique<GlyphCaches>(fonts);
    }
    void TearDown() override {
        HeadlessRendererTest::TearDown();
        caches.reset();
    }

    // "HI" in white at 40 pixels to the em, its box's top-left corner at (10, 10).
    text::TextModelData LayOutLine() { return test::LayOutHiLine(fonts, glm::vec2(10.0f, 10.0f)); }

    // Draws the page's buffers with model units as pixels and reads the frame back.
    std::vector<RGBA> DrawPage(TextModelImpl& model, int32_t sizeClass) {
        // The context is made on the first draw and reused by later draws in the same test, so two
        // DrawPage calls compare pixels from one target; Clear wipes the previous frame first.
        if (context == nullptr) context = renderer.CreateRenderContextNamed("text", Size2i(kWidth, kHeight), 1);
        renderer.BeginFrame();
        context->Clear();
        RenderPass& pass = *context->GetRenderPass();
        const glm::mat4 matrix = test::PixelMatrix(kWidth, kHeight);
        const float colorTransform[8] = {1, 1, 1, 1, 0, 0, 0, 0};
        // Each page buffer is drawn with the atlas it names; a buffer whose atlas image is gone,
        // whose mesh is null or which has no indices is skipped rather than drawn.
        for (const auto& buffer : model.GetPageBuffers(sizeClass)) {
            Image* atlas = caches->GetTextureCache().GetAtlasImage(sizeClass, buffer->atlasId);
            if (atlas == nullptr || buffer->mesh == nullptr || buffer->indexCount == 0) continue;
            pass.SetPipeline(GetPipelineTable().GetPipeline(PipelineIndex::AlphaCutout), PremultipliedAlphaState);
            // 64 is the byte size of the 4 x 4 float matrix; the colour transform is passed with
            // its own byte size.
            pass.SetUniforms(glm::value_ptr(matrix), 64, colorTransform, sizeof(colorTransform));
            pass.SetTexture(atlas->GetTexture());
            // Indices are read from the start of the buffer's index allocation, and indexCount
            // covers all its quads at six indices each.
            pass.DrawMeshRange(buffer->mesh->vertexAllocation->buffer, buffer->mesh->vertexAllocation->offset,
                               buffer->mesh->indexAllocation->buffer, buffer->mesh->indexAllocation->offset, false,
                               PrimitiveKind::Triangles, 0, 0, buffer->indexCount);
        }
        renderer.EndFrame();
        // The frame is read only after EndFrame, once the draws recorded between BeginFrame and
        // EndFrame are closed.
        return Read(*context);
    }

    text::FloatRect InkBox(const text::GlyphInstance& glyph) { return test::GlyphInkBox(fonts, glyph); }

    void ExpectGlyphsWhereTheLayoutPutsThem(const std::vector<RGBA>& pixels, const text::TextModelData& data) {
        test::ExpectGlyphsWhereTheLayoutPutsThem(fonts, data, pixels, kWidth, kHeight);
    }

    // Declared before caches, which are built from it in SetUp; caches is also reset explicitly in
    // TearDown rather than left to member destruction.
    text::FontManager fonts;
    std::unique_ptr<GlyphCaches> caches;
    // Null until the first DrawPage; the renderer hands it out and nothing here deletes it.
    RenderContext* context = nullptr;
};

TEST_F(TextModelGLTest, ALineOfTextIsDrawnWhereTheLayoutPutsItsGlyphsAlsoAfterADeviceReset) {
    const text::TextModelData data = LayOutLine();
    // One glyph per letter of "HI".
    ASSERT_EQ(data.glyphs.size(), 2u);
    // With false the page is built whole within RequestPage, unlike the true used in
    // AnIncrementalPageIsBuiltByTheWorkItemsOverFrames; no page exists yet, so the state starts
    // Missing.
    ModelPtr<TextModel> handle = MakeTextModel(*caches, data, false);
    TextModelImpl& model = *GetTextModelImpl(handle.get());
    EXPECT_TRUE(model.IsLoaded());
    // With one font size in the layout, the largest glyph pixel size is that size, 40.
    EXPECT_FLOAT_EQ(model.GetMaxGlyphPixelSize(), 40.0f);

    // Pages are keyed by size class, here the class that 40 pixels falls in.
    const int32_t sizeClass = GlyphTextureCache::GetSizeClass(40.0f);
    EXPECT_EQ(model.GetPageState(sizeClass), TextPageState::Missing);
    model.RequestPage(sizeClass);  // built, and its atlas rows written, within the call
    EXPECT_EQ(model.GetPageState(sizeClass), TextPageState::Ready);
    ASSERT_EQ(model.GetPageBuffers(sizeClass).size(), 1u);
    // 12 indices: two glyph quads at six indices, two triangles, each.
    EXPECT_EQ(model.GetPageBuffers(sizeClass)[0]->indexCount, 12);
    ExpectGlyphsWhereTheLayoutPutsThem(DrawPage(model, sizeClass), data);

    // A lost device takes the atlases and the meshes; the page is asked for again and comes back.
    platform::GLDevice::Get().SimulateDeviceLoss();
    // The device is recreated before the renderer resets, and the reset leaves the page Missing,
    // so a model drawn after a device loss must be asked for its page again.
    ASSERT_TRUE(platform::GetGPUManager().RecreateDevice());
    renderer.ResetDevice();
    EXPECT_EQ(model.GetPageState(sizeClass), TextPageState::Missing);
    model.RequestPage(sizeClass);
    EXPECT_EQ(model.GetPageState(sizeClass), TextPageState::Ready);
    ExpectGlyphsWhereTheLayoutPutsThem(DrawPage(model, sizeClass), data);
}

// Geometry placed at the layout's top-left corner with an origin to add (a text view's, whose box
// is centred once its height is known) is drawn, bounded and cut into glyph shapes and decorations
// where the same geometry built at that origin is.
TEST_F(TextModelGLTest, GeometryWithAnOriginIsDrawnMovedByIt) {
    const text::TextModelData placed = LayOutLine();
    // Built at (0, 0) and given the origin (10, 10) to add, so it must match placed, built at (10,
    // 10), in every check below.
    text::TextModelData moved = test::LayOutHiLine(fonts, glm::vec2(0.0f, 0.0f));
    moved.originX = 10.0f;
    moved.originY = 10.0f;
    // The origin moves the bullet's centre from (4, 20) to (14, 30), as checked below.
    moved.bullets = {text::BulletInstance{.centerX = 4, .centerY = 20, .radius = 3, .color = 0xFF0000FF}};
    // The bar spans x 10 to 50 and, with its thickness above y, y 48 to 50; the origin moves it to
    // (20, 58)-(60, 60).
    moved.decorations = {text::DecorationInstance{.x = 10, .y = 50, .width = 40, .thickness = 2, .color = 0x00FF00FF}};
    ModelPtr<TextModel> placedHandle = MakeTextModel(*caches, placed, false);
    ModelPtr<TextModel> movedHandle = MakeTextModel(*caches, moved, false);
    TextModelImpl& reference = *GetTextModelImpl(placedHandle.get());
    TextModelImpl& model = *GetTextModelImpl(movedHandle.get());

    TBounds2D<float> expectedBounds, bounds;
    // Bounds must match exactly, with no tolerance.
    reference.GetBounds(expectedBounds);
    model.GetBounds(bounds);
    EXPECT_EQ(bounds.min, expectedBounds.min);
    EXPECT_EQ(bounds.max, expectedBounds.max);

    const int32_t sizeClass = GlyphTextureCache::GetSizeClass(40.0f);
    reference.RequestPage(sizeClass);
    model.RequestPage(sizeClass);
    // Both pages are built before either is drawn; the reference is drawn second into the same
    // cleared context and its pixels must equal the moved model's.
    const std::vector<RGBA> pixels = DrawPage(model, sizeClass);
    ExpectGlyphsWhereTheLayoutPutsThem(pixels, placed);
    EXPECT_EQ(pixels, DrawPage(reference, sizeClass));

    std::vector<ShapeInstance> shapes;
    const text::FloatRect h = InkBox(placed.glyphs[0]);
    // A 1 x 1 query at the corner of H's ink box, in placed coordinates, meets only H, and the
    // shape returned carries the glyph position with the origin already added.
    model.CollectGlyphShapes(TBounds2D<float>(glm::vec2(h.x, h.y), glm::vec2(h.x + 1.0f, h.y + 1.0f)), shapes);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].x, placed.glyphs[0].x);
    EXPECT_EQ(shapes[0].y, placed.glyphs[0].y);

    const auto& decorations = model.GetDecorations();
    // The bullet comes first and the bar second.
    ASSERT_EQ(decorations.size(), 2u);
    EXPECT_EQ(decorations[0].x, 14.0f);
    EXPECT_EQ(decorations[0].y, 30.0f);
    TBounds2D<float> bar;
    decorations[1].model->GetBounds(bar);
    EXPECT_EQ(bar.min, glm::vec2(20.0f, 58.0f));
    EXPECT_EQ(bar.max, glm::vec2(60.0f, 60.0f));
}

TEST_F(TextModelGLTest, MoreQuadsThanSixteenBitIndicesReachSplitIntoBatches) {
    const text::FaceHandle face = test::AddRectangleFace(fonts, {{2, 2}}, 6);
    text::TextModelData data;
    // Every glyph covers the 2 x 2 pixels at (1, 1) but the last, at (10, 1).
    data.glyphs.assign(GlyphBatch::kMaxQuads + 1, text::GlyphInstance{.x = 1, .y = 3, .scale = 0.25f,
                                                                     .color = 0xFFFFFFFF, .key = {face, 0}});
    // Only the last glyph moves, so a last quad drawn from wrapped indices would light (1, 1)
    // instead of (10, 1).
    data.glyphs.back().x = 10;
    data.bounds = {0, 0, 4, 4};
    ModelPtr<TextModel> handle = MakeTextModel(*caches, data, false);
    TextModelImpl& model = *GetTextModelImpl(handle.get());
    model.RequestPage(0);

    const auto& buffers = model.GetPageBuffers(0);
    // kMaxQuads + 1 glyphs need two batches: a full one of 6 * kMaxQuads indices and one holding
    // the last quad alone, both on one atlas since every glyph uses the same key.
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0]->atlasId, buffers[1]->atlasId);
    EXPECT_EQ(buffers[0]->indexCount, 6 * GlyphBatch::kMaxQuads);
    EXPECT_EQ(buffers[1]->indexCount, 6);
    EXPECT_EQ(model.GetPageState(0), TextPageState::Ready);
    // The last quad is drawn where it belongs, not from indices wrapped onto the first vertices.
    const std::vector<RGBA> pixels = DrawPage(model, 0);
    // Pixel (1, 1) lies in the first glyphs' square, pixel (11, 2) in the last glyph's, and pixel
    // (6, 2) between them must stay unlit.
    EXPECT_GT(pixels[1 * kWidth + 1].r, 200);
    EXPECT_GT(pixels[2 * kWidth + 11].r, 200);
    EXPECT_EQ(pixels[2 * kWidth + 6].r, 0);
}

TEST_F(TextModelGLTest, AnIncrementalPageIsBuiltByTheWorkItemsOverFrames) {
    text::TextModelData data = LayOutLine();
    // true selects the incremental build, whose pages are finished by work items over frames.
    ModelPtr<TextModel> handle = MakeTextModel(*caches, data, true);
    TextModelImpl& model = *GetTextModelImpl(handle.get());
    // Page 0 is built at creation; its mesh uploads at the frame's end.
    EXPECT_FALSE(model.IsLoaded());
    EXPECT_EQ(model.GetPageState(0), TextPageState::Partial);

    renderer.BeginFrame();
    // The second request in the same frame adds nothing to the scheduler's queue.
    model.RequestPage(2);
    model.RequestPage(2);
    EXPECT_EQ(renderer.GetWorkItemScheduler().GetQueueSize(), 1u);  // once a frame
    EXPECT_EQ(model.GetPageState(2), TextPageState::Partial);
    renderer.EndFrame();

    // Up to ten frames drive the work items; the loop stops once the page is Ready and requests it
    // again if it has fallen back to Missing, and the page must be Ready by the end.
    for (int32_t frame = 0; frame < 10 && model.GetPageState(2) != TextPageState::Ready; ++frame) {
        renderer.BeginFrame();
        if (model.GetPageState(2) == TextPageState::Missing) model.RequestPage(2);
        renderer.EndFrame();
    }
    EXPECT_EQ(model.GetPageState(2), TextPageState::Ready);
    // The model reports loaded once these frames have run.
    EXPECT_TRUE(model.IsLoaded());
    EXPECT_EQ(model.GetPageBuffers(2).size(), 1u);
}

TEST_F(TextModelGLTest, PagesHoldTheirClassZeroAtlasUntilTheModelGoes) {
    const text::FaceHandle face = test::AddRectangleFace(fonts, {{4, 4}}, 6);
    text::TextModelData data;
    data.glyphs = {text::GlyphInstance{.x = 0, .y = 4, .scale = 0.25f, .color = 0xFFFFFFFF, .key = {face, 0}}};
    ModelPtr<TextModel> handle = MakeTextModel(*caches, data, false);
    GetTextModelImpl(handle.get())->RequestPage(0);
    // The atlas id is taken from the page's only buffer so the atlas can still be looked up after
    // the model goes.
    const int32_t atlasId = GetTextModelImpl(handle.get())->GetPageBuffers(0)[0]->atlasId;

    // An empty frame alone does not free the atlas while the model's page still uses it.
    renderer.BeginFrame();
    renderer.EndFrame();
    EXPECT_NE(caches->GetTextureCache().GetAtlasImage(0, atlasId), nullptr);
    // Dropping the handle releases the model; the atlas is gone only after the next frame has run.
    handle.reset();
    renderer.BeginFrame();
    renderer.EndFrame();
    EXPECT_EQ(caches->GetTextureCache().GetAtlasImage(0, atlasId), nullptr);
}

TEST_F(TextModelGLTest, DecorationsAndGlyphShapes) {
    text::TextModelData data = LayOutLine();
    data.bullets = {text::BulletInstance{.centerX = 4, .centerY = 20, .radius = 3, .color = 0xFF0000FF}};
    data.decorations = {text::DecorationInstance{.x = 10, .y = 50, .width = 40, .thickness = 2, .color = 0x00FF00FF}};
    ModelPtr<TextModel> handle = MakeTextModel(*caches, data, false);
    TextModelImpl& model = *GetTextModelImpl(handle.get());

    const auto& decorations = model.GetDecorations();
    ASSERT_EQ(decorations.size(), 2u);
    EXPECT_EQ(decorations[0].x, 4.0f);
    EXPECT_EQ(decorations[0].y, 20.0f);
    EXPECT_EQ(decorations[0].color, 0xFF0000FFu);
    TBounds2D<float> circle;
    decorations[0].model->GetBounds(circle);
    // The circle's model is centred on (0, 0), so its bounds reach out by the radius of 3; the
    // decoration's x and y place it.
    EXPECT_NEAR(circle.min.x, -3.0f, 0.01f);
    EXPECT_NEAR(circle.max.y, 3.0f, 0.01f);
    TBounds2D<float> bar;
    decorations[1].model->GetBounds(bar);
    // The bar runs from x 10 for its width of 40, and up from y 50 by its thickness of 2.
    EXPECT_EQ(bar.min, glm::vec2(10.0f, 48.0f));
    EXPECT_EQ(bar.max, glm::vec2(50.0f, 50.0f));

    // Glyph shapes: all of them for a view holding the text, only those meeting a smaller view.
    std::vector<ShapeInstance> shapes;
    // A view of -1000 to 1000 holds the whole line, so both glyph shapes come back in glyph order,
    // with their positions and scales.
    model.CollectGlyphShapes(TBounds2D<float>(glm::vec2(-1000.0f), glm::vec2(1000.0f)), shapes);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[1].x, data.glyphs[1].x);
    EXPECT_EQ(shapes[1].scale, data.glyphs[1].scale);
    EXPECT_TRUE(shapes[0].model->GetImplConst()->IsGlyphShape());
    const text::FloatRect h = InkBox(data.glyphs[0]);
    shapes.clear();
    model.CollectGlyphShapes(TBounds2D<float>(glm::vec2(h.x, h.y), glm::vec2(h.x + 1.0f, h.y + 1.0f)), shapes);
    ASSERT_EQ(shapes.size(), 1u);
    // The one shape meeting the small view is H's, and its model is the very one the shape cache
    // holds for H's glyph key.
    EXPECT_EQ(shapes[0].model, caches->GetShapeCache().GetShape(data.glyphs[0].key).model.get());

    // After the GPU side is let go, pages are asked for again and the decorations stay.
    model.RequestPage(1);
    // Releasing the GPU side sends the page built just before back to Missing, while the two
    // decorations remain.
    model.ReleaseGPUResources();
    EXPECT_EQ(model.GetPageState(1), TextPageState::Missing);
    EXPECT_EQ(model.GetDecorations().size(), 2u);
}

TEST_F(TextModelGLTest, AnEmptyTextBuildsOneEmptyBuffer) {
    ModelPtr<TextModel> handle = MakeTextModel(*caches, text::TextModelData{}, false);
    TextModelImpl& model = *GetTextModelImpl(handle.get());
    // With no glyphs the largest glyph pixel size reports 24 rather than 0.
    EXPECT_FLOAT_EQ(model.GetMaxGlyphPixelSize(), 24.0f);
    model.RequestPage(3);
    ASSERT_EQ(model.GetPageBuffers(3).size(), 1u);
    // An empty text still yields one buffer, with atlas id -1, and the page counts as Ready.
    EXPECT_EQ(model.GetPageBuffers(3)[0]->atlasId, -1);
    EXPECT_EQ(model.GetPageState(3), TextPageState::Ready);
}

}  // namespace
}  // namespace talvo::render

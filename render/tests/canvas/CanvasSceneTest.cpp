// The canvas walk on the OpenGL back end: scenes of shapes and images drawn into an offscreen
// context with a stencil buffer, read back as pixels.

#include "render/canvas/testing/CanvasFixture.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/log/LogCapture.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/models/ImageModel.h"
#include "render/scene/ImageEntity.h"

namespace talvo::render::test {
namespace {

const Color kRed(1, 0, 0);
const Color kBlue(0, 0, 1);

using CanvasSceneTest = CanvasTest;

TEST_F(CanvasSceneTest, ContextWithoutStencilIsRefusedAndNothingIsRecorded) {
    RenderContext* context = MakeCanvasContext(8, 8, false);
    ASSERT_NE(context, nullptr);
    scene->CreateEntity(MakeShape(Rect(0, 0, 8, 8, FillStyle(kRed))));
    log::LogCapture capture;
    const RenderSceneResult result =
        CanvasRenderer::Get().RenderScene(*context, *scene->GetImpl(), PixelView(8, 8), false);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"Renderer::RenderScene: a stencil buffer is required for canvas rendering"});
    EXPECT_FALSE(result.contentPending);
    EXPECT_FALSE(result.belowDesiredQuality);
    EXPECT_TRUE(std::isinf(result.nextFrameTime));
    EXPECT_EQ(context->GetRenderPass()->GetSize(), 0u);
    EXPECT_FALSE(context->GetRenderPass()->HasPendingClear());
}

TEST_F(CanvasSceneTest, ShapesLandWhereTheCameraPutsThem) {
    RenderContext* context = MakeCanvasContext(16, 16);
    ASSERT_NE(context, nullptr);
    scene->CreateEntity(MakeShape(Rect(0, 0, 8, 16, FillStyle(kRed))));
    Entity* right = scene->CreateEntity(MakeShape(Rect(0, 0, 8, 16, FillStyle(kBlue))));
    right->SetTransform(Affine2D(glm::dvec2(8, 0)));
    right->SetAlpha(0.5f);
    const std::vector<RGBA> pixels = DrawScene(*context);
    EXPECT_TRUE(Near(At(pixels, 16, 1, 1), 1, 0, 0, 1));
    EXPECT_TRUE(Near(At(pixels, 16, 7, 15), 1, 0, 0, 1));
    EXPECT_TRUE(Near(At(pixels, 16, 8, 0), 0, 0, 0.5f, 0.5f));
    EXPECT_TRUE(Near(At(pixels, 16, 15, 15), 0, 0, 0.5f, 0.5f));
}

TEST_F(CanvasSceneTest, MaskedEntityIsColouredOnlyInsideItsCircle) {
    RenderContext* context = MakeCanvasContext(32, 32);
    ASSERT_NE(context, nullptr);
    Entity* square = scene->CreateEntity(MakeShape(Rect(0, 0, 32, 32, FillStyle(kRed))));
    Entity* circle = scene->CreateEntity(MakeShape(Circle(16, 16, 10, FillStyle(kBlue))));
    square->SetMask(circle);
    // A sibling after the masked square: the cover has put the stencil back, so it draws whole.
    scene->CreateEntity(MakeShape(Rect(0, 0, 4, 32, FillStyle(kBlue))));
    const std::vector<RGBA> pixels = DrawScene(*context);
    EXPECT_TRUE(Near(At(pixels, 32, 16, 16), 1, 0, 0, 1));     // centre: red, the blue mask is never coloured
    EXPECT_TRUE(Near(At(pixels, 32, 16, 8), 1, 0, 0, 1));      // inside, near the top
    EXPECT_TRUE(Near(At(pixels, 32, 30, 30), 0, 0, 0, 0));     // corner: outside the circle
    EXPECT_TRUE(Near(At(pixels, 32, 16, 2), 0, 0, 0, 0));      // above the circle
    EXPECT_TRUE(Near(At(pixels, 32, 1, 16), 0, 0, 1, 1));      // the sibling, where the circle is not
}

TEST_F(CanvasSceneTest, GroupMaskIsCoveredWithItsOwnMatrix) {
    RenderContext* context = MakeCanvasContext(32, 32);
    ASSERT_NE(context, nullptr);
    Entity* square = scene->CreateEntity(MakeShape(Rect(0, 0, 32, 32, FillStyle(kRed))));
    // The mask is a group placed away from the origin holding the left half of the canvas.
    EntityGroup* mask = scene->CreateEntityGroup();
    mask->SetTransform(Affine2D(glm::dvec2(8, 0)));
    Entity* half = scene->CreateEntity(MakeShape(Rect(0, 0, 8, 32, FillStyle(kBlue))));
    mask->AddChild(half);
    square->SetMask(mask);
    // Drawn after the masked square over the mask's place: visible only if the cover reset it.
    scene->CreateEntity(MakeShape(Rect(8, 0, 16, 32, FillStyle(kBlue))));
    const std::vector<RGBA> pixels = DrawScene(*context);
    EXPECT_TRUE(Near(At(pixels, 32, 2, 16), 0, 0, 0, 0));
    EXPECT_TRUE(Near(At(pixels, 32, 20, 16), 0, 0, 0, 0));
    EXPECT_TRUE(Near(At(pixels, 32, 12, 16), 0, 0, 1, 1));
}

TEST_F(CanvasSceneTest, GradientSpreadsPadReflectAndRepeat) {
    // One horizontal gradient from x 0 (black) to x 8 (white) over a 32-unit strip: pad holds
    // white past 8, reflect comes back down, repeat starts again from black.
    const std::vector<GradientStop> stops = {{Color(0, 0, 0, 1), 0.0f}, {Color(1, 1, 1, 1), 1.0f}};
    // Pixel centres sit at x + 0.5: x 4 is 0.5625 of the way for all three; past the first
    // period pad holds white, reflect comes back down and repeat starts again.
    struct Case {
        GradientSpread spread;
        float at4, at10, at12, at20;
    };
    const Case cases[] = {
        {GradientSpread::Pad, 0.5625f, 1.0f, 1.0f, 1.0f},
        {GradientSpread::Reflect, 0.5625f, 0.6875f, 0.4375f, 0.5625f},
        {GradientSpread::Repeat, 0.5625f, 0.3125f, 0.5625f, 0.5625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int32_t>(c.spread));
        // A scene of its own: the first frame of a scene primes its shapes.
        renderer.DestroyScene(scene);
        scene = renderer.CreateScene();
        RenderContext* context = MakeCanvasContext(32, 4);
        ASSERT_NE(context, nullptr);
        scene->CreateEntity(MakeShape(Rect(0, 0, 32, 4, CreateLinearGradient(0, 0, 8, 0, stops, c.spread, GradientUnit::Point))));
        const std::vector<RGBA> pixels = DrawScene(*context);
        for (const auto& [x, expected] : {std::pair{4, c.at4}, {10, c.at10}, {12, c.at12}, {20, c.at20}}) {
            EXPECT_TRUE(Near(At(pixels, 32, x, 2), expected, expected, expected, 1, 6.0f)) << "x " << x;
        }
        renderer.DestroyRenderContext(context);
    }
}

// The alpha of each pixel of a row (dy = 0) or column (dx = 0) through the picture.
std::vector<int32_t> AlphasAlong(const std::vector<RGBA>& pixels, int32_t size, int32_t x, int32_t y, int32_t dx,
                                 int32_t dy) {
    std::vector<int32_t> alphas;
    for (; x < size && y < size; x += dx, y += dy) alphas.push_back(pixels[static_cast<size_t>(y) * size + x].a);
    return alphas;
}

int32_t CountAbove(const std::vector<int32_t>& alphas, int32_t floor) {
    return static_cast<int32_t>(std::count_if(alphas.begin(), alphas.end(), [&](int32_t a) { return a > floor; }));
}

// A stroke drawn through a transform shows at least one pixel wide in every direction: where the
// transform makes it narrower than a pixel in some direction it is drawn as a one-pixel line (not
// vanishing between pixel centres, not as its two outline sides), elsewhere as its outline, never
// both.
TEST_F(CanvasSceneTest, StrokesNarrowerThanAPixelDrawOnePixelWide) {
    constexpr int32_t kSize = 32;
    struct Case {
        const char* name;
        double width;     // in shape units
        glm::dvec2 scale;  // of the entity
        int32_t across;   // pixels covered across each vertical side (row 16)
        int32_t down;     // across each horizontal side (column 16)
        // Drawn half-transparent, so that a pixel drawn twice (outline and line) shows.
        bool translucent;
    };
    const Case cases[] = {
        {"a tenth of a pixel", 0.1, {1, 1}, 1, 1, true},
        {"thin across, four pixels down", 0.4, {1, 10}, 1, 1, true},
        {"two pixels both ways", 0.5, {4, 4}, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.DestroyScene(scene);
        scene = renderer.CreateScene();
        // A line run round a square, its sides on pixel boundaries where a thin outline covers no
        // pixel centre.
        auto shape = Shape2D::Create();
        shape->NewContour();
        shape->MoveTo(4 / c.scale.x, 4 / c.scale.y);
        shape->LineTo(28 / c.scale.x, 4 / c.scale.y);
        shape->LineTo(28 / c.scale.x, 28 / c.scale.y);
        shape->LineTo(4 / c.scale.x, 28 / c.scale.y);
        shape->LineTo(4 / c.scale.x, 4 / c.scale.y);
        shape->SetStrokeStyle(StrokeStyle(FillStyle(Color(0, 0, 1, c.translucent ? 0.5f : 1.0f)), static_cast<float>(c.width), LineCap::Butt,
                                          LineCap::Butt, LineJoin::Miter, 4));
        Entity* entity = scene->CreateEntity(MakeShape(std::move(shape)));
        entity->SetTransform(Affine2D(glm::dmat2(c.scale.x, 0, 0, c.scale.y)));
        const std::vector<RGBA> pixels = DrawSettled(kSize, kSize);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
        const std::vector<int32_t> row = AlphasAlong(pixels, kSize, 0, 16, 1, 0);
        const std::vector<int32_t> column = AlphasAlong(pixels, kSize, 16, 0, 0, 1);
        EXPECT_EQ(CountAbove(row, 0), 2 * c.across);
        EXPECT_EQ(CountAbove(column, 0), 2 * c.down);
        if (!c.translucent) continue;
        for (const int32_t alpha : row) EXPECT_LE(alpha, 130);
        for (const int32_t alpha : column) EXPECT_LE(alpha, 130);
    }
}

// A hairline (a stroke thinner than a pixel, drawn as lines) is drawn after later shapes whose
// pixels it does not share, so that a row of filled and stroked shapes changes primitive once
// instead of once a shape; a later fill over a hairline still covers it.
TEST_F(CanvasSceneTest, HairlinesWaitOnlyPastShapesThatMissThem) {
    constexpr int32_t kSize = 64;
    const Color kGreen(0, 1, 0);
    for (int k = 0; k < 4; ++k) {
        const double x = k * 16;
        scene->CreateEntity(MakeShape(Rect(x + 2, 2, x + 12, 12, FillStyle(kRed))));
        // An outline on pixel centres, so that its lines cover whole pixels.
        auto outline = Shape2D::Create();
        outline->NewContour();
        outline->MoveTo(x + 4.5, 4.5);
        outline->LineTo(x + 9.5, 4.5);
        outline->LineTo(x + 9.5, 9.5);
        outline->LineTo(x + 4.5, 9.5);
        outline->LineTo(x + 4.5, 4.5);
        outline->SetStrokeStyle(StrokeStyle(FillStyle(kBlue), 0.1f, LineCap::Butt, LineCap::Butt, LineJoin::Miter, 4));
        scene->CreateEntity(MakeShape(std::move(outline)));
    }
    // Over the first shape and its hairline only.
    scene->CreateEntity(MakeShape(Rect(0, 0, 14, 14, FillStyle(kGreen))));

    RenderContext* context = MakeCanvasContext(kSize, kSize);
    ASSERT_NE(context, nullptr);
    RenderSceneResult result{.contentPending = true};
    for (int32_t frame = 0; frame < 20 && (result.contentPending || result.belowDesiredQuality); ++frame) {
        DrawScene(*context, &result);
    }
    // The primitives of the frame's draws in recording order.
    renderer.BeginFrame();
    context->Clear();
    CanvasRenderer::Get().RenderScene(*context, *scene->GetImpl(), PixelView(kSize, kSize), false);
    std::string primitives;
    const RenderPass& pass = *context->GetRenderPass();
    for (size_t at = 0; at < pass.GetSize(); at += records::kRecordSize[pass.GetData()[at]]) {
        if (pass.GetData()[at] != static_cast<uint8_t>(records::Opcode::DrawIndexed)) continue;
        records::DrawIndexedRecord draw;
        std::memcpy(&draw, pass.GetData() + at, sizeof(draw));
        primitives += static_cast<PrimitiveKind>(draw.primitive) == PrimitiveKind::Lines ? 'L' : 'T';
    }
    renderer.EndFrame();
    const std::vector<RGBA> pixels = Read(*context);
    renderer.DestroyRenderContext(context);
    EXPECT_EQ(primitives, "TTTTLLLLT");
    EXPECT_TRUE(Near(At(pixels, kSize, 4, 7), 0, 1, 0, 1));       // the first hairline, under the green fill
    EXPECT_TRUE(Near(At(pixels, kSize, 12 - 2, 1), 0, 1, 0, 1));  // the green fill
    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(Near(At(pixels, kSize, k * 16 + 4, 7), 0, 0, 1, 1));  // a hairline over its fill
        EXPECT_TRUE(Near(At(pixels, kSize, k * 16 + 7, 7), 1, 0, 0, 1));  // the fill inside it
    }
}

TEST_F(CanvasSceneTest, OpaqueStrokesDrawnTranslucentBlendEachPixelOnce) {
    // A round-joined stroke with a sharp turn, whose pieces overlap at the turn: under a fade or a
    // colour transform's alpha every pixel it covers takes the same half-transparent blue.
    constexpr int32_t kSize = 32;
    struct Case {
        const char* name;
        float alpha;
        Cxform cxform;
    };
    const Case cases[] = {
        {"faded", 0.5f, Cxform()},
        {"colour transform's alpha", 1.0f, Cxform(0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.DestroyScene(scene);
        scene = renderer.CreateScene();
        auto shape = Shape2D::Create();
        shape->NewContour();
        shape->MoveTo(4, 28);
        shape->LineTo(16, 4);
        shape->LineTo(28, 28);
        shape->SetStrokeStyle(StrokeStyle(FillStyle(kBlue), 6.0f, LineCap::Round, LineCap::Round, LineJoin::Round, 4));
        Entity* entity = scene->CreateEntity(MakeShape(std::move(shape)));
        entity->SetAlpha(c.alpha);
        entity->SetColorTransform(c.cxform);
        const std::vector<RGBA> pixels = DrawSettled(kSize, kSize);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
        int32_t covered = 0;
        for (const RGBA& p : pixels) {
            if (p.a == 0) continue;
            ++covered;
            EXPECT_LE(static_cast<int32_t>(p.a), 130);
        }
        EXPECT_GT(covered, 100);
    }
}

TEST_F(CanvasSceneTest, CulledEntitiesAreCountedAndNotDrawn) {
    RenderContext* context = MakeCanvasContext(16, 16);
    ASSERT_NE(context, nullptr);
    Entity* clear = scene->CreateEntity(MakeShape(Rect(0, 0, 16, 16, FillStyle(kRed))));
    clear->SetAlpha(0.0f);
    scene->CreateEntity(MakeShape(Rect(4, 4, 5, 5, FillStyle(kRed))));  // one pixel: below two
    CanvasRenderer::Get().ResetStatistics();
    const std::vector<RGBA> pixels = DrawScene(*context);
    EXPECT_EQ(CanvasRenderer::Get().GetStatistics().alphaCulled, 1);
    EXPECT_EQ(CanvasRenderer::Get().GetStatistics().sizeCulled, 1);
    for (const RGBA& p : pixels) ASSERT_EQ(p, RGBA{}) << p;
}

TEST_F(CanvasSceneTest, IncompleteFrameIsDiscardedWhenAsked) {
    RenderContext* context = MakeCanvasContext(16, 16);
    ASSERT_NE(context, nullptr);
    // A picture file still loading (no worker reads it here): its placeholder is drawn and the
    // frame is incomplete.
    FileImage* file = GetImageResourceManager().CreateFileImage(Path(Root::None, "/nonexistent/picture.png"), false, ImageFlag::None);
    scene->CreateEntity(MakeShape(Rect(0, 0, 16, 16, FillStyle(kBlue))));
    ImageEntity* picture = scene->CreateImageEntity(CreateImageModel(GetModelManager(), file));
    picture->SetTransform(Affine2D(glm::dmat2(16.0)));
    renderer.BeginFrame();
    RenderPass* pass = context->GetRenderPass();
    pass->Clear(ClearAll::kColor, ClearFlag::Color, 0);
    pass->SetViewport(0, 0, 16, 16);
    const size_t before = pass->GetSize();
    const RenderSceneResult result =
        CanvasRenderer::Get().RenderScene(*context, *scene->GetImpl(), PixelView(16, 16), true);
    EXPECT_TRUE(result.contentPending);
    EXPECT_EQ(pass->GetSize(), before);
    renderer.EndFrame();
}

TEST_F(CanvasSceneTest, RepeatedBitmapFillDoesNotLeakIntoLaterImageDraws) {
    // A two-texel picture, red then blue, filtered linearly: sampled with repeat, its left edge
    // would blend in the blue of its right edge.
    const uint8_t texels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    DataImage* data = GetImageResourceManager().CreateDataImage("wrap", texels, 2, 1, TextureFormat::RGBA8, false);
    ImageModel* model = CreateImageModel(GetModelManager(), data);
    auto* impl = static_cast<ImageModelImpl*>(model->GetModelImpl());
    // The fill repeats the picture, four units a texel, over the left half of the canvas.
    const glm::mat3 imageToShape(glm::vec3(4, 0, 0), glm::vec3(0, 4, 0), glm::vec3(0, 0, 1));
    scene->CreateEntity(MakeShape(Rect(0, 0, 32, 8, FillStyle(BitmapFillDef(1, impl, BitmapWrapMode::Repeat, imageToShape)))));
    // The same picture as an image entity over the right half, eight units a texel.
    ImageEntity* image = scene->CreateImageEntity(model);
    image->SetTransform(Affine2D(glm::dmat2(16.0, 0.0, 0.0, 8.0), glm::dvec2(32, 0)));
    RenderContext* context = MakeCanvasContext(64, 8);
    ASSERT_NE(context, nullptr);
    RenderSceneResult result;
    const std::vector<RGBA> pixels = DrawScene(*context, &result);
    EXPECT_FALSE(result.contentPending);
    // The fill wraps: the texel to the left of the first one is the blue of the last.
    EXPECT_GT(At(pixels, 64, 0, 4).b, 64);
    EXPECT_TRUE(Near(At(pixels, 64, 2, 4), 1, 0, 0, 1, 40));
    // The image is clamped at its edge: its first column is pure red.
    EXPECT_TRUE(Near(At(pixels, 64, 32, 4), 1, 0, 0, 1));
    EXPECT_TRUE(Near(At(pixels, 64, 63, 4), 0, 0, 1, 1));
}

TEST_F(CanvasSceneTest, CropThatMissesTheImageLeavesEmptyBounds) {
    const uint8_t pixels[4 * 4 * 4] = {};
    DataImage* data = GetImageResourceManager().CreateDataImage("crop", pixels, 4, 4, TextureFormat::RGBA8, false);
    ImageEntity* entity = scene->CreateImageEntity(CreateImageModel(GetModelManager(), data));
    EXPECT_EQ(entity->GetBounds(), TBounds2D<float>(glm::vec2(0, 0), glm::vec2(4, 4)));
    entity->SetCrop(10, 10, 2, 2);
    EXPECT_TRUE(entity->GetBounds().IsEmpty());
    entity->SetCrop(1, 1, 2, 8);
    EXPECT_EQ(entity->GetBounds(), TBounds2D<float>(glm::vec2(1, 1), glm::vec2(3, 4)));
}

}  // namespace
}  // namespace talvo::render::test

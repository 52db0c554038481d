// Filters and blend modes drawn through offscreen pictures, read back headless: a square on a
// coloured background, with each filter's offset, knockout, inner and hidden-object cases, a colour
// matrix, gradient glows and bevels, convolutions and the kernel bound, each blend mode's colour,
// layers that alpha and erase cut into; and entities that never take a picture.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "render/scene/Entity.h"
#include "render/scene/EntityGroup.h"
#include "render/tests/canvas/CanvasFixture.h"
#include "render/vector/FilterBudget.h"
#include "render/vector/VectorDrawing.h"

namespace talvo::render::test {
namespace {

constexpr int32_t kWidth = 100;
constexpr int32_t kHeight = 60;

struct Probe {
    int32_t x, y;
    Color expected;
};

class EffectCompositorTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        if (HasFatalFailure()) return;
        drawing = std::make_unique<VectorDrawing>(renderer, CanvasRenderer::Get());
        compositor = &drawing->GetEffectCompositor();
    }
    void TearDown() override {
        drawing.reset();
        CanvasTest::TearDown();
    }

    // A background over the whole view and a 20 x 20 square at (20, 20) carrying `effects`.
    EntityImpl* MakeSquare(const Color& background, const Color& square, const EntityEffects& effects) {
        scene->CreateEntity(MakeShape(Rect(0, 0, kWidth, kHeight, FillStyle(background))));
        EntityImpl* entity = scene->CreateEntity(MakeShape(Rect(20, 20, 40, 40, FillStyle(square))))->GetImpl();
        entity->SetEffects(effects);
        return entity;
    }

    RGBA At(const std::vector<RGBA>& pixels, int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * kWidth + x];
    }

    // Each probe's pixel is opaque and its colour within `tolerance` levels of the expected one.
    void ExpectProbes(const std::vector<RGBA>& pixels, const std::vector<Probe>& probes, float tolerance) const {
        for (const Probe& p : probes) {
            EXPECT_TRUE(Near(At(pixels, p.x, p.y), p.expected.r, p.expected.g, p.expected.b, 1.0f, tolerance))
                << p.x << ", " << p.y;
        }
    }

    std::unique_ptr<VectorDrawing> drawing;
    EffectCompositor* compositor = nullptr;
};

Filter Shadow(FilterKind kind, float distance) {
    Filter f;
    f.kind = kind;
    f.color = Color(1.0f, 0.0f, 0.0f, 1.0f);
    f.distance = distance;
    f.angle = 0.0f;  // to the right
    return f;
}


TEST_F(EffectCompositorTest, ShadowsFallWhereTheirFlagsPutThem) {
    const Color white(1.0f, 1.0f, 1.0f), blue(0.0f, 0.0f, 1.0f), red(1.0f, 0.0f, 0.0f);
    struct Probe {
        int32_t x;
        Color expected;
    };
    struct Case {
        const char* name;
        bool inner, knockout, hideObject;
        std::vector<Probe> probes;  // along the row y = 30
    };
    // The square spans x 20..40, its unblurred shadow 30..50.
    const Case cases[] = {
        {"behind the square", false, false, false, {{15, white}, {25, blue}, {35, blue}, {45, red}, {55, white}}},
        {"knocked out by the square", false, true, false, {{25, white}, {35, white}, {45, red}}},
        {"square hidden", false, false, true, {{25, white}, {35, red}, {45, red}}},
        // Inside, the shadow is cast by the outside moved right: over the square's left part.
        {"inner", true, false, false, {{15, white}, {25, red}, {35, blue}, {45, white}}},
        {"inner, knocked out", true, true, false, {{25, red}, {35, white}, {45, white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.DestroyScene(scene);
        scene = renderer.CreateScene();
        Filter shadow = Shadow(FilterKind::DropShadow, 10.0f);
        shadow.inner = c.inner;
        shadow.knockout = c.knockout;
        shadow.hideObject = c.hideObject;
        MakeSquare(white, blue, EntityEffects{{shadow}, BlendMode::Normal});
        const std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
        for (const Probe& p : c.probes) {
            EXPECT_TRUE(Near(At(pixels, p.x, 30), p.expected.r, p.expected.g, p.expected.b, 1.0f, 3.0f)) << "x " << p.x;
        }
    }
    EXPECT_GE(compositor->GetStatistics().entitiesDrawn, 5);
}

TEST_F(EffectCompositorTest, NestedEffectsEachGetTheirOwnPicture) {
    // A group casting a red shadow to the right holds the square, which casts a green one down:
    // the group's shadow is the shadow of both.
    const Color white(1.0f, 1.0f, 1.0f), blue(0.0f, 0.0f, 1.0f), red(1.0f, 0.0f, 0.0f), green(0.0f, 1.0f, 0.0f);
    scene->CreateEntity(MakeShape(Rect(0, 0, kWidth, kHeight, FillStyle(white))));
    EntityGroup* group = scene->CreateEntityGroup();
    Entity* square = scene->CreateEntity(MakeShape(Rect(20, 10, 30, 20, FillStyle(blue))));
    group->AddChild(square);
    Filter down = Shadow(FilterKind::DropShadow, 10.0f);
    down.color = green;
    down.angle = static_cast<float>(M_PI / 2.0);
    square->GetImpl()->SetEffects(EntityEffects{{down}, BlendMode::Normal});
    group->GetImpl()->SetEffects(EntityEffects{{Shadow(FilterKind::DropShadow, 10.0f)}, BlendMode::Normal});
    const std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
    ASSERT_FALSE(pixels.empty());
    ExpectProbes(pixels, {{25, 15, blue}, {25, 25, green}, {35, 15, red}, {35, 25, red}, {25, 35, white}, {45, 15, white}},
                 3.0f);
    EXPECT_GE(compositor->GetStatistics().entitiesDrawn, 2);
}

TEST_F(EffectCompositorTest, BlursSpreadEdgesByTheirWidthAndStrength) {
    const Color white(1.0f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f);
    // A blur of 10: the edge at x 20 is half covered, 5 pixels out nothing is.
    Filter blur;
    blur.kind = FilterKind::Blur;
    blur.blurX = 10.0f;
    blur.blurY = 10.0f;
    MakeSquare(white, black, EntityEffects{{blur}, BlendMode::Normal});
    std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(Near(At(pixels, 30, 30), 0.0f, 0.0f, 0.0f, 1.0f, 3.0f));
    EXPECT_TRUE(Near(At(pixels, 14, 30), 1.0f, 1.0f, 1.0f, 1.0f, 3.0f));
    const int32_t edge = At(pixels, 20, 30).r;
    EXPECT_GT(edge, 80);
    EXPECT_LT(edge, 175);

    // A glow around the square: red fading out, the square over it, strength 2 saturating its
    // inner half.
    renderer.DestroyScene(scene);
    scene = renderer.CreateScene();
    Filter glow = Shadow(FilterKind::Glow, 0.0f);
    glow.blurX = 8.0f;
    glow.blurY = 8.0f;
    glow.strength = 2.0f;
    MakeSquare(white, black, EntityEffects{{glow}, BlendMode::Normal});
    pixels = DrawSettled(kWidth, kHeight);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(Near(At(pixels, 30, 30), 0.0f, 0.0f, 0.0f, 1.0f, 3.0f));
    EXPECT_TRUE(Near(At(pixels, 40, 30), 1.0f, 0.0f, 0.0f, 1.0f, 3.0f));
    const RGBA fading = At(pixels, 43, 30);
    EXPECT_EQ(fading.r, 255);
    EXPECT_GT(fading.g, 20);
    EXPECT_LT(fading.g, 200);
    EXPECT_TRUE(Near(At(pixels, 60, 30), 1.0f, 1.0f, 1.0f, 1.0f, 3.0f));
}

TEST_F(EffectCompositorTest, BlendModesCombineWithTheColourBelow) {
    const Color below(0.2f, 0.4f, 0.8f), above(0.6f, 0.5f, 0.2f);
    struct Case {
        BlendMode mode;
        Color expected;
    };
    const Case cases[] = {
        {BlendMode::Normal, above},
        {BlendMode::Layer, above},
        {BlendMode::Multiply, Color(0.12f, 0.2f, 0.16f)},
        {BlendMode::Screen, Color(0.68f, 0.7f, 0.84f)},
        {BlendMode::Lighten, Color(0.6f, 0.5f, 0.8f)},
        {BlendMode::Darken, Color(0.2f, 0.4f, 0.2f)},
        {BlendMode::Add, Color(0.8f, 0.9f, 1.0f)},
        {BlendMode::Subtract, Color(0.0f, 0.0f, 0.6f)},
        {BlendMode::Invert, Color(0.8f, 0.6f, 0.2f)},
        // |above - below|
        {BlendMode::Difference, Color(0.4f, 0.1f, 0.6f)},
        // Multiply where below is dark (red, green), screen where it is light (blue).
        {BlendMode::Overlay, Color(0.24f, 0.4f, 0.68f)},
        // The same decided by above: screen for red, multiply for blue (green is the same either way).
        {BlendMode::Hardlight, Color(0.36f, 0.4f, 0.32f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int32_t>(c.mode));
        renderer.DestroyScene(scene);
        scene = renderer.CreateScene();
        MakeSquare(below, above, EntityEffects{{}, c.mode});
        const std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
        ASSERT_FALSE(pixels.empty());
        EXPECT_TRUE(Near(At(pixels, 30, 30), c.expected.r, c.expected.g, c.expected.b, 1.0f, 3.0f));
        // Where the picture is transparent the colour below stays, opaque.
        EXPECT_TRUE(Near(At(pixels, 10, 10), below.r, below.g, below.b, 1.0f, 3.0f));
    }
}

TEST_F(EffectCompositorTest, ABackdropBlendInsideAPictureReadsThePicturesOwnColour) {
    // A group with a filter holds a yellow rectangle and a white square in difference over it: the
    // colour below the square is the group picture's yellow, not the target's grey at that place.
    const Color grey(0.5f, 0.5f, 0.5f), yellow(1.0f, 1.0f, 0.0f), white(1.0f, 1.0f, 1.0f);
    scene->CreateEntity(MakeShape(Rect(0, 0, kWidth, kHeight, FillStyle(grey))));
    EntityGroup* group = scene->CreateEntityGroup();
    group->AddChild(scene->CreateEntity(MakeShape(Rect(50, 10, 90, 50, FillStyle(yellow)))));
    Entity* square = scene->CreateEntity(MakeShape(Rect(60, 20, 80, 40, FillStyle(white))));
    group->AddChild(square);
    square->GetImpl()->SetEffects(EntityEffects{{}, BlendMode::Difference});
    Filter blur;
    blur.kind = FilterKind::Blur;
    group->GetImpl()->SetEffects(EntityEffects{{blur}, BlendMode::Normal});
    const std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(Near(At(pixels, 70, 30), 0.0f, 0.0f, 1.0f, 1.0f, 3.0f));
    EXPECT_TRUE(Near(At(pixels, 55, 30), 1.0f, 1.0f, 0.0f, 1.0f, 3.0f));
    EXPECT_TRUE(Near(At(pixels, 20, 30), 0.5f, 0.5f, 0.5f, 1.0f, 3.0f));
    EXPECT_GE(compositor->GetStatistics().backdropsCopied, 1);
}

TEST_F(EffectCompositorTest, AlphaAndEraseCutIntoTheirLayer) {
    // A layer of a blue rectangle: an erase square cuts a hole through which the white background
    // shows, a half-transparent alpha square leaves the blue half covering; outside a layer an
    // erase square is drawn as normal.
    const Color white(1.0f, 1.0f, 1.0f), blue(0.0f, 0.0f, 1.0f), black(0.0f, 0.0f, 0.0f);
    scene->CreateEntity(MakeShape(Rect(0, 0, kWidth, kHeight, FillStyle(white))));
    EntityGroup* layer = scene->CreateEntityGroup();
    layer->AddChild(scene->CreateEntity(MakeShape(Rect(10, 10, 70, 50, FillStyle(blue)))));
    Entity* erase = scene->CreateEntity(MakeShape(Rect(20, 20, 30, 30, FillStyle(black))));
    Entity* alpha = scene->CreateEntity(MakeShape(Rect(40, 20, 50, 30, FillStyle(Color(0.0f, 0.0f, 0.0f, 0.5f)))));
    layer->AddChild(erase);
    layer->AddChild(alpha);
    erase->GetImpl()->SetEffects(EntityEffects{{}, BlendMode::Erase});
    alpha->GetImpl()->SetEffects(EntityEffects{{}, BlendMode::Alpha});
    layer->GetImpl()->SetEffects(EntityEffects{{}, BlendMode::Layer});
    EntityImpl* outside = scene->CreateEntity(MakeShape(Rect(80, 20, 90, 30, FillStyle(black))))->GetImpl();
    outside->SetEffects(EntityEffects{{}, BlendMode::Erase});
    const std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
    ASSERT_FALSE(pixels.empty());
    ExpectProbes(pixels,
                 {{25, 25, white}, {15, 15, blue}, {45, 25, Color(0.5f, 0.5f, 1.0f)}, {60, 25, blue}, {45, 40, blue},
                  {85, 25, black}},
                 4.0f);
    EXPECT_EQ(compositor->GetStatistics().notDrawnBlends, 1);
}

TEST_F(EffectCompositorTest, AColourMatrixMapsStraightColour) {
    // Red becomes blue; a half-transparent square turns yellow and keeps its coverage.
    const Color white(1.0f, 1.0f, 1.0f), red(1.0f, 0.0f, 0.0f);
    Filter matrix;
    matrix.kind = FilterKind::ColorMatrix;
    matrix.matrix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    MakeSquare(white, red, EntityEffects{{matrix}, BlendMode::Normal});
    EntityImpl* faint = scene->CreateEntity(MakeShape(Rect(60, 20, 80, 40, FillStyle(Color(1.0f, 0.0f, 0.0f, 0.5f)))))
                            ->GetImpl();
    // The offset adds 255 to green; the coverage stays half.
    Filter halve = matrix;
    halve.matrix = {1, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    faint->SetEffects(EntityEffects{{halve}, BlendMode::Normal});
    const std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(Near(At(pixels, 30, 30), 0.0f, 0.0f, 1.0f, 1.0f, 3.0f));
    EXPECT_TRUE(Near(At(pixels, 10, 10), 1.0f, 1.0f, 1.0f, 1.0f, 3.0f));
    EXPECT_TRUE(Near(At(pixels, 70, 30), 1.0f, 1.0f, 0.5f, 1.0f, 3.0f));
}

// Stops of a ramp: transparent below ratio 64, green up to 159, red from 160.
std::vector<GradientStop> BandedRamp() {
    const Color clear(0.0f, 0.0f, 0.0f, 0.0f), green(0.0f, 1.0f, 0.0f), red(1.0f, 0.0f, 0.0f);
    return {{clear, 0.0f},           {clear, 63.0f / 255.0f}, {green, 64.0f / 255.0f},
            {green, 159.0f / 255.0f}, {red, 160.0f / 255.0f},  {red, 1.0f}};
}

TEST_F(EffectCompositorTest, AGradientGlowColoursItsCoverageFromTheRamp) {
    // A box of 11 at strength 2 past the square's right edge (x 40): coverage 0.73 at x 41 (red),
    // 0.36 at x 43 (green), none from x 46 (clear); a distance moves all of it.
    const Color white(1.0f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f), red(1.0f, 0.0f, 0.0f), green(0.0f, 1.0f, 0.0f);
    struct Case {
        const char* name;
        float distance;
        bool inner, knockout;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"outside",
         0.0f,
         false,
         false,
         {{41, 30, red}, {43, 30, green}, {47, 30, white}, {30, 30, black}, {15, 30, white}}},
        {"moved right", 5.0f, false, false, {{46, 30, red}, {48, 30, green}, {52, 30, white}, {30, 30, black}}},
        {"knocked out", 0.0f, false, true, {{41, 30, red}, {43, 30, green}, {30, 30, white}}},
        // Inside, the coverage of what lies outside the square: red at the edge, clear in the middle.
        {"inner", 0.0f, true, false, {{38, 30, red}, {36, 30, green}, {30, 30, black}, {43, 30, white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.DestroyScene(scene);
        scene = renderer.CreateScene();
        Filter glow;
        glow.kind = FilterKind::GradientGlow;
        glow.stops = BandedRamp();
        glow.blurX = 11.0f;
        glow.blurY = 11.0f;
        glow.strength = 2.0f;
        glow.distance = c.distance;
        glow.inner = c.inner;
        glow.knockout = c.knockout;
        MakeSquare(white, black, EntityEffects{{glow}, BlendMode::Normal});
        const std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
        ASSERT_FALSE(pixels.empty());
        ExpectProbes(pixels, c.probes, 3.0f);
    }
}

TEST_F(EffectCompositorTest, AGradientBevelPutsTheRampsEndsOnItsTwoSides) {
    // Lit from the left (angle 0): the left edges take the ramp's far end (blue), the right edges
    // its near end (red), flat parts its clear middle.
    const Color white(1.0f, 1.0f, 1.0f), grey(0.5f, 0.5f, 0.5f), red(1.0f, 0.0f, 0.0f), blue(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* name;
        bool inner;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"inside", true, {{21, 30, blue}, {38, 30, red}, {30, 30, grey}, {19, 30, white}, {41, 30, white}}},
        {"outside", false, {{19, 30, blue}, {41, 30, red}, {30, 30, grey}, {21, 30, grey}, {38, 30, grey}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.DestroyScene(scene);
        scene = renderer.CreateScene();
        Filter bevel;
        bevel.kind = FilterKind::GradientBevel;
        bevel.stops = {{red, 0.0f}, {Color(0.0f, 0.0f, 0.0f, 0.0f), 0.5f}, {blue, 1.0f}};
        bevel.blurX = 5.0f;
        bevel.blurY = 5.0f;
        bevel.distance = 3.0f;
        bevel.strength = 4.0f;
        bevel.inner = c.inner;
        MakeSquare(white, grey, EntityEffects{{bevel}, BlendMode::Normal});
        const std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
        ASSERT_FALSE(pixels.empty());
        ExpectProbes(pixels, c.probes, 3.0f);
    }
}

Filter Kernel(uint8_t width, uint8_t height, std::vector<float> factors) {
    Filter f;
    f.kind = FilterKind::Convolution;
    f.kernelWidth = width;
    f.kernelHeight = height;
    f.kernel = std::move(factors);
    return f;
}

TEST_F(EffectCompositorTest, AConvolutionWeighsNeighbouringStraightColour) {
    // A red square: each case's kernel, its alpha and edge handling. The result never reaches past
    // the square, whatever its bias.
    const Color white(1.0f, 1.0f, 1.0f), red(1.0f, 0.0f, 0.0f), black(0.0f, 0.0f, 0.0f);
    const Color green(0.0f, 1.0f, 0.0f);
    struct Case {
        const char* name;
        Filter filter;
        std::vector<Probe> probes;
    };
    const Filter identity = Kernel(3, 1, {0.0f, 1.0f, 0.0f});
    Filter biased = identity;
    biased.bias = 127.5f;
    // The pixel minus its right neighbour.
    const Filter edge = Kernel(3, 1, {0.0f, 1.0f, -1.0f});
    Filter edgeKeepsAlpha = edge;
    edgeKeepsAlpha.preserveAlpha = true;
    // The pixel plus its right neighbour (3 x 1) or the one below it (1 x 3), beyond the square
    // its edge or green.
    Filter sum = Kernel(3, 1, {0.0f, 1.0f, 1.0f});
    sum.preserveAlpha = true;
    Filter sumOverGreen = sum;
    sumOverGreen.clamp = false;
    sumOverGreen.color = green;
    Filter downOverGreen = sumOverGreen;
    downOverGreen.kernelWidth = 1;
    downOverGreen.kernelHeight = 3;
    // The bound's edge: 225 factors are drawn, as a 15 x 15 square or a row, and 226 are not. The
    // first factor alone is 1: each pixel takes the one half the kernel left of and above it.
    const auto firstFactorOnly = [&green](uint8_t width, uint8_t height) {
        std::vector<float> factors(size_t{width} * height, 0.0f);
        factors[0] = 1.0f;
        Filter f = Kernel(width, height, std::move(factors));
        f.clamp = false;
        f.color = green;
        return f;
    };
    const Color yellow(1.0f, 1.0f, 0.0f);
    const Case cases[] = {
        {"identity", identity, {{25, 30, red}, {39, 30, red}, {45, 30, white}}},
        {"bias", biased, {{25, 30, Color(1.0f, 0.5f, 0.5f)}, {45, 30, white}, {15, 30, white}}},
        // Red minus red is nothing, alpha included.
        {"edge", edge, {{25, 30, white}, {39, 30, white}}},
        {"edge keeping alpha", edgeKeepsAlpha, {{25, 30, black}, {39, 30, black}}},
        {"sum, edge clamped", sum, {{25, 30, red}, {39, 30, red}, {45, 30, white}}},
        {"sum over the default colour", sumOverGreen, {{25, 30, red}, {39, 30, yellow}, {30, 39, red}}},
        {"sum downwards", downOverGreen, {{30, 39, yellow}, {39, 30, red}, {30, 25, red}}},
        // 7 left and 7 up, or 112 left: beyond the square.
        {"15 x 15", firstFactorOnly(15, 15), {{22, 30, green}, {30, 22, green}, {30, 30, red}, {38, 38, red}}},
        {"225 x 1", firstFactorOnly(225, 1), {{22, 30, green}, {38, 38, green}}},
        {"226 x 1, not drawn", firstFactorOnly(226, 1), {{22, 30, red}, {38, 38, red}, {45, 30, white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.DestroyScene(scene);
        scene = renderer.CreateScene();
        MakeSquare(white, red, EntityEffects{{c.filter}, BlendMode::Normal});
        const std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
        ASSERT_FALSE(pixels.empty());
        ExpectProbes(pixels, c.probes, 3.0f);
    }
}

TEST_F(EffectCompositorTest, ABoxKernelAveragesAcrossAColourEdge) {
    // Red meets blue at x 30; a 3 x 3 box (divisor 9) mixes two thirds of one with a third of the other.
    const Color white(1.0f, 1.0f, 1.0f), red(1.0f, 0.0f, 0.0f), blue(0.0f, 0.0f, 1.0f);
    scene->CreateEntity(MakeShape(Rect(0, 0, kWidth, kHeight, FillStyle(white))));
    EntityGroup* group = scene->CreateEntityGroup();
    group->AddChild(scene->CreateEntity(MakeShape(Rect(20, 20, 30, 40, FillStyle(red)))));
    group->AddChild(scene->CreateEntity(MakeShape(Rect(30, 20, 40, 40, FillStyle(blue)))));
    Filter box = Kernel(3, 3, std::vector<float>(9, 1.0f));
    box.divisor = 9.0f;
    group->GetImpl()->SetEffects(EntityEffects{{box}, BlendMode::Normal});
    const std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
    ASSERT_FALSE(pixels.empty());
    ExpectProbes(pixels,
                 {{25, 30, red}, {35, 30, blue}, {29, 30, Color(2.0f / 3.0f, 0.0f, 1.0f / 3.0f)},
                  {30, 30, Color(1.0f / 3.0f, 0.0f, 2.0f / 3.0f)}, {29, 20, Color(2.0f / 3.0f, 0.0f, 1.0f / 3.0f)}},
                 3.0f);
}

TEST_F(EffectCompositorTest, AKernelBeyondTheBoundIsSkippedOnce) {
    // 16 x 16 taps a pixel are more than drawn: the square shows unfiltered, one warning says so.
    const Color white(1.0f, 1.0f, 1.0f), red(1.0f, 0.0f, 0.0f);
    Filter huge = Kernel(16, 16, std::vector<float>(256, 0.0f));
    log::LogCapture capture;
    MakeSquare(white, red, EntityEffects{{huge}, BlendMode::Normal});
    std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
    ASSERT_FALSE(pixels.empty());
    ExpectProbes(pixels, {{30, 30, red}, {45, 30, white}}, 3.0f);
    pixels = DrawSettled(kWidth, kHeight);
    const auto warnings = capture.Messages(log::LogLevel::Warn);
    const auto aboutTheKernel = [](const std::string& m) { return m.find("kernel of 16 x 16") != std::string::npos; };
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(), aboutTheKernel), 1);
}

// Eight blurs and glows of 255-pixel boxes and 31 passes on each of eight squares (a file may ask for
// that in 164 bytes): the first square is drawn with fewer, wider passes, the frame's budget leaves
// the later squares' filters out, each cut is said once, and the renderer's uniform buffers (one per
// offscreen pass) never run out.
TEST_F(EffectCompositorTest, FiltersBeyondTheirBudgetDegradeAndTheFrameStaysWithinIt) {
    const Color white(1.0f, 1.0f, 1.0f), blue(0.0f, 0.0f, 1.0f);
    std::vector<Filter> heavy;
    for (int32_t i = 0; i < 8; ++i) {
        Filter f = Shadow(i % 2 == 0 ? FilterKind::Blur : FilterKind::Glow, 0.0f);
        f.blurX = 255.0f;
        f.blurY = 255.0f;
        f.passes = 31;
        heavy.push_back(f);
    }
    scene->CreateEntity(MakeShape(Rect(0, 0, kWidth, kHeight, FillStyle(white))));
    for (int32_t i = 0; i < 8; ++i) {
        const double x = 2.0 + 12.0 * i;
        scene->CreateEntity(MakeShape(Rect(x, 20, x + 10, 40, FillStyle(blue))))
            ->GetImpl()
            ->SetEffects(EntityEffects{heavy, BlendMode::Normal});
    }
    log::LogCapture capture;
    const std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
    ASSERT_FALSE(pixels.empty());
    const EffectStatistics& stats = compositor->GetStatistics();
    EXPECT_LE(stats.mostFramePasses, kMaxFramePasses);
    EXPECT_GE(stats.placementsFitted, 1);
    EXPECT_GE(stats.filtersLeftOut, 8);
    EXPECT_TRUE(capture.Messages(log::LogLevel::Error).empty()) << capture.Messages(log::LogLevel::Error)[0];
    const auto warnings = capture.Messages(log::LogLevel::Warn);
    for (const char* cut : {"a placement asks for 8 filters", "the filters of this frame have used up"}) {
        const auto about = [cut](const std::string& m) { return m.find(cut) != std::string::npos; };
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(), about), 1) << cut;
    }
    // The first square drawn through its filters, blurred far beyond itself; the last one plain.
    EXPECT_FALSE(Near(At(pixels, 7, 30), 0.0f, 0.0f, 1.0f, 1.0f, 3.0f));
    EXPECT_TRUE(Near(At(pixels, 91, 30), 0.0f, 0.0f, 1.0f, 1.0f, 3.0f));
}

TEST_F(EffectCompositorTest, EntitiesWithoutEffectsTakeNoPicture) {
    const Color white(1.0f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f);
    // Effects that change nothing are not kept.
    EntityImpl* square = MakeSquare(white, black, EntityEffects{{}, BlendMode::Normal});
    EXPECT_EQ(square->GetEffects(), nullptr);
    // A layer with nothing cutting into it takes none, nor does a blend mode drawn as normal.
    square->SetEffects(EntityEffects{{}, BlendMode::Layer});
    EntityImpl* other = scene->CreateEntity(MakeShape(Rect(60, 20, 80, 40, FillStyle(black))))->GetImpl();
    other->SetEffects(EntityEffects{{}, BlendMode::Alpha});
    const std::vector<RGBA> pixels = DrawSettled(kWidth, kHeight);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(Near(At(pixels, 30, 30), 0.0f, 0.0f, 0.0f, 1.0f, 3.0f));
    EXPECT_TRUE(Near(At(pixels, 70, 30), 0.0f, 0.0f, 0.0f, 1.0f, 3.0f));
    EXPECT_GE(compositor->GetStatistics().notDrawnBlends, 1);
    EXPECT_EQ(compositor->GetStatistics().entitiesDrawn, 0);
    EXPECT_EQ(compositor->GetStatistics().picturesMade, 0);
}

}  // namespace
}  // namespace talvo::render::test

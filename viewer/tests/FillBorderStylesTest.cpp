/*
 * Tests for the fill and border style helpers. Each test copies components from a shape loaded
 * with default styles, overrides a few fields and checks the render styles produced. The cases
 * cover radial versus linear gradient geometry and how opacity scales gradient stops and solid
 * colours. They also cover which border thicknesses produce a stroke, and the arithmetic of colour
 * filters and shape size units.
 */
#include "viewer/views/FillBorderStyles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/Shape2D.h"
#include "render/backend/GeometryNames.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/tests/SceneDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// The style components of a shape loaded with the default styles, to be changed at will.
const ZShape& DefaultShape() {
    // Static, so the scene is loaded once for all tests; the unique_ptr keeps it alive for the
    // whole run, so the returned reference never dangles.
    static const auto loaded = [] {
        tz::talvo root = NewRoot();
        AddObject<tz::ZShape>(root, "s");
        return std::make_unique<LoadedScene>(std::move(root));
    }();
    return static_cast<const ZShape&>(*loaded->scene.FindObject("s"));
}

HasFillComponent Fill(FillType type) {
    // A new object, so edits here never reach the shared default shape.
    HasFillComponent fill = DefaultShape();
    fill.fillType = type;
    // With opacity 0.5 this alpha yields the solid colour's alpha 0.8 × 0.5 = 0.4 checked below.
    fill.alpha = 0.8;
    fill.color = Color(0.1f, 0.2f, 0.3f, 1.0f);
    fill.gradStartColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
    fill.gradEndColor = Color(0.0f, 0.0f, 1.0f, 1.0f);
    fill.gradStartAlpha = 0.5;
    fill.gradEndAlpha = 1.0;
    return fill;
}

TEST(FillStyleTest, RadialGradientsSpanTheirBoundsAndLinearOnesIgnoreThem) {
    // For bounds 200 × 100, the centre is (100, 50) and the radius is half the diagonal: √(100² +
    // 50²) ≈ 111.8034.
    const render::FillStyle radial = CreateFillStyle(Fill(FillType::Radial), Rect2i(0, 0, 200, 100), 1.0f);
    ASSERT_NE(radial.GetGradient(), nullptr);
    EXPECT_EQ(radial.GetGradient()->unit, render::GradientUnit::Point);
    EXPECT_FLOAT_EQ(radial.GetGradient()->x1, 100.0f);
    EXPECT_FLOAT_EQ(radial.GetGradient()->y1, 50.0f);
    EXPECT_FLOAT_EQ(radial.GetGradient()->r, 111.80340f);

    // Both empty and offset bounds must give the same ratio-unit gradient, showing a linear
    // gradient does not depend on bounds.
    for (const Rect2i& bounds : {Rect2i(0, 0, 0, 0), Rect2i(-50, -20, 100, 40)}) {
        const render::FillStyle linear = CreateFillStyle(Fill(FillType::Linear), bounds, 0.5f);
        const render::Gradient* g = linear.GetGradient();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->unit, render::GradientUnit::Ratio);
        EXPECT_EQ(g->r, 0.0f);
        EXPECT_EQ(g->y1, 1.0f);
        ASSERT_EQ(g->stops.size(), 2u);
        // Start alpha 0.5 × opacity 0.5 = 0.25; end alpha 1.0 × 0.5 = 0.5.
        EXPECT_FLOAT_EQ(g->stops[0].color.a, 0.25f) << "start alpha times the opacity";
        EXPECT_FLOAT_EQ(g->stops[1].color.a, 0.5f);
        EXPECT_EQ(g->stops[0].color.r, 1.0f);
    }

    const render::FillStyle solid = CreateFillStyle(Fill(FillType::Solid), Rect2i(), 0.5f);
    ASSERT_NE(solid.GetColor(), nullptr);
    EXPECT_EQ(*solid.GetColor(), Color(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(FillStyleTest, BordersStrokeOnlyFromThicknessZeroUp) {
    struct Case {
        double thickness;
        bool stroked;
    };
    // Zero thickness still counts as stroked; negative and NaN thicknesses must produce no stroke
    // at all.
    for (const Case& c : {Case{0.0, true}, Case{2.5, true}, Case{-1.0, false},
                          Case{std::numeric_limits<double>::quiet_NaN(), false}}) {
        HasBorderComponent border = DefaultShape();
        border.borderThickness = c.thickness;
        border.borderAlpha = 0.5;
        border.borderColor = Color(1.0f, 1.0f, 0.0f, 1.0f);
        render::Shape2D shape;
        ApplyBorder(shape, border);
        // A case counts as stroked if either the flag or a stroke style is present, so an
        // unstroked case fails if either appears.
        ASSERT_EQ(shape.HasStroke() || !shape.GetStrokeStyles().empty(), c.stroked) << c.thickness;
        if (!c.stroked) continue;
        const render::StrokeStyle& stroke = shape.GetStrokeStyles().front();
        EXPECT_EQ(stroke.width, static_cast<float>(c.thickness));
        // ApplyBorder takes no opacity, so the 0.5 border alpha reaches the stroke colour
        // unchanged.
        EXPECT_EQ(*stroke.fill.GetColor(), Color(1.0f, 1.0f, 0.0f, 0.5f)) << "the border's own alpha, no opacity";
        EXPECT_EQ(stroke.miterLimit, 3.0f);
    }
}

TEST(FillStyleTest, ColourFiltersTintTowardsTheirColourAndSizeUnits) {
    // Amount 0 must give the identity transform. Amount 1 with red zeroes the RGB scale while
    // keeping alpha and offsets by the filter colour, so every pixel turns pure red with its alpha
    // kept.
    const Cxform none = ColorFilterToCxform(ColorFilter{.r = 1.0f, .g = 0.5f, .b = 0.0f, .amount = 0.0f});
    EXPECT_EQ(none.scale, glm::vec4(1.0f));
    EXPECT_EQ(none.offset, glm::vec4(0.0f));
    const Cxform red = ColorFilterToCxform(ColorFilter{.r = 1.0f, .g = 0.0f, .b = 0.0f, .amount = 1.0f});
    EXPECT_EQ(red.scale, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(red.offset, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));

    // One wider and one taller shape, with their expected units.
    EXPECT_EQ(GetShapeSizeUnit(300, 200), 10.0);
    EXPECT_EQ(GetShapeSizeUnit(100, 400), 5.0);
}

}  // namespace
}  // namespace talvo::viewer

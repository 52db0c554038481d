/*
 * Checks fill and stroke styles: how gradient construction clamps and orders its input, stores the
 * inverse of its matrix and fills in a default stop; that equality of fills and strokes is exact;
 * the text form of gradients, bitmap fills and colours; and that Transform keeps gradient and
 * bitmap paint fixed to geometry moved by an affine transform while leaving solid colours alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/FillStyle.h"
#include "geometry/StrokeStyle.h"
#include "render/backend/GeometryNames.h"
#include "render/tests/TestShapes.h"

namespace talvo::render {
namespace {

using testing::Text;

const Color kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1);

TEST(Gradient, ConstructionNormalisesStopsPointsAndRadius) {
    // In ratio units the points are clamped to [0, 1] and the negative radius to 0, so -1, 0.5, 2,
    // 3, -4 become 0, 0.5, 1, 1, 0; offsets are clamped and sorted the same way, so green at -0.2
    // comes first at 0 and red at 1.5 last at 1.
    FillStyle f = CreateGradient(-1, 0.5f, 2, 3, -4, {{kRed, 1.5f}, {kGreen, -0.2f}, {kBlue, 0.5f}}, GradientSpread::Reflect,
                                 GradientUnit::Ratio, glm::mat3(1.0f));
    ASSERT_EQ(f.GetKind(), FillKind::Gradient);
    const Gradient& g = *f.GetGradient();
    ASSERT_EQ(g.stops.size(), 3u);
    EXPECT_EQ(g.stops[0], (GradientStop{kGreen, 0.0f}));
    EXPECT_EQ(g.stops[1], (GradientStop{kBlue, 0.5f}));
    EXPECT_EQ(g.stops[2], (GradientStop{kRed, 1.0f}));
    EXPECT_EQ(g.x0, 0.0f);
    EXPECT_EQ(g.y0, 0.5f);
    EXPECT_EQ(g.x1, 1.0f);
    EXPECT_EQ(g.y1, 1.0f);
    EXPECT_EQ(g.r, 0.0f);

    const FillStyle pointFill = CreateLinearGradient(0, 0, 2, 0, {}, GradientSpread::Pad, GradientUnit::Point);
    const Gradient& point = *pointFill.GetGradient();
    EXPECT_EQ(point.x1, 2.0f);  // point units are not clamped
    ASSERT_EQ(point.stops.size(), 1u);  // no stops: one opaque black stop
    EXPECT_EQ(point.stops[0], (GradientStop{Color(0, 0, 0, 1), 0.0f}));

    // Equal offsets keep their input order.
    const FillStyle tieFill =
        CreateLinearGradient(0, 0, 1, 0, {{kRed, 0.5f}, {kGreen, 0.5f}, {kBlue, 0.1f}}, GradientSpread::Pad, GradientUnit::Ratio);
    const Gradient& tie = *tieFill.GetGradient();
    EXPECT_EQ(tie.stops[1].color, kRed);
    EXPECT_EQ(tie.stops[2].color, kGreen);

    // The centre and radius are passed before the focal point, yet the stored fields put the focal
    // point first.
    const FillStyle radialFill = CreateRadialGradient(5, 6, 7, 1, 2, {}, GradientSpread::Pad, GradientUnit::Point);
    const Gradient& radial = *radialFill.GetGradient();
    EXPECT_EQ(glm::vec4(radial.x0, radial.y0, radial.x1, radial.y1), glm::vec4(1, 2, 5, 6));  // focal, then centre
    EXPECT_EQ(radial.r, 7.0f);
}

TEST(Gradient, StoresTheInverseMatrix) {
    glm::mat3 toShape(1.0f);
    toShape[0][0] = 2.0f;  // x scaled by 2
    toShape[2][0] = 10.0f;  // then moved by 10
    toShape[2][1] = -4.0f;
    const FillStyle fill = CreateRadialGradient(0, 0, 1, 0, 0, toShape, {}, GradientSpread::Pad, GradientUnit::Point);
    const Gradient& g = *fill.GetGradient();
    // Shape space takes (3, 5) to (2 x 3 + 10, 5 - 4) = (16, 1); the stored matrix must bring it
    // back.
    glm::vec3 shapePoint = toShape * glm::vec3(3, 5, 1);
    glm::vec3 back = g.matrix * shapePoint;
    EXPECT_NEAR(back.x, 3.0f, 1e-5f);
    EXPECT_NEAR(back.y, 5.0f, 1e-5f);
    glm::mat3 singular(0.0f);
    // With a zero determinant the cofactor inverse comes out non-finite rather than raising an
    // error.
    EXPECT_FALSE(std::isfinite(CofactorInverse(singular)[0][0]));
}

TEST(FillStyle, EqualityIsExact) {
    const Color white(1, 1, 1, 1), black(0, 0, 0, 1);
    EXPECT_EQ(CreateVerticalGradient(white, black), CreateVerticalGradient(white, black));
    // A blue channel one float step above zero already makes the gradients differ, and a NaN
    // colour never equals another NaN colour.
    EXPECT_NE(CreateVerticalGradient(white, black), CreateVerticalGradient(white, Color(0, 0, std::nextafter(0.0f, 1.0f), 1)));
    EXPECT_NE(FillStyle(white), CreateVerticalGradient(white, black));
    EXPECT_EQ(FillStyle(), FillStyle());
    EXPECT_NE(FillStyle(), FillStyle(black));
    EXPECT_NE(FillStyle(Color(NAN, 0, 0, 1)), FillStyle(Color(NAN, 0, 0, 1)));

    // The image model is compared by its pointer value alone, so this address is used only for
    // comparison, and a null model or a different matrix makes the fills differ.
    auto* model = reinterpret_cast<BitmapFillImage*>(0x1000);
    BitmapFillDef a(7, model, BitmapWrapMode::Clamp, glm::mat3(1.0f));
    EXPECT_EQ(FillStyle(a), FillStyle(BitmapFillDef(7, model, BitmapWrapMode::Clamp, glm::mat3(1.0f))));
    EXPECT_NE(FillStyle(a), FillStyle(BitmapFillDef(7, nullptr, BitmapWrapMode::Clamp, glm::mat3(1.0f))));
    EXPECT_NE(FillStyle(a), FillStyle(BitmapFillDef(7, model, BitmapWrapMode::Clamp, glm::mat3(2.0f))));

    StrokeStyle s(white, 2, LineCap::Butt, LineCap::Square, LineJoin::Miter, 4);
    EXPECT_EQ(s.dash, DashRef());
    EXPECT_FALSE(s.screenSpace);
    StrokeStyle dashed = s;
    dashed.dash.dashOffset = 1;
    EXPECT_NE(s, dashed);
    StrokeStyle defaults;
    // A default StrokeStyle has width -1, a width for which PathStroker returns no outline.
    EXPECT_EQ(defaults.width, -1.0f);
    EXPECT_EQ(defaults.miterLimit, 3.0f);
    EXPECT_EQ(defaults.dash.dashScale, 1.0f);
}

TEST(FillStyle, Text) {
    // Spread and unit print as lower-case names; codes outside the enums print nothing after the
    // equals sign.
    EXPECT_EQ(Text(CreateVerticalGradient(Color(1, 1, 1, 1), Color(0, 0, 0, 1))),
              "Gradient(x0=0, y0=0, x1=0, y1=1, r=0, spread=pad, unit=ratiostops={(o=0, c=Color(1, 1, 1, 1)), "
              "(o=1, c=Color(0, 0, 0, 1))}");
    const FillStyle unknownCodes =
        CreateLinearGradient(0, 0, 1, 0, {}, static_cast<GradientSpread>(9), static_cast<GradientUnit>(9));
    EXPECT_EQ(Text(*unknownCodes.GetGradient()),
              "Gradient(x0=0, y0=0, x1=1, y1=0, r=0, spread=, unit=stops={(o=0, c=Color(0, 0, 0, 1))}");
    EXPECT_EQ(Text(BitmapFillDef(1, nullptr, BitmapWrapMode::Repeat, glm::mat3(1.0f))), "BitmapFillDef(image_model=0, wrap_mode=repeat)");
    // A null image model prints as 0 and any other pointer in hexadecimal.
    EXPECT_EQ(Text(BitmapFillDef(1, reinterpret_cast<BitmapFillImage*>(0x10), BitmapWrapMode::Clamp, glm::mat3(1.0f))),
              "BitmapFillDef(image_model=0x10, wrap_mode=clamp)");
    EXPECT_EQ(Text(FillStyle(Color(0.5f, 0, 0, 1))), "Color(0.5, 0, 0, 1)");
}

TEST(FillStyle, TransformKeepsThePaintOnTheGeometry) {
    glm::mat3 toShape(1.0f);
    toShape[0][1] = 0.5f;
    toShape[2][0] = 3.0f;
    FillStyle f = CreateLinearGradient(0, 0, 1, 1, {}, GradientSpread::Pad, GradientUnit::Point);
    FillStyle bitmap = BitmapFillDef(3, nullptr, BitmapWrapMode::Repeat, toShape);
    struct T {
        double a, b, c, d, e, f;
    } transforms[] = {{2, 0, 0, 2, 5, -1}, {0, -1, 1, 0, 0, 0}, {1, 0.5, 0, 3, 2, 2}, {-1, 0, 0, 1, 0, 0}};
    for (const T& t : transforms) {
        for (const FillStyle* original : {&f, &bitmap}) {
            FillStyle moved = *original;
            moved.Transform(t.a, t.b, t.c, t.d, t.e, t.f);
            const glm::mat3& before = original->GetGradient() ? original->GetGradient()->matrix : original->GetBitmap()->matrix;
            const glm::mat3& after = moved.GetGradient() ? moved.GetGradient()->matrix : moved.GetBitmap()->matrix;
            glm::vec3 p(1.5f, -2.0f, 1.0f);
            // q is p under the affine map x' = a x + b y + e, y' = c x + d y + f; the moved matrix
            // at q must equal the original matrix at p.
            glm::vec3 q(t.a * p.x + t.b * p.y + t.e, t.c * p.x + t.d * p.y + t.f, 1.0f);
            glm::vec3 want = before * p, got = after * q;
            EXPECT_NEAR(got.x, want.x, 1e-4f);
            EXPECT_NEAR(got.y, want.y, 1e-4f);
        }
    }
    FillStyle solid(kRed);
    solid.Transform(2, 0, 0, 2, 1, 1);
    // A solid colour has no matrix, so Transform leaves it equal to the original.
    EXPECT_EQ(solid, FillStyle(kRed));
}

}  // namespace
}  // namespace talvo::render

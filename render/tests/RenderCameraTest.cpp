/*
 * Tests the camera, view state and geometric helpers of the scene renderer. RenderCamera holds a
 * position, angles and an orthographic or frustum volume, and turns them into view and projection
 * matrices. ViewState combines a camera, a viewport and a content scale into those matrices, plus
 * the visible world rectangle and a size threshold. The transform helpers map bounds, points and
 * vectors between spaces and to pixels, and the fill helpers apply colour transforms. Most cases
 * use CanvasView, whose round numbers make the expected results easy to trace by hand.
 */
#include "render/scene/RenderCamera.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "render/scene/FillColor.h"
#include "render/scene/Projection.h"
#include "render/scene/Transforms.h"
#include "render/scene/ViewState.h"

namespace talvo::render {
namespace {

using DBox = TBounds2D<double>;
using FBox = TBounds2D<float>;

void ExpectNear(const DBox& actual, const DBox& expected, double eps = 1e-9) {
    EXPECT_NEAR(actual.min.x, expected.min.x, eps);
    EXPECT_NEAR(actual.min.y, expected.min.y, eps);
    EXPECT_NEAR(actual.max.x, expected.max.x, eps);
    EXPECT_NEAR(actual.max.y, expected.max.y, eps);
}

// glm matrices are column-major, so m[c][r] is column c, row r.
bool AllFinite(const glm::dmat4& m) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (!std::isfinite(m[c][r])) return false;
        }
    }
    return true;
}

// The canvas camera of an 800 x 600 view showing one unit per point around (1000, 500), y down.
ViewParams CanvasView() {
    ViewParams p;
    // The volume arguments are left, right, bottom, top, near and far; bottom 300 with top -300
    // makes y grow downward.
    p.camera.SetOrthographic(-400, 400, 300, -300, -1, 1);
    p.camera.position = glm::dvec3(1000, 500, 0);
    p.viewport = glm::vec4(0, 0, 800, 600);
    p.time = 12.5;
    return p;
}

TEST(RenderCamera, DefaultIsIdentityViewAndUnitOrthographicVolume) {
    RenderCamera camera;
    EXPECT_EQ(camera.GetViewMatrix(), glm::dmat4(1.0));
    EXPECT_EQ(camera.GetProjectionMatrix(), glm::dmat4(1.0)) << "m(2,2) = 1, m(2,3) = 0";
    EXPECT_FALSE(ViewState(ViewParams{}, 1.0f).IsProjective());
}

TEST(RenderCamera, ViewMatrixTurnsThenMoves) {
    RenderCamera camera;
    camera.position = glm::dvec3(10, 20, 0);
    camera.angles = glm::vec3(90, 0, 0);
    // Relative to the position (10, 20), the point is (0, 1), and the 90 degree turn maps it to
    // (1, 0).
    const glm::dvec4 p = camera.GetViewMatrix() * glm::dvec4(10, 21, 0, 1);
    EXPECT_NEAR(p.x, 1.0, 1e-12);
    EXPECT_NEAR(p.y, 0.0, 1e-12);
    EXPECT_NEAR(p.z, 0.0, 1e-12);

    // A quarter turn about x tilts y into depth.
    camera.angles = glm::vec3(0, 90, 0);
    const glm::dvec4 q = camera.GetViewMatrix() * glm::dvec4(10, 21, 0, 1);
    EXPECT_NEAR(q.y, 0.0, 1e-12);
    // Only the size of z is checked, so the sign of the tilt is left open.
    EXPECT_NEAR(std::abs(q.z), 1.0, 1e-12);
}

TEST(RenderCamera, ProjectionVolumes) {
    RenderCamera camera;
    // Width 200 gives 2/200 = 0.01. Bottom 100 and top 0 give 2/(0 - 100) = -0.02. Depth 0 to 10
    // gives 2/10 = 0.2. The offsets are -(r+l)/(r-l) = -1, -(t+b)/(t-b) = 1 and -(f+n)/(f-n) = -1.
    camera.SetOrthographic(0, 200, 100, 0, 0, 10);
    glm::dmat4 m = camera.GetProjectionMatrix();
    EXPECT_DOUBLE_EQ(m[0][0], 0.01);
    EXPECT_DOUBLE_EQ(m[1][1], -0.02);
    EXPECT_DOUBLE_EQ(m[2][2], 0.2);
    EXPECT_DOUBLE_EQ(m[3][0], -1.0);
    EXPECT_DOUBLE_EQ(m[3][1], 1.0);
    EXPECT_DOUBLE_EQ(m[3][2], -1.0);
    EXPECT_DOUBLE_EQ(m[3][3], 1.0);

    camera.SetPerspective(4.0 / 3.0, 45.0, 1.0, 100.0);
    EXPECT_TRUE(camera.IsFrustum());
    double l, r, b, t, n, f;
    // The volume reports bottom 1 and top -1, again y down, with right at the aspect ratio 4/3.
    camera.GetVolume(l, r, b, t, n, f);
    EXPECT_NEAR(b, 1.0, 1e-12);
    EXPECT_NEAR(t, -1.0, 1e-12);
    EXPECT_NEAR(r, 4.0 / 3.0, 1e-12);
    m = camera.GetProjectionMatrix();
    EXPECT_LT(m[1][1], 0.0) << "y runs down";
    // With near 1 and far 100, depth maps through (f + n)/(f - n) = 101/99 and -2fn/(f - n) =
    // -200/99, and m[2][3] = 1 copies z into w for the divide.
    EXPECT_DOUBLE_EQ(m[2][2], 101.0 / 99.0);
    EXPECT_DOUBLE_EQ(m[3][2], -200.0 / 99.0);
    EXPECT_EQ(m[2][3], 1.0);
    EXPECT_EQ(m[3][3], 0.0);
    EXPECT_TRUE(ViewState(ViewParams{camera, glm::vec4(0, 0, 4, 3), 0.0}, 1.0f).IsProjective());
}

TEST(ViewState, CanvasViewSeesItsRectangleAndTwoPixels) {
    const ViewParams params = CanvasView();
    const ViewState view(params, 1.0f);
    // Half extents of 400 and 300 around (1000, 500) give 600 to 1400 across and 200 to 800 down.
    ExpectNear(view.visibleRegion, DBox(glm::dvec2(600, 200), glm::dvec2(1400, 800)));
    EXPECT_EQ(view.sizeThreshold, 2.0);
    EXPECT_EQ(view.cameraOffset, glm::dvec3(1000, 500, 0));
    EXPECT_EQ(view.viewAxis, glm::dvec3(0, 0, 1));
    EXPECT_EQ(view.viewProjection, view.projection * view.view);
    EXPECT_EQ(view.time, 12.5);

    // Twice the pixels: two pixels are one unit.
    const ViewState retina(params, 2.0f);
    // Scale 2 doubles the pixel viewport to 1600 x 1200 and halves sizeThreshold from 2 to 1.
    EXPECT_EQ(retina.viewport, glm::vec4(0, 0, 1600, 1200));
    EXPECT_EQ(retina.sizeThreshold, 1.0);
    EXPECT_EQ(retina.contentScale, 2.0f);

    // Turned a quarter, the view covers 600 across and 800 down.
    ViewParams turned = params;
    turned.camera.angles = glm::vec3(90, 0, 0);
    // Around (1000, 500), 600 across and 800 down give 700 to 1300 and 100 to 900.
    ExpectNear(ViewState(turned, 1.0f).visibleRegion, DBox(glm::dvec2(700, 100), glm::dvec2(1300, 900)));
}

TEST(ViewState, PerspectiveViewSeesTheFrustumAtDepthOne) {
    ViewParams params;
    params.camera.SetPerspective(4.0 / 3.0, 45.0, 1.0, 100.0);
    params.viewport = glm::vec4(0, 0, 800, 600);
    // The frustum's visible region is taken at depth 1, where it spans ±4/3 across and ±1 down.
    ExpectNear(ViewState(params, 1.0f).visibleRegion, DBox(glm::dvec2(-4.0 / 3.0, -1), glm::dvec2(4.0 / 3.0, 1)),
               1e-9);
}

TEST(ViewState, ZeroSizeViewSeesNothingWithoutNaN) {
    struct Case {
        const char* what;
        RenderCamera camera;
        glm::vec4 viewport;
    };
    RenderCamera flat;
    flat.SetOrthographic(5, 5, 5, 5, -1, 1);
    RenderCamera thin;
    thin.SetOrthographic(-400, 400, 0, 0, -1, 1);
    RenderCamera flatFrustum;
    flatFrustum.SetFrustum(0, 0, 0, 0, 1, 1);
    // Each case has zero width, zero height or both, which would make the volume formulas divide
    // by zero. The view must stay finite, see nothing, and give a threshold that is not NaN.
    const Case cases[] = {
        {"no extent, no pixels", flat, glm::vec4(0)},
        {"no height", thin, glm::vec4(0, 0, 800, 0)},
        {"frustum without extent", flatFrustum, glm::vec4(0, 0, 8, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ViewState view(ViewParams{c.camera, c.viewport, 0.0}, 1.0f);
        EXPECT_TRUE(AllFinite(view.projection));
        EXPECT_TRUE(AllFinite(view.viewProjection));
        EXPECT_TRUE(view.visibleRegion.IsEmpty());
        EXPECT_FALSE(std::isnan(view.sizeThreshold));
    }
    // With no extent and no pixels, the threshold is infinite.
    EXPECT_EQ(ViewState(ViewParams{flat, glm::vec4(0), 0.0}, 1.0f).sizeThreshold, INFINITY);
}

TEST(TransformFunctions, BoundsAndPointsUnderAffineTransforms) {
    // A quarter turn (x, y) -> (-y, x), then 10 to the right.
    const Affine2D turn(glm::dmat2(0, 1, -1, 0), glm::dvec2(10, 0));
    const FBox box(glm::vec2(0, 0), glm::vec2(2, 1));
    // Corners (0,0), (2,0), (0,1) and (2,1) go to (10,0), (10,2), (9,0) and (9,2), whose bounds
    // are (9,0) to (10,2). The quarter turn is exact in floating point, so the inverse gives the
    // box back exactly.
    ExpectNear(TransformBounds(turn, box), DBox(glm::dvec2(9, 0), glm::dvec2(10, 2)));
    EXPECT_EQ(InverseTransformBounds(turn, TransformBounds(turn, box)), box);

    const glm::vec2 points[] = {{1, 0}, {0, 3}};
    glm::dvec2 moved[2];
    // (1, 0) turns to (0, 1) and (0, 3) turns to (-3, 0); adding 10 to x gives (10, 1) and (7, 0).
    TransformPoints(turn, 2, points, moved);
    EXPECT_EQ(moved[0], glm::dvec2(10, 1));
    EXPECT_EQ(moved[1], glm::dvec2(7, 0));
    glm::vec2 back[2];
    InverseTransformPoints(turn, 2, moved, back);
    EXPECT_EQ(back[0], points[0]);
    EXPECT_EQ(back[1], points[1]);

    // x' = 2x + y + 5, y' = 3y + 7.
    const glm::mat3 shear(2, 0, 0, 1, 3, 0, 5, 7, 1);
    // Corners (0,0), (1,0), (0,1) and (1,1) map to (5,7), (7,7), (6,10) and (8,10), so the bounds
    // are (5,7) to (8,10).
    EXPECT_EQ(TransformRect(FBox(glm::vec2(0, 0), glm::vec2(1, 1)), shear), FBox(glm::vec2(5, 7), glm::vec2(8, 10)));
}

TEST(TransformFunctions, Matrix3ToMatrix4MapsPointsLikeTheAffineMatrix) {
    const glm::mat3 affine(2, 0.5f, 0, -1, 3, 0, 5, 7, 1);
    // The 3 x 3 translation column moves to the 4 x 4's last column and z passes through, so a
    // point with z 0 lands where the 2D matrix puts it.
    const glm::mat4 wide = Matrix3ToMatrix4(affine);
    const glm::vec3 p2 = affine * glm::vec3(4, -2, 1);
    const glm::vec4 p4 = wide * glm::vec4(4, -2, 0, 1);
    EXPECT_EQ(glm::vec2(p4), glm::vec2(p2));
    EXPECT_EQ(p4.z, 0.0f);
    // The third-row entries 0.25 and 0.5 are copied into row 2 of the result. Column 2 becomes the
    // plain z axis, and the last column keeps w at 1 whatever the corner holds.
    const glm::mat4 projective = Matrix3ToMatrix4(glm::mat3(1, 0, 0.25f, 0, 1, 0.5f, 0, 0, 9));
    EXPECT_EQ(projective[0][2], 0.25f);
    EXPECT_EQ(projective[1][2], 0.5f);
    EXPECT_EQ(projective[2], glm::vec4(0, 0, 1, 0));
    EXPECT_EQ(projective[3], glm::vec4(0, 0, 0, 1)) << "m8 is not read";
}

TEST(TransformFunctions, ProjectionToPixels) {
    const ViewState view(CanvasView(), 1.0f);
    // An entity drawn at twice its size: every unit covers two pixels.
    const glm::mat4 m = glm::mat4(glm::scale(view.viewProjection * glm::translate(glm::dmat4(1.0), {900, 300, 0}),
                                             glm::dvec3(2, 2, 1)));
    // At scale 2, a vector of (10, -5) units covers (20, -10) pixels with the sign of y kept. The
    // extent (10, 20) becomes (20, 40), and their product is the area 800.
    const glm::vec2 v = ProjectVector(glm::vec2(10, -5), m, view);
    EXPECT_FLOAT_EQ(v.x, 20.0f);
    EXPECT_FLOAT_EQ(v.y, -10.0f);
    const glm::vec2 extent = ProjectedExtent(glm::vec2(10, 20), m, view);
    EXPECT_FLOAT_EQ(extent.x, 20.0f);
    EXPECT_FLOAT_EQ(extent.y, 40.0f);
    EXPECT_FLOAT_EQ(ProjectedArea(glm::vec2(10, 20), m, view), 800.0f);
    EXPECT_FLOAT_EQ(ProjectedUnitScale(m, view), 2.0f);

    // With 600 to 1400 across and 200 to 800 down visible, world (700, 300) sits 100 pixels from
    // the left and 100 from the top.
    const glm::vec2 screen = ProjectToViewport(glm::vec3(700, 300, 0), view.viewProjection, view.viewport);
    EXPECT_FLOAT_EQ(screen.x, 100.0f);
    EXPECT_FLOAT_EQ(screen.y, 100.0f);
    const glm::vec3 world = UnprojectPoint(screen, view.viewProjection, view.viewport);
    // Only near equality is asked for, because the unprojected result is computed in float.
    EXPECT_NEAR(world.x, 700.0f, 1e-3);
    EXPECT_NEAR(world.y, 300.0f, 1e-3);

    // Pixel (0, 0) is the top-left corner, NDC (-1, 1), and (800, 600) is the bottom-right, NDC
    // (1, -1).
    EXPECT_EQ(ViewportToNdc(0, 0, view.viewport), glm::vec2(-1, 1));
    EXPECT_EQ(ViewportToNdc(800, 600, view.viewport), glm::vec2(1, -1));
    // x = 10 + (0.5 + 1)/2 × 800 = 610 and y = 20 + (1 + 0.5)/2 × 600 = 470, with y flipped.
    EXPECT_EQ(NdcToViewport(glm::vec2(0.5f, -0.5f), glm::vec4(10, 20, 800, 600)), glm::vec2(610, 470));
    EXPECT_EQ(PerspectiveDivide(glm::vec4(2, 4, 6, 2)), glm::vec3(1, 2, 3));

    const glm::dmat4 singular(0.0);
    // Inverting a singular matrix is expected to give non-finite entries rather than an error.
    EXPECT_FALSE(AllFinite(InverseMatrix4(singular)));
}

TEST(FillColor, ColorTransformsReachSolidsAndGradientStops) {
    // Each channel is multiplied by 2 and then offset by 0.5: 0.5 → 1.5, 0.25 → 1.0, 0 → 0.5 and
    // 0.125 → 0.75, before clamping.
    const Cxform c(glm::vec4(2), glm::vec4(0.5f));
    FillStyle solid(Color(0.5f, 0.25f, 0.0f, 0.125f));
    ApplyColorTransformToFill(solid, c);
    EXPECT_EQ(*solid.GetColor(), Color(1.0f, 1.0f, 0.5f, 0.75f)) << "clamped to 1";

    FillStyle gradient = CreateLinearGradient(0, 0, 1, 0, {{Color(0, 0, 0, 1), 0.0f}, {Color(0.125f, 0.25f, 0.5f, 0.5f), 1.0f}},
                                              GradientSpread::Pad, GradientUnit::Ratio);
    // Red gains 0.25 and alpha is halved, so the stops become (0.25, 0, 0, 0.5) and (0.375, 0.25,
    // 0.5, 0.25).
    ApplyColorTransformToFill(gradient, Cxform(glm::vec4(1, 1, 1, 0.5f), glm::vec4(0.25f, 0, 0, 0)));
    ASSERT_EQ(gradient.GetGradient()->stops.size(), 2u);
    EXPECT_EQ(gradient.GetGradient()->stops[0].color, Color(0.25f, 0, 0, 0.5f));
    EXPECT_EQ(gradient.GetGradient()->stops[1].color, Color(0.375f, 0.25f, 0.5f, 0.25f));

    FillStyle bitmap{BitmapFillDef()};
    const FillStyle before = bitmap;
    // The bitmap fill must compare equal to its copy after the transform.
    ApplyColorTransformToFill(bitmap, c);
    EXPECT_EQ(bitmap, before);

    EXPECT_EQ(GetFillRepresentativeColor(FillStyle(Color(0.1f, 0.2f, 0.3f, 0.4f))), Color(0.1f, 0.2f, 0.3f, 0.4f));
    // The transformed gradient reports the colour of its first stop, while the bitmap fill and the
    // default fill report opaque black.
    EXPECT_EQ(GetFillRepresentativeColor(gradient), Color(0.25f, 0, 0, 0.5f));
    EXPECT_EQ(GetFillRepresentativeColor(bitmap), Color(0, 0, 0, 1));
    EXPECT_EQ(GetFillRepresentativeColor(FillStyle()), Color(0, 0, 0, 1));
}

}  // namespace
}  // namespace talvo::render

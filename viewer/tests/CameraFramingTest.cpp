/*
 * Checks the functions that fit a camera to a window, a box or a set of bounds, and the ones that
 * turn a camera into renderer or transform parameters. Each test builds inputs, calls one framing
 * function and compares the result field by field, often over a table of cases. The render-camera
 * and box tests also push world points through the result and compare them with
 * Camera::WorldToNDC, so a change in the conventions on either side fails here.
 */
#include <cmath>
#include <limits>

#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include "viewer/camera/CameraFraming.h"

namespace talvo::viewer {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The fitted rectangle is the largest one of the aspect that fits, centred and rounded down. For
// 1000 by 500 at 4:3 the height of 500 limits, the width is 666 and x is (1000 - 666) / 2 = 167.
TEST(CameraFramingTest, LetterBoxingCentresTheAspectInTheWindow) {
    const struct {
        Rect2i window;
        float aspect;
        Rect2i fitted;
    } cases[] = {
        {{0, 0, 1000, 500}, 4.0f / 3.0f, {167, 0, 666, 500}},
        {{0, 0, 400, 1000}, 16.0f / 9.0f, {0, 387, 400, 225}},
        {{10, 20, 800, 600}, 4.0f / 3.0f, {10, 20, 800, 600}},
        // Degenerate windows and ratios still give at least one pixel each way.
        {{0, 0, 100, 0}, 1.0f, {49, 0, 1, 1}},
        {{0, 0, 0, 0}, 1.0f, {0, 0, 1, 1}},
        {{0, 0, 100, 100}, 0.0f, {49, 0, 1, 100}},
        {{0, 0, 100, 100}, std::numeric_limits<float>::quiet_NaN(), {0, 49, 100, 1}},
        {{0, 0, 100, 100}, std::numeric_limits<float>::infinity(), {0, 49, 100, 1}},
    };
    // A zero aspect gives a column one pixel wide, and NaN or infinity a row one pixel high, each
    // centred at 49 in a 100-pixel window.
    for (const auto& c : cases) {
        EXPECT_EQ(FitRectToAspect(c.window, c.aspect), c.fitted) << c.window << " at " << c.aspect;
    }
    // FitRectToSize gives the same rectangles as the matching ratio, and a size with a zero side
    // leaves the window as it is.
    EXPECT_EQ(FitRectToSize({0, 0, 1000, 500}, {4, 3}), Rect2i(167, 0, 666, 500));
    EXPECT_EQ(FitRectToSize({0, 0, 400, 1000}, {16, 9}), Rect2i(0, 387, 400, 225));
    EXPECT_EQ(FitRectToSize({5, 5, 400, 300}, {0, 9}), Rect2i(5, 5, 400, 300));
}

TEST(CameraFramingTest, ExpandingToAnAspectGrowsOneSide) {
    // Expanding only ever grows a side. A 100 by 100 square at 16:9 widens to 1600 / 9, while 400
    // by 100 is already wider than 16:9 and gets a height of 400 * 9 / 16 = 225.
    const glm::dvec2 square = ExpandToAspect({100.0, 100.0}, {16.0, 9.0});
    EXPECT_DOUBLE_EQ(square.x, 1600.0 / 9.0);
    EXPECT_EQ(square.y, 100.0);
    EXPECT_EQ(ExpandToAspect({400.0, 100.0}, {16.0, 9.0}), glm::dvec2(400.0, 225.0));
    EXPECT_EQ(ExpandToAspectRatio({400.0, 100.0}, 2.0f), glm::dvec2(400.0, 200.0));
    EXPECT_EQ(ExpandToAspectRatio({100.0, 100.0}, 2.0f), glm::dvec2(200.0, 100.0));
}

TEST(CameraFramingTest, RenderCameraSeesWhatTheCameraShows) {
    const Camera camera({120.0, -40.0}, 30.0f, {1600.0, 900.0});
    // The render camera is orthographic and spans half the camera's size either side of zero (800
    // by 450 for 1600 by 900). Top and bottom are swapped, the depth range is fixed at plus and
    // minus 50000, the rotation is negated as the first angle, and the pixel viewport is passed on
    // as floats.
    const render::ViewParams params = MakeRenderCamera(camera, {1, 2, 300, 400});
    EXPECT_EQ(params.camera.left, -800.0);
    EXPECT_EQ(params.camera.right, 800.0);
    EXPECT_EQ(params.camera.bottom, 450.0);
    EXPECT_EQ(params.camera.top, -450.0);
    EXPECT_EQ(params.camera.near, -50000.0);
    EXPECT_EQ(params.camera.far, 50000.0);
    EXPECT_FALSE(params.camera.IsFrustum());
    EXPECT_EQ(params.camera.angles, glm::vec3(-30.0f, 0.0f, 0.0f));
    EXPECT_EQ(params.viewport, glm::vec4(1.0f, 2.0f, 300.0f, 400.0f));

    // The renderer's clip space has y up; the camera's NDC has y growing down the screen.
    const glm::dmat4 viewProjection = params.camera.GetProjectionMatrix() * params.camera.GetViewMatrix();
    // Three points, the first of them the camera centre, check that the renderer's view-projection
    // and the camera's own mapping agree except for the y flip.
    for (const glm::dvec2 world : {glm::dvec2(120.0, -40.0), glm::dvec2(500.0, 100.0), glm::dvec2(-300.0, 80.0)}) {
        const glm::dvec4 clip = viewProjection * glm::dvec4(world, 0.0, 1.0);
        const glm::vec2 ndc = camera.WorldToNDC(world);
        EXPECT_NEAR(clip.x, ndc.x, 1e-6);
        EXPECT_NEAR(clip.y, -ndc.y, 1e-6);
    }
}

TEST(CameraFramingTest, BoxCamerasFrameTheirBoxCornerToCorner) {
    const struct {
        SimilarityTransform placement;
        TBounds2D<double> box;
        glm::dvec2 center;
        float rotation;
        glm::dvec2 size;
    } cases[] = {
        {{}, {{-50.0, -20.0}, {50.0, 20.0}}, {0.0, 0.0}, 0.0f, {100.0, 40.0}},
        {{100.0, 50.0, 2.0, kPi / 2}, {{0.0, 0.0}, {20.0, 10.0}}, {90.0, 70.0}, 270.0f, {40.0, 20.0}},
        {{-7.0, 3.0, 0.5, -kPi / 4}, {{-10.0, -30.0}, {30.0, 10.0}}, {-7.0, 3.0 - 10.0 * std::sqrt(2.0) / 2}, 45.0f, {20.0, 20.0}},
    };
    // Second case traced: the box centre (10, 5) is scaled by 2 to (20, 10), turned a quarter turn
    // to (-10, 20) and moved by (100, 50) to (90, 70). The camera turns the other way, -90 degrees
    // stored as 270, and its size is the box's 20 by 10 times 2.
    for (const auto& c : cases) {
        const Camera camera = CameraForOrientedBox(OrientedBox(c.box, c.placement));
        EXPECT_NEAR(camera.px, c.center.x, 1e-9) << camera;
        EXPECT_NEAR(camera.py, c.center.y, 1e-9) << camera;
        EXPECT_FLOAT_EQ(camera.r, c.rotation) << camera;
        EXPECT_NEAR(camera.sx, c.size.x, 1e-9) << camera;
        EXPECT_NEAR(camera.sy, c.size.y, 1e-9) << camera;
        // Each corner of the placed box is a corner of the view.
        const glm::vec2 expected[4] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
        // The placed corners come in the same order as the expected NDC corners, so the view fits
        // the box exactly with no margin.
        const auto corners = OrientedBox(c.box, c.placement).GetWorldCorners();
        for (int i = 0; i < 4; ++i) {
            const glm::vec2 ndc = camera.WorldToNDC(corners[i]);
            EXPECT_NEAR(ndc.x, expected[i].x, 1e-5) << camera << " corner " << i;
            EXPECT_NEAR(ndc.y, expected[i].y, 1e-5) << camera << " corner " << i;
        }
    }
}

TEST(CameraFramingTest, BoundsAndViewportCameras) {
    // A 100 by 100 square at 16:9 keeps its height and widens about its centre to 100 * 16 / 9,
    // about 177.78.
    const Camera bounds = CameraForBounds({{0.0, 0.0}, {100.0, 100.0}}, 16.0f / 9.0f);
    EXPECT_EQ(bounds.GetPosition(), glm::dvec2(50.0, 50.0));
    EXPECT_EQ(bounds.r, 0.0f);
    EXPECT_NEAR(bounds.sx, 177.7777, 1e-3);
    EXPECT_EQ(bounds.sy, 100.0);

    // Zoom 2 in an 800 by 600 viewport shows 400 by 300 world units, and the rotation of -90 is
    // wrapped to 270.
    const Camera viewport = CameraForViewport({.centerX = 10.0, .centerY = 20.0, .zoom = 2.0, .rotation = -90.0}, {800, 600});
    EXPECT_EQ(viewport, Camera({10.0, 20.0}, 270.0f, {400.0, 300.0}));

    // The transform keeps the camera position. Its scale is pixels per world unit (800 pixels over
    // 400 units is 2), and its rotation is the camera's 90 degrees in radians.
    const SimilarityTransform transform = MakeCameraTransform(Camera({3.0, 4.0}, 90.0f, {400.0, 300.0}), {0, 0, 800, 600});
    EXPECT_EQ(transform.x, 3.0);
    EXPECT_EQ(transform.y, 4.0);
    EXPECT_EQ(transform.scale, 2.0);
    EXPECT_DOUBLE_EQ(transform.rotation, kPi / 2);
}

}  // namespace
}  // namespace talvo::viewer

/*
 * Covers Camera, which holds a centre (px, py), a rotation r in degrees and a visible size (sx,
 * sy), together with the free functions that map between world, NDC and pixel coordinates. The
 * tests check how rotations wrap, zoom, both directions of each mapping, bounds, equality and the
 * printed form. The mappings chain world to NDC through the camera and NDC to screen through the
 * viewport, and the screen round-trip test checks that chain end to end.
 */
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "viewer/camera/Camera.h"

namespace talvo::viewer {
namespace {

// Writes the camera with its stream operator so the printed form can be compared as a string.
std::string Print(const Camera& camera) {
    std::ostringstream out;
    out << camera;
    return out.str();
}

// SetRotation stores degrees in [0, 360). An input that rounds to 360 in single precision becomes
// 0, so the upper bound holds for every finite case in the table, including the largest float.
TEST(CameraTest, RotationSettersKeepDegreesWithinOneTurn) {
    const struct {
        float given;
        float stored;
    } cases[] = {
        {360.0f, 0.0f},   {-90.0f, 270.0f},       {725.0f, 5.0f},    {-360.0f, 0.0f},
        {359.5f, 359.5f}, {-0.00002f, 359.99997f},
        // Just below zero the wrap rounds up to a whole turn in single precision; that turn is 0.
        {-0.00001f, 0.0f},
        // Far too many turns for single-precision arithmetic: the remainder is still exact.
        {3.4e38f, 224.0f},
        {-3.4e38f, 136.0f},
        {1e20f, 272.0f},
        {std::numeric_limits<float>::max(), 0.0f},
    };
    for (const auto& c : cases) {
        Camera camera;
        camera.SetRotation(c.given);
        EXPECT_EQ(camera.r, c.stored) << "given " << c.given;
        EXPECT_LT(camera.r, 360.0f);
    }

    Camera camera;
    camera.SetRotation(-0.0f);
    EXPECT_TRUE(std::signbit(camera.r)) << "-0 is not below 0 and stays as it is";
    camera.SetRotation(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(camera.r));
    camera.SetRotation(-std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(camera.r)) << "no turn of an infinite angle is the right one";

    // Only the setters and Rotate wrap. Rotate(0) on 400 gives 40, and Rotate(-50) then gives 40 -
    // 50 = -10, which is stored as 350.
    Camera turned({0.0, 0.0}, 400.0f, {10.0, 10.0});
    EXPECT_EQ(turned.r, 400.0f) << "the full constructor stores the rotation as given";
    turned.Rotate(0.0f);
    EXPECT_EQ(turned.r, 40.0f);
    turned.Rotate(-50.0f);
    EXPECT_EQ(turned.r, 350.0f);
}

// Zoom divides the size by the factor: 1000 / 2 = 500, then 500 / 0.25 = 2000. The aspect ratio is
// sx / sy.
TEST(CameraTest, ZoomDividesTheVisibleSize) {
    Camera camera;
    camera.Zoom(2.0);
    EXPECT_EQ(camera.GetSize(), glm::dvec2(500.0, 500.0));
    camera.Zoom(0.25);
    EXPECT_EQ(camera.GetSize(), glm::dvec2(2000.0, 2000.0));
    camera.SetSize({1600.0, 900.0});
    EXPECT_FLOAT_EQ(camera.GetAspectRatio(), 16.0f / 9.0f);
}

// NDC runs from -1 to 1 across the visible size, so one NDC unit is half the size in world units.
// With 200 by 100 centred at (100, 50), the point (150, 75) is (50, 25) off centre, which is (0.5,
// 0.5). At 180 degrees both signs flip, and at 90 degrees world +y lands on NDC -x.
TEST(CameraTest, WorldAndNDCConvertBothWays) {
    const struct {
        Camera camera;
        glm::dvec2 world;
        glm::vec2 ndc;
    } cases[] = {
        {Camera(), {500.0, 500.0}, {1.0f, 1.0f}},
        {Camera(), {-500.0, -500.0}, {-1.0f, -1.0f}},
        {Camera({0.0, 0.0}, 90.0f, {1000.0, 1000.0}), {0.0, 500.0}, {-1.0f, 0.0f}},
        {Camera({100.0, 50.0}, 0.0f, {200.0, 100.0}), {150.0, 75.0}, {0.5f, 0.5f}},
        {Camera({100.0, 50.0}, 180.0f, {200.0, 100.0}), {150.0, 75.0}, {-0.5f, -0.5f}},
    };
    for (const auto& c : cases) {
        const glm::vec2 ndc = c.camera.WorldToNDC(c.world);
        EXPECT_NEAR(ndc.x, c.ndc.x, 1e-6) << c.camera;
        EXPECT_NEAR(ndc.y, c.ndc.y, 1e-6) << c.camera;
        const glm::dvec2 world = c.camera.NDCToWorld(c.ndc);
        EXPECT_NEAR(world.x, c.world.x, 1e-9) << c.camera;
        EXPECT_NEAR(world.y, c.world.y, 1e-9) << c.camera;
    }
    // Vectors leave the centre out.
    const Camera moved({100.0, 50.0}, 90.0f, {200.0, 100.0});
    const glm::vec2 delta = moved.WorldDeltaToNDC({0.0, 50.0});
    EXPECT_NEAR(delta.x, -0.5f, 1e-6);
    EXPECT_NEAR(delta.y, 0.0f, 1e-6);
    const glm::dvec2 back = moved.NDCDeltaToWorld(delta);
    EXPECT_NEAR(back.x, 0.0, 1e-6);
    EXPECT_NEAR(back.y, 50.0, 1e-6);
}

TEST(CameraTest, ViewportMapsNDCToPixels) {
    // NDC -1 is the viewport's origin corner and 1 its far corner, with y growing the same way as
    // in pixels. Deltas scale by half the viewport size, 100 by 50 here, and take no offset.
    const Rect2i viewport(10, 20, 200, 100);
    EXPECT_EQ(NDCToScreen({-1.0f, -1.0f}, viewport), glm::vec2(10.0f, 20.0f));
    EXPECT_EQ(NDCToScreen({1.0f, 1.0f}, viewport), glm::vec2(210.0f, 120.0f));
    EXPECT_EQ(ScreenToNDC({110.0f, 70.0f}, viewport), glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(ScreenToNDC({210.0f, 20.0f}, viewport), glm::vec2(1.0f, -1.0f));
    EXPECT_EQ(NDCDeltaToScreen({1.0f, -0.5f}, viewport), glm::vec2(100.0f, -25.0f));
    EXPECT_EQ(ScreenDeltaToNDC({100.0f, -25.0f}, viewport), glm::vec2(1.0f, -0.5f));
}

TEST(CameraTest, ScreenAndWorldRoundTripThroughATurnedCamera) {
    // 640 world units across 1280 pixels give two pixels per unit, and the centre maps to (40 +
    // 640, 30 + 360) = (680, 390). The 1e-3 tolerance allows for the float pixels in the round
    // trip.
    const Camera camera({-300.0, 820.0}, 33.0f, {640.0, 360.0});
    const Rect2i viewport(40, 30, 1280, 720);
    for (const glm::dvec2 world : {glm::dvec2(-300.0, 820.0), glm::dvec2(-120.0, 900.0), glm::dvec2(-500.0, 700.0)}) {
        const glm::dvec2 back = ScreenToWorld(WorldToScreen(world, camera, viewport), camera, viewport);
        EXPECT_NEAR(back.x, world.x, 1e-3);
        EXPECT_NEAR(back.y, world.y, 1e-3);
    }
    // The centre is the viewport's middle pixel; one world unit is two pixels.
    EXPECT_EQ(WorldToScreen({-300.0, 820.0}, camera, viewport), glm::vec2(680.0f, 390.0f));
    const glm::vec2 step = WorldDeltaToScreen({10.0, 0.0}, camera, viewport);
    EXPECT_NEAR(std::hypot(step.x, step.y), 20.0, 1e-4);
    const glm::dvec2 world = ScreenDeltaToWorld(step, camera, viewport);
    EXPECT_NEAR(world.x, 10.0, 1e-4);
    EXPECT_NEAR(world.y, 0.0, 1e-4);
}

TEST(CameraTest, BoundsEncloseTheTurnedView) {
    // An upright view spans half its size either side of the centre: 5 ± 100 in x and 7 ± 50 in y.
    const TBounds2D<double> upright = Camera({5.0, 7.0}, 0.0f, {200.0, 100.0}).GetBounds();
    EXPECT_EQ(upright, TBounds2D<double>(glm::dvec2(-95.0, -43.0), glm::dvec2(105.0, 57.0)));

    // A quarter turn swaps the extents. At 45 degrees, a 100 by 100 view reaches half its
    // diagonal, 50√2, in x.
    const TBounds2D<double> turned = Camera({0.0, 0.0}, 90.0f, {200.0, 100.0}).GetBounds();
    EXPECT_NEAR(turned.min.x, -50.0, 1e-9);
    EXPECT_NEAR(turned.min.y, -100.0, 1e-9);
    EXPECT_NEAR(turned.max.x, 50.0, 1e-9);
    EXPECT_NEAR(turned.max.y, 100.0, 1e-9);

    const TBounds2D<double> diagonal = Camera({0.0, 0.0}, 45.0f, {100.0, 100.0}).GetBounds();
    EXPECT_NEAR(diagonal.max.x, 50.0 * std::sqrt(2.0), 1e-9);
}

// operator== compares every field, so a NaN in any field makes a camera unequal even to itself,
// and != is its negation.
TEST(CameraTest, EqualityIsFieldByFieldAndNaNNeverEqual) {
    const Camera a({1.0, 2.0}, 30.0f, {300.0, 200.0});
    EXPECT_EQ(a, Camera({1.0, 2.0}, 30.0f, {300.0, 200.0}));
    EXPECT_NE(a, Camera({1.0, 2.0}, 30.5f, {300.0, 200.0}));
    EXPECT_NE(a, Camera({1.0, 2.0}, 30.0f, {300.0, 200.5}));
    EXPECT_NE(a, Camera({1.0, 2.5}, 30.0f, {300.0, 200.0}));

    Camera nan = a;
    nan.sx = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
}

// Numbers print with the stream's default six significant digits, so 1234567 shows as 1.23457e+06
// and 2/3 as 0.666667.
TEST(CameraTest, PrintsItsFieldsInTheStreamFormat) {
    EXPECT_EQ(Print(Camera()), "Camera(px=0, py=0, r=0, sx=1000, sy=1000)");
    EXPECT_EQ(Print(Camera({1.5, -2.0}, 45.25f, {1600.0, 900.0})), "Camera(px=1.5, py=-2, r=45.25, sx=1600, sy=900)");
    EXPECT_EQ(Print(Camera({1234567.0, 0.1}, 0.1f, {1e-7, 2.0 / 3.0})),
              "Camera(px=1.23457e+06, py=0.1, r=0.1, sx=1e-07, sy=0.666667)");
}

}  // namespace
}  // namespace talvo::viewer

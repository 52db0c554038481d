/*
 * Covers CreateCameraTransition and the flight types it returns. The builder compares a start
 * camera with a target and picks a slideshow glide or an eagle flight by how far the view moves,
 * zooms and turns. It scales the duration by the speed and returns the flight as a
 * CameraTransition, whose Sample(t) gives the camera at time t. The tests check the kind chosen,
 * the duration, the exact end cameras and taking the short way round on turns. They also compare
 * the eagle path with an independent evaluation of the zoom-and-pan equations in
 * PublishedZoomAndPan.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "viewer/camera/CreateCameraTransition.h"
#include "viewer/camera/FlightTransitions.h"

namespace talvo::viewer {
namespace {

// dynamic_cast on a reference throws std::bad_cast when the result is not a FlightTransition, so a
// wrong kind fails the test instead of reading through a null.
const FlightTransition& AsFlight(const std::unique_ptr<CameraTransition>& transition) {
    return dynamic_cast<const FlightTransition&>(*transition);
}

// Durations worked from the cases: a slideshow takes 1.2 s divided by the speed. An eagle's base
// time, 1.2 s on a short path and 3 s on a long one, is divided by 1.34 and multiplied by 1 + turn
// / 180, so a 90-degree turn gives 1.2 * 1.5 / 1.34. A speed of zero, below zero or NaN leaves the
// time unscaled, and no positive speed stretches a flight past 20 s.
TEST(CameraTransitionTest, BuilderPicksTheKindAndDuration) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Camera origin;
    const struct {
        const char* label;
        Camera to;
        bool freeNavigation;
        float speed;
        std::string name;
        float duration;
    } cases[] = {
        {"no movement", origin, false, 1.0f, "PathEagle", 0.0f},
        {"no movement in free navigation", origin, true, 2.0f, "PathEagle", 0.0f},
        {"pure zoom", Camera({0.0, 0.0}, 0.0f, {500.0, 500.0}), true, 1.0f, "Slideshow", 1.2f},
        {"pure zoom at double speed", Camera({0.0, 0.0}, 0.0f, {500.0, 500.0}), false, 2.0f, "Slideshow", 0.6f},
        {"pure turn", Camera({0.0, 0.0}, 90.0f, {1000.0, 1000.0}), false, 1.0f, "Slideshow", 1.2f},
        // A short path (S < 0.3) turned by 90 degrees: 1.2 s x 1.5 / 1.34.
        {"short turned hop", Camera({100.0, 0.0}, 90.0f, {1000.0, 1000.0}), false, 1.0f, "PathEagle", 1.8f / 1.34f},
        {"short turned hop, free", Camera({100.0, 0.0}, 90.0f, {1000.0, 1000.0}), true, 2.0f, "FreeNavEagle", 0.9f / 1.34f},
        // A long path (S > 5.3) takes 3 s / 1.34, twice that for half a turn.
        {"long flight", Camera({1e6, 0.0}, 0.0f, {1000.0, 1000.0}), false, 1.0f, "PathEagle", 3.0f / 1.34f},
        {"long flight half a turn", Camera({1e6, 0.0}, 180.0f, {1000.0, 1000.0}), false, 1.0f, "PathEagle", 6.0f / 1.34f},
        // A zero speed (a configuration value) would make an endless flight: durations stay unscaled.
        {"long flight at speed 0", Camera({1e6, 0.0}, 0.0f, {1000.0, 1000.0}), false, 0.0f, "PathEagle", 3.0f / 1.34f},
        {"pure zoom at speed 0", Camera({0.0, 0.0}, 0.0f, {500.0, 500.0}), false, 0.0f, "Slideshow", 1.2f},
        {"pure zoom at a negative speed", Camera({0.0, 0.0}, 0.0f, {500.0, 500.0}), false, -1.0f, "Slideshow", 1.2f},
        {"pure zoom at a NaN speed", Camera({0.0, 0.0}, 0.0f, {500.0, 500.0}), false, nan, "Slideshow", 1.2f},
        // A tiny positive speed would stall autoplay for weeks: a flight ends within 20 s.
        {"long flight at speed 1e-6", Camera({1e6, 0.0}, 0.0f, {1000.0, 1000.0}), false, 1e-6f, "PathEagle", 20.0f},
        {"pure zoom at speed 1e-6", Camera({0.0, 0.0}, 0.0f, {500.0, 500.0}), true, 1e-6f, "Slideshow", 20.0f},
        {"long flight at speed 0.5", Camera({1e6, 0.0}, 0.0f, {1000.0, 1000.0}), false, 0.5f, "PathEagle", 6.0f / 1.34f},
    };
    for (const auto& c : cases) {
        const auto transition = CreateCameraTransition(origin, c.to, c.freeNavigation, c.speed);
        ASSERT_NE(transition, nullptr) << c.label;
        EXPECT_EQ(AsFlight(transition).GetName(), c.name) << c.label;
        EXPECT_FLOAT_EQ(transition->GetDuration(), c.duration) << c.label;
    }
}

// With a target 1000 wide, a hop of 1790 glides and one of 1810 flies, so the limit lies between
// 1.79 and 1.81 target widths. A target 40% wider, or a turn of 6 degrees, also flies, while a
// turn of 4 degrees still glides. Each of these lasts more than 0 s and at most 5 s at speed 1.
TEST(CameraTransitionTest, ShortHopsGlideAndFarOrZoomingFlightsFly) {
    const Camera from;
    const struct {
        Camera to;
        std::string name;
    } cases[] = {
        {Camera({100.0, 0.0}, 0.0f, {1000.0, 1000.0}), "Slideshow"},
        {Camera({1790.0, 0.0}, 0.0f, {1000.0, 1000.0}), "Slideshow"},
        {Camera({1810.0, 0.0}, 0.0f, {1000.0, 1000.0}), "PathEagle"},   // farther than 1.8 target widths
        {Camera({100.0, 0.0}, 0.0f, {1400.0, 1400.0}), "PathEagle"},    // 40% wider
        {Camera({100.0, 0.0}, 4.0f, {1000.0, 1000.0}), "Slideshow"},
        {Camera({100.0, 0.0}, 6.0f, {1000.0, 1000.0}), "PathEagle"},    // turned by more than 5 degrees
        {Camera({10000.0, 0.0}, 0.0f, {1000.0, 1000.0}), "PathEagle"},
    };
    for (const auto& c : cases) {
        const auto transition = CreateCameraTransition(from, c.to, false, 1.0f);
        EXPECT_EQ(AsFlight(transition).GetName(), c.name) << c.to;
        EXPECT_GT(transition->GetDuration(), 0.0f) << c.to;
        EXPECT_LE(transition->GetDuration(), 5.0f) << c.to;
    }
}

// Sample clamps time to [0, duration] and returns the end cameras exactly, not just nearly, at and
// beyond both ends, for each kind and both navigation modes. In between, the height follows the
// width at the start camera's 16:9 even when the target has another aspect, so the target's aspect
// appears only at the final instant.
TEST(CameraTransitionTest, EveryFlightStartsAndEndsOnItsCamerasExactly) {
    const Camera from({-20.0, 35.0}, 350.0f, {1600.0, 900.0});
    const Camera targets[] = {
        Camera({40.0, 35.0}, 10.0f, {1000.0, 1000.0}),      // slideshow, another aspect
        Camera({90000.0, -4000.0}, 10.0f, {400.0, 300.0}),  // eagle
        Camera({-20.0, 35.0}, 350.0f, {800.0, 450.0}),      // pure zoom
    };
    for (const Camera& to : targets) {
        for (const bool freeNavigation : {false, true}) {
            const auto transition = CreateCameraTransition(from, to, freeNavigation, 1.0f);
            const float d = transition->GetDuration();
            EXPECT_EQ(transition->Sample(0.0f), from) << to;
            EXPECT_EQ(transition->Sample(-1.0f), from) << to;
            EXPECT_EQ(transition->Sample(d), to) << to;
            EXPECT_EQ(transition->Sample(d + 1.0f), to) << to;
            // On the way the start camera's aspect holds.
            const Camera middle = transition->Sample(d / 3.0f);
            EXPECT_NEAR(middle.sx / middle.sy, 16.0 / 9.0, 1e-9) << to;
        }
    }
}

// From 350 to 10 the start is unwrapped to -10, so the turn goes up through 0; from 10 to 350 it
// becomes 370, so the turn goes down through 0. The far flight's time therefore uses 20 degrees:
// (1 + 20 / 180) * 3 / 1.34.
TEST(CameraTransitionTest, TurnsTakeTheShortWayThroughZero) {
    const Camera at350({0.0, 0.0}, 350.0f, {1000.0, 1000.0});
    const Camera at10({0.0, 0.0}, 10.0f, {1000.0, 1000.0});
    const auto forward = CreateCameraTransition(at350, at10, false, 1.0f);
    EXPECT_EQ(AsFlight(forward).GetFromRotation(), -10.0f);
    const auto backward = CreateCameraTransition(at10, at350, false, 1.0f);
    EXPECT_EQ(AsFlight(backward).GetFromRotation(), 370.0f);
    // A long flight turning from 350 to 10 turns by 20 degrees, not 340.
    const auto far = CreateCameraTransition(at350, Camera({1e6, 0.0}, 10.0f, {1000.0, 1000.0}), false, 1.0f);
    EXPECT_FLOAT_EQ(far->GetDuration(), (20.0f / 180.0f + 1.0f) * 3.0f / 1.34f);

    const float d = forward->GetDuration();
    EXPECT_NEAR(forward->Sample(d / 2.0f).r, 0.0f, 1e-4);
    // Each sampled rotation is wrapped back into [0, 360) and stays within the 20-degree arc
    // across 0.
    for (int i = 1; i < 20; ++i) {
        const float r = forward->Sample(d * i / 20.0f).r;
        EXPECT_TRUE((r >= 350.0f && r < 360.0f) || (r >= 0.0f && r <= 10.0f)) << r;
    }
}

// The zoom-and-pan path as van Wijk and Nuij published it (2003), written from their equations:
// for a pan u1 between widths w0 and w1 with curvature rho,
//   b_i = (w1^2 - w0^2 + (-1)^i rho^4 u1^2) / (2 w_i rho^2 u1),  r_i = ln(-b_i + sqrt(b_i^2 + 1)),
//   S = (r1 - r0) / rho,
//   u(s) = w0 / rho^2 cosh(r0) tanh(rho s + r0) - w0 / rho^2 sinh(r0),
//   w(s) = w0 cosh(r0) / cosh(rho s + r0).
struct PublishedZoomAndPan {
    double rho, u1, w0, w1;

    double b(int i) const {
        const double sign = i == 0 ? 1.0 : -1.0;
        const double wi = i == 0 ? w0 : w1;
        return (w1 * w1 - w0 * w0 + sign * std::pow(rho, 4) * u1 * u1) / (2.0 * wi * rho * rho * u1);
    }
    // r(i) is asinh(-b(i)) written as a logarithm. b divides by u1, which is not zero for either
    // flight below.
    double r(int i) const { return std::log(-b(i) + std::sqrt(b(i) * b(i) + 1.0)); }
    double S() const { return (r(1) - r(0)) / rho; }
    double U(double s) const {
        return w0 / (rho * rho) * std::cosh(r(0)) * std::tanh(rho * s + r(0)) - w0 / (rho * rho) * std::sinh(r(0));
    }
    double W(double s) const { return w0 * std::cosh(r(0)) / std::cosh(rho * s + r(0)); }
};

// Quadratic ease-in-out of the share of time passed.
double EaseInOut(double share) { return share < 0.5 ? 2.0 * share * share : 1.0 - 2.0 * (1.0 - share) * (1.0 - share); }

// Each sample time t becomes the path parameter s = S * EaseInOut(t / d). The expected centre
// moves u(s) from the start along the unit pan direction, the width is w(s), and the height keeps
// the start's aspect. The test fixes rho at 1.4, and its tolerances are relative (1e-9 of the pan
// or the width), so the flight has to evaluate this same curve.
TEST(CameraTransitionTest, EagleFlightFollowsThePublishedZoomAndPanPath) {
    const struct {
        const char* label;
        Camera from;
        Camera to;
    } flights[] = {
        {"long", Camera({0.0, 0.0}, 0.0f, {1000.0, 562.5}), Camera({200000.0, 50000.0}, 0.0f, {4000.0, 2250.0})},
        {"short", Camera({300.0, -200.0}, 0.0f, {1000.0, 1000.0}), Camera({1500.0, 700.0}, 0.0f, {300.0, 300.0})},
    };
    for (const auto& flight : flights) {
        const auto transition = CreateCameraTransition(flight.from, flight.to, false, 1.0f);
        ASSERT_STREQ(AsFlight(transition).GetName(), "PathEagle") << flight.label;
        const glm::dvec2 pan = flight.to.GetPosition() - flight.from.GetPosition();
        const double u1 = std::sqrt(pan.x * pan.x + pan.y * pan.y);
        const PublishedZoomAndPan path{.rho = 1.4, .u1 = u1, .w0 = flight.from.sx, .w1 = flight.to.sx};
        // The equations themselves end where they should.
        ASSERT_NEAR(path.U(path.S()), u1, u1 * 1e-9) << flight.label;
        ASSERT_NEAR(path.W(path.S()), flight.to.sx, flight.to.sx * 1e-9) << flight.label;

        const float d = transition->GetDuration();
        for (int k = 1; k < 16; ++k) {
            const float t = d * static_cast<float>(k) / 16.0f;
            const double s = path.S() * EaseInOut(static_cast<double>(t) / d);
            const glm::dvec2 center = flight.from.GetPosition() + pan / u1 * path.U(s);
            const double width = path.W(s);
            const Camera sample = transition->Sample(t);
            EXPECT_NEAR(sample.px, center.x, u1 * 1e-9) << flight.label << " at " << t;
            EXPECT_NEAR(sample.py, center.y, u1 * 1e-9) << flight.label << " at " << t;
            EXPECT_NEAR(sample.sx, width, width * 1e-9) << flight.label << " at " << t;
            EXPECT_NEAR(sample.sy, width * flight.from.sy / flight.from.sx, width * 1e-9) << flight.label << " at " << t;
        }
    }
    // On a long flight the view widens on the way.
    const auto longFlight = CreateCameraTransition(flights[0].from, flights[0].to, false, 1.0f);
    // Halfway through the long flight the width is more than ten times the target's 4000, so the
    // view zooms out on the way and back in at the end.
    EXPECT_GT(longFlight->Sample(longFlight->GetDuration() / 2.0f).sx, 10.0 * flights[0].to.sx);
}

// Progress takes seconds, not a share. With a 2 s flight, PathEagle gives the quadratic
// ease-in-out of t / 2: at 0.5 s the share is 0.25 and 2 * 0.25^2 = 0.125. Here FreeNavEagle is
// linear, with progress equal to t up to 0.5 s, and then eases out with a cubic that reaches 1 at
// the end.
TEST(CameraTransitionTest, EagleProgressCurves) {
    const FlightParameters none;
    const PathEagleTransition path(Camera(), Camera(), none, 2.0f);
    EXPECT_EQ(path.Progress(0.0), 0.0);
    EXPECT_EQ(path.Progress(0.5), 0.125);
    EXPECT_EQ(path.Progress(1.0), 0.5);
    EXPECT_EQ(path.Progress(1.5), 0.875);
    EXPECT_EQ(path.Progress(2.0), 1.0);
    const FreeNavEagleTransition free(Camera(), Camera(), none, 2.0f);
    EXPECT_EQ(free.Progress(0.25), 0.25);
    EXPECT_EQ(free.Progress(0.5), 0.5);
    EXPECT_NEAR(free.Progress(2.0), 1.0, 1e-12);
    // The speed is continuous where the linear start meets the cubic ease-out.
    const double h = 1e-6;
    // The one-sided difference quotients either side of 0.5 must agree within 1e-4, so the cubic's
    // slope at the join matches the linear part's slope of 1 per second.
    EXPECT_NEAR((free.Progress(0.5 + h) - free.Progress(0.5)) / h, (free.Progress(0.5) - free.Progress(0.5 - h)) / h, 1e-4);
}

// The slideshow eases the centre with the same quadratic curve: at a quarter of the time the share
// is 0.125, so px is 100 * 0.125 = 12.5. At the midpoint the inverse width is the mean of the two
// inverses, and the height stays half the width as at the start. The rotation moves linearly,
// reaching 2 degrees halfway and 1 degree at a quarter.
TEST(CameraTransitionTest, SlideshowEasesCentreAndZoomButTurnsEvenly) {
    const Camera from({0.0, 0.0}, 0.0f, {1000.0, 500.0});
    const Camera to({100.0, 40.0}, 4.0f, {800.0, 800.0});
    const SlideshowTransition glide(from, to, 2.0f);
    const Camera middle = glide.Sample(1.0f);
    EXPECT_DOUBLE_EQ(middle.px, 50.0);
    EXPECT_DOUBLE_EQ(middle.py, 20.0);
    EXPECT_DOUBLE_EQ(1.0 / middle.sx, (1.0 / 1000.0 + 1.0 / 800.0) / 2.0);
    EXPECT_DOUBLE_EQ(middle.sy, middle.sx / 2.0);
    EXPECT_FLOAT_EQ(middle.r, 2.0f);
    const Camera quarter = glide.Sample(0.5f);
    EXPECT_DOUBLE_EQ(quarter.px, 12.5);
    EXPECT_FLOAT_EQ(quarter.r, 1.0f);
}

}  // namespace
}  // namespace talvo::viewer

/*
 * Checks the connector geometry and views against worked numbers: the curve helpers that turn a
 * start-end distance d and an arc height h into radius, centre and end points; the builder that
 * draws an arc through three points; and the line, arrow, marker and pencil views built over a
 * scene loaded through the fixture. Each view test loads a one-object document, sets thickness and
 * fill on the loaded object, and builds the view with the fixture's context and hit tester. It
 * then compares contour points, verbs, styles and hit results. For a nonzero d the chord lies
 * along y = -h/2 with its midpoint at x = 0, and a positive h bulges the arc towards +y.
 */
#include "viewer/views/ConnectorViews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "viewer/tests/SceneDocuments.h"
#include "viewer/tests/ViewFixture.h"
#include "viewer/views/CurveGeometry.h"
#include "viewer/views/StrokeShapes.h"

namespace talvo::viewer {
namespace {

using namespace testing;

// Used only for the expected sweep of the three-point arc.
constexpr double kPi = 3.14159265358979323846;

// Compares point by point with a 1e-9 tolerance; the size check is an ASSERT, so a length mismatch
// ends the helper before the loop could index past either vector.
void ExpectPoints(const render::Contour& c, const std::vector<glm::dvec2>& expected) {
    ASSERT_EQ(c.points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(c.points[i].x, expected[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(c.points[i].y, expected[i].y, 1e-9) << "point " << i;
    }
}

TEST(CurveGeometryTest, ArcRadiusCentreAndEnds) {
    struct Case {
        CurveValues c;
        double radius;
        double centreY;
        glm::dvec2 start;
        glm::dvec2 end;
    };
    // For d = 100, h = 10 the half chord is 50, so the radius is (50² + 10²) / (2 · 10) = 130, and
    // the centre sits 130 below the arc's middle at y = 5, at y = -125. A negative h mirrors
    // centre and ends across the x axis, and a negative d swaps start and end. With h = 0 the case
    // is straight, with radius and centre 0. With d = 0 the radius is h/2 and both ends sit at the
    // origin.
    for (const Case& k : {Case{{100, 10}, 130, -125, {-50, -5}, {50, -5}}, Case{{100, -10}, 130, 125, {-50, 5}, {50, 5}},
                          Case{{-100, 10}, 130, -125, {50, -5}, {-50, -5}}, Case{{100, 0}, 0, 0, {-50, 0}, {50, 0}},
                          Case{{0, 10}, 5, 0, {0, 0}, {0, 0}}}) {
        EXPECT_DOUBLE_EQ(CurveArcRadius(k.c), k.radius) << k.c.d << " " << k.c.h;
        EXPECT_DOUBLE_EQ(CurveCentreY(k.c), k.centreY) << k.c.d << " " << k.c.h;
        EXPECT_EQ(CurveStartPoint(k.c), k.start);
        EXPECT_EQ(CurveEndPoint(k.c), k.end);
    }
    // The signed height takes the sign of d, so d = -100 turns h = 10 into -10.
    EXPECT_EQ(CurveSignedArcHeight({-100, 10}), -10);
    // Height 10 over a half chord of 50 is less than half a circle and gives 1.0; height 80
    // exceeds the half chord of 50, so the arc is the larger part of its circle and gives -1.0.
    EXPECT_EQ(CurveIsMinorArc({100, 10}), 1.0);
    EXPECT_EQ(CurveIsMinorArc({100, 80}), -1.0);
}

TEST(CurveGeometryTest, ArcsThroughThreePointsAndCollinearOnesAreStraight) {
    render::Shape2D path;
    path.MoveTo(-1, 0);
    // All three points lie on the unit circle about the origin, so the arc's centre is (0, 0) and
    // its sweep, stored in the x of the third point, is -π.
    AddArcThroughPoints(path, {-1, 0}, {1, 0}, {0, 1});
    const render::Contour& arc = path.GetContours().back();
    ASSERT_EQ(arc.verbs.back(), render::PathVerb::Arc);
    EXPECT_NEAR(arc.points[1].x, 0.0, 1e-12) << "centre";
    EXPECT_NEAR(arc.points[1].y, 0.0, 1e-12);
    EXPECT_NEAR(arc.points[2].x, -kPi, 1e-12) << "half a turn through (0, 1)";

    render::Shape2D straight;
    straight.MoveTo(0, 0);
    // The third point lies on the chord, so no circle passes through all three and the builder
    // ends the path with a line to the end point instead.
    AddArcThroughPoints(straight, {0, 0}, {10, 0}, {5, 0});
    const render::Contour& line = straight.GetContours().back();
    EXPECT_EQ(line.verbs.back(), render::PathVerb::Line) << "no circle through collinear points";
    EXPECT_EQ(line.points.back(), glm::dvec2(10, 0));
}

class ConnectorViewsTest : public ::testing::Test {
protected:
    // Each call replaces the previously loaded scene, so a reference from an earlier Load must not
    // be used once the next Load is made; the object found by id is cast to the requested type
    // without a check.
    template <class T>
    T& Load(tz::talvo root, const char* id) {
        loaded = std::make_unique<LoadedScene>(std::move(root));
        return static_cast<T&>(*loaded->scene.FindObject(id));
    }
    template <class Doc>
    static tz::talvo Connector(double d, double h) {
        tz::talvo root = NewRoot();
        auto& doc = AddObject<Doc>(root, "c");
        doc.SetStartEndDistance(d);
        doc.SetArcHeight(h);
        return root;
    }

    ViewFixture fixture;
    // Keeps the loaded scene alive while the objects returned by Load are in use.
    std::unique_ptr<LoadedScene> loaded;
};

TEST_F(ConnectorViewsTest, LinesAreStrokedArcsOrSegments) {
    auto& line = Load<ZLine>(Connector<tz::ZLine>(100, 10), "c");
    line.thickness = 4;
    LineView view(fixture.Context(), &line, fixture.hitTest);
    const render::Contour& c = view.GetShape().GetContours().front();
    // An arc contour holds the start, the centre, the sweep in radians in the x of the third
    // point, and then the end.
    ASSERT_EQ(c.verbs, (std::vector<render::PathVerb>{render::PathVerb::Move, render::PathVerb::Arc}));
    EXPECT_EQ(c.points[0], glm::dvec2(-50, -5));
    EXPECT_EQ(c.points[1], glm::dvec2(0, -125));
    // 57.29577951308232 is degrees per radian; a half chord of 50 over a radius of 130 gives a
    // half angle of about 22.62°, so the sweep is about -45.24°.
    EXPECT_NEAR(c.points[2].x * 57.29577951308232, -45.2397, 1e-3);
    EXPECT_NEAR(c.points[3].x, 50, 1e-9);
    EXPECT_NEAR(c.points[3].y, -5, 1e-9);
    EXPECT_FALSE(c.closed);
    // Thickness 4 gives a half width of 2 around the arc, so (0, 6.9) lies 1.9 from the arc's
    // middle at (0, 5) and hits, while (0, 8) lies 3 away and misses.
    EXPECT_TRUE(view.HitTest({0, 5})) << "the arc's middle";
    EXPECT_TRUE(view.HitTest({0, 6.9f}));
    EXPECT_FALSE(view.HitTest({0, -5})) << "the chord is not drawn";
    EXPECT_FALSE(view.HitTest({0, 8}));
}

TEST_F(ConnectorViewsTest, LinesWithoutLengthDrawNothing) {
    // With d = 0 and thickness 4 the view is expected to hit nothing, not even the origin.
    auto& line = Load<ZLine>(Connector<tz::ZLine>(0, 10), "c");
    line.thickness = 4;
    LineView view(fixture.Context(), &line, fixture.hitTest);
    EXPECT_FALSE(view.HitTest({0, 0}));
    auto& straight = Load<ZLine>(Connector<tz::ZLine>(-100, 0), "c");
    straight.thickness = 4;
    LineView straightView(fixture.Context(), &straight, fixture.hitTest);
    // A negative d with no height runs from x = 50 to x = -50, and (0, 1.9) lies inside the half
    // width of 2.
    ExpectPoints(straightView.GetShape().GetContours().front(), {{50, 0}, {-50, 0}});
    EXPECT_TRUE(straightView.HitTest({0, 1.9f}));
}

TEST_F(ConnectorViewsTest, StraightArrowsInBothDirections) {
    // With thickness 10 the shaft spans y = ±5. The head runs from notches at x = 64 through barbs
    // at y = ±20, between x = 60 and 70, to the tip at (100, 0). Near x = -100 the tail adds a
    // point 3 units along each side of each corner, and the outline ends by repeating its first
    // point.
    const std::vector<glm::dvec2> right = {{64, -5},  {60, -20},  {70, -20},  {100, 0},  {70, 20},
                                           {60, 20},  {64, 5},    {-97, 5},   {-100, 5}, {-100, 2},
                                           {-100, -2}, {-100, -5}, {-97, -5}, {64, -5}};
    auto& arrow = Load<ZArrow>(Connector<tz::ZArrow>(200, 0), "c");
    arrow.thickness = 10;
    ArrowView view(fixture.Context(), &arrow, fixture.hitTest);
    const render::Contour& c = view.GetShape().GetContours().front();
    EXPECT_TRUE(c.closed);
    ExpectPoints(c, right);
    EXPECT_TRUE(view.HitTest({99, 0}));
    EXPECT_TRUE(view.HitTest({0, 4.9f}));
    // (0, 5.5) is 0.5 beyond the shaft's edge at y = 5.
    EXPECT_FALSE(view.HitTest({0, 5.5f}));
    EXPECT_TRUE(view.HitTest({62, -15})) << "on a barb";

    // Pointing left: the head at the left end, mirrored and taken in reverse, so the outline keeps its direction.
    auto& left = Load<ZArrow>(Connector<tz::ZArrow>(-200, 0), "c");
    left.thickness = 10;
    ArrowView leftView(fixture.Context(), &left, fixture.hitTest);
    // Each point (x, y) of the right-pointing outline appears here as (-x, -y) at the same index.
    std::vector<glm::dvec2> mirrored = {{-64, 5},  {-60, 20},  {-70, 20},  {-100, 0}, {-70, -20},
                                        {-60, -20}, {-64, -5}, {97, -5},   {100, -5}, {100, -2},
                                        {100, 2},  {100, 5},   {97, 5},    {-64, 5}};
    ExpectPoints(leftView.GetShape().GetContours().front(), mirrored);
    EXPECT_TRUE(leftView.HitTest({-99, 0}));
}

TEST_F(ConnectorViewsTest, CurvedArrowsFollowTheArc) {
    // Height 40 puts the chord at y = -20, the arc's middle at (0, 20) and the end point at (100,
    // -20), next to which (99, -19) is tested.
    auto& arrow = Load<ZArrow>(Connector<tz::ZArrow>(200, 40), "c");
    arrow.thickness = 10;
    ArrowView view(fixture.Context(), &arrow, fixture.hitTest);
    EXPECT_TRUE(view.HitTest({0, 20})) << "the arc's middle";
    EXPECT_FALSE(view.HitTest({0, -20})) << "the chord";
    EXPECT_TRUE(view.HitTest({99, -19})) << "near the tip at the end point";
}

TEST_F(ConnectorViewsTest, LinearGradientArrowsRunAlongTheChord) {
    // For both signs of d the gradient runs from x = -100 to 100 in point units, so direction
    // shows only in the stop order.
    for (const double d : {200.0, -200.0}) {
        auto& arrow = Load<ZArrow>(Connector<tz::ZArrow>(d, 0), "c");
        arrow.thickness = 10;
        arrow.fillType = FillType::Linear;
        arrow.gradStartColor = Color(1, 0, 0, 1);
        arrow.gradEndColor = Color(0, 0, 1, 1);
        arrow.gradStartAlpha = 0.25;
        arrow.gradEndAlpha = 1.0;
        ArrowView view(fixture.Context(), &arrow, fixture.hitTest);
        const render::Shape2D& shape = view.GetShape();
        const render::Gradient* g = shape.GetFillStyle(shape.GetContours().front().fillStyle).GetGradient();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->unit, render::GradientUnit::Point);
        EXPECT_EQ(g->x0, -100.0f);
        EXPECT_EQ(g->x1, 100.0f);
        ASSERT_EQ(g->stops.size(), 2u);
        if (d > 0) {
            EXPECT_EQ(g->stops[0].color, Color(1, 0, 0, 1)) << "alphas exchanged, colours kept";
            EXPECT_EQ(g->stops[1].color, Color(0, 0, 1, 0.25f));
        } else {
            EXPECT_EQ(g->stops[0].color, Color(0, 0, 1, 0.25f)) << "colours exchanged, alphas kept";
            EXPECT_EQ(g->stops[1].color, Color(1, 0, 0, 1));
        }
    }
}

TEST_F(ConnectorViewsTest, MarkersAndPencilsDifferInCapsAndPieces) {
    // The static_cast to a value type copies the marker's fill component out of the loaded object,
    // so the colour and alpha set below change only this copy.
    HasFillComponent fill = [this] {
        tz::talvo root = NewRoot();
        AddObject<tz::ZMarker>(root, "m");
        return static_cast<HasFillComponent>(Load<ZMarker>(std::move(root), "m"));
    }();
    fill.color = Color(1, 0, 0, 1);
    fill.alpha = 0.5;
    const std::vector<std::pair<double, double>> three = {{0, 0}, {50, 50}, {100, 0}};
    // With thickness 6, three input points yield a move, a quadratic and a line.
    auto marker = BuildFreehandShape(FreehandKind::Marker, three, fill, 6);
    EXPECT_EQ(marker->GetContours().front().verbs,
              (std::vector<render::PathVerb>{render::PathVerb::Move, render::PathVerb::Quad, render::PathVerb::Line}));
    const render::StrokeStyle& square = marker->GetStrokeStyles().front();
    EXPECT_EQ(square.startCap, render::LineCap::Square);
    EXPECT_EQ(square.join, render::LineJoin::Square);
    EXPECT_EQ(*square.fill.GetColor(), Color(1, 0, 0, 0.5f)) << "the object's alpha, not the colour's";

    auto pencil = BuildFreehandShape(FreehandKind::Pencil, three, fill, 6);
    const render::Contour& p = pencil->GetContours().front();
    EXPECT_EQ(p.points.front(), glm::dvec2(100, 0)) << "from the last point back";
    EXPECT_EQ(p.points.back(), glm::dvec2(0, 0));
    EXPECT_EQ(pencil->GetStrokeStyles().front().startCap, render::LineCap::Round);

    // A single point may yield no contour, a bare move or a one-verb contour, and any of these is
    // accepted for both kinds.
    for (const FreehandKind kind : {FreehandKind::Marker, FreehandKind::Pencil}) {
        auto single = BuildFreehandShape(kind, {{5, 5}}, fill, 6);
        EXPECT_TRUE(single->GetContours().empty() || single->GetContours().front().IsBareMove() ||
                    single->GetContours().front().verbs.size() == 1);
    }

    // Views hit on the stroke.
    tz::talvo root = NewRoot();
    AddObject<tz::ZMarker>(root, "m");
    auto& markerObject = Load<ZMarker>(std::move(root), "m");
    // Thickness 10 gives a half width of 5, so (50, 4) hits and (50, 6) misses, and the square cap
    // reaches 5 past the start, so (-4, 0) hits.
    markerObject.points = {{0, 0}, {100, 0}};
    markerObject.thickness = 10;
    MarkerView view(fixture.Context(), &markerObject, fixture.hitTest);
    EXPECT_TRUE(view.HitTest({50, 4}));
    EXPECT_TRUE(view.HitTest({-4, 0})) << "square caps reach past the ends";
    EXPECT_FALSE(view.HitTest({50, 6}));
}

}  // namespace
}  // namespace talvo::viewer

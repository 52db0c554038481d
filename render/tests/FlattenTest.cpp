#include "geometry/ContourFlattener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <glm/geometric.hpp>

#include "geometry/ArcGeometry.h"
#include "geometry/CurveSubdivider.h"
#include "geometry/Shape2D.h"
#include "geometry/ShapeLOD.h"
#include "render/backend/GeometryNames.h"

namespace talvo::render {
namespace {

using V = glm::dvec2;

std::vector<Polyline> Flat(const Shape2D& s, double tolerance = 0.5, size_t contour = 0) {
    return FlattenContour(s.GetContours()[contour], 1.0, tolerance);
}

TEST(ContourFlattener, LinesSubpathsAndClosing) {
    const std::vector<PathVerb> verbs = {PathVerb::Move, PathVerb::Line, PathVerb::Line};
    const std::vector<V> points = {{0, 0}, {10, 0}, {10, 10}};
    Contour open;
    open.verbs = verbs;
    open.points = points;
    EXPECT_EQ(FlattenContour(open, 1.0, 0.5), (std::vector<Polyline>{{{0, 0}, {10, 0}, {10, 10}}}));
    Contour closed = open;
    closed.closed = true;
    EXPECT_EQ(FlattenContour(closed, 1.0, 0.5), (std::vector<Polyline>{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}));

    Shape2D two;
    two.AddLine(0, 0, 1, 0);
    two.AddLine(5, 5, 6, 5);
    EXPECT_EQ(Flat(two), (std::vector<Polyline>{{{0, 0}, {1, 0}}, {{5, 5}, {6, 5}}}));

    Shape2D bare;
    EXPECT_TRUE(Flat(bare).empty());
    Shape2D lone;
    lone.MoveTo(3, 3);
    lone.MoveTo(4, 4);
    EXPECT_TRUE(Flat(lone).empty());
}

TEST(ContourFlattener, Curves) {
    // The quadratic's first point repeats the line's end; the duplicate is removed.
    Shape2D quad;
    quad.MoveTo(0, 0);
    quad.LineTo(10, 0);
    quad.QuadTo(20, 0, 20, 10);
    Polyline q = Flat(quad)[0];
    EXPECT_EQ(q[0], V(0, 0));
    EXPECT_EQ(q[1], V(10, 0));
    EXPECT_NE(q[2], V(10, 0));
    EXPECT_EQ(q.back(), V(20, 10));
    for (size_t i = 1; i < q.size(); ++i) EXPECT_NE(q[i], q[i - 1]);

    // A cubic whose controls lie between its ends on the line is the straight line.
    Shape2D straight;
    straight.MoveTo(0, 0);
    straight.CubicTo(3, 0, 7, 0, 10, 0);
    EXPECT_EQ(Flat(straight), (std::vector<Polyline>{{{0, 0}, {10, 0}}}));

    // Flattened curves stay within the 0.5 distance tolerance of the true curve, and finer angle
    // tolerances give denser output.
    Shape2D s;
    s.MoveTo(0, 0);
    s.CubicTo(0, 100, 100, 100, 100, 0);
    size_t previous = 0, coarsest = 0;
    for (int lod = 0; lod < kShapeLODCount; ++lod) {
        Polyline p = Flat(s, GetShapeLODParams(lod).angleTolerance)[0];
        EXPECT_GE(p.size(), previous);
        if (lod == 0) coarsest = p.size();
        if (lod == kShapeLODCount - 1) {
            EXPECT_GT(p.size(), 2 * coarsest);
        }
        previous = p.size();
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            // Each chord's midpoint lies near the curve: x(t) = 300t^2 - 200t^3, y(t) = 300t - 300t^2.
            V mid = (p[i] + p[i + 1]) * 0.5;
            double best = 1e9;
            for (int k = 0; k <= 2000; ++k) {
                double t = k / 2000.0;
                V c(300 * t * t - 200 * t * t * t, 300 * t - 300 * t * t);
                best = std::min(best, glm::length(c - mid));
            }
            EXPECT_LT(best, 0.6);
        }
    }
}

TEST(ContourFlattener, Arcs) {
    struct Case {
        const char* name;
        double degrees, tolerance;
        size_t points;
    } cases[] = {
        {"quarter at 0.5 rad", 90, 0.5, 8},   // n = floor(pi / 0.5) = 6, 7 segments
        {"small arc keeps 4 segments", 10, 2.0, 5},
        {"zero tolerance gives 4 segments", 90, 0.0, 5},
    };
    for (const Case& c : cases) {
        Shape2D s;
        s.MoveTo(1, 0);
        s.ArcTo(0, 0, c.degrees);
        Polyline p = Flat(s, c.tolerance)[0];
        EXPECT_EQ(p.size(), c.points) << c.name;
        EXPECT_EQ(p.back(), s.GetContours()[0].points.back()) << c.name;  // the stored end, exactly
        for (V q : p) EXPECT_NEAR(glm::length(q), 1.0, 1e-12) << c.name;
    }

    Shape2D degenerate;
    degenerate.MoveTo(0, 0);
    degenerate.EllipticalArcTo(0, 5, 0, 0, 0, 3, 4);
    EXPECT_EQ(Flat(degenerate), (std::vector<Polyline>{{{0, 0}, {3, 4}}}));

    Shape2D half;
    half.MoveTo(-2, 0);
    half.EllipticalArcTo(2, 1, 0, 0, 1, 2, 0);
    Polyline p = Flat(half, 0.1)[0];
    EXPECT_EQ(p.size(), 2u + 62u);  // k = trunc(2 pi / 0.1)
    for (V q : p) {
        EXPECT_NEAR(q.x * q.x / 4 + q.y * q.y, 1.0, 1e-12);
        EXPECT_LE(q.y, 1e-12);  // the lower half
    }

    // A huge sweep is sampled with a bounded number of points.
    Shape2D turns;
    turns.MoveTo(1, 0);
    turns.ArcTo(0, 0, 3.6e6);
    EXPECT_EQ(Flat(turns, 0.001)[0].size(), (size_t{1} << 20) + 1);
}

TEST(PolylineReduction, RemoveClosePoints) {
    V a(0, 0), b(1, 0);
    EXPECT_EQ(RemoveClosePoints({a, b, b}, 0.5), (Polyline{a, b, b}));  // the last point always stays
    EXPECT_EQ(RemoveClosePoints({a, a, b}, 0.5), (Polyline{a, b}));
    EXPECT_EQ(RemoveClosePoints({a, {0.3, 0}, {0.6, 0}, b}, 0.5), (Polyline{a, {0.6, 0}, b}));
    EXPECT_EQ(RemoveClosePoints({a, {0.5, 0}}, 0.5), (Polyline{a, {0.5, 0}}));  // exactly at the distance stays
    EXPECT_TRUE(RemoveClosePoints({}, 1).empty());
}

TEST(PolylineReduction, SimplifyPolyline) {
    Polyline line;
    for (int i = 0; i <= 10; ++i) line.emplace_back(i, 0);
    EXPECT_EQ(SimplifyPolyline(line, 0.1), (Polyline{{0, 0}, {10, 0}}));

    Polyline zigzag{{0, 0}, {2, 1}, {4, -1}, {6, 1}, {8, 0}};
    EXPECT_EQ(SimplifyPolyline(zigzag, 1.0), (Polyline{{0, 0}, {8, 0}}));  // deviation equal to tolerance: dropped
    EXPECT_EQ(SimplifyPolyline(zigzag, 0.99), zigzag);

    Polyline corner{{0, 0}, {5, 0.1}, {10, 0}, {10, 10}};
    EXPECT_EQ(SimplifyPolyline(corner, 0.5), (Polyline{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_TRUE(SimplifyPolyline({}, 1).empty());
}

TEST(CurveSubdivider, AngleTestsBySettlingGiveTheArcTangentsAnswers) {
    // Random curves, some nearly straight and some with cusps or repeated points, at every LOD's
    // angle tolerance and a few more: the points must be exactly those of the arc tangents alone.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-400.0, 400.0);
    std::uniform_real_distribution<double> jitter(-0.5, 0.5);
    auto point = [&] { return glm::dvec2(coordinate(random), coordinate(random)); };
    std::vector<double> tolerances = {0.0, 1e-12, 0.01, 0.3, 1.2, 1.6, 3.0};
    for (int lod = 0; lod < kShapeLODCount; ++lod) tolerances.push_back(GetShapeLODParams(lod).angleTolerance);
    for (double tolerance : tolerances) {
        // A tolerance no turn meets splits every curve to the deepest level (65,536 pieces): a few
        // such curves show it, hundreds only take minutes.
        const int curves = tolerance > 0.0 && tolerance < 1e-6 ? 12 : 300;
        for (double scale : {0.05, 1.0, 8.0}) {
            for (int i = 0; i < curves; ++i) {
                glm::dvec2 p[4] = {point(), point(), point(), point()};
                if (i % 5 == 1) p[2] = p[1] + glm::dvec2(jitter(random), jitter(random));  // a tight turn
                if (i % 5 == 2) p[1] = p[0];                                               // a repeated point
                if (i % 5 == 3) p[2] = p[0] + (p[3] - p[0]) * 0.6 + glm::dvec2(0.0, jitter(random) * 1e-3);
                CubicSubdivider cubic[2];
                QuadSubdivider quad[2];
                for (int exact = 0; exact < 2; ++exact) {
                    cubic[exact].approximationScale = quad[exact].approximationScale = scale;
                    cubic[exact].angleTolerance = quad[exact].angleTolerance = tolerance;
                    cubic[exact].settleAnglesByProducts = quad[exact].settleAnglesByProducts = exact == 0;
                    cubic[exact].Init(p[0], p[1], p[2], p[3]);
                    quad[exact].Init(p[0], p[1], p[3]);
                }
                ASSERT_EQ(cubic[0].Points(), cubic[1].Points()) << "tolerance " << tolerance << " curve " << i;
                ASSERT_EQ(quad[0].Points(), quad[1].Points()) << "tolerance " << tolerance << " curve " << i;
            }
        }
    }
}

// Every point of many random curves, in order, folded into one number (FNV-1a over the bits).
uint64_t SubdivisionDigest() {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-300.0, 300.0);
    auto point = [&] { return glm::dvec2(coordinate(random), coordinate(random)); };
    uint64_t digest = 1469598103934665603ull;
    auto fold = [&](const std::vector<glm::dvec2>& points) {
        for (const glm::dvec2& p : points) {
            for (double v : {p.x, p.y}) {
                uint64_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                digest = (digest ^ bits) * 1099511628211ull;
            }
        }
        digest = (digest ^ points.size()) * 1099511628211ull;
    };
    for (double tolerance : {0.0, 0.035, 0.14, 0.56}) {
        for (double scale : {0.1, 1.0, 20.0}) {
            CubicSubdivider cubic;
            QuadSubdivider quad;
            cubic.approximationScale = quad.approximationScale = scale;
            cubic.angleTolerance = quad.angleTolerance = tolerance;
            for (int i = 0; i < 200; ++i) {
                glm::dvec2 p[4] = {point(), point(), point(), point()};
                if (i % 4 == 1) p[1] = p[0];                        // a repeated point
                if (i % 4 == 2) p[2] = (p[0] + p[3]) * 0.5;         // a control on the chord
                cubic.Init(p[0], p[1], p[2], p[3]);
                fold(cubic.Points());
                quad.Init(p[0], p[1], p[3]);
                fold(quad.Points());
            }
        }
    }
    return digest;
}

TEST(CurveSubdivider, PointsOfManyCurvesStayTheSame) {
    // Folded from the points the subdividers made before they were reworked for speed: the same
    // points in the same order, to the last bit.
    EXPECT_EQ(SubdivisionDigest(), 0x4d79589d7034f477ull);
}

TEST(ShapeLOD, Table) {
    EXPECT_EQ(GetShapeLODParams(-3).strokerPrecision, 20.0);
    EXPECT_EQ(GetShapeLODParams(2).angleTolerance, 8 * kDegreesToRadians);
    EXPECT_EQ(GetShapeLODParams(9).strokerPrecision, 1280.0);
    EXPECT_EQ(GetShapeLODParams(4).sizeThreshold, 2048.0f);
}

// Cut into equal steps, a curve keeps every chord within the tolerance, with no more steps than the
// tolerance needs; numbers a corrupt file could hold give a bounded number of points.
TEST(ContourFlattener, EvenStepsKeepChordsWithinTheTolerance) {
    struct Case {
        const char* name;
        std::vector<V> points;  // start, controls, end
        double tolerance;
        size_t most;
    } cases[] = {
        {"quad", {{0, 0}, {50, 80}, {100, 0}}, 0.25, 14},
        {"flat quad", {{0, 0}, {50, 0.1}, {100, 0}}, 0.25, 2},
        {"cubic", {{0, 0}, {0, 60}, {100, -60}, {100, 0}}, 0.1, 41},
        {"huge cubic", {{0, 0}, {1e300, 0}, {-1e300, 1e300}, {1, 1}}, 0.1, 4097},
    };
    for (const Case& c : cases) {
        Contour contour;
        const bool quad = c.points.size() == 3;
        const std::vector<PathVerb> verbs = {PathVerb::Move, quad ? PathVerb::Quad : PathVerb::Cubic};
        contour.verbs = verbs;
        contour.points = c.points;
        const std::vector<Polyline> lines = FlattenContour(contour, 1.0, 0.1, c.tolerance);
        ASSERT_EQ(lines.size(), 1u) << c.name;
        const Polyline& line = lines[0];
        EXPECT_LE(line.size(), c.most) << c.name;
        if (c.points[1].x > 1e100) continue;
        auto at = [&](double t) {
            const double u = 1.0 - t;
            const std::vector<V>& p = c.points;
            return quad ? u * u * p[0] + 2.0 * u * t * p[1] + t * t * p[2]
                        : u * u * u * p[0] + 3.0 * u * u * t * p[1] + 3.0 * u * t * t * p[2] + t * t * t * p[3];
        };
        const size_t steps = line.size() - 1;
        for (size_t i = 0; i < steps; ++i) {
            const V a = line[i], b = line[i + 1];
            for (int32_t s = 0; s <= 16; ++s) {
                const V q = at((double(i) + s / 16.0) / double(steps));
                const V ab = b - a;
                const double t = std::clamp(glm::dot(q - a, ab) / glm::dot(ab, ab), 0.0, 1.0);
                EXPECT_LE(glm::length(q - (a + t * ab)), c.tolerance) << c.name << " step " << i;
            }
        }
    }
}

}  // namespace
}  // namespace talvo::render

/*
 * Checks StrokeStrip, which turns a polyline into a triangle mesh for a round stroke, and
 * CanDrawAsStrip, which decides which stroke styles may use it. Distance and point-in-triangle
 * helpers let the coverage test sample a grid and compare each point's distance to the path
 * against half the width. Further tests check that degenerate paths give no indices, and that a
 * stroked square comes out with the expected stroke and fill areas for opaque and translucent
 * paint.
 */
#include "geometry/StrokeStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/ShapeLOD.h"
#include "geometry/Tessellation.h"
#include "render/backend/GeometryNames.h"
#include "render/tests/TestShapes.h"

namespace talvo::render {
namespace {

using testing::Grey;
using testing::TriangleArea;

// Projects p onto the line through a and b, clamps the parameter to [0, 1] so the nearest point
// stays on the segment, and measures to that point: p = (5, 3), a = (0, 0), b = (10, 0) gives t =
// 0.5 and distance 3.
double SegmentDistance(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b) {
    const glm::dvec2 ab = b - a;
    const double t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0, 1.0);
    return glm::length(p - (a + t * ab));
}

double PathDistance(glm::dvec2 p, const Polyline& path, bool closed) {
    double d = INFINITY;
    for (size_t i = 0; i + 1 < path.size(); ++i) d = std::min(d, SegmentDistance(p, path[i], path[i + 1]));
    // When the last point repeats the first, the closing segment has zero length and its distance
    // is NaN; std::min keeps d when compared with NaN, so that segment adds nothing.
    if (closed) d = std::min(d, SegmentDistance(p, path.back(), path.front()));
    return d;
}

// Takes the signs of the three edge cross products; p is inside when they all agree in either
// direction, so triangles of both windings work and a point on an edge counts as covered.
bool InTriangle(glm::dvec2 p, glm::dvec2 a, glm::dvec2 b, glm::dvec2 c) {
    auto side = [&](glm::dvec2 u, glm::dvec2 v) { return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x); };
    const double s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

// Reads the index list as a triangle list of PositionVertex corners and returns at the first
// triangle that contains p.
bool Covers(const MeshData& mesh, glm::dvec2 p) {
    for (int32_t i = 0; i + 2 < mesh.GetIndexCount(); i += 3) {
        glm::dvec2 v[3];
        for (int32_t k = 0; k < 3; ++k) {
            const PositionVertex* q = mesh.GetVertex<PositionVertex>(static_cast<int32_t>(mesh.GetIndex(i + k)));
            v[k] = glm::dvec2(q->x, q->y);
        }
        if (InTriangle(p, v[0], v[1], v[2])) return true;
    }
    return false;
}

// The triangles cover every point nearer to the path than half the width and none farther, up to
// the chords of the round parts.
TEST(StrokeStrip, CoversWhatARoundStrokeCovers) {
    struct Case {
        const char* name;
        Polyline path;
        bool closed;
        double width;
    } cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 2.0},
        {"square closed by a repeat", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true, 3.0},
        {"open zigzag with a sharp turn", {{0, 0}, {8, 0}, {1, 2}, {9, 6}}, false, 1.5},
        {"open path turning back on itself", {{0, 0}, {6, 0}, {0, 0.001}}, false, 2.0},
        {"single segment", {{0, 0}, {5, 5}}, false, 1.0},
        {"gentle arc", {}, false, 2.0},
        {"thin shape under a wide stroke", {{0, 0}, {10, 0}, {10, 0.5}, {0, 0.5}}, true, 2.0},
    };
    // Fills the empty gentle arc case with 13 points 0.25 radians apart on a circle of radius 10.
    for (int32_t k = 0; k <= 12; ++k) {
        const double a = 3.0 * k / 12;
        cases[5].path.push_back({10 * std::cos(a), 10 * std::sin(a)});
    }
    const double step = 0.15;
    for (const Case& c : cases) {
        const MeshData mesh = StrokeStrip(c.path, c.width, step, c.closed);
        ASSERT_GT(mesh.GetIndexCount(), 0) << c.name;
        const double half = 0.5 * c.width;
        // Chords of arcs sampled `step` apart fall short of the arc by this much; mitres reach as far past it.
        const double slack = half * (1.0 - std::cos(step / 2)) + 1e-6;
        for (double x = -3; x <= 13; x += 0.1) {
            for (double y = -3; y <= 13; y += 0.1) {
                const glm::dvec2 p(x, y);
                const double d = PathDistance(p, c.path, c.closed);
                // Only points clearly inside or clearly outside are checked; for width 2 and step
                // 0.15 the unchecked band runs from about 0.997 to 1.013 from the path.
                if (d < half - slack) {
                    EXPECT_TRUE(Covers(mesh, p)) << c.name << " misses " << x << ", " << y;
                } else if (d > half * 1.01 + slack) {
                    EXPECT_FALSE(Covers(mesh, p)) << c.name << " covers " << x << ", " << y;
                }
            }
        }
    }
}

TEST(StrokeStrip, DegeneratePathsDrawNothing) {
    EXPECT_EQ(StrokeStrip({}, 2.0, 0.1, true).GetIndexCount(), 0);
    EXPECT_EQ(StrokeStrip({{1, 1}}, 2.0, 0.1, false).GetIndexCount(), 0);
    EXPECT_EQ(StrokeStrip({{1, 1}, {1, 1}, {1, 1}}, 2.0, 0.1, true).GetIndexCount(), 0);
}

// A translucent stroke may not overlap itself, or it would show darker where it does: it keeps the
// offset outline, whose triangles cover each point once; an opaque one takes the strip.
TEST(StrokeStrip, OnlyOpaqueRoundStrokesTakeIt) {
    const auto style = [](float alpha, LineJoin join) {
        return StrokeStyle(FillStyle(Color(0.2f, 0.3f, 0.4f, alpha)), 2.0f, LineCap::Round, LineCap::Round, join, 3.0f);
    };
    EXPECT_TRUE(CanDrawAsStrip(style(1.0f, LineJoin::Round), true));
    EXPECT_FALSE(CanDrawAsStrip(style(0.5f, LineJoin::Round), false));
    EXPECT_FALSE(CanDrawAsStrip(style(1.0f, LineJoin::Miter), false));
    StrokeStyle butt = style(1.0f, LineJoin::Round);
    butt.endCap = LineCap::Butt;
    EXPECT_TRUE(CanDrawAsStrip(butt, false));
    EXPECT_FALSE(CanDrawAsStrip(butt, true));

    // A 10 x 10 square stroked 2 wide with round joins covers 12^2 - 8^2 - (4 - pi) units.
    const double area = 144.0 - 64.0 - (4.0 - 3.14159265);
    for (const float alpha : {1.0f, 0.5f}) {
        Shape2D s;
        s.NewContour();
        s.ClosePath();
        s.SetStyle(Grey(0.5f));
        s.SetStrokeStyle(style(alpha, LineJoin::Round));
        s.MoveTo(0, 0);
        s.LineTo(10, 0);
        s.LineTo(10, 10);
        s.LineTo(0, 10);
        const ShapeLODParams& row = GetShapeLODParams(2);
        const TessJobResult r = Tessellate(s, float(row.strokerPrecision), float(row.angleTolerance), {});
        const Contour& c = s.GetContours().back();
        // Contour style numbers start at 1; the index TriangleArea takes is one less, with stroke
        // styles numbered after all fill styles.
        const auto fill = static_cast<int32_t>(c.fillStyle) - 1;
        const auto stroke = static_cast<int32_t>(s.GetFillStyles().size() + c.strokeStyle) - 1;
        const double stroked = TriangleArea(r, stroke);
        if (alpha < 1.0f) {
            EXPECT_NEAR(stroked, area, 0.01 * area);
        } else {
            EXPECT_GT(stroked, area);  // the strip's segments overlap at the corners
        }
        // The fill is the bare 10 x 10 square whichever way the stroke is drawn.
        EXPECT_NEAR(TriangleArea(r, fill), 100.0, 1e-3);
    }
}

}  // namespace
}  // namespace talvo::render

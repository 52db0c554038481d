/*
 * Tests PathStroker, which widens polylines or tessellator boundaries into outline polygons, and
 * the line-mesh helpers used for non-scaling strokes. Small helpers build a grey stroke style,
 * take the bounding box of a set of outlines and sum their signed areas. The stroker tests cover
 * the scale chosen from precision and width, caps on open paths, closed rings, degenerate input,
 * and out-of-range input together with the error lines it logs. The line-mesh tests fix
 * BuildNonScalingStrokeMesh's vertex and index layout and how ToFloatPolyline drops near-duplicate
 * points.
 */
#include "geometry/PathStroker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "foundation/log/LogCapture.h"
#include "geometry/LineMesh.h"
#include "render/backend/GeometryNames.h"
#include "render/tests/TestShapes.h"

namespace talvo::render {
namespace {

using testing::Grey;
using testing::PolygonArea;
using Lines = std::vector<Polyline>;

// Every stroke here uses Grey(0) paint and miter limit 3; only width, caps and join vary.
StrokeStyle Stroke(float width, LineCap startCap = LineCap::Round, LineCap endCap = LineCap::Round,
                   LineJoin join = LineJoin::Miter) {
    return StrokeStyle(Grey(0), width, startCap, endCap, join, 3.0f);
}

TBounds2D<double> BoundsOf(const std::vector<Polyline>& lines) {
    TBounds2D<double> b;
    for (const Polyline& l : lines) {
        for (glm::dvec2 p : l) b.Extend(p);
    }
    return b;
}

// Signed areas are summed before the absolute value is taken, so an inner ring wound against the
// outer one subtracts: the ring around a 10 x 10 square stroked 2 wide gives 144 - 64 = 80.
double Area(const std::vector<Polyline>& outlines) {
    double a = 0.0;
    for (const Polyline& p : outlines) a += PolygonArea(p);
    return std::fabs(a);
}

// Width 2 gives 20 / 2 = 10; width 100 would give 0.2 by that ratio but expects 4, and a near-zero
// width expects 2^30, the limits at the two extremes.
TEST(PathStroker, Scale) {
    PathStroker stroker;
    stroker.precision = 20;
    EXPECT_EQ(stroker.GetScale(Stroke(2)), 10.0);
    EXPECT_EQ(stroker.GetScale(Stroke(100)), 4.0);
    EXPECT_EQ(stroker.GetScale(Stroke(1e-12f)), 1073741824.0);
}

TEST(PathStroker, CapsOnOpenPaths) {
    PathStroker stroker;
    const std::vector<Polyline> segment{{{0, 0}, {10, 0}}};
    struct Case {
        const char* name;
        LineCap start, end;
        double x0, x1, area;
    } cases[] = {
        {"butt", LineCap::Butt, LineCap::Butt, 0, 10, 20},
        {"square", LineCap::Square, LineCap::Square, -1, 11, 24},
        {"round", LineCap::Round, LineCap::Round, -1, 11, 20 + 3.14159},
        {"butt then round", LineCap::Butt, LineCap::Round, 0, 11, 20 + 3.14159 / 2},
        {"square then butt", LineCap::Square, LineCap::Butt, -1, 10, 22},
        {"round then square", LineCap::Round, LineCap::Square, -1, 11, 22 + 3.14159 / 2},
    };
    // Width 2 puts the outline at y = -1 and y = 1: butt caps enclose 10 x 2 = 20, each square cap
    // adds a 1 x 2 block and each round cap a half disc of area pi / 2.
    for (const Case& c : cases) {
        std::vector<Polyline> out = stroker.GetStroke(segment, Stroke(2, c.start, c.end));
        ASSERT_EQ(out.size(), 1u) << c.name;
        TBounds2D<double> b = BoundsOf(out);
        // Round caps are polygons of the offsetting's arc steps: within 0.03 of the true extent.
        EXPECT_NEAR(b.min.x, c.x0, 0.03) << c.name;
        EXPECT_NEAR(b.max.x, c.x1, 0.03) << c.name;
        EXPECT_NEAR(b.min.y, -1, 1e-9) << c.name;
        EXPECT_NEAR(b.max.y, 1, 1e-9) << c.name;
        EXPECT_NEAR(Area(out), c.area, 0.15) << c.name;
    }
    // Butt start, round end: flat at x = 0, round beyond x = 10.
    std::vector<Polyline> mixed = stroker.GetStroke(segment, Stroke(2, LineCap::Butt, LineCap::Round));
    for (glm::dvec2 p : mixed[0]) {
        if (p.x < 1e-9) {
            EXPECT_NEAR(std::fabs(p.y), 1, 1e-9);
        }
        if (p.x > 10) {
            EXPECT_NEAR(glm::length(p - glm::dvec2(10, 0)), 1, 0.08);  // integer steps of 0.1
        }
    }
    // The separate caps follow the path's direction at each end.
    std::vector<Polyline> bent = stroker.GetStroke(Lines{{{0, 0}, {10, 0}, {10, 10}}}, Stroke(2, LineCap::Square, LineCap::Butt));
    TBounds2D<double> b = BoundsOf(bent);
    // The square start cap reaches one half-width back along -x from (0, 0), while the butt end
    // stops flat at y = 10 because the last segment runs along +y.
    EXPECT_NEAR(b.min.x, -1, 1e-9);
    EXPECT_NEAR(b.max.y, 10, 1e-9);
}

TEST(PathStroker, ClosedPathsAndBoundaries) {
    PathStroker stroker;
    // A closed polyline is stroked on both sides without caps: an outer and an inner outline.
    std::vector<Polyline> ring = stroker.GetStroke(Lines{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}}, Stroke(2));
    EXPECT_EQ(ring.size(), 2u);
    EXPECT_NEAR(Area(ring), 144 - 64, 1e-9);

    // A boundary without its closing point is closed first.
    TessBoundaries square;
    square.vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    square.elements = {{0, 4}};
    std::vector<Polyline> outlines = stroker.GetStroke(square, Stroke(2));
    EXPECT_EQ(outlines.size(), 2u);
    EXPECT_NEAR(Area(outlines), 80, 1e-9);

    // Zero-width and screen-space strokes give the boundaries themselves; negative widths nothing.
    std::vector<Polyline> same = stroker.GetStroke(square, Stroke(0));
    EXPECT_EQ(same, (std::vector<Polyline>{square.vertices}));
    StrokeStyle screen = Stroke(3);
    screen.screenSpace = true;
    EXPECT_EQ(stroker.GetStroke(square, screen), (std::vector<Polyline>{square.vertices}));
    EXPECT_TRUE(stroker.GetStroke(square, Stroke(-1)).empty());
    EXPECT_TRUE(stroker.GetStroke(TessBoundaries(), Stroke(2)).empty());
    // Unlike boundaries, an open polyline stroked with zero width gives no outline at all.
    EXPECT_TRUE(stroker.GetStroke(std::vector<Polyline>{{{0, 0}, {1, 0}}}, Stroke(0)).empty());
    EXPECT_TRUE(stroker.GetStroke(std::vector<Polyline>{}, Stroke(1)).empty());
}

TEST(PathStroker, OutOfRangePathsAreDroppedAndReported) {
    PathStroker stroker;
    // The capture collects logged messages; clearing it after each check leaves each expectation
    // only its own error lines.
    log::LogCapture capture;
    std::vector<Polyline> out = stroker.GetStroke(Lines{{{0, 0}, {1e18, 0}}}, Stroke(2));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{
                  "PathStroker::GetStroke: out-of-range vertices detected in path contours - omitted 1 paths out of 1"}));
    capture.Clear();

    // A NaN vertex drops only its own path: the 5-long butt segment still yields one outline, and
    // one error line is logged.
    out = stroker.GetStroke(Lines{{{0, 0}, {NAN, 0}}, {{0, 0}, {5, 0}}}, Stroke(2, LineCap::Butt, LineCap::Butt));
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error).size(), 1u);
    capture.Clear();

    TessBoundaries far;
    far.vertices = {{0, 0}, {1e18, 0}, {0, 1}};
    far.elements = {{0, 3}};
    EXPECT_TRUE(stroker.GetStroke(far, Stroke(2)).empty());
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"PathStroker::GetStroke: out-of-range vertices detected in tessellator "
                                        "boundaries - omitted 1 paths out of 1"}));
    capture.Clear();

    // At the edge of the checked range the widened outline leaves what the offsetting accepts: an error
    // line and no outline, not an exception.
    EXPECT_TRUE(stroker.GetStroke(Lines{{{0, 0}, {std::ldexp(1.0, 60), 0}}}, Stroke(100)).empty());
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"PathStroker::GetStroke: offsetting failed: Coordinate outside allowed range"}));
}

TEST(LineMesh, NonScalingStroke) {
    MeshData two = BuildNonScalingStrokeMesh({{0, 0}, {3, 4}}, false);
    // Two points give four Stroke vertices each and one quad of two triangles; the segment's unit
    // direction is (3, 4) / 5 = (0.6, 0.8), the source of the 0.6 and 0.8 tangent components.
    EXPECT_EQ(two.GetVertexType(), VertexType::Stroke);
    EXPECT_EQ(two.GetVertexCount(), 8);
    EXPECT_EQ(two.GetIndexCount(), 6);
    const StrokeVertex* v = two.GetVertex<StrokeVertex>(2);
    EXPECT_FLOAT_EQ(v->tangent1x, -0.6f);  // third vertex: (-d_out, -d_in)
    EXPECT_FLOAT_EQ(v->tangent2y, -0.8f);
    std::vector<uint32_t> indices;
    for (int32_t i = 0; i < 6; ++i) indices.push_back(two.GetIndex(i));
    EXPECT_EQ(indices, (std::vector<uint32_t>{1, 4, 3, 4, 6, 3}));

    MeshData triangle = BuildNonScalingStrokeMesh({{0, 0}, {4, 0}, {0, 3}, {0, 0}}, true);
    // The repeated closing point is dropped, leaving three corners; with the first corner's four
    // vertices copied after the last, that is 4 x 4 = 16 vertices and three quads of six indices,
    // 18.
    EXPECT_EQ(triangle.GetVertexCount(), 16);
    EXPECT_EQ(triangle.GetIndexCount(), 18);
    // The first point's vertices are repeated after the last.
    EXPECT_EQ(std::memcmp(triangle.GetVertex<StrokeVertex>(12), triangle.GetVertex<StrokeVertex>(0), 4 * 28), 0);
    const StrokeVertex* first = triangle.GetVertex<StrokeVertex>(0);
    EXPECT_FLOAT_EQ(first->tangent1y, -1.0f);  // arriving from (0, 3)
    EXPECT_FLOAT_EQ(first->tangent2x, 1.0f);

    // A segment only 1e-5 long gives no vertices at all.
    EXPECT_EQ(BuildNonScalingStrokeMesh({{1, 1}, {1, 1 + 1e-5}}, false).GetVertexCount(), 0);

    // Past 65536 vertices the indices widen instead of wrapping.
    Polyline pencil;
    for (int i = 0; i < 20000; ++i) pencil.emplace_back(i, i % 2);
    MeshData wide = BuildNonScalingStrokeMesh(pencil, false);
    EXPECT_TRUE(wide.Uses32BitIndices());
    // The last quad repeats the first quad's pattern shifted by four per segment, so its fifth
    // index is 4 x 19998 + 6 = 79998, a value that 16-bit indices could not hold.
    EXPECT_EQ(wide.GetIndex(wide.GetIndexCount() - 2), 4u * 19998 + 6);
}

TEST(LineMesh, ToFloatPolyline) {
    // A point within 1e-5 of the previously kept point is dropped; on closed input the final
    // point, which repeats the first, goes too, leaving one point when all points coincide.
    EXPECT_EQ(ToFloatPolyline({{0, 0}, {1e-5, 0}, {1, 0}, {1, 1e-5}}, false),
              (std::vector<glm::vec2>{{0, 0}, {1, 0}}));
    EXPECT_EQ(ToFloatPolyline({{0, 0}, {1, 0}, {1e-5, 0}, {0, 0}}, true), (std::vector<glm::vec2>{{0, 0}, {1, 0}}));
    EXPECT_EQ(ToFloatPolyline({{2, 2}, {2, 2}}, true), (std::vector<glm::vec2>{{2, 2}}));
    EXPECT_TRUE(ToFloatPolyline({}, true).empty());
}

}  // namespace
}  // namespace talvo::render

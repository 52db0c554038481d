#include "geometry/Tessellation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/ContourFlattener.h"
#include "geometry/Dashing.h"
#include "geometry/ShapeLOD.h"
#include "geometry/hittest/PointInMesh.h"
#include "render/backend/GeometryNames.h"
#include "render/tests/TestShapes.h"

namespace talvo::render {
namespace {

using testing::Grey;
using testing::TriangleArea;

TessJobResult TessellateAt(const Shape2D& s, int lod = 2, const DashPatternList& dashes = {}) {
    const ShapeLODParams& p = GetShapeLODParams(lod);
    return Tessellate(s, float(p.strokerPrecision), float(p.angleTolerance), dashes);
}

bool Covers(const TessJobResult& r, double x, double y) { return hittest::PointInMeshes(glm::vec2(x, y), r, 0.0f); }

// Segments of the style's line-list ranges.
int32_t LineSegments(const TessJobResult& r, int32_t fillIndex) {
    int32_t segments = 0;
    for (const TessMesh& m : r) {
        for (const DrawRange& range : m.ranges) {
            if (range.primitive == PrimitiveKind::Lines && range.fillIndex == fillIndex) segments += range.indexCount / 2;
        }
    }
    return segments;
}

TEST(MeshData, SizesAndResizing) {
    MeshData empty(VertexType::Position3Instance, 0, 0, false);
    EXPECT_EQ(empty.GetVertexStride(), 16);
    EXPECT_EQ(empty.GetIndexSize(), 2);
    EXPECT_EQ(empty.GetVertexCount(), 0);
    MeshData wide(VertexType::Stroke, 3, 6, true);
    EXPECT_EQ(wide.GetVertexBytes().size(), 84u);
    EXPECT_EQ(wide.GetIndexBytes().size(), 24u);
    EXPECT_EQ(wide.GetByteSize(), 108);
    EXPECT_EQ(wide.GetIndexCount(), 6);
    MeshData m(VertexType::Position2, 10, 0, false);
    for (int i = 0; i < 10; ++i) *m.GetVertex<PositionVertex>(i) = {1.0f, 2.0f};
    m.ResizeVertices(4);
    m.ResizeVertices(10);
    EXPECT_EQ(m.GetVertex<PositionVertex>(3)->x, 1.0f);
    EXPECT_EQ(m.GetVertex<PositionVertex>(4)->x, 0.0f);
    EXPECT_EQ(MeshData(static_cast<VertexType>(7), 3, 0, false).GetVertexStride(), 0);
}

TEST(Tessellate, RoundedRectangleStrip) {
    Shape2D s;
    s.MoveTo(2, 3);
    s.AddRoundedRect(10, 6, 2);
    s.SetStyle(Grey(0.5f));
    const int corners[] = {6, 12, 23, 46, 91};
    for (int lod = 0; lod < kShapeLODCount; ++lod) {
        TessJobResult r = TessellateAt(s, lod);
        ASSERT_EQ(r.size(), 1u);
        ASSERT_EQ(r[0].ranges.size(), 1u);
        const int n = corners[lod];
        EXPECT_EQ(r[0].mesh.GetVertexCount(), 4 * (n + 1)) << lod;
        EXPECT_EQ(r[0].mesh.GetIndexCount(), 6 * (2 * n + 1)) << lod;
        EXPECT_EQ(r[0].ranges[0].fillIndex, 1);
        EXPECT_EQ(r[0].ranges[0].bounds, TBounds2D<float>(glm::vec2(2, 3), glm::vec2(12, 9)));
        // Area of the rectangle less the four corner cut-offs, within the corner polygons' error.
        EXPECT_NEAR(TriangleArea(r), 60 - (4 - M_PI) * 4, 0.3) << lod;
        EXPECT_TRUE(Covers(r, 7, 6));
        EXPECT_FALSE(Covers(r, 2.2, 3.2));  // cut off by the corner
    }
    Shape2D unfilled;
    unfilled.MoveTo(0, 0);
    unfilled.AddRoundedRect(4, 4, 1);
    unfilled.SetContourFill(0, 0);
    EXPECT_TRUE(TessellateAt(unfilled).empty());
}

TEST(Tessellate, WindingRulesFromTags) {
    // Two overlapping counter-clockwise squares in one contour.
    struct Case {
        uint32_t tag;
        double area;
        bool overlapFilled;
    } cases[] = {{0, 100, false},
                   {ToBits(WindingTag::NonZero), 150, true},
                   {ToBits(WindingTag::Positive), 150, true},
                   {ToBits(WindingTag::Negative), 0, false}};
    for (const Case& c : cases) {
        Shape2D s;
        s.ClosePath();
        s.AddRect(0, 0, 10, 10);
        s.AddRect(5, 0, 15, 10);
        s.SetContourTag(c.tag);
        TessJobResult r = TessellateAt(s);
        EXPECT_NEAR(TriangleArea(r), c.area, 1e-6) << c.tag;
        EXPECT_EQ(Covers(r, 7.5, 5), c.overlapFilled) << c.tag;
        EXPECT_EQ(Covers(r, 2.5, 5), c.area > 0) << c.tag;
    }
}

TEST(Tessellate, FillsWithHolesAndStrokes) {
    Shape2D s;
    s.SetStyle(Grey(0.25f));  // fill 2
    s.ClosePath();
    s.AddRect(0, 0, 10, 10);
    s.AddRect(3, 3, 7, 7);
    s.SetStyle(Grey(0.25f));
    s.SetStrokeStyle(StrokeStyle(Grey(0), 1, LineCap::Butt, LineCap::Butt, LineJoin::Miter, 4));
    s.NewContour();
    s.AddLine(20, 0, 30, 0);  // open: stroked only
    s.SetStrokeStyle(StrokeStyle(Grey(0), 2, LineCap::Butt, LineCap::Butt, LineJoin::Miter, 4));
    TessJobResult r = TessellateAt(s);
    const int32_t fills = 2;
    EXPECT_NEAR(TriangleArea(r, 1), 84, 1e-4);  // fill style 2
    // The stroke follows the fill's boundaries: both rings, widened on both sides.
    EXPECT_NEAR(TriangleArea(r, fills + 0), (121 - 81) + (25 - 9), 1e-3);
    EXPECT_NEAR(TriangleArea(r, fills + 1), 20, 1e-3);
    // Each stroke also carries its centre line, drawn where the stroke is narrower than a pixel: the
    // rings' eight sides, the open line's one. A line list has no inside (the hole stays a hole).
    EXPECT_EQ(LineSegments(r, fills + 0), 8);
    EXPECT_EQ(LineSegments(r, fills + 1), 1);
    EXPECT_EQ(LineSegments(r, 1), 0);
    EXPECT_FALSE(Covers(r, 5, 5));
    EXPECT_TRUE(Covers(r, 1.5, 5));
    EXPECT_TRUE(Covers(r, 25, 0.5));
    for (const TessMesh& m : r) {
        for (const DrawRange& range : m.ranges) EXPECT_LE(range.indexCount, 65535);
    }
}

int32_t VertexCount(const TessJobResult& r) {
    int32_t count = 0;
    for (const TessMesh& m : r) count += m.mesh.GetVertexCount();
    return count;
}

// The segments of the style's line-list ranges as pairs of positions, in order.
std::vector<std::pair<glm::vec2, glm::vec2>> LinePositions(const TessJobResult& r, int32_t fillIndex) {
    std::vector<std::pair<glm::vec2, glm::vec2>> out;
    for (const TessMesh& m : r) {
        for (const DrawRange& range : m.ranges) {
            if (range.primitive != PrimitiveKind::Lines || range.fillIndex != fillIndex) continue;
            for (int32_t i = range.firstIndex; i + 1 < range.firstIndex + range.indexCount; i += 2) {
                const auto at = [&](int32_t k) {
                    const PositionVertex* v = m.mesh.GetVertex<PositionVertex>(range.firstVertex + int32_t(m.mesh.GetIndex(k)));
                    return glm::vec2(v->x, v->y);
                };
                out.emplace_back(at(i), at(i + 1));
            }
        }
    }
    return out;
}

TEST(Tessellate, CentreLinesDrawTheFillsVerticesWhereTheStrokeFollowsTheFill) {
    // As a SWF shape comes: a closed fill run of curves, then the line run along the same edges as an
    // open path; round joins of an opaque paint (a strip). Beside it, a line run that follows no fill.
    const auto outline = [](Shape2D& s, double dx) {
        s.MoveTo(dx + 10, 0);
        s.QuadTo(dx + 10, 10, dx, 10);
        s.QuadTo(dx - 10, 10, dx - 10, 0);
        s.QuadTo(dx - 10, -10, dx, -10);
        s.QuadTo(dx + 10, -10, dx + 10, 0);
    };
    const StrokeStyle round(Grey(0), 0.5f, LineCap::Round, LineCap::Round, LineJoin::Round, 4);
    const auto build = [&](bool fill, bool stroke) {
        Shape2D s;
        if (fill) {
            s.ClosePath();
            s.SetStyle(Grey(0.5f));
            outline(s, 0);
            s.EndContour();
        }
        if (stroke) {
            s.NewContour();
            s.SetStrokeStyle(round);
            outline(s, 0);
            s.NewContour();
            s.SetStrokeStyle(round);
            outline(s, 40);  // no fill along this one
            s.NewContour();
        }
        return s;
    };
    const Shape2D both = build(true, true), fillOnly = build(true, false), strokeOnly = build(false, true);
    for (int lod = 0; lod < kShapeLODCount; ++lod) {
        const TessJobResult r = TessellateAt(both, lod), fills = TessellateAt(fillOnly, lod), strokes = TessellateAt(strokeOnly, lod);
        // Stroke style 1 follows the fill styles, which the fill adds one to.
        const int32_t strokeIndex = int32_t(both.GetFillStyles().size());
        const int32_t strokeOnlyIndex = int32_t(strokeOnly.GetFillStyles().size());
        // The same lines at the same places as a stroke drawn without the fill, and the same fill.
        const auto lines = LinePositions(r, strokeIndex);
        ASSERT_FALSE(lines.empty()) << lod;
        EXPECT_EQ(lines, LinePositions(strokes, strokeOnlyIndex)) << lod;
        EXPECT_NEAR(TriangleArea(r, 1), TriangleArea(fills, 1), 1e-6) << lod;
        EXPECT_NEAR(TriangleArea(r, strokeIndex), TriangleArea(strokes, strokeOnlyIndex), 1e-6) << lod;
        // The line along the fill adds no vertex; the other keeps one per point (its end is its start).
        const int32_t ownPoints = int32_t(lines.size() / 2);
        EXPECT_EQ(VertexCount(r), VertexCount(fills) + VertexCount(strokes) - ownPoints - 1) << lod;
    }
}

TEST(Tessellate, CurvedOutlinesCoverTheirArea) {
    // A circle of radius 10 from four cubic quarter arcs, and a glyph-like ring (circle with a hole).
    const double k = 0.5522847498 * 10;
    Shape2D s;
    s.ClosePath();
    s.MoveTo(10, 0);
    s.CubicTo(10, k, k, 10, 0, 10);
    s.CubicTo(-k, 10, -10, k, -10, 0);
    s.CubicTo(-10, -k, -k, -10, 0, -10);
    s.CubicTo(k, -10, 10, -k, 10, 0);
    s.MoveTo(4, 0);
    s.ArcTo(0, 0, 360);
    for (int lod = 0; lod < kShapeLODCount; ++lod) {
        TessJobResult r = TessellateAt(s, lod);
        EXPECT_NEAR(TriangleArea(r), M_PI * (100 - 16), 1.5) << lod;
        EXPECT_FALSE(Covers(r, 0, 0)) << lod;
        EXPECT_TRUE(Covers(r, 7, 0)) << lod;
    }
}

TEST(Tessellate, LinesAndScreenSpaceStrokes) {
    Shape2D s;
    s.MoveTo(0, 0);
    s.LineTo(1, 0);
    s.LineTo(1, 1);
    s.SetStrokeStyle(StrokeStyle(Grey(0), 0, LineCap::Round, LineCap::Round, LineJoin::Round, 3));
    TessJobResult r = TessellateAt(s);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].ranges.size(), 1u);
    EXPECT_EQ(r[0].ranges[0].primitive, PrimitiveKind::Lines);
    EXPECT_EQ(r[0].ranges[0].fillIndex, 1);
    std::vector<uint32_t> indices;
    for (int i = 0; i < r[0].mesh.GetIndexCount(); ++i) indices.push_back(r[0].mesh.GetIndex(i));
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 1, 2}));

    StrokeStyle screen(Grey(0), 3, LineCap::Round, LineCap::Round, LineJoin::Round, 3);
    screen.screenSpace = true;
    Shape2D both;
    both.ClosePath();
    both.AddRect(0, 0, 4, 4);
    both.SetStrokeStyle(screen);
    TessJobResult mixed = TessellateAt(both);
    ASSERT_EQ(mixed.size(), 2u);  // the fill's positions, then the line mesh's layout
    EXPECT_EQ(mixed[0].mesh.GetVertexType(), VertexType::Position2);
    EXPECT_EQ(mixed[1].mesh.GetVertexType(), VertexType::Stroke);
    EXPECT_EQ(mixed[1].mesh.GetVertexCount(), 4 * 5);  // a closed ring of four points

    Shape2D bare;
    EXPECT_TRUE(TessellateAt(bare).empty());
    Shape2D flat;  // a closed contour without area fills nothing
    flat.ClosePath();
    flat.AddLine(0, 0, 5, 5);
    EXPECT_TRUE(TessellateAt(flat).empty());
}

TEST(Tessellate, NonFiniteInputDrawsWhatIsFinite) {
    Shape2D s;
    s.ClosePath();
    s.AddRect(0, 0, 2, 2);
    s.NewContour();
    s.ClosePath();
    s.MoveTo(0, 0);
    s.LineTo(NAN, 1);
    s.LineTo(1, 1);
    TessJobResult r = TessellateAt(s);
    EXPECT_NEAR(TriangleArea(r), 4, 1e-9);
}

TEST(Dashing, Patterns) {
    const std::vector<Polyline> line{{{0, 0}, {40, 0}}};
    auto spans = [](const std::vector<Polyline>& pieces) {
        std::vector<std::pair<double, double>> out;
        for (const Polyline& p : pieces) out.emplace_back(p.front().x, p.back().x);
        return out;
    };
    using Spans = std::vector<std::pair<double, double>>;
    EXPECT_EQ(spans(DashPolylines(line, {10}, 0, 1)), (Spans{{0, 10}, {20, 30}}));
    EXPECT_EQ(spans(DashPolylines(line, {10, 5}, 12, 1)), (Spans{{3, 13}, {18, 28}, {33, 40}}));
    EXPECT_EQ(spans(DashPolylines(line, {10, 5}, -3, 1)), (Spans{{3, 13}, {18, 28}, {33, 40}}));
    EXPECT_EQ(spans(DashPolylines(line, {5, 2.5f}, 6, 2)), (Spans{{3, 13}, {18, 28}, {33, 40}}));
    EXPECT_EQ(spans(DashPolylines(line, {10, 5}, 12 + 15 * 1000, 1)), (Spans{{3, 13}, {18, 28}, {33, 40}}));
    EXPECT_TRUE(DashPolylines(line, {0, 0}, 0, 1).empty());
    EXPECT_TRUE(DashPolylines(line, {}, 0, 1).empty());
    EXPECT_TRUE(DashPolylines(line, {-1, -1}, 0, 1).empty());
    // A zero-length gap joins dashes; a dash turns corners.
    std::vector<Polyline> bent = DashPolylines({{{0, 0}, {6, 0}, {6, 6}}}, {8, 2}, 0, 1);
    ASSERT_EQ(bent.size(), 2u);
    EXPECT_EQ(bent[0], (Polyline{{0, 0}, {6, 0}, {6, 2}}));
    EXPECT_EQ(bent[1], (Polyline{{6, 4}, {6, 6}}));
}

TEST(Tessellate, DashedStrokes) {
    Shape2D s;
    s.AddLine(0, 0, 40, 0);
    StrokeStyle dashed(Grey(0), 2, LineCap::Butt, LineCap::Butt, LineJoin::Miter, 3);
    dashed.dash.dashPattern = 7;
    dashed.dash.dashOffset = 12;
    s.SetStrokeStyle(dashed);
    EXPECT_NEAR(TriangleArea(TessellateAt(s, 2, {{7, {10, 5}}})), 2 * (10 + 10 + 7), 1e-3);
    // A pattern that is not in the list (as in hit testing) strokes solid.
    EXPECT_NEAR(TriangleArea(TessellateAt(s, 2, {})), 80, 1e-3);
    EXPECT_TRUE(TessellateAt(s, 2, {{7, {0}}}).empty());
}

TEST(Tessellate, MeshesPackIntoFewRanges) {
    Shape2D s;
    for (int i = 0; i < 3; ++i) {
        s.ClosePath();
        s.AddRect(i * 10, 0, i * 10 + 5, 5);
    }
    TessJobResult r = TessellateAt(s);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].ranges.size(), 1u);  // same primitive and style: one draw
    EXPECT_EQ(r[0].ranges[0].bounds, TBounds2D<float>(glm::vec2(0, 0), glm::vec2(25, 5)));
    EXPECT_NEAR(TriangleArea(r), 75, 1e-9);
}

// A filled and stroked disc as one contour of `s`.
void AddDisc(Shape2D& s, double x, double y, double radius) {
    s.NewContour();
    s.ClosePath();
    s.SetStyle(Grey(0.5f));
    s.SetStrokeStyle(StrokeStyle(Grey(0), float(radius / 20), LineCap::Round, LineCap::Round, LineJoin::Round, 4));
    s.MoveTo(x + radius, y);
    s.ArcTo(x, y, 360);
}

TEST(TessellateLevel, SmallPartsOfAShapeTakeTheDetailOfTheirOwnSize) {
    // A disc spanning the shape and one a hundredth of its size: merged SWF shapes look like this.
    Shape2D big, small, both;
    AddDisc(big, 0, 0, 500);
    AddDisc(small, 600, 490, 5);
    AddDisc(both, 0, 0, 500);
    AddDisc(both, 600, 490, 5);
    for (int32_t level = 0; level < kShapeLODCount; ++level) {
        // Alone, a shape is cut as its level says.
        EXPECT_EQ(VertexCount(TessellateLevel(big, level, {})), VertexCount(TessellateAt(big, level))) << level;
        const TessJobResult r = TessellateLevel(both, level, {});
        EXPECT_NEAR(TriangleArea(r), TriangleArea(TessellateAt(both, level)), 0.01 * M_PI * 505 * 505) << level;
        EXPECT_TRUE(Covers(r, 600, 490)) << level;
    }
    // At level 3 (the shape's 1105 x 1000 box at most 2048 pixels across) the small disc's 10 x 10 box
    // shows at most 14.1 / 1105 x 2048 = 26 pixels across whatever the rotation: its own level 0.
    // Level 4 has no upper size.
    EXPECT_EQ(VertexCount(TessellateLevel(both, 3, {})), VertexCount(TessellateAt(big, 3)) + VertexCount(TessellateAt(small, 0)));
    EXPECT_LT(VertexCount(TessellateLevel(both, 3, {})), VertexCount(TessellateAt(both, 3)));
    EXPECT_EQ(VertexCount(TessellateLevel(both, 4, {})), VertexCount(TessellateAt(both, 4)));
}

TEST(AddMesh, LargeMeshesSplitIntoVertexWindows) {
    const int32_t n = 70000;
    MeshData strip(VertexType::Position2, n, 3 * (n - 2), true);
    for (int32_t i = 0; i < n; ++i) *strip.GetVertex<PositionVertex>(i) = {float(i), float(i % 2)};
    for (int32_t i = 0; i + 2 < n; ++i) {
        for (int32_t k = 0; k < 3; ++k) strip.SetIndex(3 * i + k, uint32_t(i + k));
    }
    TessJobResult r;
    AddMesh(r, strip, PrimitiveKind::Triangles, 4);
    ASSERT_EQ(r.size(), 1u);
    const std::vector<DrawRange>& ranges = r[0].ranges;
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0].firstVertex, 0);
    EXPECT_EQ(ranges[0].indexCount, 3 * 65533);
    EXPECT_EQ(ranges[1].firstVertex, 65535);
    EXPECT_EQ(ranges[1].indexCount, 3 * (n - 2 - 65535));
    EXPECT_EQ(ranges[2].firstVertex, n);  // the two straddling triangles, copied
    EXPECT_EQ(ranges[2].indexCount, 6);
    EXPECT_EQ(r[0].mesh.GetVertexCount(), n + 6);
    EXPECT_FALSE(r[0].mesh.Uses32BitIndices());
    EXPECT_DOUBLE_EQ(TriangleArea(r), n - 2);  // each triangle of the zig-zag has area 1

    // Small meshes of one style merge into the last range while 16-bit indices reach.
    TessJobResult lines;
    for (int i = 0; i < 9000; ++i) {
        MeshData seg(VertexType::Position2, 8, 6, false);
        for (int k = 0; k < 6; ++k) seg.SetIndex(k, uint32_t(k));
        AddMesh(lines, seg, PrimitiveKind::Triangles, 0);
    }
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].ranges.size(), 2u);
    EXPECT_EQ(lines[0].ranges[0].indexCount, 6 * 8192);
    EXPECT_EQ(lines[0].ranges[1].firstVertex, 8 * 8192);
}

}  // namespace
}  // namespace talvo::render

namespace talvo::render {
namespace {

// A disc of eight quadratic curves as one contour of `s`.
void AddCurvedDisc(Shape2D& s, double x, double y, double r) {
    s.NewContour();
    s.ClosePath();
    s.SetStyle(Grey(0.5f));
    s.MoveTo(x + r, y);
    const double half = M_PI / 8, reach = r / std::cos(half);
    for (int32_t k = 0; k < 8; ++k) {
        const double a = 2 * half * k;
        s.QuadTo(x + reach * std::cos(a + half), y + reach * std::sin(a + half), x + r * std::cos(a + 2 * half),
                 y + r * std::sin(a + 2 * half));
    }
}

// Glyph shapes take their level by text size, which lets a glyph show up to three times larger than
// a shape of the same level: their curves keep within a quarter pixel at that size.
TEST(TessellateLevel, GlyphCurvesKeepTheirToleranceAtTheLargestTextSize) {
    Shape2D s;
    AddCurvedDisc(s, 0, 0, 100);
    AddCurvedDisc(s, 300, 0, 100);
    double exact = 0.0, perimeter = 0.0;
    for (const Contour& c : s.GetContours()) {
        for (const Polyline& p : FlattenContour(c, 1.0, 0.001, 1e-6)) {
            exact += std::fabs(testing::PolygonArea(p));
            for (size_t i = 0; i + 1 < p.size(); ++i) perimeter += glm::length(p[i + 1] - p[i]);
        }
    }
    // The 500 x 200 box shows at least 495 units across; at level 2 text reaches 768 pixels.
    const double tolerance = 0.25 * 495.0 / GetShapeLODParams(3).textSizeThreshold;
    const double shortfall = exact - TriangleArea(TessellateLevel(s, 2, {}, true));
    EXPECT_GT(shortfall, 0.0);
    // A chord straying d from its curve cuts off two thirds of its length times d.
    EXPECT_LT(shortfall, 2.0 / 3.0 * perimeter * tolerance * 1.15);
}

}  // namespace
}  // namespace talvo::render

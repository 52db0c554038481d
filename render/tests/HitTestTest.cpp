/*
 * Tests the tessellation cache's byte budget and least-recently-used eviction, the segment and
 * triangle checks of point-in-mesh, and the two kinds of hit-test target that GeometryHitTest
 * builds. Cached targets are checked on shapes wound either way, on their cache entry lasting only
 * as long as the target, and on a failed creation that misses and logs an error on every hit test.
 * Contour-based targets are checked on a frame with a hole, open and closed strokes, and a
 * screen-space stroke.
 */
#include "geometry/hittest/GeometryHitTest.h"

#include <gtest/gtest.h>

#include "foundation/log/LogCapture.h"
#include "geometry/hittest/PointInMesh.h"
#include "render/backend/GeometryNames.h"
#include "render/tests/TestShapes.h"

namespace talvo::geometry::hittest {
namespace {

using render::testing::Grey;

// Builds one mesh of bytes / 8 two-float vertices with no indices, so the cache counts exactly
// `bytes` for it when bytes is a multiple of 8: 600000 gives 75000 vertices and UsedBytes reads
// 600000.
TessJobResult ResultOfSize(uint32_t bytes) {
    TessJobResult r(1);
    r[0].mesh = MeshData(VertexType::Position2, int32_t(bytes / 8), 0, false);
    return r;
}

TEST(TessellationCache, BudgetAndEviction) {
    int keys[4];
    // The budget is 1 MiB. 500000 + 500000 fits, but adding 600000 makes 1600000; dropping the
    // oldest still leaves 1100000, so both older entries go.
    TessellationCache cache(1048576);
    EXPECT_TRUE(cache.Insert(&keys[0], ResultOfSize(500000)));
    EXPECT_TRUE(cache.Insert(&keys[1], ResultOfSize(500000)));
    EXPECT_FALSE(cache.Insert(&keys[1], ResultOfSize(8)));  // present already
    EXPECT_TRUE(cache.Insert(&keys[2], ResultOfSize(600000)));  // evicts both older entries
    EXPECT_FALSE(cache.Contains(&keys[0]));
    EXPECT_FALSE(cache.Contains(&keys[1]));
    EXPECT_EQ(cache.UsedBytes(), 600000u);
    // 2000000 is larger than the whole budget, so even an empty cache cannot take it.
    EXPECT_FALSE(cache.Insert(&keys[3], ResultOfSize(2000000)));  // evicts everything, then refused
    EXPECT_EQ(cache.UsedBytes(), 0u);

    // A lookup makes an entry the last to go.
    cache.Insert(&keys[0], ResultOfSize(400000));
    cache.Insert(&keys[1], ResultOfSize(400000));
    EXPECT_NE(cache.Lookup(&keys[0]), nullptr);
    // Three entries of 400000 come to 1200000, over the budget, so one is evicted. The lookup made
    // keys[0] the most recent, which leaves keys[1] as the oldest.
    cache.Insert(&keys[2], ResultOfSize(400000));
    EXPECT_TRUE(cache.Contains(&keys[0]));
    EXPECT_FALSE(cache.Contains(&keys[1]));
    EXPECT_EQ(cache.Lookup(&keys[1]), nullptr);
    // Contains counts as neither a lookup nor a hit. Only the lookups above count, and only the
    // first found its entry.
    EXPECT_EQ(cache.Lookups(), 2u);
    EXPECT_EQ(cache.Hits(), 1u);
    cache.Remove(&keys[0]);
    EXPECT_EQ(cache.UsedBytes(), 400000u);

    // With a budget of zero, every insert is refused, even one of 8 bytes.
    TessellationCache off(0);
    EXPECT_FALSE(off.Insert(&keys[0], ResultOfSize(8)));
}

// The cases treat s as the segment from the origin to (10, 0). Distances are measured to the
// segment itself, so points past either end count only within tol of that end.
TEST(PointInMeshTest, SegmentTolerance) {
    const glm::vec2 s(10, 0);
    struct Case {
        glm::vec2 r;
        float tol;
        bool hit;
    } cases[] = {
        {{5, 1}, 1, true},       // exactly tol from the edge, beside its span
        {{5, 1.01f}, 1, false},
        {{-1, 0}, 1, true},      // on the extension, within tol of the end
        {{11.5f, 0.1f}, 1, false},  // beyond the end by more than tol, near the line
        {{-1.5f, 0}, 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(SegmentWithinTolerance(s, c.r, c.tol), c.hit) << c.r.x << "," << c.r.y;
    // A zero-length segment never reports a hit, even for a point lying on it.
    EXPECT_FALSE(SegmentWithinTolerance({0, 0}, {0, 0}, 1));
}

TEST(PointInMeshTest, TrianglesOfEitherWinding) {
    for (bool clockwise : {false, true}) {
        MeshData m(VertexType::Position2, 3, 3, false);
        *m.GetVertex<PositionVertex>(0) = {0, 0};
        *m.GetVertex<PositionVertex>(1) = clockwise ? PositionVertex{0, 10} : PositionVertex{10, 0};
        *m.GetVertex<PositionVertex>(2) = clockwise ? PositionVertex{10, 0} : PositionVertex{0, 10};
        for (int i = 0; i < 3; ++i) m.SetIndex(i, uint32_t(i));
        std::vector<DrawRange> ranges{{PrimitiveKind::Triangles, 0, 0, 3, 0, {}}};
        EXPECT_TRUE(PointInMesh({2, 2}, m, ranges, 0)) << clockwise;
        EXPECT_FALSE(PointInMesh({6, 6}, m, ranges, 0)) << clockwise;
        // (6, 6) is beyond the edge x + y = 10 by 2 / √2 ≈ 1.41, so a tolerance of 1.5 reaches it.
        // (-2, -2) is about 2.83 from the corner, out of reach of tolerance 1.
        EXPECT_TRUE(PointInMesh({6, 6}, m, ranges, 1.5f)) << clockwise;
        EXPECT_FALSE(PointInMesh({-2, -2}, m, ranges, 1)) << clockwise;
        // A range of fewer than three indices holds no triangle.
        EXPECT_FALSE(PointInMesh({2, 2}, m, {{PrimitiveKind::Triangles, 0, 0, 2, 0, {}}}, 0)) << clockwise;
    }
}

TEST(CachedTarget, HitsShapesOfEitherWinding) {
    GeometryHitTest tester;
    Shape2D rounded;  // its analytic strip winds clockwise
    rounded.MoveTo(0, 0);
    rounded.AddRoundedRect(20, 10, 3);
    Shape2D square;
    square.ClosePath();
    square.AddRect(0, 0, 10, 10);
    Shape2D reversed;
    reversed.ClosePath();
    // The corners are given in reverse order, so this rectangle winds the other way from `square`.
    reversed.AddRect(10, 10, 0, 0);
    for (const Shape2D* s : {&rounded, &square, &reversed}) {
        std::unique_ptr<CachedTarget> t = tester.CreateTarget(*s, false, 1);
        EXPECT_TRUE(t->HitTest(5, 5, 0));
        EXPECT_FALSE(t->HitTest(-3, 5, 1));
        EXPECT_TRUE(t->HitTest(-0.5f, 5, 1));
    }
    // The corner arc is centred at (3, 3) with radius 3. (0.2, 0.2) lies about 3.96 from that
    // centre, outside the rounded rectangle.
    EXPECT_FALSE(tester.CreateTarget(rounded, false, 1)->HitTest(0.2f, 0.2f, 0));  // the cut-off corner
}

TEST(CachedTarget, CachesAndFailsCleanly) {
    Shape2D square;
    square.ClosePath();
    square.AddRect(0, 0, 10, 10);
    GeometryHitTest tester;
    {
        std::unique_ptr<CachedTarget> t = tester.CreateTarget(square, true, 9);
        EXPECT_EQ(t->GetLOD(), 4);
        EXPECT_GT(tester.GetCache().UsedBytes(), 0u);
        EXPECT_TRUE(t->HitTest(1, 1, 0));
        // The hit test finds its tessellation in the cache, which counts as a hit.
        EXPECT_EQ(tester.GetCache().Hits(), 1u);
    }
    EXPECT_EQ(tester.GetCache().UsedBytes(), 0u);  // a target takes its entry with it

    GeometryHitTest noCache(0);
    std::unique_ptr<CachedTarget> t = noCache.CreateTarget(square, false, 0);
    log::LogCapture capture;
    // With a zero budget the target cannot be built. Each hit test logs the failure again and
    // misses, so the failure is not remembered.
    EXPECT_FALSE(t->HitTest(1, 1, 0));
    EXPECT_FALSE(t->HitTest(1, 1, 0));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              (std::vector<std::string>{"GeometryHitTest CachedTarget creation failed",
                                        "GeometryHitTest CachedTarget creation failed"}));
}

TEST(ContourBasedTarget, RingsHolesAndStrokes) {
    GeometryHitTest tester;
    Shape2D frame;  // a square with a square hole, in one contour
    frame.ClosePath();
    frame.AddRect(0, 0, 10, 10);
    frame.AddRect(3, 3, 7, 7);
    frame.NewContour();
    frame.AddLine(20, 0, 30, 0);  // open, stroked
    // Width 2 with butt caps gives a half-width of 1: y = 0.5 lies inside the stroke and y = 1.5
    // lies outside.
    frame.SetStrokeStyle(StrokeStyle(Grey(0), 2, LineCap::Butt, LineCap::Butt, LineJoin::Miter, 3));
    frame.NewContour();
    StrokeStyle screen(Grey(0), 5, LineCap::Round, LineCap::Round, LineJoin::Round, 3);
    screen.screenSpace = true;
    frame.AddLine(40, 0, 50, 0);
    frame.SetStrokeStyle(screen);
    frame.NewContour();
    frame.ClosePath();  // closed, stroked, not filled
    frame.AddRect(60, 0, 70, 10);
    // Turns off the fill of the last contour, so only its stroke of half-width 1 can be hit.
    frame.SetContourFill(frame.GetContourCount() - 1, 0);
    frame.SetStrokeStyle(StrokeStyle(Grey(0), 2, LineCap::Round, LineCap::Round, LineJoin::Miter, 3));

    std::unique_ptr<ContourBasedTarget> t = tester.CreateContourTarget(frame, 2);
    struct Case {
        float x, y, tol;
        bool hit;
    } cases[] = {
        {1, 1, 0, true},      // in the frame
        {5, 5, 0, false},     // in the hole
        {5, 5, 2.5f, true},   // within tolerance of the hole's ring
        {25, 0.5f, 0, true},  // the open stroke's outline
        {25, 1.5f, 0, false},
        {45, 0, 0, false},    // screen-space strokes are not hit-testable
        {45, 0, 2, false},
        {65, 5, 0, false},    // an unfilled closed contour is only its stroke
        {60.5f, 5, 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(t->HitTest(c.x, c.y, c.tol), c.hit) << c.x << "," << c.y << " tol " << c.tol;
    // Each polyline list ends with a point whose x is NaN.
    for (const auto& list : t->Polylines()) EXPECT_TRUE(std::isnan(list.back().x));
}

}  // namespace
}  // namespace talvo::geometry::hittest

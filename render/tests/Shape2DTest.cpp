#include "geometry/Shape2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <tuple>

#include "geometry/ArcGeometry.h"
#include "geometry/ContourFlattener.h"
#include "geometry/SegmentBounds.h"
#include "geometry/Tessellation.h"
#include "render/backend/GeometryNames.h"
#include "render/tests/TestShapes.h"

namespace talvo::render {
namespace {

using testing::Grey;
using testing::Text;
using V = glm::dvec2;
using B = TBounds2D<float>;

void ExpectBounds(const B& got, float x0, float y0, float x1, float y1, float tol = 1e-4f) {
    EXPECT_NEAR(got.min.x, x0, tol) << Text(got);
    EXPECT_NEAR(got.min.y, y0, tol) << Text(got);
    EXPECT_NEAR(got.max.x, x1, tol) << Text(got);
    EXPECT_NEAR(got.max.y, y1, tol) << Text(got);
}

// The same contours, each with the same verbs, points, styles, closing and tag.
void ExpectSameContours(const Shape2D& got, const Shape2D& expected) {
    ASSERT_EQ(got.GetContourCount(), expected.GetContourCount());
    for (size_t i = 0; i < got.GetContourCount(); ++i) {
        const Contour a = got.GetContour(i), b = expected.GetContour(i);
        EXPECT_EQ(a.verbs, b.verbs) << i;
        EXPECT_EQ(a.points, b.points) << i;
        EXPECT_EQ(std::tie(a.fillStyle, a.strokeStyle, a.closed, a.tag),
                  std::tie(b.fillStyle, b.strokeStyle, b.closed, b.tag)) << i;
    }
}

TEST(Shape2D, NewShape) {
    Shape2D s;
    EXPECT_FALSE(s.IsEmpty());
    EXPECT_EQ(s.GetVerbCount(), 0u);  // the bare contour holds nothing until drawn into
    EXPECT_TRUE(s.GetContours()[0].IsBareMove());
    EXPECT_FALSE(s.HasStroke());
    EXPECT_EQ(s.GetBounds(), B(glm::vec2(FLT_MAX), glm::vec2(-FLT_MAX)));
    ASSERT_EQ(s.GetFillStyles().size(), 1u);
    EXPECT_EQ(s.GetFillStyle(1), FillStyle(Color(0, 0, 0, 1)));
    EXPECT_EQ(s.SetStyle(FillStyle(Color(0, 0, 0, 1))), 1u);

    // Drawing without a move starts at the origin, in a new shape and after a contour ends.
    for (const bool afterContour : {false, true}) {
        Shape2D drawn;
        if (afterContour) {
            drawn.MoveTo(5, 5);
            drawn.LineTo(6, 6);
            drawn.NewContour();
        }
        drawn.LineTo(3, 4);
        drawn.ArcTo(0, 0, 90.0);
        const Contour& c = drawn.GetContours().back();
        EXPECT_EQ(c.verbs, (std::vector<PathVerb>{PathVerb::Move, PathVerb::Line, PathVerb::Arc})) << afterContour;
        ASSERT_EQ(c.points.size(), 5u);
        EXPECT_EQ(c.points[0], V(0, 0));
        EXPECT_EQ(c.points[1], V(3, 4));
        EXPECT_EQ(c.points[2], V(0, 0));  // the arc's centre
    }
}

TEST(Shape2D, MovesCollapseAndSubpathsClose) {
    Shape2D s;
    s.MoveTo(1, 1);
    s.MoveTo(2, 2);
    s.LineTo(3, 3);
    const Contour& c = s.GetContours()[0];
    EXPECT_EQ(c.verbs, (std::vector<PathVerb>{PathVerb::Move, PathVerb::Line}));
    EXPECT_EQ(c.points, (std::vector<V>{{2, 2}, {3, 3}}));

    // ClosePath closes the contour drawn after it: its sub-paths end with an explicit line home.
    Shape2D closed;
    closed.ClosePath();
    closed.MoveTo(0, 0);
    closed.LineTo(4, 0);
    closed.LineTo(4, 4);
    closed.MoveTo(10, 10);  // a second sub-path closes the first
    closed.LineTo(12, 10);
    closed.LineTo(10, 12);
    closed.LineTo(10, 10);  // already home: no extra line
    closed.NewContour();
    closed.NewContour();  // a second call reuses the bare contour
    ASSERT_EQ(closed.GetContours().size(), 2u);
    const Contour& tri = closed.GetContours()[0];
    EXPECT_TRUE(tri.closed);
    EXPECT_EQ(tri.verbs, (std::vector<PathVerb>{PathVerb::Move, PathVerb::Line, PathVerb::Line, PathVerb::Line, PathVerb::Move, PathVerb::Line,
                                               PathVerb::Line, PathVerb::Line}));
    EXPECT_EQ(tri.points[3], V(0, 0));
    EXPECT_TRUE(closed.GetContours()[1].IsBareMove());
    EXPECT_FALSE(closed.GetContours()[1].closed);
}

TEST(Shape2D, ArcsAndRoundedRects) {
    Shape2D s;
    s.MoveTo(1, 0);
    s.ArcTo(0, 0, 0.0);  // no angle
    s.ArcTo(1, 0, 90.0);  // centre on the current point
    EXPECT_EQ(s.GetVerbCount(), 1u);
    s.ArcTo(0, 0, 90.0);
    const Contour& c = s.GetContours()[0];
    ASSERT_EQ(c.points.size(), 4u);
    EXPECT_NEAR(c.points[2].x, kPi / 2, 1e-15);
    EXPECT_NEAR(c.points[3].x, 0.0, 1e-15);
    EXPECT_NEAR(c.points[3].y, 1.0, 1e-15);

    struct Case {
        double w, h, r, stored;
    } cases[] = {{10, 4, 9, 2}, {10, 4, -1, 0}, {10, 4, 1.5, 1.5}};
    for (const Case& k : cases) {
        Shape2D rr;
        rr.MoveTo(5, 5);
        rr.AddRoundedRect(k.w, k.h, k.r);
        EXPECT_TRUE(rr.IsRoundedRect());
        EXPECT_EQ(rr.GetContours()[0].points[2].x, k.stored);
        ExpectBounds(rr.GetBounds(), 5, 5, 15, 9);
    }
}

TEST(Shape2D, StylesAreDeduplicated) {
    Shape2D s;
    EXPECT_EQ(s.SetStyle(Grey(0.5f)), 2u);
    EXPECT_EQ(s.SetStyle(Grey(0.5f)), 2u);
    EXPECT_EQ(s.SetStyle(Grey(0.25f)), 3u);
    StrokeStyle stroke(Grey(1), 2, LineCap::Round, LineCap::Round, LineJoin::Round, 3);
    s.SetStrokeStyle(stroke);
    s.SetStrokeStyle(stroke);
    EXPECT_EQ(s.GetStrokeStyles().size(), 1u);
    EXPECT_TRUE(s.HasStroke());
    EXPECT_FALSE(s.HasScreenSpaceStroke());
    stroke.screenSpace = true;
    stroke.dash.dashPattern = 4;
    s.SetStrokeStyle(stroke);
    EXPECT_TRUE(s.HasScreenSpaceStroke());

    s.ResetStyles();
    EXPECT_EQ(s.GetFillStyles().size(), 1u);
    EXPECT_TRUE(s.GetStrokeStyles().empty());
    EXPECT_EQ(s.GetContours().back().fillStyle, 1u);
    EXPECT_FALSE(s.HasStroke());
}

// Gradients and bitmap fills are held apart from the fill itself: a copy must still be a value of
// its own, equal to the original until one of them moves, and a fill moved from must leave the
// one it went to whole.
TEST(Shape2D, FillCopiesAreValuesOfTheirOwn) {
    const FillStyle gradient = CreateLinearGradient(0, 0, 4, 0, {{Color(1, 0, 0, 1), 0.0f}, {Color(0, 0, 1, 1), 1.0f}},
                                                    GradientSpread::Pad, GradientUnit::Point);
    const FillStyle bitmap(BitmapFillDef(7, nullptr, BitmapWrapMode::Clamp, glm::mat3(2.0f)));
    for (const FillStyle& original : {gradient, bitmap}) {
        FillStyle copy = original;
        EXPECT_EQ(copy, original);
        copy.Transform(2, 0, 0, 2, 5, 5);
        EXPECT_NE(copy, original) << copy;
        FillStyle assigned;
        assigned = original;
        EXPECT_EQ(assigned, original);
        const FillStyle taken = std::move(assigned);
        EXPECT_EQ(taken, original);
        EXPECT_EQ(taken.GetKind(), original.GetKind());
    }
    EXPECT_EQ(gradient.GetGradient()->matrix, glm::mat3(1.0f)) << "the original did not move with its copy";
    EXPECT_EQ(bitmap.GetBitmap()->imageId, 7u);
    EXPECT_EQ(gradient.GetBitmap(), nullptr);
    EXPECT_EQ(FillStyle(Grey(0.5f)).GetGradient(), nullptr);
}

// A shape of many colours finds its solid fills through an index: it must answer as the walk over
// the list does, for colours met before, -0 against +0, colours with a NaN (equal to nothing),
// and after the styles are reset, copied or appended elsewhere. Room reserved for the fills, before
// any is drawn or once the index holds some, changes no answer.
TEST(Shape2D, ManyColoursAreDeduplicatedAsFew) {
    auto colour = [](int i) { return FillStyle(Color(static_cast<float>(i % 17) / 16.0f, static_cast<float>(i / 17) / 64.0f, 0.5f, 1.0f)); };
    for (const int reserveAt : {-1, 0, 500}) {
        SCOPED_TRACE(reserveAt);
        Shape2D reserved;
        for (int i = 0; i < 1000; ++i) {
            if (i == reserveAt) reserved.ReserveStyles(1000, 0);
            EXPECT_EQ(reserved.SetStyle(colour(i)), static_cast<uint32_t>(i + 2));
        }
        for (int i = 999; i >= 0; i -= 7) EXPECT_EQ(reserved.SetStyle(colour(i)), static_cast<uint32_t>(i + 2));
    }
    Shape2D s;
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(s.SetStyle(colour(i)), static_cast<uint32_t>(i + 2));
    for (int i = 999; i >= 0; i -= 7) EXPECT_EQ(s.SetStyle(colour(i)), static_cast<uint32_t>(i + 2));
    EXPECT_EQ(s.SetStyle(FillStyle(Color(0.0f, 0.0f, 0.0f, 1.0f))), 1u);
    EXPECT_EQ(s.SetStyle(FillStyle(Color(-0.0f, -0.0f, -0.0f, 1.0f))), 1u);
    const FillStyle nan(Color(std::nanf(""), 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(s.SetStyle(nan), 1002u);
    EXPECT_EQ(s.SetStyle(nan), 1003u);
    EXPECT_EQ(s.SetStyle(Grey(0.5f)), s.SetStyle(Grey(0.5f)));
    const uint32_t count = static_cast<uint32_t>(s.GetFillStyles().size());

    Shape2D copy = *s.Clone();
    EXPECT_EQ(copy.SetStyle(colour(500)), 502u);
    Shape2D target;
    target.SetStyle(colour(3));
    target.Append(s.Clone());
    EXPECT_EQ(target.GetFillStyles().size(), count);  // black and colour 3 were there already
    EXPECT_EQ(target.SetStyle(colour(3)), 2u);

    s.ResetStyles();
    for (int i = 0; i < 40; ++i) EXPECT_EQ(s.SetStyle(colour(1000 + i)), static_cast<uint32_t>(i + 2));
    EXPECT_EQ(s.SetStyle(colour(999)), 42u);
}

TEST(Shape2D, AppendRemapsStyles) {
    auto other = Shape2D::Create();
    other->SetStyle(Grey(0.5f));  // other's fill 2
    other->SetStrokeStyle(StrokeStyle(Grey(0.1f), 1, LineCap::Round, LineCap::Round, LineJoin::Round, 3));
    other->AddRect(0, 0, 1, 1);
    other->NewContour();
    other->SetContourFill(other->GetContourCount() - 1, 1);  // other's default black
    other->AddLine(0, 0, 1, 1);

    Shape2D s;
    s.SetStyle(Grey(0.5f));
    s.SetStyle(Grey(0.9f));  // this shape: black 1, 0.5 grey 2, 0.9 grey 3
    s.Append(std::move(other));
    const auto& contours = s.GetContours();
    ASSERT_EQ(contours.size(), 2u);  // this shape's bare contour was dropped
    EXPECT_EQ(contours[0].fillStyle, 2u);
    EXPECT_EQ(contours[0].strokeStyle, 1u);
    EXPECT_EQ(contours[1].fillStyle, 1u);
    EXPECT_EQ(contours[1].strokeStyle, 0u);
    EXPECT_EQ(s.GetFillStyles().size(), 3u);

    Shape2D copy = *s.Clone();
    EXPECT_EQ(copy.GetContours()[0].points, contours[0].points);
    EXPECT_EQ(copy.GetStrokeStyles(), s.GetStrokeStyles());
}

// A merged shape starts with only its default black and takes the first member's fills in their
// order; later members find the fills it holds instead of adding them again.
TEST(Shape2D, AppendIntoAFreshShapeKeepsTheMembersFills) {
    const auto member = [] {
        auto shape = Shape2D::Create();
        shape->SetStyle(Grey(0.5f));
        shape->AddRect(0, 0, 1, 1);
        shape->NewContour();
        shape->SetStyle(Grey(0.25f));
        shape->AddRect(2, 2, 3, 3);
        shape->NewContour();
        shape->SetStyle(Grey(0.0f));  // the default black: fill 1
        shape->AddRect(4, 4, 5, 5);
        return shape;
    };
    Shape2D merged;
    merged.Append(member());
    merged.Append(member());
    ASSERT_EQ(merged.GetFillStyles().size(), 3u);
    EXPECT_EQ(merged.GetFillStyle(2), Grey(0.5f));
    EXPECT_EQ(merged.GetFillStyle(3), Grey(0.25f));
    const std::vector<uint32_t> fills = {2, 3, 1, 2, 3, 1};
    ASSERT_EQ(merged.GetContourCount(), fills.size());
    for (size_t i = 0; i < fills.size(); ++i) EXPECT_EQ(merged.GetContours()[i].fillStyle, fills[i]) << i;
    EXPECT_EQ(merged.SetStyle(Grey(0.25f)), 3u);
}

// Appending a member placed by a transform must give what transforming a copy of it and
// appending that gives, into a fresh shape and into one holding fills and strokes already.
TEST(Shape2D, AppendTransformedIsTransformThenAppend) {
    const auto member = [](bool gradient) {
        auto shape = Shape2D::Create();
        shape->SetStyle(gradient ? CreateLinearGradient(0, 0, 4, 0, {{Color(1, 0, 0, 1), 0.0f}, {Color(0, 0, 1, 1), 1.0f}},
                                                        GradientSpread::Pad, GradientUnit::Point)
                                 : Grey(0.5f));
        shape->AddRect(0, 0, 4, 2);
        shape->NewContour();
        shape->SetStrokeStyle(StrokeStyle(Grey(0.1f), 2, LineCap::Round, LineCap::Round, LineJoin::Round, 3));
        shape->MoveTo(1, 1);
        shape->QuadTo(2, 3, 3, 1);
        shape->CubicTo(3, 0, 2, -1, 1, 0);
        return shape;
    };
    const auto target = [](bool holdsStyles) {
        auto shape = Shape2D::Create();
        if (holdsStyles) {
            shape->SetStyle(Grey(0.5f));
            shape->SetStrokeStyle(StrokeStyle(Grey(0.3f), 1, LineCap::Round, LineCap::Round, LineJoin::Round, 3));
            shape->AddRect(-3, -3, -1, -1);
            shape->NewContour();
        }
        return shape;
    };
    const double m[6] = {0.5, -1.25, 2.0, 0.75, 10.0, -3.0};
    for (const bool gradient : {false, true}) {
        for (const bool holdsStyles : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "gradient " << gradient << ", target with styles " << holdsStyles);
            auto expected = target(holdsStyles);
            auto placed = member(gradient);
            placed->Transform(m[0], m[1], m[2], m[3], m[4], m[5]);
            expected->Append(std::move(placed));
            auto got = target(holdsStyles);
            const auto source = member(gradient);
            ASSERT_TRUE(got->AppendTransformed(*source, m[0], m[1], m[2], m[3], m[4], m[5]));
            ExpectSameContours(*got, *expected);
            EXPECT_TRUE(std::ranges::equal(got->GetFillStyles(), expected->GetFillStyles()));
            EXPECT_EQ(got->GetStrokeStyles(), expected->GetStrokeStyles());
            EXPECT_EQ(got->GetBounds(), expected->GetBounds());
            // The source is left as it was.
            EXPECT_EQ(source->GetContour(0).points, member(gradient)->GetContour(0).points);
        }
    }

    // An arc's entries are not all points: such a shape is left to the copy and its transform.
    auto arc = Shape2D::Create();
    arc->MoveTo(2, 0);
    arc->ArcTo(0, 0, 90.0);
    auto untouched = target(true);
    EXPECT_FALSE(untouched->AppendTransformed(*arc, m[0], m[1], m[2], m[3], m[4], m[5]));
    EXPECT_EQ(untouched->GetContourCount(), target(true)->GetContourCount());
}

// A member is appended in place only while every entry of it is a point, however it was drawn:
// arcs and rounded rectangles by their calls, verbs a caller writes itself, contours added or
// appended from other shapes, and drawing that goes on after an append. Points drawn those ways
// stay appendable.
TEST(Shape2D, AppendTransformedTakesOnlyShapesOfPoints) {
    const auto writeWhole = [](std::vector<PathVerb> verbs, std::vector<V> points) {
        return [verbs, points](Shape2D& s) {
            s.AddClosedSolidPointSubpaths(Color(0.5f, 0.5f, 0.5f, 1.0f), verbs.size(), points.size(), [&](PathVerb* v, V* p) {
                std::copy(verbs.begin(), verbs.end(), v);
                std::copy(points.begin(), points.end(), p);
                return Shape2D::WrittenSubpaths{verbs.size(), points.size(), 0};
            });
        };
    };
    const auto arcShape = [] {
        auto arc = Shape2D::Create();
        arc->MoveTo(2, 0);
        arc->ArcTo(0, 0, 90.0);
        return arc;
    };
    struct Case {
        const char* name;
        std::function<void(Shape2D&)> draw;
        bool points;
    };
    const std::vector<Case> cases = {
        {"lines and curves", [](Shape2D& s) { s.AddRect(0, 0, 1, 1); s.NewContour(); s.MoveTo(0, 0); s.QuadTo(1, 1, 2, 0); s.CubicTo(1, 1, 2, 2, 3, 0); }, true},
        {"written whole", writeWhole({PathVerb::Move, PathVerb::Line, PathVerb::Quad}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}), true},
        {"an arc after lines", [](Shape2D& s) { s.AddRect(0, 0, 1, 1); s.MoveTo(2, 0); s.ArcTo(0, 0, 90.0); }, false},
        {"an elliptic arc", [](Shape2D& s) { s.MoveTo(0, 0); s.EllipticalArcTo(1, 2, 0, 0, 1, 3, 3); }, false},
        {"a rounded rectangle", [](Shape2D& s) { s.MoveTo(0, 0); s.AddRoundedRect(4, 2, 1); }, false},
        {"an arc written in room", [](Shape2D& s) {
             const Shape2D::SubpathRoom room = s.StartSubpath(2, 4);
             room.verbs[0] = PathVerb::Move;
             room.verbs[1] = PathVerb::Arc;
             const V entries[] = {V(2, 0), V(0, 0), V(1.5, 0), V(0, 2)};
             std::copy(std::begin(entries), std::end(entries), room.points);
         }, false},
        {"an arc contour added", [arcShape](Shape2D& s) { s.AddRect(0, 0, 1, 1); s.AddContour(arcShape()->GetContour(0)); }, false},
        {"an arc shape appended", [arcShape](Shape2D& s) { s.AddRect(0, 0, 1, 1); s.NewContour(); s.Append(arcShape()); }, false},
        {"a shape of points appended", [](Shape2D& s) { auto box = Shape2D::Create(); box->AddRect(0, 0, 1, 1); s.Append(std::move(box)); }, true},
        {"an arc after an append", [](Shape2D& s) {
             auto box = Shape2D::Create();
             box->AddRect(0, 0, 1, 1);
             ASSERT_TRUE(s.AppendTransformed(*box, 1, 0, 0, 1, 0, 0));
             s.MoveTo(2, 0);
             s.ArcTo(0, 0, 90.0);
         }, false},
    };
    for (const Case& c : cases) {
        Shape2D member;
        c.draw(member);
        Shape2D target;
        target.AddRect(-3, -3, -1, -1);
        const size_t contours = target.GetContourCount();
        EXPECT_EQ(target.AppendTransformed(member, 2, 0, 0, 2, 1, 1), c.points) << c.name;
        if (!c.points) EXPECT_EQ(target.GetContourCount(), contours) << c.name;
    }
}

// A run of members appended with the fills they found remembered must give what transforming
// copies and appending them gives: colours coming back after others, a member of many colours,
// members of a colour with a NaN (never equal, so always added, however alike), and members whose
// fills the remembered ones do not cover (a gradient, strokes) appended between the plain ones.
TEST(Shape2D, AppendTransformedRunsRememberFillsExactly) {
    const auto solid = [](std::initializer_list<float> greys) {
        auto shape = Shape2D::Create();
        double x = 0.0;
        for (const float grey : greys) {
            shape->SetStyle(std::isnan(grey) ? FillStyle(Color(grey, 0.0f, 0.0f, 1.0f)) : Grey(grey));
            shape->AddRect(x, 0, x + 2, 1);
            shape->ClosePath();
            x += 3.0;
        }
        return shape;
    };
    auto gradient = Shape2D::Create();
    gradient->SetStyle(CreateLinearGradient(0, 0, 4, 0, {{Color(1, 0, 0, 1), 0.0f}, {Color(0, 0, 1, 1), 1.0f}},
                                            GradientSpread::Pad, GradientUnit::Point));
    gradient->AddRect(0, 0, 4, 2);
    auto stroked = solid({0.5f});
    stroked->SetStrokeStyle(StrokeStyle(Grey(0.1f), 2, LineCap::Round, LineCap::Round, LineJoin::Round, 3));
    stroked->AddLine(0, 0, 1, 1);
    const float nan = std::nanf("");
    // Past 32 fills the shape finds its fills through its colour index.
    std::vector<float> many;
    for (int i = 0; i < 14; ++i) many.push_back(static_cast<float>(i) / 64.0f);
    std::vector<std::unique_ptr<Shape2D>> members;
    for (const auto& greys : std::vector<std::vector<float>>{
             {0.5f}, {0.5f}, {0.25f}, {0.5f}, {0.75f, 0.25f}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {0.6f}, {nan}, {nan},
             {nan, 0.5f}, many, {0.25f}, {1.0f / 64.0f}, {0.95f, 0.96f, 0.97f, 0.98f, 0.99f, 0.94f, 0.93f, 0.92f,
             0.91f, 0.9f, 0.89f, 0.88f, 0.87f, 0.86f, 0.85f, 0.84f}, {0.5f}, {0.84f}}) {
        auto member = Shape2D::Create();
        for (const float grey : greys) {
            member->SetStyle(std::isnan(grey) ? FillStyle(Color(grey, 0.0f, 0.0f, 1.0f)) : Grey(grey));
            member->AddRect(0, 0, 2, 1);
            member->ClosePath();
        }
        members.push_back(std::move(member));
        // A member left with a lone move in its last contour, which the next member's append drops.
        if (members.size() == 3) members.back()->MoveTo(9, 9);
        if (members.size() == 4) members.push_back(gradient->Clone());
        if (members.size() == 8) members.push_back(stroked->Clone());
    }
    const double m[6] = {1.0, 0.0, 0.0, 1.0, 7.0, -2.5};
    // Targets: a fresh shape, one of two colours, and one whose last contour holds a lone move.
    for (const int target : {0, 1, 2}) {
        SCOPED_TRACE(::testing::Message() << "target " << target);
        const auto make = [&] {
            auto shape = target == 0 ? Shape2D::Create() : solid({0.25f, 0.9f});
            if (target == 2) shape->MoveTo(4, 4);
            return shape;
        };
        auto expected = make();
        for (const auto& member : members) {
            auto placed = member->Clone();
            placed->Transform(m[0], m[1], m[2], m[3], m[4], m[5]);
            expected->Append(std::move(placed));
        }
        // One append at a time, and plain runs that hand each member they refuse to one append
        // (as a merge does), the lists growing from the shape's own room as members come.
        for (const bool runs : {false, true}) {
            SCOPED_TRACE(runs ? "plain runs" : "one by one");
            auto got = make();
            Shape2D::RecentFills recent;
            std::optional<Shape2D::PlainRun> run;
            for (const auto& member : members) {
                if (runs) {
                    if (!run) run.emplace(*got, &recent);
                    if (run->Append(*member, m[0], m[1], m[2], m[3], m[4], m[5])) continue;
                    run.reset();
                }
                ASSERT_TRUE(got->AppendTransformed(*member, m[0], m[1], m[2], m[3], m[4], m[5], &recent));
            }
            run.reset();
            ExpectSameContours(*got, *expected);
            ASSERT_EQ(got->GetFillStyles().size(), expected->GetFillStyles().size());
            for (size_t i = 0; i < got->GetFillStyles().size(); ++i) {
                // Compared bit for bit: a NaN colour never equals itself.
                const Color* a = got->GetFillStyles()[i].GetColor();
                const Color* b = expected->GetFillStyles()[i].GetColor();
                ASSERT_EQ(a == nullptr, b == nullptr) << i;
                if (a != nullptr) {
                    EXPECT_EQ(std::memcmp(a, b, sizeof(Color)), 0) << i;
                }
            }
            EXPECT_EQ(got->GetStrokeStyles(), expected->GetStrokeStyles());
        }
    }
}

TEST(Shape2D, Bounds) {
    Shape2D line;
    line.AddLine(0, 0, 10, 0);
    line.SetStrokeStyle(StrokeStyle(Grey(0), 4, LineCap::Round, LineCap::Round, LineJoin::Round, 3));
    ExpectBounds(line.GetBounds(), -2, -2, 12, 2);
    StrokeStyle screen(Grey(0), 4, LineCap::Round, LineCap::Round, LineJoin::Round, 3);
    screen.screenSpace = true;
    line.SetStrokeStyle(screen);
    ExpectBounds(line.GetBounds(), 0, 0, 10, 0);

    Shape2D cubic;
    cubic.MoveTo(0, 0);
    cubic.CubicTo(0, 10, 10, 10, 10, 0);
    EXPECT_EQ(cubic.GetBounds().max.y, 7.5f);
    // Cached until the geometry changes.
    cubic.LineTo(20, -3);
    ExpectBounds(cubic.GetBounds(), 0, -3, 20, 7.5f);

    // Segment extents beyond the end points.
    struct Case {
        const char* name;
        TBounds2D<double> got;
        double x0, y0, x1, y1;
    } cases[] = {
        {"quad", QuadBounds({0, 0}, {5, 10}, {10, 0}), 0, 0, 10, 5},
        {"half circle ccw", ArcBounds({1, 0}, {0, 0}, kPi), -1, 0, 1, 1},
        {"half circle cw", ArcBounds({1, 0}, {0, 0}, -kPi), -1, -1, 1, 0},
        {"full turn", ArcBounds({2, 0}, {0, 0}, 3 * kPi), -2, -2, 2, 2},
        {"small arc", ArcBounds({1, 0}, {0, 0}, 0.5), std::cos(0.5), 0, 1, std::sin(0.5)},
        {"ellipse half", EllipticalArcBounds({-2, 0}, {2, 1}, 0, false, true, {2, 0}), -2, -1, 2, 0},
        {"rotated ellipse", EllipticalArcBounds({0, -2}, {2, 1}, kPi / 2, false, false, {0, 2}), -1, -2, 0, 2},
        {"zero radius", EllipticalArcBounds({0, 0}, {0, 1}, 0, false, false, {3, 4}), 0, 0, 3, 4},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.got.min.x, c.x0, 1e-9) << c.name;
        EXPECT_NEAR(c.got.min.y, c.y0, 1e-9) << c.name;
        EXPECT_NEAR(c.got.max.x, c.x1, 1e-9) << c.name;
        EXPECT_NEAR(c.got.max.y, c.y1, 1e-9) << c.name;
    }
}

TEST(Shape2D, ArcCentreForm) {
    // SVG's worked half-ellipse: from (-2, 0) to (2, 0) with radii (2, 1).
    ArcCentreForm arc = ConvertArcToCentre({-2, 0}, {2, 1}, 0, false, true, {2, 0});
    EXPECT_NEAR(arc.centre.x, 0, 1e-12);
    EXPECT_NEAR(arc.centre.y, 0, 1e-12);
    EXPECT_NEAR(arc.startAngle, kPi, 1e-12);
    EXPECT_NEAR(arc.sweepAngle, kPi, 1e-12);
    EXPECT_NEAR(ConvertArcToCentre({-2, 0}, {2, 1}, 0, false, false, {2, 0}).sweepAngle, -kPi, 1e-12);
    // Radii too small to reach grow until they do.
    ArcCentreForm grown = ConvertArcToCentre({0, 0}, {1, 1}, 0, false, true, {4, 0});
    EXPECT_NEAR(grown.rx, 2, 1e-12);
    EXPECT_NEAR(grown.centre.x, 2, 1e-12);
    // Quarter circle, large arc: three quarters the other way round.
    ArcCentreForm large = ConvertArcToCentre({1, 0}, {1, 1}, 0, true, true, {0, 1});
    EXPECT_NEAR(large.centre.x, 1, 1e-12);
    EXPECT_NEAR(large.centre.y, 1, 1e-12);
    EXPECT_NEAR(large.sweepAngle, 1.5 * kPi, 1e-12);
    ArcCentreForm same = ConvertArcToCentre({3, 3}, {1, 1}, 0, false, false, {3, 3});
    EXPECT_EQ(same.centre, V(3, 3));
    EXPECT_EQ(same.rx, 0.0);
}

TEST(Shape2D, TransformScalesStrokesAndMovesFills) {
    Shape2D s;
    s.AddLine(0, 0, 10, 0);
    s.SetStrokeStyle(StrokeStyle(Grey(0), 3, LineCap::Round, LineCap::Round, LineJoin::Round, 3));
    s.NewContour();
    s.AddLine(0, 0, 1, 1);
    s.SetStrokeStyle(StrokeStyle());  // width -1
    s.Transform(2, 0, 0, 2, 1, 1);
    EXPECT_FLOAT_EQ(s.GetStrokeStyles()[0].width, 6.0f);
    EXPECT_EQ(s.GetStrokeStyles()[1].width, -1.0f);
    EXPECT_EQ(s.GetContours()[0].points[1], V(21, 1));
    // The second stroke's negative width shrinks its box, inside the first.
    ExpectBounds(s.GetBounds(), -2, -2, 24, 4);
}

TEST(Shape2D, TransformsNearTheIdentityGiveWhatTheFormulaGives) {
    // Each point as x' = a x + b y + e, y' = c x + d y + f gives it, to the sign of a zero: the
    // identity's shortcut must agree, and zeros of other signs in the transform take the formula.
    const V points[] = {V(-0.0, 3.5), V(0.0, -0.0), V(1e300, -7.25), V(-2.0, 0.1), V(-0.0, -0.0)};
    const double transforms[][6] = {{1, 0, 0, 1, 0, 0}, {1, -0.0, 0, 1, 0, 0}, {1, 0, 0, 1, -0.0, -0.0},
                                    {1, 0, -0.0, 1, 0, -0.0}, {1, 0, 0, 1, 0, 1e-300}};
    for (const auto& t : transforms) {
        Shape2D s;
        s.MoveTo(points[0]);
        for (size_t i = 1; i < std::size(points); ++i) s.LineTo(points[i]);
        s.Transform(t[0], t[1], t[2], t[3], t[4], t[5]);
        const Contour c = s.GetContours()[0];
        ASSERT_EQ(c.points.size(), std::size(points));
        for (size_t i = 0; i < std::size(points); ++i) {
            const V p = points[i];
            const V want(t[0] * p.x + t[1] * p.y + t[4], t[2] * p.x + t[3] * p.y + t[5]);
            EXPECT_EQ(c.points[i], want) << i;
            EXPECT_EQ(std::signbit(c.points[i].x), std::signbit(want.x)) << i;
            EXPECT_EQ(std::signbit(c.points[i].y), std::signbit(want.y)) << i;
        }
    }
}

// Flattened points of the transformed shape, mapped back, must lie on the original curve.
double MaxDistanceFromCircle(const Shape2D& shape, double a, double b, double c, double d, double e, double f,
                             glm::dvec2 centre, double radius) {
    double det = a * d - b * c, worst = 0.0;
    for (const Contour& contour : shape.GetContours()) {
        for (const Polyline& line : FlattenContour(contour, 1.0, 0.05)) {
            for (glm::dvec2 p : line) {
                glm::dvec2 q = p - glm::dvec2(e, f);
                glm::dvec2 back((d * q.x - b * q.y) / det, (-c * q.x + a * q.y) / det);
                worst = std::max(worst, std::fabs(glm::length(back - centre) - radius));
            }
        }
    }
    return worst;
}

TEST(Shape2D, TransformRebuildsArcParameters) {
    struct T {
        const char* name;
        double a, b, c, d, e, f;
    } transforms[] = {
        {"uniform", 3, 0, 0, 3, 5, 7},
        {"rotation", 0, -2, 2, 0, 1, 0},
        {"mirror", -1, 0, 0, 1, 0, 0},
        {"stretch", 3, 0, 0, 0.5, 0, 0},
        {"shear", 1, 0.75, 0, 1, -2, 3},
    };
    for (const T& t : transforms) {
        SCOPED_TRACE(t.name);
        Shape2D circle;  // three quarters about the origin, then an elliptical quarter back to the start
        circle.MoveTo(1, 0);
        circle.ArcTo(0, 0, 270.0);
        circle.EllipticalArcTo(1, 1, 0, 0, 1, 1, 0);
        circle.Transform(t.a, t.b, t.c, t.d, t.e, t.f);
        EXPECT_LT(MaxDistanceFromCircle(circle, t.a, t.b, t.c, t.d, t.e, t.f, {0, 0}, 1.0), 1e-9);

        // The rounded rectangle keeps its area scaled by the determinant and its corners on circles.
        Shape2D rr;
        rr.MoveTo(1, 2);
        rr.AddRoundedRect(6, 4, 1);
        rr.SetStyle(Grey(0.5f));
        double area = testing::TriangleArea(Tessellate(rr, 80, 0.01f, {}));
        rr.Transform(t.a, t.b, t.c, t.d, t.e, t.f);
        double moved = testing::TriangleArea(Tessellate(rr, 80, 0.01f, {}));
        EXPECT_NEAR(moved, area * std::fabs(t.a * t.d - t.b * t.c), area * 1e-3);
        B bounds = rr.GetBounds();
        glm::dvec2 corner0(t.a * 1 + t.b * 2 + t.e, t.c * 1 + t.d * 2 + t.f);
        glm::dvec2 corner1(t.a * 7 + t.b * 6 + t.e, t.c * 7 + t.d * 6 + t.f);
        if (t.b == 0 && t.c == 0) {  // axis-aligned: the transformed box is exact
            ExpectBounds(bounds, float(std::min(corner0.x, corner1.x)), float(std::min(corner0.y, corner1.y)),
                         float(std::max(corner0.x, corner1.x)), float(std::max(corner0.y, corner1.y)), 1e-4f);
        }
    }
}

TEST(Shape2D, TransformKeepsSimilarRoundedRectsAnalytic) {
    Shape2D rr;
    rr.MoveTo(1, 2);
    rr.AddRoundedRect(6, 4, 1);
    rr.Transform(-2, 0, 0, 2, 0, 0);
    ASSERT_TRUE(rr.IsRoundedRect());
    const Contour& c = rr.GetContours()[0];
    EXPECT_EQ(c.points[0], V(-14, 4));
    EXPECT_EQ(c.points[1], V(12, 8));
    EXPECT_EQ(c.points[2].x, 2.0);

    rr.Transform(1, 0, 0, 3, 0, 0);
    EXPECT_FALSE(rr.IsRoundedRect());
    EXPECT_TRUE(rr.GetContours()[0].closed);
}

// Contours of plain points move point by point where they lie; one whose points do not match its
// verbs (filled from outside) keeps only what its verbs read, as a rebuilt contour does.
TEST(Shape2D, TransformKeepsOnlyWhatTheVerbsRead) {
    struct Case {
        const char* name;
        std::vector<PathVerb> verbs;
        std::vector<V> points, expected;
        size_t verbsKept;
    };
    const std::vector<Case> cases = {
        {"lines and curves", {PathVerb::Move, PathVerb::Line, PathVerb::Quad, PathVerb::Cubic},
         {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}},
         {{5, 7}, {7, 7}, {7, 9}, {9, 9}, {9, 11}, {11, 11}, {11, 13}}, 4},
        {"a point too many", {PathVerb::Move, PathVerb::Line}, {{0, 0}, {1, 0}, {4, 4}}, {{5, 7}, {7, 7}}, 2},
        {"a point too few", {PathVerb::Move, PathVerb::Quad}, {{0, 0}, {1, 0}}, {{5, 7}}, 1},
    };
    for (const Case& c : cases) {
        Shape2D s;
        Contour contour;
        contour.verbs = c.verbs;
        contour.points = c.points;
        s.AddContour(contour);
        s.Transform(2, 0, 0, 2, 5, 7);
        EXPECT_EQ(s.GetContours()[0].points, c.expected) << c.name;
        EXPECT_EQ(s.GetContours()[0].verbs.size(), c.verbsKept) << c.name;
    }
}

// The contours of a shape lie in one list of verbs and one of points, each contour a range of them:
// a contour rewritten into more or fewer entries (an arc under a stretch) and an append of another
// shape must leave every other contour on its own geometry.
TEST(Shape2D, ContoursKeepTheirOwnGeometryThroughTransformAndAppend) {
    Shape2D s;
    s.AddRect(0, 0, 1, 1);
    s.NewContour();
    s.MoveTo(2, 0);
    s.ArcTo(0, 0, 90.0);  // to (0, 2)
    s.NewContour();
    s.AddLine(3, 3, 4, 4);
    s.Transform(2, 0, 0, 1, 10, 0);  // a stretch: the circular arc becomes elliptical
    ASSERT_EQ(s.GetContours().size(), 3u);
    EXPECT_EQ(s.GetContours()[0].points, (std::vector<V>{{10, 0}, {12, 0}, {12, 1}, {10, 1}, {10, 0}}));
    EXPECT_EQ(s.GetContours()[1].verbs, (std::vector<PathVerb>{PathVerb::Move, PathVerb::Elliptic}));
    EXPECT_EQ(s.GetContours()[1].points.back(), V(10, 2));
    EXPECT_EQ(s.GetContours()[2].points, (std::vector<V>{{16, 3}, {18, 4}}));

    Shape2D target;
    target.AddLine(-1, -1, -2, -2);
    target.NewContour();
    target.Append(s.Clone());
    ASSERT_EQ(target.GetContours().size(), 4u);  // the bare contour gave way
    EXPECT_EQ(target.GetContours()[0].points, (std::vector<V>{{-1, -1}, {-2, -2}}));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(target.GetContours()[i + 1].verbs, s.GetContours()[i].verbs) << i;
        EXPECT_EQ(target.GetContours()[i + 1].points, s.GetContours()[i].points) << i;
    }
    target.LineTo(5, 5);  // drawing goes on in the last contour
    EXPECT_EQ(target.GetContours().back().points, (std::vector<V>{{16, 3}, {18, 4}, {5, 5}}));
    EXPECT_EQ(target.GetVerbCount(), 3 + s.GetVerbCount());
}

TEST(Shape2D, AddContourAndCollinear) {
    Shape2D s;
    const std::vector<PathVerb> verbs = {PathVerb::Move, PathVerb::Line};
    const std::vector<V> points = {{0, 0}, {1, 1}};
    Contour c;
    c.verbs = verbs;
    c.points = points;
    c.fillStyle = 0;
    c.strokeStyle = 0;
    c.tag = 3;
    c.closed = true;
    s.AddContour(c);
    EXPECT_EQ(s.GetContours().size(), 1u);  // the bare contour was reused
    s.AddContour(c);
    EXPECT_EQ(s.GetContours().size(), 2u);
    EXPECT_EQ(s.GetContourTag(), 3u);
    EXPECT_TRUE(s.GetContours()[1].closed);

    EXPECT_FALSE(IsCollinear({{0, 0}, {1, 1}}));
    EXPECT_TRUE(IsCollinear({{0, 0}, {1, 1}, {3, 3}, {-1, -1}}));
    EXPECT_FALSE(IsCollinear({{0, 0}, {1, 1}, {3, 3}, {3, 4}}));
}

// A sub-path written whole as a closed solid contour must leave the shape as the calls it stands
// for do: a closed path and an open one (closed by a line back to its start), with curves, into
// a fresh shape, after an open contour, and into a shape of many colours whose fills go through
// the index, with a colour it already holds and a new one.
TEST(Shape2D, AClosedSolidSubpathIsDrawnAsTheCallsItStandsFor) {
    struct Step {
        PathVerb verb;
        V control;
        V to;
    };
    const std::vector<std::vector<Step>> paths = {
        {{PathVerb::Line, {}, {4, 0}}, {PathVerb::Line, {}, {4, 3}}, {PathVerb::Line, {}, {0, 3}}, {PathVerb::Line, {}, {0, 0}}},
        {{PathVerb::Quad, {2, -1}, {4, 0}}, {PathVerb::Line, {}, {4, 3}}, {PathVerb::Line, {}, {1, 3}}},
    };
    const std::vector<std::function<void(Shape2D&)>> befores = {
        [](Shape2D&) {},
        [](Shape2D& s) {
            s.SetStrokeStyle(StrokeStyle(Grey(1), 2, LineCap::Round, LineCap::Round, LineJoin::Round, 3));
            s.AddLine(V(5, 5), V(9, 9));
            s.NewContour();
        },
        [](Shape2D& s) {
            for (int i = 0; i < 40; ++i) s.SetStyle(Grey(static_cast<float>(i) / 64.0f));
            s.AddRect(V(0, 0), V(1, 1));
            s.EndContour();
        },
    };
    // Black is the default fill a new shape holds.
    for (const Color colour : {Color(0.25f, 0.25f, 0.25f, 1.0f), Color(0.9f, 0.1f, 0.2f, 1.0f), Color(0.0f, 0.0f, 0.0f, 1.0f)}) {
        for (size_t p = 0; p < paths.size(); ++p) {
            for (size_t b = 0; b < befores.size(); ++b) {
                SCOPED_TRACE(::testing::Message() << "path " << p << " before " << b);
                const V start(1, 0);
                Shape2D called, inPlace;
                befores[b](called);
                befores[b](inPlace);
                called.ClosePath();
                called.SetStyle(FillStyle(colour));
                called.MoveTo(start);
                size_t points = 1;
                for (const Step& step : paths[p]) {
                    if (step.verb == PathVerb::Quad) {
                        called.QuadTo(step.control, step.to);
                        points += 2;
                    } else {
                        called.LineTo(step.to);
                        points += 1;
                    }
                }
                called.EndContour();
                ASSERT_TRUE(inPlace.CurrentContourIsEmpty());
                const auto write = [&](PathVerb* verbs, V* out) {
                    *verbs++ = PathVerb::Move;
                    *out++ = start;
                    for (const Step& step : paths[p]) {
                        *verbs++ = step.verb;
                        if (step.verb == PathVerb::Quad) *out++ = step.control;
                        *out++ = step.to;
                    }
                };
                // Room for more than is written.
                inPlace.AddClosedSolidPointSubpaths(colour, paths[p].size() + 3, points + 4, [&](PathVerb* verbs, V* out) {
                    write(verbs, out);
                    return Shape2D::WrittenSubpaths{paths[p].size() + 1, points, 0};
                });
                ExpectSameContours(inPlace, called);
                EXPECT_TRUE(std::ranges::equal(inPlace.GetFillStyles(), called.GetFillStyles()));
                const B wb = inPlace.GetBounds(), cb = called.GetBounds();
                EXPECT_EQ(std::tie(wb.min.x, wb.min.y, wb.max.x, wb.max.y), std::tie(cb.min.x, cb.min.y, cb.max.x, cb.max.y));
                // Drawing goes on the same way after it.
                for (Shape2D* s : {&called, &inPlace}) s->LineTo(V(7, 7));
                EXPECT_EQ(inPlace.GetContours().back().points, called.GetContours().back().points);
            }
        }
    }
}

}  // namespace
}  // namespace talvo::render

/*
 * Tests the float and double 2D bounds types and the integer ratio, size and rectangle types
 * against exact expected values. Each test builds values with constructors and factories, then
 * compares fields, measures and text with EXPECT_EQ, so it relies on the types' equality operators
 * and stream output. The empty bounds are the inverted pair min = FLT_MAX, max = -FLT_MAX. Several
 * cases check that this value is neutral for Extend and reports zero area.
 */
#include "foundation/types/Bounds2D.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>

#include "foundation/format/Format.h"
#include "foundation/types/IntegerGeometry.h"

namespace talvo {
namespace {

using B = TBounds2D<float>;
using V = glm::vec2;

// Renders any streamable value to a string, both to check stream output and to label failing
// cases.
template <class T>
std::string Text(const T& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// A one-argument Ratio or Size2i repeats its value for both parts, and a Rect2i built from a size
// alone starts at 0,0.
TEST(IntegerGeometry, ConstructionEqualityAndText) {
    EXPECT_EQ(Ratio(), Ratio(0, 0));
    EXPECT_EQ(Ratio(3), Ratio(3, 3));
    EXPECT_NE(Ratio(16, 9), Ratio(16, 10));
    Ratio r(4, 3);
    r.Clear();
    EXPECT_EQ(r, Ratio());

    EXPECT_EQ(Size2i(5), Size2i(5, 5));
    EXPECT_NE(Size2i(5, 4), Size2i(4, 5));
    EXPECT_EQ(Rect2i(Size2i(7, 8)), Rect2i(0, 0, 7, 8));
    EXPECT_EQ(Rect2i(glm::ivec2(1, 2), Size2i(7, 8)), Rect2i(1, 2, 7, 8));
    EXPECT_NE(Rect2i(1, 2, 7, 8), Rect2i(1, 2, 7, 9));

    // Format's %s gives the same text as the stream output.
    EXPECT_EQ(format::Format("%s", Ratio(16, 9)), "Ratio(16, 9)");
    EXPECT_EQ(Text(Size2i(640, 480)), "Size2i(640, 480)");
    EXPECT_EQ(Text(Rect2i(-1, 2, 3, 4)), "Rect2i(-1, 2, 3, 4)");
}

// GetArea must treat the empty value specially: each extent is -FLT_MAX - FLT_MAX, which overflows
// to negative infinity, and the raw product would be positive infinity.
TEST(Bounds2D, EmptyValueAndGrowing) {
    B empty;
    EXPECT_EQ(empty.min, V(FLT_MAX));
    EXPECT_EQ(empty.max, V(-FLT_MAX));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetArea(), 0.0f);

    // A null pointer with count 0 gives the empty value.
    B none = B::FromPoints(nullptr, 0);
    EXPECT_TRUE(none.IsEmpty());

    // A single point gives zero size, but min equals max, so it is not empty.
    V one[] = {{2, 3}};
    B point = B::FromPoints(one, 1);
    EXPECT_FALSE(point.IsEmpty());
    EXPECT_EQ(point, B(V(2, 3), V(2, 3)));
    EXPECT_EQ(point.GetArea(), 0.0f);

    // Worked: x values 1, -2, 4 give min -2 and max 4; y values 5, 0, 2 give min 0 and max 5.
    V pts[] = {{1, 5}, {-2, 0}, {4, 2}};
    EXPECT_EQ(B::FromPoints(pts, 3), B(V(-2, 0), V(4, 5)));

    // The canonical empty value is neutral for union.
    B grown(V(0, 0), V(1, 1));
    grown.Extend(B());
    EXPECT_EQ(grown, B(V(0, 0), V(1, 1)));
    // The union takes the smaller min and the larger max per axis: min(0, -1) = -1, min(0, 0.5) =
    // 0, max(1, 0.5) = 1, max(1, 3) = 3.
    grown.Extend(B(V(-1, 0.5f), V(0.5f, 3)));
    EXPECT_EQ(grown, B(V(-1, 0), V(1, 3)));
    // A NaN candidate keeps the current value.
    grown.Extend(V(NAN, 10));
    EXPECT_EQ(grown, B(V(-1, 0), V(1, 10)));
    // -4 lies below min.x = -1, so only min.x moves; max and y stay as they were.
    grown.ExtendX(-4);
    EXPECT_EQ(grown.min.x, -4.0f);
    // Reset returns to the canonical empty value, while SetZero gives a zero-size box, which is
    // not empty.
    grown.Reset();
    EXPECT_EQ(grown, B());
    grown.SetZero();
    EXPECT_FALSE(grown.IsEmpty());
    EXPECT_EQ(grown.GetArea(), 0.0f);
}

// Aspect is width over height (4 / 2 = 2). A zero height would divide by zero, and the inverted
// box would give area 4 and aspect 1 from its raw sizes, so both must report 0.
TEST(Bounds2D, Measures) {
    struct Case {
        B b;
        float area, aspect;
    } cases[] = {
        {B(V(0, 0), V(4, 2)), 8, 2},
        {B(V(0, 0), V(0, 1000)), 0, 0},   // zero width
        {B(V(0, 0), V(5, 0)), 0, 0},      // zero height
        {B(V(3, 3), V(1, 1)), 0, 0},      // empty
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.b.GetArea(), c.area) << Text(c.b);
        EXPECT_EQ(c.b.GetAspectRatio(), c.aspect) << Text(c.b);
    }
    B b(V(1, 2), V(5, 4));
    EXPECT_EQ(b.GetCenter(), V(3, 3));
    EXPECT_EQ(b.GetSize(), V(4, 2));
    // GetSize does not clamp: an inverted box gives negative sizes.
    EXPECT_EQ(B(V(3, 3), V(1, 1)).GetSize(), V(-2, -2));
    EXPECT_EQ(B::FromOriginSize(V(1, 1), V(2, 3)), B(V(1, 1), V(3, 4)));
    // FromCenterSize spans half the size each way: size (2, 4) gives ±(1, 2) around the center.
    EXPECT_EQ(B::FromCenterSize(V(0, 0), V(2, 4)), B(V(-1, -2), V(1, 2)));
    // One scalar sets both corners to it; two scalars give min and max on both axes.
    EXPECT_EQ(B(2.0f), B(V(2, 2), V(2, 2)));
    EXPECT_EQ(B(1.0f, 3.0f), B(V(1, 1), V(3, 3)));
    // Corners start at min and go (max.x, min.y), max, then (min.x, max.y).
    V corners[4];
    b.GetCorners(corners);
    EXPECT_EQ(corners[0], V(1, 2));
    EXPECT_EQ(corners[1], V(5, 2));
    EXPECT_EQ(corners[2], V(5, 4));
    EXPECT_EQ(corners[3], V(1, 4));
}

TEST(Bounds2D, ContainmentAndIntersection) {
    B a(V(0, 0), V(2, 2));
    B right(V(2, 0), V(4, 2));  // shares an edge
    // Touching boxes do not intersect, yet a point on the shared edge is contained by both boxes.
    EXPECT_FALSE(a.Intersects(right));
    EXPECT_TRUE(a.Contains(V(2, 1)));
    EXPECT_TRUE(right.Contains(V(2, 1)));
    EXPECT_TRUE(a.Intersects(B(V(1, 1), V(3, 3))));
    EXPECT_TRUE(a.Contains(B(V(0, 0), V(2, 2))));
    EXPECT_FALSE(a.Contains(B(V(0, 0), V(2.5f, 2))));

    // Worked: x runs from max(0, 1) = 1 to min(2, 3) = 2, and y from max(0, -1) = 0 to min(2, 1) =
    // 1.
    EXPECT_EQ(a.GetIntersection(B(V(1, -1), V(3, 1))), B(V(1, 0), V(2, 1)));
    B disjoint = a.GetIntersection(B(V(5, 5), V(6, 6)));
    EXPECT_TRUE(disjoint.IsEmpty());
    a.Intersect(B(V(1, 1), V(9, 9)));
    EXPECT_EQ(a, B(V(1, 1), V(2, 2)));
}

TEST(Bounds2D, ScalingAndMoving) {
    TBounds2D<double> b(glm::dvec2(0, 0), glm::dvec2(2, 2));
    // Center (1, 1) and half size 1 become half size 2, giving (-1, -1) to (3, 3). operator*
    // instead scales about the origin.
    EXPECT_EQ(b.ScaledAboutCenter(2.0), TBounds2D<double>(glm::dvec2(-1, -1), glm::dvec2(3, 3)));
    EXPECT_EQ(b * 2.0, TBounds2D<double>(glm::dvec2(0, 0), glm::dvec2(4, 4)));
    EXPECT_EQ(b * glm::dvec2(2, 3), TBounds2D<double>(glm::dvec2(0, 0), glm::dvec2(4, 6)));
    // A y factor of 0 collapses y onto the center line y = 1.
    EXPECT_EQ(b.ScaledAboutCenter(glm::dvec2(1, 0)), TBounds2D<double>(glm::dvec2(0, 1), glm::dvec2(2, 1)));
    EXPECT_EQ(b.Inflated(1.0), TBounds2D<double>(glm::dvec2(-1, -1), glm::dvec2(3, 3)));
    EXPECT_EQ(b.Translated(glm::dvec2(1, -1)), TBounds2D<double>(glm::dvec2(1, -1), glm::dvec2(3, 1)));
    // Inflate 0.5 gives (-0.5, -0.5) to (2.5, 2.5), and translating by 0.5 gives (0, 0) to (3, 3).
    b.Inflate(0.5);
    b.Translate(glm::dvec2(0.5, 0.5));
    EXPECT_EQ(b, TBounds2D<double>(glm::dvec2(0, 0), glm::dvec2(3, 3)));
}

TEST(Bounds2D, Text) {
    // Corners print with six decimals, with a dvec2 prefix for double bounds.
    EXPECT_EQ(Text(B(V(0, 0), V(1, 2))), "Bounds2D(vec2(0.000000, 0.000000), vec2(1.000000, 2.000000))");
    EXPECT_EQ(Text(TBounds2D<double>(glm::dvec2(-1, 0), glm::dvec2(1, 0.5))),
              "Bounds2D(dvec2(-1.000000, 0.000000), dvec2(1.000000, 0.500000))");
}

}  // namespace
}  // namespace talvo

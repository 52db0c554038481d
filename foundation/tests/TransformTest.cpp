/*
 * Tests SimilarityTransform (x, y, uniform scale, rotation) and Affine2D (a 2x2 linear part plus a
 * translation). Shared tables of placements and points drive round trips: inverses undo,
 * composition matches applying one transform after another, and an Affine2D built from a placement
 * maps points the same way. Further tests show that Affine2D's in-place operations act in the
 * local frame, and pin down the layout of products, matrices and text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include "foundation/types/Affine2D.h"
#include "foundation/types/SimilarityTransform.h"

namespace talvo {
namespace {

constexpr double kPi = std::numbers::pi;

template <class T>
std::string Text(const T& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

void ExpectNear(glm::dvec2 got, glm::dvec2 want, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

const SimilarityTransform kPlacements[] = {
    {},
    {3, -4, 2, kPi / 2},
    {-10.5, 7, 0.25, -1.2},
    {1e3, 2e3, 8, 3.0},
};
const glm::dvec2 kPoints[] = {{0, 0}, {1, 0}, {-2.5, 4}, {100, -0.125}};

TEST(SimilarityTransform, MapsPoints) {
    // Worked case: (1, 0) rotated by pi/2 is (0, 1), scaled by 2 is (0, 2), and shifted by (3, -4)
    // is (3, -2). ApplyLinear stops before the shift.
    SimilarityTransform t(3, -4, 2, kPi / 2);
    ExpectNear(t.Apply({1, 0}), {3, -2});
    ExpectNear(t.ApplyLinear({1, 0}), {0, 2});
    ExpectNear(t.ApplyInverseLinear({0, 2}), {1, 0});
    EXPECT_EQ(SimilarityTransform().Apply({5, 6}), glm::dvec2(5, 6));
    // glm matrices are column-major, so m[0] and m[1] are the columns of the product, which must
    // be the identity.
    glm::dmat2 m = t.ToMatrix() * t.ToInverseMatrix();
    ExpectNear(m[0], {1, 0});
    ExpectNear(m[1], {0, 1});
}

TEST(SimilarityTransform, InverseAndComposeUndoEachOther) {
    for (const SimilarityTransform& t : kPlacements) {
        // Translation is only near zero to 1e-9 because placements reach translations of 1e3 with
        // scale 8; scale and rotation are held to 1e-12.
        SimilarityTransform id = t * t.Inverse();
        EXPECT_NEAR(id.x, 0, 1e-9);
        EXPECT_NEAR(id.y, 0, 1e-9);
        EXPECT_NEAR(id.scale, 1, 1e-12);
        EXPECT_NEAR(id.rotation, 0, 1e-12);
        for (const SimilarityTransform& u : kPlacements) {
            for (glm::dvec2 p : kPoints) {
                ExpectNear(t.ApplyInverse(t.Apply(p)), p, 1e-9);
                ExpectNear(t.Inverse().Apply(p), t.ApplyInverse(p), 1e-9);
                // Compose applies the right-hand transform first.
                ExpectNear(t.Compose(u).Apply(p), t.Apply(u.Apply(p)), 1e-8);
            }
        }
    }
}

TEST(SimilarityTransform, ArraysMayAlias) {
    SimilarityTransform t(-10.5, 7, 0.25, -1.2);
    glm::dvec2 pts[4];
    std::copy(std::begin(kPoints), std::end(kPoints), pts);
    // Input and output are the same array, so the mapping must give the right result when writing
    // in place.
    t.ApplyToPoints(4, pts, pts);
    for (int i = 0; i < 4; ++i) ExpectNear(pts[i], t.Apply(kPoints[i]));
    t.ApplyInverseToPoints(4, pts, pts);
    for (int i = 0; i < 4; ++i) ExpectNear(pts[i], kPoints[i], 1e-9);
}

TEST(SimilarityTransform, EqualityAndText) {
    EXPECT_EQ(Text(SimilarityTransform()), "(x: 0, y: 0, s: 1, r: 0)");
    EXPECT_EQ(Text(SimilarityTransform(1.5, -2, 0.25, 3)), "(x: 1.5, y: -2, s: 0.25, r: 3)");
    EXPECT_EQ(SimilarityTransform(1, 2, 3, 4), SimilarityTransform(1, 2, 3, 4));
    // Equality is exact: a rotation that differs by 1e-7 already makes the two unequal.
    EXPECT_NE(SimilarityTransform(1, 2, 3, 4), SimilarityTransform(1, 2, 3, 4.0000001));
}

TEST(Affine2D, AgreesWithPlacement) {
    for (const SimilarityTransform& t : kPlacements) {
        Affine2D a(t);
        for (glm::dvec2 p : kPoints) {
            ExpectNear(a.TransformPoint(p), t.Apply(p), 1e-9);
            ExpectNear(a.Inverse().TransformPoint(a.TransformPoint(p)), p, 1e-9);
        }
    }
}

TEST(Affine2D, LocalFrameOperationsApplyFirst) {
    const Affine2D base = Affine2D::FromTranslationScaleRotation({1, 2}, {2, 3}, kPi / 2);
    ExpectNear(base.TransformPoint({1, 0}), {1, 4});  // x scaled by 2, rotated to +y
    // Scale comes before rotation: (0, 1) scales to (0, 3), rotates to (-3, 0) and shifts by (1,
    // 2) to (-2, 2).
    ExpectNear(base.TransformPoint({0, 1}), {-2, 2});

    // Each case pairs an in-place operation with the same step as a standalone Affine2D, and the
    // loop checks that the step runs before base. glm takes matrix arguments column by column, so
    // the shear matrix has columns (1, 0.5) and (0.25, 1).
    struct Case {
        const char* name;
        Affine2D step;  // the same step as a transform of its own
        void (*apply)(Affine2D&);
    } cases[] = {
        {"rotate", Affine2D(SimilarityTransform(0, 0, 1, 0.3)), [](Affine2D& a) { a.Rotate(0.3); }},
        {"translate", Affine2D(glm::dvec2(5, -1)), [](Affine2D& a) { a.Translate({5, -1}); }},
        {"scale", Affine2D(glm::dmat2(2, 0, 0, -3)), [](Affine2D& a) { a.Scale(glm::dvec2(2, -3)); }},
        {"uniform scale", Affine2D(glm::dmat2(4.0)), [](Affine2D& a) { a.Scale(4.0); }},
        {"shear", Affine2D(glm::dmat2(1, 0.5, 0.25, 1)), [](Affine2D& a) { a.Shear({0.5, 0.25}); }},
    };
    for (const Case& c : cases) {
        Affine2D a = base;
        c.apply(a);
        for (glm::dvec2 p : kPoints) {
            SCOPED_TRACE(c.name);
            ExpectNear(a.TransformPoint(p), base.TransformPoint(c.step.TransformPoint(p)), 1e-9);
        }
    }
    // Translate moves in the transform's own frame, not by adding to the translation.
    Affine2D moved = base;
    moved.Translate({1, 0});
    // For base, linear * (1, 0) is (0, 2), so the new translation is (1, 4), not the (2, 2) that
    // plain addition would give.
    ExpectNear(moved.translation, base.linear * glm::dvec2(1, 0) + base.translation);
    EXPECT_NE(moved.translation, base.translation + glm::dvec2(1, 0));
}

TEST(Affine2D, ProductsAndMatrices) {
    Affine2D a(glm::dmat2(1, 2, 3, 4), glm::dvec2(5, 6));
    Affine2D b(glm::dmat2(0, 1, -1, 0), glm::dvec2(-1, 2));
    // a * b applies b first, as in function composition.
    for (glm::dvec2 p : kPoints) ExpectNear((a * b).TransformPoint(p), a.TransformPoint(b.TransformPoint(p)));
    Affine2D c = a;
    c *= b;
    EXPECT_EQ(c, a * b);

    // The translation goes in the last column of the 3x3 matrix, and in the fourth column of the
    // 4x4 matrix, where z passes through unchanged.
    glm::dmat3 m3 = a.ToMatrix3();
    EXPECT_EQ(m3[0], glm::dvec3(1, 2, 0));
    EXPECT_EQ(m3[1], glm::dvec3(3, 4, 0));
    EXPECT_EQ(m3[2], glm::dvec3(5, 6, 1));
    glm::dmat4 m4 = a.ToMatrix4();
    EXPECT_EQ(m4[0], glm::dvec4(1, 2, 0, 0));
    EXPECT_EQ(m4[1], glm::dvec4(3, 4, 0, 0));
    EXPECT_EQ(m4[2], glm::dvec4(0, 0, 1, 0));
    EXPECT_EQ(m4[3], glm::dvec4(5, 6, 0, 1));

    // Columns (1, 2) and (2, 4) give a determinant of 1 * 4 - 2 * 2 = 0. Inverse reports no
    // failure but yields non-finite entries.
    Affine2D singular(glm::dmat2(1, 2, 2, 4));
    EXPECT_FALSE(std::isfinite(singular.Inverse().linear[0][0]));
}

TEST(Affine2D, Text) {
    // Prints the linear part column by column and then the translation, each value with six
    // decimals.
    EXPECT_EQ(Text(Affine2D()), "dmat2x2((1.000000, 0.000000), (0.000000, 1.000000)), dvec2(0.000000, 0.000000)");
    EXPECT_EQ(Text(Affine2D(glm::dmat2(1, 2, 3, 4), glm::dvec2(5, -6.5))),
              "dmat2x2((1.000000, 2.000000), (3.000000, 4.000000)), dvec2(5.000000, -6.500000)");
}

}  // namespace
}  // namespace talvo

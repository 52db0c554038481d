/*
 * Decides whether a shape's strokes can be drawn through its placement's 2x2 transform and, when
 * they can't, builds a transformed copy with widened strokes. IsSimilarity and
 * ScalesAlongSquareAxes classify the linear part, StrokesFollowTransform adds the stroke styles to
 * that test, and StrokeWidthScale gives the width factor BuildShapeWhereDrawn applies to each
 * scaling stroke of the clone.
 */
#include "vector/entities/ShapeWhereDrawn.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace talvo::xvg {

bool IsSimilarity(const glm::dmat2& m) {
    const double a = m[0][0], b = m[0][1], c = m[1][0], d = m[1][1];
    // The tolerance is relative to the largest entry, so the test ignores overall scale; an
    // all-zero matrix gets tolerance 0 and passes as a rotation.
    const double tolerance = 1e-5 * std::max({std::abs(a), std::abs(b), std::abs(c), std::abs(d)});
    // Columns are (a,b) and (c,d): a turn by θ scaled by s gives a=d=s·cosθ and c=-b, while a
    // mirror gives a=-d and b=c.
    const bool rotation = std::abs(a - d) <= tolerance && std::abs(b + c) <= tolerance;
    const bool mirrored = std::abs(a + d) <= tolerance && std::abs(b - c) <= tolerance;
    return rotation || mirrored;
}

bool HasScalingStroke(const geometry::Shape2D& shape) {
    const std::vector<geometry::StrokeStyle>& strokes = shape.GetStrokeStyles();
    return std::any_of(strokes.begin(), strokes.end(),
                       [](const geometry::StrokeStyle& s) { return !s.screenSpace && s.width > 0.0f; });
}

namespace {

double SquaredSize(const glm::dmat2& m) { return m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[1][0] * m[1][0] + m[1][1] * m[1][1]; }

// A scale along two square axes: the shape's (its axes drawn square to each other, then turned)
// or the screen's (the shape turned, then scaled along x and y). No skew.
bool ScalesAlongSquareAxes(const glm::dmat2& m) {
    const double tolerance = 1e-6 * SquaredSize(m);
    // Zero when the shape's axes stay perpendicular; the rows' product is zero when the screen's
    // axes do. For diag(2,1), both are zero.
    const double columns = m[0][0] * m[1][0] + m[0][1] * m[1][1];
    const double rows = m[0][0] * m[0][1] + m[1][0] * m[1][1];
    return std::abs(columns) <= tolerance || std::abs(rows) <= tolerance;
}

// The smallest factor `m` scales any direction by (its smaller singular value).
double NarrowestScale(const glm::dmat2& m) {
    const double frobenius2 = SquaredSize(m);
    const double det = std::abs(glm::determinant(m));
    // This is the larger singular value, and det/widest is the smaller. For diag(3,1): F=10,
    // det=3, sqrt(100-36)=8, so widest=3 and narrowest=1.
    const double widest = std::sqrt(0.5 * (frobenius2 + std::sqrt(std::max(0.0, frobenius2 * frobenius2 - 4.0 * det * det))));
    return widest > 0.0 ? det / widest : 0.0;
}

}  // namespace

bool StrokesFollowTransform(const geometry::Shape2D& shape, const glm::dmat2& linear) {
    if (IsSimilarity(linear)) return true;
    if (!ScalesAlongSquareAxes(linear)) return false;
    const std::vector<geometry::StrokeStyle>& strokes = shape.GetStrokeStyles();
    return std::none_of(strokes.begin(), strokes.end(), [](const geometry::StrokeStyle& s) {
        return !s.screenSpace && s.width > 0.0f && s.scaling != geometry::StrokeScaling::Both;
    });
}

double StrokeWidthScale(const glm::dmat2& linear, geometry::StrokeScaling scaling) {
    // The columns are where the shape's x and y axes go.
    const double x = glm::length(linear[0]);
    const double y = glm::length(linear[1]);
    double axis = std::min(x, y);
    switch (scaling) {
        case geometry::StrokeScaling::HorizontalOnly: axis = x; break;
        case geometry::StrokeScaling::VerticalOnly: axis = y; break;
        case geometry::StrokeScaling::Both: break;
    }
    // For diag(5,1), Both gives min(5,1)=1, and HorizontalOnly gives min(5,2·1)=2.
    return std::min(axis, 2.0 * NarrowestScale(linear));
}

std::unique_ptr<geometry::Shape2D> BuildShapeWhereDrawn(const geometry::Shape2D& shape, const Affine2D& placed) {
    std::unique_ptr<geometry::Shape2D> copy = shape.Clone();
    const glm::dmat2& m = placed.linear;
    // The matrix's rows are passed, since glm indexes m[column][row].
    copy->Transform(m[0][0], m[1][0], m[0][1], m[1][1], placed.translation.x, placed.translation.y);
    const std::vector<geometry::StrokeStyle>& before = shape.GetStrokeStyles();
    for (uint32_t i = 1; i <= before.size(); ++i) {
        const geometry::StrokeStyle& s = before[i - 1];
        // The negated comparison also skips NaN widths.
        if (s.screenSpace || !(s.width > 0.0f)) continue;
        copy->SetStrokeWidth(i, static_cast<float>(s.width * StrokeWidthScale(m, s.scaling)));
    }
    return copy;
}

}  // namespace talvo::xvg

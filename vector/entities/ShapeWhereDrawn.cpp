#include "vector/entities/ShapeWhereDrawn.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace talvo::xvg {

bool IsSimilarity(const glm::dmat2& m) {
    const double a = m[0][0], b = m[0][1], c = m[1][0], d = m[1][1];
    const double tolerance = 1e-5 * std::max({std::abs(a), std::abs(b), std::abs(c), std::abs(d)});
    const bool rotation = std::abs(a - d) <= tolerance && std::abs(b + c) <= tolerance;
    const bool mirrored = std::abs(a + d) <= tolerance && std::abs(b - c) <= tolerance;
    return rotation || mirrored;
}

bool HasScalingStroke(const geometry::Shape2D& shape) {
    const std::vector<geometry::StrokeStyle>& strokes = shape.GetStrokeStyles();
    return std::any_of(strokes.begin(), strokes.end(),
                       [](const geometry::StrokeStyle& s) { return !s.screenSpace && s.width > 0.0f; });
}

double StrokeWidthScale(const glm::dmat2& linear, geometry::StrokeScaling scaling) {
    // The columns are where the shape's x and y axes go.
    const double x = glm::length(linear[0]);
    const double y = glm::length(linear[1]);
    switch (scaling) {
        case geometry::StrokeScaling::HorizontalOnly: return x;
        case geometry::StrokeScaling::VerticalOnly: return y;
        case geometry::StrokeScaling::Both: break;
    }
    return std::min(x, y);
}

std::unique_ptr<geometry::Shape2D> BuildShapeWhereDrawn(const geometry::Shape2D& shape, const Affine2D& placed) {
    std::unique_ptr<geometry::Shape2D> copy = shape.Clone();
    const glm::dmat2& m = placed.linear;
    copy->Transform(m[0][0], m[1][0], m[0][1], m[1][1], placed.translation.x, placed.translation.y);
    const std::vector<geometry::StrokeStyle>& before = shape.GetStrokeStyles();
    for (uint32_t i = 1; i <= before.size(); ++i) {
        const geometry::StrokeStyle& s = before[i - 1];
        if (s.screenSpace || !(s.width > 0.0f)) continue;
        copy->SetStrokeWidth(i, static_cast<float>(s.width * StrokeWidthScale(m, s.scaling)));
    }
    return copy;
}

}  // namespace talvo::xvg

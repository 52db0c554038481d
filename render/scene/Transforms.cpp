/*
 * Maps points and axis-aligned bounds between float content space and double canvas space through
 * an Affine2D or a 3 x 3 matrix, and widens a 3 x 3 matrix to 4 x 4. Every bounds function goes
 * through MapCorners, so a rotated or sheared box comes back as the box around its four mapped
 * corners.
 */
#include "render/scene/Transforms.h"

namespace talvo::render {

namespace {

// Each corner is widened to double before `map` and narrowed to `Out` after it, so all mapping
// lambdas take and return glm::dvec2.
template <class Out, class In, class Map>
TBounds2D<Out> MapCorners(const TBounds2D<In>& b, Map map) {
    glm::vec<2, In> corners[4];
    b.GetCorners(corners);
    TBounds2D<Out> result;
    for (const auto& corner : corners) result.Extend(glm::vec<2, Out>(map(glm::dvec2(corner))));
    return result;
}

}  // namespace

void TransformPoints(const Affine2D& t, std::size_t count, const glm::vec2* in, glm::dvec2* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = t.TransformPoint(glm::dvec2(in[i]));
}

void InverseTransformPoints(const Affine2D& t, std::size_t count, const glm::dvec2* in, glm::vec2* out) {
    // The inverse is taken once per call, not once per point.
    const Affine2D inverse = t.Inverse();
    for (std::size_t i = 0; i < count; ++i) out[i] = glm::vec2(inverse.TransformPoint(in[i]));
}

TBounds2D<double> TransformBounds(const Affine2D& t, const TBounds2D<float>& b) {
    return MapCorners<double>(b, [&](glm::dvec2 p) { return t.TransformPoint(p); });
}

TBounds2D<float> InverseTransformBounds(const Affine2D& t, const TBounds2D<double>& b) {
    const Affine2D inverse = t.Inverse();
    return MapCorners<float>(b, [&](glm::dvec2 p) { return inverse.TransformPoint(p); });
}

TBounds2D<float> TransformRect(const TBounds2D<float>& b, const glm::mat3& m) {
    return MapCorners<float>(b, [&](glm::dvec2 p) {
        // The corner goes back to float and is multiplied by the float matrix entries; only the
        // result is widened to double for MapCorners.
        const glm::vec2 q(p);
        return glm::dvec2(m[0][0] * q.x + m[1][0] * q.y + m[2][0], m[0][1] * q.x + m[1][1] * q.y + m[2][1]);
    });
}

glm::mat4 Matrix3ToMatrix4(const glm::mat3& m) {
    // glm's constructor takes the values column by column, so each line here is one column.
    return glm::mat4(m[0][0], m[0][1], m[0][2], 0.0f,  //
                     m[1][0], m[1][1], m[1][2], 0.0f,  //
                     0.0f, 0.0f, 1.0f, 0.0f,           //
                     m[2][0], m[2][1], 0.0f, 1.0f);
}

}  // namespace talvo::render

/*
 * Implements the placement's algebra, taking the cosine and sine of the rotation afresh on each
 * call. Apply adds the offset to ApplyLinear's scaled rotation. The inverses subtract the offset
 * first, then rotate by the negated angle and divide by the scale. The array versions take the
 * cosine and sine once per call.
 */
#include "foundation/types/SimilarityTransform.h"

#include <cmath>

#include "foundation/format/Format.h"

namespace talvo {
namespace {

// Counter-clockwise rotation by the angle with cosine c and sine s.
glm::dvec2 Rotate(glm::dvec2 v, double c, double s) { return glm::dvec2(c * v.x - s * v.y, s * v.x + c * v.y); }

}  // namespace

SimilarityTransform SimilarityTransform::Compose(const SimilarityTransform& t) const {
    glm::dvec2 origin = Apply(glm::dvec2(t.x, t.y));
    // Rotations commute and the scale is uniform, so the product is one placement: scales
    // multiply, angles add, and the offset is t's offset mapped through this.
    return SimilarityTransform(origin.x, origin.y, scale * t.scale, rotation + t.rotation);
}

SimilarityTransform SimilarityTransform::Inverse() const {
    // The inverse offset is -R(-rotation) * (x, y) / scale; a zero scale gives non-finite values.
    glm::dvec2 origin = -Rotate(glm::dvec2(x, y), std::cos(rotation), -std::sin(rotation)) / scale;
    return SimilarityTransform(origin.x, origin.y, 1.0 / scale, -rotation);
}

glm::dmat2 SimilarityTransform::ToMatrix() const {
    double c = std::cos(rotation), s = std::sin(rotation);
    // The columns are (c, s) and (-s, c): a counter-clockwise rotation, then uniform scaling.
    return scale * glm::dmat2(c, s, -s, c);
}

glm::dmat2 SimilarityTransform::ToInverseMatrix() const {
    double c = std::cos(rotation), s = std::sin(rotation);
    return glm::dmat2(c, -s, s, c) / scale;
}

glm::dvec2 SimilarityTransform::Apply(glm::dvec2 p) const { return glm::dvec2(x, y) + ApplyLinear(p); }

glm::dvec2 SimilarityTransform::ApplyLinear(glm::dvec2 v) const {
    return scale * Rotate(v, std::cos(rotation), std::sin(rotation));
}

void SimilarityTransform::ApplyToPoints(std::size_t n, const glm::dvec2* in, glm::dvec2* out) const {
    double c = std::cos(rotation), s = std::sin(rotation);
    // Each in[i] is read before out[i] is written, which is why the two arrays may coincide.
    for (std::size_t i = 0; i < n; ++i) out[i] = glm::dvec2(x, y) + scale * Rotate(in[i], c, s);
}

glm::dvec2 SimilarityTransform::ApplyInverse(glm::dvec2 p) const { return ApplyInverseLinear(p - glm::dvec2(x, y)); }

glm::dvec2 SimilarityTransform::ApplyInverseLinear(glm::dvec2 v) const {
    return Rotate(v, std::cos(rotation), -std::sin(rotation)) / scale;
}

void SimilarityTransform::ApplyInverseToPoints(std::size_t n, const glm::dvec2* in, glm::dvec2* out) const {
    double c = std::cos(rotation), s = -std::sin(rotation);
    for (std::size_t i = 0; i < n; ++i) out[i] = Rotate(in[i] - glm::dvec2(x, y), c, s) / scale;
}

std::ostream& operator<<(std::ostream& out, const SimilarityTransform& t) {
    return out << format::Format("(x: %s, y: %s, s: %s, r: %s)", t.x, t.y, t.scale, t.rotation);
}

}  // namespace talvo

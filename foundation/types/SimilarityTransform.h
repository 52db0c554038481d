#pragma once
// A placement in the plane: translation, uniform scale and rotation (radians, counter-clockwise).
// Maps p to (x, y) + scale * R(rotation) * p. Composes and inverts exactly, without a matrix.

#include <cstddef>
#include <ostream>

#include <glm/mat2x2.hpp>
#include <glm/vec2.hpp>

namespace talvo {

struct SimilarityTransform {
    double x = 0.0;
    double y = 0.0;
    double scale = 1.0;
    double rotation = 0.0;

    SimilarityTransform() = default;
    SimilarityTransform(double tx, double ty, double s, double r) : x(tx), y(ty), scale(s), rotation(r) {}

    // Applies `t` first, then this.
    SimilarityTransform Compose(const SimilarityTransform& t) const;
    SimilarityTransform operator*(const SimilarityTransform& t) const { return Compose(t); }
    SimilarityTransform Inverse() const;

    glm::dmat2 ToMatrix() const;
    glm::dmat2 ToInverseMatrix() const;

    glm::dvec2 Apply(glm::dvec2 p) const;
    glm::dvec2 ApplyLinear(glm::dvec2 v) const;
    // `in` and `out` may be the same array.
    void ApplyToPoints(std::size_t n, const glm::dvec2* in, glm::dvec2* out) const;
    glm::dvec2 ApplyInverse(glm::dvec2 p) const;
    glm::dvec2 ApplyInverseLinear(glm::dvec2 v) const;
    void ApplyInverseToPoints(std::size_t n, const glm::dvec2* in, glm::dvec2* out) const;

    bool operator==(const SimilarityTransform&) const = default;
};

// "(x: 0, y: 0, s: 1, r: 0)".
std::ostream& operator<<(std::ostream& out, const SimilarityTransform& t);

}  // namespace talvo

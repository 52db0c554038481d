#pragma once
// A general affine transform of the plane: p -> linear * p + translation. The local-frame operations
// (Rotate, Translate, Scale, Shear) multiply on the right: the new step happens first, in the
// transform's own frame.

#include <ostream>

#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "foundation/types/SimilarityTransform.h"

namespace talvo {

struct Affine2D {
    glm::dmat2 linear{1.0};
    glm::dvec2 translation{0.0};

    Affine2D() = default;
    explicit Affine2D(const glm::dmat2& l) : linear(l) {}
    explicit Affine2D(glm::dvec2 t) : translation(t) {}
    Affine2D(const glm::dmat2& l, glm::dvec2 t) : linear(l), translation(t) {}
    explicit Affine2D(const SimilarityTransform& t) : linear(t.ToMatrix()), translation(t.x, t.y) {}

    // R(angle) times the diagonal scale, then the translation.
    static Affine2D FromTranslationScaleRotation(glm::dvec2 t, glm::dvec2 s, double angle);

    // Applies `b` first, then this.
    Affine2D operator*(const Affine2D& b) const { return Affine2D(linear * b.linear, linear * b.translation + translation); }
    Affine2D& operator*=(const Affine2D& b) { return *this = *this * b; }
    // Singular linear parts give non-finite results; callers avoid them.
    Affine2D Inverse() const;

    void Rotate(double angle);
    void Translate(glm::dvec2 t);
    void Scale(glm::dvec2 s);
    void Scale(double k) { Scale(glm::dvec2(k)); }
    void Shear(glm::dvec2 k);

    glm::dvec2 TransformPoint(glm::dvec2 p) const { return linear * p + translation; }
    glm::dmat3 ToMatrix3() const;
    glm::dmat4 ToMatrix4() const;

    bool operator==(const Affine2D& o) const { return linear == o.linear && translation == o.translation; }
    bool operator!=(const Affine2D& o) const { return !(*this == o); }
};

// "dmat2x2((1.000000, 0.000000), (0.000000, 1.000000)), dvec2(0.000000, 0.000000)" (columns in order).
std::ostream& operator<<(std::ostream& out, const Affine2D& t);

}  // namespace talvo

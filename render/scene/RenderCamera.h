#pragma once
// From where and through which volume the renderer sees a scene: a position, three angles and an
// orthographic or frustum volume. This is the renderer's camera; the navigation keeps its own (centre,
// rotation, visible size) and turns it into one of these when it draws.
//
// 4 x 4 matrices are column-major doubles (element index = column * 4 + row).

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace talvo::render {

enum class ProjectionKind : uint8_t { Orthographic = 0, Frustum = 1 };

struct RenderCamera {
    glm::dvec3 position{0.0};
    // Degrees: angle 0 turns about the z axis, angle 1 about the x axis, angle 2 about the y axis.
    glm::vec3 angles{0.0f};
    ProjectionKind projectionKind = ProjectionKind::Orthographic;
    double left = -1.0, right = 1.0, bottom = -1.0, top = 1.0, near = -1.0, far = 1.0;

    void SetOrthographic(double l, double r, double b, double t, double n, double f);
    void SetFrustum(double l, double r, double b, double t, double n, double f);
    // A frustum whose half-extent at the near plane is near * tan(angle) (the whole angle), with
    // bottom above top so that y runs downward on screen.
    void SetPerspective(double aspect, double angleDegrees, double n, double f);

    bool IsFrustum() const { return projectionKind == ProjectionKind::Frustum; }
    void GetVolume(double& l, double& r, double& b, double& t, double& n, double& f) const;

    // Rz(-a0) * Rx(-a1) * Ry(-a2) * T(-position).
    glm::dmat4 GetViewMatrix() const;
    // The usual right-handed projection with depth -1..1 and the third column negated. A volume with
    // no extent on an axis (a zero-size view) collapses that axis to 0 instead of dividing by zero,
    // so the matrix stays finite and sees nothing.
    glm::dmat4 GetProjectionMatrix() const;
};

}  // namespace talvo::render

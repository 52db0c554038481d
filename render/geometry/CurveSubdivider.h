#pragma once
// Adaptive subdivision of quadratic and cubic Bezier curves into points: a curve is split at its
// middle until each piece is flat within the distance tolerance (0.5 units at approximation scale 1)
// and, when an angle tolerance is set, turns less than it.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace talvo::render {

class CurveSubdivider {
public:
    double approximationScale = 1.0;
    double angleTolerance = 0.0;  // radians; below 1e-30 the angle tests are off

    void Rewind() { cursor_ = 0; }
    // The point at the cursor, advancing it; false after the last point.
    bool NextPoint(double& x, double& y);
    const std::vector<glm::dvec2>& Points() const { return points_; }

protected:
    void Begin(glm::dvec2 first);
    void End(glm::dvec2 last);

    double distanceToleranceSquare_ = 0.0;
    uint32_t cursor_ = 0;
    std::vector<glm::dvec2> points_;
};

class QuadSubdivider : public CurveSubdivider {
public:
    void Init(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3);

private:
    void Recurse(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, int depth);
};

class CubicSubdivider : public CurveSubdivider {
public:
    void Init(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, glm::dvec2 p4);

private:
    void Recurse(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, glm::dvec2 p4, int depth);
};

}  // namespace talvo::render

#pragma once
// Adaptive subdivision of quadratic and cubic Bezier curves into points: a curve is split at its
// middle until each piece is flat within the distance tolerance (0.5 units at approximation scale 1)
// and, when an angle tolerance is set, turns less than it.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace talvo::geometry {

class CurveSubdivider {
public:
    double approximationScale = 1.0;
    double angleTolerance = 0.0;  // radians; below 1e-30 the angle tests are off
    // Angle tests settle clear cases with products of the directions and take arc tangents only
    // near the limit, with the same answers; off, every test takes the arc tangents.
    bool settleAnglesByProducts = true;

    void Rewind() { cursor_ = 0; }
    // The point at the cursor, advancing it; false after the last point.
    bool NextPoint(double& x, double& y);
    // Appends the points from the cursor on to `out` in one go, leaving the cursor after the last.
    void AppendRemaining(std::vector<glm::dvec2>& out);
    const std::vector<glm::dvec2>& Points() const { return points_; }

protected:
    void Begin(glm::dvec2 first);
    void End(glm::dvec2 last);
    // Whether the path p1 -> p2 -> p3 turns by less than the angle tolerance.
    bool TurnLess(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3) const;
    // Whether the turns at p2 and p3 of p1 -> p2 -> p3 -> p4 add up to less than the tolerance.
    bool TurnsLess(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, glm::dvec2 p4) const;

    double distanceToleranceSquare_ = 0.0;
    bool settleByProducts_ = false;
    double cosTolerance_ = 1.0;
    uint32_t cursor_ = 0;
    std::vector<glm::dvec2> points_;
};

class QuadSubdivider : public CurveSubdivider {
public:
    void Init(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3);

private:
    // A piece of the curve still to look at, in plain numbers.
    struct Piece {
        double x1, y1, x2, y2, x3, y3;
        int depth;
    };
    void Subdivide(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3);
    // True when the piece is flat enough: its point (if any) is added and it is not split.
    bool IsFlat(const Piece& c, glm::dvec2 p123);
};

class CubicSubdivider : public CurveSubdivider {
public:
    void Init(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, glm::dvec2 p4);

private:
    struct Piece {
        double x1, y1, x2, y2, x3, y3, x4, y4;
        int depth;
    };
    void Subdivide(glm::dvec2 p1, glm::dvec2 p2, glm::dvec2 p3, glm::dvec2 p4);
    // True when the piece is flat enough: its points (if any) are added and it is not split.
    bool IsFlat(const Piece& c, glm::dvec2 p23);
};

}  // namespace talvo::geometry

#pragma once
// Affine transforms of contour geometry. Only true points go through the point transform: arc sweeps,
// ellipse radii and rotations, and rounded-rectangle sizes are parameters and are rebuilt so that the
// transformed contour draws the transformed curve.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace talvo::geometry {

struct Contour;

// x' = a x + b y + e, y' = c x + d y + f.
struct PlaneTransform {
    double a, b, c, d, e, f;

    glm::dvec2 Point(glm::dvec2 p) const { return glm::dvec2(a * p.x + b * p.y + e, c * p.x + d * p.y + f); }
    glm::dvec2 Vector(glm::dvec2 v) const { return glm::dvec2(a * v.x + b * v.y, c * v.x + d * v.y); }
    double Determinant() const { return a * d - b * c; }
    // Rotation, uniform scale and mirroring only: circles stay circles.
    bool IsSimilarity() const;
    // A uniform scale (possibly mirrored per axis) and a translation: axis-aligned boxes stay square-cornered.
    bool IsAxisAlignedUniform() const { return b == 0.0 && c == 0.0 && (a == d || a == -d); }
};

enum class PathVerb : uint8_t;

// Every verb's entries are plain points (no arcs or boxes, whose entries are not all points), and
// the entries are exactly what the verbs need: the contour transforms point by point.
bool HoldsOnlyPoints(const Contour& contour);

// The closed path of lines and quarter arcs that a [move, rounded rectangle] contour stands for,
// so that it can take any transform, into `verbs` and `points` (replacing what they held); false,
// with nothing written, when the contour holds too few entries.
bool ExpandRoundedRect(const Contour& contour, std::vector<PathVerb>& verbs, std::vector<glm::dvec2>& points);

// Appends the transformed contour to `verbs` and `points`. `roundedRect`: the contour is a rounded
// rectangle under an axis-aligned uniform transform, whose origin moves to the transformed box's
// lowest corner. `subpathStart`, when given, is a point index of this contour kept pointing at the
// same entry.
void TransformContour(const Contour& contour, const PlaneTransform& t, bool roundedRect, uint32_t* subpathStart,
                      std::vector<PathVerb>& verbs, std::vector<glm::dvec2>& points);

}  // namespace talvo::geometry

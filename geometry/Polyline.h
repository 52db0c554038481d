#pragma once
// Polylines of double points and their reductions.

#include <vector>

#include <glm/vec2.hpp>

namespace talvo::geometry {

using Polyline = std::vector<glm::dvec2>;

// Drops each point closer than `distance` to the last kept one; the first and last points always stay.
Polyline RemoveClosePoints(const Polyline& polyline, double distance);

// Ramer-Douglas-Peucker: keeps the points that deviate more than `tolerance` from the simplified line
// (after dropping points closer than `tolerance` to each other).
Polyline SimplifyPolyline(const Polyline& polyline, double tolerance);

}  // namespace talvo::geometry

#pragma once
// Stroke outlines: polylines offset by half the stroke width with the stroke's caps and join, as closed
// outlines to be filled. Offsetting runs on integer coordinates scaled so that a stroke's width spans
// about `precision` integer steps.

#include <vector>

#include "geometry/Polyline.h"
#include "geometry/StrokeStyle.h"
#include "geometry/TessBoundaries.h"

namespace talvo::geometry {

class PathStroker {
public:
    double precision = 20.0;

    // Integer units per shape unit for this stroke: precision / width, kept within [4, 2^30].
    double GetScale(const StrokeStyle& stroke) const;

    // Outlines of flattened path polylines (open, or closed when the first point equals the last).
    std::vector<Polyline> GetStroke(const std::vector<Polyline>& polylines, const StrokeStyle& stroke) const;
    // Outlines of a fill region's boundaries, always treated as closed. A zero-width or screen-space
    // stroke gives the boundaries themselves.
    std::vector<Polyline> GetStroke(const TessBoundaries& boundaries, const StrokeStyle& stroke) const;
};

}  // namespace talvo::geometry

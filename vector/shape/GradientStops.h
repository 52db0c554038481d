#pragma once
// The 256-entry ramp a SWF player builds from gradient records in their order: the first record's
// colour up to its ratio, then each record blends from the one before it over the entries up to its
// own ratio, taking at least the next entry even when its ratio is not past those already filled
// (so each record of a run at one ratio shows as a one-entry band, coloured as its piece starts),
// and the last record's colour after. Gradient fills and the gradient glow and bevel filters share
// it.

#include <span>
#include <vector>

#include "geometry/FillStyle.h"
#include "vector/swf/Records.h"

namespace talvo::xvg {

// The ramp as stops at the ends of each record's run of entries: inside a run the blend is straight
// in the blend space (linear light when `linear`), which the drawing reproduces between two stops.
// Empty for no records.
std::vector<geometry::GradientStop> RampStops(std::span<const swf::GRADRECORD> records, bool linear);

}  // namespace talvo::xvg

#pragma once
// Cuts polylines into dashes: even pattern entries are dashes, odd ones gaps; every polyline starts the
// pattern afresh at the offset.

#include <vector>

#include "geometry/Polyline.h"

namespace talvo::geometry {

// `lengths` is repeated once when its count is odd and scaled by `scale`; the walk starts `offset` *
// `scale` into the pattern (a negative offset starts that far before its end). Empty or all-zero
// patterns give nothing.
std::vector<Polyline> DashPolylines(const std::vector<Polyline>& polylines, const std::vector<float>& lengths,
                                    float offset, float scale);

}  // namespace talvo::geometry

#pragma once
// Paint and geometry of a contour's stroke.

#include <cstdint>

#include "render/geometry/FillStyle.h"

namespace talvo::render {

// Values outside these ranges behave as round.
enum LineCap : int32_t { CAP_ROUND = 0, CAP_BUTT = 1, CAP_SQUARE = 2 };
enum LineJoin : int32_t { JOIN_ROUND = 0, JOIN_MITER = 1, JOIN_SQUARE = 2 };

// Which dash pattern a stroke uses (-1: a solid line), where it starts and how it is scaled.
struct DashRef {
    int32_t dashPattern = -1;
    float dashOffset = 0.0f;
    float dashScale = 1.0f;

    bool operator==(const DashRef& o) const {
        return dashPattern == o.dashPattern && dashOffset == o.dashOffset && dashScale == o.dashScale;
    }
};

struct StrokeStyle {
    FillStyle fill;
    float width = -1.0f;  // <= 0 gives no offset outline
    // The width is in screen pixels: drawn as a line mesh, not offset geometry, and not part of the bounds.
    bool screenSpace = false;
    float miterLimit = 3.0f;
    int32_t startCap = CAP_ROUND;  // at the first point of an open polyline
    int32_t endCap = CAP_ROUND;    // at its last point
    int32_t join = JOIN_ROUND;
    DashRef dash;

    StrokeStyle() = default;
    StrokeStyle(const FillStyle& f, float w, int32_t start, int32_t end, int32_t j, float miter)
        : fill(f), width(w), miterLimit(miter), startCap(start), endCap(end), join(j) {}

    bool operator==(const StrokeStyle& o) const {
        return fill == o.fill && width == o.width && screenSpace == o.screenSpace && miterLimit == o.miterLimit &&
               startCap == o.startCap && endCap == o.endCap && join == o.join && dash == o.dash;
    }
    bool operator!=(const StrokeStyle& o) const { return !(*this == o); }
};

}  // namespace talvo::render

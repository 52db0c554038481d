#pragma once
// Paint and geometry of a contour's stroke.

#include <cstdint>

#include "geometry/FillStyle.h"

namespace talvo::geometry {

// Values outside these ranges behave as round.
enum class LineCap : int32_t { Round = 0, Butt = 1, Square = 2 };
enum class LineJoin : int32_t { Round = 0, Miter = 1, Square = 2 };

// Which scale of a transform a stroke's width follows where the shape is drawn scaled unevenly or
// skewed and the stroke is built where it is drawn: the smaller of the two axes' scales, or only
// the scale of the shape's x or y axis (a stroke kept from scaling along the other).
enum class StrokeScaling : uint8_t { Both = 0, HorizontalOnly = 1, VerticalOnly = 2 };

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
    StrokeScaling scaling = StrokeScaling::Both;
    float miterLimit = 3.0f;
    LineCap startCap = LineCap::Round;  // at the first point of an open polyline
    LineCap endCap = LineCap::Round;    // at its last point
    LineJoin join = LineJoin::Round;
    DashRef dash;

    StrokeStyle() = default;
    StrokeStyle(const FillStyle& f, float w, LineCap start, LineCap end, LineJoin j, float miter)
        : fill(f), width(w), miterLimit(miter), startCap(start), endCap(end), join(j) {}

    bool operator==(const StrokeStyle& o) const {
        return fill == o.fill && width == o.width && screenSpace == o.screenSpace && scaling == o.scaling &&
               miterLimit == o.miterLimit &&
               startCap == o.startCap && endCap == o.endCap && join == o.join && dash == o.dash;
    }
    bool operator!=(const StrokeStyle& o) const { return !(*this == o); }
};

}  // namespace talvo::geometry

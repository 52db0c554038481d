/*
 * Builds the renderer's fill, stroke and colour-transform records from scene components. Gradient
 * and solid fills scale their component alphas by the opacity argument. Linear gradients use
 * box-relative units, and radial ones use the coordinates of `bounds`.
 */
#include "viewer/views/FillBorderStyles.h"

#include <cmath>
#include <vector>

#include "foundation/log/Log.h"

namespace talvo::viewer {
namespace {

// Only the alpha is replaced, narrowed to float; the RGB values are kept.
Color WithAlpha(const Color& c, double alpha) { return Color(c.r, c.g, c.b, static_cast<float>(alpha)); }

std::vector<render::GradientStop> GradientStops(const HasFillComponent& fill, float opacity) {
    const double scale = static_cast<double>(opacity);
    // There are two stops, at 0 and 1; e.g. gradStartAlpha 0.5 with opacity 0.5 gives a start
    // alpha of 0.25.
    return {{.color = WithAlpha(fill.gradStartColor, fill.gradStartAlpha * scale), .offset = 0.0f},
            {.color = WithAlpha(fill.gradEndColor, fill.gradEndAlpha * scale), .offset = 1.0f}};
}

}  // namespace

render::FillStyle CreateFillStyle(const HasFillComponent& fill, const Rect2i& bounds, float opacity) {
    switch (fill.fillType) {
        case FillType::Linear:
            // Ratio units make (0,0)-(0,1) run from the top to the bottom of the shape's box,
            // whatever its size.
            return render::CreateLinearGradient(0.0f, 0.0f, 0.0f, 1.0f, GradientStops(fill, opacity),
                                                render::GradientSpread::Pad, render::GradientUnit::Ratio);
        case FillType::Radial: {
            // The radius is the half-diagonal, so the gradient ends at the corners; e.g. bounds 6
            // x 8 at (0,0) give centre (3,4) and radius sqrt(9 + 16) = 5.
            const float hw = static_cast<float>(bounds.width) * 0.5f;
            const float hh = static_cast<float>(bounds.height) * 0.5f;
            const float cx = static_cast<float>(bounds.x) + hw;
            const float cy = static_cast<float>(bounds.y) + hh;
            const float squares = hw * hw + hh * hh;
            const float radius = static_cast<float>(std::sqrt(static_cast<double>(squares)));
            // The focal point equals the centre, giving concentric circles in the same point space
            // as `bounds`.
            return render::CreateRadialGradient(cx, cy, radius, cx, cy, GradientStops(fill, opacity),
                                                render::GradientSpread::Pad, render::GradientUnit::Point);
        }
        case FillType::Solid:
            return render::FillStyle(WithAlpha(fill.color, fill.alpha * static_cast<double>(opacity)));
    }
    // This is reached only for a fillType outside the three cases, and it falls back to opaque
    // black.
    log::Warn("CreateFillStyle: unsupported fill style");
    return render::FillStyle(Color(0.0f, 0.0f, 0.0f, 1.0f));
}

void ApplyBorder(render::DrawingInterface& drawing, const HasBorderComponent& border) {
    // A thickness of exactly 0 passes this test and still sets a stroke.
    if (!(border.borderThickness >= 0.0)) return;
    drawing.SetStrokeStyle(render::StrokeStyle(render::FillStyle(WithAlpha(border.borderColor, border.borderAlpha)),
                                               static_cast<float>(border.borderThickness), render::LineCap::Round,
                                               render::LineCap::Round, render::LineJoin::Round, 3.0f));
}

Cxform ColorFilterToCxform(const ColorFilter& filter) {
    // Only an exact 0 takes the identity shortcut.
    if (filter.amount == 0.0f) return Cxform();
    const float keep = 1.0f - filter.amount;
    // Each RGB channel becomes keep·c + amount·filter; e.g. with amount 0.25 and filter r = 1, r
    // becomes 0.75·r + 0.25. The alpha multiplier stays 1 and its offset 0.
    return Cxform(glm::vec4(keep, keep, keep, 1.0f),
                  glm::vec4(filter.r * filter.amount, filter.g * filter.amount, filter.b * filter.amount, 0.0f));
}

// For example, 200 x 100 gives 5.
double GetShapeSizeUnit(double width, double height) { return (height < width ? height : width) / 20.0; }

}  // namespace talvo::viewer

/*
 * Applies a colour transform to a fill's paint by building a new FillStyle from the transformed
 * colour or gradient, and picks one colour to stand for a fill.
 */
#include "render/scene/FillColor.h"

#include <utility>

namespace talvo::render {

void ApplyColorTransformToFill(FillStyle& fill, const Cxform& c) {
    if (const Color* color = fill.GetColor()) {
        fill = FillStyle(c.Apply(*color));
    } else if (const Gradient* gradient = fill.GetGradient()) {
        // The stops are changed on a copy, and the fill is then replaced as a whole.
        Gradient transformed = *gradient;
        for (GradientStop& stop : transformed.stops) c.ApplyInPlace(stop.color);
        fill = FillStyle(std::move(transformed));
    }
}

Color GetFillRepresentativeColor(const FillStyle& fill) {
    if (const Color* color = fill.GetColor()) return *color;
    if (const Gradient* gradient = fill.GetGradient(); gradient != nullptr && !gradient->stops.empty()) {
        return gradient->stops.front().color;
    }
    return Color(0.0f, 0.0f, 0.0f, 1.0f);
}

}  // namespace talvo::render

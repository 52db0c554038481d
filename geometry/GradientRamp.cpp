/*
 * Samples a gradient into a 256-entry RGBA8 table for the fill shader. When the gradient
 * interpolates in linear RGB, stop colours are decoded to linear light first and the result is
 * re-encoded to sRGB afterwards. Each entry's offset is blended across the stops in order, and the
 * result is rounded to bytes. Alpha is never converted.
 */
#include "geometry/GradientRamp.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace talvo::geometry {
namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba Mix(const Rgba& p, const Rgba& q, float t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

// Clamps before scaling, so out-of-range channels saturate; 0.5 gives lround(127.5) = 128.
uint8_t ToByte(float c) { return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// Piecewise sRGB decode: 0.5 becomes about 0.214, and values at or below 0.04045 use the
// straight-line toe.
float SrgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

float LinearToSrgb(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

GradientRamp SampleGradientRamp(const Gradient& gradient) {
    const bool linear = gradient.interpolation == GradientInterpolation::LinearRgb;
    std::vector<Rgba> colours;
    colours.reserve(gradient.stops.size());
    for (const GradientStop& stop : gradient.stops) {
        const Color& c = stop.color;
        colours.push_back(linear ? Rgba{SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b), c.a}
                                 : Rgba{c.r, c.g, c.b, c.a});
    }
    GradientRamp ramp{};
    if (colours.empty()) {
        // With no stops every entry is opaque black, because the zeroed ramp only gets its alpha
        // set.
        for (int32_t i = 0; i < kGradientRampSize; ++i) ramp[4 * i + 3] = 255;
        return ramp;
    }
    const std::vector<GradientStop>& stops = gradient.stops;
    for (int32_t i = 0; i < kGradientRampSize; ++i) {
        const float offset = static_cast<float>(i) / 255.0f;
        // Each stop takes over from the one before as the offset passes from its predecessor to it.
        Rgba colour = colours[0];
        for (size_t k = 1; k < stops.size(); ++k) {
            const float begin = stops[k - 1].offset;
            const float span = stops[k].offset - begin;
            // Stops at 0.25 and 0.75 give entry 128 (offset 0.502) a weight of 0.504. Before a
            // pair's first stop the weight is 0 and after its second it is 1. A zero span switches
            // at once, which makes the hard edge.
            const float weight = span == 0.0f ? (offset >= begin ? 1.0f : 0.0f)
                                              : std::clamp((offset - begin) / span, 0.0f, 1.0f);
            colour = Mix(colour, colours[k], weight);
        }
        if (linear) colour = {LinearToSrgb(colour.r), LinearToSrgb(colour.g), LinearToSrgb(colour.b), colour.a};
        uint8_t* texel = &ramp[static_cast<size_t>(4 * i)];
        texel[0] = ToByte(colour.r);
        texel[1] = ToByte(colour.g);
        texel[2] = ToByte(colour.b);
        texel[3] = ToByte(colour.a);
    }
    return ramp;
}

}  // namespace talvo::geometry

#pragma once
// Hue-based colour forms and their conversions. Hue is in degrees, [0, 360); every conversion carries
// alpha unchanged.

#include <ostream>

#include <glm/vec3.hpp>

#include "foundation/types/Color.h"

namespace talvo {

struct HSVColor {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
    float a = 0.0f;

    bool operator==(const HSVColor&) const = default;
};

struct HSLColor {
    float h = 0.0f;
    float s = 0.0f;
    float l = 0.0f;
    float a = 0.0f;

    bool operator==(const HSLColor&) const = default;
};

HSVColor ToHSV(const Color& c);
HSLColor ToHSL(const Color& c);
Color ToColor(const HSVColor& c);
Color ToColor(const HSLColor& c);
HSVColor ToHSV(const HSLColor& c);
HSLColor ToHSL(const HSVColor& c);

// The Oklab (L, a, b) of linear-light sRGB components; gamma decoding is the caller's.
glm::vec3 LinearSrgbToOklab(float r, float g, float b);

// "HSVColor(240, 1, 1, 1)", "HSLColor(0, 1, 0.5, 1)".
std::ostream& operator<<(std::ostream& out, const HSVColor& c);
std::ostream& operator<<(std::ostream& out, const HSLColor& c);

}  // namespace talvo

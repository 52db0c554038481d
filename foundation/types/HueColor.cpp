/*
 * Converts straight RGB to and from HSV and HSL. Hue finds the angle from whichever component is
 * largest. SectorOf splits an angle into one of six 60-degree sectors plus a fraction, which the
 * ToColor switches turn back into components. HSV and HSL also convert into each other directly
 * through value and lightness. Black and other greys get hue and saturation zero.
 */
#include "foundation/types/HueColor.h"

#include <algorithm>
#include <cmath>

namespace talvo {
namespace {

// Hue in degrees of an RGB colour with largest component `max` and spread d = max - min > 0; equal
// maxima resolve to the first of r, g, b.
float Hue(const Color& c, float max, float d) {
    float h;
    if (c.r == max) {
        h = 60.0f * (c.g - c.b) / d;
    } else if (c.g == max) {
        h = 60.0f * (c.b - c.r) / d + 120.0f;
    } else {
        h = 60.0f * (c.r - c.g) / d + 240.0f;
    }
    // Red-dominant colours with b > g give a negative hue, which is wrapped by adding 360; for
    // example, (1, 0, 0.5) gives -30, returned as 330.
    return h < 0.0f ? h + 360.0f : h;
}

struct Sector {
    int index;
    float fraction;
};

Sector SectorOf(float h) {
    float x = h / 60.0f;
    float i = std::floor(x);
    // Hues outside [0, 420) fall to the default sector; the guard also keeps the cast defined.
    int index = (i >= 0.0f && i <= 6.0f) ? static_cast<int>(i) : 0;
    // The fraction is the position inside the sector: h = 30 gives index 0 and fraction 0.5.
    return {index, x - i};
}

}  // namespace

HSVColor ToHSV(const Color& c) {
    float max = std::max({c.r, c.g, c.b});
    float min = std::min({c.r, c.g, c.b});
    HSVColor out{0.0f, 0.0f, max, c.a};
    float d = max - min;
    // A max of zero means black, and a d of zero means grey; both keep hue and saturation at zero.
    if (max != 0.0f && d != 0.0f) {
        out.s = d / max;
        out.h = Hue(c, max, d);
    }
    return out;
}

HSLColor ToHSL(const Color& c) {
    float max = std::max({c.r, c.g, c.b});
    float min = std::min({c.r, c.g, c.b});
    float l = (min + max) / 2.0f;
    float d = max - min;
    HSLColor out{0.0f, 0.0f, l, c.a};
    if (d != 0.0f && l != 0.0f && l != 1.0f) {
        // Example: (1, 0.5, 0) gives l = 0.5 and s = 0.5 / 0.5 = 1, with hue 30.
        out.s = (max - l) / std::min(l, 1.0f - l);
        out.h = Hue(c, max, d);
    }
    return out;
}

Color ToColor(const HSVColor& c) {
    if (c.s == 0.0f) return Color(c.v, c.v, c.v, c.a);
    Sector sec = SectorOf(c.h);
    float v = c.v;
    float p = v * (1.0f - c.s);
    float q = v * (1.0f - c.s * sec.fraction);
    float t = v * (1.0f - c.s * (1.0f - sec.fraction));
    // In sector 0 (and the fallback), HSV (30, 1, 1) gives t = 1 - 0.5 = 0.5 and p = 0, so the
    // result is (1, 0.5, 0).
    switch (sec.index) {
        case 1: return Color(q, v, p, c.a);
        case 2: return Color(p, v, t, c.a);
        case 3: return Color(p, q, v, c.a);
        case 4: return Color(t, p, v, c.a);
        case 5: return Color(v, p, q, c.a);
        default: return Color(v, t, p, c.a);
    }
}

Color ToColor(const HSLColor& c) {
    if (c.l == 0.0f) return Color(0.0f, 0.0f, 0.0f, c.a);
    float chroma = std::clamp((1.0f - std::fabs(2.0f * c.l - 1.0f)) * c.s, 0.0f, 1.0f);
    // m is the smallest component and top = chroma + m is the largest. HSL (30, 1, 0.5) gives
    // chroma 1 and m 0, and in sector 0 the result is (1, 0.5, 0).
    float m = std::clamp(c.l - chroma / 2.0f, 0.0f, 1.0f);
    Sector sec = SectorOf(c.h);
    float rising = sec.fraction * chroma + m;
    float falling = (1.0f - sec.fraction) * chroma + m;
    float top = chroma + m;
    switch (sec.index) {
        case 1: return Color(falling, top, m, c.a);
        case 2: return Color(m, top, rising, c.a);
        case 3: return Color(m, falling, top, c.a);
        case 4: return Color(rising, m, top, c.a);
        case 5: return Color(top, m, falling, c.a);
        default: return Color(top, rising, m, c.a);
    }
}

HSVColor ToHSV(const HSLColor& c) {
    float v = c.l + c.s * std::min(c.l, 1.0f - c.l);
    // HSL (h, 1, 0.5) gives v = 1 and s = 2 * (1 - 0.5) = 1; a v of zero (black) keeps s at zero.
    float s = v != 0.0f ? 2.0f * (1.0f - c.l / v) : 0.0f;
    return {c.h, s, v, c.a};
}

HSLColor ToHSL(const HSVColor& c) {
    float l = c.v * (1.0f - c.s / 2.0f);
    float s = (l != 0.0f && l != 1.0f) ? (c.v - l) / std::min(l, 1.0f - l) : 0.0f;
    return {c.h, s, l, c.a};
}

glm::vec3 LinearSrgbToOklab(float r, float g, float b) {
    // A fixed matrix takes linear RGB to cone-like responses, and a second matrix turns their cube
    // roots into L, a and b.
    float l = 0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b;
    float m = 0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b;
    float s = 0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b;
    // cbrt keeps the sign of negative (out-of-gamut) inputs.
    l = std::cbrt(l);
    m = std::cbrt(m);
    s = std::cbrt(s);
    return glm::vec3(0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
                     1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
                     0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s);
}

std::ostream& operator<<(std::ostream& out, const HSVColor& c) {
    return out << "HSVColor(" << c.h << ", " << c.s << ", " << c.v << ", " << c.a << ")";
}

std::ostream& operator<<(std::ostream& out, const HSLColor& c) {
    return out << "HSLColor(" << c.h << ", " << c.s << ", " << c.l << ", " << c.a << ")";
}

}  // namespace talvo

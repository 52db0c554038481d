#pragma once
// Colours: a straight float RGBA colour, its packed 8-bit form, and the colour transform (scale then
// offset) that vector graphics apply to colours.

#include <cstdint>
#include <ostream>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace talvo {

struct ColorPack;

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    Color() = default;
    Color(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    // An opaque colour.
    Color(float red, float green, float blue) : r(red), g(green), b(blue), a(1.0f) {}
    // 0xRRGGBBAA, red in the highest byte.
    explicit Color(uint32_t rgba);
    // 0xRRGGBB in the low bytes, with an alpha clamped to [0, 1].
    Color(uint32_t rgb, float alpha);
    explicit Color(const ColorPack& pack);

    static Color WithAlpha(const Color& c, double alpha) { return Color(c.r, c.g, c.b, static_cast<float>(alpha)); }
    static Color Lerp(const Color& a, const Color& b, float t);

    // 0xRRGGBBAA; components are expected in [0, 1] (no clamping).
    uint32_t ToRGBA32() const;

    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color& o) const { return !(*this == o); }
};

// Four bytes in memory order R, G, B, A (as a little-endian 32-bit value: R low, A high).
struct ColorPack {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    ColorPack() = default;
    ColorPack(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}
    explicit ColorPack(const Color& c);

    // R | G << 8 | B << 16 | A << 24.
    uint32_t ToUint32() const;

    bool operator==(const ColorPack& o) const { return ToUint32() == o.ToUint32(); }
    bool operator!=(const ColorPack& o) const { return r != o.r || g != o.g || b != o.b || a != o.a; }
};

// Colour transform: c * scale + offset, clamped to [0, 1].
struct Cxform {
    glm::vec4 scale{1.0f};
    glm::vec4 offset{0.0f};

    Cxform() = default;
    Cxform(const glm::vec4& s, const glm::vec4& o) : scale(s), offset(o) {}
    // Scales only the alpha.
    explicit Cxform(float alpha) : scale(1.0f, 1.0f, 1.0f, alpha) {}

    // Blends the colour towards `rgb` by `amount` (0 keeps it, 1 replaces it); alpha is untouched.
    static Cxform Tint(const glm::vec3& rgb, float amount);
    // `first` applied, then `second`.
    static Cxform Concat(const Cxform& first, const Cxform& second);

    Color Apply(const Color& c) const;
    void ApplyInPlace(Color& c) const { c = Apply(c); }
    bool IsIdentity() const;

    bool operator==(const Cxform& o) const { return scale == o.scale && offset == o.offset; }
    bool operator!=(const Cxform& o) const { return !(*this == o); }
};

// "Color(1, 0.5, 0, 1)", "ColorPack(255, 128, 0, 255)",
// "Cxform(scale=vec4(1.000000, ...), offset=vec4(0.000000, ...))".
std::ostream& operator<<(std::ostream& out, const Color& c);
std::ostream& operator<<(std::ostream& out, const ColorPack& c);
std::ostream& operator<<(std::ostream& out, const Cxform& c);

}  // namespace talvo

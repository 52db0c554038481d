/*
 * Converts between float colours and their byte forms, and implements the colour transform's tint,
 * chaining and clamped application. ToByte clamps a component, then rounds it to the nearest byte.
 * The two packed layouts differ: ToRGBA32 puts red in the top byte, and ColorPack::ToUint32 puts
 * it in the low byte.
 */
#define GLM_ENABLE_EXPERIMENTAL
#include "foundation/types/Color.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/gtx/string_cast.hpp>

namespace talvo {
namespace {

// The float nearest 1/255, as packed colours have always been unpacked.
constexpr float kByteToUnit = 0.003921569f;

// The shift picks the byte: shift 24 reads red from 0xRRGGBBAA, so 0xFF000000 gives r of about 1
// and the other components 0.
float ByteAt(uint32_t value, int shift) { return static_cast<float>((value >> shift) & 0xFFu) * kByteToUnit; }

// Components outside 0..1 (and NaN) are clamped first: the conversion of an out-of-range float
// to an integer is undefined.
uint32_t ToByte(float c) {
    const float unit = std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f);
    // Adding 0.5 before truncating rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint32_t>(std::trunc(unit * 255.0f + 0.5f));
}

}  // namespace

Color::Color(uint32_t rgba) : r(ByteAt(rgba, 24)), g(ByteAt(rgba, 16)), b(ByteAt(rgba, 8)), a(ByteAt(rgba, 0)) {}

Color::Color(uint32_t rgb, float alpha)
    : r(ByteAt(rgb, 16)), g(ByteAt(rgb, 8)), b(ByteAt(rgb, 0)), a(std::clamp(alpha, 0.0f, 1.0f)) {}

Color::Color(const ColorPack& pack)
    : r(pack.r / 255.0f), g(pack.g / 255.0f), b(pack.b / 255.0f), a(pack.a / 255.0f) {}

Color Color::Lerp(const Color& a, const Color& b, float t) {
    return Color(a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b), a.a + t * (b.a - a.a));
}

// Because ToByte clamps, out-of-range components saturate; for example, r = 2 packs as 0xFF.
uint32_t Color::ToRGBA32() const { return ToByte(r) << 24 | ToByte(g) << 16 | ToByte(b) << 8 | ToByte(a); }

ColorPack::ColorPack(const Color& c)
    : r(static_cast<uint8_t>(ToByte(c.r))),
      g(static_cast<uint8_t>(ToByte(c.g))),
      b(static_cast<uint8_t>(ToByte(c.b))),
      a(static_cast<uint8_t>(ToByte(c.a))) {}

uint32_t ColorPack::ToUint32() const {
    return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{a} << 24;
}

Cxform Cxform::Tint(const glm::vec3& rgb, float amount) {
    Cxform t;
    // With amount zero, the default identity transform is returned unchanged.
    if (amount != 0.0f) {
        t.scale = glm::vec4(1.0f - amount, 1.0f - amount, 1.0f - amount, 1.0f);
        t.offset = glm::vec4(amount * rgb, 0.0f);
    }
    return t;
}

Cxform Cxform::Concat(const Cxform& first, const Cxform& second) {
    // Expanding (c*s1 + o1)*s2 + o2 gives scale s1*s2 and offset o1*s2 + o2. This equals two
    // separate Apply calls only when the intermediate result needs no clamping.
    return Cxform(first.scale * second.scale, first.offset * second.scale + second.offset);
}

Color Cxform::Apply(const Color& c) const {
    glm::vec4 v = glm::clamp(glm::vec4(c.r, c.g, c.b, c.a) * scale + offset, 0.0f, 1.0f);
    return Color(v.r, v.g, v.b, v.a);
}

bool Cxform::IsIdentity() const { return offset == glm::vec4(0.0f) && scale == glm::vec4(1.0f); }

std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "Color(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

std::ostream& operator<<(std::ostream& out, const ColorPack& c) {
    return out << "ColorPack(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ")";
}

std::ostream& operator<<(std::ostream& out, const Cxform& c) {
    return out << "Cxform(scale=" << glm::to_string(c.scale) << ", offset=" << glm::to_string(c.offset) << ")";
}

}  // namespace talvo

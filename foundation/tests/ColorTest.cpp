/*
 * Tests the color types: the float Color and its packed forms, the color transform Cxform,
 * conversions between RGB and the HSV and HSL forms, and Oklab. Most checks compare floats
 * exactly, so they depend on the conversions giving bit-equal results for these inputs. The
 * round-trip test instead allows 1e-6 per color channel. Alpha passes through each hue conversion
 * and is compared exactly throughout.
 */
#include "foundation/types/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "foundation/format/Format.h"
#include "foundation/types/HueColor.h"

namespace talvo {
namespace {

template <class T>
std::string Text(const T& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Color channels get a tolerance, but alpha is compared exactly because conversions only carry it
// along.
void ExpectNear(const Color& got, const Color& want, float tol = 1e-6f) {
    EXPECT_NEAR(got.r, want.r, tol) << Text(got) << " vs " << Text(want);
    EXPECT_NEAR(got.g, want.g, tol) << Text(got) << " vs " << Text(want);
    EXPECT_NEAR(got.b, want.b, tol) << Text(got) << " vs " << Text(want);
    EXPECT_EQ(got.a, want.a);
}

TEST(Color, PackedForms) {
    // The packed form reads as 0xRRGGBBAA: 0x80 becomes 128 / 255 ≈ 0.501961, and ToRGBA32 gives
    // back the same word.
    Color c(0xFF8000FFu);
    EXPECT_EQ(Text(c), "Color(1, 0.501961, 0, 1)");
    EXPECT_EQ(c.ToRGBA32(), 0xFF8000FFu);
    ColorPack pack(c);
    EXPECT_EQ(Text(pack), "ColorPack(255, 128, 0, 255)");
    // The bytes 255, 128, 0, 255 laid out from the low byte read as 0xFF0080FF.
    EXPECT_EQ(pack.ToUint32(), 0xFF0080FFu);  // R in the low byte
    EXPECT_EQ(Color(pack), Color(1.0f, 128 / 255.0f, 0.0f, 1.0f));
    EXPECT_EQ(pack, ColorPack(255, 128, 0, 255));
    EXPECT_NE(pack, ColorPack(255, 128, 0, 254));

    // Packing clamps each channel: negatives become 0, values above 1 become 255, NaN becomes 0.
    EXPECT_EQ(ColorPack(Color(-0.5f, 2.0f, std::nanf(""), 1e30f)), ColorPack(0, 255, 0, 255)) << "clamped";
    // -0.0 alpha packs as 0, so only the green byte is set.
    EXPECT_EQ(Color(-1e30f, 1.01f, 0.0f, -0.0f).ToRGBA32(), 0x00FF0000u);
    // Alpha is clamped into [0, 1]. 0.5 × 255 = 127.5 packs as 0x80.
    EXPECT_EQ(Color(0x336699u, 1.5f).a, 1.0f);
    EXPECT_EQ(Color(0x336699u, -0.2f).a, 0.0f);
    EXPECT_EQ(Color(0x336699u, 0.5f).ToRGBA32(), 0x33669980u);
    EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);
    EXPECT_EQ(Color::WithAlpha(Color(0.1f, 0.2f, 0.3f), 0.25), Color(0.1f, 0.2f, 0.3f, 0.25f));
    // Lerp works per channel, alpha included: halfway from 0 gives half of each target value.
    EXPECT_EQ(Color::Lerp(Color(0, 0, 0, 0), Color(1, 0.5f, 0.25f, 1), 0.5f), Color(0.5f, 0.25f, 0.125f, 0.5f));
    EXPECT_EQ(format::Format("%s", Color(0.25f, 0.5f, 0.75f, 1.0f)), "Color(0.25, 0.5, 0.75, 1)");
}

TEST(Cxform, ApplyConcatAndText) {
    const Cxform identity;
    EXPECT_TRUE(identity.IsIdentity());
    EXPECT_EQ(Text(identity),
              "Cxform(scale=vec4(1.000000, 1.000000, 1.000000, 1.000000), "
              "offset=vec4(0.000000, 0.000000, 0.000000, 0.000000))");
    const Color c(0.2f, 0.4f, 0.6f, 0.8f);
    EXPECT_EQ(identity.Apply(c), c);

    Cxform doubled(glm::vec4(2.0f), glm::vec4(0.0f));
    EXPECT_EQ(doubled.Apply(Color(0.75f, 0.25f, 0.0f, 1.0f)), Color(1.0f, 0.5f, 0.0f, 1.0f));
    Cxform shifted(glm::vec4(1.0f), glm::vec4(-0.5f, 0.1f, 0.0f, 0.0f));
    Color moved = c;
    shifted.ApplyInPlace(moved);
    EXPECT_EQ(moved, Color(0.0f, 0.4f + 0.1f, 0.6f, 0.8f));

    // A single float scales only alpha.
    Cxform alpha(0.5f);
    EXPECT_EQ(alpha.scale, glm::vec4(1, 1, 1, 0.5f));
    EXPECT_FALSE(alpha.IsIdentity());

    // Tint with amount 0.25 scales RGB by 1 - 0.25 = 0.75 and offsets by the color times 0.25,
    // giving (0.25, 0, 0.125). Amount 0 leaves the identity.
    Cxform tint = Cxform::Tint(glm::vec3(1.0f, 0.0f, 0.5f), 0.25f);
    EXPECT_EQ(tint, Cxform(glm::vec4(0.75f, 0.75f, 0.75f, 1.0f), glm::vec4(0.25f, 0.0f, 0.125f, 0.0f)));
    EXPECT_TRUE(Cxform::Tint(glm::vec3(1.0f), 0.0f).IsIdentity());

    EXPECT_EQ(Cxform::Concat(identity, tint), tint);
    EXPECT_EQ(Cxform::Concat(tint, identity), tint);
    // `first` applies first: scale 2 then offset 0.1 differs from the reverse order.
    Cxform offset(glm::vec4(1.0f), glm::vec4(0.1f));
    // Scale 2 then offset 0.1 keeps offset 0.1. The reverse order, offset 0.1 then scale 2,
    // doubles the offset to 0.2.
    Cxform both = Cxform::Concat(Cxform(glm::vec4(2.0f), glm::vec4(0.0f)), offset);
    EXPECT_EQ(both, Cxform(glm::vec4(2.0f), glm::vec4(0.1f)));
    EXPECT_EQ(Cxform::Concat(offset, Cxform(glm::vec4(2.0f), glm::vec4(0.0f))), Cxform(glm::vec4(2.0f), glm::vec4(0.2f)));

    // Equality compares floats, so a NaN offset makes a transform unequal to itself.
    Cxform nan(glm::vec4(1.0f), glm::vec4(NAN, 0, 0, 0));
    EXPECT_NE(nan, nan);
}

// Hue is in degrees; the other parts lie in [0, 1]. Greys get hue 0 and saturation 0. For (1, 0,
// 0.5), hue works out to -30 and wraps to 330. When two channels tie for the maximum, the order
// red, then green, then blue picks the hue.
TEST(HueColor, FromRgbExactValues) {
    struct Case {
        Color rgb;
        HSVColor hsv;
        HSLColor hsl;
    } cases[] = {
        {Color(0.5f, 0.5f, 0.5f, 0.7f), {0, 0, 0.5f, 0.7f}, {0, 0, 0.5f, 0.7f}},  // grey, alpha carried
        {Color(1, 0, 0), {0, 1, 1, 1}, {0, 1, 0.5f, 1}},
        {Color(0, 0, 1), {240, 1, 1, 1}, {240, 1, 0.5f, 1}},
        {Color(1, 0.5f, 0), {30, 1, 1, 1}, {30, 1, 0.5f, 1}},
        {Color(0, 0.5f, 1), {210, 1, 1, 1}, {210, 1, 0.5f, 1}},
        {Color(1, 0, 0.5f), {330, 1, 1, 1}, {330, 1, 0.5f, 1}},  // negative hue wraps
        {Color(1, 1, 0), {60, 1, 1, 1}, {60, 1, 0.5f, 1}},       // tie: red wins
        {Color(0, 1, 1), {180, 1, 1, 1}, {180, 1, 0.5f, 1}},     // tie: green wins
        {Color(0, 0, 0), {0, 0, 0, 1}, {0, 0, 0, 1}},
        {Color(1, 1, 1), {0, 0, 1, 1}, {0, 0, 1, 1}},
        {Color(0.5f, 0, 0), {0, 1, 0.5f, 1}, {0, 1, 0.25f, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToHSV(c.rgb), c.hsv) << Text(c.rgb) << " -> " << Text(ToHSV(c.rgb));
        EXPECT_EQ(ToHSL(c.rgb), c.hsl) << Text(c.rgb) << " -> " << Text(ToHSL(c.rgb));
    }
}

// Hue 360 converts like 0, and zero saturation ignores hue.
TEST(HueColor, ToRgbExactValues) {
    struct HsvCase {
        HSVColor hsv;
        Color rgb;
    } hsvCases[] = {
        {{0, 1, 1, 1}, Color(1, 0, 0)},
        {{360, 1, 1, 1}, Color(1, 0, 0)},  // like 0
        {{120, 1, 1, 1}, Color(0, 1, 0)},
        {{240, 1, 1, 0.5f}, Color(0, 0, 1, 0.5f)},
        {{30, 1, 1, 1}, Color(1, 0.5f, 0)},
        {{90, 1, 1, 1}, Color(0.5f, 1, 0)},
        {{180, 1, 1, 1}, Color(0, 1, 1)},
        {{300, 1, 1, 1}, Color(1, 0, 1)},
        {{123, 0, 0.3f, 1}, Color(0.3f, 0.3f, 0.3f)},
    };
    for (const HsvCase& c : hsvCases) EXPECT_EQ(ToColor(c.hsv), c.rgb) << Text(c.hsv);

    struct HslCase {
        HSLColor hsl;
        Color rgb;
    } hslCases[] = {
        {{0, 1, 0.5f, 1}, Color(1, 0, 0)},
        {{210, 1, 0.5f, 1}, Color(0, 0.5f, 1)},
        {{77, 0.8f, 0, 0.25f}, Color(0, 0, 0, 0.25f)},  // l = 0 is black whatever h and s
        {{77, 0, 0.25f, 1}, Color(0.25f, 0.25f, 0.25f)},
        {{0, 1, 0.25f, 1}, Color(0.5f, 0, 0)},
        {{120, 1, 0.75f, 1}, Color(0.5f, 1, 0.5f)},
        {{360, 1, 0.5f, 1}, Color(1, 0, 0)},
        {{0, 0.5f, 1, 1}, Color(1, 1, 1)},
    };
    for (const HslCase& c : hslCases) EXPECT_EQ(ToColor(c.hsl), c.rgb) << Text(c.hsl);

    // Direct HSV and HSL conversions: value 0 gives lightness 0, and lightness 1 gives value 1,
    // both with saturation 0.
    EXPECT_EQ(ToHSL(HSVColor{0, 1, 1, 1}), (HSLColor{0, 1, 0.5f, 1}));
    EXPECT_EQ(ToHSV(HSLColor{0, 1, 0.5f, 1}), (HSVColor{0, 1, 1, 1}));
    EXPECT_EQ(ToHSL(HSVColor{50, 0.5f, 0, 1}), (HSLColor{50, 0, 0, 1}));
    EXPECT_EQ(ToHSV(HSLColor{50, 0.5f, 1, 1}), (HSVColor{50, 0, 1, 1}));
    EXPECT_EQ(ToHSV(HSLColor{50, 0.5f, 0, 1}), (HSVColor{50, 0, 0, 1}));
}

// 125 colors: r and g step by 0.25 from 0 to 1, b steps by 0.1 from 0.05 to 0.45. Each color goes
// through all four round-trip paths.
TEST(HueColor, RoundTrips) {
    for (int ri = 0; ri <= 4; ++ri) {
        for (int gi = 0; gi <= 4; ++gi) {
            for (int bi = 0; bi <= 4; ++bi) {
                Color c(ri * 0.25f, gi * 0.25f, bi * 0.1f + 0.05f, 0.6f);
                ExpectNear(ToColor(ToHSV(c)), c);
                ExpectNear(ToColor(ToHSL(c)), c);
                ExpectNear(ToColor(ToHSV(ToHSL(c))), c);
                ExpectNear(ToColor(ToHSL(ToHSV(c))), c);
            }
        }
    }
}

TEST(HueColor, Text) {
    EXPECT_EQ(Text(HSVColor{240, 1, 1, 1}), "HSVColor(240, 1, 1, 1)");
    EXPECT_EQ(Text(HSLColor{0, 1, 0.5f, 0.25f}), "HSLColor(0, 1, 0.5, 0.25)");
}

// Input is linear sRGB, compared to four decimals. White must give L = 1 with zero a and b.
TEST(Oklab, KnownValues) {
    struct Case {
        glm::vec3 rgb, lab;
    } cases[] = {
        {{1, 1, 1}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{1, 0, 0}, {0.627955f, 0.224863f, 0.125846f}},
        {{0, 0, 1}, {0.452014f, -0.032457f, -0.311528f}},
    };
    for (const Case& c : cases) {
        glm::vec3 lab = LinearSrgbToOklab(c.rgb.r, c.rgb.g, c.rgb.b);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(lab[i], c.lab[i], 1e-4f) << i;
    }
    // Out-of-gamut input keeps its sign through the cube root.
    EXPECT_LT(LinearSrgbToOklab(-0.5f, -0.5f, -0.5f).x, 0.0f);
}

}  // namespace
}  // namespace talvo

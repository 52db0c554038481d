/*
 * Checks the flagged style value: default against empty styles, equality that skips unset values,
 * signed-zero and NaN sizes, fixed hash values and their cache, merging, font specs and printing.
 */
#include "text/styles/CharacterStyleContainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "foundation/format/Format.h"

namespace talvo {
namespace {

constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;

// Only the Color flag (bit 0) is set; all other values stay at their defaults.
CharacterStyleContainer ColorOnly(uint32_t color) {
    CharacterStyleContainer style;
    style.SetColor(color);
    return style;
}

// Renders the style through the stream operator under test.
std::string Printed(const CharacterStyleContainer& style) {
    std::ostringstream out;
    out << style;
    return out.str();
}

TEST(CharacterStyleTest, DefaultAndEmptyStylesDifferOnlyInTheirFlags) {
    EXPECT_EQ(CharacterStyleContainer(), EmptyCharacterStyle);
    // The values are the same, but the flag words are 0 and 0x7F, and flags are compared first.
    EXPECT_NE(EmptyCharacterStyle, DefaultCharacterStyle);
    EXPECT_EQ(EmptyCharacterStyle.GetSetFlags(), 0u);
    EXPECT_EQ(DefaultCharacterStyle.GetSetFlags(), CharacterStyleContainer::kAllFlags);
    EXPECT_EQ(EmptyCharacterStyle.GetColor(), DefaultCharacterStyle.GetColor());
    EXPECT_EQ(EmptyCharacterStyle.GetFontFamily(), "default");
    EXPECT_EQ(EmptyCharacterStyle.GetFontSize(), 24.0f);
}

TEST(CharacterStyleTest, UnsetAttributesAreNotCompared) {
    CharacterStyleContainer a = ColorOnly(kRed);
    CharacterStyleContainer b = ColorOnly(kRed);
    b.SetFontSize(30.0f);
    b.Unset(StyleAttribute::FontSize);  // size 30 held but not set
    a.SetFontSize(12.0f);
    a.Unset(StyleAttribute::FontSize);
    // Sizes 12 and 30 are held but unset, so only the colors are compared, and both hash with the
    // default size 24 merged in.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());

    CharacterStyleContainer bare;
    bare.SetUnderline(true);
    bare.ClearSetFlags();
    // The underline value true survives, but with no flag set it is no longer compared.
    EXPECT_EQ(bare, EmptyCharacterStyle);

    EXPECT_NE(ColorOnly(kRed), ColorOnly(kGreen));
}

TEST(CharacterStyleTest, SignedZeroSizesAreEqualAndNaNSizesNever) {
    CharacterStyleContainer plus;
    plus.SetFontSize(0.0f);
    CharacterStyleContainer minus;
    minus.SetFontSize(-0.0f);
    EXPECT_EQ(plus, minus);
    EXPECT_EQ(plus.Hash(), minus.Hash());

    CharacterStyleContainer nan;
    nan.SetFontSize(std::numeric_limits<float>::quiet_NaN());
    // This holds even for the same object, because a set NaN size fails the size comparison.
    EXPECT_NE(nan, nan);
}

TEST(CharacterStyleTest, HashesMatchTheKnownValues) {
    // These are fixed values: changing the attribute numbering, the hashing order or the hash
    // functions changes them.
    EXPECT_EQ(DefaultCharacterStyle.Hash(), 0x2890EE65u);
    EXPECT_EQ(EmptyCharacterStyle.Hash(), 0xDEAB24BEu);
    CharacterStyleContainer red = ColorOnly(kRed);
    EXPECT_EQ(red.Hash(), 0x13157C6Eu);
    red.SetFontSize(99.0f);
    red.Unset(StyleAttribute::FontSize);
    EXPECT_EQ(red.Hash(), 0x13157C6Eu) << "an unset size is hashed as the default size";
}

TEST(CharacterStyleTest, SettersForgetTheCachedHash) {
    CharacterStyleContainer style = ColorOnly(kRed);
    const uint32_t redHash = style.Hash();
    style.SetColor(kGreen);
    // The first Hash call cached red's value; SetColor must have cleared it for a new one to
    // appear.
    EXPECT_NE(style.Hash(), redHash);
    EXPECT_EQ(style.Hash(), ColorOnly(kGreen).Hash());
}

TEST(CharacterStyleTest, MergingFillsUnsetAttributesFromTheBase) {
    CharacterStyleContainer a = ColorOnly(kRed);
    CharacterStyleContainer b;
    b.SetFontSize(12.0f);
    b.SetFont("Base");
    b.Unset(StyleAttribute::FontFamily);

    const CharacterStyleContainer merged = a.MergedWith(b);
    EXPECT_EQ(merged.GetColor(), kRed);
    EXPECT_EQ(merged.GetFontSize(), 12.0f);
    // Color is bit 0 from a and size is bit 2 from b; Unset dropped b's family flag.
    EXPECT_EQ(merged.GetSetFlags(), (1u << 0) | (1u << 2));
    // Neither sets the family: the base's value, flag clear.
    EXPECT_EQ(merged.GetFontFamily(), "Base");
    EXPECT_FALSE(merged.IsSet(StyleAttribute::FontFamily));

    // Set attributes of the style win over the base's.
    CharacterStyleContainer green = ColorOnly(kGreen);
    EXPECT_EQ(a.MergedWith(green).GetColor(), kRed);
}

TEST(CharacterStyleTest, FontSpecSetsFamilyWeightAndStyle) {
    CharacterStyleContainer style;
    style.SetFontSpec(text::FontFaceId("Arimo", 1, 1));
    EXPECT_TRUE(style.IsSet(StyleAttribute::FontFamily));
    EXPECT_TRUE(style.IsSet(StyleAttribute::FontWeight));
    EXPECT_TRUE(style.IsSet(StyleAttribute::FontStyle));
    EXPECT_FALSE(style.IsSet(StyleAttribute::FontSize));
    EXPECT_EQ(style.GetFontSpec(), text::FontFaceId("Arimo", 1, 1));

    const CharacterStyleContainer full(kRed, text::FontFaceId("Arimo", 0, 1), 10.0f, true, false);
    // The full constructor sets all seven flags, 0x7F.
    EXPECT_EQ(full.GetSetFlags(), CharacterStyleContainer::kAllFlags);
    EXPECT_EQ(full.GetFontStyle(), 1);
}

TEST(CharacterStyleTest, PrintsSixLines) {
    // The default color 0x000000FF prints as 255, and weight and style 0 print as normal.
    EXPECT_EQ(Printed(DefaultCharacterStyle),
              "CharacterStyleContainer:\n"
              "- color: 255\n"
              "- font: default:normal:normal\n"
              "- fontSize: 24.000000\n"
              "- underline: 0\n"
              "- url: 0\n");
    // The colour prints unsigned, and values print whether or not they are set.
    CharacterStyleContainer red(kRed, text::FontFaceId("Georgia", 1, 1), 12.5f, true, true);
    red.ClearSetFlags();
    EXPECT_EQ(Printed(red),
              "CharacterStyleContainer:\n"
              "- color: 4278190335\n"
              "- font: Georgia:bold:italic\n"
              "- fontSize: 12.500000\n"
              "- underline: 1\n"
              "- url: 1\n");
    // 0xFF0000FF would be negative as a signed 32-bit number; %u prints it as 4278190335.
    EXPECT_EQ(format::Format("%u", kRed), "4278190335");
}

}  // namespace
}  // namespace talvo

/*
 * Implements a style whose attributes each carry a set flag. Each setter stores a value, marks its
 * flag and clears the cached hash, while Unset and ClearSetFlags drop flags but keep the values.
 * MergedWith fills unset attributes from a base. Equality compares the flags first and then only
 * the set values. Hash hashes the values as merged over DefaultCharacterStyle, together with the
 * style's own flags, and caches the result in a mutable field where 0 means not yet computed.
 */
#include "text/styles/CharacterStyleContainer.h"

#include <bit>

#include "foundation/format/Format.h"
#include "text/fonts/Fnv1a.h"

namespace talvo {

// All seven flags are set, so every value here counts in comparisons; the cached hash starts at 0.
CharacterStyleContainer::CharacterStyleContainer(uint32_t color, const text::FontFaceId& font, float fontSize,
                                                 bool underline, bool url)
    : color_(color),
      fontFamily_(font.family),
      fontStyle_(font.style),
      fontWeight_(font.weight),
      fontSize_(fontSize),
      underline_(underline),
      url_(url),
      setFlags_(kAllFlags) {}

void CharacterStyleContainer::SetColor(uint32_t color) {
    color_ = color;
    Set(StyleAttribute::Color);
}

void CharacterStyleContainer::SetFont(const std::string& family) {
    fontFamily_ = family;
    Set(StyleAttribute::FontFamily);
}

void CharacterStyleContainer::SetFontSize(float size) {
    fontSize_ = size;
    Set(StyleAttribute::FontSize);
}

void CharacterStyleContainer::SetFontWeight(int32_t weight) {
    fontWeight_ = weight;
    Set(StyleAttribute::FontWeight);
}

void CharacterStyleContainer::SetFontStyle(int32_t style) {
    fontStyle_ = style;
    Set(StyleAttribute::FontStyle);
}

void CharacterStyleContainer::SetUnderline(bool underline) {
    underline_ = underline;
    Set(StyleAttribute::Underline);
}

void CharacterStyleContainer::SetUrl(bool url) {
    url_ = url;
    Set(StyleAttribute::Url);
}

void CharacterStyleContainer::SetFontSpec(const text::FontFaceId& font) {
    SetFont(font.family);
    SetFontWeight(font.weight);
    SetFontStyle(font.style);
}

void CharacterStyleContainer::ClearSetFlags() {
    setFlags_ = 0;
    cachedHash_ = 0;
}

void CharacterStyleContainer::Unset(StyleAttribute attribute) {
    // For example, Unset(FontSize) on a fully set style clears bit 2, turning 0x7F into 0x7B.
    setFlags_ &= ~(1u << static_cast<uint32_t>(attribute));
    cachedHash_ = 0;
}

CharacterStyleContainer CharacterStyleContainer::MergedWith(const CharacterStyleContainer& base) const {
    // The copy brings this style's cached hash along; each setter below resets it but also marks
    // its flag, which the final flag assignment overrides.
    CharacterStyleContainer result = *this;
    if (!IsSet(StyleAttribute::Color)) result.SetColor(base.color_);
    if (!IsSet(StyleAttribute::FontFamily)) result.SetFont(base.fontFamily_);
    if (!IsSet(StyleAttribute::FontSize)) result.SetFontSize(base.fontSize_);
    if (!IsSet(StyleAttribute::FontWeight)) result.SetFontWeight(base.fontWeight_);
    if (!IsSet(StyleAttribute::FontStyle)) result.SetFontStyle(base.fontStyle_);
    if (!IsSet(StyleAttribute::Underline)) result.SetUnderline(base.underline_);
    if (!IsSet(StyleAttribute::Url)) result.SetUrl(base.url_);
    // An attribute neither style decided stays undecided, holding the base's value.
    result.setFlags_ = setFlags_ | base.setFlags_;
    // Example: this style sets only Color (0x01) and the base only FontSize (0x04); the result
    // carries flags 0x05 and the base's size.
    return result;
}

bool CharacterStyleContainer::operator==(const CharacterStyleContainer& other) const {
    // Flags are compared first, so a set and an unset attribute differ even when they hold the
    // same value.
    if (setFlags_ != other.setFlags_) return false;
    auto differs = [this](StyleAttribute attribute, bool unequal) { return IsSet(attribute) && unequal; };
    return !differs(StyleAttribute::Color, color_ != other.color_) &&
           !differs(StyleAttribute::FontFamily, fontFamily_ != other.fontFamily_) &&
           !differs(StyleAttribute::FontWeight, fontWeight_ != other.fontWeight_) &&
           !differs(StyleAttribute::FontStyle, fontStyle_ != other.fontStyle_) &&
           !differs(StyleAttribute::FontSize, !(fontSize_ == other.fontSize_)) &&
           !differs(StyleAttribute::Underline, underline_ != other.underline_) &&
           !differs(StyleAttribute::Url, url_ != other.url_);
}

uint32_t CharacterStyleContainer::Hash() const {
    if (cachedHash_ != 0) return cachedHash_;
    // Unset attributes take the default values, so styles that equality treats alike, differing
    // only in unset values, also hash alike.
    const CharacterStyleContainer m = MergedWith(DefaultCharacterStyle);
    uint32_t seed = m.GetFontSpec().Hash();
    // +0.0 and -0.0 are equal sizes, so they hash as one word.
    const uint32_t sizeBits = m.fontSize_ == 0.0f ? 0u : std::bit_cast<uint32_t>(m.fontSize_);
    seed = text::HashCombine(seed, text::Fnv1aWord(sizeBits));
    seed = text::HashCombine(seed, text::Fnv1aWord(m.color_));
    // Url and underline are packed into bits 1 and 0 of one word; for example, both true gives 3.
    seed = text::HashCombine(seed, text::Fnv1aWord((m.url_ ? 2u : 0u) | (m.underline_ ? 1u : 0u)));
    // This uses the style's own flags, not the merged ones: merging over the fully set default
    // makes every merged flag word 0x7F, so the default and empty styles would hash alike.
    seed = text::HashCombine(seed, text::Fnv1aWord(setFlags_));
    // A hash of 0 cannot be told from "not computed"; it is computed again next time.
    if (seed != 0) cachedHash_ = seed;
    return seed;
}

std::ostream& operator<<(std::ostream& out, const CharacterStyleContainer& style) {
    std::string text = "CharacterStyleContainer:\n";
    format::FormatTo(text, "- color: %u\n", style.GetColor());
    format::FormatTo(text, "- font: %s\n", style.GetFontSpec().ToString());
    format::FormatTo(text, "- fontSize: %f\n", style.GetFontSize());
    format::FormatTo(text, "- underline: %d\n", style.GetUnderline());
    format::FormatTo(text, "- url: %d\n", style.GetUrl());
    return out << text;
}

}  // namespace talvo

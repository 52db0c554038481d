#pragma once
// How characters look: color, font (family, weight, style), font size, underline and link. Each
// attribute carries a set flag: a set attribute is the author's decision, an unset one is filled
// from another style when styles are merged.

#include <cstdint>
#include <ostream>
#include <string>

#include "text/fonts/FontFaceId.h"

namespace talvo {

// Set-flag bit numbers; the hash reads the flag word, so the numbering is binding.
enum class StyleAttribute : uint32_t {
    Color = 0,
    FontFamily = 1,
    FontSize = 2,
    FontWeight = 3,
    FontStyle = 4,
    Underline = 5,
    Url = 6,
};

class CharacterStyleContainer {
public:
    static constexpr uint32_t kAllFlags = 0x7F;

    // The default values with no flag set.
    CharacterStyleContainer() = default;
    // Every value stored, every flag set.
    CharacterStyleContainer(uint32_t color, const text::FontFaceId& font, float fontSize, bool underline, bool url);

    // Values as stored, whether or not their flags are set.
    uint32_t GetColor() const { return color_; }
    const std::string& GetFontFamily() const { return fontFamily_; }
    int32_t GetFontStyle() const { return fontStyle_; }
    int32_t GetFontWeight() const { return fontWeight_; }
    float GetFontSize() const { return fontSize_; }
    bool GetUnderline() const { return underline_; }
    bool GetUrl() const { return url_; }
    bool IsSet(StyleAttribute attribute) const { return (setFlags_ >> static_cast<uint32_t>(attribute)) & 1u; }
    uint32_t GetSetFlags() const { return setFlags_; }

    // Each setter stores the value, sets the attribute's flag and forgets the cached hash.
    void SetColor(uint32_t color);
    void SetFont(const std::string& family);
    void SetFontSize(float size);
    void SetFontWeight(int32_t weight);
    void SetFontStyle(int32_t style);
    void SetUnderline(bool underline);
    void SetUrl(bool url);

    text::FontFaceId GetFontSpec() const { return text::FontFaceId(fontFamily_, fontWeight_, fontStyle_); }
    void SetFontSpec(const text::FontFaceId& font);

    void ResetCache() { cachedHash_ = 0; }
    void ClearSetFlags();
    // Drops the attribute's flag; its value is kept.
    void Unset(StyleAttribute attribute);

    // This style's set attributes over `base`; the rest come from `base`, and the result's flags
    // are the union of both.
    CharacterStyleContainer MergedWith(const CharacterStyleContainer& base) const;

    // Equal flags, and equal values of the set attributes (unset values are not compared).
    bool operator==(const CharacterStyleContainer& other) const;
    bool operator!=(const CharacterStyleContainer& other) const { return !(*this == other); }

    // Hash of the effective values (unset ones taken from DefaultCharacterStyle) and the flags:
    // equal styles hash alike. Cached in the style until a setter changes it.
    uint32_t Hash() const;
    struct Hasher {
        std::size_t operator()(const CharacterStyleContainer& style) const { return style.Hash(); }
    };

private:
    void Set(StyleAttribute attribute) {
        setFlags_ |= 1u << static_cast<uint32_t>(attribute);
        cachedHash_ = 0;
    }

    mutable uint32_t cachedHash_ = 0;
    uint32_t color_ = 0x000000FF;  // 0xRRGGBBAA
    std::string fontFamily_ = "default";
    int32_t fontStyle_ = text::FontFaceId::kNormal;
    int32_t fontWeight_ = text::FontFaceId::kNormal;
    float fontSize_ = 24.0f;
    bool underline_ = false;
    bool url_ = false;
    uint32_t setFlags_ = 0;
};

// Six lines: a header, then color (unsigned decimal), font, fontSize, underline and url.
std::ostream& operator<<(std::ostream& out, const CharacterStyleContainer& style);

namespace detail {
inline CharacterStyleContainer MakeDefaultCharacterStyle() {
    return CharacterStyleContainer(0x000000FF, text::FontFaceId("default", 0, 0), 24.0f, false, false);
}
}  // namespace detail

// Opaque black, family "default", normal weight and style, size 24, all seven flags set: the base of
// effective values.
inline const CharacterStyleContainer DefaultCharacterStyle = detail::MakeDefaultCharacterStyle();
// The same values with no flag set (equal to a default-constructed style).
inline const CharacterStyleContainer EmptyCharacterStyle{};

}  // namespace talvo

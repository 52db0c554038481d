#pragma once
// The key under which fonts are looked up: a family name, a weight and a style.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace talvo::text {

struct FontFaceId {
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kBold = 1;
    static constexpr int32_t kItalic = 1;

    std::string family;
    int32_t weight = kNormal;  // 1 bold; anything else is normal
    int32_t style = kNormal;   // 1 italic; anything else is normal

    FontFaceId() = default;
    FontFaceId(std::string family, int32_t weight, int32_t style)
        : family(std::move(family)), weight(weight), style(style) {}

    // "Arimo:bold:normal".
    std::string ToString() const;
    // The inverse of ToString: "family:weight:style", each token optional; a family holding ":"
    // does not come back unchanged.
    static FontFaceId FromString(std::string_view text);

    static std::string_view WeightText(int32_t weight);
    static std::string_view StyleText(int32_t style);
    static bool IsBoldText(std::string_view token);
    static bool IsItalicText(std::string_view token);

    uint32_t Hash() const;
    struct Hasher {
        std::size_t operator()(const FontFaceId& id) const { return id.Hash(); }
    };

    bool operator==(const FontFaceId& other) const = default;
};

std::ostream& operator<<(std::ostream& out, const FontFaceId& id);

}  // namespace talvo::text

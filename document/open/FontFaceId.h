#pragma once
// The key of one font face: its family name, weight and style.

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>

namespace talvo::viewer {

struct FontFaceId {
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kBold = 1;
    static constexpr int32_t kItalic = 1;

    std::string family;
    int32_t weight = kNormal;
    int32_t style = kNormal;

    friend auto operator<=>(const FontFaceId&, const FontFaceId&) = default;
    friend std::ostream& operator<<(std::ostream& out, const FontFaceId& id) {
        return out << id.family << '/' << id.weight << '/' << id.style;
    }
};

}  // namespace talvo::viewer

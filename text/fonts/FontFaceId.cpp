/*
 * Converts face ids to and from "family:weight:style" text and hashes them; only the tokens "bold"
 * and "italic" are recognised, and any other weight or style text reads as kNormal.
 */
#include "text/fonts/FontFaceId.h"

#include "text/fonts/Fnv1a.h"

namespace talvo::text {

std::string_view FontFaceId::WeightText(int32_t weight) { return weight == kBold ? "bold" : "normal"; }
std::string_view FontFaceId::StyleText(int32_t style) { return style == kItalic ? "italic" : "normal"; }
bool FontFaceId::IsBoldText(std::string_view token) { return token == "bold"; }
bool FontFaceId::IsItalicText(std::string_view token) { return token == "italic"; }

std::string FontFaceId::ToString() const {
    std::string text = family;
    text += ':';
    text += WeightText(weight);
    text += ':';
    text += StyleText(style);
    return text;
}

FontFaceId FontFaceId::FromString(std::string_view text) {
    // Cuts the first token off `rest`; a missing token is empty.
    auto next = [](std::string_view& rest) {
        const std::size_t colon = rest.find(':');
        const std::string_view token = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        return token;
    };
    // Missing tokens read as normal: "Arimo:bold" gives family Arimo, bold weight and normal
    // style, and a plain "Arimo" gives normal weight and normal style.
    std::string_view rest = text;
    FontFaceId id;
    id.family = std::string(next(rest));
    id.weight = IsBoldText(next(rest)) ? kBold : kNormal;
    id.style = IsItalicText(next(rest)) ? kItalic : kNormal;
    return id;
}

// Hashes the family's bytes, then folds in weight and style as words; a weight of 2 hashes apart
// from 0 although both print as "normal", in step with operator== comparing raw values.
uint32_t FontFaceId::Hash() const {
    uint32_t h = Fnv1a(reinterpret_cast<const unsigned char*>(family.data()), family.size());
    h = HashCombine(h, Fnv1aWord(static_cast<uint32_t>(weight)));
    return HashCombine(h, Fnv1aWord(static_cast<uint32_t>(style)));
}

std::ostream& operator<<(std::ostream& out, const FontFaceId& id) { return out << id.ToString(); }

}  // namespace talvo::text

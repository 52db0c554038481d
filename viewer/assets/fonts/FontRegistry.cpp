/*
 * Holds the presentation's font declarations for the text layout in two maps: font class name to
 * font key, and font key to an entry with the font file path, legacy metrics and loaded face. Each
 * setter fills one field and creates the entry on first use. Find serves lookups, falling back
 * from the requested face to the family's regular one.
 */
#include "viewer/assets/fonts/FontRegistry.h"

namespace talvo::viewer {

void FontRegistry::Clear() {
    fontClasses_.clear();
    fonts_.clear();
}

void FontRegistry::SetFontClass(const std::string& className, const FontFaceId& key) {
    // The last key given to a class name wins.
    fontClasses_[className] = key;
}

const FontFaceId* FontRegistry::FindFontClass(const std::string& className) const {
    auto found = fontClasses_.find(className);
    return found != fontClasses_.end() ? &found->second : nullptr;
}

void FontRegistry::SetFontPath(const FontFaceId& key, const Path& path) {
    fonts_[key].fontPath = path;
}

void FontRegistry::SetLegacyMetrics(const FontFaceId& key, const text::LegacyFontMetrics* metrics) {
    fonts_[key].legacyMetrics = metrics;
}

void FontRegistry::SetFaceId(const FontFaceId& key, text::FaceHandle face) {
    fonts_[key].faceId = face;
}

FontRegistryEntry* FontRegistry::Find(const FontFaceId& key, FontFaceId& matchedKey) {
    const FontFaceId candidates[] = {
        key,
        {key.family, key.weight, FontFaceId::kNormal},
        {key.family, FontFaceId::kNormal, key.style},
        {key.family, FontFaceId::kNormal, FontFaceId::kNormal},
    };
    // A fallback candidate is tried only when the part it resets was set in the request. For
    // weight 700 and style 0, the order is the exact key, then the key with weight kNormal.
    const bool tried[] = {true, key.style != 0, key.weight != 0, key.weight != 0 && key.style != 0};
    for (int i = 0; i < 4; ++i) {
        if (!tried[i]) continue;
        auto found = fonts_.find(candidates[i]);
        if (found != fonts_.end()) {
            matchedKey = candidates[i];
            return &found->second;
        }
    }
    matchedKey = FontFaceId{"default", FontFaceId::kNormal, FontFaceId::kNormal};
    return nullptr;
}

}  // namespace talvo::viewer

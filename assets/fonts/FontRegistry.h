#pragma once
// Which fonts the open presentation declares: font class names to font keys, and per font key
// the local font file, the face loaded for it and its legacy metrics. Lookups fall back from the
// requested style and weight to regular ones of the same family. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "text/fonts/FontFaceId.h"
#include "foundation/path/Path.h"

namespace talvo::text {
struct LegacyFontMetrics;  // fixed metrics of an old converted font, owned by the text module
}

namespace talvo::viewer {

using FontFaceId = text::FontFaceId;

// A face loaded by the font manager; 0 means none.
using FaceHandle = uint32_t;
inline constexpr FaceHandle InvalidFont = 0;

struct FontFaceIdHash {
    std::size_t operator()(const FontFaceId& id) const;
};

struct FontRegistryEntry {
    FaceHandle faceId = InvalidFont;
    Path fontPath{ROOT_DEFAULT};
    const text::LegacyFontMetrics* legacyMetrics = nullptr;
};

class FontRegistry {
public:
    void Clear();

    void SetFontClass(const std::string& className, const FontFaceId& key);
    // Exact, case-sensitive match; null when the name is not registered.
    const FontFaceId* FindFontClass(const std::string& className) const;

    // Each setter creates the entry when the key has none.
    void SetFontPath(const FontFaceId& key, const Path& path);
    void SetLegacyMetrics(const FontFaceId& key, const text::LegacyFontMetrics* metrics);
    void SetFaceId(const FontFaceId& key, FaceHandle face);

    // The entry of `key`, else of the key with style 0, with weight 0, then with both 0 (only
    // dropping what the request had). `matchedKey` is the key found, or "default"/0/0 when
    // nothing is found (null result). Entries stay valid until Clear.
    FontRegistryEntry* Find(const FontFaceId& key, FontFaceId& matchedKey);

private:
    std::unordered_map<std::string, FontFaceId> fontClasses_;
    std::unordered_map<FontFaceId, FontRegistryEntry, FontFaceIdHash> fonts_;
};

}  // namespace talvo::viewer

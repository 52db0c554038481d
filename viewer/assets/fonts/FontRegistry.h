#pragma once
// Which fonts the open presentation declares: font class names to font keys, and per font key
// the local font file, the face loaded for it and its legacy metrics. Lookups fall back from the
// requested style and weight to regular ones of the same family. Main thread only.

#include <string>
#include <unordered_map>

#include "foundation/path/Path.h"
#include "text/fonts/IFontRegistry.h"

namespace talvo::viewer {

using FontFaceId = text::FontFaceId;
using FontRegistryEntry = text::FontRegistryEntry;

// The text layout reads it through text::IFontRegistry and stores the faces it loads in it.
class FontRegistry final : public text::IFontRegistry {
public:
    void Clear();

    void SetFontClass(const std::string& className, const FontFaceId& key);
    // Exact, case-sensitive match; null when the name is not registered.
    const FontFaceId* FindFontClass(const std::string& className) const;

    // Each setter creates the entry when the key has none.
    void SetFontPath(const FontFaceId& key, const Path& path);
    void SetLegacyMetrics(const FontFaceId& key, const text::LegacyFontMetrics* metrics);
    void SetFaceId(const FontFaceId& key, text::FaceHandle face) override;

    // The entry of `key`, else of the key with style 0, with weight 0, then with both 0 (only
    // dropping what the request had). `matchedKey` is the key found, or "default"/0/0 when
    // nothing is found (null result). Entries stay valid until Clear.
    FontRegistryEntry* Find(const FontFaceId& key, FontFaceId& matchedKey) override;

private:
    std::unordered_map<std::string, FontFaceId> fontClasses_;
    std::unordered_map<FontFaceId, FontRegistryEntry, FontFaceId::Hasher> fonts_;
};

}  // namespace talvo::viewer

#pragma once
// What the text layout needs of the document's font registry: the entry serving a font key (with
// the key it was found under) and a place to keep the face loaded for it. The registry itself
// belongs to the asset side, which fills it from the document's fonts.

#include "foundation/path/Path.h"
#include "text/fonts/FaceHandle.h"
#include "text/fonts/FontFaceId.h"
#include "text/fonts/LegacyFontMetrics.h"

namespace talvo::text {

struct FontRegistryEntry {
    FaceHandle faceId;                                // 0 until the layout has loaded the file
    Path fontPath{Root::Default};                      // the local font file
    const LegacyFontMetrics* legacyMetrics = nullptr;  // fixed metrics of an old converted font
};

class IFontRegistry {
public:
    // The entry serving `key` (after the registry's own fallbacks) or null; `matchedKey` is the key
    // the entry was found under ("default"/0/0 without one).
    virtual FontRegistryEntry* Find(const FontFaceId& key, FontFaceId& matchedKey) = 0;
    // Creates the entry when the key has none.
    virtual void SetFaceId(const FontFaceId& key, FaceHandle face) = 0;

protected:
    ~IFontRegistry() = default;
};

}  // namespace talvo::text

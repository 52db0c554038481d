#pragma once
// The font enums read as the flags that text styling and font registration need. Only the first
// value of each enum sets its flag ("bold", "italic", "brandKit"); "normal", "talvo" and texts
// this schema does not know leave it off.

#include <string_view>

#include "document/generated/Model_media.h"

namespace talvo::tinyzdom2 {

inline bool IsBold(const FontWeight& weight) { return weight.GetValue() == FontWeight::kBold; }
inline bool IsItalic(const FontStyle& style) { return style.GetValue() == FontStyle::kItalic; }
inline bool IsBrandKit(const FontOrigin& origin) { return origin.GetValue() == FontOrigin::kBrandKit; }

// The file of a face and whether it belongs to the document's brand kit. The file name is a
// view into the face and lives as long as it does; it is document text, not yet a safe path.
struct FontFaceSource {
    std::string_view fileName;
    bool brandKit = false;
};

// The source with its origin when the face holds one; otherwise its plain source, which never
// counts as a brand-kit face.
FontFaceSource GetFontFaceSource(const fontFace& face);

}  // namespace talvo::tinyzdom2

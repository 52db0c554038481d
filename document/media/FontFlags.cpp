/*
 * Gives a face's file name and brand-kit flag, taking the origin-bearing source first, else the
 * plain source unflagged.
 */
#include "document/media/FontFlags.h"

namespace talvo::tinyzdom2 {

FontFaceSource GetFontFaceSource(const fontFace& face) {
    if (const Maybe<fontSourceWithOrigin>& withOrigin = face.GetFontSrcWithOrigin()) {
        return {withOrigin->GetSource(), IsBrandKit(withOrigin->GetOrigin())};
    }
    return {face.GetFontSrc(), false};
}

}  // namespace talvo::tinyzdom2

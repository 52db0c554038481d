/*
 * Hashes and prints face handles and glyph keys; a glyph key's hash folds the face's packed word
 * and the glyph index together, so keys that compare equal hash equally.
 */
#include "text/fonts/FaceHandle.h"

#include "text/fonts/Fnv1a.h"

namespace talvo::text {

uint32_t FaceHandle::Hash() const { return Fnv1aWord(word_); }

std::ostream& operator<<(std::ostream& out, FaceHandle face) {
    switch (face.GetKindBits()) {
        case 0:
            if (!face.IsValid()) return out << "InvalidFont";
            break;
        case static_cast<uint32_t>(FaceKind::Default):
            return out << "DefaultFont";
        case static_cast<uint32_t>(FaceKind::GlyphMap):
            out << "GlyphMap";
            break;
        case static_cast<uint32_t>(FaceKind::User):
            out << "UserFont";
            break;
        default:
            break;
    }
    // Kinds without a name, and a kind-0 word that is still nonzero, print only the index: word 5
    // gives "_5".
    return out << '_' << face.GetIndex();
}

uint32_t GlyphKey::Hash() const { return HashCombine(Fnv1aWord(face.GetWord()), Fnv1aWord(glyph)); }

std::ostream& operator<<(std::ostream& out, const GlyphKey& key) {
    return out << key.face << '[' << key.glyph << ']';
}

}  // namespace talvo::text

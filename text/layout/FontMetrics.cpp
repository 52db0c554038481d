/*
 * Resolves a character style to a face and its scaled vertical metrics. The registry entry for the
 * style's font key is loaded from its file when it has no face yet, and the loaded face is stored
 * under the key it matched. Without a usable face the default face is used. Legacy metrics replace
 * the face's own, and every value is scaled by size over units per em.
 */
#include "text/layout/FontMetrics.h"

#include "foundation/log/Log.h"

namespace talvo::text {

FontMetrics ResolveFontMetrics(FontManager& fonts, IFontRegistry* registry, const CharacterStyleContainer& style) {
    FaceHandle face = FaceHandle::Default();
    const FontRegistryEntry* entry = nullptr;
    FontFaceId matchedKey;
    bool attemptedLoad = false;
    if (registry != nullptr) {
        FontRegistryEntry* found = registry->Find(style.GetFontSpec(), matchedKey);
        if (found != nullptr && !found->faceId.IsValid()) {
            attemptedLoad = true;
            const FaceHandle loaded = fonts.LoadFontFile(found->fontPath);
            if (loaded.IsValid()) registry->SetFaceId(matchedKey, loaded);
        }
        // This rereads the entry's face, so a new face is used only once SetFaceId has stored it
        // there. A failed load leaves the entry invalid, and the default face is used instead.
        if (found != nullptr && found->faceId.IsValid()) {
            face = found->faceId;
            entry = found;
        }
    }
    const FaceMetrics* faceMetrics = fonts.GetFaceMetrics(face);
    // A face without usable metrics (a bitmap-only face has no units per em) draws as the default.
    if (faceMetrics == nullptr || faceMetrics->unitsPerEm == 0) {
        face = FaceHandle::Default();
        entry = nullptr;
        faceMetrics = fonts.GetFaceMetrics(face);
    }
    FontMetrics result;
    result.faceId = face;
    result.size = style.GetFontSize();
    // Even the default face has no usable metrics here: the result keeps scale 0 and zero metrics.
    if (faceMetrics == nullptr || faceMetrics->unitsPerEm == 0) return result;

    FaceMetrics metrics = *faceMetrics;
    if (entry != nullptr && entry->legacyMetrics != nullptr) {
        const auto em = static_cast<float>(metrics.unitsPerEm);
        // Example: an ascent of 0.904 per em at 2048 units per em gives 1851, cut toward zero.
        metrics.ascender = static_cast<int32_t>(entry->legacyMetrics->ascent * em);
        metrics.descender = static_cast<int32_t>(entry->legacyMetrics->descent * em);
        metrics.lineGap = static_cast<int32_t>(entry->legacyMetrics->lineGap * em);
        result.disableKerning = 1;
        result.disableLigatures = 1;
        // Logged only on a call that tried to load the file, not on every later resolve.
        if (attemptedLoad) log::Info("Using legacy metrics for %s", matchedKey.ToString());
    }
    // Kerning is turned off for a face that has a kern table but no GPOS table.
    if (metrics.hasKernTable && !metrics.hasGposTable) result.disableKerning = 1;
    // Example: size 12 at 1000 units per em gives scale 0.012, so an ascender of 800 becomes 9.6.
    result.scale = result.size / static_cast<float>(metrics.unitsPerEm);
    result.ascent = static_cast<float>(metrics.ascender) * result.scale;
    result.descent = static_cast<float>(metrics.descender) * result.scale;
    result.lineGap = static_cast<float>(metrics.lineGap) * result.scale;
    result.underlinePosition = static_cast<float>(metrics.underlinePosition) * result.scale;
    result.underlineThickness = static_cast<float>(metrics.underlineThickness) * result.scale;
    return result;
}

}  // namespace talvo::text

#pragma once
// A character style turned into a concrete face and its vertical metrics at the style's size.

#include <cstdint>

#include "text/fonts/FaceHandle.h"
#include "text/fonts/FontManager.h"
#include "text/fonts/IFontRegistry.h"
#include "text/styles/CharacterStyleContainer.h"

namespace talvo::text {

struct FontMetrics {
    FaceHandle faceId;
    float scale = 0.0f;  // size / units per em
    float size = 0.0f;
    // Face values times scale; descent and underline position negative below the baseline.
    float ascent = 0.0f;
    float descent = 0.0f;
    float lineGap = 0.0f;
    float underlinePosition = 0.0f;
    float underlineThickness = 0.0f;
    uint8_t disableKerning = 0;    // shape with "-kern"
    uint8_t disableLigatures = 0;  // shape with "-liga"
};

// Resolves the style's font key through the registry (loading the file on first use and keeping
// the face in the registry), falls back to the default face, applies legacy metrics where the
// registry has them and scales to the style's size. `registry` may be null (default face only).
FontMetrics ResolveFontMetrics(FontManager& fonts, IFontRegistry* registry, const CharacterStyleContainer& style);

}  // namespace talvo::text

// Font files are outside input (document fonts fetched by the asset manager): load arbitrary bytes
// as a face, read its metrics, shape and lay out a few scripts with it, and ask for the outlines,
// bounds and bitmaps of the glyphs that came out.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/log/Log.h"
#include "text/fonts/FontManager.h"
#include "text/layout/TextShaper.h"

namespace {

// Discards the outline.
class NullVisitor final : public talvo::IGlyphOutlineVisitor {
public:
    void MoveTo(double, double) override {}
    void LineTo(double, double) override {}
    void QuadTo(double, double, double, double) override {}
    void CubicTo(double, double, double, double, double, double) override {}
};

}  // namespace

// Refused fonts are logged; the fuzzer needs none of it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace talvo::text;
    static FontManager fonts;
    const std::vector<uint8_t> bytes(data, data + size);  // FreeType reads the face in place
    const FaceHandle face = fonts.LoadFontFromMemory(bytes.data(), bytes.size());
    if (face.IsValid()) {
        const FaceMetrics* metrics = fonts.GetFaceMetrics(face);
        FontMetrics unit;
        unit.faceId = face;
        unit.size = 24.0f;
        unit.scale = metrics != nullptr && metrics->unitsPerEm != 0 ? 24.0f / static_cast<float>(metrics->unitsPerEm) : 0.0f;
        ShapedRuns shaped;
        TextShaper shaper(&fonts);
        ShapeUnit(shaper, unit, 0, U"office AVATAR \u0633\u0644\u0627\u0645 \u05e9\u05b8\u05c1 \u0e19\u0e49\u0e33", {6}, shaped);
        NullVisitor visitor;
        for (const TextRun& run : shaped.runs) {
            for (const GlyphRecord& glyph : shaped.GlyphsOf(run)) {
                const GlyphKey key = shaped.KeyOf(run, glyph);
                FloatRect bounds;
                GlyphBitmap bitmap;
                fonts.GetGlyphOutline(key, visitor);
                fonts.GetGlyphBounds(key, bounds);
                fonts.RenderGlyph(key, 17.0f, bitmap);
            }
        }
    }
    fonts.ClearUserFaces();
    return 0;
}

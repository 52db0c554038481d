#pragma once
// Shaping with HarfBuzz over the font manager's FreeType faces: one HarfBuzz font per face, kept
// for the life of the shaper (one paragraph's shaping), positions in font units.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <hb.h>

#include "text/fonts/FaceHandle.h"
#include "text/fonts/FontManager.h"
#include "text/layout/FontMetrics.h"
#include "text/layout/TextRun.h"

namespace talvo::text {

// A HarfBuzz font and the font functions it reads glyph data through. Movable, not copyable.
class HarfBuzzFont {
public:
    explicit HarfBuzzFont(FaceRecord& record);
    ~HarfBuzzFont();
    HarfBuzzFont(HarfBuzzFont&& other) noexcept;
    HarfBuzzFont& operator=(HarfBuzzFont&& other) noexcept;
    HarfBuzzFont(const HarfBuzzFont&) = delete;
    HarfBuzzFont& operator=(const HarfBuzzFont&) = delete;

    hb_font_t* Get() const { return font_; }
    // The shapers HarfBuzz would try for this face, in its own order. A face without Graphite
    // tables leaves the Graphite shaper out: HarfBuzz would pass it over anyway, but only after
    // asking the face for its 'Silf' table again on every call.
    const char* const* Shapers() const { return shapers_; }

private:
    hb_font_t* font_ = nullptr;
    hb_font_funcs_t* funcs_ = nullptr;
    const char* const* shapers_ = nullptr;  // null: HarfBuzz's default list
};

class TextShaper {
public:
    TextShaper() = default;
    explicit TextShaper(FontManager* provider) : fontProvider_(provider) {}
    ~TextShaper() = default;
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    // A second call warns and still replaces the provider.
    void SetFontProvider(FontManager* provider);
    // Null without a provider or when the provider has no record for the face.
    hb_font_t* GetFont(FaceHandle face);
    const HarfBuzzFont* GetShapingFont(FaceHandle face);

    // The calling thread's buffer: one serves every unit of every shaper on a thread, between a
    // unit's clearing and the reading of its glyphs.
    static hb_buffer_t* GetBuffer();
    // Called after shaping a unit whose longest HarfBuzz item had `length` characters: a buffer
    // grown past what everyday text needs is replaced by a fresh one, so that one huge item does
    // not leave its arrays behind for the life of the thread.
    static void TrimBuffer(std::size_t length);
    // The longest item whose buffer is kept.
    static constexpr std::size_t kKeptBufferLength = 16384;
    // A script segment longer than this is shaped in windows of this many characters, so that the
    // buffer stays small and warm however long a paragraph is.
    static constexpr std::size_t kShapingWindow = 4096;
    // A window keeps its glyphs up to a cluster where HarfBuzz says the text may be broken, at
    // least this many characters before the window's end: what it keeps never depended on text
    // beyond the window (contextual lookups reach far less).
    static constexpr std::size_t kWindowMargin = 256;

private:
    FontManager* fontProvider_ = nullptr;
    std::unordered_map<FaceHandle, HarfBuzzFont, FaceHandle::Hasher> fonts_;
};

// Shapes one unit (consecutive characters in one font) and appends one run per glyph cluster, its
// glyphs and the unit's metrics to `out`.
// `text` is the unit's shaping text; `separators` are the increasing indices in it of the U+200C
// inserted at colour changes, which no run represents. `unitStart` is the paragraph index of the
// unit's first character. Each script segment is shaped left to right.
void ShapeUnit(TextShaper& shaper, const FontMetrics& metrics, int32_t unitStart, std::u32string_view text,
               const std::vector<uint32_t>& separators, ShapedRuns& out);

}  // namespace talvo::text

#pragma once
// Owns FreeType and every font face the viewer uses and answers glyph questions about them: face
// metrics, per-glyph advances and extents (fetched once and cached, failures included), outlines in
// the glyph space of 24 units to the em, ink bounds and 8-bit coverage bitmaps. Faces come from the
// font compiled into the program (the default face), from font files or memory blocks (user faces)
// and from tables of ready-made outlines (glyph-map faces). There is no fallback between faces.
// One thread only: nothing here locks.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "foundation/path/Path.h"
#include "text/fonts/FaceHandle.h"
#include "text/fonts/GlyphOutline.h"

namespace talvo::text {

// Design metrics in font units; descender and underline position are negative below the baseline.
struct FaceMetrics {
    int32_t unitsPerEm = 0;
    int32_t ascender = 0;
    int32_t descender = 0;
    int32_t lineGap = 0;
    int32_t underlinePosition = 0;
    int32_t underlineThickness = 0;
    uint8_t hasKernTable = 0;
    uint8_t hasGposTable = 0;
};

// A glyph's ink box in font units.
struct GlyphExtents {
    int32_t bearingX = 0;
    int32_t bearingY = 0;  // top of the ink above the baseline
    int32_t width = 0;
    int32_t height = 0;
};

struct GlyphInfo {
    int32_t advance = 0;
    GlyphExtents extents;
    FT_Error advanceError = 0;
    FT_Error extentsError = 0;
    uint8_t advanceLoaded = 0;
    uint8_t extentsLoaded = 0;
};

struct FloatRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool operator==(const FloatRect&) const = default;
};

struct GlyphBitmap {
    // Left edge from the glyph origin, top row's height above the baseline, size; in pixels.
    FloatRect bounds;
    // Coverage, top row first, stride = width; owned by the font manager and valid until the next
    // glyph operation on the same face. Null when there is no bitmap.
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Glyph-map faces: glyph code -> outline in the 24-units-to-the-em glyph space.
struct GlyphCodeHash {
    std::size_t operator()(uint32_t code) const;
};
using GlyphOutlineMap = std::unordered_map<uint32_t, GlyphOutline, GlyphCodeHash>;

struct FontFileSource;
}  // namespace talvo::text

struct hb_face_t;

namespace talvo::text {

// One FreeType face with its metrics and glyph caches.
class FaceRecord {
public:
    // `source` is the file the face reads from; null for faces made from memory.
    FaceRecord(FT_Face face, std::unique_ptr<FontFileSource> source);
    ~FaceRecord();
    FaceRecord(const FaceRecord&) = delete;
    FaceRecord& operator=(const FaceRecord&) = delete;

    FT_Face GetFTFace() const { return face_; }
    const FaceMetrics& GetMetrics() const { return metrics_; }
    // The glyph of a character in the selected character map, 0 when there is none.
    // Shaping asks for every character and glyph: what is known already is answered inline.
    uint32_t GetCharIndex(uint32_t codePoint) {
        if (codePoint < charIndexCache_.size() && charIndexCache_[codePoint] != kNoGlyph) return charIndexCache_[codePoint];
        return LookUpCharIndex(codePoint);
    }
    // Unscaled advance / ink box of a glyph; null when FreeType cannot load it (now or before).
    const int32_t* GetGlyphAdvance(uint32_t glyph) {
        if (glyph < glyphTable_.size() && glyphTable_[glyph].advanceLoaded != 0) {
            return glyphTable_[glyph].advanceError == 0 ? &glyphTable_[glyph].advance : nullptr;
        }
        return LoadGlyphAdvance(glyph);
    }
    const GlyphExtents* GetGlyphExtents(uint32_t glyph);

    // The HarfBuzz face over this face's tables, made on first use and kept while the face lives:
    // table copies, lookup accelerators and shape plans are built once per face, not per paragraph.
    hb_face_t* GetShapingFace();

    // An 8-bit copy of a bitmap in another pixel mode or with padded rows, rows of its width.
    bool ConvertBitmap(FT_Library library, const FT_Bitmap& bitmap);
    const uint8_t* GetConvertedPixels() const { return converted_.data(); }

private:
    FT_Face face_;
    std::unique_ptr<FontFileSource> source_;
    FaceMetrics metrics_;
    GlyphInfo& InfoOf(uint32_t glyph);
    uint32_t LookUpCharIndex(uint32_t codePoint);
    const int32_t* LoadGlyphAdvance(uint32_t glyph);

    // Per glyph, made on first request: a table over the face's glyph count (entries keep their
    // addresses), and a map for indices beyond it.
    std::vector<GlyphInfo> glyphTable_;
    std::unordered_map<uint32_t, GlyphInfo> glyphInfo_;
    // Glyphs of the first code points (Latin), kNoGlyph until looked up.
    static constexpr uint32_t kCachedCharCount = 0x250;
    static constexpr uint32_t kNoGlyph = 0xFFFFFFFFu;
    std::vector<uint32_t> charIndexCache_;
    std::vector<uint8_t> converted_;
    hb_face_t* shapingFace_ = nullptr;
};

class FontManager {
public:
    // Starts FreeType and loads the default face.
    FontManager();
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // Restart FreeType while the manager lives: Shutdown drops every face, Init loads the default one again.
    void Shutdown();
    void Init();
    // Drops user and glyph-map faces; their ids are never handed out again.
    void ClearUserFaces();

    // 0 when the file is missing (tried again next time), cannot be opened or is refused by
    // FreeType (logged once; the refusal is remembered until ClearUserFaces). A file may begin with
    // the 16-byte font file marker. Loading a path twice gives the first id.
    [[nodiscard]] FaceHandle LoadFontFile(const Path& path);
    // FreeType reads `data` in place: the caller keeps it alive as long as the manager.
    [[nodiscard]] FaceHandle LoadFontFromMemory(const uint8_t* data, std::size_t size);
    FaceHandle AddGlyphMapFace(GlyphOutlineMap glyphs);

    // Null for glyph-map ids, invalid ids and ids of faces no longer loaded.
    FaceRecord* GetFace(FaceHandle face);
    const FaceMetrics* GetFaceMetrics(FaceHandle face);

    // The outline in the glyph space (24 units to the em, y down).
    bool GetGlyphOutline(const GlyphKey& key, IGlyphOutlineVisitor& visitor);
    // Ink bounds in the glyph space: (left, top above the baseline, width, height).
    bool GetGlyphBounds(const GlyphKey& key, FloatRect& bounds);
    // A coverage bitmap at `pixelSize` pixels to the em. For FreeType faces a glyph that cannot be
    // loaded or rendered still gives true, with an empty bitmap.
    bool RenderGlyph(const GlyphKey& key, float pixelSize, GlyphBitmap& bitmap);

private:
    struct GlyphMapFace {
        GlyphOutlineMap glyphs;
        std::vector<uint8_t> raster;
    };

    void StartLibrary();
    void LoadDefaultFont();
    const GlyphOutline* FindGlyphMapOutline(const GlyphKey& key);
    bool RenderGlyphMapGlyph(const GlyphKey& key, float pixelSize, GlyphBitmap& bitmap);

    FT_Library library_ = nullptr;
    FT_MemoryRec_ memory_{};
    std::unique_ptr<FaceRecord> defaultFace_;
    std::vector<std::unique_ptr<FaceRecord>> userFaces_;
    std::unordered_map<Path, FaceHandle, Path::Hash> paths_;
    std::unordered_set<Path, Path::Hash> refusedPaths_;
    std::unordered_map<FaceHandle, GlyphMapFace, FaceHandle::Hasher> glyphMaps_;
    uint32_t userIndexBase_ = 0;
    uint32_t glyphMapCounter_ = 1;
};

}  // namespace talvo::text

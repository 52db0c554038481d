/*
 * Runs FreeType with malloc-based memory hooks and keeps three sorts of faces: a built-in default
 * face, user faces loaded from files or memory, and glyph-map faces of stored outlines. Handles
 * resolve through GetFace, user ones by index minus userIndexBase_, which ClearUserFaces advances
 * so that handles from before a clear stop resolving. FaceRecord wraps one FT_Face and its file
 * source, caching per-glyph advances and extents, char lookups, a lazily built HarfBuzz face and a
 * conversion buffer. Glyph questions branch on kind: glyph maps answer from stored outlines, all
 * others from FreeType, both in a 24-units-per-em glyph space.
 */
#include "text/fonts/FontManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include FT_MODULE_H
#include FT_ADVANCES_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <hb.h>

#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "text/fonts/DefaultFontData.h"
#include "text/fonts/FTOutlineBuilder.h"
#include "text/fonts/FontFileStream.h"
#include "text/fonts/Fnv1a.h"

namespace talvo::text {
namespace {

// The glyph space of outlines and bounds: 24 units to the em.
constexpr double kGlyphSpaceEm = 24.0;
// No scaling, hinting, bitmaps, global advance, transform or autohinting: the design outline.
constexpr FT_Int32 kOutlineLoadFlags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP |
                                       FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_IGNORE_TRANSFORM |
                                       FT_LOAD_LINEAR_DESIGN | FT_LOAD_NO_AUTOHINT;
static_assert(kOutlineLoadFlags == 0xAA0B);
// The largest glyph-map bitmap side, in pixels.
constexpr long kMaxRasterSide = 4096;
// A fsSelection bit: the typographic metrics are the ones to use.
constexpr FT_UShort kUseTypoMetrics = 1u << 7;

// Memory hooks handed to FT_New_Library so FreeType allocates through malloc, free and realloc;
// the old block size FreeType passes to realloc is not needed.
void* Allocate(FT_Memory, long size) { return std::malloc(static_cast<std::size_t>(size)); }
void Release(FT_Memory, void* block) { std::free(block); }
void* Reallocate(FT_Memory, long, long newSize, void* block) {
    return std::realloc(block, static_cast<std::size_t>(newSize));
}

// Asks only for the table's length (null buffer), so nothing is copied; non-SFNT faces report no
// table.
bool HasSfntTable(FT_Face face, FT_ULong tag) {
    FT_ULong length = 0;
    return FT_IS_SFNT(face) && FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0;
}

FaceMetrics ComputeFaceMetrics(FT_Face face) {
    FaceMetrics metrics;
    metrics.unitsPerEm = face->units_per_EM;
    metrics.ascender = face->ascender;
    metrics.descender = face->descender;
    // FreeType's height is ascender minus descender plus the gap, with the descender negative:
    // height 1200, ascender 900 and descender -250 give a gap of 50.
    metrics.lineGap = face->height - face->ascender + face->descender;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The OS/2 typographic values replace FreeType's when FreeType supplies a table whose version
    // is not 0xFFFF and either the face has no ascender or the use-typo-metrics bit is set.
    if (os2 != nullptr && os2->version != 0xFFFF && (face->ascender == 0 || (os2->fsSelection & kUseTypoMetrics) != 0)) {
        metrics.ascender = os2->sTypoAscender;
        metrics.descender = os2->sTypoDescender;
        metrics.lineGap = os2->sTypoLineGap;
    }
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    metrics.underlinePosition = post != nullptr ? post->underlinePosition : 0;
    metrics.underlineThickness = post != nullptr ? post->underlineThickness : 0;
    // Missing underline values fall back to half the descender for position and a quarter of its
    // magnitude for thickness: a descender of -250 gives -125 and 62.
    if (metrics.underlinePosition == 0) metrics.underlinePosition = metrics.descender >> 1;
    if (metrics.underlineThickness == 0) metrics.underlineThickness = (-metrics.descender) >> 2;
    metrics.hasKernTable = HasSfntTable(face, TTAG_kern) ? 1 : 0;
    metrics.hasGposTable = HasSfntTable(face, TTAG_GPOS) ? 1 : 0;
    return metrics;
}

// Plays a FreeType outline into a visitor, scaled into the glyph space.
struct DecomposeTarget {
    IGlyphOutlineVisitor& visitor;
    double sx;
    double sy;
};

// Each callback scales the font-unit point by sx and sy and returns 0 so that FT_Outline_Decompose
// keeps going; a nonzero return would stop it with that error.
int DecomposeMove(const FT_Vector* to, void* user) {
    auto& t = *static_cast<DecomposeTarget*>(user);
    t.visitor.MoveTo(to->x * t.sx, to->y * t.sy);
    return 0;
}
int DecomposeLine(const FT_Vector* to, void* user) {
    auto& t = *static_cast<DecomposeTarget*>(user);
    t.visitor.LineTo(to->x * t.sx, to->y * t.sy);
    return 0;
}
int DecomposeConic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto& t = *static_cast<DecomposeTarget*>(user);
    t.visitor.QuadTo(control->x * t.sx, control->y * t.sy, to->x * t.sx, to->y * t.sy);
    return 0;
}
int DecomposeCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto& t = *static_cast<DecomposeTarget*>(user);
    t.visitor.CubicTo(c1->x * t.sx, c1->y * t.sy, c2->x * t.sx, c2->y * t.sy, to->x * t.sx, to->y * t.sy);
    return 0;
}

// HarfBuzz reads tables through FreeType: each one copied into a buffer the blob owns.
hb_blob_t* LoadSfntTable(hb_face_t*, hb_tag_t tag, void* userData) {
    FT_Face face = static_cast<FT_Face>(userData);
    FT_ULong length = 0;
    // The first call, with a null buffer, asks only for the length; missing or empty tables give
    // HarfBuzz a null blob.
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0) return nullptr;
    auto* buffer = static_cast<FT_Byte*>(std::malloc(length));
    if (buffer == nullptr) return nullptr;
    if (FT_Load_Sfnt_Table(face, tag, 0, buffer, &length) != 0) {
        std::free(buffer);
        return nullptr;
    }
    // The blob takes the buffer in writable mode and frees it with std::free when HarfBuzz
    // destroys it, so no ownership stays here.
    return hb_blob_create(reinterpret_cast<const char*>(buffer), static_cast<unsigned>(length),
                          HB_MEMORY_MODE_WRITABLE, buffer, std::free);
}

}  // namespace

std::size_t GlyphCodeHash::operator()(uint32_t code) const { return Fnv1aWord(code); }

// --- FaceRecord ---

FaceRecord::FaceRecord(FT_Face face, std::unique_ptr<FontFileSource> source)
    : face_(face), source_(std::move(source)), metrics_(ComputeFaceMetrics(face)) {}

// Order matters: the HarfBuzz face reads tables through face_, so it goes first, and FT_Done_Face
// closes the stream held inside source_, so the source must outlive it.
FaceRecord::~FaceRecord() {
    if (shapingFace_ != nullptr) hb_face_destroy(shapingFace_);
    FT_Done_Face(face_);
    glyphTable_.clear();
    glyphInfo_.clear();
    source_.reset();  // the stream record, then the file
}

GlyphInfo& FaceRecord::InfoOf(uint32_t glyph) {
    // The table is sized to num_glyphs on first use and never resized, so its slots stay in place;
    // indices beyond it get cached entries in glyphInfo_ instead.
    if (glyphTable_.empty() && face_->num_glyphs > 0) glyphTable_.resize(static_cast<std::size_t>(face_->num_glyphs));
    return glyph < glyphTable_.size() ? glyphTable_[glyph] : glyphInfo_[glyph];
}

uint32_t FaceRecord::LookUpCharIndex(uint32_t codePoint) {
    // Only code points below kCachedCharCount are cached, in an array filled lazily with the
    // kNoGlyph marker; a result of 0 (no glyph in the face) is cached too, so each code point asks
    // FreeType at most once.
    if (codePoint >= kCachedCharCount) return FT_Get_Char_Index(face_, codePoint);
    if (charIndexCache_.empty()) charIndexCache_.assign(kCachedCharCount, kNoGlyph);
    uint32_t& glyph = charIndexCache_[codePoint];
    if (glyph == kNoGlyph) glyph = FT_Get_Char_Index(face_, codePoint);
    return glyph;
}

const int32_t* FaceRecord::LoadGlyphAdvance(uint32_t glyph) {
    GlyphInfo& info = InfoOf(glyph);
    if (!info.advanceLoaded) {
        // The flag is set before the call, so a failing glyph is asked about only once; its error
        // is kept and every later call returns null.
        info.advanceLoaded = 1;
        FT_Fixed advance = 0;
        // With FT_LOAD_NO_SCALE the advance comes back in font units rather than scaled 16.16
        // values.
        info.advanceError = FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance);
        if (info.advanceError == 0) info.advance = static_cast<int32_t>(advance);
    }
    return info.advanceError == 0 ? &info.advance : nullptr;
}

const GlyphExtents* FaceRecord::GetGlyphExtents(uint32_t glyph) {
    GlyphInfo& info = InfoOf(glyph);
    if (!info.extentsLoaded) {
        info.extentsLoaded = 1;
        // Loading the glyph replaces the contents of face_->glyph, so this call invalidates a
        // bitmap that RenderGlyph handed out from that slot.
        info.extentsError = FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE);
        if (info.extentsError == 0) {
            const FT_Glyph_Metrics& m = face_->glyph->metrics;
            info.extents = GlyphExtents{.bearingX = static_cast<int32_t>(m.horiBearingX),
                                        .bearingY = static_cast<int32_t>(m.horiBearingY),
                                        .width = static_cast<int32_t>(m.width),
                                        .height = static_cast<int32_t>(m.height)};
        }
    }
    return info.extentsError == 0 ? &info.extents : nullptr;
}

hb_face_t* FaceRecord::GetShapingFace() {
    if (shapingFace_ == nullptr) {
        // Built on first use and kept until the record is destroyed; HarfBuzz fetches each table
        // through LoadSfntTable with face_ as its user data.
        shapingFace_ = hb_face_create_for_tables(LoadSfntTable, face_, nullptr);
        // Gives HarfBuzz the same units per em that FreeType reports for this face.
        hb_face_set_upem(shapingFace_, face_->units_per_EM);
    }
    return shapingFace_;
}

bool FaceRecord::ConvertBitmap(FT_Library library, const FT_Bitmap& bitmap) {
    FT_Bitmap gray;
    FT_Bitmap_Init(&gray);
    // Alignment 1 packs the converted rows without padding, but the loop below still steps rows by
    // pitch.
    const bool converted = FT_Bitmap_Convert(library, &bitmap, &gray, 1) == 0 && gray.pixel_mode == FT_PIXEL_MODE_GRAY;
    if (converted) {
        // Converted coverage runs 0 .. num_grays - 1; callers read 0 .. 255.
        const unsigned top = gray.num_grays > 1 ? gray.num_grays - 1u : 1u;
        converted_.resize(static_cast<std::size_t>(gray.width) * gray.rows);
        for (unsigned row = 0; row < gray.rows; ++row) {
            const uint8_t* in = gray.buffer + static_cast<std::ptrdiff_t>(row) * gray.pitch;
            for (unsigned x = 0; x < gray.width; ++x) {
                converted_[static_cast<std::size_t>(row) * gray.width + x] = static_cast<uint8_t>(std::min(255u, in[x] * 255u / top));
            }
        }
    }
    FT_Bitmap_Done(library, &gray);
    return converted;
}

// --- FontManager lifecycle ---

FontManager::FontManager() {
    // The manager's own memory record is passed to FT_New_Library, so it has to stay at this
    // address for the library's whole life.
    memory_.user = nullptr;
    memory_.alloc = Allocate;
    memory_.free = Release;
    memory_.realloc = Reallocate;
    Init();
}

FontManager::~FontManager() { Shutdown(); }

void FontManager::Init() {
    // A second Init does nothing; if FreeType fails, library_ stays null and later file and memory
    // loads return invalid handles.
    if (library_ != nullptr) return;
    if (FT_New_Library(&memory_, &library_) != 0) {
        log::Error("FontManager::Init: FreeType could not start");
        library_ = nullptr;
        return;
    }
    // FT_New_Library starts with no modules; the default set adds the font drivers and rasterizers
    // that the calls below depend on.
    FT_Add_Default_Modules(library_);
    LoadDefaultFont();
}

void FontManager::Shutdown() {
    // Faces go before the library because FT_Done_Face needs it alive.
    ClearUserFaces();
    defaultFace_.reset();
    if (library_ != nullptr) FT_Done_Library(library_);
    library_ = nullptr;
}

void FontManager::LoadDefaultFont() {
    FT_Face face = nullptr;
    // On failure defaultFace_ stays null, so Default handles resolve to no record.
    if (FT_New_Memory_Face(library_, kDefaultFontData, static_cast<FT_Long>(kDefaultFontSize), 0, &face) != 0) return;
    defaultFace_ = std::make_unique<FaceRecord>(face, nullptr);
}

void FontManager::ClearUserFaces() {
    // Advancing the base instead of reusing indices makes handles issued before a clear resolve to
    // nothing: after three faces the base becomes 3 and the next face is UserFont(3).
    userIndexBase_ += static_cast<uint32_t>(userFaces_.size());
    userFaces_.clear();
    paths_.clear();
    refusedPaths_.clear();
    glyphMaps_.clear();
}

// --- Loading faces ---

FaceHandle FontManager::LoadFontFile(const Path& path) {
    // Each path is opened at most once: a loaded path returns its handle, and a refused one
    // returns an invalid handle without logging again.
    if (const auto found = paths_.find(path); found != paths_.end()) return found->second;
    if (refusedPaths_.contains(path) || library_ == nullptr) return FaceHandle();
    FileSystem& fileSystem = FileSystem::Get();
    if (!fileSystem.Exists(path)) return FaceHandle();
    std::unique_ptr<File> file = fileSystem.OpenFile(path, FileOpenMode::FS_READ);
    std::unique_ptr<FontFileSource> source = file != nullptr ? MakeFontFileSource(std::move(file)) : nullptr;
    if (source == nullptr) {
        log::Error("Could not open font file: %s", path);
        return FaceHandle();
    }
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &source->stream;
    FT_Face face = nullptr;
    const FT_Error error = FT_Open_Face(library_, &args, 0, &face);
    if (error != 0) {
        // A refused file stays refused: later layouts must not reopen and log it again.
        log::Error("FT_Error #%d loading font file: %s", error, path);
        refusedPaths_.insert(path);
        return FaceHandle();
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);  // faces without one keep their own
    userFaces_.push_back(std::make_unique<FaceRecord>(face, std::move(source)));
    // The index is base plus position: with base 3, the second face loaded is UserFont(4), and
    // GetFace maps it back to slot 1.
    const FaceHandle id = FaceHandle::UserFont(userIndexBase_ + static_cast<uint32_t>(userFaces_.size() - 1));
    paths_.emplace(path, id);
    return id;
}

FaceHandle FontManager::LoadFontFromMemory(const uint8_t* data, std::size_t size) {
    FT_Face face = nullptr;
    if (library_ == nullptr || FT_New_Memory_Face(library_, data, static_cast<FT_Long>(size), 0, &face) != 0) {
        log::Error("Could not load font from memory");
        return FaceHandle();
    }
    userFaces_.push_back(std::make_unique<FaceRecord>(face, nullptr));
    // Memory faces are not recorded by path, so each call adds a new record, even for the same
    // bytes.
    return FaceHandle::UserFont(userIndexBase_ + static_cast<uint32_t>(userFaces_.size() - 1));
}

FaceHandle FontManager::AddGlyphMapFace(GlyphOutlineMap glyphs) {
    // The counter is never reset, not even by ClearUserFaces, so a glyph-map handle is never
    // reused for a different table.
    const FaceHandle id = FaceHandle::GlyphMap(glyphMapCounter_++);
    glyphMaps_[id] = GlyphMapFace{.glyphs = std::move(glyphs), .raster = {}};
    return id;
}

// --- Looking faces up ---

FaceRecord* FontManager::GetFace(FaceHandle face) {
    if (face.IsDefault()) return defaultFace_.get();
    if (!face.IsUserFont()) return nullptr;
    const uint32_t index = face.GetIndex();
    // Testing index < userIndexBase_ first keeps the unsigned subtraction from wrapping for
    // handles from before a clear.
    if (index < userIndexBase_ || index - userIndexBase_ >= userFaces_.size()) return nullptr;
    return userFaces_[index - userIndexBase_].get();
}

const FaceMetrics* FontManager::GetFaceMetrics(FaceHandle face) {
    const FaceRecord* record = GetFace(face);
    return record != nullptr ? &record->GetMetrics() : nullptr;
}

const GlyphOutline* FontManager::FindGlyphMapOutline(const GlyphKey& key) {
    const auto face = glyphMaps_.find(key.face);
    if (face == glyphMaps_.end()) return nullptr;
    const auto glyph = face->second.glyphs.find(key.glyph);
    return glyph != face->second.glyphs.end() ? &glyph->second : nullptr;
}

// --- Glyph questions ---

bool FontManager::GetGlyphOutline(const GlyphKey& key, IGlyphOutlineVisitor& visitor) {
    if (key.face.IsGlyphMap()) {
        const GlyphOutline* outline = FindGlyphMapOutline(key);
        if (outline == nullptr) return false;
        outline->Replay(visitor);
        return true;
    }
    FaceRecord* record = GetFace(key.face);
    if (record == nullptr) return false;
    FT_Face face = record->GetFTFace();
    FT_Set_Char_Size(face, 0, 0, 0, 0);
    // The outline is loaded unscaled, in font units; bitmap-only glyphs give false, and so do
    // faces with zero units per em, which would divide by zero below.
    if (FT_Load_Glyph(face, key.glyph, kOutlineLoadFlags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE ||
        record->GetMetrics().unitsPerEm == 0) {
        return false;
    }
    // The scale is 24 / unitsPerEm with y negated, making the glyph space y-down: at 2048 units
    // per em, a point at y 1024 becomes -12.
    const double unit = kGlyphSpaceEm / record->GetMetrics().unitsPerEm;
    DecomposeTarget target{.visitor = visitor, .sx = unit, .sy = -unit};
    FT_Outline_Funcs funcs{};
    funcs.move_to = DecomposeMove;
    funcs.line_to = DecomposeLine;
    funcs.conic_to = DecomposeConic;
    funcs.cubic_to = DecomposeCubic;
    return FT_Outline_Decompose(&face->glyph->outline, &funcs, &target) == 0;
}

bool FontManager::GetGlyphBounds(const GlyphKey& key, FloatRect& bounds) {
    if (key.face.IsGlyphMap()) {
        const GlyphOutline* outline = FindGlyphMapOutline(key);
        if (outline == nullptr) return false;
        const OutlineBounds& box = outline->GetBounds();
        // Glyph-map outlines are y-down, so -minY is the top's height above the baseline, matching
        // the upward bearingY that FreeType faces give below.
        bounds = FloatRect{static_cast<float>(box.minX), static_cast<float>(-box.minY),
                           static_cast<float>(box.maxX - box.minX), static_cast<float>(box.maxY - box.minY)};
        return true;
    }
    FaceRecord* record = GetFace(key.face);
    if (record == nullptr || record->GetMetrics().unitsPerEm == 0) return false;
    const GlyphExtents* extents = record->GetGlyphExtents(key.glyph);
    if (extents == nullptr) return false;
    // Extents are in font units, scaled by the same 24 / unitsPerEm as outlines but not flipped.
    const double k = kGlyphSpaceEm / record->GetMetrics().unitsPerEm;
    bounds = FloatRect{static_cast<float>(extents->bearingX * k), static_cast<float>(extents->bearingY * k),
                       static_cast<float>(extents->width * k), static_cast<float>(extents->height * k)};
    return true;
}

bool FontManager::RenderGlyph(const GlyphKey& key, float pixelSize, GlyphBitmap& bitmap) {
    if (key.face.IsGlyphMap()) return RenderGlyphMapGlyph(key, pixelSize, bitmap);
    FaceRecord* record = GetFace(key.face);
    if (record == nullptr) return false;
    // From here on, a face that exists always yields true: a glyph it cannot size, load or draw
    // returns an empty bitmap rather than false.
    bitmap = GlyphBitmap{};
    FT_Face face = record->GetFTFace();
    FT_GlyphSlot slot = face->glyph;
    // The pixel size becomes 26.6 fixed point: 12.5 pixels give 800.
    const auto height = static_cast<FT_F26Dot6>(pixelSize * 64.0f);
    if (FT_Set_Char_Size(face, 0, height, 0, 0) != 0 || FT_Load_Glyph(face, key.glyph, FT_LOAD_NO_HINTING) != 0) {
        return true;
    }
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Fonts come from documents: an outline of a few points can span tens of thousands of
        // pixels, a raster FreeType would clear byte by byte for every glyph drawn.
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // The control box is in 26.6 units, so shifting by 6 gives whole pixels before the
        // comparison with kMaxRasterSide.
        if (((box.xMax - box.xMin) >> 6) > kMaxRasterSide || ((box.yMax - box.yMin) >> 6) > kMaxRasterSide) {
            log::Error("FontManager: glyph %u is too large to render", key.glyph);
            return true;
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->format != FT_GLYPH_FORMAT_BITMAP) return true;
    const FT_Bitmap& source = slot->bitmap;
    // Embedded bitmaps may come in other pixel modes or padded rows: callers get 8-bit rows of the
    // bitmap's width, so anything else is converted into the record's own buffer.
    const bool direct = source.pixel_mode == FT_PIXEL_MODE_GRAY && source.pitch == static_cast<int>(source.width);
    if (!direct && !record->ConvertBitmap(library_, source)) return true;
    bitmap.bounds = FloatRect{static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top),
                              static_cast<float>(source.width), static_cast<float>(source.rows)};
    // The pixels live in FreeType's glyph slot or in the record's conversion buffer, so they hold
    // only until the next load or conversion on this face.
    bitmap.pixels = direct ? source.buffer : record->GetConvertedPixels();
    bitmap.width = static_cast<int32_t>(bitmap.bounds.width);
    bitmap.height = static_cast<int32_t>(bitmap.bounds.height);
    // A glyph with zero width or zero rows keeps its position but gets null pixels.
    if (bitmap.width == 0 || bitmap.height == 0) bitmap.pixels = nullptr;
    return true;
}

bool FontManager::RenderGlyphMapGlyph(const GlyphKey& key, float pixelSize, GlyphBitmap& bitmap) {
    const GlyphOutline* outline = FindGlyphMapOutline(key);
    if (outline == nullptr) return false;
    FTOutlineHolder holder;
    FloatRect bounds;
    {
        // The builder maps glyph space to pixels at pixelSize / 24, filling holder's outline and
        // box and the bitmap bounds.
        FTOutlineBuilder builder(pixelSize / kGlyphSpaceEm, holder, bounds);
        outline->Replay(builder);
    }
    if (FT_Outline_Check(&holder.outline) != 0) {
        log::Error("FontManager: invalid outline");
        return false;
    }
    const FT_BBox& box = holder.box;
    // The 26.6 spans are rounded up to whole pixels: a span of 130 gives (130 + 63) >> 6 = 3; an
    // outline without points gets a 0 by 0 raster.
    const long width = holder.points.empty() ? 0 : (box.xMax - box.xMin + 63) >> 6;
    const long height = holder.points.empty() ? 0 : (box.yMax - box.yMin + 63) >> 6;
    // Outlines come from document content: one far-off point must not claim gigabytes.
    if (width > kMaxRasterSide || height > kMaxRasterSide) {
        log::Error("FontManager: could not render outline");
        return false;
    }
    // Each glyph-map face has one raster buffer, overwritten by every render of any of its glyphs,
    // so the returned pixels last only until the next such render.
    std::vector<uint8_t>& raster = glyphMaps_[key.face].raster;
    raster.assign(static_cast<std::size_t>(width * height), 0);
    if (!holder.points.empty()) {
        // Moving the box's minimum to the origin puts the whole outline inside the width by height
        // target.
        FT_Outline_Translate(&holder.outline, -box.xMin, -box.yMin);
        FT_Bitmap target{};
        target.rows = static_cast<unsigned>(height);
        target.width = static_cast<unsigned>(width);
        // A negative pitch puts the row at the smallest y first: the top row in the y-down glyph space.
        target.pitch = -static_cast<int>(width);
        target.buffer = raster.data();
        target.num_grays = 256;
        target.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Raster_Params params{};
        params.target = &target;
        params.flags = FT_RASTER_FLAG_AA;
        // Zero-sized rasters skip rendering but still succeed, with null pixels.
        if (width > 0 && height > 0 && FT_Outline_Render(library_, &holder.outline, &params) != 0) {
            log::Error("FontManager: could not render outline");
            return false;
        }
    }
    bitmap.bounds = bounds;
    bitmap.pixels = raster.empty() ? nullptr : raster.data();
    bitmap.width = static_cast<int32_t>(width);
    bitmap.height = static_cast<int32_t>(height);
    return true;
}

}  // namespace talvo::text

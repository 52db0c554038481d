#include "text/layout/TextShaper.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include FT_TRUETYPE_TABLES_H

#include "foundation/log/Log.h"

namespace talvo::text {
namespace {

FaceRecord& Record(void* fontData) { return *static_cast<FaceRecord*>(fontData); }

hb_bool_t NominalGlyph(hb_font_t*, void* fontData, hb_codepoint_t unicode, hb_codepoint_t* glyph, void*) {
    *glyph = Record(fontData).GetCharIndex(unicode);
    return *glyph != 0;
}

// The whole-buffer forms HarfBuzz prefers: one call for a run of characters or glyphs instead of
// one each. They answer as the single forms do, and stop at the first missing glyph as HarfBuzz's
// own loop over the single form would.
unsigned NominalGlyphs(hb_font_t*, void* fontData, unsigned count, const hb_codepoint_t* firstUnicode,
                       unsigned unicodeStride, hb_codepoint_t* firstGlyph, unsigned glyphStride, void*) {
    FaceRecord& record = Record(fontData);
    const auto* unicode = reinterpret_cast<const uint8_t*>(firstUnicode);
    auto* glyph = reinterpret_cast<uint8_t*>(firstGlyph);
    for (unsigned i = 0; i < count; ++i, unicode += unicodeStride, glyph += glyphStride) {
        const uint32_t found = record.GetCharIndex(*reinterpret_cast<const hb_codepoint_t*>(unicode));
        if (found == 0) return i;
        *reinterpret_cast<hb_codepoint_t*>(glyph) = found;
    }
    return count;
}

void HorizontalAdvances(hb_font_t*, void* fontData, unsigned count, const hb_codepoint_t* firstGlyph,
                        unsigned glyphStride, hb_position_t* firstAdvance, unsigned advanceStride, void*) {
    FaceRecord& record = Record(fontData);
    const auto* glyph = reinterpret_cast<const uint8_t*>(firstGlyph);
    auto* advance = reinterpret_cast<uint8_t*>(firstAdvance);
    for (unsigned i = 0; i < count; ++i, glyph += glyphStride, advance += advanceStride) {
        const int32_t* value = record.GetGlyphAdvance(*reinterpret_cast<const hb_codepoint_t*>(glyph));
        *reinterpret_cast<hb_position_t*>(advance) = value != nullptr ? *value : 0;
    }
}

hb_bool_t VariationGlyph(hb_font_t*, void* fontData, hb_codepoint_t unicode, hb_codepoint_t selector,
                         hb_codepoint_t* glyph, void*) {
    *glyph = FT_Face_GetCharVariantIndex(Record(fontData).GetFTFace(), unicode, selector);
    return *glyph != 0;
}

hb_position_t HorizontalAdvance(hb_font_t*, void* fontData, hb_codepoint_t glyph, void*) {
    const int32_t* advance = Record(fontData).GetGlyphAdvance(glyph);
    return advance != nullptr ? *advance : 0;
}

hb_bool_t Extents(hb_font_t*, void* fontData, hb_codepoint_t glyph, hb_glyph_extents_t* extents, void*) {
    const GlyphExtents* box = Record(fontData).GetGlyphExtents(glyph);
    if (box == nullptr) return false;
    extents->x_bearing = box->bearingX;
    extents->y_bearing = box->bearingY;
    extents->width = box->width;
    extents->height = -box->height;
    return true;
}

hb_bool_t ContourPoint(hb_font_t*, void* fontData, hb_codepoint_t glyph, unsigned pointIndex, hb_position_t* x,
                       hb_position_t* y, void*) {
    FT_Face face = Record(fontData).GetFTFace();
    FT_Set_Char_Size(face, 0, 0, 0, 0);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE ||
        pointIndex >= static_cast<unsigned>(face->glyph->outline.n_points)) {
        return false;
    }
    *x = static_cast<hb_position_t>(face->glyph->outline.points[pointIndex].x);
    *y = static_cast<hb_position_t>(face->glyph->outline.points[pointIndex].y);
    return true;
}

hb_bool_t GlyphName(hb_font_t*, void* fontData, hb_codepoint_t glyph, char* name, unsigned size, void*) {
    FT_Face face = Record(fontData).GetFTFace();
    if (FT_Get_Glyph_Name(face, glyph, name, size) != 0) return false;
    return size == 0 || name[0] != '\0';
}

// One immutable set of font functions serves every HarfBuzz font; each font holds a reference.
hb_font_funcs_t* SharedFontFuncs() {
    static hb_font_funcs_t* const funcs = [] {
        hb_font_funcs_t* f = hb_font_funcs_create();
        hb_font_funcs_set_nominal_glyph_func(f, NominalGlyph, nullptr, nullptr);
        hb_font_funcs_set_variation_glyph_func(f, VariationGlyph, nullptr, nullptr);
        hb_font_funcs_set_nominal_glyphs_func(f, NominalGlyphs, nullptr, nullptr);
        hb_font_funcs_set_glyph_h_advance_func(f, HorizontalAdvance, nullptr, nullptr);
        hb_font_funcs_set_glyph_h_advances_func(f, HorizontalAdvances, nullptr, nullptr);
        hb_font_funcs_set_glyph_extents_func(f, Extents, nullptr, nullptr);
        hb_font_funcs_set_glyph_contour_point_func(f, ContourPoint, nullptr, nullptr);
        hb_font_funcs_set_glyph_name_func(f, GlyphName, nullptr, nullptr);
        hb_font_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

// Whether a script leaves the current segment's script in place.
bool IsNeutralScript(hb_script_t script) { return script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_COMMON; }

// The scripts of the ASCII characters, asked of HarfBuzz once: most text is mostly ASCII.
constexpr char32_t kAsciiCount = 0x80;

const std::array<hb_script_t, kAsciiCount>& AsciiScripts() {
    static const std::array<hb_script_t, kAsciiCount> scripts = [] {
        std::array<hb_script_t, kAsciiCount> table{};
        hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
        for (char32_t c = 0; c < kAsciiCount; ++c) table[c] = hb_unicode_script(unicode, c);
        return table;
    }();
    return scripts;
}

// Whether every ASCII character is Latin or of no script of its own, as Unicode has it.
bool AsciiIsLatinOrNeutral() {
    static const bool latin = [] {
        const std::array<hb_script_t, kAsciiCount>& scripts = AsciiScripts();
        return std::all_of(scripts.begin(), scripts.end(),
                           [](hb_script_t script) { return script == HB_SCRIPT_LATIN || IsNeutralScript(script); });
    }();
    return latin;
}

// HarfBuzz's shapers in its order without the Graphite one, for faces that have no Graphite tables.
const char* const* ShapersWithoutGraphite() {
    static const std::vector<const char*> shapers = [] {
        std::vector<const char*> list;
        for (const char* const* shaper = hb_shape_list_shapers(); *shaper != nullptr; ++shaper) {
            if (std::strcmp(*shaper, "graphite2") != 0) list.push_back(*shaper);
        }
        list.push_back(nullptr);
        return list;
    }();
    return shapers.data();
}

bool HasGraphiteTables(FT_Face face) {
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, FT_MAKE_TAG('S', 'i', 'l', 'f'), 0, nullptr, &length) == 0 && length > 0;
}

}  // namespace

// --- HarfBuzzFont ---

HarfBuzzFont::HarfBuzzFont(FaceRecord& record) {
    FT_Face ftFace = record.GetFTFace();
    funcs_ = hb_font_funcs_reference(SharedFontFuncs());
    font_ = hb_font_create(record.GetShapingFace());
    hb_font_set_funcs(font_, funcs_, &record, nullptr);
    FT_Set_Char_Size(ftFace, 0, 0, 0, 0);
    // Font units in, font units out.
    hb_font_set_scale(font_, ftFace->units_per_EM, ftFace->units_per_EM);
    if (ftFace->size != nullptr) hb_font_set_ppem(font_, ftFace->size->metrics.x_ppem, ftFace->size->metrics.y_ppem);
    if (!HasGraphiteTables(ftFace)) shapers_ = ShapersWithoutGraphite();
}

HarfBuzzFont::~HarfBuzzFont() {
    if (font_ != nullptr) hb_font_destroy(font_);
    if (funcs_ != nullptr) hb_font_funcs_destroy(funcs_);
}

HarfBuzzFont::HarfBuzzFont(HarfBuzzFont&& other) noexcept
    : font_(std::exchange(other.font_, nullptr)),
      funcs_(std::exchange(other.funcs_, nullptr)),
      shapers_(std::exchange(other.shapers_, nullptr)) {}

HarfBuzzFont& HarfBuzzFont::operator=(HarfBuzzFont&& other) noexcept {
    std::swap(font_, other.font_);
    std::swap(funcs_, other.funcs_);
    std::swap(shapers_, other.shapers_);
    return *this;
}

// --- TextShaper ---

void TextShaper::SetFontProvider(FontManager* provider) {
    if (fontProvider_ != nullptr) log::Warn("TextShaper is already initialized");
    fontProvider_ = provider;
}

namespace {

// Each thread keeps one buffer for every shaper it runs: its arrays, once grown to the longest
// segment shaped, are not allocated and filled from fresh pages again for every paragraph.
struct ThreadBuffer {
    hb_buffer_t* buffer = hb_buffer_create();
    ~ThreadBuffer() { hb_buffer_destroy(buffer); }
};

ThreadBuffer& CurrentThreadBuffer() {
    thread_local ThreadBuffer shared;
    return shared;
}

}  // namespace

hb_buffer_t* TextShaper::GetBuffer() { return CurrentThreadBuffer().buffer; }

void TextShaper::TrimBuffer(std::size_t length) {
    if (length <= kKeptBufferLength) return;
    ThreadBuffer& shared = CurrentThreadBuffer();
    hb_buffer_destroy(shared.buffer);
    shared.buffer = hb_buffer_create();
}

hb_font_t* TextShaper::GetFont(FaceHandle face) {
    const HarfBuzzFont* font = GetShapingFont(face);
    return font != nullptr ? font->Get() : nullptr;
}

const HarfBuzzFont* TextShaper::GetShapingFont(FaceHandle face) {
    if (fontProvider_ == nullptr) return nullptr;
    if (const auto found = fonts_.find(face); found != fonts_.end()) return &found->second;
    FaceRecord* record = fontProvider_->GetFace(face);
    if (record == nullptr) return nullptr;
    return &fonts_.emplace(face, HarfBuzzFont(*record)).first->second;
}

// --- Shaping one unit ---

namespace {

// A cluster's summed advance as a run keeps it: no real font comes near the limits, a hostile one
// is held at them.
int32_t SaturatedAdvance(int64_t sum) {
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Turns the glyphs of one shaped segment into runs, one per cluster. Clusters are indices in the
// unit's shaping text; `local` maps one to the paragraph characters before it (the separators are
// not counted). The last run's length waits for the next cluster, which may lie in the next
// segment: `pending` is that run's index while it waits (kNoRun when none does).
constexpr std::size_t kNoRun = SIZE_MAX;

template <class Local>
void AppendRuns(const hb_glyph_info_t* infos, const hb_glyph_position_t* positions, unsigned count,
                uint32_t unit, int32_t unitStart, const std::vector<uint32_t>& separators,
                Local&& local, ShapedRuns& out, std::size_t& pending) {
    // The segment makes `count` glyphs and at most as many runs: both tables take room for them at
    // once (new records are left as they are), are written in place and are cut to what was
    // written, instead of checking their room at every record.
    const std::size_t glyphBase = out.glyphs.size();
    const std::size_t runBase = out.runs.size();
    out.glyphs.resize(glyphBase + count);
    out.runs.resize(runBase + count);
    GlyphRecord* const glyphs = out.glyphs.data();
    TextRun* const runs = out.runs.data();
    std::size_t glyphEnd = glyphBase;
    std::size_t runEnd = runBase;
    // Kept in registers for the loop: horizontal text never touches the y advances' table.
    bool yAdvances = out.anyYAdvance;
    const bool anySeparator = !separators.empty();
    std::size_t waiting = pending;
    unsigned j = 0;
    while (j < count) {
        const uint32_t cluster = infos[j].cluster;
        const int32_t first = local(cluster);
        if (waiting != kNoRun) {
            runs[waiting].length = unitStart + first - runs[waiting].start;
            waiting = kNoRun;
        }
        if (anySeparator && std::binary_search(separators.begin(), separators.end(), cluster)) {
            ++j;
            continue;
        }
        const std::size_t firstGlyph = glyphEnd;
        int64_t sumX = 0;
        for (; j < count && infos[j].cluster == cluster; ++j) {
            const hb_glyph_position_t& position = positions[j];
            glyphs[glyphEnd] = GlyphRecord{.glyph = infos[j].codepoint,
                                           .xAdvance = position.x_advance,
                                           .xOffset = position.x_offset,
                                           .yOffset = position.y_offset};
            if (yAdvances || position.y_advance != 0) {
                out.AppendYAdvance(glyphEnd, position.y_advance);
                yAdvances = true;
            }
            ++glyphEnd;
            sumX += position.x_advance;
        }
        TextRun& run = runs[runEnd++];
        run = TextRun{.start = unitStart + first,
                      .length = 0,
                      .firstGlyph = static_cast<uint32_t>(firstGlyph),
                      .glyphCount = static_cast<uint32_t>(glyphEnd - firstGlyph),
                      .unit = unit,
                      .advance = SaturatedAdvance(sumX)};
        if (j < count) {
            run.length = local(infos[j].cluster) - first;
        } else {
            waiting = runEnd - 1;
        }
    }
    pending = waiting;
    out.glyphs.resize(glyphEnd);
    out.runs.resize(runEnd);
}

// AppendRuns for a segment of a unit without separators, which is most text: clusters are the
// unit's own character indices. One pass over the glyphs, which opens a run where the cluster
// changes, instead of a loop per cluster that looks its glyphs up again; the same runs and glyphs.
void AppendRunsOfOwnText(const hb_glyph_info_t* infos, const hb_glyph_position_t* positions, unsigned count,
                         uint32_t unit, int32_t unitStart, ShapedRuns& out, std::size_t& pending) {
    if (count == 0) return;
    const std::size_t glyphBase = out.glyphs.size();
    const std::size_t runBase = out.runs.size();
    out.glyphs.resize(glyphBase + count);
    out.runs.resize(runBase + count);
    GlyphRecord* const glyphs = out.glyphs.data() + glyphBase;
    TextRun* const runs = out.runs.data();
    uint32_t cluster = infos[0].cluster;
    if (pending != kNoRun) runs[pending].length = unitStart + static_cast<int32_t>(cluster) - runs[pending].start;
    std::size_t runEnd = runBase;
    unsigned runFirst = 0;  // the open run's first glyph in the segment
    int64_t sumX = 0;
    int32_t anyYAdvance = 0;  // the y advances or'ed: horizontal text has none
    for (unsigned j = 0; j < count; ++j) {
        const uint32_t next = infos[j].cluster;
        if (next != cluster) {
            runs[runEnd++] = TextRun{.start = unitStart + static_cast<int32_t>(cluster),
                                     .length = static_cast<int32_t>(next) - static_cast<int32_t>(cluster),
                                     .firstGlyph = static_cast<uint32_t>(glyphBase + runFirst),
                                     .glyphCount = j - runFirst,
                                     .unit = unit,
                                     .advance = SaturatedAdvance(sumX)};
            cluster = next;
            runFirst = j;
            sumX = 0;
        }
        const hb_glyph_position_t& position = positions[j];
        glyphs[j] = GlyphRecord{.glyph = infos[j].codepoint,
                                .xAdvance = position.x_advance,
                                .xOffset = position.x_offset,
                                .yOffset = position.y_offset};
        sumX += position.x_advance;
        anyYAdvance |= position.y_advance;
    }
    // The last run's length waits for the next cluster, which may lie in the next segment.
    runs[runEnd++] = TextRun{.start = unitStart + static_cast<int32_t>(cluster),
                             .length = 0,
                             .firstGlyph = static_cast<uint32_t>(glyphBase + runFirst),
                             .glyphCount = count - runFirst,
                             .unit = unit,
                             .advance = SaturatedAdvance(sumX)};
    pending = runEnd - 1;
    out.runs.resize(runEnd);
    if (out.anyYAdvance || anyYAdvance != 0) {
        for (unsigned j = 0; j < count; ++j) out.AppendYAdvance(glyphBase + j, positions[j].y_advance);
    }
}

}  // namespace

void ShapeUnit(TextShaper& shaper, const FontMetrics& metrics, int32_t unitStart, std::u32string_view text,
               const std::vector<uint32_t>& separators, ShapedRuns& out) {
    const HarfBuzzFont* shapingFont = shaper.GetShapingFont(metrics.faceId);
    if (shapingFont == nullptr || text.empty()) return;
    hb_font_t* font = shapingFont->Get();
    const char* const* shapers = shapingFont->Shapers();

    const auto unit = static_cast<uint32_t>(out.units.size());
    out.units.push_back(RunMetrics{.face = metrics.faceId,
                                   .scale = metrics.scale,
                                   .size = metrics.size,
                                   .ascent = metrics.ascent,
                                   .descent = metrics.descent,
                                   .lineGap = metrics.lineGap,
                                   .underlinePosition = metrics.underlinePosition,
                                   .underlineThickness = metrics.underlineThickness});
    hb_buffer_t* buffer = TextShaper::GetBuffer();
    hb_feature_t features[2];
    unsigned featureCount = 0;
    if (metrics.disableLigatures) hb_feature_from_string("-liga", -1, &features[featureCount++]);
    if (metrics.disableKerning) hb_feature_from_string("-kern", -1, &features[featureCount++]);

    // Characters of the paragraph before shaping-text index `cluster`: the separators are not counted.
    auto local = [&separators](uint32_t cluster) {
        return static_cast<int32_t>(cluster) -
               static_cast<int32_t>(std::lower_bound(separators.begin(), separators.end(), cluster) - separators.begin());
    };
    std::size_t pending = kNoRun;

    std::size_t longestItem = 0;
    // Shapes characters [begin, end) of the segment [from, to), which HarfBuzz sees as their
    // context, and returns the glyphs.
    auto shapeItem = [&](std::size_t from, std::size_t to, std::size_t begin, std::size_t end) {
        hb_buffer_clear_contents(buffer);
        // Explicit lengths: HarfBuzz sees exactly this segment around the item, U+0000 included,
        // and nothing beyond it.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data() + from), static_cast<int>(to - from),
                            static_cast<unsigned>(begin - from), static_cast<int>(end - begin));
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        hb_buffer_guess_segment_properties(buffer);
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        unsigned count = 0;
        hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        // Clusters index the unit's shaping text: HarfBuzz numbers them from the text it was
        // given, which is that text only for the unit's first segment.
        if (from != 0) {
            for (unsigned j = 0; j < count; ++j) infos[j].cluster = static_cast<uint32_t>(begin + j);
        }
        // As hb_shape: the fallback shaper at the end of either list always succeeds.
        hb_shape_full(font, buffer, features, featureCount, shapers);
        longestItem = std::max(longestItem, end - begin);
        return hb_buffer_get_glyph_infos(buffer, &count);
    };
    auto appendGlyphs = [&](const hb_glyph_info_t* infos, unsigned count) {
        unsigned total = 0;
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &total);
        if (separators.empty()) {
            AppendRunsOfOwnText(infos, positions, count, unit, unitStart, out, pending);
        } else {
            AppendRuns(infos, positions, count, unit, unitStart, separators, local, out, pending);
        }
    };
    auto shapeSegment = [&](std::size_t from, std::size_t to) {
        std::size_t begin = from;
        while (to - begin > TextShaper::kShapingWindow) {
            const std::size_t end = begin + TextShaper::kShapingWindow;
            const hb_glyph_info_t* infos = shapeItem(from, to, begin, end);
            const unsigned count = hb_buffer_get_length(buffer);
            // The last cluster start at least the margin before the window's end that HarfBuzz
            // lets the text be broken at: the glyphs before it are what shaping the whole segment
            // would give there. One in the window's first half would let a text with few such
            // places be shaped over and over: such a text is shaped whole.
            const auto limit = static_cast<uint32_t>(end - TextShaper::kWindowMargin);
            const auto least = static_cast<uint32_t>(begin + TextShaper::kShapingWindow / 2);
            unsigned keep = 0;
            for (unsigned j = count; j-- > 1 && infos[j].cluster >= least;) {
                if (infos[j].cluster > limit || infos[j].cluster == infos[j - 1].cluster) continue;
                if ((hb_glyph_info_get_glyph_flags(&infos[j]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0) continue;
                keep = j;
                break;
            }
            if (keep == 0) break;  // nowhere to break: the rest is shaped whole
            appendGlyphs(infos, keep);
            begin = infos[keep].cluster;
        }
        const hb_glyph_info_t* infos = shapeItem(from, to, begin, to);
        appendGlyphs(infos, hb_buffer_get_length(buffer));
    };

    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    const std::array<hb_script_t, kAsciiCount>& ascii = AsciiScripts();
    const bool asciiIsLatin = AsciiIsLatinOrNeutral();
    hb_script_t current = HB_SCRIPT_INVALID;
    std::size_t segmentStart = 0;
    const std::size_t length = text.size();
    for (std::size_t i = 0; i < length; ++i) {
        // Under Latin, ASCII neither changes the script nor ends a segment: passed over in one go.
        if (current == HB_SCRIPT_LATIN && asciiIsLatin) {
            while (i < length && text[i] < kAsciiCount) ++i;
            if (i == length) break;
        }
        const char32_t c = text[i];
        const hb_script_t script = c < kAsciiCount ? ascii[c] : hb_unicode_script(unicode, static_cast<hb_codepoint_t>(c));
        if (IsNeutralScript(script)) continue;
        if (current != HB_SCRIPT_INVALID && script != current) {
            shapeSegment(segmentStart, i);
            segmentStart = i;
        }
        current = script;
    }
    shapeSegment(segmentStart, text.size());
    TextShaper::TrimBuffer(longestItem);
    if (pending != kNoRun) {
        TextRun& last = out.runs[pending];
        last.length = unitStart + static_cast<int32_t>(text.size() - separators.size()) - last.start;
    }
}

}  // namespace talvo::text

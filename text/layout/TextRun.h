#pragma once
// Shaped text: positioned glyphs (in font units) grouped into one run per glyph cluster. A long
// paragraph makes about one run and one glyph per character, so both records are kept small: the
// glyphs of all runs lie in one table, what a whole shaping unit shares (its scaled metrics) lies
// once in a table of units (its face among them), a run's advance stays in font units until it is
// asked for in layout units, and the y advances that horizontal text never has lie in a table of
// their own that only text with one fills.

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "text/fonts/FaceHandle.h"
#include "text/layout/TableMemory.h"

namespace talvo::text {

// One glyph of a run, in its unit's face (ShapedRuns::KeyOf names it). Neither record has default
// values: shaping makes room for a segment's records without writing them twice.
struct GlyphRecord {
    uint32_t glyph;
    int32_t xAdvance;
    int32_t xOffset;
    int32_t yOffset;
};
static_assert(sizeof(GlyphRecord) == 16 && std::is_trivially_default_constructible_v<GlyphRecord>);

// The face and metrics of one shaping unit, scaled to its size.
struct RunMetrics {
    FaceHandle face;
    float scale = 0.0f;
    float size = 0.0f;
    float ascent = 0.0f;
    float descent = 0.0f;
    float lineGap = 0.0f;
    float underlinePosition = 0.0f;
    float underlineThickness = 0.0f;
    // Filled in by the paragraph that shapes the unit: one past its last run in the run table (its
    // runs follow the unit before it), and what its characters' merged styles say.
    uint32_t endRun = 0;
    uint32_t color = 0;      // the characters' colour, when they share one
    bool oneColor = false;   // whether they do (else a run's colour is its first character's)
    bool decorated = false;  // underlined or a link (the characters of a unit share both)
};

struct TextRun {
    int32_t start;        // paragraph index of the cluster's first character
    int32_t length;       // characters in the cluster
    uint32_t firstGlyph;  // in the glyph table
    uint32_t glyphCount;
    uint32_t unit;        // in the unit table
    int32_t advance;      // the glyphs' x advances summed, in font units (ShapedRuns::AdvanceXOf scales it)
};
// Every run of a layout is read several times (line filling, placing, glyph geometry): 24 bytes
// keep four of them in two cache lines.
static_assert(sizeof(TextRun) == 24 && std::is_trivially_default_constructible_v<TextRun>);

// What shaping a paragraph makes: the runs in text order, the glyph table they index and the
// metrics of each shaping unit. The two tables that grow with the text are large buffers (a long
// paragraph fills them on huge pages) that the thread reuses once they are freed.
using TextRunList = std::vector<TextRun, TableAllocator<TextRun>>;
using GlyphTable = std::vector<GlyphRecord, TableAllocator<GlyphRecord>>;

struct ShapedRuns {
    TextRunList runs;
    GlyphTable glyphs;
    std::vector<RunMetrics> units;

    std::span<const GlyphRecord> GlyphsOf(const TextRun& run) const {
        return {glyphs.data() + run.firstGlyph, run.glyphCount};
    }
    const RunMetrics& MetricsOf(const TextRun& run) const { return units[run.unit]; }
    // A glyph of the run as the glyph caches and the renderer know it.
    GlyphKey KeyOf(const TextRun& run, const GlyphRecord& glyph) const { return GlyphKey(units[run.unit].face, glyph.glyph); }
    // The run's x advance in layout units: its summed font units times the unit's scale.
    double AdvanceXOf(const TextRun& run) const { return static_cast<double>(run.advance) * units[run.unit].scale; }
    // The glyphs' y advances summed in integers, times the unit's scale. Horizontal text has none,
    // so neither record keeps room for it: it is summed when a glyph has one.
    double AdvanceYOf(const TextRun& run) const {
        if (!anyYAdvance) return 0.0;
        int64_t sum = 0;
        for (uint32_t g = run.firstGlyph; g < run.firstGlyph + run.glyphCount; ++g) sum += yAdvances[g];
        return static_cast<double>(sum) * MetricsOf(run).scale;
    }
    // Records the y advance of glyph `glyph`, given in glyph order: nothing while every glyph's is
    // 0, then one for each glyph (those before it 0).
    void AppendYAdvance(std::size_t glyph, int32_t advance) {
        if (!anyYAdvance) {
            if (advance == 0) return;
            yAdvances.assign(glyph, 0);
            anyYAdvance = true;
        }
        yAdvances.push_back(advance);
    }

    bool anyYAdvance = false;       // whether any glyph has a y advance
    std::vector<int32_t> yAdvances;  // one per glyph once any glyph has one, else empty
};

}  // namespace talvo::text

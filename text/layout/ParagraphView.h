#pragma once
// The laid-out form of one paragraph: its text shaped into one run per glyph cluster (once, at
// construction), the runs filled into lines at a wrap width, placed by the paragraph's alignment
// (with justification), and the underline and link decorations of every line. Line filling can be
// repeated on a copy for another width without shaping again; a view is never changed while shared.
// Lengths are layout units (a font size of N gives an em of N); y grows downward.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/content/Paragraph.h"
#include "text/fonts/FontManager.h"
#include "text/fonts/IFontRegistry.h"
#include "text/layout/FontMetrics.h"
#include "text/layout/TextModelData.h"
#include "text/layout/TextRun.h"
#include "text/layout/TextShaper.h"

namespace talvo::text {

struct LineInfo {
    int32_t runCount = 0;
    int32_t firstRun = 0;            // in the view's runs: line lookups stay constant-time
    double width = 0.0;              // without the trailing spaces of the last word
    double widthWithTrailing = 0.0;
    double ascent = 0.0;             // largest run ascent
    double descent = 0.0;            // smallest (most negative) run descent
    double lineGap = 0.0;            // largest run line gap
    int32_t spaceCount = 0;          // spaces between words: the justification gaps

    double Height() const { return ascent - descent + lineGap; }
};

struct PlacedRun {
    int32_t runIndex = 0;
    const TextRun* run = nullptr;
    double advance = 0.0;  // the run's x advance in layout units
    double x = 0.0;  // from the line's left edge
    double y = 0.0;  // from the baseline
    CharacterStyleContainer style;  // merged style of the run's first character
};

struct TextDecoration {
    float x = 0.0f;
    float yOffset = 0.0f;  // underline position: drawn at baseline - yOffset
    float width = 0.0f;
    float thickness = 0.0f;
    uint32_t color = 0;
    int32_t lineIndex = 0;
    int32_t charIndex = 0;  // paragraph index of the decorated group's first character
    uint8_t isLink = 0;
};

// One run of characters of one style on one line, placed as the line places it.
struct TextSegment {
    float x = 0.0f;  // from the paragraph's left edge
    float width = 0.0f;
    int32_t lineIndex = 0;
    int32_t charIndex = 0;  // paragraph index of the segment's first character
    bool isLink = false;
};

struct LineMetricsInfo {
    int32_t charCount = 0;
    double width = 0.0;
    double widthWithTrailing = 0.0;
    double startX = 0.0;
    double endX = 0.0;
    double ascent = 0.0;
    double descent = 0.0;
    double lineGap = 0.0;
    double height = 0.0;
};

struct CaretPoint {
    double x = 0.0;
    double y = 0.0;
};

struct HitResult {
    uint32_t position = 0;
    bool trailing = false;

    bool operator==(const HitResult&) const = default;
};

class ParagraphView {
public:
    static constexpr double kIndentStep = 36.0;

    // Shapes, then lays out at `wrapWidth` (above 0 fixed, 0 no room, below 0 never wraps) and at
    // least `minWidth` wide. `paragraph` must outlive the view. A `shaper` shared by the paragraphs of
    // one layout keeps its HarfBuzz fonts from one paragraph to the next; without one the view makes
    // its own.
    ParagraphView(FontManager& fontManager, IFontRegistry* fontRegistry, const Paragraph& paragraph, double wrapWidth,
                  double minWidth, const CharacterStyleContainer& defaultStyle, TextShaper* shaper = nullptr);

    void Shape(TextShaper* shaper = nullptr);
    void LayoutLines(double wrapWidth, double minWidth);

    const Paragraph& GetParagraph() const { return *paragraph_; }
    const CharacterStyleContainer& GetDefaultStyle() const { return defaultStyle_; }
    double GetWidth() const { return width_; }
    double GetHeight() const { return height_; }
    const TextRunList& GetRuns() const { return shaped_->text.runs; }
    TextRun GetRun(int32_t i) const { return shaped_->text.runs[static_cast<std::size_t>(i)]; }
    int32_t GetRunCount() const { return static_cast<int32_t>(shaped_->text.runs.size()); }
    // The glyphs and the shaping unit's metrics of one of this view's runs.
    std::span<const GlyphRecord> GetRunGlyphs(const TextRun& run) const { return shaped_->text.GlyphsOf(run); }
    const RunMetrics& GetRunMetrics(const TextRun& run) const { return shaped_->text.MetricsOf(run); }
    GlyphKey GetGlyphKey(const TextRun& run, const GlyphRecord& glyph) const { return shaped_->text.KeyOf(run, glyph); }
    // The x advance of one of this view's runs, in layout units.
    double GetRunAdvance(const TextRun& run) const { return shaped_->text.AdvanceXOf(run); }
    std::vector<LineInfo> GetLines() const { return lines_; }
    LineInfo GetLine(int32_t i) const { return lines_[static_cast<std::size_t>(i)]; }
    int32_t GetLineCount() const { return static_cast<int32_t>(lines_.size()); }
    std::vector<TextDecoration> GetDecorations() const { return decorations_; }
    const std::vector<TextDecoration>& Decorations() const { return decorations_; }

    FontMetrics GetFontMetrics(const CharacterStyleContainer& style) const;
    // The merged style of a character: its own set attributes over the layout's default style.
    CharacterStyleContainer GetMergedStyleAt(uint32_t index) const;
    int32_t GetIndent() const;

    double GetLineStartX(int32_t line) const;
    double GetLineEndX(int32_t line, bool withTrailing) const;
    double GetJustifyExtra(int32_t line) const;
    std::vector<PlacedRun> GetLineRuns(int32_t line) const;
    LineMetricsInfo GetLineInfo(int32_t line) const;
    // Every line split where the style changes, in line order.
    std::vector<TextSegment> GetSegments() const;
    // The glyphs of all runs, for sizing what is built from them.
    std::size_t GetGlyphCount() const { return shaped_->text.glyphs.size(); }
    // Appends the glyph instances of a line placed as GetLineRuns places its runs, the line's left
    // edge at x `originX` and its baseline at y `baseline`, each glyph in the colour of its run's
    // merged style. Returns whether some run of the line is underlined or a link.
    bool AppendLineGlyphs(int32_t line, float originX, float baseline, GlyphInstanceList& out) const;
    bool IsSpaceRun(const TextRun& run) const;

    // Caret, hit testing and line lookup.
    int32_t GetLineIndexForChar(uint32_t index, bool trailing) const;
    LineInfo GetLineForChar(uint32_t index, bool trailing) const;
    // (first run, run count)
    std::pair<int32_t, int32_t> GetLineRunSpan(int32_t line) const;
    // (first character, character count)
    std::pair<uint32_t, uint32_t> GetRunCharSpan(int32_t firstRun, int32_t runCount) const;
    CaretPoint GetCaretPosition(uint32_t index, double yTop, bool trailing) const;
    HitResult HitTest(uint32_t baseIndex, CaretPoint point) const;

private:
    // What shaping made: never changed afterwards, so copies of a view share it.
    struct ShapedText {
        ShapedRuns text;
        std::vector<int32_t> breaks;  // line-break opportunities of the text
        bool underlinedText = false;  // any character's own style underlined or a link, as stored
        bool oneStyle = true;         // every character has the same pooled style
        // That style merged over the layout's default, as placing glyphs reads it (one style only).
        uint32_t oneStyleColor = 0;
        bool oneStyleDecorated = false;
    };

    void FillLines(double wrapWidth, double minWidth);
    // Merged styles of the paragraph's pooled styles, made once per layout (few distinct styles
    // serve many runs); references stay valid while the map lives.
    using MergedStyles = std::unordered_map<const CharacterStyleContainer*, CharacterStyleContainer>;
    // A line's underline groups and their pieces (one per colour), kept for every line of a layout
    // so that lines do not allocate them anew.
    struct DecorationPiece {
        uint32_t color = 0;
        double w1 = 0.0;  // up to the end of the last non-space run
        double w2 = 0.0;  // everything
    };
    struct DecorationGroup {
        float x = 0.0f;
        float yOffset = 0.0f;
        float thickness = 0.0f;
        int32_t charIndex = 0;
        uint8_t isLink = 0;
        uint32_t firstPiece = 0;  // in the scratch's pieces: a group's pieces lie together
    };
    struct DecorationScratch {
        std::vector<DecorationGroup> groups;
        std::vector<DecorationPiece> pieces;
        std::vector<TextDecoration> decorations;  // the paragraph's, copied out at their count
    };
    void BuildDecorations(int32_t line, MergedStyles& merged, DecorationScratch& scratch);
    // Whether any character (or the default style) is underlined or a link: asked once per layout.
    bool HasDecoratedText() const;
    // Calls visit(run index, run, advance, x, y) for each run of the line, placed as GetLineRuns
    // places them.
    template <class Visit>
    void VisitLineRuns(int32_t line, Visit&& visit) const;
    // First character of line `line` + 1's first run: where line `line` ends.
    uint32_t GetLineEnd(int32_t line) const;
    double JustifyExtraFor(int32_t line) const;

    const Paragraph* paragraph_;
    FontManager* fontManager_;
    IFontRegistry* fontRegistry_;
    CharacterStyleContainer defaultStyle_;
    double width_ = 0.0;
    double height_ = 0.0;
    std::shared_ptr<const ShapedText> shaped_;
    std::vector<LineInfo> lines_;
    std::vector<TextDecoration> decorations_;
};

}  // namespace talvo::text

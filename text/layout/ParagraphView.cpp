#include "text/layout/ParagraphView.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

#include "text/unicode/LineBreak.h"

namespace talvo::text {
namespace {

// Glyph outlines live in a glyph space of 24 units to the em: a glyph at font size s is scaled by s / 24.
constexpr float kGlyphSpaceEm = 24.0f;

constexpr char32_t kSeparator = 0x200C;  // ZERO WIDTH NON-JOINER: no ligature or joining across a colour change

// Characters of one shaping unit share font, size, weight, style, underline and link.
bool SameShapingUnit(const CharacterStyleContainer& a, const CharacterStyleContainer& b) {
    return a.GetFontFamily() == b.GetFontFamily() && a.GetFontSize() == b.GetFontSize() &&
           a.GetFontWeight() == b.GetFontWeight() && a.GetFontStyle() == b.GetFontStyle() &&
           a.GetUnderline() == b.GetUnderline() && a.GetUrl() == b.GetUrl();
}

bool UnderlinedOrLink(const CharacterStyleContainer& style) { return style.GetUnderline() || style.GetUrl(); }

// Line filling gathers a paragraph's lines here and copies them out at their final count: the view's
// line list is allocated once, at its size, instead of growing line by line (a text of a few
// thousand paragraphs made most of its allocations there). A thread keeps its list up to a bound.
struct LineScratch {
    std::vector<LineInfo> lines;
};
constexpr std::size_t kKeptScratchLines = 4096;  // and as many decorations and merged styles

// A paragraph's shaping units are gathered here and copied out at their count (a paragraph of
// many styles makes many units).
std::vector<RunMetrics>& ThreadUnitScratch() {
    thread_local std::vector<RunMetrics> units;
    return units;
}

LineScratch& ThreadLineScratch() {
    thread_local LineScratch scratch;
    return scratch;
}

}  // namespace

ParagraphView::ParagraphView(FontManager& fontManager, IFontRegistry* fontRegistry, const Paragraph& paragraph,
                             double wrapWidth, double minWidth, const CharacterStyleContainer& defaultStyle,
                             TextShaper* shaper)
    : paragraph_(&paragraph), fontManager_(&fontManager), fontRegistry_(fontRegistry), defaultStyle_(defaultStyle) {
    Shape(shaper);
    LayoutLines(wrapWidth, minWidth);
}

FontMetrics ParagraphView::GetFontMetrics(const CharacterStyleContainer& style) const {
    return ResolveFontMetrics(*fontManager_, fontRegistry_, style);
}

CharacterStyleContainer ParagraphView::GetMergedStyleAt(uint32_t index) const {
    return paragraph_->GetStyleAt(index)->MergedWith(defaultStyle_);
}

int32_t ParagraphView::GetIndent() const { return paragraph_->GetIndentLevel(); }

bool ParagraphView::IsSpaceRun(const TextRun& run) const {
    return run.length == 1 && run.start >= 0 && static_cast<uint32_t>(run.start) < paragraph_->GetLength() &&
           paragraph_->GetText()[static_cast<std::size_t>(run.start)] == U' ';
}

// --- Shaping ---

void ParagraphView::Shape(TextShaper* sharedShaper) {
    auto shaped = std::make_shared<ShapedText>();
    const std::u32string& text = paragraph_->GetText();
    const uint32_t length = paragraph_->GetLength();
    shaped->breaks = FindLineBreaks(text);
    if (shaped->breaks.empty()) shaped->breaks.push_back(-static_cast<int32_t>(length));
    shaped_ = shaped;
    if (length == 0) return;
    // Nearly one run and one glyph per character.
    shaped->text.runs.reserve(length);
    shaped->text.glyphs.reserve(length);
    std::vector<RunMetrics>& unitScratch = ThreadUnitScratch();
    unitScratch.clear();
    std::swap(shaped->text.units, unitScratch);  // shaping appends its units to the scratch's room
    std::optional<TextShaper> ownShaper;
    if (sharedShaper == nullptr) ownShaper.emplace(fontManager_);
    TextShaper& shaper = sharedShaper != nullptr ? *sharedShaper : *ownShaper;
    std::u32string shaping;
    std::vector<uint32_t> separators;
    uint32_t unitStart = 0;
    uint32_t segmentStart = 0;
    CharacterStyleContainer merged = GetMergedStyleAt(0);  // of character c
    // Shapes the unit that ends with character `last`.
    auto shapeUnit = [&](uint32_t last) {
        const FontMetrics metrics = GetFontMetrics(merged);
        const std::size_t unitCount = shaped->text.units.size();
        if (separators.empty()) {
            // The unit is a stretch of the paragraph's own text: no copy.
            ShapeUnit(shaper, metrics, static_cast<int32_t>(unitStart),
                      std::u32string_view(text).substr(unitStart, last + 1 - unitStart), separators, shaped->text);
        } else {
            shaping.append(text, segmentStart, last + 1 - segmentStart);
            ShapeUnit(shaper, metrics, static_cast<int32_t>(unitStart), shaping, separators, shaped->text);
        }
        if (shaped->text.units.size() > unitCount) {
            // The unit's characters share their shaping attributes, underline and link among them,
            // and without a separator their colour too: placing glyphs and underlining read them
            // here instead of each run's style.
            RunMetrics& unit = shaped->text.units.back();
            unit.endRun = static_cast<uint32_t>(shaped->text.runs.size());
            unit.color = merged.GetColor();
            unit.oneColor = separators.empty();
            unit.decorated = UnderlinedOrLink(merged);
        }
        shaping.clear();
        separators.clear();
        unitStart = segmentStart = last + 1;
    };
    const CharacterStyleContainer* nextOwn = paragraph_->GetStyleAt(0);
    // Whether line filling must build decorations, found on this walk over the styles instead of
    // another one at every layout.
    bool underlined = UnderlinedOrLink(*nextOwn);
    bool oneStyle = true;
    const std::span<const StyleRef> styleTable = paragraph_->StyleTable();
    const auto tableLength = static_cast<uint32_t>(std::min<std::size_t>(length, styleTable.size()));
    for (uint32_t c = 0; c + 1 < length; ++c) {
        const CharacterStyleContainer* own = nextOwn;
        // Pooled styles: the same object is the same style and colour, so a stretch of characters
        // sharing one changes nothing and is passed over in one go.
        while (c + 1 < tableLength && &styleTable[c + 1].Get() == own) ++c;
        if (c + 1 >= length) break;
        nextOwn = paragraph_->GetStyleAt(c + 1);
        if (own == nextOwn) continue;
        oneStyle = false;
        underlined = underlined || UnderlinedOrLink(*nextOwn);
        CharacterStyleContainer nextMerged = nextOwn->MergedWith(defaultStyle_);
        if (!SameShapingUnit(merged, nextMerged)) {
            shapeUnit(c);
        } else if (merged.GetColor() != nextMerged.GetColor()) {
            // Drawn colours, not the styles' own: a style without a colour of its own draws in the
            // default style's.
            shaping.append(text, segmentStart, c + 1 - segmentStart);
            separators.push_back(static_cast<uint32_t>(shaping.size()));
            shaping.push_back(kSeparator);
            segmentStart = c + 1;
        }
        merged = std::move(nextMerged);
    }
    shapeUnit(length - 1);
    std::swap(shaped->text.units, unitScratch);
    shaped->text.units.assign(unitScratch.begin(), unitScratch.end());
    if (unitScratch.capacity() > kKeptScratchLines) unitScratch = std::vector<RunMetrics>();
    shaped->underlinedText = underlined;
    shaped->oneStyle = oneStyle;
    if (oneStyle) {
        shaped->oneStyleColor = merged.GetColor();
        shaped->oneStyleDecorated = UnderlinedOrLink(merged);
    }
}

// --- Line filling ---

void ParagraphView::LayoutLines(double wrapWidth, double minWidth) {
    FillLines(wrapWidth, minWidth);
    decorations_.clear();
    if (GetRuns().empty() || !HasDecoratedText()) return;
    // The thread's lists serve every paragraph it lays out, so a text of many underlined paragraphs
    // does not allocate them anew for each; the merged styles are keyed by pooled styles and
    // merged over this view's default, so none is carried from one paragraph to the next.
    thread_local MergedStyles merged;
    thread_local DecorationScratch scratch;
    merged.clear();
    scratch.decorations.clear();
    for (int32_t i = 0; i < GetLineCount(); ++i) BuildDecorations(i, merged, scratch);
    decorations_.assign(scratch.decorations.begin(), scratch.decorations.end());
    if (merged.bucket_count() > kKeptScratchLines) merged = MergedStyles();
    if (scratch.decorations.capacity() > kKeptScratchLines || scratch.pieces.capacity() > kKeptScratchLines) {
        scratch = DecorationScratch();
    }
}

bool ParagraphView::HasDecoratedText() const {
    return UnderlinedOrLink(defaultStyle_) || shaped_->underlinedText;
}

void ParagraphView::FillLines(double wrapWidth, double minWidth) {
    lines_.clear();
    if (GetRuns().empty()) {
        const FontMetrics base = GetFontMetrics(paragraph_->GetLength() > 0
                                                    ? GetMergedStyleAt(0)
                                                    : paragraph_->GetDefaultStyle().MergedWith(defaultStyle_));
        lines_.push_back(LineInfo{.runCount = 0, .width = 0.0, .widthWithTrailing = 0.0, .ascent = base.ascent,
                                  .descent = base.descent, .lineGap = base.lineGap, .spaceCount = 0});
        height_ = lines_.back().Height();
        width_ = 0.0;
        return;
    }
    const double indent = GetIndent() * kIndentStep;
    const double available = wrapWidth < 0.0 ? std::numeric_limits<double>::infinity() : wrapWidth - indent;

    // The position of the next break opportunity, read once per opportunity rather than once per run.
    const std::vector<int32_t>& breaks = shaped_->breaks;
    std::size_t nextBreak = 0;
    auto nextBreakAt = [&breaks, &nextBreak] {
        return nextBreak < breaks.size() ? std::abs(breaks[nextBreak++]) : std::numeric_limits<int32_t>::max();
    };
    int32_t breakAt = nextBreakAt();

    struct OpenLine {
        int32_t firstRun = 0;
        int32_t runCount = 0;
        double width = 0.0;     // W
        double trailing = 0.0;  // T
        double ascent = 0.0;
        double descent = 0.0;
        double lineGap = 0.0;
        int32_t spaces = 0;         // S
        int32_t pendingSpaces = 0;  // P
    } line;
    struct OpenWord {
        int32_t firstRun = 0;
        double width = 0.0;        // M: non-space advance
        double spaceWidth = 0.0;   // L
        int32_t spaces = 0;        // N
        double ascent = 0.0;
        double descent = 0.0;
        double lineGap = 0.0;
    } word;

    height_ = 0.0;
    LineScratch& scratch = ThreadLineScratch();
    std::vector<LineInfo>& lines = scratch.lines;
    lines.clear();
    auto closeLine = [&](double width, double withTrailing) {
        const int32_t firstRun = lines.empty() ? 0 : lines.back().firstRun + lines.back().runCount;
        lines.push_back(LineInfo{.runCount = line.runCount, .firstRun = firstRun, .width = width,
                                 .widthWithTrailing = withTrailing, .ascent = line.ascent, .descent = line.descent,
                                 .lineGap = line.lineGap, .spaceCount = line.spaces});
        height_ += lines.back().Height();
    };
    const TextRun* const runs = GetRuns().data();
    const auto runCount = static_cast<int32_t>(GetRuns().size());
    const RunMetrics* const units = shaped_->text.units.data();
    // IsSpaceRun with the text at hand: asked twice for every run.
    const char32_t* const text = paragraph_->GetText().data();
    const uint32_t textLength = paragraph_->GetLength();
    // (A negative start is out of range as an unsigned index too.)
    auto isSpace = [text, textLength](const TextRun& run) {
        return run.length == 1 && static_cast<uint32_t>(run.start) < textLength && text[run.start] == U' ';
    };
    // A run's advance in layout units; neighbouring runs mostly share their unit and its scale.
    uint32_t scaleUnit = UINT32_MAX;
    double unitScale = 0.0;
    auto advanceOf = [&](const TextRun& run) {
        if (run.unit != scaleUnit) {
            scaleUnit = run.unit;
            unitScale = units[run.unit].scale;
        }
        return run.advance * unitScale;
    };
    int32_t h = 0;
    // Adding a run of the unit added last cannot change the word's metrics.
    uint32_t wordUnit = UINT32_MAX;
    // Adds run h, whose advance is `advance`.
    auto add = [&](bool space, double advance) {
        const TextRun& run = runs[h];
        if (space) {
            word.spaces += 1;
            word.spaceWidth += advance;
        } else {
            word.width += advance;
        }
        if (run.unit != wordUnit) {
            wordUnit = run.unit;
            const RunMetrics& metrics = units[run.unit];
            word.ascent = std::max(word.ascent, static_cast<double>(metrics.ascent));
            word.descent = std::min(word.descent, static_cast<double>(metrics.descent));
            word.lineGap = std::max(word.lineGap, static_cast<double>(metrics.lineGap));
        }
        ++h;
    };
    while (h <= runCount) {
        // Runs before the next break opportunity join the open word while it fits the line: the
        // step below in a loop of its own, which keeps the word's sums in registers. It stops at
        // an opportunity and where the word outgrows the line, which the step below then handles.
        while (h < runCount && runs[h].start < breakAt) {
            const TextRun& run = runs[h];
            const double advance = advanceOf(run);
            const bool space = isSpace(run);
            if (!space && h != word.firstRun && !(word.width + advance <= available)) break;
            add(space, advance);
        }
        bool end = true;
        bool commit = false;
        bool space = false;
        double advance = 0.0;  // of run h, found once for the test and the sum
        if (h < runCount) {
            // Opportunities inside a cluster start no run: pass over them.
            const int32_t start = runs[h].start;
            while (breakAt < start) breakAt = nextBreakAt();
            space = isSpace(runs[h]);
            advance = advanceOf(runs[h]);
            if (breakAt == start) {
                end = false;
                breakAt = nextBreakAt();
                commit = true;
            } else if (h == word.firstRun || space || word.width + advance <= available) {
                commit = false;
            } else {
                commit = true;  // the word alone has outgrown the line: broken before run h
            }
        } else {
            commit = true;
        }
        if (!commit) {
            add(space, advance);
            continue;
        }
        if (line.runCount > 0 && line.width + line.trailing + word.width > available) {
            closeLine(line.width, line.width + line.trailing);
            line = OpenLine{.firstRun = word.firstRun};
        }
        line.spaces += line.pendingSpaces;
        line.runCount = h - line.firstRun;
        line.ascent = std::max(line.ascent, word.ascent);
        line.descent = std::min(line.descent, word.descent);
        line.lineGap = std::max(line.lineGap, word.lineGap);
        const double merged = line.width + line.trailing + word.width;
        if (end) {
            closeLine(merged, merged + word.spaceWidth);
            line = OpenLine{.firstRun = h};
            if (h == runCount) break;
        } else {
            line.width = merged;
            line.trailing = word.spaceWidth;
            line.pendingSpaces = word.spaces;
        }
        word = OpenWord{.firstRun = h};
        wordUnit = UINT32_MAX;
        if (h < runCount) add(space, advance);
    }
    lines_.assign(lines.begin(), lines.end());
    if (lines.capacity() > kKeptScratchLines) scratch = LineScratch();

    width_ = 0.0;
    for (const LineInfo& info : lines_) {
        width_ = wrapWidth > 0.0 ? std::max(minWidth, wrapWidth)
                                 : std::max(minWidth, std::max(width_, info.widthWithTrailing + indent));
    }
}

// --- Placing lines ---

double ParagraphView::GetLineStartX(int32_t line) const {
    const double w = lines_[static_cast<std::size_t>(line)].width;
    const double indent = GetIndent() * kIndentStep;
    switch (paragraph_->GetAlignment()) {
        case ParagraphAlignment::Left:
        case ParagraphAlignment::Justify:
            return indent;
        case ParagraphAlignment::Center:
            return (width_ - w + indent) / 2.0;
        case ParagraphAlignment::Right:
            return width_ - w;
    }
    return 0.0;
}

double ParagraphView::GetLineEndX(int32_t line, bool withTrailing) const {
    const LineInfo& info = lines_[static_cast<std::size_t>(line)];
    const double indent = GetIndent() * kIndentStep;
    double end = 0.0;
    switch (paragraph_->GetAlignment()) {
        case ParagraphAlignment::Right:
        case ParagraphAlignment::Justify:
            end = width_;
            break;
        case ParagraphAlignment::Center:
            end = (width_ + info.width + indent) / 2.0;
            break;
        case ParagraphAlignment::Left:
            end = indent + info.width;
            break;
    }
    return withTrailing ? end + (info.widthWithTrailing - info.width) : end;
}

double ParagraphView::JustifyExtraFor(int32_t line) const {
    const LineInfo& info = lines_[static_cast<std::size_t>(line)];
    if (line + 1 >= GetLineCount() || info.spaceCount <= 0) return 0.0;
    return (width_ - GetIndent() * kIndentStep - info.width) / info.spaceCount;
}

double ParagraphView::GetJustifyExtra(int32_t line) const {
    return paragraph_->GetAlignment() == ParagraphAlignment::Justify ? JustifyExtraFor(line) : 0.0;
}

template <class Visit>
void ParagraphView::VisitLineRuns(int32_t line, Visit&& visit) const {
    if (line < 0 || line >= GetLineCount() || lines_[static_cast<std::size_t>(line)].runCount == 0) return;
    const auto [first, count] = GetLineRunSpan(line);
    double x = GetLineStartX(line);
    double y = 0.0;
    const double extra = GetJustifyExtra(line);
    const bool yAdvances = shaped_->text.anyYAdvance;
    const TextRun* const runs = GetRuns().data();
    const RunMetrics* const units = shaped_->text.units.data();
    for (int32_t i = first; i < first + count; ++i) {
        const TextRun& run = runs[i];
        const double advance = run.advance * static_cast<double>(units[run.unit].scale);
        visit(i, run, advance, x, y);
        x += advance;
        // Only a justified line widens its spaces: the others need not look for them.
        if (extra != 0.0 && IsSpaceRun(run)) x += extra;
        if (yAdvances) y += shaped_->text.AdvanceYOf(run);
    }
}

std::vector<PlacedRun> ParagraphView::GetLineRuns(int32_t line) const {
    std::vector<PlacedRun> placed;
    const CharacterStyleContainer* lastOwn = nullptr;  // pooled: neighbours mostly share one style
    CharacterStyleContainer merged;
    VisitLineRuns(line, [&](int32_t index, const TextRun& run, double advance, double x, double y) {
        const CharacterStyleContainer* own = paragraph_->GetStyleAt(static_cast<uint32_t>(run.start));
        if (own != lastOwn) {
            merged = own->MergedWith(defaultStyle_);
            lastOwn = own;
        }
        placed.push_back(PlacedRun{.runIndex = index, .run = &run, .advance = advance, .x = x, .y = y, .style = merged});
    });
    return placed;
}

LineMetricsInfo ParagraphView::GetLineInfo(int32_t line) const {
    const LineInfo& info = lines_[static_cast<std::size_t>(line)];
    const auto [first, count] = GetLineRunSpan(line);
    const auto [firstChar, charCount] = GetRunCharSpan(first, count);
    (void)charCount;
    const uint32_t nextLineStart = GetLineEnd(line);
    return LineMetricsInfo{.charCount = static_cast<int32_t>(nextLineStart) - static_cast<int32_t>(firstChar),
                           .width = info.width,
                           .widthWithTrailing = info.widthWithTrailing,
                           .startX = static_cast<float>(GetLineStartX(line)),
                           .endX = static_cast<float>(GetLineEndX(line, false)),
                           .ascent = info.ascent,
                           .descent = info.descent,
                           .lineGap = info.lineGap,
                           .height = info.Height()};
}

// --- Segments ---

std::vector<TextSegment> ParagraphView::GetSegments() const {
    std::vector<TextSegment> segments;
    for (int32_t line = 0; line < GetLineCount(); ++line) {
        const CharacterStyleContainer* lastOwn = nullptr;  // pooled: the same object is the same style
        const double extra = GetJustifyExtra(line);
        double width = 0.0;
        VisitLineRuns(line, [&](int32_t, const TextRun& run, double advance, double x, double) {
            const CharacterStyleContainer* own = paragraph_->GetStyleAt(static_cast<uint32_t>(run.start));
            if (own != lastOwn) {
                lastOwn = own;
                width = 0.0;
                segments.push_back(TextSegment{.x = static_cast<float>(x), .width = 0.0f, .lineIndex = line,
                                               .charIndex = run.start,
                                               .isLink = own->MergedWith(defaultStyle_).GetUrl()});
            }
            width += advance + (IsSpaceRun(run) ? extra : 0.0);
            segments.back().width = static_cast<float>(width);
        });
    }
    return segments;
}

// --- Glyph instances ---

bool ParagraphView::AppendLineGlyphs(int32_t line, float originX, float baseline, GlyphInstanceList& out) const {
    if (line < 0 || line >= GetLineCount() || lines_[static_cast<std::size_t>(line)].runCount == 0) return false;
    // The runs placed as VisitLineRuns places them, in one loop with the glyphs: a text makes about
    // one run per character, so what a run costs beyond its glyphs counts.
    // Named variables, not a structured binding: the lambda below captures them, which clang 14
    // refuses for bindings.
    const std::pair<int32_t, int32_t> runSpan = GetLineRunSpan(line);
    const int32_t first = runSpan.first;
    const int32_t count = runSpan.second;
    const double extra = GetJustifyExtra(line);
    const bool yAdvances = shaped_->text.anyYAdvance;
    const TextRun* const runs = GetRuns().data();
    const GlyphRecord* const glyphs = shaped_->text.glyphs.data();
    const RunMetrics* const units = shaped_->text.units.data();
    double runX = GetLineStartX(line);
    double runY = 0.0;
    const double baselineY = runY + baseline;  // a run's y while no glyph has a y advance
    const CharacterStyleContainer* lastOwn = nullptr;  // pooled: neighbours mostly share one style
    uint32_t color = 0;
    bool decorated = false;
    // A paragraph of one style (most are) reads no character's style: its runs all share the
    // colour found while shaping.
    const bool oneStyle = shaped_->oneStyle;
    if (oneStyle) {
        color = shaped_->oneStyleColor;
        decorated = shaped_->oneStyleDecorated;
    }
    uint32_t lastUnit = UINT32_MAX;
    float scale = 0.0f;
    double runScale = 0.0;  // the same, widened once per unit for the runs' advances
    float glyphScale = 0.0f;
    FaceHandle face;
    // Whether the runs' colour is their unit's (all of one style's, and most units of many styles)
    // or each run's own style's.
    bool unitColor = oneStyle;
    // The line's glyphs are written in place into room made for all of them at once: a line has
    // about one glyph per run, and room checked glyph by glyph cost as much as the glyph.
    std::size_t lineGlyphs = 0;
    for (int32_t i = first; i < first + count; ++i) lineGlyphs += runs[i].glyphCount;
    const std::size_t base = out.size();
    out.resize(base + lineGlyphs);
    GlyphInstance* written = out.data() + base;
    // One loop for each of horizontal or not and justified or not, which a line does not change.
    auto placeRuns = [&](auto horizontal, auto justifiedLine) {
        for (int32_t i = first; i < first + count; ++i) {
            const TextRun& run = runs[i];
            if (run.unit != lastUnit) {
                lastUnit = run.unit;
                const RunMetrics& unit = units[run.unit];
                scale = unit.scale;
                runScale = static_cast<double>(scale);
                glyphScale = unit.size / kGlyphSpaceEm;
                face = unit.face;
                if (!oneStyle) {
                    unitColor = unit.oneColor;
                    if (unitColor) {
                        color = unit.color;
                        decorated = decorated || unit.decorated;
                        lastOwn = nullptr;
                    }
                }
            }
            if (!unitColor) {
                const CharacterStyleContainer* own = paragraph_->GetStyleAt(static_cast<uint32_t>(run.start));
                if (own != lastOwn) {
                    lastOwn = own;
                    const CharacterStyleContainer merged = own->MergedWith(defaultStyle_);
                    color = merged.GetColor();
                    decorated = decorated || UnderlinedOrLink(merged);
                }
            }
            const GlyphRecord* glyph = glyphs + run.firstGlyph;
            if constexpr (decltype(horizontal)::value) {
                // Horizontal text: every pen stays on the baseline. Most runs have one glyph, at the
                // run's own pen.
                if (run.glyphCount == 1) {
                    *written++ = GlyphInstance{.x = static_cast<float>(glyph->xOffset * scale + runX + originX),
                                               .y = static_cast<float>(baselineY - glyph->yOffset * scale),
                                               .scale = glyphScale,
                                               .color = color,
                                               .key = GlyphKey(face, glyph->glyph)};
                } else {
                    double penX = runX;
                    for (const GlyphRecord* const end = glyph + run.glyphCount; glyph != end; ++glyph) {
                        *written++ = GlyphInstance{.x = static_cast<float>(glyph->xOffset * scale + penX + originX),
                                                   .y = static_cast<float>(baselineY - glyph->yOffset * scale),
                                                   .scale = glyphScale,
                                                   .color = color,
                                                   .key = GlyphKey(face, glyph->glyph)};
                        penX += glyph->xAdvance * scale;
                    }
                }
            } else {
                const int32_t* yAdvance = shaped_->text.yAdvances.data() + run.firstGlyph;
                double penX = runX;
                double penY = runY;
                for (const GlyphRecord* const end = glyph + run.glyphCount; glyph != end; ++glyph) {
                    *written++ = GlyphInstance{.x = static_cast<float>(glyph->xOffset * scale + penX + originX),
                                               .y = static_cast<float>(penY + baseline - glyph->yOffset * scale),
                                               .scale = glyphScale,
                                               .color = color,
                                               .key = GlyphKey(face, glyph->glyph)};
                    penX += glyph->xAdvance * scale;
                    penY += *yAdvance++ * scale;
                }
            }
            runX += run.advance * runScale;
            if constexpr (decltype(justifiedLine)::value) {
                if (IsSpaceRun(run)) runX += extra;
            }
            if constexpr (!decltype(horizontal)::value) runY += shaped_->text.AdvanceYOf(run);
        }
    };
    const bool justified = extra != 0.0;
    if (!yAdvances) {
        if (justified) {
            placeRuns(std::true_type{}, std::true_type{});
        } else {
            placeRuns(std::true_type{}, std::false_type{});
        }
    } else if (justified) {
        placeRuns(std::false_type{}, std::true_type{});
    } else {
        placeRuns(std::false_type{}, std::false_type{});
    }
    return decorated;
}

// --- Decorations ---

void ParagraphView::BuildDecorations(int32_t line, MergedStyles& merged, DecorationScratch& scratch) {
    const double extra = JustifyExtraFor(line);
    const bool justified = paragraph_->GetAlignment() == ParagraphAlignment::Justify;

    using Piece = DecorationPiece;
    using Group = DecorationGroup;
    std::vector<Group>& groups = scratch.groups;
    std::vector<Piece>& pieces = scratch.pieces;
    groups.clear();
    pieces.clear();
    const CharacterStyleContainer noStyle;
    const CharacterStyleContainer* previousStyle = &noStyle;
    bool inGroup = false;
    std::optional<Group> group;
    std::optional<Piece> piece;
    std::optional<uint32_t> previousColor;
    // Forgets the open group and the pieces it has taken.
    auto dropGroup = [&]() {
        if (group) pieces.resize(group->firstPiece);
        group.reset();
        piece.reset();
    };
    auto closeGroup = [&]() {
        if (group) {
            if (piece) pieces.push_back(*piece);
            groups.push_back(*group);
        }
        group.reset();
        piece.reset();
    };
    const CharacterStyleContainer* lastOwn = nullptr;
    bool isLink = false;  // of the current run's style
    // Takes the style of the run's first character: groups and pieces open and close here.
    auto takeStyle = [&](const TextRun& run) {
        // A run with the same pooled style as the one before cannot change the style.
        const CharacterStyleContainer* own = paragraph_->GetStyleAt(static_cast<uint32_t>(run.start));
        if (own != lastOwn) {
            lastOwn = own;
            auto found = merged.find(own);
            if (found == merged.end()) found = merged.emplace(own, own->MergedWith(defaultStyle_)).first;
            const CharacterStyleContainer& style = found->second;
            isLink = style.GetUrl();
            if (&style != previousStyle && style != *previousStyle) {
                if (inGroup && !UnderlinedOrLink(style)) {
                    closeGroup();
                    inGroup = false;
                } else if (!inGroup && UnderlinedOrLink(style)) {
                    inGroup = true;
                    dropGroup();
                }
                if (!previousColor || style.GetColor() != *previousColor) {
                    if (inGroup && group && piece) pieces.push_back(*piece);
                    piece.reset();
                    previousColor = style.GetColor();
                }
                previousStyle = &style;
            }
        }
    };
    // Adds the run, placed at x, to the open group.
    auto place = [&](const TextRun& run, double advance, double x) {
        if (!inGroup) return;
        const bool space = IsSpaceRun(run);
        if (space && !group) return;  // leading spaces get no underline
        const RunMetrics& metrics = GetRunMetrics(run);
        if (!group) {
            group = Group{.x = static_cast<float>(x), .yOffset = metrics.underlinePosition,
                          .thickness = metrics.underlineThickness, .charIndex = run.start,
                          .isLink = static_cast<uint8_t>(isLink ? 1 : 0),
                          .firstPiece = static_cast<uint32_t>(pieces.size())};
        } else if (metrics.underlinePosition < group->yOffset) {
            group->yOffset = metrics.underlinePosition;
            group->thickness = metrics.underlineThickness;
        }
        if (!piece) piece = Piece{.color = previousColor.value_or(0), .w1 = 0.0, .w2 = 0.0};
        piece->w2 += advance + (space && justified ? extra : 0.0);
        if (!space) piece->w1 = piece->w2;
    };
    // The runs placed as VisitLineRuns places them. The first run of a unit that is neither
    // underlined nor a link closes the open group; the unit's other runs on the line can neither
    // open one nor add to one, so only their advances are summed (text of a few underlined words
    // among many plain ones no longer reads every run's style). The characters of an underlined
    // unit of one colour draw alike: after its first run, its others only add to the group.
    if (line >= 0 && line < GetLineCount() && lines_[static_cast<std::size_t>(line)].runCount > 0) {
        const auto [first, count] = GetLineRunSpan(line);
        const int32_t end = first + count;
        const double placingExtra = GetJustifyExtra(line);
        const TextRun* const runs = GetRuns().data();
        const RunMetrics* const units = shaped_->text.units.data();
        double x = GetLineStartX(line);
        for (int32_t i = first; i < end;) {
            const RunMetrics& unit = units[runs[i].unit];
            const auto scale = static_cast<double>(unit.scale);
            const double advance = runs[i].advance * scale;
            takeStyle(runs[i]);
            place(runs[i], advance, x);
            x += advance;
            if (placingExtra != 0.0 && IsSpaceRun(runs[i])) x += placingExtra;
            ++i;
            const int32_t stop = std::min<int32_t>(end, static_cast<int32_t>(unit.endRun));
            if (unit.decorated) {
                if (!unit.oneColor) continue;
                for (; i < stop; ++i) {
                    const double runAdvance = runs[i].advance * scale;
                    place(runs[i], runAdvance, x);
                    x += runAdvance;
                    if (placingExtra != 0.0 && IsSpaceRun(runs[i])) x += placingExtra;
                }
                lastOwn = nullptr;
                continue;
            }
            if (placingExtra == 0.0) {
                // Whole font units summed, then scaled once: one multiple of the unit's scale, as
                // the run by run sum gives it, without a floating-point add waiting on the last.
                int64_t fontUnits = 0;
                for (; i < stop; ++i) {
                    fontUnits += runs[i].advance;
                    // One add a run: vectorised, the strided reads go through the stack and stall.
                    asm("" : "+r"(fontUnits));
                }
                x += static_cast<double>(fontUnits) * scale;
            } else {
                for (; i < stop; ++i) {
                    x += runs[i].advance * scale;
                    if (IsSpaceRun(runs[i])) x += placingExtra;
                }
            }
            lastOwn = nullptr;
        }
    }
    closeGroup();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Group& g = groups[i];
        const std::size_t end = i + 1 < groups.size() ? groups[i + 1].firstPiece : pieces.size();
        float x = g.x;
        for (std::size_t k = g.firstPiece; k < end; ++k) {
            const Piece& p = pieces[k];
            const auto width = static_cast<float>(k + 1 == end ? p.w1 : p.w2);
            scratch.decorations.push_back(TextDecoration{.x = x, .yOffset = g.yOffset, .width = width, .thickness = g.thickness,
                                                  .color = p.color, .lineIndex = line, .charIndex = g.charIndex,
                                                  .isLink = g.isLink});
            x += width;
        }
    }
}

}  // namespace talvo::text

/*
 * Lays out a text as one ParagraphView per paragraph and turns the views into glyph, bullet and
 * decoration geometry. Build shapes every view with one shared shaper and may write geometry in
 * the same pass into geometry_, which TakeGlyphGeometry hands over once; otherwise geometry is
 * built from the views on demand. Relayout and ApplyAutoWidthAlignment refill lines on copies of
 * the views without reshaping, and UpdateParagraphs shapes only an edited range, reusing the views
 * around it. Any step that changes views clears geometryBuilt_, so stale geometry is never handed
 * out.
 */
#include "text/layout/TextLayout.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <span>

#include <sys/mman.h>
#include <unistd.h>

#include "foundation/base/LargeBuffer.h"

namespace talvo::text {
namespace {

// Below this a glyph table is filled page by page as it grows; from it on its pages are made present
// in one call first, which costs far less than a fault for each of them.
constexpr std::size_t kPrefaultedGlyphBytes = std::size_t{8} << 20;

// Whether the page holding the last byte of a block is in memory. A block freshly mapped or taken
// from an arena's new top has none of its pages yet; one reused from an arena's warm memory (the
// last layout's, as a text view rebuilt mostly gets) has them all, and making them present again
// would walk every one of them for nothing.
bool LastPagePresent(const void* block, std::size_t bytes) {
    // A failed page size query or an empty block counts as not present, so the caller prefaults.
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0 || bytes == 0) return false;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    // The address of the last byte rounded down to its page: a 4096-byte page, block 0x10000 and
    // 0x3000 bytes give 0x12000.
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(block) + bytes - 1) & ~(page - 1);
    unsigned char present = 0;
    // The low bit of mincore's result marks a resident page; a failed call counts as absent.
    return mincore(reinterpret_cast<void*>(last), page, &present) == 0 && (present & 1U) != 0;
}

}  // namespace

// Keeps the font manager and content by pointer, so both must outlive the layout; the default
// style is copied. Lines are laid out at once.
TextLayout::TextLayout(FontManager& fontManager, IFontRegistry* fontRegistry, const TextContent& content,
                       const CharacterStyleContainer& defaultStyle, GlyphGeometry geometry)
    : fontManager_(&fontManager),
      fontRegistry_(fontRegistry),
      content_(&content),
      defaultStyle_(defaultStyle),
      geometryMode_(geometry) {
    Build();
}

// Each view wraps at the content's width with minimum width 0, sharing the build's shaper.
ParagraphViewPtr TextLayout::MakeView(uint32_t paragraph, TextShaper& shaper) const {
    return MakeShared<ParagraphView>(*fontManager_, fontRegistry_, content_->GetParagraph(paragraph),
                                     content_->GetWidth(), 0.0, defaultStyle_, &shaper);
}

void TextLayout::Build() {
    views_.clear();
    views_.reserve(content_->GetParagraphCount());
    geometryBuilt_ = false;
    // Geometry is written during the build only when asked for and when ApplyAutoWidthAlignment
    // will not lay the lines out again, which would leave it stale.
    const bool geometry = geometryMode_ == GlyphGeometry::WhileLayingOut && !RelayoutsAfterBuild();
    // About one glyph per character.
    if (geometry) StartGeometry(geometry_, content_->GetLength());
    float top = 0.0f;
    // One shaper for the whole build: its HarfBuzz fonts serve every paragraph.
    TextShaper shaper(fontManager_);
    for (uint32_t i = 0; i < content_->GetParagraphCount(); ++i) {
        // AppendGeometry returns the top of the next paragraph, so paragraphs stack in order.
        views_.push_back(MakeView(i, shaper));
        if (geometry) top = AppendGeometry(*views_.back(), 0.0f, top, geometry_);
    }
    // When geometry was built this returns at once, as it tests the same condition as
    // RelayoutsAfterBuild.
    ApplyAutoWidthAlignment();
    if (geometry) {
        // The bounds are the layout's width and height, not the glyphs' extents.
        geometry_.bounds = TextBounds{0.0f, 0.0f, static_cast<float>(GetWidth()), static_cast<float>(GetHeight())};
        geometryBuilt_ = true;
    }
}

// True exactly when ApplyAutoWidthAlignment relays out: no positive content width and some
// paragraph not left-aligned.
bool TextLayout::RelayoutsAfterBuild() const {
    if (content_->GetWidth() > 0.0) return false;
    for (uint32_t i = 0; i < content_->GetParagraphCount(); ++i) {
        if (content_->GetParagraph(i).GetAlignment() != ParagraphAlignment::Left) return true;
    }
    return false;
}

// The whole text is shaped again, and early geometry rebuilt, with the new style.
void TextLayout::SetDefaultStyle(const CharacterStyleContainer& style) {
    defaultStyle_ = style;
    Build();
}

// Lines are refilled at the content's width; auto-width alignment may refill them again against
// the widest paragraph.
void TextLayout::Relayout() {
    RelayoutAll(content_->GetWidth(), 0.0);
    ApplyAutoWidthAlignment();
}

// Clears geometryBuilt_ because geometry_ no longer matches the lines.
void TextLayout::RelayoutAll(double wrapWidth, double minWidth) {
    geometryBuilt_ = false;
    for (ParagraphViewPtr& view : views_) {
        // Shared views are never changed: fill lines on a copy, runs and all, without shaping.
        SharedPtr<ParagraphView> copy = MakeShared<ParagraphView>(*view);
        copy->LayoutLines(wrapWidth, minWidth);
        // Holders of the old view keep its old lines.
        view = copy;
    }
}

// The range is counted in the new paragraph numbering. With 10 old paragraphs and range {3, 3}
// over 11 new ones, old views 0–2 stay, 3–5 are shaped anew, and old views 5–9 become 6–10.
void TextLayout::UpdateParagraphs(const ParagraphRange& range) {
    // An empty range leaves every view as it is.
    if (range.count == 0) return;
    const auto oldCount = static_cast<int64_t>(views_.size());
    const auto newCount = static_cast<int64_t>(content_->GetParagraphCount());
    const int64_t first = std::min<int64_t>(range.first, newCount);
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(range.first) + range.count, newCount);
    geometryBuilt_ = false;
    std::vector<ParagraphViewPtr> views;
    views.reserve(static_cast<std::size_t>(newCount));
    TextShaper shaper(fontManager_);
    // Views before the range are shared as they are, without shaping.
    for (int64_t i = 0; i < std::min(first, oldCount); ++i) views.push_back(views_[static_cast<std::size_t>(i)]);
    for (int64_t i = first; i < last; ++i) views.push_back(MakeView(static_cast<uint32_t>(i), shaper));
    // The old views after the edit; a range that does not match the views rebuilds the rest.
    const int64_t keptFrom = oldCount + static_cast<int64_t>(range.first) + range.count - newCount;
    // Copying stops once the new paragraph count is reached.
    for (int64_t i = std::max<int64_t>(keptFrom, 0); i < oldCount && static_cast<int64_t>(views.size()) < newCount; ++i) {
        views.push_back(views_[static_cast<std::size_t>(i)]);
    }
    while (static_cast<int64_t>(views.size()) < newCount) views.push_back(MakeView(static_cast<uint32_t>(views.size()), shaper));
    views_ = std::move(views);
    // New views may change the widest paragraph, so alignment is measured again.
    ApplyAutoWidthAlignment();
}

// Only without a fixed width and with some paragraph not left-aligned: every view is laid out
// again with the widest paragraph's width as its minimum, so alignment has one width to work in.
void TextLayout::ApplyAutoWidthAlignment() {
    if (content_->GetWidth() > 0.0) return;
    const bool allLeft = std::all_of(views_.begin(), views_.end(), [](const ParagraphViewPtr& view) {
        return view->GetParagraph().GetAlignment() == ParagraphAlignment::Left;
    });
    if (allLeft) return;
    double widest = 0.0;
    for (const ParagraphViewPtr& view : views_) widest = std::max(widest, view->GetWidth());
    RelayoutAll(-1.0, widest);
}

// The content's width when positive, otherwise the widest view; 0 without views.
double TextLayout::GetWidth() const {
    if (content_->GetWidth() > 0.0) return content_->GetWidth();
    double widest = 0.0;
    for (const ParagraphViewPtr& view : views_) widest = std::max(widest, view->GetWidth());
    return widest;
}

double TextLayout::GetHeight() const {
    double height = 0.0;
    for (const ParagraphViewPtr& view : views_) height += view->GetHeight();
    return height;
}

int32_t TextLayout::GetLineCount() const {
    int32_t count = 0;
    for (const ParagraphViewPtr& view : views_) count += view->GetLineCount();
    return count;
}

// Sum of the heights of the paragraphs above index; an index past the end gives the total height.
float TextLayout::GetTopOf(uint32_t index) const {
    float top = 0.0f;
    for (uint32_t i = 0; i < index && i < views_.size(); ++i) top += static_cast<float>(views_[i]->GetHeight());
    return top;
}

BulletInstance TextLayout::GetBullet(const ParagraphView& view) const {
    // The bullet takes the first character's style over the default style.
    const CharacterStyleContainer style = view.GetParagraph().GetStyleAt(0)->MergedWith(defaultStyle_);
    const double size = style.GetFontSize();
    // The centre lies half a font size left of the first line's start, and the radius is a tenth
    // of the size: size 20 gives radius 2 and centerX 10 left of the start.
    return BulletInstance{.centerX = static_cast<float>(view.GetLineStartX(0) - 0.5 * size),
                          .centerY = static_cast<float>(view.GetLine(0).ascent - size / 3.42),
                          .radius = static_cast<float>(size / 10.0),
                          .color = style.GetColor()};
}

void TextLayout::StartGeometry(TextModelData& data, std::size_t glyphs) {
    data.glyphs.clear();
    data.bullets.clear();
    data.decorations.clear();
    // Starts as an inverted box; the callers shown here overwrite it with the layout's size.
    data.bounds = TextBounds{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    data.originX = 0.0f;
    data.originY = 0.0f;
    data.glyphs.reserve(glyphs);
    // Only large tables are prefaulted, and only when their last page is absent, as warm reused
    // memory already has its pages.
    if (const std::size_t bytes = glyphs * sizeof(GlyphInstance);
        bytes >= kPrefaultedGlyphBytes && !LastPagePresent(data.glyphs.data(), bytes)) {
        PrefaultLargeBuffer(data.glyphs.data(), 0, bytes);
    }
}

// Returns the top of the next paragraph: each line's baseline is top plus ascent, and the next top
// is that baseline minus descent plus the line gap.
float TextLayout::AppendGeometry(const ParagraphView& view, float originX, float top, TextModelData& data) const {
    if (view.GetParagraph().GetListKind() == ParagraphFormat::kBullet) {
        BulletInstance bullet = GetBullet(view);
        bullet.centerX += originX;
        bullet.centerY += top;
        data.bullets.push_back(bullet);
    }
    // Decorations come in line order: one cursor walks them beside the lines.
    const std::vector<TextDecoration>& decorations = view.Decorations();
    std::size_t nextDecoration = 0;
    for (int32_t i = 0; i < view.GetLineCount(); ++i) {
        const LineInfo line = view.GetLine(i);
        const auto baseline = static_cast<float>(top + line.ascent);
        const bool decorated = view.AppendLineGlyphs(i, originX, baseline, data.glyphs);
        // Decorations of earlier lines are skipped; one of this line is emitted only when
        // AppendLineGlyphs reports the line decorated.
        for (; nextDecoration < decorations.size() && decorations[nextDecoration].lineIndex <= i; ++nextDecoration) {
            const TextDecoration& d = decorations[nextDecoration];
            if (decorated && d.lineIndex == i) {
                data.decorations.push_back(DecorationInstance{.x = d.x + originX, .y = baseline - d.yOffset,
                                                              .width = d.width, .thickness = d.thickness,
                                                              .color = d.color, .lineIndex = d.lineIndex,
                                                              .charIndex = d.charIndex, .isLink = d.isLink});
            }
        }
        top = static_cast<float>(baseline - line.descent + line.lineGap);
    }
    return top;
}

// Glyphs are counted first so the table is reserved, and perhaps prefaulted, at its final size.
void TextLayout::BuildGlyphGeometry(TextModelData& data, float originX, float originY) const {
    std::size_t glyphCount = 0;
    for (const ParagraphViewPtr& view : views_) glyphCount += view->GetGlyphCount();
    StartGeometry(data, glyphCount);
    float top = originY;
    for (const ParagraphViewPtr& view : views_) top = AppendGeometry(*view, originX, top, data);
    data.bounds = TextBounds{originX, originY, static_cast<float>(originX + GetWidth()),
                             static_cast<float>(originY + GetHeight())};
}

// Geometry from the build is handed over once and geometry_ is left empty; later calls build it
// from the views.
TextModelData TextLayout::TakeGlyphGeometry() {
    TextModelData data;
    if (geometryBuilt_) {
        geometryBuilt_ = false;
        data = std::move(geometry_);
        geometry_ = TextModelData();
    } else {
        BuildGlyphGeometry(data, 0.0f, 0.0f);
    }
    return data;
}

void TextLayout::BuildGlyphGeometryCentered(TextModelData& data) const {
    // Puts the text's centre at the origin.
    BuildGlyphGeometry(data, -static_cast<float>(GetWidth()) / 2.0f, -static_cast<float>(GetHeight()) / 2.0f);
}

// A missing face or glyph gives default extents.
GlyphExtents TextLayout::InkOf(const GlyphKey& key) const {
    FaceRecord* record = fontManager_->GetFace(key.face);
    const GlyphExtents* extents = record != nullptr ? record->GetGlyphExtents(key.glyph) : nullptr;
    return extents != nullptr ? *extents : GlyphExtents{};
}

// Each non-space run contributes its first glyph's left bearing and its last glyph's right edge,
// scaled and placed at the run's x; bullets and decorations widen the extent too.
std::pair<double, double> TextLayout::GetHorizontalInkExtent() const {
    double minX = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    for (const ParagraphViewPtr& view : views_) {
        if (view->GetParagraph().GetListKind() == ParagraphFormat::kBullet) {
            const BulletInstance bullet = GetBullet(*view);
            minX = std::min(minX, static_cast<double>(bullet.centerX - bullet.radius));
            maxX = std::max(maxX, static_cast<double>(bullet.centerX + bullet.radius));
        }
        const std::vector<TextDecoration>& decorations = view->Decorations();
        std::size_t nextDecoration = 0;
        for (int32_t i = 0; i < view->GetLineCount(); ++i) {
            for (const PlacedRun& placed : view->GetLineRuns(i)) {
                const TextRun& run = *placed.run;
                const std::span<const GlyphRecord> glyphs = view->GetRunGlyphs(run);
                if (glyphs.empty() || view->IsSpaceRun(run)) continue;
                const float scale = view->GetRunMetrics(run).scale;
                const GlyphExtents first = InkOf(view->GetGlyphKey(run, glyphs.front()));
                const GlyphExtents last = InkOf(view->GetGlyphKey(run, glyphs.back()));
                minX = std::min(minX, placed.x + first.bearingX * scale);
                maxX = std::max(maxX, placed.x + (last.bearingX + last.width) * scale);
            }
            for (; nextDecoration < decorations.size() && decorations[nextDecoration].lineIndex <= i; ++nextDecoration) {
                const TextDecoration& d = decorations[nextDecoration];
                if (d.lineIndex != i) continue;
                minX = std::min(minX, static_cast<double>(d.x));
                maxX = std::max(maxX, static_cast<double>(d.x + d.width));
            }
        }
    }
    // Nothing inked leaves min above max, reported as {0, 0}.
    if (minX > maxX) return {0.0, 0.0};
    return {minX, maxX};
}

}  // namespace talvo::text

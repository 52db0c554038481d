#pragma once
// The layout of a whole text object: one shared paragraph view per paragraph, stacked top to
// bottom. Answers the box size, builds the drawable glyph geometry, and answers caret, hit-test and
// range-rectangle queries. Width-only changes fill lines again on copies of the views without
// shaping; a content edit reshapes only the paragraphs it touched.

#include <cstdint>
#include <utility>
#include <vector>

#include "text/content/SharedPtr.h"
#include "text/content/TextContent.h"
#include "text/fonts/FontManager.h"
#include "text/fonts/IFontRegistry.h"
#include "text/layout/ParagraphView.h"
#include "text/layout/TextModelData.h"

namespace talvo::text {

using ParagraphViewPtr = SharedPtr<const ParagraphView>;

// When a layout builds its glyph geometry: when it is asked for, or as each paragraph is laid out,
// while the paragraph's runs and glyphs are still in the cache (for a caller that takes it at once;
// a long text's tables are far out of cache once the last paragraph is done).
enum class GlyphGeometry : uint8_t { OnRequest, WhileLayingOut };

class TextLayout {
public:
    // `content` must outlive the layout (or be replaced with SetContent).
    TextLayout(FontManager& fontManager, IFontRegistry* fontRegistry, const TextContent& content,
               const CharacterStyleContainer& defaultStyle, GlyphGeometry geometry = GlyphGeometry::OnRequest);

    void Build();
    void SetDefaultStyle(const CharacterStyleContainer& style);
    // Takes the new content without laying out again.
    void SetContent(const TextContent& content) { content_ = &content; }
    void Relayout();
    void RelayoutAll(double wrapWidth, double minWidth);
    // Rebuilds the views of the paragraphs an edit reported and keeps the others.
    void UpdateParagraphs(const ParagraphRange& range);

    double GetWidth() const;
    double GetHeight() const;
    uint32_t GetParagraphCount() const { return static_cast<uint32_t>(views_.size()); }
    const ParagraphView& GetParagraphView(uint32_t i) const { return *views_[i]; }
    ParagraphViewPtr GetParagraphViewPtr(uint32_t i) const { return views_[i]; }
    int32_t GetLineCount() const;
    int32_t GetParagraphLineCount(uint32_t i) const { return views_[i]->GetLineCount(); }
    const TextContent& GetContent() const { return *content_; }
    const CharacterStyleContainer& GetDefaultStyle() const { return defaultStyle_; }

    // In paragraph coordinates.
    BulletInstance GetBullet(const ParagraphView& view) const;
    void BuildGlyphGeometry(TextModelData& data, float originX, float originY) const;
    // The glyph geometry with the box's top-left corner at (0, 0) (data.origin says where it goes):
    // the one built while laying out when nothing has changed the lines since, else built now. A
    // second call builds it again.
    TextModelData TakeGlyphGeometry();
    // With the box centred on the origin.
    void BuildGlyphGeometryCentered(TextModelData& data) const;
    // (min x, max x) of the ink in paragraph space; (0, 0) when nothing has ink.
    std::pair<double, double> GetHorizontalInkExtent() const;

    CaretPoint GetCaretPosition(uint32_t position, bool trailing) const;
    CaretPoint GetCaretPosition(const ParagraphLocation& location, bool trailing) const;
    HitResult HitTest(CaretPoint point) const;
    std::vector<FloatRect> GetRangeRects(uint32_t start, uint32_t count) const;
    std::vector<FloatRect> GetAllRects() const { return GetRangeRects(0, content_->GetLength()); }

private:
    ParagraphViewPtr MakeView(uint32_t paragraph, TextShaper& shaper) const;
    void ApplyAutoWidthAlignment();
    // Sum of the heights of the views before `index`, in single precision.
    float GetTopOf(uint32_t index) const;
    // A glyph's ink box in font units, kept by its face (zero when it has none).
    GlyphExtents InkOf(const GlyphKey& key) const;
    // Whether the views are laid out again after they are all built (an automatic width shared by
    // paragraphs not all left-aligned), which moves their lines.
    bool RelayoutsAfterBuild() const;
    // Empties `data` and makes room for about `glyphs` glyphs.
    static void StartGeometry(TextModelData& data, std::size_t glyphs);
    // Appends the geometry of one view whose top lies at `top` and returns the next view's top.
    float AppendGeometry(const ParagraphView& view, float originX, float top, TextModelData& data) const;

    FontManager* fontManager_;
    IFontRegistry* fontRegistry_;
    const TextContent* content_;
    CharacterStyleContainer defaultStyle_;
    std::vector<ParagraphViewPtr> views_;
    GlyphGeometry geometryMode_;
    // Built while laying out and not yet taken; dropped when the lines change.
    TextModelData geometry_;
    bool geometryBuilt_ = false;
};

}  // namespace talvo::text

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

class TextLayout {
public:
    // `content` must outlive the layout (or be replaced with SetContent).
    TextLayout(FontManager& fontManager, IFontRegistry* fontRegistry, const TextContent& content,
               const CharacterStyleContainer& defaultStyle);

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

    FontManager* fontManager_;
    IFontRegistry* fontRegistry_;
    const TextContent* content_;
    CharacterStyleContainer defaultStyle_;
    std::vector<ParagraphViewPtr> views_;
};

}  // namespace talvo::text

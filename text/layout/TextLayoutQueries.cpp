// Caret, hit testing and range rectangles over the whole text.
#include "text/layout/TextLayout.h"

namespace talvo::text {

// Turns the whole-text position into a paragraph location with Locate, then measures the caret
// there.
CaretPoint TextLayout::GetCaretPosition(uint32_t position, bool trailing) const {
    return GetCaretPosition(content_->Locate(position, trailing), trailing);
}

CaretPoint TextLayout::GetCaretPosition(const ParagraphLocation& location, bool trailing) const {
    // A location past the last view gives a default CaretPoint; otherwise the view gets the offset
    // inside its paragraph and the summed heights above it as its top.
    if (location.index >= views_.size()) return {};
    return views_[location.index]->GetCaretPosition(location.position - location.start, GetTopOf(location.index),
                                                     trailing);
}

HitResult TextLayout::HitTest(CaretPoint point) const {
    if (views_.empty()) return {0, false};
    uint32_t index = 0;
    uint32_t base = 0;
    // Moves down one paragraph at a time, taking each height off y. The +1 counts the separator
    // between paragraphs: with lengths 5 and 3, heights 20 and y = 25, this ends at index 1 with y
    // = 5 and base 6. A y below everything stays with the last view.
    while (index + 1 < views_.size() && point.y > views_[index]->GetHeight()) {
        point.y -= views_[index]->GetHeight();
        base += views_[index]->GetParagraph().GetLength() + 1;
        ++index;
    }
    return views_[index]->HitTest(base, point);
}

std::vector<FloatRect> TextLayout::GetRangeRects(uint32_t start, uint32_t count) const {
    std::vector<FloatRect> rects;
    const uint32_t length = content_->GetLength();
    if (views_.empty() || start > length) return rects;
    // Cuts the range so it ends at the text's length.
    count = std::min(count, length - start);
    if (count == 0) return rects;

    const ParagraphLocation from = content_->Locate(start, false);
    const ParagraphLocation to = content_->Locate(start + count, true);
    if (from.index >= views_.size() || to.index >= views_.size()) return rects;
    const CaretPoint c1 = GetCaretPosition(from, false);
    const CaretPoint c2 = GetCaretPosition(to, true);
    const int32_t line1 = views_[from.index]->GetLineIndexForChar(start - from.start, false);
    const int32_t line2 = views_[to.index]->GetLineIndexForChar(start + count - to.start, true);

    // The gap above the first line comes from the line before it, else the previous paragraph's
    // last line, else the first line itself. Each rect's height includes the gap above its line.
    double gap = 0.0;
    if (line1 > 0) {
        gap = views_[from.index]->GetLine(line1 - 1).lineGap;
    } else if (from.index > 0) {
        const ParagraphView& previous = *views_[from.index - 1];
        gap = previous.GetLine(previous.GetLineCount() - 1).lineGap;
    } else {
        gap = views_[from.index]->GetLine(line1).lineGap;
    }
    double top = c1.y - gap;
    uint32_t paragraph = from.index;
    int32_t line = line1;
    while (true) {
        const ParagraphView& view = *views_[paragraph];
        const LineInfo info = view.GetLine(line);
        const bool first = paragraph == from.index && line == line1;
        const bool last = paragraph == to.index && line == line2;
        const double x0 = first ? c1.x : view.GetLineStartX(line);
        const double x1 = last ? c2.x : view.GetLineEndX(line, true);
        const double height = gap + info.ascent - info.descent;
        rects.push_back(FloatRect{static_cast<float>(x0), static_cast<float>(top), static_cast<float>(x1 - x0),
                                  static_cast<float>(height)});
        if (last) break;
        // The next rect starts where this one ends, and its gap is this line's lineGap.
        top += height;
        gap = info.lineGap;
        if (++line >= view.GetLineCount()) {
            line = 0;
            if (++paragraph >= views_.size()) break;
        }
    }
    return rects;
}

}  // namespace talvo::text

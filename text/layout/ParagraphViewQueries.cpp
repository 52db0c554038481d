// Caret, hit testing and line lookup of a paragraph view.
#include "text/layout/ParagraphView.h"

namespace talvo::text {

// Out-of-range lines give an empty span: a negative line sits at run 0, and a line past the last
// sits at the run count, so first plus count points one past the run table and GetLineEnd answers
// the paragraph length.
std::pair<int32_t, int32_t> ParagraphView::GetLineRunSpan(int32_t line) const {
    if (line < 0) return {0, 0};
    if (line >= GetLineCount()) return {GetRunCount(), 0};
    const auto i = static_cast<std::size_t>(line);
    return {lines_[i].firstRun, lines_[i].runCount};
}

// A run index outside the table stands for the paragraph's length, so a span reaching past the
// last run ends at the paragraph end. With runs starting at 0, 5 and 9 and length 12, firstRun 1
// and runCount 2 give {5, 7}.
std::pair<uint32_t, uint32_t> ParagraphView::GetRunCharSpan(int32_t firstRun, int32_t runCount) const {
    const uint32_t length = paragraph_->GetLength();
    auto runStart = [&](int32_t run) {
        return run >= 0 && run < GetRunCount() ? static_cast<uint32_t>(GetRuns()[static_cast<std::size_t>(run)].start) : length;
    };
    const uint32_t first = runStart(firstRun);
    return {first, runStart(firstRun + runCount) - first};
}

// A line ends where the next line's first run starts, or at the paragraph length when no run
// follows.
uint32_t ParagraphView::GetLineEnd(int32_t line) const {
    const auto [first, count] = GetLineRunSpan(line);
    const int32_t next = first + count;
    return next < GetRunCount() ? static_cast<uint32_t>(GetRuns()[static_cast<std::size_t>(next)].start)
                                : paragraph_->GetLength();
}

int32_t ParagraphView::GetLineIndexForChar(uint32_t index, bool trailing) const {
    // Line ends never decrease: the first line that holds the index is found by bisection.
    int32_t low = 0;
    int32_t high = GetLineCount();
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        const uint32_t end = GetLineEnd(mid);
        if (end > index || (trailing && end == index)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    // Indices past every line end are clamped to the last line.
    return low < GetLineCount() ? low : GetLineCount() - 1;
}

LineInfo ParagraphView::GetLineForChar(uint32_t index, bool trailing) const {
    return lines_[static_cast<std::size_t>(GetLineIndexForChar(index, trailing))];
}

// The same line rule as GetLineIndexForChar, found by a linear walk because y must add up the
// heights of the lines passed.
CaretPoint ParagraphView::GetCaretPosition(uint32_t index, double yTop, bool trailing) const {
    double y = yTop;
    int32_t line = 0;
    // The last line takes whatever the earlier ones did not.
    while (line + 1 < GetLineCount()) {
        const uint32_t end = GetLineEnd(line);
        if (index < end || (trailing && index == end)) break;
        y += lines_[static_cast<std::size_t>(line)].Height();
        ++line;
    }
    const std::vector<PlacedRun> placed = GetLineRuns(line);
    // A line without runs puts the caret at its start.
    if (placed.empty()) return {GetLineStartX(line), y};
    for (const PlacedRun& p : placed) {
        const auto start = static_cast<uint32_t>(p.run->start);
        // The first run whose characters reach past the index holds the caret; an index before
        // that run's start gets offset 0, its left edge.
        if (index < start + static_cast<uint32_t>(p.run->length)) {
            // Through a cluster of several characters the caret moves in equal steps.
            const double offset = index > start ? static_cast<double>(index - start) : 0.0;
            // For a run starting at 4 with length 2 and advance 10, index 5 gives p.x + 5.
            return {p.x + offset * p.advance / p.run->length, y};
        }
    }
    // An index past all runs of the line puts the caret after the last run.
    return {placed.back().x + placed.back().advance, y};
}

// Line heights are taken off point.y until it reaches zero or below, so a point on a boundary goes
// to the upper line; below every line it hits the paragraph end. The result is offset by
// baseIndex.
HitResult ParagraphView::HitTest(uint32_t baseIndex, CaretPoint point) const {
    const uint32_t length = paragraph_->GetLength();
    int32_t hit = -1;
    double y = point.y;
    for (int32_t line = 0; line < GetLineCount(); ++line) {
        y -= lines_[static_cast<std::size_t>(line)].Height();
        if (y <= 0.0) {
            hit = line;
            break;
        }
    }
    if (hit < 0) return {baseIndex + length, false};
    // Space runs are widened by the line's justify extra, as wide as they are spread.
    const double extra = GetJustifyExtra(hit);
    for (const PlacedRun& p : GetLineRuns(hit)) {
        const double w = p.advance + (IsSpaceRun(*p.run) ? extra : 0.0);
        const int32_t n = p.run->length;
        for (int32_t d = 0; d < n; ++d) {
            // Each character owns an equal share of its cluster; a point goes to the nearer caret position.
            if (point.x - p.x < (2.0 * d + 1.0) * w / (2.0 * n)) {
                return {baseIndex + static_cast<uint32_t>(p.run->start + d), false};
            }
        }
    }
    // Right of the last limit, a line that is not the last answers its end with trailing set, so
    // the caret stays on this line.
    if (hit + 1 < GetLineCount()) return {baseIndex + GetLineEnd(hit), true};
    return {baseIndex + length, false};
}

}  // namespace talvo::text

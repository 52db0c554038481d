/*
 * Paints and drives the seek strip. The navigable positions are spread evenly over the strip's
 * width, so position k sits at k*width/(n-1). IndexAt, ProgressSpan, Paint and PlaceThumb all use
 * this spacing. The thumb is a separate AlphaButton placed in window coordinates. A press seeks
 * and starts a drag, moves update dragX_, and the release ends the drag.
 */
#include "host/controls/SeekBar.h"

#include <algorithm>
#include <cmath>

namespace talvo::host {

namespace {

// x and y are the disc's top-left corner, not its centre.
void Circle(cairo_t* cairo, double x, double y, double diameter) {
    cairo_arc(cairo, x + diameter / 2.0, y + diameter / 2.0, diameter / 2.0, 0, 2 * M_PI);
    cairo_fill(cairo);
}

// The thumb: a blue disc with a white rim.
void PaintThumb(cairo_t* cairo, int32_t width, int32_t height) {
    SetSourceColour(cairo, 0xFFFFFF);
    Circle(cairo, 0, 0, std::min(width, height));
    SetSourceColour(cairo, 0x0094FA);
    // The 3-pixel inset leaves a white rim; at kThumbSize 19 the blue disc is 13 across.
    Circle(cairo, 3, 3, std::min(width, height) - 6);
}

}  // namespace

SeekBar::SeekBar(SeekBarNavigation& navigation, int32_t bar_offset)
    : navigation_(navigation), barOffset_(bar_offset), thumb_(kThumbSize, kThumbSize, 255, &PaintThumb) {
    thumb_.SetClickThrough(true);
    thumb_.SetAlpha(0);
    thumb_.SetPlacement([this](const ControlRect& window, int32_t& x, int32_t& y) { PlaceThumb(window, x, y); });
    // While dragging, the thumb shows only while the pointer's x lies strictly inside the strip;
    // otherwise it needs at least two positions.
    thumb_.SetStatePredicate([this](const ControlRect&) {
        if (dragging_) return dragX_ > 0 && dragX_ < GetRect().width;
        return navigation_.PositionCount() > 1;
    });
}

void SeekBar::OnDocumentOpened(int32_t start_index) {
    documentOpen_ = true;
    startIndex_ = std::max(start_index, 0);
    Layout(bottomBar_);
}

void SeekBar::Layout(const ControlRect& bottom_bar) {
    bottomBar_ = bottom_bar;
    // The strip's bottom sits barOffset_ above the bar's bottom: bar y 553, height 47, offset 36,
    // expanded gives y 553+47-36-10 = 554.
    const int32_t height = collapsed_ ? 5 : 10;
    SetRect({bottom_bar.x, bottom_bar.y + bottom_bar.height - barOffset_ - height, bottom_bar.width, height});
    Invalidate();
    Refresh();
}

void SeekBar::Collapse() {
    // A drag in progress keeps the strip expanded.
    if (collapsed_ || dragging_) return;
    collapsed_ = true;
    thumb_.SetBaseAlpha(0);
    Layout(bottomBar_);
}

void SeekBar::Expand() {
    if (!collapsed_) return;
    collapsed_ = false;
    thumb_.SetBaseAlpha(255);
    Layout(bottomBar_);
}

void SeekBar::SetBarVisible(bool visible) {
    SetVisible(visible);
    thumb_.SetVisible(visible);
    thumb_.SetBaseAlpha(visible && !collapsed_ ? 255 : 0);
}

void SeekBar::Refresh() {
    Invalidate();
    if (documentOpen_) thumb_.Redraw();
}

int32_t SeekBar::IndexAt(int32_t x) const {
    const int32_t n = navigation_.PositionCount();
    const int32_t width = GetRect().width;
    // With fewer than two positions or no width, every x maps to index 0.
    if (n < 2 || width <= 0) return 0;
    const double step = static_cast<double>(width) / (n - 1);
    // Rounds to the nearest position: width 400, n 5 gives step 100; x 149 gives trunc(1.99) = 1
    // and x 150 gives 2. Negative or too-large x is clamped.
    const auto t = static_cast<int32_t>(std::trunc(x / step + 0.5));
    return std::clamp(t, 0, n - 1);
}

void SeekBar::PlaceThumb(const ControlRect& window, int32_t& x, int32_t& y) const {
    // In client coordinates the window has no frame: the frameless placement.
    y = window.y + window.height + 8 - barOffset_ - 23;
    // A drag at x 0 falls back to placing the thumb by index.
    if (dragging_ && dragX_ != 0) {
        x = dragX_ + window.x;
        return;
    }
    const int32_t n = navigation_.PositionCount();
    const int32_t i = navigation_.CurrentIndex();
    if (n < 2) {
        x = window.x - 2;
    } else if (i >= n - 1) {
        x = window.x + window.width - 17;
    } else if (i <= 0) {
        x = window.x - 2;
    } else {
        // Inner positions centre the thumb on the position: width 800, n 5, i 2 gives 800/4*2 - 7
        // = 393.
        x = static_cast<int32_t>(std::trunc(static_cast<double>(window.width) / (n - 1) * i + window.x - 7));
    }
}

void SeekBar::ProgressSpan(int32_t& start_x, int32_t& width) const {
    const int32_t n = navigation_.PositionCount();
    const double d = n > 1 ? static_cast<double>(GetRect().width) / (n - 1) : 0.0;
    // During a drag the span ends at the pointer, not at the current index.
    const int32_t end = dragging_ ? dragX_ : static_cast<int32_t>(std::trunc(navigation_.CurrentIndex() * d));
    start_x = startIndex_ <= 0 ? 0 : static_cast<int32_t>(std::trunc(startIndex_ * d));
    // Collapsed, a 3-pixel sliver always shows; expanded, an end before the start gives 0 and
    // Paint draws no span.
    width = std::max(end - start_x, collapsed_ ? 3 : 0);
}

void SeekBar::Paint(cairo_t* cairo, int32_t width, int32_t height) {
    if (!documentOpen_) return;
    const int32_t n = navigation_.PositionCount();
    const double d = n > 1 ? static_cast<double>(width) / (n - 1) : 0.0;
    SetSourceColour(cairo, 0xE3E3E6);
    cairo_paint(cairo);
    // Positions before the start index are shaded grey.
    if (startIndex_ > 0) {
        SetSourceColour(cairo, 0x717172);
        cairo_rectangle(cairo, 0, 0, std::trunc(startIndex_ * d), height);
        cairo_fill(cairo);
    }
    int32_t startX = 0;
    int32_t progress = 0;
    ProgressSpan(startX, progress);
    if (progress > 0) {
        SetSourceColour(cairo, 0x0094FA);
        cairo_rectangle(cairo, startX, 0, progress, height);
        cairo_fill(cairo);
        SetSourceColour(cairo, 0x007EDE);
        cairo_rectangle(cairo, startX, 0, progress, 1);
        cairo_fill(cairo);
    }
    if (dragging_) {
        SetSourceColour(cairo, 0x363636);
        // Dots mark only the inner positions 1 to n-2, and only while dragging.
        for (int32_t k = 1; k <= n - 2; ++k) Circle(cairo, std::trunc(k * d), 2, 4);
    }
    if (startIndex_ > 0 && !collapsed_) {
        SetSourceColour(cairo, 0x007EDE);
        // The two discs make a ringed marker at the start, centred half a pixel left of startX.
        Circle(cairo, startX - 5, 0, 9);
        SetSourceColour(cairo, 0xFFFFFF);
        Circle(cairo, startX - 4, 1, 7);
    }
}

void SeekBar::ReportClick(int32_t index, int32_t count) {
    if (usage_) {
        usage_("click", "seekbar", "navigation",
               {IntLogField("current_step_number", index), IntLogField("total_step_number", count)});
    }
}

void SeekBar::SeekToPoint(int32_t x) {
    const int32_t n = navigation_.PositionCount();
    // With fewer than two positions, pressIndex_ is left at -1.
    if (n < 2) return;
    const int32_t i = navigation_.CurrentIndex();
    const int32_t t = IndexAt(x);
    pressIndex_ = t;
    // A press on the current index neither navigates nor reports, but pressIndex_ still records it
    // for EndDrag.
    if (t == i) return;
    navigation_.GoToIndex(t);
    navigation_.LogNavigation(NavigationTrigger::GoToPath);
    // The report carries the index from before the jump.
    ReportClick(i, n);
}

void SeekBar::EndDrag(int32_t x) {
    if (!dragging_) return;
    dragging_ = false;
    dragX_ = x;
    const int32_t n = navigation_.PositionCount();
    // One report per gesture: the press reported its jump; the release reports only a move elsewhere.
    if (documentOpen_ && n >= 2) {
        const int32_t t = IndexAt(x);
        // Compared with the press's index, so releasing where the press landed adds no second jump
        // or report.
        if (t != pressIndex_) {
            ReportClick(navigation_.CurrentIndex(), n);
            navigation_.GoToIndex(t);
        }
    }
    pressIndex_ = -1;
    Refresh();
}

bool SeekBar::OnMouseMove(int32_t x, int32_t) {
    // Any move over the strip opens it, whatever the drag state.
    Expand();
    if (dragging_) {
        dragX_ = x;
        Refresh();
    }
    return true;
}

bool SeekBar::OnMouseDown(int32_t x, int32_t) {
    SeekToPoint(x);
    // A second press during a drag seeks but keeps the drag's state.
    if (dragging_) return true;
    dragX_ = x;
    dragging_ = true;
    Refresh();
    return true;
}

bool SeekBar::OnMouseUp(int32_t x, int32_t) {
    EndDrag(x);
    return true;
}

}  // namespace talvo::host

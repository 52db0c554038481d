#pragma once
// The navigation bar: a thin strip along the top of the bottom bar that shows where the current
// position lies among the presentation's navigable positions, with a round thumb. A press jumps to
// the nearest position and queues one "click/seekbar/navigation" usage event; dragging follows the
// pointer, and the release jumps (and reports) only when it lands on another position than the press
// chose. It collapses to 5 pixels when the pointer leaves the bottom bar and expands to 10.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/analytics/Vitrel.h"
#include "host/controls/Controls.h"
#include "host/usage/LogField.h"

namespace talvo::host {

// What the bar asks of the presentation's navigation.
class SeekBarNavigation {
public:
    virtual ~SeekBarNavigation() = default;
    virtual int32_t PositionCount() = 0;
    virtual int32_t CurrentIndex() = 0;
    virtual void GoToIndex(int32_t index) = 0;
    // The navigation analytics event with a trigger code.
    virtual void LogNavigation(NavigationTrigger trigger) = 0;
};

using UsageEventSink = std::function<void(const std::string& action, const std::string& object,
                                          const std::string& trigger, const LogFields& fields)>;

class SeekBar final : public Control {
public:
    static constexpr int32_t kThumbSize = 19;

    SeekBar(SeekBarNavigation& navigation, int32_t bar_offset);

    void SetUsageSink(UsageEventSink sink) { usage_ = std::move(sink); }
    void OnDocumentOpened(int32_t start_index);
    // Places the strip over the bottom bar (client rectangle) and the thumb.
    void Layout(const ControlRect& bottom_bar);
    void Collapse();
    void Expand();
    [[nodiscard]] bool IsCollapsed() const { return collapsed_; }
    // The position changed: repaint and move the thumb.
    void Refresh();
    void SetBarVisible(bool visible);
    AlphaButton& GetThumb() { return thumb_; }
    [[nodiscard]] bool IsDragging() const { return dragging_; }

    // The nearest navigable index to a strip x, limited to the positions.
    [[nodiscard]] int32_t IndexAt(int32_t x) const;
    // Where the thumb goes in a window of `window` client size.
    void PlaceThumb(const ControlRect& window, int32_t& x, int32_t& y) const;
    // The strip's progress span: start x and width, as painted.
    void ProgressSpan(int32_t& start_x, int32_t& width) const;

    bool OnMouseMove(int32_t x, int32_t y) override;
    bool OnMouseDown(int32_t x, int32_t y) override;
    bool OnMouseUp(int32_t x, int32_t y) override;

protected:
    void Paint(cairo_t* cairo, int32_t width, int32_t height) override;

private:
    void SeekToPoint(int32_t x);
    void EndDrag(int32_t x);
    void ReportClick(int32_t index, int32_t count);

    SeekBarNavigation& navigation_;
    const int32_t barOffset_;
    AlphaButton thumb_;
    UsageEventSink usage_;
    ControlRect bottomBar_;
    bool collapsed_ = true;
    bool dragging_ = false;
    bool documentOpen_ = false;
    int32_t dragX_ = 0;
    int32_t startIndex_ = 0;
    int32_t pressIndex_ = -1;
};

}  // namespace talvo::host

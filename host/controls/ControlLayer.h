#pragma once
// The controls of the window, in z-order (higher on top; equal z in adding order). Mouse events go to
// the topmost visible, not click-through control under the pointer; a control that took a button
// press gets the moves and the release until then. The layer tells when anything that shows changed,
// so that the host draws a frame only then.

#include <cstdint>
#include <functional>
#include <vector>

#include "host/controls/Control.h"

namespace talvo::host {

class ControlLayer {
public:
    ControlLayer() = default;
    ~ControlLayer();
    ControlLayer(const ControlLayer&) = delete;
    ControlLayer& operator=(const ControlLayer&) = delete;

    // Not owned; a control removes itself when destroyed.
    void Add(Control& control);
    void Remove(Control& control);
    // Visible controls, bottom first.
    [[nodiscard]] std::vector<Control*> GetDrawOrder() const;

    // Window client coordinates. True when a control took the event (the canvas does not get it).
    bool MouseMove(int32_t x, int32_t y);
    bool MouseDown(int32_t x, int32_t y);
    bool MouseUp(int32_t x, int32_t y);
    // The pointer left the window.
    void MouseLeftWindow();
    [[nodiscard]] Control* ControlAt(int32_t x, int32_t y) const;
    [[nodiscard]] bool IsCapturing() const { return captured_ != nullptr; }

    // Something that shows changed since the last TakeChanged.
    [[nodiscard]] bool TakeChanged();
    void MarkChanged();
    // Called (once per change burst) when something that shows changes: the host asks for a frame.
    void SetChangeCallback(std::function<void()> callback) { onChange_ = std::move(callback); }

    // Paints every invalid visible control; the number painted.
    int32_t PaintInvalid();

private:
    void SetHovered(Control* control);

    std::vector<Control*> controls_;
    Control* hovered_ = nullptr;
    Control* captured_ = nullptr;
    bool changed_ = true;
    std::function<void()> onChange_;
};

}  // namespace talvo::host

/*
 * Keeps a non-owning list of controls, each holding a back-pointer to its layer, and works out the
 * draw order by z on every call. Hit testing picks the topmost control that is not click-through
 * and not fully transparent. A button press captures that control until the release, and a hover
 * change sends OnMouseLeave to the control being left. MarkChanged and TakeChanged form a dirty
 * flag whose callback fires once per burst of changes.
 */
#include "host/controls/ControlLayer.h"

#include <algorithm>

namespace talvo::host {

ControlLayer::~ControlLayer() {
    // Clears every back-pointer, so controls that outlive the layer no longer refer to it.
    for (Control* control : controls_) control->layer_ = nullptr;
}

void ControlLayer::Add(Control& control) {
    // Adding a control twice to the same layer does nothing. A control in another layer is first
    // taken out of it, so it is in at most one list.
    if (control.layer_ == this) return;
    if (control.layer_ != nullptr) control.layer_->Remove(control);
    control.layer_ = this;
    controls_.push_back(&control);
    MarkChanged();
}

void ControlLayer::Remove(Control& control) {
    const auto it = std::find(controls_.begin(), controls_.end(), &control);
    if (it == controls_.end()) return;
    controls_.erase(it);
    control.layer_ = nullptr;
    // Dropping hover and capture here keeps the layer from later calling a control it no longer
    // holds.
    if (hovered_ == &control) hovered_ = nullptr;
    if (captured_ == &control) captured_ = nullptr;
    MarkChanged();
}

std::vector<Control*> ControlLayer::GetDrawOrder() const {
    std::vector<Control*> order;
    for (Control* control : controls_) {
        if (control->IsVisible()) order.push_back(control);
    }
    // stable_sort keeps adding order among equal z, so of two controls with z 0, the one added
    // later draws on top.
    std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) { return a->GetZ() < b->GetZ(); });
    return order;
}

Control* ControlLayer::ControlAt(int32_t x, int32_t y) const {
    const std::vector<Control*> order = GetDrawOrder();
    // Walks from the top of the draw order, so the first match is the topmost control.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        // A control drawn fully transparent is not there for the pointer either.
        if (!(*it)->IsClickThrough() && (*it)->GetAlpha() > 0 && (*it)->GetRect().Contains(x, y)) return *it;
    }
    return nullptr;
}

void ControlLayer::SetHovered(Control* control) {
    if (control == hovered_) return;
    Control* left = hovered_;
    hovered_ = control;
    // Only the control being left is told. The new one learns of the pointer through the
    // OnMouseMove that MouseMove sends next.
    if (left != nullptr) left->OnMouseLeave();
}

bool ControlLayer::MouseMove(int32_t x, int32_t y) {
    // While a control holds capture it gets every move, even outside its rect, where the offsets
    // go negative or past its size. Hover is not updated until the release.
    if (captured_ != nullptr) {
        const ControlRect& r = captured_->GetRect();
        captured_->OnMouseMove(x - r.x, y - r.y);
        return true;
    }
    Control* target = ControlAt(x, y);
    SetHovered(target);
    if (target == nullptr) return false;
    const ControlRect& r = target->GetRect();
    target->OnMouseMove(x - r.x, y - r.y);
    return true;
}

bool ControlLayer::MouseDown(int32_t x, int32_t y) {
    Control* target = ControlAt(x, y);
    if (target == nullptr) return false;
    captured_ = target;
    const ControlRect& r = target->GetRect();
    target->OnMouseDown(x - r.x, y - r.y);
    return true;
}

bool ControlLayer::MouseUp(int32_t x, int32_t y) {
    Control* target = captured_ != nullptr ? captured_ : ControlAt(x, y);
    // Capture ends before dispatch, so every release frees it.
    captured_ = nullptr;
    if (target == nullptr) return false;
    const ControlRect& r = target->GetRect();
    target->OnMouseUp(x - r.x, y - r.y);
    return true;
}

void ControlLayer::MouseLeftWindow() {
    // During a press, hover stays until the release.
    if (captured_ == nullptr) SetHovered(nullptr);
}

void ControlLayer::MarkChanged() {
    const bool first = !changed_;
    changed_ = true;
    // The callback fires only when the flag goes from false to true. Since changed_ starts true,
    // nothing is reported until the first TakeChanged.
    if (first && onChange_) onChange_();
}

bool ControlLayer::TakeChanged() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

int32_t ControlLayer::PaintInvalid() {
    int32_t painted = 0;
    for (Control* control : controls_) {
        if (control->IsVisible() && control->NeedsPaint()) {
            control->PaintIfNeeded();
            ++painted;
        }
    }
    return painted;
}

}  // namespace talvo::host

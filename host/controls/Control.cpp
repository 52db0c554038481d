/*
 * The setters record a control's state and tell its layer only when something really changed.
 * Painting waits for PaintIfNeeded, which reuses or remakes the Cairo surface and moves on the
 * version the compositor compares against.
 */
#include "host/controls/Control.h"

#include <algorithm>
#include <atomic>

#include "host/controls/ControlLayer.h"

namespace talvo::host {

namespace {
// Shared by every control in the process, so each control gets a distinct id, which keys its atlas
// slot.
std::atomic<uint64_t> g_nextControlId{1};
}  // namespace

Control::Control() : id_(g_nextControlId.fetch_add(1)) {}

Control::~Control() {
    if (layer_ != nullptr) layer_->Remove(*this);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

void Control::Changed() {
    if (layer_ != nullptr) layer_->MarkChanged();
}

void Control::SetRect(const ControlRect& rect) {
    if (rect == rect_) return;
    // A move alone keeps the picture; only a size change makes the control paint again.
    const bool resized = rect.width != rect_.width || rect.height != rect_.height;
    rect_ = rect;
    if (resized) needsPaint_ = true;
    Changed();
}

void Control::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    Changed();
}

void Control::SetAlpha(int32_t alpha) {
    alpha = std::clamp(alpha, 0, 255);
    if (alpha == alpha_) return;
    alpha_ = alpha;
    Changed();
}

void Control::SetZ(int32_t z) {
    if (z == z_) return;
    z_ = z;
    Changed();
}

void Control::Invalidate() {
    needsPaint_ = true;
    Changed();
}

void Control::PaintIfNeeded() {
    if (!needsPaint_) return;
    needsPaint_ = false;
    // An empty rectangle still gets a 1x1 surface, so a painted control always has a picture.
    const int32_t width = std::max(rect_.width, 1);
    const int32_t height = std::max(rect_.height, 1);
    if (surface_ == nullptr || cairo_image_surface_get_width(surface_) != width ||
        cairo_image_surface_get_height(surface_) != height) {
        if (surface_ != nullptr) cairo_surface_destroy(surface_);
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    cairo_t* cairo = cairo_create(surface_);
    cairo_set_operator(cairo, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cairo);
    cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
    Paint(cairo, width, height);
    cairo_destroy(cairo);
    // Flushed so that the pixel data the compositor uploads holds everything Cairo drew.
    cairo_surface_flush(surface_);
    ++pictureVersion_;
}

}  // namespace talvo::host

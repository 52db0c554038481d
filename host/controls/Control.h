#pragma once
// The program's own on-screen controls: a retained set of rectangles over the canvas, each with its
// visibility, alpha (0..255, applied when the picture is blended over the canvas) and place in the
// z-order. A control paints itself with Cairo into a premultiplied ARGB32 picture of its size, only
// when it was invalidated; the layer hands mouse events to the topmost visible control under the
// pointer (in the control's own coordinates) and the compositor blends the pictures over the canvas
// after the scene.

#include <cairo.h>

#include <cstdint>

namespace talvo::host {

struct ControlRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    // Edges included, as the hit tests of the controls want them.
    [[nodiscard]] bool Contains(int32_t px, int32_t py) const {
        return px >= x && px <= x + width && py >= y && py <= y + height;
    }
    bool operator==(const ControlRect&) const = default;
};

class ControlLayer;

class Control {
public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    void SetRect(const ControlRect& rect);
    void Move(int32_t x, int32_t y) { SetRect({x, y, rect_.width, rect_.height}); }
    [[nodiscard]] const ControlRect& GetRect() const { return rect_; }
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void SetVisible(bool visible);
    [[nodiscard]] bool IsVisible() const { return visible_; }
    // Clamped to 0..255; changes how the picture is blended, not the picture.
    void SetAlpha(int32_t alpha);
    [[nodiscard]] int32_t GetAlpha() const { return alpha_; }
    void SetZ(int32_t z);
    [[nodiscard]] int32_t GetZ() const { return z_; }
    // Clicks go through to what lies below.
    void SetClickThrough(bool through) { clickThrough_ = through; }
    [[nodiscard]] bool IsClickThrough() const { return clickThrough_; }

    // The picture is painted again before the next composite.
    void Invalidate();
    [[nodiscard]] bool NeedsPaint() const { return needsPaint_; }
    // Paints into the control's picture when invalid; the picture's version then moves on.
    void PaintIfNeeded();
    [[nodiscard]] cairo_surface_t* GetSurface() const { return surface_; }
    [[nodiscard]] uint64_t GetPictureVersion() const { return pictureVersion_; }
    [[nodiscard]] uint64_t GetId() const { return id_; }

    // Mouse input in the control's coordinates; true when handled.
    virtual bool OnMouseMove(int32_t, int32_t) { return false; }
    virtual bool OnMouseDown(int32_t, int32_t) { return false; }
    virtual bool OnMouseUp(int32_t, int32_t) { return false; }
    virtual void OnMouseLeave() {}

    // The layer this control is in; null before it is added.
    [[nodiscard]] ControlLayer* GetLayer() const { return layer_; }

protected:
    Control();
    // Draws the whole picture: the surface is cleared to transparent first.
    virtual void Paint(cairo_t* cairo, int32_t width, int32_t height) = 0;

private:
    friend class ControlLayer;
    void Changed();

    ControlLayer* layer_ = nullptr;
    ControlRect rect_;
    bool visible_ = true;
    int32_t alpha_ = 255;
    int32_t z_ = 0;
    bool clickThrough_ = false;
    bool needsPaint_ = true;
    cairo_surface_t* surface_ = nullptr;
    uint64_t pictureVersion_ = 0;
    const uint64_t id_;
};

}  // namespace talvo::host

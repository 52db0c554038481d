#pragma once
// The engine's view of a native window with a drawable surface. The graphics application asks
// it for its size, creates and resizes the surface, presents frames and receives the window's
// input events through its delegate.

#include <cstdint>

#include <glm/vec2.hpp>

#include "platform/Events.h"
#include "foundation/runloop/RunLoop.h"
#include "foundation/types/IntegerGeometry.h"

namespace talvo::platform {

class Window;

class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;
    // True when the delegate handled the event.
    virtual bool HandleEvent(Window& window, const Event& event) = 0;
};

// Stands in while a window has no delegate: handles nothing.
class DefaultDelegate final : public WindowDelegate {
public:
    static DefaultDelegate& Get();
    bool HandleEvent(Window&, const Event&) override { return false; }
};

enum class CursorKind : int32_t { Arrow = 0, Hand = 1, Cross = 2 };

class Window : public RedrawTarget {
public:
    Window() = default;
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Width and height in points.
    virtual glm::vec2 GetSize() const = 0;
    // Drawable pixels per point.
    virtual float GetScaleFactor() const = 0;
    [[nodiscard]] virtual bool CreateSurface(const Size2i& size, int32_t swapInterval) = 0;
    virtual void ReleaseSurface() = 0;
    // Size of the surface's back buffer; (0, 0) without a surface.
    virtual Size2i GetDrawableSize() const = 0;
    [[nodiscard]] virtual bool SetDrawableSize(const Size2i& size) = 0;
    virtual void Present() = 0;
    virtual bool IsDrawable() const { return true; }
    // Null restores the delegate that handles nothing.
    virtual void SetDelegate(WindowDelegate* delegate);
    virtual void SetCursor(CursorKind kind) { cursor_ = kind; }
    virtual CursorKind GetCursor() const { return cursor_; }
    virtual void* GetNativeHandle() const { return nullptr; }

    // Hands the event to the delegate; gives its answer.
    bool DispatchEvent(const Event& event) { return delegate_->HandleEvent(*this, event); }
    WindowDelegate& GetDelegate() const { return *delegate_; }

    // Set when something asks for the window to be drawn again; the drawing code clears it.
    bool NeedsDisplay() const { return needsDisplay_; }
    void SetNeedsDisplay(bool needsDisplay) { needsDisplay_ = needsDisplay; }

protected:
    CursorKind cursor_ = CursorKind::Arrow;

private:
    bool needsDisplay_ = true;
    WindowDelegate* delegate_ = &DefaultDelegate::Get();
};

}  // namespace talvo::platform

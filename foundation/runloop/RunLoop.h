#pragma once
// The contract between the loop that owns the main thread (the host's, or the platform layer's
// own) and the main-thread scheduler. The loop calls its delegate back on the main thread when a
// requested wake-up falls due and when a requested redraw may happen.

#include <cstdint>

namespace talvo {

namespace platform {
class Window;  // the platform layer's window; only passed through here
}

class RunLoopDelegate {
public:
    virtual ~RunLoopDelegate() = default;
    // The wake-up time asked for with IRunLoop::ScheduleWakeUp has come.
    virtual void OnWakeUp() = 0;
    // A redraw requested for `window` may happen now (a host loop may pass no window).
    virtual void OnRedraw(platform::Window* window) = 0;
};

namespace platform {

class IRunLoop {
public:
    virtual ~IRunLoop() = default;
    virtual void SetDelegate(RunLoopDelegate* delegate) = 0;
    // Calls the delegate's OnWakeUp once `delayMs` has passed; a new request replaces the one
    // outstanding. May be called from any thread.
    virtual void ScheduleWakeUp(int32_t delayMs) = 0;
    // Calls the delegate's OnRedraw with `window` when the next frame may be drawn.
    virtual void RequestRedraw(Window* window) = 0;
    virtual void CancelRedraw(Window* window) = 0;
    virtual void CancelWakeUp() = 0;
};

}  // namespace platform
}  // namespace talvo

#pragma once
// The contract between the loop that owns the main thread (the host's, or the platform layer's
// own) and the main-thread scheduler. The loop calls its delegate back on the main thread when a
// requested wake-up falls due and when a requested redraw may happen.

#include <cstdint>

namespace talvo {

namespace platform {
// What a run loop needs of the window whose frames it paces: a wait for its display's next vertical
// blank. The platform layer's window is one; the loop and the scheduler only pass it through.
class RedrawTarget {
public:
    virtual ~RedrawTarget() = default;
    virtual void WaitForVerticalBlank() {}
};
}

class RunLoopDelegate {
public:
    virtual ~RunLoopDelegate() = default;
    // The wake-up time asked for with IRunLoop::ScheduleWakeUp has come.
    virtual void OnWakeUp() = 0;
    // A redraw requested for `window` may happen now (a host loop may pass no window).
    virtual void OnRedraw(platform::RedrawTarget* window) = 0;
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
    virtual void RequestRedraw(RedrawTarget* window) = 0;
    virtual void CancelRedraw(RedrawTarget* window) = 0;
    virtual void CancelWakeUp() = 0;
};

}  // namespace platform
}  // namespace talvo

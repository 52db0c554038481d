#pragma once
// Repeating timers of the main thread's run loop, by id: what the controls use in place of window
// timers. Setting an id again restarts its period.

#include <cstdint>
#include <functional>

namespace talvo::host {

class RunLoopTimers {
public:
    virtual ~RunLoopTimers() = default;
    virtual void SetTimer(int32_t id, int32_t periodMs, std::function<void()> callback) = 0;
    virtual void KillTimer(int32_t id) = 0;
    [[nodiscard]] virtual bool HasTimer(int32_t id) const = 0;
};

}  // namespace talvo::host

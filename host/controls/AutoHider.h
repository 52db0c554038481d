#pragma once
// In full screen the bottom bar hides, with the pointer, once the pointer has been still for 3 s away
// from the bar; a movement shows the pointer again and, over the bar's area, the bar.

#include <cstdint>
#include <functional>

#include "host/app/RunLoopTimers.h"
#include "host/controls/Controls.h"

namespace talvo::host {

class AutoHider {
public:
    static constexpr int32_t kTimerId = 4000;
    static constexpr int32_t kPeriodMs = 3000;

    // `show_cursor` shows or hides the pointer; `on_change` runs after the target was hidden or shown.
    AutoHider(Panel& target, RunLoopTimers& timers, std::function<void(bool)> show_cursor,
              std::function<void()> on_change);
    // Stops watching and shows the pointer when it hid it.
    ~AutoHider();
    AutoHider(const AutoHider&) = delete;
    AutoHider& operator=(const AutoHider&) = delete;

    // A pointer move in client coordinates; a move to the same place is no movement.
    void OnMouseMove(int32_t x, int32_t y);
    // The 3-second timer.
    void OnTimer();
    [[nodiscard]] bool IsCursorShown() const { return cursorShown_; }

private:
    void Restart();
    void SetCursor(bool shown);

    Panel& target_;
    RunLoopTimers& timers_;
    std::function<void(bool)> showCursor_;
    std::function<void()> onChange_;
    bool cursorShown_ = true;
    int32_t lastX_ = 0;
    int32_t lastY_ = 0;
};

}  // namespace talvo::host

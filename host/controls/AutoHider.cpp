/*
 * Each pointer move to a new place shows the pointer and, while the target is visible, restarts
 * the 3 s timer. When the timer fires, the pointer hides, and the target hides too unless the last
 * reported position lies over it.
 */
#include "host/controls/AutoHider.h"

namespace talvo::host {

AutoHider::AutoHider(Panel& target, RunLoopTimers& timers, std::function<void(bool)> show_cursor,
                     std::function<void()> on_change)
    : target_(target), timers_(timers), showCursor_(std::move(show_cursor)), onChange_(std::move(on_change)) {
    Restart();
}

AutoHider::~AutoHider() {
    timers_.KillTimer(kTimerId);
    onChange_ = nullptr;
    SetCursor(true);
}

void AutoHider::SetCursor(bool shown) {
    // The callback runs only on a real change, so repeated timer firings never call it twice.
    if (shown == cursorShown_) return;
    cursorShown_ = shown;
    if (showCursor_) showCursor_(shown);
}

void AutoHider::Restart() {
    timers_.SetTimer(kTimerId, kPeriodMs, [this] { OnTimer(); });
}

void AutoHider::OnTimer() {
    SetCursor(false);
    if (target_.HitTest(lastX_, lastY_, 0)) return;
    target_.Hide();
    if (onChange_) onChange_();
}

void AutoHider::OnMouseMove(int32_t x, int32_t y) {
    if (x == lastX_ && y == lastY_) return;
    SetCursor(true);
    if (target_.IsVisible()) {
        Restart();
    } else if (target_.HitTest(x, y, 0)) {
        target_.Show();
        if (onChange_) onChange_();
    }
    lastX_ = x;
    lastY_ = y;
}

}  // namespace talvo::host

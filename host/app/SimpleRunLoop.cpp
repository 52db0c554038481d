/*
 * Runs one turn of the main loop and the timers that replace window timers. Any thread may call
 * ScheduleWakeUp, so the armed wake-up time is atomic. wakeEventPosted_ keeps at most one wake-up
 * event in SDL's queue until Step flushes it. Timers, redraw requests and the delegate are used on
 * the main thread only. Each Step goes in this order: wake-up, timers, redraw, flush, wait.
 */
#include "host/app/SimpleRunLoop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "platform/Window.h"

namespace talvo::host {

namespace {
// Infinity means no wake-up is armed. With no timers either, the wait is min(ceil(inf), 50), which
// is 50 ms.
constexpr double kNever = std::numeric_limits<double>::infinity();
}  // namespace

SimpleRunLoop::SimpleRunLoop(const IClock& clock) : clock_(clock), wakeUpTime_(kNever) {}

uint32_t SimpleRunLoop::WakeUpEventType() {
    // The event type is registered once, on the first call. SDL returns (uint32_t)-1 when it has
    // no event numbers left, and ScheduleWakeUp checks for that value.
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

void SimpleRunLoop::ScheduleWakeUp(int32_t delayMs) {
    const double wanted = clock_.NowMs() + delayMs;
    double armed = wakeUpTime_.load();
    // The time can only be lowered. If the armed time is 100 and 80 is wanted, 80 is stored; if
    // 120 is wanted, 100 stays. A failed exchange reloads `armed`, and the loop ends once another
    // thread has armed a time as near or nearer.
    while (wanted < armed && !wakeUpTime_.compare_exchange_weak(armed, wanted)) {
    }
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0 && !wakeEventPosted_.exchange(true) &&
        WakeUpEventType() != static_cast<uint32_t>(-1)) {
        SDL_Event event{};
        event.type = WakeUpEventType();
        SDL_PushEvent(&event);
    }
}

void SimpleRunLoop::RequestRedraw(platform::RedrawTarget* window) {
    redrawPending_ = true;
    redrawWindow_ = window;
}

void SimpleRunLoop::CancelRedraw(platform::RedrawTarget*) {
    redrawPending_ = false;
    redrawWindow_ = nullptr;
}

void SimpleRunLoop::CancelWakeUp() {
    redrawPending_ = false;
    redrawWindow_ = nullptr;
    wakeUpTime_.store(kNever);
}

void SimpleRunLoop::SetTimer(int32_t id, int32_t periodMs, std::function<void()> callback) {
    // A period of 0 or less becomes 1 ms.
    periodMs = std::max(periodMs, 1);
    timers_[id] = Timer{periodMs, clock_.NowMs() + periodMs, std::move(callback)};
}

void SimpleRunLoop::KillTimer(int32_t id) { timers_.erase(id); }

void SimpleRunLoop::RunDueTimers() {
    const double now = clock_.NowMs();
    std::vector<int32_t> due;
    // Due ids are collected before any callback runs, because a callback that erases or adds a
    // timer would break iteration over the map.
    for (const auto& [id, timer] : timers_) {
        if (timer.dueMs <= now) due.push_back(id);
    }
    for (const int32_t id : due) {
        // A callback may kill or reset any timer, its own included.
        auto it = timers_.find(id);
        // The timer is skipped if it was killed, or if it was set again; a timer set again is due
        // one period after now.
        if (it == timers_.end() || it->second.dueMs > now) continue;
        // The next due time counts from now, not from the missed one. For example, a 10 ms timer
        // due at 100 that runs at 125 is next due at 135, so a late turn never runs a burst of
        // catch-up calls.
        it->second.dueMs = now + it->second.periodMs;
        // The callback is copied so that it stays alive if it kills its own timer, which erases
        // the map entry holding the original.
        const std::function<void()> callback = it->second.callback;
        if (callback) callback();
    }
}

int32_t SimpleRunLoop::ComputeWaitMs() const {
    double next = wakeUpTime_.load();
    for (const auto& [id, timer] : timers_) next = std::min(next, timer.dueMs);
    const double wait = next - clock_.NowMs();
    if (!(wait > 0.0)) return 0;
    // A remaining wait of 12.3 ms becomes 13.
    return static_cast<int32_t>(std::min(std::ceil(wait), static_cast<double>(kMaxWaitMs)));
}

void SimpleRunLoop::Step(platform::Window* window) {
    if (delegate_ == nullptr && timers_.empty()) return;
    double due = wakeUpTime_.load();
    if (delegate_ != nullptr && clock_.NowMs() >= due) {
        // Cleared before the delegate runs, so that a wake-up it asks for survives.
        wakeUpTime_.compare_exchange_strong(due, kNever);
        delegate_->OnWakeUp();
    }
    RunDueTimers();
    // The request is cleared before OnRedraw, so that a redraw asked for during drawing shows as
    // redrawPending_ again.
    if (redrawPending_ && delegate_ != nullptr) {
        platform::RedrawTarget* redrawWindow = redrawWindow_;
        redrawPending_ = false;
        redrawWindow_ = nullptr;
        delegate_->OnRedraw(redrawWindow);
        // A redraw asked for again is paced by the vertical blank instead of by waiting for
        // events.
        if (redrawPending_) {
            if (window != nullptr) window->WaitForVerticalBlank();
            return;
        }
    }
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        // A queued wake-up event is dropped here, before the wait, so that a stale one cannot cut
        // the wait short. Clearing the flag lets the next ScheduleWakeUp post a new event.
        SDL_FlushEvent(WakeUpEventType());
        wakeEventPosted_.store(false);
    }
    const int32_t wait = ComputeWaitMs();
    if (wait <= 0) return;
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        // A null event pointer leaves the event that arrives in the queue, where PumpEvents will
        // take it.
        SDL_WaitEventTimeout(nullptr, wait);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
}

bool PumpEvents(const std::function<void(const SDL_Event&)>& dispatch) {
    const uint32_t start = SDL_GetTicks();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) return false;
        if (event.type == SimpleRunLoop::WakeUpEventType()) continue;
        dispatch(event);
        // Events stamped at the start tick or the millisecond after it still count as queued at
        // the start. SDL_TICKS_PASSED compares the times correctly even when the tick counter
        // wraps.
        if (SDL_TICKS_PASSED(event.common.timestamp, start + 1)) return true;
    }
    return true;
}

}  // namespace talvo::host

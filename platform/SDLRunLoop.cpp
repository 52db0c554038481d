#include "platform/SDLRunLoop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "platform/Window.h"

namespace talvo::platform {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

}  // namespace

SDLRunLoop::SDLRunLoop(const IClock& clock) : clock_(clock), wakeUpTime_(kNever) {}

uint32_t SDLRunLoop::WakeUpEventType() {
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

void SDLRunLoop::ScheduleWakeUp(int32_t delayMs) {
    wakeUpTime_.store(clock_.NowMs() + delayMs);
    // One event in the queue is enough to end a wait; the loop takes it out before waiting again.
    if (!wakeEventPosted_.exchange(true) && WakeUpEventType() != static_cast<uint32_t>(-1)) {
        SDL_Event event{};
        event.type = WakeUpEventType();
        SDL_PushEvent(&event);
    }
}

void SDLRunLoop::RequestRedraw(RedrawTarget* window) {
    redrawPending_ = true;
    redrawWindow_ = window;
}

void SDLRunLoop::CancelRedraw(RedrawTarget* window) {
    if (redrawPending_ && redrawWindow_ == window) {
        redrawPending_ = false;
        redrawWindow_ = nullptr;
    }
}

void SDLRunLoop::CancelWakeUp() {
    redrawPending_ = false;
    redrawWindow_ = nullptr;
    wakeUpTime_.store(kNever);
}

void SDLRunLoop::RunOnce() {
    double due = wakeUpTime_.load();
    if (clock_.NowMs() >= due) {
        // Cleared before the delegate runs, so a wake-up it schedules survives; one scheduled
        // meanwhile by another thread survives too, as the exchange then fails.
        wakeUpTime_.compare_exchange_strong(due, kNever);
        if (delegate_ != nullptr) {
            delegate_->OnWakeUp();
        }
    }
    if (redrawPending_) {
        RedrawTarget* window = redrawWindow_;
        redrawPending_ = false;
        redrawWindow_ = nullptr;
        if (window != nullptr) {
            window->WaitForVerticalBlank();
        }
        if (delegate_ != nullptr) {
            delegate_->OnRedraw(window);
        }
        if (redrawPending_) {
            return;  // the frame asked for the next one
        }
    }
    WaitForEvents();
}

void SDLRunLoop::WaitForEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        // Take out the wake-up events before reading the time: a request after this point posts
        // a new one and ends the wait.
        SDL_FlushEvent(WakeUpEventType());
        wakeEventPosted_.store(false);
    }
    const double waitMs = std::min(wakeUpTime_.load() - clock_.NowMs(), static_cast<double>(kMaxWaitMs));
    const auto wholeMs = static_cast<int>(waitMs);
    if (waitMs <= 0.0 || wholeMs <= 0) {
        return;
    }
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        SDL_WaitEventTimeout(nullptr, wholeMs);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(wholeMs));
    }
}

}  // namespace talvo::platform

#pragma once
// Walks the path by itself. Timed mode steps forward after a fixed interval and starts over at the
// end; voice-over mode takes the interval from the current step's audio and stops at the end.
// Time only counts while nothing else moves the view (no flight, no external video), and the
// timer's own steps go straight to the system's HandleCommand so that they never stop it.

#include <cstdint>

#include "foundation/signal/Signal.h"

namespace talvo::viewer {

class INavigationSystem;

enum class AutoPlayMode : int32_t { Off = 0, Timed = 1, Voiceover = 2 };

class AutoPlayTimer {
public:
    // The system owns the timer and outlives it.
    explicit AutoPlayTimer(INavigationSystem& navigator) : navigator_(navigator) {}

    // Ignored for an interval that is not positive or a path with nothing to advance to.
    void StartAutoPlay(int32_t intervalMs);
    void StartAutoPlayWithVoiceover();
    void StopAutoPlay();
    // Once per frame, with the frame time in seconds.
    void Update(double timeSeconds);

    bool IsActive() const { return mode_ != AutoPlayMode::Off; }
    AutoPlayMode GetMode() const { return mode_; }
    // Milliseconds; 0 while off.
    Signal<int>& GetIntervalSignal() { return interval_; }

private:
    bool CanPlayPath() const;
    bool IsAtEnd() const;
    // One automatic step; false when it stopped the timer.
    bool Advance();
    void UpdateVoiceoverInterval();

    INavigationSystem& navigator_;
    double lastTime_ = -1.0;
    AutoPlayMode mode_ = AutoPlayMode::Off;
    Signal<int> interval_{0};
    float elapsedMs_ = 0.0f;
    bool audioStarted_ = false;
};

}  // namespace talvo::viewer

/*
 * A one-slot repeat timer. Press arms it once, TakeDue fires it and re-arms it one interval later,
 * and Release clears it only for the direction that armed it.
 */
#include "viewer/input/StepKeyRepeat.h"

namespace talvo::viewer {

bool StepKeyRepeat::Press(bool forward, double now) {
    if (repeating_) return false;
    repeating_ = true;
    forward_ = forward;
    dueTime_ = now + kDelaySeconds;
    return true;
}

void StepKeyRepeat::Release(bool forward) {
    if (repeating_ && forward_ == forward) repeating_ = false;
}

std::optional<bool> StepKeyRepeat::TakeDue(double now) {
    if (!repeating_ || now < dueTime_) return std::nullopt;
    // The next step is timed from now, not from the old due time, so a late frame fires one step
    // and not a burst of missed ones.
    dueTime_ = now + kIntervalSeconds;
    return forward_;
}

std::optional<double> StepKeyRepeat::NextDue() const {
    if (!repeating_) return std::nullopt;
    return dueTime_;
}

}  // namespace talvo::viewer

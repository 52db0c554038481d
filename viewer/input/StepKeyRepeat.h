#pragma once
// The pace of a held step key: one step when it goes down, the next after a short delay, then one
// at a steady interval until it goes up. The system's own key repeats are not steps; while one
// direction repeats, a key of the other direction neither steps nor ends it. The canvas and the
// program's window both pace held keys with this, so a held key moves alike wherever it is taken.

#include <optional>

namespace talvo::viewer {

class StepKeyRepeat {
public:
    static constexpr double kDelaySeconds = 0.4;
    static constexpr double kIntervalSeconds = 0.3;

    // A step key of `forward`'s direction went down at `now` (seconds): true when it steps now,
    // false while a key already repeats.
    [[nodiscard]] bool Press(bool forward, double now);
    // A key of that direction went up (or gave up its steps): its repeat ends.
    void Release(bool forward);
    void Clear() { repeating_ = false; }
    // The direction of a repeated step due at `now`, once; the next one is due an interval later.
    [[nodiscard]] std::optional<bool> TakeDue(double now);
    [[nodiscard]] bool IsRepeating() const { return repeating_; }
    // When the next repeated step is due; none without a held key.
    [[nodiscard]] std::optional<double> NextDue() const;

private:
    bool repeating_ = false;
    bool forward_ = true;
    double dueTime_ = 0.0;
};

}  // namespace talvo::viewer

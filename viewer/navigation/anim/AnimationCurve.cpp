/*
 * Stores keyframes as parallel vectors and samples them by binary search, easing each segment
 * through its timing. AddCurve wraps a curve into a clip track.
 */
#include "viewer/navigation/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvo::viewer::anim {

void AnimationCurve::AddKey(float value, KeyTime time, TimingFunction timing) {
    // A relative time counts from the last key. The constructor's first key keeps times_
    // non-empty, so back() always has a value.
    const float t = time.relative ? times_.back() + time.time : time.time;
    if (t < times_.back()) return;
    values_.push_back(value);
    times_.push_back(t);
    timings_.push_back(timing);
}

float AnimationCurve::Sample(float t) const {
    if (loop_) {
        const float t0 = times_.front();
        const float span = times_.back() - t0;
        if (span <= 0.0f) {
            t = t0;
        } else {
            // Looping maps t into [t0, last). fmod keeps the sign of its input, so a negative
            // remainder is shifted up: with keys at 0 and 2, t = 5 gives 1 and t = -0.5 gives 1.5.
            const float r = std::fmod(t - t0, span);
            t = (r < 0.0f ? r + span : r) + t0;
        }
    }
    // i is the first key after t, so i - 1 is the key at or before t; at or past the last key
    // time, the last value is returned.
    const size_t i = static_cast<size_t>(std::upper_bound(times_.begin(), times_.end(), t) - times_.begin());
    if (i == times_.size()) return values_.back();
    if (i == 0) return values_.front();
    const float a = values_[i - 1], b = values_[i];
    const float d = times_[i] - times_[i - 1];
    // Two keys at the same time make d zero, and an f of 1 jumps straight to the later value.
    const float f = d != 0.0f ? (t - times_[i - 1]) / d : 1.0f;
    return a + (b - a) * static_cast<float>(EvaluateTiming(timings_[i - 1], f));
}

void AddCurve(AnimationClip& clip, AnimationCurve curve, std::function<void(float)> setter) {
    // A looping curve never ends, so its track claims the largest float as its duration.
    const float duration = curve.IsLooping() ? std::numeric_limits<float>::max() : curve.GetLastTime();
    clip.AddTrack(duration, [curve = std::move(curve), setter = std::move(setter)](float t) { setter(curve.Sample(t)); });
}

}  // namespace talvo::viewer::anim

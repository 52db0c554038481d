/*
 * Collects a clip's tracks and its time-ordered events, stretching the duration to the longest
 * track.
 */
#include "viewer/navigation/anim/AnimationClip.h"

#include <algorithm>

namespace talvo::viewer::anim {

void AnimationClip::AddTrack(float duration, Track track) {
    duration_ = std::max(duration, duration_);
    tracks_.push_back(std::move(track));
}

void AnimationClip::AddEvent(Event event) {
    if (!event.action) return;
    // upper_bound places the event after all events of equal time, so those run in the order they
    // were added.
    const auto at = std::upper_bound(events_.begin(), events_.end(), event.time,
                                     [](float time, const Event& e) { return time < e.time; });
    events_.insert(at, std::move(event));
}

}  // namespace talvo::viewer::anim

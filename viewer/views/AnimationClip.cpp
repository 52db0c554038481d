/*
 * Keeps a clip's tracks, duration and time-sorted events.
 */
#include "viewer/views/AnimationClip.h"

#include <algorithm>

namespace talvo::anim {

void AnimationClip::AddTrack(float trackDuration, Track track) {
    // The duration only grows, to the longest track added.
    duration_ = std::max(trackDuration, duration_);
    tracks_.push_back(std::move(track));
}

void AnimationClip::Evaluate(float t) const {
    for (const Track& track : tracks_) track(t);
}

void AnimationClip::AddEvent(Event event) {
    if (!event.action) return;
    // upper_bound puts a new event after the events with an equal time.
    auto at = std::upper_bound(events_.begin(), events_.end(), event.time,
                               [](float time, const Event& e) { return time < e.time; });
    events_.insert(at, std::move(event));
}

}  // namespace talvo::anim

#pragma once
// The unit of animation the navigation plays: tracks that set a property for a clip time, events
// that run once at their time, and a duration (the longest track).

#include <functional>
#include <vector>

namespace talvo::viewer::anim {

class AnimationClip {
public:
    using Track = std::function<void(float clipTime)>;
    struct Event {
        float time = 0.0f;  // seconds from the start of the clip
        std::function<void()> action;
    };

    // Calls every track with t, in the order they were added.
    void Evaluate(float t) const {
        for (const Track& track : tracks_) track(t);
    }
    // The clip lasts at least as long as the track.
    void AddTrack(float duration, Track track);
    // Kept in time order, after the events of equal time; an empty action is not added.
    void AddEvent(Event event);
    void AddEvent(float time, std::function<void()> action) { AddEvent(Event{time, std::move(action)}); }
    // At the duration as it stands now.
    void AddEventAtEnd(std::function<void()> action) { AddEvent(duration_, std::move(action)); }

    float GetDuration() const { return duration_; }
    const std::vector<Event>& GetEvents() const { return events_; }

private:
    std::vector<Track> tracks_;
    std::vector<Event> events_;
    float duration_ = 0.0f;
};

}  // namespace talvo::viewer::anim

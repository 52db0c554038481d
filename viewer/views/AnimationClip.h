#pragma once
// The unit of animation the viewer plays: tracks that apply animated values for a clip time, events
// at times within the clip, and the clip's duration (its longest track). The animation player
// evaluates a clip every frame at its local time and fires the events it has reached.

#include <functional>
#include <utility>
#include <vector>

namespace talvo::anim {

class AnimationClip {
public:
    using Track = std::function<void(float)>;
    struct Event {
        float time = 0.0f;  // seconds from the start of the clip
        std::function<void()> action;
    };

    // The clip lasts at least `trackDuration` from now on.
    void AddTrack(float trackDuration, Track track);
    // Calls every track with `t`, in the order added.
    void Evaluate(float t) const;

    // Kept sorted by time, after the events already there at the same time; an empty action is
    // not added.
    void AddEvent(Event event);
    void AddEvent(float time, std::function<void()> action) { AddEvent(Event{time, std::move(action)}); }
    // At the duration the clip has now.
    void AddEventAtEnd(std::function<void()> action) { AddEvent(duration_, std::move(action)); }

    float GetDuration() const { return duration_; }
    const std::vector<Event>& GetEvents() const { return events_; }

private:
    std::vector<Track> tracks_;
    std::vector<Event> events_;
    float duration_ = 0.0f;
};

}  // namespace talvo::anim

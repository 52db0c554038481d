/*
 * Keeps clips in a vector that an update walks by index. Additions wait in added_ and removals
 * wait in removed_ until no walk is running.
 */
#include "viewer/navigation/AnimationPlayer.h"

namespace talvo::viewer {

int32_t AnimationPlayer::Add(anim::AnimationClip clip) {
    const int32_t id = ++lastId_;
    // During an update the entry goes to added_, so the walk never sees the vector grow; it joins
    // entries_ when that update ends.
    auto entry = std::make_unique<Entry>(Entry{.id = id, .clip = std::move(clip)});
    (updating_ ? added_ : entries_).push_back(std::move(entry));
    return id;
}

void AnimationPlayer::RemoveAt(size_t index) {
    // Swaps in the last entry and pops, which takes constant time but does not keep the order.
    entries_[index] = std::move(entries_.back());
    entries_.pop_back();
}

void AnimationPlayer::DropRemoved() {
    for (size_t i = 0; i < entries_.size();) {
        if (removed_.count(entries_[i]->id) != 0) {
            RemoveAt(i);
        } else {
            ++i;
        }
    }
    for (size_t i = 0; i < added_.size();) {
        if (removed_.count(added_[i]->id) != 0) {
            // Erasing keeps the waiting clips in the order they were added.
            added_.erase(added_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    removed_.clear();
}

int32_t AnimationPlayer::Count() {
    if (!updating_) {
        DropRemoved();
        return static_cast<int32_t>(entries_.size());
    }
    // Inside an update the entries stay where they are; the removed ones are not counted.
    int32_t count = 0;
    for (const auto& entry : entries_) count += removed_.count(entry->id) == 0 ? 1 : 0;
    for (const auto& entry : added_) count += removed_.count(entry->id) == 0 ? 1 : 0;
    return count;
}

bool AnimationPlayer::Update(double t) {
    if (lastTime_ < 0.0) lastTime_ = t;
    DropRemoved();
    const bool hadEntries = !entries_.empty();
    updating_ = true;
    for (size_t i = 0; i < entries_.size();) {
        Entry* entry = entries_[i].get();
        if (removed_.count(entry->id) != 0) {  // removed by a clip earlier in this update
            ++i;
            continue;
        }
        if (!entry->started) {
            entry->startTime = t;
            entry->started = true;
        }
        const float elapsed = static_cast<float>(t - entry->startTime);
        const float previous = static_cast<float>(lastTime_ - entry->startTime);
        entry->clip.Evaluate(elapsed);
        const auto& events = entry->clip.GetEvents();
        for (size_t e = 0; e < events.size(); ++e) {
            // An event fires once, in the update whose span (previous, elapsed] holds its time.
            // After an update at 1.9, one at 2.0 fires events in (-0.1, 0] for a clip that starts
            // then, and one at 2.1 fires those in (0, 0.1].
            if (events[e].time > previous && events[e].time <= elapsed) events[e].action();
        }
        if (elapsed >= entry->clip.GetDuration()) {
            RemoveAt(i);  // the moved entry is processed next
        } else {
            ++i;
        }
    }
    updating_ = false;
    for (auto& entry : added_) entries_.push_back(std::move(entry));
    added_.clear();
    lastTime_ = t;
    // Measured before the walk, so this is true even when every clip finished during it.
    return hadEntries;
}

}  // namespace talvo::viewer

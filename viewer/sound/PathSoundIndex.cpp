/*
 * Flattens a path into positions and records which sounds start at each. Build gives every step
 * one position for its own sounds, followed by one position per action, and keeps in offsets_
 * where each step's run begins. The queries turn (step, action) into that flat index and compare
 * it with each sound's start and path length, so Build must run first and again whenever the steps
 * change.
 */
#include "viewer/sound/PathSoundIndex.h"

namespace talvo::viewer {

void PathSoundIndex::Build(const std::vector<PathStep>& steps) {
    starting_.clear();
    offsets_.clear();
    hasSounds_ = false;
    int32_t serial = 0;
    const auto add = [&](const std::vector<ZPathSound>& sounds) {
        std::vector<Entry>& list = starting_.emplace_back();
        for (const ZPathSound& sound : sounds) list.push_back({.sound = sound, .serial = serial++});
        hasSounds_ = hasSounds_ || !sounds.empty();
    };
    for (const PathStep& step : steps) {
        // Example: a step with two actions, then a step with none, gives offsets_ [0, 3] and four
        // lists in starting_. Action index 0 is the step's own position.
        offsets_.push_back(static_cast<int32_t>(starting_.size()));
        add(step.sounds);
        for (const ZPathAction& action : step.actions) add(action.sounds);
    }
}

int32_t PathSoundIndex::GetFlatIndex(int32_t step, int32_t action) const {
    if (step < 0 || static_cast<size_t>(step) >= offsets_.size()) return -1;
    return offsets_[static_cast<size_t>(step)] + action;
}

std::vector<PathSoundIndex::Entry> PathSoundIndex::GetActiveSounds(int32_t step, int32_t action) const {
    std::vector<Entry> active;
    const int32_t f = GetFlatIndex(step, action);
    for (int32_t i = 0; i <= f && static_cast<size_t>(i) < starting_.size(); ++i) {
        for (const Entry& e : starting_[static_cast<size_t>(i)]) {
            // A sound that starts at 1 with path length 2 is active at 1 and 2; a sound of length
            // 0 is never active.
            if (f < i + e.sound.pathLength) active.push_back(e);
        }
    }
    return active;
}

std::vector<PathSoundIndex::Entry> PathSoundIndex::GetInactiveSounds(int32_t step, int32_t action) const {
    std::vector<Entry> inactive;
    const int32_t f = GetFlatIndex(step, action);
    for (size_t i = 0; i < starting_.size(); ++i) {
        const auto start = static_cast<int32_t>(i);
        for (const Entry& e : starting_[i]) {
            // These are exactly the entries GetActiveSounds leaves out, so an invalid position
            // (-1) lists every sound.
            if (f < start || f >= start + e.sound.pathLength) inactive.push_back(e);
        }
    }
    return inactive;
}

bool PathSoundIndex::HasSoundStartingAt(int32_t step, int32_t action) const {
    const int32_t f = GetFlatIndex(step, action);
    // An action beyond its step's own would land on a later step's position.
    if (f < 0 || action < 0 || static_cast<size_t>(f) >= starting_.size()) return false;
    if (static_cast<size_t>(step) + 1 < offsets_.size() && f >= offsets_[static_cast<size_t>(step) + 1]) return false;
    return !starting_[static_cast<size_t>(f)].empty();
}

}  // namespace talvo::viewer

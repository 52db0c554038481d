#pragma once
// Runs animation clips side by side on the frame clock: each starts on the first update after it
// was added, fires its events once in time order, and is dropped when it has run its course or
// was removed by id.

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "viewer/navigation/anim/AnimationClip.h"

namespace talvo::viewer {

class AnimationPlayer {
public:
    // Ids start at 1.
    int32_t Add(anim::AnimationClip clip);
    // The entry goes at the next Update or Count; an unknown id does nothing.
    void Remove(int32_t id) { removed_.insert(id); }
    // The clips still running; non-zero means still animating.
    int32_t Count();
    // True when there were clips to run. Clip tracks and events may add and remove clips.
    bool Update(double timeSeconds);

private:
    struct Entry {
        int32_t id;
        anim::AnimationClip clip;
        double startTime = 0.0;
        bool started = false;
    };

    void DropRemoved();
    void RemoveAt(size_t index);

    std::vector<std::unique_ptr<Entry>> entries_;
    // Clips added while an update runs wait for the next one.
    std::vector<std::unique_ptr<Entry>> added_;
    std::unordered_set<int32_t> removed_;
    int32_t lastId_ = 0;
    double lastTime_ = -1.0;
    bool updating_ = false;
};

}  // namespace talvo::viewer

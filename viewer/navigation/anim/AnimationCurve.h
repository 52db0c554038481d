#pragma once
// A keyframed float: key values at never-decreasing times, each segment shaped by its timing
// function; optionally looping over its time range.

#include <functional>
#include <vector>

#include "viewer/navigation/anim/AnimationClip.h"
#include "viewer/navigation/anim/CubicBezier.h"

namespace talvo::viewer::anim {

// A key time, absolute or counted from the last key.
struct KeyTime {
    bool relative = false;
    float time = 0.0f;
};

class AnimationCurve {
public:
    AnimationCurve(float firstValue, float firstTime, bool loop = false)
        : values_{firstValue}, times_{firstTime}, loop_(loop) {}

    // A key earlier than the last one is dropped; an equal time is kept.
    void AddKey(float value, KeyTime time, TimingFunction timing);
    float Sample(float t) const;

    float GetLastTime() const { return times_.back(); }
    bool IsLooping() const { return loop_; }
    size_t GetKeyCount() const { return values_.size(); }

private:
    std::vector<float> values_;
    std::vector<float> times_;
    std::vector<TimingFunction> timings_;  // entry i - 1 shapes the segment to key i
    bool loop_ = false;
};

// A track that sets the curve's value at each clip time; it lasts until the curve's last key, or
// for ever when the curve loops.
void AddCurve(AnimationClip& clip, AnimationCurve curve, std::function<void(float)> setter);

}  // namespace talvo::viewer::anim

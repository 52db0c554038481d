#pragma once
// Decides which path sounds play at each path position: on arrival the sounds active there start
// (the one that started last leads at full volume, the others play at 0.6 underneath) and the
// others fade out; when the leading sound is released the next one down takes the lead.

#include <cstdint>
#include <vector>

#include "viewer/kesto/MultiChannelAudioPlayer.h"
#include "viewer/scene/PathPosition.h"
#include "viewer/sound/PathSoundIndex.h"
#include "viewer/scene/ZPath.h"

namespace talvo::viewer::kesto {

class StepAudioSequencer {
public:
    static constexpr double kLeadVolume = 1.0;
    static constexpr double kBackgroundVolume = 0.6;

    // The player outlives the sequencer.
    StepAudioSequencer(const std::vector<PathStep>& steps, IMultiChannelAudioPlayer& player);

    // On another step (the action is not compared): stops everything and starts the position's sounds.
    void Restart(const PathPosition& position);
    // On another position: fades out what is not active there and starts the position's sounds.
    void GoTo(const PathPosition& position);
    // Once per frame, with the frame time in seconds.
    void Update(double timeSeconds);
    bool HasSoundsAt(const PathPosition& position) const;
    bool HasAnySound() const { return index_.HasSounds(); }
    const PathPosition& GetPosition() const { return position_; }

private:
    void StartSoundsAt(const PathPosition& position);

    double lastTime_ = -1.0;
    PathSoundIndex index_;
    IMultiChannelAudioPlayer& player_;
    PathPosition position_ = kInvalidPathPosition;
};

}  // namespace talvo::viewer::kesto

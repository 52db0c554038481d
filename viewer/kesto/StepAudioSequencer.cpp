/*
 * Drives a multi-channel audio player from a per-step sound index, built once from the path steps.
 * Restart and GoTo record the new position, and both end in StartSoundsAt, which plays each sound
 * active there under its serial as the channel key. Update advances the player by the time elapsed
 * since the last frame. When channels are released, Update hands the lead volume to the latest
 * active sound still playing.
 */
#include "viewer/kesto/StepAudioSequencer.h"

#include <algorithm>

namespace talvo::viewer::kesto {

StepAudioSequencer::StepAudioSequencer(const std::vector<PathStep>& steps, IMultiChannelAudioPlayer& player)
    : player_(player) {
    index_.Build(steps);
}

void StepAudioSequencer::Restart(const PathPosition& position) {
    // Another action within the same step does nothing here and leaves position_ unchanged.
    if (position.step == position_.step) return;
    position_ = position;
    player_.StopAll();
    StartSoundsAt(position);
}

void StepAudioSequencer::GoTo(const PathPosition& position) {
    if (position == position_) return;
    position_ = position;
    // Only sounds not active at the new position fade out. Sounds still active are handed to the
    // player again below under the same key.
    for (const PathSoundIndex::Entry& sound : index_.GetInactiveSounds(position.step, position.action)) {
        player_.FadeOut(sound.serial);
    }
    StartSoundsAt(position);
}

void StepAudioSequencer::StartSoundsAt(const PathPosition& position) {
    const std::vector<PathSoundIndex::Entry> sounds = index_.GetActiveSounds(position.step, position.action);
    for (size_t i = 0; i < sounds.size(); ++i) {
        const PathSoundIndex::Entry& sound = sounds[i];
        player_.PlayStepSound({.asset = sound.sound.media,
                               .key = sound.serial,
                               .volume = i + 1 == sounds.size() ? kLeadVolume : kBackgroundVolume,
                               .loop = sound.sound.loop});
    }
}

void StepAudioSequencer::Update(double timeSeconds) {
    // The first frame measures zero elapsed time.
    if (lastTime_ < 0.0) lastTime_ = timeSeconds;
    const auto elapsed = static_cast<float>(timeSeconds - lastTime_);
    lastTime_ = timeSeconds;
    const std::vector<int32_t> released = player_.Update(elapsed);
    // There is work only when a channel was released, and only at a valid position, where active
    // sounds can be looked up.
    if (released.empty() || !IsValidPosition(position_)) return;
    // The latest sound still playing at the position takes the lead.
    const std::vector<PathSoundIndex::Entry> active = index_.GetActiveSounds(position_.step, position_.action);
    for (auto it = active.rbegin(); it != active.rend(); ++it) {
        if (std::find(released.begin(), released.end(), it->serial) == released.end()) {
            player_.SetChannelVolume(it->serial, kLeadVolume);
            return;
        }
    }
}

bool StepAudioSequencer::HasSoundsAt(const PathPosition& position) const {
    return !index_.GetActiveSounds(position.step, position.action).empty();
}

}  // namespace talvo::viewer::kesto

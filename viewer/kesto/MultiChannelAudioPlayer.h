#pragma once
// Plays several path sounds at once, one sound channel per sound (by the sound's key), and fades
// sounds out over half a second. The player does not watch its channels: a sound that ends by
// itself keeps its channel until it is faded out or stopped.

#include <cstdint>
#include <vector>

#include "viewer/assets/refs/MediaAsset.h"
#include "viewer/sound/SoundManager.h"

namespace talvo::viewer::kesto {

struct StepSoundRequest {
    MediaAsset asset;
    int32_t key = 0;  // the sound's serial number in the path sound index
    double volume = 1.0;
    bool loop = false;
};

class IMultiChannelAudioPlayer {
public:
    virtual void PlayStepSound(const StepSoundRequest& request) = 0;
    // True when every channel had been playing (also with none).
    virtual bool StopAll() = 0;
    // False, and no change, for a key without a playing channel.
    virtual bool FadeOut(int32_t key) = 0;
    virtual void SetChannelVolume(int32_t key, double volume) = 0;
    // Advances the fades and releases the channels that neither play nor fade; returns their keys.
    virtual std::vector<int32_t> Update(float elapsedSeconds) = 0;
    virtual ~IMultiChannelAudioPlayer() = default;
};

class MultiChannelAudioPlayer final : public IMultiChannelAudioPlayer {
public:
    static constexpr float kFadeSeconds = 0.5f;

    // The sound manager outlives the player.
    explicit MultiChannelAudioPlayer(SoundManager& soundManager) : soundManager_(soundManager) {}
    ~MultiChannelAudioPlayer() override;
    MultiChannelAudioPlayer(const MultiChannelAudioPlayer&) = delete;
    MultiChannelAudioPlayer& operator=(const MultiChannelAudioPlayer&) = delete;

    void PlayStepSound(const StepSoundRequest& request) override;
    bool StopAll() override;
    bool FadeOut(int32_t key) override;
    void SetChannelVolume(int32_t key, double volume) override;
    std::vector<int32_t> Update(float elapsedSeconds) override;

private:
    struct Entry {
        int32_t key = 0;
        ISoundChannel* channel = nullptr;  // made by the sound manager, given back when the entry goes
        bool playing = false;
        bool fading = false;
        float fadeRemaining = 0.0f;
        MediaAsset asset;
    };

    Entry* Find(int32_t key);
    void Release(Entry& entry);

    SoundManager& soundManager_;
    std::vector<Entry> entries_;
};

}  // namespace talvo::viewer::kesto

#pragma once
// The viewer's sounds: the durations of the document's sounds, the master volume and the channels
// that play them through media players the host supplies. Without a player from the host a channel
// logs the failure and stays silent: every query answers false and nothing pretends to play.
// Main thread only.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "assets/refs/MediaAsset.h"
#include "foundation/host/MediaPlayer.h"

namespace talvo::tinyzdom2 {
class HasSound;
}

namespace talvo::viewer {

class Asset;
class AssetManager;

// The kind of host player that plays a sound.
inline constexpr int32_t kSoundPlayerKind = 0;

class ISoundChannel {
public:
    virtual ~ISoundChannel() = default;
    virtual MediaAsset GetDescriptor() const = 0;
    virtual void Load(const MediaAsset& media) = 0;
    virtual void Unload() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual void SetLooping(bool looping) = 0;
    virtual bool IsLoaded() const = 0;
    virtual bool IsReady() const = 0;
    virtual bool IsPlaying() const = 0;
    // Applies the manager's master volume again.
    virtual void UpdateChannelVolume() = 0;
};

class SoundManager {
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Records every sound of the document with its length; the asset manager fetches the files
    // when a channel loads one.
    void RegisterSounds(const std::vector<const tinyzdom2::HasSound*>& sounds, AssetManager& assets);
    // Milliseconds registered for the sound, 0 for one that is not registered.
    int32_t GetSoundDuration(const MediaAsset& media) const;
    // The file of a sound that a channel holds; null while none does.
    Asset* FindAsset(const MediaAsset& media) const;

    // A new channel owned by the manager (one that never plays while audio is off).
    ISoundChannel* CreateChannel();
    void DestroyChannel(ISoundChannel* channel);
    // Every channel and every registered sound.
    void Reset();
    const std::vector<ISoundChannel*>& GetChannels() const { return channelList_; }

    void SetAudioEnabled(bool enabled) { audioEnabled_ = enabled; }
    bool IsAudioEnabled() const { return audioEnabled_; }
    void SetVolume(float volume);
    float GetVolume() const { return volume_; }

private:
    std::vector<std::unique_ptr<ISoundChannel>> channels_;
    std::vector<ISoundChannel*> channelList_;
    std::vector<std::pair<MediaAsset, int32_t>> durations_;
    float volume_ = 1.0f;
    bool audioEnabled_ = true;
};

}  // namespace talvo::viewer

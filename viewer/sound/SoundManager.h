#pragma once
// The viewer's sounds: it makes and owns every sound channel, holds the master volume and the
// audio-enabled flag, knows the duration of each registered document sound, and saves and
// restores its master volume with the viewer state. Channels play through the host's media
// players; with audio off, or where the host gives no player, they are silent. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "assets/refs/MediaAsset.h"
#include "document/generated/ModelFwd.h"
#include "viewer/sound/SoundChannel.h"

namespace talvo::viewer {

class Asset;
class AssetManager;

class SoundManager {
public:
    // Makes the channel behind CreateChannel while audio is enabled.
    using ChannelFactory = std::function<std::unique_ptr<ISoundChannel>(SoundManager&)>;

    // Without a factory, channels play through the host's media players.
    explicit SoundManager(ChannelFactory factory = {});
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // A new channel, kept in the manager's list; a silent one while audio is off.
    ISoundChannel* CreateChannel();
    // A new channel with the sound loaded.
    ISoundChannel* LoadSound(const MediaAsset& asset);
    // Deletes the channel and leaves its place in the list empty (null), so that the places of the
    // others stay; a channel the list does not hold is ignored.
    void DestroyChannel(ISoundChannel* channel);
    void DestroyAllChannels();
    // In order of creation; destroyed channels leave a null in their place.
    const std::vector<ISoundChannel*>& GetChannels() const { return channelList_; }
    // Pauses every channel; ResumeAll plays again those that are paused then.
    void PauseAll();
    void ResumeAll();
    // Every channel and every registered sound (the viewer resets it with the presentation).
    void Reset();

    float GetMasterVolume() const { return masterVolume_; }
    // Clamped to 0..1 and applied to every channel.
    void SetMasterVolume(float volume);
    bool IsAudioEnabled() const { return audioEnabled_; }
    void SetAudioEnabled(bool enabled) { audioEnabled_ = enabled; }

    // Remembers each sound's media length (milliseconds) by its asset.
    void RegisterSounds(const std::vector<const tinyzdom2::HasSound*>& sounds);
    // The asset manager will fetch the files when channels load them; today the players take the
    // sound's own address.
    void RegisterSounds(const std::vector<const tinyzdom2::HasSound*>& sounds, AssetManager& assets);
    void RegisterSoundDuration(const MediaAsset& asset, int32_t durationMs);
    // 0 for a sound that was not registered.
    int32_t GetSoundDuration(const MediaAsset& asset) const;
    // The downloaded file of a sound a channel holds; null while sounds play from their address.
    Asset* FindAsset(const MediaAsset& asset) const;

    // Adds "master_volume" and, with at least one channel, "sounds": one element a place of the
    // channel list (null for an empty place or a channel without a player).
    void SaveState(Json::Value& object) const;
    // Reads them back into the channels that exist, in the same places; it makes no channel. A
    // missing master volume is the default 1.0; one of another type leaves the volume as it is.
    void LoadState(const Json::Value& object);

private:
    ChannelFactory factory_;
    std::vector<std::unique_ptr<ISoundChannel>> channels_;
    std::vector<ISoundChannel*> channelList_;
    float masterVolume_ = 1.0f;
    bool audioEnabled_ = true;
    std::map<std::string, int32_t> durations_;  // by the asset's cache name
};

}  // namespace talvo::viewer

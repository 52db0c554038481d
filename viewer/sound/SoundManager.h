#pragma once
// The viewer's sounds: it makes and owns every sound channel, holds the master volume and the
// audio-enabled flag, registers the document's sounds with the asset manager (where each sound's
// file is, its media length, and which channels wait for it), and saves and restores its channels
// with the viewer state. Channels play through the host's media players; with audio off, or where
// the host gives no player, they are silent. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <json/value.h>

#include "document/generated/ModelFwd.h"
#include "viewer/assets/observers/Asset.h"
#include "viewer/assets/refs/MediaAsset.h"
#include "viewer/sound/ISoundChannel.h"

namespace talvo::viewer {

class AssetManager;

// Field-wise: FNV-1a of each of the four strings, combined in order.
struct MediaAssetHash {
    size_t operator()(const MediaAsset& asset) const;
};

class SoundManager {
public:
    // Makes the channel behind CreateChannel while audio is enabled.
    using ChannelFactory = std::function<std::unique_ptr<ISoundChannel>(SoundManager&)>;
    // Asks for a sound's file: the asset manager's RequestSound, or a test's stand-in.
    using SoundRequester =
        std::function<AssetObserver(const MediaAsset& asset, const std::string& audioType, AssetObserver::Callback)>;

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
    // Every channel and every registered sound (the viewer clears it with the presentation).
    void Clear();

    float GetMasterVolume() const { return masterVolume_; }
    // Clamped to 0..1 and applied to every channel.
    void SetMasterVolume(float volume);
    bool IsAudioEnabled() const { return audioEnabled_; }
    void SetAudioEnabled(bool enabled) { audioEnabled_ = enabled; }

    // Requests each sound's file, in list order, and registers those the asset manager made an
    // asset for; a sound registered before keeps its first registration. Channels waiting for a
    // sound run what they were asked once its asset is ready.
    void RegisterSounds(const std::vector<const tinyzdom2::HasSound*>& sounds, AssetManager& assets);
    void RegisterSounds(const std::vector<const tinyzdom2::HasSound*>& sounds, const SoundRequester& request);
    // The document's media length of a registered sound; 0 for one that is not.
    int32_t GetMediaLength(const MediaAsset& asset) const;
    bool IsSoundRegistered(const MediaAsset& asset) const { return registrations_.contains(asset); }
    // What a player of the sound loads: its URL when the asset streams, else its local file; empty
    // for a sound that is not registered.
    std::string GetSoundPath(const MediaAsset& asset) const;
    // The registered sound's asset; null when it is not registered or its request made none.
    Asset* GetSoundAsset(const MediaAsset& asset) const;
    // Registered, with an asset that is ready.
    bool IsSoundReady(const MediaAsset& asset) const { return IsAssetReady(GetSoundAsset(asset)); }
    // A channel found no player to make (a run without the host's players): logged once a manager.
    void TellNoPlayer();

    // Adds "master_volume" and, with at least one channel, "sounds": one element a place of the
    // channel list (null for an empty place or a channel without a player).
    void SaveState(Json::Value& object) const;
    // Reads them back into the channels that exist, in the same places; it makes no channel. A
    // missing master volume is the default 1.0; one of another type leaves the volume as it is.
    void LoadState(const Json::Value& object);

private:
    struct Registration {
        std::string path;
        int32_t mediaLength = 0;
        AssetObserver observer;  // keeps the request alive; dropping it detaches the callback
    };

    void OnSoundAssetChanged(const MediaAsset& sound, Asset* asset);

    ChannelFactory factory_;
    std::vector<std::unique_ptr<ISoundChannel>> channels_;
    std::vector<ISoundChannel*> channelList_;
    float masterVolume_ = 1.0f;
    bool audioEnabled_ = true;
    bool noPlayerTold_ = false;
    std::unordered_map<MediaAsset, Registration, MediaAssetHash> registrations_;
};

}  // namespace talvo::viewer

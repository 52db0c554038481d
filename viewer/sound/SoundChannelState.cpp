/*
 * Turns one sound channel into a JSON element and back. Saving reads the channel's asset and
 * playback queries. Loading reads each member with a fallback for missing or wrongly typed values,
 * then replays Load, SetLooping, Play, SeekTo, Pause and SetVolume in that order. On a channel
 * still waiting for its sound, these calls queue and run in the same order.
 */
#include "viewer/sound/SoundChannelState.h"

#include <algorithm>

#include "foundation/log/Log.h"

namespace talvo::viewer {
namespace {

// The state comes from a file: a member that is missing or of another type reads as its default.
std::string ReadString(const Json::Value& element, const char* name) {
    const Json::Value& value = element[name];
    return value.isString() ? value.asString() : std::string();
}

bool ReadBool(const Json::Value& element, const char* name) {
    const Json::Value& value = element[name];
    return value.isBool() && value.asBool();
}

int32_t ReadInt(const Json::Value& element, const char* name, int32_t fallback) {
    const Json::Value& value = element[name];
    return value.isInt() ? value.asInt() : fallback;
}

float ReadVolume(const Json::Value& element, const char* name) {
    const Json::Value& value = element[name];
    // A state written without a volume plays at the default level, not silently.
    if (!value.isNumeric()) return 1.0f;
    // Example: a saved 1.5 restores as 1.0.
    return static_cast<float>(std::clamp(value.asDouble(), 0.0, 1.0));
}

}  // namespace

void SaveChannelState(ISoundChannel& channel, Json::Value& element) {
    // Without a player nothing is written, and the element stays as the caller passed it.
    if (!channel.IsLoaded()) return;
    const MediaAsset asset = channel.GetDescriptor();
    element["asset_source_filename"] = asset.GetSourceFilename();
    element["online_asset_id"] = asset.GetOnlineAssetId();
    element["offline_asset_id"] = asset.GetOfflineAssetId();
    element["online_asset_url"] = asset.GetOnlineAssetUrl();
    element["is_playing"] = channel.IsPlaying();
    element["is_paused"] = channel.IsPaused();
    element["is_looping"] = channel.IsLooping();
    element["position"] = channel.GetPosition();
    element["volume"] = static_cast<double>(channel.GetVolume());
}

void LoadChannelState(ISoundChannel& channel, const Json::Value& element) {
    static const Json::Value kEmpty(Json::objectValue);
    // A non-object element reads as empty, so every member falls back, and it ends in the warning
    // below.
    const Json::Value& saved = element.isObject() ? element : kEmpty;
    const std::string sourceFilename = ReadString(saved, "asset_source_filename");
    const std::string onlineId = ReadString(saved, "online_asset_id");
    const std::string offlineId = ReadString(saved, "offline_asset_id");
    const std::string url = ReadString(saved, "online_asset_url");
    // A URL alone does not name a sound.
    if (onlineId.empty() && sourceFilename.empty() && offlineId.empty()) {
        log::Warn("SoundChannel::LoadChannelState: SoundChannel with invalid MediaAsset description");
        return;
    }
    const bool playing = ReadBool(saved, "is_playing");
    const bool paused = ReadBool(saved, "is_paused");
    const bool looping = ReadBool(saved, "is_looping");
    const int32_t position = ReadInt(saved, "position", 0);
    const float volume = ReadVolume(saved, "volume");

    channel.Load(MediaAsset(sourceFilename, onlineId, offlineId, url));
    // SetLooping is not queued like the other calls, so it is only made once Load has produced a
    // player.
    if (channel.IsLoaded()) channel.SetLooping(looping);
    // A paused sound is played, seeked and then paused, so it resumes from its saved position.
    if (playing || paused) {
        channel.Play();
        // Players that do not know their position saved -1: there is nowhere to seek to.
        if (position >= 0) channel.SeekTo(position);
    }
    if (paused) channel.Pause();
    // Set last; the channel multiplies it by the master volume when it applies it.
    channel.SetVolume(volume);
}

}  // namespace talvo::viewer

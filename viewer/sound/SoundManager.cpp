#include "viewer/sound/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "document/generated/Model.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "viewer/assetmanager/AssetManager.h"
#include "viewer/scene/Components.h"
#include "viewer/sound/SoundChannel.h"
#include "viewer/sound/SoundChannelState.h"

namespace talvo::viewer {

namespace {

uint32_t Fnv1a(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

void CombineHash(size_t& seed, uint32_t hash) { seed ^= hash + 0x9e3779b9u + (seed << 6) + (seed >> 2); }

}  // namespace

size_t MediaAssetHash::operator()(const MediaAsset& asset) const {
    size_t seed = 0;
    CombineHash(seed, Fnv1a(asset.GetSourceFilename()));
    CombineHash(seed, Fnv1a(asset.GetOnlineAssetId()));
    CombineHash(seed, Fnv1a(asset.GetOfflineAssetId()));
    CombineHash(seed, Fnv1a(asset.GetOnlineAssetUrl()));
    return seed;
}

SoundManager::SoundManager(ChannelFactory factory) : factory_(std::move(factory)) {
    if (!factory_) factory_ = [](SoundManager& manager) { return std::make_unique<SoundChannel>(manager); };
}

SoundManager::~SoundManager() {
    // Observers first: no asset callback may reach a channel being destroyed.
    registrations_.clear();
}

ISoundChannel* SoundManager::CreateChannel() {
    std::unique_ptr<ISoundChannel> channel = audioEnabled_ ? factory_(*this) : nullptr;
    if (channel == nullptr) channel = std::make_unique<NullSoundChannel>();
    channels_.push_back(std::move(channel));
    channelList_.push_back(channels_.back().get());
    return channelList_.back();
}

void SoundManager::DestroyChannel(ISoundChannel* channel) {
    if (channel == nullptr) return;
    // The position stays, empty: the saved state knows channels by their place in the list.
    std::replace(channelList_.begin(), channelList_.end(), channel, static_cast<ISoundChannel*>(nullptr));
    std::erase_if(channels_, [channel](const std::unique_ptr<ISoundChannel>& c) { return c.get() == channel; });
}

void SoundManager::DestroyAllChannels() {
    channelList_.clear();
    channels_.clear();
}

void SoundManager::Clear() {
    registrations_.clear();
    DestroyAllChannels();
}

ISoundChannel* SoundManager::LoadSound(const MediaAsset& asset) {
    ISoundChannel* channel = CreateChannel();
    channel->Load(asset);
    return channel;
}

void SoundManager::PauseAll() {
    for (ISoundChannel* channel : channelList_) {
        if (channel != nullptr) channel->Pause();
    }
}

void SoundManager::ResumeAll() {
    // Only what is paused plays again: stopped sounds and those never started stay silent.
    for (ISoundChannel* channel : channelList_) {
        if (channel != nullptr && channel->IsPaused()) channel->Play();
    }
}

void SoundManager::TellNoPlayer() {
    // A headless run has no players for sounds; one line says so, not one a sound.
    if (noPlayerTold_) return;
    noPlayerTold_ = true;
    log::Warn("SoundManager::TellNoPlayer: no sound player can be made here; the presentation's sounds stay silent");
}

void SoundManager::SetMasterVolume(float volume) {
    masterVolume_ = std::isnan(volume) ? masterVolume_ : std::clamp(volume, 0.0f, 1.0f);
    for (ISoundChannel* channel : channelList_) {
        if (channel != nullptr) channel->UpdateChannelVolume();
    }
}

void SoundManager::RegisterSounds(const std::vector<const tinyzdom2::HasSound*>& sounds, AssetManager& assets) {
    RegisterSounds(sounds, [&assets](const MediaAsset& asset, const std::string& audioType,
                                     AssetObserver::Callback callback) {
        return assets.RequestSound(asset, audioType, std::move(callback));
    });
}

void SoundManager::RegisterSounds(const std::vector<const tinyzdom2::HasSound*>& sounds,
                                  const SoundRequester& request) {
    for (const tinyzdom2::HasSound* sound : sounds) {
        if (sound == nullptr) continue;
        const std::string audioType = sound->GetAudioType().value_or(std::string());
        const MediaAsset asset = MediaAssetFromDocument(*sound);
        AssetObserver observer =
            request(asset, audioType, [this, asset](Asset* changed) { OnSoundAssetChanged(asset, changed); });
        Asset* file = observer.GetAsset();
        if (file == nullptr) continue;  // the asset manager made no asset: the sound is not registered
        // The first registration of a sound stays; this one's request is dropped with its observer.
        if (registrations_.contains(asset)) continue;
        std::string path = file->streamed ? file->url : FileSystem::Get().ToNativePath(file->localPath);
        registrations_.emplace(asset, Registration{std::move(path), sound->GetMediaLength(), std::move(observer)});
    }
}

void SoundManager::OnSoundAssetChanged(const MediaAsset& sound, Asset* asset) {
    // Every state but failed counts as ready: a failed file never releases its channels.
    if (asset == nullptr || asset->GetState() == AssetState::Failed) return;
    // A channel may be destroyed by what it runs: walk a copy of the list.
    const std::vector<ISoundChannel*> channels = channelList_;
    for (ISoundChannel* channel : channels) {
        if (channel == nullptr || std::find(channelList_.begin(), channelList_.end(), channel) == channelList_.end()) {
            continue;
        }
        if (channel->GetDescriptor() == sound) channel->RunPendingOperations();
    }
}

int32_t SoundManager::GetMediaLength(const MediaAsset& asset) const {
    const auto found = registrations_.find(asset);
    return found != registrations_.end() ? found->second.mediaLength : 0;
}

std::string SoundManager::GetSoundPath(const MediaAsset& asset) const {
    const auto found = registrations_.find(asset);
    return found != registrations_.end() ? found->second.path : std::string();
}

Asset* SoundManager::GetSoundAsset(const MediaAsset& asset) const {
    const auto found = registrations_.find(asset);
    return found != registrations_.end() ? found->second.observer.GetAsset() : nullptr;
}

void SoundManager::SaveState(Json::Value& object) const {
    object["master_volume"] = static_cast<double>(masterVolume_);
    for (size_t i = 0; i < channelList_.size(); ++i) {
        // Asking for element i makes the array and fills the places before it with null.
        if (channelList_[i] != nullptr) SaveChannelState(*channelList_[i], object["sounds"][static_cast<Json::ArrayIndex>(i)]);
    }
}

void SoundManager::LoadState(const Json::Value& object) {
    // The state comes from a file: a member of the wrong type counts as missing.
    if (!object.isObject()) return;
    const Json::Value& master = object["master_volume"];
    if (master.isNull()) {
        masterVolume_ = 1.0f;  // a state written without it restores the default, not silence
    } else if (master.isNumeric()) {
        masterVolume_ = static_cast<float>(std::clamp(master.asDouble(), 0.0, 1.0));
    }
    // Each restored channel applies the master volume with its own.
    const Json::Value& sounds = object["sounds"];
    static const Json::Value kNull;
    for (size_t i = 0; i < channelList_.size(); ++i) {
        if (channelList_[i] == nullptr) continue;
        const auto index = static_cast<Json::ArrayIndex>(i);
        const Json::Value& element = sounds.isArray() && index < sounds.size() ? sounds[index] : kNull;
        LoadChannelState(*channelList_[i], element);
    }
}

}  // namespace talvo::viewer

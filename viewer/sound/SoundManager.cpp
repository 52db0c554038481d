#include "viewer/sound/SoundManager.h"

#include <algorithm>
#include <cmath>

#include "document/generated/Model.h"
#include "engine/media/MediaPlayerFactory.h"
#include "foundation/log/Log.h"
#include "viewer/scene/Components.h"
#include "viewer/sound/SoundChannelState.h"

namespace talvo::viewer {

namespace {

// What a channel is while audio is off: it remembers nothing and plays nothing.
class SilentSoundChannel final : public ISoundChannel {
public:
    void Load(const MediaAsset&) override {}
    void Unload() override {}
    void Play() override {}
    void Pause() override {}
    void Stop() override {}
    void SeekTo(int32_t) override {}
    int32_t GetPosition() override { return 0; }
    bool IsPlaying() override { return false; }
    bool IsPaused() override { return false; }
    bool IsLooping() override { return false; }
    bool IsLoaded() override { return false; }
    bool IsReady() override { return false; }
    void SetVolume(float) override {}
    float GetVolume() override { return 0.0f; }
    void SetLooping(bool) override {}
    void UpdateChannelVolume() override {}
    MediaAsset GetDescriptor() override { return {}; }
};

// A channel over one of the host's media players, loaded from the asset's address.
class HostSoundChannel final : public ISoundChannel {
public:
    explicit HostSoundChannel(SoundManager& manager) : manager_(manager) {}

    void Load(const MediaAsset& asset) override {
        Unload();
        asset_ = asset;
        const std::string& url = !asset.GetOnlineAssetUrl().empty() ? asset.GetOnlineAssetUrl() : asset.GetSourceFilename();
        player_ = CreateMediaPlayer(MediaPlayerKind::kSound);
        if (player_ == nullptr) {
            log::Error("SoundChannel::Load: couldn't create media player for %s", url);
            return;
        }
        player_->Load(url);
        player_->SetLooping(looping_);
        UpdateChannelVolume();
    }
    void Unload() override {
        if (player_ != nullptr) player_->Stop();
        player_.reset();
        asset_ = MediaAsset();
        ready_ = false;
    }
    void Play() override {
        if (player_ == nullptr) return;
        // A player that already plays would start over on a second play.
        if (!player_->IsPlaying()) player_->Play();
        ready_ = true;
    }
    void Pause() override {
        if (player_ != nullptr) player_->Pause();
    }
    void Stop() override {
        if (player_ != nullptr) player_->Stop();
        ready_ = false;
    }
    void SeekTo(int32_t position) override {
        if (player_ != nullptr) player_->SeekTo(position);
    }
    int32_t GetPosition() override { return player_ != nullptr ? player_->GetPosition() : 0; }
    bool IsPlaying() override { return player_ != nullptr && player_->IsPlaying(); }
    bool IsPaused() override { return player_ != nullptr && player_->IsPaused(); }
    bool IsLooping() override { return player_ != nullptr && player_->IsLooping(); }
    bool IsLoaded() override { return player_ != nullptr; }
    bool IsReady() override { return player_ != nullptr && ready_; }
    void SetVolume(float volume) override {
        volume_ = volume;
        UpdateChannelVolume();
    }
    float GetVolume() override { return volume_; }
    void SetLooping(bool looping) override {
        looping_ = looping;
        if (player_ != nullptr) player_->SetLooping(looping);
    }
    void UpdateChannelVolume() override {
        if (player_ != nullptr) player_->SetVolume(volume_ * manager_.GetMasterVolume());
    }
    MediaAsset GetDescriptor() override { return asset_; }

private:
    SoundManager& manager_;
    std::unique_ptr<MediaPlayer> player_;
    MediaAsset asset_;
    float volume_ = 1.0f;
    bool looping_ = false;
    bool ready_ = false;
};

}  // namespace

SoundManager::SoundManager(ChannelFactory factory) : factory_(std::move(factory)) {
    if (!factory_) factory_ = [](SoundManager& manager) { return std::make_unique<HostSoundChannel>(manager); };
}

SoundManager::~SoundManager() = default;

ISoundChannel* SoundManager::CreateChannel() {
    std::unique_ptr<ISoundChannel> channel = audioEnabled_ ? factory_(*this) : nullptr;
    if (channel == nullptr) channel = std::make_unique<SilentSoundChannel>();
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

void SoundManager::Reset() {
    DestroyAllChannels();
    durations_.clear();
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

void SoundManager::SetMasterVolume(float volume) {
    masterVolume_ = std::isnan(volume) ? masterVolume_ : std::clamp(volume, 0.0f, 1.0f);
    for (const auto& c : channels_) c->UpdateChannelVolume();
}

void SoundManager::RegisterSounds(const std::vector<const tinyzdom2::HasSound*>& sounds) {
    for (const tinyzdom2::HasSound* sound : sounds) {
        if (sound != nullptr) RegisterSoundDuration(MediaAssetFromDocument(*sound), sound->GetMediaLength());
    }
}

void SoundManager::RegisterSounds(const std::vector<const tinyzdom2::HasSound*>& sounds, AssetManager&) {
    RegisterSounds(sounds);
}

Asset* SoundManager::FindAsset(const MediaAsset&) const { return nullptr; }

void SoundManager::RegisterSoundDuration(const MediaAsset& asset, int32_t durationMs) {
    durations_[GetMediaAssetCacheName(asset)] = durationMs;
}

int32_t SoundManager::GetSoundDuration(const MediaAsset& asset) const {
    const auto found = durations_.find(GetMediaAssetCacheName(asset));
    return found != durations_.end() ? found->second : 0;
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

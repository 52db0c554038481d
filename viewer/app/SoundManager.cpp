/*
 * Keeps the sound channels the presentation plays through and the lengths of the sounds registered
 * from the document. Channels are owned in channels_ and listed as interface pointers in
 * channelList_. SetVolume walks that list, so each channel multiplies its own volume by the
 * manager's. Each channel holds a reference back to the manager that owns it.
 */
#include "viewer/app/SoundManager.h"

#include <algorithm>

#include "document/generated/Model.h"
#include "foundation/host/MediaPlayerFactory.h"
#include "foundation/log/Log.h"
#include "viewer/scene/Components.h"

namespace talvo::viewer {
namespace {

// Plays through a player of the host; without one it stays unloaded and silent.
class HostSoundChannel final : public ISoundChannel {
public:
    // enabled is fixed at creation from the manager's audio flag, so later changes to that flag
    // leave existing channels as they are.
    HostSoundChannel(const SoundManager& manager, bool enabled) : manager_(manager), enabled_(enabled) {}

    MediaAsset GetDescriptor() const override { return media_; }
    void Load(const MediaAsset& media) override {
        // The media is kept even when disabled or without a player, so GetDescriptor still reports
        // it.
        media_ = media;
        if (!enabled_) return;
        MediaPlayerFactory* factory = GetMediaPlayerFactory();
        player_ = factory != nullptr ? factory->CreatePlayer(kSoundPlayerKind) : nullptr;
        if (player_ == nullptr) {
            log::Error("SoundChannel::Load: no media player for the sound %s", media.GetSourceFilename());
            return;
        }
        player_->Load(media.GetSourceFilename());
        // A fresh player gets the current combined volume at once.
        UpdateChannelVolume();
    }
    void Unload() override { player_.reset(); }
    void Play() override {
        if (player_ != nullptr) player_->Play();
    }
    void Pause() override {
        if (player_ != nullptr) player_->Pause();
    }
    void Stop() override {
        if (player_ != nullptr) player_->Stop();
    }
    void SetVolume(float volume) override {
        volume_ = volume;
        UpdateChannelVolume();
    }
    void SetLooping(bool looping) override {
        if (player_ != nullptr) player_->SetLooping(looping);
    }
    bool IsLoaded() const override { return player_ != nullptr; }
    bool IsReady() const override { return player_ != nullptr; }
    bool IsPlaying() const override { return player_ != nullptr && player_->IsPlaying(); }
    void UpdateChannelVolume() override {
        // A channel at 0.5 under a manager at 0.8 plays at 0.4.
        if (player_ != nullptr) player_->SetVolume(volume_ * manager_.GetVolume());
    }

private:
    const SoundManager& manager_;
    bool enabled_;
    MediaAsset media_;
    std::unique_ptr<MediaPlayer> player_;
    float volume_ = 1.0f;
};

}  // namespace

SoundManager::SoundManager() = default;
SoundManager::~SoundManager() = default;

void SoundManager::RegisterSounds(const std::vector<const tinyzdom2::HasSound*>& sounds, AssetManager&) {
    for (const tinyzdom2::HasSound* sound : sounds) {
        if (sound == nullptr) continue;
        MediaAsset media = MediaAssetFromDocument(*sound);
        // A linear search on equality; for a duplicate, the first registered length is kept.
        const bool known = std::any_of(durations_.begin(), durations_.end(),
                                       [&media](const auto& entry) { return entry.first == media; });
        if (!known) durations_.emplace_back(std::move(media), sound->GetMediaLength());
    }
}

int32_t SoundManager::GetSoundDuration(const MediaAsset& media) const {
    for (const auto& [registered, duration] : durations_) {
        if (registered == media) return duration;
    }
    // An unregistered sound reads as 0.
    return 0;
}

Asset* SoundManager::FindAsset(const MediaAsset&) const { return nullptr; }

ISoundChannel* SoundManager::CreateChannel() {
    // Both lists grow together, keeping them in the same order.
    channels_.push_back(std::make_unique<HostSoundChannel>(*this, audioEnabled_));
    channelList_.push_back(channels_.back().get());
    return channelList_.back();
}

void SoundManager::DestroyChannel(ISoundChannel* channel) {
    // A pointer this manager did not create matches nothing and changes nothing.
    std::erase(channelList_, channel);
    std::erase_if(channels_, [channel](const auto& owned) { return owned.get() == channel; });
}

void SoundManager::Reset() {
    // Every channel handed out is destroyed here, so pointers callers kept no longer refer to live
    // channels.
    channelList_.clear();
    channels_.clear();
    durations_.clear();
}

void SoundManager::SetVolume(float volume) {
    // Stored first, because each channel reads the volume back through GetVolume.
    volume_ = volume;
    for (ISoundChannel* channel : channelList_) channel->UpdateChannelVolume();
}

}  // namespace talvo::viewer

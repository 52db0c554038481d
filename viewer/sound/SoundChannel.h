#pragma once
// The two channels the sound manager makes: SoundChannel plays through one of the host's sound
// players, made once the sound's file is ready; NullSoundChannel is what a channel is while audio
// is off, and plays and remembers nothing.

#include <functional>
#include <memory>
#include <vector>

#include "engine/media/MediaPlayer.h"
#include "viewer/sound/ISoundChannel.h"

namespace talvo::viewer {

class SoundManager;

class SoundChannel final : public ISoundChannel {
public:
    explicit SoundChannel(SoundManager& manager) : manager_(manager) {}

    void Load(const MediaAsset& asset) override;
    void Unload() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    void SeekTo(int32_t position) override;
    int32_t GetPosition() override { return player_ != nullptr ? player_->GetPosition() : 0; }
    bool IsPlaying() override { return player_ != nullptr && player_->IsPlaying(); }
    bool IsPaused() override { return player_ != nullptr && player_->IsPaused(); }
    bool IsLooping() override { return player_ != nullptr && player_->IsLooping(); }
    bool IsLoaded() override { return player_ != nullptr; }
    bool IsReady() override { return player_ != nullptr && ready_; }
    void SetVolume(float volume) override;
    float GetVolume() override { return volume_; }
    void SetLooping(bool looping) override;
    void UpdateChannelVolume() override;
    MediaAsset GetDescriptor() override { return descriptor_; }
    void RunPendingOperations() override;

private:
    struct Operation {
        std::function<void(SoundChannel&)> run;
        bool needsPlayer = true;  // false for the step that makes the player
    };

    // Runs the operation now when there is a player, else keeps it for RunPendingOperations.
    void RunOrQueue(Operation operation);
    void CreatePlayer();

    SoundManager& manager_;
    MediaAsset descriptor_;
    std::unique_ptr<MediaPlayer> player_;
    std::vector<Operation> pending_;
    float volume_ = 1.0f;
    bool ready_ = false;  // asked to play and not stopped since
};

class NullSoundChannel final : public ISoundChannel {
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

}  // namespace talvo::viewer

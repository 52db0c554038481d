#include "viewer/sound/SoundChannel.h"

#include <utility>

#include "engine/media/MediaPlayerFactory.h"
#include "viewer/sound/SoundManager.h"

namespace talvo::viewer {

void SoundChannel::RunOrQueue(Operation operation) {
    if (player_ != nullptr) {
        operation.run(*this);
    } else {
        pending_.push_back(std::move(operation));
    }
}

void SoundChannel::RunPendingOperations() {
    // The first operation may make the player: those after it then reach it. Without a player
    // (the host made none) they stay queued, in order.
    std::vector<Operation> operations = std::exchange(pending_, {});
    for (Operation& operation : operations) {
        if (player_ != nullptr || !operation.needsPlayer) {
            operation.run(*this);
        } else {
            pending_.push_back(std::move(operation));
        }
    }
}

void SoundChannel::Load(const MediaAsset& asset) {
    descriptor_ = asset;
    if (manager_.IsSoundReady(asset)) {
        CreatePlayer();
    } else {
        RunOrQueue({[](SoundChannel& channel) { channel.CreatePlayer(); }, false});
    }
}

void SoundChannel::CreatePlayer() {
    if (player_ != nullptr) player_->Stop();
    player_ = CreateMediaPlayer(MediaPlayerKind::Sound);
    ready_ = false;
    if (player_ == nullptr) {
        manager_.TellNoPlayer();
        return;
    }
    if (!manager_.IsSoundRegistered(descriptor_)) return;
    player_->Load(manager_.GetSoundPath(descriptor_));
    UpdateChannelVolume();
}

void SoundChannel::Unload() {
    descriptor_ = MediaAsset();
    if (player_ != nullptr) player_->Stop();
    player_.reset();
    pending_.clear();
    volume_ = 1.0f;
    ready_ = false;
}

void SoundChannel::Play() {
    RunOrQueue({[](SoundChannel& channel) {
        // A player that already plays would start over on a second play.
        if (!channel.player_->IsPlaying()) channel.player_->Play();
        channel.ready_ = true;
    }});
}

void SoundChannel::Pause() {
    RunOrQueue({[](SoundChannel& channel) { channel.player_->Pause(); }});
}

void SoundChannel::Stop() {
    RunOrQueue({[](SoundChannel& channel) {
        channel.player_->Stop();
        channel.ready_ = false;
    }});
}

void SoundChannel::SeekTo(int32_t position) {
    RunOrQueue({[position](SoundChannel& channel) { channel.player_->SeekTo(position); }});
}

void SoundChannel::SetVolume(float volume) {
    volume_ = volume;
    UpdateChannelVolume();
}

void SoundChannel::UpdateChannelVolume() {
    // The master volume is read when the step runs, not when it was asked for.
    RunOrQueue({[](SoundChannel& channel) {
        channel.player_->SetVolume(channel.manager_.GetMasterVolume() * channel.volume_);
    }});
}

void SoundChannel::SetLooping(bool looping) {
    if (player_ != nullptr) player_->SetLooping(looping);
}

}  // namespace talvo::viewer

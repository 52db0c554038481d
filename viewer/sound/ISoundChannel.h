#pragma once
// One sound of a presentation as the navigation plays it: a channel loads a media asset into a
// player, plays it looped or once, and applies its own volume times the sound manager's master
// volume. Channels are made and owned by the SoundManager. Until its sound is ready a channel has
// no player: what it is asked to do waits and runs in order once the player exists.

#include <cstdint>

#include "viewer/assets/refs/MediaAsset.h"

namespace talvo::viewer {

class ISoundChannel {
public:
    virtual ~ISoundChannel() = default;

    // Makes the player for the sound (replacing the one before).
    virtual void Load(const MediaAsset& asset) = 0;
    // Drops the player and forgets the asset.
    virtual void Unload() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    // The position is passed to the player unchanged.
    virtual void SeekTo(int32_t position) = 0;
    // The player's position; players that do not know it report -1. 0 without a player.
    virtual int32_t GetPosition() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsPaused() = 0;
    virtual bool IsLooping() = 0;
    // A player exists.
    virtual bool IsLoaded() = 0;
    // The player was asked to play (and not stopped since).
    virtual bool IsReady() = 0;
    // The channel's own volume, 0 to 1; the player gets it times the master volume.
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() = 0;
    virtual void SetLooping(bool looping) = 0;
    // Applies channel volume x master volume again (after the master volume changed).
    virtual void UpdateChannelVolume() = 0;
    // The asset loaded; empty when none.
    virtual MediaAsset GetDescriptor() = 0;
    // Runs, in order, the operations asked for while the channel waited for its sound.
    virtual void RunPendingOperations() {}
};

}  // namespace talvo::viewer

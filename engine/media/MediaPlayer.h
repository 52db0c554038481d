#pragma once
// A media player supplied by the host application (sound, video file or online video), driven
// by the engine on the main thread. The engine polls its flags; players never call back.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/base/NonCopyable.h"

namespace talvo {

// What a player plays. Hosts know their players by these numbers, so they never change; a host
// need not make a player of every kind (the desktop makes none for Vimeo).
enum class MediaPlayerKind : int32_t { YouTube = 0, Vimeo = 1, VideoFile = 2, Sound = 3 };

class MediaPlayer : private NonCopyable {
public:
    explicit MediaPlayer(MediaPlayerKind kind) : kind_(kind) {}
    virtual ~MediaPlayer() = default;

    // Players report through their flags, so a callback is accepted and dropped.
    virtual void SetCallback(int32_t /*code*/, std::function<void()> /*callback*/) {}
    virtual void Load(const std::string& path) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void SeekTo(int32_t position) = 0;
    virtual int32_t GetDuration() = 0;
    virtual int32_t GetPosition() = 0;
    // The player's kind.
    virtual MediaPlayerKind GetId() { return kind_; }
    virtual bool IsPlaying() = 0;
    virtual bool IsPaused() = 0;
    virtual bool IsLooping() = 0;
    virtual bool HasEnded() = 0;
    virtual float GetVolume() { return 1.0f; }
    virtual void SetVolume(float volume) = 0;
    virtual void SetLooping(bool looping) = 0;
    // Both return the suspended flag as it was before the call.
    virtual bool Suspend() = 0;
    virtual bool Resume() = 0;
    virtual bool IsSuspended() = 0;

protected:
    MediaPlayerKind kind_;
};

}  // namespace talvo

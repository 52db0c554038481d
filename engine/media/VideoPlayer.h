#pragma once
// A video player of the engine's video-playback service: it plays one video file on the canvas.
// The service makes and owns every player (IVideoPlayback); the viewer reaches them through
// IEngine::CreateVideoPlayer and IEngine::DestroyVideoPlayer. Positions and durations are in
// milliseconds. A player opens its file away from the caller's thread and tells its observers
// whether it opened once it knows; until then it is neither open nor failed. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/media/AudioNode.h"
#include "engine/media/MediaPort.h"

namespace talvo {

class IVideoPlayer {
public:
    // Called once with the player and whether the file opened.
    using OpenCallback = std::function<void(IVideoPlayer* player, bool opened)>;

    virtual ~IVideoPlayer() = default;

    // The outcome reaches the observers.
    virtual void Open(const std::string& path) = 0;
    // For the next Open: frames are made no larger than this (the largest picture the caller can
    // show), keeping their aspect. Players without the ability ignore it.
    virtual void LimitFrameSize(int32_t /*maxWidth*/, int32_t /*maxHeight*/) {}
    // On a player that is open or has failed the callback runs at once and 0 is returned; otherwise
    // it waits for the next Open under the id returned (1, 2, ...).
    virtual int32_t AddObserver(OpenCallback callback) = 0;
    virtual void RemoveObserver(int32_t id) = 0;
    virtual bool IsOpen() = 0;
    // The last Open failed.
    virtual bool HasFailed() = 0;
    // Advances the player's clock to `time` (seconds) and hands the frame due to `port`; paused, it
    // draws only with forceDraw. True when a frame reached the port.
    virtual bool Update(double time, IMediaPort* port, bool forceDraw) = 0;
    // The size of the frames handed to the port: the picture as it is meant to be seen (its pixel
    // aspect and rotation applied), within the frame size limit.
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual MediaFormat GetInfo() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual bool IsPlaying() = 0;
    virtual void SeekTo(int32_t ms) = 0;
    virtual int64_t GetPosition() = 0;
    virtual bool HasEnded() = 0;
    virtual int64_t GetDuration() = 0;
    // 1.0 leaves the sound as decoded; without sound nothing happens.
    virtual void SetVolume(float volume) = 0;
    // 0.0 without sound.
    virtual float GetVolume() = 0;
    // The audio graph's handle of the player's sound; null without sound.
    virtual AudioNode* HasAudio() = 0;
};

}  // namespace talvo

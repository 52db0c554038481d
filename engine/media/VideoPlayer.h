#pragma once
// A video player of the engine's video-playback service: it plays one video file on the canvas.
// The service makes and owns every player (IVideoPlayback); the viewer reaches them through
// IEngine::CreateVideoPlayer and IEngine::DestroyVideoPlayer.

namespace talvo {

class IVideoPlayer {
public:
    virtual ~IVideoPlayer() = default;
};

}  // namespace talvo

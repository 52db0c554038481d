#pragma once
// The video-playback service: it makes and owns the on-canvas video players. The media back end
// installs the factory that makes the service (see MediaServices.h); without one there is none.

#include <functional>
#include <memory>

#include "engine/media/VideoPlayer.h"

namespace talvo {

class IVideoPlayback {
public:
    virtual ~IVideoPlayback() = default;
    // A new player owned by the service, or null when its media stack did not start.
    virtual IVideoPlayer* CreatePlayer() = 0;
    // Removes and deletes the player; an unknown player is ignored.
    virtual void DestroyPlayer(IVideoPlayer* player) = 0;
    // The graphics device was recreated.
    virtual void ResetDevice() = 0;
};

using VideoPlaybackFactory = std::function<std::unique_ptr<IVideoPlayback>()>;

// A back end that lives in a module of its own, loaded on first use, offers one C entry of this
// name and type: a new service without sound, owned by the caller.
inline constexpr const char* kMakeVideoPlaybackEntry = "talvo_make_video_playback";
using MakeVideoPlaybackFunction = IVideoPlayback* (*)();

// Replaces the factory; an empty one removes it.
void SetVideoPlaybackFactory(VideoPlaybackFactory factory);
// A new service from the installed factory; null when there is no factory or it made none.
std::unique_ptr<IVideoPlayback> CreateVideoPlayback();

}  // namespace talvo

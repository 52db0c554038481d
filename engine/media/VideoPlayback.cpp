/*
 * Stores one std::function factory; an empty factory means no service can be made.
 */
#include "engine/media/VideoPlayback.h"

namespace talvo {
namespace {

VideoPlaybackFactory& InstalledFactory() {
    static VideoPlaybackFactory factory;
    return factory;
}

}  // namespace

void SetVideoPlaybackFactory(VideoPlaybackFactory factory) { InstalledFactory() = std::move(factory); }

std::unique_ptr<IVideoPlayback> CreateVideoPlayback() {
    const VideoPlaybackFactory& factory = InstalledFactory();
    // An empty std::function tests false, so no call is made and null is returned.
    return factory ? factory() : nullptr;
}

}  // namespace talvo

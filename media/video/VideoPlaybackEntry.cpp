// The entry the program finds when it loads the video back end's module.
#include "media/video/VideoPlayback.h"

extern "C" __attribute__((visibility("default"))) talvo::IVideoPlayback* talvo_make_video_playback() {
    static_assert(std::is_same_v<decltype(&talvo_make_video_playback), talvo::MakeVideoPlaybackFunction>);
    return new talvo::media::VideoPlayback(nullptr);
}

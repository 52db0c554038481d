#pragma once
// The one place a media back end plugs into the engine. The media module builds its services and
// the host installs them at start-up, before the engine starts, the way it registers the render
// system; the engine then finds them where it looks for each (the media-player factory, the
// video-playback factory, the audio engine's implementation).

#include <memory>

#include "engine/media/AudioEngine.h"
#include "engine/media/MediaPlayerFactory.h"
#include "engine/media/VideoPlayback.h"

namespace talvo {

// Every part may be missing: without players, sounds and external videos are not played (each
// caller logs it); without video playback the engine makes no on-canvas video player; without an
// audio implementation IEngine::InitAudio fails.
struct MediaServices {
    std::unique_ptr<MediaPlayerFactory> players;
    VideoPlaybackFactory videoPlayback;
    std::unique_ptr<AudioEngineImpl> audio;
};

// Installs every part, replacing (and destroying) what was installed before; a missing part
// removes that service, so installing an empty set takes everything away. Main thread, while the
// engine is not running.
void InstallMediaServices(MediaServices services);

}  // namespace talvo

#include "engine/media/MediaServices.h"

namespace talvo {

// Each part replaces its service's current one; a missing part clears that service.
void InstallMediaServices(MediaServices services) {
    SetMediaPlayerFactory(std::move(services.players));
    SetVideoPlaybackFactory(std::move(services.videoPlayback));
    AudioEngine::Get().SetImplementation(std::move(services.audio));
}

}  // namespace talvo

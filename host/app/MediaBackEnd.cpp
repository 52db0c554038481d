#include "host/app/MediaBackEnd.h"

#include "host/app/BackEndModule.h"

namespace talvo::host {

MediaServices HostMediaServices() {
    MediaServices services;
    // The engine asks for the service when it makes its first video player: only then is FFmpeg loaded.
    services.videoPlayback = []() -> std::unique_ptr<IVideoPlayback> {
        auto make = reinterpret_cast<MakeVideoPlaybackFunction>(FindBackEndEntry(kVideoModule, kMakeVideoPlaybackEntry));
        if (make == nullptr) return nullptr;
        return std::unique_ptr<IVideoPlayback>(make());
    };
    return services;
}

}  // namespace talvo::host

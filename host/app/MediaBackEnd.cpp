#include "host/app/MediaBackEnd.h"

#include "media/video/VideoPlayback.h"

namespace talvo::host {

MediaServices HostMediaServices() {
    MediaServices services;
    services.videoPlayback = media::MakeVideoPlaybackFactory(nullptr);
    return services;
}

}  // namespace talvo::host

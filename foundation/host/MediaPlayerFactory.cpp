/*
 * Keeps the one process-wide media player factory in a function-local static; setting replaces it,
 * getting lends it without ownership.
 */
#include "foundation/host/MediaPlayerFactory.h"

namespace talvo {
namespace {

std::unique_ptr<MediaPlayerFactory>& InstalledFactory() {
    static std::unique_ptr<MediaPlayerFactory> factory;
    return factory;
}

}  // namespace

void SetMediaPlayerFactory(std::unique_ptr<MediaPlayerFactory> factory) {
    InstalledFactory() = std::move(factory);
}

MediaPlayerFactory* GetMediaPlayerFactory() {
    return InstalledFactory().get();
}

}  // namespace talvo

/*
 * Keeps one process-wide factory in a function-local static; setting it destroys the previous one.
 */
#include "engine/media/MediaPlayerFactory.h"

namespace talvo {
namespace {

std::unique_ptr<MediaPlayerFactory>& InstalledFactory() {
    static std::unique_ptr<MediaPlayerFactory> factory;
    return factory;
}

}  // namespace

void SetMediaPlayerFactory(std::unique_ptr<MediaPlayerFactory> factory) { InstalledFactory() = std::move(factory); }

MediaPlayerFactory* GetMediaPlayerFactory() { return InstalledFactory().get(); }

std::unique_ptr<MediaPlayer> CreateMediaPlayer(MediaPlayerKind kind) {
    MediaPlayerFactory* factory = GetMediaPlayerFactory();
    // Null when no factory is installed.
    return factory != nullptr ? factory->CreatePlayer(kind) : nullptr;
}

}  // namespace talvo

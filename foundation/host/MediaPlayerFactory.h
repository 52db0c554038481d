#pragma once
// The host application's maker of media players, installed once for the whole process. The
// engine's host service asks it for a player each time one is needed.

#include <cstdint>
#include <memory>

#include "foundation/host/MediaPlayer.h"

namespace talvo {

class MediaPlayerFactory {
public:
    virtual ~MediaPlayerFactory() = default;
    // A new player of that kind, or none for a kind this factory does not make.
    virtual std::unique_ptr<MediaPlayer> CreatePlayer(int32_t kind) = 0;
};

// Installs the factory (none allowed), destroying the one installed before. Main thread only.
void SetMediaPlayerFactory(std::unique_ptr<MediaPlayerFactory> factory);
// The installed factory, or null.
MediaPlayerFactory* GetMediaPlayerFactory();

}  // namespace talvo

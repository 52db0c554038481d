#pragma once
// The host application's maker of media players, installed once for the whole process (by the
// media back end at start-up, see MediaServices.h). The viewer asks for a player each time it
// needs one, through CreateMediaPlayer.

#include <memory>

#include "engine/media/MediaPlayer.h"

namespace talvo {

class MediaPlayerFactory {
public:
    virtual ~MediaPlayerFactory() = default;
    // A new player of that kind, or none for a kind this factory does not make.
    virtual std::unique_ptr<MediaPlayer> CreatePlayer(MediaPlayerKind kind) = 0;
};

// Installs the factory (none allowed), destroying the one installed before. Main thread only.
void SetMediaPlayerFactory(std::unique_ptr<MediaPlayerFactory> factory);
// The installed factory, or null.
MediaPlayerFactory* GetMediaPlayerFactory();

// A new player of that kind from the installed factory; none without a factory or when it makes
// none for that kind. Logs nothing: the caller reports a missing player in its own words.
[[nodiscard]] std::unique_ptr<MediaPlayer> CreateMediaPlayer(MediaPlayerKind kind);

}  // namespace talvo

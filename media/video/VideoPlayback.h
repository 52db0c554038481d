#pragma once
// The engine's video-playback service on FFmpeg: it makes and owns the on-canvas video players.
// It is usable when FFmpeg offers demuxers and decoders; an unusable service makes no player.
// ResetDevice is what follows a lost graphics context: every player is closed, opened again and
// put back where it was, playing or paused. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "engine/media/VideoPlayback.h"
#include "media/video/VideoPlayer.h"

namespace talvo::media {

class AudioEngineImpl;

class VideoPlayback final : public IVideoPlayback {
public:
    using UsableProbe = std::function<bool()>;

    // Players play their sound through `audio` when it is initialised (may be null). `probe` stands
    // in for the check of FFmpeg in tests.
    explicit VideoPlayback(AudioEngineImpl* audio = nullptr, UsableProbe probe = {});
    // Closes and destroys every player.
    ~VideoPlayback() override;

    IVideoPlayer* CreatePlayer() override;
    void DestroyPlayer(IVideoPlayer* player) override;
    void ResetDevice() override;

    bool IsInitialised() const { return initialised_; }
    size_t GetPlayerCount() const { return players_.size(); }

private:
    AudioEngineImpl* audio_;
    bool initialised_ = false;
    std::vector<std::unique_ptr<VideoPlayer>> players_;
};

// The factory the host installs in MediaServices.
VideoPlaybackFactory MakeVideoPlaybackFactory(AudioEngineImpl* audio);

}  // namespace talvo::media

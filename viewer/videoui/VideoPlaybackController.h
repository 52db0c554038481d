#pragma once
// Between an on-canvas video view and its player: the controller owns the player (made and given
// back through the engine), offers the playback commands the view, its overlay and navigation
// use, and tells its listeners when the playback state changes, polled once a frame. Every command
// without an open player does nothing; the queries answer false or 0. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace talvo {
class IVideoPlayer;
}

namespace talvo::common {

struct VideoPlaybackState {
    bool open = false;
    bool failed = false;
    bool playing = false;
    int32_t duration = 0;  // milliseconds
    int32_t position = 0;  // milliseconds
    float volume = 1.0f;
    bool hasAudio = false;

    // A change of the duration alone is no change.
    bool operator==(const VideoPlaybackState& o) const {
        return open == o.open && failed == o.failed && playing == o.playing && position == o.position &&
               volume == o.volume && hasAudio == o.hasAudio;
    }
};

class IVideoPlaybackController {
public:
    using StateListener = std::function<void(const VideoPlaybackState&)>;

    virtual ~IVideoPlaybackController() = default;
    virtual bool IsOpen() = 0;
    virtual bool HasFailed() = 0;
    virtual bool HasAudio() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual bool IsPlaying() = 0;
    virtual void SeekTo(int32_t ms) = 0;
    // Open, and neither played nor sought since the controller was made.
    virtual bool IsInInitialState() = 0;
    virtual int32_t GetPosition() = 0;
    virtual bool HasEnded() = 0;
    virtual int32_t GetDuration() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() = 0;
    virtual VideoPlaybackState GetState() = 0;
    // The id is used up even for an empty listener, which is not kept.
    virtual int32_t AddStateListener(StateListener listener) = 0;
    virtual void RemoveStateListener(int32_t id) = 0;
    // The document id of the video's object.
    virtual std::string GetViewId() = 0;
};

class VideoPlaybackControllerBase : public IVideoPlaybackController {
public:
    using PlayerMaker = std::function<IVideoPlayer*()>;
    using PlayerReleaser = std::function<void(IVideoPlayer*)>;

    // Without a maker, players come from the engine's video-playback service and go back to it.
    explicit VideoPlaybackControllerBase(PlayerMaker make = {}, PlayerReleaser release = {});
    ~VideoPlaybackControllerBase() override;
    VideoPlaybackControllerBase(const VideoPlaybackControllerBase&) = delete;
    VideoPlaybackControllerBase& operator=(const VideoPlaybackControllerBase&) = delete;

    // The player, made when there is none (it may stay null).
    IVideoPlayer* CreatePlayer();
    IVideoPlayer* GetPlayer() const { return player_; }
    // Tells the listeners when the state changed since the last poll (only while open).
    void PollState();

    bool IsOpen() override;
    bool HasFailed() override;
    bool HasAudio() override;
    void Play() override;
    void Pause() override;
    bool IsPlaying() override;
    void SeekTo(int32_t ms) override;
    bool IsInInitialState() override;
    int32_t GetPosition() override;
    bool HasEnded() override;
    int32_t GetDuration() override;
    void SetVolume(float volume) override;
    float GetVolume() override;
    VideoPlaybackState GetState() override;
    int32_t AddStateListener(StateListener listener) override;
    void RemoveStateListener(int32_t id) override;

private:
    void Notify(const VideoPlaybackState& state);
    void RemoveNow(int32_t id);

    PlayerMaker make_;
    PlayerReleaser release_;
    IVideoPlayer* player_ = nullptr;
    int32_t nextListenerId_ = 1;
    std::vector<std::pair<int32_t, StateListener>> listeners_;
    bool notifying_ = false;
    std::vector<std::pair<int32_t, StateListener>> pendingAdditions_;
    std::vector<int32_t> pendingRemovals_;
    VideoPlaybackState previous_;
    bool initialState_ = true;
};

}  // namespace talvo::common

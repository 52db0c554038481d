#pragma once
// The host's media players: each turns the engine's calls into commands for its page and keeps the
// flags the engine polls. A sound player drives an audio page (pooled or its own), a video player
// the shared video page, an online-video player the shared online-video page. The flags say what
// the player was asked and what its page reported: a paused and resumed sound is playing again,
// the position is the page's, and only a player that plays (or whose page plays) says it plays: one
// whose page reported the end does not.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "engine/media/MediaPlayer.h"
#include "foundation/signal/Signal.h"
#include "host/browser/ClientHandler.h"

namespace talvo::host {

// True while the program's sound is muted; the main thread publishes it.
using MuteSubject = Signal<bool>;

class BrowserMediaPlayerBase : public MediaPlayer {
public:
    BrowserMediaPlayerBase(MediaPlayerKind kind, std::shared_ptr<ClientHandler> page);
    ~BrowserMediaPlayerBase() override;

    void Load(const std::string& path) override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    void SeekTo(int32_t position) override;
    int32_t GetDuration() override { return -1; }
    int32_t GetPosition() override;
    bool IsPlaying() override;
    bool IsPaused() override { return paused_.load(); }
    bool IsLooping() override { return looping_.load(); }
    bool HasEnded() override { return ended_.load(); }
    void SetVolume(float volume) override;
    void SetLooping(bool looping) override;
    bool Suspend() override { return suspended_.exchange(true); }
    bool Resume() override { return suspended_.exchange(false); }
    bool IsSuspended() override { return suspended_.load(); }
    // The page's file name.
    [[nodiscard]] virtual std::string GetPageName() const = 0;

protected:
    // The page's ended notice goes to the new page.
    void ReplacePage(std::shared_ptr<ClientHandler> page);
    // On the browser's thread.
    void OnEnded();

    std::shared_ptr<ClientHandler> page_;

private:
    std::atomic<bool> playing_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> looping_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> suspended_{false};
    // Where the player was sent by SeekTo before the page reported a position after it.
    std::atomic<int32_t> seekPosition_{-1};
    int32_t endedListener_ = 0;
};

// A free pooled audio page, or null when the pool has none to lend (or is not loaded yet).
using PooledPageSource = std::function<std::shared_ptr<ClientHandler>()>;

class SoundMediaPlayer final : public BrowserMediaPlayerBase {
public:
    SoundMediaPlayer(std::shared_ptr<ClientHandler> page, std::shared_ptr<MuteSubject> mute);
    // A player whose page is made when it first plays: `page` (not made yet) keeps what it is asked
    // until then, and hands it to a pooled page from `pooled` if one is free by then.
    SoundMediaPlayer(std::shared_ptr<ClientHandler> page, std::shared_ptr<MuteSubject> mute, PooledPageSource pooled);
    ~SoundMediaPlayer() override;
    void Play() override;
    // Sends 0 while muted and keeps the volume for when the sound comes back.
    void SetVolume(float volume) override;
    [[nodiscard]] std::string GetPageName() const override { return "audio.html"; }

private:
    void OnMute(bool muted);
    void MakePage();

    std::shared_ptr<MuteSubject> mute_;
    PooledPageSource pooled_;  // set until the page is made
    int32_t muteConnection_ = 0;
    float volume_ = 0.0f;
    bool muted_ = false;
};

class VideoMediaPlayer : public BrowserMediaPlayerBase {
public:
    VideoMediaPlayer(MediaPlayerKind kind, std::shared_ptr<ClientHandler> page)
        : BrowserMediaPlayerBase(kind, std::move(page)) {}
    void Load(const std::string& path) override;
    // The page window takes the canvas's place; the player itself is never suspended.
    bool Suspend() override;
    bool Resume() override;
    [[nodiscard]] std::string GetPageName() const override { return "video.html"; }
};

class YouTubeMediaPlayer final : public VideoMediaPlayer {
public:
    explicit YouTubeMediaPlayer(std::shared_ptr<ClientHandler> page)
        : VideoMediaPlayer(MediaPlayerKind::YouTube, std::move(page)) {}
    [[nodiscard]] std::string GetPageName() const override { return "youtube.html"; }
};

}  // namespace talvo::host

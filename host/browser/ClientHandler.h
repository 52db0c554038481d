#pragma once
// One player page and what the players may ask of it. Commands wait until the page has said it is
// ready and then run in the order given; a page that gave up (Blocked) or was closed drops them.
// The page's news (its states, its position) arrives on the browser's thread; the players call
// from the main thread. Variants: an audio page of one sound, the shared video page, the shared
// online-video page; the pooled audio page is in CachedSoundClientHandler.h.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/media/MediaPlayer.h"
#include "host/browser/PageHost.h"

namespace talvo::host {

// A usage event of a page: action, object (the page's kind name), trigger.
using PageUsageSink =
    std::function<void(const std::string& action, const std::string& object, const std::string& trigger)>;

// Set while a page plays after it said so; the key and timer handlers of the window clear it.
std::atomic<bool>& PlayerActiveFlag();

// "sound", "video" or "youtube".
[[nodiscard]] std::string PlayerKindName(MediaPlayerKind kind);

class ClientHandler : public std::enable_shared_from_this<ClientHandler> {
public:
    // `input` receives the keys and pointer moves over a shown video or online-video page; audio
    // pages are never shown and pass nothing on.
    ClientHandler(PageHost& host, MediaPlayerKind kind, PageUsageSink usage, PageInput input = {});
    virtual ~ClientHandler();
    ClientHandler(const ClientHandler&) = delete;
    ClientHandler& operator=(const ClientHandler&) = delete;

    // Makes the page in the browser; until then (and when the browser makes none) calls wait.
    virtual void CreateBrowser();
    virtual void LoadURL(const std::string& address);
    virtual void ExecuteJavaScript(const std::string& code);
    // Ends a player's use of the page: an audio page closes, the shared pages stay.
    virtual void Close();
    // For a page never made: what waits for it (the address, then the commands in order) goes to
    // `other` instead, and this one closes.
    void HandOverTo(ClientHandler& other);
    void ShowPageWindow();
    void HidePageWindow();

    [[nodiscard]] bool IsPlayingReported() const { return playingReported_.load(); }
    [[nodiscard]] bool IsReady() const { return ready_.load(); }
    // The last position the page reported (ms), -1 before any.
    [[nodiscard]] int32_t GetReportedPosition() const { return position_.load(); }
    [[nodiscard]] const std::string& GetKindName() const { return kindName_; }

    // The page's ended notice (state Ended, or a sound page's failure to play its file); listeners run
    // on the browser's thread.
    int32_t AddEndedListener(std::function<void()> listener);
    void RemoveEndedListener(int32_t id);

protected:
    // A command and whether it must also wait for the page's new sound (pooled audio pages).
    struct Command {
        std::string code;
        bool needsSource = false;
    };
    void QueueScript(Command command);
    void CloseView();
    virtual void OnPageState(int32_t state);
    virtual void OnLoadFinished() {}
    void OnLoadFailed(const std::string& address);
    void OnPageFailed(const std::string& what);
    // Runs the ended listeners; the page no longer says it plays.
    void TellEnded();
    virtual void OnPageRestarted();
    // Runs the waiting commands that may run now, keeping the order of the others. Under mutex_.
    void FlushLocked();

    PageHost& host_;
    const MediaPlayerKind kind_;
    const std::string kindName_;
    PageUsageSink usage_;
    const PageInput input_;
    std::mutex mutex_;
    std::unique_ptr<PageView> view_;
    std::vector<Command> waiting_;
    std::string waitingAddress_;
    bool closed_ = false;
    std::atomic<bool> commandsOff_{false};
    std::atomic<bool> sourceLoaded_{true};
    std::atomic<bool> ready_{false};
    std::atomic<bool> playingReported_{false};
    std::atomic<int32_t> position_{-1};

private:
    std::mutex listenersMutex_;
    std::map<int32_t, std::function<void()>> endedListeners_;
    int32_t nextListenerId_ = 1;
};

class SoundClientHandler final : public ClientHandler {
public:
    SoundClientHandler(PageHost& host, PageUsageSink usage)
        : ClientHandler(host, MediaPlayerKind::Sound, std::move(usage)) {}
};

// The shared video and online-video pages outlive their players.
class VideoClientHandler : public ClientHandler {
public:
    VideoClientHandler(PageHost& host, PageUsageSink usage, PageInput input = {},
                       MediaPlayerKind kind = MediaPlayerKind::VideoFile)
        : ClientHandler(host, kind, std::move(usage), std::move(input)) {}
    void Close() override { PlayerActiveFlag().store(false); }
};

class YoutubeClientHandler final : public VideoClientHandler {
public:
    YoutubeClientHandler(PageHost& host, PageUsageSink usage, PageInput input = {})
        : VideoClientHandler(host, std::move(usage), std::move(input), MediaPlayerKind::YouTube) {}
};

}  // namespace talvo::host

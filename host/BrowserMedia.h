#pragma once
// The program's players for the presentation's sounds and videos: WebKit's player pages on their
// own thread (in the browser's module, loaded here) and the factory the engine asks for players. Their news reaches the main thread as
// SDL user events: the browser started (the pages are made then) or could not start, the sound
// pages finished loading (the reveal waits for that), and the pointer moved over a shown video
// page. Keys pressed over that page reach the program's window as its own key events, so the
// navigation keys work there as over the canvas. The program's mute button silences the sounds
// through SetMuted.

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/MediaPlayerFactory.h"
#include "host/browser/BrowserMediaPlayerFactory.h"
#include "host/browser/PageHost.h"

namespace talvo::host {

class BrowserMedia {
public:
    enum class Notice : int32_t { Started = 1, Failed = 2, CacheLoaded = 3, PageMouseMove = 4 };

    struct Point {
        int32_t x = 0;
        int32_t y = 0;
    };

    struct Setup {
        std::string pagesFolder;
        std::vector<std::string> mediaFolders;
        std::string sandboxNotesFolder;
        BrowserPlayerSettings players;
        PageUsageSink usage;
    };

    // Starts the browser; the returned factory goes to the engine's media services.
    BrowserMedia(Setup setup, std::unique_ptr<MediaPlayerFactory>& factory);
    // Ends the browser: no page news after it. Before the factory is destroyed.
    ~BrowserMedia();
    BrowserMedia(const BrowserMedia&) = delete;
    BrowserMedia& operator=(const BrowserMedia&) = delete;

    // The window a shown video page takes its place in (X11 only), and that gets its keys.
    void SetWindow(SDL_Window* window);
    // The sound players send volume 0 while muted and their own volume again afterwards.
    void SetMuted(bool muted);
    // The program's window changed its size.
    void OnWindowResized();
    // The band at the bottom of the window that a shown video page leaves free (the bar's).
    void SetPageBottomBand(int32_t pixels);

    // The notice an SDL event carries, or none when the event is not the browser's. Started makes
    // the pages; the caller acts on Failed, CacheLoaded and PageMouseMove.
    [[nodiscard]] bool TakeNotice(const SDL_Event& event, Notice& notice);
    // Where the pointer last was over the shown page, in the window's coordinates.
    [[nodiscard]] Point GetPageMousePoint() const;

private:
    void Push(Notice notice) const;
    // On the browser's thread.
    void ForwardKey(const PageKey& key) const;
    void ForwardMouseMove(int32_t x, int32_t y);

    uint32_t eventType_ = 0;
    std::atomic<uint32_t> windowId_{0};
    // The latest point, packed; moves that come faster than the main thread takes them make one notice.
    std::atomic<uint64_t> pagePoint_{0};
    std::atomic<bool> moveNoticePending_{false};
    std::shared_ptr<MuteSubject> mute_ = std::make_shared<MuteSubject>(false);
    std::unique_ptr<WindowPageHost> pages_;
    BrowserMediaPlayerFactory* factory_ = nullptr;  // owned by the engine's media services
};

}  // namespace talvo::host

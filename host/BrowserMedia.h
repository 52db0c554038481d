#pragma once
// The program's players for the presentation's sounds and videos: WebKit's player pages on their
// own thread and the factory the engine asks for players. Their news reaches the main thread as
// SDL user events: the browser started (the pages are made then) or could not start, and the
// sound pages finished loading (the reveal waits for that).

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/MediaPlayerFactory.h"
#include "host/browser/BrowserMediaPlayerFactory.h"
#include "host/webkit/WebKitPageHost.h"

namespace talvo::host {

class BrowserMedia {
public:
    enum class Notice : int32_t { Started = 1, Failed = 2, CacheLoaded = 3 };

    struct Setup {
        std::string pagesFolder;
        std::vector<std::string> mediaFolders;
        BrowserPlayerSettings players;
        PageUsageSink usage;
    };

    // Starts the browser; the returned factory goes to the engine's media services.
    BrowserMedia(Setup setup, std::unique_ptr<MediaPlayerFactory>& factory);
    // Ends the browser: no page news after it. Before the factory is destroyed.
    ~BrowserMedia();
    BrowserMedia(const BrowserMedia&) = delete;
    BrowserMedia& operator=(const BrowserMedia&) = delete;

    // The window a shown video page takes its place in (X11 only).
    void SetWindow(SDL_Window* window);
    // The program's window changed its size.
    void OnWindowResized();

    // The notice an SDL event carries, or none when the event is not the browser's. Started makes
    // the pages; the caller acts on Failed and CacheLoaded.
    [[nodiscard]] bool TakeNotice(const SDL_Event& event, Notice& notice);

private:
    void Push(Notice notice) const;

    uint32_t eventType_ = 0;
    std::shared_ptr<MuteSubject> mute_ = std::make_shared<MuteSubject>(false);
    std::unique_ptr<WebKitPageHost> pages_;
    BrowserMediaPlayerFactory* factory_ = nullptr;  // owned by the engine's media services
};

}  // namespace talvo::host

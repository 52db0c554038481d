#include "host/BrowserMedia.h"

#include <SDL2/SDL_syswm.h>

#include "foundation/log/Log.h"

namespace talvo::host {

BrowserMedia::BrowserMedia(Setup setup, std::unique_ptr<MediaPlayerFactory>& factory) {
    eventType_ = SDL_RegisterEvents(1);
    if (eventType_ == static_cast<uint32_t>(-1)) {
        log::Error("BrowserMedia: no SDL event left for the browser's news; sounds and videos will not play");
        eventType_ = 0;
        return;
    }
    pages_ = std::make_unique<WebKitPageHost>(
        WebKitPageHostSettings{setup.pagesFolder, setup.players.videoServiceHost, setup.mediaFolders},
        [this](bool started) { Push(started ? Notice::Started : Notice::Failed); });
    auto made = std::make_unique<BrowserMediaPlayerFactory>(*pages_, std::move(setup.usage), setup.players, mute_,
                                                            [this] { Push(Notice::CacheLoaded); });
    factory_ = made.get();
    factory = std::move(made);
}

BrowserMedia::~BrowserMedia() { pages_.reset(); }

void BrowserMedia::SetWindow(SDL_Window* window) {
    if (pages_ == nullptr || window == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        pages_->SetParentWindow(static_cast<unsigned long>(info.info.x11.window));
    } else {
        log::Info("BrowserMedia: not an X11 window; video pages are not shown in it");
    }
}

void BrowserMedia::OnWindowResized() {
    if (pages_ != nullptr) pages_->ParentWindowResized();
}

void BrowserMedia::Push(Notice notice) const {
    SDL_Event event{};
    event.type = eventType_;
    event.user.code = static_cast<int32_t>(notice);
    if (SDL_PushEvent(&event) < 0) log::Error("BrowserMedia: the browser's news was lost: %s", SDL_GetError());
}

bool BrowserMedia::TakeNotice(const SDL_Event& event, Notice& notice) {
    if (eventType_ == 0 || event.type != eventType_) return false;
    notice = static_cast<Notice>(event.user.code);
    if (notice == Notice::Started && factory_ != nullptr) factory_->Init();
    return true;
}

}  // namespace talvo::host

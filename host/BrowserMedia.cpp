/*
 * Connects the browser's player pages to the SDL main loop. The constructor registers one SDL user
 * event type, loads the page host from the browser module (or uses a host that makes no pages) and
 * hands the engine a player factory. The callbacks given to the host and the factory run on the
 * browser's thread and only push notices or SDL key events. The main thread reads the notices
 * through TakeNotice, which initialises the factory when the browser reports it started.
 */
#include "host/BrowserMedia.h"

#include <SDL2/SDL_syswm.h>

#include "foundation/log/Log.h"
#include "host/app/BackEndModule.h"

namespace talvo::host {

namespace {

// Stands in for a browser whose module is missing: it makes no pages.
class NoPageHost final : public WindowPageHost {
public:
    std::unique_ptr<PageView> CreatePage(MediaPlayerKind, PageCallbacks) override { return nullptr; }
    void SetParentWindow(unsigned long) override {}
    void ParentWindowResized() override {}
    void SetBottomBand(int32_t) override {}
};

}  // namespace

BrowserMedia::BrowserMedia(Setup setup, std::unique_ptr<MediaPlayerFactory>& factory) {
    // When registration fails, the early return leaves pages_ null and the factory argument
    // untouched, which is why the other methods check pages_.
    eventType_ = SDL_RegisterEvents(1);
    if (eventType_ == static_cast<uint32_t>(-1)) {
        log::Error("BrowserMedia: no SDL event left for the browser's news; sounds and videos will not play");
        eventType_ = 0;
        return;
    }
    const PageHostSettings settings{setup.pagesFolder, setup.players.videoServiceHost, setup.mediaFolders,
                                    setup.sandboxNotesFolder};
    std::function<void(bool)> started = [this](bool ok) { Push(ok ? Notice::Started : Notice::Failed); };
    if (auto make = reinterpret_cast<MakeWindowPageHostFunction>(FindBackEndEntry(kBrowserModule, kMakeWindowPageHostEntry))) {
        pages_.reset(make(&settings, &started));
    } else {
        // The Failed notice goes through the event queue like a real one, so the main thread
        // learns of it in TakeNotice.
        pages_ = std::make_unique<NoPageHost>();
        Push(Notice::Failed);
    }
    PageInput input{[this](const PageKey& key) { ForwardKey(key); },
                    [this](int32_t x, int32_t y) { ForwardMouseMove(x, y); }};
    auto made = std::make_unique<BrowserMediaPlayerFactory>(*pages_, std::move(setup.usage), setup.players, mute_,
                                                            [this] { Push(Notice::CacheLoaded); }, std::move(input));
    // The engine owns the factory; only a raw pointer is kept, for calling Init when Started
    // arrives.
    factory_ = made.get();
    factory = std::move(made);
}

// The page host ends here in the body, while every other member is still alive.
BrowserMedia::~BrowserMedia() { pages_.reset(); }

void BrowserMedia::SetWindow(SDL_Window* window) {
    if (pages_ == nullptr || window == nullptr) return;
    // Stored atomically because ForwardKey reads it on the browser's thread.
    windowId_.store(SDL_GetWindowID(window));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        pages_->SetParentWindow(static_cast<unsigned long>(info.info.x11.window));
    } else {
        log::Info("BrowserMedia: not an X11 window; video pages are not shown in it");
    }
}

void BrowserMedia::SetMuted(bool muted) { mute_->Set(muted); }

void BrowserMedia::ForwardKey(const PageKey& key) const {
    const uint32_t window = windowId_.load();
    // Until a window is set, keys pressed over a page are dropped.
    if (window == 0) return;
    SDL_Event event{};
    event.type = key.pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window;
    event.key.state = key.pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key.keyCode;
    event.key.keysym.mod = key.modifiers;
    if (SDL_PushEvent(&event) < 0) log::Warn("BrowserMedia: a key pressed over a page was lost: %s", SDL_GetError());
}

void BrowserMedia::ForwardMouseMove(int32_t x, int32_t y) {
    // Both coordinates go through uint32 so a negative value keeps its bits in its own half: x=-1
    // and y=2 pack as x's all-ones bits in the high word and 2 in the low word, and
    // GetPageMousePoint reverses the casts.
    pagePoint_.store((static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y));
    // Only the move that finds no notice pending pushes one; later moves just overwrite the point.
    if (!moveNoticePending_.exchange(true)) Push(Notice::PageMouseMove);
}

BrowserMedia::Point BrowserMedia::GetPageMousePoint() const {
    const uint64_t packed = pagePoint_.load();
    return {static_cast<int32_t>(static_cast<uint32_t>(packed >> 32)), static_cast<int32_t>(static_cast<uint32_t>(packed))};
}

void BrowserMedia::OnWindowResized() {
    if (pages_ != nullptr) pages_->ParentWindowResized();
}

void BrowserMedia::SetPageBottomBand(int32_t pixels) {
    if (pages_ != nullptr) pages_->SetBottomBand(pixels);
}

void BrowserMedia::Push(Notice notice) const {
    SDL_Event event{};
    event.type = eventType_;
    event.user.code = static_cast<int32_t>(notice);
    if (SDL_PushEvent(&event) < 0) log::Error("BrowserMedia: the browser's news was lost: %s", SDL_GetError());
}

bool BrowserMedia::TakeNotice(const SDL_Event& event, Notice& notice) {
    // Zero marks a failed registration, so then no event is taken as the browser's.
    if (eventType_ == 0 || event.type != eventType_) return false;
    notice = static_cast<Notice>(event.user.code);
    if (notice == Notice::Started && factory_ != nullptr) factory_->Init();
    // Later moves make a new notice; this one is read with the latest point.
    if (notice == Notice::PageMouseMove) moveNoticePending_.store(false);
    return true;
}

}  // namespace talvo::host

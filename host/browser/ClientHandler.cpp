/*
 * Drives one browser page for the players. CreateBrowser asks the host for a page and hooks its
 * callbacks through weak pointers. Addresses and scripts queue under mutex_ until the page exists
 * and has reported Ready; FlushLocked then runs them. Page states arrive on the browser's thread;
 * they set the ready, source, playing and position flags, feed the usage sink and run the ended
 * listeners. Close, CloseView and HandOverTo end a handler's use of its page.
 */
#include "host/browser/ClientHandler.h"

#include <utility>

#include "foundation/log/Log.h"
#include "host/browser/PageAddresses.h"
#include "host/browser/PageScript.h"

namespace talvo::host {

std::atomic<bool>& PlayerActiveFlag() {
    // A function-local static gives one flag for the whole program, made on first use.
    static std::atomic<bool> flag{false};
    return flag;
}

std::string PlayerKindName(MediaPlayerKind kind) {
    switch (kind) {
        case MediaPlayerKind::Sound: return "sound";
        case MediaPlayerKind::VideoFile: return "video";
        case MediaPlayerKind::YouTube: return "youtube";
        // Any other kind gets an empty name.
        default: return "";
    }
}

ClientHandler::ClientHandler(PageHost& host, MediaPlayerKind kind, PageUsageSink usage, PageInput input)
    : host_(host),
      kind_(kind),
      kindName_(PlayerKindName(kind)),
      usage_(std::move(usage)),
      input_(kind == MediaPlayerKind::Sound ? PageInput{} : std::move(input)) {}

ClientHandler::~ClientHandler() { CloseView(); }

void ClientHandler::CreateBrowser() {
    // Callbacks hold weak pointers, so one that arrives after the handler is gone does nothing.
    // The handler must be owned by a shared_ptr for them to reach it.
    const std::weak_ptr<ClientHandler> weak = weak_from_this();
    PageCallbacks callbacks;
    callbacks.state = [weak](int32_t state) {
        if (auto self = weak.lock()) self->OnPageState(state);
    };
    callbacks.position = [weak](int32_t position) {
        if (auto self = weak.lock()) self->position_.store(position);
    };
    callbacks.loadFinished = [weak] {
        if (auto self = weak.lock()) self->OnLoadFinished();
    };
    callbacks.loadFailed = [weak](const std::string& address) {
        if (auto self = weak.lock()) self->OnLoadFailed(address);
    };
    callbacks.failed = [weak](const std::string& what) {
        if (auto self = weak.lock()) self->OnPageFailed(what);
    };
    callbacks.restarted = [weak] {
        if (auto self = weak.lock()) self->OnPageRestarted();
    };
    callbacks.input = input_;
    std::unique_ptr<PageView> view = host_.CreatePage(kind_, std::move(callbacks));
    std::lock_guard lock(mutex_);
    // A handler closed meanwhile, or one that already has a page, keeps no new one.
    if (closed_ || view_ != nullptr) return;
    if (view == nullptr) {
        log::Error("ClientHandler: the browser made no %s page; its commands wait", kindName_);
        // Nothing is stored, so a later CreateBrowser can try again.
        return;
    }
    view_ = std::move(view);
    // The address remembered before the page existed loads first, then the commands run if the
    // page is ready.
    if (!waitingAddress_.empty()) view_->Load(std::exchange(waitingAddress_, {}));
    FlushLocked();
}

void ClientHandler::LoadURL(const std::string& address) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (view_ == nullptr) {
        // Only the latest address waits; an earlier one is replaced.
        waitingAddress_ = address;
        return;
    }
    view_->Load(address);
}

void ClientHandler::ExecuteJavaScript(const std::string& code) { QueueScript({code, false}); }

void ClientHandler::QueueScript(Command command) {
    std::lock_guard lock(mutex_);
    if (closed_ || commandsOff_.load()) return;
    waiting_.push_back(std::move(command));
    FlushLocked();
}

void ClientHandler::FlushLocked() {
    if (view_ == nullptr || closed_) return;
    if (commandsOff_.load()) {
        waiting_.clear();
        return;
    }
    // Until the page is ready the commands stay, waiting for the Ready state.
    if (!ready_.load()) return;
    std::vector<Command> later;
    // Commands needing the source stay in order, while ones that do not run past them. With no
    // source yet, [reload, play, volume] runs reload now, then play and volume on SourceLoaded.
    for (Command& command : waiting_) {
        if (command.needsSource && !sourceLoaded_.load()) {
            later.push_back(std::move(command));
        } else {
            view_->RunScript(command.code);
        }
    }
    waiting_ = std::move(later);
}

void ClientHandler::Close() {
    PlayerActiveFlag().store(false);
    CloseView();
}

void ClientHandler::CloseView() {
    std::unique_ptr<PageView> view;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        waiting_.clear();
        // The view is taken out under the lock and closed after the lock is released. A call back
        // into this handler that takes the non-recursive mutex_ therefore does not block this
        // thread.
        view = std::move(view_);
    }
    if (view != nullptr) view->Close();
}

void ClientHandler::HandOverTo(ClientHandler& other) {
    std::string address;
    std::vector<Command> commands;
    {
        std::lock_guard lock(mutex_);
        address = std::exchange(waitingAddress_, {});
        commands = std::exchange(waiting_, {});
        // Marked closed so later calls on this handler are dropped.
        closed_ = true;
    }
    if (!address.empty()) other.LoadURL(address);
    // Replayed through the other handler's own overrides: a pooled page turns the address into its
    // reload command and makes the commands wait for the new sound.
    for (Command& command : commands) other.ExecuteJavaScript(command.code);
}

void ClientHandler::ShowPageWindow() {
    std::lock_guard lock(mutex_);
    if (view_ != nullptr && !closed_) view_->Show();
}

void ClientHandler::HidePageWindow() {
    std::lock_guard lock(mutex_);
    if (view_ != nullptr && !closed_) view_->Hide();
}

int32_t ClientHandler::AddEndedListener(std::function<void()> listener) {
    std::lock_guard lock(listenersMutex_);
    // Ids count up from 1, so 0 is never handed out.
    const int32_t id = nextListenerId_++;
    endedListeners_[id] = std::move(listener);
    return id;
}

void ClientHandler::RemoveEndedListener(int32_t id) {
    std::lock_guard lock(listenersMutex_);
    endedListeners_.erase(id);
}

void ClientHandler::OnPageState(int32_t state) {
    const auto usage = [this](const char* action, const char* trigger) {
        if (usage_) usage_(action, kindName_, trigger);
    };
    // Unknown states reach default and are ignored.
    switch (static_cast<PlayerPageState>(state)) {
        case PlayerPageState::Ready: {
            // ready_ is set before the flush, which returns at once while it is false.
            ready_.store(true);
            std::lock_guard lock(mutex_);
            FlushLocked();
            break;
        }
        case PlayerPageState::Started:
            PlayerActiveFlag().store(true);
            usage("start", "button");
            playingReported_.store(true);
            break;
        case PlayerPageState::Paused:
            usage("pause", "button");
            playingReported_.store(false);
            break;
        case PlayerPageState::Ended:
            TellEnded();
            break;
        case PlayerPageState::VolumeChanged: usage("change_volume", "slider"); break;
        case PlayerPageState::Seeked: usage("seek", "seekbar"); break;
        case PlayerPageState::Blocked: {
            // Nothing clears commandsOff_ again, so the page takes no more commands.
            commandsOff_.store(true);
            std::lock_guard lock(mutex_);
            waiting_.clear();
            break;
        }
        case PlayerPageState::SourceLoaded: {
            // A pooled page's waiting player commands can run now.
            sourceLoaded_.store(true);
            std::lock_guard lock(mutex_);
            FlushLocked();
            break;
        }
        default: break;
    }
}

void ClientHandler::OnPageFailed(const std::string& what) {
    // The page's own words, kept to one short line.
    std::string reason = what.substr(0, 200);
    for (char& c : reason) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    log::Error("ClientHandler: the %s page could not play its media: %s", kindName_, reason);
    playingReported_.store(false);
    // A sound that cannot play is over for those that wait for its end (timed autoplay among them).
    if (kind_ == MediaPlayerKind::Sound) TellEnded();
}

void ClientHandler::TellEnded() {
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard lock(listenersMutex_);
        // Listeners are copied and run outside listenersMutex_, so one that adds or removes a
        // listener does not wait on a held mutex.
        for (auto& [id, listener] : endedListeners_) listeners.push_back(listener);
    }
    for (auto& listener : listeners) listener();
    playingReported_.store(false);
}

void ClientHandler::OnPageRestarted() {
    // The new page says when it can take commands; until then they wait.
    ready_.store(false);
    playingReported_.store(false);
    PlayerActiveFlag().store(false);
}

void ClientHandler::OnLoadFailed(const std::string& address) {
    // The error page's own failure ends there: no redirect loop.
    if (address.compare(0, std::char_traits<char>::length(kErrorPageAddress), kErrorPageAddress) == 0) return;
    log::Warn("ClientHandler: the %s page did not load; showing the error page", kindName_);
    std::lock_guard lock(mutex_);
    if (view_ != nullptr && !closed_) view_->Load(kErrorPageAddress);
}

}  // namespace talvo::host

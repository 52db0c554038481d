/*
 * Pooled audio page. CreateBrowser starts one first load, whose end marks the page loaded and
 * calls the pool's notice. A player's address then becomes a reload command, its other commands
 * wait for SourceLoaded, and Close resets the page and frees it for TryAcquire.
 */
#include "host/browser/CachedSoundClientHandler.h"

#include <algorithm>

#include "host/browser/PageAddresses.h"
#include "host/browser/PageScript.h"

namespace talvo::host {

CachedSoundClientHandler::CachedSoundClientHandler(PageHost& host, PageUsageSink usage,
                                                   std::function<void()> cacheLoaded)
    : ClientHandler(host, MediaPlayerKind::Sound, std::move(usage)), onCacheLoaded_(std::move(cacheLoaded)) {
    // Unlike the base default, commands marked needsSource now wait until the page reports
    // SourceLoaded.
    sourceLoaded_.store(false);
}

void CachedSoundClientHandler::CreateBrowser() {
    ClientHandler::CreateBrowser();
    std::lock_guard lock(mutex_);
    // At most one first load is started: a loaded, closed or already loading page starts none.
    if (cacheLoaded_.load() || closed_ || firstLoadPending_.load()) return;
    firstLoadPending_.store(true);
    if (view_ != nullptr) {
        view_->Load(kAudioPageAddress);
    } else {
        waitingAddress_ = kAudioPageAddress;
    }
}

void CachedSoundClientHandler::OnLoadFinished() {
    // Only the load that CreateBrowser started counts; later loads find the flag cleared.
    if (!firstLoadPending_.exchange(false)) return;
    cacheLoaded_.store(true);
    if (onCacheLoaded_) onCacheLoaded_();
}

void CachedSoundClientHandler::LoadURL(const std::string& address) {
    // The page is not reloaded: it switches its sound when it is ready.
    QueueScript({ReloadCommand(PathOfAudioPageAddress(address)), false});
}

// Player commands wait for the new sound, while the reload command does not, so it runs ahead of
// them.
void CachedSoundClientHandler::ExecuteJavaScript(const std::string& code) { QueueScript({code, true}); }

void CachedSoundClientHandler::Close() {
    QueueScript({kStopCommand, false});
    {
        std::lock_guard lock(mutex_);
        // What the last player asked and the page has not run yet is not the next player's.
        waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [](const Command& c) { return c.needsSource; }),
                       waiting_.end());
    }
    // These are reset before free_ is set, so the next player's commands wait for its own sound
    // and it reads no old position.
    sourceLoaded_.store(false);
    position_.store(-1);
    playingReported_.store(false);
    PlayerActiveFlag().store(false);
    free_.store(true);
}

bool CachedSoundClientHandler::TryAcquire() {
    bool expected = true;
    // Only one caller can turn true into false.
    return free_.compare_exchange_strong(expected, false);
}

}  // namespace talvo::host

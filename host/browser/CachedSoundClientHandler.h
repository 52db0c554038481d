#pragma once
// A pooled audio page: loaded while the presentation is still behind the splash, then lent to one
// sound player at a time. A player's address switches the page to its sound with one reload
// command; its other commands wait until the page reports that the new sound is ready
// (SourceLoaded). Giving the page back stops it and frees it for the next player.

#include <atomic>
#include <functional>

#include "host/browser/ClientHandler.h"

namespace talvo::host {

class CachedSoundClientHandler final : public ClientHandler {
public:
    // `cacheLoaded` runs once, on the browser's thread, when the page's first load has ended.
    CachedSoundClientHandler(PageHost& host, PageUsageSink usage, std::function<void()> cacheLoaded);

    // Makes the page and starts its first load.
    void CreateBrowser() override;
    // Takes the audio-page address of a sound and switches the page to that sound.
    void LoadURL(const std::string& address) override;
    void ExecuteJavaScript(const std::string& code) override;
    // Gives the page back to the pool.
    void Close() override;

    // True when the page was free; it is then taken.
    [[nodiscard]] bool TryAcquire();
    [[nodiscard]] bool IsCacheLoaded() const { return cacheLoaded_.load(); }

private:
    void OnLoadFinished() override;

    std::function<void()> onCacheLoaded_;
    std::atomic<bool> free_{true};
    std::atomic<bool> cacheLoaded_{false};
    std::atomic<bool> firstLoadPending_{false};
};

}  // namespace talvo::host

#pragma once
// The host's maker of media players over the browser's pages. Once the browser runs (Init, on its
// thread) it makes the shared video and online-video pages and a pool of audio pages sized by the
// presentation's background music (1) and voice-over (2); when every pooled page has finished its
// first load (at once for an empty pool) it sends the cache-loaded notice, once. Sound players
// made after that take a free pooled page and otherwise get a page of their own; those made
// before get their page when they first play (a pooled one if free by then).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/media/MediaPlayerFactory.h"
#include "host/browser/BrowserMediaPlayers.h"
#include "host/browser/CachedSoundClientHandler.h"
#include "host/browser/ClientHandler.h"
#include "host/browser/PageAddresses.h"

namespace talvo::host {

struct BrowserPlayerSettings {
    bool hasBackgroundMusic = false;
    bool hasVoiceOver = false;
    std::string videoServiceHost = kDefaultVideoServiceHost;
};

class BrowserMediaPlayerFactory final : public MediaPlayerFactory {
public:
    // `cacheLoaded` runs once, on the browser's thread; `input` gets the keys and pointer moves over
    // a shown video page. The page host outlives the factory.
    BrowserMediaPlayerFactory(PageHost& pages, PageUsageSink usage, BrowserPlayerSettings settings,
                              std::shared_ptr<MuteSubject> mute, std::function<void()> cacheLoaded,
                              PageInput input = {});

    // Makes the shared pages and the pool; a second call does nothing.
    void Init();
    std::unique_ptr<MediaPlayer> CreatePlayer(MediaPlayerKind kind) override;
    // Pool ready and every pooled page loaded (true for a ready empty pool).
    [[nodiscard]] bool AllCachesLoaded() const;
    [[nodiscard]] size_t GetPoolSize() const;

private:
    std::shared_ptr<ClientHandler> GetClientHandler(MediaPlayerKind kind);
    // A free page of the loaded pool, taken; null when there is none.
    std::shared_ptr<ClientHandler> TakePooledPage();
    void OnPageCacheLoaded();

    PageHost& pages_;
    PageUsageSink usage_;
    const BrowserPlayerSettings settings_;
    std::shared_ptr<MuteSubject> mute_;
    std::function<void()> cacheLoaded_;
    PageInput input_;
    std::atomic<bool> initStarted_{false};
    std::atomic<bool> poolReady_{false};
    std::atomic<bool> announced_{false};
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<CachedSoundClientHandler>> pool_;
    std::shared_ptr<ClientHandler> videoPage_;
    std::shared_ptr<ClientHandler> youtubePage_;
    // What players that wait for a page hold of the factory: nothing once it is gone.
    std::shared_ptr<BrowserMediaPlayerFactory*> self_;
};

}  // namespace talvo::host

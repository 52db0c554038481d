/*
 * Builds the browser-backed media players and owns the pages they drive. Init runs once and makes
 * the shared video and online-video pages plus a pool of audio pages. Each pooled page's first
 * load calls OnPageCacheLoaded, which sends the cache-loaded notice once every page has loaded.
 * CreatePlayer gives sound players a free pooled page or a page of their own, and gives video
 * players the shared pages. Sound players made before the pool has loaded reach back through self_
 * when they first play.
 */
#include "host/browser/BrowserMediaPlayerFactory.h"

#include "foundation/log/Log.h"

namespace talvo::host {

// self_ holds only this pointer. Waiting sound players keep a weak_ptr to it, so once the factory
// is destroyed their source returns null.
BrowserMediaPlayerFactory::BrowserMediaPlayerFactory(PageHost& pages, PageUsageSink usage,
                                                     BrowserPlayerSettings settings, std::shared_ptr<MuteSubject> mute,
                                                     std::function<void()> cacheLoaded, PageInput input)
    : pages_(pages),
      usage_(std::move(usage)),
      settings_(std::move(settings)),
      mute_(std::move(mute)),
      cacheLoaded_(std::move(cacheLoaded)),
      input_(std::move(input)),
      self_(std::make_shared<BrowserMediaPlayerFactory*>(this)) {}

void BrowserMediaPlayerFactory::Init() {
    // exchange returns the old value, so only the first caller goes on.
    if (initStarted_.exchange(true)) return;
    auto video = std::make_shared<VideoClientHandler>(pages_, usage_, input_);
    video->CreateBrowser();
    video->LoadURL(kVideoPageAddress);
    auto youtube = std::make_shared<YoutubeClientHandler>(pages_, usage_, input_);
    youtube->CreateBrowser();
    youtube->LoadURL(YoutubePageAddress(settings_.videoServiceHost));

    // One pooled page for background music and two for voice-over: both give 3, neither gives 0.
    const size_t count = (settings_.hasBackgroundMusic ? 1 : 0) + (settings_.hasVoiceOver ? 2 : 0);
    std::vector<std::shared_ptr<CachedSoundClientHandler>> pool;
    for (size_t i = 0; i < count; ++i) {
        // Each pooled page's first load ends in OnPageCacheLoaded, on the browser's thread.
        pool.push_back(std::make_shared<CachedSoundClientHandler>(pages_, usage_, [this] { OnPageCacheLoaded(); }));
    }
    {
        std::lock_guard lock(mutex_);
        videoPage_ = std::move(video);
        youtubePage_ = std::move(youtube);
        // pool_ gets copies of the pointers, so the local pool still names the same pages for the
        // loop below.
        pool_ = pool;
    }
    // The pages start loading only once the pool is complete, so no load can end before it is.
    for (auto& page : pool) page->CreateBrowser();
    poolReady_.store(true);
    // AllCachesLoaded is false until poolReady_ is set, so a load that ended earlier was not
    // announced. This call announces it, and announces an empty pool at once.
    OnPageCacheLoaded();
}

size_t BrowserMediaPlayerFactory::GetPoolSize() const {
    std::lock_guard lock(mutex_);
    return pool_.size();
}

bool BrowserMediaPlayerFactory::AllCachesLoaded() const {
    if (!poolReady_.load()) return false;
    std::lock_guard lock(mutex_);
    for (const auto& page : pool_) {
        if (!page->IsCacheLoaded()) return false;
    }
    return true;
}

void BrowserMediaPlayerFactory::OnPageCacheLoaded() {
    // AllCachesLoaded is checked first, so announced_ is set only by a call that finds every page
    // loaded. Later calls stop at the exchange.
    if (!AllCachesLoaded() || announced_.exchange(true)) return;
    if (cacheLoaded_) cacheLoaded_();
}

std::shared_ptr<ClientHandler> BrowserMediaPlayerFactory::GetClientHandler(MediaPlayerKind kind) {
    switch (kind) {
        case MediaPlayerKind::Sound: {
            // A free pooled page is reused; otherwise the sound gets a page of its own, made here.
            if (auto pooled = TakePooledPage()) return pooled;
            auto page = std::make_shared<SoundClientHandler>(pages_, usage_);
            page->CreateBrowser();
            return page;
        }
        case MediaPlayerKind::VideoFile: {
            std::lock_guard lock(mutex_);
            // Null until Init has stored the shared page.
            return videoPage_;
        }
        case MediaPlayerKind::YouTube: {
            std::lock_guard lock(mutex_);
            return youtubePage_;
        }
        default: return nullptr;
    }
}

std::shared_ptr<ClientHandler> BrowserMediaPlayerFactory::TakePooledPage() {
    // Nothing is lent before every pooled page has loaded. Pages are tried in pool order, and
    // TryAcquire lets only one caller take each page.
    if (!AllCachesLoaded()) return nullptr;
    std::lock_guard lock(mutex_);
    for (auto& page : pool_) {
        if (page->TryAcquire()) return page;
    }
    return nullptr;
}

std::unique_ptr<MediaPlayer> BrowserMediaPlayerFactory::CreatePlayer(MediaPlayerKind kind) {
    if (kind != MediaPlayerKind::Sound && kind != MediaPlayerKind::VideoFile && kind != MediaPlayerKind::YouTube) {
        return nullptr;
    }
    if (kind == MediaPlayerKind::Sound && !AllCachesLoaded()) {
        // Sounds are made while the presentation loads, before the pool can lend its pages: a page
        // of their own each would cost as much as the pool. The page waits for the first play,
        // when a pooled one is likely free.
        std::weak_ptr<BrowserMediaPlayerFactory*> factory = self_;
        // This handler's page is not made yet. MakePage later hands its queued work to a page this
        // source lends, or makes the page then.
        return std::make_unique<SoundMediaPlayer>(std::make_shared<SoundClientHandler>(pages_, usage_), mute_,
                                                  [factory]() -> std::shared_ptr<ClientHandler> {
                                                      const auto self = factory.lock();
                                                      return self != nullptr ? (*self)->TakePooledPage() : nullptr;
                                                  });
    }
    std::shared_ptr<ClientHandler> page = GetClientHandler(kind);
    // A video or online-video kind before Init gives no player.
    if (page == nullptr) return nullptr;
    switch (kind) {
        case MediaPlayerKind::Sound: return std::make_unique<SoundMediaPlayer>(std::move(page), mute_);
        case MediaPlayerKind::VideoFile: return std::make_unique<VideoMediaPlayer>(kind, std::move(page));
        default: return std::make_unique<YouTubeMediaPlayer>(std::move(page));
    }
}

}  // namespace talvo::host

#pragma once
// The one place through which the views and loaders of an open presentation get their media
// files. One entry per asset key, shared by every requester: a local file that exists is used at
// once, streamable media may play from their URL, anything else is downloaded (at most six at a
// time, fonts and what the current frame shows first, failed transfers retried with a growing
// delay). Every requester hears through its AssetObserver once the asset is ready or has failed.
// Beside that it keeps the document's fonts, forwards asset-information questions to the media
// asset manager and counts what was asked and what is done for the loading status.
// Main thread only; HTTP and job completions arrive as scheduler operations.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/path/Path.h"
#include "mam/info/AssetInfo.h"
#include "viewer/assetmanager/AssetKind.h"
#include "viewer/assets/fonts/FontRegistry.h"
#include "viewer/assets/http/HTTPHelpers.h"
#include "viewer/assets/observers/Asset.h"
#include "viewer/assets/paths/IAssetPathGenerator.h"
#include "viewer/assets/refs/MediaAsset.h"
#include "viewer/assets/urls/AssetHosts.h"
#include "viewer/assets/urls/AssetUrls.h"

namespace talvo {
class EngineConfig;
}
namespace talvo::text {
class FontManager;
}
namespace talvo::mam {
class IMediaAssetManager;
}

namespace talvo::viewer {

class Document;

// What the viewer hands over for each document, mostly from its configuration.
struct AssetManagerSettings {
    bool downloadsEnabled = true;   // not "viewer.assets.disable_download"
    bool streamingEnabled = false;  // "viewer.assets.enable_streaming"
    int32_t maxRetryCount = 10;     // "viewer.assets.max_retry_count"
    AssetUrlRewriteFlags urlFlags;  // "viewer.assets.force_https", "use_cloudfront", "use_youtube_proxy"
    AssetHosts hosts;               // "assets.hosts.*"

    static AssetManagerSettings FromConfig(const EngineConfig& config);
};

class AssetManager {
public:
    using Callback = AssetObserver::Callback;
    using InfoCallback = std::function<void(mam::AssetInfoRequestResult&)>;

    enum class EntryState : int32_t {
        kEntryCreated = 0,      // no download queued: looking for the file, asking Vimeo, or waiting for a retry
        kEntryQueued = 1,       // waiting for a download slot
        kEntryDownloading = 2,  // its download is in flight
        kEntryCompleting = 3,   // its observers are being told
        kEntryReleased = 4,     // given back while its observers were being told
        kEntryPrepared = 5,     // ready or failed, still in use
    };

    struct AssetDownloadItem {
        AssetDownloadItem(const std::string& key, const std::string& url, const Path& path, AssetKind kind,
                          uint64_t entrySerial);

        Asset asset;
        DownloadItem download;
        HTTPRequestHandle request;  // declared after the download it writes into: cancelled first
        EntryState state = EntryState::kEntryCreated;
        uint64_t serial;             // tells an entry from a later one of the same key
        bool awaitingRetry = false;  // in the retry list since its last failure
        bool downloadedHere = false; // its file was written by a download of this program
    };

    AssetManager();
    ~AssetManager();
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    // For each opened document, after Clear. The media asset manager must outlive the document.
    void Init(text::FontManager* fontManager, FontRegistry* fontRegistry, mam::IMediaAssetManager& mediaAssetManager,
              std::unique_ptr<IAssetPathGenerator> pathGenerator, const AssetManagerSettings& settings);
    // Erases every entry (observers report null and are never called again, downloads are
    // cancelled), forgets the fonts and the path generator, and drops the asset-information
    // questions of the document, asked or waiting.
    void Clear();
    // Once per frame; `now` in seconds.
    void Update(double now);

    // The common request: an existing entry of `key` is shared as it is (URL, path and kind of
    // this call ignored). The callback may run before this returns.
    [[nodiscard]] AssetObserver RequestAsset(const std::string& key, const std::string& url, const Path& path,
                                             AssetKind kind, Callback callback);
    // A user gives an asset back: a download is cancelled, a finished asset's file deleted when
    // this program downloaded it (files that came with the bundle stay).
    void ReleaseAsset(Asset* asset);

    // Typed requests: the key, the rewritten URL and the local path from a media reference.
    [[nodiscard]] AssetObserver RequestImage(const MediaAsset& media, Callback callback);
    [[nodiscard]] AssetObserver RequestSound(const MediaAsset& media, const std::string& audioType, Callback callback);
    [[nodiscard]] AssetObserver RequestVideo(const MediaAsset& media, Callback callback);
    [[nodiscard]] AssetObserver RequestSwf(const MediaAsset& media, Callback callback);
    [[nodiscard]] AssetObserver RequestPdfPage(const MediaAsset& media, int32_t page, Callback callback);
    [[nodiscard]] AssetObserver RequestMipmapPackage(const std::string& url, const Path& path, Callback callback);
    [[nodiscard]] AssetObserver RequestZebFile(const std::string& url, const Path& path, Callback callback);
    [[nodiscard]] AssetObserver RequestVideoThumbnail(const MediaAsset& media, AssetVideoType videoType, Callback callback);
    // The media's online URL, rewritten; empty without one.
    std::string GetAssetUrl(const MediaAsset& media) const;
    // "online id|online URL|offline id|source file", then "|index" for index >= 0 and "|thumbnail".
    static std::string MakeAssetId(const MediaAsset& media, int32_t index, bool thumbnail);

    // Records every font face of the document (local file, download URL, legacy metrics) and
    // its font classes in the font registry.
    void RegisterFonts(const Document& document);
    // The font file of `key` (after the registry's fallbacks) as an asset keyed by its URL; a
    // null asset for a font that is not registered.
    [[nodiscard]] AssetObserver GetFont(const FontFaceId& key, Callback callback);

    // The asset information of a media asset id; the callback runs once, later, with the final
    // answer (questions answered "processing" are asked again about once a second).
    void RequestAssetFileUrls(const std::string& assetId, InfoCallback callback);

    text::FontManager* GetFontManager() const { return fontManager_; }
    // The media asset manager of the last Init; null before the first.
    mam::IMediaAssetManager* GetMediaAssetManager() const { return mediaAssetManager_; }
    FontRegistry* GetFontRegistry() const { return fontRegistry_; }
    int32_t GetFrameCounter() const { return frameCounter_; }
    int32_t GetAssetCount() const { return static_cast<int32_t>(entries_.size()); }
    int32_t GetPreparedCount() const { return preparedCount_; }
    int32_t GetInfoRequestCount() const { return infoRequestCount_; }
    int32_t GetInfoAnswerCount() const { return infoAnswerCount_; }
    int32_t GetDownloadsInFlight() const { return downloadsInFlight_; }

    static constexpr int32_t kMaxDownloadsInFlight = 6;
    static constexpr double kInfoPollInterval = 1.0;

private:
    struct PendingInfoRequest {
        std::string assetId;
        InfoCallback callback;
    };

    AssetDownloadItem* FindEntry(const std::string& key);
    void EraseEntry(const std::string& key);
    void CompletePreparation(const std::string& key, bool ok);
    static void ReportMissingFile(const AssetDownloadItem& entry);
    static void ReportWithoutUrl(const char* where, const MediaAsset& media, const Path& path);
    void ResetBackOff();

    // Downloads (AssetDownloads.cpp).
    void InitFullAssetDownload(const std::string& key, AssetDownloadItem& entry);
    void InitVimeoThumbnailDownload(const std::string& key, AssetDownloadItem& entry);
    void OnVimeoMetadata(const std::string& key, unsigned requestId, HTTPResponseCode status, const Json::Value& document,
                         bool parsed);
    void Enqueue(const std::string& key, AssetDownloadItem& entry);
    void RunRetryPass(double now);
    void StartDownloads(int32_t count);
    void OnDownloadComplete(unsigned requestId, const DownloadItem& download);
    bool IsUrgent(const AssetDownloadItem& entry) const;

    // Asset information (AssetInfoRequests.cpp).
    void AskMediaAssetManager(const std::string& assetId, InfoCallback callback);
    void HandleAssetInfoResult(mam::AssetInfoRequestResult& result, InfoCallback callback);
    void PollInfoRequests(double now);

    void RewriteUrl(std::string& url) const;

    std::vector<AssetDownloadItem*> downloadQueue_;
    std::unique_ptr<IAssetPathGenerator> pathGenerator_;
    std::unordered_map<Path, std::string, Path::Hash> fontUrls_;
    text::FontManager* fontManager_ = nullptr;
    FontRegistry* fontRegistry_ = nullptr;
    AssetManagerSettings settings_;
    std::unordered_map<std::string, AssetDownloadItem> entries_;
    std::vector<std::string> retryList_;
    int32_t frameCounter_ = 0;
    double lastRetryTime_ = 0.0;
    int32_t retryDelay_ = 1;
    int32_t retryCount_ = 0;
    int32_t downloadsInFlight_ = 0;
    int32_t preparedCount_ = 0;
    uint64_t nextSerial_ = 1;
    mam::IMediaAssetManager* mediaAssetManager_ = nullptr;
    double lastInfoPollTime_ = -1.0;
    std::vector<PendingInfoRequest> pendingInfoRequests_;
    int32_t infoRequestCount_ = 0;
    int32_t infoAnswerCount_ = 0;
    // Answers of the media asset manager hold a weak copy: once the document is closed (or this
    // manager gone) they are dropped instead of reaching what the document has released.
    std::shared_ptr<const bool> documentToken_;
};

}  // namespace talvo::viewer

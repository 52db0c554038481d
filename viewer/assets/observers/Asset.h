#pragma once
// The shared record of one media file inside the asset manager (what it is, where its local
// file lies, its state) and the observers to tell when the state changes. An AssetObserver is
// the requester's move-only handle: it calls back once the asset is ready or has failed, and
// stops all calls when dropped. Main thread only.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/path/Path.h"

namespace talvo::viewer {

class AssetObserver;

enum class AssetState : int32_t {
    Pending = 0,
    Ready = 1,
    Failed = 2,
};

class Asset {
public:
    Asset(std::string assetKey, Path assetLocalPath, std::string assetUrl, int32_t assetKind, bool isStreamed)
        : key(std::move(assetKey)), localPath(std::move(assetLocalPath)), url(std::move(assetUrl)), kind(assetKind),
          streamed(isStreamed) {}
    // Observers still registered report a null asset afterwards and are never called again.
    ~Asset();
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    const std::string& GetId() const { return key; }
    int32_t GetKind() const { return kind; }
    AssetState GetState() const { return state_; }
    // Calls every observer registered now, in the order added, when the state changes.
    void SetState(AssetState newState);
    void SetUsedFrame(int32_t frame) { usedFrame_ = frame; }
    int32_t GetUsedFrame() const { return usedFrame_; }

    // Calls the observer at once when the state is no longer pending.
    unsigned AddObserver(AssetObserver* observer);
    void RemoveObserver(unsigned observerId);
    void UpdateObserver(unsigned observerId, AssetObserver* observer);

    std::string key;
    Path localPath;
    std::string url;
    int32_t kind;
    bool streamed;

private:
    struct Entry {
        unsigned id;
        AssetObserver* observer;
    };
    Entry* FindEntry(unsigned observerId);

    AssetState state_ = AssetState::Pending;
    int32_t usedFrame_ = 0;
    std::vector<Entry> observers_;
    unsigned newObserverId_ = 1;
    bool* destroyed_ = nullptr;  // set while a notification pass runs
};

class AssetObserver {
public:
    using Callback = std::function<void(Asset*)>;

    // Registers with `asset`; the callback may run before the constructor returns (at once with
    // null when there is no asset, at once when the asset is already finished).
    AssetObserver(Asset* asset, Callback callback);
    ~AssetObserver() { Detach(); }
    AssetObserver(const AssetObserver&) = delete;
    AssetObserver& operator=(const AssetObserver&) = delete;
    AssetObserver(AssetObserver&& other) noexcept;
    AssetObserver& operator=(AssetObserver&& other) noexcept;

    Asset* GetAsset() const { return asset_; }

private:
    friend class Asset;
    void Detach();
    void TakeOver(AssetObserver& other);

    Asset* asset_ = nullptr;
    unsigned observerId_ = 0;
    Callback callback_;
};

inline bool IsAssetReady(const Asset* asset) {
    return asset != nullptr && asset->GetState() == AssetState::Ready;
}

}  // namespace talvo::viewer

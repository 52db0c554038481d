/*
 * Links an Asset and its AssetObservers in both directions. The asset holds numbered entries
 * pointing at observers, and each observer holds its asset and entry id. Moving an observer
 * repoints its entry, and dropping it nulls the entry. Destroying the asset nulls every observer's
 * back pointer. State changes notify through callback copies, with a flag on the stack so a pass
 * can tell that a callback destroyed the asset.
 */
#include "viewer/assets/observers/Asset.h"

namespace talvo::viewer {

Asset::~Asset() {
    if (destroyed_ != nullptr) {
        *destroyed_ = true;  // a notification pass is running and must stop
    }
    for (Entry& entry : observers_) {
        if (entry.observer != nullptr) {
            // Observers outliving the asset then report a null asset, and their Detach skips
            // RemoveObserver.
            entry.observer->asset_ = nullptr;
        }
    }
}

Asset::Entry* Asset::FindEntry(unsigned observerId) {
    for (Entry& entry : observers_) {
        if (entry.id == observerId) return &entry;
    }
    return nullptr;
}

void Asset::SetState(AssetState newState) {
    if (state_ == newState) {
        return;
    }
    state_ = newState;
    // Indexes, not iterators: callbacks may add observers (growing the list), detach them, or
    // release this asset altogether.
    bool destroyed = false;
    bool* outerFlag = destroyed_;
    // Each pass points destroyed_ at its own local flag and keeps the enclosing pass's flag. So
    // when a nested SetState inside a callback ends with the asset destroyed, both passes stop
    // without touching the freed asset.
    destroyed_ = &destroyed;
    // Only observers present when the pass starts are called here. Ones added by a callback are
    // called by AddObserver instead, when the new state is not Pending.
    const std::size_t count = observers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        AssetObserver* observer = observers_[i].observer;
        if (observer != nullptr && observer->callback_) {
            // A copy: the callback may drop its own observer.
            AssetObserver::Callback callback = observer->callback_;
            callback(this);
            if (destroyed) {
                if (outerFlag != nullptr) *outerFlag = true;
                return;
            }
        }
    }
    // This runs only on a normal end; after destruction the member no longer exists.
    destroyed_ = outerFlag;
}

unsigned Asset::AddObserver(AssetObserver* observer) {
    const unsigned id = newObserverId_++;
    observers_.push_back(Entry{id, observer});
    if (state_ != AssetState::Pending && observer->callback_) {
        AssetObserver::Callback callback = observer->callback_;
        callback(this);
    }
    return id;
}

void Asset::RemoveObserver(unsigned observerId) {
    // The entry is nulled rather than erased, so indexes of a running pass stay valid; entries are
    // never removed from the list.
    if (Entry* entry = FindEntry(observerId)) entry->observer = nullptr;
}

void Asset::UpdateObserver(unsigned observerId, AssetObserver* observer) {
    if (Entry* entry = FindEntry(observerId)) entry->observer = observer;
}

AssetObserver::AssetObserver(Asset* asset, Callback callback) : asset_(asset), callback_(std::move(callback)) {
    if (asset_ != nullptr) {
        // The id is stored after the call; a callback run inside it sees 0, which detaching ignores.
        observerId_ = asset_->AddObserver(this);
    } else if (callback_) {
        Callback copy = callback_;
        copy(nullptr);
    }
}

AssetObserver::AssetObserver(AssetObserver&& other) noexcept {
    TakeOver(other);
}

AssetObserver& AssetObserver::operator=(AssetObserver&& other) noexcept {
    if (this != &other) {
        Detach();
        // Detach has already unregistered this observer from its old asset; the old callback is
        // dropped before the other's is taken.
        callback_ = nullptr;
        TakeOver(other);
    }
    return *this;
}

void AssetObserver::TakeOver(AssetObserver& other) {
    asset_ = other.asset_;
    observerId_ = other.observerId_;
    callback_ = std::move(other.callback_);
    other.asset_ = nullptr;
    other.observerId_ = 0;
    other.callback_ = nullptr;
    // The asset's entry now points at this object, so notifications reach the moved-to observer.
    if (asset_ != nullptr) {
        asset_->UpdateObserver(observerId_, this);
    }
}

void AssetObserver::Detach() {
    if (asset_ != nullptr) {
        asset_->RemoveObserver(observerId_);
        asset_ = nullptr;
    }
    observerId_ = 0;
}

}  // namespace talvo::viewer

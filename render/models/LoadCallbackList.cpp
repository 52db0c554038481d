/*
 * Stores load listeners as id and callback pairs in a vector and guards that vector while it is
 * being notified. A flag routes additions and removals made from inside a callback into side
 * lists, and Call applies those once every listener has run.
 */
#include "render/models/LoadCallbackList.h"

#include <algorithm>

namespace talvo::render {

int32_t LoadCallbackList::Add(Callback callback) {
    const int32_t id = nextId_++;
    if (callback) {
        (notifying_ ? addedWhileNotifying_ : listeners_).push_back(Entry{id, std::move(callback)});
    }
    return id;
}

void LoadCallbackList::Remove(int32_t id) {
    if (notifying_) {
        removedWhileNotifying_.push_back(id);
        return;
    }
    EraseNow(id);
}

void LoadCallbackList::NotifyAndClear(bool success) {
    Call(success);
    nextId_ = 1;
    listeners_.clear();
}

void LoadCallbackList::Call(bool success) {
    notifying_ = true;
    // Listeners cannot change the vector while it is walked: their changes are deferred.
    for (Entry& entry : listeners_) {
        // A listener removed earlier in the same pass is skipped, even though it is still in the
        // vector.
        const bool removed = std::find(removedWhileNotifying_.begin(), removedWhileNotifying_.end(), entry.id) !=
                             removedWhileNotifying_.end();
        if (!removed) {
            entry.callback(success);
        }
    }
    for (Entry& entry : addedWhileNotifying_) {
        listeners_.push_back(std::move(entry));
    }
    addedWhileNotifying_.clear();
    for (int32_t id : removedWhileNotifying_) {
        EraseNow(id);
    }
    removedWhileNotifying_.clear();
    notifying_ = false;
}

void LoadCallbackList::EraseNow(int32_t id) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const Entry& entry) { return entry.id == id; });
    if (it == listeners_.end()) {
        return;
    }
    // The last entry fills the gap, which avoids shifting the rest but reorders the listeners.
    if (it != listeners_.end() - 1) {
        *it = std::move(listeners_.back());
    }
    listeners_.pop_back();
}

}  // namespace talvo::render

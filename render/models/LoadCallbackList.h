#pragma once
// One-shot listeners for the end of a load, shared by render models and image resources. Listeners
// may add or remove listeners while they are being called: additions wait until the notification
// is over (and are not called by it), removals are applied after it.

#include <cstdint>
#include <functional>
#include <vector>

namespace talvo::render {

class LoadCallbackList {
public:
    using Callback = std::function<void(bool)>;

    // Takes the next id, also for an empty callback, which is not stored.
    int32_t Add(Callback callback);
    // An unknown id does nothing; the order of the other listeners is not kept.
    void Remove(int32_t id);
    // Calls every listener with `success`, then forgets them all and starts the ids again at 1, so
    // each registration fires at most once.
    void NotifyAndClear(bool success);

    bool IsEmpty() const { return listeners_.empty(); }
    size_t GetCount() const { return listeners_.size(); }

private:
    struct Entry {
        int32_t id;
        Callback callback;
    };

    void Call(bool success);
    void EraseNow(int32_t id);

    int32_t nextId_ = 1;
    std::vector<Entry> listeners_;
    bool notifying_ = false;
    std::vector<Entry> addedWhileNotifying_;
    std::vector<int32_t> removedWhileNotifying_;
};

}  // namespace talvo::render

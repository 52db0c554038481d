/*
 * A mutex-guarded deque capped at `limit_`: producers append with Push or PushAll, a consumer
 * takes from the front with PopUpTo, and all of it happens under one lock.
 */
#include "host/usage/EventQueue.h"

namespace talvo::host {

bool EventQueue::Push(std::string text) {
    std::lock_guard lock(mutex_);
    if (texts_.size() >= limit_) return false;
    texts_.push_back(std::move(text));
    return true;
}

// Texts are kept in order until the queue fills, and each later one is only counted. For example,
// with limit 1000 and 998 held, 5 texts given means 2 kept and 3 dropped.
size_t EventQueue::PushAll(std::vector<std::string> texts) {
    std::lock_guard lock(mutex_);
    size_t dropped = 0;
    for (std::string& text : texts) {
        if (texts_.size() >= limit_) {
            ++dropped;
        } else {
            texts_.push_back(std::move(text));
        }
    }
    return dropped;
}

std::vector<std::string> EventQueue::PopUpTo(size_t count) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> taken;
    while (taken.size() < count && !texts_.empty()) {
        taken.push_back(std::move(texts_.front()));
        texts_.pop_front();
    }
    return taken;
}

size_t EventQueue::Size() const {
    std::lock_guard lock(mutex_);
    return texts_.size();
}

size_t EventQueue::Clear() {
    std::lock_guard lock(mutex_);
    const size_t count = texts_.size();
    texts_.clear();
    return count;
}

}  // namespace talvo::host

#pragma once
// A bounded first-in first-out queue of serialised events, shared by the threads that report and the
// upload thread. A text pushed into a full queue is dropped.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace talvo::host {

class EventQueue {
public:
    static constexpr size_t kDefaultLimit = 1000;

    explicit EventQueue(size_t limit = kDefaultLimit) : limit_(limit) {}

    // False when the queue was full and the text was dropped.
    bool Push(std::string text);
    // Each text as Push, in order; the number dropped.
    size_t PushAll(std::vector<std::string> texts);
    // The oldest texts, at most `count`, oldest first.
    std::vector<std::string> PopUpTo(size_t count);
    size_t Size() const;
    // Empties the queue; the number of texts it held.
    size_t Clear();

private:
    mutable std::mutex mutex_;
    std::deque<std::string> texts_;
    const size_t limit_;
};

}  // namespace talvo::host

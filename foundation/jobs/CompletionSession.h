#pragma once
// What the completions of one run of a job system (Start to Stop) need to know on the main
// thread: whether the run has ended and which queues were destroyed, both of which cancel a
// completion still on its way. Workers only count the completions they post, on a cache line of
// their own; everything else is the main thread's, so no completion takes a lock.
//
// A session outlives its job system when completions are still queued on the main thread at Stop:
// it then frees itself when the last of them has gone.

#include <atomic>
#include <cstdint>
#include <vector>

namespace talvo {

class CompletionSession {
public:
    CompletionSession() = default;
    CompletionSession(const CompletionSession&) = delete;
    CompletionSession& operator=(const CompletionSession&) = delete;

    // Worker thread, for each completion posted.
    void CountPosted() { posted_.fetch_add(1, std::memory_order_relaxed); }

    // Main thread from here on.
    bool Cancels(int32_t queueId) const {
        return ended_ || (queueId >= 0 && static_cast<size_t>(queueId) < destroyedQueues_.size() &&
                          destroyedQueues_[static_cast<size_t>(queueId)]);
    }
    void QueueDestroyed(int32_t queueId);
    // A posted completion has been deleted, run or not; the last one after End frees the session.
    void Retire();
    // No completion posted so far may run; frees the session now or with its last completion.
    // Called once the workers are gone.
    void End();

private:
    ~CompletionSession() = default;
    bool AllRetired() const { return retired_ == posted_.load(std::memory_order_relaxed); }

    alignas(64) std::atomic<uint64_t> posted_{0};
    alignas(64) uint64_t retired_ = 0;
    bool ended_ = false;
    std::vector<bool> destroyedQueues_;
};

}  // namespace talvo

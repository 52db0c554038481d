#pragma once
// A named first-in-first-out queue of waiting jobs. Push, pop and reordering are short critical
// sections under the queue's spin lock; the count may be read without it and never exceeds the
// jobs present.
//
// The jobs wait as pointers in a ring that doubles when full, so pushing and popping write the
// queue's own memory only, never the neighbouring jobs' (as a linked list would, on other
// threads' cache lines).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/jobs/Job.h"
#include "foundation/jobs/JobSystemStats.h"
#include "foundation/sync/SpinLock.h"

namespace talvo {

class JobQueue {
public:
    explicit JobQueue(std::string name);
    // Ends the jobs still waiting: they never run and never complete.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    void Push(detail::JobPtr job);
    detail::JobPtr Pop();  // null when empty
    // Moves `job` to the front if it still waits in this queue.
    void MoveToFront(detail::Job& job);
    // Ends every waiting job, last first.
    void Clear();

    int32_t GetJobCount() const { return count_.load(std::memory_order_acquire); }
    bool IsEmpty() const { return GetJobCount() < 1; }
    const std::string& GetName() const { return name_; }

    // The waiting jobs, first to run first, taken under the queue's lock.
    std::vector<WaitingJobStats> GetWaitingJobs();

private:
    // The i-th waiting job from the front; the lock is held.
    detail::Job*& At(uint32_t i) { return ring_[(front_ + i) & mask_]; }
    void Grow();

    SpinLock lock_;
    // A power of two of slots; the waiting jobs are the `size_` from `front_` on, wrapping round.
    std::unique_ptr<detail::Job*[]> ring_;
    uint32_t mask_ = 0;
    uint32_t front_ = 0;
    uint32_t size_ = 0;
    std::atomic<int32_t> count_{0};
    std::string name_;
};

}  // namespace talvo

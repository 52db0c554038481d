#pragma once
// A named first-in-first-out queue of waiting jobs. Push, pop and reordering are short critical
// sections under the queue's spin lock; the count may be read without it and never exceeds the
// jobs present.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/IntrusiveList.h"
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
    SpinLock lock_;
    IntrusiveListNode jobs_;
    std::atomic<int32_t> count_{0};
    std::string name_;
};

}  // namespace talvo

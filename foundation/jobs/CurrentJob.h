#pragma once
// The job a worker has taken, from the moment it leaves its queue until it has been executed, so
// that other threads can look at it (to cancel it). The worker holds the job for longer than it
// is current, so the slot needs no reference of its own.

#include <mutex>

#include "foundation/jobs/Job.h"
#include "foundation/sync/SpinLock.h"

namespace talvo::detail {

class CurrentJob {
public:
    CurrentJob() = default;
    ~CurrentJob() { Clear(); }
    CurrentJob(const CurrentJob&) = delete;
    CurrentJob& operator=(const CurrentJob&) = delete;

    void Set(Job* job) {
        std::lock_guard lock(lock_);
        job_ = job;
    }
    void Clear() {
        std::lock_guard lock(lock_);
        job_ = nullptr;
    }
    // Calls `f` with the current job, if there is one, while it cannot change.
    template <class F>
    void Visit(F&& f) {
        std::lock_guard lock(lock_);
        if (job_ != nullptr) f(*job_);
    }

private:
    SpinLock lock_;
    Job* job_ = nullptr;
};

}  // namespace talvo::detail

#pragma once
// The job a worker has taken, from the moment it leaves its queue until its completion has been
// handed on. The slot keeps a reference, so other threads can look at the job (to cancel it) for
// as long as it is current, however soon it ends.

#include <mutex>
#include <utility>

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
        job->AddRef();
        std::lock_guard lock(lock_);
        job_ = job;
    }
    void Clear() {
        Job* job = nullptr;
        {
            std::lock_guard lock(lock_);
            job = std::exchange(job_, nullptr);
        }
        if (job != nullptr) job->ReleaseRef();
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

/*
 * Implements the job handle's shared ownership: construction adds a reference, and every way of
 * letting go passes through Drop, which may cancel through the job system before releasing the
 * reference.
 */
#include "foundation/jobs/JobHandle.h"

#include <utility>

#include "foundation/jobs/Job.h"
#include "foundation/jobs/JobSystem.h"

namespace talvo {

JobHandle::JobHandle(detail::Job* job) : job_(job) {
    if (job_ != nullptr) job_->AddRef();
}

JobHandle::JobHandle(JobHandle&& other) noexcept : job_(std::exchange(other.job_, nullptr)) {}

JobHandle& JobHandle::operator=(JobHandle&& other) noexcept {
    if (this != &other) {
        Drop(true);
        job_ = std::exchange(other.job_, nullptr);
    }
    return *this;
}

JobHandle::~JobHandle() { Drop(true); }

bool JobHandle::Drop(bool cancel) {
    detail::Job* job = std::exchange(job_, nullptr);
    if (job == nullptr) return false;
    // An ended job is never cancelled, and the result then reports false.
    const bool live = !job->HasEnded();
    bool result = live;
    if (live && cancel) result = JobSystem::Get()->CancelJob(job);
    job->ReleaseRef();
    return result;
}

bool JobHandle::Cancel() {
    if (!IsValid()) {
        Drop(false);
        return false;
    }
    return Drop(true);
}

bool JobHandle::Release() { return Drop(false); }

bool JobHandle::IsValid() const { return job_ != nullptr && !job_->HasEnded(); }

const detail::Job* JobHandle::MoveToFront() {
    if (!IsValid()) return nullptr;
    return JobSystem::Get()->MoveJobToFront(job_);
}

// Returns 0 once the job has ended, even though the handle still holds its reference until it is
// dropped.
int32_t JobHandle::GetJobId() const { return IsValid() ? job_->GetId() : 0; }

}  // namespace talvo

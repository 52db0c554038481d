#pragma once
// The owner's hold on a job it added. Dropping or overwriting the handle cancels the job; a job
// that completed or was discarded leaves its handle invalid. Used on the thread that added the
// job (the main thread, as a rule).

#include <cstdint>

namespace talvo {
namespace detail {
class Job;
}

class JobHandle {
public:
    JobHandle() = default;
    // Refers to `job` and shares its ownership.
    explicit JobHandle(detail::Job* job);
    JobHandle(JobHandle&& other) noexcept;
    JobHandle& operator=(JobHandle&& other) noexcept;
    ~JobHandle();
    JobHandle(const JobHandle&) = delete;
    JobHandle& operator=(const JobHandle&) = delete;

    // Cancels the job and empties the handle; returns the job's previous cancelled state, false
    // for an invalid handle.
    bool Cancel();
    // Empties the handle without cancelling, so the job runs on without an owner; returns whether
    // the handle referred to a job that had not ended.
    bool Release();
    bool IsValid() const;
    // Moves a waiting job to the front of its queue and returns null; returns the job itself when
    // it is no longer waiting, and null for an invalid handle.
    const detail::Job* MoveToFront();
    // The job's id; 0 for an invalid handle.
    int32_t GetJobId() const;

private:
    // Lets go of the job's share; cancels it first when asked and it has not ended.
    bool Drop(bool cancel);

    detail::Job* job_ = nullptr;
};

}  // namespace talvo

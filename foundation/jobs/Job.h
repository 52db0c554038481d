#pragma once
// The base of every job: what the job scheduler's queues hold while it waits, what a worker runs
// and what the main thread completes.
//
// Ownership. A job is shared by the job system and by at most one JobHandle, and is freed when
// the last of them lets go. The system's share travels as a JobPtr from the poster into a queue,
// to a worker and into the completion sent to the main thread (an operation inside the job);
// dropping it (job finished, discarded or cancelled) ends the job, which the handle then reports
// as invalid. So a handle never reaches freed memory, whichever thread ends the job, and nothing
// but the handle itself ever writes the handle's state.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/base/NonCopyable.h"
#include "foundation/jobs/JobCompletion.h"
#include "foundation/jobs/JobMemory.h"
#include "foundation/jobs/JobInputDescription.h"

namespace talvo {

class JobQueue;
class Stream;

namespace detail {

class Job : private NonCopyable {
public:
    Job() = default;
    virtual ~Job() = default;

    // Jobs come and go in batches: their memory is kept for reuse (JobMemory).
    static void* operator new(std::size_t size) { return job_memory::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { job_memory::Free(block, size); }

    // Carrying a job's input and result to a worker elsewhere; the job kinds of this system run
    // in process and report 0 bytes.
    virtual int64_t GetJobDataSize() = 0;
    virtual void SerializeJobData(Stream& stream) = 0;
    virtual int64_t GetResultDataSize() = 0;
    virtual void SerializeResult(Stream& stream) = 0;
    virtual void DeserializeResult(Stream& stream) = 0;

    // Runs on a worker thread.
    virtual void Execute() {}
    // Runs on the main thread once the job finished without being cancelled.
    virtual void OnCompleted() = 0;
    virtual const char* GetName() const = 0;
    // The job's input as the job-system statistics show it.
    virtual JobInputDescription DescribeInput() const = 0;

    int32_t GetId() const { return id_; }
    int32_t GetQueueId() const { return queueId_; }
    void Assign(int32_t id, int32_t queueId) {
        id_ = id;
        queueId_ = queueId;
    }

    // Sets the cancelled flag from any thread; returns its previous value.
    bool Cancel() { return cancelled_.exchange(true, std::memory_order_acq_rel); }
    bool IsCancelled() const { return cancelled_.load(std::memory_order_acquire); }
    const std::atomic<bool>& CancelledFlag() const { return cancelled_; }

    // True once the system let go of the job: it completed, or it was discarded and never will.
    bool HasEnded() const { return ended_.load(std::memory_order_acquire); }
    void MarkEnded() { ended_.store(true, std::memory_order_release); }

    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void ReleaseRef() {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    // The queue holding the job while it waits, null otherwise; set by the queue's push and
    // cleared by its pop. It may name the queue a moment longer than the job waits there: the
    // queue checks under its lock whether the job is still in it.
    std::atomic<JobQueue*> queue{nullptr};

    // The operation that brings the finished job to the main thread.
    JobCompletion& Completion() { return completion_; }

private:
    JobCompletion completion_{*this};
    int32_t id_ = -1;
    int32_t queueId_ = -1;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> ended_{false};
    // The system's share is the first reference; a handle adds its own.
    std::atomic<int32_t> refs_{1};
};

// Drops the system's share of a job: the job has ended.
struct EndJob {
    void operator()(Job* job) const {
        job->MarkEnded();
        job->ReleaseRef();
    }
};
using JobPtr = std::unique_ptr<Job, EndJob>;

}  // namespace detail
}  // namespace talvo

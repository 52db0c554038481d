#pragma once
// The job system as every part of the engine sees it: queues, adding jobs, cancelling them.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "foundation/jobs/Job.h"
#include "foundation/jobs/JobHandle.h"
#include "foundation/jobs/JobKind.h"
#include "foundation/jobs/JobSystemParams.h"
#include "foundation/jobs/JobSystemStats.h"
#include "foundation/jobs/Operation.h"

namespace talvo {

class IEngineScheduler;

// Priorities of the default queues: 0 is served first, 2 last.
inline constexpr int32_t kJobPriorityCount = 3;

class IJobSystem {
public:
    IJobSystem() = default;
    virtual ~IJobSystem() = default;
    IJobSystem(const IJobSystem&) = delete;
    IJobSystem& operator=(const IJobSystem&) = delete;

    // Main thread. Finished jobs are posted to `completionTarget` as operations.
    virtual void Start(IEngineScheduler* completionTarget, const JobSystemParams& params) = 0;
    virtual void Stop() = 0;
    virtual int32_t GetDefaultJobQueue(int32_t priority) const = 0;
    // Returns the new queue's id, or -1.
    virtual int32_t CreateJobQueue(int32_t priority, const std::string& name) = 0;
    virtual void DestroyJobQueue(int32_t queueId) = 0;
    // The returned handle is empty when the queue does not exist; the job is then dropped.
    virtual JobHandle AddJob(int32_t queueId, std::unique_ptr<detail::Job> job) = 0;
    virtual bool IsIdle() = 0;
    // Main thread, for the debug panel. A job system without statistics reports none.
    virtual JobSystemStats GetStats() { return {}; }
    // The debug panel's controls: no further job starts while paused, one more per step.
    virtual void PauseWorkers() {}
    virtual void RunNextJob() {}
    virtual void ResumeWorkers() {}
    // Sets the job's cancelled flag; returns its previous value.
    virtual bool CancelJob(detail::Job* job) { return job->Cancel(); }
    virtual bool IsJobCancelled(const detail::Job* job) const {
        return job != nullptr && job->IsCancelled();
    }
    // Null when the job was waiting and is now first in its queue; the job itself when it was
    // no longer waiting (running, finished or never queued).
    virtual detail::Job* MoveJobToFront(detail::Job* job);

    // From a running job of a default queue of `priority`: `op` runs on the main thread, in line with
    // the completions of that priority, so before the posting job's own completion. False, and `op`
    // dropped, when no main thread takes it (the system is not started).
    virtual bool PostToMainThread(std::unique_ptr<Operation> op, int32_t priority) {
        (void)op;
        (void)priority;
        return false;
    }

    // Adds a job of `Kind` made from `input`; `callback` gets (job id, result) on the main thread.
    template <class Kind>
    JobHandle Add(int32_t queueId, typename Kind::Input input, JobCallback<Kind> callback) {
        return AddJob(queueId, std::make_unique<detail::JobImpl<Kind>>(std::move(input), std::move(callback)));
    }
};

}  // namespace talvo

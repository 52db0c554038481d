#pragma once
// The part of the job system that turns finished jobs into main-thread operations and keeps the
// default queues.

#include <array>
#include <cstdint>

#include "foundation/jobs/IJobSystem.h"

namespace talvo {

class CompletionSession;

class JobSystemBase : public IJobSystem {
public:
    int32_t GetDefaultJobQueue(int32_t priority) const override;
    void DestroyJobQueue(int32_t queueId) override;
    bool PostToMainThread(std::unique_ptr<Operation> op, int32_t priority) override;

    // The job scheduler's completion callback, on the worker that executed the job.
    void PostCompletion(detail::JobPtr job, int32_t level);

protected:
    JobSystemBase() = default;
    ~JobSystemBase() override;

    void StartBase(IEngineScheduler* completionTarget);
    // After the workers are gone: completions still on their way are deleted unrun.
    void StopBase();
    // Cancels every completion in flight whose job came from `queueId`.
    void CancelCompletionsOf(int32_t queueId);
    virtual void RemoveJobQueue(int32_t queueId) = 0;

private:
    // Read by the workers, written only while there are none.
    IEngineScheduler* completionTarget_ = nullptr;
    CompletionSession* session_ = nullptr;
    std::array<int32_t, kJobPriorityCount> defaultQueues_{-1, -1, -1};
};

}  // namespace talvo

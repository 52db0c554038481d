#pragma once
// The part of the job system that turns finished jobs into main-thread operations and keeps the
// default queues.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/base/IntrusiveList.h"
#include "foundation/jobs/Operation.h"
#include "foundation/jobs/IJobSystem.h"
#include "foundation/sync/SpinLock.h"

namespace talvo {

class JobSystemBase : public IJobSystem {
public:
    class JobCompletionOperation;

    int32_t GetDefaultJobQueue(int32_t priority) const override;
    void DestroyJobQueue(int32_t queueId) override;

    // The job scheduler's completion callback, on the worker that executed the job.
    void PostCompletion(detail::JobPtr job, int32_t level);

protected:
    JobSystemBase();
    ~JobSystemBase() override;

    void StartBase(IEngineScheduler* completionTarget);
    void StopBase();
    // Sets the cancelled flag of every completion in flight whose job came from `queueId`.
    void CancelCompletionsOf(int32_t queueId);
    virtual void RemoveJobQueue(int32_t queueId) = 0;

private:
    // Completions posted and not yet deleted. Shared with the operations themselves, which
    // leave it when they die, even after this system is gone.
    struct InFlight {
        SpinLock lock;
        IntrusiveListNode operations;
    };

    IEngineScheduler* completionTarget_ = nullptr;
    std::shared_ptr<InFlight> inFlight_;
    std::array<int32_t, kJobPriorityCount> defaultQueues_{-1, -1, -1};
};

// The link by which a completion sits in the list of completions in flight.
struct InFlightLink : IntrusiveListNode {};

// A finished job on its way to the main thread. Cancelled when its own flag or its job's is set.
class JobSystemBase::JobCompletionOperation final : public Operation, private InFlightLink {
public:
    JobCompletionOperation(detail::JobPtr job, std::shared_ptr<InFlight> inFlight);
    ~JobCompletionOperation() override;

    bool IsCancelled() const override;
    void Execute() override;

private:
    friend class JobSystemBase;
    static JobCompletionOperation* From(IntrusiveListNode* node) {
        return static_cast<JobCompletionOperation*>(static_cast<InFlightLink*>(node));
    }
    InFlightLink& Link() { return *this; }

    detail::JobPtr job_;
    std::shared_ptr<InFlight> inFlight_;
};

}  // namespace talvo

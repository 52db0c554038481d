#include "foundation/jobs/JobSystemBase.h"

#include <mutex>
#include <utility>

#include "foundation/log/Log.h"
#include "foundation/scheduler/IEngineScheduler.h"

namespace talvo {
namespace {

// Job priority levels to main-thread queues; the lowest two share the last queue.
constexpr int32_t kCompletionQueueOfLevel[] = {0, 1, 2, 2};

}  // namespace

JobSystemBase::JobCompletionOperation::JobCompletionOperation(detail::JobPtr job,
                                                              std::shared_ptr<InFlight> inFlight)
    : job_(std::move(job)), inFlight_(std::move(inFlight)) {}

JobSystemBase::JobCompletionOperation::~JobCompletionOperation() {
    std::lock_guard lock(inFlight_->lock);
    Link().Unlink();
}

bool JobSystemBase::JobCompletionOperation::IsCancelled() const {
    return Operation::IsCancelled() || job_->IsCancelled();
}

void JobSystemBase::JobCompletionOperation::Execute() { job_->OnCompleted(); }

JobSystemBase::JobSystemBase() : inFlight_(std::make_shared<InFlight>()) {}

JobSystemBase::~JobSystemBase() = default;

int32_t JobSystemBase::GetDefaultJobQueue(int32_t priority) const { return defaultQueues_[priority]; }

void JobSystemBase::DestroyJobQueue(int32_t queueId) {
    for (int32_t id : defaultQueues_) {
        if (id == queueId) {
            log::Warn("JobSystemBase::DestroyJobQueue: destroying a default job-queue is invalid (queueId=%s)",
                      queueId);
            return;
        }
    }
    RemoveJobQueue(queueId);
}

void JobSystemBase::StartBase(IEngineScheduler* completionTarget) {
    completionTarget_ = completionTarget;
    for (int32_t i = 0; i < kJobPriorityCount; ++i) {
        defaultQueues_[i] = CreateJobQueue(i, format::Format("Default %s priority queue", i));
    }
}

void JobSystemBase::StopBase() {
    completionTarget_ = nullptr;
    std::lock_guard lock(inFlight_->lock);
    while (inFlight_->operations.IsLinked()) {
        JobCompletionOperation* op = JobCompletionOperation::From(inFlight_->operations.next);
        // The main-thread scheduler deletes the operation unexecuted when it comes to it.
        op->job_->Cancel();
        op->Link().Unlink();
    }
}

void JobSystemBase::CancelCompletionsOf(int32_t queueId) {
    std::lock_guard lock(inFlight_->lock);
    for (IntrusiveListNode* node = inFlight_->operations.next; node != &inFlight_->operations;
         node = node->next) {
        detail::Job& job = *JobCompletionOperation::From(node)->job_;
        if (job.GetQueueId() == queueId) job.Cancel();
    }
}

void JobSystemBase::PostCompletion(detail::JobPtr job, int32_t level) {
    const int32_t queue = kCompletionQueueOfLevel[level];
    auto op = std::make_unique<JobCompletionOperation>(std::move(job), inFlight_);
    {
        std::lock_guard lock(inFlight_->lock);
        op->Link().MoveBefore(&inFlight_->operations);
    }
    if (completionTarget_ == nullptr) return;  // not started: the job ends unreported
    completionTarget_->PostTask(std::move(op), queue);
}

}  // namespace talvo

#include "foundation/jobs/JobSystemBase.h"

#include <memory>
#include <utility>

#include "foundation/jobs/CompletionSession.h"
#include "foundation/log/Log.h"
#include "foundation/scheduler/IEngineScheduler.h"

namespace talvo {
namespace {

// Job priority levels to main-thread queues; the lowest two share the last queue.
constexpr int32_t kCompletionQueueOfLevel[] = {0, 1, 2, 2};

}  // namespace

JobSystemBase::~JobSystemBase() {
    if (session_ != nullptr) std::exchange(session_, nullptr)->End();
}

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
    session_ = new CompletionSession();
    for (int32_t i = 0; i < kJobPriorityCount; ++i) {
        defaultQueues_[i] = CreateJobQueue(i, format::Format("Default %s priority queue", i));
    }
}

void JobSystemBase::StopBase() {
    completionTarget_ = nullptr;
    // The main-thread scheduler deletes the session's completions unexecuted when it comes to them.
    if (session_ != nullptr) std::exchange(session_, nullptr)->End();
}

void JobSystemBase::CancelCompletionsOf(int32_t queueId) {
    if (session_ != nullptr) session_->QueueDestroyed(queueId);
}

bool JobSystemBase::PostToMainThread(std::unique_ptr<Operation> op, int32_t priority) {
    if (completionTarget_ == nullptr || priority < 0 || priority >= kJobPriorityCount) return false;
    completionTarget_->PostTask(std::move(op), kCompletionQueueOfLevel[priority]);
    return true;
}

void JobSystemBase::PostCompletion(detail::JobPtr job, int32_t level) {
    if (completionTarget_ == nullptr) return;  // not started: the job ends unreported
    detail::JobCompletion& completion = job->Completion();
    completion.Arm(*session_);
    // The completion carries the system's share of the job from here.
    job.release();
    completionTarget_->PostTask(std::unique_ptr<Operation>(&completion), kCompletionQueueOfLevel[level]);
}

}  // namespace talvo

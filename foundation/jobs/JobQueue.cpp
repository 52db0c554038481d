#include "foundation/jobs/JobQueue.h"

#include <mutex>
#include <utility>
#include <vector>

namespace talvo {
namespace {

detail::Job* FirstJob(IntrusiveListNode& head) {
    return head.IsLinked() ? static_cast<detail::Job*>(head.next) : nullptr;
}

detail::Job* LastJob(IntrusiveListNode& head) {
    return head.IsLinked() ? static_cast<detail::Job*>(head.prev) : nullptr;
}

}  // namespace

JobQueue::JobQueue(std::string name) : name_(std::move(name)) {}

JobQueue::~JobQueue() { Clear(); }

void JobQueue::Push(detail::JobPtr job) {
    std::lock_guard lock(lock_);
    job->queue.exchange(this, std::memory_order_acq_rel);
    job->MoveBefore(&jobs_);
    // Linked before counted, so a reader of the count never sees more jobs than there are.
    count_.fetch_add(1, std::memory_order_acq_rel);
    job.release();
}

detail::JobPtr JobQueue::Pop() {
    std::lock_guard lock(lock_);
    detail::Job* job = FirstJob(jobs_);
    if (job == nullptr) return nullptr;
    job->Unlink();
    job->queue.exchange(nullptr, std::memory_order_acq_rel);
    count_.fetch_sub(1, std::memory_order_acq_rel);
    return detail::JobPtr(job);
}

void JobQueue::MoveToFront(detail::Job& job) {
    std::lock_guard lock(lock_);
    if (job.queue.load(std::memory_order_acquire) != this) return;
    if (FirstJob(jobs_) == &job) return;
    job.MoveBefore(jobs_.next);
}

void JobQueue::Clear() {
    std::vector<detail::JobPtr> ended;
    {
        std::lock_guard lock(lock_);
        count_.store(0, std::memory_order_release);
        while (detail::Job* job = LastJob(jobs_)) {
            job->Unlink();
            job->queue.exchange(nullptr, std::memory_order_acq_rel);
            ended.emplace_back(job);
        }
    }
    // Ended outside the lock: a job's input or callback may own anything.
}

std::vector<WaitingJobStats> JobQueue::GetWaitingJobs() {
    std::vector<WaitingJobStats> jobs;
    std::lock_guard lock(lock_);
    jobs.reserve(count_.load(std::memory_order_acquire));
    for (IntrusiveListNode* node = jobs_.next; node != &jobs_; node = node->next) {
        const auto* job = static_cast<const detail::Job*>(node);
        jobs.push_back(WaitingJobStats{.id = job->GetId(),
                                       .name = job->GetName(),
                                       .cancelled = job->IsCancelled(),
                                       .input = job->DescribeInput()});
    }
    return jobs;
}

}  // namespace talvo

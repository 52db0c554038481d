#include "foundation/jobs/JobQueue.h"

#include <mutex>
#include <utility>
#include <vector>

namespace talvo {
namespace {
// Slots of a new queue's ring: a batch of small jobs grows it a few times at most.
constexpr uint32_t kFirstCapacity = 64;
}  // namespace

JobQueue::JobQueue(std::string name)
    : ring_(std::make_unique<detail::Job*[]>(kFirstCapacity)), mask_(kFirstCapacity - 1), name_(std::move(name)) {}

JobQueue::~JobQueue() { Clear(); }

void JobQueue::Grow() {
    const uint32_t capacity = 2 * (mask_ + 1);
    auto ring = std::make_unique<detail::Job*[]>(capacity);
    for (uint32_t i = 0; i < size_; ++i) ring[i] = At(i);
    ring_ = std::move(ring);
    mask_ = capacity - 1;
    front_ = 0;
}

// The job's queue pointer is set before the job is stored and cleared after it is taken, both
// outside the lock: the lock is held only while the ring changes, so that posters and workers
// wait for each other as little as possible. A reader that sees the pointer while the job is not
// in the ring (MoveToFront) finds nothing to do.
void JobQueue::Push(detail::JobPtr job) {
    job->queue.store(this, std::memory_order_release);
    std::lock_guard lock(lock_);
    if (size_ == mask_ + 1) Grow();
    At(size_) = job.release();
    ++size_;
    // Stored before counted, so a reader of the count never sees more jobs than there are.
    count_.store(static_cast<int32_t>(size_), std::memory_order_release);
}

detail::JobPtr JobQueue::Pop() {
    detail::Job* job = nullptr;
    {
        std::lock_guard lock(lock_);
        if (size_ == 0) return nullptr;
        job = At(0);
        front_ = (front_ + 1) & mask_;
        --size_;
        count_.store(static_cast<int32_t>(size_), std::memory_order_release);
    }
    job->queue.store(nullptr, std::memory_order_release);
    return detail::JobPtr(job);
}

void JobQueue::MoveToFront(detail::Job& job) {
    std::lock_guard lock(lock_);
    if (job.queue.load(std::memory_order_acquire) != this) return;
    // Rare (a job wanted sooner), so a walk is fine; the jobs before it move back one place.
    uint32_t at = 0;
    while (at < size_ && At(at) != &job) ++at;
    if (at == size_) return;
    for (; at > 0; --at) At(at) = At(at - 1);
    At(0) = &job;
}

void JobQueue::Clear() {
    std::vector<detail::JobPtr> ended;
    {
        std::lock_guard lock(lock_);
        count_.store(0, std::memory_order_release);
        ended.reserve(size_);
        while (size_ > 0) {
            detail::Job* job = At(--size_);
            job->queue.store(nullptr, std::memory_order_release);
            ended.emplace_back(job);
        }
        front_ = 0;
    }
    // Ended outside the lock: a job's input or callback may own anything.
}

std::vector<WaitingJobStats> JobQueue::GetWaitingJobs() {
    std::vector<WaitingJobStats> jobs;
    std::lock_guard lock(lock_);
    jobs.reserve(size_);
    for (uint32_t i = 0; i < size_; ++i) {
        const detail::Job* job = At(i);
        jobs.push_back(WaitingJobStats{.id = job->GetId(),
                                       .name = job->GetName(),
                                       .cancelled = job->IsCancelled(),
                                       .input = job->DescribeInput()});
    }
    return jobs;
}

}  // namespace talvo

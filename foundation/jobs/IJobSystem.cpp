#include "foundation/jobs/IJobSystem.h"

#include "foundation/jobs/JobQueue.h"

namespace talvo {

detail::Job* IJobSystem::MoveJobToFront(detail::Job* job) {
    JobQueue* queue = job->queue.load(std::memory_order_acquire);
    if (queue == nullptr) return job;
    // The queue checks under its lock that the job still waits in it.
    queue->MoveToFront(*job);
    return nullptr;
}

}  // namespace talvo

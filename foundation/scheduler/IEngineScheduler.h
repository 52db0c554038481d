#pragma once
// Posting work to the main thread. Operations posted here run on the main thread, one at a time,
// and are owned by the scheduler from the moment they are posted until they are deleted.

#include <cstdint>
#include <memory>

namespace talvo {

class Operation;

// Queue 0 is the most urgent; queues 1 and 2 are served first once they have waited too long.
inline constexpr int32_t kSchedulerQueueCount = 3;

class IEngineScheduler {
public:
    virtual ~IEngineScheduler() = default;

    // Runs `op` on the main thread as soon as its queue's turn comes. Any thread may post.
    // The result identifies the operation; it may already be deleted when the caller looks.
    virtual const Operation* PostTask(std::unique_ptr<Operation> op, int32_t queue) = 0;
    // Main thread only: run `op` once the clock reaches `dueMs`, or after `delayMs`.
    virtual const Operation* PostTaskAt(std::unique_ptr<Operation> op, int32_t queue, double dueMs) = 0;
    virtual const Operation* PostDelayedTask(std::unique_ptr<Operation> op, int32_t queue,
                                             double delayMs) = 0;
    // No timed operation and every queue empty. Main thread only.
    virtual bool IsIdle() = 0;
};

}  // namespace talvo

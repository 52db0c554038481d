#pragma once
// The main-thread scheduler. It keeps three priority queues of operations, a list of timed
// operations and at most one pending redraw callback, and never owns a thread: the run loop calls
// it back when a wake-up it asked for falls due or a redraw may happen, and the frame lets it run
// due work in the time left over.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/base/IntrusiveList.h"
#include "foundation/clock/Clock.h"
#include "foundation/runloop/RunLoop.h"
#include "foundation/scheduler/IEngineScheduler.h"
#include "foundation/sync/SpinLock.h"

namespace talvo {

class EngineScheduler final : public IEngineScheduler, public RunLoopDelegate {
public:
    // How long one wake-up may run operations before it hands the main thread back.
    static constexpr double kWakeUpBudgetMs = 100.0;

    explicit EngineScheduler(const IClock& clock = SystemClock());
    ~EngineScheduler() override;
    EngineScheduler(const EngineScheduler&) = delete;
    EngineScheduler& operator=(const EngineScheduler&) = delete;

    const Operation* PostTask(std::unique_ptr<Operation> op, int32_t queue) override;
    const Operation* PostTaskAt(std::unique_ptr<Operation> op, int32_t queue, double dueMs) override;
    const Operation* PostDelayedTask(std::unique_ptr<Operation> op, int32_t queue,
                                     double delayMs) override;
    bool IsIdle() override;

    void OnWakeUp() override;
    void OnRedraw(platform::RedrawTarget* window) override;

    // Attaches the loop and becomes its delegate; null detaches.
    void SetRunLoop(platform::IRunLoop* loop);
    // Runs due operations for about `budgetMs` (at least one when any is runnable) and asks the
    // run loop to wake up when more work falls due. Returns how many ran.
    int32_t RunDueTasks(double budgetMs);
    // Keeps `callback` for the next redraw of `window`; dropped when one is already pending.
    void RequestRedraw(platform::RedrawTarget* window, std::function<void()> callback);
    void CancelRedraw(platform::RedrawTarget* window);
    // Runs everything, timed operations whatever their due time; returns how many ran.
    int32_t Flush();
    void ResetQueueClocks();
    // Drops the pending redraw and the wake-up, deletes every queued and timed operation.
    void Shutdown();

private:
    struct TaskQueue {
        // Shared with the posting threads.
        SpinLock lock;
        IntrusiveListNode operations;
        // The operations in `operations`, changed under the lock: polling an empty queue takes
        // no lock.
        std::atomic<int32_t> count{0};
        // Main thread only, on a cache line of its own: the operations taken out of `operations`
        // in one go, run before any posted later, and their count. One lock and one change of
        // `count` for a run of posts, not one for each.
        alignas(64) IntrusiveListNode taken;
        std::atomic<int32_t> takenCount{0};
        double lastRun = 0.0;
        double maxWait = 0.0;
    };
    struct TimedTask {
        std::unique_ptr<Operation> op;
        int32_t queue;
        double dueMs;
    };
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    void RequestWakeUp(int32_t delayMs);
    void Append(std::unique_ptr<Operation> op, int32_t queue);
    bool QueueIsEmpty(TaskQueue& queue);
    // Runs queued and due timed operations; returns the count and the delay until more is due.
    int32_t RunQueues(double budgetMs, double* nextDelayMs);
    bool RunOneOperation();
    TaskQueue* ChooseQueue();

    const IClock& clock_;
    // Written on the main thread under wakeUpLock_, read by posting threads under it, so a
    // detached loop is never called again.
    platform::IRunLoop* runLoop_ = nullptr;
    std::function<void()> pendingRedraw_;
    SpinLock wakeUpLock_;
    double nextWakeUp_ = kNever;
    std::array<TaskQueue, kSchedulerQueueCount> queues_;
    std::vector<TimedTask> timed_;
};

}  // namespace talvo

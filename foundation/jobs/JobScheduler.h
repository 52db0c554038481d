#pragma once
// Decides which waiting job a worker runs next. Jobs wait in named queues, each queue belongs to
// one priority level; levels are served first level first, but a later level that has not had a
// job taken for its forced-run interval goes before the others, and within a level the queues
// take turns. It also carries the pause and single-step controls of the debug panel, and gives
// the panel its statistics.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "foundation/clock/Clock.h"
#include "foundation/jobs/CurrentJob.h"
#include "foundation/jobs/Job.h"
#include "foundation/jobs/JobQueue.h"
#include "foundation/jobs/JobSystemStats.h"

namespace talvo {

class JobScheduler {
public:
    // Takes a job that finished without being cancelled, with its level index.
    using CompletionCallback = std::function<void(detail::JobPtr job, int32_t level)>;
    using Executor = std::function<void(detail::Job& job)>;

    struct Selection {
        int32_t level = -1;
        JobQueue* queue = nullptr;
    };

    JobScheduler(std::vector<double> forcedRunIntervalsMs, CompletionCallback onCompleted,
                 const IClock& clock = SystemClock());
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // Null (with a warning) when the id is taken.
    JobQueue* CreateQueue(int32_t id, int32_t priority, std::string name);
    // Ends the queue's waiting jobs with it.
    void DestroyQueue(int32_t id);
    JobQueue* FindQueue(int32_t id);
    // Pushes `job` to the back of queue `id` and returns true; leaves `job` with the caller when
    // there is no such queue. Safe from any thread against queues being created or destroyed.
    bool PushToQueue(int32_t id, detail::JobPtr& job);
    Selection SelectQueue(double now);

    // Starts at most one job; true when one was taken and executed. From the moment the job
    // leaves its queue until it has been executed, it is the `current` job, if one is given.
    bool RunOne(const Executor& executor, detail::CurrentJob* current = nullptr);
    int32_t RunAll(const Executor& executor);
    int32_t RunFor(double limitMs, const Executor& executor);

    void Pause();
    void Resume();
    void RunNext();
    void ResetRunTimes();
    void DestroyAllQueues();
    void ClearQueues();
    bool AllQueuesEmpty();
    // No job waits, and none has been taken that is not yet executed and handed on.
    bool IsIdle();

    // The step allowance and the levels with their queues and waiting jobs.
    void FillStats(JobSystemStats& stats);

private:
    struct PriorityLevel {
        std::vector<JobQueue*> queues;
        uint32_t cursor = 0;
        std::atomic<double> lastRun{0.0};
        double forcedRunInterval = 0.0;
    };

    Selection SelectLocked(double now);
    JobQueue* LookFromCursor(PriorityLevel& level);

    const IClock& clock_;
    CompletionCallback onCompleted_;
    // Queue objects by id. Changed on the main thread only, but jobs may be added from other
    // threads, so lookups and changes are exclusive of each other. Kept off the workers' cache
    // lines below, which change with every job.
    alignas(64) std::shared_mutex queuesMutex_;
    std::map<int32_t, std::unique_ptr<JobQueue>> queues_;
    // Guards the level lists, the cursors and the step allowance; makes choosing and taking a
    // job one step for all workers.
    alignas(64) std::mutex mutex_;
    std::vector<PriorityLevel> levels_;
    int32_t stepAllowance_ = -1;  // -1 runs freely, 0 paused, n > 0 lets n more jobs start
    std::atomic<double> lastRun_{0.0};
    // Jobs taken out of their queues and not yet done with; counted before a job leaves its
    // queue, so a job is always seen in one place or the other.
    std::atomic<int32_t> inHand_{0};
};

}  // namespace talvo

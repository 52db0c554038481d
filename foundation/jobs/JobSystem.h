#pragma once
// The process-wide job system: a job scheduler with three priority levels and a default queue
// each, worker threads that run the jobs, and completions sent home to the main thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock/Clock.h"
#include "foundation/jobs/EngineWorker.h"
#include "foundation/jobs/JobScheduler.h"
#include "foundation/jobs/JobSystemBase.h"
#include "foundation/jobs/WorkerWakeUp.h"

namespace talvo {

class JobSystem final : public JobSystemBase {
public:
    // Forced-run intervals of the three priority levels.
    static constexpr double kForcedRunIntervalsMs[kJobPriorityCount] = {0.0, 100.0, 2000.0};

    // The process-wide job system: this class's instance, made on first use, unless another
    // was put in its place.
    static IJobSystem* Get();
    // Returns the one it replaces; null restores the built-in instance.
    static IJobSystem* SetInstance(IJobSystem* instance);

    explicit JobSystem(const IClock& clock = SystemClock());
    // Stop must come first; a job system destroyed with running workers aborts the process.
    ~JobSystem() override;

    // Stop cancels every job being executed and waits for the workers, but at most the stop
    // time-out: a worker whose job has not returned by then is left running (logged at ERROR),
    // with the scheduler it uses, and the system goes on stopping without it.
    static constexpr int32_t kDefaultStopTimeoutMs = 5000;
    void SetStopTimeoutMs(int32_t milliseconds) { stopTimeoutMs_ = milliseconds; }
    // Workers any job system of the process left running. They are never joined: a process
    // with some should end without tearing down what their jobs may still use.
    static int32_t GetAbandonedWorkerCount();

    void Start(IEngineScheduler* completionTarget, const JobSystemParams& params) override;
    void Stop() override;
    int32_t CreateJobQueue(int32_t priority, const std::string& name) override;
    JobHandle AddJob(int32_t queueId, std::unique_ptr<detail::Job> job) override;
    bool IsIdle() override;
    JobSystemStats GetStats() override;
    void PauseWorkers() override;
    void RunNextJob() override;
    void ResumeWorkers() override;

protected:
    void RemoveJobQueue(int32_t queueId) override;

private:
    std::unique_ptr<JobScheduler> MakeScheduler();
    // Waits for the stopping workers until the time-out; true when every one has exited.
    bool WaitForWorkers(int32_t timeoutMs) const;
    // Keeps the workers that did not exit, their scheduler and wake-up alive for good, and gives
    // this system fresh ones.
    void AbandonStuckWorkers();

    const IClock& clock_;
    // On the heap: workers left running by Stop keep using the ones they were made with.
    std::unique_ptr<JobScheduler> scheduler_;
    std::unique_ptr<WorkerWakeUp> wakeUp_;
    int32_t stopTimeoutMs_ = kDefaultStopTimeoutMs;
    std::vector<std::unique_ptr<EngineWorker>> workers_;
    bool debugPanelPaused_ = false;
    std::atomic<int32_t> nextJobId_{1};
    int32_t nextQueueId_ = 1;
};

}  // namespace talvo

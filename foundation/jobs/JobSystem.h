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
    JobScheduler scheduler_;
    WorkerWakeUp wakeUp_;
    std::vector<std::unique_ptr<EngineWorker>> workers_;
    bool debugPanelPaused_ = false;
    std::atomic<int32_t> nextJobId_{1};
    int32_t nextQueueId_ = 1;
};

}  // namespace talvo

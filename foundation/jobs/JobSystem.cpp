#include "foundation/jobs/JobSystem.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>

#include "foundation/log/Log.h"

namespace talvo {
namespace {

std::atomic<IJobSystem*>& ReplacedInstance() {
    static std::atomic<IJobSystem*> instance{nullptr};
    return instance;
}

JobSystem& BuiltInInstance() {
    static JobSystem instance;
    return instance;
}

}  // namespace

IJobSystem* JobSystem::Get() {
    if (IJobSystem* replaced = ReplacedInstance().load(std::memory_order_acquire)) return replaced;
    return &BuiltInInstance();
}

IJobSystem* JobSystem::SetInstance(IJobSystem* instance) {
    IJobSystem* previous = ReplacedInstance().exchange(instance, std::memory_order_acq_rel);
    return previous != nullptr ? previous : &BuiltInInstance();
}

JobSystem::JobSystem(const IClock& clock)
    : scheduler_(std::vector<double>(std::begin(kForcedRunIntervalsMs), std::end(kForcedRunIntervalsMs)),
                 [this](detail::JobPtr job, int32_t level) { PostCompletion(std::move(job), level); },
                 clock) {}

JobSystem::~JobSystem() {
    if (!workers_.empty()) {
        log::Error("JobSystem::~JobSystem: destructor called without Stop() first!");
        std::abort();
    }
}

void JobSystem::Start(IEngineScheduler* completionTarget, const JobSystemParams& params) {
    StartBase(completionTarget);
    scheduler_.ResetRunTimes();
    const int32_t count = std::max(params.number_of_workers, 1);
    log::Info("JobSystem::Start initializing %s workers", count);
    for (int32_t i = 0; i < count; ++i) workers_.push_back(std::make_unique<EngineWorker>(scheduler_, wakeUp_));
}

void JobSystem::Stop() {
    if (workers_.empty()) return;
    for (auto& worker : workers_) worker->RequestStop();
    wakeUp_.WakeAll();
    for (auto& worker : workers_) worker->Join();
    workers_.clear();
    scheduler_.DestroyAllQueues();
    nextJobId_.store(1);
    nextQueueId_ = 1;
    StopBase();
}

int32_t JobSystem::CreateJobQueue(int32_t priority, const std::string& name) {
    const int32_t id = nextQueueId_++;
    if (scheduler_.CreateQueue(id, priority, name) == nullptr) {
        log::Error("JobSystem::CreateJobQueue: failed to create new queue");
        return -1;
    }
    return id;
}

JobHandle JobSystem::AddJob(int32_t queueId, std::unique_ptr<detail::Job> job) {
    const int32_t id = nextJobId_.fetch_add(1);
    job->Assign(id, queueId);
    detail::JobPtr owned(job.release());
    // The handle takes its share before the job is queued: a worker may finish it at once.
    JobHandle handle(owned.get());
    if (scheduler_.PushToQueue(queueId, owned)) {
        wakeUp_.WakeOne();
        return handle;
    }
    log::Warn("JobSystem::AddJob: invalid job queue id: %s", queueId);
    handle.Cancel();
    return JobHandle();
}

bool JobSystem::IsIdle() {
    // A job being executed counts as work: idle means no completion is still to come.
    return scheduler_.IsIdle();
}

void JobSystem::RemoveJobQueue(int32_t queueId) {
    scheduler_.DestroyQueue(queueId);
    for (auto& worker : workers_) {
        worker->Current().Visit([&](detail::Job& job) {
            if (job.GetQueueId() == queueId) job.Cancel();
        });
    }
    CancelCompletionsOf(queueId);
}

void JobSystem::PauseWorkers() {
    debugPanelPaused_ = true;
    scheduler_.Pause();
}

void JobSystem::RunNextJob() {
    scheduler_.RunNext();
    wakeUp_.WakeOne();
}

void JobSystem::ResumeWorkers() {
    scheduler_.Resume();
    debugPanelPaused_ = false;
    wakeUp_.WakeAll();
}

JobSystemStats JobSystem::GetStats() {
    JobSystemStats stats;
    stats.workerCount = static_cast<int32_t>(workers_.size());
    stats.paused = debugPanelPaused_;
    scheduler_.FillStats(stats);
    return stats;
}

}  // namespace talvo

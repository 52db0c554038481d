/*
 * Owns the process-wide job system and its lifecycle. Start makes the default queues and the
 * workers, which share one scheduler and one wake-up. AddJob pushes a job to a queue and wakes a
 * worker, and the scheduler's callback posts each finished job to the main thread. Stop asks the
 * workers to stop and waits a bounded time. Any worker still running is parked with its scheduler
 * and wake-up; then the queues are torn down and the ids reset, so Start can run again.
 */
#include "foundation/jobs/JobSystem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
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
    // When nothing was installed this returns the built-in instance, so the caller always has
    // something to restore.
    return previous != nullptr ? previous : &BuiltInInstance();
}

namespace {

// What Stop had to leave running: reachable from here for the rest of the process, never freed.
struct AbandonedWorkers {
    std::vector<std::unique_ptr<EngineWorker>> workers;
    std::vector<std::unique_ptr<JobScheduler>> schedulers;
    std::vector<std::unique_ptr<WorkerWakeUp>> wakeUps;
};

AbandonedWorkers& Abandoned() {
    // Allocated and never deleted, so no static destructor runs at exit while abandoned threads
    // may still be using these.
    static auto* abandoned = new AbandonedWorkers();
    return *abandoned;
}

}  // namespace

JobSystem::JobSystem(const IClock& clock)
    : clock_(clock), scheduler_(MakeScheduler()), wakeUp_(std::make_unique<WorkerWakeUp>()) {}

std::unique_ptr<JobScheduler> JobSystem::MakeScheduler() {
    return std::make_unique<JobScheduler>(
        std::vector<double>(std::begin(kForcedRunIntervalsMs), std::end(kForcedRunIntervalsMs)),
        [this](detail::JobPtr job, int32_t level) { PostCompletion(std::move(job), level); }, clock_);
}

JobSystem::~JobSystem() {
    if (!workers_.empty()) {
        log::Error("JobSystem::~JobSystem: destructor called without Stop() first!");
        std::abort();
    }
}

void JobSystem::Start(IEngineScheduler* completionTarget, const JobSystemParams& params) {
    StartBase(completionTarget);
    // Otherwise the time since construction or the last stop would make later levels overdue at
    // once.
    scheduler_->ResetRunTimes();
    const int32_t count = std::max(params.number_of_workers, 1);
    log::Info("JobSystem::Start initializing %s workers", count);
    for (int32_t i = 0; i < count; ++i) workers_.push_back(std::make_unique<EngineWorker>(*scheduler_, *wakeUp_));
}

void JobSystem::Stop() {
    if (workers_.empty()) return;
    for (auto& worker : workers_) worker->RequestStop();
    // Wakes sleeping workers so they see the stop request instead of waiting for work.
    wakeUp_->WakeAll();
    // A cancelled job returns at its next check; one that does not must not hold up the end of
    // the process for ever.
    if (!WaitForWorkers(stopTimeoutMs_)) AbandonStuckWorkers();
    for (auto& worker : workers_) worker->Join();
    workers_.clear();
    // Done after the workers are gone, so no worker is still taking jobs from the queues being
    // destroyed.
    scheduler_->DestroyAllQueues();
    // Ids restart at 1, so the next Start gives the default queues the same ids.
    nextJobId_.store(1);
    nextQueueId_ = 1;
    StopBase();
}

int32_t JobSystem::GetAbandonedWorkerCount() {
    // Main thread only, like Stop.
    return static_cast<int32_t>(Abandoned().workers.size());
}

bool JobSystem::WaitForWorkers(int32_t timeoutMs) const {
    // A negative time-out becomes zero: one look, then false if any worker is still running.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    while (true) {
        const bool allExited = std::all_of(workers_.begin(), workers_.end(),
                                           [](const std::unique_ptr<EngineWorker>& w) { return w->HasExited(); });
        if (allExited) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void JobSystem::AbandonStuckWorkers() {
    AbandonedWorkers& abandoned = Abandoned();
    std::string jobs;
    int32_t count = 0;
    for (auto it = workers_.begin(); it != workers_.end();) {
        if ((*it)->HasExited()) {
            ++it;
            continue;
        }
        const std::string name = (*it)->GetCurrentJobName();
        jobs += (jobs.empty() ? "" : ", ") + (name.empty() ? std::string("(between jobs)") : name);
        (*it)->Detach();
        // Detached and kept in Abandoned, the worker is never joined or destroyed.
        abandoned.workers.push_back(std::move(*it));
        it = workers_.erase(it);
        ++count;
    }
    log::Error("JobSystem::Stop: %d worker(s) still running after %d ms (%s); leaving them", count, stopTimeoutMs_,
               jobs);
    // The jobs still waiting end with their queues; the stuck ones only need the scheduler's
    // count of jobs in hand on their way out.
    scheduler_->DestroyAllQueues();
    abandoned.schedulers.push_back(std::move(scheduler_));
    abandoned.wakeUps.push_back(std::move(wakeUp_));
    // The stuck workers keep the old scheduler and wake-up; the fresh ones let this system start
    // again, with no queues until Start makes them.
    scheduler_ = MakeScheduler();
    wakeUp_ = std::make_unique<WorkerWakeUp>();
}

int32_t JobSystem::CreateJobQueue(int32_t priority, const std::string& name) {
    const int32_t id = nextQueueId_++;
    if (scheduler_->CreateQueue(id, priority, name) == nullptr) {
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
    if (scheduler_->PushToQueue(queueId, owned)) {
        wakeUp_->WakeOne();
        return handle;
    }
    log::Warn("JobSystem::AddJob: invalid job queue id: %s", queueId);
    // The job was not queued. It is cancelled through the handle and ends with `owned`, and the
    // caller gets an empty handle.
    handle.Cancel();
    return JobHandle();
}

bool JobSystem::IsIdle() {
    // A job being executed counts as work: idle means no completion is still to come.
    return scheduler_->IsIdle();
}

void JobSystem::RemoveJobQueue(int32_t queueId) {
    // The queue is destroyed first. RunOne records a worker's current job under the same scheduler
    // lock that removes the queue, so every job already taken from it is visible to the scan
    // below.
    scheduler_->DestroyQueue(queueId);
    for (auto& worker : workers_) {
        worker->Current().Visit([&](detail::Job& job) {
            if (job.GetQueueId() == queueId) job.Cancel();
        });
    }
    CancelCompletionsOf(queueId);
}

void JobSystem::PauseWorkers() {
    // The flag only feeds the stats. The scheduler's allowance is what stops new jobs, and jobs
    // already running go on.
    debugPanelPaused_ = true;
    scheduler_->Pause();
}

void JobSystem::RunNextJob() {
    scheduler_->RunNext();
    wakeUp_->WakeOne();
}

void JobSystem::ResumeWorkers() {
    scheduler_->Resume();
    debugPanelPaused_ = false;
    wakeUp_->WakeAll();
}

JobSystemStats JobSystem::GetStats() {
    JobSystemStats stats;
    stats.workerCount = static_cast<int32_t>(workers_.size());
    stats.paused = debugPanelPaused_;
    scheduler_->FillStats(stats);
    return stats;
}

}  // namespace talvo

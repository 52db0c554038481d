/*
 * Implements the scheduler with two locks. queuesMutex_ guards the id-to-queue map: it is shared
 * for lookups and pushes, and exclusive for creating and removing queues. mutex_ guards the level
 * lists, the cursors and the step allowance, so choosing a queue and popping from it happen as one
 * step among workers. RunOne selects and pops under mutex_, executes outside every lock, then
 * hands the job to the completion callback. Where both locks are held (ClearQueues), mutex_ is
 * taken first; elsewhere they are taken one after the other.
 */
#include "foundation/jobs/JobScheduler.h"

#include <algorithm>
#include <utility>

#include "foundation/log/Log.h"

namespace talvo {

JobScheduler::JobScheduler(std::vector<double> forcedRunIntervalsMs, CompletionCallback onCompleted,
                           const IClock& clock)
    : clock_(clock), onCompleted_(std::move(onCompleted)), levels_(forcedRunIntervalsMs.size()) {
    // Every level starts as just run, so none is overdue at construction: with intervals {0, 100,
    // 2000}, level 2 can first be forced 2000 ms later.
    const double now = clock_.NowMs();
    for (size_t i = 0; i < levels_.size(); ++i) {
        levels_[i].forcedRunInterval = forcedRunIntervalsMs[i];
        levels_[i].lastRun.store(now);
    }
}

JobScheduler::~JobScheduler() { DestroyAllQueues(); }

JobQueue* JobScheduler::CreateQueue(int32_t id, int32_t priority, std::string name) {
    JobQueue* queue = nullptr;
    {
        std::unique_lock lock(queuesMutex_);
        // try_emplace inserts an empty slot only for a new id, so a duplicate id leaves the
        // existing queue untouched and reaches the warning below.
        auto [it, inserted] = queues_.try_emplace(id);
        if (inserted) {
            it->second = std::make_unique<JobQueue>(std::move(name));
            queue = it->second.get();
        }
    }
    if (queue == nullptr) {
        log::Warn("JobScheduler::CreateQueue: id already exists: %s", id);
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    // priority indexes levels_ directly, so it must be below the number of intervals given to the
    // constructor. Until this line the queue can take jobs by id but is not yet selected.
    levels_[priority].queues.push_back(queue);
    return queue;
}

void JobScheduler::DestroyQueue(int32_t id) {
    JobQueue* queue = FindQueue(id);
    if (queue == nullptr) {
        log::Warn("JobScheduler::DestroyQueue: unknown id: %s", id);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        for (PriorityLevel& level : levels_) {
            // Removal swaps the last queue into the hole, which changes the turn order within the
            // level. The cursor is then wrapped into the shorter list: cursor 3 in a list now of 3
            // becomes 0.
            auto it = std::find(level.queues.begin(), level.queues.end(), queue);
            if (it == level.queues.end()) continue;
            *it = level.queues.back();
            level.queues.pop_back();
            level.cursor = level.queues.empty() ? 0 : level.cursor % level.queues.size();
            break;
        }
    }
    // Moving the queue out of the map lets its destructor, which ends its waiting jobs, run after
    // the lock is released.
    std::unique_ptr<JobQueue> doomed;
    {
        std::unique_lock lock(queuesMutex_);
        auto it = queues_.find(id);
        doomed = std::move(it->second);
        queues_.erase(it);
    }
    // The queue and its waiting jobs end here, outside every lock.
}

JobQueue* JobScheduler::FindQueue(int32_t id) {
    std::shared_lock lock(queuesMutex_);
    auto it = queues_.find(id);
    return it == queues_.end() ? nullptr : it->second.get();
}

bool JobScheduler::PushToQueue(int32_t id, detail::JobPtr& job) {
    // The shared lock is held through Push, so DestroyQueue cannot delete the queue mid-push. On
    // false, `job` was never moved from.
    std::shared_lock lock(queuesMutex_);
    auto it = queues_.find(id);
    if (it == queues_.end()) return false;
    it->second->Push(std::move(job));
    return true;
}

JobQueue* JobScheduler::LookFromCursor(PriorityLevel& level) {
    const size_t n = level.queues.size();
    // Scans each queue once, starting at the cursor and wrapping round; an empty level returns
    // null without a division by zero. Only RunOne moves the cursor, after a job is taken.
    for (size_t k = 0; k < n; ++k) {
        JobQueue* queue = level.queues[(level.cursor + k) % n];
        if (queue->GetJobCount() >= 1) return queue;
    }
    return nullptr;
}

JobScheduler::Selection JobScheduler::SelectLocked(double now) {
    const int32_t count = static_cast<int32_t>(levels_.size());
    // The forced pass goes from the last level down to 1; level 0 is never forced. A level is
    // overdue once now - lastRun reaches its interval: with lastRun 400 and interval 100, now 520
    // gives 120, so the level is tried here.
    if (count >= 2) {
        for (int32_t i = count - 1; i >= 1; --i) {
            PriorityLevel& level = levels_[i];
            if (level.forcedRunInterval > now - level.lastRun.load()) continue;
            if (JobQueue* queue = LookFromCursor(level)) return {i, queue};
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        if (JobQueue* queue = LookFromCursor(levels_[i])) return {i, queue};
    }
    return {};
}

JobScheduler::Selection JobScheduler::SelectQueue(double now) {
    std::lock_guard lock(mutex_);
    return SelectLocked(now);
}

bool JobScheduler::RunOne(const Executor& executor, detail::CurrentJob* current) {
    detail::JobPtr job;
    int32_t levelIndex = -1;
    {
        std::lock_guard lock(mutex_);
        // Zero means paused and no job starts; a positive allowance means single-stepping.
        if (stepAllowance_ == 0) return false;
        if (stepAllowance_ > 0) {
            // Time spent paused must not make levels overdue.
            const double paused = clock_.NowMs() - lastRun_.load();
            for (PriorityLevel& level : levels_) level.lastRun.fetch_add(paused);
        }
        // Free running (-1) stays -1, while an allowance of n becomes n-1. RunNext's 1 therefore
        // lets one job start and then pauses, and a step that finds nothing to run is used up as
        // well.
        const int32_t nextAllowance = (stepAllowance_ < 0 ? 0 : stepAllowance_) - 1;
        for (;;) {
            const double now = clock_.NowMs();
            const Selection selection = SelectLocked(now);
            if (selection.queue == nullptr) {
                stepAllowance_ = nextAllowance;
                lastRun_.store(clock_.NowMs());
                return false;
            }
            inHand_.fetch_add(1, std::memory_order_acq_rel);
            // Pop may find the queue emptied since its count was read, and a cancelled job is
            // ended here without running. In both cases the selection is repeated with a fresh
            // clock read.
            job = selection.queue->Pop();
            if (job && job->IsCancelled()) job.reset();
            if (!job) {
                inHand_.fetch_sub(1, std::memory_order_acq_rel);
                continue;
            }
            PriorityLevel& level = levels_[selection.level];
            // The cursor advances one place per taken job, counted from where it was rather than
            // from the chosen queue.
            level.cursor = level.queues.empty() ? 0 : (level.cursor + 1) % level.queues.size();
            level.lastRun.store(now);
            // The time the job was chosen stands for the whole run: one clock read per job.
            lastRun_.store(now);
            stepAllowance_ = nextAllowance;
            levelIndex = selection.level;
            // This is set while mutex_ is held, so a caller that removes the job's queue under the
            // same lock afterwards finds the job here.
            if (current != nullptr) current->Set(job.get());
            break;
        }
    }
    executor(*job);
    // Once executed, the job is no longer anyone's to cancel through its worker: a completion
    // posted after Stop or after its queue was destroyed is cancelled on the main thread.
    if (current != nullptr) current->Clear();
    // A cancelled job is not reported. Otherwise the job is moved into the callback, and the reset
    // below ends only jobs that were not handed on.
    if (onCompleted_ && !job->IsCancelled()) onCompleted_(std::move(job), levelIndex);
    job.reset();
    // Decremented last, so IsIdle stays false until the completion has been handed on.
    inHand_.fetch_sub(1, std::memory_order_acq_rel);
    return true;
}

int32_t JobScheduler::RunAll(const Executor& executor) {
    // While paused, RunOne returns false at once and this returns 0; with an allowance of n it
    // runs at most n jobs.
    int32_t count = 0;
    while (RunOne(executor)) ++count;
    return count;
}

int32_t JobScheduler::RunFor(double limitMs, const Executor& executor) {
    const double start = clock_.NowMs();
    int32_t count = 0;
    while (RunOne(executor)) {
        ++count;
        // The limit is checked after each job, so the last job may overrun: jobs of 1.5 ms under a
        // 2 ms limit stop after two, at 3 ms.
        if (clock_.NowMs() - start >= limitMs) break;
    }
    return count;
}

void JobScheduler::Pause() {
    std::lock_guard lock(mutex_);
    stepAllowance_ = 0;
}

void JobScheduler::Resume() {
    std::lock_guard lock(mutex_);
    stepAllowance_ = -1;
}

void JobScheduler::RunNext() {
    std::lock_guard lock(mutex_);
    stepAllowance_ = 1;
}

void JobScheduler::ResetRunTimes() {
    const double now = clock_.NowMs();
    for (PriorityLevel& level : levels_) level.lastRun.store(now);
}

void JobScheduler::DestroyAllQueues() {
    {
        std::lock_guard lock(mutex_);
        for (PriorityLevel& level : levels_) {
            // The queues are unlisted before being destroyed, so no worker can select one. They
            // and their waiting jobs end with `doomed`, outside both locks.
            level.queues.clear();
            level.cursor = 0;
        }
    }
    std::map<int32_t, std::unique_ptr<JobQueue>> doomed;
    {
        std::unique_lock lock(queuesMutex_);
        doomed.swap(queues_);
    }
}

void JobScheduler::ClearQueues() {
    std::lock_guard lock(mutex_);
    {
        std::shared_lock queuesLock(queuesMutex_);
        for (auto& [id, queue] : queues_) queue->Clear();
    }
    for (PriorityLevel& level : levels_) {
        // Zeroing lastRun makes each later level overdue once the clock reads at least its
        // interval.
        level.lastRun.store(0.0);
        level.cursor = 0;
    }
}

bool JobScheduler::AllQueuesEmpty() {
    std::shared_lock lock(queuesMutex_);
    return std::all_of(queues_.begin(), queues_.end(),
                       [](const auto& entry) { return entry.second->GetJobCount() < 1; });
}

bool JobScheduler::IsIdle() {
    // Queues first: a job counted in hand before it left its queue cannot slip between the looks.
    return AllQueuesEmpty() && inHand_.load(std::memory_order_acquire) == 0;
}

void JobScheduler::FillStats(JobSystemStats& stats) {
    std::lock_guard lock(mutex_);
    stats.stepAllowance = stepAllowance_;
    const double lastRun = lastRun_.load();
    // Which queue was next when a worker last looked.
    const Selection next = SelectLocked(lastRun);
    stats.levels.clear();
    stats.levels.reserve(levels_.size());
    for (size_t i = 0; i < levels_.size(); ++i) {
        const PriorityLevel& level = levels_[i];
        JobLevelStats& out = stats.levels.emplace_back();
        out.nextForcedRunMs = level.lastRun.load() + level.forcedRunInterval - lastRun;
        out.isNext = static_cast<int32_t>(i) == next.level;
        for (JobQueue* queue : level.queues) {
            JobQueueStats& row = out.queues.emplace_back();
            row.name = queue->GetName();
            row.isNext = queue == next.queue;
            row.jobs = queue->GetWaitingJobs();
            row.jobCount = static_cast<int32_t>(row.jobs.size());
            out.jobCount += row.jobCount;
        }
    }
}

}  // namespace talvo

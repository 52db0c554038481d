/*
 * Runs a batch's tasks on helper jobs and on the calling thread at once. StartSharedTasks builds
 * the shared batch and posts helper jobs, each of which calls RunTasks. FinishSharedTasks calls
 * RunTasks on the caller and then Wait. Tasks are claimed through the atomic counter next_, while
 * finished tasks and the lowest failed index are recorded under mutex_.
 */
#include "foundation/jobs/SharedTasks.h"

#include <algorithm>

#include "foundation/jobs/JobSystem.h"

namespace talvo {
namespace {

struct SharedTaskJob {
    using Input = std::shared_ptr<SharedTaskBatch>;
    using Result = bool;
    static constexpr const char* kName = "SharedTaskJob";

    // Never stopped half-way: the batch's caller waits for every task a helper took.
    static Result Execute(Input batch, const std::atomic<bool>&) {
        batch->RunTasks();
        return true;
    }
    // Supplies the batch's description as the job's input description.
    static JobInputDescription Describe(const Input& batch) { return batch->GetDescription(); }
};

}  // namespace

void SharedTaskBatch::RunTasks() {
    // Each fetch_add claims one index, and once next_ passes count_ the loop ends without calling
    // task_. For example, with count 3 and two callers, indices 0 to 2 run, then the callers draw
    // 3 and 4 and stop.
    for (size_t i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) {
        const bool ok = task_(i);
        bool last = false;
        {
            std::lock_guard lock(mutex_);
            done_ += 1;
            last = done_ == count_;
            // Keeps the lowest failing index whatever order tasks finish in: if task 5 fails first
            // and task 2 later, 2 is returned.
            if (!ok && (firstFailed_ < 0 || static_cast<int32_t>(i) < firstFailed_)) firstFailed_ = static_cast<int32_t>(i);
        }
        // Only the caller waits, and only for the last task.
        if (last) finished_.notify_all();
    }
}

int32_t SharedTaskBatch::Wait() {
    std::unique_lock lock(mutex_);
    // The predicate also covers a notify that came before this wait, and spurious wake-ups.
    finished_.wait(lock, [this] { return done_ == count_; });
    return firstFailed_;
}

std::shared_ptr<SharedTaskBatch> StartSharedTasks(size_t count, SharedTaskBatch::Task task, int32_t helpers,
                                                  int32_t priority, JobInputDescription description) {
    if (count == 0) return nullptr;
    // Shared, so each helper job keeps the batch alive even after the caller drops its pointer.
    auto batch = std::make_shared<SharedTaskBatch>(count, std::move(task), std::move(description));
    // With helpers at 0 or no job system, nothing is posted and FinishSharedTasks runs every task
    // on the caller.
    IJobSystem* jobs = helpers > 0 ? JobSystem::Get() : nullptr;
    if (jobs != nullptr) {
        const int32_t queue = jobs->GetDefaultJobQueue(priority);
        // No more helpers than tasks: count 3 with helpers 8 posts 3 jobs.
        const auto wanted = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(helpers), count));
        for (int32_t h = 0; h < wanted; ++h) {
            // Owned by the job system alone: a helper that starts late finds nothing to do.
            (void)jobs->Add<SharedTaskJob>(queue, batch, [](int32_t, bool) {}).Release();
        }
    }
    return batch;
}

int32_t FinishSharedTasks(SharedTaskBatch* batch) {
    if (batch == nullptr) return -1;
    batch->RunTasks();
    return batch->Wait();
}

}  // namespace talvo

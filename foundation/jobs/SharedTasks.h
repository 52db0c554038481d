#pragma once
// A batch of independent tasks that job-system workers and the caller run together. Helper jobs
// take tasks from a shared counter as soon as a worker gets to them; the caller, when it finishes
// the batch, runs whatever nobody has taken and waits only for the tasks already started, so a
// batch finishes even when every worker is busy elsewhere (or there are none).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/jobs/JobInputDescription.h"

namespace talvo {

class SharedTaskBatch {
public:
    // Runs task `index`; false when it failed.
    using Task = std::function<bool(size_t index)>;

    SharedTaskBatch(size_t count, Task task, JobInputDescription description)
        : count_(count), task_(std::move(task)), description_(std::move(description)) {}

    // Runs tasks nobody has taken until none is left. Never touches the task function once every
    // task is taken, so a helper that starts late is harmless after the batch finished.
    void RunTasks();
    // Waits until every taken task is done; returns the index of the first that failed, or -1.
    // Call after RunTasks on the same thread (so that every task is taken).
    int32_t Wait();
    size_t GetCount() const { return count_; }
    const JobInputDescription& GetDescription() const { return description_; }

private:
    size_t count_;
    Task task_;
    JobInputDescription description_;
    std::atomic<size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable finished_;
    size_t done_ = 0;
    int32_t firstFailed_ = -1;
};

// Hands the tasks to up to `helpers` job-system workers in the default queue of `priority`, who
// start on them at once; null when there are no tasks. The task function, and whatever it reads,
// must stay valid until FinishSharedTasks returns.
std::shared_ptr<SharedTaskBatch> StartSharedTasks(size_t count, SharedTaskBatch::Task task, int32_t helpers,
                                                  int32_t priority, JobInputDescription description = {});
// Runs what no worker took on this thread and waits for the rest; returns the index of the first
// task that failed, or -1 (also for a null batch).
int32_t FinishSharedTasks(SharedTaskBatch* batch);

}  // namespace talvo

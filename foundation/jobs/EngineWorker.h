#pragma once
// One worker thread: takes jobs from the job scheduler and runs them, and sleeps on the job
// system's shared condition variable while there is nothing to do.

#include <atomic>
#include <string>
#include <thread>

#include "foundation/jobs/CurrentJob.h"
#include "foundation/jobs/JobScheduler.h"
#include "foundation/jobs/WorkerWakeUp.h"

namespace talvo {

class EngineWorker {
public:
    // Starts the thread at once.
    EngineWorker(JobScheduler& scheduler, WorkerWakeUp& wakeUp);
    // Stops and joins the thread if that has not happened yet.
    ~EngineWorker();
    EngineWorker(const EngineWorker&) = delete;
    EngineWorker& operator=(const EngineWorker&) = delete;

    // Cancels the job being executed and lets the thread end after it.
    void RequestStop();
    void Join();
    bool IsRunning() const;
    // True once the thread has left its loop (it may be joined without waiting).
    bool HasExited() const { return exited_.load(std::memory_order_acquire); }
    // Lets the thread go on alone; this object, the scheduler and the wake-up it uses must then
    // never be destroyed.
    void Detach();
    // The name of the job being executed, or empty.
    std::string GetCurrentJobName();
    detail::CurrentJob& Current() { return current_; }

private:
    void BackgroundThread();

    JobScheduler& scheduler_;
    WorkerWakeUp& wakeUp_;
    detail::CurrentJob current_;
    std::atomic<bool> running_{true};
    std::atomic<bool> exited_{false};
    std::thread thread_;
};

}  // namespace talvo

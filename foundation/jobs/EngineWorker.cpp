#include "foundation/jobs/EngineWorker.h"

namespace talvo {

EngineWorker::EngineWorker(JobScheduler& scheduler, WorkerWakeUp& wakeUp)
    : scheduler_(scheduler), wakeUp_(wakeUp), thread_([this] { BackgroundThread(); }) {}

EngineWorker::~EngineWorker() { Join(); }

void EngineWorker::RequestStop() {
    current_.Visit([](detail::Job& job) { job.Cancel(); });
    running_.store(false, std::memory_order_release);
}

void EngineWorker::Join() {
    if (IsRunning()) RequestStop();
    if (thread_.joinable()) thread_.join();
}

bool EngineWorker::IsRunning() const {
    return running_.load(std::memory_order_acquire) && thread_.joinable();
}

void EngineWorker::BackgroundThread() {
    const JobScheduler::Executor execute = [](detail::Job& job) { job.Execute(); };
    while (running_.load(std::memory_order_acquire)) {
        const uint64_t noted = wakeUp_.Note();
        if (scheduler_.RunOne(execute, &current_)) continue;
        wakeUp_.WaitSince(noted);
    }
}

}  // namespace talvo

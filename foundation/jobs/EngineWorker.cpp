#include "foundation/jobs/EngineWorker.h"

namespace talvo {

EngineWorker::EngineWorker(JobScheduler& scheduler, WorkerWakeUp& wakeUp)
    : scheduler_(scheduler), wakeUp_(wakeUp), thread_([this] { BackgroundThread(); }) {}

EngineWorker::~EngineWorker() { Join(); }

void EngineWorker::RequestStop() {
    // The flag goes first: a worker that sees its job cancelled then also sees that it must stop,
    // instead of taking one more job on its way out.
    running_.store(false, std::memory_order_release);
    current_.Visit([](detail::Job& job) { job.Cancel(); });
}

void EngineWorker::Join() {
    if (IsRunning()) RequestStop();
    if (thread_.joinable()) thread_.join();
}

void EngineWorker::Detach() {
    if (thread_.joinable()) thread_.detach();
}

std::string EngineWorker::GetCurrentJobName() {
    std::string name;
    current_.Visit([&name](detail::Job& job) { name = job.GetName(); });
    return name;
}

bool EngineWorker::IsRunning() const {
    return running_.load(std::memory_order_acquire) && thread_.joinable();
}

void EngineWorker::BackgroundThread() {
    const JobScheduler::Executor execute = [this](detail::Job& job) {
        // Taken just as Stop came: it counts as waiting, so it does not run.
        if (!running_.load(std::memory_order_acquire)) {
            job.Cancel();
            return;
        }
        job.Execute();
    };
    while (running_.load(std::memory_order_acquire)) {
        if (scheduler_.RunOne(execute, &current_)) continue;
        const uint64_t noted = wakeUp_.BeginIdle();
        if (!scheduler_.RunOne(execute, &current_) && running_.load(std::memory_order_acquire)) {
            wakeUp_.WaitSince(noted);
        }
        wakeUp_.EndIdle();
    }
    exited_.store(true, std::memory_order_release);
}

}  // namespace talvo

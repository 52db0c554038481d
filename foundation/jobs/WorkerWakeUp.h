#pragma once
// Where idle workers sleep: a mutex and a condition variable shared by all workers, waited on in
// slices of at most 100 ms. A wake-up counts even when it comes before the worker begins to
// wait, so a job added while a worker is about to sleep does not sit out the slice.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace talvo {

class WorkerWakeUp {
public:
    static constexpr std::chrono::milliseconds kIdleSlice{100};

    // What a worker notes before it looks for work; its wait returns at once if a wake-up
    // came after that.
    uint64_t Note() const { return generation_.load(std::memory_order_acquire); }
    void WaitSince(uint64_t noted) {
        std::unique_lock lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + kIdleSlice;
        condition_.wait_until(lock, deadline, [&] { return generation_.load(std::memory_order_relaxed) != noted; });
    }
    void WakeOne() {
        Bump();
        condition_.notify_one();
    }
    void WakeAll() {
        Bump();
        condition_.notify_all();
    }

private:
    // Changed under the mutex, so a worker between its check and its wait cannot miss it.
    void Bump() {
        std::lock_guard lock(mutex_);
        generation_.fetch_add(1, std::memory_order_release);
    }

    std::mutex mutex_;
    std::condition_variable condition_;
    std::atomic<uint64_t> generation_{0};
};

}  // namespace talvo

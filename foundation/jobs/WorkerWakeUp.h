#pragma once
// Where idle workers wait: a mutex and a condition variable shared by all workers, waited on in
// slices of at most 100 ms. A wake-up counts even when it comes before the worker begins to
// wait, so a job added while a worker is about to sleep does not sit out the slice.
//
// Waking costs a poster nothing while every worker is busy: a worker counts itself idle and then
// looks for work once more, a poster publishes its work and then looks at the idle count (each
// with a full fence between), so at least one of them sees the other and no wake-up is lost; only
// with a worker idle does the poster bump the generation, and only with one asleep does it notify.
// Before sleeping an idle worker watches the generation for a moment, which keeps it awake through
// a burst of posts without a system call for each.
//
// A worker's turn:
//   if (TakeWork()) ...;                          // busy: nobody posting pays for us
//   const uint64_t noted = wake.BeginIdle();
//   if (!TakeWork() && !stopping) wake.WaitSince(noted);
//   wake.EndIdle();

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace talvo {

class WorkerWakeUp {
public:
    static constexpr std::chrono::milliseconds kIdleSlice{100};
    // How long a worker watches for a wake-up before it sleeps.
    static constexpr std::chrono::microseconds kWatchTime{50};

    // Counts the calling worker idle and returns what it waits from; it must look for work (and
    // at its stop flag) once more before it waits.
    uint64_t BeginIdle() {
        idle_.fetch_add(1, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return generation_.load(std::memory_order_seq_cst);
    }
    void EndIdle() { idle_.fetch_sub(1, std::memory_order_relaxed); }
    // Returns once a wake-up came after `noted`, or after the idle slice.
    void WaitSince(uint64_t noted) {
        if (Watch(noted)) return;
        std::unique_lock lock(mutex_);
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        const auto deadline = std::chrono::steady_clock::now() + kIdleSlice;
        condition_.wait_until(lock, deadline, [&] { return generation_.load(std::memory_order_seq_cst) != noted; });
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }
    // After the work (or the stop flag) was published.
    void WakeOne() {
        if (Bump()) condition_.notify_one();
    }
    void WakeAll() {
        if (Bump()) condition_.notify_all();
    }

private:
    // True when a wake-up came within the watch time.
    bool Watch(uint64_t noted) const {
        const auto until = std::chrono::steady_clock::now() + kWatchTime;
        for (int spins = 1;; ++spins) {
            for (int i = 0; i < 64; ++i) {
                if (generation_.load(std::memory_order_acquire) != noted) return true;
            }
            if (spins % 4 == 0 && std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::yield();
        }
    }
    // True when a worker may be asleep. The mutex is taken then, so that a worker between its
    // check and its wait is already waiting when it is notified.
    bool Bump() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (idle_.load(std::memory_order_seq_cst) == 0) return false;
        generation_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) == 0) return false;
        std::lock_guard lock(mutex_);
        return true;
    }

    std::mutex mutex_;
    std::condition_variable condition_;
    // Written by workers only as they go idle or busy, so a poster's look keeps it shared.
    alignas(64) std::atomic<int32_t> idle_{0};
    alignas(64) std::atomic<uint64_t> generation_{0};
    std::atomic<int32_t> sleepers_{0};
};

}  // namespace talvo

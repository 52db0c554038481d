#pragma once
// Where idle workers sleep: a mutex and a condition variable shared by all workers, waited on in
// slices of at most 100 ms. A wake-up counts even when it comes before the worker begins to
// wait, so a job added while a worker is about to sleep does not sit out the slice.
//
// Waking costs nothing while no worker sleeps: a poster bumps the generation and looks at the
// sleeper count, a worker counts itself a sleeper and then looks at the generation (both
// sequentially consistent), so at least one of them sees the other and no wake-up is lost. Before
// sleeping a worker watches the generation for a moment, which keeps it awake through a burst of
// posts without a system call for each.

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

    // What a worker notes before it looks for work; its wait returns at once if a wake-up
    // came after that.
    uint64_t Note() const { return generation_.load(std::memory_order_seq_cst); }
    void WaitSince(uint64_t noted) {
        if (Watch(noted)) return;
        std::unique_lock lock(mutex_);
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        const auto deadline = std::chrono::steady_clock::now() + kIdleSlice;
        condition_.wait_until(lock, deadline, [&] { return generation_.load(std::memory_order_seq_cst) != noted; });
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }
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
        generation_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) == 0) return false;
        std::lock_guard lock(mutex_);
        return true;
    }

    std::mutex mutex_;
    std::condition_variable condition_;
    std::atomic<uint64_t> generation_{0};
    std::atomic<int32_t> sleepers_{0};
};

}  // namespace talvo

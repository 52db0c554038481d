#pragma once
// A spin lock for very short critical sections shared with other threads: a 32-bit word, 1 when
// free and 0 when held. Usable with std::lock_guard and std::unique_lock.

#include <atomic>
#include <cstdint>
#include <thread>

namespace talvo {

class SpinLock {
public:
    SpinLock() = default;
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void lock() noexcept {
        while (word_.exchange(0, std::memory_order_acquire) != 1) {
            // Read-only spinning keeps the cache line shared until the holder lets go. A holder
            // that lost its core cannot let go while we spin, so after a while the core is offered.
            for (int spins = 0; word_.load(std::memory_order_relaxed) != 1; ++spins) {
                if (spins < kSpinsBeforeYield) {
                    Pause();
                } else {
                    std::this_thread::yield();
                }
            }
        }
    }
    bool try_lock() noexcept { return word_.exchange(0, std::memory_order_acquire) == 1; }
    void unlock() noexcept { word_.store(1, std::memory_order_release); }

private:
    static constexpr int kSpinsBeforeYield = 128;

    static void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    std::atomic<int32_t> word_{1};
};

}  // namespace talvo

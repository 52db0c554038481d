#pragma once
// Job kinds and helpers shared by the job tests.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/jobs/JobKind.h"

namespace talvo::testing {

// A latch the test opens once; execute steps can wait on it.
class Gate {
public:
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        condition_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        condition_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool open_ = false;
};

// What the execute steps saw, shared between the test and its jobs.
struct Probe {
    std::mutex mutex;
    std::vector<std::string> executed;
    std::vector<std::thread::id> threads;
    std::atomic<int> entered{0};
    std::atomic<bool> sawCancelled{false};

    std::vector<std::string> Executed() {
        std::lock_guard lock(mutex);
        return executed;
    }
};

// Records its name, optionally waits for a gate, and returns its name.
struct ProbeJob {
    struct Input {
        std::string name;
        std::shared_ptr<Probe> probe;
        std::shared_ptr<Gate> gate;  // null: does not wait
        bool untilCancelled = false;  // runs until its job is cancelled
    };
    using Result = std::string;
    static constexpr const char* kName = "ProbeJob";

    static Result Execute(Input input, const std::atomic<bool>& cancelled) {
        if (input.probe) {
            std::lock_guard lock(input.probe->mutex);
            input.probe->executed.push_back(input.name);
            input.probe->threads.push_back(std::this_thread::get_id());
        }
        if (input.probe) input.probe->entered.fetch_add(1);
        if (input.gate) input.gate->Wait();
        while (input.untilCancelled && !cancelled.load()) std::this_thread::yield();
        if (input.probe && cancelled.load()) input.probe->sawCancelled = true;
        return input.name;
    }
};

// A kind whose input is a file path, described as the "filepath".
struct PathJob {
    using Input = Path;
    using Result = bool;
    static constexpr const char* kName = "PathJob";
    static Result Execute(Input, const std::atomic<bool>&) { return true; }
    static JobInputDescription Describe(const Input& path) { return DescribeFilePath(path); }
};

inline detail::JobPtr MakeProbeJob(const std::string& name, std::shared_ptr<Probe> probe = nullptr) {
    return detail::JobPtr(new detail::JobImpl<ProbeJob>({name, std::move(probe), nullptr},
                                                        [](int32_t, std::string) {}));
}

// How long a wait for work on other threads may take before the test gives up. The wait ends as
// soon as its condition holds, so the bound only has to outlast a machine under heavy load (a
// loaded parallel run with sanitizers can starve a worker for many seconds); a test's own time-out
// is longer still.
inline constexpr std::chrono::seconds kWaitBound{120};

// Waits (really) until `condition` holds, or gives up after kWaitBound.
template <class F>
bool WaitFor(F condition) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace talvo::testing

#include "host/RunDeadline.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>

namespace talvo::host {

namespace {

using Clock = std::chrono::steady_clock;

// The loop looks at the clock once a frame, and a frame may be slow on a loaded machine: this much
// later the run is taken to be stuck.
constexpr std::chrono::milliseconds kLoopGrace{2000};
// What a settled run may still take to let go of its threads and files.
constexpr std::chrono::seconds kTeardownGrace{5};

constexpr int kUnsettled = -1;
// Beyond this (about four months) a time-out is the same as none, and the clock's sum cannot overflow.
constexpr double kLongestSeconds = 1e7;

struct Deadline {
    std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    bool running = false;
    Clock::time_point end;
    std::string line;
    std::atomic<int> outcome{kUnsettled};
    std::thread watcher;
};

Deadline& TheDeadline() {
    static Deadline deadline;
    return deadline;
}

// Only what cannot wait on the stuck thread: no log (its lock may be held), no buffered streams.
[[noreturn]] void EndNow(const std::string& line, int exitCode) {
    if (!line.empty()) {
        const std::string text = "talvo-viewer: " + line + "\n";
        static_cast<void>(::write(STDERR_FILENO, text.data(), text.size()));
    }
    std::_Exit(exitCode);
}

void Watch(Deadline& deadline) {
    std::unique_lock lock(deadline.mutex);
    if (deadline.stopped.wait_until(lock, deadline.end + kLoopGrace, [&] { return deadline.stopping; })) return;
    int expected = kUnsettled;
    if (deadline.outcome.compare_exchange_strong(expected, 1)) EndNow(deadline.line, 1);
    if (deadline.stopped.wait_until(lock, deadline.end + kLoopGrace + kTeardownGrace, [&] { return deadline.stopping; })) {
        return;
    }
    EndNow(std::string(), deadline.outcome.load());
}

}  // namespace

void StartRunDeadline(double seconds, const std::string& line) {
    Deadline& deadline = TheDeadline();
    const std::lock_guard lock(deadline.mutex);
    if (deadline.running) return;
    deadline.running = true;
    deadline.line = line;
    deadline.end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::min(seconds, kLongestSeconds)));
    deadline.watcher = std::thread(Watch, std::ref(deadline));
}

double SecondsUntilDeadline() {
    Deadline& deadline = TheDeadline();
    const std::lock_guard lock(deadline.mutex);
    if (!deadline.running) return std::numeric_limits<double>::max();
    const std::chrono::duration<double> left = deadline.end - Clock::now();
    return left.count() > 0.0 ? left.count() : 0.0;
}

bool SettleRun(int exitCode) {
    int expected = kUnsettled;
    return TheDeadline().outcome.compare_exchange_strong(expected, exitCode);
}

void StopRunDeadline() {
    Deadline& deadline = TheDeadline();
    {
        const std::lock_guard lock(deadline.mutex);
        if (!deadline.running) return;
        deadline.stopping = true;
    }
    deadline.stopped.notify_all();
    deadline.watcher.join();
}

}  // namespace talvo::host

// Overhead of one job: posted on the main thread, run on a worker, completed back on the main
// thread. Compared with a bare std::thread and a locked queue doing the same round trip, and
// printed as a ratio of medians at the end.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/jobs/JobSystem.h"
#include "foundation/jobs/WorkerWakeUp.h"
#include "foundation/scheduler/EngineScheduler.h"

namespace talvo {
namespace {

struct NoopJob {
    using Input = int;
    using Result = int;
    static constexpr const char* kName = "NoopJob";
    static Result Execute(Input input, const std::atomic<bool>&) { return input + 1; }
};

// The baseline: one worker thread taking callables from a locked queue and handing results to a
// second locked queue that the main thread drains. The main thread looks at an atomic count before
// it takes the results' lock, so its polling never holds up the worker. The worker idles and is
// woken as the job system's workers are (WorkerWakeUp: posts wake only idle workers, and an idle
// worker watches a moment before it sleeps), so the ratio measures the job system's own work, not
// a different way of sleeping.
class BareWorker {
public:
    BareWorker() : thread_([this] { Run(); }) {}
    ~BareWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.WakeAll();
        thread_.join();
    }
    void Post(int input, std::function<void(int)> done) {
        {
            std::lock_guard lock(mutex_);
            work_.push_back({input, std::move(done)});
        }
        wake_.WakeOne();
    }
    // Runs the completions that came back; returns how many.
    int Drain() {
        if (doneCount_.load(std::memory_order_acquire) == 0) return 0;
        std::vector<std::pair<int, std::function<void(int)>>> finished;
        {
            std::lock_guard lock(doneMutex_);
            finished.swap(done_);
            doneCount_.store(0, std::memory_order_relaxed);
        }
        for (auto& [result, callback] : finished) callback(result);
        return static_cast<int>(finished.size());
    }

private:
    // Takes the next item, if any; false once stopping.
    bool Take(std::pair<int, std::function<void(int)>>& item) {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        if (!work_.empty()) {
            item = std::move(work_.front());
            work_.pop_front();
        }
        return true;
    }
    void Run() {
        for (;;) {
            std::pair<int, std::function<void(int)>> item;
            if (!Take(item)) return;
            if (!item.second) {
                const uint64_t noted = wake_.BeginIdle();
                const bool running = Take(item);
                if (running && !item.second) wake_.WaitSince(noted);
                wake_.EndIdle();
                if (!running) return;
                if (!item.second) continue;
            }
            const int result = NoopJob::Execute(item.first, {});
            std::lock_guard lock(doneMutex_);
            done_.emplace_back(result, std::move(item.second));
            doneCount_.store(static_cast<int>(done_.size()), std::memory_order_release);
        }
    }

    std::mutex mutex_;
    WorkerWakeUp wake_;
    std::deque<std::pair<int, std::function<void(int)>>> work_;
    bool stopping_ = false;
    std::mutex doneMutex_;
    std::vector<std::pair<int, std::function<void(int)>>> done_;
    std::atomic<int> doneCount_{0};
    std::thread thread_;
};

class JobSystemFixture {
public:
    JobSystemFixture() { jobs_.Start(&main_, {}); }
    ~JobSystemFixture() {
        jobs_.Stop();
        main_.Shutdown();
    }
    void Post(int input, int* completed) {
        jobs_.Add<NoopJob>(jobs_.GetDefaultJobQueue(0), input, [completed](int32_t, int) { ++*completed; })
            .Release();
    }
    void Drain() { main_.Flush(); }

private:
    EngineScheduler main_;
    JobSystem jobs_;
};

// Posts `batch` jobs, then completes them all on this thread.
template <class System>
void Batch(benchmark::State& state, System& system, int batch) {
    for (auto _ : state) {
        int completed = 0;
        for (int i = 0; i < batch; ++i) system.Post(i, &completed);
        while (completed < batch) system.Drain();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

// One job at a time: post, wait for its completion, post the next.
template <class System>
void PingPong(benchmark::State& state, System& system) {
    for (auto _ : state) {
        int completed = 0;
        system.Post(1, &completed);
        while (completed == 0) system.Drain();
    }
    state.SetItemsProcessed(state.iterations());
}

struct BareSystem {
    BareWorker worker;
    void Post(int input, int* completed) { worker.Post(input, [completed](int) { ++*completed; }); }
    void Drain() { worker.Drain(); }
};

void BM_Batch_JobSystem(benchmark::State& state) {
    JobSystemFixture system;
    Batch(state, system, static_cast<int>(state.range(0)));
}
void BM_Batch_BareThread(benchmark::State& state) {
    BareSystem system;
    Batch(state, system, static_cast<int>(state.range(0)));
}
void BM_PingPong_JobSystem(benchmark::State& state) {
    JobSystemFixture system;
    PingPong(state, system);
}
void BM_PingPong_BareThread(benchmark::State& state) {
    BareSystem system;
    PingPong(state, system);
}

// Each run starts its threads afresh, and how they fall on the machine's cores moves a run's time
// by up to half: the ratios compare medians of several runs, the two sides' runs interleaved
// (main sets that order) so that both meet the same load.
constexpr int kRepetitions = 9;
BENCHMARK(BM_Batch_JobSystem)->Arg(1000)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(BM_Batch_BareThread)->Arg(1000)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(BM_PingPong_JobSystem)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(BM_PingPong_BareThread)->UseRealTime()->Repetitions(kRepetitions);

// Keeps each run's real time per item so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the benchmark.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end() && items->second.value > 0) {
                perItemNs_[run.run_name.str()] = 1e9 / items->second.value;
            }
        }
    }
    void PrintRatio(const char* what, const std::string& jobSystem, const std::string& bare) const {
        const auto a = perItemNs_.find(jobSystem);
        const auto b = perItemNs_.find(bare);
        if (a == perItemNs_.end() || b == perItemNs_.end()) return;
        std::printf("%-10s job system %8.0f ns/job, bare thread + queue %8.0f ns/job, ratio %.2f\n", what,
                    a->second, b->second, a->second / b->second);
    }

private:
    std::map<std::string, double> perItemNs_;
};

}  // namespace
}  // namespace talvo

int main(int argc, char** argv) {
    // Interleaved by default; a flag given on the command line comes later and wins.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    talvo::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string runs = "repeats:" + std::to_string(talvo::kRepetitions) + "/real_time";
    reporter.PrintRatio("batch", "BM_Batch_JobSystem/1000/" + runs, "BM_Batch_BareThread/1000/" + runs);
    reporter.PrintRatio("ping-pong", "BM_PingPong_JobSystem/" + runs, "BM_PingPong_BareThread/" + runs);
    benchmark::Shutdown();
    return 0;
}
